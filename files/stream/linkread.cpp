// Reading closed linked files for the cell cache.
#include "files/stream/linkread.h"

#include <memory>

#include "files/records/older.h"
#include "files/stream/charset.h"
#include "files/stream/load.h"
#include "model/cells/store.h"
#include "model/links/linkcache.h"
#include "model/names/rangenames.h"

namespace {

ErrCode Identify(FileHandle* h, WsIdentity* id) {
    if (FileSeek(h, 0, 0)) return kErrContainerRead;
    ErrCode e = WsFileOpenIdentify(h, kWsKindWorksheet, id);
    if (e) return e;
    // Both families hold cells the cache can read; the older one has
    // one sheet and no sheet names.
    return id->reader == kReaderCurrent || id->reader == kReaderOlder ? kErrOk : kErrLinkNotWorksheet;
}

// A cell of an older file read for its names only: dropped. (Without a
// receiver the reader would store it on the program's first sheet.)
ErrCode OlderCellDrop(void*, CellAddr, CellRef ref) {
    CellDataFree(ref);
    return kErrOk;
}

// A cell of an older file, kept when it lies in the box asked for.
struct OlderBox {
    LinkCacheEntry* entry;
    CellAddr start;
    CellAddr end;
};

ErrCode OlderCellToCache(void* ctx, CellAddr a, CellRef ref) {
    const OlderBox& box = *static_cast<OlderBox*>(ctx);
    if (AddrColumn(a) < AddrColumn(box.start) || AddrColumn(a) > AddrColumn(box.end) ||
        AddrRow(a) < AddrRow(box.start) || AddrRow(a) > AddrRow(box.end)) {
        CellDataFree(ref);
        return kErrOk;
    }
    ErrCode e = LinkCellEnter(a, box.entry, ref);
    if (e) CellDataFree(ref);
    return e;
}

// Reads the identified older file h in values mode; its cells go to the
// load's receiver, which must be set, and its range names come back in
// `load`.
ErrCode ReadOlder(FileHandle* h, const WsIdentity& id, OlderLoad& load) {
    if (!load.valuesCell) return kErrContainerRead;
    // A file kept behind a password cannot be read for its values.
    if (id.passwordRecord) return kErrNeedsPassword;
    if (FileSeek(h, 0, 0)) return kErrContainerRead;
    WsStreamReader reader(h);
    // The first record is the identification's.
    uint16_t type = 0;
    uint16_t length = 0;
    const uint8_t* body = nullptr;
    bool atEnd = false;
    if (ErrCode e = reader.Next(&type, &body, &length, &atEnd)) return e;
    load.version = id.version;
    load.mode = kOldLoadValues;
    load.textConvert = WsOlderTextConvert(id.version);
    return OlderFileRead(reader, load);
}

ErrCode SheetNameToCache(void* ctx, uint8_t sheet, const char* name) {
    return LinkSheetNameSet(static_cast<LinkCacheEntry*>(ctx), sheet, name);
}

ErrCode RangeNameToLink(void* ctx, const char* name, CellAddr start, CellAddr end) {
    return RangeNameLinkedUpdate(*static_cast<FileId*>(ctx), name, start, end);
}

ErrCode EnterCell(void* ctx, CellAddr a, CellRef ref) {
    ErrCode e = LinkCellEnter(a, static_cast<LinkCacheEntry*>(ctx), ref);
    if (e) CellDataFree(ref);
    return e;
}

// Reads the identified file h in a load prepared by `prepare`.
template <typename Prepare>
ErrCode ReadLinked(FileHandle* h, WsLoadMode mode, Prepare prepare) {
    WsIdentity id;
    if (ErrCode e = Identify(h, &id)) return e;
    auto reader = std::make_unique<WsStreamReader>(h);
    WsLoad load;
    load.mode = mode;
    load.id = id;
    load.reader = reader.get();
    prepare(load);
    return WsFileReadBody(load);
}

}  // namespace

ErrCode WsLinkIdentify(FileHandle* h) {
    WsIdentity id;
    return Identify(h, &id);
}

ErrCode WsLinkReadNames(FileHandle* h, FileId link) {
    WsIdentity id;
    if (ErrCode e = Identify(h, &id)) return e;
    if (id.reader == kReaderOlder) {
        auto load = std::make_unique<OlderLoad>();
        load->valuesCell = OlderCellDrop;
        if (ErrCode e = ReadOlder(h, id, *load)) return e;
        for (const OlderName& n : load->names) {
            if (n.IsUndefined()) continue;
            ErrCode e = RangeNameLinkedUpdate(link, n.text.c_str(), AddrMake(n.startColumn, n.startRow, 0),
                                              AddrMake(n.endColumn, n.endRow, 0));
            if (e) return e;
        }
        return kErrOk;
    }
    // The names of the file's sheets go to its cached copy, so that
    // references may name them; its range names become the link's names,
    // so that formulas may use them while the file is closed.
    LinkCacheEntry* entry = LinkCacheGet(link, true);
    return ReadLinked(h, kLoadFindName, [&](WsLoad& load) {
        load.sheetName = entry ? SheetNameToCache : nullptr;
        load.sheetNameContext = entry;
        load.rangeName = RangeNameToLink;
        load.rangeNameContext = &link;
    });
}

ErrCode WsLinkReadBox(FileHandle* h, LinkCacheEntry* entry, uint8_t sheet, CellAddr start, CellAddr end) {
    WsIdentity id;
    if (ErrCode e = Identify(h, &id)) return e;
    if (id.reader == kReaderOlder) {
        if (sheet != 0) return kErrOk;   // the file's one sheet holds everything
        OlderBox box{entry, start, end};
        auto load = std::make_unique<OlderLoad>();
        load->valuesCell = OlderCellToCache;
        load->valuesContext = &box;
        return ReadOlder(h, id, *load);
    }
    return ReadLinked(h, kLoadValues, [&](WsLoad& load) {
        load.valuesSheet = sheet;
        load.valuesStart = AddrMake(AddrColumn(start), AddrRow(start), sheet);
        load.valuesEnd = AddrMake(AddrColumn(end), AddrRow(end), sheet);
        load.valuesCell = EnterCell;
        load.valuesContext = entry;
    });
}
