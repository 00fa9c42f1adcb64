// The tree the translation into the other format's tokens works on, shared
// by the walk over a formula (foreign.cpp) and the conversions of the calls
// whose arguments the two products take differently (foreign_convert.cpp).
//
// A formula's native code becomes a tree of function nodes and leaves; a
// conversion rewrites a node's arguments (reorders, negates, inserts
// constants, wraps the call) before they are turned into tokens, and the
// tokens are laid out again in reverse Polish order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "translator/formula/foreign.h"
#include "translator/formula/needs.h"
#include "translator/formula/tokens.h"

namespace foreign_tree {

using Bytes = std::vector<uint8_t>;

// 32 blocks of 128 nodes: a tree beyond that is out of the pool's memory.
constexpr size_t kNodeLimit = 32 * 128;

struct Node;

// An argument of a function node: a function node of its own, or a leaf
// (native operand bytes until converted, foreign tokens after).
struct Arg {
    Node* node = nullptr;
    const uint8_t* native = nullptr;
    size_t length = 0;
    bool converted = false;
    Bytes tokens;
    bool hasValue = false;   // a constant the conversions put in
    double value = 0;
};

struct Node {
    uint16_t opcode = 0;              // native opcode; a numbered function's number for an add-in call
    const uint8_t* token = nullptr;   // its native token
    size_t length = 0;
    const uint8_t* span = nullptr;    // first byte of the native code of the whole call
    std::vector<Arg> args;
    bool done = false;                // converted (or made by a conversion)
    Bytes own;                        // foreign tokens after the arguments
    int classAt = -1;                 // offset in `own` of the token that takes the argument's class
    int foreign = -1;                 // the foreign function whose class masks the arguments take
    bool counted = false;             // own[classAt] is a 0x22 whose count follows the arguments
};

enum class Value { Number, Reference, None };

struct Walk {
    ForeignWriter& w;
    CellAddr cell;
    uint16_t sheet;
    bool collecting;
    std::deque<Node> nodes;
    ErrCode fatal = kErrOk;
    std::string cellText;

    const ForeignWriterHooks& H() const { return *w.hooks; }
    Node* New() {
        if (nodes.size() >= kNodeLimit) {
            fatal = kXlatorErrMemory;
            return nullptr;
        }
        nodes.emplace_back();
        return &nodes.back();
    }
    void Log(const std::string& line) const {
        if (!collecting && H().log) H().log(w.user, cellText + line);
    }
};

// ---- foreign tokens ----
Bytes Tok(FormulaToken t);
Bytes IntToken(uint16_t v);
Bytes NumberToken(double v);
Bytes OneByte(uint8_t code);
// A name of the registry behind a sheet prefix.
Bytes PrefixedName(uint16_t externSheet, uint16_t name);
// A reference to another sheet of the file being written (the sheet's
// external-sheet index from 1).
Bytes SheetToken(uint16_t externSheet, const ForeignCorner& a, const ForeignCorner& b, bool single);
Bytes CallToken(uint16_t foreign, bool counted, size_t count);
void Append(Bytes* to, const Bytes& b);

// ---- native operands ----
std::string NulText(const uint8_t* p, const uint8_t* end);
// A real or packed number constant of the native code (or one a conversion put in).
bool Literal(const Arg& a, double* v);
bool IsPackedOne(const Arg& a);
// The value an argument has now: a number constant, a reference or name
// (with its first cell's number when it holds one), or a sub-expression the
// host evaluates.
Value ValueOf(Walk& k, const Arg& a, double* v);
Arg CloneArg(Walk& k, const Arg& a);

// Runs the conversion of a function node's native function; false refuses
// the formula (after its log line).
bool ConvertFunctionNode(Walk& k, Node* n, bool adjusted);

}  // namespace foreign_tree
