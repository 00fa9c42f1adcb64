#include "model/formula/compiler.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "calc/engine/valstack.h"
#include "calc/functions/lookup_hooks.h"
#include "core/text/tmbcs.h"
#include "core/files/openfiles.h"
#include "core/files/links.h"
#include "core/files/filename.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/links/linkcache.h"
#include "model/names/rangenames.h"
#include "model/formula/keywords.h"
#include "model/numbers/intl.h"
#include "model/numbers/parse.h"

namespace {

// Operator tokens.
enum : uint16_t {
    kTokPlus = 0, kTokMinus, kTokMul, kTokDiv, kTokPow, kTokEq, kTokNe, kTokLe, kTokGe, kTokLt, kTokGt,
    kTokAnd, kTokOr, kTokNot, kTokConcat,
    kTokOpen = 15, kTokClose = 16, kTokSep = 17, kTokStart = 18, kTokEnd = 19, kTokNote = 20,
    kWordValue = 254, kWordRange = 255,
};

const int8_t kUnaryPrec[15] = {6, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, -1};
const uint8_t kUnaryOp[15] = {kOpUPlus, kOpNeg, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kOpNot, 0};
const int8_t kBinaryPrec[15] = {4, 4, 5, 5, 7, 3, 3, 3, 3, 3, 3, 1, 1, -1, 1};
const uint8_t kBinaryOp[15] = {kOpAdd, kOpSub, kOpMul, kOpDiv, kOpPow, kOpEq, kOpNe, kOpLe,
                               kOpGe, kOpLt, kOpGt, kOpAnd, kOpOr, 0, kOpConcat};

constexpr int kStackMax = 50;
// Add-in @function names are at most 16 characters; at most 12 add-in calls
// stand open at once (the evaluator's call frames).
constexpr size_t kAddinNameMax = 16;
constexpr size_t kAddinCallsOpen = 12;
// A formula with add-in calls is recalculated with the clock (an add-in's
// answer may change at any time); the same flag tells the file form that
// the calls carry their names bare, without an add-in header.
constexpr uint8_t kFlagAddinBare = kArgClock;
constexpr size_t kCodeLimit = kFormulaCodeBuffer - 10;

inline bool IsOperatorTok(uint16_t w) { return w <= kTokConcat; }
inline bool IsOperand(uint16_t w) { return w == kWordValue || w == kWordRange; }
inline bool IsFunctionWord(uint16_t w) {
    uint8_t lo = static_cast<uint8_t>(w & 0xFF);
    return lo >= 31 && lo <= 253;
}

struct Compiler {
    const char* text = nullptr;
    const char* p = nullptr;
    CellAddr cell = 0;
    int16_t fileId = 0;
    uint8_t* code = nullptr;
    size_t len = 0;
    uint8_t flags = 0;
    int err = 0;  // 0, -1 or an ErrCode
    uint16_t stack[kStackMax];
    int n = 0;
    uint16_t fnNumbers[kStackMax];
    int nFn = 0;
    std::vector<std::string> addinCalls;  // names of the open add-in calls
    std::vector<FarAddr> nodes;
    std::vector<FarAddr> names;  // undefined names this compilation declared

    bool Fail(int e) {
        if (!err) err = e;
        return false;
    }
    bool FormulaCodeRoomCheck(size_t bytes) {
        if (len + bytes > kCodeLimit) return Fail(kErrFormulaTooLong);
        return true;
    }
    bool FormulaEmitByte(uint8_t b) {
        if (!FormulaCodeRoomCheck(1)) return false;
        code[len++] = b;
        return true;
    }
    bool FormulaEmitWord(uint16_t w) {
        if (!FormulaCodeRoomCheck(2)) return false;
        CodePutU16(code + len, w);
        len += 2;
        return true;
    }
    bool FormulaEmitDword(uint32_t d) {
        if (!FormulaCodeRoomCheck(4)) return false;
        CodePutU32(code + len, d);
        len += 4;
        return true;
    }
    bool FormulaEmitBytes(const void* bytes, size_t count) {
        if (!FormulaCodeRoomCheck(count)) return false;
        std::memcpy(code + len, bytes, count);
        len += count;
        return true;
    }
    // The value on top of the value stack as a 10-byte real (popped).
    bool FormulaEmitReal() {
        uint8_t real[10];
        ValPopReal(real);
        return FormulaEmitBytes(real, sizeof real);
    }
    bool FormulaOperandPush(uint16_t w) {
        if (n + 1 >= kStackMax) return Fail(kErrFormulaTooLong);
        stack[n++] = w;
        return true;
    }
    bool FormulaOpPush(uint16_t number) {
        if (nFn + 1 >= kStackMax) return Fail(kErrFormulaTooLong);
        fnNumbers[nFn++] = number;
        return true;
    }
    uint16_t FormulaOpPop() { return nFn > 0 ? fnNumbers[--nFn] : 0; }

    void SkipBlanks() {
        while (*p == ' ' || *p == '\t') ++p;
    }

    // The number on top of the value stack, popped: a value with an exact
    // packed form is stored in two bytes.
    bool EmitNumber() {
        uint16_t packed = ValPopPacked();
        if (packed) {
            if (!FormulaEmitByte(kOpPacked)) return false;
            return FormulaEmitWord(packed);
        }
        // Opcode and real go in together: partial code never ends in half a token.
        if (!FormulaCodeRoomCheck(11)) {
            ValDrop();
            return false;
        }
        FormulaEmitByte(kOpNumber);
        return FormulaEmitReal();
    }

    // A number as typed in a cell: the international decimal separator,
    // an exponent and a percent sign are read as in any value entry.
    bool ReadNumber() {
        int used = TextParseNumber(static_cast<int>(std::strlen(p)), p);
        if (used <= 0) return Fail(kCompileSyntaxError);
        p += used;
        if (!EmitNumber()) return false;
        return FormulaOperandPush(kWordValue);
    }

    bool ReadString() {
        ++p;
        if (!FormulaEmitByte(kOpString)) return false;
        for (;;) {
            if (*p == '\0') return Fail(kCompileSyntaxError);
            if (*p == '"') {
                if (p[1] == '"') {
                    if (!FormulaEmitByte('"')) return false;
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
            if (!FormulaEmitByte(static_cast<uint8_t>(*p++))) return false;
        }
        if (!FormulaEmitByte(0)) return false;
        return FormulaOperandPush(kWordValue);
    }

    // Is the operand about to be read the last fixed argument of an open
    // function that takes ranges?
    bool WantsRange() const {
        if (n < 2 || stack[n - 1] != kTokOpen || !IsFunctionWord(stack[n - 2])) return false;
        uint16_t w = stack[n - 2];
        uint8_t op = static_cast<uint8_t>(w & 0xFF);
        uint16_t number = op;
        if (op == kOpAddinCall) return false;
        if (op == kOpExtended) {
            if (nFn == 0) return false;
            number = fnNumbers[nFn - 1];
        }
        uint8_t spec = FnArgSpecOf(number);
        if (!(spec & kArgRangeArgs) || (spec & kArgCountByte)) return false;
        int seps = w >> 8;
        return seps + 1 == (spec & kArgCountMask);
    }

    // A blank ends a reference as it ends any operand: "A1 + 2" reads A1.
    static bool RefEnds(char c) { return CharIsRefTerminator(c) || c == ' ' || c == '\t'; }

    // Parses a reference at *at; a text that reads as one only up to the
    // next blank is parsed from a copy of that much. The cursor moves past
    // a reference that was read.
    static int ParseRefText(const char** at, int defaultSheet, int16_t file, RangeRecord* r) {
        const char* p = *at;
        const char* q = p;
        int st = RangeParseText(&q, defaultSheet, r, file);
        if ((st == kParseRange || st == kParseCell) && RefEnds(*q)) {
            *at = q;
            return st;
        }
        const char* blank = std::strpbrk(p, " \t");
        size_t n = blank ? static_cast<size_t>(blank - p) : 0;
        if (n > 0 && n < 400) {
            char buf[400];
            std::memcpy(buf, p, n);
            buf[n] = '\0';
            const char* b = buf;
            RangeRecord r2;
            int st2 = RangeParseText(&b, defaultSheet, &r2, file);
            if ((st2 == kParseRange || st2 == kParseCell) && *b == '\0') {
                *r = r2;
                *at = p + n;
                return st2;
            }
        }
        return st == kParseRange || st == kParseCell ? kParseBad : st;
    }

    // Emits a cell operand, or a range when the open function wants one.
    int EmitCell(const RangeRecord& r, int16_t file) {
        if (!WantsRange()) {
            uint8_t rel = r.flags & 7;
            if (!FormulaEmitByte(kOpCell) || !FormulaEmitDword(AddrWithRelFlags(r.start, rel))) return -1;
            return FormulaOperandPush(kWordValue) ? 1 : -1;
        }
        return EmitRange(r, file);
    }

    int EmitRange(const RangeRecord& r, int16_t file) {
        if (!FormulaCodeRoomCheck(5)) return -1;
        FarAddr node = RefNodeForRange(r, file);
        if (!node) {
            Fail(kErrMemFull);
            return -1;
        }
        return EmitNode(node, kWordRange);
    }

    int EmitNode(FarAddr node, uint16_t word) {
        nodes.push_back(node);
        if (!FormulaEmitByte(kOpRange) || !FormulaEmitDword(node)) return -1;
        return FormulaOperandPush(word) ? 1 : -1;
    }

    // 1 compiled, 0 not a reference (cursor restored), -1 failure.
    int ReadRef() {
        const char* save = p;
        RangeRecord r;
        int st = ParseRefText(&p, AddrSheet(cell), fileId, &r);
        if (st == kParseCell) return EmitCell(r, fileId);
        if (st == kParseRange) return EmitRange(r, fileId);
        if (st == kParseSheetOverflow) {
            Fail(kCompileSyntaxError);
            return -1;
        }
        p = save;
        return 0;
    }

    // A reference with a file prefix stays a range of the link, counted in
    // the linked file's own sheets, whether that file is open or not: while
    // it is open the node resolves onto its sheets, and when it closes the
    // formula keeps its prefix and reads the link's kept values. Compiled
    // onto the open file's sheets, it would die with them.
    int ReadPrefixed() {
        const char* q = p;
        FileSpec spec;
        if (RefParseFilePrefix(&q, &spec) != 0) return 0;
        FileId link = 0;
        if (LinkFindOrAdd(&link, &spec) != kErrOk) return 0;
        const char* rest = q;
        RangeRecord r;
        int st = ParseRefText(&q, -1, link, &r);
        if (st == kParseRange || st == kParseCell) {
            p = q;
            // Always a range operand, and written back as one.
            r.flags |= kRangeForm;
            if (LinkIdIsOpen(link)) {
                // Read from the store; a sheet the open file does not have
                // is refused. The closing file hands its ranges to the
                // cache.
                CellAddr s0 = r.start, s1 = r.end;
                if (!LinkRangeRebase(&s0, &s1, link)) {
                    Fail(kCompileSyntaxError);
                    return -1;
                }
            } else {
                // The cells it needs are read from the file into the
                // link's cache (a file that cannot be read leaves them
                // empty).
                LinkCacheEntry* entry = nullptr;
                LinkCacheMake(link, r.start, r.end, &entry);
            }
            return EmitRange(r, link);
        }
        // A name of the prefixed file is the link's name of that text: it
        // stands for the file's own name while the file is open and keeps
        // its range (and cached values) while it is closed.
        q = rest;
        FarAddr name = 0;
        bool declared = false, absolute = false;
        if (!RangeNameLinkedParse(&q, link, &name, &declared, true, &absolute)) return 0;
        if (declared) names.push_back(name);
        p = q;
        return EmitNameRef(name, absolute);
    }

    // A range name of the formula's file; a name not known yet is declared
    // undefined, and the formula refers to it until it is defined.
    int ReadName() {
        RangeRecord r;
        FarAddr name = 0;
        const char* q = p;
        bool declared = false;
        int kind = RangeNameParse(&q, fileId, true, &r, &name, &declared);
        if (kind == 0) return 0;
        if (declared) names.push_back(name);
        const bool absolute = p[*p == '!' ? 1 : 0] == '$';
        p = q;
        if (kind == 1) return EmitCell(r, fileId);
        if (kind == 2) return EmitRange(r, fileId);
        return EmitNameRef(name, absolute);
    }

    // The reference to a name is a node of the file's own pool (the
    // relative flags keep it out of the shared ones): it points at the
    // name until the name is defined and it becomes the name's range.
    int EmitNameRef(FarAddr name, bool absolute = false) {
        if (!FormulaCodeRoomCheck(5)) return -1;
        FarAddr node = FormulaNameRefNode(name, fileId, absolute);
        if (!node) {
            Fail(kErrMemFull);
            return -1;
        }
        return EmitNode(node, kWordRange);
    }

    // 1 pushed an operator token, 0 none here.
    int OperatorTokenRead() {
        char c = *p;
        char sep = ArgSeparatorChar();
        // ";" is always token 20: it separates arguments inside a call and
        // starts the note at the outermost level, whatever the separator.
        if (c == sep && c != ';') {
            ++p;
            return FormulaOperandPush(kTokSep) ? 1 : -1;
        }
        uint16_t tok;
        switch (c) {
        case '+': tok = kTokPlus; break;
        case '-': tok = kTokMinus; break;
        case '*': tok = kTokMul; break;
        case '/': tok = kTokDiv; break;
        case '^': tok = kTokPow; break;
        case '=': tok = kTokEq; break;
        case '&': tok = kTokConcat; break;
        case '(': tok = kTokOpen; break;
        case ')': tok = kTokClose; break;
        case ';': tok = kTokNote; break;
        case '<':
            if (p[1] == '>') { p += 2; return FormulaOperandPush(kTokNe) ? 1 : -1; }
            if (p[1] == '=') { p += 2; return FormulaOperandPush(kTokLe) ? 1 : -1; }
            tok = kTokLt;
            break;
        case '>':
            if (p[1] == '=') { p += 2; return FormulaOperandPush(kTokGe) ? 1 : -1; }
            tok = kTokGt;
            break;
        case '#': {
            int which = 0;
            size_t wl = LogicalOperatorMatch(p + 1, &which);
            if (wl == 0) return 0;
            p += 1 + wl;
            return FormulaOperandPush(static_cast<uint16_t>(kTokAnd + which)) ? 1 : -1;
        }
        default:
            return 0;
        }
        ++p;
        return FormulaOperandPush(tok) ? 1 : -1;
    }

    bool ReadFunction() {
        ++p;  // "@"
        const char* at = p;
        int index = FunctionNameLookup(&p);
        if (index < 0) {
            p = at;
            return ReadAddinFunction();
        }
        uint16_t number = static_cast<uint16_t>(31 + index);
        MarkUsed(number);
        if (number >= 166 && number != kOpFunction214) {
            if (!FormulaOpPush(number)) return false;
            return FormulaOperandPush(kOpExtended);
        }
        return FormulaOperandPush(number);
    }

    // A name the keyword table does not know may be an add-in's @function
    // (behind the add-in's "<<name>>" or not): it is called by its name
    // when the formula runs. A name no add-in registered is a syntax error.
    bool ReadAddinFunction() {
        if (p[0] == '<' && p[1] == '<') {
            const char* close = std::strstr(p + 2, ">>");
            if (close == nullptr) return Fail(kCompileSyntaxError);
            p = close + 2;
        }
        std::string name;
        while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '_' ||
               *p == '.') {
            if (name.size() >= kAddinNameMax) return Fail(kCompileSyntaxError);
            name += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p);
            ++p;
        }
        if (name.empty() || g_fnLookupHooks.addinKnown == nullptr || !g_fnLookupHooks.addinKnown(name.c_str())) {
            return Fail(kCompileSyntaxError);
        }
        if (addinCalls.size() >= kAddinCallsOpen) return Fail(kErrFormulaTooLong);
        addinCalls.push_back(name);
        return FormulaOperandPush(kOpAddinCall);
    }

    // The add-in call, its argument count and its data: the name as the
    // function is written, "(" and a terminating zero.
    bool EmitAddinCall(int args) {
        if (addinCalls.empty() || args > 255) return Fail(kCompileSyntaxError);
        std::string data = "@" + addinCalls.back() + "(";
        addinCalls.pop_back();
        flags |= kFlagAddinBare;
        if (!FormulaEmitByte(kOpAddinCall) || !FormulaEmitByte(static_cast<uint8_t>(args))) return false;
        if (!FormulaEmitWord(static_cast<uint16_t>(data.size() + 1))) return false;
        if (!FormulaEmitBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size())) return false;
        return FormulaEmitByte(0);
    }

    void MarkUsed(uint16_t number) {
        if (number < 31 || number >= 31 + kFunctionCount) return;
        flags |= static_cast<uint8_t>(FnArgSpec[number - 31] & (kArgClock | kArgVolatile));
        FnArgSpec[number - 31] |= kArgUsed;
    }

    // Reads operands until an operator, a function word or the end is pushed.
    bool OperandsRead() {
        for (int count = 0; count < 50; ++count) {
            SkipBlanks();
            if (*p == '\0') return FormulaOperandPush(kTokEnd);
            if (*p == '"') {
                if (!ReadString()) return false;
                continue;
            }
            if ((*p >= '0' && *p <= '9') || (*p && *p == IntlBlockCur.decimal)) {
                int r = ReadRef();
                if (r < 0) return false;
                if (r == 0 && !ReadNumber()) return false;
                continue;
            }
            if (*p == '@') return ReadFunction();
            if (!(p[0] == '<' && p[1] == '<')) {
                int r = OperatorTokenRead();
                if (r < 0) return false;
                if (r > 0) return true;
            }
            int r = (p[0] == '<' && p[1] == '<') ? ReadPrefixed() : ReadRef();
            if (r == 0 && !(p[0] == '<' && p[1] == '<')) r = ReadName();
            if (r < 0) return false;
            if (r == 0) return Fail(kCompileSyntaxError);  // neither reference nor name
        }
        return Fail(kErrFormulaTooLong);
    }

    int Seps(uint16_t w) const { return w >> 8; }

    bool FunctionNumberOf(uint16_t w, uint16_t* number) {
        uint8_t op = static_cast<uint8_t>(w & 0xFF);
        if (op == kOpExtended) {
            if (nFn == 0) return Fail(kCompileSyntaxError);
            *number = fnNumbers[nFn - 1];
        } else {
            *number = op;
        }
        return true;
    }

    // Before another argument is added to an open function.
    bool ArgCheck(uint16_t w, int args) {
        if ((w & 0xFF) == kOpAddinCall) return args <= 255 || Fail(kCompileSyntaxError);
        uint16_t number;
        if (!FunctionNumberOf(w, &number)) return false;
        uint8_t spec = FnArgSpecOf(number);
        if (spec & kArgCountByte) return true;
        int fixed = spec & kArgCountMask;
        if (number == 86 || number == 227) ++fixed;  // one more argument makes another function
        if (args > fixed) return Fail(kCompileSyntaxError);
        return true;
    }

    bool EmitFunction(uint16_t w, int args) {
        if ((w & 0xFF) == kOpAddinCall) return EmitAddinCall(args);
        uint16_t number;
        if (!FunctionNumberOf(w, &number)) return false;
        uint8_t op = static_cast<uint8_t>(w & 0xFF);
        if (op == kOpExtended) FormulaOpPop();
        uint8_t spec = FnArgSpecOf(number);
        int fixed = spec & kArgCountMask;
        if (!(spec & kArgCountByte) && args == fixed + 1 && (number == 86 || number == 227)) {
            number = number == 86 ? 290 : 291;
            MarkUsed(number);
            spec = FnArgSpecOf(number);
            fixed = spec & kArgCountMask;
            if (!(spec & kArgCountByte)) fixed = args;
        }
        if (spec & kArgCountByte) {
            if (args < fixed || args > 255) return Fail(kCompileSyntaxError);
        } else if (args != fixed) {
            return Fail(kCompileSyntaxError);
        }
        if (number >= 166 && number != kOpFunction214) {
            if (!FormulaEmitByte(kOpPacked) || !FormulaEmitWord(static_cast<uint16_t>(number << 1))) return false;
            if (!FormulaEmitByte(kOpExtended)) return false;
            return FormulaEmitByte(static_cast<uint8_t>(args + 1));
        }
        if (!FormulaEmitByte(static_cast<uint8_t>(number))) return false;
        if (spec & kArgCountByte) return FormulaEmitByte(static_cast<uint8_t>(args));
        return true;
    }

    // 0 complete, 1 read on, -1 failure.
    int Reduce() {
        for (;;) {
            if (err) return -1;
            uint16_t t = stack[n - 1];
            if (t == kTokOpen || IsOperand(t)) return 1;
            if (IsFunctionWord(t)) return 1;  // waits for its "(" or what follows
            if (n < 3) {
                if (t == kTokEnd || t == kTokClose || t == kTokSep || t == kTokNote) {
                    Fail(kCompileSyntaxError);
                    return -1;
                }
                return 1;
            }
            uint16_t x = stack[n - 2];
            uint16_t w = stack[n - 3];
            if (!IsOperand(x)) {
                if (IsFunctionWord(x) && x != kTokStart) {
                    // A function written without parentheses.
                    if (!EmitFunction(x, 0)) return -1;
                    stack[n - 2] = kWordValue;
                    continue;
                }
                if (IsOperatorTok(t)) return 1;  // a unary operator follows
                Fail(kCompileSyntaxError);
                return -1;
            }
            if (IsOperatorTok(t) && kBinaryPrec[t] < 0) {
                Fail(kCompileSyntaxError);  // e.g. a logical not after an operand
                return -1;
            }
            if (IsOperatorTok(w)) {
                bool binary = n >= 4 && IsOperand(stack[n - 4]);
                int prec = binary ? kBinaryPrec[w] : kUnaryPrec[w];
                if (prec < 0) {
                    Fail(kCompileSyntaxError);
                    return -1;
                }
                if (IsOperatorTok(t) && kBinaryPrec[t] > prec) return 1;
                if (!FormulaEmitByte(binary ? kBinaryOp[w] : kUnaryOp[w])) return -1;
                if (binary) {
                    stack[n - 4] = kWordValue;
                    stack[n - 3] = t;
                    n -= 2;
                } else {
                    stack[n - 3] = kWordValue;
                    stack[n - 2] = t;
                    n -= 1;
                }
                continue;
            }
            switch (t) {
            case kTokClose: {
                if (w != kTokOpen) break;
                uint16_t under = stack[n - 4];
                if (IsFunctionWord(under) && under != kTokStart) {
                    int args = Seps(under) + 1;
                    if (!ArgCheck(under, args) || !EmitFunction(under, args)) return -1;
                    stack[n - 4] = kWordValue;
                    n -= 3;
                    continue;
                }
                if (IsOperand(under)) break;
                if (!FormulaEmitByte(kOpParen)) return -1;
                stack[n - 3] = x;
                n -= 2;
                continue;
            }
            case kTokSep:
            case kTokNote: {
                if (t == kTokNote && n == 3 && w == kTokStart) return FinishWithNote();
                if (w != kTokOpen || n < 4 || !IsFunctionWord(stack[n - 4]) || stack[n - 4] == kTokStart) break;
                uint16_t& fn = stack[n - 4];
                int args = Seps(fn) + 1;
                if (!ArgCheck(fn, args + 1)) return -1;
                fn = static_cast<uint16_t>(fn + 0x100);
                n -= 2;
                return 1;
            }
            case kTokEnd:
                if (n == 3 && w == kTokStart) {
                    if (!FormulaEmitByte(kOpEnd)) return -1;
                    return 0;
                }
                break;
            default:
                if (IsOperatorTok(t)) return 1;
                break;
            }
            Fail(kCompileSyntaxError);
            return -1;
        }
    }

    int FinishWithNote() {
        if (!FormulaEmitByte(kOpEnd)) return -1;
        size_t nl = std::strlen(p);
        if (!FormulaEmitBytes(p, nl + 1)) return -1;
        p += nl;
        return 0;
    }
};

}  // namespace

const char* LogicalOperatorText(int which) { return LogicalOperatorWord(which); }

int FunctionNameLookup(const char** cursor) {
    const char* p = *cursor;
    char name[52];
    size_t nl = 0;
    int index = -1;
    for (;;) {
        if (!*p || *p == ArgSeparatorChar() || std::strchr("+-*/^=&()<>;#, \"", *p)) {
            if (nl) {
                // Upper case of the character set, not only of ASCII: the
                // names come from the resource texts in their upper-case form.
                name[nl] = 0;
                int ul = TmbcsConvertCase(name, kTmbcsUpperMode, static_cast<int>(sizeof name));
                index = ul > 0 ? FunctionKeywordFind(name, static_cast<size_t>(ul)) : -1;
            }
            break;
        }
        if (nl >= 50) break;  // too long for a name
        name[nl++] = *p++;
    }
    *cursor = p;
    return index;
}

int FormulaCodeRelease(const uint8_t* code, size_t size) {
    const uint8_t* p = code;
    const uint8_t* end = code + size;
    while (p && p < end && *p != kOpEnd) {
        if (*p == kOpRange) RefNodeFree(CodeGetU32(p + 1));
        p = FormulaTokenEnd(p, end);
    }
    return p ? static_cast<int>(p - code) + 1 : 0;
}

int FormulaCompile(const char* text, CellAddr cell, uint8_t* code, CompileResult* result, bool loneRangeCheck) {
    Compiler c;
    c.text = text;
    c.p = text;
    c.cell = cell;
    c.fileId = FileOfSheet(AddrSheet(cell));
    c.code = code;
    bool signed_ = false;
    if (*c.p == '+' || *c.p == '=') {
        ++c.p;
        signed_ = true;
    }
    c.stack[c.n++] = kTokStart;
    int state = 1;
    while (state == 1) {
        if (!c.OperandsRead()) {
            state = -1;
            break;
        }
        state = c.Reduce();
    }
    if (state == 0 && loneRangeCheck && !signed_ && c.len > 0 && code[0] == kOpRange &&
        static_cast<size_t>(FormulaTokenLength(code, code + c.len)) + 1 == c.len) {
        // A lone range typed without a sign must name something that resolves.
        RangeRecord r;
        if (RefNodeToRange(CodeGetU32(code + 1), &r) != kErrOk) c.Fail(kCompileSyntaxError), state = -1;
    }
    if (state == 0) {
        uint8_t f = c.flags;
        ErrCode check = FormulaCodeCheck(code, c.len, &f);
        if (check) {
            c.Fail(check);
            state = -1;
        } else {
            c.flags = f;
        }
    }
    if (state == 0) {
        result->codeLength = c.len;
        result->formulaFlags = c.flags;
        result->declared.assign(c.names.begin(), c.names.end());
        return 0;
    }
    for (FarAddr node : c.nodes) RefNodeFree(node);
    for (FarAddr name : c.names) RangeNameDropIfUnused(name);
    code[0] = kOpEnd;
    result->consumed = static_cast<size_t>(c.p - text);
    return c.err ? c.err : kCompileSyntaxError;
}

uint32_t FormulaNameRefNode(uint32_t name, int16_t fileId, bool absolute) {
    RangeRecord any = RangeMake(AddrMake(0, 0, 0), AddrMake(0, 0, 0));
    FarAddr node = RefNodeForRange(any, fileId);
    if (!node) return 0;
    uint8_t* d = CellFarPtr(node);
    d[0] = static_cast<uint8_t>((d[0] & 0xF0) | kNodeNameRef);
    RefNodeSetTarget(node, name);
    d[kNameRefMarkByte] = absolute ? kNameRefAbsolute : 0;
    return node;
}

bool FormulaNameRefIsAbsolute(uint32_t node) {
    const uint8_t* d = node ? CellFarPtr(node) : nullptr;
    return d && (d[0] & 0x0F) == kNodeNameRef && d[kNameRefMarkByte] == kNameRefAbsolute;
}

uint32_t FormulaNameRefCopy(uint32_t original, uint32_t name, int16_t fileId) {
    return FormulaNameRefNode(name, fileId, FormulaNameRefIsAbsolute(original));
}
