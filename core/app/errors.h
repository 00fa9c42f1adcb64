// Error reporting: a stack of up to 24 error codes and one current error
// (code, optional text, help id), shown together in an error box.
//
// A code on the stack is the marker 65036 ("see the current error"), a
// string id of the resource library (below 4500 or above 7000) or a message
// number of the active dialog (4500 to 7000). The 25th code and later are
// dropped.
//
// The box and the parts it asks (macro error handling, the active dialog,
// the add-in manager, the resource library's strings) are reached through
// ErrHooks, which the subsystems that own them install; without a hook the
// plain message box and built-in answers are used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"
#include "platform/types.h"

constexpr uint16_t kErrMarker = 65036;
constexpr int kErrStackDepth = 24;
constexpr uint16_t kErrDefaultHelp = 7990;
constexpr uint16_t kErrBoxDialog = 258;
constexpr uint16_t kErrConfirmDialog = 259;
constexpr uint16_t kErrStrInvalidOp = 177;   // "Ugyldig operasjon"

struct ErrStack {
    uint16_t codes[kErrStackDepth];
    uint16_t count;
};
extern ErrStack g_errStack;

struct ErrCurrent {
    uint16_t code = 0;
    char* text = nullptr;     // a block of its own, or null
    uint16_t helpId = kErrDefaultHelp;
};
extern ErrCurrent g_errCurrent;
extern uint16_t ErrHasHelp;
extern bool ErrMacroHandled;

struct ErrHooks {
    // A string of the resource library (LoadString), in the Windows set; the
    // length copied, 0 when there is none.
    int (*loadString)(uint16_t id, char* buffer, int size) = nullptr;
    // A macro is running and its error handling takes the error: true.
    bool (*macroTakesError)(const char* text) = nullptr;
    // The macro error log takes the text: true.
    bool (*macroLogText)(const char* text) = nullptr;
    // The active dialog's text and help topic for a message number.
    bool (*dialogText)(uint16_t number, char* buffer, int size) = nullptr;
    uint16_t (*dialogHelp)(uint16_t number) = nullptr;
    // The add-in that owns a code answers its help topic (0: none).
    uint16_t (*addinHelp)(uint16_t code) = nullptr;
    // The owner of the box: the first modal dialog that is still a window,
    // else the frame.
    HWND (*owner)() = nullptr;
    // Show dialog 258 (or 259 with OK and Cancel) with the text and help
    // line; the button, or -1 when the dialog cannot be created.
    int (*showDialog)(uint16_t dialog, HWND owner, const char* text, bool hasHelp) = nullptr;
    // The plain message box; the button.
    int (*messageBox)(HWND owner, const char* text, const char* caption, UINT style) = nullptr;
    // Before and after the box: end capture and pending display states /
    // restore them; the active dialog gets toolkit message 2118.
    void (*beforeBox)() = nullptr;
    void (*afterBox)() = nullptr;
    void (*notifyDialog)() = nullptr;
    // The toolkit's pending-quit flag.
    bool (*quitPending)() = nullptr;
};
void ErrSetHooks(const ErrHooks& hooks);
const ErrHooks& ErrGetHooks();

// Codes are taken as int so that the negative codes of the file layer and
// the add-ins (-1, -18, -27, -30 ...) can be passed as they are.
void ErrReport(int code);
int ErrReportSvc(int code);                 // returns 1
const char* ErrSetCurrent(int code, char* text);
void ErrClear();
int ErrReportText(int code, const char* text, uint16_t length);
int ErrReportWithHelp(int code, const char* text, uint16_t length, uint16_t helpId);
int ErrReportPush(int code, const char* text, uint16_t length);
int ErrShowBox();
int ErrShowMessage(ResTextId id);
uint16_t ErrHelpId();
uint16_t ErrHelpOfCode(int code);

// The boxes of the fatal start-up path: the text of code (at most 80
// characters; its number when there is no text) or a literal text, with the
// stop icon, no owner and the caption (none when null). The caller then runs
// the shut-down ladder and ends the process.
void ErrFatalBox(ErrCode code, const char* caption);
void ErrFatalBoxText(const char* caption, const char* text);

// The message text of the top entry (internal set); used by the box.
std::string ErrMessageText();
// Whether the top entry shows the help line.
bool ErrTopHasHelp();

// The error box (dialog 258; the help line 102 is emptied when hasHelp is
// false) or the confirmation box (259, OK and Cancel) of the resource
// library resLib, laid out for the text (internal set) and run modal over
// owner. Answers 1 for 258, the button for 259, and -1 when the dialog
// cannot be created (the caller then falls back to the plain box). F1
// help: the box answers kErrHelpQuery with the help id.
int ErrDialogShow(HINSTANCE resLib, uint16_t dialog, HWND owner, const char* text, bool hasHelp);
constexpr UINT kErrHelpQuery = 2164;
// The lines of text at most maxWidth pixels wide in the font selected into
// hdc: lines break at blanks, and a word too wide on its own is split after
// its last character that fits. Line ends in the text are kept.
std::vector<std::string> ErrWrapLines(HDC hdc, const std::string& text, int maxWidth);
