// The chart records' slots and the older family's bridge to them.
#include "files/records/charthooks.h"

namespace {

// Slots start null. Setting the hooks replaces the whole structure, so a field left null in the
// new one empties that slot.
ChartFileHooks g_hooks;

// Passed to olderWrite as its put function, with the output vector as context. The bytes are
// copied, so body need only last for this call.
ErrCode CollectOne(void* context, uint16_t type, const uint8_t* body, uint16_t length) {
    auto* out = static_cast<std::vector<HeldRecord>*>(context);
    HeldRecord r;
    r.type = type;
    r.olderFamily = true;
    r.data.assign(body, body + length);
    out->push_back(std::move(r));
    return kErrOk;
}

}  // namespace

void ChartFileHooksSet(const ChartFileHooks& hooks) { g_hooks = hooks; }

const ChartFileHooks& ChartFileHooksGet() { return g_hooks; }

ErrCode ChartOlderRecordTake(FileId n, int sheet, const HeldRecord& r, ChartOlderTextFn convert, bool* taken) {
    *taken = false;
    // Success with *taken false tells the caller the record is still its own to hold. Past this
    // point *taken stays true even when the reader fails.
    if (!g_hooks.olderRead || !r.olderFamily || (r.type != kOldRecGraph && r.type != kOldRecGraphNamed))
        return kErrOk;
    *taken = true;
    return g_hooks.olderRead(n, sheet, r.type, r.data.data(), static_cast<uint16_t>(r.data.size()), convert);
}

ErrCode ChartOlderRecords(FileId n, int sheet, ChartOlderTextFn convert, std::vector<HeldRecord>* out,
                          uint16_t* warning) {
    if (!g_hooks.olderWrite) return kErrOk;
    return g_hooks.olderWrite(n, sheet, convert, CollectOne, out, warning);
}
