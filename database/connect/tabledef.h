// New outside tables: field definitions come from a six-column definition
// range (name, type name, width, two driver texts, a further text), from an
// existing outside table, or from a sample range whose first row names the
// fields and whose second row shows a value of each. The same six columns
// are what listing a table's fields writes, so a listed definition can be
// edited and created anew. Every text of a definition is handed to the
// driver as data; none becomes part of a statement.
#pragma once

#include <cstdint>
#include <string>

#include "base/addr.h"
#include "core/errcode.h"
#include "model/cells/cellheap.h"

constexpr ErrCode kErrDefNoDatabase = 9363;
constexpr ErrCode kErrDefCannotCreate = 9366;
constexpr ErrCode kErrDefBadRow = 9365;
constexpr ErrCode kErrDefBadSetting = 9265;
constexpr ErrCode kErrDefFewRows = 9496;
constexpr ErrCode kErrDefNoType = 9509;
constexpr ErrCode kErrDefExternalSource = 9484;

ErrCode TableCreateState(const char* rangeName, const char* creationText);
void TableCreateStateDrop();
// The output setting of the table-creation command: the last cell of a
// sheet means that definitions are collected, not written.
void TableCreateOutputSet(const RangeRecord& r);
ErrCode TableDefinitionsRead(const RangeRecord& source, FarAddr sourceNode = 0);
ErrCode TableCreate();
ErrCode TableFieldsToRange(const RangeRecord& r);
ErrCode DatabaseTablesToRange(const RangeRecord& r);
ErrCode TableDrop();
ErrCode DatabaseCommandSend(const char* text);
ErrCode TableReferenceCheck(FarAddr node);
