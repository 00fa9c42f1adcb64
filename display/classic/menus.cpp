/*
 * Runs the classic keyboard menus from item tables: the runner measures a menu's names, draws them
 * through the panel line buffer, reads keys and calls the chosen item's handler. A handler may be
 * the runner itself with a submenu, so the shared runner state is saved on entry and put back on
 * return. The handler's answer decides whether the menu is shown again, closes, or passes a result
 * up to the menu above. Entry handlers split an item's argument into two words for the formatting
 * module or an installed hook. While a glue command plays, a second loop runs the same tables
 * without drawing.
 */
#include "display/classic/menus.h"

#include <cstring>
#include <initializer_list>

#include "core/text/tmbcs.h"
#include "display/classic/commands.h"
#include "display/classic/glue.h"
#include "display/classic/hooks.h"
#include "display/display.h"
#include "display/layer/fmtmodule.h"
#include "display/objects/objects.h"
#include "display/views.h"
#include "display/state/panelerr.h"
#include "frame/panel/classicgrid.h"
#include "model/attrs/layer.h"

namespace {

// A submenu overwrites this while it runs; ClassicMenuRun keeps a copy and restores it, so the
// parent finds its highlight where it left it.
MenuRunnerState g_run;
int16_t g_helpTopic = 0;

struct PanelLineBuffer {
    // One cell beyond the limit, so that the closing zero still fits after 160 filled cells.
    uint16_t cells[kPanelBufCells + 1] = {};
    int used = 0;
    uint16_t attribute = 0;
};
PanelLineBuffer g_buf;

// Both fields must be tested: an item not resolved yet has a null text but a nonzero id.
bool IsTerminator(const ClassicMenuItem& item) { return item.text == nullptr && item.textId == 0; }

int CharCount(const char* text) { return text != nullptr ? TmbcsCharCount(text) : 0; }

uint16_t HelpTopicOf(const ClassicMenuItem& terminator) { return static_cast<uint16_t>(terminator.argument & 0xFFFF); }

// The same letter for the menu's purposes: high codes folded, a-z upper.
uint16_t FoldKey(uint16_t key) {
    // An item number such as 0x1B03 passes unfolded, since MenuRunSilent recognizes it by its high
    // byte.
    if ((key >> 8) == (kPanelItemNumber >> 8)) return key;
    if (key >= 0x80) return static_cast<uint16_t>(TmbcsFoldCase(key, 1));
    if (key >= 'a' && key <= 'z') return static_cast<uint16_t>(key - 'a' + 'A');
    return key;
}

// Compares the key's low byte with the name's first byte as stored, so the key has to be folded
// first. When two names share a letter the earlier item wins. The test for 0 keeps an empty name
// from matching a key whose low byte is 0.
int ItemByLetter(ClassicMenuItem* menu, int count, uint16_t key) {
    uint8_t low = static_cast<uint8_t>(key);
    for (int i = 0; i < count; ++i) {
        const char* name = MenuItemText(menu, i);
        if (name != nullptr && static_cast<uint8_t>(name[0]) == low && low != 0) return i;
    }
    return -1;
}

// The names of a menu with sep between them.
void AppendNames(ClassicMenuItem* menu, const char* sep) {
    for (int i = 0; menu != nullptr && !IsTerminator(menu[i]); ++i) {
        if (i > 0) PanelBufAppendText(sep);
        PanelBufAppendText(MenuItemText(menu, i));
    }
}

// Picks the separator and the line break from the names' widths, and must run before
// MenuLinesDraw, which relies on count, separator and breakIndex. Starting total at -1 makes the
// loop yield the width with one blank between names and none after the last.
void Layout() {
    g_run.breakIndex = -1;
    g_run.total = -1;
    g_run.count = 0;
    g_run.separator = "  ";
    ClassicMenuItem* item = g_run.menu;
    for (; !IsTerminator(*item); ++item) {
        g_run.total += CharCount(MenuItemText(g_run.menu, g_run.count)) + 1;
        ++g_run.count;
    }
    g_run.terminator = item;
    if (HelpTopicOf(*item) != 0) g_helpTopic = static_cast<int16_t>(HelpTopicOf(*item));
    // With width 80 and 9 names of 60 characters, total is 68 and two blanks between names need
    // 76, so they fit. With 64 characters the two sums are 72 and 80, which leaves room for single
    // blanks. Above 80 even with single blanks, the menu is split: 10 items break after index 4,
    // five on each line. The final total also counts the separator drawn after the last name, 60 +
    // 18 = 78 in the first case.
    if (g_run.total + g_run.count - 1 < g_run.width) {
        g_run.total += g_run.count + 1;
    } else if (g_run.total > g_run.width) {
        g_run.breakIndex = g_run.count / 2 - 1;
        g_run.total += 1;
    } else {
        g_run.separator = " ";
        g_run.total += 1;
    }
}

// Keys are read the way the formatting module's panel reads them.
uint16_t PanelKeyReadNow() { return static_cast<uint16_t>(KeyReadTranslated()); }

int16_t Choose(ClassicMenuItem& item) {
    // The low word is read as signed, so an item without a handler can yield a negative result:
    // 0xFFFD gives -3, kMenuLeaveClassic.
    if (item.handler == nullptr) return static_cast<int16_t>(item.argument & 0xFFFF);
    return item.handler(item.argument);
}

// An entry whose request routine is not installed: nothing to do, the
// menu stays.
int16_t NotThere() {
    // kMenuLeft is the answer on which both runners go on with the same menu.
    BeepDefault();
    return kMenuLeft;
}

// Low word first: 0x00020005 gives 5, then 2.
void Words(uintptr_t argument, uint16_t* words) {
    words[0] = static_cast<uint16_t>(argument & 0xFFFF);
    words[1] = static_cast<uint16_t>((argument >> 16) & 0xFFFF);
}

int16_t FileMenu(int family, uintptr_t argument) {
    const ClassicMenuHooks& h = ClassicMenuHooksGet();
    if (h.fileMenuRequest == nullptr) return NotThere();
    uint16_t words[2];
    Words(argument, words);
    return h.fileMenuRequest(family, words);
}

int16_t Forward(int16_t (*routine)(const uint16_t*), uintptr_t argument) {
    if (routine == nullptr) return NotThere();
    uint16_t words[2];
    Words(argument, words);
    return routine(words);
}

// The display's main classic menu and its submenu (copy and move formats,
// and two requests of the worksheet files' first family).
ClassicMenuItem g_submenu[] = {
    {nullptr, 2561, nullptr, 2562, FmtMenuEntry, 6, nullptr},
    {nullptr, 2563, nullptr, 2564, FmtMenuEntry, 7, nullptr},
    {nullptr, 2565, nullptr, 2566, ClassicMenuEntry1, 7, nullptr},
    {nullptr, 2567, nullptr, 2568, ClassicMenuEntry1, 8, nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 7967, nullptr},
};

// The sixth item runs the submenu, but its argument is 0 here and is filled in by ClassicMainMenu;
// get the table through that function, since the runner only beeps for a null menu.
ClassicMenuItem g_mainMenu[] = {
    {nullptr, 257, nullptr, 258, ClassicMenuEntry1, 2, nullptr},
    {nullptr, 259, nullptr, 260, FmtMenuEntry, 5, nullptr},
    {nullptr, 261, nullptr, 262, DrawMenuEntry, 1, nullptr},
    {nullptr, 263, nullptr, 264, ClassicMenuEntry4Reset, 0, nullptr},
    {nullptr, 265, nullptr, 266, ClassicMenuEntry2, 1, nullptr},
    {nullptr, 267, nullptr, 268, ClassicMenuRunEntry, 0, nullptr},
    {nullptr, 269, nullptr, 270, ClassicMenuEntry3, 1, nullptr},
    {nullptr, 271, nullptr, 272, FmtMenuEntry, 3, nullptr},
    {nullptr, 273, nullptr, 274, nullptr, static_cast<uint16_t>(kMenuLeaveClassic), nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 7950, nullptr},
};

}  // namespace

const MenuRunnerState& MenuRunner() { return g_run; }
int16_t& FmtHelpTopic() { return g_helpTopic; }

const char* MenuItemText(ClassicMenuItem* menu, int index) {
    if (menu == nullptr || index < 0) return nullptr;
    ClassicMenuItem& item = menu[index];
    if (IsTerminator(item)) return nullptr;
    if (item.text == nullptr) {
        const char* resolved = FmtText(item.textId);
        // An empty answer (the module's texts not there yet) is asked again.
        if (resolved[0] == 0) return resolved;
        // The pointer is kept, not a copy of the characters, so the resolved text has to stay in
        // place until ClassicMenusReset drops it.
        item.text = resolved;
    }
    return item.text;
}

// ---- panel line buffer ----

void PanelBufReset() {
    g_buf.attribute = 0;
    g_buf.used = 0;
}

void PanelBufAttributeSet(uint16_t attribute) { g_buf.attribute = attribute; }

void PanelBufAppendText(const char* text) {
    if (text == nullptr) return;
    // The panel shows the Windows set, one character a cell; the texts are
    // the program's own, where a letter such as "ø" takes two bytes.
    char shown[kPanelBufTextCells + 1];
    // A failed conversion appends nothing. Text stops at 80 cells in the buffer, counting what
    // earlier calls put there.
    if (TmbcsToSetOrCopy(kTmbcsSetWindows, text, shown, sizeof shown) < 0) shown[0] = 0;
    shown[kPanelBufTextCells] = 0;
    for (const char* p = shown; *p != 0 && g_buf.used < kPanelBufTextCells; ++p) {
        g_buf.cells[g_buf.used++] = static_cast<uint16_t>(g_buf.attribute | static_cast<uint8_t>(*p));
    }
    g_buf.cells[g_buf.used] = 0;
}

// May fill the buffer to 160 cells, past the limit for text, and writes no closing zero;
// PanelBufFlush sets that.
void PanelBufAppendCell(uint16_t cell) {
    if (g_buf.used < kPanelBufCells) g_buf.cells[g_buf.used++] = static_cast<uint16_t>(cell | g_buf.attribute);
}

void PanelBufFlush(int line, int count) {
    bool enabled = line < kClassicPanelLines ? PanelTopLinesEnabled() : PanelLowerLinesEnabled();
    if (!enabled) return;
    if (count > kPanelBufCells) count = kPanelBufCells;
    if (count < 0) count = 0;
    while (g_buf.used < count) g_buf.cells[g_buf.used++] = static_cast<uint16_t>(g_buf.attribute | 0x20);
    // Cuts off anything longer than count. The padding before this carries the current attribute,
    // so a highlight must be switched off before flushing or the blanks are highlighted too.
    g_buf.cells[count] = 0;
    g_buf.used = 0;
    PanelLineWrite(line, g_buf.cells, count);
}

int PanelBufUsed() { return g_buf.used; }

// ---- drawing ----

void MenuHelpLineBuild(const char* text, ClassicMenuItem* menu, int index) {
    if (text != nullptr) {
        PanelBufAppendText(text);
        return;
    }
    if (menu == nullptr || index < 0) return;
    ClassicMenuItem& item = menu[index];
    if (IsTerminator(item)) return;
    if (item.help != nullptr || item.helpId != 0) {
        if (item.help == nullptr) {
            const char* resolved = FmtText(item.helpId);
            if (resolved[0] == 0) return;
            item.help = resolved;
        }
        PanelBufAppendText(item.help);
        return;
    }
    // The argument is a menu pointer only when the handler is the runner; for other handlers it
    // holds request words and must not be followed. Such an item without help gets an empty line.
    ClassicMenuItem* sub = item.handler == ClassicMenuRunEntry ? reinterpret_cast<ClassicMenuItem*>(item.argument) : nullptr;
    AppendNames(sub, "  ");
    if (PanelBufUsed() > g_run.width) {
        PanelBufReset();
        AppendNames(sub, " ");
    }
}

void MenuLinesDraw() {
    if (g_run.menu == nullptr) return;
    PanelBufReset();
    int sepChars = static_cast<int>(std::strlen(g_run.separator));
    int lineChars = 0;
    for (int i = 0; i < g_run.count; ++i) {
        const char* name = MenuItemText(g_run.menu, i);
        PanelBufAttributeSet(i == g_run.current ? kCellHighlight : 0);
        PanelBufAppendText(name);
        PanelBufAttributeSet(0);
        PanelBufAppendText(g_run.separator);
        lineChars += CharCount(name) + sepChars;
        if (i == g_run.breakIndex) {
            PanelBufFlush(0, g_run.width);
            lineChars = 0;
        }
    }
    // More keys are waiting, so the rest of the drawing is left to a later round; the next call
    // starts by resetting the buffer.
    if (KeyTypeAheadCount() > 0) return;
    // Blanks to the panel's width; a multi-byte character takes more
    // cells than the one place it shows in.
    PanelBufFlush(1, PanelBufUsed() + g_run.width - lineChars);
    MenuHelpLineBuild(nullptr, g_run.menu, g_run.current);
    PanelBufFlush(2, g_run.width);
}

// ---- running ----

int16_t MenuRunSilent(ClassicMenuItem* menu) {
    if (menu == nullptr) {
        BeepDefault();
        return kMenuLeft;
    }
    int count = 0;
    while (!IsTerminator(menu[count])) ++count;
    for (;;) {
        uint16_t key = PanelKeyReadNow();
        if (key == kPanelEscape) return kMenuLeft;
        key = FoldKey(key);
        int chosen = -1;
        if ((key >> 8) == (kPanelItemNumber >> 8)) {
            // Numbers count from 1: 0x1B03 chooses index 2, while 0x1B00 gives -1 and beeps.
            int n = (key & 0xFF) - 1;
            chosen = n >= 0 && n < count ? n : -1;
        } else {
            chosen = ItemByLetter(menu, count, key);
        }
        if (chosen < 0) {
            BeepDefault();
            continue;
        }
        int16_t r = Choose(menu[chosen]);
        if (r == kMenuLeft) continue;
        // Closing ends this menu alone: the menu above receives kMenuLeft and carries on. Other
        // results, such as 0 or kMenuLeaveClassic, pass up through the menus and end them too.
        return r == kMenuClosed ? kMenuLeft : r;
    }
}

int16_t ClassicMenuRun(ClassicMenuItem* menu) {
    if (menu == nullptr) {
        BeepDefault();
        return kMenuLeft;
    }
    int glue = InGlueCommand();
    PanelGlueFlagSet(glue != 0 ? 1 : 0);
    if (glue != 0) return MenuRunSilent(menu);

    const MenuRunnerState saved = g_run;
    const int16_t savedTopic = g_helpTopic;
    g_run.width = ClassicScreenWidth();
    g_run.current = 0;
    ++g_run.nesting;
    int16_t result = kMenuLeft;
    bool cursorSaved = false;
    uint16_t savedCursor = 1;
    for (bool again = true; again;) {
        again = false;
        g_run.menu = menu;
        Layout();
        PanelLineErase(1, 2);
        int chosen = -1;
        for (;;) {
            PanelTextFinish();
            PanelBufReset();
            const uint16_t previous = CursorSetKind(3);
            // Only the first call returns the caller's cursor; later rounds would get back the
            // kind set here.
            if (!cursorSaved) {
                savedCursor = previous;
                cursorSaved = true;
            }
            MenuLinesDraw();
            uint16_t key = PanelKeyReadNow();
            const int last = g_run.count - 1;
            if (key == kPanelEscape) break;
            if (last < 0) {   // a menu without items has nothing to choose
                BeepDefault();
                continue;
            }
            if (key == kPanelSpace || key == kPanelRight) {
                g_run.current = g_run.current >= last ? 0 : g_run.current + 1;
            } else if (key == kPanelLeft || key == kPanelBackspace) {
                g_run.current = g_run.current <= 0 ? last : g_run.current - 1;
            } else if (key == kPanelHome) {
                g_run.current = 0;
            } else if (key == kPanelEnd) {
                g_run.current = last;
            } else if (key == kPanelEnter) {
                chosen = g_run.current;
                break;
            } else {
                int at = ItemByLetter(menu, g_run.count, FoldKey(key));
                if (at >= 0) {
                    // Moves the highlight as well, so that the item is the current one if its
                    // handler goes back to this menu.
                    g_run.current = at;
                    chosen = at;
                    break;
                }
                // The routine gets the key as read, not folded. Up, Down and F6 also end up here,
                // as the runner has no branch for them. Without a routine, "/" is ignored
                // silently.
                if (g_run.terminator->unmatched != nullptr) {
                    g_run.terminator->unmatched(g_run.current, key, menu);
                } else if (key != '/') {
                    BeepDefault();
                }
            }
        }
        PanelLineErase(g_run.breakIndex < 0 ? 1 : 0, g_run.breakIndex < 0 ? 2 : 3);
        if (chosen < 0) break;
        int16_t r = Choose(menu[chosen]);
        if (r == kMenuLeft) {
            again = true;   // shown again, the same item highlighted
            continue;
        }
        result = r == kMenuClosed ? kMenuLeft : r;
    }
    if (cursorSaved) CursorSetKind(savedCursor & 0x0F);
    // The nesting count comes from the live state rather than the copy, and is lowered by the one
    // added on entry.
    const uint16_t nesting = static_cast<uint16_t>(g_run.nesting - 1);
    g_run = saved;
    g_run.nesting = nesting;
    // A topic of 0 before the run is not put back, so the one set by the menu's terminator then
    // remains.
    if (savedTopic != 0) g_helpTopic = savedTopic;
    return result;
}

int16_t ClassicMenuRunEntry(uintptr_t menu) { return ClassicMenuRun(reinterpret_cast<ClassicMenuItem*>(menu)); }

// ---- entries ----

int16_t FmtMenuEntry(uintptr_t argument) {
    const uintptr_t words[2] = {argument & 0xFFFF, (argument >> 16) & 0xFFFF};
    return FmtMenuRequest(words, 2);
}

int16_t ClassicMenuEntry1(uintptr_t argument) { return FileMenu(1, argument); }
int16_t ClassicMenuEntry2(uintptr_t argument) { return FileMenu(2, argument); }
int16_t ClassicMenuEntry3(uintptr_t argument) { return FileMenu(3, argument); }
int16_t ClassicMenuEntry4(uintptr_t argument) { return FileMenu(4, argument); }

// Answers 2 and 3 become 0, which ends the menus above as an ordinary result; other answers,
// kMenuLeft among them, pass through unchanged.
int16_t ClassicMenuEntry4Reset(uintptr_t) {
    int16_t r = ClassicMenuEntry4(1);
    if (r == 2 || r == 3) {
        const ClassicMenuHooks& h = ClassicMenuHooksGet();
        if (h.deviceReset != nullptr) h.deviceReset();
        return 0;
    }
    return r;
}

int16_t DrawMenuEntry(uintptr_t argument) { return Forward(ClassicMenuHooksGet().drawMenuRequest, argument); }
int16_t NamedStyleMenuEntry(uintptr_t argument) { return NamedStyleUseCommand(static_cast<int>(argument & 0xFFFF)); }
int16_t GfxDeviceRequestEntry(uintptr_t argument) { return Forward(ClassicMenuHooksGet().deviceRequest, argument); }
int16_t FmtFileRequestEntry(uintptr_t argument) { return Forward(ClassicMenuHooksGet().fileRequest, argument); }
int16_t FmtLayerRequestEntry(uintptr_t argument) { return Forward(ClassicMenuHooksGet().layerRequest, argument); }

// Unlike the forwarding entries, a missing hook neither beeps nor keeps the menu open: the answer
// is 0 either way.
int16_t PanelAreaRefreshEntry(uintptr_t) {
    const ClassicMenuHooks& h = ClassicMenuHooksGet();
    if (h.panelAreaRefresh != nullptr) h.panelAreaRefresh();
    return 0;
}

int16_t GraphicsOutputRun(int kind, uint32_t value, uint16_t c, uint16_t d) {
    switch (kind) {
        case 1: return FmtPicturePlay(value, c, d);
        case 2: return FmtCgmPlay(value, c, d);
        case 3: {
            const uint8_t* options = FmtPageLayoutWorking()->bytes + FmtPage::kOptions;
            const uint8_t first = options[0];
            const uint8_t second = options[1];
            // Under a glue sequence the selection counts only when the
            // layout asks for it.
            const bool consult = InGlueCommand() == 0 || (second & 3) == 3;
            const int selected = consult ? SheetSelectedObjectKind(AddrSheet(CellPointerGet())) : 0;
            if (selected == 1 || selected == 2) {
                // Bit 0x40 wins over 0x20: a first byte of 0x60 gives variant 6, 0x20 gives 7, and
                // neither bit gives 5.
                const uint16_t variant = (first & 0x40) != 0 ? 6 : ((first & 0x20) != 0 ? 7 : 5);
                return FmtPrintJobRun(c, 95, 2, 15, variant);
            }
            return FmtPrintJobRun(c, (first & 0x10) != 0 ? 15 : 127, 1, 0, 0);
        }
        default: return 0;
    }
}

ClassicMenuItem* ClassicMainMenu() {
    g_mainMenu[5].argument = reinterpret_cast<uintptr_t>(g_submenu);
    return g_mainMenu;
}
ClassicMenuItem* ClassicMainSubmenu() { return g_submenu; }

// Drops the resolved texts of the two tables here, so they are looked up again on next use. The
// items stay recognizable after text is cleared because each has a text id; an item with literal
// text alone would turn into a terminator.
void ClassicMenusReset() {
    g_run = MenuRunnerState{};
    g_helpTopic = 0;
    g_buf = PanelLineBuffer{};
    for (ClassicMenuItem* m : {g_mainMenu, g_submenu}) {
        for (ClassicMenuItem* i = m; !IsTerminator(*i); ++i) {
            i->text = nullptr;
            i->help = nullptr;
        }
    }
}
