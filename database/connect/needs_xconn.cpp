// Least forms of the driver layer's entries until the driver layer is in:
// no driver manager is loaded unless a test puts one in place, and the
// slots are called through the object's method table.
#include "database/connect/needs_xconn.h"

namespace {

// Forwards each driver call to a numbered entry in the object's method table and translates driver
// statuses into program errors. The wrappers share one pattern: look up the slot, call it with the
// object first, or answer status 1 when there is nothing to call. The driver manager is a single
// pointer, null until one is set, and the query commands answer with a fixed error.
const DriverManagerApi* g_api = nullptr;

// Gives null for a null object, a null table, a number outside 0 to 63 or an empty slot, so the
// wrappers need just one test. The caller must name the function type that belongs to the slot,
// since the cast checks nothing.
template <typename F>
F Slot(DbDriverObject* o, int n) {
    if (!o || !o->methods || n < 0 || n >= dbslot::kSlots) return nullptr;
    return reinterpret_cast<F>(o->methods[n]);
}

// A slot the driver leaves empty answers as an unsupported call.
constexpr uint16_t kNoSlot = 1;

}  // namespace

// Callers must test for null; the list code then answers kErrCannotLoad.
const DriverManagerApi* DriverManagerGet() { return g_api; }
void* DriverManagerEnvironment() { return nullptr; }
// Only the pointer is kept, so the table must outlive its use here.
void DriverManagerApiSet(const DriverManagerApi* api) { g_api = api; }

// Forms the whole body of a wrapper, return included, and expects the object parameter to be
// called o. At least one argument must follow the slot name.
#define CALL(T, n, ...)                      \
    auto f = Slot<dbslot::T>(o, dbslot::n);  \
    return f ? f(o, __VA_ARGS__) : kNoSlot

uint16_t DbDriverCaps(DbDriverObject* o, uint16_t out[3]) { CALL(Caps, kCaps, out); }
uint16_t DbDriverInfoGet(DbDriverObject* o, DbDriverInfoRecord* out) { CALL(Info, kInfo, out); }
uint16_t DbCatalogueOpen(DbDriverObject* o, uint32_t* cursor) { CALL(CatOpen, kCatOpen, cursor); }
uint16_t DbCatalogueSelect(DbDriverObject* o, uint32_t cursor, const DbNameBlock* name) {
    CALL(CatSelect, kCatSelect, cursor, name);
}
uint16_t DbCatalogueColumnRead(DbDriverObject* o, uint32_t cursor, uint16_t column, DbCatalogueColumn* out) {
    CALL(CatColumn, kCatColumn, cursor, column, out);
}
// The slot takes one more number than the wrapper, always passed as 0.
uint16_t DbCatalogueNext(DbDriverObject* o, uint32_t cursor) { CALL(CatNext, kCatNext, cursor, 0); }
uint16_t DbCatalogueClose(DbDriverObject* o, uint32_t cursor) { CALL(CatClose, kCatClose, cursor); }
// Dropping a table and dropping a view share one function type and differ only in the slot, 16 or
// 17.
uint16_t DbTableDropTable(DbDriverObject* o, const DbNameBlock* name) { CALL(Drop, kDropTable, name); }
uint16_t DbTableDropView(DbDriverObject* o, const DbNameBlock* name) { CALL(Drop, kDropView, name); }
uint16_t DbInfoBufferSet(DbDriverObject* o, uint8_t* buffer) { CALL(Buffer, kBuffer, buffer); }
uint16_t DbTypeCodes(DbDriverObject* o, const char** codes) { CALL(TypeCodes, kTypeCodes, codes); }
uint16_t DbTypeName(DbDriverObject* o, uint8_t code, const char** name) { CALL(TypeName, kTypeName, code, name); }
uint16_t DbOptionChoose(DbDriverObject* o, uint16_t position) { CALL(Option, kOption, position); }
uint16_t DbCommandSend(DbDriverObject* o, const char* text) { CALL(Command, kCommand, text); }
uint16_t DbTableCreateCall(DbDriverObject* o, const DbNameBlock* name, const DbFieldDefinition* fields,
                           uint16_t count, const char* creationText) {
    CALL(Create, kCreate, name, fields, count, creationText);
}

#undef CALL

// The driver and database entries are ignored here; the status alone decides the error.
ErrCode DbStatusToError(uint16_t status, DriverEntry*, DatabaseEntry*) {
    struct Row {
        uint16_t status;
        ErrCode error;
    };
    // Several statuses can share an error: 16, 44 and 79 all give 10243. Those paired with 0 count
    // as success, so a nonzero status does not always mean a failure.
    static constexpr Row kRows[] = {
        {0, 0},        {25, 0},       {26, 0},       {71, 0},       {1, 9373},     {2, 9372},
        {3, 10249},    {4, 10264},    {5, 10250},    {6, 10251},    {10, 9218},    {19, 9218},
        {11, 10253},   {12, 9222},    {13, 10242},   {14, 10265},   {16, 10243},   {44, 10243},
        {79, 10243},   {17, 10272},   {50, 10272},   {18, 10246},   {20, 10263},   {24, 10247},
        {32, 9368},    {33, 9371},    {34, 10258},   {35, 10259},   {94, 10259},   {36, 9259},
        {40, 10245},   {41, 10244},   {42, 10248},   {43, 9260},    {52, 10257},   {66, 10256},
        {67, 9369},    {68, 9370},    {77, 10280},   {80, 10261},   {92, 10262},   {93, 10276},
        {95, 10277},   {96, 10278},   {97, 10279},   {101, 10282},  {102, 10283},
    };
    if (status == 3 || status == 11354) return status;
    for (const Row& r : kRows)
        if (r.status == status) return r.error;
    // A status without a row still becomes an error: 99 gives 10252.
    return 10252;
}

// Enter and leave do nothing here, but callers still pair them around each use of a database
// connection.
int DbDriverCallEnter(DbDriverObject*) { return 1; }
void DbDriverCallLeave(DbDriverObject*) {}

// The query library is not in yet: its commands cannot run.
ErrCode QueryCommandRun(const QueryTableArgs&) { return kErrCannotLoad; }
// The arguments are not looked at, and the error is the same one the list code gives without a
// driver manager.
ErrCode QueryOptionSet(uint16_t, int32_t, int32_t) { return kErrCannotLoad; }
ErrCode QuerySortKey(uint16_t, const char*, int32_t, int32_t) { return kErrCannotLoad; }
ErrCode QueryTableRename(const char*) { return kErrCannotLoad; }
ErrCode QueryExternalRequest(const char*, uint32_t, const ArgSlot*, const ArgSlot*) { return kErrCannotLoad; }
