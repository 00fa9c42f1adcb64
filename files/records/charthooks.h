// Charts travel in the records of both families, but the chart model sits
// above the file layer: it installs these slots at start-up and reads and
// writes its records through them. While a slot is empty the records an
// open brings are held and written back unchanged, as for any subsystem
// that has no home for them.
//
// Current family: record 17 (one chart), record 18 (one of its texts) and
// the type-27 records of tags 10800-10807 (the chart's further settings,
// the tag word first). Older family: the graph settings records 45 (the
// working chart) and 46 (a named chart).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "files/records/held.h"
#include "files/stream/charset.h"

constexpr uint16_t kExtTagChartFirst = 10800;
constexpr uint16_t kExtTagChartLast = 10807;
constexpr uint16_t kOldRecGraph = 45;
constexpr uint16_t kOldRecGraphNamed = 46;

// Hands one record to the file being written; its first nonzero answer
// ends the walk.
using ChartRecordPutFn = ErrCode (*)(void* context, uint16_t type, const uint8_t* body, uint16_t length);
// Converts a NUL-terminated text between the program's set and the older
// family's (direction 0 reads, 1 writes); nonzero when it fitted.
using ChartOlderTextFn = int (*)(const char* source, char* destination, size_t size, int direction);

struct ChartFileHooks {
    // A record 17 or 18 or a chart extension record of file n being opened.
    ErrCode (*read)(FileId n, const WsFileCharSet& set, uint16_t type, const uint8_t* data, uint16_t length) = nullptr;
    // Every chart record of file n, through put.
    ErrCode (*write)(FileId n, ChartRecordPutFn put, void* context) = nullptr;
    // A graph record of file n being opened onto sheet.
    ErrCode (*olderRead)(FileId n, int sheet, uint16_t type, const uint8_t* data, uint16_t length,
                         ChartOlderTextFn convert) = nullptr;
    // The graph records of file n saved from sheet; *warning becomes 9539
    // when a chart holds more than they keep.
    ErrCode (*olderWrite)(FileId n, int sheet, ChartOlderTextFn convert, ChartRecordPutFn put, void* context,
                          uint16_t* warning) = nullptr;
    // Whether a hidden range name is one of a chart's ranges: the older
    // family keeps those in the graph records, not as names.
    bool (*ownsName)(const char* text) = nullptr;
};
void ChartFileHooksSet(const ChartFileHooks& hooks);
const ChartFileHooks& ChartFileHooksGet();

// Whether a type-27 tag is a chart's.
inline bool ChartExtTag(uint16_t tag) { return tag >= kExtTagChartFirst && tag <= kExtTagChartLast; }

// The older family's open: a kept graph record goes to the charts when the
// slot is filled (*taken set); otherwise it stays held.
ErrCode ChartOlderRecordTake(FileId n, int sheet, const HeldRecord& r, ChartOlderTextFn convert, bool* taken);
// The older family's save: the graph records made from the file's charts
// (none while the slot is empty, when the held ones go back instead).
ErrCode ChartOlderRecords(FileId n, int sheet, ChartOlderTextFn convert, std::vector<HeldRecord>* out,
                          uint16_t* warning);
