// Records kept whole for an open file.
#include "files/records/held.h"

#include <new>

namespace {

struct Kept {
    std::vector<HeldRecord> records;
    WsPasswordKey key;
    uint16_t saveCount = 0;
};

void Release(void* data) {
    auto* kept = static_cast<Kept*>(data);
    WsSecretWipe(&kept->key, sizeof kept->key);
    delete kept;
}

Kept* KeptOf(FileId n, bool create) {
    auto* kept = static_cast<Kept*>(FileExtGet(n, kFileExtHeldRecords));
    if (kept || !create || !FileIsOpenNumber(n)) return kept;
    FileExtReleaseSet(kFileExtHeldRecords, Release);
    kept = new (std::nothrow) Kept;
    if (kept && !FileExtSet(n, kFileExtHeldRecords, kept)) {
        delete kept;
        kept = nullptr;
    }
    return kept;
}

using HeldList = std::vector<HeldRecord>;
HeldList* ListOf(FileId n, bool create) {
    Kept* kept = KeptOf(n, create);
    return kept ? &kept->records : nullptr;
}

LinkRecordHooks g_linkRecords;

}  // namespace

void LinkRecordHooksSet(const LinkRecordHooks& hooks) { g_linkRecords = hooks; }
const LinkRecordHooks& LinkRecordHooksGet() { return g_linkRecords; }

const std::vector<HeldRecord>* HeldRecordsOf(FileId n) { return ListOf(n, false); }

ErrCode HeldRecordAdd(FileId n, uint16_t type, const uint8_t* data, uint16_t length, bool olderFamily) {
    if (!FileIsOpenNumber(n)) return kErrOk;
    HeldList* list = ListOf(n, true);
    if (!list) return kErrMemFull;
    HeldRecord r;
    r.type = type;
    r.olderFamily = olderFamily;
    if (length) r.data.assign(data, data + length);
    list->push_back(std::move(r));
    return kErrOk;
}

bool HeldRecordsOfOtherFamily(FileId n, bool olderFamily) {
    const HeldList* list = ListOf(n, false);
    if (!list) return false;
    for (const HeldRecord& r : *list)
        if (r.olderFamily != olderFamily) return true;
    return false;
}

uint16_t HeldSaveCount(FileId n) {
    Kept* kept = KeptOf(n, false);
    return kept ? kept->saveCount : 0;
}

void HeldSaveCountSet(FileId n, uint16_t count) {
    if (Kept* kept = KeptOf(n, count != 0)) kept->saveCount = count;
}

void HeldRecordsDrop(FileId n) {
    if (Kept* kept = KeptOf(n, false)) {
        FileExtSet(n, kFileExtHeldRecords, nullptr);
        Release(kept);
    }
}

void HeldPasswordSet(FileId n, const WsPasswordKey& key) {
    if (Kept* kept = KeptOf(n, key.hash != 0)) kept->key = key;
    uint8_t none[16] = {};
    FileSetPasswordState(n, key.hash ? 1 : 0, key.hash ? key.key : none);
}

WsPasswordKey HeldPasswordGet(FileId n) {
    Kept* kept = KeptOf(n, false);
    return kept ? kept->key : WsPasswordKey{};
}

uint16_t HeldRecordTag(const HeldRecord& r) {
    return r.data.size() >= 2 ? static_cast<uint16_t>(r.data[0] | r.data[1] << 8) : 0;
}
