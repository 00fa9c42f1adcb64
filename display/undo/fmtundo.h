// The formatting module's undo records: records of the program's undo log
// of one kind, whose payload is a tag byte and the tag's data. The module
// (print/) writes them before it changes the format layer; the display
// replays them here, newest first, when the user undoes a command.
//
// A byte record never names memory by its raw address alone. It names a
// place: the kind of block it lies in, the key that finds that block again
// (a file, a sheet) and the block's identity, with an offset into it. The
// replay finds the block afresh and writes only when it is still there,
// still the same block, and the bytes lie in fields that may be written
// (a layer record's plain fields, never its owned tables). So a file that
// closed, a sheet layer that went, or a block an undo already freed take no
// write. Blocks the module allocates for the layer are kept in a register of
// live blocks for the same reason.
//
// Tag layouts (offsets within the payload, tag at 0):
//   1  u8 sheet, u16 font number, i16 size, i16 line size, u8 family code,
//      u8 spare, char[33] face (43 bytes)
//   2  u8 place kind, u16 key, 8 bytes identity, u32 offset, then the bytes
//   5  u16 file, 8 bytes layer identity
//   8  u16 zoom request
//   9  8 bytes graphic
//   10 8 bytes block
//   14 8 bytes object header, 8 bytes object
//   16 u16 file, u16 view offset, u16 count, then the bytes
//   7, 11, 12, 15 nothing further
#pragma once

#include <cstdint>

#include "display/views/windowview.h"

constexpr uint16_t kUndoFmtLayer = 93;

namespace FmtUndoTag {
constexpr uint8_t kFont = 1;
constexpr uint8_t kBytes = 2;
constexpr uint8_t kLayer = 5;
constexpr uint8_t kNothing = 7;
constexpr uint8_t kZoom = 8;
constexpr uint8_t kGraphic = 9;
constexpr uint8_t kBlock = 10;
constexpr uint8_t kColours = 11;
constexpr uint8_t kBlockChain = 12;
constexpr uint8_t kObject = 14;
constexpr uint8_t kDrawRefresh = 15;
constexpr uint8_t kView = 16;
}  // namespace FmtUndoTag

constexpr uint16_t kFmtUndoFontBytes = 43;
// Tag 14: the tag, the list's header and the object, each a native pointer.
constexpr uint16_t kFmtUndoObjectBytes = 17;
constexpr uint16_t kFmtUndoFaceBytes = 33;
constexpr uint16_t kFmtUndoBytesHeader = 16;
constexpr uint16_t kFmtUndoViewHeader = 7;
// The release kind of a block freed while undo records: it is freed when
// the log lets go of it.
constexpr int16_t kUndoReleaseFmtBlock = -61;

// ---- suppression ----
// While set nothing is recorded: the layer's attach, the replay itself,
// start-up and shut-down. Nested settings count.
bool FmtUndoSuppressed();
void FmtUndoSuppress(bool on);

// The suppression as a bracket: while one lives the flag is set and the
// program's undo log records nothing either (it records again afterwards
// if it did before).
class FmtUndoSuppression {
public:
    FmtUndoSuppression();
    ~FmtUndoSuppression();
    FmtUndoSuppression(const FmtUndoSuppression&) = delete;
    FmtUndoSuppression& operator=(const FmtUndoSuppression&) = delete;

private:
    int16_t savedState_;
};

// ---- the register of live blocks ----
void FmtUndoBlockAdd(void* block, uint32_t size);
void FmtUndoBlockRemove(const void* block);
// The size of a live block (0 when it is not one).
uint32_t FmtUndoBlockSize(const void* block);

// ---- places ----
namespace FmtPlaceKind {
constexpr uint8_t kBlock = 1;        // a live block of the register
constexpr uint8_t kLayer = 2;        // plain fields of a file's layer record (key: file)
constexpr uint8_t kLayerFonts = 3;   // a file's font slot array (key: file)
constexpr uint8_t kSheetLayer = 4;   // a sheet's layer record (key: sheet)
constexpr uint8_t kSheetTable = 5;   // the program-wide table of sheet layer records
constexpr uint8_t kWorkingPage = 6;  // the program-wide working page layout
}  // namespace FmtPlaceKind

struct FmtUndoPlace {
    uint8_t kind = 0;
    uint16_t key = 0;
    const void* identity = nullptr;
    uint32_t offset = 0;
};
// The place of n bytes at address; false when they lie in no place that
// undo may write back into.
bool FmtUndoPlaceOf(const void* address, uint32_t n, FmtUndoPlace* out);
// The address of a place now, null when its block is gone, is another
// block, or the n bytes pass its writable fields.
uint8_t* FmtUndoPlaceFind(const FmtUndoPlace& place, uint32_t n);

// ---- window view fields ----
// View records exchange the view's fields by the offsets of its 362-byte
// form; only the option fields (frame style at 94 to the tab strips' end at
// 362) are recorded and written back.
constexpr uint16_t kViewRecordBytes = 362;
bool FmtViewFieldsRecordable(uint16_t offset, uint16_t count);
bool FmtViewBytesGet(const WindowView& view, uint16_t offset, uint16_t count, uint8_t* out);
bool FmtViewBytesPut(WindowView* view, uint16_t offset, uint16_t count, const uint8_t* bytes);
// The view of the worksheet window that shows a file; null when none does.
WindowView* FmtFileWindowView(int file);

// ---- replay ----
// What a replay calls in other areas; an empty entry skips that step.
struct FmtUndoReplayHooks {
    void (*fontRefresh)(int font) = nullptr;        // a numbered font came back
    void (*layerReset)() = nullptr;                 // the current layer changed
    void (*zoomApply)(uint16_t request) = nullptr;
    void (*coloursUpdate)() = nullptr;              // the display colours
    void (*blockChainFree)() = nullptr;             // the module's work blocks and the sheets' reset
    // A drawn object out of a live list: the header is one of a sheet's
    // lists when it is called.
    void (*objectRemove)(void* header, void* object) = nullptr;
    void (*drawRefresh)() = nullptr;                // the current sheet's drawn objects
};
void FmtUndoReplayHooksSet(const FmtUndoReplayHooks& hooks);
const FmtUndoReplayHooks& FmtUndoReplayHooksGet();

// Replays one record (suppressing recording meanwhile) and ends with no
// format-layer sheet selected; answers that selection's result.
int FmtUndoReplay(const uint8_t* record, uint16_t length);
// The undo log's apply routine of the kind.
void FmtUndoReplayEntry(void* payload, uint16_t size);
// Registers the apply routine and the release of freed blocks.
void FmtUndoReplayRegister();
