// Attached add-ins: those the program loads at every start (program scope,
// written to the configuration file) and those of the current file; each
// scope holds at most 15. Three invoke keys run the add-in assigned to
// them. The autoload list of the configuration file attaches add-ins at
// start-up.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/addin/hooks.h"
#include "core/addin/host.h"
#include "core/app/config.h"
#include "core/app/restext.h"
#include "core/memory/blklist.h"
#include "platform/kernel/system.h"

namespace {

struct Attached {
    AddinListEntry* entry;
    bool changed;   // invoked once it is loaded (the autoload list's flag)
};

struct AttachState {
    std::vector<Attached> program;
    std::vector<Attached> file;
    AddinListEntry* keys[8] = {};   // invoke-key slots 1..7
    uint16_t attachNumber = 0;
    bool changed[3] = {};           // per scope: the list changed since saved
    bool dialogFilled = false;      // the add-in dialog's list, this opening
    AddinListEntry* fileAttaching = nullptr;   // the one the file menu is for
};

AttachState& A() {
    static AttachState a;
    return a;
}

std::vector<Attached>& Scope(int scope) { return scope == kScopeFile ? A().file : A().program; }

std::string FileName(const std::string& spec) {
    size_t slash = spec.find_last_of("/\\:");
    return slash == std::string::npos ? spec : spec.substr(slash + 1);
}

std::string Directory(const std::string& spec) {
    size_t slash = spec.find_last_of("/\\");
    return slash == std::string::npos ? "" : spec.substr(0, slash);
}

void Show(ErrCode rc) {
    if (g_addinHooks.statusShow != nullptr) g_addinHooks.statusShow(rc);
}

void MenusChanged() {
    if (g_addinHooks.menusChanged != nullptr) g_addinHooks.menusChanged();
}

}  // namespace

ErrCode AddinListFull(int scope) { return Scope(scope).size() >= static_cast<size_t>(kAttachMax) ? kErrAddinListFull : 0; }

ErrCode AddinListEmpty(int scope) { return Scope(scope).empty() ? kErrAddinNoneAttached : 0; }

int AddinAttachedCount(int scope) { return static_cast<int>(Scope(scope).size()); }

std::vector<std::string> AddinAttachedNames(int scope) {
    std::vector<std::string> out;
    for (const Attached& a : Scope(scope)) out.push_back(FileName(a.entry->spec));
    return out;
}

ErrCode AddinAttach(const char* path, int scope, AddinListEntry** out) {
    if (out != nullptr) *out = nullptr;
    if (ErrCode full = AddinListFull(scope)) return full;
    std::string host = AddinResolvePath(path);
    auto& list = Scope(scope);
    for (const Attached& a : list) {
        if (!host.empty() && strcasecmp(a.entry->spec.c_str(), host.c_str()) == 0) return kErrAddinAttached;
    }
    AddinListEntry* entry = nullptr;
    for (AddinListEntry* e : AddinLoadedList()) {
        if (!host.empty() && strcasecmp(e->spec.c_str(), host.c_str()) == 0) entry = e;
    }
    ErrCode rc = 0;
    if (entry == nullptr) {
        rc = AddinLoadFile(path, true, &entry);
        if (rc > 2) return rc;
        if (entry == nullptr) return kErrCannotLoad;
    }
    list.push_back({entry, false});
    ++entry->users;
    if (scope == kScopeFile) {
        entry->sequence = ++A().attachNumber;
        A().fileAttaching = entry;
    }
    AddinListChanged(scope, true);
    if (out != nullptr) *out = entry;
    MenusChanged();
    return rc;
}

ErrCode AddinDetachByName(const char* name, int scope) {
    auto& list = Scope(scope);
    auto it = std::find_if(list.begin(), list.end(),
                           [name](const Attached& a) { return strcasecmp(FileName(a.entry->spec).c_str(), name) == 0; });
    if (it == list.end()) return kErrAddinNotAttached;
    AddinListEntry* e = it->entry;
    list.erase(it);
    for (AddinListEntry*& k : A().keys) {
        if (k == e) k = nullptr;
    }
    e->flags &= ~kEntryKeyMask;
    if (A().fileAttaching == e) A().fileAttaching = nullptr;
    AddinListChanged(scope, true);
    if (--e->users <= 0) AddinEntryFree(e);
    MenusChanged();
    return 0;
}

namespace {

// The command word that runs a driver add-in.
constexpr uint16_t kInvokeRun = 6;

// Runs an add-in once it is attached: a driver add-in through its run
// command, a client add-in through the client library (a run that does not
// finish at once goes on after the library's idle steps).
ErrCode RunAttached(AddinListEntry* e) {
    if (e->driverId >= 0) return AddinInvokeDriver(static_cast<uint16_t>(e->driverId), kInvokeRun);
    if (e->clientIndex < 0) return 0;
    uint32_t args[2] = {static_cast<uint32_t>(e->clientIndex), LciHostBlock()};
    uint32_t r = LciCall(4, args, 2);
    if (r == 2) LciRunPending(e->clientIndex);
    return r <= 2 ? 0 : static_cast<ErrCode>(r);
}

// A name as the user typed it, without the blanks around it.
std::string Trimmed(const char* name) {
    std::string n = name != nullptr ? name : "";
    n.erase(0, n.find_first_not_of(' '));
    n.erase(n.find_last_not_of(' ') + 1);
    return n;
}

}  // namespace

ErrCode AddinAttachNamed(const char* name) {
    std::string n = Trimmed(name);
    if (n.empty()) return kErrCannotLoad;
    if (AddinBuiltinByName(n.c_str()) != nullptr) return AddinLoadByName(n.c_str());
    // A name typed with its folder, or chosen in the file dialog, must lie
    // where add-ins are installed: a library from anywhere else would run
    // inside the program unasked.
    size_t slash = n.find_last_of("/\\:");
    if (slash != std::string::npos) {
        std::string folder = n.substr(0, slash + 1);
        if (!AddinFolderInstalled(folder.c_str())) return kErrAddinNotInstalled;
        n = n.substr(slash + 1);
        if (n.empty()) return kErrCannotLoad;
    }
    if (AddinResolvePath(n.c_str()).empty()) return kErrAddinNotInstalled;
    AddinListEntry* e = nullptr;
    ErrCode rc = AddinAttach(n.c_str(), kScopeProgram, &e);
    if (rc > 2) return rc;
    return e != nullptr ? RunAttached(e) : rc;
}

ErrCode AddinDetachNamed(const char* name) {
    std::string n = Trimmed(name);
    size_t slash = n.find_last_of("/\\:");
    if (slash != std::string::npos) n = n.substr(slash + 1);
    if (n.empty()) return kErrAddinNotAttached;
    if (n.find('.') == std::string::npos) n += ".DLL";
    return AddinDetachByName(n.c_str(), kScopeProgram);
}

ErrCode AddinDetachAll(int scope) {
    if (ErrCode e = AddinListEmpty(scope)) return e;
    for (const std::string& name : AddinAttachedNames(scope)) {
        if (ErrCode e = AddinDetachByName(name.c_str(), scope)) return e;
    }
    return 0;
}

void AddinKeyAssign(AddinListEntry* entry, int key) {
    if (key < 1 || key > 7) return;
    for (AddinListEntry*& k : A().keys) {
        if (k != nullptr && k != entry && (k->flags & kEntryKeyMask) == static_cast<uint32_t>(key)) k->flags &= ~kEntryKeyMask;
    }
    A().keys[key] = entry;
    entry->flags = (entry->flags & ~kEntryKeyMask) | static_cast<uint32_t>(key);
}

ErrCode AddinInvokeKey(int key) {
    AddinListEntry* e = key >= 1 && key <= 3 ? A().keys[key] : nullptr;
    ErrCode rc = kErrAddinNoKey;
    if (e != nullptr && e->driverId >= 0) {
        rc = AddinInvokeDriver(static_cast<uint16_t>(e->driverId), static_cast<uint16_t>(key));
    } else if (e != nullptr && e->clientIndex >= 0) {
        uint32_t args[2] = {static_cast<uint32_t>(e->clientIndex), LciHostBlock()};
        uint32_t r = LciCall(4, args, 2);
        if (r == 2) LciRunPending(e->clientIndex);
        rc = r <= 2 ? 0 : static_cast<ErrCode>(r);
    }
    Show(rc);
    return rc;
}

// [AUTOLOAD ADDINS]: one key per library, its value "directory,invoke,key".
// ".\" is the program's directory, an empty directory the add-in folder.
ErrCode AddinInstallAll() {
    char dir[157] = {};
    uint16_t n = IniGetString("DIRECTORIES", "addin", "", dir, sizeof dir);
    AddinDirectorySetText(n >= 155 ? "" : dir);
    char installed[1200] = {};
    uint16_t len = IniGetString("POST INSTALL", "installed", "", installed, sizeof installed);
    for (const char* p = installed; p < installed + len && *p != '\0'; p += std::strlen(p) + 1) {
        if (AddinTableEntry* t = AddinBuiltinByName(p)) t->state = kStateNotLoaded;
    }
    char keys[1200] = {};
    len = IniGetString("AUTOLOAD ADDINS", nullptr, "", keys, sizeof keys);
    ErrCode first = 0;
    for (const char* key = keys; key < keys + len && *key != '\0'; key += std::strlen(key) + 1) {
        char value[256] = {};
        IniGetString("AUTOLOAD ADDINS", key, "", value, sizeof value);
        std::vector<std::string> fields;
        std::string field;
        for (const char* v = value;; ++v) {
            if (*v == ',' || *v == ' ' || *v == '\0') {
                fields.push_back(field);
                field.clear();
                if (*v == '\0') break;
                if (*v == ' ') {
                    while (v[1] == ' ') ++v;
                    if (v[1] == ',') ++v;
                }
            } else {
                field += *v;
            }
        }
        std::string where = fields.empty() ? "" : fields[0];
        if (where == ".\\" || where == "./" || where == ".") where = std::string(KrnProgramDir());
        if (where.empty()) where = AddinDirectory();
        std::string path = where + "/" + key;
        if (std::strchr(key, '.') == nullptr) path += ".DLL";
        bool invoke = fields.size() > 1 && fields[1] == "1";
        int slot = fields.size() > 2 ? std::atoi(fields[2].c_str()) & 7 : 0;
        AddinListEntry* e = nullptr;
        ErrCode rc = AddinAttach(path.c_str(), kScopeProgram, &e);
        if (rc > 2) {
            if (first == 0) first = rc;
            continue;
        }
        if (slot != 0) AddinKeyAssign(e, slot);
        A().program.back().changed = invoke;
        // An add-in that wants its second stage is invoked once when asked.
        if (rc == 2 && invoke && e->driverId >= 0) AddinInvokeDriver(static_cast<uint16_t>(e->driverId), 4);
    }
    MenusChanged();
    return first;
}

ErrCode AddinWriteAutoload() {
    if (!IniPutString("DIRECTORIES", "addin", AddinDirectory().c_str())) return kErrWriteFailed;
    if (!IniPutString("AUTOLOAD ADDINS", nullptr, nullptr)) return kErrWriteFailed;
    for (const Attached& a : A().program) {
        char value[256];
        std::snprintf(value, sizeof value, "%s,%s,%u,0", Directory(a.entry->spec).c_str(),
                      a.changed ? "1" : "0", a.entry->flags & kEntryKeyMask);
        if (!IniPutString("AUTOLOAD ADDINS", FileName(a.entry->spec).c_str(), value)) return kErrWriteFailed;
    }
    return 0;
}

ErrCode AddinDirectorySet(const char* path) {
    std::string host;
    if (path == nullptr || !KrnPathToHost(path, nullptr, &host)) return kErrFileBadDir;
    struct stat st{};
    if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // A file's path names its folder.
        size_t slash = host.find_last_of('/');
        host = slash == std::string::npos ? "" : host.substr(0, slash);
        if (host.empty() || stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrFileBadDir;
    }
    AddinDirectorySetText(host);
    return 0;
}

std::vector<std::string> AddinNamesMatching(uint32_t flags) {
    std::vector<std::string> out;
    for (const AddinListEntry* e : AddinLoadedList()) {
        if ((e->flags & flags) == flags) out.push_back(FileName(e->spec));
    }
    return out;
}

void AddinAssignKey(int key) {
    if (A().program.empty()) return;
    AddinKeyAssign(A().program.back().entry, key);
}

std::vector<int> AddinFreeKeys() {
    std::vector<int> out;
    for (int k = 1; k <= 3; ++k) {
        if (A().keys[k] == nullptr) out.push_back(k);
    }
    return out;
}

void AddinSetKey(int choice) {
    std::vector<int> free = AddinFreeKeys();
    if (A().fileAttaching == nullptr || choice < 1 || choice > static_cast<int>(free.size())) return;
    AddinKeyAssign(A().fileAttaching, free[static_cast<size_t>(choice - 1)]);
}

namespace {

// The texts of the key menu: no key first, then the invoke keys.
constexpr ResTextId kTextMenuFirst = 4542;
constexpr ResTextId kTextKeyFirst = 4538;   // the name of key 1

void MenuProgramDone(int choice) {
    if (choice >= 1 && choice <= 3) AddinAssignKey(choice);
}

void MenuFileDone(int choice) {
    if (choice >= 1 && choice <= 3) AddinSetKey(choice);
}

int MenuStart(const std::vector<std::string>& items, void (*done)(int)) {
    if (g_addinHooks.menuPrompt == nullptr) return 1;
    std::vector<const char*> texts;
    for (const std::string& s : items) texts.push_back(s.c_str());
    return g_addinHooks.menuPrompt(texts.data(), static_cast<int>(texts.size()), done);
}

}  // namespace

int AddinMenuProgram() {
    std::vector<std::string> items;
    for (int i = 0; i <= 3; ++i) items.emplace_back(ResTextById(static_cast<ResTextId>(kTextMenuFirst + i)));
    return MenuStart(items, MenuProgramDone);
}

// Only the keys nobody holds are offered; the choice counts among them.
int AddinMenuFile() {
    std::vector<std::string> items{ResTextById(kTextMenuFirst)};
    for (int k : AddinFreeKeys()) items.emplace_back(ResTextById(static_cast<ResTextId>(kTextMenuFirst + k)));
    return MenuStart(items, MenuFileDone);
}

void AddinDialogOpened() { A().dialogFilled = false; }

namespace {

void PutAt(std::string& row, size_t column, const std::string& text) {
    if (row.size() < column + text.size()) row.resize(column + text.size(), ' ');
    row.replace(column, text.size(), text);
}

}  // namespace

// Columns of the add-in dialog's list: the library, its kind, its key.
constexpr size_t kColumnPath = 4;
constexpr size_t kColumnKind = 30;
constexpr size_t kColumnKey = 54;
constexpr size_t kPathShown = 20;

bool AddinDialogFill(int scope, std::vector<std::string>* rows) {
    if (A().dialogFilled) return false;
    A().dialogFilled = true;
    rows->clear();
    std::string heading;
    PutAt(heading, kColumnPath, ResTextById(4513));
    PutAt(heading, kColumnKind, ResTextById(4514));
    if (scope == kScopeProgram) PutAt(heading, kColumnKey, ResTextById(4515));
    rows->push_back(heading);
    const auto& list = Scope(scope);
    for (int i = 0; i < kAttachMax; ++i) {
        std::string row = ResTextById(static_cast<ResTextId>(4516 + i));
        if (i < static_cast<int>(list.size())) {
            const AddinListEntry* e = list[static_cast<size_t>(i)].entry;
            PutAt(row, kColumnPath, e->spec.substr(0, kPathShown));
            PutAt(row, kColumnKind, ResTextById((e->flags & kEntryClient) != 0 ? 4532 : 4531));
            uint32_t key = e->flags & kEntryKeyMask;
            PutAt(row, kColumnKey, key >= 1 && key <= 3 ? ResTextById(static_cast<ResTextId>(kTextKeyFirst + key - 1)) : "        ");
        }
        rows->push_back(row);
    }
    return true;
}

ErrCode AddinNamesToList(BlkList* list, int scope) {
    if (list == nullptr) return kErrAddinNotAddin;
    BlkListIter it{};
    BlkListIterInit(-1, &it, list);
    for (const Attached& a : Scope(scope)) {
        auto* element = static_cast<char*>(BlkListAppend(&it));
        if (element == nullptr) return kErrMemFull;
        std::string name = FileName(a.entry->spec);
        std::memset(element, 0, it.elementSize);
        std::memcpy(element, name.c_str(), std::min<size_t>(name.size(), it.elementSize - 1u));
    }
    return 0;
}

ErrCode AddinFunctionNamesToRange(uint32_t range, int tables) {
    if (g_addinHooks.rangeFillTexts == nullptr) return kErrNotIterable;
    std::vector<std::string> names = AddinNames((tables & 1) != 0, (tables & 2) != 0);
    std::vector<const char*> texts;
    for (const std::string& s : names) texts.push_back(s.c_str());
    ErrCode rc = g_addinHooks.rangeFillTexts(range, texts.data(), static_cast<int>(texts.size()));
    Show(rc);
    return rc;
}

void AddinListChanged(int scope, bool set) {
    if (scope == kScopeProgram || scope == kScopeFile) A().changed[scope] = set;
}

bool AddinListIsChanged(int scope) { return (scope == kScopeProgram || scope == kScopeFile) && A().changed[scope]; }

void AttachForgetEntry(AddinListEntry* entry) {
    for (auto* list : {&A().program, &A().file}) {
        list->erase(std::remove_if(list->begin(), list->end(), [entry](const Attached& a) { return a.entry == entry; }),
                    list->end());
    }
    for (AddinListEntry*& k : A().keys) {
        if (k == entry) k = nullptr;
    }
    if (A().fileAttaching == entry) A().fileAttaching = nullptr;
}

void AttachReset() { A() = AttachState{}; }
