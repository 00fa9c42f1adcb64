// The small square buttons an edit field carries at its right end: the spin
// button, cut along its diagonal, whose upper-left half steps the value up
// and lower-right half down (at once, again after 300 ms while held, then
// every 100 ms), the drop-down button that opens and closes the field's
// list, and the select button of a range field. They are owner-drawn bitmap buttons of the program's own class, set
// up from the resource library's pictures at the field's height, children of
// the dialog; the focus goes back to the field after a click. A press is
// told to the field's window as message 2108 (the half and its key code for
// a spin button, the id 292 for the drop-down button, 283 for the select
// button).
#include "dialogs/controls/controls.h"
#include "frame/odp/odpbutton.h"
#include "platform/user/user.h"

namespace {

// The pictures of each kind: the spin button's halves (upper pressed,
// neither, lower pressed), and the drop-down button's arrow with a raised
// and a sunken frame.
constexpr uint16_t kSpinFaces[3] = {265, 267, 269};
constexpr uint16_t kDropFaces[2] = {292, 294};
// The select button: one picture in a raised or sunken frame, reported by
// its picture's id whatever the button's own.
constexpr uint16_t kSelectFace[1] = {283};

}  // namespace

HWND EditButtonCreate(HWND edit, uint16_t kind, uint16_t id) {
    HWND dialog = GetParent(edit);
    auto instance = static_cast<HINSTANCE>(GetWindowWord(dialog, GWW_HINSTANCE));
    if (dialog == 0 || !OdpButtonRegister(instance)) {
        return 0;
    }
    HWND button = CreateWindow(kOdpButtonClass, "", WS_CHILD | WS_CLIPSIBLINGS | BS_OWNERDRAW, 0, 0, 0, 0, dialog,
                               static_cast<HMENU>(id), instance, nullptr);
    if (button == 0) {
        return 0;
    }
    // Laid out later at the field's height: the faces are built then.
    ErrCode e = 0;
    if (kind == kEditButtonSpin) {
        e = OdpButtonAttach(button, kSpinFaces, 3, edit, kOdpSplit | kOdpOwnerWindow, 0, 0);
    } else if (kind == kEditButtonDrop) {
        e = OdpButtonAttach(button, kDropFaces, 2, edit, kOdpTwoFace | kOdpFrame3d | kOdpOwnerWindow, 0, 0);
    } else {
        e = OdpButtonAttach(button, kSelectFace, 1, edit,
                            kOdpTwoFace | kOdpFrame3d | kOdpReportCommon | kOdpOwnerWindow, 0, 0);
    }
    if (e != 0) {
        DestroyWindow(button);
        return 0;
    }
    return button;
}
