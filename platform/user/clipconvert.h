// The clipboard's data in the forms the Linux desktop trades: text in
// UTF-8 or Latin-1 with "\n" line ends (the program keeps code page 1252
// with "\r\n"), and pictures as PNG (the program keeps device-independent
// bitmaps). What comes from another program is bounded before it is
// decoded: a picture larger than the limits below, or data that does not
// decode, gives nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace user {

// The most the clipboard takes from another program, and the widest and
// tallest picture.
constexpr size_t kDesktopDataMaxBytes = size_t{64} << 20;
constexpr int kDesktopPictureMaxSide = 16384;

// Code page 1252 with "\r\n" (as CF_TEXT keeps it) to UTF-8 or Latin-1 with
// "\n"; a character Latin-1 lacks becomes '?'.
std::string ClipTextToUtf8(const std::string& cp1252);
std::string ClipTextToLatin1(const std::string& cp1252);
// UTF-8 or Latin-1 to code page 1252 with "\r\n", up to a NUL; '?' stands
// for a character the code page lacks.
std::string ClipTextFromUtf8(const std::string& utf8);
std::string ClipTextFromLatin1(const std::string& latin1);

// A device-independent bitmap (header, colour table, bits) or a bitmap
// object as PNG; false when it holds no picture.
bool ClipDibToPng(const BYTE* dib, size_t size, std::string* png);
bool ClipBitmapToPng(HBITMAP bitmap, std::string* png);
// A PNG as a 24-bit device-independent bitmap (transparency laid over
// white); false when it does not decode or is beyond the limits.
bool ClipPngToDib(const std::string& png, std::string* dib);
// A BMP file (file header, then a device-independent bitmap whose bits may
// lie further on) as a packed device-independent bitmap; false when its
// header does not fit the file, it is beyond the limits or does not decode.
bool ClipBmpToDib(const std::string& bmp, std::string* dib);

}  // namespace user
