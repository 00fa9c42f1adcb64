// Charts in the records of the current family and of the private clipboard
// data. A chart is a record 17 (its definition: the name key, the name and
// the record bytes a chart must have), a record 18 for each text it holds,
// and type-27 extension records for the rest, each opened by a 6-byte head
// {u16 tag, u8 name key, u8 0, u16 chart id} that names its chart:
//   10800  steps, placements, axis flags and the full chart type (107 bytes)
//   10801  one series entry (18 bytes)       10802  its legend text
//   10803  its label font (4 bytes)          10804  the text-font block (34)
//   10805  the style block (98; 92 in older files)
//   10806  keyed values (4 bytes each)       10807  keyed styles (8 each)
// Record 17 keeps the chart types the oldest readers know: a radar chart is
// written as a line chart, the second price chart as the first, and 10800
// gives the full type back.
//
// A record is checked whole before any of it is applied: a short
// definition, a text without its terminator, an extension record shorter
// than its data, a series index past 22 or a keyed list that ends inside an
// entry is a damaged file (9287) and changes nothing.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "files/stream/charset.h"

constexpr uint16_t kChartRecDefinition = 17;
constexpr uint16_t kChartRecText = 18;
constexpr uint16_t kChartRecExtension = 27;
constexpr uint32_t kChartDefinitionBytes = 178;
constexpr uint32_t kChartExtHeadBytes = 6;
constexpr uint32_t kChartTextRecordMax = 513;   // a text read, with its terminator

constexpr uint16_t kChartExtMain = 10800;
constexpr uint16_t kChartExtSeries = 10801;
constexpr uint16_t kChartExtLegend = 10802;
constexpr uint16_t kChartExtSeriesFont = 10803;
constexpr uint16_t kChartExtTextFonts = 10804;
constexpr uint16_t kChartExtStyles = 10805;
constexpr uint16_t kChartExtKeyedValues = 10806;
constexpr uint16_t kChartExtKeyedStyles = 10807;
constexpr uint32_t kChartExtMainBytes = 107;
constexpr uint32_t kChartExtSeriesBytes = 18;
constexpr uint32_t kChartExtStylesOlderBytes = 92;

// Receives each record: its type (17, 18 or 27) and body.
using ChartRecordWriter = ErrCode (*)(uint16_t type, void* context, uint16_t length, const uint8_t* body);

// Every chart of a file: its working chart, then its named charts, each as
// its record 17, its records 18 and its extension records. The writer's
// first nonzero answer ends the walk and is returned.
ErrCode ChartRecordsWrite(FileId file, void* context, ChartRecordWriter writer);
// The records of one chart (without name: a file's working chart).
ErrCode ChartRecordWrite(bool withName, const uint8_t* chart, void* context, ChartRecordWriter writer);

// Reading into file `file`; texts come in the set `set`. The definition
// makes its chart the one the texts and extension records after it fill.
ErrCode ChartRecordRead(FileId file, const WsFileCharSet& set, const uint8_t* body, uint32_t length);
ErrCode ChartTextRecordRead(FileId file, const WsFileCharSet& set, const uint8_t* body, uint32_t length);
// One extension record, its tag word first.
ErrCode ChartExtRecordRead(FileId file, const WsFileCharSet& set, const uint8_t* record, uint32_t length);
// The end of a file's load: nothing is left to link.
ErrCode ChartLoadFinish(FileId file);

// The working chart of an open file, made with the defaults when it has
// none yet (null when the file is not open or memory ran out); the current
// chart stays.
uint8_t* ChartWorkingEnsure(FileId file);
// A pooled copy of a text for a chart being read (owner tag 39, freed as
// any pooled string); null when memory ran out.
char* ChartPooledText(const char* text);
