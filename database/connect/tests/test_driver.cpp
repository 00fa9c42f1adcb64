/*
 * Stands in for a database driver manager, answering driver listing, connecting and catalogue
 * reads from tables held in memory. Install fills two method tables, builds the global world and
 * registers kApi; from then on calls come in through that table. A listing or connect call hands
 * out an object that points into the world, and the methods reached through a connection read or
 * change that same world and record what they were given. Because of those raw pointers, the
 * driver and database vectors must not be resized while a list or connection is in use. Uninstall
 * unregisters the table and destroys the connections and cursors.
 */
#include "database/connect/tests/test_driver.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace conntest {
namespace {

constexpr uint16_t kOk = 0;
// Ends a walk over a list, the tables or the fields; CatColumn returns it as well when the cursor
// stands outside them.
constexpr uint16_t kEnd = 14;
constexpr uint16_t kNoTable = 43;
constexpr uint16_t kLoginWrong = 1;

FakeWorld g_world;

// Snapshot behind an open listing. The items are untyped, so the drivers flag must match what was
// put in: ListNext casts by it. They point into g_world and are not owned.
struct List {
    std::vector<const void*> items;
    bool drivers = true;
    size_t at = 0;
};

// Derives from the object type callers hold, so the methods can cast back to reach the fake
// driver.
struct DriverConn : DbDriverObject {
    FakeDriver* driver = nullptr;
};

struct DatabaseConn : DbDriverObject {
    FakeDatabase* database = nullptr;
    FakeDriver* driver = nullptr;
};

// Position of one catalogue cursor. While field is -1, CatColumn describes the selected table;
// from 0 up it describes that field of it.
struct Catalogue {
    DatabaseConn* conn = nullptr;
    int current = -1;  // table index
    int field = -1;    // field row of the selected table
};
std::map<uint32_t, Catalogue> g_cursors;
// Raised before use, so the first cursor handed out is 0x20000 and the next 0x30000. Install does
// not set it back.
uint32_t g_nextCursor = 0x10000;
std::vector<std::unique_ptr<DriverConn>> g_driverConns;
// Owns the connections handed out as bare pointers. They stay alive after a disconnect and go only
// in Uninstall.
std::vector<std::unique_ptr<DatabaseConn>> g_databaseConns;

// A null name lists every driver, and any other name must match with the same case. An unknown
// name still succeeds: the list is empty and the first ListNext returns kEnd.
uint16_t ListOpenDrivers(uint32_t, const char* name, void** out, void*) {
    auto* l = new List;
    for (auto& d : g_world.drivers)
        if (!name || d.name == name) l->items.push_back(&d);
    *out = l;
    return kOk;
}

// The texts put in the entry are borrowed from the world's strings, so they hold only while those
// strings are unchanged. At the end the entry is left unwritten.
uint16_t ListNext(void* list, DmListEntry* out) {
    auto* l = static_cast<List*>(list);
    if (l->at >= l->items.size()) return kEnd;
    if (l->drivers) {
        auto* d = static_cast<const FakeDriver*>(l->items[l->at++]);
        *out = DmListEntry{d->state, d->flags, d->name.c_str(), d->description.c_str()};
    } else {
        auto* b = static_cast<const FakeDatabase*>(l->items[l->at++]);
        *out = DmListEntry{0, b->flags, b->name.c_str(), b->description.c_str()};
    }
    return kOk;
}

// The list was allocated by one of the two open calls and is freed only here, so each opened list
// needs exactly one close.
uint16_t ListClose(void* list) {
    delete static_cast<List*>(list);
    return kOk;
}

// Writes three words, so the caller's array must have room for at least that many.
uint16_t Caps(DbDriverObject*, uint16_t* out) {
    out[0] = out[1] = 0;
    out[2] = 1;
    return kOk;
}

const char* const kOptions[] = {"Rask", "Trygg"};
uint16_t Info(DbDriverObject*, DbDriverInfoRecord* out) {
    out->charset = 0;
    out->shortText = "FAKE";
    out->optionCount = 2;
    out->options = kOptions;
    return kOk;
}

// Valid only for objects made by DatabaseConnect; a driver connection passed here would be cast to
// the wrong type. This is why its callers are placed in the database method table alone.
FakeDatabase* Db(DbDriverObject* o) { return static_cast<DatabaseConn*>(o)->database; }

// The cursor remembers its connection and starts with nothing selected, so CatSelect must come
// before columns can be read.
uint16_t CatOpen(DbDriverObject* o, uint32_t* cursor) {
    *cursor = g_nextCursor += 0x10000;
    g_cursors[*cursor] = Catalogue{static_cast<DatabaseConn*>(o)};
    return kOk;
}

// Works in two ways: with a name it jumps to that table, without one it steps to the next.
// Stepping through two tables gives index 0, then 1, then kEnd at 2.
uint16_t CatSelect(DbDriverObject* o, uint32_t cursor, const DbNameBlock* name) {
    Catalogue& c = g_cursors[cursor];
    auto& tables = Db(o)->tables;
    if (!name) {
        ++c.current;
        return c.current < static_cast<int>(tables.size()) ? kOk : kEnd;
    }
    // Names are found whatever their case, as the server's catalogue does.
    for (size_t i = 0; i < tables.size(); ++i) {
        // A missing owner matches any owner, and the first match in table order wins. A name
        // without a table matches nothing, and the cursor then keeps its old position.
        const bool owner = !name->owner || strcasecmp(name->owner, tables[i].owner.c_str()) == 0;
        if (owner && name->table && strcasecmp(name->table, tables[i].name.c_str()) == 0) {
            c.current = static_cast<int>(i);
            return kOk;
        }
    }
    return kNoTable;
}

// Column numbers mean different things for a table and for a field, and the cursor's field index
// decides which set applies. Text results point into the world's strings and are not copied.
uint16_t CatColumn(DbDriverObject* o, uint32_t cursor, uint16_t column, DbCatalogueColumn* out) {
    Catalogue& c = g_cursors[cursor];
    *out = DbCatalogueColumn{};
    auto& tables = Db(o)->tables;
    if (c.current < 0 || c.current >= static_cast<int>(tables.size())) return kEnd;
    const FakeTable& t = tables[static_cast<size_t>(c.current)];
    // Reached once CatNext has moved the cursor onto a field. Names come from fieldNames, since
    // the name pointer in a definition is cleared when a table is created.
    if (c.field >= 0) {
        if (c.field >= static_cast<int>(t.fields.size())) return kEnd;
        const DbFieldDefinition& f = t.fields[static_cast<size_t>(c.field)];
        out->indicator = 0;
        switch (column) {
        case 8: out->text = t.fieldNames[static_cast<size_t>(c.field)].c_str(); break;
        case 4: out->word = f.type; break;
        case 5: out->word = f.width; break;
        case 11: out->word = f.decimals; break;
        // Columns the fake does not answer still succeed, but carry -1 in the indicator instead of
        // a value.
        default: out->indicator = -1; break;
        }
        return kOk;
    }
    const std::string* text = column == 1 ? &t.name : column == 2 ? &t.description : column == 7 ? &t.owner : nullptr;
    if (column == 12) {
        out->indicator = 0;
        out->word = 1;
        return kOk;
    }
    // An unknown column or an empty text returns success with the record as initialised above, so
    // the indicator is not set here.
    if (!text || text->empty()) return kOk;
    out->indicator = 0;
    out->text = text->c_str();
    return kOk;
}

// The first call moves field from -1 to 0, so it must come before the first field is read. A table
// with two fields gives 0 and 1 with kOk, then kEnd at 2; one without fields ends at once.
uint16_t CatNext(DbDriverObject* o, uint32_t cursor, uint32_t) {
    Catalogue& c = g_cursors[cursor];
    auto& tables = Db(o)->tables;
    if (c.current < 0 || c.current >= static_cast<int>(tables.size())) return kEnd;
    ++c.field;
    return c.field < static_cast<int>(tables[static_cast<size_t>(c.current)].fields.size()) ? kOk : kEnd;
}

uint16_t CatClose(DbDriverObject*, uint32_t cursor) {
    g_cursors.erase(cursor);
    return kOk;
}

uint16_t Buffer(DbDriverObject*, uint8_t* info) {
    // Tables can be created and dropped.
    DbInfoPut(info, kDbInfoCreateCaps, kDbCanCreate | kDbCanDropTable);
    return kOk;
}

// No length goes with the codes, only a pointer into the world's own string. A test that replaces
// type_codes makes earlier pointers stale.
uint16_t TypeCodes(DbDriverObject*, const char** codes) {
    *codes = g_world.type_codes.c_str();
    return kOk;
}

// The cases cover the codes in the world's default type_codes. A test that lists a further code
// gets the failure value for it, and name is left unwritten.
uint16_t TypeName(DbDriverObject*, uint8_t code, const char** name) {
    switch (code) {
    case 2: *name = "REAL"; return kOk;
    case 7: *name = "DESIMAL"; return kOk;
    case 17: *name = "TEKST"; return kOk;
    case 65: *name = "DATO"; return kOk;
    case 67: *name = "TID"; return kOk;
    default: return 1;
    }
}

uint16_t Option(DbDriverObject*, uint16_t) { return kOk; }

// The text is copied into the log in order of arrival and never run, so a command changes no
// table.
uint16_t Command(DbDriverObject*, const char* text) {
    g_world.commands.push_back(text);
    return kOk;
}

// Appends the table without looking for one of the same name. The table name must be given, while
// owner and creation text may be null and are then kept as empty.
uint16_t Create(DbDriverObject* o, const DbNameBlock* name, const DbFieldDefinition* fields, uint16_t count,
                const char* creationText) {
    FakeTable t;
    t.owner = name->owner ? name->owner : "";
    t.name = name->table;
    t.creationText = creationText ? creationText : "";
    for (uint16_t i = 0; i < count; ++i) {
        // Both vectors grow together, so an index into fields also finds the field's name, as
        // CatColumn relies on.
        t.fields.push_back(fields[i]);
        t.fieldNames.push_back(fields[i].name);
    }
    // The texts handed over live only for the call.
    for (auto& f : t.fields) f.name = f.extra = f.property9 = f.property10 = nullptr;
    Db(o)->tables.push_back(t);
    return kOk;
}

uint16_t DropTable(DbDriverObject* o, const DbNameBlock* name) {
    auto& tables = Db(o)->tables;
    for (size_t i = 0; i < tables.size(); ++i)
        if (strcasecmp(tables[i].name.c_str(), name->table) == 0) {
            // Cursors hold table indexes, so tables behind the erased one move down: with tables 0
            // and 1, dropping 0 makes the second one number 0.
            tables.erase(tables.begin() + static_cast<long>(i));
            return kOk;
        }
    return kNoTable;
}

// Shared by all connections of a kind. Slots that FillMethods does not set stay null.
void* g_driverMethods[dbslot::kSlots] = {};
void* g_databaseMethods[dbslot::kSlots] = {};

uint16_t DriverConnect(uint32_t, const char* name, const char* user, const char* password, uint16_t,
                       DbDriverObject** out, char* message, uint16_t size, void*) {
    for (auto& d : g_world.drivers) {
        if (d.name != name) continue;
        // Recorded before the login is checked, so a test also sees the attempts that were
        // refused.
        g_world.logins.push_back({d.name, user ? user : "", password ? password : ""});
        if (!d.user.empty() && (d.user != user || d.password != password)) {
            std::snprintf(message, size, "password authentication failed for user \"%s\"", user ? user : "");
            return kLoginWrong + 1;
        }
        auto c = std::make_unique<DriverConn>();
        c->methods = g_driverMethods;
        c->driver = &d;
        *out = c.get();
        // The move leaves c empty, so the pointer has to be handed out first.
        g_driverConns.push_back(std::move(c));
        ++g_world.driverConnects;
        return kOk;
    }
    return 12;
}

// Only counts. Comparing this count with driverConnects shows a test whether each connection was
// given back.
uint16_t DriverDisconnect(DbDriverObject*) {
    ++g_world.driverDisconnects;
    return kOk;
}

uint16_t DatabaseListOpen(DbDriverObject* o, uint32_t, const char* name, void** out) {
    auto* l = new List;
    l->drivers = false;
    for (auto& b : static_cast<DriverConn*>(o)->driver->databases)
        if (!name || strcasecmp(b.name.c_str(), name) == 0) l->items.push_back(&b);
    *out = l;
    return kOk;
}

// Finds the database whatever the case of its name and records the login without checking it; only
// DriverConnect refuses one.
uint16_t DatabaseConnect(DbDriverObject* o, uint32_t, const char* name, const char* user, const char* password,
                         uint16_t, DbDriverObject** out) {
    FakeDriver* d = static_cast<DriverConn*>(o)->driver;
    for (auto& b : d->databases) {
        if (strcasecmp(b.name.c_str(), name) != 0) continue;
        g_world.logins.push_back({b.name, user ? user : "", password ? password : ""});
        auto c = std::make_unique<DatabaseConn>();
        c->methods = g_databaseMethods;
        c->database = &b;
        c->driver = d;
        *out = c.get();
        g_databaseConns.push_back(std::move(c));
        ++g_world.databaseConnects;
        return kOk;
    }
    return 36;
}

uint16_t DatabaseDisconnect(DbDriverObject*) {
    ++g_world.databaseDisconnects;
    return kOk;
}

// Filled by position, so the order must follow the members of DriverManagerApi.
const DriverManagerApi kApi = {ListOpenDrivers,  ListNext,        ListClose,         DriverConnect,
                               DriverDisconnect, DatabaseListOpen, DatabaseConnect, DatabaseDisconnect};

void FillMethods() {
    g_driverMethods[dbslot::kCaps] = reinterpret_cast<void*>(Caps);
    g_driverMethods[dbslot::kInfo] = reinterpret_cast<void*>(Info);
    g_databaseMethods[dbslot::kCatOpen] = reinterpret_cast<void*>(CatOpen);
    g_databaseMethods[dbslot::kCatSelect] = reinterpret_cast<void*>(CatSelect);
    g_databaseMethods[dbslot::kCatColumn] = reinterpret_cast<void*>(CatColumn);
    g_databaseMethods[kDbSlotCatalogNext] = reinterpret_cast<void*>(CatNext);
    g_databaseMethods[dbslot::kCatClose] = reinterpret_cast<void*>(CatClose);
    g_databaseMethods[dbslot::kDropTable] = reinterpret_cast<void*>(DropTable);
    g_databaseMethods[dbslot::kBuffer] = reinterpret_cast<void*>(Buffer);
    g_databaseMethods[dbslot::kTypeCodes] = reinterpret_cast<void*>(TypeCodes);
    g_databaseMethods[dbslot::kTypeName] = reinterpret_cast<void*>(TypeName);
    g_databaseMethods[dbslot::kOption] = reinterpret_cast<void*>(Option);
    g_databaseMethods[dbslot::kCommand] = reinterpret_cast<void*>(Command);
    g_databaseMethods[dbslot::kCreate] = reinterpret_cast<void*>(Create);
}

}  // namespace

FakeWorld& World() { return g_world; }

// Replaces the whole world, which clears logs and counters from an earlier test. Connections point
// into the old drivers, so call Uninstall before installing again. The returned reference is the
// global itself and stays valid.
FakeWorld& Install() {
    FillMethods();
    g_world = FakeWorld{};
    FakeDriver sqlite{"SQLite", "SQLite-filer", 0, 0, "", "", {}};
    // The two field names must stand in the same order as the definitions assigned below: the text
    // field first, then the decimal one.
    FakeTable kunder{"", "Kunder", "Kundeliste", {}, {"Navn", "Saldo"}, ""};
    DbFieldDefinition navn, saldo;
    navn.type = 17;
    navn.width = 20;
    saldo.type = 7;
    saldo.width = 10;
    saldo.decimals = 2;
    kunder.fields = {navn, saldo};
    sqlite.databases.push_back({"C:\\DATA\\SALG.DB", "Salg", 0, {kunder, {"", "Ordrer", "", {}, {}, ""}}});
    FakeDriver pg{"PostgreSQL", "Tjener", 0, 0x8000 | 0x4000, "anna", "s3cret;--", {}};
    pg.databases.push_back({"salg", "Salg på tjeneren", 0, {{"public", "kunder", "", {}, {}, ""}}});
    FakeDriver gone{"Borte", "Ikke installert", 0x4000, 0, "", "", {}};
    g_world.drivers = {sqlite, pg, gone};
    DriverManagerApiSet(&kApi);
    return g_world;
}

// The table is unregistered before the objects it gave out are destroyed. Any connection pointer a
// caller still holds is invalid afterwards.
void Uninstall() {
    DriverManagerApiSet(nullptr);
    g_cursors.clear();
    g_driverConns.clear();
    g_databaseConns.clear();
}

}  // namespace conntest
