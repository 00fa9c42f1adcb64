// The host services of outside connections, table definitions and the
// timed refresh. Texts arrive as far addresses of the add-in's memory and
// are copied (at most 256 bytes) before anything reads them.
#include "database/connect/services.h"

#include <cstring>
#include <string>

#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "core/app/hooks.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/text/tmbcs.h"
#include "database/connect/connect.h"
#include "database/connect/namelists.h"
#include "database/connect/registry.h"
#include "database/connect/tabledef.h"
#include "database/database.h"
#include "model/cells/cellheap.h"
#include "model/cells/refnode.h"
#include "platform/kernel/memory.h"

namespace {

// Installs numbered host services through which an add-in works with outside connections step by
// step. Handlers take their arguments as 16-bit words, two for a far address, and answer with a
// 32-bit status or value. The steps share state: Conn() holds the level, the current table and the
// login needs, while g_connDriver and g_connDatabase hold the present choice. DbConnectForRefresh
// runs the whole chain in one call, from splitting the name to opening the table.
constexpr uint16_t kEventTableReleased = 224;
constexpr ResTextId kTextTitle = 11360;
constexpr ErrCode kErrRefreshMemory = 11300;


// Drops the result of ConnAddinText. Handlers that must tell a missing text from an empty one call
// that function themselves.
std::string Text(const uint16_t* w) {
    std::string s;
    ConnAddinText(AbiFarFromWords(w), &s);
    return s;
}

// Cuts the text to size - 1 bytes and ends it with a zero: for size 16, a text of 20 bytes is
// stored as 15 and the terminator. Nothing is written when the address does not resolve.
void TextTo(uint32_t far, const std::string& text, size_t size) {
    char* p = static_cast<char*>(FarPtr(far));
    if (!p || size == 0) return;
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(p, text.data(), n);
    p[n] = 0;
}

// The heap check comes first, so RefNodeToRange is only given numbers that the cell heap
// recognizes as its own.
bool NodeRange(uint32_t node, RangeRecord* r) {
    return CellHeapHolds(node) && RefNodeToRange(node, r) == kErrOk;
}

// Listeners hear of the release only when it succeeded; on an error no event goes out.
ErrCode ReleaseCurrent() {
    ErrCode rc = ExtTableRelease(Conn().currentTable);
    if (rc == kErrOk) EventNotify(kEventTableReleased);
    return rc;
}

// Selects a child of a parent by name (null: the first).
ConnEntry* Choose(ConnEntry* parent, const std::string* name) {
    return name ? ConnChildFind(parent, name->c_str()) : ConnFirstChild(parent);
}

// Narrowing to 16 bits first keeps the high word zero: a code of -1 becomes 0x0000FFFF, not
// 0xFFFFFFFF.
uint32_t U(ErrCode rc) { return static_cast<uint32_t>(static_cast<uint16_t>(rc)); }

}  // namespace

// Does in one call what the step services do one at a time. The steps sit in a lambda that returns
// at the first error, so wiping the logins and restoring the title follow on a single path
// whatever the outcome. A null or empty argument is refused before anything changes.
ErrCode DbConnectForRefresh(const char* driver, const char* database, const char* table, const char* rangeName) {
    if (!driver || !*driver || !database || !*database || !table || !*table || !rangeName || !*rangeName)
        return kErrMacroArgsMissing;
    std::string name = std::string(driver) + " " + database + " " + table;
    // Only driver, database and table are split. The range name joins the string afterwards, for
    // the title, and reaches the open call as an argument of its own.
    if (ErrCode rc = ExtNameSplit(name.c_str())) return rc == kErrMemFull ? kErrRefreshMemory : rc;
    // The range name is shown only if everything fits 512 bytes with the terminator: after 500
    // bytes a name of 10 still fits (511), one of 11 does not.
    if (name.size() + 1 + std::strlen(rangeName) < 512) name += std::string(" ") + rangeName;
    char host[512] = {};
    TmbcsToHost(name.c_str(), host, sizeof host);
    std::string title = std::string(ResTextById(kTextTitle)) + " " + host;
    if (title.size() > 511) title.resize(511);
    const ConnHooks& hooks = ConnHooksGet();
    if (hooks.titleShow) hooks.titleShow(title.c_str());
    bool restored = false;
    // Acts once however often it is called. The lambda calls it as soon as the table is open, and
    // the call after the lambda covers the failed steps.
    auto restore = [&] {
        if (!restored && hooks.titleShow) hooks.titleShow(nullptr);
        restored = true;
    };
    ConnState& s = Conn();
    auto run = [&]() -> ErrCode {
        // The order matters: the driver's information tells which logins to ask for, and the
        // driver is connected before one of its databases is selected.
        if (ErrCode rc = ExtDriverManagerReady()) return rc;
        if (ErrCode rc = ExtSelectDriver()) return rc;
        if (ErrCode rc = ExtDriverInfo()) return rc;
        // A driver that needs a user id is asked for the password too.
        bool user = s.driverNeedsUser, password = s.driverNeedsPassword || s.driverNeedsUser;
        ExtPromptDriverLogin(&password, &user, title.c_str());
        if (ErrCode rc = ExtConnectDriver()) return rc;
        if (ErrCode rc = ExtSelectDatabase()) return rc;
        if (ErrCode rc = ExtDatabaseInfo()) return rc;
        // Both flags are set afresh, because the driver prompt received their addresses and may
        // have changed them.
        user = s.databaseNeedsUser;
        password = s.databaseNeedsPassword || s.databaseNeedsUser;
        ExtPromptDatabaseLogin(&password, &user, title.c_str());
        if (ErrCode rc = ExtConnectDatabase()) return rc;
        if (ErrCode rc = ExtCheckTablePart()) return rc;
        int exists = 0;
        if (ErrCode rc = ExtTableExists(&exists)) return rc;
        if (!exists) return kErrConnNoSuchTable;
        // Checked before the open, so an unusable range name fails while no table has been opened
        // under it.
        if (ErrCode rc = RangeNameCheckNew(rangeName)) return rc;
        ErrCode rc = ExtTableOpenRecorded(rangeName);
        if (rc == kErrOk) restore();
        return rc;
    };
    ErrCode rc = run();
    // Runs after success and failure alike, so the logins of this connection are not left for the
    // next one.
    ConnLoginsWipe();
    restore();
    // Running out of memory in a step gets the same code as in the name split, so the caller has
    // one memory error to handle.
    return rc == kErrMemFull ? kErrRefreshMemory : rc;
}

// The meaning of far depends on the type: for 17 it is a text to read, for 12 and 18 the place
// that receives a list's address. Such a list is handed over in a block that stays allocated and
// locked, since the add-in reads it through the far address after the call returns.
ErrCode ConnViewService(uint16_t type, uint32_t far) {
    switch (type) {
    case 11:
        return ExtConnectStepwise(far);
    case 12: {
        std::vector<std::string> names;
        ErrCode rc = RangeNameListBuild(&names);
        // 23-byte entries, after a u16 count.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(2 + 23 * names.size()));
        FARADDR list = h ? GlobalLockFar(h) : 0;
        auto* out = static_cast<uint8_t*>(FarPtr(far));
        // A zero address goes out with the error, so the add-in does not take an old value for a
        // list.
        if (!list) {
            if (out) MemWr32(out, 0);
            return kErrMemFull;
        }
        auto* p = static_cast<uint8_t*>(FarPtr(list));
        MemWr16(p, static_cast<uint16_t>(names.size()));
        // Entry i starts at 2 + 23 * i, the third one at 48. The block was zeroed when allocated,
        // so copying at most 22 bytes leaves the terminator in place.
        for (size_t i = 0; i < names.size(); ++i) {
            const size_t n = names[i].size() < 22 ? names[i].size() : 22;
            std::memcpy(p + 2 + 23 * i, names[i].data(), n);
        }
        if (out) MemWr32(out, list);
        // Kept for type 17, which decides by it what an empty name means. The list itself is
        // handed over even when building it returned an error.
        Conn().lastListStatus = rc;
        return rc;
    }
    case 17: {
        std::string name;
        ConnAddinText(far, &name);
        // An empty name after a failed list means there is nothing to release and counts as
        // success. Otherwise the lookup must succeed before the current table is released.
        if (Conn().lastListStatus == 0 || !name.empty()) {
            if (ErrCode rc = RangeNameExtLookup(name.c_str())) return rc;
        } else {
            return kErrOk;
        }
        return ReleaseCurrent();
    }
    case 18: {
        ConnNameList list;
        ErrCode rc = DriverOptionListBuild(&list);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(2 + 40 * list.size()));
        FARADDR block = h ? GlobalLockFar(h) : 0;
        auto* out = static_cast<uint8_t*>(FarPtr(far));
        if (!block) {
            if (out) MemWr32(out, 0);
            return kErrMemFull;
        }
        auto* p = static_cast<uint8_t*>(FarPtr(block));
        MemWr16(p, static_cast<uint16_t>(list.size()));
        // The same layout with 40-byte entries: four options take 2 + 160 = 162 bytes, each name
        // cut to 39 so that a zero remains.
        for (size_t i = 0; i < list.size(); ++i)
            std::memcpy(p + 2 + 40 * i, list[i].name.data(), list[i].name.size() < 39 ? list[i].name.size() : 39);
        if (out) MemWr32(out, block);
        return rc;
    }
    default:
        return kErrAddinServiceBad;
    }
}

// The last argument of each installation is the number of words its handler reads. A far address
// takes two, so 338 with a type and an address has 3, and 1114 with four addresses has 8. Keep the
// two in step when a handler changes.
void ConnServicesInstall() {
    // The view service hands its connection types here; its other types
    // belong to the sheet display, which installs it when it has them.
    if (HostServiceGet(338) == nullptr)
        HostServiceInstall(338, [](const uint16_t* w) -> uint32_t {
            return U(ConnViewService(w[0], AbiFarFromWords(w + 1)));
        }, 3);
    HostServiceInstall(250, [](const uint16_t*) -> uint32_t {
        TableCreateStateDrop();
        return 0;
    }, 0);
    // Success answers with the count just set instead of 0, so the add-in must not read a nonzero
    // result as an error by itself.
    HostServiceInstall(251, [](const uint16_t* w) -> uint32_t {
        ErrCode rc = QueryRefreshCountSet(w[0]);
        return rc ? U(rc) : w[0];
    }, 1);
    HostServiceInstall(252, [](const uint16_t*) -> uint32_t { return QueryRefreshCountGet(); }, 0);
    HostServiceInstall(767, [](const uint16_t* w) -> uint32_t {
        RangeRecord r;
        const uint32_t node = AbiFarFromWords(w);
        // A node without a range gets one of two errors: kErrCannotLoad if it stands for an
        // outside table, kErrDefFewRows if it does not.
        if (!NodeRange(node, &r)) return U(ConnTableOfNode(node) ? kErrCannotLoad : kErrDefFewRows);
        return U(TableDefinitionsRead(r, node));
    }, 2);
    HostServiceInstall(768, [](const uint16_t* w) -> uint32_t {
        RangeRecord r;
        if (!NodeRange(AbiFarFromWords(w), &r)) return U(kErrBadRef);
        TableCreateOutputSet(r);
        return 0;
    }, 2);
    // Releases a table by its node, current or not. Unlike 1020 it does not go through
    // ReleaseCurrent, so this handler sends no event.
    HostServiceInstall(769, [](const uint16_t* w) -> uint32_t {
        TableEntry* t = ConnTableOfNode(AbiFarFromWords(w));
        if (!t) return U(kErrConnNotExternal);
        return U(ExtTableRelease(t->node));
    }, 2);
    // Sets the table that 1020 releases. An unknown node is refused and leaves the earlier choice
    // in place.
    HostServiceInstall(770, [](const uint16_t* w) -> uint32_t {
        const uint32_t node = AbiFarFromWords(w);
        if (!ConnTableOfNode(node)) return U(kErrConnNotExternal);
        Conn().currentTable = node;
        return 0;
    }, 2);
    HostServiceInstall(771, [](const uint16_t* w) -> uint32_t { return U(RangeNameCheckNew(Text(w).c_str())); }, 2);
    HostServiceInstall(772, [](const uint16_t* w) -> uint32_t {
        std::string name;
        RangeNameFromTable(&name);
        // The add-in's buffer must hold 16 bytes; a longer name is cut to 15.
        TextTo(AbiFarFromWords(w), name, 16);
        return 0;
    }, 2);
    HostServiceInstall(846, [](const uint16_t*) -> uint32_t { return U(QueryRefreshStart()); }, 0);
    HostServiceInstall(1016, [](const uint16_t*) -> uint32_t { return U(TableCreate()); }, 0);
    HostServiceInstall(1017, [](const uint16_t* w) -> uint32_t {
        return U(TableCreateState(Text(w).c_str(), Text(w + 2).c_str()));
    }, 4);
    HostServiceInstall(1018, [](const uint16_t*) -> uint32_t { return U(TableDrop()); }, 0);
    HostServiceInstall(1019, [](const uint16_t* w) -> uint32_t {
        RangeRecord r;
        if (!NodeRange(AbiFarFromWords(w), &r)) return U(kErrNotIterable);
        return U(TableFieldsToRange(r));
    }, 2);
    HostServiceInstall(1020, [](const uint16_t*) -> uint32_t { return U(ReleaseCurrent()); }, 0);
    HostServiceInstall(1021, [](const uint16_t* w) -> uint32_t { return U(ExtTableOpenRecorded(Text(w).c_str())); }, 2);
    HostServiceInstall(1022, [](const uint16_t* w) -> uint32_t {
        RangeRecord r;
        if (!NodeRange(AbiFarFromWords(w), &r)) return U(kErrNotIterable);
        return U(DatabaseTablesToRange(r));
    }, 2);
    // A missing text picks the driver's first database. The answer is 1 for found and 0 for none,
    // the reverse of the status services, where 0 is success. With no driver chosen, both lookups
    // return null and the answer is 0.
    HostServiceInstall(1023, [](const uint16_t* w) -> uint32_t {
        const uint32_t far = AbiFarFromWords(w);
        std::string name;
        const bool named = ConnAddinText(far, &name);
        g_connDatabase = static_cast<DatabaseEntry*>(Choose(g_connDriver, named ? &name : nullptr));
        return g_connDatabase ? 1 : 0;
    }, 2);
    // The database is dropped with every new choice of driver, since it belongs to the earlier
    // one. A name that is not found therefore leaves neither chosen.
    HostServiceInstall(1024, [](const uint16_t* w) -> uint32_t {
        Conn().level = kLevelDriver;
        std::string name;
        const bool named = ConnAddinText(AbiFarFromWords(w), &name);
        g_connDriver = static_cast<DriverEntry*>(Choose(&ConnRoot(), named ? &name : nullptr));
        g_connDatabase = nullptr;
        return g_connDriver ? 1 : 0;
    }, 2);
    HostServiceInstall(1025, [](const uint16_t* w) -> uint32_t { return U(DatabaseCommandSend(Text(w).c_str())); }, 2);
    HostServiceInstall(1026, [](const uint16_t*) -> uint32_t { return U(ExtTableAbsentCheck()); }, 0);
    HostServiceInstall(1027, [](const uint16_t*) -> uint32_t { return U(ExtConnectDatabase()); }, 0);
    HostServiceInstall(1028, [](const uint16_t*) -> uint32_t { return g_connDatabase ? 0 : U(kErrConnNoDatabase); }, 0);
    // Needs no test for a missing driver: ConnFirstChild returns null for a null parent, which
    // ends in the same error as a driver without databases.
    HostServiceInstall(1029, [](const uint16_t*) -> uint32_t {
        g_connDatabase = static_cast<DatabaseEntry*>(ConnFirstChild(g_connDriver));
        return g_connDatabase ? 0 : U(kErrConnNoDatabaseEntry);
    }, 0);
    HostServiceInstall(1030, [](const uint16_t*) -> uint32_t { return U(ExtDriverInfo()); }, 0);
    HostServiceInstall(1031, [](const uint16_t*) -> uint32_t { return U(ExtConnectDriver()); }, 0);
    // Goes further than 1029: it reports a missing driver separately and, once a first database is
    // found, also runs ExtSelectDatabase on it.
    HostServiceInstall(1032, [](const uint16_t*) -> uint32_t {
        if (!g_connDriver) return U(kErrCannotLoad);
        g_connDatabase = static_cast<DatabaseEntry*>(ConnFirstChild(g_connDriver));
        if (!g_connDatabase) return U(kErrConnNoDatabaseEntry);
        return U(ExtSelectDatabase());
    }, 0);
    // Picks the first driver as 1024 does without a name, but answers with a status, so here 0
    // means success.
    HostServiceInstall(1033, [](const uint16_t*) -> uint32_t {
        Conn().level = kLevelDriver;
        g_connDriver = static_cast<DriverEntry*>(ConnFirstChild(&ConnRoot()));
        g_connDatabase = nullptr;
        return g_connDriver ? 0 : U(kErrConnNoDriverEntry);
    }, 0);
    HostServiceInstall(1034, [](const uint16_t* w) -> uint32_t { return U(ExtNameSplit(Text(w).c_str())); }, 2);
    HostServiceInstall(1035, [](const uint16_t*) -> uint32_t { return U(ExtDriverManagerReady()); }, 0);
    HostServiceInstall(1036, [](const uint16_t* w) -> uint32_t { return U(DriverOptionChoose(Text(w).c_str())); }, 2);
    // This and the next three services each set one login text and answer 0 whatever text was
    // passed.
    HostServiceInstall(1037, [](const uint16_t* w) -> uint32_t {
        ConnLoginSet(kLoginDatabasePassword, Text(w).c_str());
        return 0;
    }, 2);
    HostServiceInstall(1038, [](const uint16_t* w) -> uint32_t {
        ConnLoginSet(kLoginDatabaseUser, Text(w).c_str());
        return 0;
    }, 2);
    HostServiceInstall(1039, [](const uint16_t* w) -> uint32_t {
        ConnLoginSet(kLoginDriverPassword, Text(w).c_str());
        return 0;
    }, 2);
    HostServiceInstall(1040, [](const uint16_t* w) -> uint32_t {
        ConnLoginSet(kLoginDriverUser, Text(w).c_str());
        return 0;
    }, 2);
    HostServiceInstall(1043, [](const uint16_t*) -> uint32_t { return U(QueryRefreshIntervalSetUndoable()); }, 0);
    HostServiceInstall(1114, [](const uint16_t* w) -> uint32_t {
        std::string d, b, t, r;
        // The single & runs all four calls, where && would stop at the first missing text. One
        // missing text is enough to refuse the request.
        const bool all = ConnAddinText(AbiFarFromWords(w), &d) & ConnAddinText(AbiFarFromWords(w + 2), &b) &
                         ConnAddinText(AbiFarFromWords(w + 4), &t) & ConnAddinText(AbiFarFromWords(w + 6), &r);
        if (!all) return U(kErrMacroArgsMissing);
        return U(DbConnectForRefresh(d.c_str(), b.c_str(), t.c_str(), r.c_str()));
    }, 8);
}
