/*
 * Keeps one copy of a command's parsed arguments and hands them out by 1-based number as text or
 * 16-bit words. MacroDialogArgsSave fills g_args from the current argument block, and the argument
 * readers go through SlotAt, which turns away omitted or out-of-range numbers. MacroPausedCommand
 * and MacroPauseInfo also need the pause bits in g_macroState.modeB, while the argument readers
 * look only at the copy.
 */
#include "commands/macro/pausedargs.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/addr.h"
#include "calc/engine/valstack.h"
#include "commands/commands.h"
#include "commands/runner/runner.h"
#include "display/views.h"
#include "model/numbers/numfmt.h"

namespace {

constexpr uint16_t kCmdSortKey = 3992;

struct DialogArgs {
    uint16_t command = 0;
    std::vector<ArgSlot> slots;
    std::vector<std::string> texts;   // each slot's text, owned here
    // Tells a null text from an empty one, since both are stored as "" in texts.
    std::vector<bool> hasText;
};

DialogArgs* g_args = nullptr;

const ArgSlot* SlotAt(int n) {
    if (g_args == nullptr || n < 1 || n > static_cast<int>(g_args->slots.size())) return nullptr;
    const ArgSlot& s = g_args->slots[static_cast<size_t>(n - 1)];
    // A slot of type 0 counts as omitted only when it came without a text.
    bool omitted = s.type == kArgOmitted || (s.type == 0 && !g_args->hasText[static_cast<size_t>(n - 1)]);
    return omitted ? nullptr : &s;
}

// Low byte first, so 0x0102 becomes 02 01 00. A buffer under three bytes is left unchanged.
void PutWord(char* buffer, size_t size, uint16_t word) {
    if (size < 3) return;
    buffer[0] = static_cast<char>(word & 0xFF);
    buffer[1] = static_cast<char>(word >> 8);
    buffer[2] = 0;
}

// strncpy writes no end mark when it cuts the text, so the last byte is set here.
void PutText(char* buffer, size_t size, const char* text) {
    if (size == 0) return;
    std::strncpy(buffer, text, size - 1);
    buffer[size - 1] = 0;
}

long double NumberOf(const ArgSlot& s) {
    if ((s.type & kArgInt16) != 0) return s.i16;
    if ((s.type & kArgInt32) != 0) return s.i32;
    return s.real;
}

}  // namespace

ErrCode MacroDialogArgsSave(uint16_t command) {
    // The old copy goes first, so after a failed allocation none is kept.
    MacroDialogArgsFree();
    DialogArgs* copy = new (std::nothrow) DialogArgs;
    if (copy == nullptr) return kErrMemFull;
    copy->command = command;
    const CommandArgBlock& b = CmdArgs();
    for (int i = 0; i < b.count && b.slots != nullptr; ++i) {
        ArgSlot s = b.slots[i];
        bool has = s.text != nullptr;
        // The three vectors grow together, so index n - 1 fits each of them.
        copy->texts.emplace_back(has ? s.text : "");
        copy->hasText.push_back(has);
        s.text = nullptr;   // points at the copy's own text when read
        copy->slots.push_back(s);
    }
    g_args = copy;
    return kErrOk;
}

void MacroDialogArgsFree() {
    delete g_args;
    g_args = nullptr;
}

void* MacroDialogArgsObject() { return g_args; }

uint16_t MacroPausedCommand() {
    if ((g_macroState.modeB & kMacroPaused) == 0 || g_args == nullptr) return 0;
    return g_args->command;
}

int MacroPauseInfo(uint16_t* command, uint16_t* notPlain) {
    if ((g_macroState.modeB & (kMacroPaused | kMacroPausedOther)) == 0) return 0;
    if (command != nullptr) *command = g_args != nullptr ? g_args->command : 0;
    if (notPlain != nullptr) {
        bool plain = (g_macroState.modeB & kMacroPaused) != 0 && (g_macroState.modeB & kMacroPausedCursor) == 0;
        *notPlain = plain ? 0 : 1;
    }
    return 1;
}

int MacroPausedArgPresent(int n) { return SlotAt(n) != nullptr ? 1 : 0; }

int MacroPausedArgText(int n, char* buffer, size_t size) {
    const ArgSlot* s = SlotAt(n);
    if (s == nullptr || buffer == nullptr || size == 0) return 0;
    const std::string& text = g_args->texts[static_cast<size_t>(n - 1)];
    uint16_t t = s->type;
    // This must come before the general number case: key 1 is written as the word 0, not as the
    // text "1".
    if (g_args->command == kCmdSortKey && n == 1 && (t & kArgNumber) != 0 && !ArgIsKeyword(t)) {
        PutWord(buffer, size, static_cast<uint16_t>(static_cast<int>(NumberOf(*s)) - 1));
        return 1;
    }
    if (ArgIsKeyword(t)) {
        PutWord(buffer, size, s->keyword);
        return 1;
    }
    char out[kNumTextMax + 1] = {};
    if (t == kArgErrValue || t == kArgNaValue) {
        if (t == kArgErrValue) ValPushErr(); else ValPushNa();
        ValueToGeneralText(out);
        PutText(buffer, size, out);
        return 1;
    }
    if ((t & (kArgRange | kArgRangeOrText)) != 0 && s->range.start != kAddrNone) {
        RangeRecord r = s->range;
        // Both corners are made relative and only the in-order bit survives from the original
        // flags.
        r.flags = static_cast<uint8_t>(kRangeStartRelMask | kRangeEndRelMask | (r.flags & kRangeInOrder));
        RangeFormatTextIn(r, CellPointerGet(), out, sizeof out, 0);
        PutText(buffer, size, out);
        return 1;
    }
    // A slot marked as both number and text falls through to the plain text copy.
    if ((t & kArgNumber) != 0 && (t & kArgText) == 0) {
        ValPushLongDouble(NumberOf(*s));
        ValueToGeneralText(out);
        PutText(buffer, size, out);
        return 1;
    }
    PutText(buffer, size, text.c_str());
    return 1;
}
