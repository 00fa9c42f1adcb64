/*
 * Decodes a graph picture file half a byte at a time and turns its commands into calls on the
 * current drawing device. PicFilePlay opens the file, reads the index and the picture header, fits
 * the picture to the target and lets PicCommandsPlay run the opcodes. The readers build on each
 * other, nibble to byte to word, and share one global reader that holds the handle, the buffer,
 * the position and the drawing state. The commands have no offset of their own: they start where
 * PicHeaderRead leaves the position, so it must run just before them.
 */
#include "print/picfile.h"

#include <cstdlib>
#include <cstring>

#include "core/text/tmbcs.h"
#include "display/device/device.h"
#include "display/paint/paintctx.h"
#include "platform/gdi/gdi.h"
#include "print/fmtfile.h"

namespace {

constexpr int kBufferBytes = 4096;
constexpr int kIndexKept = 30;
constexpr int kTextMax = 509;

// The default values stand for a closed reader: with a null buffer PicNibble and PicSeek answer
// -1. While a file is open the handle and the buffer belong to this record.
struct PicReader {
    int handle = -1;
    long size = 0;
    uint8_t* buffer = nullptr;
    long bufferStart = 0;   // file offset of buffer[0]
    int have = 0;           // bytes in the buffer
    // An even value means the upper half of a byte: 7 is the lower half of buffer[3].
    long nibble = 0;        // position in nibbles from bufferStart
    // Stays set once a refill gives nothing, so later reads fail at once; PicSeek or a new open
    // clears it.
    bool ended = false;
    uint16_t index[kIndexKept] = {};
    int width = 0, height = 0;
    // Drawing state.
    int attribute = 0;
    int colour = 0;
    int textWidth = 0, textHeight = 0;
    bool havePoint = false;
    int x = 0, y = 0;   // the current point
};
PicReader g_pic;

// Reads the buffer that holds the byte at file offset `at`.
bool Fill(long at) {
    if (g_pic.handle < 0 || g_pic.buffer == nullptr) return false;
    if (FmtDosSeek(g_pic.handle, 0, at) != at) return false;
    int n = FmtDosRead(g_pic.handle, g_pic.buffer, kBufferBytes);
    // A failed read counts as no bytes, so the readers above see it as the end of the file.
    if (n < 0) n = 0;
    g_pic.bufferStart = at;
    g_pic.have = n;
    g_pic.nibble = 0;
    return n > 0;
}

// The 16-colour index of a colour command as the device's palette number.
int Palette(int index) { return ColorIndex4ToPalette(index & 15); }

// Device text alignment of a layout and an alignment code.
int16_t Align(int layout, int align) {
    UINT h = layout == 1 ? TA_CENTER : layout == 5 ? TA_RIGHT : TA_LEFT;
    UINT v = align == 132 ? TA_TOP : align == 133 ? TA_BOTTOM : TA_BASELINE;
    return static_cast<int16_t>(h | v);
}

// Direction vectors of the quarter turns, y up as the picture has it.
const int kBase[4][2] = {{256, 0}, {0, 256}, {-256, 0}, {0, -256}};

// PicWord answers 0 to 65535 or -1, so the end of the file is tested before the cast to 16 bits; a
// stored 0xFFFF is the valid coordinate -1.
bool Point(uint32_t* out) {
    int x = PicWord();
    int y = PicWord();
    if (x < 0 || y < 0) return false;
    *out = DevPt(static_cast<int16_t>(x), static_cast<int16_t>(y));
    return true;
}

// Opcodes 3 and 13: closed figures filled as one path.
bool Figures() {
    // The nibble is the number of figures less one: 0 stands for one figure, 15 for sixteen.
    int count = PicNibble();
    if (count < 0) return false;
    GfxDeviceVector& d = GfxDevice();
    d.pathBegin();
    for (int f = 0; f <= count; ++f) {
        // The byte counts the lines after the starting point, so a 3 is followed by four points.
        int n = PicByte();
        uint32_t p;
        if (n < 0 || !Point(&p)) {
            // The path is ended on a short read too, so that every pathBegin has its pathEnd.
            d.pathEnd(0, 1);
            return false;
        }
        d.moveTo(p);
        for (int i = 0; i < n; ++i) {
            if (!Point(&p)) {
                d.pathEnd(0, 1);
                return false;
            }
            d.lineTo(p);
        }
        d.pathClose();
    }
    d.pathEnd(0, 1);
    return true;
}

bool Text() {
    // The operands of a text start on a whole byte; after an opcode in the upper half the lower
    // half is skipped.
    if (g_pic.nibble & 1) {
        if (PicNibble() < 0) return false;
    }
    int b = PicByte();
    if (b < 0) return false;
    const int direction = (b >> 4) & 3;   // quarter turns; the nibble's upper bits turn nothing more
    const int kind = b & 15;
    char text[kTextMax + 1];
    int n = 0;
    for (;;) {
        int c = PicByte();
        if (c < 0) return false;
        if (c == 0) break;
        // Bytes past the limit are still read up to the zero, otherwise the next opcode would be
        // taken from the middle of the text.
        if (n < kTextMax) text[n++] = static_cast<char>(c);
    }
    text[n] = 0;
    // The layout and alignment tables have 12 entries: other kinds draw nothing.
    static const int kLayout[12] = {1, 4, 1, 5, 1, 4, 5, 4, 5, 1, 4, 5};
    // Kind 4 pairs layout 1 with code 133, which Align makes centred and bottom; codes 134 and 2
    // both end as the baseline.
    static const int kAlign[12] = {134, 134, 132, 134, 133, 132, 132, 133, 133, 2, 2, 2};
    // The operands are used up by now, so drawing nothing still leaves the stream at the next
    // opcode.
    if (kind > 11 || n == 0) return true;
    char shown[2 * kTextMax + 2];
    TmbcsToHost(text, shown, sizeof shown);
    GfxDeviceVector& d = GfxDevice();
    const int height = g_pic.textHeight > 0 ? g_pic.textHeight : 1;
    // Direction 0 gives the baseline (256, 0) and down (0, -256); direction 1 gives (0, 256) and
    // (256, 0).
    const int* base = kBase[direction];
    // Text space runs down the lines: a quarter turn back from the baseline.
    const int* down = kBase[(direction + 3) & 3];
    d.save();
    d.textMatrix(height, base[0], base[1], down[0], down[1]);
    DevTextAttrs a;
    // No font of the format layer: the plain face at the picture's own
    // text height, so that the text scales with the picture everywhere.
    a.font = -1;
    a.style = static_cast<int16_t>(g_pic.attribute & 0x3F);
    a.colour = static_cast<int16_t>(Palette(g_pic.colour));
    a.align = Align(kLayout[kind], kAlign[kind]);
    a.width = static_cast<int16_t>(g_pic.textWidth);
    d.text(DevPt(g_pic.x, g_pic.y), &a, shown);
    d.restore();
    return true;
}

}  // namespace

int PicFileOpen(const char* fileName) {
    PicFileClose();
    if (fileName == nullptr) return 1;
    int h = FmtDosOpen(fileName, kFmtOpenRead);
    if (h < 0) return 1;
    long size = FmtDosSeek(h, 2, 0);
    if (size < 0 || FmtDosSeek(h, 0, 0) != 0) {
        FmtDosClose(h);
        return 1;
    }
    auto* buffer = static_cast<uint8_t*>(std::malloc(kBufferBytes));
    if (buffer == nullptr) {
        FmtDosClose(h);
        return -1;
    }
    // The reader is replaced only when handle, size and buffer are all there, so the failures
    // above have just their own handle to close.
    g_pic = PicReader{};
    g_pic.handle = h;
    g_pic.size = size;
    g_pic.buffer = buffer;
    Fill(0);
    return 0;
}

int PicFileTryOpen(const char* fileName) {
    if (fileName == nullptr) return 1;
    int h = FmtDosOpen(fileName, kFmtOpenRead);
    if (h < 0) return 1;
    FmtDosClose(h);
    return 0;
}

void PicFileClose() {
    if (g_pic.handle >= 0) FmtDosClose(g_pic.handle);
    std::free(g_pic.buffer);
    g_pic = PicReader{};
}

int PicNibble() {
    if (g_pic.buffer == nullptr || g_pic.ended) return -1;
    // At a full buffer's end the position is 8192, byte 4096, so the next buffer is read and the
    // position restarts at 0.
    if (g_pic.nibble / 2 >= g_pic.have) {
        if (!Fill(g_pic.bufferStart + g_pic.have)) {
            g_pic.ended = true;
            return -1;
        }
    }
    const uint8_t byte = g_pic.buffer[g_pic.nibble / 2];
    const int value = (g_pic.nibble & 1) ? (byte & 15) : (byte >> 4);
    ++g_pic.nibble;
    return value;
}

int PicByte() {
    int high = PicNibble();
    if (high < 0) return -1;
    int low = PicNibble();
    if (low < 0) return -1;
    return (high << 4) | low;
}

int PicWord() {
    int high = PicByte();
    if (high < 0) return -1;
    int low = PicByte();
    if (low < 0) return -1;
    return (high << 8) | low;
}

int PicRead(uint8_t* buffer, int n) {
    if (buffer == nullptr || n <= 0) return 0;
    if (g_pic.nibble & 1) PicNibble();
    int done = 0;
    while (done < n) {
        int b = PicByte();
        if (b < 0) break;
        buffer[done++] = static_cast<uint8_t>(b);
    }
    return done;
}

long PicSeek(long offset, int mode) {
    if (g_pic.buffer == nullptr) return -1;
    // In the middle of a byte this rounds down to the byte already begun.
    long here = g_pic.bufferStart + g_pic.nibble / 2;
    long at = mode == 0 ? offset : mode == 1 ? here + offset : g_pic.size + offset;
    if (at < 0 || at > g_pic.size) return -1;
    g_pic.ended = false;
    // A target inside the buffer only moves the position. The very end of the file is allowed: the
    // refill finds nothing, yet the offset is answered and the next read gives -1.
    if (at >= g_pic.bufferStart && at < g_pic.bufferStart + g_pic.have) {
        g_pic.nibble = (at - g_pic.bufferStart) * 2;
    } else {
        Fill(at);
    }
    return at;
}

int PicIndexRead() {
    std::memset(g_pic.index, 0, sizeof g_pic.index);
    if (g_pic.size == 0) return 1;
    if (PicSeek(0, 0) != 0) return 0;
    static const uint8_t kMagic[4] = {0x01, 0x02, 0x01, 0x00};
    uint8_t head[6];
    if (PicRead(head, 6) != 6 || std::memcmp(head, kMagic, 4) != 0) return 0;
    // The index is little-endian, unlike the words PicWord reads.
    const int count = head[4] | (head[5] << 8);
    for (int i = 0; i < count; ++i) {
        uint8_t w[2];
        if (PicRead(w, 2) != 2) return 0;
        if (i < kIndexKept) g_pic.index[i] = static_cast<uint16_t>(w[0] | (w[1] << 8));
    }
    return count;
}

uint16_t PicIndexOffset(int n) { return n >= 0 && n < kIndexKept ? g_pic.index[n] : 0; }

int PicHeaderRead(uint32_t offset) {
    if (PicSeek(static_cast<long>(offset), 0) < 0) return 1;
    static const uint8_t kMagic[5] = {0x44, 0, 0, 0, 0};
    uint8_t head[5];
    if (PicRead(head, 5) != 5 || std::memcmp(head, kMagic, 5) != 0) return 1;
    int w = PicWord();
    int h = PicWord();
    if (w < 0 || h < 0) return 1;
    g_pic.width = w;
    g_pic.height = h;
    return 0;
}

int PicWidth() { return g_pic.width; }
int PicHeight() { return g_pic.height; }

int PicCommandsPlay() {
    GfxDeviceVector& d = GfxDevice();
    for (;;) {
        const int op = PicNibble();
        switch (op) {
        case 0:
        case 2: {
            uint32_t p;
            if (!Point(&p)) return -1;
            if (op == 0 || !g_pic.havePoint) {
                d.moveTo(p);
            } else {
                d.lineColour(Palette(g_pic.colour));
                d.lineTo(p);
            }
            g_pic.havePoint = true;
            g_pic.x = DevPtX(p);
            g_pic.y = DevPtY(p);
            break;
        }
        case 1:
            // Unused operands are read all the same, to keep the stream in step.
            if (PicWord() < 0 || PicWord() < 0) return -1;
            break;
        case 3:
        case 13:
            d.fillBackground(Palette(g_pic.colour));
            d.fillColour(Palette(g_pic.colour));
            d.fillPattern(1);
            if (!Figures()) return -1;
            break;
        case 4:
            if (PicWord() < 0) return -1;
            break;
        case 5:
        case 9:
        case 10:
            break;
        case 6:
            return 0;
        case 7: {
            int b = PicByte();
            if (b < 0) return -1;
            // The lowest bit is kept inverted: a byte of 0 is stored as 1.
            g_pic.attribute = b ^ 1;
            break;
        }
        case 8:
            if (!Text()) return -1;
            break;
        case 11: {
            int b = PicByte();
            if (b < 0) return -1;
            g_pic.colour = b & 15;
            d.lineColour(Palette(g_pic.colour));
            d.fillColour(Palette(g_pic.colour));
            break;
        }
        case 12: {
            int w = PicWord();
            int h = PicByte();
            int extra = PicByte();
            if (w < 0 || h < 0 || extra < 0) return -1;
            g_pic.textHeight = h;
            // A width of 0 is derived from the height: 12 gives 14.
            g_pic.textWidth = w != 0 ? w : h * 7 / 6;
            break;
        }
        // The -1 of PicNibble at the end of the file also lands here.
        default:
            return -1;
        }
    }
}

int PicFilePlay(const char* fileName, int targetWidth, int targetHeight) {
    if (PicFileOpen(fileName) != 0) return -3;
    const int entries = PicIndexRead();
    if (entries == 0 || PicHeaderRead(PicIndexOffset(0)) != 0 || PicWidth() == 0 || PicHeight() == 0) {
        PicFileClose();
        return -3;
    }
    GfxDeviceVector& d = GfxDevice();
    // The negative height turns the picture's upward y into the device's downward one: a target of
    // 640 by 480 gives 639 and -479. The shift by the picture's height then brings its top edge to
    // zero.
    d.scale(DevPt(targetWidth - 1, 1 - targetHeight), PicWidth(), PicHeight());
    d.translate(0, -PicHeight());
    PicCommandsPlay();
    PicFileClose();
    return 0;
}
