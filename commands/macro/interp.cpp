// The macro interpreter: key sources, one step at a time, frames.
#include "commands/macro/interp.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "calc/engine/valstack.h"
#include "commands/macro/helpers.h"
#include "commands/macro/modestep.h"
#include "commands/macro/pausedargs.h"
#include "commands/macro/recorder.h"
#include "commands/macrocmds/macrocmds.h"
#include "commands/runner/argeval.h"
#include "commands/runner/runner.h"
#include "core/app/hooks.h"
#include "core/app/mainloop.h"
#include "core/text/tmbcs.h"
#include "display/views.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/translate.h"
#include "frame/modes/engine.h"
#include "model/cells/entry.h"
#include "model/structure/structchange.h"

namespace {

constexpr uint16_t kEventMacroStart = 504;
constexpr uint16_t kEventMacroEnd = 505;
constexpr uint16_t kEventMacroStep = 6;
constexpr ErrCode kErrBreak = kErrLockBreak;   // Ctrl+Break while breaking is allowed
constexpr uint8_t kEscapeByte = 0x1B;
// Frames live on the heap; the limit keeps a runaway recursion from taking
// all memory before its error is seen.
constexpr int kFrameLimit = 1024;

// Installed at start-up; kept across interpreter resets.
MacroRunListener g_runListener;

// The kind decides what Return gives back to the caller. Loop, form and both text kinds keep the
// whole input record, the end-callback kind keeps only the callback and its value, and the plain
// return and call kinds keep no input. Only the two call kinds carry arguments.
enum FrameKind : uint8_t {
    kFrameReturn = 0,
    kFrameCall = 1,
    kFrameLoop = 2,
    kFrameTextReturn = 3,
    kFrameForm = 4,
    kFrameTextCall = 5,
    kFrameEndCallback = 6,
};
constexpr uint8_t kFrameUnderCallback = 0x02;

// The loop counts with its own value and only copies it to the counter cell, so a macro that
// writes into that cell does not change the number of rounds.
struct LoopRecord {
    CellAddr counter;
    long double value;
    long double stop;
    long double step;
    uint16_t direction;
    CellAddr subroutine;
};

// A frame: the header the rest of the program walks (g_macroState.frames),
// then what the interpreter keeps.
struct MacroCallFrame {
    // FramePop compares this header's address with the frame cursor, and frames are linked a
    // second time through head.next; both chains must change together.
    MacroFrame head;
    MacroCallFrame* below;
    uint8_t kind;
    uint8_t flags;
    CellAddr savedCell;
    uint16_t savedPosition;
    CellAddr savedLast;
    uint16_t pausedCommand;
    uint16_t savedPause;
    MacroInputRecord savedInput;
    uint16_t argCount;
    // Owned by the frame and freed by FramePop; null when the routine was called without
    // arguments.
    uint8_t* args;   // the SubroutineArgBlock: size, offsets, texts
    LoopRecord loop;
};
static_assert(std::is_standard_layout_v<MacroCallFrame>, "the header is the frame's first member");


struct RunState {
    MacroInputRecord input;
    // kAddrNone means that the lines come from input.textSource and not from a cell.
    CellAddr cell = kAddrNone;
    // The last cell the macro stood in, kept for MacroOwnCell while a text macro runs.
    CellAddr lastCell = kAddrNone;
    // Byte offset into the current line of the next character or brace to play.
    uint16_t position = 0;
    bool moved = false;              // a command set a new position during the step
    // The line a brace command is read from while its body runs: a body
    // that pushes a frame must save the position past its own arguments,
    // which only the argument cursor knows by then.
    const char* commandLine = nullptr;
    MacroTrap trap;
    KeyEvent pendingKey = 0;
    // How many more times NextKey hands out pendingKey before it runs another step.
    uint16_t repeat = 0;
    MacroKeySource source = nullptr;
    uint16_t stateFlags = 0;
    // Set by MacroStepKey so that one step runs in single-step mode without waiting for a user
    // key.
    uint16_t stepPermit = 0;
    int lastKeyword = -1;
    bool initialised = false;
    // The keystroke repeat source: prefix, key, prefix, key ...
    KeyCode prefix = 0;
    KeyCode prefixed = 0;
    uint16_t pairs = 0;
    bool prefixNext = true;
    MacroEndCallback resumeCallback = nullptr;
    int frames = 0;
    ErrCode pushError = 0;
    bool cellLost = false;           // a structure change took a cell the macro keeps
    // The frames this interpreter pushed; g_macroState.frames shows their
    // headers to the rest of the program.
    MacroCallFrame* top = nullptr;
};
RunState g_run;

MacroCallFrame* Top() { return g_run.top; }

KeyEvent NextKey();

void Init() {
    if (!g_run.initialised) {
        // Done once after a reset; a later call only fills in a missing key source.
        g_macroState.modeA |= static_cast<uint16_t>(kMacroBreakEnds | kMacroCommandBusy);
        g_run.initialised = true;
    }
    if (g_run.source == nullptr) g_run.source = NextKey;
}

// ---- Lines ------------------------------------------------------------------

// The current line, copied, or false at the end of the macro.
bool LineText(std::string* out) {
    if (g_run.cell != kAddrNone) {
        const char* label = TextCellAt(g_run.cell);
        // A cell without text ends the routine, just as a text source that answers null does.
        if (label == nullptr) return false;
        out->assign(label);
        return true;
    }
    if (g_run.input.textSource == nullptr) return false;
    const char* line = g_run.input.textSource(0);
    if (line == nullptr) return false;
    out->assign(line);
    return true;
}

void SetLocation() {
    g_macroState.location = g_run.cell != kAddrNone ? g_run.cell : 0;
}

// ---- Frames ------------------------------------------------------------------

// A new frame on top, or null (pushError says why: too deep or no memory).
MacroCallFrame* FramePush(uint8_t kind) {
    if (g_run.frames >= kFrameLimit) {
        g_run.pushError = kErrMacroNestedTooDeep;
        return nullptr;
    }
    MacroCallFrame* f = static_cast<MacroCallFrame*>(std::calloc(1, sizeof(MacroCallFrame)));
    if (f == nullptr) {
        g_run.pushError = kErrMemFull;
        return nullptr;
    }
    ++g_run.frames;
    f->below = g_run.top;
    // The same link as below, in the form the rest of the program walks.
    f->head.next = g_run.top != nullptr ? &g_run.top->head : nullptr;
    f->kind = kind;
    f->savedCell = g_run.cell;
    f->savedPosition = g_run.position;
    f->savedLast = g_run.lastCell;
    f->head.location = g_run.cell != kAddrNone ? g_run.cell : 0;
    if (g_run.input.endCallback != nullptr) f->flags |= kFrameUnderCallback;
    // A frame pushed while the macro is paused remembers the pause bits; Return refuses to leave
    // such a frame.
    f->savedPause = static_cast<uint16_t>(g_macroState.modeB & kMacroPauseBits);
    if (f->savedPause != 0) f->pausedCommand = CmdState().commandId;
    if (kind == kFrameLoop || kind == kFrameTextReturn || kind == kFrameForm || kind == kFrameTextCall) {
        f->savedInput = g_run.input;
    }
    if (kind == kFrameEndCallback) {
        f->savedInput.endCallback = g_run.input.endCallback;
        f->savedInput.endValue = g_run.input.endValue;
    }
    // The new routine starts with an empty input record, so a caller that wants its own input must
    // set it after the push.
    g_run.input = MacroInputRecord{};
    g_run.top = f;
    g_macroState.frames = &f->head;
    return f;
}

void FramePop() {
    MacroCallFrame* f = Top();
    if (f == nullptr) return;
    g_run.top = f->below;
    g_macroState.frames = g_run.top != nullptr ? &g_run.top->head : nullptr;
    // The cursor must not go on pointing at the frame freed below.
    if (g_macroState.frameCursor == &f->head) g_macroState.frameCursor = nullptr;
    std::free(f->args);
    std::free(f);
    --g_run.frames;
}

ErrCode FramePushReturn() {
    uint8_t kind = g_run.cell == kAddrNone ? kFrameTextReturn
                   : g_run.input.endCallback != nullptr ? kFrameEndCallback
                                                         : kFrameReturn;
    return FramePush(kind) != nullptr ? kErrOk : g_run.pushError;
}

// The SubroutineArgBlock of the parsed arguments: u16 size, u16 offsets,
// then the texts.
ErrCode FramePushCall(int count) {
    if (count == 0) return FramePushReturn();
    const CommandArgBlock& b = CmdArgs();
    // The texts end after the last argument and its zero byte. For "ab" and "c" at offsets 0 and 3
    // this gives 5, and the block takes 2 + 4 + 5 = 11 bytes.
    size_t textEnd = b.offsets[count - 1] + std::strlen(b.text + b.offsets[count - 1]) + 1;
    size_t size = 2 + 2 * static_cast<size_t>(count) + textEnd;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(size));
    if (block == nullptr) return kErrMemFull;
    block[0] = static_cast<uint8_t>(size & 0xFF);
    block[1] = static_cast<uint8_t>(size >> 8);
    for (int i = 0; i < count; ++i) {
        block[2 + 2 * i] = static_cast<uint8_t>(b.offsets[i] & 0xFF);
        block[3 + 2 * i] = static_cast<uint8_t>(b.offsets[i] >> 8);
    }
    std::memcpy(block + 2 + 2 * count, b.text, textEnd);
    MacroCallFrame* f = FramePush(g_run.cell == kAddrNone ? kFrameTextCall : kFrameCall);
    if (f == nullptr) {
        // Until it is hung on a frame the block still belongs to this function.
        std::free(block);
        return g_run.pushError;
    }
    f->argCount = static_cast<uint16_t>(count);
    f->args = block;
    return kErrOk;
}

// ---- Loops ---------------------------------------------------------------------

ErrCode LoopStore(const LoopRecord& l) {
    ValPushLongDouble(l.value);
    return MacroCellStoreValue(l.counter);
}

// Reaching the stop value still runs a round: 1 to 3 by 1 runs for 1, 2 and 3, and is done at 4.
bool LoopDone(const LoopRecord& l) { return l.direction != 0 ? l.value > l.stop : l.value < l.stop; }

// ---- Ending ---------------------------------------------------------------------

void Finish() {
    EventNotify(kEventMacroEnd, nullptr);
    g_run.source = NextKey;
}

}  // namespace

// ---- Starting ----------------------------------------------------------------------

void MacroSetPosition(CellAddr cell, uint16_t position) {
    // Every jump goes through here. The moved flag tells BraceCommand that the position is already
    // set, so that it does not put the end of the old command's arguments over it.
    g_run.cell = cell;
    if (cell != kAddrNone) g_run.lastCell = cell;
    g_run.position = position;
    g_run.moved = true;
    SetLocation();
}

void MacroStartAt(CellAddr cell, uint16_t position) {
    Init();
    // A macro started on top of a running or paused one is no new run: the listener and the start
    // event stay silent and the last error is kept.
    bool fresh = g_run.top == nullptr && !g_macroState.running &&
                 (g_macroState.modeB & kMacroPauseBits) == 0;
    if (fresh) {
        if (g_runListener.started != nullptr) g_runListener.started();
        struct {
            CellAddr cell;
            uint16_t position;
        } args{cell, position};
        EventNotify(kEventMacroStart, &args);
        MacroLastErrorClear();
    }
    MacroSetPosition(cell, position);
    g_macroState.running = 1;
    g_macroState.modeA &= static_cast<uint16_t>(~kMacroWait);
    g_macroState.modeB &= kMacroDeferredEntry;
    g_run.source = NextKey;
    CmdResult() = 0;
    g_run.repeat = 0;
    g_run.stepPermit = 0;
}

ErrCode MacroRunByName(const char* name) {
    RangeRecord r;
    // The name is resolved first, so a wrong name leaves a running macro alone.
    if (MacroRefParse(name, false, &r) != 0) return kErrInputNotShown;
    if (g_macroState.running) {
        MacroEndForced();
    }
    MacroStartAt(r.start, 0);
    return kErrOk;
}

// Answers 0 when the key starts nothing: no range has its name, or a running macro has the
// suspended bit set. Otherwise a running macro is ended first, which makes this a fresh start.
int MacroRunKeyMacro(KeyCode key) {
    if (g_macroState.running && (g_macroState.modeA & kMacroSuspended) != 0) return 0;
    char name[8];
    KeyCtrlLetterName(key, name, sizeof name);
    RangeRecord r;
    if (MacroRefParse(name, false, &r) != 0) return 0;
    if (g_macroState.running) MacroEndForced();
    MacroStartAt(r.start, 0);
    return 1;
}

ErrCode MacroStartWithInput(const MacroInputRecord& input) {
    Init();
    if (g_macroState.running || (g_macroState.modeB & (kMacroPaused | kMacroPausedOther)) != 0) {
        // The interrupted macro is kept in a frame. This has to come before the input is set,
        // because FramePush saves the old record and then empties it.
        ErrCode err = FramePushReturn();
        if (err != 0) {
            MacroErrorRaise(err, 1);
            return err;
        }
    }
    g_run.input = input;
    MacroStartAt(kAddrNone, 0);
    return kErrOk;
}

// ---- Ending --------------------------------------------------------------------------

void MacroFramesClear(int) {
    // A text macro abandoned on the way is told its end.
    MacroInputRecord current = g_run.input;
    while (MacroCallFrame* f = Top()) {
        if (f->savedInput.endCallback != nullptr) {
            MacroEndCallback end = f->savedInput.endCallback;
            // Emptied before the call, so that the callback is not told twice if it leads back
            // here.
            f->savedInput = MacroInputRecord{};
            end(0);
        }
        FramePop();
    }
    g_run.input = current;
}

namespace {

void EndInput(int code) {
    MacroEndCallback end = g_run.input.endCallback;
    // The record is emptied first; an end reached from inside the callback then finds nothing left
    // to report.
    g_run.input = MacroInputRecord{};
    if (end != nullptr) end(code);
}

// Ends the macro and every routine it was in: each text macro on the way
// is told its end (its callbacks free its text), innermost first.
void End(int reason) {
    EndInput(0);
    while (MacroCallFrame* f = Top()) {
        if (f->savedInput.endCallback != nullptr) {
            g_run.input = f->savedInput;
            EndInput(0);
        }
        FramePop();
    }
    // Cleared only after the callbacks above, which therefore still find the macro running.
    g_macroState.running = 0;
    // Breaking is switched on again here, so a macro that turned it off does so only for its own
    // run.
    g_macroState.modeA = static_cast<uint16_t>((g_macroState.modeA & 0x0006) | kMacroBreakEnds);
    g_macroState.modeB &= kMacroDeferredEntry;
    g_run.trap = MacroTrap{};
    g_run.lastCell = kAddrNone;
    g_run.cell = kAddrNone;
    g_run.repeat = 0;
    g_run.cellLost = false;
    g_macroState.pauseObject = nullptr;
    MacroDialogArgsFree();
    SetLocation();
    RecorderResume();
    // The listener hears false for a forced end, reason 8, and true for the others.
    if (g_runListener.ended != nullptr) g_runListener.ended(reason != 8);
    Finish();
    // A macro whose last step was a command, not a key, leaves the
    // interaction at ready without a key passing through it: the ready word
    // goes back on so that the next menu command's page opens.
    if (ModeAtReady()) {
        ReadyStateWord() = 1;
        TaskRequest(kTaskPrompt);
    }
}

// The return command, or the end of a routine's text.
int Return() {
    MacroCallFrame* f = Top();
    if (f == nullptr || f->savedPause != 0) return 0;
    if (f->kind == kFrameLoop) {
        LoopRecord& l = f->loop;
        if ((g_macroState.modeB & kMacroLoopBreak) != 0) {
            // The break bit is used up here; the loop is left without another step or store.
            g_macroState.modeB &= static_cast<uint16_t>(~kMacroLoopBreak);
        } else {
            l.value += l.step;
            ErrCode err = LoopStore(l);
            if (err != 0) {
                MacroErrorRaise(err, 1);
                // Raising the error may have freed this frame already, so neither f nor l can be
                // read any more.
                return 1;
            }
            if (!LoopDone(l)) {
                // The frame stays in place for the next round; only the position goes back to the
                // start of the loop's routine.
                MacroSetPosition(l.subroutine, 0);
                return 1;
            }
        }
    }
    // The routine's caller had the input it had before the call.
    if (f->kind == kFrameLoop || f->kind == kFrameTextCall || f->kind == kFrameTextReturn || f->kind == kFrameForm) {
        g_run.input = f->savedInput;
    } else if (f->kind == kFrameEndCallback) {
        g_run.input = MacroInputRecord{};
        g_run.input.endCallback = f->savedInput.endCallback;
        g_run.input.endValue = f->savedInput.endValue;
    } else {
        g_run.input = MacroInputRecord{};
    }
    // Copied out because FramePop frees the frame.
    CellAddr cell = f->savedCell;
    uint16_t position = f->savedPosition;
    CellAddr last = f->savedLast;
    FramePop();
    MacroSetPosition(cell, position);
    // MacroSetPosition has just set lastCell to the cell returned to, so the caller's own value is
    // put back after it.
    g_run.lastCell = last;
    return 1;
}

void ReturnOrQuit() {
    // A text macro's own end comes first: its callbacks are told.
    if (g_run.cell == kAddrNone && g_run.input.endCallback != nullptr) {
        // Noted before the callback runs: without a caller at this point the macro ends, whatever
        // the callback has done.
        MacroCallFrame* before = g_run.top;
        EndInput(0);
        if (before != nullptr && Return() != 0) return;
        End(4);
        return;
    }
    if (Return() == 0) End(4);
}

// ---- Keys -------------------------------------------------------------------------------

bool BreakCheck() {
    if ((g_macroState.modeA & kMacroBreakEnds) == 0 || (g_macroState.modeA & kMacroBreakIgnored) != 0) return false;
    // The Break test is made only while breaking is on and not ignored.
    if (KeyBreakTest() == 0) return false;
    KeyFlushPending();
    MacroErrorRaise(kErrBreak, 1);
    return true;
}

// Plays prefix and key in turn: a count of 2 gives prefix, key, prefix, key. A pair is counted off
// with its key, not with its prefix.
KeyEvent RepeatSource() {
    if (g_run.pairs == 0) {
        g_run.source = NextKey;
        return NextKey();
    }
    KeyEvent k;
    if (g_run.prefixNext) {
        k = g_run.prefix;
    } else {
        k = g_run.prefixed;
        --g_run.pairs;
    }
    g_run.prefixNext = !g_run.prefixNext;
    // After the last key the ordinary source takes over at once, so that the next request runs a
    // step.
    if (g_run.pairs == 0 && g_run.prefixNext) g_run.source = NextKey;
    return k;
}

// Single-stepping: one key the user pressed lets one step run. Break
// ignored (breaking off) gives no step; Break that stopped the macro and
// any other key raise event 6 and let the step run.
int StepKeyTake() {
    KeyEvent key = KeyTakePending();
    if (key == 0) return 0;
    if (key == kKeyBreak) {
        KeyFlushPending();
        if ((g_macroState.modeA & kMacroBreakEnds) == 0 || (g_macroState.modeA & kMacroBreakIgnored) != 0) return 0;
        MacroErrorRaise(kErrBreak, 1);
    }
    EventNotify(kEventMacroStep, nullptr);
    return 1;
}

// Reads the keyword of a brace command into the argument text buffer:
// letters in upper case, a quoted part taken whole. The terminator (' ' or
// '}') is returned, 0 on error.
char KeywordRead(const char*& p, std::string* keyword) {
    bool inQuotes = false;
    int quotes = 0;
    for (;;) {
        char c = *p;
        if (c == 0) return 0;
        if (c == '"') {
            // One quoted part is allowed; a third quote is an error, and so is a closing quote
            // that is not followed by a space or '}'.
            if (++quotes > 2) return 0;
            inQuotes = !inQuotes;
            ++p;
            if (!inQuotes && *p != ' ' && *p != '}') return 0;
            continue;
        }
        // A part in << >> is taken over unchanged, spaces and letter case included; without its
        // closing >> the keyword is refused.
        if (!inQuotes && c == '<' && p[1] == '<') {
            const char* close = std::strstr(p + 2, ">>");
            if (close == nullptr) return 0;
            keyword->append(p, static_cast<size_t>(close + 2 - p));
            p = close + 2;
            continue;
        }
        if (!inQuotes && (c == ' ' || c == '}')) {
            ++p;
            return c;
        }
        char one[8] = {};
        char* w = one;
        TmbcsPutChar(w, TmbcsNextUpper(p));
        keyword->append(one);
    }
}

// One brace command of the line, at position (just past the '{').
void BraceCommand(const std::string& line) {
    ArgSlot slots[kArgSlotsWide];
    uint16_t offsets[kArgSlotsWide] = {};
    std::string longText;
    char local[kArgTextBuffer];
    CommandArgBlock& b = CmdArgs();
    CommandArgBlock saved = b;
    size_t rest = line.size() - g_run.position;
    b.slots = slots;
    b.offsets = offsets;
    b.count = 0;
    b.textUsed = 0;
    // A line of a text macro can be longer than the local buffer, so the rest of such a line gets
    // a buffer of its own length.
    if (g_run.cell == kAddrNone && rest + 1 >= kArgTextBuffer) {
        longText.assign(rest + 2, '\0');
        b.text = longText.data();
        b.textSize = longText.size();
    } else {
        b.text = local;
        b.textSize = sizeof local;
    }
    CmdState().terminators[1] = ArgSeparatorChar();
    g_run.repeat = 0;
    g_run.pendingKey = 0;
    const char* p = line.c_str() + g_run.position;
    int number = -1;
    char term = 0;
    std::string keyword;
    if (static_cast<uint8_t>(*p) == kEscapeByte) {
        uint8_t c = static_cast<uint8_t>(p[1]);
        // A command number can be packed behind the escape byte, stored one higher than it is.
        // Bytes 1 and 5 give 256 + 5 - 1 = 260. Bit 0x40 stands for a low byte of 0, which would
        // end the string: 0x41 alone gives 256 - 1 = 255.
        if (c & 0x40) {
            number = ((c & 0x3F) << 8) - 1;
            p += 2;
        } else {
            number = (((c & 0x3F) << 8) | static_cast<uint8_t>(p[2])) - 1;
            p += 3;
        }
        term = *p;
        if (term == ' ' || term == '}') ++p;
    } else {
        term = KeywordRead(p, &keyword);
        if (term == 0) {
            CmdResult() = kErrMacroSyntax;
            b = saved;
            return;
        }
    }
    // Already past the keyword, so that a body which reads the position never meets its own name.
    g_run.position = static_cast<uint16_t>(p - line.c_str());
    g_run.moved = false;
    CmdArgCursor() = p;
    // "{}" does nothing, while a brace followed directly by a space is a syntax error.
    if (number < 0 && keyword.empty()) {
        if (term == ' ') CmdResult() = kErrMacroSyntax;
        b = saved;
        return;
    }
    if (number < 0) number = CmdKeywordFind(keyword.c_str(), keyword.size());
    g_run.lastKeyword = number;
    // Moves the position behind the arguments that were read, unless the body has set a new one
    // itself.
    auto afterArgs = [&] {
        if (!g_run.moved) g_run.position = static_cast<uint16_t>(CmdArgCursor() - line.c_str());
    };
    if (number >= 0 && number < kCmdKeystrokeCount) {
        b.capacity = 1;
        CmdRunByNumber(term, number);
        afterArgs();
        b = saved;
        return;
    }
    // A brace naming a range is a subroutine call, even where the name is
    // also a command keyword.
    RangeRecord target;
    if (!keyword.empty() && MacroRefParse(keyword.c_str(), true, &target) == 0) {
        CmdState().commandId = kCmdIdSubroutine;
        b.capacity = kArgSlotsWide;
        ErrCode err = 0;
        if (term == ' ') err = CmdArgsParse(0, kArgSlotsWide, CmdSubroutineDescriptor());
        // Must come before the push: the frame saves the current position as the place to return
        // to, which has to lie behind the arguments.
        afterArgs();
        if (err == 0) err = FramePushCall(b.count);
        // Only after the push, or the frame would save the subroutine's start instead of the
        // caller's place.
        if (err == 0) MacroSetPosition(target.start, 0);
        CmdResult() = err;
        b = saved;
        return;
    }
    if (number >= 0) {
        // The command that receives arguments needs as many slots as a subroutine call can pass.
        b.capacity = number == 3707 - kCmdIdFirst ? kArgSlotsWide : kArgSlotsOrdinary;
        const char* outerLine = g_run.commandLine;
        g_run.commandLine = line.c_str();
        int taken = CmdRunByNumber(term, number);
        // A first answer of 0 gets one more try; only a second 0 makes the command unknown.
        if (taken == 0) taken = CmdRunByNumber(term, number);
        // A body can run another brace command, so the outer line is put back instead of being
        // cleared.
        g_run.commandLine = outerLine;
        afterArgs();
        if (taken == 0) CmdResult() = kErrMacroUnknownCommand;
    } else if (AddinMacroCommandRun(keyword.c_str(), term) != 0) {
        afterArgs();
    } else {
        CmdResult() = kErrMacroUnknownCommand;
    }
    g_macroState.modeA &= static_cast<uint16_t>(~(kMacroCommandBusy | kMacroSuspended));
    b = saved;
}

void Step(const std::string& line) {
    // Set up for an ordinary character, which is played once. BraceCommand sets the count back to
    // 0, so a command yields a key only if its body asks for one.
    g_run.repeat = 1;
    g_run.pendingKey = 0;
    CmdState().commandId = 0;
    CmdResult() = 0;
    CmdArgs().count = 0;
    const char* p = line.c_str() + g_run.position;
    TmbcsCode c = TmbcsNextChar(p);
    g_run.position = static_cast<uint16_t>(p - line.c_str());
    g_run.pendingKey = c;
    if (c == '~') {
        g_run.pendingKey = kKeyEnter;
    } else if (c == '{') {
        BraceCommand(line);
        // A clear leaves its work to the clipboard task, which would run
        // only once the macro yields: a row inserted by a later line would
        // by then have moved the cells it names, and the wrong ones would
        // go. The macro's commands take effect in their order.
        if (CmdResult() == 0 && (g_taskTable.flags[kTaskClipFormats] & kTaskPending) != 0 &&
            g_taskTable.current != kTaskClipFormats) {
            // Run only when the step succeeded and this task is not the one running now.
            TaskRun(kTaskClipFormats);
        }
    }
    ErrCode err = CmdResult();
    if (err != 0) MacroErrorRaise(err, 1);
}

// The ordinary key source. A call hands out a key still due or runs at most one step; 0 means that
// there is no key this time, not that the macro is over.
KeyEvent NextKey() {
    g_macroState.modeA &= static_cast<uint16_t>(~kMacroSuspended);
    if (g_run.repeat != 0) {
        --g_run.repeat;
        return g_run.pendingKey;
    }
    // A cell lost in a structure change becomes an error here, before the next step, and not in
    // the middle of the change itself.
    if (g_run.cellLost) {
        g_run.cellLost = false;
        MacroErrorRaise(kErrInputNotShown, 1);
        return 0;
    }
    std::string line;
    // Lines already played to their end are passed over until one has text left. When no line
    // remains, the routine returns or the macro ends, and the next key comes with a later call.
    for (;;) {
        if (!LineText(&line)) {
            ReturnOrQuit();
            return 0;
        }
        if (g_run.position < line.size()) break;
        MacroNextLine();
    }
    if ((g_run.stateFlags & kMacroTraceMask) == 4) {
        char where[48];
        MacroPositionText(where, sizeof where);
        TraceWindowUpdate(g_run.position, line.c_str(), where);
    }
    // When single-stepping, nothing runs until the user presses a key or MacroStepKey has given
    // leave for one step.
    if ((g_run.stateFlags & kMacroStepMask) == 1 && g_run.stepPermit == 0 && StepKeyTake() == 0) return 0;
    g_run.stepPermit = 0;
    InteractionModeSuspend();
    Step(line);
    InteractionModeResume();
    if ((g_macroState.modeA & kMacroWait) != 0) return 0;
    // The first of the keys just asked for goes out at once: a count of 3 leaves 2 for the
    // following calls.
    if (g_run.repeat != 0) {
        --g_run.repeat;
        return g_run.pendingKey;
    }
    return 0;
}

}  // namespace

void MacroRunListenerSet(const MacroRunListener& listener) { g_runListener = listener; }

void MacroEndQuit() { End(4); }
void MacroEndForced() { End(8); }
void MacroEndFull() { End(16); }

int MacroReturn() { return Return(); }

namespace {

// One kept cell after the change: moved with its cell, or gone.
void CellFollow(CellAddr* cell) {
    if (*cell == kAddrNone) return;
    *cell = AddrAdjustForMove(*cell);
    // Only noted here; NextKey raises the error when the macro is about to go on.
    if (*cell == kAddrNone) g_run.cellLost = true;
}

}  // namespace

// Running, waiting, paused or suspended alike: an ended macro keeps no
// cells, so there is nothing to follow then.
void MacroCellsAdjust() {
    CellFollow(&g_run.cell);
    CellFollow(&g_run.lastCell);
    CellFollow(&g_run.trap.branch);
    CellFollow(&g_run.trap.message);
    for (MacroCallFrame* f = g_run.top; f != nullptr; f = f->below) {
        CellFollow(&f->savedCell);
        CellFollow(&f->savedLast);
        // The header's copy of the cell must follow too, since the rest of the program reads that
        // one.
        f->head.location = f->savedCell != kAddrNone ? f->savedCell : 0;
        if (f->kind == kFrameLoop) {
            CellFollow(&f->loop.counter);
            CellFollow(&f->loop.subroutine);
        }
    }
    SetLocation();
}

KeyEvent MacroKeyFor(uint32_t) {
    Init();
    // Asked before the source is, so Break works during a pause and between repeated keys as well.
    if (BreakCheck()) return 0;
    if (!g_macroState.running) return 0;
    return g_run.source();
}

// Gives back a key that was handed out but not used, so that it comes again. In a prefixed repeat
// the turn is stepped back: a returned key raises pairs again, and a returned prefix is due once
// more. Elsewhere the key becomes the pending one.
void MacroStepKey(KeyEvent key) {
    if (key == 0) return;
    if (g_run.source == RepeatSource) {
        g_run.prefixNext = !g_run.prefixNext;
        if (g_run.prefixNext) {
            g_run.prefix = static_cast<KeyCode>(key);
        } else {
            ++g_run.pairs;
        }
    } else {
        g_run.pendingKey = key;
        ++g_run.repeat;
    }
    g_run.stepPermit = 1;
}

// Looks at the next character of the line without moving. A brace command answers 0, as its keys
// are not known before it runs, and keys still due from a repeat are not seen.
KeyEvent MacroPeekChar() {
    std::string line;
    if (!g_macroState.running || !LineText(&line) || g_run.position >= line.size()) return 0;
    const char* p = line.c_str() + g_run.position;
    TmbcsCode c = TmbcsNextChar(p);
    return c == '{' ? 0 : (c == '~' ? kKeyEnter : c);
}

void MacroKeystrokePlay(KeyCode key, uint16_t count) {
    g_run.pendingKey = key;
    g_run.repeat = count;
}

void MacroKeystrokePrefixed(KeyCode prefix, KeyCode key, uint16_t count) {
    g_run.prefix = prefix;
    g_run.prefixed = key;
    g_run.pairs = count;
    g_run.prefixNext = true;
    // Keys still due from an earlier repeat are dropped in favour of the pairs.
    g_run.repeat = 0;
    g_run.source = RepeatSource;
}

int MacroIsPlaying() {
    return g_macroState.running && (g_macroState.modeA & (kMacroSuspended | kMacroWait)) == 0 ? 1 : 0;
}

uint16_t MacroStateFlags() { return g_run.stateFlags; }
void MacroStateFlagsSet(uint16_t value) { g_run.stateFlags = value; }
int MacroStepBitFlip() {
    int was = g_run.stateFlags & 1;
    g_run.stateFlags ^= 1;
    return was;
}

// Takes a running macro out of play by trading its running flag for the suspended bit, unless the
// keep-running bit is set. MacroStateSave makes the opposite trade.
void MacroStateRestore() {
    if (g_macroState.running && (g_macroState.modeA & kMacroKeepRunning) == 0) {
        g_macroState.modeA |= kMacroSuspended;
        g_macroState.running = 0;
    }
}

void MacroStateSave() {
    if ((g_macroState.modeA & kMacroSuspended) != 0) {
        g_macroState.modeA &= static_cast<uint16_t>(~kMacroSuspended);
        g_macroState.running = 1;
    }
}

// Only a running macro can be paused; 0 tells the caller that there was none. The reason stays in
// modeB until MacroResume, a new start or the end of the macro clears it.
int MacroPause(uint16_t reason) {
    if (!g_macroState.running) return 0;
    g_macroState.running = 0;
    g_macroState.modeB |= reason;
    RecorderSuspend();
    return 1;
}

void MacroResume() {
    g_macroState.modeB &= static_cast<uint16_t>(~(kMacroPaused | kMacroPausedOther));
    g_macroState.running = 1;
    RecorderResume();
}

void MacroNextLine() {
    g_run.position = 0;
    if (g_run.cell != kAddrNone) {
        if (AddrRow(g_run.cell) >= kMaxRow) {
            // Below the last row there is no next line: with neither cell nor text source,
            // LineText fails and the routine returns or ends.
            g_run.cell = kAddrNone;
            g_run.input = MacroInputRecord{};
        } else {
            // Adding 1 to an address goes one row down; the test above keeps it from leaving the
            // last row.
            g_run.cell += 1;
            g_run.lastCell = g_run.cell;
        }
        SetLocation();
    } else if (g_run.input.textSource != nullptr) {
        g_run.input.textSource(1);
    }
    // Keeps BraceCommand from putting the old position over the start of the new line when a
    // command such as CmdIf calls this.
    g_run.moved = true;
}

CellAddr MacroCurrentCell() { return g_run.cell; }

// The cell that a command's expressions are evaluated for: the line's own cell, else the last one
// the macro stood in, else the cell pointer.
CellAddr MacroOwnCell() {
    if (g_run.cell != kAddrNone) return g_run.cell;
    if (g_run.lastCell != kAddrNone) return g_run.lastCell;
    return CellPointerGet();
}

MacroInputRecord& MacroInput() { return g_run.input; }

void MacroPositionText(char* buffer, int size) {
    if (size <= 0) return;
    *buffer = 0;
    if (g_run.cell != kAddrNone) {
        AddrFormatText(g_run.cell, kRelColumn | kRelRow | kRelSheet, g_run.cell, buffer, static_cast<size_t>(size), kFmtSheet);
        return;
    }
    if (g_run.input.positionFormatter != nullptr) g_run.input.positionFormatter(buffer);
}

void MacroKeySourceSet(MacroKeySource source) { g_run.source = source != nullptr ? source : NextKey; }

MacroTrap& MacroErrorTrap() { return g_run.trap; }

int MacroCallArgCount(bool* isCall) {
    MacroCallFrame* f = Top();
    // Only the top frame counts: inside a loop that the subroutine started, the loop's frame lies
    // above the call's and the answer is 0.
    bool call = f != nullptr && (f->kind == kFrameCall || f->kind == kFrameTextCall);
    if (isCall != nullptr) *isCall = call;
    return call ? f->argCount : 0;
}

const char* MacroCallArgText(int i) {
    MacroCallFrame* f = Top();
    if (f == nullptr || f->args == nullptr || i < 0 || i >= f->argCount) return nullptr;
    // The offset counts from the first text, which follows the size and the offsets. With two
    // arguments the texts begin at byte 6, so offset 3 is byte 9.
    uint16_t offset = static_cast<uint16_t>(f->args[2 + 2 * i] | (f->args[3 + 2 * i] << 8));
    return reinterpret_cast<const char*>(f->args + 2 + 2 * f->argCount + offset);
}

int MacroFrameDepth() { return g_run.frames; }

// ---- Flow commands ---------------------------------------------------------------------

namespace {

const ArgSlot& Arg(int i) { return CmdArgs().slots[i]; }

bool ArgTrue(const ArgSlot& a) {
    if ((a.type & kArgNumber) != 0) return a.real != 0;
    return false;   // text and error values are false
}

ErrCode CmdIf() {
    // A false condition drops the rest of the line; a true one lets it play on from behind the
    // closing brace.
    if (!ArgTrue(Arg(0))) MacroNextLine();
    return kErrOk;
}

ErrCode CmdBranch() {
    // A text macro left by a branch is told its end. The frames stay, so a later return still
    // reaches the caller.
    EndInput(0);
    MacroSetPosition(Arg(0).range.start, 0);
    return kErrOk;
}

ErrCode CmdReturn() {
    if (Return() == 0) End(4);
    return kErrOk;
}

ErrCode CmdQuit() {
    End(4);
    return kErrOk;
}

ErrCode CmdRestart() {
    // The macro forgets its callers and plays on; its next return ends it.
    MacroFramesClear(16);
    return kErrOk;
}

ErrCode CmdFor() {
    for (int i = 1; i <= 3; ++i) {
        if (Arg(i).type == kArgErrValue || Arg(i).type == kArgNaValue) return kErrMacroArgValue;
    }
    LoopRecord l{};
    l.counter = Arg(0).range.start;
    l.value = Arg(1).real;
    l.stop = Arg(2).real;
    l.step = Arg(3).real;
    // A step of 0 counts as upward, so a loop that starts at or below its stop value goes on until
    // something breaks it.
    l.direction = l.step >= 0 ? 1 : 0;
    l.subroutine = Arg(4).range.start;
    // The counter cell gets the start value even if no round follows: 5 to 1 by 1 stores 5 and
    // runs nothing.
    ErrCode err = LoopStore(l);
    if (err != 0) return err;
    if (LoopDone(l)) return kErrOk;
    MacroCallFrame* f = FramePush(kFrameLoop);
    if (f == nullptr) return g_run.pushError;
    // When the loop is done the line goes on after the command's closing
    // brace, not after its keyword: its arguments must not be played as keys.
    if (g_run.commandLine != nullptr) f->savedPosition = static_cast<uint16_t>(CmdArgCursor() - g_run.commandLine);
    f->loop = l;
    MacroSetPosition(l.subroutine, 0);
    return kErrOk;
}

ErrCode CmdForBreak() {
    MacroCallFrame* f = Top();
    // The loop's frame must be on top; from a subroutine called inside the loop this is an error.
    if (f == nullptr || f->kind != kFrameLoop) return kErrMacroLoopBreak;
    g_macroState.modeB |= kMacroLoopBreak;
    // Return sees the bit, leaves the loop without counting and goes on behind the loop command.
    Return();
    return kErrOk;
}

ErrCode CmdDispatch() {
    const ArgSlot& a = Arg(0);
    std::string target = a.text != nullptr ? a.text : "";
    // A literal is the target's name itself; anything else is evaluated and must give a text.
    if (a.type != kArgLiteral) {
        int depth = ValDepth();
        if (MacroEvaluate(target.c_str(), MacroOwnCell()) != 0 || ValDepth() == depth) return kErrMacroNeedsText;
        if ((ValTopTag() & kTagStringMask) == 0) {
            // The refused value is dropped so that the stack is as deep as before the command.
            ValDrop();
            return kErrMacroNeedsText;
        }
        MacroPopString(&target);
    }
    RangeRecord r;
    if (MacroRefParse(target.c_str(), true, &r) != 0) return kErrInputNotShown;
    EndInput(0);
    MacroSetPosition(r.start, 0);
    return kErrOk;
}

ErrCode CmdOnError() {
    MacroTrap t;
    if (MacroArgPresent(0)) t.branch = Arg(0).range.start;
    if (MacroArgPresent(1)) t.message = Arg(1).range.start;
    // The new trap replaces the old one whole. Without a first argument the branch keeps its
    // default, the state that End and a taken trap leave behind, so no trap is armed.
    g_run.trap = t;
    return kErrOk;
}

}  // namespace

void MacroFlowBodiesInstall() {
    CmdBodySet(3664, CmdIf);
    CmdBodySet(3665, CmdBranch);
    CmdBodySet(3666, CmdReturn);
    CmdBodySet(3667, CmdQuit);
    CmdBodySet(3672, CmdRestart);
    CmdBodySet(3681, CmdFor);
    CmdBodySet(3682, CmdForBreak);
    CmdBodySet(3688, CmdDispatch);
    CmdBodySet(3703, CmdOnError);
}

void MacroInterpReset() {
    while (Top() != nullptr) FramePop();
    // Only after the frames are popped, since this also clears the pointer to them. Unlike End,
    // the reset tells no callback or listener, and the installed listener is kept.
    g_run = RunState{};
    g_macroState = MacroRunState{};
    InteractionModeStateReset();
}
