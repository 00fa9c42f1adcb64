// What the frame does for a dialog trigger of the file, window and
// new-file dialogs, and for a menu item, accelerator or palette icon that
// the frame's command bindings give an action number. The dialog toolkit
// hands over the trigger's controls in trigger order; a handler reads only
// the positions it knows, so a trigger with fewer controls is never read
// past its end.
//
// A dialog action answers its outcome (1 done, 2 failed and the dialog
// stays) or 0; a menu action answers 0 or an error the frame makes current.
// Actions whose subsystem is not built answer "cannot load" (9222).
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/errcode.h"

constexpr int32_t kTriggerDone = 1;
constexpr int32_t kTriggerFailed = 2;

// The controls of one trigger, as the toolkit's messages reach them.
class TriggerControls {
public:
    virtual ~TriggerControls() = default;
    virtual int Count() const = 0;
    // The text of control i; false when there is none.
    virtual bool GetText(int i, char* buffer, size_t size) = 0;
    virtual void SetText(int i, const char* text) = 0;
    // Check box and radio button state.
    virtual int GetValue(int i) = 0;
    virtual void SetValue(int i, int value) = 0;
    // A list's chosen index (-1 none), an item's text, a new item.
    virtual int ListIndex(int i) = 0;
    virtual bool ListText(int i, int index, char* buffer, size_t size) = 0;
    virtual void ListAdd(int i, const char* text) = 0;
    // Chooses an item of a list; a control that cannot choose ignores it.
    virtual void ListChoose(int, int) {}
    // The toolkit's object of control i (far), for what reaches a control
    // through its page's bindings; 0 when there is none.
    virtual uint32_t ControlObject(int) const { return 0; }
};

// The dialog actions of the file, window and new-file dialogs.
int32_t FrameDialogAction(uint16_t action, TriggerControls& controls);
// The dialog actions of the edit and range dialogs (insert, delete,
// widths, protection, names, find); 0 for an action they do not know.
int32_t FrameRangeDialogAction(uint16_t action, TriggerControls& controls);
// The dialog actions of the format, page-setup, preference and macro
// dialogs; kFrameActionUnknown for an action they do not know.
int32_t FrameFormatDialogAction(uint16_t action, TriggerControls& controls);
// The dialog actions of the data, analysis, clipboard and file pages;
// kFrameActionUnknown for an action they do not know.
int32_t FrameDataDialogAction(uint16_t action, TriggerControls& controls);
// The dialog actions of the preference pages (display preferences, user
// setup, page breaks); kFrameActionUnknown for an action they do not know.
int32_t FramePrefsDialogAction(uint16_t action, TriggerControls& controls);
// The dialog actions of the add-in pages; kFrameActionUnknown otherwise.
int32_t FrameAddinDialogAction(uint16_t action, TriggerControls& controls);
// The dialog actions of the new-file page; kFrameActionUnknown otherwise.
int32_t FrameNewFileDialogAction(uint16_t action, TriggerControls& controls);
// The dialog actions of the page set-up, print and printer set-up pages;
// kFrameActionUnknown otherwise.
int32_t FramePrintDialogAction(uint16_t action, TriggerControls& controls);
// A header or footer from its left, centre and right parts: the left, then
// a bar and the centre when the centre or the right is set, then a bar and
// the right when it is set.
std::string PrintPartsJoined(const std::string& left, const std::string& centre, const std::string& right);
// The menu and accelerator actions; menuId is the bound item. An action
// number the frame does not know answers kFrameActionUnknown.
constexpr int32_t kFrameActionUnknown = INT32_MIN;
int32_t FrameMenuAction(uint16_t action, uint16_t menuId);
// The program-state bits of the menu bindings that the frame's actions
// switch (the others are 0): the Makro items are checked or swapped by
// them, and Vis offers to unfreeze titles and end a split once there are.
enum : uint16_t {
    kMenuStateTitles = 0x0002,
    kMenuStateSplit = 0x0004,
    kMenuStateStep = 0x0008,
    kMenuStateTrace = 0x0010,
    kMenuStateTranscriptShown = 0x0020,
    kMenuStateNotRecording = 0x0040,
};
uint16_t FrameMenuStateBits(int16_t kind, uint16_t mask);
// The menu bindings' selection and object words of a window kind. In a
// worksheet the selection word is the selection list's flag word (several
// rows 1, columns 2, sheets 4 ..., protected 0x0100) and 0x0200 when the
// file has a second path; the object word has 0x0200 when the file is
// locked. The other kinds answer 0 until their subsystems give theirs.
void FrameMenuWords(int16_t kind, uint16_t* sel, uint16_t* obj);
// The custom zoom percentage for the View menu's Tilpasset item.
void FrameMenuZoomText(char* buffer, int size);
// The palette icons' actions; the screen is brought up to date after each.
int32_t FramePaletteAction(uint16_t action);

// New-file templates: a list entry is the template's title, 100 blanks and
// its file name (the blanks push the name out of sight).
std::string TemplateListEntry(const char* title, const char* path);
// The file name of an entry; empty when it holds no run of 100 blanks.
std::string TemplateNameOfEntry(const char* entry);

// A text typed over a list chosen in it: the first control's text is
// looked up among the items of the list bound to that control, the list's
// choice set there, and the second control shows the chosen item's second
// text (a range name's range). A text that is no item changes nothing.
// Answers 0: the page stays as it is.
int32_t ListChoiceFromText(TriggerControls& c);

// The style gallery's choice from its list's answer: the style number, or
// -1 when nothing is chosen or the answer lies outside the gallery.
int GalleryStyleOfListAnswer(int32_t answer, int styles);
