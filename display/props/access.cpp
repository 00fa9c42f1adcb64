// Reading properties: the dispatch by category, the drawn-object codes and
// the page, print, window and named-style codes of the layer.
#include <cstdio>
#include <cstring>

#include "calc/engine/valstack.h"
#include "core/text/tmbcs.h"
#include "display/layer/fmtmodule.h"
#include "display/objects/objects.h"
#include "display/props/access.h"
#include "display/props/setter.h"
#include "display/views/windowview.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/names/sheetnames.h"
#include "display/select/selection.h"
#include "display/state/state.h"
#include "display/views.h"
#include "platform/win.h"

// Zero would mean that the answer was filled in. This nonzero result makes FmtObjectCodeAnswer
// give the refusal value from its table.
int DrawSelPropertyGet(int, int, void*) { return 1; }

namespace {

// Answers null without a layer or for a slot outside the table, so callers must test the result
// before reading it.
const FmtFontDesc* SlotFont(int n) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr || n < 0 || n >= FmtFontCapacity(layer)) return nullptr;
    return FmtFontEntryOf(layer, n);
}

}  // namespace

// Looks the code up in a table that gives the group and item to ask the drawing layer for, and the
// word to answer on refusal. Some codes share an item and differ in how the answer is read, such
// as 867 and 868. A code not in the table gets the word 0 together with kErrFontNotSet.
ErrCode FmtObjectCodeAnswer(uint16_t code, FmtOut& out) {
    struct Map {
        uint16_t code;
        int group, item;
        int16_t refused;
    };
    static const Map kMap[] = {
        {65, 400, 0, 0},    {529, 400, 1, -1},  {806, 400, 2, 2},   {801, 400, 3, 2},   {802, 400, 4, 2},
        {803, 400, 5, 2},   {804, 400, 6, -1},  {805, 400, 7, -1},  {891, 400, 7, -1},  {856, 400, 8, -1},
        {860, 400, 8, -1},  {881, 401, 0, -1},  {882, 401, 1, -1},  {883, 401, 2, -1},  {862, 401, 3, -1},
        {884, 401, 3, -1},  {863, 401, 4, -1},  {885, 401, 4, -1},  {864, 401, 5, -1},  {886, 401, 5, -1},
        {869, 401, 6, -1},  {867, 401, 7, 2},   {868, 401, 7, -1},  {889, 401, 8, -1},  {890, 401, 9, -1},
        {892, 402, 0, -1},
    };
    for (const Map& m : kMap) {
        if (m.code != code) continue;
        uint16_t answer = 0;
        if (DrawSelPropertyGet(m.group, m.item, &answer) != 0) {
            if (code == 65) return out.Text("");
            // A refusal value of -1 goes out as 0xFFFF. Code 65 is a text code, so it has left
            // with an empty string and its table value is not used.
            return out.Word(static_cast<uint16_t>(m.refused));
        }
        // The drawing layer answers a font number for the text codes.
        const FmtFontDesc* f = SlotFont(answer);
        switch (code) {
            // With no font in the slot, code 65 succeeds without giving a text, while 529 answers
            // 0xFFFF.
            case 65: return f != nullptr ? out.Text(FmtFaceOf(f).c_str()) : kErrOk;
            case 529: return out.Word(f != nullptr ? f->size : 0xFFFF);
            // This code and the next split one answer in two: 5 gives 1 here and 4 there, and 0
            // gives 0 for both.
            case 867: return out.Word(answer != 0 ? 1 : 0);
            case 868: return out.Word(answer != 0 ? answer - 1 : 0);
            default: return out.Word(answer);
        }
    }
    out.Word(0);
    return kErrFontNotSet;
}

namespace {

// Option bytes are counted from 1, so option 1 is the byte at kOptions itself.
uint8_t Option(const FmtLayerRecord* layer, int n) { return layer->page.bytes[FmtPage::kOptions + n - 1]; }
uint8_t Flags(const FmtLayerRecord* layer) { return layer->page.bytes[FmtPage::kFlags]; }

// The placeholder text counts as no name, just like an empty one. The style number runs from 1,
// and the caller must have checked its range.
bool Unnamed(const FmtLayerRecord* layer, int n) {
    const char* bare = FmtStyleBareName(layer, n);
    return bare[0] == 0 || std::strcmp(bare, FmtText(kFmtTextUnnamed)) == 0;
}
// Same rule as for names, but this one indexes the description table itself with n - 1, so zero
// would read before its start.
bool Undescribed(const FmtLayerRecord* layer, int n) {
    const char* d = layer->styleDescriptions[n - 1];
    return d[0] == 0 || std::strcmp(d, FmtText(kFmtTextNoDescription)) == 0;
}

// The result goes on the value stack, not into the caller's buffer. A stored 8500 gives 8.5, or
// 215.9 in metric mode.
void PushInches(uint16_t thousandths) {
    long double v = FmtMetricMode() ? thousandths * 254.0L / 10000.0L : thousandths / 1000.0L;
    ValPushLongDouble(v);
}

}  // namespace

// Answers one code from the current layer, the current window view or the system. The layer is
// used at once without a test, so the caller must make sure there is one; the view may be null,
// and the codes that read it then succeed without an answer. Results leave through out or, for
// several codes, on the value stack.
ErrCode FmtLayerCodeAnswer(uint32_t request, FmtOut& out, uint16_t target) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    WindowView* view = WindowViewCurrent();
    const uint16_t code = FmtRequestCode(request);
    const FmtPageLayout& page = layer->page;
    auto viewByte = [&](uint8_t WindowView::*field) { return view != nullptr ? out.Word(view->*field) : kErrOk; };
    // Both code runs hold three groups of eight: names, descriptions, and descriptions by pointer.
    // Code 97 gives (97 - 80) / 8 = 2, a pointer; code 146 gives (146 - 135) / 8 = 1, a text. The
    // style itself comes from the request, not from the code.
    if ((code >= 80 && code <= 103) || (code >= 135 && code <= 158)) {
        int n = FmtRequestStyle(request);
        // This check comes before the lookups below, which index tables with n - 1.
        if (n < 1 || n > kFmtStyleCount) return kErrFontNotSet;
        int kind = code <= 103 ? (code - 80) / 8 : (code - 135) / 8;
        if (Unnamed(layer, n)) return kErrOk;
        if (kind == 0) return out.Text(layer->styleNames[n - 1]);
        // A description is given only for a style that has a name as well, because the name test
        // above has already passed.
        if (Undescribed(layer, n)) return kErrOk;
        if (kind == 1) return out.Text(layer->styleDescriptions[n - 1]);
        return out.Pointer(layer->styleDescriptions[n - 1]);
    }
    switch (code) {
        case 129: return out.Text(layer->header);
        case 130: return out.Text(layer->footer);
        case 161: {
            const FmtFontDesc* f = SlotFont(0);
            return out.Text(f != nullptr ? FmtFaceOf(f).c_str() : "");
        }
        case 159: case 902: case 162: case 163: return FmtPrinterSettingText(code, out);
        case 164: return FmtPrinterCurrentName(out);
        case 333: {
            // A quality level the printer names is pushed as its text; a
            // printer that says nothing about quality answers 0.
            char text[64] = {};
            if (PrinterSettingGet(333, text, sizeof text) > 0) ValPushString(text);
            else ValPushZero();
            return kErrOk;
        }
        case 321: case 322: case 323: case 324: {
            char text[32];
            // Codes 321 to 324 and 325 to 328 cover the same four margins: 322 and 326 both ask
            // for number 2. The first run answers text, the second pushes a number.
            FmtMarginText(FmtPageWord(page, FmtMarginOffset(code - 320)), text, sizeof text);
            return out.Text(text);
        }
        case 325: case 326: case 327: case 328:
            PushInches(FmtPageWord(page, FmtMarginOffset(code - 324)));
            return kErrOk;
        case 334: PushInches(FmtPageWord(page, FmtPage::kPageHeight)); return kErrOk;
        case 335: PushInches(FmtPageWord(page, FmtPage::kPageWidth)); return kErrOk;
        case 449: case 450: {
            // The stored rectangle is turned into a range record first, so the caller's buffer
            // receives a whole RangeRecord.
            RangeRecord r = RangeRecordFromRect(FmtPageRangeGet(page, code == 449 ? FmtPage::kBorderColumns : FmtPage::kBorderRows));
            return out.Bytes(&r, sizeof r);
        }
        case 609: case 632: return out.Word(layer->pageNumbers[3]);
        case 610: return out.Word(layer->pageNumbers[0]);
        case 611: return out.Word(layer->pageNumbers[1]);
        case 612: return out.Word(layer->pageNumbers[2]);
        case 613: return out.Word(FmtPageWord(page, FmtPage::kScale));
        case 614: case 907: {
            // One tracker is passed through the whole selection, so the answer describes the rows
            // of its ranges together rather than the last range alone.
            FmtRowTrackers t;
            RangeRecord r;
            SelIter it;
            bool any = false;
            for (int more = SelListNext(true, &r, &it, true); more != 0; more = SelListNext(false, &r, &it, true)) {
                any = true;
                RowHeightsCommon(r.end, r.start, &t);
            }
            // With an empty selection the pointer's cell stands in, so the tracker has seen at
            // least one row.
            if (!any) {
                CellAddr at = CellPointerGet();
                RowHeightsCommon(at, at, &t);
            }
            if (code == 614) return out.Word(static_cast<uint16_t>(t.height));
            // The tracker's -1 is passed on as 0xFFFF, and the other values are turned round: 1
            // answers 0, and the rest answer 1.
            return out.Word(static_cast<uint16_t>(t.automatic == -1 ? -1 : t.automatic == 1 ? 0 : 1));
        }
        case 616: return viewByte(&WindowView::frameStyle);
        case 617: case 625: return viewByte(&WindowView::gridColour);
        case 618: return viewByte(&WindowView::viewBits);
        case 619: return view != nullptr ? out.Word(view->zoom) : kErrOk;
        case 620: case 622: return view != nullptr ? out.Word(view->requestedZoom) : kErrOk;
        case 621: return out.Word(FmtDisplayOption(0));
        case 626: {
            const FmtFontDesc* f = SlotFont(0);
            // The size falls back to 12 when slot 0 has no font, unlike code 529, which answers
            // 0xFFFF.
            return out.Word(f != nullptr ? f->size : 12);
        }
        case 627: case 628: return out.Word(static_cast<uint16_t>(FmtSplitAvailable(code == 627)));
        case 629: return out.Word(static_cast<uint16_t>(GetSystemMetrics(SM_CYSCREEN)));
        case 630: return out.Word(static_cast<uint16_t>(GetSystemMetrics(SM_CXSCREEN)));
        case 634: {
            int sheet = DisplayPaneSheet();
            uint16_t colour = sheet >= 0 ? SheetTabColor(sheet) : 0;
            // Stored colours start at 1, with 0 for none, and answers start at 0. So 1 answers 0,
            // while no colour or no sheet answers 95.
            return out.Word(colour != 0 ? colour - 1 : 95);
        }
        case 821: {
            int kind = 0;
            // The low two bits choose the answer, one less than their value. When they are zero
            // the request's target decides: target 2 gives 4, and a target outside 1 to 3 gives 0.
            switch (Option(layer, 2) & 3) {
                case 1: kind = 0; break;
                case 2: kind = 1; break;
                case 3: kind = 2; break;
                default: kind = target >= 1 && target <= 3 ? 2 + target : 0; break;
            }
            // This comes last because two set print ranges override whatever the option bits or
            // the target chose.
            if (layer->printRanges[0] != nullptr && layer->printRanges[1] != nullptr) kind = 2;
            return out.Word(static_cast<uint16_t>(kind));
        }
        case 897: case 898: case 899: return out.Word(FmtDisplayOption(code - 896));
        case 1060: return out.Word(FmtDisplayOption(2) == 0x81 ? 1 : 0);
        case 900: case 908: {
            int kind = SheetSelectedObjectKind(DisplayPaneSheet());
            // A selected object of kind 1 or 2 decides before the layer's flags are looked at, and
            // it is the one case where codes 900 and 908 differ.
            if (kind == 1 || kind == 2) return out.Word(code == 900 ? 2 : 5);
            uint8_t flags = Flags(layer);
            uint16_t v = 0;
            // The ranges follow the top three bits of the flags byte, so the lower five do not
            // matter: 69 lies between 64 and 95 and gives 3. The scale counts only when those top
            // bits are clear. Values 96 to 127 and 160 to 191 match no branch and keep 0.
            if (flags < 32) v = FmtPageWord(page, FmtPage::kScale) != 100 ? 4 : 0;
            else if (flags < 64 || flags >= 192) v = 1;
            else if (flags < 96) v = 3;
            else if (flags >= 128 && flags < 160) v = 2;
            return out.Word(v);
        }
        case 901: return out.Word((Flags(layer) >> 4) & 1);
        case 1153: return out.Word((Flags(layer) >> 2) & 1);
        case 1154: return out.Word((Flags(layer) >> 1) & 1);
        case 1166: return out.Word((Flags(layer) & 0xE0) != 0 ? 1 : 0);
        case 905: return out.Word(static_cast<uint16_t>(StyleDescriptionIndex()));
        case 906: {
            if (view == nullptr) return kErrOk;
            if (view->frameStyle == kFrameNone || view->frameStyle == kFrameStandard) return out.Word(0);
            if (view->frameStyle == kFrameRuler) {
                // The ruler is recognised by its exact stored width. Another width leaves the
                // switch and ends at 0xFFFF, as does a frame style not handled above.
                switch (view->rulerAcross) {
                    case 80: return out.Word(1);
                    case 800: return out.Word(2);
                    case 315: return out.Word(3);
                    case 133: return out.Word(4);
                    default: break;
                }
            }
            return out.Word(0xFFFF);
        }
        case 909: {
            int bit3 = (Option(layer, 2) >> 3) & 1, bit2 = (Option(layer, 2) >> 2) & 1;
            // Both bits give 2, bit 3 alone 1, bit 2 alone 0 and neither 3, so 0x0C answers 2.
            // Codes 1171 and 1172 give the same two bits singly.
            return out.Word(static_cast<uint16_t>(bit3 && bit2 ? 2 : bit3 ? 1 : bit2 ? 0 : 3));
        }
        case 1159: return viewByte(&WindowView::scrollBars);
        // The masked value goes out as it is, whereas 1162 reduces its bit to 0 or 1.
        case 1160: return viewByte(&WindowView::sheetTabs);
        case 1163: return viewByte(&WindowView::drawings);
        case 1161: return view != nullptr ? out.Word(view->viewBits & kViewGrid) : kErrOk;
        case 1162: return view != nullptr ? out.Word((view->viewBits & kViewPageBreaks) != 0 ? 1 : 0) : kErrOk;
        case 1164: return view != nullptr ? out.Word(view->frameStyle != kFrameNone ? 1 : 0) : kErrOk;
        // The sense is reversed: a clear bit answers 1.
        case 1165: return out.Word((Option(layer, 1) & 0x10) == 0 ? 1 : 0);
        case 1170: return out.Word(0);
        case 1171: return out.Word((Option(layer, 2) >> 2) & 1);
        case 1172: return out.Word((Option(layer, 2) >> 3) & 1);
        case 1473: return out.Text(FmtCompanionPattern());
        case 1474: case 1475: return out.Text(FmtLibraryPattern(code == 1474 ? 0 : 1));
        // Hands out the layer's own table of print ranges rather than a copy of the ranges.
        case 1601: case 1602: return out.Pointer(layer->printRanges);
        // An unknown code also reports success and writes nothing, so the result alone does not
        // tell the caller that an answer was given.
        default: return kErrOk;
    }
}

// Sorts a request by category: one that is not for cells goes to the layer codes, targets 1 and 2
// to the object codes, targets 0 and 3 to the cell codes. Another target, or a layer with no font
// table, ends in success without an answer. The layer test must stay first, since
// FmtLayerCodeAnswer relies on it.
ErrCode FmtPropertyAccess(uint32_t request, void* buffer, size_t size, uint16_t target) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr || FmtFontCapacity(layer) == 0) return kErrOk;
    FmtOut out(buffer, size);
    const uint16_t code = FmtRequestCode(request);
    if (!FmtRequestIsCell(request)) return FmtLayerCodeAnswer(request, out, target);
    if (target == 1 || target == 2) return FmtObjectCodeAnswer(code, out);
    if (target != 0 && target != 3) return kErrOk;
    // The first cell's font must be in the table.
    bool multiple = false;
    RangeRecord range = FmtScanRange(&multiple);
    FmtSheetSelect(AddrSheet(range.start));
    // The layer is fetched again because selecting the range's sheet may have changed which one is
    // current.
    layer = FmtLayerCurrent();
    if (layer == nullptr) return kErrOk;
    uint8_t style[14];
    FmtWordStyle(AddrSheet(range.start), FmtCellWord(range.start), style);
    // The font number is the low twelve bits of the first two style bytes, low byte first: 0x05
    // and 0x21 make 0x2105, which leaves 0x105, or 261.
    int font = (style[0] | style[1] << 8) & 0x0FFF;
    // The capacity is tested before the entry is looked up, so the lookup gets a number inside the
    // table.
    if (font >= FmtFontCapacity(layer) || FmtFontEntryOf(layer, font) == nullptr) return kErrOk;
    return FmtCellCodeAnswer(code, out);
}
