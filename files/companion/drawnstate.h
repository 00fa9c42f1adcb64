// What the graphic and drawn-object records share while one companion (or
// the clipboard's stream) is read: a chart object's graphic is read inline
// by the object's reader, and both readers start and end with the body.
#pragma once

#include <cstdint>

struct FmtGraphic;

namespace fmtdrawn {

// The body starts: the graphic being read is forgotten; with replace the
// file's graphics that no drawn object shows go (the companion's replace
// them).
void GraphicsBegin(bool replace);
// The body ended with this answer: graphics read over a range get their
// frames on the sheet; the answer, 1 when a picture came short of memory.
int GraphicsEnd(int answer);
// Reads a 183 body of length bytes; the graphic goes on the sheet
// (program-wide; -1: the sheet of its range, else the file's first). 0 and
// *out the graphic (null when the body is too long and was passed over),
// or the damaged answer.
int ReadGraphicBody(int length, int sheet, FmtGraphic** out);
// A record that is none of a graphic's came: its elements end.
void GraphicClose();

// The sheet's objects begin (stream mode, or a full read: what the sheets
// had goes first when replace is set).
void DrawnBegin(bool replace);
int DrawnEnd(int answer);

// The relative sheet a file's records give, program-wide; -1 when it lies
// past the worksheet's last sheet.
int SheetFromFile(int relative);

}  // namespace fmtdrawn
