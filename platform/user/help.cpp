// WinHelp without a help engine.
#include "platform/user/help.h"

#include "platform/user/user.h"

const char* const kHelpUnavailableText =
    "Hjelpen kan ikke vises: dette systemet har ingen hjelpefremviser.";
const char* const kHelpUnavailableCaption = "Hjelp";

BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data) {
    (void)helpFile;
    (void)data;
    if (command == HELP_QUIT) {
        return TRUE;   // nothing was shown, so nothing is left to close
    }
    MessageBox(hwnd, kHelpUnavailableText, kHelpUnavailableCaption, MB_OK | MB_ICONINFORMATION);
    return FALSE;
}
