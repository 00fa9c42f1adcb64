// External tables: tables whose records live in an outside database that a
// driver of the driver manager serves. The external table class puts them
// behind the same table and cursor methods as sheet tables: a cursor opens
// a query at the driver, hands it what of the criteria the driver can
// evaluate, fetches rows into field values, writes a current row back by
// its identity and ends transactions. Every driver status reaches the
// program through one table (DbStatusToError).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"
#include "database/external/entries.h"
#include "database/tables/table.h"

struct CriteriaNode;

// ---- the driver manager ----
// The environment record handed to ordinal 1 and passed on to ordinals 3
// and 7 (94 bytes).
constexpr int kDbmEnvironmentSize = 94;
constexpr int kDbmMessageSize = 237;
// Loads the manager named by resource text 7684 with its 16 ordinals,
// fills the environment record and calls ordinal 1: 0, 3 (the manager's
// message was shown) or 10.
ErrCode DriverManagerLoad();
// Loads it once; 0 when loaded.
ErrCode DriverManagerEnsure();
// Calls ordinal 2 with the environment record and frees the library.
void DriverManagerUnload();
// Ordinal n (1-16) of the loaded manager, null when none.
DbmOrdinal DriverManagerOrdinal(int n);
uint8_t* DriverManagerEnvironment();
// Calls ordinal n with its words; status 12 when the manager is not loaded.
uint16_t DbmCall(int n, std::initializer_list<DbmWord> args);

// ---- statuses ----
// The program error for a driver status; the entries may be null. With a
// driver entry, a failure's extended error record is asked for and its
// message, when there is one, becomes the report (3, or 11354 while a modal
// dialog is open).
ErrCode DbStatusToError(uint16_t status, DriverEntry* driver, DatabaseEntry* database);
// The table lookup alone (no driver asked).
ErrCode DbStatusLookup(uint16_t status);
// The current driver error number and message of the last mapped failure.
uint32_t DbDriverErrorNumber();
const std::string& DbDriverErrorMessage();
// The driver error report (the connection layer shows it); installed by
// the connection layer, null: nothing is shown.
using DbDriverErrorReportFn = void (*)(const DbmErrorRecord& record, DriverEntry* driver);
void DbSetDriverErrorReport(DbDriverErrorReportFn fn);

// Registers the program's callback around each use of a database
// connection (answers 1) and withdraws it.
int DbDriverCallEnter(void* connection);
void DbDriverCallLeave(void* connection);

// ---- tables ----
extern const TableClass kDbExtTableClass;
bool TableIsExternal(const TableObject* t);
// An external table object for a table entry (its database connection
// from the entry's database); null and no error when it cannot be made.
struct DbPool;
TableObject* DbExtTableObjectNew(DbPool* pool, TableEntry* entry);
TableEntry* DbExtTableEntry(const TableObject* t);

// True when the table filters at the driver (TabCaps 0x1000) and the
// driver can evaluate the whole tree.
bool DbCanPushCriteria(const TableObject* table, const CriteriaNode* tree);
// Ends work on a database connection: flag 0 commits, else rolls back
// (only when the driver supports transactions); the pending-work word is
// cleared on success.
ErrCode DbExtCommit(DatabaseEntry* database, int flag);
// After a change: a failure rolls back and is returned; success while a
// macro runs only marks pending work; otherwise commits.
ErrCode DbExtAfterChange(ErrCode status, DatabaseEntry* database);
// The table's field-name list, built once from the catalogue.
ErrCode DbExtNameList(TableObject* table);
void DbExtNameListFree(TableEntry* entry);
// "driver database [owner] table [description]", at most 79 characters.
std::string DbExtDescribe(const TableEntry* entry);
// TabCaps of a table entry's database.
uint16_t DbExtCaps(const DatabaseEntry* database);

// The running query operation kind (set by the query engine around an
// operation) and whether a macro is running (commits wait for its end).
void DbExtSetOperationKind(int kind);
void DbExtSetMacroRunning(bool running);
