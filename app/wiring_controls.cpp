// The wiring of the toolkit's page controls that reach other subsystems:
// the printer list's printers (the print layer), the connection edit's
// steps (the view service's connection operations), and the parse page's
// input column, its format lines and the parse itself (the model), and the
// range field's property texts and the draw layer's pointing.
#include "app/wiring_parts.h"

#include <cstdlib>

#include "calc/analysis/parseline.h"
#include "charts/drawlayer/mouse/windows.h"
#include "commands/props/props.h"
#include "core/files/openfiles.h"
#include "dialogs/controls/controls.h"
#include "display/classic/panelview.h"
#include "display/layer/fmtmodule.h"
#include "frame/editline/editline.h"
#include "model/analysis/common.h"
#include "model/analysis/parsecmd.h"
#include "model/cells/entry.h"
#include "model/cells/rangeiter.h"
#include "print/printers.h"

namespace wiring {

namespace {

int16_t ColumnParse(const char* text, uint32_t* first, uint16_t* lastRow) {
    RangeRecord r;
    if (RefParseAndResolve(text, static_cast<int16_t>(FileCurrent()), &r, 0) != kErrOk || r.start == kAddrNone) {
        return kParseBadColumn;
    }
    if (r.kind != kRangeKindPlain || r.link != 0) return kParseListColumn;
    const RangeRecord o = RangeOrdered(r);
    *first = o.start;
    *lastRow = AddrRow(o.end);
    return 0;
}

void EntryText(uint32_t cell, char* out, uint16_t size) {
    if (!CellEntryTextForEdit(cell, out, size)) out[0] = 0;
}

// A token of a sample line is a value when it reads whole as a number.
ParseFieldKind TokenKind(const std::string& token) {
    char* end = nullptr;
    std::strtod(token.c_str(), &end);
    return end != nullptr && end != token.c_str() && *end == 0 ? kParseValue : kParseLabel;
}

int16_t LineForCell(uint32_t cell, char* out, uint16_t size) {
    const char* text = TextCellAt(cell);
    if (text == nullptr) return static_cast<int16_t>(kErrParseSampleNotLabel);
    const std::string line = "|" + ParseBuildFormatLine(text, TokenKind);
    std::snprintf(out, size, "%s", line.c_str());
    return 0;
}

int16_t ParseFromTexts(const char* format, const char* input, const char* output) {
    (void)format;
    RangeRecord in, out;
    if (RefParseAndResolve(input, static_cast<int16_t>(FileCurrent()), &in, 0) != kErrOk) return kParseBadColumn;
    if (RefParseAndResolve(output, static_cast<int16_t>(FileCurrent()), &out, 0) != kErrOk) return kParseBadColumn;
    return static_cast<int16_t>(ParseSetRanges(&in, &out, false, true));
}

}  // namespace

void WireDialogControls() {
    PrinterListServices printers;
    printers.select = PrinterSelect;
    printers.selectSaved = PrinterRestoreSaved;
    printers.driverSetup = [](const char* name, HWND owner) { return PrinterDriverSetup(name, static_cast<uint16_t>(owner)); };
    PrinterListServicesSet(printers);

    ConnServices conn;
    conn.viewService = [](uint16_t sub, uint32_t l) { return static_cast<int16_t>(ViewService(sub, 0, l)); };
    ConnServicesSet(conn);

    ParseServices parse;
    parse.column = ColumnParse;
    parse.entryText = EntryText;
    parse.lineForCell = LineForCell;
    parse.run = ParseFromTexts;
    ParseServicesSet(parse);

    RangeEditServices range;
    range.propertyText = [](uint32_t code, char* out, uint16_t size) -> int16_t {
        uint16_t status = 0;
        out[0] = 0;
        return PropAccess(static_cast<uint16_t>(code), static_cast<uint16_t>(code >> 16), out, size, &status, 0) == 0
                   ? 0
                   : static_cast<int16_t>(-1);
    };
    range.drawLayerPoint = IMPLAYERPOINT;
    RangeEditServicesSet(range);

    SortKeyServices keys;
    keys.pausedCommand = PropPausedCommand;
    keys.propertyNumber = [](uint16_t property, uint16_t category, int32_t* value) -> int16_t {
        char text[32] = {};
        uint16_t status = 0;
        if (PropAccess(property, category, text, sizeof text, &status, 0) != 0 || text[0] == 0) return -1;
        *value = std::atoi(text);
        return 0;
    };
    SortKeyServicesSet(keys);
}

}  // namespace wiring
