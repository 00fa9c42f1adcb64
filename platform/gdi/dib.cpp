// Device-independent bitmaps from resources: the bytes are read field by
// field, little-endian, and every size checked against what is there.
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/resource.h"

namespace {

// Turns a device-independent bitmap held in memory into a GDI bitmap. LoadBitmap finds the
// resource and passes its bytes and size to GdiCreateBitmapFromDib, which reads the header, works
// out where the colour table and the rows lie, refuses data that is too short, and then unpacks
// every pixel to a 0xRRGGBB word. The two readers here join single bytes, so neither alignment nor
// host byte order matters.
uint16_t U16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint32_t kBiRgb = 0;

}  // namespace

HBITMAP GdiCreateBitmapFromDib(const BYTE* bytes, DWORD size) {
    if (bytes == nullptr) return 0;
    // Accept a whole bitmap file too: skip its 14-byte file header.
    if (size >= 14 && bytes[0] == 'B' && bytes[1] == 'M') {
        bytes += 14;
        size -= 14;
    }
    if (size < 12) return 0;
    uint32_t hdr = U32(bytes);
    int64_t width = 0;
    int64_t height = 0;
    uint16_t planes = 0;
    uint16_t bits = 0;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
    bool core = false;
    if (hdr == 12) {
        core = true;
        // The 12-byte header holds 16-bit sizes: width is taken as unsigned, height as signed so
        // that a negative one can still mean top-down.
        width = U16(bytes + 4);
        height = static_cast<int16_t>(U16(bytes + 6));
        planes = U16(bytes + 8);
        bits = U16(bytes + 10);
    } else if (hdr >= 40 && hdr <= size) {
        width = static_cast<int32_t>(U32(bytes + 4));
        height = static_cast<int32_t>(U32(bytes + 8));
        planes = U16(bytes + 12);
        bits = U16(bytes + 14);
        compression = U32(bytes + 16);
        colorsUsed = U32(bytes + 32);
    } else {
        return 0;
    }
    if (planes != 1 || compression != kBiRgb) return 0;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return 0;
    bool topDown = height < 0;
    // Height is 64-bit here, so negating even the lowest 32-bit value cannot overflow.
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return 0;

    // Colour table.
    // Up to 8 bits the table gives the colours; deeper bitmaps may still
    // carry a table (unused here) that the bits follow.
    uint32_t maxColors = bits <= 8 ? (1u << bits) : 0;
    uint32_t nColors = maxColors;
    if (!core && colorsUsed != 0) {
        if (bits <= 8 && colorsUsed > maxColors) return 0;
        if (colorsUsed > 0x10000) return 0;
        nColors = colorsUsed;
    }
    uint32_t entry = core ? 3 : 4;
    uint64_t tableEnd = uint64_t{hdr} + uint64_t{nColors} * entry;
    // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes rather than 15.
    uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
    uint64_t bitsEnd = tableEnd + rowBytes * uint64_t(height);
    // This test covers the reads of both table and rows below; the 64-bit sums keep a huge header
    // size from wrapping past it.
    if (bitsEnd > size) return 0;
    uint32_t palette[256] = {};
    for (uint32_t i = 0; i < nColors && i < 256; ++i) {
        const BYTE* e = bytes + hdr + i * entry;
        palette[i] = (uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0];
    }

    // Two-colour black-and-white bitmaps become monochrome ones.
    bool mono = bits == 1 && ((palette[0] == 0 && palette[1] == 0xFFFFFF) ||
                              (palette[0] == 0xFFFFFF && palette[1] == 0));
    int w = static_cast<int>(width);
    int h = static_cast<int>(height);
    HBITMAP hbm = CreateBitmap(w, h, 1, mono ? 1 : 24, nullptr);
    gdi::Bitmap* bm = gdi::LookupAs<gdi::Bitmap>(hbm, gdi::Kind::Bitmap);
    if (bm == nullptr) return 0;
    const BYTE* data = bytes + tableEnd;
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up unless the height was negative: with h = 3, output row 0 comes
        // from stored row 2.
        const BYTE* row = data + rowBytes * static_cast<uint64_t>(topDown ? y : h - 1 - y);
        uint32_t* out = bm->pixels.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            uint32_t idx = 0;
            switch (bits) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
                case 1: idx = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
                // Even x takes the high half of the byte, odd x the low half.
                case 4: idx = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF; break;
                case 8: idx = row[x]; break;
                case 24:
                case 32: {
                    const BYTE* px = row + static_cast<size_t>(x) * (bits / 8);
                    out[x] = (uint32_t{px[2]} << 16) | (uint32_t{px[1]} << 8) | px[0];
                    continue;
                }
                default: break;
            }
            // Indices past the table read as black.
            out[x] = idx < nColors && idx < 256 ? palette[idx] : 0;
        }
    }
    return hbm;
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    if (instance == 0 || name == nullptr) return 0;
    HRSRC res = FindResource(instance, name, RT_BITMAP);
    if (res == 0) return 0;
    DWORD size = 0;
    // The size filled in here becomes the limit for the parser's checks.
    const uint8_t* bytes = KrnResourceBytes(instance, res, &size);
    if (bytes == nullptr) return 0;
    return GdiCreateBitmapFromDib(bytes, size);
}
