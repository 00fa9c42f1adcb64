// The writing side of the formula tests: formulas are typed into the
// program (compiled by its own compiler and kept in the file form the host
// hands the writer), translated into the other format's tokens, and read
// back through the reading half into code the program shows again.
//
// The writer's hooks answer from the model and from small tables: the name
// registry gives every reference to another sheet external sheet 1 and the
// next name number, every add-in function external sheet 2; the reading
// side's external names resolve those numbers back, as the reader does
// from the EXTERNSHEET and EXTERNNAME records of a written file.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "model/formula/keywords.h"
#include "translator/formula/foreign.h"
#include "translator/formula/tests/xlate_fixture.h"

namespace xlt {

struct Registered {
    ForeignCorner first;
    ForeignCorner last;
    bool single = false;
};

struct ParsedName {
    ForeignCorner first;
    ForeignCorner last;
    uint8_t kind = kForeignNameRange2;
};

class ForeignTest : public XlateTest {
protected:
    ForeignWriterHooks wh;
    ForeignWriter writer;
    std::map<CellAddr, Bytes> fileCodes;
    std::map<CellAddr, std::string> typed;
    std::vector<std::string> wlogs;
    std::vector<Registered> registry;
    std::vector<std::string> referenceTexts;   // the text each lookup came with
    // References to other sheets of the file as 3-D tokens (the external
    // sheet index the target sheet + 1) instead of names of the registry.
    bool threeD = false;
    std::vector<std::string> addins;
    std::map<std::string, ParsedName> parsed;
    std::map<std::pair<CellAddr, CellAddr>, std::string> rangeNames;
    std::map<std::string, uint16_t> nameList;
    std::string lastCanonical;

    static ForeignTest* Me(void* u) { return static_cast<ForeignTest*>(u); }

    void SetUp() override {
        XlateTest::SetUp();
        wh.log = [](void* u, const std::string& line) { Me(u)->wlogs.push_back(line); };
        wh.cellCode = [](void* u, CellAddr cell, std::vector<uint8_t>* code) -> ErrCode {
            auto it = Me(u)->fileCodes.find(cell);
            if (it == Me(u)->fileCodes.end()) return 9279;
            *code = it->second;
            return 0;
        };
        wh.cellFormulaText = [](void* u, CellAddr cell) { return Me(u)->typed[cell]; };
        wh.toWindows = [](void*, const std::string& text) { return text; };
        wh.rangeName = [](void* u, CellAddr a, CellAddr b) {
            auto it = Me(u)->rangeNames.find({a, b});
            return it == Me(u)->rangeNames.end() ? std::string() : it->second;
        };
        wh.nameIndex = [](void* u, const std::string& name) -> uint16_t {
            for (const auto& [text, index] : Me(u)->nameList)
                if (strcasecmp(text.c_str(), name.c_str()) == 0) return index;
            return 0;
        };
        wh.parseName = [](void* u, const std::string& text, ForeignCorner* a, ForeignCorner* b, uint8_t* kind) {
            for (const auto& [name, p] : Me(u)->parsed) {
                if (strcasecmp(name.c_str(), text.c_str()) != 0) continue;
                *a = p.first;
                *b = p.last;
                *kind = p.kind;
                return true;
            }
            return false;
        };
        wh.cellNumber = [](void*, CellAddr at, double* v) {
            long double x = 0;
            if (!CellNumberAt(at, &x)) return false;
            *v = static_cast<double>(x);
            return true;
        };
        wh.evaluate = [](void*, const uint8_t* code, size_t length, CellAddr cell, double* v) {
            uint8_t mem[kFormulaCodeBuffer];
            size_t n = 0;
            uint8_t flags = 0;
            if (FormulaCodeConvert(code, length, mem, &n, &flags, cell, 8)) return false;
            FormulaEval(mem, n);
            const bool number = ValTopTag() == kTagNumber;
            const long double x = ValPopLongDouble();
            FormulaCodeRelease(mem, n);
            *v = static_cast<double>(x);
            return number;
        };
        wh.numberedCall = [](void*, const uint8_t* code, size_t length, CellAddr cell) -> uint16_t {
            uint8_t mem[kFormulaCodeBuffer];
            size_t n = 0;
            uint8_t flags = 0;
            if (FormulaCodeConvert(code, length, mem, &n, &flags, cell, 8)) return 0;
            uint16_t number = 0;
            uint16_t packed = 0;
            const uint8_t* end = mem + n;
            for (const uint8_t* p = mem; p && p < end && *p != kOpEnd; p = FormulaTokenEnd(p, end)) {
                if (*p == kOpPacked) packed = CodeGetU16(p + 1);
                const uint8_t* next = FormulaTokenEnd(p, end);
                if (*p == kOpExtended && next && next < end && *next == kOpEnd) number = packed >> 1;
            }
            FormulaCodeRelease(mem, n);
            return number;
        };
        wh.functionName = [](void*, uint16_t native) {
            const char* name = FunctionName(native);
            return std::string(name ? name : "?");
        };
        wh.fnAttrTable = [](void*, uint16_t* count) -> const uint8_t* {
            *count = kFunctionCount;
            return FnArgSpec;
        };
        wh.sheetReference = [](void* u, bool, const ForeignCorner& a, const ForeignCorner& b, bool single,
                               const std::string& text, uint16_t* sheet, uint16_t* name, bool* thisFile) {
            Me(u)->referenceTexts.push_back(text);
            *thisFile = Me(u)->threeD;
            if (Me(u)->threeD) {
                *sheet = static_cast<uint16_t>(a.sheet + 1);
                *name = 0;
                return true;
            }
            auto& reg = Me(u)->registry;
            *sheet = 1;
            for (size_t i = 0; i < reg.size(); ++i) {
                const Registered& r = reg[i];
                if (Same(r.first, a) && Same(r.last, b) && r.single == single) {
                    *name = static_cast<uint16_t>(i + 1);
                    return true;
                }
            }
            reg.push_back({a, b, single});
            *name = static_cast<uint16_t>(reg.size());
            Me(u)->Resolve(*name);
            return true;
        };
        wh.addinReference = [](void* u, bool, const std::string&, const std::string& name, const std::string&,
                               uint16_t* sheet, uint16_t* index) {
            auto& list = Me(u)->addins;
            *sheet = 2;
            for (size_t i = 0; i < list.size(); ++i) {
                if (list[i] == name) {
                    *index = static_cast<uint16_t>(i + 1);
                    return true;
                }
            }
            list.push_back(name);
            *index = static_cast<uint16_t>(list.size());
            ExternName x;
            x.kind = 1;
            x.code.push_back(kOpString);
            x.code.insert(x.code.end(), name.begin(), name.end());
            x.code.push_back(0);
            Me(u)->externNames[{1, *index}] = x;
            return true;
        };
        ForeignWriterBegin(writer, &wh, this);
        externSheets[0] = ExternSheet{};
        externSheets[1] = ExternSheet{};
    }

    static bool Same(const ForeignCorner& a, const ForeignCorner& b) {
        return a.sheet == b.sheet && a.column == b.column && a.row == b.row && a.rel == b.rel;
    }

    // The reading side's external name for a registered reference: the
    // cell or range it stands for, as native code.
    void Resolve(uint16_t name) {
        const Registered& r = registry[name - 1];
        ExternName x;
        x.kind = 1;
        const uint8_t flags = static_cast<uint8_t>(0xC0 | r.first.rel | (r.last.rel << 3));
        Bytes code;
        if (r.single) {
            code = {kOpCell, flags, 0, 0, 0, 0};
            CodePutU32(code.data() + 2, AddrMake(r.first.column, r.first.row, r.first.sheet));
        } else {
            code = {kOpRange, flags, 0, 0, 0, 0, 0, 0, 0, 0};
            CodePutU32(code.data() + 2, AddrMake(r.first.column, r.first.row, r.first.sheet));
            CodePutU32(code.data() + 6, AddrMake(r.last.column, r.last.row, r.last.sheet));
        }
        x.code = code;
        externNames[{0, name}] = x;
    }

    // Types a formula into a cell: the program compiles it and the host
    // would hand its file form to the writer. "" when it compiles.
    std::string Type(CellAddr at, const std::string& text) {
        uint8_t code[kFormulaCodeBuffer];
        CompileResult r;
        const int e = FormulaCompile(text.c_str(), at, code, &r);
        if (e != 0) return "does not compile: " + text;
        char shown[1200];
        FormulaDecompileText(code, r.codeLength, at, shown, sizeof shown);
        lastCanonical = shown;
        uint8_t file[kForeignCodeMax + 16];
        size_t size = sizeof file;
        const ErrCode fe = FormulaCodeToFile(code, r.codeLength, r.formulaFlags, file, &size, at, 2);
        FormulaCodeRelease(code, r.codeLength);
        if (fe) return "no file form: " + text;
        fileCodes[at] = Bytes(file, file + size);
        typed[at] = text;
        return "";
    }

    // The foreign tokens of a typed formula; `written` false gives its text.
    Bytes Foreign(CellAddr at, bool* written) {
        Bytes out;
        EXPECT_EQ(FormulaToForeign(writer, at, &out, written), 0);
        return out;
    }

    // Typed at A:A1 (or the cell given), written, read back: the text the
    // program shows, or "refused" with the writer's log lines.
    std::string RoundTrip(const std::string& text, CellAddr at = AddrMake(0, 0, 0)) {
        const std::string e = Type(at, text);
        if (!e.empty()) return e;
        bool written = false;
        const Bytes tokens = Foreign(at, &written);
        if (!written) return "refused";
        records.clear();
        logs.clear();
        if (Run(4, tokens, {}, AddrRow(at), AddrColumn(at)) != 0) return "unreadable";
        return Text();
    }
};

}  // namespace xlt
