// The wiring of the toolkit's page controls that reach other subsystems:
// the printer list's printers (the print layer), the connection edit's
// steps (the view service's connection operations), and the parse page's
// input column, its format lines and the parse itself (the model), and the
// range field's property texts and the draw layer's pointing.
#include "app/wiring_parts.h"

#include <cstdlib>
#include <cstring>

#include "calc/analysis/parseline.h"
#include "charts/drawlayer/mouse/windows.h"
#include "commands/props/props.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/controls/controls.h"
#include "display/classic/panelview.h"
#include "display/layer/fmtmodule.h"
#include "frame/editline/editline.h"
#include "model/analysis/common.h"
#include "model/analysis/parsecmd.h"
#include "model/cells/entry.h"
#include "model/cells/rangeiter.h"
#include "model/names/rangenames.h"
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

// A name list's item: a range name of the current file with its range, or,
// written "<<file>>", the entry of another open file's names.
int16_t NameItemRecord(DlgFar list, uint16_t index, uint16_t, NameListItem* out) {
    char* text = static_cast<char*>(MemAllocBlock(sizeof out->name));
    if (text == nullptr) return -1;
    text[0] = 0;
    const bool ok = ListClassProc(list, 0, LB_GETTEXT, 0, index, MemFarOf(text)) >= 0;
    text[sizeof out->name - 1] = 0;
    if (ok) TmbcsFromHost(text, out->name, sizeof out->name);
    MemFreeBlock(text);
    if (!ok) return -1;
    const size_t n = std::strlen(out->name);
    if (n > 4 && std::strncmp(out->name, "<<", 2) == 0 && std::strcmp(out->name + n - 2, ">>") == 0) {
        out->kind = kNameListFileEntry;
        return 0;
    }
    FarAddr name = 0;
    RangeRecord r;
    if (RangeNameLookup(out->name, static_cast<int16_t>(FileCurrent()), &name) && RangeNameRange(name, &r) == kErrOk) {
        RangeFormatTextIn(r, kAddrNone, out->range, sizeof out->range, 0);
    }
    return 0;
}

}  // namespace

void WireDialogControls() {
    NameListServices names;
    names.itemRecord = NameItemRecord;
    NameListServicesSet(names);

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
