// The chart menu's host services: each takes a menu choice (or a range, a
// value, a text) from the chart menu, a macro or an add-in, turns it into
// a property code, a slot, a group index or a value, and calls the chart
// model's setters. Choices, axes, series and text groups are checked
// against the tables they index: add-ins and macros pass what they like,
// and a choice outside its table is refused (kErrNumberOutOfRange) with
// the chart and the cells unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "core/errcode.h"
#include "platform/types.h"

// Enters the services into the host service table.
void ChartMenuServicesInstall();

// Runs service n with its argument words as the table would; 0 for a
// number that is not a chart menu service.
uint32_t ChartMenuService(int n, const uint16_t* words);

// Text n (0-15) of the current chart for editing: its literal, or a
// backslash and the address of its cell when it takes its text from one.
ErrCode ChartTextCopyOut(int n, std::string* out);
// The same into a caller's buffer, written no further than its memory
// reaches.
ErrCode ChartTextCopy(int n, FARADDR buffer);

// The output type word of the picture export (1: the graph picture file).
uint16_t& ChartOutputType();

// Checks a picture file name with a default extension: 9419 when the file
// exists and can be read, 2 when it exists but cannot, 0 when it does not
// (nothing is made on disk: the file appears when the picture is written),
// else the name's error.
ErrCode ChartExportTargetCheck(const char* name, const char* defaultExt);
// The same with the extension of the output type; a name that is no file
// name gives 0; a result other than 0 and 2 resets the output type to 0.
ErrCode ChartExportTargetCheckTyped(const char* name);
// The default extensions of the two output types.
const char* ChartPictureExtension(int type);
