/*
 * Turns a 16-bit attribute code into a masked change of style bytes and font fields and applies it
 * to cell ranges. ChangeOf holds the code table, and both FmtAttrRecord and FmtAttrApply go
 * through it. The prompted command collects its ranges first, then FmtAttrCommand applies the code
 * range by range, repaints and notifies through the installed hook, the one piece of shared state.
 */
#include "print/fmtattrs.h"

#include <cstring>

#include "display/layer/fmtmodule.h"
#include "display/views.h"
#include "model/attrs/fontattrs.h"
#include "print/fmtprompts.h"

namespace {

constexpr ErrCode kErrValueRefused = 9324;
constexpr uint16_t kClearAll = 0xFFFF;
constexpr int kMaxRanges = 256;

FmtAttrHooks g_hooks;

// Both ends are inclusive, so a single cell is not empty; one reversed axis is enough to make a
// range so.
bool Empty(const RangeRect& r) {
    return RangeRectIsNone(r) || r.startColumn > r.endColumn || r.startRow > r.endRow || r.startSheet > r.endSheet;
}

// A line style into the nibble at bit `shift` of word 10 (bytes 10, 11).
void Line10(AttrRecordChange& c, int shift, uint8_t style) {
    const int byte = 10 + shift / 8;
    const int bit = shift % 8;
    c.Style(byte, static_cast<uint8_t>(0x0F << bit), static_cast<uint8_t>((style & 0x0F) << bit));
}
// The bottom line: bits 10-13 of word 8.
void Line8(AttrRecordChange& c, uint8_t style) { c.Style(9, 0x3C, static_cast<uint8_t>((style & 0x0F) << 2)); }

// The change a code makes; false for a code the table does not have.
bool ChangeOf(uint16_t code, AttrRecordChange& c, bool* fonts) {
    const uint8_t kind = static_cast<uint8_t>(code >> 8);
    const uint8_t value = static_cast<uint8_t>(code);
    *fonts = false;
    switch (kind) {
    case 3:
        // Font n of the table: the numbered font, bold and italic off.
        if (value > 7) return false;
        c.Style(0, 0xFF, value);
        c.Style(1, 0x0F, 0);
        return true;
    case 25:
    case 33:
        if (value > 1) return false;
        c.FontFlag(kind == 25 ? kFontBold : kFontItalic, value != 0);
        *fonts = true;
        return true;
    case 42:
        c.Style(1, 0xE0, static_cast<uint8_t>((value & 7) << 5));
        return true;
    case 67:
        // The font mask is cleared, not set, for what this changes. In colourFlags only bit 0 is
        // opened; it records whether the colour is other than 0.
        c.FontMask().textColour = 0;
        c.Font().textColour = value;
        c.FontMask().colourFlags = static_cast<uint8_t>(c.masks.font.colourFlags & ~1);
        c.Font().colourFlags = value != 0 ? 1 : 0;
        *fonts = true;
        return true;
    case 105:
        if (value > 1) return false;
        c.Style(11, 0x10, value ? 0x10 : 0);
        return true;
    case 121:
        if (value > 1) return false;
        c.Style(6, 0x02, value ? 0x02 : 0);
        return true;
    case 0x83:
        c.Style(3, 0xFF, value);
        c.Style(4, 0x01, value != 0 ? 1 : 0);
        return true;
    case 0x9A: {
        static const uint8_t kShading[4] = {2, 30, 28, 1};
        // Value 1 gives pattern 30, stored as 30 << 2 = 0x78; value 0x45 is cut to six bits and
        // stored as 5 << 2 = 0x14. The mask spares bit 0, which belongs to the cell colour of kind
        // 0x83.
        const uint8_t pattern = value < 4 ? kShading[value] : static_cast<uint8_t>(value & 0x3F);
        c.Style(4, 0xFC, static_cast<uint8_t>(pattern << 2));
        return true;
    }
    case 0xA9:
        if (value > 1) return false;
        c.Style(6, 0x10, value ? 0x10 : 0);
        return true;
    case 0xB9:
        if (value > 1) return false;
        c.Style(6, 0x08, value ? 0x08 : 0);
        return true;
    case 0xC0: {
        static const uint8_t kStyles[4] = {0, 1, 3, 2};
        // The all-lines code swaps styles 2 and 3: 0xC002 stores 3 on all four lines, while 0xC202
        // stores 2 on its one line. Masking keeps the index inside the table, so no value is
        // refused.
        const uint8_t style = kStyles[value & 3];
        Line10(c, 0, style);
        Line10(c, 4, style);
        Line10(c, 8, style);
        Line8(c, style);
        return true;
    }
    // The single lines take the styles 0-3 (none, thin, double, thick).
    case 0xC2:
    case 0xD2:
    case 0xE2:
    case 0xF2:
        if (value > 3) return false;
        if (kind == 0xC2) Line10(c, 8, value);
        else if (kind == 0xD2) Line10(c, 4, value);
        else if (kind == 0xE2) Line10(c, 0, value);
        else Line8(c, value);
        return true;
    default:
        return false;
    }
}

void Repaint() { WindowsRepaint(kRepaintSheetViews, kRepaintInvalidate); }

}  // namespace

void FmtAttrHooksSet(const FmtAttrHooks& hooks) { g_hooks = hooks; }
const FmtAttrHooks& FmtAttrHooksGet() { return g_hooks; }

bool FmtAttrRecord(uint16_t code, uint8_t values[14], uint8_t masks[14]) {
    AttrRecordChange c;
    bool fonts = false;
    // The arrays stay untouched for an unknown code. Only the style part is copied out, not what a
    // code puts in the font part.
    if (!ChangeOf(code, c, &fonts)) return false;
    std::memcpy(values, c.values.style, kStyleRecordSize);
    std::memcpy(masks, c.masks.style, kStyleRecordSize);
    return true;
}

ErrCode FmtAttrApply(uint16_t code, const RangeRect& range) {
    // Tested before the table, which has no kind 0xFF and would refuse the code.
    if (code == kClearAll) {
        if (Empty(range)) return kErrOk;
        return RangeStyleFontClear(RangeRecordFromRect(range));
    }
    AttrRecordChange c;
    bool fonts = false;
    // The code is checked before the range, so an unknown one is an error even over an empty
    // range.
    if (!ChangeOf(code, c, &fonts)) return kErrValueRefused;
    if (Empty(range)) return kErrOk;
    return RangeAttrRecordsSet(RangeRecordFromRect(range), c.masks, c.values, 1);
}

int FmtAttrCommand(uint16_t code, const RangeRect* ranges, int count) {
    if (ranges == nullptr || count <= 0) return kErrOk;
    ErrCode error = kErrOk;
    const RangeRect* last = nullptr;
    for (int i = 0; i < count; ++i) {
        // FmtRangeAllSheets works on a copy, so the notification below carries the range as the
        // caller gave it.
        RangeRect r = ranges[i];
        FmtRangeAllSheets(&r);
        if (Empty(r)) continue;
        error = FmtAttrApply(code, r);
        // There is no rollback: if the second of three ranges fails, the first stays changed, the
        // third is not tried, and the repaint and the notification still run.
        if (error != kErrOk) break;
        last = &ranges[i];
    }
    Repaint();
    if (last != nullptr && g_hooks.linksNotify != nullptr) g_hooks.linksNotify(1, *last);
    return error;
}

int FmtAttrCommandPrompted(uint16_t code) {
    const int textNumber = code == kClearAll ? 7952 : (code == 0xB900 || code == 0xB901) ? 7968 : 0;
    RangeRect got[kMaxRanges];
    int n = 0;
    do {
        RangeRect r;
        // Nothing has been applied yet, so a cancel changes no cell; answers still waiting are
        // dropped so that a later prompt does not take them.
        if (FmtPromptRangeStrict(0, FmtText(textNumber), nullptr, &r) != 0) {
            FmtPendingAnswersClear();
            return -2;
        }
        got[n++] = r;
    } while (FmtPendingAnswers() > 0 && n < kMaxRanges);
    return FmtAttrCommand(code, got, n);
}

ErrCode FmtAttrSetFlags(const RangeRect& range, uint16_t setFlags, uint16_t clearFlags) {
    if (Empty(range)) return kErrOk;
    AttrRecordChange c;
    auto flag = [&](uint16_t bit, uint8_t fontBit) {
        // A bit present in both words is set, since setFlags is looked at first; a bit in neither
        // leaves its flag out of the change.
        if (setFlags & bit) c.FontFlag(fontBit, true);
        else if (clearFlags & bit) c.FontFlag(fontBit, false);
    };
    flag(0x08, kFontBold);
    flag(0x10, kFontItalic);
    return RangeAttrRecordsSet(RangeRecordFromRect(range), c.masks, c.values, 1);
}
