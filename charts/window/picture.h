// Saving a chart's picture: the display list is played onto a recording
// device that keeps what would be drawn (filled and outlined polygons,
// texts, in picture pixels with their colours), and the recording is
// written as a file. The name's extension picks the kind: .png and .svg
// are written through cairo for the programs of this desktop, anything
// else is the graph picture file (PIC) the picture player of the printing
// side reads.
//
// PIC: an index {01 02 01 00, u16 count, u16 offsets} (little-endian), then
// at the first offset the picture header {44 00 00 00 00, width, height}
// and a stream of commands of a 4-bit opcode and big-endian operands,
// y up: 0 move, 2 line, 3 closed filled figures, 8 text, 11 colour, 12 text
// size, 6 the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"
#include "platform/types.h"

struct ChartPicturePrim {
    enum Kind : uint8_t { kPolygon, kPolyline, kText } kind = kPolygon;
    std::vector<POINT> points;     // picture pixels, y down
    int fillColour = -1;           // palette index; -1: not filled
    int lineColour = -1;           // -1: no outline
    std::string text;              // the program's character set
    int height = 0;                // text height in pixels
    int angle = 0;                 // tenths of a degree, anticlockwise
    int align = 0;                 // TA_ flags of the platform
};

struct ChartPictureRecording {
    int width = 0, height = 0;
    std::vector<ChartPicturePrim> prims;
};

// Plays a list (its head's far address) onto the recording device over a
// picture of width x height pixels. 9218 when memory ran out.
ErrCode ChartPictureRecord(FARADDR list, int width, int height, ChartPictureRecording* out);

enum class ChartPictureKind { kPic, kPng, kSvg };
// The kind a host file name asks for by its extension (case ignored).
ChartPictureKind ChartPictureKindOf(const std::string& hostPath);

// Writes a recording to a host file; 9237 when it cannot be written.
ErrCode ChartPictureWrite(const ChartPictureRecording& rec, const std::string& hostPath, ChartPictureKind kind);

// Saves the chart window's picture under a file name of the program
// (resolved with the default extension of the output type): the file is
// made only here. 9334 when the window has no finished picture.
ErrCode ChartPictureSave(const char* name);
