// The graphics journal in memory: each record is its opcode byte, its
// argument count as a little-endian word, then the argument bytes. The
// drawing device's journal table appends through the formatting module's
// journal slot; printing and metafile output read the records back. The
// page routines of the print engine answer as a job that runs and is
// never stopped until printing is built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"

// Appends one record; 9218 when memory is exhausted (the journal is then
// left as it was). An opcode that is no byte is not recorded.
ErrCode JournalMemWrite(int opcode, uint16_t bytes, const uint8_t* args);
const uint8_t* JournalBytes();
// The same memory as a plain byte stream, for drawn objects copied and
// pasted: bytes appended as they are, and read back from a read position
// that a rewind puts at the start. A read answers the count it could give.
ErrCode JournalMemAppend(const void* bytes, size_t n);
int JournalMemRead(void* buffer, int n);
void JournalMemRewind();
size_t JournalSize();
void JournalClear();

int JournalPageBegin(const int16_t* metrics);
int JournalPageNext();
int JournalPageEnd();
int JournalPagesBegun();
