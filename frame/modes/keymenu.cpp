// Menus asked for from outside the mode table.
#include "frame/modes/keymenu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/app/mainloop.h"
#include "core/text/tmbcs.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/keycodes.h"
#include "frame/modes/engine.h"
#include "frame/modes/prompts.h"
#include "frame/modes/services.h"
#include "frame/modes/status.h"
#include "frame/panel/lines.h"

namespace {

struct KeyMenu {
    bool pending = false;
    std::vector<std::string> items;
    int highlighted = 0;
    int first = 0;            // the first item on the line
    int shown = 0;            // how many are on it
    void (*done)(int) = nullptr;
    ModeId interrupted = 0;   // the prompt to go back to; 0 ready
    std::string line;         // what the menu's panel line shows (it keeps a pointer)
    int panelLine = -1;       // the panel line pushed for it
};
KeyMenu g_m;

// The prompt line's width in character units (the classic panel's 80
// when nobody says otherwise).
int LineColumns() {
    const ModeServices& s = ModeServicesGet();
    int n = s.promptLineColumns != nullptr ? s.promptLineColumns() : 0;
    return n > 0 ? n : kKeyMenuDefaultColumns;
}

// The first `columns` characters of an item's name.
std::string Cut(const std::string& name, int columns) {
    const char* p = name.c_str();
    for (int i = 0; i < columns && *p != '\0'; ++i) TmbcsSkipChar(p);
    return std::string(name.c_str(), static_cast<size_t>(p - name.c_str()));
}

// Lays the items out from the first shown one as the line allows: two
// blanks between names, one when two do not let them fit, one column kept
// free at the right for the mark of more items. The names laid out.
std::vector<std::string> Layout(int width, int* gap) {
    std::vector<std::string> names;
    int count = static_cast<int>(g_m.items.size());
    int sum = 0;
    *gap = 2;
    for (int i = g_m.first; i < count; ++i) {
        int reserved = i == count - 1 ? 0 : 1;
        std::string name = Cut(g_m.items[static_cast<size_t>(i)], std::max(0, width - reserved));
        names.push_back(name);
        sum += TmbcsCharCount(name.c_str()) + *gap;
        if (sum - *gap <= width) continue;
        if (*gap == 1) break;
        *gap = 1;
        sum -= static_cast<int>(names.size());
        if (sum - 1 > width) break;
    }
    return names;
}

void Show() {
    // A line pushed over the menu's covers it; the menu's record keeps
    // pointing at the text it shows, so the text stays as it is until the
    // menu's line is on top again.
    if (g_m.panelLine < 0 || PanelLineCurrent() != g_m.panelLine) return;
    int width = LineColumns();
    int count = static_cast<int>(g_m.items.size());
    for (int round = 0; round < 2; ++round) {
        int gap = 2;
        std::vector<std::string> names = Layout(width, &gap);
        // Draw: names that would run into the reserved column are left off.
        g_m.line.clear();
        int x = 0;
        int shown = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            int w = TmbcsCharCount(names[i].c_str());
            int reserved = i + 1 == names.size() ? 0 : 1;
            if (x + w > width - reserved) break;
            if (i > 0) g_m.line.append(static_cast<size_t>(gap), ' ');
            bool lit = g_m.first + static_cast<int>(i) == g_m.highlighted;
            if (lit) g_m.line += '[';
            g_m.line += names[i];
            if (lit) g_m.line += ']';
            x += w + gap;
            ++shown;
        }
        if (shown == 0) shown = 1;
        g_m.shown = shown;
        if (g_m.highlighted < g_m.first + shown || round == 1) break;
        // The highlighted item is on a later page: show the page that holds it.
        g_m.first = (g_m.highlighted / shown) * shown;
    }
    if (g_m.first + g_m.shown < count) g_m.line += "  >";
    // The menu's own line, over whatever prompt it interrupted.
    PanelLineSetTextPtr(g_m.line.c_str());
}

// After the highlight moved: a name off the line becomes the first shown.
void Moved() {
    if (g_m.highlighted < g_m.first || g_m.highlighted >= g_m.first + g_m.shown) g_m.first = g_m.highlighted;
    Show();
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
    PanelLinesCutTo(g_m.panelLine);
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
    // A panel with every line in use has no room for the menu's.
    if (PanelLinePushId(0, 0, 0, kPanelLineToEdge, false) != kErrOk) return -1;
    g_m = KeyMenu{};
    g_m.panelLine = PanelLineCurrent();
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

void KeyMenuShow() {
    if (g_m.pending) Show();
}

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
            Moved();
            return;
        case kKeyLeft:
            lit = lit > 0 ? lit - 1 : last;
            Moved();
            return;
        case kKeyHome:
            lit = 0;
            Moved();
            return;
        case kKeyEnd:
            lit = last;
            Moved();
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
    if (g_m.pending) PanelLinesCutTo(g_m.panelLine);
    g_m = KeyMenu{};
}
