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
// Writes one to three bytes, which is enough because ToUtf8 passes nothing above 0x2122. The euro
// sign 0x20AC becomes E2 82 AC.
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

// Bytes below 0x80 and from 0xA0 up equal their code points; only 0x80-0x9F need the table, and
// its undefined places become a question mark. Byte 0xE5 comes out as C3 A5. The length rules, so
// a zero byte is converted like any other.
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

// The way back from ToUtf8. A character that code page 1252 does not have becomes one question
// mark.
std::string FromUtf8(const char* s, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        uint32_t cp = b;
        size_t len = 1;
        // Each multi-byte branch also checks that its last byte lies inside the input. A sequence
        // cut off at the end falls through to the branch for stray bytes, and each of its bytes
        // gives a question mark of its own.
        if (b >= 0xC0 && b < 0xE0 && i + 1 < n) {
            cp = ((b & 0x1Fu) << 6) | (static_cast<uint8_t>(s[i + 1]) & 0x3Fu);
            len = 2;
        } else if (b >= 0xE0 && b < 0xF0 && i + 2 < n) {
            cp = ((b & 0x0Fu) << 12) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<uint8_t>(s[i + 2]) & 0x3Fu);
            len = 3;
        } else if (b >= 0xF0 && i + 3 < n) {
            // Four-byte sequences lie beyond all that the code page holds, so the whole sequence
            // is skipped for a single question mark.
            cp = '?';
            len = 4;
        } else if (b >= 0x80) {
            cp = '?';
        }
        i += len;
        // These ranges have the same numbers in both sets. Code points 0x80-0x9F are left out on
        // purpose, since those byte values mean other characters in code page 1252.
        if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
            out += static_cast<char>(cp);
            continue;
        }
        char ch = '?';
        // Searches the table backwards, from code point to byte: 0x20AC is found at index 0 and
        // gives byte 0x80. The zeros for undefined places cannot match, because code point 0 was
        // already written above.
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] == cp) ch = static_cast<char>(0x80 + k);
        out += ch;
    }
    return out;
}

// An embedded quote is doubled, so that it does not end the identifier: a"b becomes "a""b".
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
// Days since 1970-01-01 in the Gregorian calendar. The year is taken to begin in March, which puts
// the leap day last and lets one formula give the day of the year. Eras of 400 years have 146097
// days each. For 1970-01-01 the year becomes 1969, era 4, year 369 of the era and day 306 of the
// year; that adds up to 719468, and the result is 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Division in C++ rounds toward zero, so negative years are moved down first to land in the
    // right era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
// The inverse of DaysFromCivil: finds the era, the year in it and the day of the March-based year,
// then turns the month back. Months 10 and 11 of that year are January and February, which belong
// to the next calendar year.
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
// Day 0 of the program's date serials, which is -25569 counted from 1970. Thus 1900-01-01 is
// serial 2.
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);
}  // namespace

// Reads a date with an optional time into a serial: whole days since kEpoch plus the time as a
// fraction of a day. "1900-01-01 12:00" gives 2.5. On failure serial is left alone, but hasTime
// may already have been written.
bool IsoToSerial(const char* t, double* serial, bool* hasTime) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    int used = 0;
    // The count of characters used must be exactly 10, which refuses short forms such as 2000-1-5
    // that sscanf alone would take.
    if (std::sscanf(t, "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3 || used != 10) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    *hasTime = false;
    const char* rest = t + 10;
    if (*rest == 'T' || *rest == ' ') {
        int u2 = 0;
        if (std::sscanf(rest + 1, "%2d:%2d%n", &h, &mi, &u2) != 2) return false;
        // The extra 1 steps over the T or the space, which was not part of the scanned text.
        rest += 1 + u2;
        if (*rest == ':') {
            int u3 = 0;
            if (std::sscanf(rest + 1, "%lf%n", &s, &u3) != 1) return false;
            rest += 1 + u3;
        }
        *hasTime = true;
    }
    // Whatever follows the date or time, such as a zone suffix, makes the whole text invalid.
    if (*rest != 0) return false;
    *serial = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) - kEpoch) +
              (h * 3600 + mi * 60 + s) / 86400.0;
    return true;
}

std::string SerialToIso(double serial, bool withTime) {
    // Rounding down, not toward zero, keeps the time of day positive before the epoch: -0.25 is
    // day -1 plus 0.75, so 1899-12-29 18:00:00.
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

// The writes go through a volatile pointer so that the compiler may not drop them as dead stores.
// They must come before clear(), which sets the length to 0 but need not touch the characters.
void Wipe(std::string* secret) {
    volatile char* p = secret->data();
    for (size_t i = 0; i < secret->size(); ++i) p[i] = 0;
    secret->clear();
}

// ---- expressions ----

namespace {

// Turns an expression tree into a condition for the WHERE clause. It is a prefilter: the program
// still judges the rows it fetches, so a condition may let through too many rows but must not hold
// back one the program would accept. The text "1" stands for no restriction and is the answer for
// whatever cannot be expressed.
struct SqlWriter {
    const DbmParamBlock& b;
    const SqlDialect& d;
    std::vector<SqlParam>* params;

    // The parameter is stored first, so the size of the list is its number counted from 1: with
    // two already there, PostgreSQL gets $3. SQLite's plain marks are matched by position, so
    // parameters must be made in the order their marks stand in the text.
    std::string Param(SqlParam p) {
        params->push_back(std::move(p));
        return d.postgres ? "$" + std::to_string(params->size()) : "?";
    }
    // A link outside the node array gives null, which the callers turn into "1".
    const DbmExprNode* Node(uint16_t i) const { return i < b.nodeCount ? &b.nodes[i] : nullptr; }

    // A comparison of one field with one constant, or "1".
    std::string Compare(const DbmExprNode& op) {
        const DbmExprNode* l = Node(op.link[0]);
        const DbmExprNode* r = Node(op.link[1]);
        if (!l || !r) return "1";
        uint16_t code = op.code;
        // With the constant on the left the sides are swapped and the operator is mirrored, so
        // that 5 < field becomes field > 5. Equality and inequality read the same both ways.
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
                    // Both marks are made in statements of their own, because C++ does not fix
                    // which operand of a + is evaluated first and the numbers could come out
                    // swapped.
                    std::string a = Param(lo) + cast;
                    std::string b = Param(hi) + cast;
                    test = col + " BETWEEN " + a + " AND " + b;
                    break;
                }
                // Each one-sided test takes the bound that lets more rows in: the upper one for
                // "less than", the lower one for "greater than".
                case kExprLt: test = col + " < " + Param(hi) + cast; break;
                case kExprLe: test = col + " <= " + Param(hi) + cast; break;
                case kExprGt: test = col + " > " + Param(lo) + cast; break;
                case kExprGe: test = col + " >= " + Param(lo) + cast; break;
                default: return "1";  // <> holds for rows SQL would not pick
            }
            (void)sym;
            if (d.postgres) {
                if (type != kDbmReal) return "1";
                // A comparison with NULL is not true in SQL, so without this the rows with an
                // empty field would never reach the program.
                return "(" + test + " OR " + col + " IS NULL)";
            }
            // In SQLite the type belongs to the stored value and not to the column, so it is asked
            // for row by row. NULL has the type 'null' and is therefore kept as well.
            return "(" + test + " OR typeof(" + col + ") NOT IN ('integer','real'))";
        }
        if (r->type == kDbmDate) {
            // Dates are compared a day wider on each side than asked: the
            // program's calendar and a date stored with a time of day stay
            // for the program to judge on the rows fetched.
            const char* wide = nullptr;
            switch (code) {
                case kExprEq: wide = "between"; break;
                case kExprLt:
                case kExprLe: wide = "upto"; break;
                case kExprGt:
                case kExprGe: wide = "from"; break;
                default: return "1";
            }
            // Decided before any parameter is made, so nothing is left in the list for a
            // comparison that is given up here.
            if (d.postgres && type != kDbmDate && type != kDbmDateTime) return "1";
            SqlParam lo, hi;
            lo.kind = hi.kind = SqlParam::kText;
            // For a date with serial 100 the bounds are day 99 and day 102, the upper one not
            // included when testing for equality. In SQLite these are compared as texts, which
            // works because ISO dates sort in date order.
            lo.text = SerialToIso(std::floor(r->real) - 1, false);
            hi.text = SerialToIso(std::floor(r->real) + 2, false);
            const char* cast = d.postgres ? "::date" : "";
            std::string test;
            if (std::strcmp(wide, "between") == 0) {
                std::string a = Param(lo) + cast;
                std::string b = Param(hi) + cast;
                test = col + " >= " + a + " AND " + col + " < " + b;
            } else if (std::strcmp(wide, "upto") == 0) {
                test = col + " < " + Param(hi) + cast;
            } else {
                test = col + " >= " + Param(lo) + cast;
            }
            // PostgreSQL needs only the extra test for NULL, since the column is known to be a
            // date. In the SQLite form below NULL is covered by the typeof test.
            if (d.postgres) return "((" + test + ") OR " + col + " IS NULL)";
            // A text that is no ISO date is no date to the program either.
            return "((" + test + ") OR typeof(" + col + ") <> 'text' OR " + col +
                   " NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*')";
        }
        if (r->type == kDbmString && r->text != nullptr) {
            SqlParam p;
            p.kind = SqlParam::kText;
            // The program's texts are in code page 1252 and the databases take UTF-8.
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
                // The cast lets LIKE work on columns that are not text. The escape character is a
                // single backslash, and it is named in both forms because SQLite has none unless
                // told.
                if (d.postgres) return col + "::text LIKE " + mark + " ESCAPE '\\'";
                return col + " LIKE " + mark + " ESCAPE '\\'";
            }
        }
        return "1";  // text order, dates, NOT and arithmetic stay with the program
    }

    // Combines the conditions of the two branches from the bottom up. A missing node, one that is
    // no operator, or one more than 200 levels down counts as "1", which also bounds the
    // recursion.
    std::string Walk(uint16_t i, int depth) {
        const DbmExprNode* n = Node(i);
        if (!n || depth > 200 || n->cls != kExprOperator) return "1";
        if (n->code == kExprAnd) {
            std::string a = Walk(n->link[0], depth + 1), c = Walk(n->link[1], depth + 1);
            // Under AND a side that cannot be expressed may be dropped: the other side alone
            // selects at least the same rows.
            if (a == "1") return c;
            if (c == "1" || a == c) return a;
            return "(" + a + " AND " + c + ")";
        }
        if (n->code == kExprOr) {
            std::string a = Walk(n->link[0], depth + 1), c = Walk(n->link[1], depth + 1);
            // Under OR one such side spoils both, because a row might match through that side
            // only. If f < 5 is known and the other branch is not, filtering on f < 5 would lose
            // rows.
            if (a == "1" || c == "1") return "1";
            return "(" + a + " OR " + c + ")";
        }
        return Compare(*n);
    }
};

}  // namespace

// The root of the tree is the last node of the block. A block without nodes means no restriction.
std::string ExprToSql(const DbmParamBlock& block, const SqlDialect& d, std::vector<SqlParam>* params) {
    if (block.nodes == nullptr || block.nodeCount == 0) return "1";
    SqlWriter w{block, d, params};
    size_t kept = params->size();
    std::string s = w.Walk(static_cast<uint16_t>(block.nodeCount - 1), 0);
    // Comparisons may have added parameters before the whole condition came down to "1", which has
    // no marks for them. Only those added here are removed; what the caller had in the list stays.
    if (s == "1") params->resize(kept);
    return s;
}

// ---- objects ----

uint16_t DatabaseConnection::Fail(uint16_t status, const std::string& message, uint32_t native) {
    // Hands the status back so that a method can record the error and return in one statement.
    // DrvError reads the two fields later.
    lastError = message;
    nativeError = native;
    return status;
}

// The connection owns the cursor from here on. The handle is its key in the map, and its high 16
// bits are not zero.
uint32_t DatabaseConnection::Keep(std::unique_ptr<CursorBase> c) {
    uint32_t h = nextHandle++;
    if ((h >> 16) == 0) h = nextHandle = 0x00010001;
    cursors[h] = std::move(c);
    return h;
}

namespace {

// An unchecked cast: the object must be a DatabaseConnection, which holds as long as these
// functions are reached through that object's own method table.
DatabaseConnection* Db(DbDriverObject* self) { return static_cast<DatabaseConnection*>(self); }

// The functions from here to DbCommand give the table plain functions with fixed signatures. Most
// only pass the call on to the connection object and leave out the arguments it has no use for.
uint16_t DbCatalogOpen(DbDriverObject* s, uint32_t* cursor) { return Db(s)->CatalogOpen(cursor); }
uint16_t DbCatalogSelect(DbDriverObject* s, uint32_t cursor, const DbNameBlock* name) {
    return Db(s)->CatalogSelect(cursor, name);
}
uint16_t DbCatalogNext(DbDriverObject* s, uint32_t cursor, uint32_t) { return Db(s)->CatalogNext(cursor); }
uint16_t DbCatalogRead(DbDriverObject* s, uint32_t cursor, uint16_t column, DbCatalogueColumn* out) {
    return Db(s)->CatalogRead(cursor, column, out);
}
uint16_t DbCatalogClose(DbDriverObject* s, uint32_t cursor) { return Db(s)->CatalogClose(cursor); }
// The flag tells the shared Drop what to remove: false for a table, true for a view.
uint16_t DbDropTable(DbDriverObject* s, const DbNameBlock* n) { return Db(s)->Drop(n, false); }
uint16_t DbDropView(DbDriverObject* s, const DbNameBlock* n) { return Db(s)->Drop(n, true); }
uint16_t DbInfoBuffer(DbDriverObject* s, uint8_t* info) { return Db(s)->InfoBuffer(info); }
uint16_t DbTypeCodes(DbDriverObject* s, const char** out) {
    if (out == nullptr) return kDrvBadArgument;
    *out = Db(s)->TypeCodes();
    return 0;
}
// An unknown code shows as a null name, which is stored in out and also reported as a bad
// argument.
uint16_t DbTypeName(DbDriverObject* s, uint8_t code, const char** out) {
    if (out == nullptr) return kDrvBadArgument;
    *out = Db(s)->TypeName(code);
    return *out ? 0 : kDrvBadArgument;
}
uint16_t DbTypeConvert(DbDriverObject*, uint8_t code, uint8_t* out) {
    // The conversion drops the top bit and keeps the rest, so 0x83 becomes 0x03.
    if (out == nullptr) return kDrvBadArgument;
    *out = static_cast<uint8_t>(code & 0x7F);
    return 0;
}
uint16_t DbOption(DbDriverObject*, uint16_t) { return 0; }
uint16_t DbQueryOpen(DbDriverObject* s, const DbmParamBlock* b, uint32_t, uint32_t, const uint16_t*, uint32_t* out) {
    return Db(s)->QueryOpen(b, out);
}
uint16_t DbPrepare(DbDriverObject* s, const char* text, uint32_t* prepared, uint32_t, uint32_t* rows, uint32_t) {
    return Db(s)->Prepare(text, prepared, rows);
}
uint16_t DbPreparedOpen(DbDriverObject* s, uint32_t prepared, uint32_t* out) { return Db(s)->PreparedOpen(prepared, out); }
uint16_t DbDescribe(DbDriverObject* s, uint32_t cursor, const DbmSelect*, const uint16_t*, DbmRowDescriptor* rows,
                    const DbNameBlock*, const uint8_t*) {
    return Db(s)->Describe(cursor, rows);
}
// Fills the slots for the start and end of a pass and for closing a query. Closing therefore does
// nothing to the cursor; the call that reaches the connection is DbQueryRelease.
uint16_t DbNothing(DbDriverObject*, uint32_t) { return 0; }
uint16_t DbFetch(DbDriverObject* s, uint32_t cursor, DbmRowDescriptor* rows) { return Db(s)->Fetch(cursor, rows); }
uint16_t DbQueryRelease(DbDriverObject* s, uint32_t cursor) { return Db(s)->QueryRelease(cursor); }
uint16_t DbDeleteCurrent(DbDriverObject* s, const DbNameBlock* n, uint32_t cursor) {
    return Db(s)->DeleteCurrent(n, cursor);
}
// Refused whatever the arguments are; deletion is offered only for the row under a cursor, through
// DbDeleteCurrent.
uint16_t DbDeleteMatching(DbDriverObject*, const DbNameBlock*, const DbmParamBlock*) { return kDrvNotCapable; }
uint16_t DbWriteCurrent(DbDriverObject* s, const DbNameBlock* n, uint32_t cursor, const DbmSelect* f,
                        const uint16_t* index, const DbmValue* v) {
    return Db(s)->WriteCurrent(n, cursor, f, index, v);
}
uint16_t DbAppend(DbDriverObject* s, const DbNameBlock* n, const DbmSelect* f, const uint16_t* index,
                  const DbmValue* v) {
    return Db(s)->Append(n, f, index, v);
}
uint16_t DbWriteMode(DbDriverObject*, const DbNameBlock*) { return 0; }
// Commit and rollback share one method, and true means roll back.
uint16_t DbCommit(DbDriverObject* s) { return Db(s)->Commit(false); }
uint16_t DbRollback(DbDriverObject* s) { return Db(s)->Commit(true); }
uint16_t DbCreateTable(DbDriverObject* s, const DbNameBlock* n, const DbFieldDefinition* f, uint16_t count,
                       const char* text) {
    return Db(s)->CreateTable(n, f, count, text);
}
uint16_t DbBackup(DbDriverObject* s, const char* path) { return Db(s)->Backup(path); }
uint16_t DbExecute(DbDriverObject* s, uint32_t prepared) { return Db(s)->Execute(prepared); }
uint16_t DbPreparedRelease(DbDriverObject* s, uint32_t prepared) { return Db(s)->PreparedRelease(prepared); }
uint16_t DbCommand(DbDriverObject* s, const char* text) { return Db(s)->Command(text); }

// Stores a function as an untyped pointer. The signature is lost here, so changing one of the
// functions above means changing whatever calls its slot as well.
template <typename F>
void* Entry(F f) {
    return reinterpret_cast<void*>(f);
}

// One table shared by all database connections and filled on the first call. It is static and
// starts out zeroed, so a slot that is not set below stays null.
void* const* DbMethods() {
    static void* t[kDbSlots] = {};
    static bool made = false;
    if (!made) {
        t[kDbSlotCatalogOpen] = Entry(DbCatalogOpen);
        t[kDbSlotCatalogSelect] = Entry(DbCatalogSelect);
        t[kDbSlotCatalogNext] = Entry(DbCatalogNext);
        t[kDbSlotCatalogRead] = Entry(DbCatalogRead);
        t[kDbSlotCatalogClose] = Entry(DbCatalogClose);
        t[kDbSlotDropTable] = Entry(DbDropTable);
        t[kDbSlotDropView] = Entry(DbDropView);
        t[kDbSlotInfoBuffer] = Entry(DbInfoBuffer);
        t[kDbSlotTypeCodes] = Entry(DbTypeCodes);
        t[kDbSlotTypeName] = Entry(DbTypeName);
        t[kDbSlotTypeConvert] = Entry(DbTypeConvert);
        t[kDbSlotOption] = Entry(DbOption);
        t[kDbSlotQueryOpen] = Entry(DbQueryOpen);
        t[kDbSlotPrepare] = Entry(DbPrepare);
        t[kDbSlotPreparedOpen] = Entry(DbPreparedOpen);
        t[kDbSlotDescribe] = Entry(DbDescribe);
        t[kDbSlotPassBegin] = Entry(DbNothing);
        t[kDbSlotFetch] = Entry(DbFetch);
        t[kDbSlotPassEnd] = Entry(DbNothing);
        t[kDbSlotQueryClose] = Entry(DbNothing);
        t[kDbSlotQueryRelease] = Entry(DbQueryRelease);
        t[kDbSlotDeleteCurrent] = Entry(DbDeleteCurrent);
        t[kDbSlotDeleteMatching] = Entry(DbDeleteMatching);
        t[kDbSlotWriteCurrent] = Entry(DbWriteCurrent);
        t[kDbSlotAppend] = Entry(DbAppend);
        t[kDbSlotWriteModeOff] = Entry(DbWriteMode);
        t[kDbSlotWriteModeOn] = Entry(DbWriteMode);
        t[kDbSlotCommit] = Entry(DbCommit);
        t[kDbSlotRollback] = Entry(DbRollback);
        t[kDbSlotCreateTable] = Entry(DbCreateTable);
        t[kDbSlotBackup] = Entry(DbBackup);
        t[kDbSlotExecute] = Entry(DbExecute);
        t[kDbSlotPreparedRelease] = Entry(DbPreparedRelease);
        t[kDbSlotCommand] = Entry(DbCommand);
        made = true;
    }
    return t;
}

// Driver connection slots.
DriverConnection* Drv(DbDriverObject* self) { return static_cast<DriverConnection*>(self); }
uint16_t DrvCaps(DbDriverObject*, uint16_t* out) {
    if (out == nullptr) return kDrvBadArgument;
    // The caller's buffer must have room for three 16-bit values.
    out[0] = out[1] = out[2] = 1;
    return 0;
}
uint16_t DrvInfo(DbDriverObject* s, DbDriverInfoRecord* out) {
    if (out == nullptr) return kDrvBadArgument;
    *out = Drv(s)->info;
    return 0;
}
// Prefers the database's own error and falls back to the driver connection's. The fallback matters
// after a failed connect, when there is no database object and DatabaseConnect has left the
// message on the driver. The message is not copied: it points into lastError and holds only until
// that string changes or its owner is deleted. With no error at all the status is still 0 and the
// message is null.
uint16_t DrvError(DbDriverObject* s, DbDriverObject* o, DbmErrorRecord* rec) {
    if (rec == nullptr) return kDrvBadArgument;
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
void* const* DrvMethods() {
    static void* t[kDrvSlots] = {};
    // Writes the same three pointers each time, so connections made earlier see no change.
    t[kDrvSlotCaps] = Entry(DrvCaps);
    t[kDrvSlotInfo] = Entry(DrvInfo);
    t[kDrvSlotError] = Entry(DrvError);
    return t;
}

}  // namespace

// The table has to be in place before the object is handed out, since the program knows it only as
// a DbDriverObject.
DatabaseConnection::DatabaseConnection() { methods = DbMethods(); }

DriverConnection::DriverConnection() { methods = DrvMethods(); }

}  // namespace dbm

// ---- ordinals ----

namespace {

using namespace dbm;

// One list type for both drivers and databases, which is why ListNext and ListClose serve the two.
// The texts are kept beside the entries so that strings made for a list live as long as it does,
// and next is the index of the entry to hand out.
struct ListImpl : DbmList {
    std::vector<DmListEntry> entries;
    std::vector<std::string> texts;
    size_t next = 0;
};

// The null after the last driver ends the loops that count up from 0, so the indexes must have no
// gaps.
const DriverKind* Kinds(size_t i) {
    if (i == 0) return &SqliteDriver();
    if (i == 1) return &PostgresDriver();
    return nullptr;
}

// Case does not matter in the name. A null name matches nothing.
const DriverKind* KindNamed(const char* name) {
    for (size_t i = 0; const DriverKind* k = Kinds(i); ++i)
        if (name != nullptr && strcasecmp(name, k->name) == 0) return k;
    return nullptr;
}

DriverConnection* Driver(DbDriverObject* o) { return o ? static_cast<DriverConnection*>(o) : nullptr; }

uint16_t Init(void* environment, char* message, uint16_t size) {
    const auto* env = static_cast<const uint8_t*>(environment);
    // Two bytes of the environment block are checked, and the host is turned away if either
    // differs. The message is written only when there is a buffer, and snprintf cuts it to the
    // given size.
    if (env == nullptr || env[0] != 0x44 || env[2] != 0x04) {
        if (message && size) std::snprintf(message, size, "QZWDBM: ukjent vertsprogram.");
        return kDrvBadArgument;
    }
    return 0;
}
uint16_t End(void*) { return 0; }
uint16_t NotSupported() { return kDrvNoSuchDriver; }

// Without a name every driver is listed; with one, only the driver of that name.
uint16_t DriverListOpen(uint32_t, const char* name, void** out, void*) {
    if (out == nullptr) return kDrvBadArgument;
    auto* l = new ListImpl;
    for (size_t i = 0; const DriverKind* k = Kinds(i); ++i) {
        if (name != nullptr && strcasecmp(name, k->name) != 0) continue;
        DmListEntry e;
        e.name = k->name;
        e.description = k->description;
        e.flags = kDbmModeRead;
        l->entries.push_back(e);
    }
    // A name that matched nothing is an error and not an empty list. The list is freed here
    // because out is not set and the caller could not close it.
    if (name != nullptr && l->entries.empty()) {
        delete l;
        return kDrvNoSuchDriver;
    }
    *out = l;
    return 0;
}
uint16_t ListNext(void* list, DmListEntry* out) {
    auto* l = static_cast<ListImpl*>(list);
    if (l == nullptr) return kDrvBadArgument;
    // At the end each further call gives the same status, and current keeps the last entry. The
    // caller may pass a null out and read current instead.
    if (l->next >= l->entries.size()) return kDrvNoMoreRows;
    l->current = l->entries[l->next++];
    if (out) *out = l->current;
    return 0;
}
// Frees the entries and their texts with the list, so strings kept there must not be used
// afterwards. Closing a null list does nothing.
uint16_t ListClose(void* list) {
    delete static_cast<ListImpl*>(list);
    return 0;
}

// No database is contacted yet: the object only records which driver was chosen, and its kind
// supplies the list and connect functions used later. The caller holds it until DriverDisconnect.
uint16_t DriverConnect(uint32_t, const char* name, const char*, const char*, uint16_t, DbDriverObject** out, char*,
                       uint16_t, void*) {
    const DriverKind* k = KindNamed(name);
    // A null name ends here too, as an unknown driver.
    if (k == nullptr) return kDrvNoSuchDriver;
    if (out == nullptr) return kDrvBadArgument;
    auto* d = new DriverConnection;
    d->kind = k;
    d->info.shortText = k->name;
    d->info.charset = 0;
    *out = d;
    return 0;
}
uint16_t DriverDisconnect(DbDriverObject* o) {
    delete Driver(o);
    return 0;
}

uint16_t DatabaseListOpen(DbDriverObject* o, uint32_t, const char* name, void** out) {
    DriverConnection* d = Driver(o);
    if (d == nullptr || out == nullptr) return kDrvBadArgument;
    auto* l = new ListImpl;
    // The driver fills both the entries and the texts. If it fails, the list is freed and out
    // stays as it was.
    if (!d->kind->list(name, &l->entries, &l->texts)) {
        delete l;
        return kDrvNoSuchDatabase;
    }
    *out = l;
    return 0;
}

// The name must be given, while user and password go on to the driver without a check for null.
uint16_t DatabaseConnect(DbDriverObject* o, uint32_t, const char* name, const char* user, const char* password,
                         uint16_t, DbDriverObject** out) {
    DriverConnection* d = Driver(o);
    if (d == nullptr || name == nullptr || out == nullptr) return kDrvBadArgument;
    DatabaseConnection* db = nullptr;
    std::string message;
    uint16_t s = d->kind->connect(d, name, user, password, &db, &message);
    if (s != 0) {
        // There is no database object to hold the error, so it is kept on the driver connection,
        // where DrvError finds it.
        d->lastError = message;
        return s;
    }
    // Cleared on success, so that an earlier failed attempt is not reported again.
    d->lastError.clear();
    // A plain pointer back to the driver connection. Databases should be disconnected first,
    // because DriverDisconnect deletes the object it refers to.
    db->driver = d;
    *out = db;
    return 0;
}
// Takes only objects made by DatabaseConnect; one from DriverConnect would be deleted as the wrong
// type.
uint16_t DatabaseDisconnect(DbDriverObject* o) {
    if (o) delete static_cast<DatabaseConnection*>(o);
    return 0;
}

}  // namespace

// The program finds the functions by these ordinals, so the numbers must stay as they are. The
// reserved ones are filled with NotSupported, which always answers kDrvNoSuchDriver.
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
