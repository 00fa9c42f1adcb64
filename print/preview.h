// The print preview: the print job's pages drawn into the layer window of
// the frame, one, zoomed, two, four or nine at a time, paged by keys and
// the mouse. The job puts these routines into the device's paging slots.
#pragma once

#include <cstdint>

struct PreviewState;
// The preview's block, made when a preview job starts.
PreviewState* PreviewStateNew();
void PreviewStateFree(PreviewState* state);

// Slot 21: a pass begins; metrics {available width, available height}.
int PreviewBeginPage(const int16_t* metrics);
// Slot 22: a page is complete: the command the user chose (see the job).
int PreviewEndPage();
// Slot 23: the pending result: -4, -3, -2 or 0.
int PreviewFinish();
void PreviewScrollRanges();
void PreviewFontMarksReset();
void PreviewPageAdjust();
// Opens (first time) the preview frame; 0 when it cannot be shown.
int PreviewOpen();
void PreviewClose();
