// The names a worksheet file carries into the model and back: range names
// (current family types 9 and 10, the older family's name records), sheet
// names and tab colours (type 27, tags 14000 and 14001). A name's range is
// written relative to the saved area, so a file keeps its sheets counted
// from its first one.
//
// Hidden names (a range the file keeps for itself) and external names (a
// reference kept as text) are type-10 records; they go into the model as
// names no list shows, and come back from it with the next save.
#pragma once

#include <cstdint>
#include <vector>

#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "files/records/current.h"
#include "files/records/older.h"

// Tags of the type-27 records of sheet names and tab colours.
constexpr uint16_t kExtTagSheetName = 14000;
constexpr uint16_t kExtTagTabColour = 14001;

// Type 9 in open mode: defines the name (kind 0) or declares it undefined
// (kind nonzero) in the file being read, with its memo when the record has
// one. The record's fields were checked by the dispatcher. 0, 9218, or 9287
// for a name text the model refuses.
ErrCode WsNameRecordApply(WsLoad& load, const uint8_t* data, uint16_t length);
// Type 10 in open mode: a hidden name (kind 0) of the range, or an
// external name (kind nonzero) of the text from byte 18, in the file being
// read. The dispatcher checked the corners and that the text ends inside
// the record. 0, 9218, or 9236 for a name the model refuses.
ErrCode WsHiddenNameRecordApply(WsLoad& load, const uint8_t* data, uint16_t length);
// Tags 14000 and 14001: in open mode to the model, in find and values
// modes a sheet's name to the load's sheet-name receiver. 0, 9218, or 9287
// for a record cut short or of a sheet the file does not have; a sheet name
// the model refuses is left out.
ErrCode WsSheetExtRecordApply(WsLoad& load, const uint8_t* data, uint16_t length);

// The range names of the saved file, in name order: type 9 for defined
// names and undefined ones that carry a memo, type 10 for hidden and
// external names. A name longer than the record's 15 bytes, or whose range
// leaves the saved sheets, is left out and sets the save's warning.
ErrCode WsNameRecordsWrite(WsStreamWriter& out, WsSave& save);
// Tag 14000 and 14001 records for every saved sheet with a name or colour.
ErrCode WsSheetExtRecordsWrite(WsStreamWriter& out, const WsSave& save);

// The older family: names read from a file of one sheet go to file n
// (their corners on `sheet`); a save takes the names of file n whose
// ranges lie on `sheet`, and answers false when it left one out (a name
// too long for the family, or a range on another sheet).
ErrCode OlderNamesApply(FileId n, int sheet, const std::vector<OlderName>& names);
bool OlderNamesCollect(FileId n, int sheet, std::vector<OlderName>* out);
