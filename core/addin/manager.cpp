// The add-in manager: the driver add-ins it loaded, their records, the list
// of loaded add-ins, and the table of add-ins that come with the program.
//
// A driver add-in is a shared object of ours exporting the four driver
// entries by ordinal; any other file named as an add-in is refused, so no
// library that merely shares a name is ever run. Libraries are looked for
// in the program directory first and then in the configured add-in folder,
// never in the personal or current folder.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/addin/host.h"
#include "core/app/restext.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"

namespace {

// One loaded driver add-in. The record lies either in memory the add-in handed over through
// ordinal 4 or in the block kept in hostRecord; only that block is the host's to unlock and free.
// The id is the one AddinRecordCreate wrote into the record, and it is the key by which every
// other call names the driver.
struct Driver {
    uint16_t id = 0;
    HINSTANCE library = 0;
    AddinRoutine init = nullptr;
    AddinRoutine invoke = nullptr;
    AddinRoutine term = nullptr;
    AddinFar record = 0;
    HGLOBAL hostRecord = 0;   // a record the host made for the add-in
};

// Drivers and list entries are kept apart: a driver add-in has one of each, joined by the entry's
// driverId, while a client add-in has an entry only. The list owns its entries: NewEntry creates
// them and AddinEntryFree deletes them.
struct ManagerState {
    std::vector<Driver> drivers;
    std::vector<AddinListEntry*> loaded;
    uint16_t sequence = 0;
    std::string directory;
    // The first column changes as the program runs: not loaded, unavailable, the driver's id, or
    // kStateClient for a loaded client add-in.
    AddinTableEntry builtin[kBuiltinAddins] = {
        {kStateNotLoaded, "Maps", "QZWMAPA.DLL", true, 46},
        {kStateNotLoaded, "Dorvale Menus", "QZWDBMNU.DLL", true, 45},
        {kStateNotLoaded, "Range Routing", "QZWRR.DLL", false, 44},
        {kStateNotLoaded, "Version Tracker", "ZDWSS.DLL", true, 39},
        {kStateNotLoaded, "Excel Translator", "QZTXLATE.DLL", false, 35},
        {kStateNotLoaded, "Backsolver", "QZTBSOLV.DLL", false, 37},
        {kStateNotLoaded, "Solver", "QZTSOLV.DLL", false, 36},
        {kStateNotLoaded, "DOZ", "QZWDQA.DLL", false, 41},
        {kStateNotLoaded, "Spell", "QZTSPL.DLL", false, 33},
        {kStateNotLoaded, "Auditor", "TSQAUD.DLL", false, 34},
        {kStateNotLoaded, "Tutorial", "QZTTUT.DLL", false, 38},
        {kStateUnavailable, "CW3PlusTranslate", "QZTCW3PR.DLL", false, 42},
    };
};

ManagerState& M() {
    static ManagerState m;
    return m;
}

// Failure kinds of the add-in text file.
constexpr const char* kFailureFile = "TSQADDIN.RI";
constexpr int kFailureKinds = 30;
constexpr int kFailureCannotLoad = 5;
constexpr int kFailureNotStarted = 10;
constexpr int kFailureNoFile = 13;
constexpr int kFailureDamaged = 15;

// The pointer leads into the vector's own storage, so adding or erasing a driver can make it
// stale. Keep the id across such steps and look the driver up again.
Driver* FindDriver(uint16_t id) {
    for (Driver& d : M().drivers) {
        if (d.id == id) return &d;
    }
    return nullptr;
}

// Cuts at the first dot, not the last: "C:\ADDINS\qzwrr.dll" gives "QZWRR", and "a.b.dll" gives
// "A". A display name works as well: "Range Routing" gives "RANGE ROUTING".
std::string UpperBase(const std::string& path) {
    size_t slash = path.find_last_of("/\\:");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.find('.');
    if (dot != std::string::npos) base.erase(dot);
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return base;
}

// stat follows links, so a link to a file passes; a folder or a missing path does not.
bool IsRegularFile(const std::string& host) {
    struct stat st{};
    return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The driver's answer through the error path: 3 means the add-in set its
// own text, which becomes the current error text (-2).
ErrCode DriverAnswer(uint32_t answer) {
    if (answer == 0) return 0;
    if (answer == 3) return AddinErrorSetCurrent(AddinErrorText());
    return static_cast<ErrCode>(answer);
}

// The record carries the marker for this kind of call while the routine runs. The former marker is
// saved first and put back afterwards, so a call made from within another leaves the outer call's
// marker as it was.
uint32_t CallDriver(Driver* d, AddinRoutine routine, int16_t marker, uint16_t bytes, const uint8_t* args) {
    int16_t saved = RecordMarker(d->record);
    RecordSetMarker(d->record, marker);
    uint32_t answer = AddinCallGate(d->record, routine, bytes, args);
    // The record is gone when the add-in ended itself.
    if (RecordBytes(d->record) != nullptr && FindDriver(RecordId(d->record)) != nullptr) {
        RecordSetMarker(d->record, saved);
    }
    return answer;
}

// The entry is on the list before its add-in has finished loading, so a load that fails later must
// take it off again with AddinEntryFree.
AddinListEntry* NewEntry(const std::string& spec, uint32_t flags) {
    auto* e = new AddinListEntry;
    e->flags = flags;
    e->spec = spec;
    e->sequence = ++M().sequence;
    M().loaded.push_back(e);
    return e;
}

}  // namespace

// ---- Records ------------------------------------------------------------------------

uint8_t* RecordBytes(AddinFar record) { return record != 0 ? static_cast<uint8_t*>(FarPtr(record)) : nullptr; }

int16_t RecordMarker(AddinFar record) {
    const uint8_t* r = RecordBytes(record);
    return r != nullptr ? static_cast<int16_t>(AbiGetU16(r + kAddinRecMarker)) : 0;
}

void RecordSetMarker(AddinFar record, int16_t marker) {
    if (uint8_t* r = RecordBytes(record)) AbiPutU16(r + kAddinRecMarker, static_cast<uint16_t>(marker));
}

uint16_t RecordId(AddinFar record) {
    const uint8_t* r = RecordBytes(record);
    return r != nullptr ? AbiGetU16(r + kAddinRecId) : 0;
}

std::string RecordName(AddinFar record) {
    const uint8_t* r = RecordBytes(record);
    if (r == nullptr) return "";
    const char* name = reinterpret_cast<const char*>(r + kAddinRecName);
    // The name need not end in a zero when it fills its field, so the length is bounded by the
    // field size.
    return std::string(name, strnlen(name, kAddinRecNameSize));
}

AddinFar AddinFirstRecord() { return HostVector().firstRecord; }

// Answers 0 when the id is not in the chain, and also when a link leads to a record that cannot be
// reached.
AddinFar AddinFindRecord(uint16_t id) {
    for (AddinFar f = HostVector().firstRecord; f != 0;) {
        const uint8_t* r = RecordBytes(f);
        if (r == nullptr) break;
        if (AbiGetU16(r + kAddinRecId) == id) return f;
        f = AbiGetU32(r + kAddinRecNext);
    }
    return 0;
}

// Gives the record the next id and appends it to the chain whose head is in the host vector, so
// the chain stays in the order of creation.
AddinFar AddinRecordCreate(AddinFar binding, AddinFar record) {
    uint8_t* r = RecordBytes(record);
    if (r == nullptr) return 0;
    HostServiceVector& v = HostVector();
    // The record may come from the add-in with anything in it. A zero link marks the end of the
    // chain, so it is cleared before the record is appended.
    AbiPutU32(r + kAddinRecNext, 0);
    AbiPutU16(r + kAddinRecId, ++v.lastId);
    AbiPutU16(r + kAddinRecRegistered, 0xFFFF);
    AbiPutU32(r + kAddinRecUndoEntry, 0);
    if (const auto* b = static_cast<const uint8_t*>(FarPtr(binding))) std::memcpy(r + kAddinRecBinding, b, 22);
    if (v.firstRecord == 0) {
        v.firstRecord = record;
    } else {
        AddinFar f = v.firstRecord;
        for (;;) {
            uint8_t* p = RecordBytes(f);
            AddinFar next = AbiGetU32(p + kAddinRecNext);
            if (next == 0) {
                AbiPutU32(p + kAddinRecNext, record);
                break;
            }
            f = next;
        }
    }
    return record;
}

// Needs every record of the chain still in memory, since it reads each one on the way; it must run
// before the record's block is freed or its library unloaded. With records 1, 2, 3 and id 2, prev
// is record 1, which then links to 3. A prev of 0 means the head itself is removed.
void AddinRecordUnlink(uint16_t id) {
    HostServiceVector& v = HostVector();
    AddinFar prev = 0;
    for (AddinFar f = v.firstRecord; f != 0;) {
        uint8_t* r = RecordBytes(f);
        if (r == nullptr) return;
        AddinFar next = AbiGetU32(r + kAddinRecNext);
        if (AbiGetU16(r + kAddinRecId) == id) {
            if (prev == 0) {
                v.firstRecord = next;
            } else {
                AbiPutU32(RecordBytes(prev) + kAddinRecNext, next);
            }
            AbiPutU32(r + kAddinRecNext, 0);
            return;
        }
        prev = f;
        f = next;
    }
}

// ---- Driver add-ins ------------------------------------------------------------------

ErrCode AddinLoadDriver(const char* path, uint16_t* id, bool hostRecord) {
    HINSTANCE lib = LoadLibrary(path);
    // A handle below 32 is an error code, not a library, so there is nothing to free. Code 11 is
    // answered as "not an add-in", the others as a failed load.
    if (lib < 32) return lib == 11 ? kErrAddinNotAddin : kErrCannotLoad;
    Driver d;
    d.library = lib;
    // Ordinals 1 to 3 are kept for later calls through CallDriver. Ordinal 4 only supplies the
    // add-in's record, so it is not stored.
    d.init = reinterpret_cast<AddinRoutine>(GetProcAddress(lib, MAKEINTRESOURCE(1)));
    d.invoke = reinterpret_cast<AddinRoutine>(GetProcAddress(lib, MAKEINTRESOURCE(2)));
    d.term = reinterpret_cast<AddinRoutine>(GetProcAddress(lib, MAKEINTRESOURCE(3)));
    auto data = reinterpret_cast<AddinDataFn>(GetProcAddress(lib, MAKEINTRESOURCE(4)));
    // Only an add-in of this program: all four driver entries.
    if (d.init == nullptr || d.invoke == nullptr || d.term == nullptr || data == nullptr) {
        FreeLibrary(lib);
        return kErrAddinNotAddin;
    }
    // With a host record, ordinal 4 must exist but is not called. The block comes zeroed from
    // GHND, so a name copied with one byte to spare always ends in a zero.
    if (hostRecord) {
        d.hostRecord = GlobalAlloc(GHND, kRecordSize);
        d.record = d.hostRecord != 0 ? GlobalLockFar(d.hostRecord) : 0;
        if (uint8_t* r = RecordBytes(d.record)) {
            std::string name = UpperBase(path);
            std::strncpy(reinterpret_cast<char*>(r + kAddinRecName), name.c_str(), kAddinRecNameSize - 1);
            AbiPutU16(r + kAddinRecHostSize, kRecordSize);
        }
    } else {
        d.record = data(HostVectorFar());
    }
    uint8_t binding[22] = {};
    AbiPutU16(binding, 4);
    AbiPutU16(binding + 18, lib);
    uint8_t* r = RecordBytes(d.record);
    // Reached when the block could not be had or ordinal 4 gave no record. Nothing is linked or
    // listed yet, so giving back the block and the library undoes the whole load.
    if (r == nullptr) {
        if (d.hostRecord != 0) {
            GlobalUnlock(d.hostRecord);
            GlobalFree(d.hostRecord);
        }
        FreeLibrary(lib);
        return kErrMemFull;
    }
    // Must come before the id is read below, as this call assigns it. The binding is a local
    // array, so 0 is passed here and the bytes are copied in directly afterwards.
    AddinRecordCreate(0, d.record);
    std::memcpy(r + kAddinRecBinding, binding, sizeof binding);
    // Clearing the field and copying one byte less than its size keeps the path ended by a zero; a
    // longer path is cut.
    std::memset(r + kAddinRecPath, 0, kAddinRecPathSize);
    std::strncpy(reinterpret_cast<char*>(r + kAddinRecPath), path, kAddinRecPathSize - 1);
    if (r[kAddinRecName] == 0) {
        std::string name = UpperBase(path);
        std::strncpy(reinterpret_cast<char*>(r + kAddinRecName), name.c_str(), kAddinRecNameSize - 1);
    }
    d.id = AbiGetU16(r + kAddinRecId);
    *id = d.id;
    M().drivers.push_back(d);
    // Both answers are successes. A 2 tells AddinLoadFile to mark the entry as runnable.
    return AbiGetU16(r + kAddinRecNoSecondStage) != 0 ? 0 : 2;
}

ErrCode AddinInitDriver(uint16_t id) {
    Driver* d = FindDriver(id);
    if (d == nullptr) return static_cast<ErrCode>(-1);
    uint8_t args[4];
    AbiPutU32(args, HostVectorFar());
    uint32_t answer = CallDriver(d, d->init, kMarkInit, sizeof args, args);
    if (answer == 0) return 0;
    // An add-in that fails its start is unloaded at once, without its end.
    ErrCode rc = (answer == 2 || answer == kErrAddinEmpty) ? 0 : DriverAnswer(answer);
    // DriverAnswer has run by now, so a text the add-in set was taken over while the add-in was
    // still loaded.
    AddinUnloadDriver(id, false);
    // Answers 2 and kErrAddinEmpty bypass DriverAnswer and leave rc at 0, so the raw answer is
    // returned to keep the failure visible. A 2 comes back as 2, which AddinLoadFile turns into
    // kErrAddinEmpty.
    return rc != 0 ? rc : static_cast<ErrCode>(answer);
}

ErrCode AddinInvokeDriver(uint16_t id, uint16_t command) {
    Driver* d = FindDriver(id);
    if (d == nullptr) return static_cast<ErrCode>(-1);
    uint8_t args[2];
    AbiPutU16(args, command);
    return DriverAnswer(CallDriver(d, d->invoke, kMarkInvoke, sizeof args, args));
}

int AddinUnloadDriver(uint16_t id, bool callTerminate) {
    Driver* d = FindDriver(id);
    // An add-in that is running is not taken away under itself; it may end
    // itself, which unloads it once its call has returned.
    if (d == nullptr || GateRunning(id)) return -1;
    if (callTerminate) CallDriver(d, d->term, kMarkTerm, 0, nullptr);
    // The end routine may have led to this driver's unload, so it is looked up anew; if it is
    // gone, the work is done.
    d = FindDriver(id);
    if (d == nullptr) return 0;
    // The erase below destroys the vector's element, but its block and library handle are needed
    // after that. Callbacks, routine handles, names and the record are dropped first, so nothing
    // registered still leads into the library when it is freed.
    Driver gone = *d;
    AddinCallbacksDrop(id);
    AddinRoutineHandlesRelease(id);
    AddinNamesDropOwner(id, -1);
    AddinRecordUnlink(id);
    auto& ds = M().drivers;
    ds.erase(std::remove_if(ds.begin(), ds.end(), [id](const Driver& x) { return x.id == id; }), ds.end());
    // A built-in driver's row holds the driver's id as its state, so the row is set back here even
    // when the unload did not come through AddinEntryFree.
    for (AddinTableEntry& t : M().builtin) {
        if (t.state == static_cast<int16_t>(id) && !t.client) t.state = kStateNotLoaded;
    }
    if (gone.hostRecord != 0) {
        GlobalUnlock(gone.hostRecord);
        GlobalFree(gone.hostRecord);
    }
    FreeLibrary(gone.library);
    return 0;
}

// Drivers end first, with the exit marker in place of the usual end marker; the unload then passes
// false so that the end routine is not called twice. The entries freed next still hold driver ids,
// but those are no longer found, so their unload does nothing.
void AddinTerminateAll() {
    while (!M().drivers.empty()) {
        Driver& d = M().drivers.front();
        uint16_t id = d.id;
        CallDriver(&d, d.term, kMarkExit, 0, nullptr);
        AddinUnloadDriver(id, false);
    }
    while (!M().loaded.empty()) AddinEntryFree(M().loaded.front());
    // Freeing the last client entry has already ended the client library; a second call then finds
    // an empty state and changes nothing.
    LciEnd();
}

// ---- The list of loaded add-ins -----------------------------------------------------

const std::vector<AddinListEntry*>& AddinLoadedList() { return M().loaded; }

AddinListEntry* AddinEntryById(uint16_t id) {
    for (AddinListEntry* e : M().loaded) {
        if (e->driverId == static_cast<int16_t>(id)) return e;
    }
    return nullptr;
}

// The entry leaves the list before any add-in code runs, so a nested call for the same entry finds
// nothing and returns instead of deleting it twice. An entry that is not on the list is ignored.
void AddinEntryFree(AddinListEntry* entry) {
    auto& list = M().loaded;
    auto it = std::find(list.begin(), list.end(), entry);
    if (it == list.end()) return;
    list.erase(it);
    AttachForgetEntry(entry);
    if (entry->driverId >= 0) AddinUnloadDriver(static_cast<uint16_t>(entry->driverId), true);
    if (entry->clientIndex >= 0) {
        AddinNamesDropOwner(0, entry->clientIndex);
        // Client indexes and driver ids share one owner number; the client flag joined to the
        // index's low 15 bits marks the owner as a client.
        AddinRoutineHandlesRelease(static_cast<uint16_t>(kRoutineOwnerClient | (entry->clientIndex & 0x7FFF)));
        uint32_t args[2] = {static_cast<uint32_t>(entry->clientIndex), LciHostBlock()};
        LciCall(14, args, 2);
        // The client library goes with the last client add-in.
        bool anyClient = std::any_of(M().loaded.begin(), M().loaded.end(),
                                     [](const AddinListEntry* e) { return e->clientIndex >= 0; });
        // The entry being freed left the list above, so only the other client add-ins count.
        if (!anyClient) LciEnd();
    }
    // Rows are matched by pointer and must be cleared before the delete, or a row would keep
    // pointing at freed memory.
    for (AddinTableEntry& t : M().builtin) {
        if (t.entry == entry) {
            t.entry = nullptr;
            t.state = kStateNotLoaded;
        }
    }
    delete entry;
}

void AddinDropById(uint16_t id) {
    if (AddinListEntry* e = AddinEntryById(id)) {
        e->driverId = -1;   // the driver is gone or going already
        AddinEntryFree(e);
    }
    // Still needed after the entry is freed: its driverId was set to -1, so AddinEntryFree left
    // the driver alone. It also covers a driver loaded through AddinLoadDriver without a list
    // entry.
    AddinUnloadDriver(id, false);
}

// ---- Finding and loading files --------------------------------------------------------

std::string AddinDirectory() { return M().directory.empty() ? std::string(KrnProgramDir()) : M().directory; }

void AddinDirectorySetText(const std::string& dir) { M().directory = dir; }

// Turns a load failure into the current error text. Codes 0 to 3, memory full, an empty add-in and
// negatives other than -1 pass through unchanged; -1 stands for the fallback. For example, code -1
// with fallback 10 and the name "Solver" fetches text 10 and puts "SOLVER" wherever the marker
// character stands.
ErrCode AddinFailureText(int code, int fallback, const char* name) {
    if ((code >= 0 && code <= 3) || code == kErrMemFull || code == kErrAddinEmpty) return static_cast<ErrCode>(code);
    if (code < 0) {
        if (code != -1) return static_cast<ErrCode>(code);
        code = fallback;
    }
    // Codes above the failure kinds are the host's own messages.
    if (code > kFailureKinds) return static_cast<ErrCode>(code);
    ResTextFile* texts = nullptr;
    if (ResTextLoadOther(kFailureFile, &texts) != 0 || texts == nullptr) return kErrAddinTextMissing;
    std::string text = ResTextByIdIn(static_cast<ResTextId>(code), texts);
    if (text.empty()) text = ResTextByIdIn(static_cast<ResTextId>(fallback), texts);
    // Text 1 of the file supplies the placeholder; only its first character is used.
    std::string marker = ResTextByIdIn(1, texts);
    ResTextFreeOther(texts);
    std::string who = name != nullptr ? UpperBase(name) : "";
    if (!marker.empty()) {
        // The search resumes behind the inserted name, so a marker character within the name is
        // not replaced again, which could otherwise go on without end.
        for (size_t at = text.find(marker[0]); at != std::string::npos; at = text.find(marker[0], at + who.size())) {
            text.replace(at, 1, who);
        }
    }
    return AddinErrorSetCurrent(text.c_str());
}

namespace {

// A folder as the system resolves it, so that two spellings of one folder
// compare equal; empty when it does not exist.
std::string RealFolder(const std::string& host) {
    // With a null second argument realpath allocates the result, which must be released with free.
    char* real = realpath(host.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string out(real);
    std::free(real);
    return out;
}

}  // namespace

bool AddinFolderInstalled(const char* folder) {
    std::string host;
    if (folder == nullptr || !KrnPathToHost(folder, nullptr, &host)) return false;
    std::string real = RealFolder(host);
    // RealFolder also answers an empty string for an installed folder that does not exist, so
    // without this test two missing folders would compare equal.
    if (real.empty()) return false;
    for (const std::string& dir : {std::string(KrnProgramDir()), AddinDirectory()}) {
        std::string installed;
        if (KrnPathToHost(dir.c_str(), nullptr, &installed) && RealFolder(installed) == real) return true;
    }
    return false;
}

// Answers the host path of an existing file, or an empty string. A bare name is tried in the
// program directory, then in the add-in folder; a name with a folder is taken only from that
// folder, which must be one of those two, and is never searched for elsewhere.
std::string AddinResolvePath(const char* name) {
    if (name == nullptr || *name == '\0') return "";
    std::string n(name);
    size_t slash = n.find_last_of("/\\:");
    // The dot is looked for only from the last separator on, so "C:\ADD.INS\QZWRR" still gains
    // ".DLL".
    if (n.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) n += ".DLL";
    std::string host;
    if (slash != std::string::npos) {
        // A library from anywhere else would run inside the program unasked.
        if (!AddinFolderInstalled(n.substr(0, slash + 1).c_str())) return "";
        return KrnPathToHost(n.c_str(), nullptr, &host) && IsRegularFile(host) ? host : "";
    }
    for (const std::string& dir : {std::string(KrnProgramDir()), AddinDirectory()}) {
        if (KrnPathToHost(n.c_str(), dir.c_str(), &host) && IsRegularFile(host)) return host;
    }
    return "";
}

ErrCode AddinLoadFile(const char* path, bool secondStage, AddinListEntry** out) {
    *out = nullptr;
    // The file's first bytes are checked before LoadLibrary, so a missing, empty or foreign file
    // is refused without being loaded. The out pointer is set only on success and stays null on
    // every other path.
    std::string host = AddinResolvePath(path);
    if (host.empty()) return AddinFailureText(kFailureNoFile, kFailureNoFile, path);
    unsigned char head[4] = {};
    FILE* f = std::fopen(host.c_str(), "rb");
    if (f == nullptr) return AddinFailureText(kFailureNoFile, kFailureNoFile, path);
    size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // Comes before the length test, so a file of just the two characters "00" counts as empty and
    // not as damaged.
    if (got >= 2 && head[0] == '0' && head[1] == '0') return kErrAddinEmpty;
    if (got < 4) return AddinFailureText(kFailureDamaged, kFailureDamaged, path);
    // The literal is in two parts because E is a hex digit and would otherwise be read as part of
    // the \x7f escape.
    if (std::memcmp(head, "\x7f" "ELF", 4) != 0) return kErrAddinNotAddin;
    // Which kind of add-in: the driver entries, or the client library's table.
    HINSTANCE probe = LoadLibrary(host.c_str());
    if (probe < 32) return probe == 11 ? kErrAddinNotAddin : AddinFailureText(-1, kFailureCannotLoad, path);
    // Two ordinals are enough to choose the branch; AddinLoadDriver still insists on all four. A
    // library that also exports the client table is treated as a driver.
    bool driver = GetProcAddress(probe, MAKEINTRESOURCE(1)) != nullptr &&
                  GetProcAddress(probe, MAKEINTRESOURCE(4)) != nullptr;
    bool client = GetProcAddress(probe, "LCIADDIN") != nullptr;
    ErrCode rc = kErrAddinNotAddin;
    if (driver) {
        uint16_t id = 0;
        rc = AddinLoadDriver(host.c_str(), &id, false);
        if (rc <= 2) {
            AddinListEntry* e = NewEntry(host, kEntryDriver | kEntryManaged | kEntryById | (rc == 2 ? kEntryRunnable : 0));
            e->driverId = static_cast<int16_t>(id);
            // Without the second stage the driver is loaded and listed, but its start routine is
            // not run.
            ErrCode init = secondStage ? AddinInitDriver(id) : 0;
            if (init != 0) {
                // AddinInitDriver has already unloaded the failed driver. The -1 keeps
                // AddinEntryFree from trying again with the old id.
                e->driverId = -1;
                AddinEntryFree(e);
                // A start that failed silently still loaded nothing.
                rc = init > 2 ? init : kErrAddinEmpty;
            } else {
                *out = e;
            }
        }
    } else if (client) {
        rc = LciLoad();
        if (rc == 0) {
            AddinListEntry* e = NewEntry(host, kEntryClient | kEntryManaged);
            // One zeroed block holds two path fields, the file and the add-in folder, and behind
            // them the word from which the client index is read back after the call.
            HGLOBAL work = GlobalAlloc(GHND, 2 * kAddinRecPathSize + 2);
            AddinFar workFar = work != 0 ? GlobalLockFar(work) : 0;
            auto* w = static_cast<char*>(FarPtr(workFar));
            if (w == nullptr) {
                rc = kErrMemFull;
            } else {
                std::snprintf(w, kAddinRecPathSize, "%s", host.c_str());
                std::snprintf(w + kAddinRecPathSize, kAddinRecPathSize, "%s", AddinDirectory().c_str());
                uint32_t args[5] = {workFar, workFar + kAddinRecPathSize, secondStage ? 1u : 0u, LciHostBlock(),
                                    workFar + 2 * kAddinRecPathSize};
                uint32_t answer = LciCall(3, args, 5);
                e->clientIndex = AbiGetU16(reinterpret_cast<uint8_t*>(w + 2 * kAddinRecPathSize));
                if (answer <= 2) {
                    // The index goes second because LciCall takes the calling client from that
                    // argument for ordinal 13; it stands as the calling client while the start
                    // runs.
                    uint32_t start[2] = {LciHostBlock(), static_cast<uint32_t>(e->clientIndex)};
                    answer = LciCall(13, start, 2);
                }
                // Unlike the driver branch, which can return 2, a client load folds every answer
                // up to 2 into 0.
                rc = answer <= 2 ? 0 : static_cast<ErrCode>(answer);
            }
            if (work != 0) {
                GlobalUnlock(work);
                GlobalFree(work);
            }
            if (rc == 0) {
                *out = e;
            } else {
                AddinEntryFree(e);
            }
        }
    }
    // Gives back only the probe's reference. AddinLoadDriver took its own, so a loaded driver
    // stays in memory.
    FreeLibrary(probe);
    return rc;
}

// ---- The built-in table ------------------------------------------------------------------

AddinTableEntry* AddinBuiltin(int index) { return index >= 0 && index < kBuiltinAddins ? &M().builtin[index] : nullptr; }

AddinTableEntry* AddinBuiltinByName(const char* display) {
    for (AddinTableEntry& t : M().builtin) {
        if (strcasecmp(t.display, display) == 0) return &t;
    }
    return nullptr;
}

// A row already loaded answers 0 without a second load. A failure marks the row unavailable, so
// later calls answer 3 without touching the file until AddinLoadByName resets the state.
ErrCode AddinLoad(AddinTableEntry* entry) {
    if (entry->state == kStateUnavailable) return 3;
    if (entry->state != kStateNotLoaded) return 0;
    AddinListEntry* e = nullptr;
    // Resolved ahead of the load so that a missing file is reported as an add-in that could not be
    // started, under its display name and not its file name.
    bool found = !AddinResolvePath(entry->library).empty();
    ErrCode rc = found ? AddinLoadFile(entry->library, true, &e) : kErrCannotLoad;
    if (rc > 2 || e == nullptr) {
        entry->state = kStateUnavailable;
        // The failure in words, naming the add-in as the user knows it.
        if (!found || rc == kErrCannotLoad) return AddinFailureText(-1, kFailureNotStarted, entry->display);
        return rc > 2 ? rc : kErrCannotLoad;
    }
    // AddinEntryFree finds the row again through this pointer, and AddinUnloadDriver through the
    // id kept as the state, so both are set together.
    entry->entry = e;
    entry->state = e->driverId >= 0 ? e->driverId : kStateClient;
    return rc;
}

ErrCode AddinLoadByName(const char* display) {
    AddinTableEntry* t = AddinBuiltinByName(display);
    if (t == nullptr) return kErrCannotLoad;
    // Asked for by name, an add-in that was not offered or failed is tried again.
    if (t->state == kStateUnavailable) t->state = kStateNotLoaded;
    return AddinLoad(t);
}

// The add-ins must end first: the list holds plain pointers, so overwriting the state alone would
// lose the entries and leave their libraries loaded. The assignment then also clears the add-in
// folder, restarts the sequence and restores the built-in rows.
void ManagerReset() {
    AddinTerminateAll();
    M() = ManagerState{};
}
