// The help engine's entry. No help engine exists on this system: a request
// for help says so in a message box and fails; quitting help, which shows
// nothing, succeeds.
#pragma once

#include "platform/types.h"

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_SETINDEX = 0x0005;
constexpr UINT HELP_SETCONTENTS = 0x0005;
constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
constexpr UINT HELP_FORCEFILE = 0x0009;
constexpr UINT HELP_KEY = 0x0101;
constexpr UINT HELP_COMMAND = 0x0102;
constexpr UINT HELP_PARTIALKEY = 0x0105;
constexpr UINT HELP_MULTIKEY = 0x0201;
constexpr UINT HELP_SETWINPOS = 0x0203;

// The message box's text and caption (Windows set).
extern const char* const kHelpUnavailableText;
extern const char* const kHelpUnavailableCaption;

// Answers FALSE after the box for every command but HELP_QUIT (TRUE, no box).
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data);
