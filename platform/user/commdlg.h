// The common file dialogs: Open and Save As, in the Windows 3.1 layout, over
// the DOS drive map. A program may give its own template (with the standard
// control ids below) and a hook that sees the dialog's messages first.
#pragma once

#include "platform/user/user.h"

using LPOFNHOOKPROC = UINT (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAME {
    DWORD lStructSize = sizeof(OPENFILENAME);
    HWND hwndOwner = 0;
    HINSTANCE hInstance = 0;         // module of the template
    const char* lpstrFilter = nullptr;  // pairs of texts, each NUL-ended, a further NUL at the end
    char* lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;          // 1-based; 0 takes the first
    char* lpstrFile = nullptr;       // in: initial name; out: the chosen path(s)
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr;  // out: the name without its directory
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;
    DWORD Flags = 0;
    UINT nFileOffset = 0;
    UINT nFileExtension = 0;
    const char* lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
    const char* lpTemplateName = nullptr;
};

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;

// Extended errors (CommDlgExtendedError).
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_NOHINSTANCE = 0x0004;
constexpr DWORD CDERR_LOADSTRFAILURE = 0x0005;
constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
constexpr DWORD CDERR_LOADRESFAILURE = 0x0007;
constexpr DWORD CDERR_LOCKRESFAILURE = 0x0008;
constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
constexpr DWORD CDERR_MEMLOCKFAILURE = 0x000A;
constexpr DWORD CDERR_NOHOOK = 0x000B;
constexpr DWORD CDERR_REGISTERMSGFAIL = 0x000C;
constexpr DWORD FNERR_SUBCLASSFAILURE = 0x3001;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// Registered messages sent to the hook.
constexpr const char* FILEOKSTRING = "commdlg_FileNameOK";    // lParam: the OPENFILENAME; nonzero refuses
constexpr const char* LBSELCHSTRING = "commdlg_LBSelChangedNotify";
constexpr const char* SHAREVISTRING = "commdlg_ShareViolation";
constexpr const char* HELPMSGSTRING = "commdlg_help";

// Control ids of the file dialogs' templates.
constexpr int chx1 = 0x410;     // read-only check box
constexpr int pshHelp = 0x40E;
constexpr int stc1 = 0x440;     // the current directory
constexpr int stc2 = 0x441;
constexpr int stc3 = 0x442;
constexpr int stc4 = 0x443;
constexpr int lst1 = 0x460;     // files
constexpr int lst2 = 0x461;     // directories
constexpr int cmb1 = 0x470;     // file types
constexpr int cmb2 = 0x471;     // drives
constexpr int edt1 = 0x480;     // file name

BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
DWORD CommDlgExtendedError();
// The name of a path without its directory; 0, the size needed when the
// buffer is too small, or -1 for an invalid path.
short GetFileTitle(const char* path, char* title, UINT size);
