// The database driver manager QZWDBM and the objects its drivers hand out.
// The program binds the manager by ordinals 1 to 16; a driver connection
// and a database connection are objects whose first pointer leads to a
// method table numbered by slot. Every call passes the object, then the
// slot's arguments (dbslot below), and answers a 16-bit driver status (0
// success). Records the two sides hand each other are the structs below;
// both sides are built from this header.
//
// Manager ordinals (arguments after the ordinal's own words):
//   1 init(environment record, message buffer, u16 size)
//   2 end(environment record)
//   3 open driver list(0, name or null, out list, environment record)
//   5 next driver entry(list): the entry is read through the list
//   6 close driver list(list)
//   7 connect driver(0, name, user id, password, u16 mode, out driver
//     connection, message buffer, u16 size, environment record)
//   8 disconnect driver(driver connection)
//   9 open database list(driver connection, 0, name or null, out list)
//  11 next database entry(list)   12 close database list(list)
//  13 connect database(driver connection, 0, name, user id, password,
//     u16 mode, out database connection)
//  14 disconnect database(database connection)
//   4, 10, 15, 16 answer status 12 (not supported).
#pragma once

#include <cstdint>
#include <initializer_list>

// ---- calling convention ----
// A driver object: its first member leads to the method table, entry
// points numbered by slot, each called with the object first and then the
// slot's arguments (the typedefs in dbslot below); every call answers a
// 16-bit driver status.
struct DbDriverObject {
    void* const* methods;
};
constexpr int kDbmOrdinals = 16;

template <typename F>
inline F DbSlot(DbDriverObject* o, int n, int count) {
    if (o == nullptr || o->methods == nullptr || n < 0 || n >= count) return nullptr;
    return reinterpret_cast<F>(o->methods[n]);
}

// ---- driver statuses the program's table knows ----
constexpr uint16_t kDrvOk = 0;
constexpr uint16_t kDrvNotCapable = 1;
constexpr uint16_t kDrvBadArgument = 2;
constexpr uint16_t kDrvNoMemory = 10;
constexpr uint16_t kDrvNoSuchDriver = 12;   // also: the slot is not supported
constexpr uint16_t kDrvNoMoreRows = 14;
constexpr uint16_t kDrvLoginFailed = 33;
constexpr uint16_t kDrvNoSuchDatabase = 36;
constexpr uint16_t kDrvTableExists = 41;
constexpr uint16_t kDrvNoSuchTable = 43;
constexpr uint16_t kDrvStatementFailed = 52;
constexpr uint16_t kDrvValueRefused = 66;
constexpr uint16_t kDrvNotSameTable = 80;
constexpr uint16_t kDrvFailed = 103;        // anything else; the error record tells

// ---- slots of a driver connection ----
constexpr int kDrvSlotCaps = 11;       // out u16[3]: the third nonzero when usable
constexpr int kDrvSlotInfo = 12;       // DbDriverInfoRecord* to fill
constexpr int kDrvSlotError = 13;      // database connection or null, DbmErrorRecord*
constexpr int kDrvSlots = 14;

// ---- slots of a database connection ----
constexpr int kDbSlotCatalogOpen = 0;     // out u32 cursor
constexpr int kDbSlotCatalogSelect = 1;   // u32 cursor, name block (null: next table row)
constexpr int kDbSlotCatalogNext = 2;     // u32 cursor, 0: next field row
constexpr int kDbSlotCatalogRead = 3;     // u32 cursor, u16 column, DbmColumn*
constexpr int kDbSlotCatalogClose = 4;    // u32 cursor
constexpr int kDbSlotDropTable = 16;      // name block
constexpr int kDbSlotDropView = 17;       // name block
constexpr int kDbSlotInfoBuffer = 23;     // uint8_t[128] the connection fills and keeps
constexpr int kDbSlotTypeCodes = 24;      // out const char*: one character per type code
constexpr int kDbSlotTypeName = 25;       // u8 type code, out const char*
constexpr int kDbSlotTypeConvert = 26;    // u8 foreign code, out u8 own code
constexpr int kDbSlotOption = 27;         // u16 option position
constexpr int kDbSlotQueryOpen = 28;      // DbmParamBlock*, 0, 0, position array, out u32 cursor
constexpr int kDbSlotPrepare = 29;        // text, out u32 prepared, 0, out u32 rows flag
constexpr int kDbSlotPreparedOpen = 30;   // u32 prepared, out u32 cursor
constexpr int kDbSlotDescribe = 31;       // u32 cursor, select, position, DbmRowDescriptor*, tables, types
constexpr int kDbSlotPassBegin = 33;      // u32 cursor
constexpr int kDbSlotFetch = 34;          // u32 cursor, DbmRowDescriptor*
constexpr int kDbSlotPassEnd = 35;        // u32 cursor
constexpr int kDbSlotQueryClose = 36;     // u32 cursor, DbmRowDescriptor*
constexpr int kDbSlotQueryRelease = 37;   // u32 cursor
constexpr int kDbSlotDeleteCurrent = 46;  // name block, u32 cursor
constexpr int kDbSlotDeleteMatching = 47; // name block, DbmParamBlock* (its nodes and select array)
constexpr int kDbSlotWriteCurrent = 48;   // name block, u32 cursor, descriptors, index, values
constexpr int kDbSlotAppend = 51;         // name block, descriptors, index, values
constexpr int kDbSlotWriteModeOff = 52;
constexpr int kDbSlotWriteModeOn = 53;
constexpr int kDbSlotCommit = 54;
constexpr int kDbSlotRollback = 55;
constexpr int kDbSlotCreateTable = 63;    // name block, DbFieldDefinition*, u16 count, creation text
constexpr int kDbSlotBackup = 57;         // DOS path of the copy to write
constexpr int kDbSlotExecute = 58;        // u32 prepared
constexpr int kDbSlotPreparedRelease = 59;// u32 prepared
constexpr int kDbSlotCommand = 62;        // text: one statement as the server's client runs it
constexpr int kDbSlots = 64;

// ---- records ----
// Owner (or null), table, entry name (or null).
struct DbNameBlock {
    const char* owner = nullptr;
    const char* table = nullptr;
    const char* name = nullptr;
};

// One entry of a driver or database list.
constexpr uint16_t kDbmStateUnavailable = 0x4000;
constexpr uint16_t kDbmNeedsPassword = 0x4000;
constexpr uint16_t kDbmNeedsUserId = 0x8000;
constexpr uint16_t kDbmModeRead = 0x10;
struct DmListEntry {
    uint16_t state = 0;
    uint16_t flags = 0;
    const char* name = nullptr;
    const char* description = nullptr;
};
// A list handle points at its current entry.
struct DbmList {
    DmListEntry current;
};

// Filled by driver connection slot 12.
struct DbDriverInfoRecord {
    uint16_t charset = 0;
    const char* shortText = nullptr;
    uint16_t optionCount = 0;
    const char* const* options = nullptr;
};

// A catalogue column read by slot 3: a text, a number or a word.
struct DbCatalogueColumn {
    int16_t indicator = -1;  // negative: no value
    const char* text = nullptr;
    long double number = 0;
    uint16_t word = 0;
};

// Extended error information (slot 13): the native error number and the
// driver's message (owned by the driver connection until its next call).
struct DbmErrorRecord {
    uint32_t nativeError = 0;
    const char* message = nullptr;
};

// Driver types of column values.
constexpr uint8_t kDbmBool = 1;
constexpr uint8_t kDbmReal = 2;
constexpr uint8_t kDbmString = 17;
constexpr uint8_t kDbmBinary = 33;
constexpr uint8_t kDbmDate = 65;
constexpr uint8_t kDbmDateTime = 66;
constexpr uint8_t kDbmTime = 67;
// Indicators: 0 a value, -2 blank, another negative NULL (NA), positive ERR.
constexpr int16_t kDbmBlank = -2;
constexpr int16_t kDbmNull = -1;

struct DbmColumn {
    bool boolean = false;
    double real = 0;          // dates: day numbers of the program's calendar
    const char* text = nullptr;  // valid until the next fetch
    uint32_t length = 0;
    int16_t indicator = kDbmNull;
    uint8_t type = 0;
};

// The driver fills the descriptor at slot 31 with one column per selected
// field and keeps it up to date at every fetch.
struct DbmRowDescriptor {
    DbmColumn* columns = nullptr;
    uint16_t count = 0;
};

// One selected field: its table's index in the table array and its name.
struct DbmSelect {
    uint16_t table = 0;
    uint16_t one = 1;
    const char* field = nullptr;
};

// A node of a pushed-down expression (the criteria pushdown's format).
constexpr uint16_t kExprOperator = 1;
constexpr uint16_t kExprField = 2;
constexpr uint16_t kExprConstant = 3;
constexpr uint16_t kExprNone = 0xFFFF;
struct DbmExprNode {
    uint16_t code = 0;   // operator code; a field's position in the select array
    uint16_t link[3] = {kExprNone, kExprNone, kExprNone};
    uint8_t type = 0;    // constants: kDbmReal, kDbmString, kDbmDate
    uint8_t isNull = 0;
    uint16_t cls = 0;
    double real = 0;
    const char* text = nullptr;  // owned by the node array's maker
    uint32_t length = 0;
};

// Operator codes of expression nodes.
constexpr uint16_t kExprAnd = 1;
constexpr uint16_t kExprOr = 2;
constexpr uint16_t kExprNot = 3;
constexpr uint16_t kExprEq = 4;
constexpr uint16_t kExprNe = 5;
constexpr uint16_t kExprLt = 6;
constexpr uint16_t kExprGt = 7;
constexpr uint16_t kExprLe = 8;
constexpr uint16_t kExprGe = 9;
constexpr uint16_t kExprLike = 14;
constexpr uint16_t kExprAdd = 19;
constexpr uint16_t kExprSub = 20;
constexpr uint16_t kExprMul = 21;
constexpr uint16_t kExprDiv = 22;
constexpr uint16_t kExprNeg = 24;

// The parameter block of a query cursor (slot 28) and a bulk delete
// (slot 47). The last node is the root of the expression.
struct DbmParamBlock {
    DbNameBlock* tables = nullptr;
    DbmSelect* select = nullptr;
    DbmExprNode* nodes = nullptr;
    uint16_t nodeCount = 0;
    uint16_t* positions = nullptr;  // count, then 0 .. count - 1
    uint16_t tableCount = 0;
    uint16_t selectCount = 0;
    uint16_t option = 0;
};

// A value written back (slots 48 and 51).
struct DbmValue {
    uint8_t type = 0;
    uint8_t isNull = 0;
    double real = 0;
    const char* text = nullptr;
    uint32_t length = 0;
};

// A field of a table to create (slot 63).
struct DbFieldDefinition {
    const char* name = nullptr;
    const char* extra = nullptr;       // column 6
    const char* property9 = nullptr;   // column 5
    const char* property10 = nullptr;  // column 4: a description, kept as data
    uint16_t width = 0;
    uint16_t decimals = 0;
    uint8_t type = 0;
};

// ---- the information buffer (128 bytes, little-endian words) ----
constexpr int kDbInfoSize = 128;
inline uint16_t DbInfoWord(const uint8_t* info, int offset) {
    return static_cast<uint16_t>(info[offset] | (info[offset + 1] << 8));
}
inline void DbInfoPut(uint8_t* info, int offset, uint16_t v) {
    info[offset] = static_cast<uint8_t>(v);
    info[offset + 1] = static_cast<uint8_t>(v >> 8);
}
// Words of the buffer beyond the capability words the program reads for
// tables and pushdown: the entry flags (0x0100: a table's name block
// carries its entry name) and the table-creation capabilities.
constexpr int kDbInfoEntryFlags = 22;
constexpr int kDbInfoCreateCaps = 30;
constexpr uint16_t kDbCanCreate = 0x8000;
constexpr uint16_t kDbCanDropView = 0x4000;
constexpr uint16_t kDbCanDropTable = 0x2000;

// Catalogue columns (slot 3): a table row (after slot 1 with a null name):
// 1 table, 2 description, 7 owner; a selected table (slot 1 with a name):
// 2 description, 12 kind (1 table, 2 view); a field row (slot 2): 8 name,
// 4 type code, 5 width, 11 decimals, 9 and 10 the field's texts.

// ---- the shapes of the slots ----
struct DbmRowDescriptor;
namespace dbslot {
using Caps = uint16_t (*)(DbDriverObject*, uint16_t*);
using Info = uint16_t (*)(DbDriverObject*, DbDriverInfoRecord*);
using Error = uint16_t (*)(DbDriverObject*, DbDriverObject*, DbmErrorRecord*);
using CatOpen = uint16_t (*)(DbDriverObject*, uint32_t*);
using CatSelect = uint16_t (*)(DbDriverObject*, uint32_t, const DbNameBlock*);
using CatNext = uint16_t (*)(DbDriverObject*, uint32_t, uint32_t);
using CatColumn = uint16_t (*)(DbDriverObject*, uint32_t, uint16_t, DbCatalogueColumn*);
using CatClose = uint16_t (*)(DbDriverObject*, uint32_t);
using Drop = uint16_t (*)(DbDriverObject*, const DbNameBlock*);
using Buffer = uint16_t (*)(DbDriverObject*, uint8_t*);
using TypeCodes = uint16_t (*)(DbDriverObject*, const char**);
using TypeName = uint16_t (*)(DbDriverObject*, uint8_t, const char**);
using TypeConvert = uint16_t (*)(DbDriverObject*, uint8_t, uint8_t*);
using Option = uint16_t (*)(DbDriverObject*, uint16_t);
using QueryOpen = uint16_t (*)(DbDriverObject*, const DbmParamBlock*, uint32_t, uint32_t, const uint16_t*, uint32_t*);
using Prepare = uint16_t (*)(DbDriverObject*, const char*, uint32_t*, uint32_t, uint32_t*, uint32_t);
using PreparedOpen = uint16_t (*)(DbDriverObject*, uint32_t, uint32_t*);
using Describe = uint16_t (*)(DbDriverObject*, uint32_t, const DbmSelect*, const uint16_t*, DbmRowDescriptor*,
                              const DbNameBlock*, const uint8_t*);
using Cursor = uint16_t (*)(DbDriverObject*, uint32_t);
using Fetch = uint16_t (*)(DbDriverObject*, uint32_t, DbmRowDescriptor*);
using DeleteCurrent = uint16_t (*)(DbDriverObject*, const DbNameBlock*, uint32_t);
using DeleteMatching = uint16_t (*)(DbDriverObject*, const DbNameBlock*, const DbmParamBlock*);
using WriteCurrent = uint16_t (*)(DbDriverObject*, const DbNameBlock*, uint32_t, const DbmSelect*, const uint16_t*,
                                  const DbmValue*);
using Append = uint16_t (*)(DbDriverObject*, const DbNameBlock*, const DbmSelect*, const uint16_t*, const DbmValue*);
using Mode = uint16_t (*)(DbDriverObject*, const DbNameBlock*);
using Plain = uint16_t (*)(DbDriverObject*);
using Text = uint16_t (*)(DbDriverObject*, const char*);
using Command = Text;
using Create = uint16_t (*)(DbDriverObject*, const DbNameBlock*, const DbFieldDefinition*, uint16_t, const char*);
constexpr int kCaps = kDrvSlotCaps, kInfo = kDrvSlotInfo;
constexpr int kCatOpen = 0, kCatSelect = 1, kCatColumn = 3, kCatClose = 4, kDropTable = 16, kDropView = 17;
constexpr int kBuffer = 23, kTypeCodes = 24, kTypeName = 25, kOption = 27, kCommand = 62, kCreate = 63;
constexpr int kSlots = kDbSlots;
}  // namespace dbslot

// ---- the manager's ordinals ----
namespace dbmord {
using Init = uint16_t (*)(void* environment, char* message, uint16_t size);
using End = uint16_t (*)(void* environment);
using DriverListOpen = uint16_t (*)(uint32_t zero, const char* name, void** list, void* environment);
// 5 and 11: the next entry, copied out when `out` is given and kept in the
// list's current entry; status 14 at the end.
using ListNext = uint16_t (*)(void* list, DmListEntry* out);
using ListClose = uint16_t (*)(void* list);
using DriverConnect = uint16_t (*)(uint32_t zero, const char* driver, const char* user, const char* password,
                                   uint16_t mode, DbDriverObject** out, char* message, uint16_t messageSize,
                                   void* environment);
using Disconnect = uint16_t (*)(DbDriverObject* object);
using DatabaseListOpen = uint16_t (*)(DbDriverObject* driver, uint32_t zero, const char* name, void** list);
using DatabaseConnect = uint16_t (*)(DbDriverObject* driver, uint32_t zero, const char* database, const char* user,
                                     const char* password, uint16_t mode, DbDriverObject** out);
using Reserved = uint16_t (*)();
}  // namespace dbmord
