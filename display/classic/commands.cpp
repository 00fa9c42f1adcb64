/*
 * Carries out the formatting commands of the classic menus: numbered fonts, outlines, colour swap,
 * named styles, and copying or moving formats. FmtMenuRequest maps request numbers to commands or
 * to the static menu tables, whose items reach the commands through small adapters taking one
 * integer argument. The outline and style commands ask for a range, work on the one FmtFormatRange
 * gives, and repeat while pending answers remain. The style menus point into buffers in the shared
 * state g, so NamedStyleMenuTexts must fill these before a style menu is shown; ClassicMainMenuRun
 * does that, and runs only once the menus are enabled.
 */
#include "display/classic/commands.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/files/openfiles.h"
#include "display/classic/glue.h"
#include "display/classic/hooks.h"
#include "display/host/calls.h"
#include "display/host/prompts.h"
#include "display/layer/celldesc.h"
#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "display/props/namedstyles.h"
#include "display/undo/fmtundo.h"
#include "display/views.h"
#include "display/state/panelerr.h"
#include "display/state/updates.h"
#include "frame/panel/classicgrid.h"
#include "model/attrs/attrs.h"
#include "model/attrs/layer.h"

namespace {

// Both sizes include the closing zero, so a name shows at most 8 characters and a description 37.
constexpr int kStyleNameBytes = 9;
constexpr int kStyleDescriptionBytes = 38;

// The style menu tables hold the addresses of these text arrays, so the one instance must stay in
// place and be refilled or reset by assignment.
struct CommandState {
    uint8_t applyFailed = 0;
    bool fontListShown = false;
    bool enabled = false;
    bool active = false;
    char styleNames[8][kStyleNameBytes] = {};
    char styleDescriptions[8][kStyleDescriptionBytes] = {};
};
CommandState g;

void ShowFmtError(int textId) { PanelErrorPostText(FmtText(textId)); }

// The numbered fonts' names as the font list and the font menu's help
// show them (the face, a blank and the size) are the layer's own buffers
// (the items' help texts point at them), brought up to date from the
// current layer's fonts.
void FontNamesFill() { LayerFontNamesAll(); }

int16_t FontItem(uintptr_t n) { return FontMenuItem(static_cast<int>(n)); }
// The argument is a menu's address carried as an integer; 0 becomes null, for which FontMenuRun
// uses g_fontMenu.
int16_t FontMenuEntry(uintptr_t menu) { return FontMenuRun(reinterpret_cast<ClassicMenuItem*>(menu)); }
int16_t OutlineEntry(uintptr_t style) { return OutlineCommand(static_cast<uint16_t>(style)); }
int16_t ColourSwapEntry(uintptr_t) { return ColourSwapCommand(); }
int16_t StyleDefineEntry(uintptr_t n) { return static_cast<int16_t>(NamedStyleDefineCommand(static_cast<int>(n))); }

const char* const kFontDigits[8] = {"1", "2", "3", "4", "5", "6", "7", "8"};

// Labels run from 1 to 8 but the arguments from 0 to 7, since FontMenuItem adds them to the first
// font code. The help pointers are taken once at start-up, so font changes show only because the
// buffers are rewritten in place.
ClassicMenuItem g_fontMenu[] = {
    {kFontDigits[0], 0, LayerFontName(0), 0, FontItem, 0, nullptr},
    {kFontDigits[1], 0, LayerFontName(1), 0, FontItem, 1, nullptr},
    {kFontDigits[2], 0, LayerFontName(2), 0, FontItem, 2, nullptr},
    {kFontDigits[3], 0, LayerFontName(3), 0, FontItem, 3, nullptr},
    {kFontDigits[4], 0, LayerFontName(4), 0, FontItem, 4, nullptr},
    {kFontDigits[5], 0, LayerFontName(5), 0, FontItem, 5, nullptr},
    {kFontDigits[6], 0, LayerFontName(6), 0, FontItem, 6, nullptr},
    {kFontDigits[7], 0, LayerFontName(7), 0, FontItem, 7, nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 7951, FontMenuKey},
};

ClassicMenuItem g_linesMenu[] = {
    {nullptr, kTextLinesMenuFirst + 0, nullptr, kTextLinesMenuFirst + 1, OutlineEntry, 1, nullptr},
    {nullptr, kTextLinesMenuFirst + 2, nullptr, kTextLinesMenuFirst + 3, OutlineEntry, 2, nullptr},
    {nullptr, kTextLinesMenuFirst + 4, nullptr, kTextLinesMenuFirst + 5, OutlineEntry, 3, nullptr},
    {nullptr, kTextLinesMenuFirst + 6, nullptr, kTextLinesMenuFirst + 7, OutlineEntry, 5, nullptr},
    {nullptr, kTextLinesMenuFirst + 8, nullptr, kTextLinesMenuFirst + 9, OutlineEntry, 0, nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 7952, nullptr},
};

// The first item's argument is filled in with g_fontMenu's address by FmtMenuRequest and
// FormatMenu before the table is used.
ClassicMenuItem g_formatMenu[] = {
    {nullptr, kTextFormatMenuFirst + 0, nullptr, kTextFormatMenuFirst + 1, FontMenuEntry, 0, nullptr},
    {nullptr, kTextFormatMenuFirst + 2, nullptr, kTextFormatMenuFirst + 3, FmtMenuEntry, 4, nullptr},
    {nullptr, kTextFormatMenuFirst + 4, nullptr, kTextFormatMenuFirst + 5, ColourSwapEntry, 0, nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 7953, nullptr},
};

// The ninth item has its own text ids and passes 0, the number for which NamedStyleUseCommand
// opens the define menu. ClassicCommandsReset addresses it by index 8, so a new row above it means
// changing that index too.
ClassicMenuItem g_styleMenu[] = {
    {g.styleNames[0], 0, g.styleDescriptions[0], 0, NamedStyleMenuEntry, 1, nullptr},
    {g.styleNames[1], 0, g.styleDescriptions[1], 0, NamedStyleMenuEntry, 2, nullptr},
    {g.styleNames[2], 0, g.styleDescriptions[2], 0, NamedStyleMenuEntry, 3, nullptr},
    {g.styleNames[3], 0, g.styleDescriptions[3], 0, NamedStyleMenuEntry, 4, nullptr},
    {g.styleNames[4], 0, g.styleDescriptions[4], 0, NamedStyleMenuEntry, 5, nullptr},
    {g.styleNames[5], 0, g.styleDescriptions[5], 0, NamedStyleMenuEntry, 6, nullptr},
    {g.styleNames[6], 0, g.styleDescriptions[6], 0, NamedStyleMenuEntry, 7, nullptr},
    {g.styleNames[7], 0, g.styleDescriptions[7], 0, NamedStyleMenuEntry, 8, nullptr},
    {nullptr, 2569, nullptr, 2570, NamedStyleMenuEntry, 0, nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 7969, nullptr},
};

// Shares its text buffers with g_styleMenu, so one call of NamedStyleMenuTexts serves both menus.
ClassicMenuItem g_defineMenu[] = {
    {g.styleNames[0], 0, g.styleDescriptions[0], 0, StyleDefineEntry, 1, nullptr},
    {g.styleNames[1], 0, g.styleDescriptions[1], 0, StyleDefineEntry, 2, nullptr},
    {g.styleNames[2], 0, g.styleDescriptions[2], 0, StyleDefineEntry, 3, nullptr},
    {g.styleNames[3], 0, g.styleDescriptions[3], 0, StyleDefineEntry, 4, nullptr},
    {g.styleNames[4], 0, g.styleDescriptions[4], 0, StyleDefineEntry, 5, nullptr},
    {g.styleNames[5], 0, g.styleDescriptions[5], 0, StyleDefineEntry, 6, nullptr},
    {g.styleNames[6], 0, g.styleDescriptions[6], 0, StyleDefineEntry, 7, nullptr},
    {g.styleNames[7], 0, g.styleDescriptions[7], 0, StyleDefineEntry, 8, nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 7969, nullptr},
};

// Cuts a range down to the strip along one side, one column or row thick; the sheets stay as they
// are. With columns 1 to 3, side 0 gives column 1 and side 1 gives column 3.
RangeRect Narrowed(const RangeRect& r, int side) {
    RangeRect n = r;
    switch (side) {
        case 0: n.endColumn = r.startColumn; break;
        case 1: n.startColumn = r.endColumn; break;
        case 2: n.endRow = r.startRow; break;
        default: n.startRow = r.endRow; break;
    }
    return n;
}

bool FileMayNotChange(int sheet) {
    FileId f = FileOfSheet(sheet);
    // A negative id means the sheet has no file, and that counts as changeable.
    return f >= 0 && FileIsLocked(f);
}

}  // namespace

// ---- the request routine ----

int16_t FmtMenuRequest(const uintptr_t* words, int count) {
    // The first word picks the request and the second, cut to 16 bits, is its usual argument, 0
    // when absent. Requests that need more words check the count before reading them and otherwise
    // do nothing.
    if (words == nullptr || count < 1) return 0;
    const uint16_t w1 = count > 1 ? static_cast<uint16_t>(words[1]) : 0;
    switch (words[0]) {
        case 1: return static_cast<int16_t>(FmtRangeFormatCommand(w1));
        case 2: FmtUnitsRepaginate(); return 0;
        case 3: return ClassicMenuRun(g_styleMenu);
        case 4: return ClassicMenuRun(g_linesMenu);
        case 5:
            g_formatMenu[0].argument = reinterpret_cast<uintptr_t>(g_fontMenu);
            return ClassicMenuRun(g_formatMenu);
        case 6: return FormatsCopyCommand(0);
        case 7: return FormatsCopyCommand(1);
        case 9:
            if (FmtHostCallsGet().extentsLater != nullptr) FmtHostCallsGet().extentsLater();
            return 0;
        case 13:
            if (count > 2) FmtUndoReplay(reinterpret_cast<const uint8_t*>(words[2]), w1);
            return 0;
        case 16:
            if (count > 3) FmtPageBreaksSpread(static_cast<int>(words[2]), static_cast<int>(words[3]), w1);
            return 0;
        default: return 0;
    }
}

// ---- the numbered-font menu and the font list ----

int16_t FontMenuRun(ClassicMenuItem* menu) {
    if (menu == nullptr) menu = g_fontMenu;
    // The names are refreshed before the menu runs because its help texts point straight at the
    // buffers.
    FontNamesFill();
    if (FmtFormatMode() == 2) FontListShow();
    int16_t r = ClassicMenuRun(menu);
    FontListHide();
    return r;
}

int16_t FontMenuItem(int n) {
    // The list is taken down while the command works on the range, and comes back only if the
    // command returns kMenuLeft, so that the font menu looks as before.
    FontListHide();
    int16_t r = static_cast<int16_t>(FmtRangeFormatCommand(static_cast<uint16_t>(kCodeNumberedFont + n)));
    if (r == kMenuLeft) FontListShow();
    return r;
}

void FontMenuKey(int, uint16_t key, ClassicMenuItem*) {
    // F6 toggles the list while the font menu is up; other keys only beep.
    if (key != kPanelF6) {
        BeepDefault();
        return;
    }
    if (g.fontListShown) {
        FontListHide();
    } else {
        FontListShow();
    }
}

void FontListShow() {
    FontPanelExpand();
    // The flag is set before the test below, so the list counts as shown, and F6 hides it, even
    // when the drawing is left out.
    g.fontListShown = true;
    if ((ViewRequests().bytes[0] & 0x01) != 0) return;
    PromptRefreshMark();
    FontListDraw();
    PromptRefreshMarkByte() = 0;
}

void FontListHide() {
    // Runs in full even if the list is not up; FontMenuRun relies on this to restore the panel
    // however its menu ended.
    g.fontListShown = false;
    LayoutChangedSet();
    FontPanelCollapse();
}

bool FontListShown() { return g.fontListShown; }

int16_t FontListDraw() {
    // During a glue command nothing is drawn and its code is handed back.
    if (int glue = InGlueCommand(); glue != 0) return static_cast<int16_t>(glue);
    PanelTextFinish();
    ErrCode box = FmtPanelBox(4, ClassicScreenWidth() - 2, 8);
    // Only a full memory is reported; the lines are written whatever the box returned.
    if (box == kErrMemFull) PanelErrorPost(box);
    FontNamesFill();
    for (int n = 1; n <= 8; ++n) {
        char line[64];
        std::snprintf(line, sizeof line, "%d:  %s", n, LayerFontName(n - 1));
        // Fonts 1 to 8 land on rows 4 to 11.
        PanelTextGoto(2, 3 + n);
        PanelTextWrite(line);
    }
    return 0;
}

int16_t FontPanelExpand() {
    ClassicGridSize(0, 13);
    PanelLineErase(3, 10);
    return 0;
}

int16_t FontPanelCollapse() {
    ClassicGridSize(1, 0);
    return 0;
}

// ---- outlines and colours ----

ErrCode FmtRangeApplyCurrent(uint16_t code) {
    ErrCode r = FmtRangeApply(code, *FmtFormatRange());
    // Failures are only ever added here, so a caller can make several applies and test the flag
    // once. The caller must clear it first.
    if (r != kErrOk) g.applyFailed = 1;
    return r;
}

int16_t OutlineCommand(uint16_t style) {
    const uint16_t s = style & 3;
    for (;;) {
        if (FmtRangePrompt() != 0) return kMenuLeft;
        g.applyFailed = 0;
        RangeRect* range = FmtFormatRange();
        const RangeRect whole = *range;
        // Checked before anything is applied, so a locked file is left untouched. Dropping the
        // pending answers keeps them from feeding a later command.
        if (FileMayNotChange(whole.startSheet)) {
            if (FmtPendingAnswers() != 0) FmtPendingAnswersClear();
            ShowFmtError(kTextFmtFileLocked);
            return kMenuLeft;
        }
        if (FmtFormatMode() != 2) {
            if (style == 0) {
                FmtRangeApplyCurrent(kCodeShadowOff);
            } else if ((style & 4) != 0) {
                FmtRangeApplyCurrent(kCodeShadowOn);
            }
        }
        const uint16_t codes[4] = {kCodeLineLeft, kCodeLineRight, kCodeLineTop, kCodeLineBottom};
        // FmtRangeApplyCurrent reads the shared range, so each side is narrowed in place and the
        // whole range put back afterwards, also on failure. The codes stand in the order of
        // Narrowed's side numbers.
        for (int side = 0; side < 4; ++side) {
            *range = Narrowed(whole, side);
            FmtRangeApplyCurrent(static_cast<uint16_t>(codes[side] + s));
            *range = whole;
        }
        RangeRect repaint = whole;
        // The repaint takes in one row above and one below, kept within the sheet: rows 4 to 8
        // become 3 to 9, while a start at row 0 stays 0.
        if (repaint.startRow > 0) --repaint.startRow;
        if (repaint.endRow < kMaxRow) ++repaint.endRow;
        FmtRectInvalidate(repaint);
        // Tested after the repaint, because sides that did succeed have changed the sheet and must
        // be shown.
        if (g.applyFailed != 0) {
            if (FmtPendingAnswers() != 0) FmtPendingAnswersClear();
            FmtCommandFailed();
            break;
        }
        // Remaining pending answers mean another range is to come, so the prompt is run again.
        if (FmtPendingAnswers() == 0) break;
    }
    return PromptRefreshMark();
}

uint32_t AttrColoursSwap(uint32_t word) {
    // Exchanges the colour in bits 8 to 10 with the one in bits 16 to 18, turning 0 into 7 and 7
    // into 0 on the way. 0x00020000 becomes 0x00070200, and a second swap restores it. Other bits
    // are kept.
    auto swap07 = [](uint32_t c) -> uint32_t { return c == 0 ? 7 : (c == 7 ? 0 : c); };
    const uint32_t t = swap07((word >> 8) & 7);
    const uint32_t b = swap07((word >> 16) & 7);
    return (word & ~0x00070700u) | (b << 8) | (t << 16);
}

int16_t ColourSwapCommand() { return static_cast<int16_t>(FmtRangeCommandWith(0, AttrColoursSwap)); }

// ---- named styles ----

int16_t NamedStyleUseCommand(int n) {
    // Answers left from an earlier command would otherwise answer this one's prompts and keep its
    // loop going.
    FmtPendingAnswersClear();
    if (n == 0) return ClassicMenuRun(g_defineMenu);
    if (n < 1 || n > 8) return kMenuLeft;
    const AttrWord value = AttrWithStyle(0xFF, static_cast<uint16_t>(n));
    FmtHelpTopic() = 7969;
    for (;;) {
        if (FmtRangePrompt() != 0) return kMenuLeft;
        const RangeRect range = *FmtFormatRange();
        if (RangeRecordEmpty(range) != 0) {
            PanelErrorPost(kErrEmptyRange);
            return kMenuClosed;
        }
        ErrCode r = RangeSetAttr(RangeRecordFromRect(range), 0xFFFFFFFFu, value);
        // An error ends the loop; ranges done in earlier rounds keep their new style.
        if (r != kErrOk) {
            if (FmtPendingAnswers() != 0) FmtPendingAnswersClear();
            PanelErrorPost(r);
            break;
        }
        if (FmtPendingAnswers() == 0) break;
    }
    return PromptRefreshMark();
}

uint16_t NamedStyleMenuTexts(uint16_t any) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    // Without a current layer the texts of the last fill stay in place. The argument is passed
    // through unchanged in either case.
    if (layer == nullptr) return any;
    for (int n = 0; n < 8; ++n) {
        std::memcpy(g.styleNames[n], layer->styleNames[n], kStyleNameBytes);
        // The layer's field may fill all its bytes, so the end is forced here.
        g.styleNames[n][kStyleNameBytes - 1] = 0;
        std::memcpy(g.styleDescriptions[n], layer->styleDescriptions[n], kStyleDescriptionBytes);
        g.styleDescriptions[n][kStyleDescriptionBytes - 1] = 0;
    }
    return any;
}

// ---- copying and moving formats ----

int16_t FormatsCopyCommand(int move) {
    FmtHelpTopic() = 7967;
    const ClassicMenuHooks& h = ClassicMenuHooksGet();
    const char* sourcePrompt = FmtText(move != 0 ? kTextMoveSource : kTextCopySource);
    const char* targetPrompt = FmtText(move != 0 ? kTextMoveTarget : kTextCopyTarget);
    const uint16_t options = move != 0 ? 4 : 6;
    // The prompts offer the cell pointer, and the source answered before
    // when the target is asked for again.
    const CellAddr pointer = CellPointerGet();
    RangeRecord source = RangeMake(pointer, pointer);
    RangeRecord target = source;
    if (FmtRequestSelection(255, options, sourcePrompt, &source) != 0) return kMenuLeft;
    // Leaving the target prompt goes back to the source once, with the earlier source offered
    // again and the target reset to the cell pointer. Leaving either prompt after that ends the
    // command.
    if (FmtRequestSelection(0, options, targetPrompt, &target) != 0) {
        if (FmtRequestSelection(0xFFFF, options, sourcePrompt, &source) != 0) return kMenuLeft;
        target = RangeMake(pointer, pointer);
        if (FmtRequestSelection(0, options, targetPrompt, &target) != 0) return kMenuLeft;
    }
    // Columns and rows are distances, sheets a count. A source over columns 2 to 4 gives 2, so the
    // target may start no further right than kMaxColumn - 2; sheets 1 to 3 give 3, compared with
    // the number available.
    const int columns = static_cast<int>(AddrColumn(source.end)) - static_cast<int>(AddrColumn(source.start));
    const int rows = static_cast<int>(AddrRow(source.end)) - static_cast<int>(AddrRow(source.start));
    const int sheets = static_cast<int>(AddrSheet(source.end)) - static_cast<int>(AddrSheet(source.start)) + 1;
    // Without the hook the room is taken as exactly enough, so the sheet test cannot fail.
    const int roomSheets = h.sheetsFrom != nullptr ? h.sheetsFrom(AddrSheet(target.start)) : sheets;
    if (static_cast<int>(AddrColumn(target.start)) + columns > kMaxColumn ||
        static_cast<int>(AddrRow(target.start)) + rows > kMaxRow || roomSheets < sheets) {
        ShowFmtError(kTextFmtNoRoom);
    } else {
        ErrCode r = h.formatsCopy != nullptr ? h.formatsCopy(source, target, move) : kErrOk;
        if (r != kErrOk) FmtCommandFailed();
    }
    return PromptRefreshMark();
}

void FmtUnitsRepaginate() { FmtRepaginateAll(); }

int16_t FmtCommandFailed() {
    ShowFmtError(kTextFmtFailed);
    return 0;
}

// ---- the main menu ----

int16_t ClassicMainMenuRun() {
    if (!g.enabled) return 0;
    // The style texts are brought up to date before any menu can show them. The active flag covers
    // just the time the menu runs, submenus included.
    NamedStyleMenuTexts(0);
    g.active = true;
    FmtHelpTopic() = 1;
    int16_t r = ClassicMenuRun(ClassicMainMenu());
    g.active = false;
    return r;
}

void ClassicMenusEnable(bool on) { g.enabled = on; }

void ClassicMenusEnd() {
    // Ends the display state only: the menus stay enabled and can be run again.
    if (!g.enabled) return;
    g.fontListShown = false;
    LayoutChangedMark();
    g.active = false;
}
bool ClassicMenusEnabled() { return g.enabled; }
bool ClassicMenuActive() { return g.active; }

ClassicMenuItem* FormatMenu() {
    // Set on each call, so a caller that runs the table itself gets the font menu as well.
    g_formatMenu[0].argument = reinterpret_cast<uintptr_t>(g_fontMenu);
    return g_formatMenu;
}
ClassicMenuItem* LinesMenu() { return g_linesMenu; }
ClassicMenuItem* NumberedFontMenu() { return g_fontMenu; }
ClassicMenuItem* NamedStyleMenu() { return g_styleMenu; }
const char* FontNameBuffer(int n) {
    const char* name = LayerFontName(n);
    return name != nullptr ? name : "";
}

void ClassicCommandsReset() {
    // Assigning in place keeps the addresses held by the style menus valid. It also disables the
    // menus until ClassicMenusEnable is called again.
    g = CommandState{};
    for (ClassicMenuItem* m : {g_linesMenu, g_formatMenu}) {
        // The walk stops at the closing row, which has neither text nor text id. Items with ids
        // lose their text pointers but keep the ids.
        for (ClassicMenuItem* i = m; i->text != nullptr || i->textId != 0; ++i) {
            i->text = nullptr;
            i->help = nullptr;
        }
    }
    // The style menu cannot be walked like the others: its first eight rows point at g's buffers
    // and must keep those pointers.
    g_styleMenu[8].text = nullptr;
    g_styleMenu[8].help = nullptr;
}
