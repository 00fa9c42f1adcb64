// Criteria cells to condition code, and the test of a decoded condition.
#include "database/criteria/fieldvalue.h"

#include <cstring>

#include "base/bytecode.h"
#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "database/tables/table.h"
#include "model/attrs/attrs.h"
#include "model/numbers/parse.h"

namespace {

// Appends the first ten bytes of the long double, the size of an x87 extended real without its
// padding. With the opcode before it a number constant takes 11 bytes, which DbConditionDecode
// relies on.
void PutReal(std::vector<uint8_t>* code, long double v) {
    uint8_t b[16] = {};
    std::memcpy(b, &v, sizeof v < sizeof b ? sizeof v : sizeof b);
    for (int i = 0; i < 10; ++i) code->push_back(b[i]);
}

// v starts at zero so that bytes beyond the ten copied are defined.
long double GetReal(const uint8_t* p) {
    long double v = 0;
    std::memcpy(&v, p, 10);
    return v;
}

}  // namespace

void DbPutFieldToken(std::vector<uint8_t>* code, uint32_t id) {
    code->push_back(kOpDbField);
    // Low byte first: id 0x0102 is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i) code->push_back(static_cast<uint8_t>(id >> (8 * i)));
}

namespace {

void PutField(std::vector<uint8_t>* code, const FieldEntry* f) { DbPutFieldToken(code, f->id); }

void PutString(std::vector<uint8_t>* code, const char* text) {
    code->push_back(kOpString);
    // The terminating zero is written as well; the decoder finds the end of the constant by it.
    for (const char* p = text;; ++p) {
        code->push_back(static_cast<uint8_t>(*p));
        if (*p == '\0') break;
    }
}

// Reads the whole text as a number, a date or a time (in that order); true
// with the value when one reader took all of it, *date when it was a date
// or a time.
bool ParseWhole(const char* text, long double* value, bool* date) {
    int n = static_cast<int>(std::strlen(text));
    if (n == 0) return false;
    for (int reader = 0; reader < 3; ++reader) {
        // A reader may leave a value on the stack even when it took only part of the text, so the
        // depth before the call shows what has to be dropped before the next reader runs.
        int depth = ValDepth();
        int used = reader == 0 ? TextParseNumber(n, text)
                   : reader == 1 ? TextParseDate(n, text)
                                 : TextParseTime(text, n);
        bool pushed = ValDepth() > depth;
        // Only a full read counts: if a reader takes just the "12" of "12ab", the text is left to
        // the next one.
        if (used == n && pushed && (ValTopTag() & kTagNumber)) {
            *value = ValPopLongDouble();
            *date = reader > 0;
            return true;
        }
        if (pushed) ValDropN(ValDepth() - depth);
    }
    return false;
}

// Field, constant, operator, end; the string constant of "<>" becomes an
// equality followed by NOT, that of "~" a does-not-match.
ErrCode BuildCode(const FieldEntry* f, bool isNumber, long double number, bool date, const char* text,
                  uint8_t special, uint8_t op, bool negation, bool notEqualPrefix, std::vector<uint8_t>* code) {
    // Emits the parts in the fixed order that DbConditionDecode expects. A special constant goes
    // before a number, and a number before text; the operator is written last, because a text
    // constant can still change it.
    code->clear();
    PutField(code, f);
    if (special != 0) {
        code->push_back(special);
    } else if (isNumber) {
        // Day 60 can't be stated as a date constant. The field token already written is removed,
        // so the caller gets no half-built code.
        if (date && number == 60) {
            code->clear();
            return kErrDbDay60;
        }
        code->push_back(date ? kOpDbReal : kOpNumber);
        PutReal(code, number);
    } else {
        PutString(code, text);
        // Both "~" and "<>" arrive here as kOpNe and are told apart by the two marks. "~ab*" ends
        // in 219 and the end code; "<>ab" ends in 130, 28 and the end code, and returns early so
        // that no second operator follows. With a number, as in "<>5", kOpNe is kept.
        if (op == kOpNe) {
            if (negation) {
                op = kCondNoMatch;
            } else if (notEqualPrefix) {
                code->push_back(kCondEqual);
                code->push_back(kCondNot);
                code->push_back(kOpEnd);
                return kErrOk;
            }
        }
    }
    code->push_back(op);
    code->push_back(kOpEnd);
    return kErrOk;
}

// The value of a cell through the value stack: tag, number or text.
uint8_t CellValue(CellAddr a, long double* number, std::string* text) {
    ValPushCellAt(a);
    uint8_t tag = ValTopTag();
    // Number and text are taken before the value is dropped. For a tag that is neither, both
    // outputs keep what the caller put in them, so callers must go by the tag.
    if (tag & kTagNumber) *number = ValNumberAt(0);
    if (tag & kTagStringMask) *text = ValStringAt(0);
    ValDrop();
    return tag;
}

}  // namespace

bool DbFormatIsDate(uint32_t format) {
    // The mask drops the mark of fetched values: 121 with 0x80 is 249, which still counts as 121.
    // Codes 117 and 118 within the range are not dates.
    switch (format & 0x7F) {
        case 114: case 115: case 116: case 119: case 120: case 121: case 122: case 123: case 124: return true;
        default: return false;
    }
}

int DbParseComparePrefix(const char* text, uint8_t* op, bool* negation) {
    *op = kCondEqual;
    *negation = false;
    int n = 0;
    uint8_t found = kCondEqual;
    if (text[0] == '~') {
        *op = kOpNe;
        *negation = true;
        return 1;
    }
    if (text[0] == '<') {
        // The two-character prefixes are tried first, or "<=5" would be read as "<" with the text
        // "=5".
        if (text[1] == '=') found = kOpLe, n = 2;
        else if (text[1] == '>') found = kOpNe, n = 2;
        else found = kOpLt, n = 1;
    } else if (text[0] == '>') {
        if (text[1] == '=') found = kOpGe, n = 2;
        else found = kOpGt, n = 1;
    } else if (text[0] == '=') {
        found = kCondEqual, n = 1;
    }
    // A prefix with nothing behind it is plain text.
    if (n == 0 || text[n] == '\0') return 0;
    *op = found;
    // For ">=12" this answers 2 with kOpGe, and the caller continues at "12". A bare ">=" has
    // already answered 0 with the equality set at the top, so it is compared as text.
    return n;
}

ErrCode DbCellToCondition(CellAddr cell, CellAddr heading, const std::vector<TableObject*>& tables,
                          std::vector<uint8_t>* code) {
    code->clear();
    AttrWord word = 0;
    int currency = 0;
    CellAttrResolve(cell, &word, &currency);
    // The cell's own format makes a plain number a date; a text cell can become one through its
    // parsed content below.
    bool date = DbFormatIsDate(word);

    long double number = 0;
    std::string text;
    uint8_t tag = CellValue(cell, &number, &text);
    bool isNumber = false;
    uint8_t special = 0;
    uint8_t op = kCondEqual;
    bool negation = false, notEqual = false;
    std::string rest;
    if (tag & kTagNumber) {
        isNumber = true;
    } else if (tag & kTagStringMask) {
        int n = DbParseComparePrefix(text.c_str(), &op, &negation);
        rest = text.substr(static_cast<size_t>(n));
        // "~" also gives kOpNe, but with length 1, so the length tells the two apart.
        notEqual = n == 2 && op == kOpNe;
        bool parsedDate = false;
        // Text is read as a number only behind a comparison prefix: a label ">12" compares with
        // the number 12, while a label "12" stays text. "~" always keeps the text, because it asks
        // for a pattern.
        if (n > 0 && !negation && ParseWhole(rest.c_str(), &number, &parsedDate)) {
            isNumber = true;
            date = date || parsedDate;
        } else {
            date = false;
        }
    } else if (tag == kTagNa) {
        special = kCondNa;
    } else if (tag == kTagErr) {
        special = kCondErr;
    } else {
        // Success with empty code means the cell gives no condition; the caller has to check for
        // that.
        return kErrOk;
    }

    std::string name;
    long double unused = 0;
    uint8_t htag = CellValue(heading, &unused, &name);
    if (!(htag & kTagStringMask)) return kErrOk;
    FieldEntry* f = nullptr;
    ErrCode rc = FieldFind(name.c_str(), tables, &f);
    // An unknown heading only drops the condition, while other lookup errors reach the caller.
    if (rc == kErrDbFieldNotFound) return kErrOk;
    if (rc != kErrOk) return rc;
    // The field is marked before the code is built, so the mark stays even when day 60 is refused.
    f->flags |= kFieldCriteria;
    return BuildCode(f, isNumber, number, date, rest.c_str(), special, op, negation, notEqual, code);
}

ErrCode DbTextToCondition(const char* field, uint8_t kind, const char* value,
                          const std::vector<TableObject*>& tables, std::vector<uint8_t>* code) {
    code->clear();
    FieldEntry* f = nullptr;
    ErrCode rc = FieldFind(field, tables, &f);
    if (rc != kErrOk) return rc;
    f->flags |= kFieldCriteria;
    // For NA and ERR the value text is not read, so a prefix in it has no effect.
    if (kind == kDbNa || kind == kDbErr)
        return BuildCode(f, false, 0, false, "", kind == kDbNa ? kCondNa : kCondErr, kCondEqual, false, false,
                         code);
    uint8_t op = kCondEqual;
    bool negation = false;
    int n = DbParseComparePrefix(value, &op, &negation);
    const char* rest = value + n;
    bool notEqual = n == 2 && op == kOpNe;
    long double number = 0;
    bool date = false;
    // Unlike in a cell, kind 1 needs no prefix: "12" becomes an equality with the number 12, and
    // ">=12" gives kOpGe. If no reader takes the whole text, it falls through to the text constant
    // below.
    if (kind == kDbNumber && !negation && ParseWhole(rest, &number, &date))
        return BuildCode(f, true, number, date, rest, 0, op, false, false, code);
    return BuildCode(f, false, 0, false, rest, 0, op, negation, notEqual, code);
}

ErrCode DbTopToConstant(std::vector<uint8_t>* code) {
    uint8_t tag = ValTopTag();
    ErrCode rc = kErrOk;
    if (tag & kTagStringMask) {
        PutString(code, ValStringAt(0));
    } else if (tag & kTagNumber) {
        code->push_back(kOpNumber);
        PutReal(code, ValNumberAt(0));
    } else {
        rc = kErrDbNotAllowed;
    }
    // The value is popped on refusal too, so the stack is one lower whatever the answer. PutString
    // has copied the text by then.
    ValDrop();
    return rc;
}

void DbCellToConstant(std::vector<uint8_t>* code, CellAddr cell) {
    long double number = 0;
    std::string text;
    uint8_t tag = CellValue(cell, &number, &text);
    if (tag & kTagStringMask) {
        PutString(code, text.c_str());
    } else if (tag & kTagNumber) {
        code->push_back(kOpNumber);
        PutReal(code, number);
    } else if (tag == kTagErr) {
        code->push_back(kCondErr);
    } else {
        // Whatever is neither text, number nor ERR ends here, so a blank cell becomes NA.
        code->push_back(kCondNa);
    }
}

DbCondition DbConditionDecode(const uint8_t* code, size_t length) {
    // simple starts out false and is set only at the very end, so each early return below leaves
    // the condition to the evaluator, perhaps with some members filled in.
    DbCondition c;
    // Five bytes of field token, a constant and an operator make seven. The end code is checked
    // separately further down.
    if (length < 7 || code[0] != kOpDbField) return c;
    c.fieldId = CodeGetU32(code + 1);
    const uint8_t* p = code + 5;
    const uint8_t* end = code + length;
    c.constOp = *p;
    switch (*p) {
        case kOpNumber:
        case kOpDbReal:
            // The opcode and ten bytes of the real have to lie within the code.
            if (end - p < 11) return c;
            c.number = GetReal(p + 1);
            p += 11;
            break;
        case kOpString: {
            // The search is bounded by the code's length, so an unterminated string is turned
            // down, not read past. c.text points into the code, which must therefore outlive the
            // condition.
            const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(p + 1, 0, static_cast<size_t>(end - p - 1)));
            if (!nul) return c;
            c.text = reinterpret_cast<const char*>(p + 1);
            // Decided once here, so the record loop can use a plain comparison for texts without
            // wildcards.
            c.pattern = std::strpbrk(c.text, "*?") != nullptr;
            p = nul + 1;
            break;
        }
        case kCondNa:
        case kCondErr:
        case kCondBlank:
            ++p;
            break;
        default:
            return c;
    }
    if (p >= end) return c;
    c.op = *p++;
    // 28 right after the operator is the form BuildCode gives "<>" with a text.
    if (p < end && *p == kCondNot) {
        c.negate = true;
        ++p;
    }
    // A longer formula may also begin with a field and a constant; without the end code at this
    // place it is not a simple condition.
    if (p >= end || *p != kOpEnd) return c;
    switch (c.op) {
        case kCondEqual: case kCondNoMatch: case kOpNe: case kOpLe: case kOpGe: case kOpLt: case kOpGt:
            c.simple = true;
            break;
        default:
            break;
    }
    return c;
}

bool DbPatternMatch(const char* pattern, const char* text) {
    // Iterative wildcard match: remember the last star to back up to.
    const char* star = nullptr;
    // The place in the text where the part after the last star was last tried.
    const char* resume = nullptr;
    while (*text) {
        if (*pattern == '?' || *pattern == *text) {
            ++pattern;
            ++text;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (star) {
            // Lets the star take one more character and tries the rest of the pattern again. With
            // "a*bc" and "abxbc", "b" fits but "c" fails on "x"; the retries start at "x" and then
            // at the second "b", where "bc" fits. Only the last star is backed up to, so no
            // recursion is needed.
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // When the text is used up, the pattern must be too, apart from trailing stars: "ab*" fits
    // "ab", "ab?" does not.
    return *pattern == '\0';
}

namespace {

bool IsText(uint8_t kind) { return kind == kDbLabel || kind == kDbString; }

// The comparison as the formula operators make it, through the value
// stack: the field's cell, the constant, the operator.
bool CompareAsFormula(const DbCondition& c, const DbFieldValue& v) {
    // The field goes on first and the constant second, since the order decides which side of "<"
    // each one stands on.
    if (v.source != kAddrNone) ValPushCellAt(v.source);
    else ValPushBlank();
    if (c.constOp == kOpString) ValPushStrConst(c.text);
    else ValPushLongDouble(c.number);
    switch (c.op) {
        case kOpNe: ValOpNotEqual(); break;
        case kOpLe: ValOpLessEq(); break;
        case kOpGe: ValOpGreaterEq(); break;
        case kOpLt: ValOpLess(); break;
        case kOpGt: ValOpGreater(); break;
        default: ValOpEqual(); break;
    }
    uint8_t tag = ValTopTag();
    // An NA result counts as a match. The result is read before the drop that restores the stack.
    bool yes = tag == kTagNa || ((tag & kTagNumber) && ValNumberAt(0) != 0);
    ValDrop();
    return yes;
}

}  // namespace

bool DbConditionTest(const DbCondition& c, const DbFieldValue& v) {
    bool yes = false;
    switch (c.constOp) {
        case kCondNa: yes = v.kind == kDbNa; break;
        case kCondErr: yes = v.kind == kDbErr; break;
        case kCondBlank: yes = v.kind == kDbBlank; break;
        case kOpString:
            // Only equality and no-match are settled directly, with letters compared exactly. A
            // value that is not text never matches, so a number or a blank field meets "~ab".
            if (c.op == kCondEqual || c.op == kCondNoMatch) {
                bool match = IsText(v.kind) &&
                             (c.pattern ? DbPatternMatch(c.text, v.text) : std::strcmp(c.text, v.text) == 0);
                yes = c.op == kCondNoMatch ? !match : match;
            } else {
                yes = CompareAsFormula(c, v);
            }
            break;
        default:  // a number or a date
            // Two numbers are compared without the value stack; a field of another kind, such as a
            // blank, gets the answer a formula would give.
            if (v.kind == kDbNumber) {
                long double a = v.number, b = c.number;
                switch (c.op) {
                    case kCondEqual: yes = a == b; break;
                    case kOpNe: yes = a != b; break;
                    case kOpLe: yes = a <= b; break;
                    case kOpGe: yes = a >= b; break;
                    case kOpLt: yes = a < b; break;
                    case kOpGt: yes = a > b; break;
                    default: break;
                }
            } else {
                yes = CompareAsFormula(c, v);
            }
            break;
    }
    // The negation is applied last, over whatever the test gave: for "<>ab" a blank field does not
    // match and so passes.
    return c.negate ? !yes : yes;
}

bool DbFieldEqual(const std::vector<DbFieldValue>& a, size_t n, const std::vector<DbFieldValue>& b) {
    // A missing field counts as different, even when both records lack it.
    if (n >= a.size() || n >= b.size()) return false;
    const DbFieldValue& x = a[n];
    const DbFieldValue& y = b[n];
    // In effect the flags must be 1 or 3. Only the first record's flags are looked at here; the
    // second's matter only when the first is no data field.
    const bool data = (x.flags & 0x01) && !(x.flags & 0x04) && x.flags < 8;
    if (!data) return x.flags == y.flags;
    if (x.kind != y.kind) return false;
    if (x.kind == kDbNumber) return x.number == y.number;
    // Kinds with neither number nor text, such as blank, ERR and NA, are equal once the kinds
    // agree.
    if (!IsText(x.kind)) return true;
    ValPushStrConst(x.text ? x.text : "");
    ValPushStrConst(y.text ? y.text : "");
    int c = ValCompare(0);
    // Both texts are taken off again, so the stack is left as it was found.
    ValDrop2();
    return c == 0;
}

bool DbRecordsEqual(const std::vector<DbFieldValue>& a, const std::vector<DbFieldValue>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!DbFieldEqual(a, i, b)) return false;
    return true;
}

int DbRecordsFirstDiff(const std::vector<DbFieldValue>& a, const std::vector<DbFieldValue>& b,
                       const std::vector<size_t>& keys) {
    // The answer is the field index, not the position in keys: with keys {2, 0} and both fields
    // different it is 2. An index beyond either record counts as a difference.
    for (size_t k : keys)
        if (!DbFieldEqual(a, k, b)) return static_cast<int>(k);
    return -1;
}

void DbFieldCopy(const DbFieldValue& from, DbFieldValue* to) {
    *to = from;
    // After the plain assignment text still points at the source's buffer or cell, so the
    // characters are copied and the pointer is set to the copy.
    if (from.text) {
        to->owned = from.text;
        to->text = to->owned.c_str();
    } else {
        to->owned.clear();
    }
}

void DbFieldListCopy(const std::vector<DbFieldValue>& from, std::vector<DbFieldValue>* to) {
    to->clear();
    // The list gets its final size before the copying. Growing it meanwhile could move the values,
    // and a short string kept inside its object would leave text pointing at the old place.
    // Because to is cleared first, it must not be the same list as from.
    to->resize(from.size());
    for (size_t i = 0; i < from.size(); ++i) DbFieldCopy(from[i], &(*to)[i]);
}
