// What the edit and range dialogs' actions share: the range a dialog names
// (its range field, or the selection when the field is left empty), the
// ranges of the selection one by one, and the find and replace glue that
// turns the find dialog's choices into the model's find commands.
#pragma once

#include <cstdint>
#include <string>

#include "base/addr.h"
#include "commands/glue/framemethod.h"
#include "commands/glue/triggers.h"
#include "core/errcode.h"

// Actions of this program's own edit dialogs beside the numbered ones:
// the name dialog's create and delete, the fill dialog's fill, and the
// document information page showing the current file's texts as it opens.
constexpr uint16_t kActionNameCreate = 1811;
constexpr uint16_t kActionNameDelete = 1812;
constexpr uint16_t kActionFill = 1813;
constexpr uint16_t kActionDocInfoShow = 1814;

// The find glue's answer for a search that found nothing more (not the
// model's error); any other failure answers the frame's "see the current
// error" (kFrameMethodErrorCurrent).
constexpr int32_t kFindAnswerNothing = -25;

// The text of control i, at most size bytes; empty when the trigger has no
// such control.
std::string RangeDlgText(TriggerControls& c, int i, size_t size = 513);
// The value of check box or radio button i; 0 when there is none.
int RangeDlgValue(TriggerControls& c, int i);

// A range text read in the cell pointer's sheet; an empty text is the
// selection's current range, or the cell pointer's cell.
ErrCode RangeDlgParse(const std::string& text, RangeRecord* out);
// Shows an operation's error in the error box, or its change on the screen;
// answers 0, as a dialog action that reports its own errors does.
int32_t RangeDlgShown(ErrCode e);
// A whole number typed into a field, from low to high: 9223 when the text is
// no whole number, 9251 below, 9250 above.
ErrCode RangeDlgWholeNumber(const std::string& text, int low, int high, int* out);

// Calls fn for every range of the selection (the cell pointer's cell when
// nothing is selected) until one answers an error, which is answered.
using RangeDlgEachFn = ErrCode (*)(const RangeRecord& range, void* arg);
ErrCode RangeDlgForEachSelected(RangeDlgEachFn fn, void* arg);

// Runs a find (or with replace, a replacement; all: every match) over the
// range text, labels and formulas as chosen (neither counts as both). An
// empty range text starts no new search: the last one goes on from its
// match. 0 found, kFindAnswerNothing when nothing more was found,
// kFrameMethodErrorCurrent for any other failure (the error is shown to
// the user and made current in both cases).
int32_t FindReplaceRun(const char* rangeText, const char* search, const char* replacement, bool labels,
                       bool formulas, bool replace, bool replaceAll);
// Forgets the last match shown once the search had found nothing more (a
// search that failed starts afresh anyway).
void FindStateClear();
