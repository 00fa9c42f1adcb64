// External connections: an outside table is named by one text of words,
// driver, database, optional owner, table, and opened under a range name of
// the current file so that formulas and the data-query commands use it as
// they use a sheet range. A connect goes in fixed steps, driver manager,
// driver, database, table, range name; at the driver and the database step
// the driver may ask for a user id, a password or both.
//
// Logins are held in memory only for the connect they serve: they are
// wiped after every connect attempt, and no file, recorded line, title,
// message or log ever sees them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"
#include "model/cells/cellheap.h"

struct TableEntry;
struct DatabaseEntry;
struct DriverEntry;

// Answers of the step-wise connect that ask the caller for more.
constexpr ErrCode kConnNeedsUser = 65;
constexpr ErrCode kConnNeedsPassword = 66;
constexpr ErrCode kConnNeedsBoth = 67;
constexpr ErrCode kConnNeedsRangeName = 68;
// A name part was empty.
constexpr ErrCode kConnPartEmpty = 2;
// A text that cannot be a range name of a table (a cell address, a dot).
constexpr ErrCode kRangeNameNotPlain = static_cast<ErrCode>(-1);
// A message was shown: callers stop quietly.
constexpr ErrCode kConnQuiet = 3;
constexpr ErrCode kErrMessageShown = 11354;

// Connection errors.
constexpr ErrCode kErrConnNoDatabaseWord = 9261;
constexpr ErrCode kErrConnNoTableWord = 9262;
constexpr ErrCode kErrConnNoDatabase = 9259;
constexpr ErrCode kErrConnNoDrivers = 9280;
constexpr ErrCode kErrConnNoDatabases = 9253;
constexpr ErrCode kErrConnNoTables = 9255;
constexpr ErrCode kErrConnNoDatabaseEntry = 9254;
constexpr ErrCode kErrConnNoDriverEntry = 9281;
constexpr ErrCode kErrConnNameDefined = 9542;
constexpr ErrCode kErrConnTableExists = 10273;
constexpr ErrCode kErrConnNotAvailable = 10281;
constexpr ErrCode kErrConnDriverCaps = 9493;
constexpr ErrCode kErrConnLoginRefused = 9544;
constexpr ErrCode kErrConnEndOfList = 10265;
constexpr ErrCode kErrConnNoOption = 9525;
constexpr ErrCode kErrConnNotExternal = 9323;
constexpr ErrCode kErrConnNoSuchTable = 9260;

constexpr size_t kExtWordMax = 80;
constexpr size_t kExtLoginMax = 39;
constexpr size_t kRangeNameTextMax = 15;

enum ConnLevelValue : uint16_t { kLevelDriver = 0, kLevelDatabase = 1, kLevelTable = 2 };

// The connection state of the run.
struct ConnState {
    std::string driver, database, owner, table;  // the name parts
    std::string joined;                          // the non-empty parts joined by blanks
    uint16_t level = 0;
    ErrCode lastListStatus = 0;
    bool driverNeedsUser = false, driverNeedsPassword = false;
    bool databaseNeedsUser = false, databaseNeedsPassword = false;
    // Set by the Database and Query menu commands: the next connect or
    // creation records itself.
    bool menuAction = false;
    // The current external table (the node the next close or drop works on).
    FarAddr currentTable = 0;
    // The password dialog was cancelled: the next connect step stops
    // quietly instead of trying the driver.
    bool loginCancelled = false;
};
ConnState& Conn();

// The held logins: set by a macro argument, an add-in or the password
// dialog, wiped after each connect attempt.
void ConnLoginSet(int which, const char* text);
const char* ConnLogin(int which);
void ConnLoginsWipe();
constexpr int kLoginDriverUser = 0;
constexpr int kLoginDriverPassword = 1;
constexpr int kLoginDatabaseUser = 2;
constexpr int kLoginDatabasePassword = 3;

// What the connection layer asks of the program above it: the password
// dialog, the title bar, the modal flag and the current file. Empty slots
// do the least: the dialog is cancelled, the title stays.
struct ConnHooks {
    // 0 confirmed, 300 cancelled; user may be null (password alone).
    int (*passwordDialog)(char* password, char* user, int withUser, const char* info) = nullptr;
    void (*titleShow)(const char* text) = nullptr;  // null: restore
    bool (*modal)() = nullptr;
    int16_t (*currentFile)() = nullptr;
};
void ConnHooksSet(const ConnHooks& hooks);
const ConnHooks& ConnHooksGet();

// ---- the steps ----
ErrCode ExtNameSplit(const char* text);
ErrCode ExtDriverManagerReady();
ErrCode ExtDriverInfo();
ErrCode ExtDatabaseInfo();
ErrCode ExtConnectDriver();
ErrCode ExtConnectDatabase();
ErrCode ExtTableExists(int* exists);
ErrCode ExtTableAbsentCheck();
ErrCode ExtTableOpen(const char* rangeName);
ErrCode ExtTableOpenRecorded(const char* rangeName);
void ExtPromptDriverLogin(bool* passwordMissing, bool* userMissing, const char* info);
void ExtPromptDatabaseLogin(bool* passwordMissing, bool* userMissing, const char* info);
// Selects the registry entry of the driver part (level 0) or the database
// part (level 1) as current when it exists; 2 when the part is empty.
ErrCode ExtSelectDriver();
ErrCode ExtSelectDatabase();
ErrCode ExtCheckTablePart();

ErrCode RangeNameTextValid(const char* text);
ErrCode RangeNameCheckNew(const char* text);
void RangeNameFromTable(std::string* out);
std::string ExtNamePrefix();

// Closes a table entry; a database's last table disconnects the database,
// a driver's last database the driver.
void ExtTableClose(TableEntry* t);
void ExtDisconnectDatabase(DatabaseEntry* d);
void ExtDisconnectDriver(DriverEntry* d);
// Releases the range name of an external table (its node), which closes it.
ErrCode ExtTableRelease(FarAddr node);
// A range name of the current file that names an external table: 0 and the
// table made current; 2 for an empty text; 9323 for any other name.
ErrCode RangeNameExtLookup(const char* text);

// The step-wise connect: goes from the first step not done toward the
// target step (0 driver manager, 1 driver, 2 database, 3 table, 4 range
// name), and answers what the next step needs (65 to 68) or the names to
// choose from at the step reached.
struct ConnStepRequest {
    std::string name;                // the ExtTableName so far
    const char* user = nullptr;      // the login for this call only
    const char* password = nullptr;
    std::string range;
    uint16_t target = 0;
    uint16_t reachedValue = 0;
    bool create = false;             // the table must not exist yet
};
// An entry of the lists to choose from: a name and its description.
struct ConnNameEntry {
    std::string name;
    std::string description;
};
struct ConnStepAnswer {
    bool began = false;              // the name split and the manager is there
    uint16_t step = 0;
    bool reached = false;
    bool nameWritten = false;        // name: the settled prefix
    std::string name;
    bool rangeWritten = false;       // range: the proposed range name
    std::string range;
    bool hasList = false;
    std::vector<ConnNameEntry> list;
};
ErrCode ExtConnectSteps(const ConnStepRequest& request, ConnStepAnswer* answer);
// The same for add-ins: the request record at a far address.
ErrCode ExtConnectStepwise(uint32_t requestFar);

// The driver's own message, reported as the rules say: 3 or 11354.
ErrCode ExtDriverMessage(const char* message);
// The report of a driver's error record, with no login in its words.
struct DbmErrorRecord;
void ExtDriverErrorReport(const DbmErrorRecord& record, DriverEntry* driver);

// Ends the pending work of every connected database: mode 0 commits, 1
// rolls back; the first failure is answered, the other databases are
// still ended.
ErrCode DbWorkEnd(int mode);
// A macro run begins and ends. While it runs, what its commands change
// in outside tables waits; at its end the work is committed when the macro
// came to its end, and taken back when it was stopped (an error, a break).
void DbMacroRunStarted();
void DbMacroRunEnded(bool completed);

// Closes every connection (shut-down).
void ExtConnectionsCloseAll();
void ConnReset();

// An add-in's text at a far address, at most 256 bytes, copied before
// anything reads it; false when the address is null or not mapped.
bool ConnAddinText(uint32_t far, std::string* out);
