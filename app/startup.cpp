// Start-up, the normal exit and the shut-down ladder.
#include "app/startup.h"
#include "app/testapi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calc/engine/eval.h"
#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "charts/builder/build.h"
#include "charts/charts.h"
#include "charts/window/window.h"
#include "commands/commands.h"
#include "core/addin/addin.h"
#include "core/app/config.h"
#include "core/app/errors.h"
#include "app/glue.h"
#include "app/wiring.h"
#include "core/app/hooks.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "core/files/access.h"
#include "core/files/container.h"
#include "core/files/holds.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "core/files/filename.h"
#include "core/memory/pool.h"
#include "core/text/country.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "database/database.h"
#include "dialogs/dialogs.h"
#include "display/display.h"
#include "display/views.h"
#include "exchange/exchange.h"
#include "files/addrs.h"
#include "commands/glue/filecmds.h"
#include "commands/glue/menucmds.h"
#include "frame/frame.h"
#include "frame/modes/engine.h"
#include "model/attrs/fmtcmds.h"
#include "model/cells/modelhooks.h"
#include "model/cells/rangeiter.h"
#include "model/cells/selection.h"
#include "model/cells/slice.h"
#include "model/cells/store.h"
#include "model/formula/filecode.h"
#include "model/formula/keywords.h"
#include "model/formula/startup.h"
#include "model/links/linkcache.h"
#include "model/names/nametable.h"
#include "model/numbers/intl.h"
#include "model/numbers/nflist.h"
#include "model/recalc/recalc.h"
#include "platform/dos/dos.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/user/user.h"
#include "print/print.h"

// The last ladder state that start-up completed. AppShutdown reads it to decide which rows to
// undo.
uint16_t AppStartState = 0;
// Bits for parts that are running (keys, character display) and for a shut-down in progress. Each
// part's bit is cleared when that part ends, so it is not ended twice.
uint8_t AppStartFlags = 0;
uint16_t AppSkipWelcome = 0;
HINSTANCE AppInstance = 0;
DWORD AppWinVersion = 0;
DWORD AppFreeAtStart = 0;
const char* AppStartFile = nullptr;
char AppWorkDir[129] = {};
char AppProgramDir[130] = {};
char AppStartFileUncPath[158] = {};
uint16_t AppPathWasUnc = 0;
uint32_t AppCommandState = 0;

namespace {

AppCmdLine g_cmd;
AppFrameOps g_frameOps{};
void (*g_exitHook)(int) = nullptr;
void (*g_ladderTrace)(uint16_t) = nullptr;
bool g_exited = false;
int g_exitCode = 0;
// Indexed by AppStep. A nonzero entry makes AppStartup treat that step as failed with this code.
ErrCode g_faults[kStepCount] = {};
// Set once UndoInit has succeeded. The memory row of AppShutdown goes by this flag, not by the
// state, before it calls UndoTerm.
bool g_undoStarted = false;
// The directory that was current when the configuration file was loaded.
int g_iniDrive = -1;
std::string g_iniDir;

// The driver sections: section name and default library (9 bytes each).
struct DriverSection {
    const char* section;
    const char* library;
    uint16_t entries;
};
constexpr DriverSection kDriverSections[] = {{"COUNTRY", "QZWUSF", kCtyEntryCount}};
void* g_countryEntries[kCtyEntryCount] = {};
// Bit i stands for entry i, which is bound to ordinal i + 1. Ordinals 10, 11 and 13 may therefore
// be absent from the country library.
constexpr uint32_t kCountryOptional = (1u << 9) | (1u << 10) | (1u << 12);
LibTable g_country{kCtyEntryCount, g_countryEntries, 0, kCountryOptional};

// The states that AppShutdown accepts. With any other value, such as the initial 0, it skips the
// rows and does just the closing steps for the country driver. A new state in the start-up table
// has to be added here too.
constexpr uint16_t kLadderStates[] = {10, 20, 25, 30, 40, 50, 60, 65, 70, 80, 90, 100, 105, 110, 120};

ErrCode Fault(AppStep step) { return g_faults[step]; }

void Trace(uint16_t row) {
    if (g_ladderTrace) {
        g_ladderTrace(row);
    }
}

// The result is recorded before the hook runs, so AppExited can report it. With a hook installed
// this function returns, and so do AppFatal and AppExit, so code after those calls must cope with
// a program that has already been shut down.
void EndProcess(int code) {
    g_exited = true;
    g_exitCode = code;
    if (g_exitHook) {
        g_exitHook(code);
        return;
    }
    std::exit(code);
}

// A longer source is cut to size - 1 characters, the result is terminated, and a null source gives
// an empty string.
void CopyBounded(char* dest, size_t size, const char* src) {
    std::snprintf(dest, size, "%s", src != nullptr ? src : "");
}

// The current drive and directory as "C:\DIR".
std::string CurrentDirectory(int* drive) {
    int d = DosGetCurrentDrive();
    std::string dir;
    DosGetCurrentDir(d, &dir);
    if (drive) {
        *drive = d;
    }
    std::string s;
    // Drives count from 0, so drive 2 gives 'C'. The directory text is appended after "C:\" and is
    // expected to carry no drive of its own.
    s += static_cast<char>('A' + d);
    s += ":\\";
    s += dir;
    return s;
}

void RestoreIniDirectory() {
    // A drive of -1 means that ReadCommandLine has not recorded a directory yet, and the current
    // one is left alone.
    if (g_iniDrive >= 0) {
        DosSetCurrentDrive(g_iniDrive);
        std::string path = std::string(1, static_cast<char>('A' + g_iniDrive)) + ":\\" + g_iniDir;
        DosChangeDir(path.c_str());
    }
}

void SetProgramDir() {
    std::string dos;
    if (!KrnHostToDos(KrnProgramDir(), &dos)) {
        dos = KrnProgramDir();
    }
    // AddinLoadLibraryHooked appends a file name directly to this directory, so it has to end in a
    // separator.
    if (dos.empty() || (dos.back() != '\\' && dos.back() != '/')) {
        dos += '\\';
    }
    CopyBounded(AppProgramDir, sizeof AppProgramDir, dos.c_str());
}

bool SameTextNoCase(const char* a, const char* b) { return KrnCompareNoCase(a, b) == 0; }

// Value switches keep their first value.
void Fill(const char** slot, const char* value) {
    if (*slot == nullptr && value != nullptr) {
        *slot = value;
    }
}

// Numeric engine: the order of trials follows the processor.
ErrCode StartNumericEngine(bool noCoprocessor) {
    // The flags choose which engines are tried and in what order, and the first one that
    // NumEngineSelect accepts with 0 is kept. A 486 tries 0 and then 2. With noCoprocessor set it
    // falls to the second branch and tries 2 and then 1. If none is accepted, the step fails.
    DWORD flags = GetWinFlags();
    int order[3];
    int n = 0;
    if ((flags & (WF_80x87 | WF_CPU486)) && !noCoprocessor) {
        order[n++] = 0;
        order[n++] = 2;
    } else if (flags & (WF_CPU386 | WF_CPU486)) {
        order[n++] = 2;
        order[n++] = 1;
    } else if (flags & WF_CPU286) {
        order[n++] = 1;
    } else {
        order[n++] = 0;
        order[n++] = 2;
        order[n++] = 1;
    }
    for (int i = 0; i < n; ++i) {
        if (NumEngineSelect(order[i]) == 0) {
            return kErrOk;
        }
    }
    return kErrCannotLoad;
}


// The start-up file (text 3384) with the default extensions, in the
// directory the file layer keeps beside the default directory.
bool StartupFileExists() {
    const char* name = ResTextById(kTextStartupFile);
    if (name[0] == 0) {
        return false;
    }
    char dir[160] = {};
    FileGetDirText(dir, kFileDirSecond);
    std::string path = dir;
    // A directory that ends in a separator or a colon takes the name directly: "C:" stays relative
    // to the drive, while "C:\WORK" gets a backslash first.
    if (!path.empty() && path.back() != '\\' && path.back() != ':') {
        path += '\\';
    }
    path += name;
    FileSpec spec{};
    return FileFindWithDefaults(path.c_str(), &spec, nullptr, false) == kErrOk;
}


// The value stack and the evaluator's @function table.
ErrCode StartValueStack() {
    ErrCode rc = ValStackInit();
    // The function table is set up only when the value stack has started, and a stack error is
    // passed on unchanged.
    if (rc == kErrOk) {
        FnDispatchInit();
    }
    return rc;
}

// Low memory compacts every name table at once.
void NameTablesCompactAll(uint16_t) { NameTableCompactAll(); }

// A negative result from the registration means that the routine was not taken, which is reported
// as full memory.
ErrCode StartNameTable() { return MemNotifyRegister(NameTablesCompactAll) < 0 ? kErrMemFull : kErrOk; }

// The model's undo replays (its tables are filled by the wiring).
ErrCode StartCellStore() {
    ModelRegisterUndo();
    return kErrOk;
}

// Number formats, international settings and attributes: the owners' own
// start (attribute tables, the four-digit-year setting).
ErrCode StartFormats() { return FormatsStartup(); }

// The file layer's undo replays, then the open-file list with its first,
// untitled file.
ErrCode StartFileLayer() {
    FileHoldsInit();
    LinkTableInit();
    return FileListInit(false);
}

ErrCode StartContainerSession() { return ContainerSessionStart() ? kErrOk : kErrContainer; }

// Ladder rows.
void RowRunning() {
    // A live copy leaves its text behind before anything it came from goes,
    // so that what the desktop keeps of it after the end is that text.
    XchgFileClose(-1);
    // Counting down keeps the remaining indices valid even if closing a file takes it out of the
    // list.
    for (int i = FileCount() - 1; i >= 0; --i) {
        XchgFileClose(FileNumberAt(i));
    }
    FormatModuleEnd();
    AddinsEnd();
}

// The drive-letter form of an embedded document's network path.
char g_startFileMapped[sizeof AppStartFileUncPath];

// An embedded document named by a network path ("\\server\share\..." or
// "//server/share/...") is opened through the first drive connected to its
// share: "D:" and the rest of the path from the separator after the share
// name, so that the path stays rooted. A connection only matches when its
// remote name ends at a separator of the path; a longer share name with the
// same beginning is another share.
void MapNetworkStartFile() {
    const char* path = AppStartFile;
    // A file given without the embedding switch keeps its network path as typed.
    if (g_cmd.embedding == nullptr || path == nullptr) {
        return;
    }
    char sep = 0;
    if (path[0] == '\\' && path[1] == '\\') {
        sep = '\\';
    } else if (path[0] == '/' && path[1] == '/') {
        sep = '/';
    } else {
        return;
    }
    size_t pathLen = std::strlen(path);
    // The path has to fit AppStartFileUncPath with its terminator. A longer one is left unmapped.
    if (pathLen >= sizeof AppStartFileUncPath) {
        return;
    }
    // The separator that follows the share name: the second one after the
    // two leading separators.
    const char* server = std::strchr(path + 2, sep);
    if (server == nullptr) {
        return;
    }
    const char* rest = std::strchr(server + 1, sep);
    if (rest == nullptr) {
        // A path that names just the share has nothing after it. The rest is then empty, and the
        // mapped form becomes the root of the drive, such as "F:\".
        rest = path + pathLen;
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        char local[3] = {letter, ':', 0};
        char remote[158] = {};
        // WNetGetConnection reads the buffer size through this variable and may write to it, so it
        // is set again for each letter.
        UINT size = sizeof remote;
        if (WNetGetConnection(local, remote, &size) != WN_SUCCESS) {
            continue;
        }
        // The comparison is byte by byte, so case counts. For the share "\\srv\data" len is 10:
        // "\\srv\data\a" has a separator at index 10 and matches, while "\\srv\database" has 'b'
        // there and does not.
        size_t len = strnlen(remote, sizeof remote);
        if (len == 0 || len == sizeof remote || len > pathLen ||
            std::memcmp(remote, path, len) != 0 ||
            (path[len] != '\0' && path[len] != sep)) {
            continue;
        }
        // The network form is kept for later use before AppStartFile moves to the mapped copy. On
        // drive F:, "\\srv\data\a\b" becomes "F:\a\b". The mapped copy has static storage because
        // AppStartFile keeps pointing to it.
        std::memcpy(AppStartFileUncPath, path, pathLen + 1);
        AppPathWasUnc = 1;
        g_startFileMapped[0] = letter;
        g_startFileMapped[1] = ':';
        if (*rest == '\0') {
            g_startFileMapped[2] = sep;
            g_startFileMapped[3] = 0;
        } else {
            std::memcpy(g_startFileMapped + 2, rest, std::strlen(rest) + 1);
        }
        AppStartFile = g_startFileMapped;
        return;
    }
}

}  // namespace

// ---- The command line -------------------------------------------------------

int AppSplitCommandLine(char* line, char** argv, int max) {
    // Splits the line in place. The entries point into the line, so it must outlive argv. Counting
    // starts at 1 because argv[0] belongs to the caller. Quotes have no special meaning, so a path
    // with a blank in it becomes two arguments. "-d C:\X a" fills entries 1 to 3 and returns 4.
    int argc = 1;
    if (line == nullptr) {
        return argc;
    }
    char* p = line;
    // A character of value 3 ends the line just as the terminator does. The highest index written
    // is max, so argv needs max + 1 entries, and one more if the caller adds a closing null as
    // WINMAIN does.
    while (*p != 0 && *p != 3 && argc < max + 1) {
        while (*p == ' ' || *p == '\t') {
            *p++ = 0;
        }
        if (*p == 0 || *p == 3) {
            break;
        }
        argv[argc++] = p;
        while (*p != 0 && *p != 3 && *p != ' ' && *p != '\t') {
            ++p;
        }
    }
    if (*p == 3) {
        *p = 0;
    }
    // Cut the last entry at a separator that was not consumed.
    for (char* q = p; *q == ' ' || *q == '\t'; ++q) {
        *q = 0;
    }
    return argc;
}

void AppParseSwitches(int argc, char** argv, AppCmdLine* out) {
    *out = AppCmdLine{};
    // The slot that the next plain argument fills. It starts as the file and goes back to the file
    // after each plain argument. A switch without attached text redirects it: "-d C:\X a" sets the
    // working directory and then the file. A switch in between, as in "-d -q C:\X", does not
    // disturb the wait.
    const char** pending = &out->file;
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (arg == nullptr) {
            continue;
        }
        if (arg[0] == '-' || arg[0] == '/') {
            char c = arg[1];
            // For a lone "-" or "/" this stays on the terminator instead of stepping past it. The
            // switch letter is then 0 and is ignored.
            const char* rest = arg[1] != 0 ? arg + 2 : arg + 1;
            const char** slot = nullptr;
            switch (c) {
                case 'E':
                case 'e':
                    if (SameTextNoCase(arg + 1, "embedding")) {
                        // The slot receives the switch's own text, so a non-null value works as
                        // the sign of an embedded start throughout start-up.
                        Fill(&out->embedding, arg + 1);
                        // The file follows after exactly one separator.
                        if (out->file == nullptr && i + 1 < argc && argv[i + 1] != nullptr &&
                            argv[i + 1] == arg + std::strlen(arg) + 1) {
                            out->file = argv[i + 1];
                            // Skipping the name keeps it from being read as a switch, which
                            // matters for a network path in the "//server/share" form, since it
                            // begins with '/'.
                            ++i;
                        }
                    }
                    break;
                case 'Q':
                case 'q':
                    out->skipWelcome = true;
                    break;
                // This letter and the ones below count in lower case only: "-S" falls to the
                // default and is ignored, while E and Q are taken in either case.
                case 's':
                    out->noCoprocessor = true;
                    break;
                case 'd':
                    slot = &out->workDir;
                    break;
                case 'i':
                    slot = &out->iniPath;
                    break;
                case 'w':
                    slot = &out->file;
                    break;
                case '~':
                    slot = &out->tilde;
                    break;
                default:
                    break;
            }
            if (slot != nullptr) {
                // Attached text is used at once, as in "-dC:\X". Without it, the value is expected
                // in the next plain argument.
                if (*rest != 0) {
                    Fill(slot, rest);
                } else {
                    pending = slot;
                }
            }
            continue;
        }
        if (pending != nullptr) {
            Fill(pending, arg);
        }
        pending = &out->file;
    }
}

const AppCmdLine& AppCommandLine() { return g_cmd; }

// ---- Hooks of tests and of the in-process driver -----------------------------

void AppSetExitHook(void (*exitFn)(int code)) { g_exitHook = exitFn; }

bool AppExited(int* code) {
    if (code) {
        *code = g_exitCode;
    }
    return g_exited;
}

void AppSetFrameOps(const AppFrameOps& ops) { g_frameOps = ops; }

void AppStartFaultSet(AppStep step, ErrCode code) {
    // kStepCount marks a row without a fault point and has no entry in the table, so it must not
    // be stored.
    if (step >= 0 && step < kStepCount) {
        g_faults[step] = code;
    }
}

void AppStartFaultsClear() {
    for (ErrCode& f : g_faults) {
        f = kErrOk;
    }
}

void AppSetLadderTrace(void (*trace)(uint16_t row)) { g_ladderTrace = trace; }

// Prepares the process for another AppStartup. Clearing the flags matters most: with the
// shutting-down bit still set, AppShutdown would return at once and DriverLoad would not report a
// failure. Installed hooks, frame operations and step faults are kept.
void AppStartupReset() {
    AppStartState = 0;
    AppStartFlags = 0;
    AppSkipWelcome = 0;
    AppStartFile = nullptr;
    AppWorkDir[0] = 0;
    AppStartFileUncPath[0] = 0;
    AppPathWasUnc = 0;
    g_cmd = AppCmdLine{};
    g_exited = false;
    g_exitCode = 0;
    g_undoStarted = false;
    g_iniDrive = -1;
    g_iniDir.clear();
    AddinReset();
}

// ---- Fatal and information boxes --------------------------------------------

void AppFatal(ErrCode code, const char* caption) {
    // The box comes before AppShutdown, which frees the main texts. If an exit hook is installed,
    // control comes back to the caller after EndProcess.
    ErrFatalBox(code, caption);
    AppShutdown();
    EndProcess(1);
}

void AppFatalText(const char* caption, const char* text) {
    ErrFatalBoxText(caption, text);
    AppShutdown();
    EndProcess(1);
}

void AppFatalCode(ErrCode code) { AppFatal(code, nullptr); }

void AppInfoBox(ErrCode code, const char* caption) {
    // The texts are fetched in the internal character set and converted for the message box. Up to
    // 100 bytes of text and 40 of title are kept.
    char text[101] = {};
    char internal[101] = {};
    ResTextCopy(code, internal, sizeof internal);
    TmbcsToHost(internal, text, sizeof text);
    char title[41] = {};
    if (caption != nullptr) {
        CopyBounded(title, sizeof title, caption);
    } else {
        char t[41] = {};
        ResTextCopy(kTextInfoCaption, t, sizeof t);
        TmbcsToHost(t, title, sizeof title);
    }
    // No box is shown if either the text or the title comes out empty, for example when the texts
    // are not available.
    if (text[0] == 0 || title[0] == 0) {
        return;
    }
    MessageBox(0, text, title, MB_OK | MB_ICONINFORMATION);
}

// ---- Libraries bound by ordinal ---------------------------------------------

ErrCode AddinLoadLibrary(const char* path, LibTable* table) {
    HINSTANCE h = LoadLibrary(path);
    // LoadLibrary reports failure as a value below 32. Here 0 and 8 mean too little memory, and
    // the others become a general load error.
    if (h < 32) {
        return (h == 0 || h == 8) ? kErrMemFull : kErrCannotLoad;
    }
    // The module is stored before the entries are bound. If a required entry is missing, the table
    // still holds the handle, and AddinFreeLibrary can release the library.
    table->module = h;
    for (uint16_t i = 0; i < table->count; ++i) {
        FARPROC p = GetProcAddress(h, MAKEINTRESOURCE(static_cast<WORD>(i + 1)));
        table->entries[i] = reinterpret_cast<void*>(p);
        // The mask has 32 bits, so an entry from index 32 on is always required. For the country
        // table, entry 9 may stay null because bit 9 is set, but a null entry 8 ends the load with
        // an error.
        if (p == nullptr && !(i < 32 && (table->optional & (1u << i)))) {
            return kErrCannotLoad;
        }
    }
    return kErrOk;
}

namespace {

struct LibEventArgs {
    LibTable* table;
    const char* name;
};

bool HasExtension(const std::string& name) {
    size_t slash = name.find_last_of("\\/:");
    size_t dot = name.rfind('.');
    // The dot counts only after the last separator: "C:\A.B\LIB" has no extension, while
    // "C:\A\LIB.X" has one.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

bool HostExists(const std::string& dosPath) {
    std::string host;
    return KrnPathToHost(dosPath.c_str(), nullptr, &host) && CfgIsFile(host);
}

}  // namespace

// Wraps the load in two events. Before it, a listener's 1 means that the request is dealt with and
// nothing is loaded here, another nonzero value is returned as the error, and 0 lets the load go
// on. Afterwards a listener may replace the result, including that of a failed load.
ErrCode AddinLoadLibraryHooked(LibTable* table, const char* name, int form) {
    LibEventArgs args{table, name};
    if (EventBeforeBit(kEventLibraryLoad)) {
        uint16_t r = EventNotify(kEventLibraryLoad, &args);
        if (r == 1) {
            return kErrOk;
        }
        if (r != 0) {
            return r;
        }
    }
    std::string path;
    std::string base = name != nullptr ? name : "";
    ErrCode rc = kErrOk;
    if (form == kLibPathProgram) {
        // This form always adds ".DLL", even to a name that already has an extension, so its names
        // are given without one.
        path = std::string(AppProgramDir) + base + ".DLL";
    } else {
        std::string withExt = HasExtension(base) ? base : base + ".DLL";
        // A bare name is looked up in the personal directory first, so a copy there wins over the
        // one beside the program. If neither has it, LoadLibrary is not tried at all. A name with
        // a drive or directory is used as given.
        if (form == kLibPathSearch && withExt.find_first_of("\\/:") == std::string::npos) {
            std::string personal = std::string(CfgPersonalDir()) + withExt;
            std::string program = std::string(AppProgramDir) + withExt;
            if (CfgPersonalDir()[0] != 0 && HostExists(personal)) {
                path = personal;
            } else if (HostExists(program)) {
                path = program;
            } else {
                rc = kErrCannotLoad;
            }
        } else {
            path = withExt;
        }
    }
    if (rc == kErrOk) {
        rc = AddinLoadLibrary(path.c_str(), table);
    }
    if (EventAfterBit(kEventLibraryLoad)) {
        rc = EventNotifyPost(kEventLibraryLoad, rc, &args);
    }
    return rc;
}

// The before event follows the same reply rules as the load: 1 ends here with success, another
// nonzero value is the error, and 0 goes on.
ErrCode AddinFreeLibrary(LibTable* table) {
    if (EventBeforeBit(kEventLibraryFree)) {
        uint16_t r = EventNotify(kEventLibraryFree, table);
        if (r == 1) {
            return kErrOk;
        }
        if (r != 0) {
            return r;
        }
    }
    if (table->module != 0) {
        FreeLibrary(table->module);
        // With the handle cleared, a second call frees nothing. Clearing the entries below keeps
        // stale pointers into the unloaded library from remaining in the table.
        table->module = 0;
    }
    for (uint16_t i = 0; i < table->count; ++i) {
        table->entries[i] = nullptr;
    }
    ErrCode rc = kErrOk;
    if (EventAfterBit(kEventLibraryFree)) {
        rc = EventNotifyPost(kEventLibraryFree, rc, table);
    }
    return rc;
}

ErrCode DriverLoad(LibTable* table, int n) {
    if (n < 0 || n >= static_cast<int>(sizeof kDriverSections / sizeof kDriverSections[0])) {
        return kErrCannotLoad;
    }
    const DriverSection& s = kDriverSections[n];
    // Room for a name of 8 characters and its terminator. The section's default library is used
    // when the configuration names none.
    char name[9] = {};
    IniGetString(s.section, "DRIVER", s.library, name, sizeof name);
    ErrCode rc = AddinLoadLibraryHooked(table, name, kLibPathProgram);
    // During a shut-down the error is just returned. AppFatal would find AppShutdown already under
    // way and would end the process in the middle of it.
    if (rc != kErrOk && !(AppStartFlags & kAppShuttingDown)) {
        AppFatal(rc, s.section);
    }
    return rc;
}

LibTable* AppCountryDriver() { return &g_country; }

// ---- Tasks --------------------------------------------------------------------

namespace {

void TaskRecalcForeground() { RecalcForeground(); }
void TaskRecalcOrder() { RecalcOrderSlice(); }
void TaskRecalcSlice() { RecalcSliceStart(); }
void TaskCompactNow() { CellStoreCompactRun(); }
void TaskCompactIdle() { CellStoreCompactSlice(); }
// One step of the name tables' compaction; it asks for another turn while
// work remains.
void TaskNameTable() {
    if (NameTableCompactTask() != 0) {
        TaskRequest(kTaskNameTable);
    }
}

// The idle tick also tries again a chart build that a listener refused.
void IdleTick() {
    // The event task's own slot runs EventIdleTask alone. This version belongs to the idle timer
    // and adds the chart retry.
    EventIdleTask();
    ChartBuildIdle();
}

}  // namespace

void AppTaskRoutinesInstall() {
    // The table is emptied first, so a repeated start leaves no old routines behind. The two chart
    // routines are not set here: Finish adds them after the charts have started.
    TaskTableReset();
    TaskRoutineSet(kTaskScreenUpdate, ViewUpdateNow);
    TaskRoutineSet(kTaskRecalcMacro, TaskRecalcForeground);
    TaskRoutineSet(kTaskCellStore, TaskCompactNow);
    TaskRoutineSet(kTaskClipFormats, ClipFormatTask);
    TaskRoutineSet(kTaskPrompt, InteractionTask);
    TaskRoutineSet(kTaskEventIdle, EventIdleTask);
    TaskRoutineSet(kTaskRecalcOrder, TaskRecalcOrder);
    TaskRoutineSet(kTaskRecalcSlice, TaskRecalcSlice);
    TaskRoutineSet(kTaskQueryRefresh, QueryRefreshTask);
    TaskRoutineSet(kTaskCompact, TaskCompactIdle);
    TaskRoutineSet(kTaskNameTable, TaskNameTable);
    TaskRoutineSet(kTaskIdleTimer, IdleTick);
    TaskRoutineSet(kTaskClock, ClockTask);
    TaskRoutineSet(kTaskAutoSave, AutoSaveTask);
    AutoSaveStart();
}

// ---- Start-up -------------------------------------------------------------------

namespace {

// What a step needs beyond its start routine: the start-up's arguments.
int g_argc = 0;
char** g_argv = nullptr;
int g_nCmdShow = 0;
// The current directory at the start.
std::string g_startDir;
// The country driver's load shows its own fatal box.
bool g_driverBoxShown = false;
// The add-in that failed to start (the caption of its box).
const char* g_addinName = nullptr;

// Memory that is already initialised is accepted as it is, and MemInit is not called a second
// time.
ErrCode StartMemory() { return !MemIsInitialised() && MemInit() != kErrOk ? kErrMemFull : kErrOk; }
// The wording is fixed in the program because the text resource is loaded by a later step.
void MemoryFatal(ErrCode) { AppFatalText(nullptr, "Cannot initialize memory manager"); }

// The switches, the program directory and the working directory.
ErrCode ReadCommandLine() {
    AppSkipWelcome = 0;
    AppParseSwitches(g_argc, g_argv, &g_cmd);
    AppStartFile = g_cmd.file;
    if (g_cmd.skipWelcome) {
        AppSkipWelcome = 1;
    }
    // The country driver's path is built from this directory, so it has to be set before
    // StartCountry runs.
    SetProgramDir();
    // The drive goes to g_iniDrive and the full text to g_startDir. The next line stores the same
    // directory without its drive, and RestoreIniDirectory joins the two again.
    g_startDir = CurrentDirectory(&g_iniDrive);
    DosGetCurrentDir(g_iniDrive, &g_iniDir);
    if (g_cmd.workDir != nullptr) {
        CopyBounded(AppWorkDir, sizeof AppWorkDir, g_cmd.workDir);
    } else {
        // Cut to 128 characters, which with the terminator fills AppWorkDir exactly.
        CopyBounded(AppWorkDir, 129, g_startDir.substr(0, 128).c_str());
    }
    return kErrOk;
}

ErrCode LoadConfig() {
    if (IniLoad(g_cmd.iniPath) != kErrOk) {
        return kErrCannotLoad;
    }
    // A working directory equal to the Windows directory gives way to the
    // current directory.
    char windows[130] = {};
    GetWindowsDirectory(windows, sizeof windows);
    // The comparison ignores case, since DOS paths do not depend on it.
    if (SameTextNoCase(AppWorkDir, windows)) {
        CopyBounded(AppWorkDir, 129, g_startDir.substr(0, 128).c_str());
    }
    return kErrOk;
}
void ConfigFatal(ErrCode) { AppFatalText(nullptr, "Cannot load QzrR5.INI file"); }

ErrCode FileNamesDos() {
    FileNameMode = kFileNameModeDos;
    return kErrOk;
}

ErrCode LoadTexts() {
    ErrCode rc = ResTextLoadMain(kAppTextFile);
    if (rc == kErrOk) {
        FormatModuleTexts();
    }
    return rc;
}
void TextsFatal(ErrCode rc) {
    // These messages cannot come from the text resource, because that is what failed to load.
    AppFatalText(kAppTextFile, rc == kResErrMemory ? "Memory full loading resource file" : "Cannot load resource file");
}

ErrCode StartUndo() {
    ErrCode rc = UndoInit();
    if (rc == kErrOk) {
        g_undoStarted = true;
    }
    return rc;
}

// Every table of the lower layers is filled before any subsystem starts,
// then the task routines.
ErrCode StartTasks() {
    // The state is set before the installers run, so whatever they call already sees it. The table
    // row sets the same value again after the step.
    AppStartState = kStateTasks;
    AppInstallHooks();
    AppTaskRoutinesInstall();
    return kErrOk;
}

ErrCode StartCountry() {
    ErrCode rc = DriverLoad(&g_country, 0);
    // DriverLoad has already shown a fatal box when it returns an error. With an exit hook control
    // still gets here, and the flag then keeps CountryFatal from showing a second one. When a test
    // fault replaces this step the flag stays false, and CountryFatal shows the box.
    g_driverBoxShown = rc != kErrOk;
    return rc;
}
void CountryFatal(ErrCode rc) {
    if (!g_driverBoxShown) {
        AppFatal(rc, kDriverSections[0].section);
    }
}
ErrCode AttachCountry() { return CtyAttach(g_country.entries, g_country.count); }

ErrCode StartNumeric() { return StartNumericEngine(g_cmd.noCoprocessor); }

// The international rows of the [config] table set the international
// block as the table is applied; then the file names and the keys.
ErrCode StartKeys() {
    CfgSetSkipWelcomeVar(&AppSkipWelcome);
    IntlConfigHandlersInstall();
    CfgStartTexts();
    FileNamesInit();
    KeyTranslateStart(CtyInfoBlock(), 0, TaskRequestPrompt);
    // Records that key translation is running, so that AppShutdown and AppShellCommand know that
    // they have to end it.
    AppStartFlags |= kAppKeysStarted;
    return kErrOk;
}

ErrCode StartHandles() {
    FileInitHandles();
    // Windows no longer shows its own box for a critical device error, such as an empty drive. The
    // failing call returns an error to the program instead.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    return kErrOk;
}

ErrCode StartResLib() {
    // Without an installed resLibLoad the step fails, so AppSetFrameOps has to be called before
    // AppStartup.
    int loaded = g_frameOps.resLibLoad ? g_frameOps.resLibLoad(nullptr) : 0;
    return loaded ? kErrOk : kErrResLib;
}

ErrCode StartCharDisplay() {
    if (CharDisplayStart() != 0) {
        return kErrCannotLoad;
    }
    // The bit, and not just the state, tells AppShutdown that there is a display to stop.
    AppStartFlags |= kAppCharDisplay;
    return kErrOk;
}

// A file to open skips the welcome; so does the start-up file, which the
// worksheet file layer opens later.
ErrCode ChooseStartFile() {
    if (AppStartFile != nullptr || g_cmd.embedding != nullptr) {
        AppSkipWelcome = 1;
    } else if (StartupFileExists()) {
        AppSkipWelcome = 1;
    }
    // The mapping comes last and changes only how the file is reached. The welcome was decided
    // above from whether a file was named.
    MapNetworkStartFile();
    return kErrOk;
}

ErrCode StartFormatModule() {
    FormatModuleStart();
    return kErrOk;
}

// Starts nothing and cannot fail by itself. Its row gives tests a fault point and carries the
// state reached once the views have started.
ErrCode NoFormulaTables() { return kErrOk; }

ErrCode StartPrint() { return PrintSettingsStart() != 0 ? 1 : kErrOk; }

ErrCode Finish() {
    // These two routines join the task table only now, after the row that starts the charts.
    TaskRoutineSet(kTaskChartRebuild, ChartBuildTask);
    TaskRoutineSet(kTaskChartDraw, ChartWindowPlayTask);
    AppFreeAtStart = GetFreeSpace(0);
    int undoRow = CfgRowFind("UNDO");
    // Undo stays off if the row is missing or holds 0. The log was initialised earlier in either
    // case.
    if (undoRow >= 0 && CfgValues.ints[undoRow] != 0) {
        UndoEnable();
    }
    return kErrOk;
}

ErrCode ShowFrame() {
    if (g_frameOps.showInitial) {
        g_frameOps.showInitial(g_nCmdShow, g_cmd.embedding != nullptr ? 1 : 0);
    }
    return kErrOk;
}

ErrCode FirstUpdate() {
    FormatModuleBind(nullptr);
    ViewFirstUpdate();
    return kErrOk;
}

// Leaves the name of the add-in that failed in g_addinName, which AddinsFatal uses as its caption,
// with "ADDIN" when there is no name.
ErrCode StartAddins() { return AddinStartMarked(&g_addinName); }
void AddinsFatal(ErrCode) { AppFatal(kErrCannotLoad, g_addinName != nullptr ? g_addinName : "ADDIN"); }

ErrCode ClearSheetBits() {
    SheetBitsClear(0, 256);
    return kErrOk;
}

// The file named on the command line, or else the start-up file of the
// default directory, opens once the program runs. A file that does not open
// has said why; the program goes on without it.
ErrCode OpenStartFile() {
    // An embedded start opens no file here. StartOle passes the embedding on to OleStart instead.
    if (g_cmd.embedding != nullptr) {
        return kErrOk;
    }
    if (AppStartFile == nullptr || AppStartFile[0] == 0) {
        FileOpenAtStartup(nullptr, 0);
        return kErrOk;
    }
    char internal[3 * 256 + 1];
    TmbcsFromHost(AppStartFile, internal, sizeof internal);
    FileOpenAtStartup(internal, 0);
    return kErrOk;
}

// OLE that does not start is told, not fatal.
ErrCode StartOle() {
    // A test fault skips OleStart, and a result of 0 counts as failure. Both lead to the
    // information box, and the step still succeeds.
    if (Fault(kStepOle) || OleStart(g_cmd.embedding != nullptr ? 1 : 0) == 0) {
        char caption[129] = {};
        char internal[129] = {};
        ResTextCopy(kTextProductName, internal, sizeof internal);
        TmbcsToHost(internal, caption, sizeof caption);
        AppInfoBox(kErrOleStart, caption);
    }
    return kErrOk;
}

ErrCode RequestPrompt() {
    TaskRequest(kTaskPrompt);
    return kErrOk;
}

// A row of the start-up: the point where a test can make it fail (kStepCount
// for none), the owner's start, what the fatal box shows when it fails (the
// code, 0 for the step's own, and the caption, or a box of the step's own),
// and the state reached.
struct StartRow {
    AppStep fault;
    ErrCode (*start)();
    // With 0 the step's own code is shown. A nonzero value hides it, which suits steps whose codes
    // mean little to the user.
    ErrCode shown;
    const char* caption;
    void (*fatal)(ErrCode rc);
    // A 0 leaves the state as it was. If a later row fails, AppShutdown starts from the last state
    // that was recorded.
    uint16_t state;
};
constexpr AppStep kNoFault = kStepCount;

// The order is a dependency order, and AppShutdown undoes it from the other end. Moving a row can
// leave a step without what it uses: texts come before the boxes that show them, hooks before the
// engines, and the value stack before the model. A failure in ViewInit is undone from kStateModel,
// since that row never reaches its successor's state.
constexpr StartRow kStartLadder[] = {
    {kStepMemory, StartMemory, 0, nullptr, MemoryFatal, kStateMemory},
    {kNoFault, ReadCommandLine, 0, nullptr, nullptr, 0},
    {kStepConfig, LoadConfig, 0, nullptr, ConfigFatal, kStateConfig},
    {kNoFault, FileNamesDos, 0, nullptr, nullptr, 0},
    {kStepTexts, LoadTexts, 0, nullptr, TextsFatal, kStateTexts},
    {kStepUndo, StartUndo, 0, nullptr, nullptr, kStateUndo},
    {kNoFault, StartTasks, 0, nullptr, nullptr, kStateTasks},
    // Engines.
    {kStepCountry, StartCountry, 0, nullptr, CountryFatal, 0},
    {kNoFault, AttachCountry, kErrCannotLoad, "COUNTRY", nullptr, 0},
    {kStepNumeric, StartNumeric, kErrCannotLoad, nullptr, nullptr, 0},
    {kNoFault, StartKeys, 0, nullptr, nullptr, kStateEngines},
    {kNoFault, StartHandles, 0, nullptr, nullptr, kStateHandles},
    {kStepAddinHost, AddinHostSetUp, kErrAddinHost, nullptr, nullptr, 0},
    {kStepResLib, StartResLib, kErrResLib, nullptr, nullptr, kStateFrame},
    {kStepCharDisplay, StartCharDisplay, kErrCannotLoad, "DISPLAY", nullptr, kStateCharDisplay},
    {kNoFault, ChooseStartFile, 0, nullptr, nullptr, 0},
    // Model and engine.
    {kStepValueStack, StartValueStack, 0, nullptr, nullptr, 0},
    {kStepNameTable, StartNameTable, 0, nullptr, nullptr, 0},
    {kStepCellStore, StartCellStore, 0, nullptr, nullptr, 0},
    {kStepFormats, StartFormats, 0, nullptr, nullptr, 0},
    {kNoFault, StartFormatModule, 0, nullptr, nullptr, 0},
    {kStepFileLayer, StartFileLayer, 0, nullptr, nullptr, kStateModel},
    {kStepDisplay, ViewInit, 0, nullptr, nullptr, 0},
    {kStepFormulaTables, NoFormulaTables, 0, nullptr, nullptr, kStateDisplay},
    {kStepEditLine, EditLineStart, 0, nullptr, nullptr, 0},
    {kStepKeywords, FunctionKeywordsBuild, 0, nullptr, nullptr, 0},
    {kNoFault, ModelStartUp, 0, nullptr, nullptr, 0},
    {kStepCharts, ChartStart, 0, nullptr, nullptr, kStateEditLine},
    {kStepPrint, StartPrint, 1, nullptr, nullptr, kStatePrint},
    // Finish.
    {kNoFault, Finish, 0, nullptr, nullptr, kStateShown},
    {kNoFault, ShowFrame, 0, nullptr, nullptr, 0},
    {kStepDisplayWindows, ViewInitWindows, 0, nullptr, nullptr, 0},
    {kNoFault, FirstUpdate, 0, nullptr, nullptr, 0},
    {kStepClipboard, ClipStart, 0, nullptr, nullptr, 0},
    {kStepContainer, StartContainerSession, kErrContainer, nullptr, nullptr, 0},
    {kStepAddinStart, StartAddins, 0, nullptr, AddinsFatal, 0},
    {kNoFault, ClearSheetBits, 0, nullptr, nullptr, kStateRunning},
    {kNoFault, OpenStartFile, 0, nullptr, nullptr, 0},
    {kNoFault, StartOle, 0, nullptr, nullptr, 0},
    {kNoFault, RequestPrompt, 0, nullptr, nullptr, 0},
};

}  // namespace

int AppStartup(const char* environment, int argc, char** argv, int nCmdShow) {
    (void)environment;
    AppWinVersion = GetVersion();
    g_argc = argc;
    g_argv = argv;
    g_nCmdShow = nCmdShow;
    // These statics are set again because a process with an exit hook can start the program more
    // than once.
    g_driverBoxShown = false;
    g_addinName = nullptr;
    for (const StartRow& row : kStartLadder) {
        // An injected fault takes the place of the step: its start routine is not run, and the
        // fault code is handled like a real failure.
        ErrCode rc = row.fault != kNoFault && Fault(row.fault) ? Fault(row.fault) : row.start();
        if (rc != kErrOk) {
            if (row.fatal != nullptr) {
                row.fatal(rc);
            } else {
                AppFatal(row.shown ? row.shown : rc, row.caption);
            }
            // Reached when an exit hook let the fatal path return. Otherwise the process has
            // already ended.
            return 1;
        }
        if (row.state != 0) {
            // The state moves on only after the step has succeeded, so the ladder does not undo a
            // step that failed.
            AppStartState = row.state;
        }
    }
    return 0;
}

// ---- Exit and the ladder --------------------------------------------------------

ErrCode AppExit() {
    DragDropRevokeAll();
    OleDocClose(nullptr, 3);
    DdeEndAll(1);
    // A reply of 1 means that a listener has dealt with the exit, and the program goes on. Another
    // nonzero value is returned as an error. Just 0 leads to the shut-down.
    uint16_t r = EventNotify(kEventExit);
    if (r == 1) {
        return kErrOk;
    }
    if (r != 0) {
        return r;
    }
    AppShutdown();
    EndProcess(0);
    return kErrOk;
}

void AppShutdown() {
    // A second call does nothing, for example when a teardown step ends in AppFatal. The bit stays
    // set until AppStartupReset.
    if (AppStartFlags & kAppShuttingDown) {
        return;
    }
    AppStartFlags |= kAppShuttingDown;
    uint16_t s = AppStartState;
    bool known = false;
    for (uint16_t v : kLadderStates) {
        known = known || v == s;
    }
    if (known) {
        // The rows run from the latest state down to the earliest. Each is taken when the state
        // reached is at least its own, so a start that stopped halfway enters the ladder in the
        // middle and runs all the rows below.
        if (s >= kStateRunning) {
            Trace(120);
            RowRunning();
        }
        if (s >= kStateShown) {
            Trace(110);
            // Undo is switched off before the later rows take the model apart. The log itself ends
            // in the memory row.
            UndoDiscard(kUndoOff);
        }
        if (s >= kStatePrint) {
            Trace(105);
            // An engine state of 255 skips the end call.
            if (QueryEngineState() != 255) {
                QueryEngineEnd();
            }
        }
        if (s >= kStateDisplay) {
            Trace(90);
            DbConnectionsCloseAll();
        }
        if (s >= kStateModel) {
            Trace(80);
            QueryTablesRefresh(-1, 1);
            // The file list is cleared only after a complete start. An earlier failure leaves the
            // files to ModelReset in the memory row.
            if (s >= kStateRunning) {
                FileListClear(false);
            }
        }
        if (s >= kStateCharDisplay) {
            Trace(70);
            if (AppStartFlags & kAppCharDisplay) {
                CharDisplayStop();
                AppStartFlags &= static_cast<uint8_t>(~kAppCharDisplay);
            }
        }
        if (s >= kStateFrame) {
            Trace(65);
            // The File menu's commands and its recent-file items go with the
            // frame.
            MenuCommandsRemove();
            if (g_frameOps.frameEnd) {
                g_frameOps.frameEnd();
            }
            // The frame's destruction ends the container session.
            ContainerSessionEnd();
            // The frame's windows are gone, so the stored handles are cleared before the remaining
            // rows run.
            AppSetFrameWindows(0, 0);
            DialogsReset();
        }
        if (s >= kStateEngines) {
            Trace(50);
            if (AppStartFlags & kAppKeysStarted) {
                KeyTranslateEnd();
                AppStartFlags &= static_cast<uint8_t>(~kAppKeysStarted);
            }
        }
        if (s >= kStateUndo) {
            Trace(30);
        }
        if (s >= kStateTexts) {
            Trace(25);
            ResTextFreeMain();
            // The currency sections go back to the configuration file.
            FormatsShutdown();
        }
        if (s >= kStateConfig) {
            Trace(20);
            // The directory from the start is made current again before the configuration image is
            // freed. FormatsShutdown has to run before this row, because it still writes to the
            // configuration.
            RestoreIniDirectory();
            IniImageFree();
        }
        if (s >= kStateMemory) {
            Trace(10);
            // The undo log, the model, the value stack and the link table
            // keep blocks of the pools, which go now; none of them may point
            // into them afterwards.
            if (g_undoStarted) {
                UndoTerm();
                g_undoStarted = false;
            }
            ValStackReset(0);
            ModelReset();
            LinkTableReset();
            // The cached cells of closed links lived in the heap that goes
            // now: the entries are dropped, not freed.
            LinkCacheForget();
            MemTerm();
        }
    }
    Trace(0);
    // These steps run for every state, because the country steps record none of their own. The
    // detach comes before the library is freed, since the attached entries point into it.
    CtyDetach();
    AddinFreeLibrary(&g_country);
}

// ---- Operating-system command --------------------------------------------------

ErrCode AppShellCommand(const char* command) {
    char text[129] = {};
    // A command longer than 128 characters is cut. The copy is what the listeners and
    // ShellCommandRun receive.
    CopyBounded(text, sizeof text, command);
    int drive = 0;
    // The command runs from the directory recorded at the start. The user's current one is
    // remembered here and restored afterwards.
    std::string remembered = CurrentDirectory(&drive);
    RestoreIniDirectory();
    if (AppStartFlags & kAppKeysStarted) {
        // Key translation is ended while the command runs and started again below.
        KeyTranslateEnd();
        AppStartFlags &= static_cast<uint8_t>(~kAppKeysStarted);
    }
    struct {
        const char* command;
        uint32_t* state;
    } args{text, &AppCommandState};
    uint16_t r = EventNotify(kEventShellCommand, &args);
    // With 0 from the listeners the command is run here. Any other reply takes its place, and 1
    // counts as success.
    if (r == 0) {
        r = ShellCommandRun(text, &AppCommandState);
        // The after event is raised for results other than 1, so a listener can replace a failure
        // but does not hear of a success through it.
        if (r != 1 && EventAfterBit(kEventShellCommand)) {
            r = EventNotifyPost(kEventShellCommand, r, &args);
        }
    }
    // The drive is set first, then the directory on it.
    DosSetCurrentDrive(drive);
    DosChangeDir(remembered.c_str());
    KeyTranslateStart(CtyInfoBlock(), 0, TaskRequestPrompt);
    AppStartFlags |= kAppKeysStarted;
    return r == 1 ? kErrOk : r;
}

void AppWelcome(int nCmdShow) {
    // A start as an inactive icon shows no welcome, whatever the setting.
    if (AppSkipWelcome == 0 && nCmdShow != SW_SHOWMINNOACTIVE) {
        StatusBarPrepare();
        DlgShowPage(kPageWelcome);
    }
}

// ---- Entry ----------------------------------------------------------------------

int WINMAIN(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char* lpCmdLine, int nCmdShow) {
    (void)hPrevInstance;
    // The program runs only while the module QZRW is loaded. Otherwise it tells the user and ends
    // before anything has been set up.
    if (GetModuleHandle("QZRW") == 0) {
        MessageBox(GetFocus(), kAppNeedsLauncher, kAppTitle, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    UINT loaded = RegisterWindowMessage(kAppLoadedMessage);
    // A result of 0 means that the message could not be registered, so nothing is broadcast.
    if (loaded != 0) {
        PostMessage(HWND_BROADCAST, loaded, 0, 0);
    }
    AppInstance = hInstance;
    // Asks for a queue of 16 messages and settles for the largest size that Windows grants, down
    // to 1. SetMessageQueue discards the old queue with its messages, so this must come before any
    // window is created.
    for (int size = 16; size > 0 && !SetMessageQueue(size); --size) {
    }

    static char modulePath[129];
    GetModuleFileName(hInstance, modulePath, sizeof modulePath);
    // The line and the argument array are static because g_cmd and AppStartFile keep pointers into
    // them while the program runs.
    static std::string line;
    line = lpCmdLine != nullptr ? lpCmdLine : "";
    // Room for the module path, kAppMaxArgs arguments and the closing null.
    static char* argv[kAppMaxArgs + 2];
    argv[0] = modulePath;
    int argc = AppSplitCommandLine(line.data(), argv, kAppMaxArgs);
    argv[argc] = nullptr;

    if (AppStartup(GetDOSEnvironment(), argc, argv, nCmdShow) != 0) {
        return 1;
    }
    AppWelcome(nCmdShow);
    int row = CfgRowFind("SKIP_WELCOME");
    if (row >= 0) {
        // A start file or a switch may have suppressed the welcome for this run. Now that
        // AppWelcome has decided, the variable goes back to the configured value. Reading the row
        // any earlier would undo that suppression.
        AppSkipWelcome = static_cast<uint16_t>(CfgValues.ints[row] != 0 ? 1 : 0);
    }
    return AppMainLoop();
}
