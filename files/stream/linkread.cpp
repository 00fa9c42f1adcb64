// Reading closed linked files for the cell cache.
#include "files/stream/linkread.h"

#include <memory>

#include "files/stream/load.h"
#include "model/cells/store.h"
#include "model/links/linkcache.h"
#include "model/names/rangenames.h"

namespace {

ErrCode Identify(FileHandle* h, WsIdentity* id) {
    if (FileSeek(h, 0, 0)) return kErrContainerRead;
    ErrCode e = WsFileOpenIdentify(h, kWsKindWorksheet, id);
    if (e) return e;
    // The cache reads the current family; others have no values mode here.
    return id->reader == kReaderCurrent ? kErrOk : kErrLinkNotWorksheet;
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
    return ReadLinked(h, kLoadValues, [&](WsLoad& load) {
        load.valuesSheet = sheet;
        load.valuesStart = AddrMake(AddrColumn(start), AddrRow(start), sheet);
        load.valuesEnd = AddrMake(AddrColumn(end), AddrRow(end), sheet);
        load.valuesCell = EnterCell;
        load.valuesContext = entry;
    });
}
