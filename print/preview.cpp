#include "print/preview.h"

// Least forms until the preview lands.
PreviewState* PreviewStateNew() { return nullptr; }
void PreviewStateFree(PreviewState*) {}
int PreviewBeginPage(const int16_t*) { return 0; }
int PreviewEndPage() { return -4; }
int PreviewFinish() { return -4; }
void PreviewScrollRanges() {}
void PreviewFontMarksReset() {}
void PreviewPageAdjust() {}
int PreviewOpen() { return 0; }
void PreviewClose() {}
