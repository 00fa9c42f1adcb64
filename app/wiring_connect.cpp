// The wiring of outside connections: the database macro commands, the
// password dialogs, the frame's title while a connect runs, and the timed
// refresh's steps above the query engine.
#include <string>

#include "app/mainwin.h"
#include "app/wiring_parts.h"
#include "commands/glue/filecmds.h"
#include "commands/macro/interp.h"
#include "core/app/mainloop.h"
#include "database/connect/commands.h"
#include "database/connect/connect.h"
#include "database/connect/connectdlg.h"
#include "database/connect/password.h"
#include "database/connect/tablefile.h"
#include "database/database.h"
#include "database/external/driver.h"
#include "frame/modes/status.h"
#include "platform/win.h"

namespace wiring {

namespace {

std::string g_savedTitle;
bool g_titleSaved = false;

void TitleShow(const char* text) {
    HWND frame = AppFrameWindow();
    if (!frame) return;
    if (text) {
        if (!g_titleSaved) {
            char buf[512] = {};
            GetWindowText(frame, buf, sizeof buf);
            g_savedTitle = buf;
            g_titleSaved = true;
        }
        SetWindowText(frame, text);
        return;
    }
    if (g_titleSaved) SetWindowText(frame, g_savedTitle.c_str());
    g_titleSaved = false;
}

// Ekstern forbindelse, Frakople and Send kommando open their dialogs.
bool DatabaseCommand(HWND frame, uint16_t id) {
    switch (id) {
        case 623: ExtConnectDialog(frame); return true;
        case 624: ExtDisconnectDialog(frame); return true;
        case 625: ExtSendDialog(frame); return true;
        case 626: ExtCreateDialog(frame); return true;
        default: return false;
    }
}

}  // namespace

void WireConnections() {
    FrameHooks frame = MainWinFrameHooks();
    frame.databaseCommand = DatabaseCommand;
    FrameSetHooks(frame);
    DatabaseCommandBodies();
    ConnHooks hooks;
    hooks.passwordDialog = PasswordDialogShow;
    hooks.titleShow = TitleShow;
    ConnHooksSet(hooks);
    DbSetDriverErrorReport(ExtDriverErrorReport);
    RefreshHooks refresh;
    refresh.statusShow = [](ErrCode rc) { StatusErrorShow(rc, 3); };
    RefreshHooksSet(refresh);
    QueryRefreshSettingInstall();
    DbTableFileHooks tables;
    tables.open = DatabaseTableOpenDriver;
    tables.save = DatabaseTableSaveDriver;
    DbTableFileHooksSet(tables);
    // What a macro changes in outside tables waits for the macro's end.
    MacroRunListener macroRun;
    macroRun.started = DbMacroRunStarted;
    macroRun.ended = DbMacroRunEnded;
    MacroRunListenerSet(macroRun);
}

}  // namespace wiring
