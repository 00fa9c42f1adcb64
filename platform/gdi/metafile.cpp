// Metafile recording and playback. A recording DC is an information DC
// with a recorder hung from it: the drawing calls of the layer hand their
// arguments here first (see the Meta* calls in gdi_internal.h), and the
// recorder keeps the records as 16-bit words, the header written when the
// recording is closed. Playback reads the bits word by word with explicit
// offsets, never trusting a size it has not checked.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile.h"
#include "platform/kernel/memory.h"

namespace gdi {

// Everything one open recording gathers. CreateMetaFile allocates it and hangs it from the DC, the
// Meta* calls add to it, and CloseMetaFile turns it into bits before MetaFree deletes it. It lives
// exactly as long as dc->meta points to it.
struct MetaRecorder {
    std::vector<uint16_t> words;     // the records, header not yet written
    // Indexes into this table are what the select and delete records carry. It never shrinks, so
    // its length at the end is the largest number of objects alive at once, which BitsOf writes
    // into the header.
    std::vector<HGDIOBJ> slots;      // the object table: 0 a free slot
    // Size in words of the longest record so far, its three leading words included.
    uint32_t maxRecord = 0;
    std::string file;
    // Set when a file name was given: CloseMetaFile then writes the bits to that file as well as
    // to memory.
    bool disk = false;
    // Once set it stays set. Record raises it when a record would be too large, and CloseMetaFile
    // then yields 0 instead of a recording with a gap in it.
    bool failed = false;
};

namespace {

constexpr uint32_t kHeaderWords = 9;

// The open recording DCs, kept as handles and not as pointers, so each use goes through DCOf
// again. CreateMetaFile adds to the list, CloseMetaFile takes away, and MetaObjectGone walks it.
std::vector<HDC>& Recorders() {
    static std::vector<HDC> list;
    return list;
}

// Keeps the low 16 bits, so -10 becomes 0xFFF6 and Player::S turns it back into -10. Only values
// from -32768 to 32767 come back unchanged when they are read as signed.
uint16_t W(int v) { return static_cast<uint16_t>(v); }

// Appends one record: the size in words as two words with the low half first, the function, the n
// parameter words, then the tail bytes packed two to a word. The size counts its own three leading
// words, so two parameters and no tail give 5.
void Record(MetaRecorder* m, uint16_t function, const uint16_t* params, size_t n, const uint8_t* tail = nullptr,
            size_t tailBytes = 0) {
    // An odd tail is rounded up to a whole word: 5 bytes take 3 words, and the high byte of the
    // last one stays 0.
    size_t tailWords = (tailBytes + 1) / 2;
    size_t size = 3 + n + tailWords;
    // The check comes before anything is appended, so a refused record leaves no partial words
    // behind. The second bound keeps the word count low enough for the 32-bit sizes in the header.
    if (size > 0x7FFFFFFF / 2 || m->words.size() + size > 0x3FFFFFFF) {
        m->failed = true;
        return;
    }
    m->words.push_back(W(static_cast<int>(size & 0xFFFF)));
    m->words.push_back(W(static_cast<int>(size >> 16)));
    m->words.push_back(function);
    m->words.insert(m->words.end(), params, params + n);
    size_t at = m->words.size();
    m->words.resize(at + tailWords, 0);
    for (size_t i = 0; i < tailBytes; ++i) {
        // The first byte of a pair goes into the low half of the word. Put16 later writes the low
        // half first, so the tail comes out in its original byte order.
        m->words[at + i / 2] = static_cast<uint16_t>(m->words[at + i / 2] | (tail[i] << ((i & 1) * 8)));
    }
    m->maxRecord = std::max<uint32_t>(m->maxRecord, static_cast<uint32_t>(size));
}

void Record(MetaRecorder* m, uint16_t function, std::initializer_list<uint16_t> params) {
    Record(m, function, params.begin(), params.size());
}

// Gives the slot of an object already in the table, or -1. Free slots hold 0, so h must not be 0
// or the search would answer with a free slot.
int SlotOf(const MetaRecorder* m, HGDIOBJ h) {
    for (size_t i = 0; i < m->slots.size(); ++i) {
        if (m->slots[i] == h) return static_cast<int>(i);
    }
    return -1;
}

// Takes the lowest free slot and grows the table only when there is none. Player::Store fills its
// table by the same rule, and this is what makes the indexes agree: a create record carries no
// index, so both sides have to arrive at the same one.
int FreeSlot(MetaRecorder* m, HGDIOBJ h) {
    for (size_t i = 0; i < m->slots.size(); ++i) {
        if (m->slots[i] == 0) {
            m->slots[i] = h;
            return static_cast<int>(i);
        }
    }
    m->slots.push_back(h);
    return static_cast<int>(m->slots.size() - 1);
}

uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
uint16_t Hi(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

// Values are written and read byte by byte, low byte first, so neither the alignment of p nor the
// byte order of the machine matters. 0x1234 is stored as 34 12.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }

// A 24-bit packed DIB of w x h pixels (0x00RRGGBB, top row first).
std::vector<uint8_t> DibOf(const uint32_t* px, int w, int h, int stride) {
    // Rows are padded to a multiple of 4 bytes. At 3 pixels wide, 72 bits become 3 units of 32
    // bits, or 12 bytes; at 8 wide a row is 24 bytes, and an 8 x 8 bitmap comes to 40 + 192 = 232
    // bytes.
    size_t row = static_cast<size_t>((w * 24 + 31) / 32) * 4;
    std::vector<uint8_t> d(40 + row * static_cast<size_t>(h), 0);
    Put32(d.data(), 40);
    Put32(d.data() + 4, static_cast<uint32_t>(w));
    // A positive height marks the rows as stored bottom first, which is why the loop below writes
    // source row y to row h - 1 - y.
    Put32(d.data() + 8, static_cast<uint32_t>(h));
    Put16(d.data() + 12, 1);
    Put16(d.data() + 14, 24);
    Put32(d.data() + 20, static_cast<uint32_t>(row * static_cast<size_t>(h)));
    for (int y = 0; y < h; ++y) {
        uint8_t* out = d.data() + 40 + row * static_cast<size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            // The stride is counted in pixels and may be larger than w, so px can point into the
            // middle of a wider surface, as MetaBlt does.
            uint32_t v = px[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)];
            out[x * 3] = static_cast<uint8_t>(v);
            out[x * 3 + 1] = static_cast<uint8_t>(v >> 8);
            out[x * 3 + 2] = static_cast<uint8_t>(v >> 16);
        }
    }
    return d;
}

// The records that make an object, into the slot it gets.
bool CreateRecord(MetaRecorder* m, HGDIOBJ h, Object* o) {
    switch (o->kind) {
        case Kind::Pen: {
            const Pen* p = static_cast<const Pen*>(o);
            // The width is a point in the record, so a 0 stands for its y. The colour therefore
            // begins at word 3, which is byte 6, where Play reads it.
            Record(m, META_CREATEPENINDIRECT, {W(p->style), W(p->width), 0, Lo(p->color), Hi(p->color)});
            break;
        }
        case Kind::Brush: {
            const Brush* b = static_cast<const Brush*>(o);
            // A pattern brush has pixels and no single colour, so it travels as an 8 x 8 bitmap
            // behind two leading words. The other styles fit into four words: style, colour low,
            // colour high and hatch.
            if (b->style == BS_PATTERN) {
                uint32_t px[64];
                for (int i = 0; i < 64; ++i) px[i] = b->pattern[i];
                std::vector<uint8_t> dib = DibOf(px, 8, 8, 8);
                const uint16_t head[2] = {W(BS_DIBPATTERN), W(DIB_RGB_COLORS)};
                Record(m, 0x0142, head, 2, dib.data(), dib.size());
            } else {
                Record(m, META_CREATEBRUSHINDIRECT, {W(static_cast<int>(b->style)), Lo(b->color), Hi(b->color),
                                                     W(b->hatch)});
            }
            break;
        }
        case Kind::Font: {
            const LOGFONT& lf = static_cast<const Font*>(o)->lf;
            // The font goes out as a fixed block: five 16-bit values, eight single bytes, then the
            // face name from byte 18. It starts zeroed and the copy leaves out the last byte, so
            // the name in the record always ends in a zero.
            uint8_t bytes[18 + LF_FACESIZE] = {};
            Put16(bytes, W(lf.lfHeight));
            Put16(bytes + 2, W(lf.lfWidth));
            Put16(bytes + 4, W(lf.lfEscapement));
            Put16(bytes + 6, W(lf.lfOrientation));
            Put16(bytes + 8, W(lf.lfWeight));
            bytes[10] = lf.lfItalic;
            bytes[11] = lf.lfUnderline;
            bytes[12] = lf.lfStrikeOut;
            bytes[13] = lf.lfCharSet;
            bytes[14] = lf.lfOutPrecision;
            bytes[15] = lf.lfClipPrecision;
            bytes[16] = lf.lfQuality;
            bytes[17] = lf.lfPitchAndFamily;
            std::memcpy(bytes + 18, lf.lfFaceName, LF_FACESIZE - 1);
            Record(m, META_CREATEFONTINDIRECT, nullptr, 0, bytes, sizeof bytes);
            break;
        }
        default: return false;
    }
    FreeSlot(m, h);
    return true;
}

// A region as the records keep it: scans of equal top and bottom, each
// with its pairs of x coordinates.
std::vector<uint16_t> RegionWords(const Region& r) {
    // Only neighbours in the list are joined into a scan, so the grouping relies on rectangles of
    // one band following each other.
    std::vector<RECT> rects = r.Rects();
    std::vector<uint16_t> scans;
    int count = 0;
    int maxScan = 0;
    for (size_t i = 0; i < rects.size();) {
        size_t j = i;
        std::vector<uint16_t> xs;
        while (j < rects.size() && rects[j].top == rects[i].top && rects[j].bottom == rects[i].bottom) {
            xs.push_back(W(rects[j].left));
            xs.push_back(W(rects[j].right));
            ++j;
        }
        // The number of x words stands both before and after the pairs. For the single rectangle
        // (10,20)-(30,40) the scan is 2, 20, 40, 10, 30, 2.
        scans.push_back(W(static_cast<int>(xs.size())));
        scans.push_back(W(rects[i].top));
        scans.push_back(W(rects[i].bottom));
        scans.insert(scans.end(), xs.begin(), xs.end());
        scans.push_back(W(static_cast<int>(xs.size())));
        // Counted in pairs, that is in rectangles, while the counts inside the scan are in words.
        maxScan = std::max(maxScan, static_cast<int>(xs.size() / 2));
        ++count;
        i = j;
    }
    RECT box = r.Box();
    // Eleven leading words, then the scans. Word 4 is the size in bytes: the 22 bytes of these
    // words plus the scans, so one rectangle with its 6 scan words gives 34. RecordSound and Play
    // rely on the scan count at word 5 and the first scan at word 11.
    std::vector<uint16_t> w = {0, 6, 0, 0, W(static_cast<int>(22 + scans.size() * 2)), W(count), W(maxScan),
                               W(box.left), W(box.top), W(box.right), W(box.bottom)};
    w.insert(w.end(), scans.begin(), scans.end());
    return w;
}

MetaRecorder* RecorderOf(HDC hdc) {
    DC* dc = DCOf(hdc);
    return dc != nullptr ? dc->meta : nullptr;
}

}  // namespace

// False means the DC is not recording and nothing was done; true means the call has been taken.
// The words go out in the order given, and playback expects most arguments last to first, so a
// point is passed as y, then x.
bool MetaWords(DC* dc, uint16_t function, std::initializer_list<int> words) {
    if (dc->meta == nullptr) return false;
    std::vector<uint16_t> w;
    for (int v : words) w.push_back(W(v));
    Record(dc->meta, function, w.data(), w.size());
    return true;
}

// The count comes first, then x before y for each point, unlike the single-point records where y
// comes first. Three points make 7 parameter words, the length RecordSound works out.
bool MetaPoints(DC* dc, uint16_t function, const POINT* pts, int n) {
    if (dc->meta == nullptr) return false;
    std::vector<uint16_t> w;
    w.push_back(W(n));
    for (int i = 0; i < n; ++i) {
        w.push_back(W(pts[i].x));
        w.push_back(W(pts[i].y));
    }
    Record(dc->meta, function, w.data(), w.size());
    return true;
}

// Lays out y, x, the byte count, the options, an optional rectangle, the text padded to whole
// words, and optional spacings. The spacings have no flag of their own: playback finds them by the
// record being long enough to hold them.
bool MetaText(DC* dc, int x, int y, UINT options, const RECT* rc, const uint8_t* text, int count, const int* dx) {
    if (dc->meta == nullptr) return false;
    // A missing text or a negative count is recorded as an empty string, so the loops below read
    // neither the text nor the spacings.
    if (count < 0 || text == nullptr) count = 0;
    std::vector<uint16_t> w = {W(y), W(x), W(count), W(static_cast<int>(options))};
    if (rc != nullptr && (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0) {
        w.insert(w.end(), {W(rc->left), W(rc->top), W(rc->right), W(rc->bottom)});
    } else {
        // The reader takes four rectangle words whenever one of these two flags is set. Without a
        // rectangle both flags must be cleared, or the text would be read as coordinates.
        w[3] = W(static_cast<int>(options & ~(ETO_OPAQUE | ETO_CLIPPED)));
    }
    size_t at = w.size();
    w.resize(at + static_cast<size_t>((count + 1) / 2), 0);
    for (int i = 0; i < count; ++i) {
        // For "abc" the two words are 0x6261 and 0x0063, so the bytes in the finished bits read in
        // their normal order.
        w[at + static_cast<size_t>(i / 2)] = static_cast<uint16_t>(w[at + static_cast<size_t>(i / 2)] | (text[i] << ((i & 1) * 8)));
    }
    if (dx != nullptr) {
        for (int i = 0; i < count; ++i) w.push_back(W(dx[i]));
    }
    Record(dc->meta, META_EXTTEXTOUT, w.data(), w.size());
    return true;
}

// Objects are recorded on first use: the first selection of a pen, brush or font writes a create
// record and a select record, later ones only the select, until MetaObjectGone empties the slot.
bool MetaSelect(DC* dc, HGDIOBJ h) {
    MetaRecorder* m = dc->meta;
    if (m == nullptr) return false;
    Object* o = Lookup(h);
    // A handle that names no object, or an object of a kind CreateRecord refuses, still returns
    // true, because the DC is recording; the call simply leaves no select record.
    if (o == nullptr) return true;
    int slot = SlotOf(m, h);
    if (slot < 0) {
        if (!CreateRecord(m, h, o)) return true;
        slot = SlotOf(m, h);
    }
    Record(m, META_SELECTOBJECT, {W(slot)});
    return true;
}

// The region is written out in full at each call and its slot is taken only for the three records,
// so the region's handle never enters the table. A later change to the region leaves the recorded
// clip as it was.
bool MetaClipRegion(DC* dc, HRGN h) {
    MetaRecorder* m = dc->meta;
    if (m == nullptr) return false;
    Region r;
    if (h == 0) {
        // No clip: a region over the whole plane of 16-bit coordinates.
        r = Region(RECT{-32767, -32767, 32767, 32767});
    } else if (RegionObj* o = LookupAs<RegionObj>(h, Kind::Region)) {
        r = o->rgn;
    } else {
        return true;
    }
    std::vector<uint16_t> w = RegionWords(r);
    Record(m, META_CREATEREGION, w.data(), w.size());
    // The DC keeps a copy of the region: its slot is free again at once.
    int slot = FreeSlot(m, 0xFFFF);
    Record(m, META_SELECTCLIPREGION, {W(slot)});
    Record(m, META_DELETEOBJECT, {W(slot)});
    m->slots[static_cast<size_t>(slot)] = 0;
    return true;
}

bool MetaDib(DC* dc, int xd, int yd, int dw, int dh, int xs, int ys, int sw, int sh, const uint8_t* dib, size_t bytes,
             DWORD rop) {
    MetaRecorder* m = dc->meta;
    if (m == nullptr) return false;
    // The order Play expects for this function: raster operation, colour usage, source height,
    // width, y and x, then the same four for the destination. The bitmap follows from word 11.
    const uint16_t head[11] = {Lo(rop), Hi(rop), W(DIB_RGB_COLORS), W(sh), W(sw), W(ys), W(xs),
                               W(dh), W(dw), W(yd), W(xd)};
    Record(m, META_STRETCHDIB, head, 11, dib, bytes);
    return true;
}

bool MetaBlt(DC* dc, int x, int y, int w, int h, DC* src, int xs, int ys, int sw, int sh, DWORD rop) {
    MetaRecorder* m = dc->meta;
    if (m == nullptr) return false;
    // The operation code sits in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC. A code that needs
    // no source is recorded as a plain PatBlt, with no pixels.
    uint8_t code = static_cast<uint8_t>(rop >> 16);
    if (!RopUsesSource(code) || src == nullptr) {
        Record(m, META_PATBLT, {Lo(rop), Hi(rop), W(h), W(w), W(y), W(x)});
        return true;
    }
    // The source's pixels go into the record as a packed bitmap.
    GdiSurface* surface = nullptr;
    // A memory DC draws on the bitmap selected into it, so its pixels are looked up there; another
    // DC has its own surface.
    if (src->type == DCType::Memory) {
        if (Bitmap* bm = LookupAs<Bitmap>(src->st.bitmap, Kind::Bitmap)) surface = &bm->surface;
    } else {
        surface = src->surface;
    }
    if (surface == nullptr || surface->pixels == nullptr) return true;
    // Both corners are mapped to device units, since the pixels are taken from the surface itself.
    // A mapping or a negative size can swap them, so min and max put them in order, and the result
    // is clamped to the surface to keep DibOf inside the pixels.
    POINT a = ToDevice(src, xs, ys);
    POINT b = ToDevice(src, xs + sw, ys + sh);
    int l = std::max(0, std::min(a.x, b.x) + src->origin.x);
    int t = std::max(0, std::min(a.y, b.y) + src->origin.y);
    int r = std::min(surface->width, std::max(a.x, b.x) + src->origin.x);
    int bt = std::min(surface->height, std::max(a.y, b.y) + src->origin.y);
    if (r <= l || bt <= t) return true;
    std::vector<uint8_t> dib = DibOf(surface->pixels + static_cast<size_t>(t) * static_cast<size_t>(surface->stride) + l,
                                     r - l, bt - t, surface->stride);
    // The bitmap holds just the part that was cut out, so the source position in the record is 0,
    // 0 and its size is that of the cut.
    return MetaDib(dc, x, y, w, h, 0, 0, r - l, bt - t, dib.data(), dib.size(), rop);
}

// Several recordings may have used the same object, so every open one is searched. The delete
// record lets the player drop its own copy at the same point, and emptying the slot both frees the
// index and stops a later object with the same handle value from being mistaken for this one.
void MetaObjectGone(HGDIOBJ h) {
    for (HDC hdc : Recorders()) {
        MetaRecorder* m = RecorderOf(hdc);
        if (m == nullptr) continue;
        int slot = SlotOf(m, h);
        if (slot < 0) continue;
        Record(m, META_DELETEOBJECT, {W(slot)});
        m->slots[static_cast<size_t>(slot)] = 0;
    }
}

void MetaFree(DC* dc) {
    if (dc->meta == nullptr) return;
    delete dc->meta;
    // Clearing the pointer ends the recording state of the DC and makes a second call do nothing.
    dc->meta = nullptr;
}

}  // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------------------
// Recording.

HDC CreateMetaFile(LPCSTR file) {
    // The recording DC is a real DC, so the ordinary handle functions work on it; dc->meta is what
    // sets it apart. The handle has to go to CloseMetaFile, which deletes the DC together with the
    // recorder.
    HDC h = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    DC* dc = DCOf(h);
    if (dc == nullptr) return 0;
    dc->meta = new MetaRecorder;
    if (file != nullptr) {
        dc->meta->file = file;
        dc->meta->disk = true;
    }
    Recorders().push_back(h);
    return h;
}

bool GdiIsMetaFileDC(HDC hdc) { return RecorderOf(hdc) != nullptr; }

namespace {

// The header and the end record around the records.
std::vector<uint8_t> BitsOf(const MetaRecorder& m, bool disk) {
    uint32_t total = kHeaderWords + static_cast<uint32_t>(m.words.size()) + 3;
    std::vector<uint8_t> bits(static_cast<size_t>(total) * 2, 0);
    uint8_t* p = bits.data();
    // The first word tells the two kinds apart: 1 for bits in memory, 2 for bits in a file.
    Put16(p, disk ? 2 : 1);
    Put16(p + 2, kHeaderWords);
    Put16(p + 4, 0x0300);
    Put32(p + 6, total);
    Put16(p + 10, static_cast<uint32_t>(m.slots.size()));
    // The end record counts as a record too, so the longest one is never below 3 words, even in an
    // empty recording.
    Put32(p + 12, std::max<uint32_t>(m.maxRecord, 3));
    Put16(p + 16, 0);
    for (size_t i = 0; i < m.words.size(); ++i) Put16(p + 18 + i * 2, m.words[i]);
    uint8_t* end = p + 18 + m.words.size() * 2;
    Put32(end, 3);
    Put16(end + 4, META_EOF);
    return bits;
}

// Copies the bits into a new movable block that belongs to the caller; this block is itself the
// metafile handle. Returns 0 when it cannot be allocated or locked, and a block that cannot be
// locked is freed first.
HGLOBAL BlockOfBits(const std::vector<uint8_t>& bits) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bits.size()));
    if (h == 0) return 0;
    void* p = GlobalLock(h);
    if (p == nullptr) {
        GlobalFree(h);
        return 0;
    }
    std::memcpy(p, bits.data(), bits.size());
    GlobalUnlock(h);
    return h;
}

bool WriteFile(const std::string& path, const uint8_t* bits, size_t n) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(bits, 1, n, f) == n;
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // as well, because buffered data may fail to reach the disk only at this point.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace

// Ends the recording whatever the outcome: a failed record, file or allocation gives 0, but the DC
// and its recorder are gone all the same. The bits have to be built before MetaFree, which deletes
// the words and the file name.
HMETAFILE CloseMetaFile(HDC hdc) {
    DC* dc = DCOf(hdc);
    if (dc == nullptr || dc->meta == nullptr) return 0;
    MetaRecorder* m = dc->meta;
    HMETAFILE result = 0;
    if (!m->failed) {
        std::vector<uint8_t> bits = BitsOf(*m, m->disk);
        // The file gets its bits while the type word still says 2; the word is changed to 1 only
        // afterwards, for the copy in memory.
        bool written = !m->disk || WriteFile(m->file, bits.data(), bits.size());
        if (written) {
            // The handle in memory is of the memory kind.
            Put16(bits.data(), 1);
            result = BlockOfBits(bits);
        }
    }
    auto& list = Recorders();
    // The handle leaves the list before the DC is deleted, so MetaObjectGone cannot come upon a
    // handle that is dead or has been given out again.
    list.erase(std::remove(list.begin(), list.end(), hdc), list.end());
    MetaFree(dc);
    DeleteDC(hdc);
    return result;
}

// ---------------------------------------------------------------------------
// Checking.

namespace {

// The DIB at p (n bytes): its whole size when header, table and bits lie
// inside, else 0.
uint32_t DibSize(const uint8_t* p, uint32_t n) {
    // 40 bytes cover every field read below, so this must come before the first Get32.
    if (n < 40) return 0;
    uint32_t headerSize = Get32(p);
    if (headerSize < 40 || headerSize > n) return 0;
    BITMAPINFOHEADER h;
    h.biSize = headerSize;
    h.biWidth = static_cast<LONG>(Get32(p + 4));
    h.biHeight = static_cast<LONG>(Get32(p + 8));
    h.biPlanes = Get16(p + 12);
    h.biBitCount = Get16(p + 14);
    h.biCompression = Get32(p + 16);
    h.biClrUsed = Get32(p + 32);
    int colours = DibColorCount(&h);
    LONG bits = DibBitsBytes(&h);
    if (colours < 0 || bits < 0) return 0;
    // Added up in 64 bits, so that a large table and large bits cannot wrap round to a small sum
    // that would seem to fit.
    uint64_t total = uint64_t{headerSize} + uint64_t(colours) * 4 + uint64_t(bits);
    return total <= n ? static_cast<uint32_t>(total) : 0;
}

// Whether a record of `params` words (at p) holds what its function reads.
bool RecordSound(uint16_t function, const uint8_t* p, uint32_t params) {
    auto word = [&](uint32_t i) { return Get16(p + i * 2); };
    switch (function) {
        case META_SAVEDC:
        case META_REALIZEPALETTE: return true;
        case META_SETBKMODE:
        case META_SETMAPMODE:
        case META_SETROP2:
        case META_SETRELABS:
        case META_SETPOLYFILLMODE:
        case META_SETSTRETCHBLTMODE:
        case META_SETTEXTCHAREXTRA:
        case META_RESTOREDC:
        case META_SELECTCLIPREGION:
        case META_SELECTOBJECT:
        case META_SETTEXTALIGN:
        case META_DELETEOBJECT:
        case META_SELECTPALETTE: return params >= 1;
        case META_SETBKCOLOR:
        case META_SETTEXTCOLOR:
        case META_SETWINDOWORG:
        case META_SETWINDOWEXT:
        case META_SETVIEWPORTORG:
        case META_SETVIEWPORTEXT:
        case META_OFFSETWINDOWORG:
        case META_OFFSETVIEWPORTORG:
        case META_LINETO:
        case META_MOVETO:
        case META_OFFSETCLIPRGN: return params >= 2;
        case META_CREATEBRUSHINDIRECT:
        case META_EXCLUDECLIPRECT:
        case META_INTERSECTCLIPRECT:
        case META_ELLIPSE:
        case META_RECTANGLE:
        case META_SETPIXEL: return params >= 4;
        case META_CREATEPENINDIRECT: return params >= 5;
        case META_PATBLT:
        case META_ROUNDRECT: return params >= 6;
        case META_CREATEFONTINDIRECT: return params >= 9;
        case META_POLYGON:
        // One count word and two words per point: 3 points need 7 words. Surplus words at the end
        // are accepted.
        case META_POLYLINE: return params >= 1 && uint32_t{word(0)} * 2 + 1 <= params && word(0) <= 0x3FFF;
        case META_POLYPOLYGON: {
            if (params < 1) return false;
            uint32_t polys = word(0);
            if (polys + 1 > params) return false;
            uint32_t points = 0;
            for (uint32_t i = 0; i < polys; ++i) points += word(1 + i);
            // The layout is the number of polygons, one point count for each, then all the points.
            // At most 65535 counts of 65535 add up to 4294836225, which still fits in 32 bits;
            // only the doubling needs 64.
            return 1 + polys + uint64_t{points} * 2 <= params;
        }
        case META_TEXTOUT: {
            if (params < 1) return false;
            // A negative length is charged as 0x10000 bytes, which asks for 32771 words in all.
            // Play itself treats such a length as 0.
            uint32_t n = static_cast<int16_t>(word(0)) < 0 ? 0x10000 : word(0);
            return 1 + (n + 1) / 2 + 2 <= params;
        }
        case META_EXTTEXTOUT: {
            if (params < 4) return false;
            int16_t n = static_cast<int16_t>(word(2));
            if (n < 0) return false;
            // Four fixed words, four more when a flag announces a rectangle, and the text rounded
            // up to words: 3 characters with a rectangle need 4 + 4 + 2 = 10. The spacings are not
            // demanded, as Play uses them only when they fit.
            uint32_t need = 4 + ((word(3) & (ETO_OPAQUE | ETO_CLIPPED)) != 0 ? 4 : 0) + (uint32_t(n) + 1) / 2;
            return need <= params;
        }
        case META_CREATEREGION: {
            if (params < 11) return false;
            uint32_t scans = word(5);
            uint32_t at = 11;
            for (uint32_t s = 0; s < scans; ++s) {
                // Three words must be present before the x count can be used. The scan then takes
                // 3 words, its x values and the repeated count, and the x values must come in
                // pairs.
                if (at + 3 > params) return false;
                uint32_t xs = word(at);
                if ((xs & 1) != 0 || at + 3 + xs + 1 > params) return false;
                at += 3 + xs + 1;
            }
            return true;
        }
        case META_CREATEPALETTE: {
            if (params < 2) return false;
            return 2 + uint32_t{word(1)} * 2 <= params;
        }
        // Two leading words, so the bitmap starts at byte 4. A DibSize of 0 means that it does not
        // lie wholly inside the record.
        case 0x0142: return params >= 2 && DibSize(p + 4, (params - 2) * 2) != 0;
        case META_DIBBITBLT: return params >= 9 && (params == 9 || DibSize(p + 16, (params - 8) * 2) != 0);
        case META_DIBSTRETCHBLT: return params >= 11 && (params == 11 || DibSize(p + 20, (params - 10) * 2) != 0);
        case META_STRETCHDIB: return params >= 11 && DibSize(p + 22, (params - 11) * 2) != 0;
        default: return true;   // an unknown record is skipped whole
    }
}

// Header checks: the number of the object slots and the total size in
// bytes, 0 when the header is bad.
uint32_t HeaderCheck(const uint8_t* bits, uint32_t size, uint32_t* objects) {
    if (bits == nullptr || size < 18) return 0;
    uint16_t type = Get16(bits);
    uint16_t headerWords = Get16(bits + 2);
    uint16_t version = Get16(bits + 4);
    // Doubled in 64 bits, so a huge word count cannot wrap round and pass the size check below.
    uint64_t total = uint64_t{Get32(bits + 6)} * 2;
    if ((type != 1 && type != 2) || headerWords != kHeaderWords || (version != 0x0100 && version != 0x0300)) return 0;
    // The stated size may be smaller than the block, since a memory block can be larger than was
    // asked for. From here on the callers go by the stated size, not by that of the block.
    if (total < 18 || total > size) return 0;
    *objects = Get16(bits + 10);
    return static_cast<uint32_t>(total);
}

}  // namespace

// Returns 0 for sound bits, 1 for a bad header, and otherwise the byte offset of the first bad
// record. Records start at byte 18, so an offset can never be taken for one of the other two
// answers.
uint32_t GdiMetaFileCheck(const uint8_t* bits, uint32_t size) {
    uint32_t objects = 0;
    uint32_t total = HeaderCheck(bits, size, &objects);
    if (total == 0) return 1;
    uint32_t at = 18;
    while (at < total) {
        if (total - at < 6) return at;
        uint32_t words = Get32(bits + at);
        uint16_t function = Get16(bits + at + 4);
        // A size below 3 would not cover the record's own leading words, and a size of 0 would
        // keep the loop in place for ever. The remaining bytes are halved, rather than words
        // doubled, so that the comparison cannot overflow.
        if (words < 3 || words > (total - at) / 2) return at;
        if (function == META_EOF) return 0;
        if (!RecordSound(function, bits + at + 6, words - 3)) return at;
        const bool names = function == META_SELECTOBJECT || function == META_DELETEOBJECT ||
                           function == META_SELECTCLIPREGION || function == META_SELECTPALETTE;
        // RecordSound has already made sure that the index word is there. Only its range is
        // tested; whether the slot holds an object at that moment depends on the records before
        // it, and Play finds that out.
        if (names && Get16(bits + at + 6) >= objects) return at;
        at += words * 2;
    }
    // Bits without an end record end where their size says.
    return 0;
}

// ---------------------------------------------------------------------------
// Handles.

HGLOBAL GetMetaFileBits(HMETAFILE metafile) {
    if (metafile == 0 || GlobalSize(metafile) == 0) return 0;
    return metafile;
}

// The reverse of GetMetaFileBits: the block itself becomes the metafile, but only when each record
// passes the check. On failure the result is 0 and the block is not freed, so it remains with the
// caller.
HMETAFILE SetMetaFileBits(HGLOBAL bits) {
    if (bits == 0) return 0;
    auto* p = static_cast<const uint8_t*>(GlobalLock(bits));
    if (p == nullptr) return 0;
    bool sound = GdiMetaFileCheck(p, GlobalSize(bits)) == 0;
    GlobalUnlock(bits);
    return sound ? bits : 0;
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
    if (metafile == 0 || GlobalSize(metafile) == 0) return FALSE;
    // GlobalFree answers 0 on success, hence the comparison.
    return GlobalFree(metafile) == 0 ? TRUE : FALSE;
}

HMETAFILE CopyMetaFile(HMETAFILE metafile, LPCSTR file) {
    if (metafile == 0) return 0;
    DWORD size = GlobalSize(metafile);
    auto* p = static_cast<const uint8_t*>(GlobalLock(metafile));
    if (p == nullptr) return 0;
    HMETAFILE copy = 0;
    uint32_t objects = 0;
    uint32_t total = HeaderCheck(p, size, &objects);
    if (total != 0) {
        // Only the stated size is copied, so spare bytes at the end of the block do not reach the
        // copy or the file.
        std::vector<uint8_t> bits(p, p + total);
        bool written = true;
        if (file != nullptr) {
            // The file must say 2 and the block in memory 1, so the type word is changed for the
            // write and then set back. A new memory handle is returned even when a file is named,
            // but only if the write succeeded.
            Put16(bits.data(), 2);
            written = WriteFile(file, bits.data(), bits.size());
            Put16(bits.data(), 1);
        }
        if (written) copy = BlockOfBits(bits);
    }
    GlobalUnlock(metafile);
    return copy;
}

// ---------------------------------------------------------------------------
// Playback.

namespace {

// The state of one playback: the target DC and the objects made so far. PlayMetaFile sizes both
// vectors from the header's object count, passes the records in order to Play, and calls Free at
// the end.
struct Player {
    HDC dc = 0;
    std::vector<HGDIOBJ> table;
    std::vector<bool> region;   // the slot holds a region
    // Reads parameter word i as a signed value: 0xFFF6 gives -10. It does no bounds check and
    // relies on RecordSound having passed the record.
    int16_t S(const uint8_t* p, uint32_t i) const { return static_cast<int16_t>(Get16(p + i * 2)); }

    // Takes ownership of h and puts it into the lowest free slot, matching FreeSlot on the
    // recording side. A handle of 0 takes no slot.
    void Store(HGDIOBJ h, bool isRegion) {
        if (h == 0) return;
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i] == 0) {
                table[i] = h;
                region[i] = isRegion;
                return;
            }
        }
        // A full table: the object cannot be named, so it goes at once.
        DeleteObject(h);
    }
    // Deletes what the records created but did not delete. PlayMetaFile restores the DC first, so
    // that none of these objects is still selected into it.
    void Free() {
        for (HGDIOBJ& h : table) {
            if (h != 0) DeleteObject(h);
            h = 0;
        }
    }

    // One record; false when it cannot be played (a bad object index).
    bool Play(uint16_t function, const uint8_t* p, uint32_t params) {
        switch (function) {
            case META_SAVEDC: SaveDC(dc); return true;
            case META_RESTOREDC: RestoreDC(dc, S(p, 0)); return true;
            case META_SETBKMODE: SetBkMode(dc, S(p, 0)); return true;
            case META_SETMAPMODE: SetMapMode(dc, S(p, 0)); return true;
            case META_SETROP2: SetROP2(dc, S(p, 0)); return true;
            case META_SETPOLYFILLMODE: SetPolyFillMode(dc, S(p, 0)); return true;
            case META_SETSTRETCHBLTMODE: SetStretchBltMode(dc, S(p, 0)); return true;
            case META_SETTEXTCHAREXTRA: SetTextCharacterExtra(dc, S(p, 0)); return true;
            case META_SETTEXTALIGN: SetTextAlign(dc, Get16(p)); return true;
            case META_SETBKCOLOR: SetBkColor(dc, Get32(p)); return true;
            case META_SETTEXTCOLOR: SetTextColor(dc, Get32(p)); return true;
            case META_SETWINDOWORG: SetWindowOrg(dc, S(p, 1), S(p, 0)); return true;
            case META_SETWINDOWEXT: SetWindowExt(dc, S(p, 1), S(p, 0)); return true;
            case META_SETVIEWPORTORG: SetViewportOrg(dc, S(p, 1), S(p, 0)); return true;
            case META_SETVIEWPORTEXT: SetViewportExt(dc, S(p, 1), S(p, 0)); return true;
            case META_OFFSETWINDOWORG: OffsetWindowOrg(dc, S(p, 1), S(p, 0)); return true;
            case META_OFFSETVIEWPORTORG: OffsetViewportOrg(dc, S(p, 1), S(p, 0)); return true;
            case META_OFFSETCLIPRGN: OffsetClipRgn(dc, S(p, 1), S(p, 0)); return true;
            case META_LINETO: LineTo(dc, S(p, 1), S(p, 0)); return true;
            case META_MOVETO: MoveTo(dc, S(p, 1), S(p, 0)); return true;
            case META_EXCLUDECLIPRECT: ExcludeClipRect(dc, S(p, 3), S(p, 2), S(p, 1), S(p, 0)); return true;
            case META_INTERSECTCLIPRECT: IntersectClipRect(dc, S(p, 3), S(p, 2), S(p, 1), S(p, 0)); return true;
            case META_RECTANGLE: Rectangle(dc, S(p, 3), S(p, 2), S(p, 1), S(p, 0)); return true;
            case META_ELLIPSE: Ellipse(dc, S(p, 3), S(p, 2), S(p, 1), S(p, 0)); return true;
            case META_ROUNDRECT: RoundRect(dc, S(p, 5), S(p, 4), S(p, 3), S(p, 2), S(p, 1), S(p, 0)); return true;
            case META_SETPIXEL: SetPixel(dc, S(p, 3), S(p, 2), Get32(p)); return true;
            case META_PATBLT: PatBlt(dc, S(p, 5), S(p, 4), S(p, 3), S(p, 2), Get32(p)); return true;
            case META_POLYGON:
            case META_POLYLINE: {
                std::vector<POINT> pts(Get16(p));
                for (size_t i = 0; i < pts.size(); ++i) pts[i] = POINT{S(p, 1 + 2 * i), S(p, 2 + 2 * i)};
                if (function == META_POLYGON) Polygon(dc, pts.data(), static_cast<int>(pts.size()));
                else Polyline(dc, pts.data(), static_cast<int>(pts.size()));
                return true;
            }
            case META_POLYPOLYGON: {
                uint32_t polys = Get16(p);
                // The points of all polygons form one list behind the counts, and `at` runs on
                // through it. With 2 polygons the first point is at word 3.
                uint32_t at = 1 + polys;
                for (uint32_t k = 0; k < polys; ++k) {
                    std::vector<POINT> pts(Get16(p + (1 + k) * 2));
                    for (auto& pt : pts) {
                        pt = POINT{S(p, at), S(p, at + 1)};
                        at += 2;
                    }
                    Polygon(dc, pts.data(), static_cast<int>(pts.size()));
                }
                return true;
            }
            case META_TEXTOUT: {
                int n = S(p, 0);
                if (n < 0) n = 0;
                // The position comes after the padded text: with 3 characters, y is word 3 and x
                // is word 4.
                uint32_t after = 1 + (static_cast<uint32_t>(n) + 1) / 2;
                TextOut(dc, S(p, after + 1), S(p, after), reinterpret_cast<const char*>(p + 2), n);
                return true;
            }
            case META_EXTTEXTOUT: {
                int n = S(p, 2);
                UINT options = Get16(p + 6);
                uint32_t at = 4;
                RECT rc{};
                const RECT* rp = nullptr;
                if ((options & (ETO_OPAQUE | ETO_CLIPPED)) != 0) {
                    rc = RECT{S(p, 4), S(p, 5), S(p, 6), S(p, 7)};
                    rp = &rc;
                    at = 8;
                }
                const char* text = reinterpret_cast<const char*>(p + at * 2);
                uint32_t dxAt = at + (static_cast<uint32_t>(n) + 1) / 2;
                std::vector<int> dx;
                // Spacings are used only when the record has room for one per character; otherwise
                // the font's own widths apply.
                if (dxAt + static_cast<uint32_t>(n) <= params && n > 0) {
                    for (int i = 0; i < n; ++i) dx.push_back(S(p, dxAt + static_cast<uint32_t>(i)));
                }
                ExtTextOut(dc, S(p, 1), S(p, 0), options, rp, text, static_cast<UINT>(n),
                           dx.empty() ? nullptr : dx.data());
                return true;
            }
            case META_CREATEPENINDIRECT: Store(CreatePen(S(p, 0), S(p, 1), Get32(p + 6)), false); return true;
            case META_CREATEBRUSHINDIRECT: {
                LOGBRUSH lb;
                lb.lbStyle = Get16(p);
                lb.lbColor = Get32(p + 2);
                lb.lbHatch = S(p, 3);
                // For the pattern styles lbHatch would have to be a handle, which means nothing in
                // a record, so such a brush is made solid in the recorded colour.
                if (lb.lbStyle == BS_PATTERN || lb.lbStyle == BS_DIBPATTERN) lb.lbStyle = BS_SOLID;
                Store(CreateBrushIndirect(&lb), false);
                return true;
            }
            case 0x0142: {
                const uint8_t* dib = p + 4;
                uint32_t n = DibSize(dib, (params - 2) * 2);
                HBITMAP bm = GdiCreateBitmapFromDib(dib, n);
                HBRUSH b = bm != 0 ? CreatePatternBrush(bm) : 0;
                // The bitmap is needed only to make the brush, so it is deleted here and never
                // enters the table.
                if (bm != 0) DeleteObject(bm);
                // Should the bitmap or its brush fail, a black brush takes the slot. Without it
                // Store would get 0 and fill nothing, and every object after it would land one
                // slot too low.
                if (b == 0) b = CreateSolidBrush(0);
                Store(b, false);
                return true;
            }
            case META_CREATEFONTINDIRECT: {
                LOGFONT lf;
                lf.lfHeight = S(p, 0);
                lf.lfWidth = S(p, 1);
                lf.lfEscapement = S(p, 2);
                lf.lfOrientation = S(p, 3);
                lf.lfWeight = S(p, 4);
                lf.lfItalic = p[10];
                lf.lfUnderline = p[11];
                lf.lfStrikeOut = p[12];
                lf.lfCharSet = p[13];
                lf.lfOutPrecision = p[14];
                lf.lfClipPrecision = p[15];
                lf.lfQuality = p[16];
                lf.lfPitchAndFamily = p[17];
                // RecordSound demands at least 9 words, so the subtraction cannot go below 0. The
                // name is limited both by what the record holds and by the size of the field.
                uint32_t faceBytes = std::min<uint32_t>(params * 2 - 18, LF_FACESIZE - 1);
                for (uint32_t i = 0; i < faceBytes && p[18 + i] != 0; ++i) lf.lfFaceName[i] = static_cast<char>(p[18 + i]);
                Store(CreateFontIndirect(&lf), false);
                return true;
            }
            case META_CREATEPALETTE: {
                uint32_t n = Get16(p + 2);
                // Room for the version and count, 4 bytes together, then 4 bytes an entry, with
                // one entry to spare.
                std::vector<uint8_t> block(4 + n * 4 + 4);
                auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
                lp->palVersion = 0x300;
                lp->palNumEntries = static_cast<WORD>(n);
                for (uint32_t i = 0; i < n; ++i) {
                    lp->palPalEntry[i].peRed = p[4 + i * 4];
                    lp->palPalEntry[i].peGreen = p[5 + i * 4];
                    lp->palPalEntry[i].peBlue = p[6 + i * 4];
                    lp->palPalEntry[i].peFlags = p[7 + i * 4];
                }
                Store(n != 0 ? CreatePalette(lp) : 0, false);
                return true;
            }
            case META_CREATEREGION: {
                uint32_t scans = Get16(p + 10);
                // Starts from an empty region and adds each rectangle with RGN_OR. The scan
                // lengths need no checks here, because RecordSound has walked the same scans with
                // the same steps.
                HRGN rgn = CreateRectRgn(0, 0, 0, 0);
                uint32_t at = 11;
                for (uint32_t s = 0; s < scans && rgn != 0; ++s) {
                    uint32_t xs = Get16(p + at * 2);
                    int top = S(p, at + 1);
                    int bottom = S(p, at + 2);
                    for (uint32_t k = 0; k + 1 < xs; k += 2) {
                        HRGN part = CreateRectRgn(S(p, at + 3 + k), top, S(p, at + 4 + k), bottom);
                        if (part != 0) {
                            CombineRgn(rgn, rgn, part, RGN_OR);
                            DeleteObject(part);
                        }
                    }
                    at += 3 + xs + 1;
                }
                Store(rgn, true);
                return true;
            }
            case META_SELECTOBJECT:
            case META_SELECTCLIPREGION:
            case META_DELETEOBJECT:
            case META_SELECTPALETTE: {
                uint32_t i = Get16(p);
                // An index can be in range and still name an empty slot, when its object was
                // deleted or could not be created. That ends the playback.
                if (i >= table.size() || table[i] == 0) return false;
                if (function == META_DELETEOBJECT) {
                    DeleteObject(table[i]);
                    table[i] = 0;
                } else if (function == META_SELECTPALETTE) {
                    SelectPalette(dc, table[i], FALSE);
                } else if (region[i]) {
                    SelectClipRgn(dc, table[i]);
                } else {
                    SelectObject(dc, table[i]);
                }
                return true;
            }
            case META_REALIZEPALETTE: GdiRealizePalette(dc); return true;
            case META_STRETCHDIB:
            case META_DIBSTRETCHBLT:
            case META_DIBBITBLT: {
                uint32_t rop = Get32(p);
                int sh, sw, ys, xs, dh, dw, yd, xd;
                uint32_t dibAt;
                // Three layouts of the same call. META_STRETCHDIB has a colour usage word at index
                // 2, which puts its sizes and positions one word later than in META_DIBSTRETCHBLT.
                // META_DIBBITBLT has no source size, so the destination size serves for both.
                if (function == META_STRETCHDIB) {
                    sh = S(p, 3), sw = S(p, 4), ys = S(p, 5), xs = S(p, 6);
                    dh = S(p, 7), dw = S(p, 8), yd = S(p, 9), xd = S(p, 10);
                    dibAt = 11;
                } else if (function == META_DIBSTRETCHBLT) {
                    sh = S(p, 2), sw = S(p, 3), ys = S(p, 4), xs = S(p, 5);
                    dh = S(p, 6), dw = S(p, 7), yd = S(p, 8), xd = S(p, 9);
                    dibAt = 10;
                } else {
                    ys = S(p, 2), xs = S(p, 3), dh = sh = S(p, 4), dw = sw = S(p, 5);
                    yd = S(p, 6), xd = S(p, 7);
                    dibAt = 8;
                }
                // A record that ends one word after the fixed part, or sooner, has no bitmap, and
                // the operation is done with the brush alone.
                if (params == dibAt + 1 || params <= dibAt) {
                    PatBlt(dc, xd, yd, dw, dh, rop);
                    return true;
                }
                const uint8_t* dib = p + dibAt * 2;
                uint32_t n = DibSize(dib, (params - dibAt) * 2);
                HBITMAP bm = GdiCreateBitmapFromDib(dib, n);
                // A bitmap that cannot be made drops this one drawing, and the playback goes on.
                if (bm == 0) return true;
                int rows = static_cast<int32_t>(Get32(dib + 8));
                // The recorded y counts from the bottom of a bottom-up bitmap, while StretchBlt
                // counts from the top. With 100 rows, ys 10 and sh 30, the part starts at 100 - 10
                // - 30 = 60. A negative height means top-down rows, where ys already fits.
                int top = rows < 0 ? ys : rows - ys - sh;
                HDC mem = CreateCompatibleDC(dc);
                HGDIOBJ old = SelectObject(mem, bm);
                StretchBlt(dc, xd, yd, dw, dh, mem, xs, top, sw, sh, rop);
                // The old bitmap goes back in first, as a bitmap still selected into a DC cannot
                // be deleted.
                SelectObject(mem, old);
                DeleteDC(mem);
                DeleteObject(bm);
                return true;
            }
            default: return true;
        }
    }
};

}  // namespace

// Plays the records in order and checks each one just before it is played. A bad record stops the
// playback with FALSE, but what was drawn before it stays on the DC.
BOOL PlayMetaFile(HDC hdc, HMETAFILE metafile) {
    if (DCOf(hdc) == nullptr || metafile == 0) return FALSE;
    DWORD size = GlobalSize(metafile);
    auto* bits = static_cast<const uint8_t*>(GlobalLock(metafile));
    if (bits == nullptr) return FALSE;
    uint32_t objects = 0;
    uint32_t total = HeaderCheck(bits, size, &objects);
    BOOL ok = total != 0 ? TRUE : FALSE;
    Player player;
    player.dc = hdc;
    player.table.assign(objects, 0);
    player.region.assign(objects, false);
    // The records change modes, origins, the clip and selected objects. Saving the DC here and
    // restoring to this level at the end gives the caller its settings back, also when the
    // playback breaks off.
    int saved = SaveDC(hdc);
    uint32_t at = 18;
    while (ok && at < total) {
        if (total - at < 6) {
            ok = FALSE;
            break;
        }
        uint32_t words = Get32(bits + at);
        uint16_t function = Get16(bits + at + 4);
        if (words < 3 || words > (total - at) / 2) {
            ok = FALSE;
            break;
        }
        if (function == META_EOF) break;
        // The parameters start after the size and the function, 6 bytes in, and there are words -
        // 3 of them.
        const uint8_t* params = bits + at + 6;
        if (!RecordSound(function, params, words - 3) || !player.Play(function, params, words - 3)) {
            ok = FALSE;
            break;
        }
        at += words * 2;
    }
    // Reached on failure too, and the order matters: restoring puts the caller's objects back,
    // which frees the recorded ones for deletion. The block stays locked until here because Play
    // reads straight from it.
    if (saved != 0) RestoreDC(hdc, saved);
    player.Free();
    GlobalUnlock(metafile);
    return ok;
}
