// The printer fonts a companion holds for the printing module, which does
// not read them yet: their bodies as read, per open file in file order, so
// that a save writes them back unchanged. Nothing in them is followed.
#pragma once

#include <cstdint>
#include <vector>

#include "core/files/openfiles.h"

struct FmtHeldRecord {
    uint16_t type = 0;
    std::vector<uint8_t> body;
};

// A companion is about to be read into the file: what it holds for the
// groups asked for is dropped (the companion's records replace it).
void FmtHeldBegin(FileId file, uint16_t flags);
// The records held for a file, in order (null when none).
const std::vector<FmtHeldRecord>* FmtHeldRecords(FileId file);

constexpr int kFmtPrinterFontMax = 7;
