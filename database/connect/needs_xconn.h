// What the connection layer calls of the driver layer until the driver
// layer's own header is in: the driver manager's entries by ordinal, the
// method slots of driver and database connections it uses, the status
// mapping and the callback bracket around a database connection.
//
// A driver object's first member leads to its method table, an array of
// entry points numbered by slot; every call passes the object first and
// answers a 16-bit driver status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"

struct DriverEntry;
struct DatabaseEntry;

struct DbDriverObject {
    void* const* methods;
};

// A driver-manager list entry (drivers, or the databases of a driver).
struct DmListEntry {
    uint16_t state = 0;  // 0x4000: not available
    uint16_t flags = 0;  // 0x4000 password needed, 0x8000 user id needed; access mode bits 0x10-0x80
    const char* name = nullptr;
    const char* description = nullptr;
};

// The driver manager's entries by ordinal.
struct DriverManagerApi {
    // 3: the list of drivers (null name) or of the named driver.
    uint16_t (*driverListOpen)(uint32_t zero, const char* name, void** list, void* env);
    // 5 and 11: the next entry; driver status 14 at the end.
    uint16_t (*listNext)(void* list, DmListEntry* out);
    // 6 and 12.
    uint16_t (*listClose)(void* list);
    // 7: connects a driver; a message may be left in the buffer.
    uint16_t (*driverConnect)(uint32_t zero, const char* driver, const char* user, const char* password,
                              uint16_t mode, DbDriverObject** out, char* message, uint16_t messageSize, void* env);
    // 8.
    uint16_t (*driverDisconnect)(DbDriverObject* driver);
    // 9: the databases of a driver (null name: all).
    uint16_t (*databaseListOpen)(DbDriverObject* driver, uint32_t zero, const char* name, void** list);
    // 13.
    uint16_t (*databaseConnect)(DbDriverObject* driver, uint32_t zero, const char* database, const char* user,
                                const char* password, uint16_t mode, DbDriverObject** out);
    // 14.
    uint16_t (*databaseDisconnect)(DbDriverObject* database);
};

// The loaded driver manager (null when it cannot be loaded) and its
// environment record.
const DriverManagerApi* DriverManagerGet();
void* DriverManagerEnvironment();
// Tests put a driver manager of their own in place (null: the real one).
void DriverManagerApiSet(const DriverManagerApi* api);

// A catalogue column read by slot 3: a far text, a number or a word.
struct DbCatalogueColumn {
    int16_t indicator = -1;  // negative: no value
    const char* text = nullptr;
    long double number = 0;
    uint16_t word = 0;
};

// The information record of a driver connection (slot 12).
struct DbDriverInfoRecord {
    uint16_t charset = 0;
    const char* shortText = nullptr;
    uint16_t optionCount = 0;
    const char* const* options = nullptr;
};

// One field definition handed to the table-creation method.
struct DbFieldDefinition {
    const char* name = nullptr;
    const char* extra = nullptr;      // column 6
    const char* property9 = nullptr;  // column 5
    const char* property10 = nullptr; // column 4
    uint16_t width = 0;
    uint16_t decimals = 0;
    uint8_t type = 0;
};

// The table name block {owner or null, table, name or null}.
struct DbNameBlock {
    const char* owner = nullptr;
    const char* table = nullptr;
    const char* name = nullptr;
};

// Driver connection slots.
uint16_t DbDriverCaps(DbDriverObject* driver, uint16_t out[3]);            // 11
uint16_t DbDriverInfoGet(DbDriverObject* driver, DbDriverInfoRecord* out); // 12
// Database connection slots.
uint16_t DbCatalogueOpen(DbDriverObject* db, uint32_t* cursor);                                   // 0
// 1: selects a table by name, or (null block) steps to the next table of the
// catalogue; raw 43 no such table, 14 no more.
uint16_t DbCatalogueSelect(DbDriverObject* db, uint32_t cursor, const DbNameBlock* name);
uint16_t DbCatalogueNext(DbDriverObject* db, uint32_t cursor);  // 2: the next field row
uint16_t DbCatalogueColumnRead(DbDriverObject* db, uint32_t cursor, uint16_t column, DbCatalogueColumn* out); // 3
uint16_t DbCatalogueClose(DbDriverObject* db, uint32_t cursor);                                    // 4
uint16_t DbTableDropTable(DbDriverObject* db, const DbNameBlock* name);                           // 16
uint16_t DbTableDropView(DbDriverObject* db, const DbNameBlock* name);                            // 17
uint16_t DbInfoBufferSet(DbDriverObject* db, uint8_t* buffer128);                                 // 23
uint16_t DbTypeCodes(DbDriverObject* db, const char** codes);                                     // 24
uint16_t DbTypeName(DbDriverObject* db, uint8_t code, const char** name);                         // 25
uint16_t DbOptionChoose(DbDriverObject* db, uint16_t position);                                   // 27
uint16_t DbCommandSend(DbDriverObject* db, const char* text);                                     // 62
uint16_t DbTableCreateCall(DbDriverObject* db, const DbNameBlock* name, const DbFieldDefinition* fields,
                           uint16_t count, const char* creationText);

// The program error of a driver status (entries may be null).
ErrCode DbStatusToError(uint16_t status, DriverEntry* driver, DatabaseEntry* database);
// The callback bracket around a use of a database connection.
int DbDriverCallEnter(DbDriverObject* db);
void DbDriverCallLeave(DbDriverObject* db);

// The shapes of the slots above, for drivers built against them.
namespace dbslot {
using Caps = uint16_t (*)(DbDriverObject*, uint16_t*);
using Info = uint16_t (*)(DbDriverObject*, DbDriverInfoRecord*);
using CatOpen = uint16_t (*)(DbDriverObject*, uint32_t*);
using CatSelect = uint16_t (*)(DbDriverObject*, uint32_t, const DbNameBlock*);
using CatNext = uint16_t (*)(DbDriverObject*, uint32_t, uint32_t);
using CatColumn = uint16_t (*)(DbDriverObject*, uint32_t, uint16_t, DbCatalogueColumn*);
using CatClose = uint16_t (*)(DbDriverObject*, uint32_t);
using Drop = uint16_t (*)(DbDriverObject*, const DbNameBlock*);
using Buffer = uint16_t (*)(DbDriverObject*, uint8_t*);
using TypeCodes = uint16_t (*)(DbDriverObject*, const char**);
using TypeName = uint16_t (*)(DbDriverObject*, uint8_t, const char**);
using Option = uint16_t (*)(DbDriverObject*, uint16_t);
using Command = uint16_t (*)(DbDriverObject*, const char*);
using Create = uint16_t (*)(DbDriverObject*, const DbNameBlock*, const DbFieldDefinition*, uint16_t, const char*);
constexpr int kCaps = 11, kInfo = 12;
constexpr int kCatOpen = 0, kCatSelect = 1, kCatNext = 2, kCatColumn = 3, kCatClose = 4, kDropTable = 16, kDropView = 17;
constexpr int kBuffer = 23, kTypeCodes = 24, kTypeName = 25, kOption = 27, kCommand = 62, kCreate = 63;
constexpr int kSlots = 64;
}  // namespace dbslot

// ---- the query-table commands and the external request ----
struct ArgSlot;
struct QueryTableArgs {
    uint16_t command = 0;
    const ArgSlot* first = nullptr;   // the table (a range or a reference)
    const ArgSlot* second = nullptr;  // the range
    const ArgSlot* criteriaRange = nullptr;
    std::string criteria;
    std::vector<std::string> fields;
    int32_t limit = 0;
    std::string name;
};
ErrCode QueryCommandRun(const QueryTableArgs& a);
ErrCode QueryOptionSet(uint16_t option, int32_t value, int32_t number);
ErrCode QuerySortKey(uint16_t command, const char* field, int32_t ascending, int32_t position);
// Renames the current query table (query library ordinal 27).
ErrCode QueryTableRename(const char* name);
// Runs a request with the user's own text against an external table.
ErrCode QueryExternalRequest(const char* text, uint32_t tableNode, const ArgSlot* a2, const ArgSlot* a3);
