// Temporary: the few services of the layer link, the property setter and the
// companion readers that the classic record reader and the host services
// call before those pieces are joined here. Each is the least that keeps the
// callers right; the names say they are stand-ins so that they are replaced,
// not kept.
#pragma once

#include <cstdint>

#include "base/addr.h"

struct FmtLayerRecord;

// The layer busy flags: bit 0 around file operations, bit 6 while layer
// data are being read.
uint8_t& StandinLayerBusyFlags();
// The display's character cell in pixels (8 by 8 until the device metrics
// set it).
int& StandinCharCellWidth();
int& StandinCharCellHeight();
// The prompt-area refresh mark: 255 asks the module's prompt area to be
// drawn again.
uint8_t& StandinPromptRefreshMark();
// The keys still queued ahead by a repeated key push, and the flag that
// the program (not the user) queued the last keys.
uint16_t& StandinKeyTypeAheadCount();
uint8_t& StandinKeyProgramQueued();
// A range read from a file, made sane: a range with a corner outside the
// sheet is none; sheets are held to the file of the current format-layer
// sheet; corners are put in order.
void StandinRangeTidy(RangeRect* r);
// Texts of files written with the older character set, in place.
void StandinTextConvert(char* text, int bytes);
