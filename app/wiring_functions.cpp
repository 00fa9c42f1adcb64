// The wiring of the @functions: the date, text, lookup and information
// functions read and write through the model's parsers and formats and ask
// the display about cells.
#include "app/wiring_parts.h"

namespace wiring {

void WireFunctionHooks() {
    // --- @functions (fnA) ---
    // The date @functions read date and time texts and write dates as the
    // model's parsers and number formats do.
    g_dateFnHooks = DateFnHooks{};
    g_dateFnHooks.parseDate = TextParseDate;
    g_dateFnHooks.parseTime = TextParseTime;
    g_dateFnHooks.dateToText = DateToText;
    // --- end @functions (fnA) ---
    // --- @functions (fnB) ---
    // The text @functions read and write numbers as the model's parser and
    // number formats do; the reference text of INDIRECT may name a range;
    // the information @functions ask the display and the model about a
    // cell. The link @function waits for data exchange.
    g_fnTextHooks = FnTextHooks{};
    g_fnTextHooks.textToNumber = [](const char* text, int length) {
        uint32_t entryFormat = 0;
        return TextToNumber(text, length, &entryFormat);
    };
    g_fnTextHooks.formatFixed = [](int decimals, char* buffer) {
        // the digit record's scale: decimals places after the point
        return NumFmtFixed(kNumTextMax, decimals, buffer, -decimals);
    };
    g_fnTextHooks.formatCurrency = [](int decimals, char* buffer) {
        return NumFmtCurrency(kNumTextMax, decimals, buffer, 0);
    };
    g_fnTextHooks.formatScientific = NumFmtScientific;
    g_fnTextHooks.formatGeneral = NumFmtGeneral;
    g_fnLookupHooks = FnLookupHooks{};
    g_fnLookupHooks.nameNode = [](const char* text, CellAddr at) -> uint32_t {
        FarAddr node = 0;
        FileId file = at == kAddrNone ? -1 : FileOfSheet(AddrSheet(at));
        bool found = file < 0 ? RangeNameFindAnyFile(text, &node)
                              : RangeNameLookup(text, static_cast<int16_t>(file), &node);
        return found ? node : 0;
    };
    g_fnLinkHooks = FnLinkHooks{};
    g_fnInfoHooks = FnInfoHooks{};
    g_fnInfoHooks.cellPointer = CellPointerGet;
    g_fnInfoHooks.attrWord = [](CellAddr a) -> uint32_t {
        AttrWord word = 0;
        CellAttrResolve(a, &word, nullptr);
        return word;
    };
    g_fnInfoHooks.formatText = [](CellAddr a, char* out, int size) {
        char text[kNumTextMax + 1] = {};
        int n = CellFormatDescription(a, text);
        if (n < 0) n = 0;
        if (n > size - 1) n = size - 1;
        std::memcpy(out, text, static_cast<size_t>(n));
        out[n] = 0;
        return n;
    };
    g_fnInfoHooks.columnWidth = [](CellAddr a) { return ColWidthSum(AddrSheet(a), AddrColumn(a), 1); };
    g_fnInfoHooks.sheetTabName = [](CellAddr a, char* out, int size) {
        const char* name = SheetNameGet(AddrSheet(a));
        char letters[4] = {};
        if (!name || !*name) {
            int first = FileFirstSheetOfSheet(AddrSheet(a));
            *ColumnLettersPut(letters, static_cast<uint32_t>(AddrSheet(a) - (first < 0 ? 0 : first))) = 0;
            name = letters;
        }
        std::snprintf(out, static_cast<size_t>(size), "%s", name);
        return static_cast<int>(std::strlen(out));
    };
    g_fnInfoHooks.fontMetric = CellFontMetric;
    g_fnInfoHooks.rowHeight = [](CellAddr a) { return RowHeightGet(AddrSheet(a), AddrRow(a)) & 0xFF; };
    g_fnInfoHooks.recalcFlag = RecalcIsAutomatic;
    g_fnInfoHooks.mouseCursorKind = [] { return static_cast<int>(MouseCursorKind()); };
    g_fnInfoHooks.topLeftCell = TopLeftCell;
    // --- end @functions (fnB) ---
}

}  // namespace wiring
