/*
 * Converts text and pictures between the forms programs here use (Windows-1252 text with CR LF,
 * bitmaps, DIBs) and UTF-8 or Latin-1 text with bare LF, PNG and BMP files. Outgoing text loses
 * its CRs before its characters are converted; incoming text is converted one character at a time
 * and gets them back. Outgoing pictures meet in one bitmap-to-PNG routine, while incoming ones
 * become a packed DIB: header, colour table, bits. Nothing is kept between calls, and picture
 * sizes are checked before large buffers are made.
 */
#include "platform/user/clipconvert.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/screen/screen.h"

namespace user {

namespace {

// Drops a CR only where an LF follows, so a lone CR survives: "a\r\nb\rc" becomes "a\nb\rc".
std::string WithoutCr(const std::string& text) {
    std::string lf;
    lf.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        lf.push_back(text[i]);
    }
    return lf;
}

// Looks at the last byte written to decide whether an LF needs a CR, so line ends that already
// have one are not doubled: "a\nb\r\n" becomes "a\r\nb\r\n".
void PutChar(std::string* out, uint8_t ch) {
    if (ch == '\n' && (out->empty() || out->back() != '\r')) {
        out->push_back('\r');
    }
    out->push_back(static_cast<char>(ch));
}

// PNG stores its numbers with the highest byte first.
uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Writes byte by byte, lowest first as a DIB header needs it, whatever the byte order of the
// machine.
void Le16(std::string* out, uint16_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8));
}

void Le32(std::string* out, uint32_t v) {
    Le16(out, static_cast<uint16_t>(v & 0xFFFF));
    Le16(out, static_cast<uint16_t>(v >> 16));
}

// Cairo hands over the file in pieces, so each is appended.
cairo_status_t WritePng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A reading position in a string that is borrowed and must outlive the decoding. The position does
// not pass the end, which keeps the subtraction in ReadPng from wrapping.
struct PngSource {
    const std::string* bytes;
    size_t at;
};

// Gives the full length asked for or an error, so a PNG that is cut short fails to decode.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
    auto* s = static_cast<PngSource*>(closure);
    if (s->bytes->size() - s->at < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, s->bytes->data() + s->at, length);
    s->at += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string ClipTextToUtf8(const std::string& cp1252) {
    std::string lf = WithoutCr(cp1252);
    // No Windows-1252 character needs more than three bytes in UTF-8 (0x80, the euro sign, takes
    // E2 82 AC); the extra byte leaves room for a NUL.
    std::string out(lf.size() * 3 + 1, '\0');
    int n = ScreenCp1252ToUtf8(lf.c_str(), out.data(), static_cast<int>(out.size()));
    // A negative result counts as no text.
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

// From 0xA0 up both sets agree, and below 0x80 too, so just the range between needs replacing.
std::string ClipTextToLatin1(const std::string& cp1252) {
    std::string out = WithoutCr(cp1252);
    for (char& c : out) {
        uint8_t u = static_cast<uint8_t>(c);
        if (u >= 0x80 && u < 0xA0) {
            c = '?';  // the code page's own letters there are not Latin-1's
        }
    }
    return out;
}

std::string ClipTextFromUtf8(const std::string& utf8) {
    std::string out;
    // The sixteenth on top is a guess at the CRs to be added; the string still grows if there are
    // more.
    out.reserve(utf8.size() + utf8.size() / 16);
    const char* p = utf8.c_str();
    while (*p != 0) {
        // The call moves p past the character it read, which is what brings the loop to its end. A
        // result of 0 is written as '?', so no NUL gets into the text.
        uint8_t ch = ScreenUtf8ToCp1252(&p);
        PutChar(&out, ch != 0 ? ch : '?');
    }
    return out;
}

std::string ClipTextFromLatin1(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size() + latin1.size() / 16);
    for (char c : latin1) {
        uint8_t u = static_cast<uint8_t>(c);
        if (u == 0) {
            // Text ends at the first NUL, as it does for the UTF-8 form.
            break;
        }
        // Latin-1 has control codes in 0x80 to 0x9F where Windows-1252 has mostly letters and
        // signs; copied as they are, they would show as something else.
        PutChar(&out, u >= 0x80 && u < 0xA0 ? '?' : u);
    }
    return out;
}

// The bitmap stays the caller's. Only depths of 1, 24 and 32 bits are taken, and png is left alone
// until the pixels are ready to be written.
bool ClipBitmapToPng(HBITMAP bitmap, std::string* png) {
    BITMAP info{};
    if (bitmap == 0 || GetObject(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) {
        return false;
    }
    const int w = info.bmWidth;
    const int h = info.bmHeight;
    const int bits = info.bmBitsPixel;
    if (bits != 1 && bits != 24 && bits != 32) {
        return false;
    }
    // Rows of a bitmap are padded to 16 bits: 3 pixels of 24 bits are 72 bits, and (72 + 15) / 16
    // * 2 gives 10 bytes for 9 used.
    const size_t rowBytes = static_cast<size_t>(((w * bits + 15) / 16) * 2);
    if (rowBytes * static_cast<size_t>(h) > kDesktopDataMaxBytes) {
        return false;
    }
    std::vector<uint8_t> raw(rowBytes * static_cast<size_t>(h));
    if (GetBitmapBits(bitmap, static_cast<LONG>(raw.size()), raw.data()) != static_cast<LONG>(raw.size())) {
        return false;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // A failed create still returns a surface object carrying the error, and it has to be
        // destroyed like any other.
        cairo_surface_destroy(s);
        return false;
    }
    // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = raw.data() + rowBytes * static_cast<size_t>(y);
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(stride) * static_cast<size_t>(y));
        for (int x = 0; x < w; ++x) {
            if (bits == 1) {
                // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. A set bit
                // becomes white, a clear one black.
                out[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0 ? 0xFFFFFFu : 0;
            } else {
                const uint8_t* px = row + static_cast<size_t>(x) * static_cast<size_t>(bits / 8);
                // Bytes lie in the order blue, green, red; the fourth byte of a 32-bit pixel is
                // ignored.
                out[x] = (uint32_t{px[2]} << 16) | (uint32_t{px[1]} << 8) | px[0];
            }
        }
    }
    cairo_surface_mark_dirty(s);
    png->clear();
    bool ok = cairo_surface_write_to_png_stream(s, WritePng, png) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

bool ClipDibToPng(const BYTE* dib, size_t size, std::string* png) {
    if (dib == nullptr || size == 0 || size > kDesktopDataMaxBytes) {
        return false;
    }
    HBITMAP bitmap = GdiCreateBitmapFromDib(dib, static_cast<DWORD>(size));
    if (bitmap == 0) {
        return false;
    }
    bool ok = ClipBitmapToPng(bitmap, png);
    // The bitmap was made just for the conversion and goes whether or not that worked.
    DeleteObject(bitmap);
    return ok;
}

bool ClipPngToDib(const std::string& png, std::string* dib) {
    // The signature and the header chunk come first: the size is known
    // before anything is decoded.
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the 8 of the signature plus a whole header chunk: length 4, type 4, data 13 and
    // checksum 4. Width and height therefore lie inside at 16 and 20.
    if (png.size() < 33 || png.size() > kDesktopDataMaxBytes || std::memcmp(png.data(), kSignature, 8) != 0 ||
        std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
        return false;
    }
    const auto* head = reinterpret_cast<const uint8_t*>(png.data());
    const uint32_t width = Be32(head + 16);
    const uint32_t height = Be32(head + 20);
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(kDesktopPictureMaxSide) ||
        height > static_cast<uint32_t>(kDesktopPictureMaxSide)) {
        return false;
    }
    // DIB rows are padded to 4 bytes: width 5 needs 15 and takes 16.
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    const size_t bitsBytes = rowBytes * height;
    if (bitsBytes + 40 > kDesktopDataMaxBytes) {
        return false;
    }
    PngSource source{&png, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &source);
    // The decoded size must match the header's, since the buffer and the loops below are laid out
    // from the header.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_width(s) != static_cast<int>(width) ||
        cairo_image_surface_get_height(s) != static_cast<int>(height)) {
        cairo_surface_destroy(s);
        return false;
    }
    const cairo_format_t format = cairo_image_surface_get_format(s);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        // Grey and one-bit pictures come in other forms: drawn onto colour.
        cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                                          static_cast<int>(height));
        cairo_t* cr = cairo_create(rgb);
        // White goes down first, so uncovered parts come out as they do for pictures with alpha
        // below.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        s = rgb;
    }
    cairo_surface_flush(s);
    // Asked again because s may have been replaced by the RGB24 copy.
    const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);

    dib->clear();
    dib->reserve(40 + bitsBytes);
    // The fields from here to the last zero make up exactly the 40 bytes announced, with the bits
    // right behind them and no colour table.
    Le32(dib, 40);
    Le32(dib, width);
    Le32(dib, height);  // bottom-up
    Le16(dib, 1);
    Le16(dib, 24);
    Le32(dib, 0);  // BI_RGB
    Le32(dib, static_cast<uint32_t>(bitsBytes));
    Le32(dib, 0);
    Le32(dib, 0);
    Le32(dib, 0);
    Le32(dib, 0);
    const size_t start = dib->size();
    // Zero filling also settles the padding at the end of each row, which the loop does not write.
    dib->resize(start + bitsBytes, '\0');
    for (uint32_t y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(stride) * y);
        // Turns the picture over: of 3 rows, the first one read goes to row 2, the last in the
        // DIB.
        char* out = dib->data() + start + rowBytes * (height - 1 - y);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t p = in[x];
            // The top byte of an RGB24 pixel has no meaning, so it counts as opaque. Black at
            // alpha 128 gets 127 added to each colour and comes out mid grey.
            uint32_t a = alpha ? p >> 24 : 255;
            // Premultiplied: what the picture leaves uncovered shows white.
            uint32_t r = ((p >> 16) & 0xFF) + (255 - a);
            uint32_t g = ((p >> 8) & 0xFF) + (255 - a);
            uint32_t b = (p & 0xFF) + (255 - a);
            // The cap keeps a colour larger than its alpha from wrapping round to a dark value.
            out[x * 3] = static_cast<char>(std::min<uint32_t>(b, 255));
            out[x * 3 + 1] = static_cast<char>(std::min<uint32_t>(g, 255));
            out[x * 3 + 2] = static_cast<char>(std::min<uint32_t>(r, 255));
        }
    }
    cairo_surface_destroy(s);
    return true;
}

// Takes off the 14-byte file header and joins the info header and table directly to the bits.
// Refusals before the joining leave dib as it was; a failed trial at the end empties it.
bool ClipBmpToDib(const std::string& bmp, std::string* dib) {
    constexpr size_t kFileHeader = 14;
    // With at least 54 bytes present, the fixed fields read below, the last ending at byte 49, are
    // all inside the file.
    if (bmp.size() < kFileHeader + 40 || bmp.size() > kDesktopDataMaxBytes || bmp[0] != 'B' || bmp[1] != 'M') {
        return false;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(bmp.data());
    auto le32 = [p](size_t at) {
        return static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8 |
               static_cast<uint32_t>(p[at + 2]) << 16 | static_cast<uint32_t>(p[at + 3]) << 24;
    };
    const uint32_t bitsAt = le32(10);
    const uint32_t headerSize = le32(14);
    if (headerSize < 40 || headerSize > bmp.size() - kFileHeader) {
        return false;
    }
    const int32_t width = static_cast<int32_t>(le32(18));
    const int32_t height = static_cast<int32_t>(le32(22));
    const unsigned bitCount = static_cast<unsigned>(p[28]) | static_cast<unsigned>(p[29]) << 8;
    const uint32_t compression = le32(30);
    const uint32_t used = le32(46);
    // A negative height means rows stored from the top. It is widened before the sign is changed
    // because the lowest 32-bit value has no positive counterpart.
    const int64_t rows = height < 0 ? -int64_t{height} : int64_t{height};
    if (width <= 0 || rows == 0 || width > kDesktopPictureMaxSide || rows > kDesktopPictureMaxSide) {
        return false;
    }
    // The colour table (or the three masks) between the header and the bits.
    size_t table = 0;
    if (bitCount <= 8) {
        const uint32_t most = 1u << bitCount;
        // Entries take 4 bytes each: at 8 bits, 16 used colours give 64 bytes, while 0 means the
        // full 256 and gives 1024.
        table = size_t{used != 0 && used < most ? used : most} * 4;
    } else if (compression == 3 && headerSize == 40) {
        // Three masks of 4 bytes follow a 40-byte header; longer headers have room for them within
        // their own size.
        table = 12;
    } else if (used != 0 && used <= 256) {
        // Deeper pictures may still carry a palette, which has to be counted so that the bits
        // follow at the right place.
        table = size_t{used} * 4;
    }
    const size_t tableEnd = kFileHeader + headerSize + table;
    // The bits must start after the table and before the end of the file. A plain 24-bit file has
    // tableEnd 14 + 40 + 0 = 54, so 54 is the lowest start allowed.
    if (tableEnd > bmp.size() || bitsAt < tableEnd || bitsAt >= bmp.size()) {
        return false;
    }
    dib->assign(bmp, kFileHeader, headerSize + table);
    // Any gap between table and bits is left out, since a packed DIB has no field to say where its
    // bits start.
    dib->append(bmp, bitsAt, std::string::npos);
    // A trial to see whether GDI accepts the result; the bitmap is thrown away and the DIB bytes
    // are what the caller gets.
    HBITMAP bitmap = GdiCreateBitmapFromDib(reinterpret_cast<const BYTE*>(dib->data()), static_cast<DWORD>(dib->size()));
    if (bitmap == 0) {
        dib->clear();
        return false;
    }
    DeleteObject(bitmap);
    return true;
}

}  // namespace user
