// The names of drawn objects and the macro lines the drawing layer records.
// A name is a word for the object's subtype and its number ("Rektangel 3")
// unless the object carries a name of its own; the same names go into the
// selection indicator, the search by name and the recorded macro lines.
// The small formatter and parser work on the program's multi-byte text, so
// a name typed back in a macro is parsed the way it was written.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "display/objects/objects.h"

constexpr int kDrawNameBytes = 40;

// Keyword texts of the recorded lines.
namespace DrawMacroWord {
constexpr int kOpenEmbedded = 3728;
constexpr int kSelect = 3797;
constexpr int kSelectMore = 3798;
constexpr int kDeselect = 3799;
constexpr int kChartFrame = 3844;
constexpr int kPlaceObject = 3950;
}  // namespace DrawMacroWord

// Kind words (the "%c" argument of a selection line).
constexpr int kDrawKindWordChart = 7446;
constexpr int kDrawKindWordOther = 7447;
constexpr int kDrawKindWordAddin = 7448;

// The word of a subtype (empty when it has none), from the formatting
// module's texts.
const char* DrawSubtypeWord(int subtype);
// The object's display name in a process-wide 40-byte buffer, overwritten
// by each call; null gives the word of subtype 0 (a selection of several).
const char* DrawObjDisplayName(const DrawObject* obj);
int DrawObjKindWord(const DrawObject* obj);

// "%s" a text, "%u" a 16-bit number, "%c" a letter from 0-25; directives
// in either case; the output (out of size bytes) always ends with a zero.
// Answers the length written.
int DrawNameFormat(char* out, int size, const char* format, ...);
// Walks text and format together: 0 when both end together, 1 otherwise.
// "%c" stores 0-25 into an int*, "%u" a number (never 0) into an int*,
// "%s" is not parsed.
int DrawNameParse(const char* text, const char* format, ...);

// After a selection change by the mouse or select-all: records the lines
// of the selection (mode bits 14 double click, 15 extending click).
int LayerRecordSelection(const DrawObject* obj, uint16_t mode);
// An object the line, shape, button or text tools made.
int LayerRecordCreated(const DrawObject* obj);
int LayerRecordAddinItem(const DrawObject* obj, const char* item);
int LayerRecordChartFrame(const RangeRecord& range);
int LayerRecordPlaced(const RangeRecord& range, const char* name);
int LayerRecordOpenEmbedded();
