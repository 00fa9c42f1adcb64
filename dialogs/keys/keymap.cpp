// The key map of every window kind and the typed-text collectors.
#include <cstring>

#include "core/app/errors.h"
#include "core/text/tmbcs.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/keys/keys.h"
#include "dialogs/logic/logic.h"
#include "core/errcode.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/windows/windows.h"
#include "frame/frame.h"

namespace {

DlgKeyMapHooks g_hooks;

// The one collection of typed text, so a new start overwrites the last. While it runs, head is the
// window's current object, and keyMap is kept so that EndCollection can put it back.
struct Collector {
    DlgFar head = 0;             // {flags, class}: the object the loop steps
    DlgFar keyMap = 0;
    DlgWindowRecord* window = nullptr;
    uint16_t cursor = 0;         // write position in text
    uint16_t count = 0;
    char text[256] = {};
    uint16_t shown[256] = {};
};
Collector g_collector;

bool MacroActive() {
    const DlgHooks& h = DlgHooksGet();
    return h.macroActive != nullptr && h.macroActive() != 0;
}
uint16_t MacroLow2() {
    const DlgHooks& h = DlgHooksGet();
    return h.macroState != nullptr ? (h.macroState() & 3) : 0;
}
bool ClassicMenu() {
    const DlgHooks& h = DlgHooksGet();
    return h.classicMenuActive != nullptr && h.classicMenuActive() != 0;
}
void Beep() {
    if (DlgHooksGet().beep != nullptr) {
        DlgHooksGet().beep();
    }
}

bool IsSpecial(uint32_t key) { return (key >> 8) == 0x18; }

int16_t PageAnswer(uint16_t page) {
    DlgRt().pageToShow = page;
    return 11;
}

// Appends one key's text; refuses when the whole character would not fit.
bool Append(uint32_t key, uint16_t shown) {
    int len = TmbcsCodeLen(key);
    if (len <= 0 || g_collector.cursor + len > kCollectTextBytes) {
        return false;
    }
    char* at = g_collector.text + g_collector.cursor;
    // TmbcsPutChar moves at past the bytes it writes: from cursor 5, a two-byte code leaves the
    // zero at text[7] and cursor at 7.
    TmbcsPutChar(at, key);
    *at = 0;
    g_collector.cursor = static_cast<uint16_t>(at - g_collector.text);
    g_collector.shown[g_collector.count++] = shown;
    return true;
}

// The key map becomes current again first, whatever the outcome. Only Enter offers the text to a
// hook, and a hook answer of 0 ends the matter. Otherwise the ending key, if any, is handed on;
// class 77 then asks for page 748, any other class dispatches command 0x80.
int16_t EndCollection(uint32_t key, bool haveKey) {
    Collector& c = g_collector;
    DlgWindowRecord* w = c.window;
    uint8_t cls = DlgClassOf(c.head);
    DlgSetCurrent(w, c.keyMap);
    if (cls == 77) {
        if (haveKey && key == kKeyEnter && g_hooks.gotoText != nullptr && g_hooks.gotoText(c.text) == 0) {
            return 0;
        }
        if (haveKey) {
            DlgKeyToMenu(key);
        }
        // Static because rt.typed keeps its address after this call returns; set back to 0 on each
        // use so that reading starts at the first character.
        static uint16_t index = 0;
        index = 0;
        DlgRuntime& rt = DlgRt();
        rt.typed = DlgTypedSource{c.text, c.shown, &index};
        rt.typedSet = true;
        return PageAnswer(748);
    }
    if (haveKey && key == kKeyEnter && g_hooks.enterText != nullptr && g_hooks.enterText(c.text) == 0) {
        return 0;
    }
    if (haveKey) {
        DlgKeyToMenu(key);
    }
    return DlgDispatchCommand(0x80, 0);
}

int16_t CollectStep() {
    for (int guard = 0; guard < 4096; ++guard) {
        uint32_t key = 0;
        uint16_t shown = 0;
        uint16_t cls = DlgNextEvent(&key, &shown);
        if (cls != kDlgEventKey) {
            if (static_cast<int16_t>(cls) < 0) {
                DlgReport(static_cast<int16_t>(cls));
                return static_cast<int16_t>(cls);
            }
            if (DlgHooksGet().panelErrorShow != nullptr) {
                DlgHooksGet().panelErrorShow();
            }
            int16_t r = EndCollection(0, false);
            return r != 0 ? r : static_cast<int16_t>(cls);
        }
        // A special key, or one that does not fit, is not stored but becomes the ending key that
        // EndCollection acts on.
        if (IsSpecial(key) || !Append(key, shown)) {
            return EndCollection(key, true);
        }
    }
    return 0;
}

void EnsureHead() {
    // Allocated once and zeroed; if that fails, head stays 0 and the next call tries again.
    if (g_collector.head == 0) {
        HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 4);
        g_collector.head = h != 0 ? GlobalLockFar(h) : 0;
    }
}

}  // namespace

void DlgKeyMapHooksSet(const DlgKeyMapHooks& hooks) { g_hooks = hooks; }

DlgFar DlgCollector() {
    EnsureHead();
    return g_collector.head;
}
const char* DlgCollectorText() { return g_collector.text; }
uint16_t DlgCollectorCount() { return g_collector.count; }

int16_t DlgCollectStart(DlgWindowRecord* record, DlgFar keyMap, uint16_t cls, uint32_t firstKey, uint16_t shown) {
    EnsureHead();
    Collector& c = g_collector;
    // The class tells EndCollection what the text is for: 77 offers it to gotoText, 76 to
    // enterText.
    DlgWr8(c.head, kObjClass, static_cast<uint8_t>(cls));
    c.keyMap = keyMap;
    c.window = record;
    c.cursor = 0;
    c.count = 0;
    c.text[0] = 0;
    if (firstKey != 0) {
        Append(firstKey, shown);
    }
    DlgSetCurrent(record, c.head);
    return CollectStep();
}

int16_t DlgCollectorProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (message == kDlgMsgStep || message == kDlgMsgFirstStep) {
        return CollectStep();
    }
    return DlgBaseDefault(object, window, message, w1, w2, l);
}

int16_t DlgKeyMapProc(DlgFar map, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    switch (message) {
        case kDlgMsgIdleSame:
            // Bit 0x02 works once: with byte 8 at 0x06, the first call stores 0x04 and answers 0,
            // the next answers 1.
            if (DlgRd8(map, 8) & 0x02) {
                DlgWr8(map, 8, static_cast<uint8_t>(DlgRd8(map, 8) & ~0x02));
                return 0;
            }
            return 1;
        case kDlgMsgIdleChanged:
            DlgWr8(map, 8, static_cast<uint8_t>(DlgRd8(map, 8) & ~0x02));
            return 0;
        case kDlgMsgHelpContext:
            return DlgCtx().mode == 1 ? 422 : DlgCtx().mode == 3 ? 424 : 253;
        case kDlgMsgPageToShow:
            return static_cast<int16_t>(DlgRt().pageToShow);
        case kDlgMsgStep:
        case kDlgMsgFirstStep:
            break;
        default:
            return 0;
    }
    // Tested before DlgNextEvent, so that no key is taken here while the edit level is away from
    // its base.
    if (EditLevelIsBase() == 0) {
        return kDlgEventLeave;
    }
    DlgWindowRecord* w = DlgCtx().current;
    DlgWindowKind* k = w != nullptr ? w->kind : nullptr;
    if (k == nullptr) {
        return kDlgEventLeave;
    }
    if (g_hooks.macroResume != nullptr) {
        g_hooks.macroResume();
    }
    // Clearing the flag keeps later steps from beginning another undo unit; during a macro or the
    // classic menu it stays set for a later step.
    if (!ClassicMenu() && DlgRt().undoUnitFlag == 1 && !MacroActive()) {
        if (g_hooks.undoBegin != nullptr) {
            g_hooks.undoBegin();
        }
        DlgRt().undoUnitFlag = 0;
    }
    if (g_hooks.cursorReady != nullptr) {
        g_hooks.cursorReady();
    }
    DlgResourceFreeOwned(0);
    uint32_t key = 0;
    uint16_t shown = 0;
    uint16_t cls = DlgNextEvent(&key, &shown);
    if (cls != kDlgEventKey) {
        if (static_cast<int16_t>(cls) < 0) {
            DlgReport(static_cast<int16_t>(cls));
        }
        return static_cast<int16_t>(cls);
    }
    uint16_t kind = k->kindId;
    // These kinds act on shown before their key map is consulted; other kinds go straight to the
    // lookup, which uses key.
    if (kind == 401 || kind == 410 || kind == 412 || kind == 414) {
        if (shown == 6164) {
            MenuCommandRun(w, 546, 0, 0);
            return 0;
        }
        if (shown == 6168) {
            if (!MacroActive()) {
                return PageAnswer(563);
            }
            // With low state bits of 1 the macro gets page 748 at once; otherwise its keys are
            // collected first, and the page follows only if gotoText does not take them.
            if (MacroLow2() == 1) {
                return PageAnswer(748);
            }
            return DlgCollectStart(w, map, 77, 0, 0);
        }
        // 7281 is 0x1C71, and all three keys share the high byte 0x1C, so this test must come
        // before the one below that drops such keys.
        if (shown == 7281 || shown == 7285 || shown == 7289) {
            DlgKeyToMenu(key);
            return kDlgEventLeave;
        }
        uint8_t high = static_cast<uint8_t>(shown >> 8);
        if (high == 0x1B || high == 0x1C) {
            return 0;
        }
    }
    // Words 2 and 4 of the map are the offsets of its key and target lists; word 6 is the target
    // for keys not listed.
    DlgFar keys = DlgAt(map, DlgRd16(map, 2));
    DlgFar targets = DlgAt(map, DlgRd16(map, 4));
    DlgFar match = DlgKeyLookup(keys, targets, key);
    uint16_t target = match != 0 ? FarOffset(match) : DlgRd16(map, 6);
    bool handOn = match == 0;
    int16_t answer = 0;
    if (target != 0) {
        if (target == kKeyTargetHandOn) {
            DlgKeyToMenu(key);
            answer = kDlgEventLeave;
        } else if (target == kKeyTargetBeep) {
            Beep();
        } else if (target == kKeyTargetIgnore) {
        } else {
            // The target is an offset in the map's own segment. If word 6 holds 120 and the key is
            // not listed, the object at 120 becomes current and the key is handed on as well.
            DlgSetCurrent(w, MakeFar(FarSelector(map), target));
            if (handOn) {
                DlgKeyToMenu(key);
            }
        }
    } else if (key != 6167 && key != 6221 && g_hooks.protectedCell != nullptr && g_hooks.protectedCell() != 0) {
        // Reached only with target 0: the key is refused and goes nowhere, while 6167 and 6221
        // skip the protection test.
        ErrReport(kErrProtectedCell);
    } else if (MacroActive() && MacroLow2() != 1 && !IsSpecial(key)) {
        // A plain key from a running macro opens a class 76 collection and is itself the first
        // character of the text.
        return DlgCollectStart(w, map, 76, key, shown);
    } else {
        DlgKeyToMenu(key);
        DlgCtx().pastePending = 0;
        answer = DlgDispatchCommand(1, 0);
    }
    return answer;
}
