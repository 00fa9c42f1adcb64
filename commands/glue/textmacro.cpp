/*
 * Runs lists of zero-terminated lines as macros, for the dialog toolkit and for the program's own
 * code. Starting a run puts the text on a new level of its kind and gives the macro interpreter
 * three callbacks: one for the lines, one for the end and one for the name shown as position. The
 * line callback moves the level's cursor on, and the end callback releases the text, drops the
 * level and lets the toolkit continue. All of this lives in g_glue, so a level must be filled
 * before the interpreter is started and released before its depth is counted down.
 */
#include "commands/glue/textmacro.h"

#include <cstdlib>
#include <cstring>

#include "commands/macro/helpers.h"
#include "commands/macro/interp.h"
#include "commands/macro/recorder.h"
#include "dialogs/runtime/runtime.h"
#include "frame/keys/dispatch.h"

namespace {

constexpr uint16_t kNoStepNoTrace = 0x0002 | 0x0008;

// Each nesting level keeps its own line cursor, so that an outer run reads
// on where it stopped once an inner run of the same kind has ended.
struct RunKind {
    // Index of the innermost run, -1 when none runs; the number of runs is depth + 1.
    int depth = -1;
    // The start of each text, kept for free() because the cursor in lines moves away from it.
    char* slots[kTextMacroDepth] = {};
    const char* lines[kTextMacroDepth] = {};
    bool ended[kTextMacroDepth] = {};
};

struct GlueState {
    RunKind gui;
    RunKind user;
    bool guiRunning = false;
    // Request for the next MacroRunText only, which moves it into keepSaved for the level it
    // opens.
    bool keep = false;
    bool keepSaved[kTextMacroDepth] = {};
    // Set while a user run holds the state bits; GuiEnd then leaves them set for that run.
    bool quietOwner = false;
    TextMacroNameCallback nameCallback = nullptr;
    TextMacroEndCallback endCallback = nullptr;
};
GlueState g_glue;

// Step 0 gives the current line and 1 the next. For "A", "B" and the closing empty line, the steps
// 0, 1, 1 give A, B and null. The cursor is a reference, so moving it is remembered in the level.
const char* Step(RunKind& k, int step) {
    if (k.depth < 0) return nullptr;
    const char*& line = k.lines[k.depth];
    // Tested before the cursor moves: once the empty line is reached, another step would read
    // beyond the text.
    if (k.ended[k.depth] || line == nullptr) {
        k.ended[k.depth] = true;
        return nullptr;
    }
    if (step == 1) line += std::strlen(line) + 1;
    if (*line == 0) {
        k.ended[k.depth] = true;
        return nullptr;
    }
    return line;
}

void Release(RunKind& k, bool keep) {
    if (k.depth < 0) return;
    if (!keep) std::free(k.slots[k.depth]);
    k.slots[k.depth] = nullptr;
    k.lines[k.depth] = nullptr;
}

// A run's text is done with: the interaction is back at ready, and the
// toolkit, which left its loop for the text to run, goes on from where it
// stopped.
void TextDone() {
    ReadyStateWord() = 1;
    DlgRequestContinue();
}

void StateBitsClear() { MacroStateFlagsSet(static_cast<uint16_t>(MacroStateFlags() & ~kNoStepNoTrace)); }
void StateBitsSet() { MacroStateFlagsSet(static_cast<uint16_t>(MacroStateFlags() | kNoStepNoTrace)); }

const char* GuiNextLine(int step) { return Step(g_glue.gui, step); }

int GuiEnd(int code) {
    // Release works on the current depth, so it comes before the count goes down.
    Release(g_glue.gui, false);
    if (!g_glue.quietOwner) StateBitsClear();
    --g_glue.gui.depth;
    g_glue.guiRunning = false;
    TranscriptInsertText(0, 0, nullptr);
    TextDone();
    return code;
}

int GuiName(char* buffer) {
    std::strcpy(buffer, "GUI-sheet-glue");
    return 0;
}

const char* UserNextLine(int step) { return Step(g_glue.user, step); }

int UserEnd(int) {
    bool keep = g_glue.user.depth >= 0 ? g_glue.keepSaved[g_glue.user.depth] : false;
    Release(g_glue.user, keep || g_glue.keep);
    if (g_glue.quietOwner) {
        g_glue.quietOwner = false;
        StateBitsClear();
    }
    --g_glue.user.depth;
    g_glue.keep = false;
    // Both callbacks are taken out before the call, so that an end callback which starts another
    // text does not have the new run's callbacks wiped afterwards.
    TextMacroEndCallback end = g_glue.endCallback;
    g_glue.endCallback = nullptr;
    g_glue.nameCallback = nullptr;
    if (end != nullptr) end(0);
    TranscriptInsertText(0, 0, nullptr);
    TextDone();
    return 0;
}

int UserName(char* buffer) {
    std::strcpy(buffer, "GUI-User-glue");
    return g_glue.nameCallback != nullptr ? g_glue.nameCallback(buffer) : 0;
}

}  // namespace

ErrCode GuiSheetGlueRun(char* text) {
    if (text == nullptr) return kErrOk;
    // Depth 9 is already the tenth run.
    if (g_glue.gui.depth >= kTextMacroDepth - 1) {
        MacroErrorRaise(kErrMacroNestedTooDeep, 1);
        return kErrOk;
    }
    ++g_glue.gui.depth;
    g_glue.gui.slots[g_glue.gui.depth] = text;
    g_glue.gui.lines[g_glue.gui.depth] = text;
    g_glue.gui.ended[g_glue.gui.depth] = false;
    MacroInputRecord input;
    input.textSource = GuiNextLine;
    input.endCallback = GuiEnd;
    input.positionFormatter = GuiName;
    if (MacroStartWithInput(input) != 0) {
        // Not started: the slot is free again and the text the caller's.
        g_glue.gui.slots[g_glue.gui.depth] = nullptr;
        g_glue.gui.lines[g_glue.gui.depth] = nullptr;
        --g_glue.gui.depth;
        return kErrOk;
    }
    StateBitsSet();
    g_glue.guiRunning = true;
    return kErrOk;
}

void MacroRunText(char* text, int quiet, TextMacroNameCallback name, TextMacroEndCallback end) {
    if (text == nullptr) return;
    if (g_glue.user.depth >= kTextMacroDepth - 1) {
        // Dropped here as well, or the refused text's request would apply to the next one.
        g_glue.keep = false;
        MacroErrorRaise(kErrMacroNestedTooDeep, 1);
        return;
    }
    ++g_glue.user.depth;
    g_glue.user.slots[g_glue.user.depth] = text;
    g_glue.user.lines[g_glue.user.depth] = text;
    g_glue.user.ended[g_glue.user.depth] = false;
    g_glue.keepSaved[g_glue.user.depth] = g_glue.keep;
    g_glue.keep = false;
    g_glue.nameCallback = name;
    g_glue.endCallback = end;
    MacroInputRecord input;
    input.textSource = UserNextLine;
    input.endCallback = UserEnd;
    input.positionFormatter = UserName;
    MacroStartWithInput(input);
    if (quiet == 0) {
        g_glue.quietOwner = true;
        StateBitsSet();
    }
}

void MacroRunTextKept(char* text) {
    g_glue.keep = true;
    MacroRunText(text, 1, nullptr, nullptr);
}

void MacroRunTextRecorded(char* text) {
    // Written before the run starts, since the run owns the text and frees it at its end.
    if (text != nullptr && MacroRecordSuspended() == 0) TranscriptAppendLine(text);
    MacroRunText(text, 0, nullptr, nullptr);
}

// Unlike Step this remembers no end: the caller must stop at the first null, as a further step of
// 1 would leave the list.
const char* MacroTextListStep(int step, const char** cursor) {
    if (cursor == nullptr || *cursor == nullptr) return nullptr;
    if (step == 1) *cursor += std::strlen(*cursor) + 1;
    return **cursor != 0 ? *cursor : nullptr;
}

int MacroRunTextDepth() { return g_glue.user.depth + 1; }
int GuiSheetGlueDepth() { return g_glue.gui.depth + 1; }

// Frees the texts of runs still open, except kept ones, and forgets them without calling their end
// callbacks.
void TextMacrosReset() {
    for (int i = 0; i <= g_glue.user.depth && i < kTextMacroDepth; ++i) {
        if (!g_glue.keepSaved[i]) std::free(g_glue.user.slots[i]);
    }
    for (int i = 0; i <= g_glue.gui.depth && i < kTextMacroDepth; ++i) std::free(g_glue.gui.slots[i]);
    g_glue = GlueState{};
}
