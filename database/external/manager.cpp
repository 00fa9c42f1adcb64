// The driver manager is loaded once, on first use, from the program
// directory under the name resource text 7684 gives; its environment record
// lives as long as the library. The connections' slots are called through
// their method tables, each with its own argument list.
#include <cstring>
#include <string>

#include "core/app/errors.h"
#include "core/app/restext.h"
#include "database/external/driver.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/win.h"

namespace {

// Loads the driver manager library on demand, resolves its entries by ordinal, and hands callers
// either that table or one set in its place. One static record holds the handle, the entries, the
// environment and the override; a load marks it loaded only as its last step, and a failed start
// or an unload resets it. The Db functions do not touch that record: they look up a slot in the
// object they are given and pass their arguments on, returning the slot's own answer.
constexpr ResTextId kTextManagerName = 7684;
constexpr ErrCode kErrShown = 3;
constexpr ErrCode kErrNoManager = 10;
// What a slot the object lacks answers.
constexpr uint16_t kNoSlot = 1;

struct ManagerState {
    HINSTANCE library = 0;
    // Indexed directly by ordinal, so element 0 stays null and the array has one element more than
    // the highest ordinal.
    void* ordinals[kDbmOrdinals + 1] = {};
    uint8_t environment[kDbmEnvironmentSize] = {};
    DriverManagerApi api{};
    bool loaded = false;
    // Borrowed, not owned: the caller's table must outlive its use here. While it is set,
    // DriverManagerGet neither loads the library nor returns api.
    const DriverManagerApi* override = nullptr;
};

ManagerState& M() {
    static ManagerState m;
    return m;
}

// Writes the low byte first whatever the host's byte order: 0x00040044 is stored as 44 00 04 00.
void PutU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The cast is unchecked, so F must be the signature that belongs to ordinal n. The result is null
// if the library did not export it.
template <typename F>
F Ordinal(int n) {
    return reinterpret_cast<F>(M().ordinals[n]);
}

}  // namespace

ErrCode DriverManagerLoad() {
    ManagerState& m = M();
    if (m.loaded) return kErrOk;
    char name[80] = {};
    ResTextCopy(kTextManagerName, name, sizeof name);
    if (name[0] == 0) return kErrNoManager;
    std::string path = std::string(KrnProgramDir()) + "/" + name;
    m.library = LoadLibrary(path.c_str());
    // LoadLibrary reports failure here as a value below 32, not just as 0. Such a value is an
    // error code and must not reach FreeLibrary, so the handle is cleared.
    if (m.library < 32) {
        m.library = 0;
        return kErrNoManager;
    }
    for (int n = 1; n <= kDbmOrdinals; ++n)
        m.ordinals[n] = reinterpret_cast<void*>(GetProcAddress(m.library, MAKEINTRESOURCE(n)));
    // Ordinals 4 and 10 are left out, so their entries may be null after a successful load. 11 and
    // 12 must be present although no api field is filled from them.
    for (int n : {1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14}) {
        if (m.ordinals[n] == nullptr) {
            FreeLibrary(m.library);
            m = ManagerState{};
            return kErrNoManager;
        }
    }
    // The record's fixed words: its tag, the version word and the magic the
    // manager checks.
    std::memset(m.environment, 0, sizeof m.environment);
    PutU32(m.environment + 0, 0x00040044);
    m.environment[8] = 8;
    PutU32(m.environment + 68, 0xDEEDAB11);
    m.environment[72] = 2;
    char message[kDbmMessageSize] = {};
    // Anything but 0 means the start failed. The buffer was zeroed beforehand, so if no text was
    // written it reads as empty and the plain kErrNoManager is returned.
    if (Ordinal<dbmord::Init>(1)(m.environment, message, kDbmMessageSize) != 0) {
        // Ends the text even if the buffer was filled to its last byte, since strlen below relies
        // on a terminator.
        message[kDbmMessageSize - 1] = 0;
        FreeLibrary(m.library);
        // The message is a local array, so it survives this reset and can still be reported.
        m = ManagerState{};
        if (message[0] != 0) {
            ErrReportText(kErrShown, message, static_cast<uint16_t>(std::strlen(message)));
            return kErrShown;
        }
        return kErrNoManager;
    }
    m.api.driverListOpen = Ordinal<dbmord::DriverListOpen>(3);
    m.api.listNext = Ordinal<dbmord::ListNext>(5);
    m.api.listClose = Ordinal<dbmord::ListClose>(6);
    m.api.driverConnect = Ordinal<dbmord::DriverConnect>(7);
    m.api.driverDisconnect = Ordinal<dbmord::Disconnect>(8);
    m.api.databaseListOpen = Ordinal<dbmord::DatabaseListOpen>(9);
    m.api.databaseConnect = Ordinal<dbmord::DatabaseConnect>(13);
    m.api.databaseDisconnect = Ordinal<dbmord::Disconnect>(14);
    m.loaded = true;
    return kErrOk;
}

// A failed load leaves loaded false, so the next call tries the whole load again.
ErrCode DriverManagerEnsure() { return M().override || M().loaded ? kErrOk : DriverManagerLoad(); }

void DriverManagerUnload() {
    ManagerState& m = M();
    if (!m.loaded) return;
    // Must run before FreeLibrary, because the code it calls lives in the library, and before the
    // reset, because it is given the live environment.
    Ordinal<dbmord::End>(2)(m.environment);
    FreeLibrary(m.library);
    // The reset would clear the override too, so it is carried across; only the loaded library's
    // state is dropped.
    const DriverManagerApi* keep = m.override;
    m = ManagerState{};
    m.override = keep;
}

// The address stays the same across loads and unloads, as the record is reset in place. The bytes
// are all zero until a load fills them.
void* DriverManagerEnvironment() { return M().environment; }

const DriverManagerApi* DriverManagerGet() {
    if (M().override) return M().override;
    return DriverManagerEnsure() == kErrOk ? &M().api : nullptr;
}

// Passing null goes back to the real manager, which the next DriverManagerGet loads if needed.
void DriverManagerApiSet(const DriverManagerApi* api) { M().override = api; }

// ---- slots ----

#define DB_SLOT(T, n, o, ...)                               \
    auto f = DbSlot<dbslot::T>(o, n, dbslot::kSlots);       \
    return f ? f(o, __VA_ARGS__) : kNoSlot
// Separate from DB_SLOT because an empty argument list there would leave a stray comma after o.
// Both macros declare f and return, so each use needs its own braces.
#define DB_SLOT0(T, n, o)                                   \
    auto f = DbSlot<dbslot::T>(o, n, dbslot::kSlots);       \
    return f ? f(o) : kNoSlot

uint16_t DbDriverCaps(DbDriverObject* o, uint16_t out[3]) { DB_SLOT(Caps, kDrvSlotCaps, o, out); }
uint16_t DbDriverInfoGet(DbDriverObject* o, DbDriverInfoRecord* out) { DB_SLOT(Info, kDrvSlotInfo, o, out); }
uint16_t DbDriverErrorGet(DbDriverObject* o, DbDriverObject* db, DbmErrorRecord* out) {
    DB_SLOT(Error, kDrvSlotError, o, db, out);
}
uint16_t DbCatalogueOpen(DbDriverObject* o, uint32_t* cursor) { DB_SLOT(CatOpen, kDbSlotCatalogOpen, o, cursor); }
uint16_t DbCatalogueSelect(DbDriverObject* o, uint32_t cursor, const DbNameBlock* name) {
    DB_SLOT(CatSelect, kDbSlotCatalogSelect, o, cursor, name);
}
// The slot takes one more argument than this function offers; it is always sent as 0.
uint16_t DbCatalogueNext(DbDriverObject* o, uint32_t cursor) {
    DB_SLOT(CatNext, kDbSlotCatalogNext, o, cursor, 0u);
}
uint16_t DbCatalogueColumnRead(DbDriverObject* o, uint32_t cursor, uint16_t column, DbCatalogueColumn* out) {
    DB_SLOT(CatColumn, kDbSlotCatalogRead, o, cursor, column, out);
}
uint16_t DbCatalogueClose(DbDriverObject* o, uint32_t cursor) { DB_SLOT(CatClose, kDbSlotCatalogClose, o, cursor); }
uint16_t DbTableDropTable(DbDriverObject* o, const DbNameBlock* name) { DB_SLOT(Drop, kDbSlotDropTable, o, name); }
uint16_t DbTableDropView(DbDriverObject* o, const DbNameBlock* name) { DB_SLOT(Drop, kDbSlotDropView, o, name); }
uint16_t DbInfoBufferSet(DbDriverObject* o, uint8_t* buffer) { DB_SLOT(Buffer, kDbSlotInfoBuffer, o, buffer); }
uint16_t DbTypeCodes(DbDriverObject* o, const char** codes) { DB_SLOT(TypeCodes, kDbSlotTypeCodes, o, codes); }
uint16_t DbTypeName(DbDriverObject* o, uint8_t code, const char** name) {
    DB_SLOT(TypeName, kDbSlotTypeName, o, code, name);
}
uint16_t DbTypeConvert(DbDriverObject* o, uint8_t code, uint8_t* out) {
    DB_SLOT(TypeConvert, kDbSlotTypeConvert, o, code, out);
}
uint16_t DbOptionChoose(DbDriverObject* o, uint16_t position) { DB_SLOT(Option, kDbSlotOption, o, position); }
uint16_t DbCommandSend(DbDriverObject* o, const char* text) { DB_SLOT(Text, kDbSlotCommand, o, text); }
uint16_t DbTableCreateCall(DbDriverObject* o, const DbNameBlock* name, const DbFieldDefinition* fields,
                           uint16_t count, const char* creationText) {
    DB_SLOT(Create, kDbSlotCreateTable, o, name, fields, count, creationText);
}
uint16_t DbDatabaseBackup(DbDriverObject* o, const char* dosPath) { DB_SLOT(Text, kDbSlotBackup, o, dosPath); }
// The braces around the rollback case keep its f apart from the one declared for commit.
uint16_t DbWorkCommit(DbDriverObject* o, bool rollback) {
    if (rollback) {
        DB_SLOT0(Plain, kDbSlotRollback, o);
    }
    DB_SLOT0(Plain, kDbSlotCommit, o);
}
// The slot's third and fifth arguments after the object are fixed at 0. If the slot is absent,
// prepared and rowsFlag are left unwritten, so check the result before using them.
uint16_t DbNativePrepare(DbDriverObject* o, const char* text, uint32_t* prepared, uint32_t* rowsFlag) {
    DB_SLOT(Prepare, kDbSlotPrepare, o, text, prepared, 0u, rowsFlag, 0u);
}
uint16_t DbNativeOpen(DbDriverObject* o, uint32_t prepared, uint32_t* cursor) {
    DB_SLOT(PreparedOpen, kDbSlotPreparedOpen, o, prepared, cursor);
}
// Execute and release share one signature, the object and a 32-bit handle, so only the slot number
// tells them apart.
uint16_t DbNativeExecute(DbDriverObject* o, uint32_t prepared) { DB_SLOT(Cursor, kDbSlotExecute, o, prepared); }
uint16_t DbNativeRelease(DbDriverObject* o, uint32_t prepared) {
    DB_SLOT(Cursor, kDbSlotPreparedRelease, o, prepared);
}
