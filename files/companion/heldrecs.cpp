// Printer fonts, graphics and drawn objects of a companion, held as bytes
// until their own readers exist. A load checks what it can of their frames
// (element sizes, picture chunks against the picture, the records a drawn
// object needs after it) so that a damaged companion is reported, not
// carried on; a save writes them back in the order read.
#include <map>
#include <vector>

#include "files/companion/cellcodes.h"
#include "files/companion/heldstore.h"
#include "files/companion/records.h"
#include "print/fmtfile.h"

namespace {

using fmtcells::Damaged;
using fmtcells::Get16;
using fmtcells::WriteRecord;

constexpr int kPrinterFontMaxBytes = 2 + 6 + 38;
constexpr uint16_t kWarningNotKept = 9539;

std::map<FileId, std::vector<FmtHeldRecord>> g_held;

// The graphic whose records are being read: its chunks are counted against
// the picture size its 183 record gave.
struct GraphicRead {
    bool open = false;
    FmtHeldFamily family = FmtHeldFamily::kGraphics;
    uint16_t kind = 0;
    uint64_t size = 0;
    uint64_t received = 0;
    uint8_t head[FmtHeldAt::kBitmapBytes] = {};
    int headBytes = 0;
};
struct HeldRead {
    GraphicRead graphic;
    int drawSheet = 0;
};
HeldRead g_read;

bool InFlags(uint16_t flags, uint16_t group) { return (flags & group) != 0; }

FmtHeldFamily FamilyOf(int type) {
    if (type == 182) return FmtHeldFamily::kPrinterFonts;
    if (type >= 183 && type <= 194) return FmtHeldFamily::kGraphics;
    return FmtHeldFamily::kDrawings;
}

void Hold(int type, FmtHeldFamily family, std::vector<uint8_t>&& body) {
    FmtHeldRecord r;
    r.type = static_cast<uint16_t>(type);
    r.family = family;
    r.sheet = family == FmtHeldFamily::kDrawings ? g_read.drawSheet : 0;
    r.body = std::move(body);
    g_held[FmtIo().file].push_back(std::move(r));
}

bool ReadBody(int length, std::vector<uint8_t>* body) {
    body->resize(static_cast<size_t>(length));
    return length == 0 || FmtFileRead(body->data(), length) == length;
}

int StartGraphic(std::vector<uint8_t>&& body, FmtHeldFamily family) {
    g_read.graphic = GraphicRead{};
    if (body.size() > static_cast<size_t>(FmtHeldAt::kGraphicBytes)) return 0;   // skipped
    GraphicRead& g = g_read.graphic;
    g.open = true;
    g.family = family;
    if (body.size() >= static_cast<size_t>(FmtHeldAt::kPlacementBytes)) {
        g.kind = Get16(body.data() + FmtHeldAt::kGraphicKind);
        g.size = fmtcells::Get32(body.data() + FmtHeldAt::kPictureSize);
    }
    Hold(183, family, std::move(body));
    return 0;
}

// A picture whose last chunk has arrived: a bitmap outside a container is
// the BITMAP structure and its bits, which must lie inside the chunks.
bool PictureFits(const GraphicRead& g) {
    if (g.kind == kFmtGraphicMetafile || FmtIo().container) return true;
    if (g.headBytes < FmtHeldAt::kBitmapBytes) return false;
    uint64_t widthBytes = Get16(g.head + FmtHeldAt::kBitmapWidthBytes);
    uint64_t height = Get16(g.head + FmtHeldAt::kBitmapHeight);
    uint64_t planes = g.head[FmtHeldAt::kBitmapPlanes];
    return FmtHeldAt::kBitmapBytes + widthBytes * height * planes <= g.received;
}

int ReadElement(std::vector<uint8_t>&& body) {
    if (body.size() < 4) return Damaged();
    int kind = Get16(body.data() + FmtHeldAt::kElementKind);
    int size = Get16(body.data() + FmtHeldAt::kElementSize);
    int unwritten = kind == kFmtElementWide ? FmtHeldAt::kElementUnwrittenWide : FmtHeldAt::kElementUnwritten;
    if (static_cast<int>(body.size()) != size - unwritten) return Damaged();
    GraphicRead& g = g_read.graphic;
    if (!g.open) return Damaged();
    if (kind == kFmtElementChunk) {
        int chunk = size - FmtHeldAt::kChunkHead;
        if (chunk < 0) return Damaged();
        const uint8_t* data = body.data() + (FmtHeldAt::kChunkHead - FmtHeldAt::kElementUnwritten);
        bool incomplete = g.received < g.size;
        g.received += static_cast<uint64_t>(chunk);
        if (g.received > g.size) return Damaged();
        for (int i = 0; i < chunk && g.headBytes < FmtHeldAt::kBitmapBytes; ++i) g.head[g.headBytes++] = data[i];
        if (incomplete && g.received == g.size && !PictureFits(g)) return Damaged();
    }
    Hold(191, g.family, std::move(body));
    return 0;
}

// The record a drawn object of kind 5 (its graphic) or 10 (its text) needs
// right after it, read here.
int ReadFollowing(int expected) {
    int type = FmtFileReadWord();
    int length = FmtFileReadWord();
    if (type != expected || length < 0) return Damaged();
    std::vector<uint8_t> body;
    if (!ReadBody(length, &body)) return Damaged();
    if (expected == 183) return StartGraphic(std::move(body), FmtHeldFamily::kDrawings);
    Hold(expected, FmtHeldFamily::kDrawings, std::move(body));
    return 0;
}

void WriteFamily(const std::vector<FmtHeldRecord>& records, FmtHeldFamily family, int sheet) {
    const FmtCompanionIo& io = FmtIo();
    for (const FmtHeldRecord& r : records) {
        if (r.family != family || (family == FmtHeldFamily::kDrawings && r.sheet != sheet)) continue;
        // Colours are not kept by the sheet form of a save.
        if (r.type == 194 && io.kind != kFmtKindCurrent && !io.stream) continue;
        WriteRecord(r.type, r.body);
    }
}

}  // namespace

void FmtHeldBegin(FileId file, uint16_t flags) {
    g_read = HeldRead{};
    g_read.drawSheet = FmtIo().first;
    auto it = g_held.find(file);
    if (it == g_held.end()) return;
    std::vector<FmtHeldRecord> kept;
    for (FmtHeldRecord& r : it->second) {
        bool asked = (r.family == FmtHeldFamily::kPrinterFonts && InFlags(flags, kFmtGroupStyles)) ||
                     (r.family == FmtHeldFamily::kGraphics && InFlags(flags, kFmtGroupGraphics)) ||
                     (r.family == FmtHeldFamily::kDrawings && InFlags(flags, kFmtGroupView));
        if (!asked) kept.push_back(std::move(r));
    }
    it->second = std::move(kept);
}

const std::vector<FmtHeldRecord>* FmtHeldRecords(FileId file) {
    auto it = g_held.find(file);
    return it == g_held.end() ? nullptr : &it->second;
}

void FmtHeldDrop(FileId file) { g_held.erase(file); }

int FmtReadHeld(int length, int type) {
    std::vector<uint8_t> body;
    if (length < 0 || !ReadBody(length, &body)) return Damaged();
    if (FamilyOf(type) != FmtHeldFamily::kGraphics) g_read.graphic.open = false;
    switch (type) {
    case 182:
        if (length < 2 || Get16(body.data()) > kFmtPrinterFontMax) return Damaged();
        if (length <= kPrinterFontMaxBytes) Hold(type, FmtHeldFamily::kPrinterFonts, std::move(body));
        return 0;
    case 183:
        return StartGraphic(std::move(body), FmtHeldFamily::kGraphics);
    case 191:
        return ReadElement(std::move(body));
    case 192:
    case 194:
        Hold(type, g_read.graphic.open ? g_read.graphic.family : FmtHeldFamily::kGraphics, std::move(body));
        return 0;
    case 193:
        return length == 0 ? 0 : Damaged();
    case 201: {
        if (length < 1) return Damaged();
        int sheet = FmtIo().first + body[0];
        g_read.drawSheet = sheet > FmtIo().last ? FmtIo().last : sheet;
        return 0;
    }
    case 202: {
        uint8_t kind = length > 0 ? body[0] : 0;
        Hold(type, FmtHeldFamily::kDrawings, std::move(body));
        if (kind == kFmtDrawnChart) return ReadFollowing(183);
        if (kind == kFmtDrawnText) return ReadFollowing(209);
        return 0;
    }
    case 203:
    case 204:
    case 209:
        Hold(type, FmtHeldFamily::kDrawings, std::move(body));
        return 0;
    default:
        return 0;
    }
}

int FmtWriteHeld(int, int type) {
    const std::vector<FmtHeldRecord>* records = FmtHeldRecords(FmtIo().file);
    if (records == nullptr) return 0;
    const FmtCompanionIo& io = FmtIo();
    switch (type) {
    case 182:
        if (!io.container) WriteFamily(*records, FmtHeldFamily::kPrinterFonts, 0);
        return 0;
    case 183:
        WriteFamily(*records, FmtHeldFamily::kGraphics, 0);
        return 0;
    case 201: {
        bool any = false;
        for (const FmtHeldRecord& r : *records) any = any || r.family == FmtHeldFamily::kDrawings;
        if (!any) return 0;
        // Drawn objects live only in the container form.
        if (!io.container) {
            FmtIo().warning = kWarningNotKept;
            return 0;
        }
        for (int sheet = io.first; sheet <= io.last; ++sheet) {
            bool has = false;
            for (const FmtHeldRecord& r : *records) has = has || (r.family == FmtHeldFamily::kDrawings && r.sheet == sheet);
            if (!has) continue;
            WriteRecord(201, {static_cast<uint8_t>(sheet - io.first)});
            WriteFamily(*records, FmtHeldFamily::kDrawings, sheet);
        }
        return 0;
    }
    default:
        return 0;
    }
}
