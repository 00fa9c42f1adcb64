// Range pictures: a range or a chart recorded, through the print job with
// the picture destination, as a graphics journal inside the data of a
// picture chunk, and such data played back into a metafile picture, a
// bitmap or a packed bitmap. Pasted metafiles and bitmaps become picture
// objects of the drawing layer.
//
// The picture data (what chunk 0x2800 holds) begin with a 20-byte header,
// little-endian: u16 width and u16 height in device pixels of the reference
// device, four i16 frame offsets (left, top, right, bottom), i16 the sheet
// (-1 none), u16 flags (bit 0 a multi-cell range), u32 the largest picture
// record, then the journal's records. Data may come from another process's
// clipboard, so playback checks every record against the end of the data
// and against the argument count of its opcode; a bad record ends playback
// with 9546 and what was drawn before it stays.
#pragma once

#include <cstdint>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"
#include "platform/gdi/metafile.h"
#include "platform/types.h"

constexpr ErrCode kErrPictureCopy = 9546;
constexpr ErrCode kErrPicturePaste = 9547;

constexpr uint32_t kPictureHeaderBytes = 20;
namespace PictureHeader {
constexpr uint32_t kWidth = 0;
constexpr uint32_t kHeight = 2;
constexpr uint32_t kFrame = 4;
constexpr uint32_t kSheet = 12;
constexpr uint32_t kFlags = 14;
constexpr uint32_t kLargest = 16;
}  // namespace PictureHeader

// Limits of a recorded range and of what a picture may be played into.
constexpr int kPictureMaxRows = 4000;
constexpr int kPictureMaxWidth = 5760;
constexpr int kPictureBitmapMaxWidth = 5761;
constexpr int kPictureBitmapMaxHeight = 8161;
constexpr int kPictureMetafileMax = 32766;
// A bitmap has at most this many pixels each way: a taller picture is drawn
// whole at the scale that fits (positions on the device stay words).
constexpr int kPictureBitmapMaxPixels = 32000;

// Tool codes of the drawing layer's picture objects.
constexpr int kPictureToolMetafile = 117;
constexpr int kPictureToolBitmap = 118;
constexpr int kPictureToolDib = 119;

// What a render handler gets back: a metafile picture (a global block
// holding METAFILEPICT's eight bytes), a bitmap or a packed bitmap. In
// bitmap mode `dc` is the device context played into.
struct PictureRenderBlock {
    HGLOBAL metafilePict = 0;
    HMETAFILE metafile = 0;
    HBITMAP bitmap = 0;
    HGLOBAL dib = 0;
    HDC dc = 0;
    // Bitmap mode: the pixels of dc the whole picture is scaled onto (0:
    // one pixel a unit).
    int16_t dcWidth = 0, dcHeight = 0;
    int16_t width = 0, height = 0;   // of the picture played, in pixels
};

// The decoded header.
struct PictureInfo {
    uint16_t width = 0, height = 0;
    int16_t frame[4] = {};
    int16_t sheet = -1;
    uint16_t flags = 0;
    uint32_t largest = 0;
};
// 9546 when the data are shorter than the header.
ErrCode PictureInfoRead(const uint8_t* data, uint32_t size, PictureInfo* info);

// chunk 0x2800: records the range (or with chartFlag the chart of the
// object id on the sheet) into *out, header first: 0 or 9546. Chunk
// 0x3000 with the chart flag writes the chart's definition through the
// format companion writer (the charts' hook; 9546 without it).
ErrCode PictureChunkWrite(uint16_t chunkId, const RangeRecord& range, std::vector<uint8_t>* out, int chartFlag,
                          int objectId, int sheet);

// Plays recorded picture data into a new metafile (into render->dc when it
// is set: bitmap mode) and gives the render block a metafile picture:
// 0, 9218 when the work block cannot be had, 9546 for a picture that is
// empty, too large, or whose records are damaged (what was drawn stays).
ErrCode PicturePlayMetafile(const uint8_t* data, uint32_t size, PictureRenderBlock* render);
// Format 2 (CF_BITMAP) gives a bitmap, any other a packed bitmap: 0 or 9546.
ErrCode PicturePlayBitmap(const uint8_t* data, uint32_t size, PictureRenderBlock* render, int format);

// What a paste of a picture gets: the clipboard data (METAFILEPICT's eight
// bytes with the metafile, a bitmap handle, or a packed bitmap's bytes),
// the paste target, and the object made.
struct PicturePasteBlock {
    RangeRecord target{};
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    HBITMAP bitmap = 0;
    int object = 0;           // an existing object that gets the picture
    int objectMade = 0;       // the number of the object made
    int16_t width = 0, height = 0;   // picture size in pixels
};
ErrCode PictureAcceptMetafile(PicturePasteBlock* paste);
ErrCode PictureAcceptBitmap(PicturePasteBlock* paste, int format);

// The pixel size of a metafile picture by its mapping mode (150 by 150 for
// modes that give none), and a copy of its metafile; 0 when it cannot be
// copied.
HMETAFILE MetafileSizeToPixels(const uint8_t pict[8], int16_t* width, int16_t* height);
// A bitmap (format 2) or a packed-bitmap block copied from the paste's
// data; 0 when it cannot be copied.
uint16_t BitmapCopyMake(const PicturePasteBlock& paste, int format, bool keep);

// The drawing layer's side: a picture object over the paste target (or the
// existing object named) with the tool code and the picture (a metafile,
// bitmap or packed-bitmap handle, now the object's). Nonzero on success:
// the object's number.
struct PictureObjectHooks {
    int (*create)(int toolCode, uint16_t picture, int16_t width, int16_t height, const RangeRecord& target,
                  int object) = nullptr;
};
void PictureObjectHooksSet(const PictureObjectHooks& hooks);
const PictureObjectHooks& PictureObjectHooksGet();
int PictureObjectCreate(int toolCode, uint16_t picture, const PicturePasteBlock& paste);

// The face names of op 97 as playback maps them ("HLV" "SWISS", "TMS"
// "DUTCH", "SYMB" "XSYM"); other names stay.
const char* PictureFaceMap(const char* face);

// The picture size of a range as it is recorded (the columns' pixel span
// and the rows' print height, each + 1, the height at most what the header
// holds); 9546 for a range wider than 5760.
ErrCode PictureRangeSize(const RangeRecord& range, uint16_t* width, uint16_t* height);
