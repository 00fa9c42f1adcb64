// Drawing a device-independent bitmap held in memory: the header and the
// colour table are written out as the packed bitmap the resource reader
// decodes, the decoded bitmap goes into a memory DC and is stretched from
// there, so that every DIB takes the same decoding path.
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile.h"

namespace {

// Writes the low byte first whatever the byte order of the machine; higher bits of v are dropped.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

}  // namespace

int SetStretchBltMode(HDC hdc, int mode) {
    gdi::DC* dc = gdi::DCOf(hdc);
    // Refused calls return 0 and leave the stored mode alone; the check precedes MetaWords, so a
    // bad mode is not passed on.
    if (dc == nullptr || mode < BLACKONWHITE || mode > COLORONCOLOR) return 0;
    gdi::MetaWords(dc, META_SETSTRETCHBLTMODE, {mode});
    int old = dc->st.stretchMode;
    dc->st.stretchMode = mode;
    return old;
}

int GetStretchBltMode(HDC hdc) {
    gdi::DC* dc = gdi::DCOf(hdc);
    return dc != nullptr ? dc->st.stretchMode : 0;
}

// Gives the number of colour table entries, or -1 for a header that is not accepted. An 8-bit
// bitmap with biClrUsed 0 has 256 entries, with 16 it has 16; a 24-bit one has none unless
// biClrUsed says so.
int DibColorCount(const BITMAPINFOHEADER* h) {
    if (h == nullptr || h->biSize < 40 || h->biPlanes != 1 || h->biCompression != 0) return -1;
    int bits = h->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return -1;
    uint32_t most = bits <= 8 ? (1u << bits) : 0;
    if (h->biClrUsed == 0) return static_cast<int>(most);
    if (bits <= 8 && h->biClrUsed > most) return -1;
    if (h->biClrUsed > 256) return -1;
    return static_cast<int>(h->biClrUsed);
}

LONG DibBitsBytes(const BITMAPINFOHEADER* h) {
    if (DibColorCount(h) < 0) return -1;
    int64_t w = h->biWidth;
    // Widened before negating, because the lowest 32-bit height has no positive counterpart.
    int64_t rows = h->biHeight < 0 ? -int64_t{h->biHeight} : h->biHeight;
    if (w <= 0 || rows <= 0 || w > 32767 || rows > 32767) return -1;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 = 4 words,
    // or 16 bytes.
    int64_t row = ((w * h->biBitCount + 31) / 32) * 4;
    int64_t total = row * rows;
    return total > 0x7FFFFFFF ? -1 : static_cast<LONG>(total);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop) {
    if (gdi::DCOf(hdc) == nullptr || bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int colours = DibColorCount(&h);
    LONG bitBytes = DibBitsBytes(&h);
    if (colours < 0 || bitBytes < 0) return 0;
    size_t tableBytes = static_cast<size_t>(colours) * 4;
    // The vector starts zeroed, so the header fields not written below stay 0.
    std::vector<uint8_t> packed(40 + tableBytes + static_cast<size_t>(bitBytes));
    uint8_t* p = packed.data();
    Put32(p, 40);
    Put32(p + 4, static_cast<uint32_t>(h.biWidth));
    Put32(p + 8, static_cast<uint32_t>(h.biHeight));
    Put16(p + 12, 1);
    Put16(p + 14, h.biBitCount);
    Put32(p + 16, 0);
    // The actual count is stored, never the 0 that stands for a full table, so header and table
    // agree.
    Put32(p + 32, static_cast<uint32_t>(colours));
    for (int i = 0; i < colours; ++i) {
        const RGBQUAD& q = info->bmiColors[i];
        uint8_t* e = p + 40 + static_cast<size_t>(i) * 4;
        e[0] = q.rgbBlue;
        e[1] = q.rgbGreen;
        e[2] = q.rgbRed;
        e[3] = 0;
    }
    std::memcpy(p + 40 + tableBytes, bits, static_cast<size_t>(bitBytes));
    // When MetaDib returns true the call is finished, and no bitmap is made.
    if (gdi::MetaDib(gdi::DCOf(hdc), xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, packed.data(),
                     packed.size(), rop)) {
        return srcHeight;
    }
    HBITMAP bitmap = GdiCreateBitmapFromDib(packed.data(), static_cast<DWORD>(packed.size()));
    if (bitmap == 0) return 0;
    int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Windows counts ySrc from the bottom row of a bottom-up bitmap; the
    // decoded bitmap has its first row at the top.
    int top = h.biHeight < 0 ? ySrc : rows - ySrc - srcHeight;
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BOOL ok = StretchBlt(hdc, xDest, yDest, destWidth, destHeight, mem, xSrc, top, srcWidth, srcHeight, rop);
    // The bitmap must leave the DC before it is deleted, as GDI does not delete a bitmap that is
    // still selected.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bitmap);
    return ok ? srcHeight : 0;
}
