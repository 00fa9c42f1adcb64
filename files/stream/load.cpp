// The record loop, the address rule of each load mode and the combine
// arithmetic of stored numbers.
#include "files/stream/load.h"

#include <cstring>

#include "files/records/current.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"

namespace {

WsLoad* g_current = nullptr;

// Marks the load in progress for the formula hook, for one scope.
struct CurrentLoad {
    WsLoad* saved;
    explicit CurrentLoad(WsLoad* l) : saved(g_current) { g_current = l; }
    ~CurrentLoad() { g_current = saved; }
};

bool InBox(CellAddr a, CellAddr start, CellAddr end) {
    return AddrColumn(a) >= AddrColumn(start) && AddrColumn(a) <= AddrColumn(end) && AddrRow(a) >= AddrRow(start) &&
           AddrRow(a) <= AddrRow(end) && AddrSheet(a) >= AddrSheet(start) && AddrSheet(a) <= AddrSheet(end);
}

}  // namespace

WsLoad* WsLoadCurrent() { return g_current; }

const char* WsLoadText(const WsLoad& load, const uint8_t* data, uint16_t length, uint16_t at, char* buffer,
                       size_t size, bool* cut) {
    if (cut) *cut = false;
    if (length <= at || !std::memchr(data + at, 0, length - at)) return nullptr;
    const char* text = reinterpret_cast<const char*>(data + at);
    if (load.charSet.own) return text;
    if (WsFileTextConvert(load.charSet, text, buffer, size, kWsTextRead) == 0 && cut) *cut = true;
    return buffer;
}

ErrCode WsFileReadBody(WsLoad& load) {
    if (!load.reader) return kErrContainerRead;
    if (load.id.reader != kReaderCurrent) {
        // The other readers are called by the document steps themselves;
        // this loop serves the current family.
        return load.id.reader == kReaderOther ? kErrCombineNotAllowed : kErrLinkNotWorksheet;
    }
    CurrentLoad current(&load);
    load.charSet = WsFileCharSetOf(load.id.bof);
    load.stop = false;
    load.pending = kErrOk;
    for (;;) {
        uint16_t type = 0;
        uint16_t length = 0;
        const uint8_t* body = nullptr;
        bool atEnd = false;
        ErrCode e = load.reader->Next(&type, &body, &length, &atEnd);
        if (e) return e;   // a file that ends without its end record is truncated
        ++load.records;
        e = WsRecDispatchCur(load, type, body, length);
        if (e) return e;
        if (load.stop) {
            load.stop = false;
            return load.pending;
        }
    }
}

CellAddr WsAddrTranslateCell(WsLoad& load, CellAddr a, ErrCode* error) {
    *error = kErrOk;
    const WsFileBofInfo& bof = load.id.bof;
    // Every record must lie inside the extent the first record declared.
    if (AddrRow(a) > kMaxRow || AddrRow(a) > AddrRow(bof.areaEnd) || AddrColumn(a) > AddrColumn(bof.areaEnd) ||
        AddrSheet(a) > AddrSheet(bof.areaEnd)) {
        *error = kErrContainerRead;
        return kAddrNone;
    }
    switch (load.mode) {
    case kLoadOpen:
        if (static_cast<int>(AddrSheet(a)) >= load.sheets) {
            *error = kErrContainerRead;
            return kAddrNone;
        }
        return AddrMake(AddrColumn(a), AddrRow(a), static_cast<uint32_t>(load.firstSheet) + AddrSheet(a));
    case kLoadCombine: {
        if (!InBox(a, load.sourceStart, load.sourceEnd)) return kAddrNone;
        int col = AddrColumn(load.target) + AddrColumn(a) - AddrColumn(load.sourceStart);
        int row = AddrRow(load.target) + AddrRow(a) - AddrRow(load.sourceStart);
        int sheet = AddrSheet(load.target) + AddrSheet(a) - AddrSheet(load.sourceStart);
        if (col > kMaxColumn || row > kMaxRow || sheet > FileLastSheetIndex(load.targetFile)) {
            *error = kErrCombineOffSheet;
            return kAddrNone;
        }
        return AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
    }
    case kLoadValues:
        if (AddrSheet(a) > load.valuesSheet) {
            // Records come sheet by sheet: nothing wanted follows.
            load.stop = true;
            return kAddrNone;
        }
        if (AddrSheet(a) != load.valuesSheet) return kAddrNone;
        if (!InBox(a, load.valuesStart, load.valuesEnd)) return kAddrNone;
        return a;
    default:
        return kAddrNone;
    }
}

CellAddr WsFormulaAddrTranslate(CellAddr a) {
    WsLoad* load = g_current;
    if (!load || load->mode != kLoadCombine) return a;
    // The reader has placed the reference on the target file's sheets as
    // if the file's first sheet were the target file's first; the combine
    // moves it by the offsets of the target cell.
    int first = FileFirstSheet(load->targetFile);
    int last = FileLastSheetIndex(load->targetFile);
    if (first < 0) return a;
    int col = (AddrColumn(a) + AddrColumn(load->target) - AddrColumn(load->sourceStart)) & 0xFF;
    int row = (AddrRow(a) + AddrRow(load->target) - AddrRow(load->sourceStart)) & 0x1FFF;
    int sheet = AddrSheet(a) + (AddrSheet(load->target) - first) - AddrSheet(load->sourceStart);
    int n = last - first + 1;
    if (sheet > last) sheet = first + ((sheet - last - 1) % n);
    if (sheet < first) sheet = last - ((first - sheet - 1) % n);
    return AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
}

ErrCode WsCellStoreNumber(WsLoad& load, CellAddr a, long double v) {
    if (load.mode == kLoadCombine && (load.combine == kCombineAdd || load.combine == kCombineSubtract)) {
        CellRef old = CellRefGet(a);
        uint8_t kind = CellKind(old);
        if (kind != kCellBlank && kind != kCellNumber) return kErrOk;   // labels and formulas stay
        long double have = 0;
        if (kind == kCellNumber) CellNumberAt(a, &have);
        v = load.combine == kCombineAdd ? have + v : have - v;
    }
    return CellStoreNumberValue(a, v);
}

ErrCode WsCellStoreSpecial(WsLoad& load, CellAddr a, uint16_t code) {
    if (load.mode == kLoadCombine && (load.combine == kCombineAdd || load.combine == kCombineSubtract)) {
        uint8_t kind = CellKind(CellRefGet(a));
        if (kind != kCellBlank && kind != kCellNumber) return kErrOk;
    }
    return CellStoreSpecial(a, code);
}
