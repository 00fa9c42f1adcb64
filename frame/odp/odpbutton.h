// Owner-drawn bitmap buttons: the small picture buttons of the control panel
// (and of the toolkit's drop-down and spin fields). A button is a superclass
// of "button" with BS_OWNERDRAW; it keeps one record with its faces,
// bitmaps built once at the button's own size from face lists (RCDATA of
// the resource library: entries of growing size, the largest that fits is
// centred on its background colour), and paints by copying a face.
//
// Kinds: a two-face button shows its pressed face while it is held; a split
// button is cut along its diagonal into an upper-left and a lower-right half
// that repeat while held (at once, after 300 ms, then every 100 ms); a
// four-face button is a toggle whose value swaps the face pairs. A click is
// reported to the owner with message kOdpNotify (a window by SendMessage, a
// toolkit object through the toolkit's slot); the focus goes back where the
// user was working, never staying on a button.
//
// The parent hands WM_DRAWITEM and WM_COMMAND of a button back to it
// (SendMessage to the button named in them): that is how it paints and
// reports itself.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "platform/win.h"

constexpr const char* kOdpButtonClass = "ZovODPButton";

// Flags of OdpButtonCreate.
constexpr uint32_t kOdpTwoFace = 0x0001;        // face by pressed state
constexpr uint32_t kOdpSplit = 0x0002;          // diagonal halves with auto-repeat
constexpr uint32_t kOdpNoToolkitFocus = 0x0004; // focus back to where it was, not to the owner
constexpr uint32_t kOdpOwnerWindow = 0x0008;    // owner is a window: notify by SendMessage
constexpr uint32_t kOdpFocusFrame = 0x0010;     // a frame round the focused button, in the parent
constexpr uint32_t kOdpFocusReturn = 0x0020;    // a click released outside gives the focus back
constexpr uint32_t kOdpFrame3d = 0x0040;        // faces get a raised or sunken frame
constexpr uint32_t kOdpToolkitOwned = 0x0080;   // owned by a toolkit object
constexpr uint32_t kOdpReportCommon = 0x0200;   // report kOdpCommonId instead of the control id

// The notification to the owner: wParam the control id (or kOdpCommonId)
// for a click, the pressed half (1 upper-left, 2 lower-right) for a split
// button; lParam the key code of that half (kOdpKeyUp/kOdpKeyDown), else 0.
constexpr UINT kOdpNotify = 2108;
constexpr uint16_t kOdpCommonId = 283;
constexpr uint16_t kOdpKeyUp = 0x1804;
constexpr uint16_t kOdpKeyDown = 0x1805;
// Answered messages: the value of a four-face toggle (into *(uint16_t*)lParam:
// 1 not checked, 0 checked; answers 1), set it (wParam), and the window that
// had the focus before the last click.
constexpr UINT kOdpGetValue = 2072;
constexpr UINT kOdpSetValue = 2139;
constexpr UINT kOdpFocusWindow = 2153;

constexpr UINT kOdpRepeatTimer = 10;

// The record of a button; the window's extra bytes behind those of "button"
// point at it.
struct OdpButtonRecord {
    void* owner = nullptr;      // a toolkit object, or the HWND when kOdpOwnerWindow
    uint32_t ownerObject = 0;   // the owning toolkit object's far address (kOdpToolkitOwned)
    HWND ownerWindow = 0;
    uint16_t faceCount = 0;     // 2 or 4
    HBITMAP faces[4] = {};      // 0 pressed, 1 released, 2-3 the second pair
    uint32_t flags = 0;
    uint16_t checked = 0;       // a toggle's state, or the pressed half of a split button
    uint8_t captured = 0;       // the mouse is captured for auto-repeat
    int16_t interval = 300;     // ms until the next repeat
    HWND focusReturn = 0;
    uint16_t split = 0;         // x + y of the diagonal: the button's width
    uint16_t disabledList = 0;
    HBITMAP disabledFace = 0;   // built on first use
    uint16_t enabled = 1;
    int width = 0;
    int height = 0;
    // A button set up from bitmaps rather than face lists keeps their ids,
    // so that its faces can be built again at a new size.
    uint16_t bitmaps[4] = {};
    uint16_t bitmapCount = 0;
};

// Registers the class once; the control panel does it with its own classes.
bool OdpButtonRegister(HINSTANCE instance);
// Sets a created button up: faceLists holds faceCount list ids (for a
// four-face button two lists give four faces only with kOdpFrame3d; else
// each list one face). With kOdpOwnerWindow the owner is a HWND given as
// ownerWindow. A face that cannot be built is reported (the error box) and
// answered; the button then shows no picture.
ErrCode OdpButtonCreate(HWND button, const uint16_t* faceLists, uint16_t faceCount, void* owner, HWND ownerWindow,
                        uint32_t flags, int width, int height, uint16_t disabledList);
// Sets up a button attached to a dialog field from plain bitmaps of the
// resource library, each centred on the button face: with kOdpFrame3d each
// bitmap gives a sunken and a raised face (count x 2 faces), else one face
// inside a window-frame line. A split button's three bitmaps are its upper
// half pressed, neither pressed and its lower half pressed. The faces are
// built again when the button's size changes. The owner is a window
// (kOdpOwnerWindow) or a toolkit object (OdpButtonSetToolkitOwner).
ErrCode OdpButtonAttach(HWND button, const uint16_t* bitmaps, uint16_t count, HWND ownerWindow, uint32_t flags,
                        int width, int height);
void OdpButtonSetOwner(HWND button, void* owner, HWND ownerWindow);
// The toolkit object (far address) a kOdpToolkitOwned button reports to.
void OdpButtonSetToolkitOwner(HWND button, uint32_t object);

// How a button reaches the dialog toolkit above it, installed by the
// program; with no slot a toolkit-owned button reports nothing.
struct OdpToolkitHooks {
    // A toolkit message to an object: the object's answer.
    int16_t (*send)(uint32_t object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) = nullptr;
};
void OdpToolkitHooksSet(const OdpToolkitHooks& hooks);
const OdpToolkitHooks& OdpToolkitHooksGet();
const OdpButtonRecord* OdpButtonGet(HWND button);

// A bitmap of width x height with the largest entry of the face list that
// fits, centred on the entry's background; 0 when none fits or the list is
// missing or damaged (*error says which, 0 for "none fits").
HBITMAP OdpFaceFromList(uint16_t listId, int width, int height, ErrCode* error);
// The half of a split button under a client point: 1 upper-left, 2
// lower-right, 0 on the diagonal.
uint16_t OdpButtonHalf(uint16_t split, int x, int y);
