// The frame's menu, accelerator and palette actions.
#include <cstdio>
#include <cstdlib>

#include "commands/commands.h"
#include "commands/glue/dbglue.h"
#include "commands/glue/filecmds.h"
#include "commands/glue/framemethod.h"
#include "commands/glue/framesheet.h"
#include "commands/glue/textmacro.h"
#include "commands/glue/triggers.h"
#include "commands/macro/interp.h"
#include "commands/macro/recorder.h"
#include "commands/macro/transcriptwin.h"
#include "commands/macrocmds/macrocmds.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "dialogs/menus/menus.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "display/select/selection.h"
#include "display/state/state.h"
#include "files/dialogs/filedlg.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/fonttable.h"
#include "model/recalc/recalc.h"
#include "platform/win.h"

namespace {

// Zoom steps and bounds, in percent.
constexpr int kZoomStep = 10;
constexpr int kZoomInLast = 390;
constexpr int kZoomOutFirst = 35;

// A user's cancel is no error the frame reports.
int32_t Answer(ErrCode e) {
    if (e == kErrOk || e == kErrFileDlgCancelled || e == kErrFileDlgAskCancelled) return 0;
    return e;
}

int32_t NotAvailable() {
    ErrSetCurrent(kErrCannotLoad, nullptr);
    return kFrameMethodErrorCurrent;
}

ErrCode (*g_chartMake)() = nullptr;
int32_t (*g_drawLayerAction)(uint16_t) = nullptr;

// Ctrl+B, Ctrl+I and Ctrl+U turn bold, italic and underline of the
// selection on when they are off and off when they are on; Ctrl+N turns all
// three off. They run as macro text, so that the recorder keeps them.
constexpr uint16_t kCmdFontAttribute = 3776;
constexpr uint16_t kTextBold = 7192, kTextItalic = 7193, kTextUnderline = 7194;
constexpr uint16_t kTextNo = 7168, kTextYes = 7169;
// The style of the selection as its first cell (the pointer's) shows it:
// the font's bold and italic bits, and the cell's underline style.
struct SelectionStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

SelectionStyle SelectionStyleNow() {
    CellAddr a = CellPointerGet();
    FmtFontDesc font;
    uint8_t record[14] = {};
    CellStyleAccess(a, CellAttrWordGet(a), true, record, &font, nullptr);
    constexpr int kUnderlineByte = 1;         // bits 5-7: the underline style
    constexpr uint8_t kUnderlineBits = 0xE0;
    return SelectionStyle{(font.styleFlags & kFontBold) != 0, (font.styleFlags & kFontItalic) != 0,
                          (record[kUnderlineByte] & kUnderlineBits) != 0};
}

int32_t AttributeToggleRun(uint16_t action) {
    FileId current = FileCurrent();
    if (current >= 0 && FileIsLocked(current)) {
        ErrSetCurrent(kErrFileSealed, nullptr);
        return kFrameMethodErrorCurrent;
    }
    char* block = nullptr;
    size_t used = 0, capacity = 0;
    int rc = 0;
    const char* one = "{%m \"%i\";%i}";
    const SelectionStyle style = SelectionStyleNow();
    switch (action) {
        case 1751:
            rc = MacroTextFormat(one, &block, &used, &capacity, kCmdFontAttribute, kTextBold,
                                 style.bold ? kTextNo : kTextYes);
            break;
        case 1752:
            rc = MacroTextFormat(one, &block, &used, &capacity, kCmdFontAttribute, kTextItalic,
                                 style.italic ? kTextNo : kTextYes);
            break;
        case 1753:
            rc = MacroTextFormat(one, &block, &used, &capacity, kCmdFontAttribute, kTextUnderline,
                                 style.underline ? kTextNo : kTextYes);
            break;
        default:
            rc = MacroTextFormat("{%m \"%i\";%i}{%m \"%i\";%i}{%m \"%i\";%i}", &block, &used, &capacity,
                                 kCmdFontAttribute, kTextBold, kTextNo, kCmdFontAttribute, kTextItalic, kTextNo,
                                 kCmdFontAttribute, kTextUnderline, kTextNo);
            break;
    }
    if (rc != 0 || block == nullptr || *block == 0) {
        std::free(block);
        return rc != 0 ? kErrMemFull : 0;
    }
    MacroRunTextRecorded(block);
    RecalcRequest();
    return 0;
}

// Window arrangement and the recorder's switches change no data, but must
// not join the undo records of the command before them.
void UndoGuard() {
    if (UndoState() == kUndoNewCommand) UndoFlushPending();
}

void ZoomSet(int zoom) {
    WindowView* view = WindowViewCurrent();
    if (view == nullptr || zoom == view->zoom) return;
    view->zoom = static_cast<uint16_t>(zoom);
    WindowRelayout();
}

// 1698 in by a step, 1699 out by a step, 1700 the custom percentage.
int32_t Zoom(uint16_t action) {
    WindowView* view = WindowViewCurrent();
    if (view == nullptr) return 0;
    int zoom = view->zoom;
    if (action == 1698 && zoom <= kZoomInLast) ZoomSet(zoom + kZoomStep);
    if (action == 1699 && zoom >= kZoomOutFirst) ZoomSet(zoom - kZoomStep);
    if (action == 1700) ZoomSet(view->requestedZoom);
    return 0;
}

// The transcript's window while it is shown, else 0.
HWND TranscriptShown() {
    HWND control = TranscriptControlWindow();
    HWND w = control != 0 ? GetParent(control) : 0;
    return w != 0 && IsWindowVisible(w) ? w : 0;
}

void TranscriptToggle() {
    if (HWND w = TranscriptShown()) {
        ShowWindow(w, SW_HIDE);
        return;
    }
    TranscriptShow(kTranscriptShowCreate);
}

// Switching on keeps the transcript (made on first use) out of sight.
void RecordingToggle() {
    if (RecorderActive()) {
        RecorderSwitchOff();
        return;
    }
    RecorderSwitchOn();
}

}  // namespace

int32_t FrameMenuAction(uint16_t action, uint16_t menuId) {
    switch (action) {
        case 1503:
        case 1504:
            UndoGuard();
            if (HWND client = MenuMdiClient()) SendMessage(client, action == 1503 ? WM_MDITILE : WM_MDICASCADE, 0, 0);
            return 0;
        case 1505:
            UndoFromMenu(0);
            return 0;
        case 1605:
            UndoGuard();
            TranscriptToggle();
            return 0;
        case 1606:
            UndoGuard();
            RecordingToggle();
            return 0;
        case 1629: {
            ErrCode e = FileCloseCurrent();
            // The window now shows another file (or an untitled one): its
            // title and sheet follow at the next screen update, which no
            // change of a cell asks for here.
            TaskRequest(kTaskScreenUpdate);
            return Answer(e);
        }
        case 1693:
            return Answer(FileOpenByDialog(kFileDlgOpen));
        case 1694:
            return Answer(FileSaveByDialog(kFileDlgSaveAs));
        case 1698:
        case 1699:
        case 1700:
            return Zoom(action);
        case 1701:
            UndoGuard();
            MacroStepBitFlip();
            return 0;
        case 1718:
            return Answer(FileSaveByDialog(kFileDlgSaveCopy));
        case 1757:
            return Answer(FileOpenRecent(menuId));
        case 1768:
            // The menu shows the mode not in force: its item picks it.
            RecorderRelativeSet(menuId == 677);
            return 0;
        // The add-ins, the drawing layer, charts, the macro
        // trace window, the font attribute commands, Fast Format, the
        // container, the database bridge and the maps answer once they are
        // built.
        case 1608:
        case 1609:
        case 1612:
        case 1637:
        case 1641:
        case 1642:
        case 1697:
        case 1702:
        case 1775:
        case 1801:
        case 1804:
        case 1808:
            return NotAvailable();
        // The Query popup's commands without a dialog belong to the query
        // engine.
        case 1640:
            if (auto db = DbGlueHooksGet().menuAction) return Answer(db(action, menuId));
            return NotAvailable();
        case 1705:
            if (auto fill = MacroCmdHooksGet().fillByExample) {
                UndoBeginCommand();
                if (ErrCode e = fill(nullptr)) {
                    ErrSetCurrent(e, nullptr);
                    return kFrameMethodErrorCurrent;
                }
                return 0;
            }
            return NotAvailable();
        case 1660:
            if (g_chartMake == nullptr) return NotAvailable();
            UndoBeginCommand();
            return Answer(g_chartMake());
        case 1751:
        case 1752:
        case 1753:
        case 1756:
            return AttributeToggleRun(action);
        // The Help menu's topics: this desktop has no help viewer, and the
        // user is told so as the help key tells it.
        case 1501:
            ErrSetCurrent(kErrHelpUnavailable, nullptr);
            return kFrameMethodErrorCurrent;
        default:
            if (action >= 1661 && action <= 1683) {
                // A refusal was posted for the panel by the layer itself.
                if (g_drawLayerAction != nullptr && g_drawLayerAction(action) >= 0) return 0;
                return NotAvailable();
            }
            return kFrameActionUnknown;
    }
}

int32_t FramePaletteAction(uint16_t action) {
    int32_t answer = 0;
    switch (action) {
        case 1522:
            RecordingToggle();
            break;
        case 1523:
            TranscriptToggle();
            break;
        case 1510:
        case 1524:
            answer = NotAvailable();
            break;
        default:
            // The drawing layer's, the edit line's and the currency icons
            // answer once their subsystems are built.
            break;
    }
    TaskRequestUnlessMacro(0);
    return answer;
}

uint16_t FrameMenuStateBits(int16_t, uint16_t mask) {
    uint16_t bits = 0;
    if ((mask & kMenuStateTitles) != 0) {
        const SheetView* view = SheetViewOf(0, DisplayPaneSheet());
        if (view != nullptr && (view->titleRows != 0 || view->titleColumns != 0)) bits |= kMenuStateTitles;
    }
    if (PaneLayoutKind() != 0) bits |= kMenuStateSplit;
    uint16_t macro = MacroStateFlags();
    if ((macro & 0x0001) != 0) bits |= kMenuStateStep;
    if ((macro & 0x0004) != 0) bits |= kMenuStateTrace;
    if (TranscriptShown() != 0) bits |= kMenuStateTranscriptShown;
    if (!RecorderActive()) bits |= kMenuStateNotRecording;
    return static_cast<uint16_t>(bits & mask);
}

void FrameMenuWords(int16_t kind, uint16_t* sel, uint16_t* obj) {
    *sel = 0;
    *obj = 0;
    if (kind != 0) return;
    *sel = SelListProtection();
    FileId file = FileCurrent();
    const char* second = FileGetSecondPath(file);
    if (second != nullptr && second[0] != '\0') *sel |= 0x0200;
    // Charts may be made where the window shows drawings.
    WindowView* view = WindowViewCurrent();
    if (view != nullptr && view->drawings != 0 && !FileIsLocked(file)) *obj |= 0x0001;
    if (FileIsLocked(file)) *obj |= 0x0200;
}

void FrameMenuZoomText(char* buffer, int size) {
    // The custom percentage that Tilpasset sets.
    WindowView* view = WindowViewCurrent();
    std::snprintf(buffer, static_cast<size_t>(size), "%u", view != nullptr ? view->requestedZoom : 100u);
}

void FrameChartMakeSet(ErrCode (*make)()) { g_chartMake = make; }
void FrameDrawLayerActionSet(int32_t (*action)(uint16_t)) { g_drawLayerAction = action; }
