// The journal table of the drawing device: every call is recorded as an
// opcode with its argument bytes (little-endian words, points as their
// 32-bit value) through the formatting module's journal, and the calls
// that change the drawing state (transform, clip, fonts, path, attributes)
// then run the screen routine too, so that journal and state stay in step.
// Calls that only produce output are recorded and not drawn. The six
// attributes are recorded only when they differ from the value last
// recorded since the last text or reset.
#pragma once

#include "display/device/device.h"

const GfxDeviceVector& GfxJournalTable();
// Forgets the attribute values last recorded.
void JournalAttrsForget();

// Opcodes of the journal records.
enum : int {
    kJrTextMatrix = 98, kJrTextHeight = 99, kJrReset = 100, kJrIdentity = 101, kJrSave = 102,
    kJrRestore = 103, kJrViewport = 104, kJrClassify = 105, kJrTranslate = 106, kJrScale = 107,
    kJrMatrix = 108, kJrClipApply = 109, kJrClipSet = 110, kJrRectangle = 113, kJrMarker = 114,
    kJrArrowhead = 115, kJrPoint = 116, kJrBezier = 117, kJrFontSelect = 118, kJrFontReset = 119,
    kJrCursorOrBitmap = 120, kJrText = 121, kJrPageNext = 0x7B, kJrPageEnd = 124, kJrPathBegin = 125,
    kJrPathEnd = 126, kJrPathClose = 127, kJrMoveTo = 128, kJrLineTo = 129, kJrFillColour = 131,
    kJrFillBackground = 132, kJrFillPattern = 133, kJrLineColour = 134, kJrLineStyle = 135,
    kJrLineWidth = 136, kJrTextAttrs = 137, kJrPicture = 138, kJrAreaFill = 139,
};
