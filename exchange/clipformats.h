// The clipboard format registry: the one place that knows which formats a
// copy offers and which a paste takes. Each format is a record on one of
// two lists, the offer list (kind 0) and the accept list (kind 1), kept in
// descending priority behind a head that stands for the program's native
// format. Copy walks the offer list, delayed rendering finds a format's
// render handler here, paste asks the accept list for the best format on
// the clipboard. The user can move formats to the front with the
// [Clipboard] keys CopyPriority and PastePriority; the priorities
// themselves stay, so a format registered later still goes by its number.
#pragma once

#include <cstdint>
#include <string>

#include "base/addr.h"
#include "core/errcode.h"
#include "platform/types.h"

constexpr uint16_t kClipKindOffer = 0;
constexpr uint16_t kClipKindAccept = 1;

// Record flags.
constexpr uint16_t kClipFlagDelayed = 0x0001;      // offered with a null handle, rendered on request
constexpr uint16_t kClipFlagPrivateId = 0x0002;    // registration takes a private chunk id
constexpr uint16_t kClipFlagObjects = 0x0004;      // applies to charts and drawn objects
constexpr uint16_t kClipFlagNotForLinks = 0x0008;  // left out of the Links dialog's list

// What a render handler of the offer list gets: the source range, the
// native block when there is one (its bytes and size) and, after it
// returned 0, the block it made for the clipboard.
struct ClipRenderContext {
    RangeRecord source{};
    const uint8_t* native = nullptr;
    uint32_t nativeSize = 0;
    HGLOBAL result = 0;
};

// What an accept handler gets: the target, the clipboard data and its
// size, and what it made of them: kind 1 a native block (in block), any
// other kind the data were placed by the handler itself.
struct ClipAcceptContext {
    RangeRecord target{};
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    HANDLE bitmap = 0;     // CF_BITMAP: the handle itself, no data
    uint16_t parts = 0;
    bool selectionGiven = false;
    bool foreign = true;   // the data come from another program
    int resultKind = 2;
    HGLOBAL block = 0;
};

struct ClipFormatRecord {
    ClipFormatRecord* next = nullptr;
    uint16_t* chunkIds = nullptr;   // zero-terminated, null when none
    const char* name = nullptr;     // Windows character set
    uint16_t priority = 0;
    uint16_t formatId = 0;
    uint16_t displayTextId = 0;     // 0: show the name
    uint16_t kind = 0;
    uint16_t registerByName = 0;
    uint16_t flags = 0;
    uint16_t usesChunks = 1;        // 1: chunkIds tells which chunks the format needs
    ErrCode (*render)(ClipRenderContext& context, UINT format) = nullptr;
    ErrCode (*accept)(ClipAcceptContext& context) = nullptr;
};

// With null: the start-up registration of the native and link formats.
// Otherwise links the record into its list by priority. 9478 when the
// name cannot be registered, its id is already on the list, or no private
// id is free.
ErrCode ClipFormatRegister(ClipFormatRecord* record);
// 9548 when the record is not on its list (a head unlinks nothing).
ErrCode ClipFormatUnregister(ClipFormatRecord* record);
ClipFormatRecord* ClipFormatListHead(uint16_t kind);
// The first record of the list (the head included) with the id.
ClipFormatRecord* ClipFormatFind(uint16_t formatId, uint16_t kind);
// The id of a format by its name or display text, in any letter case
// (null: the text format). 9548 when none matches.
ErrCode ClipFormatByName(const char* name, uint16_t* formatId, uint16_t kind);
// The name of the last record of the kind with the id; *name is left when
// none has it.
void ClipFormatName(uint16_t formatId, const char** name, uint16_t kind);
// The shown name of a record: its display text, else its name.
std::string ClipFormatShownName(const ClipFormatRecord* record);
// Bitmap, metafile picture, DIB and the chart format (a name, when given,
// is looked up on the accept list first).
bool ClipIsPictureFormat(const char* name, uint16_t formatId);
// Moves the records named by [Clipboard] CopyPriority and PastePriority to
// the front of their lists, in the order named.
void ClipPriorityLoad();
// The ids registered at start: the native format, the link text, the
// OLE formats "OwnerLink", "ObjectLink" and "Native".
uint16_t ClipFmtNative();
uint16_t ClipFmtLinkText();
uint16_t ClipFmtOwnerLink();
uint16_t ClipFmtObjectLink();
uint16_t ClipFmtOleNative();
// The private chunk ids: (bit + 1) x 0x800 from a 16-bit mask.
uint16_t ClipPrivateIdAlloc();
void ClipPrivateIdFree(uint16_t id);
// Both lists back to their heads alone, the ids forgotten.
void ClipFormatsReset();
