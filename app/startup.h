// The main program's entry and exit: WINMAIN, the start-up sequence that
// brings every subsystem up in a fixed order, the command-line switches, the
// fatal boxes of start-up, the normal exit and the shut-down ladder, which
// tears down exactly what the start-up had reached (AppStartState).
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "platform/types.h"

// AppStartState values.
constexpr uint16_t kStateMemory = 10;
constexpr uint16_t kStateConfig = 20;
constexpr uint16_t kStateTexts = 25;
constexpr uint16_t kStateUndo = 30;
constexpr uint16_t kStateTasks = 40;
constexpr uint16_t kStateEngines = 50;
constexpr uint16_t kStateHandles = 60;
constexpr uint16_t kStateFrame = 65;
constexpr uint16_t kStateCharDisplay = 70;
constexpr uint16_t kStateModel = 80;
constexpr uint16_t kStateDisplay = 90;
constexpr uint16_t kStateEditLine = 100;
constexpr uint16_t kStatePrint = 105;
constexpr uint16_t kStateShown = 110;
constexpr uint16_t kStateRunning = 120;

// AppStartFlags.
constexpr uint8_t kAppShuttingDown = 0x02;
constexpr uint8_t kAppCharDisplay = 0x04;
constexpr uint8_t kAppKeysStarted = 0x08;

extern uint16_t AppStartState;
extern uint8_t AppStartFlags;
extern uint16_t AppSkipWelcome;
extern HINSTANCE AppInstance;
extern DWORD AppWinVersion;
extern DWORD AppFreeAtStart;
// The file to open (a pointer into the split command line; null for none).
extern const char* AppStartFile;
extern char AppWorkDir[129];
extern char AppProgramDir[130];    // DOS path with its trailing backslash
extern char AppStartFileUncPath[158];
extern uint16_t AppPathWasUnc;
extern uint32_t AppCommandState;   // the shell command's state value

// Texts of the system's own.
constexpr const char* kAppTitle = "Tesra Calcora Release 5";
constexpr const char* kAppNeedsLauncher = "Cannot run -- this program requires QZRW.EXE";
constexpr const char* kAppLoadedMessage = "MAINQZRWLoaded";
constexpr const char* kAppTextFile = "QZWTXT1.RI";
constexpr ResTextId kTextProductName = 11520;
constexpr ResTextId kTextInfoCaption = 11522;
constexpr ResTextId kTextStartupFile = 3384;

// ---- The command line -------------------------------------------------------

constexpr int kAppMaxArgs = 64;
// Splits a command line in place at blanks and tabs (each separator becomes
// a zero byte; a character 3 ends the argument part) into at most max
// entries after argv[0]; answers the total count including argv[0].
int AppSplitCommandLine(char* line, char** argv, int max);

struct AppCmdLine {
    const char* file = nullptr;        // w, or the first plain argument
    const char* workDir = nullptr;     // d
    const char* iniPath = nullptr;     // i
    const char* embedding = nullptr;   // e: the switch text
    const char* tilde = nullptr;       // ~: accepted and not used
    bool noCoprocessor = false;        // s
    bool skipWelcome = false;          // q
};
// The switches of argv[1 .. argc-1]. An embedding switch takes the next
// argument as the file only when that argument follows after exactly one
// separator in the split line.
void AppParseSwitches(int argc, char** argv, AppCmdLine* out);
const AppCmdLine& AppCommandLine();

// ---- Entry, start-up, exit --------------------------------------------------

int WINMAIN(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char* lpCmdLine, int nCmdShow);
// The whole start-up. Every failure is fatal; it answers 0 when the program
// is running, and 1 only when the exit hook below let a fatal path return.
int AppStartup(const char* environment, int argc, char** argv, int nCmdShow);
void AppFatal(ErrCode code, const char* caption);
void AppFatalText(const char* caption, const char* text);
void AppFatalCode(ErrCode code);
void AppInfoBox(ErrCode code, const char* caption);
// File Exit and the frame's close: 0 when a listener cancelled the exit, an
// ErrCode when it was refused; otherwise the ladder runs and the process
// ends with exit code 0.
ErrCode AppExit();
void AppShutdown();
void AppTaskRoutinesInstall();
ErrCode AppShellCommand(const char* command);
// After start-up: unless the welcome is skipped or the program starts
// minimised without activation, the status bar is prepared and the welcome
// page shown.
void AppWelcome(int nCmdShow);

// How the process ends (std::exit when null). A hook that returns lets the
// fatal paths and AppExit return to their callers (tests, in-process runs).
void AppSetExitHook(void (*exitFn)(int code));
// True once a fatal path or AppExit called the exit; its code.
bool AppExited(int* code);

// What start-up needs of the main windows; each may be null (the resource
// library then counts as missing).
struct AppFrameOps {
    // Loads the resource library, registers the classes and creates the
    // frame; 1 on success, 0 on failure.
    int (*resLibLoad)(void* hostRecord);
    // Shell service 12: the initial show of the frame.
    void (*showInitial)(int nCmdShow, int embedding);
    // Ladder row 65: help, icon palette, menus, frame, classes, libraries,
    // PostQuitMessage(0).
    void (*frameEnd)();
};
void AppSetFrameOps(const AppFrameOps& ops);

// ---- Libraries bound by ordinal --------------------------------------------

struct LibTable {
    uint16_t count;
    void** entries;       // count slots: ordinals 1 .. count
    HINSTANCE module;
    // Bit n - 1 set: ordinal n may be missing (its slot stays null). The
    // country driver's ordinals 10, 11 and 13 are not used by the program.
    uint32_t optional = 0;
};
constexpr int kLibPathSearch = 1;   // default extension, personal then program directory
constexpr int kLibPathAsIs = 2;     // default extension, as it stands
constexpr int kLibPathProgram = 3;  // program directory + name + ".DLL"
ErrCode AddinLoadLibrary(const char* path, LibTable* table);
ErrCode AddinLoadLibraryHooked(LibTable* table, const char* name, int form);
ErrCode AddinFreeLibrary(LibTable* table);
// Driver section n ("COUNTRY" is 0): key "DRIVER" names the library
// (default QZWUSF); failure is fatal unless a shut-down runs.
ErrCode DriverLoad(LibTable* table, int n);
LibTable* AppCountryDriver();

// ---- Steps of the start-up --------------------------------------------------

// The steps of the start-up ladder, by which a failure is reported.
enum AppStep : int {
    kStepMemory, kStepConfig, kStepTexts, kStepUndo, kStepCountry, kStepNumeric,
    kStepAddinHost, kStepResLib, kStepCharDisplay, kStepValueStack, kStepNameTable,
    kStepCellStore, kStepFormats, kStepFileLayer, kStepDisplay, kStepFormulaTables,
    kStepEditLine, kStepKeywords, kStepCharts, kStepPrint, kStepDisplayWindows,
    kStepClipboard, kStepContainer, kStepAddinStart, kStepOle, kStepCount
};
