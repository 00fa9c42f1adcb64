// The frame's menu, accelerator and palette actions.
#include "commands/glue/filecmds.h"
#include "commands/glue/framemethod.h"
#include "commands/glue/triggers.h"
#include "core/app/errors.h"
#include "dialogs/menus/menus.h"
#include "files/dialogs/filedlg.h"
#include "platform/win.h"

namespace {

// A user's cancel is no error the frame reports.
int32_t Answer(ErrCode e) {
    if (e == kErrOk || e == kErrFileDlgCancelled || e == kErrFileDlgAskCancelled) return 0;
    return e;
}

int32_t NotAvailable() {
    ErrSetCurrent(kErrCannotLoad, nullptr);
    return kFrameMethodErrorCurrent;
}

}  // namespace

int32_t FrameMenuAction(uint16_t action, uint16_t menuId) {
    switch (action) {
        case 1503:
        case 1504:
            if (HWND client = MenuMdiClient()) SendMessage(client, action == 1503 ? WM_MDITILE : WM_MDICASCADE, 0, 0);
            return 0;
        case 1693:
            return Answer(FileOpenByDialog(kFileDlgOpen));
        case 1694:
            return Answer(FileSaveByDialog(kFileDlgSaveAs));
        case 1718:
            return Answer(FileSaveByDialog(kFileDlgSaveCopy));
        case 1757:
            return Answer(FileOpenRecent(menuId));
        // The add-ins, the drawing layer, charts, printing and the database
        // bridge answer once they are built.
        case 1608:
        case 1609:
        case 1612:
        case 1641:
        case 1642:
        case 1660:
        case 1697:
        case 1804:
            return NotAvailable();
        default:
            if (action >= 1661 && action <= 1683) return NotAvailable();
            return 0;
    }
}
