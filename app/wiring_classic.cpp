// The wiring of the classic panel and the classic formatting menus: the
// panel window's character grid behind the panel lines, the shell services
// that show and size the window, ':' of the ready mode, which the
// formatting module's menu key filter takes to run the main classic menu
// with the panel window shown, and '/', which shows the classic window with
// the main menu line. The view service (host service 338) and the frame
// texts' services join the add-in services.
#include "app/wiring_parts.h"

#include "app/mainwin.h"
#include "core/addin/hooks.h"
#include "core/app/mainloop.h"
#include "commands/macro/recorder.h"
#include "commands/props/props.h"
#include "database/connect/services.h"
#include "frame/keys/translate.h"
#include "display/classic/commands.h"
#include "display/classic/menuline.h"
#include "display/classic/panelview.h"
#include "display/services/rowwalk.h"
#include "display/classic/hooks.h"
#include "display/host/calls.h"
#include "display/host/fmtkeys.h"
#include "frame/modes/engine.h"
#include "frame/modes/table.h"
#include "frame/panel/classicgrid.h"
#include "platform/win.h"

namespace wiring {

namespace {

uint16_t* GridCells(int* columns, int* lines) {
    FrameState* fs = FrameStateGet();
    if (fs == nullptr || fs->grid == nullptr) return nullptr;
    *columns = fs->gridCols;
    *lines = fs->gridLines;
    return fs->grid;
}

void GridChanged(int first, int count) {
    FrameState* fs = FrameStateGet();
    if (fs == nullptr || fs->panel == 0) return;
    int cy = fs->cellCy > 0 ? fs->cellCy : 16;
    RECT r{0, first * cy, 32767, (first + count) * cy};
    InvalidateRect(fs->panel, &r, TRUE);
}

intptr_t Shell(int n, intptr_t a, intptr_t b) { return ShellService(n, a, b); }

// ':' goes to the formatting module's menu key filter, which runs the main
// classic menu; the panel window is shown meanwhile. The menu runs once the
// interaction has finished with the key, so that the prompts it asks for
// take their keys as every prompt does.
void ClassicMenuRunNow() {
    FrameState* fs = FrameStateGet();
    const bool shown = fs != nullptr && fs->panel != 0 && IsWindowVisible(fs->panel);
    // The formatting menus draw on all three lines of the panel (a long
    // menu takes the cell line's too): the window shows without the view
    // mode that writes the cell line there.
    ClassicGridShow(1);
    const FmtKeyRecord record{':', 0};
    FmtKeyFilterMenu(&record, 0);
    if (!shown) ClassicGridShow(0);
    // Keys typed after the menus ended are the interaction's again.
    if (KeyPendingTest() != 0) TaskRequest(kTaskPrompt);
}

// "/" shows the classic window with the main menu line until a choice or
// Escape ends it.
void MenuLineRunNow() {
    ClassicMenuLineRun();
    if (KeyPendingTest() != 0) TaskRequest(kTaskPrompt);
}

int ClassicKey(KeyEvent key) {
    if (!ClassicMenusEnabled()) return 0;
    ModeEngineWhenDone(key == '/' ? MenuLineRunNow : ClassicMenuRunNow);
    return 1;
}

int ViewPropertyText(char* buffer, size_t size) {
    uint16_t status = 0;
    return PropAccess(386, 0x3100, buffer, size, &status, 0) == 0 && buffer[0] != 0 ? 1 : 0;
}

void ClassicServicesInstall() {
    ViewServiceHostInstall();
    FrameTextsHostServicesInstall();
}

}  // namespace

void WireClassicMenus() {
    ClassicGridHooks grid;
    grid.cells = GridCells;
    grid.changed = GridChanged;
    grid.shell = Shell;
    ClassicGridHooksSet(grid);
    ClassicMenuKeySet(ClassicKey);
    ClassicMenusEnable(true);
    static void (*servicesBefore)() = nullptr;
    servicesBefore = g_addinHooks.installServices;
    g_addinHooks.installServices = [] {
        if (servicesBefore != nullptr) servicesBefore();
        ClassicServicesInstall();
    };
    ClassicServicesInstall();
    ViewServiceHooks view;
    view.propertyText = ViewPropertyText;
    view.database = [](int number, uint32_t argument) -> uint32_t {
        return ConnViewService(static_cast<uint16_t>(number), argument);
    };
    view.recordKeyCount = [](uint16_t command, int count) {
        RecordCountedCommand(command, static_cast<uint16_t>(count), 1);
    };
    ViewServiceHooksSet(view);
}

}  // namespace wiring
