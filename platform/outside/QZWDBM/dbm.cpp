// The driver manager's ordinals and the method tables of its connection
// objects. Lists and connections are plain heap objects handed out as
// pointers; the program hands them back to the ordinal that made them.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/outside/QZWDBM/dbm_internal.h"

namespace dbm {

// ---- texts ----

namespace {
// Code points of code page 1252 at 0x80-0x9F (0: undefined).
constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
void PutUtf8(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | (cp >> 6));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xE0 | (cp >> 12));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

std::string ToUtf8(const char* s, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        uint32_t cp = b;
        if (b >= 0x80 && b < 0xA0) cp = kHigh[b - 0x80] ? kHigh[b - 0x80] : '?';
        PutUtf8(&out, cp);
    }
    return out;
}
std::string ToUtf8(const std::string& s) { return ToUtf8(s.data(), s.size()); }

std::string FromUtf8(const char* s, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        uint32_t cp = b;
        size_t len = 1;
        if (b >= 0xC0 && b < 0xE0 && i + 1 < n) {
            cp = ((b & 0x1Fu) << 6) | (static_cast<uint8_t>(s[i + 1]) & 0x3Fu);
            len = 2;
        } else if (b >= 0xE0 && b < 0xF0 && i + 2 < n) {
            cp = ((b & 0x0Fu) << 12) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<uint8_t>(s[i + 2]) & 0x3Fu);
            len = 3;
        } else if (b >= 0xF0 && i + 3 < n) {
            cp = '?';
            len = 4;
        } else if (b >= 0x80) {
            cp = '?';
        }
        i += len;
        if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
            out += static_cast<char>(cp);
            continue;
        }
        char ch = '?';
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] == cp) ch = static_cast<char>(0x80 + k);
        out += ch;
    }
    return out;
}

std::string QuoteIdent(const std::string& name) {
    std::string out = "\"";
    for (char ch : name) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

// ---- dates ----

namespace {
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int* y, unsigned* m, unsigned* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (*m <= 2));
}
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);
}  // namespace

bool IsoToSerial(const char* t, double* serial, bool* hasTime) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    int used = 0;
    if (std::sscanf(t, "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3 || used != 10) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    *hasTime = false;
    const char* rest = t + 10;
    if (*rest == 'T' || *rest == ' ') {
        int u2 = 0;
        if (std::sscanf(rest + 1, "%2d:%2d%n", &h, &mi, &u2) != 2) return false;
        rest += 1 + u2;
        if (*rest == ':') {
            int u3 = 0;
            if (std::sscanf(rest + 1, "%lf%n", &s, &u3) != 1) return false;
            rest += 1 + u3;
        }
        *hasTime = true;
    }
    if (*rest != 0) return false;
    *serial = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) - kEpoch) +
              (h * 3600 + mi * 60 + s) / 86400.0;
    return true;
}

std::string SerialToIso(double serial, bool withTime) {
    double day = std::floor(serial);
    int y;
    unsigned m, d;
    CivilFromDays(static_cast<int64_t>(day) + kEpoch, &y, &m, &d);
    char buf[96];
    if (!withTime) {
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
    } else {
        long secs = std::lround((serial - day) * 86400.0);
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02ld:%02ld:%02ld", y, m, d, secs / 3600, secs / 60 % 60,
                      secs % 60);
    }
    return buf;
}

void Wipe(std::string* secret) {
    volatile char* p = secret->data();
    for (size_t i = 0; i < secret->size(); ++i) p[i] = 0;
    secret->clear();
}

// ---- expressions ----

namespace {

struct SqlWriter {
    const DbmParamBlock& b;
    const SqlDialect& d;
    std::vector<SqlParam>* params;

    std::string Param(SqlParam p) {
        params->push_back(std::move(p));
        return d.postgres ? "$" + std::to_string(params->size()) : "?";
    }
    const DbmExprNode* Node(uint16_t i) const { return i < b.nodeCount ? &b.nodes[i] : nullptr; }

    // A comparison of one field with one constant, or "1".
    std::string Compare(const DbmExprNode& op) {
        const DbmExprNode* l = Node(op.link[0]);
        const DbmExprNode* r = Node(op.link[1]);
        if (!l || !r) return "1";
        uint16_t code = op.code;
        if (l->cls == kExprConstant && r->cls == kExprField) {
            std::swap(l, r);
            switch (code) {
                case kExprLt: code = kExprGt; break;
                case kExprGt: code = kExprLt; break;
                case kExprLe: code = kExprGe; break;
                case kExprGe: code = kExprLe; break;
                default: break;
            }
        }
        if (l->cls != kExprField || r->cls != kExprConstant || l->code >= d.columnSql.size()) return "1";
        const std::string& col = d.columnSql[l->code];
        const uint8_t type = l->code < d.columnTypes.size() ? d.columnTypes[l->code] : 0;
        if (r->type == kDbmReal) {
            // Numbers compare as numbers on both sides; rows of other kinds
            // stay for the program to judge.
            const char* sym = nullptr;
            switch (code) {
                case kExprEq: sym = " = "; break;
                case kExprNe: sym = " <> "; break;
                case kExprLt: sym = " < "; break;
                case kExprGt: sym = " > "; break;
                case kExprLe: sym = " <= "; break;
                case kExprGe: sym = " >= "; break;
                default: return "1";
            }
            // The program compares a fetched real rounded to 14 digits: the
            // bounds are widened by more than that rounding can move it.
            const double eps = std::fabs(r->real) * 1e-13 + 1e-300;
            std::string test;
            SqlParam lo, hi;
            lo.real = r->real - eps;
            hi.real = r->real + eps;
            // Parameters are numbered in the order they are made.
            const char* cast = d.postgres ? "::double precision" : "";
            switch (code) {
                case kExprEq: {
                    std::string a = Param(lo) + cast;
                    std::string b = Param(hi) + cast;
                    test = col + " BETWEEN " + a + " AND " + b;
                    break;
                }
                case kExprLt: test = col + " < " + Param(hi) + cast; break;
                case kExprLe: test = col + " <= " + Param(hi) + cast; break;
                case kExprGt: test = col + " > " + Param(lo) + cast; break;
                case kExprGe: test = col + " >= " + Param(lo) + cast; break;
                default: return "1";  // <> holds for rows SQL would not pick
            }
            (void)sym;
            if (d.postgres) {
                if (type != kDbmReal) return "1";
                return "(" + test + " OR " + col + " IS NULL)";
            }
            return "(" + test + " OR typeof(" + col + ") NOT IN ('integer','real'))";
        }
        if (r->type == kDbmString && r->text != nullptr) {
            SqlParam p;
            p.kind = SqlParam::kText;
            p.text = ToUtf8(r->text, r->length);
            if (code == kExprEq) {
                // Exact equality of texts; a column of another type is left
                // to the program.
                if (d.postgres && type != kDbmString) return "1";
                std::string mark = Param(p);
                return col + " = " + mark;
            }
            if (code == kExprLike) {
                // SQLite's LIKE ignores the case of ASCII letters: it selects
                // more, never fewer, than the program's pattern.
                std::string mark = Param(p);
                if (d.postgres) return col + "::text LIKE " + mark + " ESCAPE '\\'";
                return col + " LIKE " + mark + " ESCAPE '\\'";
            }
        }
        return "1";  // text order, dates, NOT and arithmetic stay with the program
    }

    std::string Walk(uint16_t i, int depth) {
        const DbmExprNode* n = Node(i);
        if (!n || depth > 200 || n->cls != kExprOperator) return "1";
        if (n->code == kExprAnd) {
            std::string a = Walk(n->link[0], depth + 1), c = Walk(n->link[1], depth + 1);
            if (a == "1") return c;
            if (c == "1" || a == c) return a;
            return "(" + a + " AND " + c + ")";
        }
        if (n->code == kExprOr) {
            std::string a = Walk(n->link[0], depth + 1), c = Walk(n->link[1], depth + 1);
            if (a == "1" || c == "1") return "1";
            return "(" + a + " OR " + c + ")";
        }
        return Compare(*n);
    }
};

}  // namespace

std::string ExprToSql(const DbmParamBlock& block, const SqlDialect& d, std::vector<SqlParam>* params) {
    if (block.nodes == nullptr || block.nodeCount == 0) return "1";
    SqlWriter w{block, d, params};
    size_t kept = params->size();
    std::string s = w.Walk(static_cast<uint16_t>(block.nodeCount - 1), 0);
    if (s == "1") params->resize(kept);
    return s;
}

// ---- objects ----

uint16_t DatabaseConnection::Fail(uint16_t status, const std::string& message, uint32_t native) {
    lastError = message;
    nativeError = native;
    return status;
}

uint32_t DatabaseConnection::Keep(std::unique_ptr<CursorBase> c) {
    uint32_t h = nextHandle++;
    if ((h >> 16) == 0) h = nextHandle = 0x00010001;
    cursors[h] = std::move(c);
    return h;
}

namespace {

template <typename T>
T* As(DbmWord w) {
    return reinterpret_cast<T*>(w);
}
uint32_t U32(DbmWord w) { return static_cast<uint32_t>(w); }
DatabaseConnection* Db(void* self) { return static_cast<DatabaseConnection*>(static_cast<DrvObject*>(self)); }

uint16_t DbCatalogOpen(void* s, const DbmWord* a) { return Db(s)->CatalogOpen(As<uint32_t>(a[0])); }
uint16_t DbCatalogSelect(void* s, const DbmWord* a) { return Db(s)->CatalogSelect(U32(a[0]), As<DbmNameBlock>(a[1])); }
uint16_t DbCatalogNext(void* s, const DbmWord* a) { return Db(s)->CatalogNext(U32(a[0])); }
uint16_t DbCatalogRead(void* s, const DbmWord* a) {
    return Db(s)->CatalogRead(U32(a[0]), static_cast<uint16_t>(a[1]), As<DbmColumn>(a[2]));
}
uint16_t DbCatalogClose(void* s, const DbmWord* a) { return Db(s)->CatalogClose(U32(a[0])); }
uint16_t DbDropTable(void* s, const DbmWord* a) { return Db(s)->Drop(As<DbmNameBlock>(a[0]), false); }
uint16_t DbDropView(void* s, const DbmWord* a) { return Db(s)->Drop(As<DbmNameBlock>(a[0]), true); }
uint16_t DbInfoBuffer(void* s, const DbmWord* a) { return Db(s)->InfoBuffer(As<uint8_t>(a[0])); }
uint16_t DbTypeCodes(void* s, const DbmWord* a) {
    *As<const char*>(a[0]) = Db(s)->TypeCodes();
    return 0;
}
uint16_t DbTypeName(void* s, const DbmWord* a) {
    const char* n = Db(s)->TypeName(static_cast<uint8_t>(a[0]));
    *As<const char*>(a[1]) = n;
    return n ? 0 : kDrvBadArgument;
}
uint16_t DbTypeConvert(void*, const DbmWord* a) {
    *As<uint8_t>(a[1]) = static_cast<uint8_t>(a[0] & 0x7F);
    return 0;
}
uint16_t DbOption(void*, const DbmWord*) { return 0; }
uint16_t DbQueryOpen(void* s, const DbmWord* a) {
    return Db(s)->QueryOpen(As<DbmParamBlock>(a[0]), As<uint32_t>(a[4]));
}
uint16_t DbPrepare(void* s, const DbmWord* a) {
    return Db(s)->Prepare(As<const char>(a[0]), As<uint32_t>(a[1]), As<uint32_t>(a[3]));
}
uint16_t DbPreparedOpen(void* s, const DbmWord* a) { return Db(s)->PreparedOpen(U32(a[0]), As<uint32_t>(a[1])); }
uint16_t DbDescribe(void* s, const DbmWord* a) { return Db(s)->Describe(U32(a[0]), As<DbmRowDescriptor>(a[3])); }
uint16_t DbPass(void*, const DbmWord*) { return 0; }
uint16_t DbFetch(void* s, const DbmWord* a) { return Db(s)->Fetch(U32(a[0]), As<DbmRowDescriptor>(a[1])); }
uint16_t DbQueryClose(void*, const DbmWord*) { return 0; }
uint16_t DbQueryRelease(void* s, const DbmWord* a) { return Db(s)->QueryRelease(U32(a[0])); }
uint16_t DbDeleteCurrent(void* s, const DbmWord* a) {
    return Db(s)->DeleteCurrent(As<DbmNameBlock>(a[0]), U32(a[1]));
}
uint16_t DbDeleteMatching(void*, const DbmWord*) { return kDrvNotCapable; }
uint16_t DbWriteCurrent(void* s, const DbmWord* a) {
    return Db(s)->WriteCurrent(As<DbmNameBlock>(a[0]), U32(a[1]), As<DbmSelect>(a[2]), As<uint16_t>(a[3]),
                               As<DbmValue>(a[4]));
}
uint16_t DbAppend(void* s, const DbmWord* a) {
    return Db(s)->Append(As<DbmNameBlock>(a[0]), As<DbmSelect>(a[1]), As<uint16_t>(a[2]), As<DbmValue>(a[3]));
}
uint16_t DbWriteMode(void*, const DbmWord*) { return 0; }
uint16_t DbCommit(void* s, const DbmWord*) { return Db(s)->Commit(false); }
uint16_t DbRollback(void* s, const DbmWord*) { return Db(s)->Commit(true); }
uint16_t DbCreateTable(void* s, const DbmWord* a) {
    return Db(s)->CreateTable(As<DbmNameBlock>(a[0]), As<DbmFieldDef>(a[1]), static_cast<uint16_t>(a[2]),
                              As<const char>(a[3]));
}
uint16_t DbBackup(void* s, const DbmWord* a) { return Db(s)->Backup(As<const char>(a[0])); }
uint16_t DbExecute(void* s, const DbmWord* a) { return Db(s)->Execute(U32(a[0])); }
uint16_t DbPreparedRelease(void* s, const DbmWord* a) { return Db(s)->PreparedRelease(U32(a[0])); }
uint16_t DbCommand(void* s, const DbmWord* a) { return Db(s)->Command(As<const char>(a[0])); }

const DrvEntry* DbMethods() {
    static DrvEntry t[kDbSlots] = {};
    static bool made = false;
    if (!made) {
        t[kDbSlotCatalogOpen] = DbCatalogOpen;
        t[kDbSlotCatalogSelect] = DbCatalogSelect;
        t[kDbSlotCatalogNext] = DbCatalogNext;
        t[kDbSlotCatalogRead] = DbCatalogRead;
        t[kDbSlotCatalogClose] = DbCatalogClose;
        t[kDbSlotDropTable] = DbDropTable;
        t[kDbSlotDropView] = DbDropView;
        t[kDbSlotInfoBuffer] = DbInfoBuffer;
        t[kDbSlotTypeCodes] = DbTypeCodes;
        t[kDbSlotTypeName] = DbTypeName;
        t[kDbSlotTypeConvert] = DbTypeConvert;
        t[kDbSlotOption] = DbOption;
        t[kDbSlotQueryOpen] = DbQueryOpen;
        t[kDbSlotPrepare] = DbPrepare;
        t[kDbSlotPreparedOpen] = DbPreparedOpen;
        t[kDbSlotDescribe] = DbDescribe;
        t[kDbSlotPassBegin] = DbPass;
        t[kDbSlotFetch] = DbFetch;
        t[kDbSlotPassEnd] = DbPass;
        t[kDbSlotQueryClose] = DbQueryClose;
        t[kDbSlotQueryRelease] = DbQueryRelease;
        t[kDbSlotDeleteCurrent] = DbDeleteCurrent;
        t[kDbSlotDeleteMatching] = DbDeleteMatching;
        t[kDbSlotWriteCurrent] = DbWriteCurrent;
        t[kDbSlotAppend] = DbAppend;
        t[kDbSlotWriteModeOff] = DbWriteMode;
        t[kDbSlotWriteModeOn] = DbWriteMode;
        t[kDbSlotCommit] = DbCommit;
        t[kDbSlotRollback] = DbRollback;
        t[kDbSlotCreateTable] = DbCreateTable;
        t[kDbSlotBackup] = DbBackup;
        t[kDbSlotExecute] = DbExecute;
        t[kDbSlotPreparedRelease] = DbPreparedRelease;
        t[kDbSlotCommand] = DbCommand;
        made = true;
    }
    return t;
}

// Driver connection slots.
DriverConnection* Drv(void* self) { return static_cast<DriverConnection*>(static_cast<DrvObject*>(self)); }
uint16_t DrvCaps(void*, const DbmWord* a) {
    As<uint16_t>(a[0])[0] = 1;
    As<uint16_t>(a[1])[0] = 1;
    As<uint16_t>(a[2])[0] = 1;
    return 0;
}
uint16_t DrvInfo(void* s, const DbmWord* a) {
    *As<const DbmDriverInfoRecord*>(a[0]) = &Drv(s)->info;
    return 0;
}
uint16_t DrvError(void* s, const DbmWord* a) {
    auto* rec = As<DbmErrorRecord>(a[1]);
    if (rec == nullptr) return kDrvBadArgument;
    DrvObject* o = As<DrvObject>(a[0]);
    auto* db = o ? static_cast<DatabaseConnection*>(o) : nullptr;
    if (db != nullptr && !db->lastError.empty()) {
        rec->nativeError = db->nativeError;
        rec->message = db->lastError.c_str();
        return 0;
    }
    rec->nativeError = Drv(s)->nativeError;
    rec->message = Drv(s)->lastError.empty() ? nullptr : Drv(s)->lastError.c_str();
    return 0;
}
const DrvEntry* DrvMethods() {
    static DrvEntry t[kDrvSlots] = {};
    t[kDrvSlotCaps] = DrvCaps;
    t[kDrvSlotInfo] = DrvInfo;
    t[kDrvSlotError] = DrvError;
    return t;
}

}  // namespace

DatabaseConnection::DatabaseConnection() {
    methods = DbMethods();
    slotCount = kDbSlots;
}

DriverConnection::DriverConnection() {
    methods = DrvMethods();
    slotCount = kDrvSlots;
}

}  // namespace dbm

// ---- ordinals ----

namespace {

using namespace dbm;

struct ListImpl : DbmList {
    std::vector<DbmListEntry> entries;
    std::vector<std::string> texts;
    size_t next = 0;
};

const DriverKind* Kinds(size_t i) {
    if (i == 0) return &SqliteDriver();
    if (i == 1) return &PostgresDriver();
    return nullptr;
}

const DriverKind* KindNamed(const char* name) {
    for (size_t i = 0; const DriverKind* k = Kinds(i); ++i)
        if (name != nullptr && strcasecmp(name, k->name) == 0) return k;
    return nullptr;
}

bool g_started = false;

// Connections cross to the program as their method-table part.
DriverConnection* Driver(DbmWord w) {
    auto* o = reinterpret_cast<DrvObject*>(w);
    return o ? static_cast<DriverConnection*>(o) : nullptr;
}

uint16_t Init(const DbmWord* a) {
    const uint8_t* env = reinterpret_cast<const uint8_t*>(a[0]);
    char* message = reinterpret_cast<char*>(a[1]);
    const uint16_t size = static_cast<uint16_t>(a[2]);
    if (env == nullptr || env[0] != 0x44 || env[2] != 0x04) {
        if (message && size) std::snprintf(message, size, "QZWDBM: ukjent vertsprogram.");
        return kDrvBadArgument;
    }
    g_started = true;
    return 0;
}
uint16_t End(const DbmWord*) {
    g_started = false;
    return 0;
}
uint16_t NotSupported(const DbmWord*) { return kDrvNoSuchDriver; }

uint16_t DriverListOpen(const DbmWord* a) {
    const char* name = reinterpret_cast<const char*>(a[1]);
    auto** out = reinterpret_cast<DbmList**>(a[2]);
    if (out == nullptr) return kDrvBadArgument;
    auto* l = new ListImpl;
    for (size_t i = 0; const DriverKind* k = Kinds(i); ++i) {
        if (name != nullptr && strcasecmp(name, k->name) != 0) continue;
        DbmListEntry e;
        e.name = k->name;
        e.description = k->description;
        e.flags = kDbmModeRead;
        l->entries.push_back(e);
    }
    if (name != nullptr && l->entries.empty()) {
        delete l;
        return kDrvNoSuchDriver;
    }
    *out = l;
    return 0;
}
uint16_t ListNext(const DbmWord* a) {
    auto* l = reinterpret_cast<ListImpl*>(a[0]);
    if (l == nullptr) return kDrvBadArgument;
    if (l->next >= l->entries.size()) return kDrvNoMoreRows;
    l->current = l->entries[l->next++];
    return 0;
}
uint16_t ListClose(const DbmWord* a) {
    delete reinterpret_cast<ListImpl*>(a[0]);
    return 0;
}

uint16_t DriverConnect(const DbmWord* a) {
    const char* name = reinterpret_cast<const char*>(a[1]);
    auto** out = reinterpret_cast<DrvObject**>(a[5]);
    const DriverKind* k = KindNamed(name);
    if (k == nullptr) return kDrvNoSuchDriver;
    if (out == nullptr) return kDrvBadArgument;
    auto* d = new DriverConnection;
    d->kind = k;
    std::snprintf(d->info.shortText, sizeof d->info.shortText, "%s", k->name);
    d->info.word = 1;
    *out = static_cast<DrvObject*>(d);
    return 0;
}
uint16_t DriverDisconnect(const DbmWord* a) {
    if (auto* o = reinterpret_cast<DrvObject*>(a[0])) delete static_cast<DriverConnection*>(o);
    return 0;
}

uint16_t DatabaseListOpen(const DbmWord* a) {
    auto* d = Driver(a[0]);
    const char* name = reinterpret_cast<const char*>(a[2]);
    auto** out = reinterpret_cast<DbmList**>(a[3]);
    if (d == nullptr || out == nullptr) return kDrvBadArgument;
    auto* l = new ListImpl;
    if (!d->kind->list(name, &l->entries, &l->texts)) {
        delete l;
        return kDrvNoSuchDatabase;
    }
    *out = l;
    return 0;
}

uint16_t DatabaseConnect(const DbmWord* a) {
    auto* d = Driver(a[0]);
    const char* name = reinterpret_cast<const char*>(a[2]);
    const char* user = reinterpret_cast<const char*>(a[3]);
    const char* password = reinterpret_cast<const char*>(a[4]);
    auto** out = reinterpret_cast<DrvObject**>(a[6]);
    if (d == nullptr || name == nullptr || out == nullptr) return kDrvBadArgument;
    DatabaseConnection* db = nullptr;
    std::string message;
    uint16_t s = d->kind->connect(d, name, user, password, &db, &message);
    if (s != 0) {
        d->lastError = message;
        return s;
    }
    d->lastError.clear();
    db->driver = d;
    *out = static_cast<DrvObject*>(db);
    return 0;
}
uint16_t DatabaseDisconnect(const DbmWord* a) {
    if (auto* o = reinterpret_cast<DrvObject*>(a[0])) delete static_cast<DatabaseConnection*>(o);
    return 0;
}

}  // namespace

KRN_EXPORTS_BEGIN
KRN_EXPORT(1, "DBMINIT", Init)
KRN_EXPORT(2, "DBMEND", End)
KRN_EXPORT(3, "DBMDRIVERLIST", DriverListOpen)
KRN_EXPORT(4, "DBMRESERVED4", NotSupported)
KRN_EXPORT(5, "DBMDRIVERNEXT", ListNext)
KRN_EXPORT(6, "DBMDRIVERCLOSE", ListClose)
KRN_EXPORT(7, "DBMCONNECTDRIVER", DriverConnect)
KRN_EXPORT(8, "DBMDISCONNECTDRIVER", DriverDisconnect)
KRN_EXPORT(9, "DBMDATABASELIST", DatabaseListOpen)
KRN_EXPORT(10, "DBMRESERVED10", NotSupported)
KRN_EXPORT(11, "DBMDATABASENEXT", ListNext)
KRN_EXPORT(12, "DBMDATABASECLOSE", ListClose)
KRN_EXPORT(13, "DBMCONNECTDATABASE", DatabaseConnect)
KRN_EXPORT(14, "DBMDISCONNECTDATABASE", DatabaseDisconnect)
KRN_EXPORT(15, "DBMRESERVED15", NotSupported)
KRN_EXPORT(16, "DBMRESERVED16", NotSupported)
KRN_EXPORTS_END
