// The two tables that bind each companion record type from 128 to 209 to
// its reader and its writer. A row applies when its group mask shares a
// bit with the groups asked for. A direct row moves a setting's bytes as
// they are (the one-byte settings of mask 0xFFFE converted between the
// file's and the program's character set outside a container); any other
// row names a routine. Reader and writer rows carry the same types with
// the same groups.
#pragma once

#include <cstdint>

using FmtRecordFn = int (*)(int length, int type);

constexpr uint16_t kFmtGroupSettings = 0xFFFE;   // read for every group set except exactly 1

struct FmtReadRow {
    uint16_t mask = 0;
    FmtRecordFn reader = nullptr;
    uint8_t* (*direct)() = nullptr;   // the target of a direct row
    int bytes = 0;                     // its size
};
struct FmtWriteRow {
    uint16_t mask = 0;
    FmtRecordFn writer = nullptr;      // called with (0, type)
    uint8_t* (*direct)() = nullptr;
    int bytes = 0;
};

// Null for a type without a row.
const FmtReadRow* FmtReadRowOf(int type);
const FmtWriteRow* FmtWriteRowOf(int type);
int FmtReadDirect(const FmtReadRow& row, int length);
void FmtWriteDirect(const FmtWriteRow& row, int type);
