// The add-in client library's interface: its operations by ordinal, as the
// host calls them, and the table a client add-in exports under the name
// "LCIADDIN" for the library to drive it.
//
// Operations take their arguments as 32-bit values (far addresses for
// pointers) and answer 0, 1 or 2 for success, else an ErrCode:
//   1 init(host block)                 3 load(path, folder, second stage, host block, index out)
//   4 run(index, host block)           5 continue(index, host block)
//   6 function(routine, count, index, host block)
//   7 command(routine, argument, index, host block)
//   8 idle(command context, host block)
//   9, 10, 11 start an operation(parameter block, host block)
//   13 start(host block, index)        14 remove(index, host block)
//   15 refresh(host block)             16 end(host block)
#pragma once

#include <cstdint>

using LciOperation = uint32_t (*)(const uint32_t* args, uint16_t count);

struct LciAddinTable {
    // Started once loaded: the add-in registers its @functions and
    // commands with the host (index: its number in the library).
    uint32_t (*start)(uint32_t hostBlock, uint16_t index);
    // Runs the add-in; 2 when the run is not finished (continued later).
    uint32_t (*run)(uint16_t how);
    // Its @function `routine` on the top `count` values of the value stack.
    uint32_t (*function)(uint16_t routine, uint16_t count);
    uint32_t (*command)(uint16_t routine, uint16_t argument);
    void (*end)();
};
using LciAddinTableFn = const LciAddinTable* (*)();

// The host's routines in its block: native entry points, eight bytes each.
// The completion routine finishes what a started operation left to do;
// callback pair k belongs to the host's callback context k: the first
// routine ends the operation (it frees context k and runs the completion),
// the second calls the routine the caller stored in context k with an
// argument.
using LciHostService = uint32_t (*)(uint16_t service, uint16_t count, const uint16_t* words);
using LciHostCallback = uint32_t (*)(uint32_t argument);
constexpr int kLciBlockService = 400;
constexpr int kLciBlockCompletion = 408;
constexpr int kLciBlockCallbacks = 416;   // ten pairs, 16 bytes each
constexpr int kLciCallbackPairs = 10;
// A started operation's parameter block begins with the context number
// the host took for it, then the argument handed to the caller's routine.
constexpr int kLciParamContext = 0;
constexpr int kLciParamArgument = 2;

inline void LciPutEntry(uint8_t* at, const void* entry) {
    auto v = reinterpret_cast<uintptr_t>(entry);
    for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
}
inline void* LciGetEntry(const uint8_t* at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(v));
}

// Offsets of the host block the library reads.
constexpr int kLciBlockVector = 623;    // far address of the host service vector
constexpr int kLciBlockVersion = 635;   // far address of the version text
constexpr int kLciBlockSize = 800;
