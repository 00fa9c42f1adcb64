/*
 * Lets several kinds of view change share one undo record type. ViewUndoRecord puts the subtype,
 * low byte first, ahead of the data; ReplayView reads it back and calls the matching entry of
 * g_replays. A subtype out of range or without a replay is passed over.
 */
#include "model/views/viewundo.h"

#include <cstring>
#include <vector>

#include "core/undo/undo.h"

namespace {

constexpr uint16_t kSubtypes = 32;
ViewUndoReplay g_replays[kSubtypes] = {};

void ReplayView(void* payload, uint16_t size) {
    if (size < 2) return;
    const auto* p = static_cast<const uint8_t*>(payload);
    uint16_t subtype = static_cast<uint16_t>(p[0] | (p[1] << 8));
    if (subtype < kSubtypes && g_replays[subtype]) g_replays[subtype](p + 2, static_cast<uint16_t>(size - 2));
}

}  // namespace

void ViewUndoSubtypeSet(uint16_t subtype, ViewUndoReplay replay) {
    if (subtype < kSubtypes) g_replays[subtype] = replay;
    UndoRegisterType(kUndoView, ReplayView);
}

ErrCode ViewUndoRecord(uint16_t subtype, const void* data, uint16_t size) {
    std::vector<uint8_t> buf(2u + size);
    buf[0] = static_cast<uint8_t>(subtype);
    buf[1] = static_cast<uint8_t>(subtype >> 8);
    if (size) std::memcpy(buf.data() + 2, data, size);
    ErrCode e = UndoRecordBytes(kUndoView, buf.data(), static_cast<uint16_t>(buf.size()));
    // A log that is not recording counts as success, so callers stop only on other errors.
    return e == kErrUndoNotRecording ? kErrOk : e;
}
