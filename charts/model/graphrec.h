// The graph settings of the older family's files: record 45 holds the
// working chart, record 46 a named chart (its 16-byte name, then the same
// body). A body is 439 bytes, 443 with the extension that carries the chart
// kinds the classic types cannot name; the writer always writes 443.
//
// The body keeps the ranges of the X series and of six data and label
// series as classic addresses on the file's one sheet, the classic type,
// grid, colours, formats, two manual axes, ten fixed-width texts and a few
// options. What a chart holds beyond that is left out of a save, which then
// warns with 9539.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"

constexpr uint32_t kGraphBodyBytes = 439;
constexpr uint32_t kGraphBodyExtBytes = 443;
constexpr uint32_t kGraphNameBytes = 16;
constexpr uint16_t kGraphRecCurrent = 45;
constexpr uint16_t kGraphRecNamed = 46;

// Converts a text between the program's set and the file's (direction 0
// reads, 1 writes); null copies.
using GraphTextFn = int (*)(const char* source, char* destination, size_t size, int direction);

// Reads a body of `length` bytes into a chart of file `file`, whose ranges
// lie on `sheet`; `framed` is the record's whole length (the name included)
// that tells whether the extension is there.
ErrCode GraphRecordRead(FileId file, int sheet, uint8_t* chart, const uint8_t* body, uint32_t length,
                        uint32_t framed, GraphTextFn convert);
// Record 45 into the file's working chart; record 46 into the named chart
// it names (made when new; a chart table with no room left skips it).
// 9287 for a body shorter than 439 bytes.
ErrCode GraphRecordReadCurrent(FileId file, int sheet, const uint8_t* data, uint32_t length, GraphTextFn convert);
ErrCode GraphRecordReadNamed(FileId file, int sheet, const uint8_t* data, uint32_t length, GraphTextFn convert);

// The 443-byte body of a chart saved from `sheet`; *lost set when the chart
// holds what the body cannot.
void GraphRecordWrite(FileId file, int sheet, const uint8_t* chart, GraphTextFn convert,
                      uint8_t body[kGraphBodyExtBytes], bool* lost);

using GraphRecordPutFn = ErrCode (*)(void* context, uint16_t type, const uint8_t* body, uint16_t length);
// Record 45 for the file's working chart (when it has one), then a record
// 46 for each of its named charts; *warning becomes 9539 when one lost
// something.
ErrCode GraphRecordsWrite(FileId file, int sheet, GraphTextFn convert, GraphRecordPutFn put, void* context,
                          uint16_t* warning);
