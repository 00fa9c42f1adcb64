// Menus asked for from outside the mode table.
#include "frame/modes/keymenu.h"

#include <string>
#include <vector>

#include "core/app/mainloop.h"
#include "core/text/tmbcs.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/keycodes.h"
#include "frame/modes/engine.h"
#include "frame/modes/prompts.h"
#include "frame/modes/status.h"

namespace {

struct KeyMenu {
    bool pending = false;
    std::vector<std::string> items;
    int highlighted = 0;
    void (*done)(int) = nullptr;
    ModeId interrupted = 0;   // the prompt to go back to; 0 ready
    std::string line;         // what the prompt line shows (it keeps a pointer)
};
KeyMenu g_m;

void Show() {
    g_m.line.clear();
    for (size_t i = 0; i < g_m.items.size(); ++i) {
        if (i > 0) g_m.line += "  ";
        bool lit = static_cast<int>(i) == g_m.highlighted;
        if (lit) g_m.line += '[';
        g_m.line += g_m.items[i];
        if (lit) g_m.line += ']';
    }
    PromptLineSet(0, g_m.line.c_str(), kPromptLineText);
}

// The item whose first letter is the key's, folded to upper case; -1 none.
int ItemByLetter(KeyEvent key) {
    if (!KeyIsCharacterCode(key)) return -1;
    TmbcsCode want = TmbcsUpperCode(key & 0xFFFF);
    for (size_t i = 0; i < g_m.items.size(); ++i) {
        if (g_m.items[i].empty()) continue;
        if (TmbcsPeekUpper(g_m.items[i].c_str()) == want) return static_cast<int>(i);
    }
    return -1;
}

// Leaves the menu before the answer goes out, so that the answer routine
// may start the next request.
void Finish(int choice) {
    void (*done)(int) = g_m.done;
    ModeId back = g_m.interrupted;
    PromptLineSet(0, nullptr, kPromptLineText);
    g_m = KeyMenu{};
    if (back != 0) {
        ModeCurrentSet(back);
    } else {
        ModeToReady();
    }
    if (done != nullptr) done(choice);
}

}  // namespace

int KeyMenuStart(const char* const* items, int count, void (*done)(int)) {
    if (g_m.pending || items == nullptr || count <= 0 || count > kKeyMenuItemsMax) return -1;
    ModeId keys = ModeNamed(kNamedKeyMenu);
    if (keys == 0) return -1;
    g_m = KeyMenu{};
    g_m.pending = true;
    for (int i = 0; i < count; ++i) g_m.items.emplace_back(items[i] != nullptr ? items[i] : "");
    g_m.done = done;
    // A prompt under way starts again after the answer (its entry goes, so
    // that it is prepared afresh); a menu keeps its entry and its choice.
    // At ready the interaction simply returns there.
    g_m.interrupted = 0;
    if (PromptCount() > 1 && (ModeByte(ModeCurrent()) & kModeKindMask) > kModeCommandLater) {
        ModeId top = PromptTopMode();
        if (PromptTopKind() != kModeMenu) PromptPopTo(0, top);
        g_m.interrupted = top;
    }
    ModeCurrentSet(keys);
    ModeIndicatorSet(kModeIndMenu);
    // The engine's step loop, not ready's input loop, takes the next keys.
    ReadyStateWord() = 0;
    Show();
    TaskRequest(kTaskPrompt);
    return 0;
}

bool KeyMenuPending() { return g_m.pending; }
int KeyMenuHighlighted() { return g_m.pending ? g_m.highlighted : -1; }

void KeyMenuKey() {
    if (!g_m.pending) {
        ModeToReady();
        return;
    }
    KeyEvent key = CurrentKeyEvent();
    int last = static_cast<int>(g_m.items.size()) - 1;
    int& lit = g_m.highlighted;
    switch (key) {
        case kKeyRight:
        case ' ':
            lit = lit < last ? lit + 1 : 0;
            Show();
            return;
        case kKeyLeft:
            lit = lit > 0 ? lit - 1 : last;
            Show();
            return;
        case kKeyHome:
            lit = 0;
            Show();
            return;
        case kKeyEnd:
            lit = last;
            Show();
            return;
        case kKeyEnter:
            Finish(lit);
            return;
        default:
            break;
    }
    // Alt with a digit or letter names an item by its place.
    if (key > kKeyAltFirstBase && key <= kKeyAltFirstBase + 0x1F) {
        int n = static_cast<int>(key - kKeyAltFirstBase) - 1;
        if (n <= last) {
            Finish(n);
            return;
        }
    }
    int n = ItemByLetter(key);
    if (n < 0) {
        KeyBeep();
        return;
    }
    Finish(n);
}

void KeyMenuEscape() {
    if (!g_m.pending) {
        ModeToReady();
        return;
    }
    Finish(-1);
}

void KeyMenuReset() {
    if (g_m.pending) PromptLineSet(0, nullptr, kPromptLineText);
    g_m = KeyMenu{};
}
