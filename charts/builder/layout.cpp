// Least form until the layout steps are written.
#include "charts/builder/layout.h"

#include <cstring>

int ChartStepTitle() { return kStepGoOn; }
int ChartStepTitleBlock() { return kStepGoOn; }
int ChartStepFootnote() { return kStepGoOn; }
int ChartStepFootnoteBlock() { return kStepGoOn; }
int ChartStepXAxisTitles() { return kStepGoOn; }
int ChartStepYAxisTitles() { return kStepGoOn; }
int ChartStepY2AxisTitles() { return kStepGoOn; }
int ChartStepXLabels() { return kStepGoOn; }
int ChartStepPlotFrame() { return kStepGoOn; }
uint16_t ChartTextLayoutWord(int) { return 0; }
int ChartTextPlace(uint16_t, int, int, uint16_t, int) { return 0; }
bool ChartTextPresent(int, int) { return false; }
void ChartTextRoomTake(int, uint16_t) {}
void ChartTextMoveX(uint16_t, int) {}
void ChartTextMoveY(uint16_t, int) {}
bool ChartLabelText(int, int, char* text, int size, uint16_t) {
    if (size > 0) text[0] = 0;
    return false;
}
bool ChartLabelFormat(long double, int, uint16_t, char* text, int size) {
    if (size > 0) text[0] = 0;
    return false;
}
void ChartCategorySlots() {}
void ChartDepthOffsets() {}
int ChartValueTable() { return 0; }
int ChartDataLabelPut(int, uint16_t, uint16_t, bool, const char*, int) { return 0; }
void ChartPlacementStore(int, uint16_t, uint16_t, uint16_t, uint16_t) {}
bool ChartPlacedByHand(int) { return false; }
int ChartFrameBox(int, uint8_t, uint16_t, uint16_t, uint16_t, uint16_t) { return 0; }
void ChartSpanClamp(uint16_t*, uint16_t*, uint16_t, uint16_t) {}
void ChartSpanWiden(uint16_t*, uint16_t*, uint16_t) {}
void ChartSpanCentre(uint16_t*, uint16_t*, uint16_t, uint16_t) {}
