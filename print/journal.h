// The graphics journal: a byte stream of drawing records. Each record is
// its opcode byte, its argument count as a little-endian word, then the
// argument bytes; a picture record (op 138) has a 32-bit little-endian
// length instead, then the picture's kind, its size as two words and the
// packed bitmap itself. The drawing device's journal table appends through
// the formatting module's journal slot; the range-picture service plays the
// records back into metafiles and bitmaps.
//
// The stream goes to memory while a picture is recorded or handled (the
// picture state is nonzero) and to a file otherwise: a file recording
// starts with the word 2002 and a begin-document record holding the page
// set-up, and is buffered 4,096 bytes at a time. Memory grows by whole
// kilobytes past what a write needs; when it cannot grow the picture state
// becomes 255 and every later write fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "platform/types.h"

// The picture state shared with the range-picture service.
enum : uint8_t {
    kPictureIdle = 0,        // the journal writes to a file
    kPictureHandling = 1,    // a chart chunk or a pasted picture is being handled
    kPictureRecording = 2,   // a range or chart is recorded into memory
    kPicturePlaying = 4,
    kPictureFailed = 255,    // memory ran out while recording
};
uint8_t PictureState();
void PictureStateSet(uint8_t state);

// Opcodes the journal itself knows of.
constexpr int kJournalFontDefinition = 97;
constexpr int kJournalBeginDocument = 122;
constexpr int kJournalEndDocument = 124;
constexpr int kJournalPicture = 138;
constexpr uint16_t kJournalFileWord = 2002;
constexpr int kJournalFileBuffer = 4096;
// A picture record of a file recording stays below this size.
constexpr uint32_t kJournalFilePictureMax = 65530;
// Picture kinds of op 138 and of the picture slot.
constexpr int kJournalKindMetafile = 5;
constexpr int kJournalKindDib = 6;

// Appends one record; 9218 when memory is exhausted (the journal is then
// left as it was). An opcode that is no byte is not recorded. Op 138 takes
// the picture's kind word and bytes and is written with its 32-bit length.
ErrCode JournalMemWrite(int opcode, uint16_t bytes, const uint8_t* args);
const uint8_t* JournalBytes();
// The same memory as a plain byte stream, for drawn objects copied and
// pasted: bytes appended as they are, and read back from a read position
// that a rewind puts at the start. A read answers the count it could give.
ErrCode JournalMemAppend(const void* bytes, size_t n);
int JournalMemRead(void* buffer, int n);
void JournalMemRewind();
size_t JournalSize();
size_t JournalCapacity();
void JournalClear();
// Replaces the routine memory grows with (realloc by default; null puts it
// back), so that a test can make memory run out.
using JournalReallocFn = void* (*)(void* block, size_t bytes);
void JournalReallocSet(JournalReallocFn fn);

// The file destination. JournalFileCreate answers 0 when the file cannot be
// made (the error flag is then set); the other calls answer 0 or 1 once the
// flag is set.
int JournalFileCreate(const char* path);
int JournalFileWrite(const void* bytes, size_t n);
int JournalFileFlush();
int JournalFileClose();
bool JournalFileError();
// Begins a file recording: the word 2002, then op 122 with the available
// width and height and the 79 bytes of the page set-up.
int JournalFileBegin(const char* path, int availWidth, int availHeight, const uint8_t setup[79]);
// Op 124; a file recording is flushed and closed.
int JournalEndDocument();

// Records a picture (kind 5 a metafile handle, played into a white bitmap
// the size of clip first; kind 6 a packed bitmap block) as op 138: 0, or -3
// when it cannot be recorded.
int JournalPictureRecord(int kind, HGLOBAL handle, const RECT* clip);
// The largest picture size recorded since the last clear.
uint32_t JournalLargestPicture();

// A white bitmap of the size given with a memory DC in the mapping mode:
// the bitmap, 0 when it cannot be had. PictureBitmapClose frees the DC
// and answers the bitmap, which is the caller's.
HBITMAP PictureBitmapOpen(int width, int height, int mappingMode, HDC* dc);
HBITMAP PictureBitmapClose(HDC dc);
// The bitmap as a packed bitmap of 24 bits a pixel in a new global block;
// 0 when memory is short.
HGLOBAL PictureBitmapPack(HBITMAP bitmap);

int JournalPageBegin(const int16_t* metrics);
int JournalPageNext();
int JournalPageEnd();
int JournalPagesBegun();
