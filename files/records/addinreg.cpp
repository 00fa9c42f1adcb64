// Reading the add-in registry file.
#include "files/records/addinreg.h"

#include <cstring>
#include <memory>

#include "files/stream/open.h"
#include "files/stream/stream.h"

namespace {

constexpr uint16_t kRegBof = 0;
constexpr uint16_t kRegEnd = 1;
constexpr uint16_t kRegDirectory = 2;
constexpr uint16_t kRegEntry = 3;

}  // namespace

ErrCode WsAddinRegistryRead(FileHandle* file, const AddinRegistrySink& sink) {
    WsIdentity id;
    // The file is identified before any record is interpreted, so a file of another kind is
    // refused without a sink call.
    ErrCode e = WsFileOpenIdentify(file, kWsKindForeign, &id);
    if (e) return e;
    if (id.reader != kReaderAddinRegistry) return kErrNotExpectedKind;
    auto reader = std::make_unique<WsStreamReader>(file);
    // The loop ends with success only at the end record; a stream error, a bad directory record or
    // a sink's nonzero answer ends it early, after earlier records have already reached the sink.
    for (;;) {
        uint16_t type = 0;
        uint16_t length = 0;
        const uint8_t* body = nullptr;
        bool atEnd = false;
        if ((e = reader->Next(&type, &body, &length, &atEnd))) return e;
        switch (type) {
        case kRegBof:
            break;
        case kRegEnd:
            return kErrOk;
        case kRegDirectory:
            // The sink gets the directory as a bare C string without a length, so its terminator
            // must lie inside the record.
            if (!length || !std::memchr(body, 0, length)) return kErrLinkNotWorksheet;
            if (sink.directory && (e = sink.directory(sink.ctx, reinterpret_cast<const char*>(body)))) return e;
            break;
        case kRegEntry:
            if (sink.entry && (e = sink.entry(sink.ctx, body, length))) return e;
            break;
        default:
            break;   // later types are not ours to judge
        }
    }
}
