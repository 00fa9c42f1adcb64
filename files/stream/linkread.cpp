// Reading closed linked files for the cell cache.
#include "files/stream/linkread.h"

#include <memory>

#include "files/stream/load.h"
#include "model/cells/store.h"
#include "model/links/linkcache.h"

namespace {

ErrCode Identify(FileHandle* h, WsIdentity* id) {
    if (FileSeek(h, 0, 0)) return kErrContainerRead;
    ErrCode e = WsFileOpenIdentify(h, kWsKindWorksheet, id);
    if (e) return e;
    // The cache reads the current family; others have no values mode here.
    return id->reader == kReaderCurrent ? kErrOk : kErrLinkNotWorksheet;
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

ErrCode WsLinkReadNames(FileHandle* h, FileId) {
    // The program keeps no range names of files yet: the pass only checks
    // that the file reads to its end.
    return ReadLinked(h, kLoadFindName, [](WsLoad&) {});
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
