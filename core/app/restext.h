// Resource texts: message, prompt and keyword texts kept in .RI files and
// addressed by a 16-bit ResTextId (page = id / 256, index = id % 256).
//
// File layout (little-endian u16 words):
//   0 magic 44444, 2 version 1, 4 format 1, 6 page count n (>= 1),
//   8 n page sizes (0 = absent page), then the present pages in order,
//   then optionally the trailer 44446, 1 and a 1,024-byte code tree.
// A page starts with 256 u16 offsets (from the page start), one per text.
// Plain texts end with a zero byte. With a code tree the texts are
// compressed: each byte is inverted and read from its highest bit; bit 0
// takes a node's first child, bit 1 its second (node k's children are the
// words at 4k and 4k + 2); a child -m continues at node m, a child >= 0 is a
// leaf whose low byte is the next character; the character 0 ends the text.
//
// Every file keeps its own code tree. Lookups and decoding never read past
// a page: a page shorter than its offset table has no texts, an offset
// outside its page gives an empty text, and a compressed text that runs off
// its page ends there.
#pragma once

#include <cstdint>

#include "core/errcode.h"

struct ResTextFile;

// Load errors.
constexpr ErrCode kResErrNotFound = 4;
constexpr ErrCode kResErrShort = 8;
constexpr ErrCode kResErrMagic = 15;
constexpr ErrCode kResErrFormat = 16;
constexpr ErrCode kResErrNoPages = 17;
constexpr ErrCode kResErrMemory = 18;

constexpr ResTextId kResTextPending = 0xFFFE;   // -2: the pending one-shot text
constexpr uint16_t kResMagic = 44444;
constexpr uint16_t kResTrailer = 44446;

// The main file becomes the current table (a previous main file is freed).
ErrCode ResTextLoadMain(const char* name);
// Another file into a table of its own; the current table is untouched.
ErrCode ResTextLoadOther(const char* name, ResTextFile** out);
// Parse a file image already in memory (used by the loaders).
ErrCode ResTextParse(const uint8_t* data, uint32_t size, ResTextFile** out);
void ResTextFreeMain();
void ResTextFreeOther(ResTextFile* table);
ResTextFile* ResTextMain();

// Zero-terminated text of id (decoded for a compressed file); "" for an id on
// an absent page, beyond the page count or outside its page. Never null.
const char* ResTextById(ResTextId id);
const char* ResTextByIdIn(ResTextId id, ResTextFile* table);

// Copy the text of id into buffer (at most size - 1 bytes and a zero);
// returns the length copied. kResTextPending takes the pending text once;
// without one the buffer becomes empty and 1 is returned.
uint16_t ResTextCopy(ResTextId id, char* buffer, uint16_t size);
uint16_t ResTextCopyIn(ResTextId id, ResTextFile* table, char* buffer, uint16_t size);
// Whether the current table holds a non-empty text for id.
bool ResTextExists(ResTextId id);

ResTextId ResTextSetPending(const char* text);
