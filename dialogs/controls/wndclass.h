// The window classes the controls derive from the platform's controls. Each
// is registered when the first class procedure that uses it starts and taken
// away when the last one ends; the base procedure and the extra-bytes offset
// where the object pointer sits are what its window procedure needs.
#pragma once

#include <cstdint>

#include "dialogs/object/object.h"
#include "platform/user/user.h"

struct CtlWindowClass {
    const char* name;
    const char* base;
    uint16_t moreExtra;               // bytes added after the base's, the object pointer first
    WNDPROC proc;
    bool counted = false;             // shared by several class procedures: each start and end counts
    const char* alias = nullptr;      // a second name for the same class, or none
    WNDPROC baseProc = nullptr;
    uint16_t extra = 0;               // offset of the object pointer in the window's extra bytes
    int users = 0;
};

// The class's part of the start and end messages (the instance in w2):
// true when the message was one of them, with what the procedure answers.
bool CtlClassMessage(CtlWindowClass& c, uint16_t message, uint16_t instance, int16_t* result);

// Ties an object to its window in the open page: the page's dialog item of
// the object's id, kept in the object and the object kept in the window.
// 0 when the page has no such item.
HWND CtlBindWindow(const CtlWindowClass& c, DlgFar o);
// The object a window of the class belongs to.
DlgFar CtlObjectOf(const CtlWindowClass& c, HWND window);
// Hands a message the control does not take to the base procedure, by way of
// the object's hooks.
LRESULT CtlCallBase(const CtlWindowClass& c, DlgFar o, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Link word i of an object (0 when it has none).
uint16_t CtlLinkWord(DlgFar o, uint16_t i);
// Moves the toolkit's focus to `to` in its page; without a toolkit window
// the platform focus is all there is, and it moves alone.
void CtlMoveFocus(DlgFar to);
// A control's own step found no event: the page's once-per-step marks
// (a double click taken, a button pressed) are cleared, as the default
// step does, so that the next click counts again.
void CtlStepIdle(DlgFar o);
