// Texts of the formatting module that name a cell: a header or footer item
// written as '\' and a reference stands for what that cell shows.
#pragma once

// A text that starts with '\' followed by a reference of the current
// format-layer sheet's file: the text its first cell shows (a label's text,
// a number as formatted; empty for an empty cell or an error), without a
// leading '|'. Any other text, and one whose reference does not parse, is
// answered as given. The answer lives until the next call.
const char* CellRefTextResolve(const char* text);
