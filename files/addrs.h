// Cell addresses read from worksheet files, in the program-wide sheet
// numbering.
//
// While the worksheet reader loads a file, references follow its load mode
// (a combine moves them by the combine offsets). Otherwise an address is
// taken as it stands, except while files are combined into a target file
// through the paste path: then the sheets of the file read land on the
// target's sheets, counted from its first sheet.
#pragma once

#include <cstdint>

#include "core/files/openfiles.h"
#include "base/addr.h"

// The file that combined files go into; -1 (the start) when none is.
void FileCombineTargetSet(FileId target);
FileId FileCombineTarget();

// Translates an address read from a file. flags are the reader's mode
// bits; no mode changes the translation yet. With a combine target open,
// the address's sheet index within the file holding it is counted from the
// target's first sheet. The address comes back unchanged with no target
// (or one that is not open), for the no-address value, for a sheet that no
// open file holds, and when the translated sheet would lie past the
// target's last sheet (a combine makes no sheets).
CellAddr FileAddrTranslate(uint16_t flags, CellAddr address);
