// The graphics of a file in its companion: per graphic a 183 record (its
// placement part and file name), its display block (192), its colours
// (194, not in the sheet and classic kinds outside the stream), and one 191
// record per element: the elements kept with it, then its picture cut into
// chunks of at most 2,000 bytes. A picture is kept as the bytes it came
// in, in a global memory block the graphic shows.
//
// The 38-byte placement part: the name (16 bytes), the placement range (8,
// sheets relative), the graphic's type (u16), its flag byte, a zero byte,
// the two scale words, the fill remembered without a frame (u16), the
// picture's size in bytes (u32).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "files/companion/companion.h"
#include "files/companion/cellcodes.h"
#include "files/companion/drawnstate.h"
#include "display/objects/objects.h"
#include "files/companion/layerrecs.h"
#include "files/companion/records.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "platform/kernel/memory.h"
#include "print/fmtfile.h"
#include "print/graphics.h"

namespace {

using fmtcells::Damaged;
using fmtcells::Get16;
using fmtcells::Get32;
using fmtcells::Put16;
using fmtcells::Put32;
using fmtcells::WriteRecord;

namespace At {
constexpr int kName = 0;
constexpr int kRange = 16;
constexpr int kType = 24;
constexpr int kFlags = 26;
constexpr int kScaleX = 28;
constexpr int kScaleY = 30;
constexpr int kColour = 32;
constexpr int kPictureSize = 34;
constexpr int kPlacement = 38;
constexpr int kPath = 38;
constexpr int kRecord = 104;
}  // namespace At

constexpr int kNameAttempts = 1024;
constexpr int kDisplayBytes = kFmtGraphicDisplayBytes;
constexpr int kColourBytes = 2 * kFmtGraphicColourWords;
// Elements: kind and size words; a chunk's data follows its 52-byte head,
// of which a record holds all but the first 14 bytes (30 for kind 5).
constexpr uint16_t kElementChunk = 8;
constexpr uint16_t kElementWide = 5;
constexpr int kChunkHead = 52;
constexpr int kUnwritten = 14;
constexpr int kUnwrittenWide = 30;
constexpr int kChunkBytes = 2000;
// The 14-byte BITMAP structure a bitmap outside a container begins with.
constexpr int kBitmapBytes = 14;
constexpr int kBitmapHeight = 4;
constexpr int kBitmapWidthBytes = 6;
constexpr int kBitmapPlanes = 8;

bool IsPicture(int type) { return type >= 5 && type <= 7; }
constexpr int kPictureMetafile = 5;

// The graphic whose records are being read, and its picture so far.
struct GraphicRead {
    FmtGraphic* graphic = nullptr;
    uint32_t size = 0;
    std::vector<uint8_t> picture;
};
GraphicRead g_read;
// The graphics this body made over a range: their frames are made after it.
std::vector<FmtGraphic*> g_overRange;

int MinimumElement(uint16_t kind) {
    switch (kind) {
    case 2: return 66;
    case 5: return 70;
    case 7: return 67;
    default: return kChunkHead;
    }
}

// The directory part of the worksheet's path (with its last separator).
size_t DirectoryLength(const char* path) {
    size_t n = 0;
    for (size_t i = 0; path[i] != 0; ++i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') n = i + 1;
    return n;
}

bool Relative(const char* path) {
    return path[0] != '\\' && path[0] != '/' && std::strchr(path, ':') == nullptr;
}

// A picture whose last chunk has arrived: a bitmap outside a container is
// the BITMAP structure and its bits, which must lie inside the chunks.
bool PictureFits(int type, const std::vector<uint8_t>& p) {
    if (type == kPictureMetafile || FmtIo().container || FmtIo().stream) return true;
    if (p.size() < static_cast<size_t>(kBitmapBytes)) return false;
    const uint64_t widthBytes = Get16(p.data() + kBitmapWidthBytes);
    const uint64_t height = Get16(p.data() + kBitmapHeight);
    const uint64_t planes = p[kBitmapPlanes];
    return kBitmapBytes + widthBytes * height * planes <= p.size();
}

// The collected picture becomes what the graphic shows; false when memory
// is exhausted.
bool PictureMake(FmtGraphic* g, const std::vector<uint8_t>& p) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(p.size()));
    if (h == 0) return false;
    void* at = GlobalLock(h);
    if (at == nullptr) {
        GlobalFree(h);
        return false;
    }
    std::memcpy(at, p.data(), p.size());
    GlobalUnlock(h);
    FmtObjectPayloadFree(g->valueType, g->handle);
    g->handle = h;
    g->valueType = FmtValueType::kGlobal;
    return true;
}

// The text a kind-7 element holds from its byte 66 on, in the file's
// character set outside the current form: brought into the program's set
// (reading) or out of it (writing); the element grows or shrinks with it
// and its size word follows.
constexpr uint16_t kElementText = 7;
constexpr size_t kElementTextAt = 66 - kUnwritten;

std::vector<uint8_t> ElementTextConverted(const std::vector<uint8_t>& body, bool toFile) {
    if (body.size() <= kElementTextAt || Get16(body.data()) != kElementText) return body;
    std::string text(reinterpret_cast<const char*>(body.data() + kElementTextAt), body.size() - kElementTextAt);
    text = text.substr(0, text.find('\0'));
    std::vector<char> out(2 * text.size() + 2, 0);
    const uint16_t limit = static_cast<uint16_t>(std::min<size_t>(out.size(), 0xFFFF - 64));
    if (toFile) TmbcsToSet(kTmbcsSetWindows, text.c_str(), out.data(), limit);
    else TmbcsFromSet(kTmbcsSetWindows, text.c_str(), out.data(), limit);
    std::vector<uint8_t> converted(body.begin(), body.begin() + static_cast<long>(kElementTextAt));
    const size_t n = std::strlen(out.data());
    converted.insert(converted.end(), out.data(), out.data() + n);
    converted.push_back(0);
    const size_t size = converted.size() + kUnwritten;
    if (size > 0xFFFF) return body;
    converted[2] = static_cast<uint8_t>(size);
    converted[3] = static_cast<uint8_t>(size >> 8);
    return converted;
}

int ReadChunk(const std::vector<uint8_t>& body, int size) {
    GraphicRead& r = g_read;
    const int chunk = size - kChunkHead;
    if (r.size == 0 || r.picture.size() >= r.size) return Damaged();
    if (static_cast<uint64_t>(r.picture.size()) + static_cast<uint64_t>(chunk) > r.size) return Damaged();
    const uint8_t* data = body.data() + (kChunkHead - kUnwritten);
    r.picture.insert(r.picture.end(), data, data + chunk);
    if (r.picture.size() < r.size) return 0;
    if (!PictureFits(r.graphic->kind, r.picture)) return Damaged();
    const bool made = PictureMake(r.graphic, r.picture);
    r.picture = std::vector<uint8_t>();
    return made ? 0 : Damaged();
}

// A candidate name: the base, then the base cut to make room for ".n".
void Candidate(const char* base, int i, char out[kFmtGraphicNameBytes]) {
    std::memset(out, 0, kFmtGraphicNameBytes);
    std::string suffix = i == 0 ? std::string() : "." + std::to_string(i);
    const size_t room = kFmtGraphicNameBytes - 1 - std::min<size_t>(suffix.size(), kFmtGraphicNameBytes - 1);
    const size_t keep = std::min(std::strlen(base), room);
    std::memcpy(out, base, keep);
    std::memcpy(out + keep, suffix.data(), std::min<size_t>(suffix.size(), kFmtGraphicNameBytes - 1 - keep));
}

void WriteChunks(const FmtGraphic* g) {
    if (!IsPicture(g->kind) || g->handle == 0) return;
    if (g->valueType != FmtValueType::kGlobal && g->valueType != FmtValueType::kGlobalLocked) return;
    const DWORD size = GlobalSize(g->handle);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(g->handle));
    if (bytes == nullptr) return;
    uint8_t style[kChunkHead - kUnwritten - 4] = {};
    FmtStyleInit(style);
    for (DWORD at = 0; at < size; at += kChunkBytes) {
        const DWORD n = std::min<DWORD>(kChunkBytes, size - at);
        std::vector<uint8_t> body(4 + sizeof style + n);
        body[0] = static_cast<uint8_t>(kElementChunk);
        body[2] = static_cast<uint8_t>(n + kChunkHead);
        body[3] = static_cast<uint8_t>((n + kChunkHead) >> 8);
        std::memcpy(body.data() + 4, style, sizeof style);
        std::memcpy(body.data() + 4 + sizeof style, bytes + at, n);
        WriteRecord(191, body);
    }
    GlobalUnlock(g->handle);
}

uint32_t PictureSize(const FmtGraphic* g) {
    if (!IsPicture(g->kind) || g->handle == 0) return 0;
    if (g->valueType != FmtValueType::kGlobal && g->valueType != FmtValueType::kGlobalLocked) return 0;
    return GlobalSize(g->handle);
}

RangeRect PlacementRange(FmtGraphic* g) {
    const FmtGraphicHooks& hooks = FmtGraphicHooksGet();
    RangeRect* r = hooks.range != nullptr ? hooks.range(g) : nullptr;
    if (r != nullptr && !RangeRectIsNone(*r)) return *r;
    // Outside a container a frame goes as the cells it covers: drawn
    // objects are kept only inside one.
    if (g->object != nullptr && !FmtIo().container && !FmtIo().stream) return DrawObjectCellRange(g->object);
    return RangeRect{};
}

}  // namespace

namespace fmtdrawn {

void GraphicsBegin(bool replace) {
    g_read = GraphicRead{};
    g_overRange.clear();
    if (!replace) return;
    FmtLayerRecord* layer = FmtLayerOfFile(FmtIo().file);
    if (layer == nullptr) return;
    std::vector<FmtGraphic*> gone;
    for (FmtGraphicLink* l = layer->graphics.next; l != &layer->graphics && l != nullptr; l = l->next) {
        auto* g = reinterpret_cast<FmtGraphic*>(l);
        if (g->object == nullptr) gone.push_back(g);
    }
    for (FmtGraphic* g : gone) FmtGraphicRemove(g, 3);
}

int GraphicsEnd(int answer) {
    g_read = GraphicRead{};
    const FmtGraphicHooks& hooks = FmtGraphicHooksGet();
    if (answer == 0 && hooks.frameFromRange != nullptr) {
        for (FmtGraphic* g : g_overRange) hooks.frameFromRange(g);
    }
    g_overRange.clear();
    return answer;
}

void GraphicClose() { g_read = GraphicRead{}; }

int ReadGraphicBody(int length, int sheet, FmtGraphic** out) {
    *out = nullptr;
    GraphicClose();
    if (length < 0) return Damaged();
    std::vector<uint8_t> body(static_cast<size_t>(std::max(length, At::kRecord)), 0);
    if (length > 0 && FmtFileRead(body.data(), length) != length) return Damaged();
    if (length > At::kRecord) return 0;   // passed over
    if (length < At::kPlacement) return Damaged();
    char name[kFmtGraphicNameBytes] = {};
    std::memcpy(name, body.data() + At::kName, kFmtGraphicNameBytes - 1);
    RangeRect range = FmtRangeFromFile(FmtRangeOfBytes(body.data() + At::kRange));
    if (!RangeRectIsNone(range) && (range.startRow == 0xFFFF || range.startColumn > range.endColumn)) range = RangeRect{};
    const int type = Get16(body.data() + At::kType);
    if (sheet < 0) sheet = !RangeRectIsNone(range) ? range.startSheet : FmtIo().first;
    FmtSheetSelect(sheet);
    if (FmtCurrentSheet() != sheet) return Damaged();
    FmtGraphic* g = nullptr;
    // Alike names become NAME, NAME.1, NAME.2 ...
    for (int i = 0; i < kNameAttempts && g == nullptr; ++i) {
        char candidate[kFmtGraphicNameBytes];
        Candidate(name, i, candidate);
        g = FmtGraphicNew(candidate, 1);
        if (g == nullptr && FmtGraphicError() != 1) return Damaged();
    }
    if (g == nullptr) return Damaged();
    g->kind = static_cast<uint8_t>(type);
    g->flags = body[At::kFlags];
    g->scaleX = Get16(body.data() + At::kScaleX);
    g->scaleY = Get16(body.data() + At::kScaleY);
    g->companionColour = Get16(body.data() + At::kColour);
    char path[kFmtGraphicPathBytes] = {};
    std::memcpy(path, body.data() + At::kPath, kFmtGraphicPathBytes - 1);
    std::memset(g->path, 0, sizeof g->path);
    // A picture or metafile beside the worksheet names its file alone.
    const char* worksheet = FileGetPath(FmtIo().file);
    const size_t dir = DirectoryLength(worksheet);
    if ((type == 2 || type == 4) && path[0] != 0 && Relative(path) && dir > 0 &&
        dir + std::strlen(path) < sizeof g->path) {
        std::memcpy(g->path, worksheet, dir);
        std::memcpy(g->path + dir, path, std::strlen(path));
    } else {
        std::memcpy(g->path, path, sizeof path);
    }
    const FmtGraphicHooks& hooks = FmtGraphicHooksGet();
    if (!RangeRectIsNone(range)) {
        if (RangeRect* kept = hooks.range != nullptr ? hooks.range(g) : nullptr) *kept = range;
        g_overRange.push_back(g);
    }
    g_read.graphic = g;
    g_read.size = IsPicture(type) ? Get32(body.data() + At::kPictureSize) : 0;
    *out = g;
    return 0;
}

}  // namespace fmtdrawn

int FmtReadGraphic(int length, int) {
    FmtGraphic* g = nullptr;
    return fmtdrawn::ReadGraphicBody(length, -1, &g);
}

int FmtReadGraphicPart(int length, int type) {
    if (length < 0) return Damaged();
    std::vector<uint8_t> body(static_cast<size_t>(length));
    if (length > 0 && FmtFileRead(body.data(), length) != length) return Damaged();
    FmtGraphic* g = g_read.graphic;
    switch (type) {
    case 191: {
        if (length < 4 || g == nullptr) return Damaged();
        const uint16_t kind = Get16(body.data());
        const int size = Get16(body.data() + 2);
        const int unwritten = kind == kElementWide ? kUnwrittenWide : kUnwritten;
        if (length != size - unwritten || size < MinimumElement(kind)) return Damaged();
        if (kind == kElementChunk) return ReadChunk(body, size);
        if (FmtIo().version != kFmtVersionCurrent) body = ElementTextConverted(body, false);
        return FmtGraphicElementAdd(g, body.data(), static_cast<uint32_t>(body.size())) == kErrOk ? 0 : Damaged();
    }
    case 192:
        if (g != nullptr && length == kDisplayBytes) std::memcpy(g->display, body.data(), kDisplayBytes);
        return 0;
    case 193:
        return length == 0 ? 0 : Damaged();
    case 194:
        if (g != nullptr && length == kColourBytes)
            for (int i = 0; i < kFmtGraphicColourWords; ++i) g->colours[i] = Get16(body.data() + 2 * i);
        return 0;
    default:
        return 0;
    }
}

void FmtWriteGraphicRecords(void* graphic) {
    auto* g = static_cast<FmtGraphic*>(graphic);
    if (g == nullptr) return;
    std::vector<uint8_t> body(At::kRecord, 0);
    std::memcpy(body.data() + At::kName, g->name, kFmtGraphicNameBytes - 1);
    FmtRangeBytes(FmtRangeToFile(PlacementRange(g)), body.data() + At::kRange);
    body[At::kType] = g->kind;
    body[At::kFlags] = g->flags;
    body[At::kScaleX] = static_cast<uint8_t>(g->scaleX);
    body[At::kScaleX + 1] = static_cast<uint8_t>(g->scaleX >> 8);
    body[At::kScaleY] = static_cast<uint8_t>(g->scaleY);
    body[At::kScaleY + 1] = static_cast<uint8_t>(g->scaleY >> 8);
    body[At::kColour] = static_cast<uint8_t>(g->companionColour);
    body[At::kColour + 1] = static_cast<uint8_t>(g->companionColour >> 8);
    const uint32_t picture = PictureSize(g);
    for (int i = 0; i < 4; ++i) body[static_cast<size_t>(At::kPictureSize + i)] = static_cast<uint8_t>(picture >> (8 * i));
    // A file in the worksheet's own folder is named alone.
    const char* path = g->path;
    const char* worksheet = FileGetPath(FmtIo().file);
    const size_t dir = DirectoryLength(worksheet);
    if (dir > 0 && std::strncmp(path, worksheet, dir) == 0 && DirectoryLength(path) == dir) path += dir;
    std::memcpy(body.data() + At::kPath, path, std::min<size_t>(std::strlen(path), kFmtGraphicPathBytes - 1));
    WriteRecord(183, body);

    WriteRecord(192, std::vector<uint8_t>(g->display, g->display + kDisplayBytes));
    if (FmtIo().kind == kFmtKindCurrent || FmtIo().stream) {
        std::vector<uint8_t> colours;
        for (uint16_t c : g->colours) Put16(&colours, c);
        WriteRecord(194, colours);
    }
    for (const uint8_t* e = FmtGraphicElementFirst(g); e != nullptr; e = FmtGraphicElementNext(e)) {
        uint32_t n = 0;
        const uint8_t* bytes = FmtGraphicElementBytes(e, &n);
        std::vector<uint8_t> body(bytes, bytes + n);
        if (FmtIo().kind != kFmtKindCurrent && !FmtIo().stream) body = ElementTextConverted(body, true);
        WriteRecord(191, body);
    }
    WriteChunks(g);
}

int FmtWriteGraphics(int, int) {
    FmtLayerRecord* layer = FmtLayerOfFile(FmtIo().file);
    if (layer == nullptr || FmtIo().stream) return 0;
    for (FmtGraphicLink* l = layer->graphics.next; l != &layer->graphics && l != nullptr; l = l->next) {
        auto* g = reinterpret_cast<FmtGraphic*>(l);
        // Inside a container a frame's graphic follows its drawn object.
        if (g->object != nullptr && FmtIo().container) continue;
        FmtWriteGraphicRecords(g);
    }
    return 0;
}
