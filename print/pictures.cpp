/*
 * Records a sheet range or chart as a picture chunk, plays such chunks into metafiles and bitmaps,
 * and turns pasted metafiles and bitmaps into picture objects. Recording runs the print job with
 * the journal in memory and puts a header with the size before the records. Playback steps through
 * those records and issues them on a device set up for the picture; the bitmap form calls the
 * metafile routine with a DC of its own. Both change the current sheet, the picture state and the
 * global device table, and put the sheet and the table back before returning. Pasting copies the
 * incoming picture, works out its size and hands the copy to the object hook.
 */
#include "print/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/device/device.h"
#include "display/device/journaltable.h"
#include "display/device/screen.h"
#include "display/objects/objects.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/views/collayout.h"
#include "platform/win.h"
#include "print/journal.h"
#include "print/printjob.h"
#include "print/render.h"
#include "print/scale.h"

namespace {

// Words are put together byte by byte, since records follow each other without padding and may
// start at odd offsets.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t GetS16(const uint8_t* p) { return static_cast<int16_t>(Get16(p)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }
void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// Empty until PictureObjectHooksSet is called; without a create hook every paste ends in
// kErrPicturePaste.
PictureObjectHooks g_objects{};

// Picture units are the print job's page units: 1/80 inch across and 1/72
// inch down. A picture played into a bitmap has square pixels of 1/80 inch,
// so that the tallest picture (8161 units) of a range of eight columns stays
// within the largest global block as a packed bitmap. A pasted picture's
// size is taken at the screen's 96 pixels to the inch.
constexpr int kUnitsAcross = 80;
constexpr int kUnitsDown = 72;
constexpr int kBitmapPerInch = 80;
constexpr int kPixelsPerInch = 96;

// Half the divisor is added to round to the nearest pixel, and the product is taken in 64 bits.
// Across, units and pixels are equal; down, 8161 units become 652,916 / 72 = 9068 pixels.
int PixelsAcross(int units) { return static_cast<int>((int64_t{units} * kBitmapPerInch + kUnitsAcross / 2) / kUnitsAcross); }
int PixelsDown(int units) { return static_cast<int>((int64_t{units} * kBitmapPerInch + kUnitsDown / 2) / kUnitsDown); }

constexpr int kDefaultColumnChars = 9;

int ColumnUnitsOf(int sheet, int column) {
    ColumnLayout v;
    // Used when the sheet has no column layout or the layout has no widths.
    int chars = kDefaultColumnChars;
    if (ColumnLayoutOf(0, sheet, &v) && v.widths != nullptr) chars = v.widths[column];
    // A column of width 0 takes no room and is not passed through the scaling.
    return chars == 0 ? 0 : ScaleByZoom(chars);
}

// The argument bytes each opcode carries; -1 a record whose length varies
// (checked where it is read), -2 a record that is skipped whatever it holds.
int ArgumentBytes(int op) {
    // Step compares these counts with the record before Issue reads it, and Issue does no bounds
    // check of its own for the fixed ones. A count must therefore reach past the last byte its
    // case reads: op 139 reads a 32-bit value at offset 8, hence 12.
    switch (op) {
        case 97: return -1;
        case 98: return 10;
        case 99: return 2;
        case 100: return 0;
        case 101: return 2;
        case 102: case 103: return 0;
        case 104: return 10;
        case 105: return 0;
        case 106: return 4;
        case 107: return 8;
        case 108: return 24;
        case 109: return 0;
        case 110: return 8;
        case 111: case 112: return -2;
        case 113: case 114: case 115: return 10;
        case 116: return 4;
        case 117: return 12;
        case 118: return 4;
        case 119: return 0;
        case 120: return -2;
        case 121: return -1;
        case 122: case 123: return -2;
        case 124: return 0;
        case 125: return -1;
        case 126: return 2;
        case 127: return 0;
        case 128: case 129: return 4;
        case 130: return -2;
        case 131: case 132: case 133: case 134: case 135: case 136: return 2;
        case 137: return 12;
        case 139: return 12;
        default: return -2;
    }
}

// The playback of one picture's records on the current device.
struct Playback {
    // Offsets are taken from the start of the chunk: end is its whole size, header included, and
    // at starts behind the header.
    const uint8_t* p = nullptr;
    uint32_t end = 0;
    uint32_t at = 0;
    // Set by op 137 and used by each op 121 after it, so the order of the records matters.
    DevTextAttrs text;
    // Saves not yet restored. It keeps a stray restore from taking a state the picture did not
    // save, and lets PicturePlayMetafile undo those left open at the end.
    int saveDepth = 0;
    // The scale a bitmap's pixels put under the picture's units: what the
    // recorded resets of the transform come back to.
    bool scaled = false;
    uint32_t scaleNum = 0;
    int scaleX = 1, scaleY = 1;
    void Base() {
        if (scaled) GfxDevice().scale(scaleNum, scaleX, scaleY);
    }

    // 0 at the end, 1 to go on, 9546 for a damaged record, 9218 when the
    // work block of a picture cannot be had.
    ErrCode Step(bool* done) {
        *done = false;
        if (at >= end) {
            *done = true;
            return kErrOk;
        }
        const int op = p[at];
        // A byte outside the opcode range ends the picture normally; it is not reported as damage.
        if (op < 97 || op > 140) {
            *done = true;
            return kErrOk;
        }
        // Taken before the general length check, because its length has four bytes where the
        // others have two.
        if (op == kJournalPicture) return Picture();
        if (end - at < 3) return kErrPictureCopy;
        const uint32_t n = Get16(p + at + 1);
        // The count is compared with what is left instead of being added to the offset, so no sum
        // can wrap: with 10 bytes left it may be 7 at most.
        if (n > end - at - 3) return kErrPictureCopy;
        const uint8_t* a = p + at + 3;
        const int want = ArgumentBytes(op);
        if (want >= 0 && static_cast<uint32_t>(want) != n) return kErrPictureCopy;
        // Moved on before the record is skipped or issued, so both ways leave the offset at the
        // next opcode.
        at += 3 + n;
        if (want == -2) return kErrOk;
        return Issue(op, a, n, done);
    }

    static uint32_t D(const uint8_t* a, int i) { return Get32(a + i); }
    static int Wd(const uint8_t* a, int i) { return GetS16(a + i); }

    ErrCode Issue(int op, const uint8_t* a, uint32_t n, bool* done) {
        GfxDeviceVector& d = GfxDevice();
        switch (op) {
            case 97: {
                // A format-layer font: slot, two words, a flag word, the face.
                if (n < 9 || std::memchr(a + 8, 0, n - 8) == nullptr) return kErrPictureCopy;
                // The definition is only checked, not acted on; op 121 looks its font up in the
                // format layer by number.
                return kErrOk;
            }
            case 98: d.textMatrix(Wd(a, 0), Wd(a, 2), Wd(a, 4), Wd(a, 6), Wd(a, 8)); break;
            case 99: d.textHeight(Wd(a, 0)); break;
            case 100:
                // The reset drops the bitmap's scale along with the picture's own transform, so
                // Base puts it back; otherwise the rest would be drawn in units instead of pixels.
                d.reset();
                Base();
                break;
            case 101:
                d.identity(0);
                Base();
                break;
            case 102: ++saveDepth, d.save(); break;
            case 103:
                if (saveDepth > 0) --saveDepth, d.restore();
                break;
            case 104: d.viewport(Wd(a, 0), Wd(a, 2), Wd(a, 4), Wd(a, 6), Wd(a, 8)); break;
            case 105: d.classify(); break;
            case 106: d.translate(Wd(a, 0), Wd(a, 2)); break;
            case 107: d.scale(D(a, 0), Wd(a, 4), Wd(a, 6)); break;
            case 108: {
                DevMatrixRecord m;
                for (int i = 0; i < 6; ++i) m.m[i] = static_cast<int32_t>(D(a, i * 4));
                d.matrix(&m, kDevKindGeneral);
                break;
            }
            case 109: d.clipApply(); break;
            case 110: d.clipSet(Wd(a, 0), Wd(a, 2), Wd(a, 4), Wd(a, 6)); break;
            case 113: d.rectangle(D(a, 0), D(a, 4), Wd(a, 8)); break;
            case 114: {
                int16_t w[5];
                for (int i = 0; i < 5; ++i) w[i] = static_cast<int16_t>(Wd(a, i * 2));
                d.marker(w);
                break;
            }
            case 115: d.arrowhead(Wd(a, 0), D(a, 2), D(a, 6)); break;
            case 116: d.point(D(a, 0)); break;
            case 117: d.bezier(D(a, 0), D(a, 4), D(a, 8)); break;
            case 118: d.fontSelect(Wd(a, 0), Wd(a, 2)); break;
            case 119: d.fontReset(); break;
            case 121: {
                // Four bytes of position, then the text. The last byte must be zero so that the
                // string ends within the record; an empty text has a count of 5.
                if (n < 5 || a[n - 1] != 0) return kErrPictureCopy;
                // A copy, so that the substitute font does not reach the attributes later records
                // use.
                DevTextAttrs t = text;
                // A font the layer does not have draws with the first.
                if (t.font < 0 || FmtFontEntry(t.font) == nullptr) t.font = 0;
                d.text(D(a, 0), &t, reinterpret_cast<const char*>(a + 4));
                break;
            }
            // Ends the play even when more bytes follow.
            case 124: *done = true; break;
            case 125:
                // Two bytes: the mark between two blocks of cells.
                if (n == 2) break;
                if (n != 0) return kErrPictureCopy;
                d.pathBegin();
                break;
            case 126: d.pathEnd(0, Wd(a, 0)); break;
            case 127: d.pathClose(); break;
            case 128: d.moveTo(D(a, 0)); break;
            case 129: d.lineTo(D(a, 0)); break;
            case 131: d.fillColour(Wd(a, 0)); break;
            case 132: d.fillBackground(Wd(a, 0)); break;
            // The top bit is dropped: 0x8001 selects pattern 1.
            case 133: d.fillPattern(Wd(a, 0) & 0x7FFF); break;
            case 134: d.lineColour(Wd(a, 0)); break;
            case 135:
                // A negative style leaves the device's line style as it is.
                if (Wd(a, 0) >= 0) d.lineStyle(Wd(a, 0));
                break;
            case 136: d.lineWidth(Wd(a, 0)); break;
            case 137:
                // Nothing is drawn here; the six words wait for the next text record.
                text.font = static_cast<int16_t>(Wd(a, 0));
                text.style = static_cast<int16_t>(Wd(a, 2));
                text.colour = static_cast<int16_t>(Wd(a, 4));
                text.align = static_cast<int16_t>(Wd(a, 6));
                text.width = static_cast<int16_t>(Wd(a, 8));
                text.spare = static_cast<int16_t>(Wd(a, 10));
                break;
            // Bytes 2 and 3 of the record are not read.
            case 139: d.areaFill(Wd(a, 0), D(a, 4), D(a, 8)); break;
            default: break;
        }
        return kErrOk;
    }

    // Op 138: its 32-bit length against the data, the kind and size words
    // against the length, and the bitmap's own sizes against the bytes.
    ErrCode Picture() {
        // Opcode, 32-bit length, kind word and two size words make 11 bytes, all of which are read
        // below.
        if (end - at < 11) return kErrPictureCopy;
        const uint32_t length = Get32(p + at + 1);
        if (length < 6 || length > end - at - 5) return kErrPictureCopy;
        const int kind = Get16(p + at + 5);
        // The two words are the low and high half of the byte count, not a width and height. The
        // length also covers kind and size, so a length of 1006 goes with 1000 bytes.
        const uint32_t size = Get16(p + at + 7) | (static_cast<uint32_t>(Get16(p + at + 9)) << 16);
        if (size != length - 6) return kErrPictureCopy;
        const uint8_t* bytes = p + at + 11;
        at += 5 + length;
        if (kind != kJournalKindDib && kind != kJournalKindMetafile) return kErrPictureCopy;
        // The bitmap's own header is checked against the bytes present before the device gets to
        // see it.
        if (kind == kJournalKindDib && DibCheck(bytes, size) != 0) return kErrPictureCopy;
        // The device takes a global handle, so the bytes are copied into a block. It is freed
        // right after the call, so the device must be done with it by then.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        if (block == 0) return kErrMemFull;
        void* to = GlobalLock(block);
        if (to == nullptr) {
            GlobalFree(block);
            return kErrMemFull;
        }
        std::memcpy(to, bytes, size);
        GlobalUnlock(block);
        HGLOBAL handle = block;
        if (kind == kJournalKindMetafile && SetMetaFileBits(block) == 0) {
            GlobalFree(block);
            return kErrPictureCopy;
        }
        int r = GfxDevice().picture(kind, handle);
        GlobalFree(block);
        return r < 0 ? kErrPictureCopy : kErrOk;
    }
};

HGLOBAL MetafilePictBlock(HMETAFILE mf, int xExt, int yExt) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, kMetafilePictBytes);
    auto* p = h != 0 ? static_cast<uint8_t*>(GlobalLock(h)) : nullptr;
    if (p == nullptr) {
        if (h != 0) GlobalFree(h);
        return 0;
    }
    // The block has 16-bit fields: mapping mode, two extents and the metafile handle at offsets 0,
    // 2, 4 and 6, the same places MetafileSizeToPixels reads. It only refers to the metafile; when
    // no block can be had the caller still has to delete that.
    Put16(p, MM_ANISOTROPIC);
    Put16(p + 2, static_cast<uint32_t>(xExt));
    Put16(p + 4, static_cast<uint32_t>(yExt));
    Put16(p + 6, mf);
    GlobalUnlock(h);
    return h;
}

}  // namespace

ErrCode PictureInfoRead(const uint8_t* data, uint32_t size, PictureInfo* info) {
    // The size is tested before a field is read, and on failure the caller's record is left
    // untouched.
    if (data == nullptr || size < kPictureHeaderBytes || info == nullptr) return kErrPictureCopy;
    info->width = Get16(data + PictureHeader::kWidth);
    info->height = Get16(data + PictureHeader::kHeight);
    for (int i = 0; i < 4; ++i) info->frame[i] = GetS16(data + PictureHeader::kFrame + i * 2);
    info->sheet = GetS16(data + PictureHeader::kSheet);
    info->flags = Get16(data + PictureHeader::kFlags);
    info->largest = Get32(data + PictureHeader::kLargest);
    return kErrOk;
}

// Only whole names are replaced. Any other face is answered as the caller's own pointer, so the
// result lives no longer than the argument.
const char* PictureFaceMap(const char* face) {
    if (face == nullptr) return "";
    static const char* const kMap[][2] = {{"HLV", "SWISS"}, {"TMS", "DUTCH"}, {"SYMB", "XSYM"}};
    for (const auto& m : kMap) {
        if (std::strcmp(face, m[0]) == 0) return m[1];
    }
    return face;
}

ErrCode PictureRangeSize(const RangeRecord& range, uint16_t* width, uint16_t* height) {
    const int sheet = static_cast<int>(AddrSheet(range.start));
    const int c0 = std::min(AddrColumn(range.start), AddrColumn(range.end));
    const int c1 = std::max(AddrColumn(range.start), AddrColumn(range.end));
    const int r0 = std::min(AddrRow(range.start), AddrRow(range.end));
    int r1 = std::max(AddrRow(range.start), AddrRow(range.end));
    // Rows past the limit are left out of the height, matching the cut PictureChunkWrite makes
    // before recording.
    r1 = std::min(r1, r0 + kPictureMaxRows - 1);
    int64_t w = 0;
    for (int c = c0; c <= c1; ++c) w += ColumnUnitsOf(sheet, c);
    int64_t h = 0;
    for (int r = r0; r <= r1; ++r) h += RowHeight(sheet, r);
    ++w;
    ++h;
    // Each row adds a third of a unit or so while the picture is low enough: 50 rows add 50 * 33 /
    // 100 = 16.
    if (h < kPictureBitmapMaxHeight) h += int64_t{r1 - r0 + 1} * 33 / 100;
    // Too wide a range is refused, whereas too great a height is cut to one more than the print
    // limit.
    if (w > kPictureMaxWidth) return kErrPictureCopy;
    *width = static_cast<uint16_t>(w);
    *height = static_cast<uint16_t>(std::min<int64_t>(h, kPrintPictureLimit + 1));
    return kErrOk;
}

ErrCode PictureChunkWrite(uint16_t chunkId, const RangeRecord& range, std::vector<uint8_t>* out, int chartFlag,
                          int objectId, int sheet) {
    if (out == nullptr || chunkId != 0x2800) return kErrPictureCopy;
    const int pictureSheet = sheet >= 0 ? sheet : static_cast<int>(AddrSheet(range.start));
    if (chartFlag != 0) {
        // A chart is recorded from the sheet's selected chart.
        // The selected-object kinds of a chart: 1 a named one, 2 any other.
        const int selected = SheetSelectedObjectKind(pictureSheet);
        // A chart named by its id needs no selection; with id 0 a chart must be selected. In both
        // cases the sheet's object list must have an entry and not be hidden.
        if (objectId == 0 && selected != 1 && selected != 2) return kErrPictureCopy;
        SheetObjectHeader* list = SheetObjectList(pictureSheet);
        if (list == nullptr || list->first == nullptr || (list->flags & kObjHeaderHidden) != 0) return kErrPictureCopy;
    }
    // A copy with its corners in order, its rows limited and its sheet replaced. The caller's
    // range stays as it was, since the header flag is taken from that one.
    RangeRecord r = range;
    const int r0 = std::min(AddrRow(range.start), AddrRow(range.end));
    const int r1 = std::max(AddrRow(range.start), AddrRow(range.end));
    const int c0 = std::min(AddrColumn(range.start), AddrColumn(range.end));
    const int c1 = std::max(AddrColumn(range.start), AddrColumn(range.end));
    const int lastRow = std::min(r1, r0 + kPictureMaxRows - 1);
    r.start = AddrMake(static_cast<uint32_t>(c0), static_cast<uint32_t>(r0), static_cast<uint32_t>(pictureSheet));
    r.end = AddrMake(static_cast<uint32_t>(c1), static_cast<uint32_t>(lastRow), static_cast<uint32_t>(pictureSheet));
    const int oldSheet = FmtCurrentSheet();
    FmtSheetSelect(pictureSheet);
    // Must come before the job runs: the nonzero state is what sends the journal to memory instead
    // of a file.
    PictureStateSet(kPictureRecording);
    JournalClear();
    JournalAttrsForget();
    PrintJobState& job = PrintJob();
    job.pictureRange = RangeRectFromRecord(r);
    // Selecting another device changes the global table, so the whole table is copied here and put
    // back after the job.
    GfxDeviceVector saved = GfxDevice();
    GfxDeviceSelect(0, 1);
    int16_t status = chartFlag != 0 ? PrintJobRun(kPrintToPicture, 0x50, 2, 15, 5)
                                    : PrintJobRun(kPrintToPicture, 0x7F, 1, 15, 0);
    GfxDeviceSelect(1, 0);
    GfxDevice() = saved;
    job.pictureRange = RangeRect{};
    ErrCode e = kErrOk;
    uint16_t width = 0, height = 0;
    // The state is asked as well as the job's status, because memory running out is noted there as
    // 255.
    if (status != kPrintJobPicture || PictureState() == kPictureFailed) e = kErrPictureCopy;
    if (e == kErrOk && chartFlag != 0) {
        // A chart's picture is its box as the job placed it.
        width = static_cast<uint16_t>(job.pictureWidth + 1);
        height = static_cast<uint16_t>(job.pictureHeight + 1);
        if (job.pictureWidth <= 0 || job.pictureHeight <= 0) e = kErrPictureCopy;
    } else if (e == kErrOk) {
        e = PictureRangeSize(r, &width, &height);
    }
    if (e == kErrOk && (width <= 0 || height <= 0)) e = kErrPictureCopy;
    if (e == kErrOk) {
        const size_t n = JournalSize();
        // Filling with zeros also covers the header fields not written below, such as the frame
        // words. On failure the caller's vector is not touched.
        out->assign(kPictureHeaderBytes + n, 0);
        uint8_t* h = out->data();
        Put16(h + PictureHeader::kWidth, static_cast<uint32_t>(width));
        Put16(h + PictureHeader::kHeight, static_cast<uint32_t>(height));
        Put16(h + PictureHeader::kSheet, static_cast<uint32_t>(pictureSheet));
        Put16(h + PictureHeader::kFlags, range.start != range.end ? 1 : 0);
        Put32(h + PictureHeader::kLargest, JournalLargestPicture());
        if (n != 0) std::memcpy(h + kPictureHeaderBytes, JournalBytes(), n);
    }
    // Only now, since the records above were copied straight from the journal's memory. This
    // clean-up is reached by failed recordings too.
    JournalClear();
    PictureStateSet(kPictureIdle);
    FmtSheetSelect(oldSheet);
    return e;
}

ErrCode PicturePlayMetafile(const uint8_t* data, uint32_t size, PictureRenderBlock* render) {
    PictureInfo info;
    if (render == nullptr || PictureInfoRead(data, size, &info) != kErrOk) return kErrPictureCopy;
    const bool bitmapMode = render->dc != 0;
    if (info.width == 0 || info.height == 0) return kErrPictureCopy;
    // A frame side adds its size less one, so 0 and 1 add nothing: a width of 400 with sides of 3
    // and 1 gives 402.
    const int w = info.width + std::max(0, info.frame[0] - 1) + std::max(0, info.frame[2] - 1);
    const int h = info.height + std::max(0, info.frame[1] - 1) + std::max(0, info.frame[3] - 1);
    // Hundredths of a millimetre, 2540 to the inch: 160 units across and 144 down both come to
    // 5080.
    const int64_t xHimetric = int64_t{w} * 2540 / kUnitsAcross;
    const int64_t yHimetric = int64_t{h} * 2540 / kUnitsDown;
    // The limits apply to metafiles only; a bitmap is scaled to its DC instead.
    if (!bitmapMode && (w > kPictureMetafileMax || h > kPictureMetafileMax || xHimetric > kPictureMetafileMax ||
                        yHimetric > kPictureMetafileMax)) {
        return kErrPictureCopy;
    }
    HDC dc = render->dc;
    if (!bitmapMode) {
        dc = CreateMetaFile(nullptr);
        if (dc == 0) return kErrMemFull;
        SetWindowOrg(dc, 0, 0);
        // The window is set in the picture's units, so whoever plays the metafile can stretch it
        // to any size.
        SetWindowExt(dc, w, h);
    }
    // From here until the sheet is selected again there is no early return: errors are kept in e
    // so that everything changed is put back.
    const int oldSheet = FmtCurrentSheet();
    if (info.sheet >= 0) FmtSheetSelect(info.sheet);
    const uint8_t oldState = PictureState();
    PictureStateSet(kPicturePlaying);
    GfxDeviceVector saved = GfxDevice();
    DeviceStatePush();
    GfxDeviceSelect(1, 0);
    // A bitmap takes the picture scaled on the device, so that the moves
    // down of a tall picture stay within the device's words; a metafile
    // keeps the picture's own units.
    const int dw = bitmapMode && render->dcWidth > 0 ? render->dcWidth : std::min(w, 32767);
    const int dh = bitmapMode && render->dcHeight > 0 ? render->dcHeight : std::min(h, 32767);
    DeviceRecord rec;
    rec.dc = dc;
    rec.width = static_cast<int16_t>(dw);
    rec.height = static_cast<int16_t>(dh);
    rec.page = RECT{0, 0, dw, dh};
    ErrCode e = DevicePrinterSelect(rec);
    if (e == kErrOk) {
        // The page is the picture: the device's reset and clip take it.
        Paint().pageWidth = static_cast<int16_t>(dw);
        Paint().pageHeight = static_cast<int16_t>(dh);
        GfxDevice().reset();
        Playback play;
        play.p = data;
        play.end = size;
        play.at = kPictureHeaderBytes;
        // A picture of 400 by 720 units goes into a bitmap of 400 by 800 pixels. The heights
        // differ, so the scale is 400 over 400 across and 800 over 720 down.
        if (dw != w || dh != h) {
            play.scaled = true;
            play.scaleNum = DevPt(dw, dh);
            play.scaleX = w;
            play.scaleY = h;
            play.Base();
        }
        bool done = false;
        while (e == kErrOk && !done) e = play.Step(&done);
        while (play.saveDepth > 0) --play.saveDepth, GfxDevice().restore();
    }
    // Undone in the reverse order of the set-up: paint context, device state, device table,
    // picture state, sheet.
    PaintContextRelease();
    DeviceStatePop();
    GfxDevice() = saved;
    PictureStateSet(oldState);
    FmtSheetSelect(oldSheet);
    render->width = static_cast<int16_t>(w);
    render->height = static_cast<int16_t>(h);
    if (!bitmapMode) {
        // Closed even after an error, since this is what ends the metafile DC.
        HMETAFILE mf = CloseMetaFile(dc);
        if (mf == 0) return kErrPictureCopy;
        // What was drawn stays, even when a damaged record ended the play.
        render->metafile = mf;
        render->metafilePict = MetafilePictBlock(mf, static_cast<int>(xHimetric), static_cast<int>(yHimetric));
        if (render->metafilePict == 0) {
            // Without its block the metafile is given up, and the field is cleared so that the
            // caller has nothing left to free.
            DeleteMetaFile(mf);
            render->metafile = 0;
            return kErrMemFull;
        }
    }
    // After a damaged record the caller gets an error together with both handles, and still has to
    // free them.
    return e == kErrMemFull ? kErrMemFull : (e != kErrOk ? kErrPictureCopy : kErrOk);
}

ErrCode PicturePlayBitmap(const uint8_t* data, uint32_t size, PictureRenderBlock* render, int format) {
    PictureInfo info;
    if (render == nullptr || PictureInfoRead(data, size, &info) != kErrOk) return kErrPictureCopy;
    if (info.width <= 0 || info.height <= 0) return kErrPictureCopy;
    // Only the picture's own width is limited; the frame is added on top.
    const int units = std::min<int>(info.width, kPictureBitmapMaxWidth) + std::max(0, info.frame[0] - 1) +
                      std::max(0, info.frame[2] - 1);
    const int unitsDown = info.height + std::max(0, info.frame[1] - 1) + std::max(0, info.frame[3] - 1);
    int pw = PixelsAcross(units), ph = PixelsDown(unitsDown);
    // A picture larger than a bitmap can be, or than its packed form in
    // the largest global block, is drawn whole at a smaller scale.
    auto packedBytes = [](int64_t w, int64_t h) { return 40 + (w * 24 + 31) / 32 * 4 * h; };
    // The packed size counts a 40-byte header and rows padded to four bytes: 5 pixels of 24 bits
    // take 16 bytes, not 15.
    if (ph > kPictureBitmapMaxPixels || packedBytes(pw, ph) > GLOBAL_MAX_BYTES) {
        double k = std::min(1.0, static_cast<double>(kPictureBitmapMaxPixels) / ph);
        // The size grows with the area, so the factor for each side is the square root of the
        // allowed bytes over the needed ones.
        k = std::min(k, std::sqrt(static_cast<double>(GLOBAL_MAX_BYTES - 40) / (3.0 * pw * ph)));
        int w = std::max(1, static_cast<int>(pw * k)), h = std::max(1, static_cast<int>(ph * k));
        // The estimate leaves out the row padding, which may still push the size over the limit.
        // The height then drops by a hundredth at a time, 9000 to 8910, and the width follows in
        // proportion.
        while (packedBytes(w, h) > GLOBAL_MAX_BYTES && h > 1) {
            h = std::max(1, h * 99 / 100);
            w = std::max(1, static_cast<int>(int64_t{pw} * h / ph));
        }
        pw = w;
        ph = h;
    }
    HDC dc = 0;
    HBITMAP bitmap = PictureBitmapOpen(pw, ph, MM_TEXT, &dc);
    if (bitmap == 0) return kErrPictureCopy;
    PictureRenderBlock inner;
    // A DC in the block is what makes PicturePlayMetafile draw on it instead of making a metafile.
    inner.dc = dc;
    inner.dcWidth = static_cast<int16_t>(pw);
    inner.dcHeight = static_cast<int16_t>(ph);
    ErrCode e = PicturePlayMetafile(data, size, &inner);
    // The DC is given up first, because a bitmap cannot be deleted while it is selected into one.
    bitmap = PictureBitmapClose(dc);
    // Unlike a metafile, a bitmap that was only partly drawn is thrown away.
    if (e != kErrOk) {
        DeleteObject(bitmap);
        return kErrPictureCopy;
    }
    render->width = static_cast<int16_t>(pw);
    render->height = static_cast<int16_t>(ph);
    // The caller gets the bitmap itself here; for another format it gets a packed copy and the
    // bitmap is deleted.
    if (format == CF_BITMAP) {
        render->bitmap = bitmap;
        return kErrOk;
    }
    render->dib = PictureBitmapPack(bitmap);
    DeleteObject(bitmap);
    return render->dib != 0 ? kErrOk : kErrPictureCopy;
}

// ---- pasting ------------------------------------------------------------------------

HMETAFILE MetafileSizeToPixels(const uint8_t pict[8], int16_t* width, int16_t* height) {
    if (pict == nullptr || width == nullptr || height == nullptr) return 0;
    const int mm = GetS16(pict);
    const int xExt = GetS16(pict + 2), yExt = GetS16(pict + 4);
    const HMETAFILE mf = Get16(pict + 6);
    int perInch = 0;
    switch (mm) {
        // The -1 marks extents that are pixels already, while 0 marks extents that tell no size.
        case MM_TEXT: perInch = -1; break;
        case MM_LOMETRIC: perInch = 254; break;
        case MM_HIMETRIC: perInch = 2540; break;
        case MM_LOENGLISH: perInch = 100; break;
        case MM_HIENGLISH: perInch = 1000; break;
        case MM_TWIPS: perInch = 1440; break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC: perInch = xExt > 0 && yExt > 0 ? 2540 : 0; break;
        default: perInch = 0; break;
    }
    // Units become pixels by way of inches: 5080 at 2540 to the inch gives 5080 * 96 / 2540 = 192.
    // Extents that tell no size give 150 by 150.
    if (perInch < 0) {
        *width = static_cast<int16_t>(xExt);
        *height = static_cast<int16_t>(yExt);
    } else if (perInch == 0 || xExt <= 0 || yExt <= 0) {
        *width = *height = 150;
    } else {
        *width = static_cast<int16_t>(std::clamp<int64_t>(int64_t{xExt} * kPixelsPerInch / perInch, 1, 32767));
        *height = static_cast<int16_t>(std::clamp<int64_t>(int64_t{yExt} * kPixelsPerInch / perInch, 1, 32767));
    }
    // Catches the pixel extents, which were taken over without a check.
    if (*width <= 0 || *height <= 0) *width = *height = 150;
    // A copy, so the metafile on the clipboard side stays with its owner; this one is the caller's
    // to delete.
    return CopyMetaFile(mf, nullptr);
}

uint16_t BitmapCopyMake(const PicturePasteBlock& paste, int format, bool keep) {
    (void)keep;
    if (format == CF_BITMAP) {
        BITMAP bm;
        if (paste.bitmap == 0 || GetObject(paste.bitmap, sizeof bm, &bm) == 0) return 0;
        // Only the screen's format is wanted, so an information context is enough. The copy takes
        // that format whatever the source has.
        HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        HBITMAP copy = CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
        DeleteDC(screen);
        if (copy == 0) return 0;
        HDC from = CreateCompatibleDC(0), to = CreateCompatibleDC(0);
        HGDIOBJ a = SelectObject(from, paste.bitmap), b = SelectObject(to, copy);
        BOOL ok = a != 0 && b != 0 && BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
        // The old objects go back before the DCs are deleted, so that neither bitmap is still
        // selected afterwards.
        if (a != 0) SelectObject(from, a);
        if (b != 0) SelectObject(to, b);
        DeleteDC(from);
        DeleteDC(to);
        if (!ok) {
            DeleteObject(copy);
            return 0;
        }
        return copy;
    }
    // A packed bitmap from outside is copied only when it is whole.
    if (paste.data == nullptr || DibCheck(paste.data, paste.size) != 0) return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, paste.size);
    void* p = block != 0 ? GlobalLock(block) : nullptr;
    if (p == nullptr) {
        if (block != 0) GlobalFree(block);
        return 0;
    }
    std::memcpy(p, paste.data, paste.size);
    GlobalUnlock(block);
    // The answer is a global block here but a bitmap handle above, so it must be freed according
    // to the format.
    return block;
}

void PictureObjectHooksSet(const PictureObjectHooks& hooks) { g_objects = hooks; }
const PictureObjectHooks& PictureObjectHooksGet() { return g_objects; }

int PictureObjectCreate(int toolCode, uint16_t picture, const PicturePasteBlock& paste) {
    if (g_objects.create == nullptr || picture == 0) return 0;
    return g_objects.create(toolCode, picture, paste.width, paste.height, paste.target, paste.object);
}

namespace {

void FreePicture(int toolCode, uint16_t picture) {
    if (picture == 0) return;
    // A handle does not show what kind of object it is; the tool code decides which call frees it.
    if (toolCode == kPictureToolMetafile) DeleteMetaFile(picture);
    else if (toolCode == kPictureToolBitmap) DeleteObject(picture);
    else GlobalFree(picture);
}

ErrCode Place(PicturePasteBlock* paste, int toolCode, uint16_t picture) {
    if (picture == 0) return kErrPicturePaste;
    int made = PictureObjectCreate(toolCode, picture, *paste);
    // The picture passes to the new object when one is made; otherwise it is freed here, so
    // callers of Place never free it themselves.
    if (made == 0) {
        FreePicture(toolCode, picture);
        return kErrPicturePaste;
    }
    paste->objectMade = made;
    return kErrOk;
}

}  // namespace

ErrCode PictureAcceptMetafile(PicturePasteBlock* paste) {
    // The size must cover the eight bytes MetafileSizeToPixels reads, since that routine is not
    // told it.
    if (paste == nullptr || paste->data == nullptr || paste->size < static_cast<uint32_t>(kMetafilePictBytes)) {
        return kErrPicturePaste;
    }
    const uint8_t oldState = PictureState();
    PictureStateSet(kPictureHandling);
    HMETAFILE copy = MetafileSizeToPixels(paste->data, &paste->width, &paste->height);
    // A failed copy is 0, which Place turns into the paste error, so it needs no test here.
    ErrCode e = Place(paste, kPictureToolMetafile, copy);
    PictureStateSet(oldState);
    return e;
}

ErrCode PictureAcceptBitmap(PicturePasteBlock* paste, int format) {
    if (paste == nullptr) return kErrPicturePaste;
    const uint8_t oldState = PictureState();
    PictureStateSet(kPictureHandling);
    uint16_t copy = BitmapCopyMake(*paste, format, true);
    if (copy != 0) {
        // The size must be known before Place, which passes it to the create hook.
        if (format == CF_BITMAP) {
            BITMAP bm;
            GetObject(copy, sizeof bm, &bm);
            paste->width = bm.bmWidth;
            paste->height = bm.bmHeight;
        } else {
            // Width and row count stand at offsets 4 and 8 of the bitmap header. Reading them is
            // allowed only because the copy succeeded, which means DibCheck accepted the data.
            paste->width = static_cast<int16_t>(std::clamp<int32_t>(static_cast<int32_t>(Get32(paste->data + 4)), 0, 32767));
            int32_t rows = static_cast<int32_t>(Get32(paste->data + 8));
            // A negative row count means the rows are stored from the top down: -480 is a height
            // of 480.
            paste->height = static_cast<int16_t>(std::clamp<int32_t>(rows < 0 ? -rows : rows, 0, 32767));
        }
    }
    ErrCode e = Place(paste, format == CF_BITMAP ? kPictureToolBitmap : kPictureToolDib, copy);
    PictureStateSet(oldState);
    return e;
}
