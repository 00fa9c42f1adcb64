// Process-wide kernel services: folders, version and CPU queries, clocks,
// and the small string helpers the program calls.
//
// Paths handed to the program through the Windows calls (GetWindowsDirectory,
// GetModuleFileName) are DOS paths: a drive, backslashes, no trailing
// separator. The default mapping is the DOS layer's default drive map
// (C: = the home folder, Z: = /); the DOS layer can install its own
// conversions with KrnSetPathMapping. Every kernel call that takes a path
// (profile files, LoadLibrary) accepts a DOS path, an absolute Linux path or
// a bare file name.
#pragma once

#include <string>

#include "platform/types.h"

// The folder of the running executable (a Linux path, no trailing slash).
const char* KrnProgramDir();

// The per-user runtime folder (Linux path, mode 0700): CALCORA_RUNTIME_DIR if
// set, else $XDG_RUNTIME_DIR/calcora, else /tmp/calcora-<uid>. Created when
// missing; nullptr when it cannot be created, is not a real folder, belongs
// to another user or is open to others.
const char* KrnRuntimeDir();

// Start time of a running process in clock ticks since boot and its state
// letter (R, S, Z, ...), read from /proc; false when there is no such process.
// The start time tells a live process from a later one that reuses its pid.
bool KrnProcessStart(long pid, unsigned long long* start, char* state);

// Linux path of the Windows directory (see GetWindowsDirectory), created and
// seeded with WIN.INI when missing.
std::string KrnWindowsDirHost();

// Path conversions between DOS paths and Linux paths.
using KrnDosToHostFn = bool (*)(const char* dosPath, std::string* hostPath);
using KrnHostToDosFn = bool (*)(const char* hostPath, std::string* dosPath);
void KrnSetPathMapping(KrnDosToHostFn toHost, KrnHostToDosFn toDos);
// A DOS path, a Linux path or a bare name (relative to baseDir) as a Linux
// path; every existing component is matched case-insensitively.
bool KrnPathToHost(const char* path, const char* baseDir, std::string* hostPath);
bool KrnHostToDos(const char* hostPath, std::string* dosPath);
// A word of a Linux command line as the program reads it: a word that names
// a Linux path becomes that path's DOS form through the drive mapping, so
// "/home/u/a.cw4" reads as "C:\A.CW4" when the home folder is C:. A path
// is a word with a "/" in it (one that begins with "/" needs a second "/",
// or "/l" would be one), or a bare name of an entry of the working folder;
// relative paths are relative to that folder (cwd, a Linux path). Switches,
// DOS paths and other words stay as they are.
std::string KrnArgumentFromHost(const std::string& word, const std::string& cwd);

// The Windows directory: CALCORA_HOME if set, else $XDG_CONFIG_HOME/calcora
// (else ~/.config/calcora), as a DOS path. Answers the length (without NUL),
// or the size needed when it does not fit.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);

// Windows 3.10: low byte 3, next byte 10; DOS 6.22 in the high word.
DWORD GetVersion();

constexpr DWORD WF_PMODE = 0x0001;
constexpr DWORD WF_CPU286 = 0x0002;
constexpr DWORD WF_CPU386 = 0x0004;
constexpr DWORD WF_CPU486 = 0x0008;
constexpr DWORD WF_STANDARD = 0x0010;
constexpr DWORD WF_ENHANCED = 0x0020;
constexpr DWORD WF_80x87 = 0x0400;
DWORD GetWinFlags();

int SetHandleCount(int count);

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
UINT SetErrorMode(UINT mode);   // answers the previous mode

// Milliseconds since the process started, monotonic.
DWORD GetTickCount();
DWORD GetCurrentTime();
HTASK GetCurrentTask();
// The environment block: NUL-terminated strings, an empty one at the end.
LPSTR GetDOSEnvironment();

LPSTR lstrcpy(LPSTR dest, LPCSTR src);
LPSTR lstrcat(LPSTR dest, LPCSTR src);
int lstrlen(LPCSTR s);
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);

// Case folding of the Windows character set (code page 1252), used by the
// kernel for names that match without regard to case.
unsigned char KrnUpper1252(unsigned char c);
int KrnCompareNoCase(const char* a, const char* b);
