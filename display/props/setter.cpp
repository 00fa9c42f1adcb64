// The property setter: each code stores its value into the current layer's
// record, the current window view or the program's display options, saving
// the old bytes for undo where a user expects Ctrl+Z to take it back, and
// collects the redraw, mark and repagination steps it needs. Every value is
// checked against its field before anything changes: a style number outside
// 1-16, a text longer than its field or a number past what the field holds
// answers 9324 and leaves everything as it was.
#include "display/props/setter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "display/classic/glue.h"
#include "display/host/redisplay.h"
#include "display/layer/celldesc.h"
#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "display/objects/objects.h"
#include "display/panes/layouts.h"
#include "display/props/access.h"
#include "display/props/props.h"
#include "display/state/state.h"
#include "display/tabs/tabs.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "display/windows/records.h"
#include "display/windows/sheetwin.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/attrs/rowheights.h"
#include "model/cells/store.h"
#include "model/names/sheetnames.h"
#include "platform/win.h"

namespace {

// Settings that belong to the program and not to a layer or a view, along with the steps of the
// last set. FmtPropertiesReset puts these initial values back.
struct Options {
    uint8_t display[4] = {0, 0, 0, 0};   // the flag byte, then option bytes 1-3
    bool metric = false;
    char companion[4] = "FM?";
    bool libraryOwn[2] = {false, false};
    char library[2][64] = {};
    uint8_t lastSteps = 0;
};
Options g;

constexpr size_t kPrinterListBytes = 3072;
// The printer setting that names the current printer.
constexpr int kPrinterSettingName = 159;

// The character cell of the active window's sheet area.
int CharCell(bool height) {
    SheetWindowRecord* r = SheetWindowActive();
    // Without a sheet window a cell of 8 by 16 pixels is assumed, so the split limits can still be
    // worked out.
    if (r == nullptr || r->children == nullptr) return height ? 16 : 8;
    return height ? r->children->charHeight : r->children->charWidth;
}

// Option bytes count from 1. The reference points into the layer's page record, so assigning
// through it changes the layer at once and without undo.
uint8_t& OptionByte(FmtLayerRecord* layer, int n) { return layer->page.bytes[FmtPage::kOptions + n - 1]; }
uint8_t& FlagByte(FmtLayerRecord* layer) { return layer->page.bytes[FmtPage::kFlags]; }

// For some codes the pointer is the number itself and points at nothing; null then means 0. It
// must not be dereferenced for those codes.
uintptr_t Itself(const void* value) { return reinterpret_cast<uintptr_t>(value); }
// Read byte by byte, low byte first, so the caller's pointer needs no alignment.
uint16_t WordAt(const void* value) {
    const auto* p = static_cast<const uint8_t*>(value);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A byte or word saved for undo, then stored.
ErrCode StoreByte(uint8_t* field, uint8_t value, bool undo) {
    // An equal value returns early, so no empty undo entry is made.
    if (*field == value) return kErrOk;
    // FmtCopyUndo saves the old byte and stores the new one, which is why this path does not
    // assign.
    if (undo) return FmtCopyUndo(field, &value, 1);
    *field = value;
    return kErrOk;
}
ErrCode StoreWord(uint16_t* field, uint16_t value, bool undo) {
    if (*field == value) return kErrOk;
    if (undo) return FmtCopyUndo(field, &value, 2);
    *field = value;
    return kErrOk;
}
// Page fields sit at byte offsets in a raw record, so the word is laid out by hand, low byte
// first, and compared and copied as bytes.
ErrCode StorePageWord(FmtLayerRecord* layer, uint32_t offset, uint16_t value, bool undo) {
    uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    if (std::memcmp(layer->page.bytes + offset, bytes, 2) == 0) return kErrOk;
    if (undo) return FmtCopyUndo(layer->page.bytes + offset, bytes, 2);
    std::memcpy(layer->page.bytes + offset, bytes, 2);
    return kErrOk;
}

// A text into a field of `bytes`, refused when it does not fit.
ErrCode StoreText(char* field, size_t bytes, const char* text, bool undo) {
    if (text == nullptr) text = "";
    // The terminator needs a byte too: a field of 4 takes at most 3 characters.
    if (std::strlen(text) >= bytes) return kErrFontNotSet;
    if (undo) return FmtStrCopyIfDiffers(field, bytes, text);
    // Clearing the whole field first leaves no tail of a longer old text behind the new one.
    std::memset(field, 0, bytes);
    std::memcpy(field, text, std::strlen(text));
    return kErrOk;
}

ErrCode SetByteItself(uint8_t* field, const void* value, bool undo) {
    uintptr_t v = Itself(value);
    // Refused, not cut: 256 would otherwise be stored as 0.
    if (v > 0xFF) return kErrFontNotSet;
    return StoreByte(field, static_cast<uint8_t>(v), undo);
}
ErrCode SetWordItself(uint16_t* field, const void* value, bool undo) {
    uintptr_t v = Itself(value);
    if (v > 0xFFFF) return kErrFontNotSet;
    return StoreWord(field, static_cast<uint16_t>(v), undo);
}

// The three bits 5-7 of the layout flag byte; `scale100` puts the scale
// back to actual size.
ErrCode FitBits(FmtLayerRecord* layer, uint8_t bits, bool scale100) {
    // The low five bits are kept because other codes own some of them, such as 0x10 for code 901.
    // `bits` may use bits 5-7 only: flags 0xF3 with bits 0x80 become 0x93.
    if (ErrCode e = StoreByte(&FlagByte(layer), static_cast<uint8_t>((FlagByte(layer) & 0x1F) | bits), true)) return e;
    return scale100 ? StorePageWord(layer, FmtPage::kScale, 100, true) : kErrOk;
}

}  // namespace

void FmtSheetChangedMark() {
    // A negative number means no current sheet, and then nothing is marked.
    int sheet = FmtCurrentSheet();
    if (sheet >= 0) SheetChangedBitSet(sheet);
}

void RepaginateFinish() {
    // Page breaks are worked out afresh before the repaint, so windows that show them draw the new
    // ones. A view without page breaks needs no repaint here.
    FmtRepaginateAll();
    WindowView* view = WindowViewCurrent();
    if (view != nullptr && (view->viewBits & kViewPageBreaks) != 0) {
        WindowsRepaint(2, 1);
        TaskRequestUnlessMacro(0);
    }
}

// The client area less one scroll bar and one border: a height of 600 with a 17 pixel bar and a 1
// pixel border leaves 582. Answers 0 when there is no active window.
int FmtSplitAvailable(bool above) {
    HWND child = MdiActiveChild();
    if (child == 0) return 0;
    RECT rc{};
    GetClientRect(child, &rc);
    if (above) return (rc.bottom - rc.top) - GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYBORDER);
    return (rc.right - rc.left) - GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXBORDER);
}

namespace {

// The split positions of the active window, in pixels of the window.
ErrCode SplitByPixels(bool above, uint16_t value) {
    // The position matters only while the window is split in the same direction; otherwise the
    // request is accepted and does nothing.
    if (PaneLayoutKind() != (above ? kSplitAbove : kSplitSideBySide)) return kErrOk;
    if (MdiActiveChild() == 0) return kErrOk;
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int available = FmtSplitAvailable(above);
    if (above) {
        if (value > available) return kErrValueAboveMaximum;
        WindowView* view = WindowViewCurrent();
        int tabs = view != nullptr && view->sheetTabs != 0 ? TabStripHeight() : 0;
        // The position counts from the top of the window, so caption, tabs and one character row
        // must fit above it. With 23, 20 and 16 pixels the least value is 59, and 200 places the
        // split at 157.
        if (caption + CharCell(true) + tabs > value) return kErrValueBelowMinimum;
        WindowSplitAt(true, value - caption - tabs, true);
    } else {
        int border = GetSystemMetrics(SM_CXBORDER);
        if (value > available) return kErrValueAboveMaximum;
        // Side by side, at least five character widths must remain: with a border of 1 and
        // characters of 8 pixels, values under 41 are refused.
        if (border + 5 * CharCell(false) > value) return kErrValueBelowMinimum;
        WindowSplitAt(false, value - border, true);
    }
    WindowRelayout();
    return kErrOk;
}

// Looks the name up in the printer list, a run of zero-terminated names ended by an empty one,
// without regard to case. Each way of failing has its own error: no memory, no such printer, or a
// printer that cannot be selected.
ErrCode PrinterByName(const char* name) {
    std::vector<char> list(kPrinterListBytes, 0);
    int used = PrinterList(list.data(), static_cast<int>(list.size()));
    if (used == 0) return kErrMemFull;
    if (used < 0) return kErrPrinterNotFound;
    // The count can exceed the buffer, so it is cut back to keep the walk inside the list.
    if (used > static_cast<int>(list.size())) used = static_cast<int>(list.size());
    for (int at = 0; at < used && list[at] != 0;) {
        const char* entry = list.data() + at;
        size_t n = strnlen(entry, static_cast<size_t>(used - at));
        if (n == static_cast<size_t>(used - at)) break;   // an entry the buffer cut
        if (TmbcsCompareNoCase(entry, name != nullptr ? name : "") == 0)
            return PrinterSelect(entry) != 0 ? kErrOk : kErrPrinterUnusable;
        // Steps over the name and its terminator to the next entry.
        at += static_cast<int>(n) + 1;
    }
    return kErrPrinterNotFound;
}

// Reads a length in the current measure mode and stores it as a word of thousandths. Margin
// numbers run from 1 to 4.
ErrCode MarginFromText(FmtLayerRecord* layer, int n, const char* text, bool undo) {
    long thousandths = 0;
    if (FmtMarginParse(text, &thousandths) != kErrOk) return kErrFontNotSet;
    // The field is an unsigned word, so a negative or larger length would wrap in the cast: 65536
    // would become 0.
    if (thousandths < 0 || thousandths > 0xFFFF) return kErrFontNotSet;
    return StorePageWord(layer, FmtMarginOffset(n), static_cast<uint16_t>(thousandths), undo);
}

// Changes font slot 0, the default font, by editing a copy and setting it whole. A null face or a
// size of 0 keeps that part as it is; with no layer or no such slot nothing happens and the answer
// is 0.
ErrCode SetDefaultFont(const char* face, int size) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    FmtFontDesc* slot = layer != nullptr ? FmtFontEntryOf(layer, 0) : nullptr;
    if (slot == nullptr) return kErrOk;
    FmtFontDesc d = *slot;
    if (face != nullptr) {
        // A face given here must leave room for its terminator, so 31 characters is the limit.
        if (std::strlen(face) >= sizeof d.face) return kErrFontNotSet;
        std::memset(d.face, 0, sizeof d.face);
        std::memcpy(d.face, face, std::strlen(face));
    }
    if (size > 0) d.size = static_cast<int16_t>(size);
    // The name below is taken from the entry looked up again after the set, so it is the face the
    // table now holds.
    if (FmtFontSet(0, &d) < 0) return kErrMemFull;
    // The standard font name 0 follows the default font.
    LayerFontNameSet(0, FmtFaceOf(FmtFontEntryOf(layer, 0)).c_str());
    return kErrOk;
}

// One code; *steps collects what must run afterwards.
ErrCode Apply(uint32_t request, const void* value, uint8_t* steps) {
    // What `value` means depends on the code: a text, the address of a byte, word, double or
    // range, or the number itself. Steps are set before some stores can still fail, so they count
    // only when the result is kErrOk.
    FmtLayerRecord* layer = FmtLayerCurrent();
    // Without a layer every code is accepted and ignored, even those for program-wide options.
    if (layer == nullptr) return kErrOk;
    WindowView* view = WindowViewCurrent();
    const uint16_t code = FmtRequestCode(request);
    const char* text = static_cast<const char*>(value);
    // Both blocks run in three groups of eight: names (80-87, 135-142), descriptions (88-95,
    // 143-150) and pointers (96-103, 151-158). The style comes from the request's low bits, not
    // from the code's place in its group.
    if ((code >= 80 && code <= 103) || (code >= 135 && code <= 158)) {
        int n = FmtRequestStyle(request);
        if (n < 1 || n > kFmtStyleCount) return kErrFontNotSet;
        bool name = code <= 87 || (code >= 135 && code <= 142);
        if (name) {
            char field[kFmtStyleNameBytes];
            if (ErrCode e = FmtStyleNameCompose(n, text, field)) return e;
            // The whole fixed-size field is copied, without an undo entry, unlike in
            // NamedStyleDefine.
            std::memcpy(layer->styleNames[n - 1], field, kFmtStyleNameBytes);
            return kErrOk;
        }
        if ((code >= 96 && code <= 103) || code >= 151) return kErrOk;   // pointers are read only
        return StoreText(layer->styleDescriptions[n - 1], kFmtStyleDescriptionBytes, text, false);
    }
    switch (code) {
        case 129: case 130:
            *steps |= kFmtStepMark | kFmtStepRepaginate;
            return StoreText(code == 129 ? layer->header : layer->footer, kFmtTextBytes, text, true);
        case 161:
            *steps |= kFmtStepRedraw;
            // Size 0 tells SetDefaultFont to keep the present size.
            return SetDefaultFont(text, 0);
        case 162: case 163: case 333: {
            // Paper, bin and quality are chosen among the names the printer
            // offers; the module offers only the current one, so naming it
            // changes nothing and any other name is not one it has.
            char current[256] = {};
            bool same = PrinterSettingGet(code, current, sizeof current) >= 0 && TmbcsCompareNoCase(current, text) == 0;
            if (same) return kErrOk;
            // A name that is not the current one is an error for 333 only; 162 and 163 let it pass
            // without effect.
            return code == 333 ? kErrFontNotSet : kErrOk;
        }
        case 164: return PrinterByName(text);
        case 321: case 322: case 323: case 324: {
            double v = 0;
            // Copied out so that the caller's double may stand at any address.
            std::memcpy(&v, value, sizeof v);
            // Infinity and NaN print as words, not as a length, so they are turned away first.
            if (!std::isfinite(v)) return kErrFontNotSet;
            char number[40];
            // The number takes the same road as a typed margin. %g keeps six significant digits,
            // so 1.23456789 goes on as 1.23457.
            std::snprintf(number, sizeof number, "%g", v);
            *steps |= kFmtStepRepaginate;
            return MarginFromText(layer, code - 320, number, false);
        }
        case 325: case 326: case 327: case 328:
            *steps |= kFmtStepMark | kFmtStepRepaginate;
            // Codes 321, 325 and 329 all set margin 1, as a double, a ready word of thousandths
            // and a text. Of the three forms this one alone can be undone.
            return StorePageWord(layer, FmtMarginOffset(code - 324), WordAt(value), true);
        case 329: case 330: case 331: case 332:
            *steps |= kFmtStepRepaginate;
            return MarginFromText(layer, code - 328, text, false);
        case 334: case 335:
            *steps |= kFmtStepMark | kFmtStepRepaginate;
            return StorePageWord(layer, code == 334 ? FmtPage::kPageHeight : FmtPage::kPageWidth, WordAt(value), false);
        case 449: case 450: {
            RangeRecord r;
            std::memcpy(&r, value, sizeof r);
            // The corners are put in order before the range is turned into a rectangle.
            RangeRecordNormalize(&r);
            RangeRect rect = RangeRectFromRecord(r);
            uint8_t bytes[8];
            // FmtPageRangePut packs a range into a page record, so it works on a copy. The eight
            // packed bytes then go into the layer in one undoable store.
            FmtPageLayout copy = layer->page;
            FmtPageRangePut(&copy, code == 449 ? FmtPage::kBorderColumns : FmtPage::kBorderRows, rect);
            std::memcpy(bytes, copy.bytes + (code == 449 ? FmtPage::kBorderColumns : FmtPage::kBorderRows), 8);
            *steps |= kFmtStepMark | kFmtStepRepaginate;
            return FmtCopyUndo(layer->page.bytes + (code == 449 ? FmtPage::kBorderColumns : FmtPage::kBorderRows), bytes, 8);
        }
        case 1601: {
            // A print range of another file would print cells the file
            // does not hold.
            RangeRecord r;
            std::memcpy(&r, value, sizeof r);
            RangeRecordNormalize(&r);
            // Both ends are checked before the old print ranges are cleared, so a refused range
            // leaves them in place.
            if (FileOfSheet(AddrSheet(r.start)) != FileCurrent() || FileOfSheet(AddrSheet(r.end)) != FileCurrent())
                return kErrInputNotShown;
            const RangeRect rect = RangeRectFromRecord(r);
            // The print range is kept twice, in the range list and in the layer's page record.
            // Both are replaced here and must stay in step; the list ends up with this one range.
            FmtPrintRangesClear();
            if (FmtPrintRangeAdd(rect) == 0) return kErrMemFull;
            FmtPageLayout copy = layer->page;
            FmtPageRangePut(&copy, FmtPage::kPrintRange, rect);
            *steps |= kFmtStepRedraw | kFmtStepMark | kFmtStepRepaginate;
            return FmtCopyUndo(layer->page.bytes + FmtPage::kPrintRange, copy.bytes + FmtPage::kPrintRange, 8);
        }
        // Codes 609 and 632 fill the same field: 609 carries the number itself, 632 points at a
        // word.
        case 609: return SetWordItself(&layer->pageNumbers[3], value, false);
        case 610: return SetWordItself(&layer->pageNumbers[0], value, false);
        case 611: return SetWordItself(&layer->pageNumbers[1], value, false);
        case 612: return StoreWord(&layer->pageNumbers[2], WordAt(value), true);
        case 632: return StoreWord(&layer->pageNumbers[3], WordAt(value), false);
        case 613:
            *steps |= kFmtStepMark | kFmtStepRepaginate;
            return StorePageWord(layer, FmtPage::kScale, WordAt(value), true);
        case 614: {
            uintptr_t v = Itself(value);
            if (v > 0xFFFF) return kErrFontNotSet;
            bool multiple = false;
            RangeRecord r = FmtScanRange(&multiple);
            // Row headers belong to whole rows, so column 0 stands for the row. Only the first row
            // of the selection is changed.
            CellAddr at = AddrMake(0, AddrRow(r.start), AddrSheet(r.start));
            RowHeaderMasks masks;
            masks.flags = 0x02;
            RowHeader values;
            // Bit 15 of the height word stands for row flag 2 clear.
            values.flags = (v & 0x8000) != 0 ? 0 : 0x02;
            return RowsHeaderApply(RangeMake(at, at), masks, values);
        }
        case 615: case 629: case 630: case 631: case 902: case 903: case 904: case 905: case 907:
        case 1155: case 1156: case 1157: case 1158: case 1167:
            // These codes are accepted and change nothing.
            return kErrOk;
        case 616: {
            if (view == nullptr) return kErrOk;
            uintptr_t v = Itself(value);
            if (v > 0xFF) return kErrFontNotSet;
            // Frame styles 1 and 2 are passed over without an error.
            if (v == 1 || v == 2) return kErrOk;
            return StoreByte(&view->frameStyle, static_cast<uint8_t>(v), false);
        }
        case 617: return view != nullptr ? SetByteItself(&view->gridColour, value, false) : kErrOk;
        // Replaces all view bits at once, where 1161 and 1162 change a single bit.
        case 618: return view != nullptr ? SetByteItself(&view->viewBits, value, false) : kErrOk;
        case 619:
            if (view == nullptr) return kErrOk;
            *steps |= kFmtStepMark;
            return SetWordItself(&view->zoom, value, true);
        case 620: case 622: {
            if (view == nullptr) return kErrOk;
            // Code 620 carries the number and 622 points at it. Putting the number back into a
            // pointer lets both use the range check in SetWordItself.
            uintptr_t v = code == 620 ? Itself(value) : WordAt(value);
            *steps |= kFmtStepRedraw | kFmtStepMark;
            return SetWordItself(&view->requestedZoom, reinterpret_cast<const void*>(v), true);
        }
        case 621: {
            uintptr_t v = Itself(value);
            if (v > 0xFF) return kErrFontNotSet;
            // Bit 1 is forced on whatever the caller passes: 0x01 is stored as 0x03.
            g.display[0] = static_cast<uint8_t>(v | 0x02);
            return kErrOk;
        }
        case 625:
            if (view == nullptr) return kErrOk;
            *steps |= kFmtStepRedraw | kFmtStepMark;
            return StoreByte(&view->gridColour, *static_cast<const uint8_t*>(value), true);
        case 626: {
            uint16_t size = WordAt(value);
            // 0 would mean "keep the size" to SetDefaultFont, and the font's size field is a
            // signed 16-bit number, hence the upper limit.
            if (size == 0 || size > 0x7FFF) return kErrFontNotSet;
            *steps |= kFmtStepRedraw;
            return SetDefaultFont(nullptr, size);
        }
        case 627: case 628: return SplitByPixels(code == 627, WordAt(value));
        case 821: {
            // Maps the caller's 0, 1, 2, 3 to the stored 1, 2, 0, 3. Larger values store 0, and
            // the other six bits of the option byte stay.
            static const uint8_t kKinds[4] = {1, 2, 0, 3};
            uint8_t v = *static_cast<const uint8_t*>(value);
            uint8_t bits = v <= 3 ? kKinds[v] : 0;
            OptionByte(layer, 2) = static_cast<uint8_t>((OptionByte(layer, 2) & ~3) | bits);
            return kErrOk;
        }
        case 897: case 898: case 899: {
            uintptr_t v = Itself(value);
            if (v > 0xFF) return kErrFontNotSet;
            *steps |= kFmtStepRedraw;
            // Codes 897 to 899 go to option bytes 1 to 3; byte 0 has its own code, 621.
            return StoreByte(&g.display[code - 896], static_cast<uint8_t>(v), true);
        }
        case 900: case 908: {
            uint8_t v = *static_cast<const uint8_t*>(value);
            *steps |= kFmtStepMark | kFmtStepRepaginate;
            // With an object of kind 1 or 2 selected on the shown sheet, the choice goes into bits
            // 5 and 6 of option byte 1, and the page's own fit bits are left alone.
            int kind = SheetSelectedObjectKind(DisplayPaneSheet());
            if (kind == 1 || kind == 2) {
                uint8_t o = static_cast<uint8_t>(OptionByte(layer, 1) & ~0x60);
                if (v == 1 || v == 4) o |= 0x40;
                if (v == 2 || v == 3 || v == 5) o |= 0x20;
                return StoreByte(&OptionByte(layer, 1), o, true);
            }
            // Value 4 clears the fit bits but keeps the scale. 0 and anything above 4 clear them
            // and set the scale to 100 as well.
            switch (v) {
                case 1: return FitBits(layer, 0xE0, false);
                case 2: return FitBits(layer, 0x80, false);
                case 3: return FitBits(layer, 0x40, false);
                case 4: return FitBits(layer, 0x00, false);
                default: return FitBits(layer, 0x00, true);
            }
        }
        case 901: {
            uint8_t flags = FlagByte(layer);
            uint8_t want = WordAt(value) == 1 ? static_cast<uint8_t>(flags | 0x10) : static_cast<uint8_t>(flags & ~0x10);
            *steps |= kFmtStepMark | kFmtStepRepaginate;
            // Width and height are swapped below, so asking again for the orientation already set
            // must stop here; otherwise each repeat would turn the page.
            if (want == flags) return kErrOk;
            if (ErrCode e = StoreByte(&FlagByte(layer), want, true)) return e;
            // Both sizes are read before either is written, since the first store overwrites the
            // width. A page of 8500 by 11000 becomes 11000 by 8500.
            uint16_t width = FmtPageWord(layer->page, FmtPage::kPageWidth);
            uint16_t height = FmtPageWord(layer->page, FmtPage::kPageHeight);
            if (ErrCode e = StorePageWord(layer, FmtPage::kPageWidth, height, true)) return e;
            if (ErrCode e = StorePageWord(layer, FmtPage::kPageHeight, width, true)) return e;
            // Posted, not sent, so the frame handles it after this call has returned.
            if (HWND frame = AppFrameWindow()) PostMessage(frame, WM_FONTCHANGE, 0, 0);
            return kErrOk;
        }
        case 906: {
            if (view == nullptr) return kErrOk;
            uint8_t v = *static_cast<const uint8_t*>(value);
            if (v > 4) return kErrOk;
            *steps |= kFmtStepMark;
            if (ErrCode e = FmtUndoSaveBytes(&view->frameKind, sizeof view->frameKind)) return e;
            // One save covers rulerAcross and rulerDown together, which relies on the two fields
            // standing side by side in the view. The fields are saved before any of them changes.
            if (ErrCode e = FmtUndoSaveBytes(&view->rulerAcross, 2 * sizeof view->rulerAcross)) return e;
            if (ErrCode e = FmtUndoSaveBytes(&view->frameStyle, 1)) return e;
            if (v == 0) {
                view->frameStyle = kFrameStandard;
            } else {
                // Values 1 to 4 become kinds 3, 2, 1 and 4. Entry 0 is a filler, since value 0
                // takes the other branch.
                static const uint8_t kKind[5] = {0, 3, 2, 1, 4};
                view->frameStyle = kFrameRuler;
                view->frameKind = kKind[v];
                FrameKindSteps(kKind[v], &view->rulerAcross, &view->rulerDown);
            }
            return kErrOk;
        }
        case 909: {
            // Values 0 to 2 set the first bit, the second bit or both, and 3 clears them. Codes
            // 1171 and 1172 switch the same two bits singly.
            static const uint8_t kBits[4] = {0x04, 0x08, 0x0C, 0x00};
            uint8_t v = *static_cast<const uint8_t*>(value);
            if (v > 3) return kErrOk;
            *steps |= kFmtStepMark;
            OptionByte(layer, 2) = static_cast<uint8_t>((OptionByte(layer, 2) & ~0x0C) | kBits[v]);
            return kErrOk;
        }
        case 1153: case 1154: {
            uint8_t bit = code == 1153 ? 0x04 : 0x02;
            uint8_t flags = FlagByte(layer);
            *steps |= kFmtStepMark | (code == 1153 ? kFmtStepRepaginate : 0);
            // Exactly 1 turns the bit on; any other word turns it off.
            return StoreByte(&FlagByte(layer), WordAt(value) == 1 ? flags | bit : flags & ~bit, true);
        }
        case 1159: case 1160: {
            bool show = *static_cast<const uint8_t*>(value) != 0;
            *steps |= kFmtStepMark;
            if (code == 1159) ScrollBarsShow(show);
            else TabsShow(show);
            return kErrOk;
        }
        case 1163: {
            if (view == nullptr) return kErrOk;
            *steps |= kFmtStepMark;
            return StoreByte(&view->drawings, *static_cast<const uint8_t*>(value) != 0 ? 1 : 0, false);
        }
        case 634: {
            int sheet = DisplayPaneSheet();
            uint8_t colour = *static_cast<const uint8_t*>(value);
            if (sheet < 0) return kErrOk;
            // The colour is stored one higher, so 0 becomes 1 and 254 becomes 255. 0xFF would go
            // past a byte and is refused.
            if (colour >= 0xFF) return kErrFontNotSet;
            if (ErrCode e = SheetTabColorSet(sheet, static_cast<uint16_t>(colour + 1))) return e;
            TabsNotify(0x1000, sheet, 0);
            return kErrOk;
        }
        case 1161: case 1162: {
            if (view == nullptr) return kErrOk;
            uint8_t bit = code == 1161 ? kViewGrid : kViewPageBreaks;
            uint8_t bits = *static_cast<const uint8_t*>(value) != 0 ? view->viewBits | bit : view->viewBits & ~bit;
            *steps |= kFmtStepRedraw | kFmtStepMark;
            return StoreByte(&view->viewBits, bits, true);
        }
        case 1164: {
            if (view == nullptr) return kErrOk;
            bool on = *static_cast<const uint8_t*>(value) != 0;
            // Turning the frame on leaves an existing one alone, so a ruler frame is not replaced
            // by the standard one.
            if (on && view->frameStyle != kFrameNone) return kErrOk;
            *steps |= kFmtStepMark;
            view->frameStyle = on ? kFrameStandard : kFrameNone;
            return kErrOk;
        }
        case 1165: {
            uint8_t o = OptionByte(layer, 1);
            *steps |= kFmtStepMark;
            // The stored bit has the opposite sense: a zero value sets 0x10 and a nonzero one
            // clears it.
            return StoreByte(&OptionByte(layer, 1), *static_cast<const uint8_t*>(value) == 0 ? o | 0x10 : o & ~0x10, true);
        }
        case 1166:
            *steps |= kFmtStepMark | kFmtStepRepaginate;
            return WordAt(value) == 1 ? FitBits(layer, 0xE0, false) : FitBits(layer, 0x00, true);
        case 1170: {
            // The title columns (nonzero) or the title rows (zero) given up:
            // the range the layout keeps for none.
            RangeRect none;
            // A start column beyond the end column marks the range as empty.
            none.startColumn = 255;
            none.startSheet = 0;
            none.endColumn = 0;
            none.endSheet = 0;
            none.endRow = 0;
            FmtPageLayout copy = layer->page;
            const uint32_t at = *static_cast<const uint8_t*>(value) != 0 ? FmtPage::kBorderColumns : FmtPage::kBorderRows;
            FmtPageRangePut(&copy, at, none);
            // If the layout already holds no titles, this returns before any step is set, so
            // nothing is marked or repaginated.
            if (std::memcmp(copy.bytes + at, layer->page.bytes + at, 8) == 0) return kErrOk;
            *steps |= kFmtStepMark | kFmtStepRepaginate;
            return FmtCopyUndo(layer->page.bytes + at, copy.bytes + at, 8);
        }
        case 1171: case 1172: {
            uint8_t bit = code == 1171 ? 0x04 : 0x08;
            uint8_t o = OptionByte(layer, 2);
            *steps |= kFmtStepMark;
            return StoreByte(&OptionByte(layer, 2), *static_cast<const uint8_t*>(value) != 0 ? o | bit : o & ~bit, true);
        }
        case 1473:
            return StoreText(g.companion, sizeof g.companion, text, false);
        case 1474: case 1475: {
            int n = code == 1474 ? 0 : 1;
            if (ErrCode e = StoreText(g.library[n], sizeof g.library[n], text, false)) return e;
            // Set only once the text is stored. From then on FmtLibraryPattern answers this text,
            // even an empty one, in place of the module's.
            g.libraryOwn[n] = true;
            return kErrOk;
        }
        default: return kErrOk;
    }
}

}  // namespace

// Checks for a null value, lets Apply store the setting and then runs the collected steps. After a
// failure none of them run, and FmtPropertyLastSteps answers 0.
ErrCode FmtPropertySet(uint32_t request, const void* value) {
    uint8_t steps = 0;
    g.lastSteps = 0;
    uint16_t code = FmtRequestCode(request);
    // The codes that take their value itself accept a null pointer.
    bool itself = code == 609 || code == 610 || code == 611 || code == 614 || (code >= 616 && code <= 621) ||
                  (code >= 897 && code <= 899) || code == 329 || code == 330 || code == 331 || code == 332;
    if (value == nullptr && !itself) {
        bool takesNothing = code == 615 || (code >= 629 && code <= 631) || (code >= 902 && code <= 905) ||
                            code == 907 || (code >= 1155 && code <= 1158) || code == 1167;
        // Codes that change nothing accept null; the others would read through the pointer, so
        // they refuse it here.
        return takesNothing ? kErrOk : kErrFontNotSet;
    }
    // Codes 329 to 332 stand in the list above, but they take a text, so null is refused for them
    // as well.
    if (code >= 329 && code <= 332 && value == nullptr) return kErrFontNotSet;
    ErrCode e = Apply(request, value, &steps);
    if (e != kErrOk) return e;
    // Recorded before the steps run, so code called by them already sees the new value.
    g.lastSteps = steps;
    if ((steps & kFmtStepRedraw) != 0) {
        PromptRefreshMark();
        WindowsRepaint(2, 1);
        DisplayRedrawLater();
        TaskRequestUnlessMacro(0);
    }
    if ((steps & kFmtStepMark) != 0) FmtSheetChangedMark();
    if ((steps & kFmtStepRepaginate) != 0) RepaginateFinish();
    return kErrOk;
}

uint8_t FmtPropertyLastSteps() { return g.lastSteps; }

// Tells a caller how much must stand at `value` for a code: a text, a range, a number of bytes, or
// 0 when the pointer is the value itself. It has to agree with how Apply reads each code; 612,
// read as a word, answers 2. Codes not listed answer 1.
size_t FmtPropertyValueBytes(uint16_t code) {
    if ((code >= 80 && code <= 103) || (code >= 135 && code <= 158) || code == 129 || code == 130 ||
        (code >= 161 && code <= 164) || (code >= 329 && code <= 333) || (code >= 1473 && code <= 1475))
        return kFmtValueText;
    if ((code >= 321 && code <= 324) || code == 633) return 8;
    if (code == 449 || code == 450 || code == 1601) return kFmtValueRange;
    if (code == 609 || code == 610 || code == 611 || code == 614 || (code >= 616 && code <= 621) ||
        (code >= 897 && code <= 899))
        return 0;
    if ((code >= 325 && code <= 328) || code == 334 || code == 335 || code == 612 || code == 613 || code == 622 ||
        (code >= 626 && code <= 628) || code == 632 || code == 901 || code == 1153 || code == 1154 || code == 1166 ||
        code == 1168)
        return 2;
    return 1;
}

// Checks a typed margin ahead of the set and tells unreadable, negative and too large apart. Its
// limit of 32000 is tighter than that of MarginFromText, which takes up to 65535. Codes outside
// 321-324 pass unchecked.
ErrCode MarginTextCheck(uint32_t request, const char* text) {
    uint16_t code = FmtRequestCode(request);
    if (code < 321 || code > 324) return kErrOk;
    long v = 0;
    if (FmtMarginParse(text, &v) != kErrOk) return kErrOlderCannotExpress;
    if (v < 0) return kErrValueBelowMinimum;
    if (v > 32000) return kErrValueAboveMaximum;
    return kErrOk;
}

// Adds one item for each style, such as "3-" followed by its description, to whatever the list
// already holds. Without a layer the items are the bare numbers.
ErrCode StyleDescriptionList(std::vector<std::string>* list) {
    const FmtLayerRecord* layer = FmtLayerCurrent();
    for (int n = 1; n <= kFmtStyleCount; ++n) {
        std::string item = std::to_string(n) + "-";
        if (layer != nullptr) item += layer->styleDescriptions[n - 1];
        list->push_back(item);
    }
    return kErrOk;
}

// Answers an index from 0, not a style number. 0 also stands for no match, so it does not prove
// that the first style has the default description.
int StyleDescriptionIndex() {
    const FmtLayerRecord* layer = FmtLayerCurrent();
    const char* wanted = FmtText(kFmtTextDefaultDescription);
    if (layer == nullptr || wanted[0] == 0) return 0;
    for (int n = 0; n < kFmtStyleCount; ++n)
        if (TmbcsCompareNoCase(layer->styleDescriptions[n], wanted) == 0) return n;
    return 0;
}

// Each tracker begins at -2 for "nothing seen", takes the first value and falls to -1 once another
// differs: heights 20, 20, 24 leave -1. The caller must set both to -2 beforehand, or carry them
// over from an earlier range.
void RowHeightsCommon(CellAddr end, CellAddr start, FmtRowTrackers* t) {
    auto track = [](int* tracker, int value) {
        if (*tracker == -2) *tracker = value;
        else if (*tracker != value) *tracker = -1;
    };
    for (int sheet = AddrSheet(start); sheet <= AddrSheet(end); ++sheet) {
        for (int row = AddrRow(start); row <= AddrRow(end) && row <= kMaxRow; ++row) {
            uint16_t w = RowHeightGet(sheet, row);
            // The low byte of the word is the height and bit 15 the automatic flag. Neither can be
            // negative, so a tracker at -1 stays there.
            track(&t->height, w & 0xFF);
            track(&t->automatic, (w >> 15) & 1);
            // Once both are mixed no further row can change the answer.
            if (t->height == -1 && t->automatic == -1) return;
        }
    }
}

void FmtMarginText(uint16_t thousandths, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    char text[16] = {};
    FmtMeasureText(thousandths, text, g.metric);
    // The work buffer is closed at its last byte before it is copied, cut if need be, into the
    // caller's buffer.
    text[sizeof text - 1] = 0;
    std::snprintf(out, size, "%s", text);
}

// *thousandths is written only on success, so the caller's old value survives an unreadable text.
ErrCode FmtMarginParse(const char* text, long* thousandths) {
    if (text == nullptr) return kErrOlderCannotExpress;
    // The module reads lengths without a sign; a minus in front still makes
    // a length, one the checks refuse as negative.
    while (*text == ' ') ++text;
    const bool negative = *text == '-';
    // The sign is skipped for the parser and put back below, because a negative result from the
    // parser itself means an unreadable text.
    int v = FmtMeasureParse(negative ? text + 1 : text, g.metric);
    if (v < 0) return kErrOlderCannotExpress;
    *thousandths = negative ? -static_cast<long>(v) : v;
    return kErrOk;
}

// Margins are two-byte words in a row, counted from 1: n = 3 lies 4 bytes after the left margin.
uint32_t FmtMarginOffset(int n) { return FmtPage::kMarginLeft + 2 * static_cast<uint32_t>(n - 1); }
bool FmtMetricMode() { return g.metric; }
void FmtMetricModeSet(bool on) { g.metric = on; }
uint8_t FmtDisplayOption(int n) { return n >= 0 && n <= 3 ? g.display[n] : 0; }
// A number outside 0-3 gets a spare byte that is zeroed on every call, so a write through it
// reaches no option.
uint8_t& FmtDisplayOptionByte(int n) {
    static uint8_t spare;
    spare = 0;
    return n >= 0 && n <= 3 ? g.display[n] : spare;
}
const char* FmtCompanionPattern() { return g.companion; }

const char* FmtLibraryPattern(int n) {
    if (n < 0 || n > 1) return "";
    if (g.libraryOwn[n]) return g.library[n];
    const char* t = FmtText(n == 0 ? 3435 : 3434);
    // The module's text has two leading characters that are not part of the pattern; a text
    // shorter than that answers empty.
    return std::strlen(t) >= 2 ? t + 2 : "";
}

ErrCode FmtPrinterCurrentName(FmtOut& out) {
    std::vector<char> list(kPrinterListBytes, 0);
    int used = PrinterList(list.data(), static_cast<int>(list.size()));
    // The list serves just to find out whether there is a printer; the name comes from the printer
    // setting.
    if (used <= 0) return kErrMemFull;
    char name[kPrinterListBytes] = {};
    if (PrinterSettingGet(kPrinterSettingName, name, sizeof name) < 0) return kErrMemFull;
    return out.Text(name);
}

ErrCode FmtPrinterSettingText(uint16_t request, FmtOut& out) {
    char text[256] = {};
    // A setting that cannot be read answers an empty text and not an error.
    if (PrinterSettingGet(request, text, sizeof text) < 0) text[0] = 0;
    return out.Text(text);
}

// Also drops the own library patterns, the metric mode and the recorded last steps.
void FmtPropertiesReset() { g = Options{}; }
