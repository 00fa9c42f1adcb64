// The records a companion holds for subsystems that do not read them yet
// (printer fonts, graphics with their pictures, drawn objects): their
// bodies as read, per open file in file order, so that a save writes them
// back unchanged. Nothing in them is ever followed: they are bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/files/openfiles.h"

// Which records of a held file a body belongs to.
enum class FmtHeldFamily : uint8_t { kPrinterFonts, kGraphics, kDrawings };

struct FmtHeldRecord {
    uint16_t type = 0;
    FmtHeldFamily family = FmtHeldFamily::kGraphics;
    int sheet = 0;   // program-wide, for drawn objects
    std::vector<uint8_t> body;
};

// A companion is about to be read into the file: what it holds for the
// groups asked for is dropped (the companion's records replace it).
void FmtHeldBegin(FileId file, uint16_t flags);
// The records held for a file, in order (null when none).
const std::vector<FmtHeldRecord>* FmtHeldRecords(FileId file);

// Offsets inside held bodies that the checks of a load read.
namespace FmtHeldAt {
// 183: the placement part's graphic kind (u16) and picture size in bytes
// (u32), the two fields the picture chunks that follow are checked against.
constexpr int kGraphicKind = 10;
constexpr int kPictureSize = 34;
constexpr int kPlacementBytes = 38;
constexpr int kGraphicBytes = 104;
// 191: element kind and size words; a chunk element's data follows its
// 52-byte head, of which the body holds all but the first 14 bytes.
constexpr int kElementKind = 0;
constexpr int kElementSize = 2;
constexpr int kChunkHead = 52;
constexpr int kElementUnwritten = 14;
constexpr int kElementUnwrittenWide = 30;   // element kind 5
// The 14-byte BITMAP structure at the start of a bitmap picture.
constexpr int kBitmapBytes = 14;
constexpr int kBitmapHeight = 4;
constexpr int kBitmapWidthBytes = 6;
constexpr int kBitmapPlanes = 8;
}  // namespace FmtHeldAt

constexpr uint16_t kFmtElementChunk = 8;
constexpr uint16_t kFmtElementWide = 5;
constexpr uint16_t kFmtGraphicMetafile = 5;
constexpr uint8_t kFmtDrawnChart = 5;
constexpr uint8_t kFmtDrawnText = 10;
constexpr int kFmtPrinterFontMax = 7;
