// Records kept whole for an open file.
#include "files/records/held.h"

#include <cstring>
#include <new>
#include <string>

#include "base/addr.h"
#include "core/memory/farmem.h"
#include "print/settings.h"

namespace {

// Keeps, for an open file, the records held whole, its password key and its save count, and
// translates the older family's print records to and from the print settings. The three values
// live in one block hung on the file's extension slot; KeptOf finds it or makes it on first need,
// and reads never create it. HeldRecordsDrop gives the whole block up at once. HeldOlderPrintRead
// and HeldOlderPrintRecords are the two directions of the print translation and don't touch the
// block: they take or return records by themselves.
struct Kept {
    std::vector<HeldRecord> records;
    WsPasswordKey key;
    uint16_t saveCount = 0;
};

// The key is wiped before the delete, since freeing memory doesn't clear its bytes. The void
// pointer matches the callback form that FileExtReleaseSet takes.
void Release(void* data) {
    auto* kept = static_cast<Kept*>(data);
    WsSecretWipe(&kept->key, sizeof kept->key);
    delete kept;
}

// Null means that nothing is kept and `create` is false, that the number is not an open file, or
// that memory or the slot could not be had.
Kept* KeptOf(FileId n, bool create) {
    auto* kept = static_cast<Kept*>(FileExtGet(n, kFileExtHeldRecords));
    if (kept || !create || !FileIsOpenNumber(n)) return kept;
    // Registered before the slot is filled, so a block in the slot has its release function.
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

// One set of hooks for the whole program, not one per file.
LinkRecordHooks g_linkRecords;

}  // namespace

void LinkRecordHooksSet(const LinkRecordHooks& hooks) { g_linkRecords = hooks; }
const LinkRecordHooks& LinkRecordHooksGet() { return g_linkRecords; }

// Null when the file has no block yet. The pointer goes stale at HeldRecordsDrop, and a later
// HeldRecordAdd may move the records in it.
const std::vector<HeldRecord>* HeldRecordsOf(FileId n) { return ListOf(n, false); }

// The bytes are copied, so the caller may reuse its buffer. A number that isn't open drops the
// record and still gives kErrOk.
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

// A count of 0 clears an existing block's count but doesn't create a block, since HeldSaveCount
// gives 0 without one.
void HeldSaveCountSet(FileId n, uint16_t count) {
    if (Kept* kept = KeptOf(n, count != 0)) kept->saveCount = count;
}

void HeldRecordsDrop(FileId n) {
    if (Kept* kept = KeptOf(n, false)) {
        // The slot is emptied first so that it isn't left pointing at freed memory.
        FileExtSet(n, kFileExtHeldRecords, nullptr);
        Release(kept);
    }
}

void HeldPasswordSet(FileId n, const WsPasswordKey& key) {
    // A hash of 0 stands for no password: it overwrites a kept key but creates no block.
    if (Kept* kept = KeptOf(n, key.hash != 0)) kept->key = key;
    uint8_t none[16] = {};
    FileSetPasswordState(n, key.hash ? 1 : 0, key.hash ? key.key : none);
}

WsPasswordKey HeldPasswordGet(FileId n) {
    Kept* kept = KeptOf(n, false);
    return kept ? kept->key : WsPasswordKey{};
}

// Low byte first: data starting 0x34 0x12 gives 0x1234. Records under two bytes give 0.
uint16_t HeldRecordTag(const HeldRecord& r) {
    return r.data.size() >= 2 ? static_cast<uint16_t>(r.data[0] | r.data[1] << 8) : 0;
}

// ---- the older family's print records ----

namespace {

// These numbers overlap the current family's, where 26 is a string result, so a type has meaning
// only together with `olderFamily`.
constexpr uint16_t kOldPrintRange = 26;
constexpr uint16_t kOldFooter = 37;
constexpr uint16_t kOldHeader = 38;
constexpr uint16_t kOldSetup = 39;
constexpr uint16_t kOldMargins = 40;
constexpr uint16_t kOldTitles = 42;
constexpr uint16_t kOldUnformatted = 48;
constexpr size_t kOldHeaderBytes = 242;
constexpr size_t kOldSetupBytes = 40;

// A range of the family (columns and rows on the file's one sheet); false
// for none or one that lies off the sheet.
bool OldRange(FileId n, const uint8_t* d, CellAddr* start, CellAddr* end) {
    // Each corner is column then row, in 16-bit words.
    uint16_t c1 = MemRd16(d), r1 = MemRd16(d + 2), c2 = MemRd16(d + 4), r2 = MemRd16(d + 6);
    if (c1 > kMaxColumn || c2 > kMaxColumn || r1 > kMaxRow || r2 > kMaxRow) return false;
    uint32_t sheet = static_cast<uint32_t>(FileFirstSheet(n) < 0 ? 0 : FileFirstSheet(n));
    *start = AddrMake(c1, r1, sheet);
    *end = AddrMake(c2, r2, sheet);
    return true;
}

std::string Converted(const char* text, size_t room, HeldTextConvertFn convert, int direction, bool* cut) {
    // Allows three output bytes for each byte of room, plus the terminator: a room of 242 gives
    // 727.
    std::string out(room * 3 + 1, '\0');
    if (convert) {
        if (!convert(text, out.data(), out.size(), direction) && cut) *cut = true;
    } else {
        std::strncpy(out.data(), text, out.size() - 1);
    }
    out.resize(std::strlen(out.c_str()));
    return out;
}

HeldRecord Old(uint16_t type, const std::vector<uint8_t>& data) {
    HeldRecord r;
    r.type = type;
    r.olderFamily = true;
    r.data = data;
    return r;
}

// A text and its terminator: the family's readers take the text from byte
// 0 into a buffer of the record's room.
std::vector<uint8_t> TextRecord(const std::string& text) {
    std::vector<uint8_t> d(text.begin(), text.end());
    d.push_back(0);
    return d;
}

}  // namespace

// `taken` turns false only for a type not listed here. A print record that is too short or has a
// bad range counts as taken and is skipped with kErrOk.
ErrCode HeldOlderPrintRead(FileId n, const HeldRecord& r, HeldTextConvertFn convert, bool* taken) {
    *taken = true;
    const uint8_t* d = r.data.data();
    size_t size = r.data.size();
    CellAddr s = 0, e = 0;
    switch (r.type) {
    case kOldPrintRange:
        return size >= 8 && OldRange(n, d, &s, &e) ? PrintOlderImportRange(n, 0, s, e) : kErrOk;
    case kOldTitles:
        // Bytes 0-7 are the rows range and 8-15 the columns range; one that is absent doesn't stop
        // the other.
        for (int k = 0; k < 2; ++k)
            if (size >= 16 && OldRange(n, d + 8 * k, &s, &e))
                if (ErrCode err = PrintOlderImportRange(n, k == 0 ? kPsBorderRows : kPsBorderColumns, s, e)) return err;
        return kErrOk;
    case kOldMargins:
        return size >= 10 ? PrintOlderImportMargins(n, d) : kErrOk;
    case kOldUnformatted:
        return size >= 1 ? PrintOlderImportFlagByte(n, d[0]) : kErrOk;
    case kOldHeader:
    case kOldFooter:
    case kOldSetup: {
        // The text may fill the record without a terminator, so the search for its end stops at
        // the record's size.
        std::string raw(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), size));
        std::string text = Converted(raw.c_str(), raw.size(), convert, 0, nullptr);
        int slot = r.type == kOldHeader ? kPtHeader : r.type == kOldFooter ? kPtFooter : kPtSetup;
        // A text the settings refuse (a set-up string of other escapes, a
        // header reference that reads as none) is left out, not the file.
        ErrCode err = PrintOlderImportText(n, slot, text.c_str());
        return err == kErrMemFull ? err : kErrOk;
    }
    default:
        *taken = false;
        return kErrOk;
    }
}

// The records come out in ascending type order, 26 to 48.
std::vector<HeldRecord> HeldOlderPrintRecords(FileId n, HeldTextConvertFn convert, uint16_t* warning) {
    std::vector<HeldRecord> out;
    uint8_t range[8];
    PrintOlderRange(n, range, warning);
    out.push_back(Old(kOldPrintRange, std::vector<uint8_t>(range, range + 8)));
    const struct {
        uint16_t type;
        int slot;
        size_t bytes;
    } texts[] = {{kOldFooter, kPtFooter, kOldHeaderBytes}, {kOldHeader, kPtHeader, kOldHeaderBytes},
                 {kOldSetup, kPtSetup, kOldSetupBytes}};
    for (const auto& t : texts) {
        std::string text = PrintOlderText(n, t.slot, warning);
        bool cut = false;
        std::string converted = Converted(text.c_str(), t.bytes, convert, 1, &cut);
        // Leaves two bytes of the room free, one of which TextRecord fills with the terminator: a
        // header keeps at most 240 bytes, a set-up string 38.
        if (converted.size() > t.bytes - 2) {
            converted.resize(t.bytes - 2);
            cut = true;
        }
        if (cut) *warning = kErrSaveDropped;
        out.push_back(Old(t.type, TextRecord(converted)));
    }
    uint8_t margins[10];
    PrintOlderMargins(n, margins, warning);
    out.push_back(Old(kOldMargins, std::vector<uint8_t>(margins, margins + 10)));
    uint8_t titles[16];
    PrintOlderTitles(n, titles);
    out.push_back(Old(kOldTitles, std::vector<uint8_t>(titles, titles + 16)));
    out.push_back(Old(kOldUnformatted, {PrintOlderFlagByte(n)}));
    return out;
}
