// The password dialogs of outside connections: a user id and a password,
// or the password alone. What was typed goes to the caller's buffers only
// when the user confirms, and the dialog's own copies are wiped.
#include "database/connect/password.h"

#include <cstring>

#include "database/connect/connect.h"
#include "dialogs/startup/startup.h"
#include "display/display.h"
#include "platform/win.h"

namespace {

// PasswordDialogShow runs one modal dialog and hands its request to the dialog procedure through
// g_ask. Proc limits the fields when the dialog opens and, on OK, copies what they hold into the
// caller's buffers. Those buffers are wiped before the dialog appears and again unless it ends
// with IDOK, so the caller gets either a confirmed entry or empty strings.
constexpr int kControlUser = 100;
constexpr int kControlPassword = 102;
// The password-only dialog has its field at 100, the number the other dialog gives to the user id,
// so withUser decides which id is read and cleared.
constexpr int kControlPasswordAlone = 100;
constexpr int kControlInfo = 104;
constexpr uint16_t kCursorBusyBegin = 0x80;
constexpr uint16_t kCursorBusyEnd = 0x40;

struct Ask {
    char* password;
    char* user;
    bool withUser;
    const char* info;
};
// Points at a request on the stack of PasswordDialogShow, so it holds only while that dialog runs.
Ask* g_ask = nullptr;

// The stores go through a volatile pointer, so the compiler may not drop them for a buffer that is
// never read again.
void Wipe(char* p, size_t n) {
    volatile char* v = p;
    for (size_t i = 0; i < n; ++i) v[i] = 0;
}

BOOL Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        if (g_ask->withUser) {
            SendDlgItemMessage(dlg, kControlUser, EM_LIMITTEXT, kExtLoginMax, 0);
            SendDlgItemMessage(dlg, kControlPassword, EM_LIMITTEXT, kExtLoginMax, 0);
            SetDlgItemText(dlg, kControlInfo, g_ask->info ? g_ask->info : "");
        } else {
            SendDlgItemMessage(dlg, kControlPasswordAlone, EM_LIMITTEXT, kExtLoginMax, 0);
        }
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = static_cast<int>(wParam);
    if (id == IDOK) {
        char text[kExtLoginMax + 1] = {};
        if (g_ask->withUser) {
            GetDlgItemText(dlg, kControlUser, text, sizeof text);
            // The whole array is copied, zero tail included, so the buffer must hold kExtLoginMax
            // + 1 bytes however short the entry.
            std::memcpy(g_ask->user, text, sizeof text);
            Wipe(text, sizeof text);
            GetDlgItemText(dlg, kControlPassword, text, sizeof text);
        } else {
            GetDlgItemText(dlg, kControlPasswordAlone, text, sizeof text);
        }
        std::memcpy(g_ask->password, text, sizeof text);
        Wipe(text, sizeof text);
        // Nothing typed stays in the controls once the dialog is gone.
        SetDlgItemText(dlg, g_ask->withUser ? kControlPassword : kControlPasswordAlone, "");
        EndDialog(dlg, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        SetDlgItemText(dlg, g_ask->withUser ? kControlPassword : kControlPasswordAlone, "");
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int PasswordDialogShow(char* password, char* user, int withUser, const char* info) {
    if (!password || (withUser && !user)) return kPasswordCancelled;
    Wipe(password, kExtLoginMax + 1);
    if (user) Wipe(user, kExtLoginMax + 1);
    Ask ask{password, user, withUser != 0, info};
    Ask* previous = g_ask;
    g_ask = &ask;
    const uint16_t saved = CursorSetKind(kCursorBusyBegin);
    const int r = static_cast<int>(DialogBoxParam(DlgResourceLibrary(),
                                                  withUser ? "DataGetIDPasswordDlg" : "DrivGetPasswordDlg",
                                                  GetActiveWindow(), Proc, 0));
    // Keeps the low four bits of the saved kind under the end flag: 0x03 becomes 0x43.
    CursorSetKind(static_cast<uint16_t>((saved & 0x0F) | kCursorBusyEnd));
    g_ask = previous;
    // DialogBoxParam gives -1 when the dialog cannot be created, and that counts as cancelled too.
    if (r != IDOK) {
        Wipe(password, kExtLoginMax + 1);
        if (user) Wipe(user, kExtLoginMax + 1);
        return kPasswordCancelled;
    }
    return 0;
}
