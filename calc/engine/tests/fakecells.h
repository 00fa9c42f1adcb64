// A small stand-in for the worksheet model's cell store and reference
// nodes, installed into the engine's hook table for engine tests.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "calc/engine/eval.h"
#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/real80.h"
#include "calc/engine/valstack.h"
#include "base/bytecode.h"

// Keeps cells, records, texts and ranges in memory and lets the engine read them through its model
// hooks, builds formula byte code by hand, and evaluates it to a plain result. A test calls
// Install, fills the store through the setters and appends operands before operators with Code;
// EvalCode then runs the bytes. The hooks capture nothing and share the one instance behind Get.
// References and far addresses carry vector indexes in their upper 16 bits, so entries are only
// appended, and Clear makes earlier ones meaningless.
class FakeCells {
public:
    static FakeCells& Get() {
        static FakeCells f;
        return f;
    }
    void Install() {
        Clear();
        // Resetting the whole table drops hooks an earlier test may have set; the slots not
        // assigned below keep their default.
        g_calcModel = CalcModelHooks{};
        g_calcModel.cellRefAt = [](CellAddr a) -> CellRef {
            auto& c = Get().cells_;
            auto it = c.find(a);
            return it == c.end() ? kCellRefEmpty : it->second;
        };
        g_calcModel.cellTypeData = [](CellRef r, uint8_t** data) -> uint8_t {
            // AddData hands out index + 1, so the first record is 0x10000, and 0x10000 >> 16, less
            // 1, is index 0. An upper half of 0 wraps to a huge index and fails the bounds test.
            size_t i = (r >> 16) - 1;
            auto& b = Get().blobs_;
            if (i >= b.size()) return 0;
            *data = b[i].data() + 1;
            return b[i][0];
        };
        g_calcModel.farPtr = [](uint32_t far) -> void* {
            // Texts count from 0x8000 and nodes from 0x4000; a smaller upper half wraps and gives
            // null. The pointer holds until texts_ changes.
            size_t i = (far >> 16) - 0x8000;
            auto& t = Get().texts_;
            return i < t.size() ? const_cast<char*>(t[i].c_str()) : nullptr;
        };
        g_calcModel.nodeToRange = [](uint32_t far, RangeRecord* out) -> ErrCode {
            size_t i = (far >> 16) - 0x4000;
            auto& n = Get().nodes_;
            // A start of kAddrNone is refused like an unknown index, and out stays untouched.
            if (i >= n.size() || n[i].start == kAddrNone) return kErrBadRef;
            *out = n[i];
            return kErrOk;
        };
    }
    void Clear() {
        cells_.clear();
        blobs_.clear();
        texts_.clear();
        nodes_.clear();
    }
    // Copies n bytes behind a type byte. The index has 16 bits in the reference, so up to 65535
    // records fit between calls of Clear.
    CellRef AddData(uint8_t type, const void* data, size_t n) {
        std::vector<uint8_t> b(n + 1);
        b[0] = type;
        std::memcpy(b.data() + 1, data, n);
        blobs_.push_back(std::move(b));
        return static_cast<CellRef>(blobs_.size()) << 16;
    }
    void SetRef(CellAddr a, CellRef r) { cells_[a] = r; }
    void SetNumber(CellAddr a, long double v) {
        uint8_t b[10];
        X80ToBytes(X80FromLd(v), b);
        SetRef(a, AddData(kCellTypeNumber, b, 10));
    }
    void SetPacked(CellAddr a, uint16_t p) { SetRef(a, CellRefMakeImmediate(p)); }
    void SetLabel(CellAddr a, const std::string& withPrefix) {
        // The extra byte copies the terminating zero; the caller supplies the label prefix.
        SetRef(a, AddData(kCellTypeLabel, withPrefix.c_str(), withPrefix.size() + 1));
    }
    void SetSpecial(CellAddr a, uint16_t code) {
        uint8_t b[2] = {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8)};
        SetRef(a, AddData(kCellTypeSpecial, b, 2));
    }
    // A formula cell whose stored value is a number, a tag or a text.
    void SetFormulaNumber(CellAddr a, long double v) {
        uint8_t rec[kFormulaRecordBytes] = {};
        X80ToBytes(X80FromLd(v), rec + kFormulaValueOffset);
        SetRef(a, AddData(kCellTypeFormula, rec, sizeof rec));
    }
    void SetFormulaTag(CellAddr a, uint8_t tag) {
        uint8_t rec[kFormulaRecordBytes] = {};
        // Bytes 8 and 9 are the sign and exponent of the ten-byte real; all ones is no finite
        // number, which leaves byte 7 free to tell the kind of value.
        rec[kFormulaValueOffset + 7] = tag;
        rec[kFormulaValueOffset + 8] = 0xFF;
        rec[kFormulaValueOffset + 9] = 0xFF;
        SetRef(a, AddData(kCellTypeFormula, rec, sizeof rec));
    }
    void SetFormulaText(CellAddr a, const std::string& text) {
        texts_.push_back(text);
        uint32_t far = static_cast<uint32_t>(0x8000 + texts_.size() - 1) << 16;
        uint8_t rec[kFormulaRecordBytes] = {};
        uint8_t* v = rec + kFormulaValueOffset;
        // Low byte first: the first text, 0x80000000, is stored as 00 00 00 80.
        for (int i = 0; i < 4; ++i) v[i] = static_cast<uint8_t>(far >> (8 * i));
        v[7] = 0xE0;
        v[8] = 0xFF;
        v[9] = 0xFF;
        SetRef(a, AddData(kCellTypeFormula, rec, sizeof rec));
    }
    // Bytes reached through a far address; answers the address.
    uint32_t Text(const std::string& bytes) {
        texts_.push_back(bytes);
        return static_cast<uint32_t>(0x8000 + texts_.size() - 1) << 16;
    }
    // A reference node for a range; answers its far address.
    uint32_t Node(CellAddr start, CellAddr end) {
        nodes_.push_back(RangeMake(start, end));
        return static_cast<uint32_t>(0x4000 + nodes_.size() - 1) << 16;
    }
    uint32_t BadNode() {
        nodes_.push_back(RangeEmpty());
        return static_cast<uint32_t>(0x4000 + nodes_.size() - 1) << 16;
    }

private:
    std::map<CellAddr, CellRef> cells_;
    std::vector<std::vector<uint8_t>> blobs_;
    std::vector<std::string> texts_;
    std::vector<RangeRecord> nodes_;
};

// Builds formula byte code by hand.
class Code {
public:
    Code& Num(long double v) {
        b_.push_back(0);
        uint8_t r[10];
        X80ToBytes(X80FromLd(v), r);
        b_.insert(b_.end(), r, r + 10);
        return *this;
    }
    Code& Packed(uint16_t p) {
        b_.push_back(5);
        b_.push_back(static_cast<uint8_t>(p));
        b_.push_back(static_cast<uint8_t>(p >> 8));
        return *this;
    }
    // The low bit stays 0 for a whole number, so v must lie in -16384..16383: Int(3) gives 6 and
    // Int(-1) gives 0xFFFE.
    Code& Int(int v) { return Packed(static_cast<uint16_t>(v << 1)); }
    Code& Op4(uint8_t op, uint32_t v) {
        b_.push_back(op);
        for (int i = 0; i < 4; ++i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Code& Cell(CellAddr a) { return Op4(1, a); }
    Code& Range(uint32_t nodeFar) { return Op4(2, nodeFar); }
    Code& Str(const std::string& s) {
        b_.push_back(6);
        b_.insert(b_.end(), s.begin(), s.end());
        b_.push_back(0);
        return *this;
    }
    Code& Op(uint8_t op) {
        b_.push_back(op);
        return *this;
    }
    // An @function with n arguments: the count byte is written when the
    // function's attribute asks for one.
    Code& Fn(uint8_t op, int n) {
        b_.push_back(op);
        if (FnArgSpecOf(op) & kArgCountByte) b_.push_back(static_cast<uint8_t>(n));
        return *this;
    }
    // An extended @function through opcode 166.
    Code& Ext(uint16_t number, int n) {
        // The number is pushed after the arguments and counts as one itself, hence n + 1.
        Int(number);
        b_.push_back(166);
        b_.push_back(static_cast<uint8_t>(n + 1));
        return *this;
    }
    Code& End() {
        b_.push_back(3);
        return *this;
    }
    const uint8_t* data() const { return b_.data(); }
    size_t size() const { return b_.size(); }
    std::vector<uint8_t>& bytes() { return b_; }

private:
    std::vector<uint8_t> b_;
};

// Evaluates code and pops the result: number value or the kind code.
struct EvalResult {
    uint8_t kind;
    long double value;
    std::string text;
};
inline EvalResult EvalCode(const Code& c) {
    FormulaEval(c.data(), c.size());
    EvalResult r{};
    // Exactly one value must remain; otherwise kind is 0xFF and the stack is emptied for the next
    // evaluation.
    if (ValDepth() != 1) {
        r.kind = 0xFF;
        ValStackReset(0);
        return r;
    }
    uint8_t buf[10];
    char* text = nullptr;
    ValPayload ref = 0;
    r.kind = ValPopResult(buf, &text, &ref);
    r.value = X80ToLd(X80FromBytes(buf));
    // The text belongs to the caller here: it is copied first and then returned to the string
    // pool.
    if (text) {
        r.text = text;
        StrPoolFree(text);
    }
    return r;
}
