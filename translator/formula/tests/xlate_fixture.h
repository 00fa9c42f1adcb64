// A reader for the formula tests: it keeps the records, value cells and log
// lines the translation puts, answers names, cells and shared formulas from
// tables the test fills, and reads the code back with the program's own
// formula reader and decompiler (and evaluates it where a test asks).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/bytecode.h"
#include "core/files/openfiles.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/formula/decompile.h"
#include "model/formula/compiler.h"
#include "model/formula/filecode.h"
#include "model/recalc/recalc.h"
#include "testsupport/model_fixture.h"
#include "translator/formula/formula.h"
#include "translator/formula/tokens.h"

namespace xlt {

using Bytes = std::vector<uint8_t>;

struct Record {
    uint16_t kind;
    Bytes body;
    // The address is the first four bytes of the body, so this may be called only on records whose
    // body begins with one; a shorter body would be read past its end.
    CellAddr Addr() const { return CodeGetU32(body.data()); }
};

struct ValueCell {
    uint16_t row;
    uint16_t column;
    FormulaCellValue value;
};

// ---- token bytes, as the other program writes them ----
inline void Add(Bytes* b, std::initializer_list<uint8_t> v) { b->insert(b->end(), v.begin(), v.end()); }
inline Bytes U16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The row takes the low 14 bits, with bit 14 for a relative column and bit 15 for a relative row,
// so row 5 with both flags gives 0xC005. The row is not masked here: a value above 0x3FFF would
// run into the flag bits.
inline uint16_t RowWord(uint16_t row, bool rowRel, bool colRel) {
    return static_cast<uint16_t>(row | (colRel ? 0x4000 : 0) | (rowRel ? 0x8000 : 0));
}
inline Bytes Ref(uint16_t row, uint8_t col, bool rowRel = false, bool colRel = false, uint8_t code = 0x44) {
    return Cat({{code}, U16(RowWord(row, rowRel, colRel)), {col}});
}
// Both row words come first and both column bytes after them, not corner by corner. The one flag
// makes all four coordinates relative together.
inline Bytes Area(uint16_t r1, uint16_t r2, uint8_t c1, uint8_t c2, bool rel = false, uint8_t code = 0x25) {
    return Cat({{code}, U16(RowWord(r1, rel, rel)), U16(RowWord(r2, rel, rel)), {c1, c2}});
}
inline Bytes Int(uint16_t v) { return Cat({{0x1E}, U16(v)}); }
// The bytes are taken out of the bit pattern by shifting, lowest first, so the order in the token
// does not depend on the machine that runs the test.
inline Bytes Num(double d) {
    Bytes b{0x1F};
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return b;
}
// One byte holds the length, so the text must stay within 255 bytes. "ab" becomes 17 02 61 62.
inline Bytes Str(const std::string& s) {
    Bytes b(2 + s.size());
    b[0] = 0x17;
    b[1] = static_cast<uint8_t>(s.size());
    std::memcpy(b.data() + 2, s.data(), s.size());
    return b;
}
// Calls in versions 4-5 (function numbers of 16 bits) and 2-3 (8 bits).
inline Bytes Fn(uint16_t n, uint8_t version = 4) {
    return version >= 4 ? Cat({{0x41}, U16(n)}) : Bytes{0x41, static_cast<uint8_t>(n)};
}
inline Bytes FnVar(uint8_t count, uint16_t n, uint8_t version = 4) {
    return version >= 4 ? Cat({{0x42, count}, U16(n)}) : Bytes{0x42, count, static_cast<uint8_t>(n)};
}

// The 8-byte cached results of a FORMULA record.
inline Bytes ResultNumber(double d) {
    Bytes b = Num(d);
    // The cached result has the layout of a number token's operand, so the leading 0x1F is dropped
    // and the eight bytes of the double stay.
    return Bytes(b.begin() + 1, b.end());
}
// The two 0xFF bytes at the end fall where a double keeps its sign and exponent. Read as a number
// the result would be a NaN, which sets it apart from any ordinary value.
inline Bytes ResultSpecial(uint8_t type, uint8_t value) { return {type, 0, value, 0, 0, 0, 0xFF, 0xFF}; }

// A FORMULA record body of the version.
inline Bytes FormulaBody(uint8_t version, uint16_t row, uint16_t col, const Bytes& tokens, const Bytes& extra = {},
                         const Bytes& result = ResultNumber(0), bool shared = false) {
    Bytes b = Cat({U16(row), U16(col)});
    if (version <= 2) {
        Add(&b, {0, 0, 0});
        b.insert(b.end(), result.begin(), result.end());
        Add(&b, {0, static_cast<uint8_t>(tokens.size())});
    } else {
        b = Cat({b, U16(15), result, U16(shared ? 0x08 : 0)});
        if (version >= 5) b = Cat({b, {0, 0, 0, 0}});
        b = Cat({b, U16(static_cast<uint16_t>(tokens.size()))});
    }
    return Cat({b, tokens, extra});
}

// A test fills the tables, calls Run, and then looks at what the hooks collected, directly or
// through Text, Code and Evaluated. Results pile up over several Runs in one test, and the helpers
// look at the newest formula record.
class XlateTest : public ::testing::Test {
protected:
    FormulaReader reader;
    FormulaReaderHooks hooks;
    uint8_t block[kNativeBlockBytes] = {};
    std::vector<Record> records;
    std::vector<ValueCell> values;
    std::vector<std::string> logs;
    std::map<uint16_t, FormulaName> names;
    std::map<std::pair<uint16_t, uint16_t>, FormulaCellValue> cells;
    // Token strings handed out from the front, one for each request that asks for a shared
    // formula; once the queue is empty the hook answers false.
    std::vector<Bytes> sharedAhead;
    std::map<uint16_t, ExternSheet> externSheets;
    std::map<std::pair<uint16_t, uint16_t>, ExternName> externNames;
    // This is the answer of the stringResult hook. The hook copies stringText out in either case,
    // so the flag alone tells the reader whether there is a string.
    bool hasString = false;
    std::string stringText;

    static XlateTest* Self(void* u) { return static_cast<XlateTest*>(u); }

    void SetUp() override {
        testsupport::StartModel();
        ASSERT_EQ(FileSheetsInsert(0, 3), kErrOk);  // sheets A to D in one file
        NeedsHost host;
        host.fnAttrTableGet = [](uint16_t* count) -> const uint8_t* {
            *count = kFunctionCount;
            return FnArgSpec;
        };
        // Just the error code matters to the caller, so converted code is released at once; after
        // a failed conversion there is nothing to release.
        host.formulaCodeFromFileForm = [](const uint8_t* code, size_t length, uint16_t sheet, uint16_t column,
                                          uint16_t row) -> ErrCode {
            uint8_t out[kFormulaCodeBuffer];
            size_t outLength = 0;
            uint8_t flags = 0;
            const ErrCode e =
                FormulaCodeConvert(code, length, out, &outLength, &flags, AddrMake(column, row, sheet), 8);
            if (!e) FormulaCodeRelease(out, outLength);
            return e;
        };
        NeedsHostInstall(host);
        // The hooks capture nothing and reach the fixture through their first argument, which is
        // the reader's user pointer set to this below.
        hooks.log = [](void* u, const std::string& line) { Self(u)->logs.push_back(line); };
        hooks.putRecord = [](void* u, uint16_t kind, const uint8_t* body, size_t length) -> ErrCode {
            Self(u)->records.push_back({kind, Bytes(body, body + length)});
            return 0;
        };
        hooks.putValueCell = [](void* u, uint16_t row, uint16_t column, const FormulaCellValue& v) -> ErrCode {
            Self(u)->values.push_back({row, column, v});
            return 0;
        };
        hooks.name = [](void* u, uint16_t index, FormulaName* out) -> ErrCode {
            auto it = Self(u)->names.find(index);
            // An index the test did not fill in is reported as an error, so a test can provoke the
            // failing path by leaving the entry out.
            if (it == Self(u)->names.end()) return 9236;
            *out = it->second;
            return 0;
        };
        hooks.externSheet = [](void* u, uint16_t index, ExternSheet* out) {
            auto it = Self(u)->externSheets.find(index);
            if (it == Self(u)->externSheets.end()) return false;
            *out = it->second;
            return true;
        };
        hooks.externName = [](void* u, uint16_t sheet, uint16_t index, ExternName* out) -> ErrCode {
            auto it = Self(u)->externNames.find({sheet, index});
            if (it == Self(u)->externNames.end()) return 9236;
            *out = it->second;
            return 0;
        };
        hooks.cellValue = [](void* u, uint16_t row, uint16_t column, FormulaCellValue* out) {
            auto it = Self(u)->cells.find({row, column});
            if (it == Self(u)->cells.end()) return false;
            *out = it->second;
            return true;
        };
        hooks.stringResult = [](void* u, std::string* text) {
            *text = Self(u)->stringText;
            return Self(u)->hasString;
        };
        hooks.sharedFormula = [](void* u, Bytes* tokens) {
            if (Self(u)->sharedAhead.empty()) return false;
            *tokens = Self(u)->sharedAhead.front();
            Self(u)->sharedAhead.erase(Self(u)->sharedAhead.begin());
            return true;
        };
        // The reader gets pointers to members of the fixture, so the hooks and the block live
        // exactly as long as the test that uses them.
        reader.hooks = &hooks;
        reader.user = this;
        reader.block = block;
        reader.version = 4;
    }
    void TearDown() override { ModelReset(); }

    // Row and column default to the first cell. The version given here stays in the reader after
    // the call, and records of earlier calls are kept.
    ErrCode Run(uint8_t version, const Bytes& tokens, const Bytes& extra = {}, uint16_t row = 0, uint16_t col = 0,
                const Bytes& result = ResultNumber(0)) {
        reader.version = version;
        const Bytes body = FormulaBody(version, row, col, tokens, extra, result);
        return FormulaCellToNative(reader, body.data(), body.size());
    }

    // The pointers lead into the records vector. Another Run may add to it and move its elements,
    // so fetch them again after each Run.
    std::vector<const Record*> Kind(uint16_t kind) const {
        std::vector<const Record*> out;
        for (const Record& r : records)
            if (r.kind == kind) out.push_back(&r);
        return out;
    }
    const Record* LastFormula() const {
        auto f = Kind(kNativeRecFormula);
        return f.empty() ? nullptr : f.back();
    }

    // The text the program shows for a formula record ("?" when it has
    // none, "!" when the program's reader refuses it).
    static std::string Decompiled(const Record* r) {
        if (!r) return "?";
        const CellAddr at = r->Addr();
        uint8_t code[kFormulaCodeBuffer];
        size_t length = 0;
        uint8_t flags = 0;
        // The formula code starts 14 bytes into the native record, which must be at least that
        // long or the subtraction would wrap. On a refusal it returns before the release, as no
        // code was made.
        if (FormulaCodeConvert(r->body.data() + 14, r->body.size() - 14, code, &length, &flags, at, 8)) return "!";
        char text[1200];
        FormulaDecompileText(code, length, at, text, sizeof text);
        FormulaCodeRelease(code, length);
        return text;
    }
    std::string Text() const { return Decompiled(LastFormula()); }

    // The translated code alone (up to and including opcode 3).
    Bytes Code() const {
        const Record* r = LastFormula();
        if (!r) return {};
        Bytes c(r->body.begin() + 14, r->body.end());
        const int n = FormulaCodeLength(c.data(), c.size());
        // The bytes behind the code are cut off so that tests can compare it exactly. If no length
        // can be found, the whole remainder is returned.
        if (n > 0) c.resize(static_cast<size_t>(n));
        return c;
    }

    // The value of the last formula, put into the program at its cell and
    // calculated there.
    std::string Evaluated() {
        const Record* r = LastFormula();
        if (!r) return "?";
        const CellAddr at = r->Addr();
        uint8_t code[kFormulaCodeBuffer];
        size_t length = 0;
        uint8_t flags = 0;
        if (FormulaCodeConvert(r->body.data() + 14, r->body.size() - 14, code, &length, &flags, at, 8)) return "!";
        // The cells the translation wrote below the used range first.
        for (const Record& v : records) {
            if (v.kind == kNativeRecNumber) {
                long double x = 0;
                // Ten bytes are the size of an x87 extended number, while long double usually
                // takes more room; x is zeroed first so the rest is defined.
                std::memcpy(&x, v.body.data() + 4, 10);
                CellStoreNumberValue(v.Addr(), x);
            } else if (v.kind == kNativeRecPacked) {
                // The cast to a signed word comes before the shift so that negative values keep
                // their sign: 0xFFFA is -6 and gives -3. The lowest bit is dropped.
                CellStoreNumberValue(v.Addr(), static_cast<int16_t>(CodeGetU16(v.body.data() + 4)) >> 1);
            }
        }
        if (FormulaCellStore(at, code, length, flags)) return "!store";
        RecalcIfNeeded(true);
        return ShownValue(at);
    }

    // A formula cell's value as the tests compare it.
    static std::string ShownValue(CellAddr at) {
        long double v = 0;
        if (!CellNumberAt(at, &v)) {
            const char* text = nullptr;
            const auto* rec = reinterpret_cast<const FormulaRecord*>(CellFarPtr(FormulaRecordAt(at)));
            const uint8_t kind = rec ? FormulaValueKind(rec, &text) : 0;
            if (kind == kFormulaValueErr) return "ERR";
            if (kind == kFormulaValueNa) return "NA";
            // The prefix keeps a text result apart from the other answers: the text 5 shows as
            // s:5, the number as 5.
            if (kind == kFormulaValueText && text) return std::string("s:") + text;
            return "no value";
        }
        char buf[64];
        // Ten significant digits hide binary rounding, so a sum of 0.1 and 0.2 compares as 0.3.
        std::snprintf(buf, sizeof buf, "%.10Lg", v);
        return buf;
    }
};

}  // namespace xlt
