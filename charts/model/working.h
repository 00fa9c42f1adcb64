// The working charts: each open file owns one chart record with the name
// key 1, kept as a far address in its open-file record, and the chart
// defaults every new chart starts from. This is the one owner of working
// charts; the frame glue only makes a file's view current around them.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"

// A new working chart for an open file: 486 zeroed bytes of pooled memory
// (owner tag 39), kind 1, the file's number, the defaults; it becomes the
// current chart and the file's working chart. 0, 9218 out of memory, 9304
// the file is not open.
ErrCode ChartWorkingNew(FileId file);
// The file's working chart (null when it has none or is not open).
uint8_t* ChartWorkingOf(FileId file);
// The chart defaults block; its first byte is the [config] AUTOMATIC_GRAPH
// switch.
constexpr uint32_t kChartDefaultsBytes = 64;
uint8_t* ChartDefaultsPtr();
