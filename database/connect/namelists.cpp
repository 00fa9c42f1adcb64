// The lists of drivers, databases, tables, open connections, range names
// and driver options.
#include "database/connect/namelists.h"

#include <cstring>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/text/tmbcs.h"
#include "database/connect/connect.h"
#include "database/connect/querycmds.h"
#include "database/connect/registry.h"
#include "model/names/rangenames.h"
#include "platform/kernel/memory.h"

namespace {

// Collects name and description pairs from the driver manager, a database's catalogue, the tree of
// open connections, a driver's options and the current file's range names. The connection level
// decides where a list comes from: the root gives drivers, a connected driver its databases, a
// connected database its tables. ExtNameListBuild and ConnOpenList also copy their result into one
// shared current list, from which descriptions are later fetched by position. Driver statuses are
// turned into program errors before they leave.
constexpr size_t kEntryBytes = 162;
// Two texts of 80 characters with their terminators fill an entry exactly: 80 + 1 + 80 + 1 = 162.
constexpr size_t kTextMax = 80;
constexpr size_t kOptionMax = 38;
// Compared with the raw status, before DbStatusToError, which would turn 14 into error 10265.
constexpr uint16_t kRawEnd = 14;

ConnNameList g_current;

// A null text becomes an empty string, so callers can pass driver pointers unchecked. The cut
// counts bytes.
std::string Cut(const char* text, size_t max) {
    std::string s = text ? text : "";
    if (s.size() > max) s.resize(max);
    return s;
}

void Append(ConnNameList* out, const std::string& name, const std::string& description) {
    // Two texts with their terminators must fit one entry.
    if (name.size() + 1 + description.size() + 1 > kEntryBytes) return;
    out->push_back({name, description});
}

// Drivers or databases through the manager's list entries.
ErrCode ListFromManager(bool databases, ConnNameList* out) {
    const DriverManagerApi* api = DriverManagerGet();
    if (!api) return kErrCannotLoad;
    void* list = nullptr;
    // With no driver connected, status 12 stands in for the call and takes the normal error path
    // below.
    uint16_t st = databases ? (g_connDriver ? api->databaseListOpen(g_connDriver->connection, 0, nullptr, &list) : 12)
                            : api->driverListOpen(0, nullptr, &list, DriverManagerEnvironment());
    // An end status on opening means an empty list; no list is walked or closed.
    if (st == kRawEnd) return kErrOk;
    if (st) return DbStatusToError(st, g_connDriver, nullptr);
    ErrCode rc = kErrOk;
    for (;;) {
        DmListEntry e;
        st = api->listNext(list, &e);
        if (st == kRawEnd) break;
        if (st) {
            // Entries read before a failure stay in the output list.
            rc = DbStatusToError(st, g_connDriver, nullptr);
            if (rc == kErrConnEndOfList) rc = kErrOk;
            break;
        }
        Append(out, Cut(e.name, kTextMax), Cut(e.description, kTextMax));
    }
    // The list is closed after a failed walk too, but the close status is returned only when the
    // walk itself gave no error.
    ErrCode close = DbStatusToError(api->listClose(list), g_connDriver, nullptr);
    return rc ? rc : close;
}

ErrCode ListTables(ConnNameList* out) {
    if (!g_connDatabase) return kErrConnNoDatabase;
    DbDriverObject* db = g_connDatabase->connection;
    // Every path after this must reach the matching leave call, so errors below break out of the
    // loop and do not return.
    DbDriverCallEnter(db);
    uint32_t cursor = 0;
    ErrCode rc = DbStatusToError(DbCatalogueOpen(db, &cursor), g_connDriver, g_connDatabase);
    if (rc == kErrOk) {
        for (;;) {
            // The null name block makes the select step to the next table.
            uint16_t st = DbCatalogueSelect(db, cursor, nullptr);
            if (st == kRawEnd) break;
            if (st) {
                rc = DbStatusToError(st, g_connDriver, g_connDatabase);
                break;
            }
            // A column's text lasts only until the next column is read:
            // each is copied at once.
            auto read = [&](uint16_t column) {
                // The indicator starts at -1, so a column the driver does not fill in gives an
                // empty string.
                DbCatalogueColumn c;
                DbCatalogueColumnRead(db, cursor, column, &c);
                return c.indicator >= 0 && c.text ? Cut(c.text, kTextMax) : std::string();
            };
            const std::string owner = read(7);
            const std::string table = read(1);
            const std::string description = read(2);
            // Owner and table share the name field with a space between: "ANNA" and "KUNDER" give
            // "ANNA KUNDER". Joined they can reach 161 characters, hence the second cut.
            std::string name = owner.empty() ? table : owner + " " + table;
            if (name.size() > kTextMax) name.resize(kTextMax);
            Append(out, name, description);
        }
        DbCatalogueClose(db, cursor);
    }
    DbDriverCallLeave(db);
    return rc;
}

}  // namespace

ConnNameList& ConnCurrentList() { return g_current; }

ErrCode ExtNameListBuild(ConnNameList* out) {
    out->clear();
    ConnState& s = Conn();
    // Reset first, so the status kept here always belongs to the latest build.
    s.lastListStatus = 0;
    ErrCode rc = s.level == kLevelDriver     ? ListFromManager(false, out)
                 : s.level == kLevelDatabase ? ListFromManager(true, out)
                                             : ListTables(out);
    // The shared list is replaced even when the build failed, and may then hold only part of the
    // entries.
    g_current = *out;
    if (rc == kErrConnNoDrivers || rc == kErrConnNoDatabases || rc == kErrConnNoTables) rc = kErrOk;
    if (rc == kErrMemFull) s.lastListStatus = kErrMemFull;
    return rc;
}

ErrCode ConnOpenList(ConnNameList* out) {
    out->clear();
    const uint16_t level = Conn().level;
    // Above the database level the level minus 1 is returned as the code, and the shared list
    // keeps its earlier content.
    if (level > kLevelDatabase) return static_cast<ErrCode>(level - 1);
    // Open drivers are children of the root, open databases children of the current driver.
    // Without a driver the list is empty and the call still succeeds.
    ConnEntry* parent = level == kLevelDriver ? &ConnRoot() : static_cast<ConnEntry*>(g_connDriver);
    if (parent)
        for (auto& c : parent->children)
            if (c->used) Append(out, Cut(c->name.c_str(), kTextMax), Cut(c->description.c_str(), kTextMax));
    g_current = *out;
    return kErrOk;
}

// Every option is kept, even a null one, as an empty name, so that an entry's position equals the
// driver's own option number. DriverOptionName relies on this.
ErrCode DriverOptionListBuild(ConnNameList* out) {
    out->clear();
    if (!g_connDriver) return kErrCannotLoad;
    DbDriverInfoRecord info;
    if (uint16_t st = DbDriverInfoGet(g_connDriver->connection, &info)) return DbStatusToError(st, g_connDriver, nullptr);
    for (uint16_t i = 0; i < info.optionCount && info.options; ++i)
        out->push_back({Cut(info.options[i], kOptionMax), std::string()});
    return kErrOk;
}

std::string DriverOptionName(const ConnNameList* list) {
    // An option number beyond the list gives an empty name.
    if (!list || !g_connDatabase || g_connDatabase->option >= list->size()) return std::string();
    return (*list)[g_connDatabase->option].name;
}

ErrCode DriverOptionChoose(const char* text) {
    if (!g_connDriver || !g_connDatabase) return kErrConnNoDatabase;
    DbDriverInfoRecord info;
    if (uint16_t st = DbDriverInfoGet(g_connDriver->connection, &info)) return DbStatusToError(st, g_connDriver, nullptr);
    for (uint16_t i = 0; i < info.optionCount && info.options; ++i) {
        // The first option with an equal text wins; null texts compare as empty.
        if (TmbcsCompare(info.options[i] ? info.options[i] : "", text ? text : "") != 0) continue;
        DbDriverCallEnter(g_connDatabase->connection);
        uint16_t st = DbOptionChoose(g_connDatabase->connection, i);
        DbDriverCallLeave(g_connDatabase->connection);
        if (st) return DbStatusToError(st, g_connDriver, g_connDatabase);
        // Stored only after the driver has accepted the choice, so a refusal leaves the earlier
        // option in place.
        g_connDatabase->option = i;
        return kErrOk;
    }
    return kErrConnNoOption;
}

ErrCode RangeNameListBuild(std::vector<std::string>* out) {
    out->clear();
    // The callback captures nothing; the output vector reaches it through the context pointer.
    RangeNameWalk(FileCurrent(), [](FarAddr name, void* ctx) -> int {
        const char* t = RangeNameText(name);
        if (t) static_cast<std::vector<std::string>*>(ctx)->push_back(t);
        return 0;
    }, out);
    return out->empty() ? -1 : kErrOk;
}

// The result counts the terminator: "abc" gives 4 and an empty description 1, so 0 means only that
// the position is outside the list.
size_t ConnListEntryDescription(std::string* out, size_t position) {
    out->clear();
    if (position >= g_current.size()) return 0;
    *out = g_current[position].description;
    return out->size() + 1;
}

uint32_t ConnNameListToFar(const ConnNameList& list) {
    // One block: a u16 count, then the entries.
    const uint32_t bytes = 2 + static_cast<uint32_t>(list.size() * kEntryBytes);
    // The zeroed memory supplies the terminators, as only the characters are copied below.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!h) return 0;
    FARADDR far = GlobalLockFar(h);
    auto* p = static_cast<uint8_t*>(FarPtr(far));
    if (!p) return 0;
    MemWr16(p, static_cast<uint16_t>(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        // Entries have a fixed stride after the 2-byte count: entry 2 starts at 2 + 2 * 162 = 326.
        // Name and description must together hold at most 160 characters, or they run into the
        // next entry.
        uint8_t* e = p + 2 + i * kEntryBytes;
        std::memcpy(e, list[i].name.data(), list[i].name.size());
        std::memcpy(e + list[i].name.size() + 1, list[i].description.data(), list[i].description.size());
    }
    // The block is handed over still locked, and releasing it is up to the receiver.
    return far;
}
