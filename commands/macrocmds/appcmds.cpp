// Macro command bodies that start and switch programs and move, size,
// minimise, maximise, restore and pick windows: the application window
// (the frame) and the active sheet window. The window work itself is data
// exchange's (exchange/shell/windows.h), reached through the command hooks;
// an empty slot answers as a command this program does not have.
//
// The maker's application list names programs by a short name: section
// "Tesra Applications" of TESRA.INI in the Windows directory, each value a
// program path or a directory, optionally followed by blanks and the
// title of the program's window.
#include <cstring>
#include <string>

#include "commands/macrocmds/common.h"
#include "commands/macrocmds/macrocmds.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "display/display.h"
#include "display/panes/layouts.h"
#include "display/state/state.h"
#include "display/views.h"
#include "platform/win.h"

namespace macrocmds {
namespace {

constexpr uint16_t kCmdAppLaunch = 3751;
constexpr uint16_t kCmdAppMoveSize = 3752;
constexpr uint16_t kCmdAppState = 3753;
constexpr uint16_t kCmdWindowActivate = 3754;
constexpr uint16_t kCmdWindowMoveSize = 3755;
constexpr uint16_t kCmdWindowState = 3756;
constexpr uint16_t kCmdWindowChoose = 3757;
constexpr uint16_t kCmdAppLaunchListed = 3943;

constexpr ResTextId kTextStateFirst = 4061;   // minimise, maximise, restore
constexpr ResTextId kTextStateLast = 4063;
constexpr ResTextId kTextTranscriptTitle = 3397;

constexpr uint16_t kCursorBusyBegin = 0x80;
constexpr uint16_t kCursorBusyEnd = 0x40;
constexpr uint16_t kOmitted = 0x8000;

constexpr const char* kListFile = "TESRA.INI";
constexpr const char* kListSection = "Tesra Applications";
constexpr int kListValueMax = 256;
constexpr size_t kListTitleMax = 75;

const char* Text(int i) { return Given(i) && Arg(i).text != nullptr ? Arg(i).text : nullptr; }

// A busy phase for the time of a launch, ended on every way out.
class BusyPhase {
public:
    BusyPhase() : saved_(CursorSetKind(kCursorBusyBegin)) {}
    ~BusyPhase() { CursorSetKind(static_cast<uint16_t>((saved_ & 0x0F) | kCursorBusyEnd)); }
    BusyPhase(const BusyPhase&) = delete;
    BusyPhase& operator=(const BusyPhase&) = delete;

private:
    uint16_t saved_;
};

// The command line and window title the application list gives for a
// name: 0, or 9552 when the name is not listed or its title is too long.
ErrCode ListedProgram(const char* name, std::string* commandLine, std::string* title) {
    char hostName[260];
    TmbcsToHost(name, hostName, sizeof hostName);
    char hostValue[kListValueMax + 1] = {};
    GetPrivateProfileString(kListSection, hostName, "", hostValue, sizeof hostValue, kListFile);
    char value[2 * kListValueMax + 2];
    TmbcsFromHost(hostValue, value, sizeof value);
    std::string line = value;
    if (line.empty()) return kErrAppNotFound;
    size_t blank = line.find(' ');
    if (blank != std::string::npos) {
        size_t after = line.find_first_not_of(' ', blank);
        std::string listedTitle = after == std::string::npos ? std::string() : line.substr(after);
        if (title->empty() && !listedTitle.empty()) {
            if (listedTitle.size() > kListTitleMax) return kErrAppNotFound;
            *title = listedTitle;
        }
        line.resize(blank);
    }
    // A value whose fourth character from the end is no dot names the
    // program's directory; the program is the name with ".EXE" there.
    if (line.size() < 4 || line[line.size() - 4] != '.') {
        if (line.empty() || line.back() != '\\') line += '\\';
        line += name;
        line += ".EXE";
    }
    *commandLine = line;
    return kErrOk;
}

ErrCode AppLaunchCommand() {
    const MacroCmdHooks& hooks = MacroCmdHooksGet();
    if (hooks.appLaunch == nullptr) return kErrMacroUnknownCommand;
    const bool listed = CmdState().commandId == kCmdAppLaunchListed;
    const char* given = Text(0) != nullptr ? Text(0) : "";
    const bool showGiven = Given(1);
    const int show = Int(1, 0);
    std::string title = Text(2) != nullptr ? Text(2) : "";
    BusyPhase busy;
    std::string commandLine = given;
    if (listed) {
        if (ErrCode err = ListedProgram(given, &commandLine, &title)) return err;
    }
    return hooks.appLaunch(commandLine.c_str(), showGiven ? 0 : 1, show, title.empty() ? nullptr : title.c_str());
}

// Each omitted value, or a given -32768, keeps the window's own.
uint32_t Pair(int first, int second) {
    auto word = [](int i) { return Given(i) ? static_cast<uint16_t>(Int(i, 0)) : kOmitted; };
    return (static_cast<uint32_t>(word(first)) << 16) | word(second);
}

ErrCode MoveSize(int main) {
    const MacroCmdHooks& hooks = MacroCmdHooksGet();
    if (hooks.windowMoveSize == nullptr) return kErrMacroUnknownCommand;
    return hooks.windowMoveSize(main, Pair(0, 1), Pair(2, 3));
}

ErrCode AppMoveSizeCommand() { return MoveSize(1); }
ErrCode WindowMoveSizeCommand() { return MoveSize(0); }

// The state keyword's text id (4061..4063), 0 when the text is none of them.
ResTextId StateKeyword(const char* text) {
    if (text == nullptr) return 0;
    for (ResTextId id = kTextStateFirst; id <= kTextStateLast; ++id) {
        const char* keyword = ResTextById(id);
        if (keyword != nullptr && TmbcsCompareNoCase(text, keyword) == 0) return id;
    }
    return 0;
}

ErrCode State(int main) {
    const MacroCmdHooks& hooks = MacroCmdHooksGet();
    if (hooks.windowSetState == nullptr) return kErrMacroUnknownCommand;
    ResTextId state = StateKeyword(Text(0));
    if (state == 0) return kErrWindowNotReady;
    return hooks.windowSetState(main, state);
}

ErrCode AppStateCommand() { return State(1); }
ErrCode WindowStateCommand() { return State(0); }

ErrCode WindowActivateCommand() {
    const MacroCmdHooks& hooks = MacroCmdHooksGet();
    if (hooks.windowActivate == nullptr) return kErrMacroUnknownCommand;
    const bool withPane = CmdState().commandId == kCmdWindowActivate && Given(2);
    const int pane = withPane ? Int(2, 0) : 0;
    const char* name = Text(0);
    const FileId previous = FileCurrent();
    if (name != nullptr) {
        const char* transcript = ResTextById(kTextTranscriptTitle);
        if (transcript != nullptr && TmbcsCompareNoCase(name, transcript) == 0) return kErrWindowTranscript;
    }
    if (ErrCode err = hooks.windowActivate(name, name != nullptr ? -1 : previous)) return err;
    if (!withPane) return kErrOk;
    const WindowDisplayState* state = ViewWindowState(ViewActiveSheetWindow());
    const int panes = state != nullptr ? state->paneCount : 0;
    if (pane < 0 || pane >= panes) {
        hooks.windowActivate(nullptr, previous);
        return kErrFontNotSet;   // 9324, the invalid argument message
    }
    PaneActivate(pane);
    return kErrOk;
}

}  // namespace

void AppWindowCommandsInstall() {
    CmdBodySet(kCmdAppLaunch, AppLaunchCommand);
    CmdBodySet(kCmdAppLaunchListed, AppLaunchCommand);
    CmdBodySet(kCmdAppMoveSize, AppMoveSizeCommand);
    CmdBodySet(kCmdWindowMoveSize, WindowMoveSizeCommand);
    CmdBodySet(kCmdAppState, AppStateCommand);
    CmdBodySet(kCmdWindowState, WindowStateCommand);
    CmdBodySet(kCmdWindowActivate, WindowActivateCommand);
    CmdBodySet(kCmdWindowChoose, WindowActivateCommand);
}

}  // namespace macrocmds
