// The criteria control of the dialogs that state record criteria by
// pointing: a list that shows the conditions of a criteria object, one line
// a condition, and three companion combo boxes (field, operator, value)
// that show and edit the current one. The finished criteria goes to the
// current query when the dialog is accepted.
#pragma once

#include <cstdint>

#include "dialogs/object/object.h"

struct CritGrid;

// The control's slot in the dialog class table.
constexpr uint16_t kSlotCriteria = 74;

// Messages the control answers besides the list's.
constexpr uint16_t kCriteriaMsgIsCurrent = 2133;   // is the grid shown the library's current one
constexpr uint16_t kCriteriaMsgHasCriteria = 2134; // does the query have criteria
constexpr uint16_t kCriteriaMsgRefresh = 2135;     // companions from the current condition
constexpr uint16_t kCriteriaMsgStore = 2136;       // w2 0: companions into it; 1: it changed; 2: reset
constexpr uint16_t kCriteriaMsgRelease = 2141;

// Option bits of the control's flag word.
constexpr uint32_t kCriteriaOpensQuery = 2;
constexpr uint32_t kCriteriaBindOnly = 4;
constexpr uint32_t kCriteriaSelectionOption = 8;

// Link words: the field, operator and value companions.
enum : uint16_t { kCriteriaFieldCombo = 0, kCriteriaOperatorCombo = 1, kCriteriaValueCombo = 2 };

int16_t CriteriaControlProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
// Plugs the control into its slot.
void CriteriaControlInstall();
// The criteria the control's dialog was last accepted with (the caller's
// to free with the criteria library), null when none.
CritGrid* CriteriaControlTakeAccepted();
