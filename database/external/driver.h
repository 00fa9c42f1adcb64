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
#include "platform/outside/QZWDBM/dbm_api.h"
#include "database/tables/table.h"

struct CriteriaNode;

// ---- the driver manager ----
// The environment record handed to ordinal 1 and passed on to ordinals 3
// and 7 (94 bytes).
constexpr int kDbmEnvironmentSize = 94;
constexpr int kDbmMessageSize = 237;
// Loads the manager named by resource text 7684 with its 16 ordinals,
// fills the environment record and calls ordinal 1 with the record and a
// 237-byte message buffer: 0, 3 (the manager's message was shown) or 10.
ErrCode DriverManagerLoad();
// Loads it once; 0 when loaded.
ErrCode DriverManagerEnsure();
// Calls ordinal 2 with the environment record and frees the library.
void DriverManagerUnload();
void* DriverManagerEnvironment();

// The manager's entries by ordinal.
struct DriverManagerApi {
    dbmord::DriverListOpen driverListOpen;      // 3
    dbmord::ListNext listNext;                  // 5 and 11
    dbmord::ListClose listClose;                // 6 and 12
    dbmord::DriverConnect driverConnect;        // 7
    dbmord::Disconnect driverDisconnect;        // 8
    dbmord::DatabaseListOpen databaseListOpen;  // 9
    dbmord::DatabaseConnect databaseConnect;    // 13
    dbmord::Disconnect databaseDisconnect;      // 14
};
// The loaded driver manager (loaded on first use; null when it cannot be).
const DriverManagerApi* DriverManagerGet();
// Tests put a driver manager of their own in place (null: the real one).
void DriverManagerApiSet(const DriverManagerApi* api);

// ---- slots of the connections ----
// Each answers the driver status; a slot the object lacks answers 1.
uint16_t DbDriverCaps(DbDriverObject* driver, uint16_t out[3]);             // 11
uint16_t DbDriverInfoGet(DbDriverObject* driver, DbDriverInfoRecord* out);  // 12
uint16_t DbDriverErrorGet(DbDriverObject* driver, DbDriverObject* db, DbmErrorRecord* out);  // 13
uint16_t DbCatalogueOpen(DbDriverObject* db, uint32_t* cursor);  // 0
// 1: selects a table by name, or (null block) steps to the next table of
// the catalogue; raw 43 no such table, 14 no more.
uint16_t DbCatalogueSelect(DbDriverObject* db, uint32_t cursor, const DbNameBlock* name);
uint16_t DbCatalogueNext(DbDriverObject* db, uint32_t cursor);  // 2: the next field row
uint16_t DbCatalogueColumnRead(DbDriverObject* db, uint32_t cursor, uint16_t column, DbCatalogueColumn* out);  // 3
uint16_t DbCatalogueClose(DbDriverObject* db, uint32_t cursor);                                                // 4
uint16_t DbTableDropTable(DbDriverObject* db, const DbNameBlock* name);                                       // 16
uint16_t DbTableDropView(DbDriverObject* db, const DbNameBlock* name);                                        // 17
uint16_t DbInfoBufferSet(DbDriverObject* db, uint8_t* buffer128);                                             // 23
uint16_t DbTypeCodes(DbDriverObject* db, const char** codes);                                                 // 24
uint16_t DbTypeName(DbDriverObject* db, uint8_t code, const char** name);                                     // 25
uint16_t DbTypeConvert(DbDriverObject* db, uint8_t code, uint8_t* out);                                       // 26
uint16_t DbOptionChoose(DbDriverObject* db, uint16_t position);                                               // 27
uint16_t DbCommandSend(DbDriverObject* db, const char* text);                                                 // 62
uint16_t DbTableCreateCall(DbDriverObject* db, const DbNameBlock* name, const DbFieldDefinition* fields,
                           uint16_t count, const char* creationText);                                        // 63
uint16_t DbDatabaseBackup(DbDriverObject* db, const char* dosPath);                                           // 57
uint16_t DbWorkCommit(DbDriverObject* db, bool rollback);                                                     // 54, 55
// The native statements of slots 29, 30, 58 and 59.
uint16_t DbNativePrepare(DbDriverObject* db, const char* text, uint32_t* prepared, uint32_t* rowsFlag);
uint16_t DbNativeOpen(DbDriverObject* db, uint32_t prepared, uint32_t* cursor);
uint16_t DbNativeExecute(DbDriverObject* db, uint32_t prepared);
uint16_t DbNativeRelease(DbDriverObject* db, uint32_t prepared);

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
// Whether the program-wide modal flag is set (installed at start-up; none:
// never).
void DbSetModalQuery(bool (*modal)());

// Registers the program's callback around each use of a database
// connection (answers 1) and withdraws it.
int DbDriverCallEnter(DbDriverObject* connection);
void DbDriverCallLeave(DbDriverObject* connection);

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
