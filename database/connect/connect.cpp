// External connections: the name parts, the held logins, the steps of a
// connect and the tables opened under range names.
#include "database/connect/connect.h"

#include <cstring>

#include "base/addr.h"
#include "commands/commands.h"
#include "commands/macro/recorder.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/text/tmbcs.h"
#include "database/connect/querycmds.h"
#include "database/connect/registry.h"
#include "database/external/driver.h"
#include "dialogs/dialogs.h"
#include "frame/modes/status.h"
#include "model/cells/refnode.h"
#include "model/names/rangenames.h"

namespace {

// Takes a blank-separated name from words to an open table, keeping its progress in one shared
// state, the current driver and database pointers and four login buffers. The steps run in order
// for the driver and then the database: select looks for an entry already connected, info learns
// which logins are needed, a prompt may fill them, and connect adds the registry entry. A null
// current pointer means that level still has to be connected, and later steps rely on that.
// Closing runs upwards: the last table closes its database, and the last database its driver.
constexpr uint16_t kCmdConnect = 3866;
constexpr uint16_t kStateUnavailable = 0x4000;
constexpr uint16_t kFlagPassword = 0x4000;
constexpr uint16_t kFlagUser = 0x8000;
constexpr uint16_t kRawNoSuchTable = 43;
constexpr uint16_t kRawNoMoreRows = 14;
constexpr uint16_t kMessageBuffer = 256;
constexpr size_t kMessageMax = 255;
constexpr size_t kMessageMaxQuiet = 450;
constexpr size_t kMessagePrefixMax = 136;
constexpr ErrCode kStatusNoMessage = 10279;
constexpr ResTextId kTextMessagePrefix = 11355;
constexpr uint16_t kPanelLineDriver = 7990;
constexpr uint16_t kColumnTable = 1;
constexpr uint16_t kColumnDescription = 2;
constexpr uint16_t kColumnOwner = 7;

ConnState g_state;
ConnHooks g_hooks;
// One buffer per login number, with a byte over the longest login so that a full one still ends in
// a zero.
char g_logins[4][kExtLoginMax + 1];

// The volatile stores keep the compiler from dropping the clearing of a local buffer that is not
// read again before it goes out of scope.
void Wipe(void* p, size_t n) {
    volatile auto* v = static_cast<volatile char*>(p);
    for (size_t i = 0; i < n; ++i) v[i] = 0;
}

// The words of a name, in a private record.
struct Words {
    std::string driver, database, owner, table;
};

// Splits into words; 9333 when a word or the whole is too long.
ErrCode SplitWords(const char* text, Words* w, std::string* joined) {
    // Takes at most four words and leaves what follows them unread; runs of blanks shrink to one
    // in joined. On an error the words may be half filled, so callers pass a private record and
    // give it up.
    std::string* parts[4] = {&w->driver, &w->database, &w->owner, &w->table};
    const char* p = text ? text : "";
    joined->clear();
    for (std::string* part : parts) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        part->assign(start, p);
        if (part->size() > kExtWordMax) return kErrFileTooLong;
        if (!part->empty()) {
            if (!joined->empty()) joined->push_back(' ');
            joined->append(*part);
        }
    }
    // Each word may fit while the whole does not, so the joined text is measured once more.
    if (joined->size() > kExtWordMax) return kErrFileTooLong;
    // With three words the last one is the table, not the owner: "drv db orders" gives table
    // orders and no owner, while "drv db ann orders" gives owner ann. The joined text is the same
    // either way.
    if (!w->owner.empty() && w->table.empty()) {
        w->table.swap(w->owner);
    }
    return kErrOk;
}

// Rebuilds joined after one part has changed. Empty parts leave no blank behind, so the result
// splits into the same words again.
void Rejoin() {
    std::string& j = g_state.joined;
    j.clear();
    for (const std::string* part : {&g_state.driver, &g_state.database, &g_state.owner, &g_state.table}) {
        if (part->empty()) continue;
        if (!j.empty()) j.push_back(' ');
        j.append(*part);
    }
}

// The lowest of the four bits wins: flags of 0x60 give 2. With none of them set the answer is 1,
// the same as for 0x10.
uint16_t AccessMode(uint16_t flags) {
    if (flags & 0x10) return 1;
    if (flags & 0x20) return 2;
    if (flags & 0x40) return 3;
    if (flags & 0x80) return 4;
    return 1;
}

ErrCode Map(uint16_t status, DriverEntry* d = nullptr, DatabaseEntry* b = nullptr) {
    return status == 0 ? kErrOk : DbStatusToError(status, d, b);
}

// True while a menu action is being recorded or a modal dialog is up. ExtDriverMessage then
// reports through the error path rather than the status line.
bool Quiet() {
    return (g_state.menuAction && RecorderActive()) || DlgModalActive() != 0 ||
           (g_hooks.modal && g_hooks.modal());
}

// The list entry of a named driver (or database): 9222 (9259) when the
// manager does not list it, 10281 when it is not available.
struct ListedEntry {
    uint16_t flags = 0;
    std::string name, description;
    bool hasDescription = false;
};

ErrCode ReadListed(void* list, ErrCode notListed, ListedEntry* out) {
    const DriverManagerApi* api = DriverManagerGet();
    DmListEntry e;
    // Reads one entry; opening and closing the list stays with the caller. The raw end-of-rows
    // status is tested before the mapping, and a mapped end of list means the same, so both become
    // the caller's own "not listed" code.
    uint16_t st = api->listNext(list, &e);
    if (st == kRawNoMoreRows) return notListed;
    if (ErrCode rc = Map(st)) return rc == kErrConnEndOfList ? notListed : rc;
    if (e.state & kStateUnavailable) return kErrConnNotAvailable;
    out->flags = e.flags;
    // The texts are copied, with null read as empty, because DriverListed and DatabaseListed close
    // the list before their callers look at the entry. hasDescription keeps a null description
    // apart from an empty one.
    out->name = e.name ? e.name : "";
    out->hasDescription = e.description != nullptr;
    out->description = e.description ? e.description : "";
    if (out->name.size() > kExtWordMax) out->name.resize(kExtWordMax);
    if (out->description.size() > kExtWordMax) out->description.resize(kExtWordMax);
    return kErrOk;
}

ErrCode DriverListed(ListedEntry* out) {
    const DriverManagerApi* api = DriverManagerGet();
    if (!api) return kErrCannotLoad;
    void* list = nullptr;
    if (ErrCode rc = Map(api->driverListOpen(0, g_state.driver.c_str(), &list, DriverManagerEnvironment())))
        return rc == kErrConnEndOfList ? kErrCannotLoad : rc;
    ErrCode rc = ReadListed(list, kErrCannotLoad, out);
    // The list is closed even when the read failed, and a failure of the close is answered only if
    // nothing went wrong before it.
    ErrCode close = Map(api->listClose(list));
    return rc ? rc : close;
}

ErrCode DatabaseListed(ListedEntry* out) {
    const DriverManagerApi* api = DriverManagerGet();
    // Listing databases goes through the driver's connection, so a current driver is needed first.
    if (!api || !g_connDriver) return kErrCannotLoad;
    void* list = nullptr;
    if (ErrCode rc = Map(api->databaseListOpen(g_connDriver->connection, 0, g_state.database.c_str(), &list),
                         g_connDriver))
        return rc == kErrConnEndOfList ? kErrConnNoDatabase : rc;
    ErrCode rc = ReadListed(list, kErrConnNoDatabase, out);
    ErrCode close = Map(api->listClose(list), g_connDriver);
    return rc ? rc : close;
}

int16_t CurrentFile() { return g_hooks.currentFile ? g_hooks.currentFile() : FileCurrent(); }

// A range name's node in the current file, 0 when none.
FarAddr NameNode(const char* text) { return RangeNameFind(text, CurrentFile()); }

std::string ToWindows(const std::string& text, size_t max) {
    // Leaves room for two host bytes per source byte and an ending zero: a text of 3 bytes gets 8.
    // The text is then cut at the first zero and at max, which counts bytes.
    std::string out(2 * text.size() + 2, '\0');
    TmbcsToHost(text.c_str(), out.data(), static_cast<uint16_t>(out.size()));
    out.resize(std::strlen(out.c_str()));
    if (out.size() > max) out.resize(max);
    return out;
}

// The catalogue's own spelling of a table just selected: the name the
// driver keeps, so that one table typed two ways is one table.
void CatalogueSpelling(DbDriverObject* db, uint32_t cursor, Words* w) {
    // Works on the row the cursor has selected, so the select must have succeeded. A column that
    // cannot be read, is marked by a negative indicator or is empty leaves the typed word as it
    // was. An owner nobody typed can be filled in here.
    DbCatalogueColumn c;
    if (DbCatalogueColumnRead(db, cursor, kColumnTable, &c) == 0 && c.indicator >= 0 && c.text && *c.text)
        w->table = c.text;
    DbCatalogueColumn o;
    if (DbCatalogueColumnRead(db, cursor, kColumnOwner, &o) == 0 && o.indicator >= 0 && o.text && *o.text)
        w->owner = o.text;
}

// Every occurrence of a login in a text becomes stars.
void ScrubLogin(char* text, const char* login) {
    const size_t n = std::strlen(login);
    // An empty login must stop here: strstr finds the empty text at every place and the loop would
    // never move on. The stars keep the text's length, so the work is done in place: "abc" in "no
    // abc here" leaves "no *** here".
    if (n == 0) return;
    for (char* p = std::strstr(text, login); p; p = std::strstr(p + n, login)) std::memset(p, '*', n);
}

// The login of the connect whose failure is being reported, so that the
// driver's words lose it (null: none).
const char* g_scrub[2] = {nullptr, nullptr};

}  // namespace

ConnState& Conn() { return g_state; }

void ConnHooksSet(const ConnHooks& hooks) { g_hooks = hooks; }
const ConnHooks& ConnHooksGet() { return g_hooks; }

// A null text just clears the buffer; a number outside 0 to 3 is ignored.
void ConnLoginSet(int which, const char* text) {
    if (which < 0 || which > 3) return;
    // The whole buffer is cleared first. That removes the tail of a longer earlier login and also
    // supplies the ending zero, since the copy below brings none.
    Wipe(g_logins[which], sizeof g_logins[which]);
    if (!text) return;
    // A longer login from a macro is cut to what the buffer holds.
    size_t n = std::strlen(text);
    if (n > kExtLoginMax) n = kExtLoginMax;
    std::memcpy(g_logins[which], text, n);
}

// Answers a pointer into the live buffer, not a copy, so the text changes or vanishes with the
// next set or wipe.
const char* ConnLogin(int which) { return which >= 0 && which <= 3 ? g_logins[which] : ""; }

void ConnLoginsWipe() { Wipe(g_logins, sizeof g_logins); }

ErrCode ExtNameSplit(const char* text) {
    // Splits into locals and commits only on success, so a name that is too long leaves the
    // previous name in the shared state whole.
    Words w;
    std::string joined;
    if (ErrCode rc = SplitWords(text, &w, &joined)) return rc;
    g_state.driver = w.driver;
    g_state.database = w.database;
    g_state.owner = w.owner;
    g_state.table = w.table;
    g_state.joined = joined;
    return kErrOk;
}

ErrCode ExtDriverManagerReady() {
    const DriverManagerApi* api = DriverManagerGet();
    if (!api) return kErrCannotLoad;
    void* list = nullptr;
    // Opens the list without a name and reads one entry, just to prove that there is a driver at
    // all. An empty list can show up at the opening or at the first read, and each form becomes
    // kErrConnNoDrivers.
    ErrCode rc = Map(api->driverListOpen(0, nullptr, &list, DriverManagerEnvironment()));
    if (rc == kErrConnEndOfList) return kErrConnNoDrivers;
    if (rc) return rc;
    DmListEntry e;
    uint16_t st = api->listNext(list, &e);
    api->listClose(list);
    if (st == kRawNoMoreRows) return kErrConnNoDrivers;
    rc = Map(st);
    return rc == kErrConnEndOfList ? kErrConnNoDrivers : rc;
}

ErrCode ExtSelectDriver() {
    // The level is set before the part is checked, so that after a failure it tells which part the
    // connect had reached; ExtNamePrefix reads it.
    g_state.level = kLevelDriver;
    if (g_state.driver.empty()) return kConnPartEmpty;
    // The entry kept from last time is reused while its name matches. Otherwise the registry is
    // searched, and the current database is dropped because it belonged to the previous driver.
    if (!g_connDriver || g_connDriver->name != g_state.driver) {
        g_connDriver = static_cast<DriverEntry*>(ConnChildFind(&ConnRoot(), g_state.driver.c_str()));
        g_connDatabase = nullptr;
    }
    return kErrOk;
}

ErrCode ExtSelectDatabase() {
    g_state.level = kLevelDatabase;
    if (g_state.database.empty()) return kConnPartEmpty;
    // The parent is compared as well as the name, since two drivers may each have a database of
    // the same name.
    if (!g_connDatabase || g_connDatabase->name != g_state.database || g_connDatabase->parent != g_connDriver)
        g_connDatabase = static_cast<DatabaseEntry*>(ConnChildFind(g_connDriver, g_state.database.c_str()));
    return kErrOk;
}

ErrCode ExtCheckTablePart() {
    g_state.level = kLevelTable;
    return g_state.table.empty() ? kConnPartEmpty : kErrOk;
}

ErrCode ExtDriverInfo() {
    // Whatever supplied the driver's login before, it asks again.
    ConnLoginSet(kLoginDriverUser, nullptr);
    // The logins are cleared before the early return, so a driver that is already connected ends
    // up with none held and no need flags. ConnectDown then asks for nothing.
    ConnLoginSet(kLoginDriverPassword, nullptr);
    g_state.driverNeedsUser = g_state.driverNeedsPassword = false;
    if (g_connDriver) return kErrOk;
    ListedEntry e;
    if (ErrCode rc = DriverListed(&e)) return rc;
    g_state.driverNeedsUser = (e.flags & kFlagUser) != 0;
    g_state.driverNeedsPassword = (e.flags & kFlagPassword) != 0;
    return kErrOk;
}

ErrCode ExtDatabaseInfo() {
    ConnLoginSet(kLoginDatabaseUser, nullptr);
    ConnLoginSet(kLoginDatabasePassword, nullptr);
    // Mirrors the driver step: a database already connected needs no login and its name is left as
    // typed.
    g_state.databaseNeedsUser = g_state.databaseNeedsPassword = false;
    if (g_connDatabase) return kErrOk;
    ListedEntry e;
    if (ErrCode rc = DatabaseListed(&e)) return rc;
    g_state.databaseNeedsUser = (e.flags & kFlagUser) != 0;
    g_state.databaseNeedsPassword = (e.flags & kFlagPassword) != 0;
    // The database as the driver names it.
    if (!e.name.empty()) {
        // The driver's spelling replaces the typed one, and joined must follow because the table
        // steps split it again. A longer spelling can push the whole name over the limit; then the
        // old name is put back before the error is answered.
        std::string saved = g_state.database;
        g_state.database = e.name;
        Rejoin();
        if (g_state.joined.size() > kExtWordMax) {
            g_state.database = saved;
            Rejoin();
            return kErrFileTooLong;
        }
    }
    return kErrOk;
}

// Returns the code the failing step should pass on: kErrMessageShown after a report in quiet mode,
// kConnQuiet after the status line was used. The limit is 450 bytes in the first case and 255 in
// the second.
ErrCode ExtDriverMessage(const char* message) {
    const bool quiet = Quiet();
    std::string text = message ? message : "";
    if (text.size() > (quiet ? kMessageMaxQuiet : kMessageMax)) text.resize(quiet ? kMessageMaxQuiet : kMessageMax);
    if (quiet) {
        std::string prefix = ResTextById(kTextMessagePrefix);
        // With the prefix cut to 136 bytes, two for the separator and at most 450 of text, a
        // report stays within 588 bytes.
        if (prefix.size() > kMessagePrefixMax) prefix.resize(kMessagePrefixMax);
        const std::string report = prefix + ": " + text;
        ErrReportText(kErrMessageShown, report.c_str(), static_cast<uint16_t>(report.size()));
        return kErrMessageShown;
    }
    StatusPanelLineSet(kPanelLineDriver);
    // The slot owns its copy and frees it when the message goes.
    if (char* copy = strdup(text.c_str())) StatusMessageBusy(copy, true);
    return kConnQuiet;
}

void ExtDriverErrorReport(const DbmErrorRecord& record, DriverEntry*) {
    // A record without words shows nothing, and the caller's mapped error code is left to speak
    // for it.
    if (!record.message || !*record.message) return;
    std::string text = record.message;
    // Works on a copy, so the driver's record stays as it is. The two g_scrub texts matter for a
    // database refusal, where the stored logins are already wiped when the report is made; null
    // entries are skipped.
    for (const char* login : {g_scrub[0], g_scrub[1], static_cast<const char*>(g_logins[0]),
                              static_cast<const char*>(g_logins[1]), static_cast<const char*>(g_logins[2]),
                              static_cast<const char*>(g_logins[3])})
        if (login) ScrubLogin(text.data(), login);
    ExtDriverMessage(text.c_str());
}

ErrCode ExtConnectDriver() {
    // The cancel flag left by the prompt is used up here. If it stayed set, the next connect would
    // end quietly without being tried.
    if (g_state.loginCancelled) {
        g_state.loginCancelled = false;
        ConnLoginsWipe();
        return kConnQuiet;
    }
    // An entry that is already connected is reused, and a login that came along is forgotten
    // without being used.
    if (g_connDriver) {
        ConnLoginSet(kLoginDriverUser, nullptr);
        ConnLoginSet(kLoginDriverPassword, nullptr);
        return kErrOk;
    }
    const DriverManagerApi* api = DriverManagerGet();
    if (!api) return kErrCannotLoad;
    void* list = nullptr;
    ErrCode rc = Map(api->driverListOpen(0, g_state.driver.c_str(), &list, DriverManagerEnvironment()));
    if (rc) {
        ConnLoginSet(kLoginDriverUser, nullptr);
        ConnLoginSet(kLoginDriverPassword, nullptr);
        return rc == kErrConnEndOfList ? kErrCannotLoad : rc;
    }
    ListedEntry e;
    // The entry is read again here because its flags choose the access mode and its description
    // goes into the registry.
    rc = ReadListed(list, kErrCannotLoad, &e);
    DbDriverObject* connection = nullptr;
    char message[kMessageBuffer] = {};
    if (rc == kErrOk) {
        uint16_t st = api->driverConnect(0, g_state.driver.c_str(), g_logins[kLoginDriverUser],
                                         g_logins[kLoginDriverPassword], AccessMode(e.flags), &connection, message,
                                         kMessageBuffer, DriverManagerEnvironment());
        // The buffer is ended by hand, so the scrubbing and the message cannot run past it when
        // the driver fills it completely.
        message[kMessageBuffer - 1] = 0;
        // A server may name the login it refused; the message shows no
        // part of it.
        ScrubLogin(message, g_logins[kLoginDriverUser]);
        // Scrubbing reads the login buffers, so it has to come before they are cleared below.
        ScrubLogin(message, g_logins[kLoginDriverPassword]);
        if (st != 0) {
            rc = Map(st);
            connection = nullptr;
        }
    }
    // The login served this attempt and no other, whatever is shown next.
    ConnLoginSet(kLoginDriverUser, nullptr);
    ConnLoginSet(kLoginDriverPassword, nullptr);
    // This general status has a special meaning after a connect attempt: it is passed on as a
    // refused login. Other failures prefer the driver's own words when there are some, and
    // ExtDriverMessage then decides the code.
    if (rc == kErrDbCannotDelete) {
        rc = kErrConnLoginRefused;
    } else if (rc != kErrOk && rc != kStatusNoMessage && message[0] != 0) {
        rc = ExtDriverMessage(message);
    }
    Wipe(message, sizeof message);
    if (rc == kErrOk) {
        // The entry is added once the connection stands and becomes the current driver; the
        // current database is cleared because it cannot belong to a new entry.
        DriverEntry* d = ConnDriverAdd(g_state.driver.c_str(), e.hasDescription ? e.description.c_str() : nullptr);
        g_connDriver = d;
        g_connDatabase = nullptr;
        d->connection = connection;
        uint16_t caps[3] = {};
        rc = Map(DbDriverCaps(connection, caps), d);
        // A driver whose third capability word is zero is turned away even though the connection
        // succeeded.
        if (rc == kErrOk && caps[2] == 0) rc = kErrConnDriverCaps;
        DbDriverInfoRecord info;
        if (rc == kErrOk) rc = Map(DbDriverInfoGet(connection, &info), d);
        if (rc == kErrOk) {
            d->charset = info.charset;
            std::strncpy(d->shortText, info.shortText ? info.shortText : "", sizeof d->shortText - 1);
        } else {
            // A driver that fails its capability or information check is disconnected again and
            // its entry removed, so no half-known driver stays listed.
            api->driverDisconnect(connection);
            ConnEntryRemove(d);
        }
    }
    ErrCode close = Map(api->listClose(list));
    return rc ? rc : close;
}

ErrCode ExtConnectDatabase() {
    // Clears the two database logins only. The cancel path below wipes all four instead.
    auto wipe = [] {
        ConnLoginSet(kLoginDatabaseUser, nullptr);
        ConnLoginSet(kLoginDatabasePassword, nullptr);
    };
    if (g_state.loginCancelled) {
        g_state.loginCancelled = false;
        ConnLoginsWipe();
        return kConnQuiet;
    }
    // As with the driver, a database already connected is reused and the login dropped.
    if (g_connDatabase) {
        wipe();
        return kErrOk;
    }
    const DriverManagerApi* api = DriverManagerGet();
    if (!api || !g_connDriver) {
        wipe();
        return api ? kErrCannotLoad : kErrCannotLoad;
    }
    void* list = nullptr;
    ErrCode rc = Map(api->databaseListOpen(g_connDriver->connection, 0, g_state.database.c_str(), &list), g_connDriver);
    if (rc) {
        wipe();
        return rc == kErrConnEndOfList ? kErrConnNoDatabase : rc;
    }
    ListedEntry e;
    rc = ReadListed(list, kErrConnNoDatabase, &e);
    DbDriverObject* connection = nullptr;
    if (rc == kErrOk) {
        uint16_t st = api->databaseConnect(g_connDriver->connection, 0, g_state.database.c_str(),
                                           g_logins[kLoginDatabaseUser], g_logins[kLoginDatabasePassword],
                                           AccessMode(e.flags), &connection);
        // The login goes before anything about the attempt is shown; the
        // report of a refusal only blanks it out of the driver's words.
        char user[kExtLoginMax + 1], password[kExtLoginMax + 1];
        // Whole buffers are copied, ending zero included, which needs the local arrays to have the
        // same size as a login buffer.
        std::memcpy(user, g_logins[kLoginDatabaseUser], sizeof user);
        std::memcpy(password, g_logins[kLoginDatabasePassword], sizeof password);
        wipe();
        if (st != 0) {
            // The mapping may show the driver's words, so it runs between setting and clearing
            // these pointers. They point at local arrays and must be null again before this block
            // ends.
            g_scrub[0] = user;
            g_scrub[1] = password;
            rc = Map(st, g_connDriver);
            g_scrub[0] = g_scrub[1] = nullptr;
            connection = nullptr;
        }
        Wipe(user, sizeof user);
        Wipe(password, sizeof password);
    }
    // Covers the path where the list entry could not be read and the block above was skipped.
    wipe();
    if (rc == kErrOk) {
        DatabaseEntry* b =
            ConnDatabaseAdd(g_connDriver, g_state.database.c_str(), e.hasDescription ? e.description.c_str() : nullptr);
        // The connection is stored before the information call, and that call passes the entry's
        // own buffer. Driver calls on a connection are bracketed by enter and leave, so the leave
        // comes before the result is judged.
        b->connection = connection;
        g_connDatabase = b;
        DbDriverCallEnter(connection);
        rc = Map(DbInfoBufferSet(connection, b->info), g_connDriver, b);
        DbDriverCallLeave(connection);
        if (rc) {
            ConnEntryRemove(b);
            api->databaseDisconnect(connection);
        }
    }
    ErrCode close = Map(api->listClose(list), g_connDriver);
    return rc ? rc : close;
}

ErrCode ExtTableExists(int* exists) {
    *exists = 0;
    if (!g_connDatabase) return kErrConnNoDatabase;
    // Splits joined again instead of using the stored words, so the check goes by the name as
    // ExtDatabaseInfo may have respelled it.
    Words w;
    std::string joined;
    if (ErrCode rc = SplitWords(g_state.joined.c_str(), &w, &joined)) return rc;
    DbDriverObject* db = g_connDatabase->connection;
    DbDriverCallEnter(db);
    uint32_t cursor = 0;
    ErrCode rc = Map(DbCatalogueOpen(db, &cursor), g_connDriver, g_connDatabase);
    if (rc == kErrOk) {
        // No owner is passed as null, not as an empty text. The block points into w, which has to
        // outlive the select.
        DbNameBlock name{w.owner.empty() ? nullptr : w.owner.c_str(), w.table.c_str(), nullptr};
        uint16_t st = DbCatalogueSelect(db, cursor, &name);
        // A missing table is an answer, not an error: raw status 43 leaves exists at 0 with
        // kErrOk. Other failures are mapped, so a caller must look at the code before it trusts
        // exists.
        if (st == 0) *exists = 1;
        else if (st != kRawNoSuchTable) rc = Map(st, g_connDriver, g_connDatabase);
        ErrCode close = Map(DbCatalogueClose(db, cursor), g_connDriver, g_connDatabase);
        // A failing close is answered only when the lookup itself went well.
        if (rc == kErrOk) rc = close;
    }
    DbDriverCallLeave(db);
    return rc;
}

// The reverse of the check in connect: for a table about to be created, finding one is the error.
ErrCode ExtTableAbsentCheck() {
    int exists = 0;
    if (ErrCode rc = ExtTableExists(&exists)) return rc;
    return exists ? kErrConnTableExists : kErrOk;
}

ErrCode ExtTableOpen(const char* rangeName) {
    Words w;
    std::string joined;
    if (ErrCode rc = SplitWords(g_state.joined.c_str(), &w, &joined)) return rc;
    // The words are checked before the catalogue is touched, so an incomplete name costs no driver
    // call.
    if (joined.empty()) return kErrConnNoTableWord;
    if (w.database.empty()) return kErrConnNoDatabaseWord;
    if (w.table.empty()) return kErrConnNoTableWord;
    if (!g_connDatabase) return kErrConnNoDatabase;
    DbDriverObject* db = g_connDatabase->connection;
    DbDriverCallEnter(db);
    uint32_t cursor = 0;
    ErrCode rc = Map(DbCatalogueOpen(db, &cursor), g_connDriver, g_connDatabase);
    if (rc == kErrOk) {
        DbNameBlock name{w.owner.empty() ? nullptr : w.owner.c_str(), w.table.c_str(), nullptr};
        rc = Map(DbCatalogueSelect(db, cursor, &name), g_connDriver, g_connDatabase);
        DbCatalogueColumn description;
        if (rc == kErrOk) {
            // The respelling comes before the entry is made, so the entry and the name's reference
            // text both carry the catalogue's form of owner and table.
            CatalogueSpelling(db, cursor, &w);
            rc = Map(DbCatalogueColumnRead(db, cursor, kColumnDescription, &description), g_connDriver,
                     g_connDatabase);
        }
        if (rc == kErrOk) {
            const bool hasText = description.indicator >= 0 && description.text != nullptr;
            // The description is handed over while the cursor is still open. The entry exists
            // before its range name does, which is why a failure below has to remove it again.
            TableEntry* t = ConnTableAdd(g_connDatabase, rangeName, hasText ? description.text : nullptr);
            t->owner = w.owner;
            t->hasOwner = !w.owner.empty();
            t->table = w.table;
            t->nameFlag = (DbInfoWord(g_connDatabase->info, kDbInfoEntryFlags) & 0x100) != 0;
            // The range name stands for the table: its reference text is
            // the table's name, which no range reading resolves.
            const std::string reference = g_connDriver->name + " " + g_connDatabase->name + " " +
                                          (w.owner.empty() ? std::string() : w.owner + " ") + w.table;
            FarAddr node = 0;
            rc = RangeNameExternalNew(rangeName, reference.c_str(), CurrentFile(), &node);
            if (rc == kErrOk) {
                // The node ties the two together: ConnTableOfNode later finds the entry through
                // it.
                t->node = node;
            } else {
                ConnEntryRemove(t);
            }
        }
        DbCatalogueClose(db, cursor);
    }
    DbDriverCallLeave(db);
    return rc;
}

ErrCode ExtTableOpenRecorded(const char* rangeName) {
    ErrCode rc = ExtTableOpen(rangeName);
    // A line is written only for a connect that came from a menu; a macro's own connect passes
    // straight through with its result.
    if (g_state.menuAction) {
        // Only names go on the line: the login places stay empty.
        const std::string driver = ToWindows(g_state.driver, 80);
        const std::string database = ToWindows(g_state.database, 248);
        const std::string owner = ToWindows(g_state.owner, 30);
        const std::string table = ToWindows(g_state.table, 30);
        const std::string range = ToWindows(rangeName ? rangeName : "", 208);
        // A menu's connect records itself even while the macro it runs
        // as plays.
        const auto running = g_macroState.running;
        g_macroState.running = false;
        // Ten places in the order CmdConnect reads them: driver at 0, database at 4, owner at 7,
        // table at 8 and range name at 9. The empty places at 1, 2, 5 and 6 are the logins, so
        // playing the line back asks for them again when they are needed.
        MacroRecordLine("{%m \"%s\";\"%s\";\"%s\";\"%s\";\"%s\";\"%s\";\"%s\";\"%s\";\"%s\";\"%s\"}", 0,
                        static_cast<int>(kCmdConnect), driver.c_str(), "", "", "", database.c_str(), "", "",
                        owner.c_str(), table.c_str(), range.c_str());
        g_macroState.running = running;
        // Cleared after one use, so that a later connect from a macro is not recorded as the
        // menu's.
        g_state.menuAction = false;
    }
    return rc;
}

namespace {

void Prompt(bool* passwordMissing, bool* userMissing, const char* info, int userSlot, int passwordSlot) {
    // The dialog opens only for a missing password; a missing user is asked for along with it.
    // Both flags are false on return, whichever way is taken.
    if (!*passwordMissing) {
        *userMissing = false;
        return;
    }
    char password[kExtLoginMax + 1] = {};
    char user[kExtLoginMax + 1] = {};
    const bool withUser = *userMissing;
    // Only an answer of 0 accepts the login. The preset value therefore makes a missing dialog
    // hook count as a cancel.
    int answer = 300;
    // A macro waiting on a dialog of its own waits on it again after the
    // password dialog, whatever that dialog did to the pause.
    void* const pause = g_macroState.pauseObject;
    if (g_hooks.passwordDialog)
        answer = g_hooks.passwordDialog(password, withUser ? user : nullptr, withUser ? 1 : 0, info ? info : "");
    g_macroState.pauseObject = pause;
    // A cancelled dialog supplies nothing, so the connect that follows
    // stops without trying the driver with a half login.
    if (answer == 0) {
        if (withUser) ConnLoginSet(userSlot, user);
        ConnLoginSet(passwordSlot, password);
    } else {
        ConnLoginSet(userSlot, nullptr);
        ConnLoginSet(passwordSlot, nullptr);
        // The prompt has no result of its own. The connect step that follows finds this flag,
        // clears it and ends quietly.
        g_state.loginCancelled = true;
    }
    // The typed login also lies in these local buffers, so they are cleared on both ways out.
    Wipe(password, sizeof password);
    Wipe(user, sizeof user);
    *passwordMissing = false;
    *userMissing = false;
}

}  // namespace

void ExtPromptDriverLogin(bool* passwordMissing, bool* userMissing, const char* info) {
    Prompt(passwordMissing, userMissing, info, kLoginDriverUser, kLoginDriverPassword);
}

void ExtPromptDatabaseLogin(bool* passwordMissing, bool* userMissing, const char* info) {
    Prompt(passwordMissing, userMissing, info, kLoginDatabaseUser, kLoginDatabasePassword);
}

// The first failing test decides the code: empty, a leading "<<", too long, then not plain. Not
// plain covers a leading "!" or "$", a dot anywhere, and a text that reads as a cell address.
ErrCode RangeNameTextValid(const char* text) {
    if (!text || !*text) return kConnPartEmpty;
    if (text[0] == '<' && text[1] == '<') return kErrNameWithPrefix;
    if (std::strlen(text) > kRangeNameTextMax) return kErrFileTooLong;
    if (text[0] == '!' || text[0] == '$' || text[0] == '.' || std::strchr(text, '.') || AddrTextIsCell(text))
        return kRangeNameNotPlain;
    return kErrOk;
}

ErrCode RangeNameCheckNew(const char* text) {
    ErrCode rc = RangeNameTextValid(text);
    // Two errors keep their own code; an empty or not plain name is reported as kErrBadRef.
    if (rc == kErrNameWithPrefix || rc == kErrFileTooLong) return rc;
    if (rc != kErrOk) return kErrBadRef;
    FarAddr node = NameNode(text);
    // A name that has a node of the undefined kind is still free to use; other kinds count as
    // taken.
    if (node && RangeNameKind(node) != kNodeUndefinedName) return kErrConnNameDefined;
    return kErrOk;
}

// Suggests the table's name as the range name, or nothing when that name would not pass as one.
// Whether it is already in use is not looked at here.
void RangeNameFromTable(std::string* out) {
    out->clear();
    if (RangeNameTextValid(g_state.table.c_str()) == kErrOk) *out = g_state.table;
}

std::string ExtNamePrefix() {
    // At the driver level the answer is empty and the stored joined name is emptied as well, a
    // side effect a caller has to expect.
    if (g_state.level == kLevelDriver) {
        g_state.joined.clear();
        return std::string();
    }
    const std::string& j = g_state.joined;
    size_t cut = j.find(' ');
    // Keeps the words above the current level. From "drv db ann orders" the database level gives
    // "drv " and the table level "drv db ". When there are fewer words the whole name is kept,
    // again with one blank at the end.
    if (g_state.level >= kLevelTable && cut != std::string::npos) cut = j.find(' ', cut + 1);
    std::string out = cut == std::string::npos ? j : j.substr(0, cut);
    if (!out.empty()) out.push_back(' ');
    return out;
}

void ExtDisconnectDatabase(DatabaseEntry* d) {
    if (!d || !d->used) return;
    // Work a macro left waiting is the user's: a disconnect keeps it, as
    // it would have been kept had no macro run.
    if (d->pendingWork && d->connection) DbExtCommit(d, 0);
    const DriverManagerApi* api = DriverManagerGet();
    if (api && d->connection) api->databaseDisconnect(d->connection);
    // The parent is fetched before the entry is removed, while its link can still be relied on.
    // When its last database goes, the driver is disconnected too.
    DriverEntry* driver = DriverOf(d);
    ConnEntryRemove(d);
    if (driver && driver->childCount == 0) ExtDisconnectDriver(driver);
}

void ExtDisconnectDriver(DriverEntry* d) {
    if (!d || !d->used) return;
    // The databases are taken down in this loop and not through ExtDisconnectDatabase, which would
    // call back into this routine when the last one went. Databases go before the driver
    // connection they were opened through.
    for (auto& c : d->children)
        if (c->used) {
            const DriverManagerApi* api = DriverManagerGet();
            auto* b = static_cast<DatabaseEntry*>(c.get());
            if (api && b->connection) api->databaseDisconnect(b->connection);
            for (auto& t : b->children) ConnEntryRemove(t.get());
            ConnEntryRemove(b);
        }
    const DriverManagerApi* api = DriverManagerGet();
    if (api && d->connection) api->driverDisconnect(d->connection);
    ConnEntryRemove(d);
}

void ExtTableClose(TableEntry* t) {
    if (!t || !t->used) return;
    // The database is looked up before the entry goes, for the count test below. Closing the last
    // table thus closes the database, and through it perhaps the driver.
    DatabaseEntry* d = DatabaseOf(t);
    t->fieldNames.clear();
    ConnEntryRemove(t);
    if (d && d->childCount == 0) ExtDisconnectDatabase(d);
}

ErrCode ExtTableRelease(FarAddr node) {
    TableEntry* t = ConnTableOfNode(node);
    if (!t) return kErrConnNotExternal;
    // The parameter is a copy, so clearing currentTable does not lose the node even when the
    // caller passed that very field, as CmdDisconnect does.
    if (g_state.currentTable == node) g_state.currentTable = 0;
    // The link is cut before the close, and the name is deleted last, when no table entry refers
    // to the node any more.
    t->node = 0;
    ExtTableClose(t);
    RangeNameDelete(node);
    return kErrOk;
}

TableEntry* ConnTableOfName(const char* name, int16_t file) {
    if (!name || !*name) return nullptr;
    return ConnTableOfNode(RangeNameFind(name, file));
}

// Unlike ConnTableOfName this also makes the table current, and it does so only on success. A
// plain range name is refused with the same code as an unknown one.
ErrCode RangeNameExtLookup(const char* text) {
    if (!text || !*text) return kConnPartEmpty;
    FarAddr node = NameNode(text);
    if (!node || !ConnTableOfNode(node)) return kErrConnNotExternal;
    g_state.currentTable = node;
    return kErrOk;
}

// Goes on to the remaining databases after a failure, so one that cannot finish does not hold up
// the others; the first error is the one answered.
ErrCode DbWorkEnd(int mode) {
    ErrCode first = kErrOk;
    for (auto& c : ConnRoot().children) {
        if (!c->used) continue;
        for (auto& b : c->children) {
            auto* d = static_cast<DatabaseEntry*>(b.get());
            if (!d->used || !d->pendingWork || d->connection == nullptr) continue;
            const ErrCode rc = DbExtCommit(d, mode);
            if (first == kErrOk) first = rc;
        }
    }
    return first;
}

namespace {
// Remembers that a run was begun, so that an end without a start does nothing.
bool g_macroRun = false;
}  // namespace

void DbMacroRunStarted() {
    g_macroRun = true;
    DbExtSetMacroRunning(true);
}

void DbMacroRunEnded(bool completed) {
    // An end with no run begun (a stop asked for when none plays) leaves
    // the work alone.
    if (!g_macroRun) return;
    // Both flags are dropped before the work is ended. Should an end be asked for again meanwhile,
    // it returns at once.
    g_macroRun = false;
    DbExtSetMacroRunning(false);
    // Mode 0 is passed after a completed run and 1 after one that was broken off. The error is
    // reported here because this routine has no result.
    const ErrCode rc = DbWorkEnd(completed ? 0 : 1);
    if (rc != kErrOk) ErrReport(rc);
}

void ExtConnectionsCloseAll() {
    for (auto& c : ConnRoot().children)
        if (c->used) ExtDisconnectDriver(static_cast<DriverEntry*>(c.get()));
    // The registry is reset only after the drivers are disconnected, since the connections are
    // reached through its entries.
    ConnRegistryReset();
    ConnLoginsWipe();
}

// Puts the connection state back to its starting values, cancel flag and current table included,
// but keeps the hooks, so the other layers need not register again. Connections are closed first,
// while their entries still exist.
void ConnReset() {
    ExtConnectionsCloseAll();
    const ConnHooks hooks = g_hooks;
    g_state = ConnState{};
    g_hooks = hooks;
}
