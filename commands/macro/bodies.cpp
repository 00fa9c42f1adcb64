/*
 * Writes entries into cells, clears ranges, receives a subroutine call's arguments, pauses for the
 * user and switches Ctrl+Break, as bodies in the command table. A body that takes arguments reads
 * them parsed from the shared argument block, while the receiving command also asks the
 * interpreter for the texts kept in the top call frame. Pausing and breaking work through bits of
 * g_macroState.modeA, which the interpreter tests between steps. CommandBodiesEnsure must have run
 * before a macro command can find its body.
 */
#include "commands/macro/bodies.h"

#include <string>

#include "calc/engine/valstack.h"
#include "commands/bodies/clipcmds.h"
#include "commands/macro/helpers.h"
#include "commands/macro/interp.h"
#include "commands/macro/play.h"
#include "commands/macrocmds/macrocmds.h"
#include "commands/runner/argeval.h"
#include "commands/runner/runner.h"
#include "display/views.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/translate.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"

namespace {

const ArgSlot& Arg(int i) { return CmdArgs().slots[i]; }

// Writes entry into the first cell of location.
ErrCode CmdLet() { return MacroCellStoreArg(Arg(0).range.start, Arg(1)); }

ErrCode CmdLetAt() {
    // The offsets count from 0 at the range's first cell: in B2..D5, column 2 and row 3 write D5,
    // while column 3 is refused.
    const RangeRecord& r = Arg(0).range;
    int column = Arg(1).i16;
    int row = Arg(2).i16;
    if (column < 0 || row < 0 || AddrColumn(r.start) + column > AddrColumn(r.end) ||
        AddrRow(r.start) + row > AddrRow(r.end)) {
        return kErrInputNotShown;
    }
    return MacroCellStoreArg(AddrMake(AddrColumn(r.start) + column, AddrRow(r.start) + row, AddrSheet(r.start)), Arg(3));
}

ErrCode CmdErase() {
    ErrCode err = RangeCheckProtected(Arg(0).range);
    return err != 0 ? err : RangeClear(Arg(0).range);
}

// Receives the arguments of the subroutine call into the defined cells:
// text as labels, values (":V") evaluated.
ErrCode CmdDefine() {
    bool isCall = false;
    int passed = MacroCallArgCount(&isCall);
    int defined = CmdArgs().count;
    // Too many arguments are refused before any cell is written; too few are reported only at the
    // end, after those passed were stored.
    if (passed > defined) return kErrMacroArgsMissing;
    for (int i = 0; i < passed; ++i) {
        const char* text = MacroCallArgText(i);
        // An empty argument leaves its cell as it was.
        if (text == nullptr || *text == 0) continue;
        const ArgSlot& d = Arg(i);
        uint16_t kind = static_cast<uint16_t>(d.type & 0xBFEF);
        if (kind == kArgErrValue) return kErrFontNotSet;
        if (kind > 130) continue;
        ErrCode err = 0;
        if (kind == 0 || kind == kArgText) {
            err = MacroCellStoreLabel(d.cell, text);
        } else {
            int depth = ValDepth();
            // The depth test catches an evaluation that pushed nothing; storing would then take a
            // value that belongs to someone else.
            if (MacroEvaluate(text, MacroOwnCell()) != 0 || ValDepth() == depth) return kErrFontNotSet;
            err = MacroCellStoreValue(d.cell);
        }
        if (err != 0) return err;
    }
    return passed < defined ? kErrMacroArgsFewer : kErrOk;
}

// The key source of a pause: the user's keys go on to the interaction as
// typed, until Enter ends the pause and the macro plays on.
KeyEvent PauseKeySource() {
    KeyEvent key = KeyTakePending();
    if (key == 0) return 0;
    if (key == kKeyBreak) {
        KeyFlushPending();
        // With breaking off or ignored, Break is swallowed and the pause goes on.
        if ((g_macroState.modeA & kMacroBreakEnds) != 0 && (g_macroState.modeA & kMacroBreakIgnored) == 0) {
            MacroErrorRaise(kErrLockBreak, 1);
        }
        return 0;
    }
    if (key == kKeyEnter) {
        KeyFlushPending();
        g_macroState.modeA &= static_cast<uint16_t>(~kMacroWait);
        MacroKeySourceSet(nullptr);
        MacroPlaySoon();
        return 0;
    }
    if (key == 0x1C72 || key == kKeyAltF4) {
        KeyFlushPending();
        KeyBeep();
        return 0;
    }
    return key;
}

ErrCode CmdPause() {
    // The wait bit makes NextKey answer 0 after this step; later keys come from PauseKeySource.
    g_macroState.modeA |= kMacroWait;
    MacroKeySourceSet(PauseKeySource);
    return kErrOk;
}

ErrCode CmdBreakOn() {
    g_macroState.modeA |= kMacroBreakEnds;
    return kErrOk;
}

ErrCode CmdBreakOff() {
    g_macroState.modeA &= static_cast<uint16_t>(~kMacroBreakEnds);
    return kErrOk;
}

}  // namespace

void MacroBodiesInstall() {
    CmdBodySet(3699, CmdLet);
    CmdBodySet(3700, CmdLetAt);
    CmdBodySet(3683, CmdErase);
    // BraceCommand names this same number to give the command the wide argument slots.
    CmdBodySet(3707, CmdDefine);
    CmdBodySet(3671, CmdPause);
    CmdBodySet(3673, CmdBreakOn);
    CmdBodySet(3674, CmdBreakOff);
}

void CommandBodiesEnsure() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    MacroFlowBodiesInstall();
    MacroBodiesInstall();
    ClipCommandBodiesInstall();
    MacroCellCommandsInstall();
}
