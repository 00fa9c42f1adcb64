// The error box's slots while the resource library is loaded.
#include "app/mainwin.h"
#include "app/mainwin_internal.h"
#include "core/app/errors.h"
#include "platform/win.h"

using namespace mainwin;

// The error box reads the resource library's strings and is owned by the
// frame unless the dialog toolkit names another owner.
int MainWinErrorString(uint16_t id, char* buffer, int size) { return LoadString(G().resLib, id, buffer, size); }
HWND MainWinErrorOwner() { return G().fs.frame; }
int MainWinErrorDialog(uint16_t dialog, HWND owner, const char* text, bool hasHelp) {
    return ErrDialogShow(G().resLib, dialog, owner, text, hasHelp);
}
