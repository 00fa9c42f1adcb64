// Host services that hand an add-in the program's files and libraries: a
// file spec of the add-in's memory opened for reading or writing into a
// handle record of its memory, the directory spec kept for add-ins, and the
// entry tables of the libraries the host bound by ordinal.
//
// A file spec and a handle record in an add-in's memory are bytes: the spec
// is eight 16-bit offsets and lengths and its text, the handle record the
// DOS handle and its flags. Every offset and length read from there is
// checked before the spec is used.
#include <cstring>

#include "core/addin/host.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "platform/kernel/memory.h"
#include "platform/outside/QZWLCI/lci_api.h"

namespace {

constexpr uint16_t kHandleRecordBytes = 4;
constexpr int kEntryTableKinds = 6;   // kinds 0..5; 1, 3 and 5 may be bound
constexpr uint16_t kEntryBytes = 8;   // a native entry point

struct EntrySource {
    void* const* entries = nullptr;
    uint16_t count = 0;
};

// What start-up bound; it outlives the host's resets, as the libraries do.
EntrySource g_sources[kEntryTableKinds];

struct HostFilesState {
    FileSpec dirSpec{};
    HGLOBAL tables[kEntryTableKinds] = {};   // locked while they live
    AddinFar tableFar[kEntryTableKinds] = {};
    uint16_t tableCount[kEntryTableKinds] = {};
};

void TableFree(HostFilesState& s, int k) {
    if (s.tables[k] == 0) return;
    GlobalUnlock(s.tables[k]);
    GlobalFree(s.tables[k]);
    s.tables[k] = 0;
    s.tableFar[k] = 0;
    s.tableCount[k] = 0;
}

HostFilesState& S() {
    static HostFilesState s;
    return s;
}

// The spec in the add-in's bytes, checked: each part lies within the text
// and the parts follow one another as the parser leaves them.
bool SpecFromBytes(const uint8_t* b, FileSpec* spec) {
    FileSpecClear(spec);
    uint16_t field[8];
    for (int i = 0; i < 8; ++i) field[i] = AbiGetU16(b + 2 * i);
    const char* text = reinterpret_cast<const char*>(b + kFileSpecHeader);
    size_t length = strnlen(text, kFileSpecTextMax + 1);
    if (length > kFileSpecTextMax) return false;
    for (int i = 0; i < 8; i += 2) {
        if (field[i] > length || field[i + 1] > length - field[i]) return false;
    }
    spec->driveOff = field[0];
    spec->driveLen = field[1];
    spec->dirOff = field[2];
    spec->dirLen = field[3];
    spec->nameOff = field[4];
    spec->nameLen = field[5];
    spec->extOff = field[6];
    spec->extLen = field[7];
    std::memcpy(spec->text, text, length);
    spec->text[length] = 0;
    return true;
}

void SpecToBytes(const FileSpec& spec, uint8_t* b) {
    const uint16_t field[8] = {spec.driveOff, spec.driveLen, spec.dirOff, spec.dirLen,
                               spec.nameOff,  spec.nameLen,  spec.extOff, spec.extLen};
    for (int i = 0; i < 8; ++i) AbiPutU16(b + 2 * i, field[i]);
    std::memcpy(b + kFileSpecHeader, spec.text, kFileSpecTextMax + 1);
}

uint8_t* Bytes(const uint16_t* w) { return static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w))); }

// 535, 536: spec far, handle record far, lock: 0 or a file-layer error. An
// open handle record is left as it is (the open answers 0).
template <uint16_t (*Open)(const FileSpec*, FileHandle*, bool)>
uint32_t SvcOpen(const uint16_t* w) {
    const uint8_t* specBytes = Bytes(w);
    uint8_t* record = Bytes(w + 2);
    if (specBytes == nullptr || record == nullptr) return kErrAddinServiceBad;
    FileSpec spec;
    if (!SpecFromBytes(specBytes, &spec)) return kFileErrBadName;
    FileHandle h;
    h.handle = AbiGetU16(record);
    h.flags = AbiGetU16(record + 2);
    uint16_t rc = Open(&spec, &h, w[4] != 0);
    AbiPutU16(record, h.handle);
    AbiPutU16(record + 2, h.flags);
    return rc;
}

// 178: path far, spec far (the parsed spec, or 0 when not wanted): the
// path with the program's default directory becomes the directory spec.
uint32_t SvcDirSpec(const uint16_t* w) {
    const char* path = reinterpret_cast<const char*>(Bytes(w));
    if (path == nullptr) return kErrAddinServiceBad;
    FileSpec spec;
    ErrCode rc = FileSpecParseFull(&spec, path, FileDefaultDir(), nullptr);
    if (rc != 0) return rc;
    FileSpecCopy(&S().dirSpec, &spec);
    if (uint8_t* out = Bytes(w + 2)) SpecToBytes(spec, out);
    return 0;
}

// 211: kind -> the far address of a copy of that library's entries, 0 for
// a kind the host bound nothing to.
uint32_t SvcEntryTable(const uint16_t* w) {
    uint16_t kind = w[0];
    if (kind >= kEntryTableKinds) return 0;
    const EntrySource& src = g_sources[kind];
    if (src.entries == nullptr || src.count == 0 || src.entries[0] == nullptr) return 0;   // not loaded
    HostFilesState& s = S();
    if (s.tableCount[kind] != src.count) TableFree(s, kind);
    if (s.tables[kind] == 0) {
        s.tables[kind] = GlobalAlloc(GHND, static_cast<DWORD>(src.count) * kEntryBytes);
        if (s.tables[kind] == 0) return 0;
        s.tableFar[kind] = GlobalLockFar(s.tables[kind]);
        s.tableCount[kind] = src.count;
    }
    AddinFar far = s.tableFar[kind];
    auto* b = static_cast<uint8_t*>(FarPtr(far));
    if (b == nullptr) return 0;
    // Copied at each call: a library bound again after a reset is seen.
    for (uint16_t i = 0; i < src.count; ++i) LciPutEntry(b + i * kEntryBytes, src.entries[i]);
    return far;
}

// 737 steps an iterator of the drawn-object ranges. Without the charts
// subsystem there is no drawn object: every iterator is at its end.
uint32_t SvcDrawIterStep(const uint16_t*) { return 0; }

}  // namespace

void HostFilesInstall() {
    HostServiceInstall(535, SvcOpen<FileOpenRead>, 5);
    HostServiceInstall(536, SvcOpen<FileOpenWrite>, 5);
    HostServiceInstall(178, SvcDirSpec, 4);
    HostServiceInstall(211, SvcEntryTable, 1);
    HostServiceInstall(737, SvcDrawIterStep, 3);
}

void HostFilesReset() {
    HostFilesState& s = S();
    for (int k = 0; k < kEntryTableKinds; ++k) TableFree(s, k);
    s = HostFilesState{};
    FileSpecClear(&s.dirSpec);
}

const FileSpec* AddinDirSpec() { return &S().dirSpec; }

void AddinEntryTableBind(int kind, void* const* entries, uint16_t count) {
    if (kind < 0 || kind >= kEntryTableKinds) return;
    g_sources[kind] = EntrySource{entries, count};
}
