// Least forms until the chart model lands: they change nothing and answer
// as if there were nothing to do.
#include "charts/model/styles.h"

ErrCode ChartTextFontsEnsure(uint8_t*) { return kErrOk; }
ErrCode ChartStyleBlockEnsure(uint8_t*) { return kErrOk; }
ErrCode ChartTextFontSet(uint8_t*, int, uint16_t) { return kErrOk; }
ErrCode ChartTextGroupApply(int, int) { return kErrOk; }
int ChartPartTextElement(int, int) { return 0; }
int ChartPartStyleOffset(int, int, int*) { return 0; }
int ChartPartStyleGet(int, int, uint8_t*) { return 0; }
int ChartPartStyleQuery(int, int, int, uint8_t*) { return 0; }
ErrCode ChartPartStyleSet(int, int, const uint8_t*, const uint8_t*) { return kErrOk; }
