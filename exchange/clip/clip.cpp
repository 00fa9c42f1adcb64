#include "exchange/clip/clip.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/hooks.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "display/select/selection.h"
#include "display/views.h"
#include "exchange/clip/cliptext.h"
#include "exchange/clip/native.h"
#include "exchange/clip/paste.h"
#include "exchange/exchange.h"
#include "exchange/links/links.h"
#include "exchange/rtf/rtf.h"
#include "exchange/shell/registry.h"
#include "exchange/clipformats.h"
#include "exchange/xchgqueue.h"
#include "frame/frame.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/recalc/watch.h"
#include "core/undo/undo.h"
#include "platform/kernel/memory.h"
#include "platform/user/user.h"

namespace {

constexpr ResTextId kTextDisplayCopy = 4055;
constexpr ResTextId kTextDisplayCut = 4056;
constexpr ResTextId kTextAppOle = 4057;
constexpr ResTextId kTextAppLink = 4064;
constexpr ResTextId kTextUnnamedTopic = 3387;
constexpr ResTextId kTextObjectEntry = 10014;
constexpr size_t kDescriptorMax = 512;

// The live bits of the source record: the copy or cut can still be pasted
// from its cells.
constexpr uint16_t kLiveCopy = 0x01;
constexpr uint16_t kLiveCut = 0x02;
constexpr uint16_t kSourceTrimmed = 0x10;

struct ClipSourceRecord {
    uint16_t mode = 0;   // 1 copy, 2 cut, 0 none
    RangeRecord range{};
    uint16_t rows = 0, columns = 0, sheets = 0;
    uint16_t objectKind = 0;
    int file = -1;
    uint16_t flags = 0;
    RangeWatch* watch = nullptr;
    uint64_t fingerprint = 0;   // what the source held when it was copied
    // A cut: the cells taken out of the source, and what the source held
    // before (the undo of the cut brings that back, and the cut is then a
    // copy).
    ClipHeldCells held;
    uint64_t beforeCut = 0;
};

struct ClipState {
    ClipSourceRecord source;
    HGLOBAL native = 0;        // the native block of the last copy, as the clipboard holds it
    bool pastePending = false;
    bool registered = false;
};
ClipState g;


RangeRecord Ordered(const RangeRecord& r) {
    RangeRecord n = r;
    RangeRecordNormalize(&n);
    return n;
}

bool Locked(const RangeRecord& r) {
    int file = FileOfSheet(AddrSheet(r.start));
    return file >= 0 && FileIsLocked(static_cast<FileId>(file));
}

HWND Owner() { return AppFrameWindow(); }

HGLOBAL BlockOf(const void* data, size_t n) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(n == 0 ? 1 : n));
    if (h == 0) return 0;
    void* p = GlobalLock(h);
    if (p == nullptr) {
        GlobalFree(h);
        return 0;
    }
    if (n != 0) std::memcpy(p, data, n);
    GlobalUnlock(h);
    return h;
}

// The bytes of a clipboard handle, no further than the block reaches.
bool HandleBytes(HANDLE h, std::vector<uint8_t>* out) {
    if (h == 0) return false;
    DWORD size = GlobalSize(h);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    if (p == nullptr) return false;
    out->assign(p, p + size);
    GlobalUnlock(h);
    return true;
}

bool ClipboardBytes(UINT format, std::vector<uint8_t>* out) {
    if (!OpenClipboard(Owner())) return false;
    bool got = HandleBytes(GetClipboardData(format), out);
    CloseClipboard();
    return got;
}

// The text of CF_TEXT data: up to its NUL, or the block's end when another
// program left it without one.
std::string TextOfBytes(const std::vector<uint8_t>& bytes) {
    const auto* p = reinterpret_cast<const char*>(bytes.data());
    const void* end = bytes.empty() ? nullptr : std::memchr(p, 0, bytes.size());
    return std::string(p, end != nullptr ? static_cast<const char*>(end) : p + bytes.size());
}

bool ClipboardText(std::string* out) {
    std::vector<uint8_t> bytes;
    if (!ClipboardBytes(CF_TEXT, &bytes)) return false;
    *out = TextOfBytes(bytes);
    return true;
}

// ---- the formats ---------------------------------------------------------------------

ErrCode RenderText(ClipRenderContext& context, UINT) {
    std::string text;
    if (ErrCode e = ClipRangeText(ClipCopyRangeTrim(Ordered(context.source)), &text)) return e;
    context.result = BlockOf(text.c_str(), text.size() + 1);
    return context.result != 0 ? kErrOk : kErrMemFull;
}

ErrCode RenderRichText(ClipRenderContext& context, UINT) {
    std::string rtf;
    if (ErrCode e = RtfRangeWrite(ClipCopyRangeTrim(Ordered(context.source)), &rtf)) return e;
    context.result = BlockOf(rtf.c_str(), rtf.size() + 1);
    return context.result != 0 ? kErrOk : kErrMemFull;
}

// Worksheet images, pictures and charts are not made yet: their formats
// render nothing and are never offered, since their chunks are missing.
ErrCode RenderChunk(ClipRenderContext&, UINT) { return kErrClipCopyRefused; }

ErrCode AcceptText(ClipAcceptContext& context) {
    std::vector<uint8_t> bytes(context.data, context.data + context.size);
    return ClipPasteText(TextOfBytes(bytes), context.target, context.parts, context.selectionGiven);
}

// Pictures and charts have no place in the worksheet yet.
ErrCode AcceptNone(ClipAcceptContext&) { return kErrClipPasteRefused; }

ClipPictureHooks g_pictures{};

// A picture of the still-live source range, recorded when it is first
// asked for.
ErrCode RenderPicture(ClipRenderContext& context, UINT format) {
    if (g_pictures.record == nullptr || g_pictures.render == nullptr) return kErrClipCopyRefused;
    std::vector<uint8_t> data;
    if (ErrCode e = g_pictures.record(Ordered(context.source), &data)) return e;
    return g_pictures.render(data.data(), static_cast<uint32_t>(data.size()), format, &context.result);
}

uint16_t g_acceptFormat = 0;
ErrCode AcceptPicture(ClipAcceptContext& context) {
    if (g_acceptFormat == CF_BITMAP) {
        if (g_pictures.acceptBitmap == nullptr) return kErrClipPasteRefused;
        return g_pictures.acceptBitmap(context.target, static_cast<HBITMAP>(context.bitmap));
    }
    if (g_pictures.accept == nullptr) return kErrClipPasteRefused;
    return g_pictures.accept(context.target, context.data, context.size, g_acceptFormat);
}

// Whether the program takes a picture of this format from the clipboard.
bool PictureTaken(UINT format) {
    if (format == CF_BITMAP) return g_pictures.acceptBitmap != nullptr;
    return (format == CF_DIB || format == CF_METAFILEPICT) && g_pictures.accept != nullptr;
}

uint16_t g_chunksCw1[2] = {kChunkImageOld, 0};
uint16_t g_chunksCw3[2] = {kChunkImage, 0};
uint16_t g_chunksPicture[3] = {kChunkSource, kChunkPicture, 0};
uint16_t g_chunksChart[3] = {kChunkSource, kChunkChart, 0};

ClipFormatRecord g_builtIn[15];

void BuiltInFill() {
    auto rec = [](const char* name, uint16_t priority, uint16_t id, uint16_t shown, uint16_t kind, uint16_t byName,
                  uint16_t flags, uint16_t* chunks) {
        ClipFormatRecord r;
        r.name = name;
        r.priority = priority;
        r.formatId = id;
        r.displayTextId = shown;
        r.kind = kind;
        r.registerByName = byName;
        r.flags = flags;
        r.chunkIds = chunks;
        return r;
    };
    ClipFormatRecord* b = g_builtIn;
    b[0] = rec("Text", 70, CF_TEXT, 9984, 0, 0, 0, nullptr);
    b[0].render = RenderText;
    // The document of a large range takes its time: it is written only
    // when a reader asks for it.
    b[1] = rec("Rich Text Format", 80, 0, 10025, 0, 1, kClipFlagDelayed, nullptr);
    b[1].render = RenderRichText;
    b[2] = rec("Picture", 50, CF_METAFILEPICT, 10028, 0, 0, 5, g_chunksPicture);
    b[3] = rec("Bitmap", 30, CF_BITMAP, 10029, 0, 0, 5, g_chunksPicture);
    b[4] = rec("DIB", 40, CF_DIB, 10030, 0, 0, 5, g_chunksPicture);
    b[5] = rec("Cw1", 60, 0, 10027, 0, 1, 1, g_chunksCw1);
    b[6] = rec("Cw3", 90, 0, 10026, 0, 1, 1, g_chunksCw3);
    b[7] = rec("TesraQzrGraph", 20, 0, 10031, 0, 1, 5, g_chunksChart);
    for (int i = 2; i < 8; ++i) b[i].render = RenderChunk;
    b[8] = rec("Text", 70, CF_TEXT, 9984, 1, 0, 1, nullptr);
    b[8].usesChunks = 2;
    b[8].accept = AcceptText;
    b[9] = rec("Picture", 50, CF_METAFILEPICT, 10028, 1, 0, 5, nullptr);
    b[10] = rec("Bitmap", 30, CF_BITMAP, 10029, 1, 0, 5, nullptr);
    b[11] = rec("DIB", 40, CF_DIB, 10030, 1, 0, 5, nullptr);
    b[12] = rec("Cw1", 60, 0, 10027, 1, 1, 1, nullptr);
    b[13] = rec("Cw3", 90, 0, 10026, 1, 1, 1, nullptr);
    b[14] = rec("TesraQzrGraph", 20, 0, 10031, 1, 1, 13, nullptr);
    for (int i = 9; i < 15; ++i) b[i].accept = AcceptNone;
    for (int i = 2; i < 5; ++i) b[i].render = RenderPicture;
    for (int i = 9; i < 12; ++i) b[i].accept = AcceptPicture;
}

// ---- the source of the last copy ---------------------------------------------------------

bool SourceRangeOf(RangeRecord* out);

int DropLiveOnChange(void*, uint16_t) {
    // The watch also calls after a recalculation that touched nothing of
    // the source; only a change of what the cells hold counts.
    RangeRecord r;
    bool there = g.source.mode != 0 && SourceRangeOf(&r);
    uint64_t now = there ? ClipRangeFingerprint(r) : 0;
    if (there && g.source.mode == 2 && (g.source.flags & kLiveCut) != 0 && now == g.source.beforeCut &&
        now != g.source.fingerprint) {
        // The cut was taken back: the cells stand in the source again, which
        // is now the source of a copy.
        ClipHeldRelease(&g.source.held);
        g.source.mode = 1;
        g.source.fingerprint = now;
        g.source.flags = static_cast<uint16_t>((g.source.flags & ~kLiveCut) | kLiveCopy);
        return 0;
    }
    if (!there || now != g.source.fingerprint) {
        g.source.flags = static_cast<uint16_t>(g.source.flags & ~(kLiveCopy | kLiveCut));
        if (g.source.watch != nullptr) {
            RangeWatchFree(g.source.watch);
            g.source.watch = nullptr;
        }
    }
    return 0;
}

// Whether the hidden name of the source is still there, and its range.
bool SourceRangeOf(RangeRecord* out) {
    if (g.source.mode == 0 || g.source.file < 0) return false;
    if (FileOfSheet(AddrSheet(g.source.range.start)) != g.source.file) return false;
    *out = g.source.range;
    return true;
}
bool SourceRange(RangeRecord* out) { return SourceRangeOf(out); }

void SourceForget(uint16_t objectKind) {
    if (g.source.watch != nullptr) RangeWatchFree(g.source.watch);
    // Cells a cut took whose file is gone went with the file's names and
    // ranges; only those of a file still open are freed here.
    if (g.source.file >= 0 && FileOfSheet(AddrSheet(g.source.held.range.start)) == g.source.file) {
        ClipHeldRelease(&g.source.held);
    }
    uint16_t trimmed = static_cast<uint16_t>(g.source.flags & kSourceTrimmed);
    g.source = ClipSourceRecord{};
    g.source.flags = trimmed;
    g.source.objectKind = objectKind;
}

ErrCode SourceSet(const RangeRecord& range, uint16_t copyType) {
    SourceForget(0);
    int file = FileOfSheet(AddrSheet(range.start));
    if (file < 0) return kErrOk;
    // The source is kept as its range: a hidden name of the file would be
    // one more name in the file's own lists, written with it and outside
    // the undo of the commands around the copy.
    g.source.mode = copyType;
    g.source.range = range;
    g.source.file = file;
    g.source.rows = static_cast<uint16_t>(AddrRow(range.end) - AddrRow(range.start) + 1);
    g.source.columns = static_cast<uint16_t>(AddrColumn(range.end) - AddrColumn(range.start) + 1);
    g.source.sheets = static_cast<uint16_t>(AddrSheet(range.end) - AddrSheet(range.start) + 1);
    g.source.fingerprint = ClipRangeFingerprint(range);
    g.source.watch = RangeWatchAdd(DropLiveOnChange, 0, nullptr, 0, false);
    if (g.source.watch == nullptr) {
        SourceForget(0);
        return kErrMemFull;
    }
    g.source.flags = static_cast<uint16_t>(g.source.flags | (copyType == 2 ? kLiveCut : kLiveCopy));
    return kErrOk;
}

// The clipboard holds the native block of the program's own last copy.
bool OwnClipboard() {
    if (g.native == 0 || ClipFmtNative() == 0) return false;
    if (!OpenClipboard(Owner())) return false;
    bool own = GetClipboardData(ClipFmtNative()) == g.native;
    CloseClipboard();
    return own;
}

// The source range of a live copy or cut, rebuilt from the hidden name's
// start and the copied size.
bool LiveSource(RangeRecord* out) {
    if (g.source.mode == 0 || (g.source.flags & (kLiveCopy | kLiveCut)) == 0) return false;
    RangeRecord r;
    if (!SourceRange(&r) || !OwnClipboard()) return false;
    if (ClipRangeFingerprint(r) != g.source.fingerprint) {
        DropLiveOnChange(nullptr, 0);
        return false;
    }
    *out = r;
    return true;
}

// ---- link descriptors -----------------------------------------------------------------

std::string Windows(const char* text) {
    char out[kDescriptorMax] = {};
    if (text != nullptr) TmbcsToHost(text, out, sizeof out);
    return out;
}

// application NUL topic NUL item NUL NUL; the display text has blanks in
// place of the NULs, its topic framed, and no trailing NULs but one.
std::string Descriptor(UINT format, uint16_t copyType, const RangeRecord& range, bool* unnamed) {
    int file = FileOfSheet(AddrSheet(range.start));
    std::string path = file >= 0 ? FileGetPath(static_cast<FileId>(file)) : "";
    *unnamed = path.empty();
    bool display = format == CF_DSPTEXT;
    ResTextId app = display ? (copyType == 2 ? kTextDisplayCut : kTextDisplayCopy)
                            : format == ClipFmtLinkText() ? kTextAppLink : kTextAppOle;
    std::string d = Windows(ResTextById(app)).substr(0, 80);
    d.push_back(display ? ' ' : '\0');
    std::string topic = *unnamed ? Windows(ResTextById(kTextUnnamedTopic)) : path.substr(0, kClipPathMax);
    d += display && !*unnamed ? "<<" + topic + ">>" : topic;
    if (format != ClipFmtOwnerLink()) {
        if (!display) d.push_back('\0');
        char item[kDescriptorMax] = {};
        RangeFormatText(range, kAddrNone, static_cast<int16_t>(file), item, sizeof item, kFmtSheet);
        d += Windows(item);
    }
    if (!display) d.push_back('\0');
    d.push_back('\0');
    if (d.size() > kDescriptorMax) d.resize(kDescriptorMax);
    return d;
}

bool PutAtOnce(UINT format, const std::string& bytes) {
    HGLOBAL h = BlockOf(bytes.data(), bytes.size());
    if (h == 0) return false;
    if (SetClipboardData(format, h) == 0) {
        GlobalFree(h);
        return false;
    }
    return true;
}

// Puts a format of the offer list rendered now; a format that renders
// nothing is left out.
void RenderOne(ClipFormatRecord* r, const RangeRecord& source) {
    ClipRenderContext context;
    context.source = source;
    if (r->render == nullptr || r->render(context, r->formatId) != kErrOk || context.result == 0) return;
    if (SetClipboardData(r->formatId, context.result) == 0) GlobalFree(context.result);
}

// What a copy puts on the clipboard, in order: the native block, the OLE
// formats of a named file, the offer list's formats (delayed where they
// may be), the link descriptors, and the display text.
ErrCode PutFormats(const RangeRecord& source, uint16_t copyType, uint32_t mask, bool* refused) {
    ClipChunkBuilder builder;
    int file = FileOfSheet(AddrSheet(source.start));
    std::string path = file >= 0 ? FileGetPath(static_cast<FileId>(file)) : "";
    if (ErrCode e = ClipNativeBuild(mask, source, path, &builder)) return e;
    if (EventBeforeBit(kEventClipCopy)) {
        uint16_t answer = EventNotify(kEventClipCopy, &source);
        if (answer != 0) {
            *refused = true;
            return answer == 1 ? kErrOk : static_cast<ErrCode>(answer);
        }
    }
    HGLOBAL block = builder.Detach();
    if (block == 0) return kErrMemFull;
    if (!OpenClipboard(Owner())) {
        GlobalFree(block);
        return kErrClipboardBusy;
    }
    EmptyClipboard();
    SourceForget(0);
    g.native = 0;
    if (SetClipboardData(ClipFmtNative(), block) == 0) {
        GlobalFree(block);
        CloseClipboard();
        return kErrClipboardBusy;
    }
    g.native = block;
    const std::vector<uint8_t>& bytes = builder.Bytes();
    bool named = !path.empty() && FileGetSecondPath(static_cast<FileId>(file)) == nullptr;
    bool unnamed = false;
    if (named) {
        SetClipboardData(ClipFmtOleNative(), 0);
        PutAtOnce(ClipFmtOwnerLink(), Descriptor(ClipFmtOwnerLink(), copyType, source, &unnamed));
    }
    for (ClipFormatRecord* r = ClipFormatListHead(kClipKindOffer)->next; r != nullptr; r = r->next) {
        // A picture of the range is made only when it is asked for.
        if (ClipIsPictureFormat(nullptr, r->formatId) && g_pictures.record != nullptr && r->chunkIds == g_chunksPicture) {
            // A cut's cells leave the source at once: no picture of them
            // can be made later.
            if (copyType != 2) SetClipboardData(r->formatId, 0);
            continue;
        }
        // No picture of a range can be made yet.
        if (ClipIsPictureFormat(nullptr, r->formatId)) continue;
        if (r->usesChunks == 1 && !ClipChunksPresent(bytes.data(), static_cast<uint32_t>(bytes.size()), r->chunkIds)) {
            continue;
        }
        // What a cut offers is rendered now, while its cells are there.
        if ((r->flags & kClipFlagDelayed) != 0 && copyType != 2) SetClipboardData(r->formatId, 0);
        else RenderOne(r, source);
    }
    if (copyType != 2 && named) {
        PutAtOnce(ClipFmtLinkText(), Descriptor(ClipFmtLinkText(), copyType, source, &unnamed));
        PutAtOnce(ClipFmtObjectLink(), Descriptor(ClipFmtObjectLink(), copyType, source, &unnamed));
    }
    PutAtOnce(CF_DSPTEXT, Descriptor(CF_DSPTEXT, copyType, source, &unnamed));
    CloseClipboard();
    if (EventAfterBit(kEventClipCopy)) return static_cast<ErrCode>(EventNotifyPost(kEventClipCopy, kErrOk, &source));
    return kErrOk;
}

// ---- the request handlers ------------------------------------------------------------

ErrCode RunPrepare(XchgRequest& q) { return ClipClearRange(Ordered(q.range), q.operation); }

// A copy under one named format other than the native one: that format
// rendered now and the display text, and no source the program pastes from.
ErrCode PutOneFormat(const RangeRecord& source, uint16_t copyType, uint16_t formatId) {
    ClipFormatRecord* r = ClipFormatFind(formatId, kClipKindOffer);
    if (r == nullptr || r->render == nullptr) return kErrClipFormatUnknown;
    if (!OpenClipboard(Owner())) return kErrClipboardBusy;
    EmptyClipboard();
    SourceForget(0);
    g.native = 0;
    ClipRenderContext context;
    context.source = source;
    ErrCode e = r->render(context, formatId);
    if (e == kErrOk && SetClipboardData(formatId, context.result) == 0) {
        GlobalFree(context.result);
        e = kErrClipboardBusy;
    }
    bool unnamed = false;
    if (e == kErrOk) PutAtOnce(CF_DSPTEXT, Descriptor(CF_DSPTEXT, copyType, source, &unnamed));
    CloseClipboard();
    return e;
}

ErrCode RunCopy(XchgRequest& q) {
    RangeRecord source = ClipCopyRangeTrim(Ordered(q.range));
    bool trimmed = source.end != Ordered(q.range).end;
    if (q.formatId != 0 && q.formatId != ClipFmtNative()) return PutOneFormat(source, q.copyType, q.formatId);
    bool refused = false;
    if (ErrCode e = PutFormats(source, q.copyType, q.chunkMask, &refused)) return e;
    // A listener that took the copy over leaves the clipboard as it was.
    if (refused) return kErrOk;
    if (q.copyType == 2) {
        // A cut takes its cells out now, so that what another program
        // pastes has left the sheet; a paste here puts them back and moves
        // them, and the undo of the cut gives them back.
        uint64_t before = ClipRangeFingerprint(source);
        ClipHeldCells held;
        if (ErrCode e = ClipCutTake(source, q.parts, &held)) return e;
        if (ErrCode e = SourceSet(source, 2)) {
            ClipHeldRelease(&held);
            return e;
        }
        g.source.held = std::move(held);
        g.source.beforeCut = before;
    } else if (ErrCode e = SourceSet(source, q.copyType)) {
        return e;
    }
    if (trimmed) g.source.flags |= kSourceTrimmed;
    g.pastePending = true;
    return kErrOk;
}

// The best format on the clipboard of the accept list: 9549 an empty
// clipboard, 9548 none of the listed formats.
ErrCode BestAcceptFormat(uint16_t* format) {
    if (CountClipboardFormats() == 0) return kErrClipEmpty;
    for (ClipFormatRecord* r = ClipFormatListHead(kClipKindAccept); r != nullptr; r = r->next) {
        if (r->formatId != 0 && IsClipboardFormatAvailable(r->formatId)) {
            *format = r->formatId;
            return kErrOk;
        }
    }
    return kErrClipFormatUnknown;
}

ErrCode PasteFormat(uint16_t format, XchgRequest& q) {
    ClipFormatRecord* r = ClipFormatFind(format, kClipKindAccept);
    if (r == nullptr || r->accept == nullptr) return kErrClipFormatUnknown;
    if (format == CF_BITMAP) {
        // A bitmap is a handle, not a block: it goes to the handler as it
        // is, the clipboard open while the handler copies it.
        if (!OpenClipboard(Owner())) return kErrClipboardBusy;
        HANDLE h = GetClipboardData(CF_BITMAP);
        ErrCode e = kErrClipboardBusy;
        if (h != 0) {
            ClipAcceptContext context;
            g_acceptFormat = format;
            context.target = Ordered(q.range);
            context.bitmap = h;
            context.parts = q.parts;
            context.selectionGiven = q.explicitRange != 0;
            e = r->accept(context);
        }
        CloseClipboard();
        return e;
    }
    std::vector<uint8_t> bytes;
    if (!ClipboardBytes(format, &bytes)) return kErrClipboardBusy;
    ClipAcceptContext context;
    g_acceptFormat = format;
    context.target = Ordered(q.range);
    context.data = bytes.data();
    context.size = static_cast<uint32_t>(bytes.size());
    context.parts = q.parts;
    context.selectionGiven = q.explicitRange != 0;
    return r->accept(context);
}

// Whether a move of the source to the target's first cell stays within
// the sheets: 9478 past the edge, 9249 past the file's last sheet.
ErrCode MoveFits(const RangeRecord& source, const RangeRecord& target) {
    RangeRecord block;
    int rows = static_cast<int>(AddrRow(source.end) - AddrRow(source.start)) + 1;
    int columns = static_cast<int>(AddrColumn(source.end) - AddrColumn(source.start)) + 1;
    int sheets = static_cast<int>(AddrSheet(source.end) - AddrSheet(source.start)) + 1;
    return ClipPasteBlock(RangeMake(target.start, target.start), rows, columns, sheets, false, &block);
}

ErrCode PasteInternal(const RangeRecord& source, const RangeRecord& dest, const XchgRequest& q);

ErrCode PasteNow(XchgRequest& q) {
    RangeRecord dest = Ordered(q.range);
    uint16_t format = q.formatId;
    if (format != 0) {
        // A named format: that one, or nothing.
        if (CountClipboardFormats() == 0) return kErrClipEmpty;
        if (!IsClipboardFormatAvailable(format)) return kErrClipFormatUnknown;
    } else if (ErrCode e = BestAcceptFormat(&format)) {
        return e;
    }
    if (format == ClipFmtNative()) {
        std::vector<uint8_t> block;
        if (!ClipboardBytes(format, &block)) return kErrClipboardBusy;
        if (ErrCode e = ClipNativeCheck(block.data(), static_cast<uint32_t>(block.size()))) return e;
        RangeRecord source;
        if (LiveSource(&source)) {
            // The source chunk is what an internal paste reads: a listener
            // of the chunk events may take it over or refuse it.
            ClipChunk chunk;
            ClipChunkEventArgs args;
            if (ClipChunkFind(block.data(), static_cast<uint32_t>(block.size()), kChunkSource, &chunk)) {
                args = ClipChunkEventArgs{chunk.id, chunk.data, chunk.length};
            }
            if (EventBeforeBit(kEventClipChunkPaste)) {
                uint16_t answer = EventNotify(kEventClipChunkPaste, &args);
                if (answer != 0) return answer == 1 ? kErrOk : static_cast<ErrCode>(answer);
            }
            ErrCode e = PasteInternal(source, dest, q);
            if (EventAfterBit(kEventClipChunkPaste)) {
                e = static_cast<ErrCode>(EventNotifyPost(kEventClipChunkPaste, e, &args));
            }
            return e;
        }
        // Without a worksheet image in the block, a copy whose source has
        // changed is pasted from the next format the clipboard holds.
        format = 0;
        for (ClipFormatRecord* r = ClipFormatListHead(kClipKindAccept)->next; r != nullptr; r = r->next) {
            if (r->formatId != 0 && IsClipboardFormatAvailable(r->formatId)) {
                format = r->formatId;
                break;
            }
        }
        if (format == 0) return kErrClipFormatUnknown;
    }
    return PasteFormat(format, q);
}

// Event 665 brackets every paste: a listener's answer before ends it (1 as
// done), and its answer after is the paste's result.
ErrCode RunPaste(XchgRequest& q) {
    RangeRecord target = Ordered(q.range);
    if (EventBeforeBit(kEventClipPaste)) {
        uint16_t answer = EventNotify(kEventClipPaste, &target);
        if (answer != 0) return answer == 1 ? kErrOk : static_cast<ErrCode>(answer);
    }
    ErrCode e = PasteNow(q);
    if (EventAfterBit(kEventClipPaste)) e = static_cast<ErrCode>(EventNotifyPost(kEventClipPaste, e, &target));
    return e;
}

// The program's own live copy or cut, pasted from its cells.
ErrCode PasteInternal(const RangeRecord& source, const RangeRecord& dest, const XchgRequest& q) {
    if (g.source.mode != 2) return ClipCopyCells(source, dest, q.parts, q.explicitRange != 0);
    // The cut cells back in their place first, then moved, so that the
    // references to them follow. Their return is not recorded: the undo of
    // the paste takes the move back and so leaves them where they were
    // before the cut.
    if (ErrCode e = MoveFits(source, dest)) return e;
    RangeRecord moved;
    UndoUnit unit;
    const int16_t state = UndoState();
    UndoSetState(kUndoOff);
    ErrCode e = ClipHeldRestore(&g.source.held);
    UndoSetState(state);
    if (e == kErrOk) e = ClipMoveCells(source, dest, q.parts, &moved);
    e = unit.Finish(e);
    if (e == kErrOk) {
        // What was cut now stands at its new place: a further paste copies
        // it from there.
        SourceSet(moved, 1);
    }
    return e;
}

ErrCode RunCopyFile(XchgRequest& q) { return ClipRangeToFile(ClipCopyRangeTrim(Ordered(q.range)), q.file); }
ErrCode RunPasteFile(XchgRequest& q) {
    return ClipFileToRange(q.file, Ordered(q.range), q.parts, q.explicitRange != 0);
}

void EnsureStarted() {
    if (g.registered && ClipFmtNative() != 0) return;
    ClipFormatsStart();
}

// The size a paste of the own copy or the clipboard text will fill, for
// the checks made when it is queued.
ErrCode PasteExtent(const RangeRecord& target, bool selectionGiven, RangeRecord* block) {
    int rows = 1, columns = 1, sheets = 1;
    RangeRecord s;
    if (LiveSource(&s)) {
        rows = AddrRow(s.end) - AddrRow(s.start) + 1;
        columns = AddrColumn(s.end) - AddrColumn(s.start) + 1;
        sheets = AddrSheet(s.end) - AddrSheet(s.start) + 1;
    } else {
        std::string text;
        if (ClipboardText(&text)) ClipTextExtent(text, &rows, &columns, &sheets);
    }
    return ClipPasteBlock(Ordered(target), rows, columns, sheets, selectionGiven, block);
}

bool AnyAcceptFormat() {
    uint16_t format = 0;
    return BestAcceptFormat(&format) == kErrOk;
}

XchgRequest* Queue(uint16_t kind, const RangeRecord& range) {
    XchgRequest* q = XchgRequestAdd();
    if (q == nullptr) return nullptr;
    q->kind = kind;
    q->range = range;
    return q;
}

}  // namespace

ErrCode ClipFormatsStart() {
    ClipFormatsReset();
    *FormatIdMask() = 0;
    if (ErrCode e = ClipFormatRegister(nullptr)) return e;
    BuiltInFill();
    for (ClipFormatRecord& r : g_builtIn) {
        if (ErrCode e = ClipFormatRegister(&r)) return e;
    }
    ClipPriorityLoad();
    XchgHandlerSet(kXchgPrepare, RunPrepare);
    XchgHandlerSet(kXchgCopy, RunCopy);
    XchgHandlerSet(kXchgPaste, RunPaste);
    XchgHandlerSet(kXchgCopyFile, RunCopyFile);
    XchgHandlerSet(kXchgPasteFile, RunPasteFile);
    g.registered = true;
    return kErrOk;
}

bool ClipOwnCopyLive() {
    RangeRecord r;
    return LiveSource(&r);
}

bool ClipSourceIsLiveCopy() {
    RangeRecord r;
    return g.source.mode == 1 && LiveSource(&r);
}

bool ClipPastePending() { return g.pastePending; }
void ClipPastePendingSet(bool on) { g.pastePending = on; }

uint16_t LinkTargetCaps(const RangeRecord* target) {
    EnsureStarted();
    RangeRecord r;
    if (target != nullptr) {
        r = Ordered(*target);
    } else {
        if (SelListCurrent(&r, true) == 0) r = RangeMake(CellPointerGet(), CellPointerGet());
        if (r.start == kAddrNone) return 0;
        r = Ordered(r);
    }
    bool protectedCells = RangeCheckProtected(r) != kErrOk;
    // Cells: a protected selection can only be copied.
    uint16_t caps = kCapCopy;
    if (protectedCells) return caps;
    caps |= kCapClear | kCapPaste;
    int file = FileOfSheet(AddrSheet(r.start));
    if (file < 0 || FileGetSecondPath(static_cast<FileId>(file)) == nullptr) caps |= kCapCut;
    // Several ranges cannot go on the clipboard as one block.
    if (target == nullptr && SelListCount() > 1) caps = kCapClear;
    if ((caps & kCapPaste) == 0) return caps;
    if (!AnyAcceptFormat()) return static_cast<uint16_t>(caps & ~kCapPaste);
    bool own = OwnClipboard();
    if (!own) SourceForget(0);
    caps |= g.source.objectKind == 0 ? kCapPasteSpecialCells
            : g.source.objectKind == 3 ? kCapPasteSpecialQuery
                                       : kCapPasteSpecialObject;
    if (ClipSourceIsLiveCopy()) {
        caps |= kCapPasteRefs;
    } else if (!own && (IsClipboardFormatAvailable(ClipFmtLinkText()) || IsClipboardFormatAvailable(ClipFmtObjectLink()))) {
        caps |= kCapPasteLinkForeign;
    }
    return caps;
}

uint16_t LinkSelectionCaps() { return LinkTargetCaps(nullptr); }

ErrCode ClipTransferQueue(const RangeRecord& target, uint16_t mode, uint16_t parts, uint16_t,
                          int selectionGiven, const char* format, int) {
    EnsureStarted();
    if (target.start == kAddrNone) return kErrNotARange;
    bool fileForm = mode == kClipModeCopyFile || mode == kClipModePasteFile;
    uint16_t formatId = 0;
    if (format != nullptr && *format != 0 && !fileForm) {
        uint16_t kind = mode == kClipModeCopy ? kClipKindOffer : kClipKindAccept;
        if (ErrCode e = ClipFormatByName(format, &formatId, kind)) return e;
        // Only the text and the native block go under a named format yet,
        // and a picture pasted by its name.
        bool picture = mode == kClipModePaste && PictureTaken(formatId);
        if (formatId != CF_TEXT && formatId != ClipFmtNative() && !picture) return kErrClipFormatUnknown;
    }
    RangeRecord range = Ordered(target);
    std::string file;
    if (fileForm) {
        if (format == nullptr || TmbcsCompareNoCase(format, ResTextById(kTextClipFileFormat)) != 0) {
            return kErrClipFormatUnknown;
        }
        file = ClipTransferFileName();
        if (file.empty()) return kErrFileBadPath;
    }
    uint16_t kind = 0;
    switch (mode) {
    case kClipModeCopy:
        kind = kXchgCopy;
        if ((parts & kClipPartCut) != 0) {
            if (ErrCode e = RangeCheckProtected(range)) return e;
            if (ErrCode e = LinksCutOverlap(range)) return e;
        }
        break;
    case kClipModeCopyFile:
        kind = kXchgCopyFile;
        break;
    case kClipModePaste:
    case kClipModePasteFile: {
        kind = mode == kClipModePaste ? kXchgPaste : kXchgPasteFile;
        if ((parts & kClipPartObjects) != 0 && Locked(range)) return kErrFileSealed;
        if (mode == kClipModePaste) {
            if (CountClipboardFormats() == 0) return kErrClipEmpty;
            RangeRecord s;
            uint16_t best = formatId;
            if (best == 0 && BestAcceptFormat(&best) != kErrOk) best = 0;
            if (!LiveSource(&s) && !IsClipboardFormatAvailable(CF_TEXT) && !IsClipboardFormatAvailable(ClipFmtNative()) &&
                !PictureTaken(best)) {
                return AnyAcceptFormat() ? kErrClipFormatUnknown : kErrClipEmpty;
            }
            RangeRecord block;
            if (ErrCode e = PasteExtent(range, selectionGiven != 0, &block)) return e;
            if ((parts & kClipPartContents) != 0) {
                if (ErrCode e = RangeCheckProtected(block)) return e;
            }
        }
        break;
    }
    default:
        return kErrClipCopyRefused;   // charts and drawn objects have no copy yet
    }
    XchgRequest* q = Queue(kind, range);
    if (q == nullptr) return kErrMemFull;
    q->parts = parts;
    q->cutFlags = static_cast<uint16_t>(parts & kClipPartCut);
    q->copyType = (parts & kClipPartCut) != 0 ? 2 : 1;
    q->explicitRange = selectionGiven != 0 ? 1 : 0;
    q->formatId = formatId;
    if (format != nullptr) q->format = format;
    q->file = file;
    ClipChunkMaskAdd(kChunkSource, &q->chunkMask);
    TaskRequest(kTaskClipFormats);
    return kErrOk;
}

ErrCode ClipRequestQueue(const RangeRecord& range, uint16_t operation, uint16_t, uint16_t) {
    EnsureStarted();
    if (range.start == kAddrNone) return kErrNotARange;
    RangeRecord r = Ordered(range);
    if ((operation & kClearNothing) != 0) return kErrOk;
    if ((operation & kClearContents) != 0) {
        if (ErrCode e = RangeCheckProtected(r)) return e;
    }
    if ((operation & kClearFormats) != 0 && Locked(r)) return kErrFileSealed;
    XchgRequest* q = Queue(kXchgPrepare, r);
    if (q == nullptr) return kErrMemFull;
    q->operation = operation;
    TaskRequest(kTaskClipFormats);
    return kErrOk;
}

void ClipQueueRun() {
    EnsureStarted();
    XchgQueueRun();
}
bool ClipQueueEmpty() { return XchgQueueIsEmpty(); }
ErrCode ClipLastRunError() { return XchgLastRunError(); }

ErrCode ClipLinkDescriptorParse(const uint8_t* data, uint32_t size, std::string* app, std::string* topic,
                                std::string* item) {
    std::string* parts[3] = {app, topic, item};
    uint32_t at = 0;
    for (std::string* part : parts) {
        if (data == nullptr || at >= size) return kErrLinkDescriptor;
        const void* end = std::memchr(data + at, 0, size - at);
        if (end == nullptr) return kErrLinkDescriptor;
        uint32_t n = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - (data + at));
        part->assign(reinterpret_cast<const char*>(data + at), n);
        at += n + 1;
    }
    return kErrOk;
}

ErrCode ClipLinkDescriptorRead(std::string* app, std::string* topic, std::string* item, uint16_t format) {
    EnsureStarted();
    if (OwnClipboard()) return kErrLinkDescriptor;
    std::vector<uint8_t> bytes;
    if (!IsClipboardFormatAvailable(format) || !ClipboardBytes(format, &bytes)) return kErrLinkDescriptor;
    if (ErrCode e = ClipLinkDescriptorParse(bytes.data(), static_cast<uint32_t>(bytes.size()), app, topic, item)) {
        return e;
    }
    ResTextId own = format == ClipFmtLinkText() ? kTextAppLink : kTextAppOle;
    if (*app == Windows(ResTextById(own))) {
        return format == ClipFmtLinkText() || format == ClipFmtObjectLink() ? kErrLinkDescriptor : 2;
    }
    return kErrOk;
}

void ClipPictureHooksSet(const ClipPictureHooks& hooks) { g_pictures = hooks; }
const ClipPictureHooks& ClipPictureHooksGet() { return g_pictures; }

void ClipRenderDelayed(UINT format) {
    ClipFormatRecord* r = ClipFormatFind(static_cast<uint16_t>(format), kClipKindOffer);
    if (r == nullptr || r == ClipFormatListHead(kClipKindOffer)) return;
    RangeRecord source;
    if (!SourceRange(&source)) return;
    ClipRenderContext context;
    context.source = source;
    if (r->render == nullptr || r->render(context, format) != kErrOk || context.result == 0) return;
    if (SetClipboardData(format, context.result) == 0) GlobalFree(context.result);
}

namespace {

// Before the source of the clipboard's data goes away: only its text stays,
// rendered now, and the block that pointed at the cells goes.
void RenderNow(int file) {
    if (!OwnClipboard() || (file != -1 && file != g.source.file)) return;
    std::string text;
    bool haveText = ClipboardText(&text);
    if (!OpenClipboard(Owner())) return;
    EmptyClipboard();
    if (haveText) PutAtOnce(CF_TEXT, std::string(text.c_str(), text.size() + 1));
    CloseClipboard();
    g.native = 0;
}

}  // namespace

int ClipSetText(const char* text, size_t length) {
    if (!OpenClipboard(Owner())) return 0;
    EmptyClipboard();
    // What the clipboard held of the program's own cells is gone.
    SourceForget(static_cast<uint16_t>(-1));
    g.source.objectKind = 0;
    g.native = 0;
    bool ok = true;
    if (text != nullptr && length != 0 && text[0] != 0) {
        ok = PutAtOnce(CF_TEXT, std::string(text, length) + '\0');
    }
    CloseClipboard();
    return ok ? 1 : 0;
}

int ClipGetText(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    std::vector<uint8_t> bytes;
    if (!IsClipboardFormatAvailable(CF_TEXT) || !ClipboardBytes(CF_TEXT, &bytes)) return 0;
    std::string text = TextOfBytes(bytes);
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return 1;
}

void ClipSourceFileClosed(int file) {
    RenderNow(file);
    // The text on the clipboard outlives the file; the cells do not.
    if (file == -1 || file == g.source.file) {
        SourceForget(static_cast<uint16_t>(-1));
        g.source.objectKind = 0;
    }
}

void ClipReset() {
    XchgQueueReset();
    // A new session frees the model's watches itself.
    g.source = ClipSourceRecord{};
    g.native = 0;
    g.pastePending = false;
    ClipTransferFileSet(nullptr);
    ClipStripLeadingBlanksReset();
}

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    return true;
}

// Another program's link data: a link over the target whose first cell
// holds the link formula. A link of the target's file that already names
// the item over this very range stays and is asked for its value again,
// instead of a second link meeting its target.
ErrCode PasteForeignLink(const RangeRecord& target, const std::string& app, const std::string& topic,
                         const std::string& item) {
    int file = FileOfSheet(AddrSheet(target.start));
    if (file < 0) return kErrNotARange;
    if (LinkConv* conv = LinkConvFind(app, topic, false)) {
        for (auto& it : conv->items) {
            RangeRecord held;
            if (LinkItemFile(*it) != static_cast<FileId>(file) || !SameNoCase(it->item, item) ||
                !LinkTargetRange(*it, &held)) {
                continue;
            }
            if (Ordered(held).start == target.start && Ordered(held).end == target.end) {
                LinkItemUpdate(it.get());
                return kErrOk;
            }
        }
    }
    // A range the user chose takes later data as it stands.
    return LinkCreateAt("", app, topic, item, "", target, target.start != target.end, nullptr);
}

}  // namespace

ErrCode ClipPasteLink(const RangeRecord& target) {
    EnsureStarted();
    RangeRecord source;
    if (ClipSourceIsLiveCopy() && LiveSource(&source)) {
        // A single cell stands for the block the copy fills from it.
        RangeRecord t = Ordered(target);
        if (t.start == t.end) {
            RangeRecord block;
            if (ErrCode e = ClipPasteBlock(t, g.source.rows, g.source.columns, g.source.sheets, false, &block)) {
                return e;
            }
            t = block;
        }
        return ClipPasteRefs(t, source, false);
    }
    std::string app, topic, item;
    uint16_t formats[2] = {ClipFmtLinkText(), ClipFmtObjectLink()};
    for (uint16_t format : formats) {
        if (ClipLinkDescriptorRead(&app, &topic, &item, format) == kErrOk) {
            return PasteForeignLink(Ordered(target), app, topic, item);
        }
    }
    return kErrClipPasteRefused;
}

ErrCode ClipBestFormatName(std::string* out) {
    EnsureStarted();
    uint16_t format = 0;
    if (ErrCode e = BestAcceptFormat(&format)) return e;
    if (format == ClipFmtNative() && !IsClipboardFormatAvailable(CF_TEXT)) {
        *out = "Picture";
        return kErrOk;
    }
    *out = ClipFormatShownName(ClipFormatFind(format, kClipKindAccept));
    return kErrOk;
}

namespace {
bool g_specialHasLink = false;
}  // namespace

ErrCode ClipPasteSpecialList(std::vector<std::string>* list) {
    EnsureStarted();
    list->clear();
    g_specialHasLink = false;
    std::string app, topic, item;
    if (IsClipboardFormatAvailable(ClipFmtOleNative()) &&
        ClipLinkDescriptorRead(&app, &topic, &item, ClipFmtOwnerLink()) == kErrOk) {
        char shown[81] = {};
        if (RegValueRead(app.c_str(), shown, sizeof shown) > 0) {
            list->push_back(std::string(shown) + " " + ResTextById(kTextObjectEntry));
            g_specialHasLink = true;
        }
    }
    for (ClipFormatRecord* r = ClipFormatListHead(kClipKindAccept); r != nullptr; r = r->next) {
        if (r->formatId != 0 && IsClipboardFormatAvailable(r->formatId)) list->push_back(ClipFormatShownName(r));
    }
    return kErrOk;
}

bool ClipPasteSpecialHasLink() { return g_specialHasLink; }
