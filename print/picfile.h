// Graph picture files (PIC), as the chart export writes them, played
// through the current drawing device: the same picture appears on the
// screen, in the preview, on the printer and in recorded pictures.
//
// The file is read through one 4,096-byte buffer at a position counted in
// nibbles, since a command may start on a half byte: an index header at 0
// (01 02 01 00, a u16 count, the pictures' offsets), then at the first
// offset a picture header (44 00 00 00 00, width and height as big-endian
// words) and the commands, each a 4-bit opcode and its operands
// (big-endian words, bytes). One file is open at a time.
#pragma once

#include <cstdint>

// 0 drawn (a bad command or an early end keeps what was drawn), -3 when
// the file cannot be opened, its buffer not had, or it is no picture file.
int PicFilePlay(const char* fileName, int targetWidth, int targetHeight);

// 0, 1 when the file cannot be opened, -1 when the buffer cannot be had.
int PicFileOpen(const char* fileName);
// 0 when the file opens (it is closed again), else 1.
int PicFileTryOpen(const char* fileName);
void PicFileClose();

// The number of index entries (the first 30 offsets are kept), 1 for an
// empty file, 0 for a wrong header.
int PicIndexRead();
// The n-th picture offset of the index (0 past the kept ones).
uint16_t PicIndexOffset(int n);
// 0, or 1 for a wrong picture header; the picture's size is kept.
int PicHeaderRead(uint32_t offset);
int PicWidth();
int PicHeight();
// 0 at the end command, -1 on a bad opcode or an early end.
int PicCommandsPlay();

// 0-15, or -1 at the end of the file.
int PicNibble();
// 0-255 (two nibbles, across buffer refills), or -1.
int PicByte();
// A big-endian 16-bit value, or -1 at the end.
int PicWord();
// Whole bytes from the current position (a half byte is skipped first);
// the count read.
int PicRead(uint8_t* buffer, int n);
// Moves to a byte offset (mode 0 from the start, 1 from here, 2 from the
// end); the new offset, or -1.
long PicSeek(long offset, int mode);
