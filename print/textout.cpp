// Classic text printing and the generic text device.
#include "print/textout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/addin/host.h"
#include "core/app/config.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "display/paint/celltext.h"
#include "display/state/updates.h"
#include "display/views.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/refnode.h"
#include "model/formula/decompile.h"
#include "model/cells/store.h"
#include "model/numbers/numfmt.h"
#include "model/recalc/recalc.h"
#include "platform/dos/dos.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/printer.h"
#include "print/printers.h"
#include "print/settings.h"

namespace {

constexpr char kGenericDriver[] = "WINGEN";
constexpr char kGenericDevice[] = "Tesra Qzr Generic Print Driver";
constexpr uint16_t kIndicatorTextJob = 512;
// Blocks stay below the 510-byte pass-through piece, so Flush sends a block whole, in one Escape
// call.
constexpr int kBlockData = 508;
constexpr int kPassThroughPiece = 510;
constexpr int kBlankRun = 64;
// Also the size of the buffer in Run, so no run length handed to Run may be larger.
constexpr int kFeedRun = 66;
constexpr int kFilePiece = 126;
// A device that keeps refusing the end of a line gets a few more tries.
constexpr int kEndOfLineTries = 4;
// Row numbers are taken modulo 100000 in FrameNumber so that they fit these five columns.
constexpr int kFrameColumns = 5;
constexpr int kContentsWidth = 1000;
constexpr int kContentsTextMax = 512;
constexpr uint16_t kEventPrintPrinter = 72;
constexpr uint16_t kEventPrintFile = 65;
// Used for a destination that is neither the printer nor a plain text file.
constexpr uint16_t kEventPrintEncoded = 64;

// ---- the fallback table ----

struct Fallback {
    // Indexed by character code. Zero is no output byte: it sends PrinterText to the entries for a
    // replacement of its own.
    uint8_t direct[256] = {};
    // Replaces one character by a string, which may hold several bytes but still counts as one
    // column. If two entries have the same code, the later one wins, because the search runs to
    // the end.
    struct Entry {
        uint8_t code;
        std::string bytes;
    };
    std::vector<Entry> entries;
};

// Later loops overwrite earlier ones, so the order matters: '*' is the general answer, then '?'
// below 16, then printable ASCII as itself. No slot is left at zero, so the built-in table needs
// no entries.
Fallback BuiltInFallback() {
    Fallback f;
    for (int c = 0; c < 256; ++c) f.direct[c] = '*';
    for (int c = 0; c < 16; ++c) f.direct[c] = '?';
    for (int c = 32; c < 127; ++c) f.direct[c] = static_cast<uint8_t>(c);
    // The accented letters of the set's first group, without their accents.
    static const char kLetters[] = "CueaaaaceeeiiiAAEaAooouuyOUo*O*faiounN";
    // The 38 letters fill 0x80 to 0xA5; for instance 0x81 becomes 'u'. The 0x80 offset must match
    // the table's first high code.
    for (int i = 0; kLetters[i]; ++i) f.direct[0x80 + i] = static_cast<uint8_t>(kLetters[i]);
    return f;
}

// ---- the generic device ----

struct Device {
    std::string target;
    std::vector<std::vector<uint8_t>> blocks;   // each at most kBlockData bytes
    int pendingBlanks = 0;
    HDC dc = 0;
    bool started = false;
    // Set by PrintOutSelect for a file destination, and also for a printer when the configured
    // driver is FILE. It decides between FileText and PrinterText.
    bool fileText = false;     // the file routines of text out
    Fallback fallback = BuiltInFallback();
    uint8_t fallbackMode = 0;  // 1: bytes 128-255 pass as one character
};
Device g_dev;
void (*g_observer)(uint8_t, int) = nullptr;

// Queues bytes without sending them. The last block is topped up before a new one is opened: 600
// bytes on an empty queue make one block of 508 and one of 92. The observer is told the first byte
// and the full count once per call, before the split.
ErrCode Append(const uint8_t* p, int n) {
    if (g_observer && n > 0) g_observer(p[0], n);
    while (n > 0) {
        // Opening a new block when the last is exactly full keeps the amount taken above zero,
        // without which the loop would not end.
        if (g_dev.blocks.empty() || static_cast<int>(g_dev.blocks.back().size()) >= kBlockData) {
            g_dev.blocks.emplace_back();
            g_dev.blocks.back().reserve(kBlockData);
        }
        std::vector<uint8_t>& b = g_dev.blocks.back();
        int take = std::min(n, kBlockData - static_cast<int>(b.size()));
        b.insert(b.end(), p, p + take);
        p += take;
        n -= take;
    }
    return kErrOk;
}

// Writes n copies of a byte in portions of at most `run`, which must not exceed the buffer's 66
// bytes. 150 line feeds go out as 66, 66 and 18; zero or a negative n writes nothing.
ErrCode Run(uint8_t byte, int n, int run) {
    uint8_t buf[kFeedRun];
    std::memset(buf, byte, sizeof buf);
    while (n > 0) {
        int take = std::min(n, run);
        if (ErrCode e = Append(buf, take)) return e;
        n -= take;
    }
    return kErrOk;
}

// Sends the queue in order and empties it in all cases. After a refusal the blocks not yet sent
// are dropped too, so a later flush cannot send the earlier ones twice. An empty queue succeeds
// even with no device context.
ErrCode Flush() {
    std::vector<char> piece(kPassThroughPiece + 2);
    for (const std::vector<uint8_t>& b : g_dev.blocks) {
        for (size_t at = 0; at < b.size(); at += kPassThroughPiece) {
            size_t n = std::min(b.size() - at, static_cast<size_t>(kPassThroughPiece));
            // PASSTHROUGH data begins with its own length as a 16-bit word, low byte first: 300
            // bytes give 0x2C, 0x01. The size passed to Escape includes these two bytes.
            piece[0] = static_cast<char>(n & 0xFF);
            piece[1] = static_cast<char>(n >> 8);
            std::memcpy(piece.data() + 2, b.data() + at, n);
            // Without a device context the result is -1, which takes the same error path as a
            // refusal by the driver and becomes kErrTextDevice.
            int r = g_dev.dc ? Escape(g_dev.dc, PASSTHROUGH, static_cast<int>(n + 2), piece.data(), nullptr) : -1;
            if (r <= 0) {
                g_dev.blocks.clear();
                return GenericEscapeError(r);
            }
        }
    }
    g_dev.blocks.clear();
    return kErrOk;
}

// Keeps the target name and does no input or output; the device itself is opened by DevStart, so
// this must come first.
ErrCode DevOpen(const char* target) {
    g_dev.target = target ? target : "";
    g_dev.blocks.clear();
    g_dev.pendingBlanks = 0;
    return kErrOk;
}

// The caller supplies room for 11 words. Start reads word 0 as the units in a line, word 1 as the
// units in a column and word 4 as a flag word; with both units at 1, positions and margins are
// plain lines and columns.
void DevInfo(uint16_t out[11]) {
    const uint16_t words[11] = {1, 1, 3, 5, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0};
    std::memcpy(out, words, sizeof words);
}

void DevRelease() { g_dev.blocks.clear(); }

ErrCode DevStart() {
    g_dev.pendingBlanks = 0;
    return GenericDeviceOpen();
}

ErrCode DevVerticalMove(int n) { return Run('\n', n, kFeedRun); }

ErrCode DevBlanks(int n) {
    n += g_dev.pendingBlanks;
    g_dev.pendingBlanks = 0;
    return Run(' ', n, kBlankRun);
}

// The printer's form: each character one column, through the fallback table.
int PrinterText(int length, const char* text, int startColumn, int width) {
    std::string out;
    int columns = 0;
    int skip = startColumn < 0 ? -startColumn : 0;
    auto put = [&](const std::string& s) {
        if (skip > 0) {
            --skip;
            return;
        }
        // One call is one column however many bytes it adds, so a replacement of several bytes
        // does not shift the columns after it.
        if (columns < width) {
            out += s;
            ++columns;
        }
    };
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    int i = 0;
    while (i < length && columns < width) {
        uint8_t c = p[i];
        if (c >= 32 && c <= 126) {
            put(std::string(1, static_cast<char>(c)));
            ++i;
            continue;
        }
        int len = TmbcsCharLen(c);
        if (c == 127 || c == 1) {
            // Code 1 is a lead byte and the byte after it selects the fallback. When the text ends
            // right after the lead, the lead's own code is looked up instead of reading past the
            // end.
            uint8_t code = c == 1 && i + 1 < length ? p[i + 1] : c;
            uint8_t direct = g_dev.fallback.direct[code];
            std::string s(1, static_cast<char>(direct));
            // Starting from "?" gives a character that has neither a direct byte nor an entry a
            // visible mark, so it still fills its column.
            if (direct == 0) {
                s = "?";
                for (const Fallback::Entry& e : g_dev.fallback.entries)
                    if (e.code == code) s = e.bytes;
            }
            put(s);
            i += c == 1 ? 2 : 1;
            continue;
        }
        if (c >= 128) {
            // In mode 1 a high byte is a character by itself; otherwise the whole multibyte
            // character becomes a single '?'. The step below has to follow the same choice, or
            // trail bytes would be read as text.
            put(g_dev.fallbackMode == 1 ? std::string(1, static_cast<char>(c)) : std::string("?"));
            i += g_dev.fallbackMode == 1 ? 1 : std::max(1, len);
            continue;
        }
        put("?");
        // The remaining codes below 32 are leads: 16 to 23 take three bytes, the others two.
        // Skipping the trail bytes keeps them from being printed as characters.
        i += (c >= 16 && c <= 23) ? 3 : 2;
    }
    if (!out.empty()) Append(reinterpret_cast<const uint8_t*>(out.data()), static_cast<int>(out.size()));
    return columns;
}

// The file's form: the text in the Windows character set, in pieces that
// never cut a character of the program's set.
int FileText(int length, const char* text, int startColumn, int width) {
    int start = 0;
    // Skips whole characters, not bytes, so the first one written is never half of a character.
    for (int skip = startColumn < 0 ? -startColumn : 0; skip > 0 && start < length; --skip)
        start += std::max(1, TmbcsCharLen(static_cast<uint8_t>(text[start])));
    int columns = 0;
    int at = start;
    while (at < length && columns < width) {
        int piece = 0;
        while (at + piece < length && columns < width) {
            int len = std::max(1, TmbcsCharLen(static_cast<uint8_t>(text[at + piece])));
            // A character that would overrun the piece waits for the next one: with 125 bytes
            // taken, a two-byte character starts a new piece. One that the text itself cuts short
            // is not taken at all.
            if (at + piece + len > length || piece + len > kFilePiece) break;
            piece += len;
            ++columns;
        }
        // Nothing could be taken because the last character is incomplete; leaving here prevents
        // an endless loop.
        if (piece == 0) break;
        char source[kFilePiece + 1];
        std::memcpy(source, text + at, static_cast<size_t>(piece));
        source[piece] = 0;
        // Leaves three bytes of converted text for each source byte, plus the terminator.
        char host[kFilePiece * 3 + 1];
        TmbcsToHost(source, host, sizeof host);
        Append(reinterpret_cast<const uint8_t*>(host), static_cast<int>(std::strlen(host)));
        at += piece;
    }
    return columns;
}

int DevTextOut(int length, const char* text, int startColumn, int width) {
    return g_dev.fileText ? FileText(length, text, startColumn, width) : PrinterText(length, text, startColumn, width);
}

// Counts characters, which equals columns because both text routines give a character one column.
// Layout code relies on this to align and clip before it writes.
int DevMeasure(int length, const char* text) {
    int columns = 0;
    for (int i = 0; i < length; i += std::max(1, TmbcsCharLen(static_cast<uint8_t>(text[i])))) ++columns;
    return columns;
}

// Returns how many bytes fit into the given columns and, when count is not null, the columns they
// use. A character cut off by the end of the text is left out of both.
int DevFit(int length, const char* text, int columns, int* count) {
    int bytes = 0;
    int used = 0;
    while (bytes < length && used < columns) {
        int len = std::max(1, TmbcsCharLen(static_cast<uint8_t>(text[bytes])));
        if (bytes + len > length) break;
        bytes += len;
        ++used;
    }
    if (count) *count = used;
    return bytes;
}

ErrCode DevRaw(int length, const uint8_t* bytes) { return Append(bytes, length); }

// Writes a carriage return alone; line feeds come from verticalMove. The flush here is what makes
// queued text reach the printer line by line.
ErrCode DevEndOfLine() {
    const uint8_t cr = 13;
    if (ErrCode e = Append(&cr, 1)) return e;
    return Flush();
}

// Stands in for page eject and mode setting, so on this device a page is ended by the line moves
// of PageEnd and not by a form feed.
void DevNothing() {}
void DevAttribute(uint8_t) {}
void DevFont(uint16_t) {}
int DevWait(int) { return 0; }

// The flush has to come before the document is ended, or the last line would be lost. The document
// is ended even if the flush failed, which frees the device context, and the flush error is the
// one reported.
ErrCode DevEnd() {
    ErrCode e = Flush();
    ErrCode end = GenericDeviceEnd();
    g_dev.blocks.clear();
    return e ? e : end;
}

// The job code below reaches the device through these pointers. They are empty until
// PrintOutSelect fills them, hence the null tests in TextPrintClose.
PrintOutVector g_out;

// ---- the job ----

struct Job {
    bool open = false;
    bool align = false;
    bool destinationCheck = false;
    // Taken from `chosen` when the job opens. The two may differ afterwards, which is how a change
    // of destination during an open job is noticed.
    int destination = 0;       // of the open job
    int chosen = 0;            // the menu's choice
    std::string fileName;
    // Read at every start.
    int lineUnit = 1, charWidth = 1, flagWord = 0;
    // A copy of the settings' flags, so an open job can change one for itself without changing
    // what the user stored.
    uint8_t flags[12] = {};
    int left = 0, right = 0, top = 0, bottom = 0;
    int pageLength = 66;
    int headerLines = 0;
    // Counted from the top of the page. Zero means that the page has not begun, and PageBegin
    // depends on that.
    int position = 0;
    int page = 1;
    int pendingSpacing = 0;
    // Cleared when a page begins and set by LineDown; Ranges uses it to decide whether a page has
    // to be finished before the next strip.
    bool printedOnPage = false;
    int owedBlanks = 0;       // the rest of the cells before, written before the next text
};
Job g_job;

// True for the encoded destination as well as for the plain text file.
bool ToFile() { return g_job.destination != kTextToPrinter; }

bool HasHeaderOrFooter(const PrintSettings& b, FileId file) {
    return !b.texts[kPtHeader].empty() || !b.texts[kPtFooter].empty() ||
           PrintSlotRangeIn(b, file, kPsHeaderCell, nullptr) || PrintSlotRangeIn(b, file, kPsFooterCell, nullptr);
}

// A device whose end of line keeps failing is given up on after a few
// tries instead of being asked for ever.
ErrCode EndOfLine() {
    for (int i = 0; i < kEndOfLineTries; ++i)
        if (g_out.endOfLine() == kErrOk) return kErrOk;
    // Whatever error the device gave, callers get this one.
    return kErrTextDevice;
}

// The move is cut to what is left of the page: at position 64 of 66, a request for 5 moves 2. A
// move cut to nothing sends nothing, not even an end of line. Position is advanced before the
// device is asked, so it counts the move even if the write fails.
ErrCode VerticalMove(int n) {
    n = std::min(n, g_job.pageLength - g_job.position);
    if (n <= 0) return kErrOk;
    g_job.position += n;
    // A printer without the line-feed flag gets all feeds in one run and one end of line to flush
    // them. With the flag it gets an end of line for each line and no feed. A file gets both for
    // each line, in the order carriage return, line feed.
    if (!ToFile() && !g_job.flags[kPfLineFeed]) {
        if (ErrCode e = g_out.verticalMove(n)) return e;
        return EndOfLine();
    }
    for (int i = 0; i < n; ++i) {
        if (ErrCode e = EndOfLine()) return e;
        if (ToFile())
            if (ErrCode e = g_out.verticalMove(1)) return e;
    }
    return kErrOk;
}

// First position at which no more body lines fit. With 66 lines, a bottom margin of 2 and a footer
// it is 66 - (3 + 2) = 61, so 60 is the last body line.
int BodyEnd() {
    if (g_job.flags[kPfFormatted])
        return g_job.pageLength - (g_job.headerLines * g_job.lineUnit + g_job.bottom);
    return g_job.pageLength;
}

// Must equal the position PageBegin leaves behind, since RangePass compares with it to recognise
// the top of a page. A top margin of 2 and a header give 5.
int BodyStart() {
    return g_job.flags[kPfFormatted] ? g_job.top + (g_job.headerLines ? 3 * g_job.lineUnit : 0) : 0;
}

// A line of the header or footer: the text split at "|" into a left, a
// centred and a right part over the field from the left to the right
// margin; the right part wins over the centred one, both over the left.
ErrCode HeaderLine(bool footer) {
    PrintSettings* b = PrintCurrent();
    FileId file = PrintOwnerFile();
    std::string text = b->texts[footer ? kPtFooter : kPtHeader];
    RangeRecord cell;
    // A header or footer cell takes precedence over the stored text, even when the cell turns out
    // empty. Of a larger range just the first cell is read.
    if (PrintSlotRangeIn(*b, file, footer ? kPsFooterCell : kPsHeaderCell, &cell)) {
        CellText t;
        text = CellTextGet(cell.start, 512, 0, &t) ? std::string(t.text, static_cast<size_t>(t.length)) : std::string();
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '@') {
            DosDateInfo d;
            DosGetSystemDate(&d);
            char date[32] = {};
            int n = DateToText(d.year, d.month, d.day, date);
            out.append(date, static_cast<size_t>(std::max(0, n)));
        } else if (c == '#') {
            if (i + 1 < text.size() && text[i + 1] == '#') {
                // "##n" numbers this page n, on a job still at its first page.
                size_t j = i + 2;
                uint32_t v = 0;
                int digits = 0;
                while (j < text.size() && digits < 6 && text[j] >= '0' && text[j] <= '9') {
                    v = v * 10 + static_cast<uint32_t>(text[j] - '0');
                    ++j;
                    ++digits;
                }
                // On page 1, "##5" prints 5 and the following page becomes 6. On later pages the
                // digits are still consumed but the running number is printed, so the same header
                // text works on every page. Zero or no digits gives 1.
                if (g_job.page == 1) g_job.page = v == 0 ? 1 : static_cast<int>(std::min<uint32_t>(v, 32767));
                i = j - 1;
            }
            char number[16];
            std::snprintf(number, sizeof number, "%d", static_cast<int16_t>(g_job.page));
            out += number;
        } else {
            // A multibyte character is copied whole, so that a trail byte equal to '@' or '#' is
            // not taken for a code.
            int len = std::max(1, TmbcsCharLenAt(text.c_str() + i));
            out.append(text, i, static_cast<size_t>(len));
            i += static_cast<size_t>(len) - 1;
        }
        if (out.size() > kPrintTextMax) {
            // The cut moves back to the start of a character, so the text never ends in half of
            // one.
            out.resize(TmbcsCharStart(out.c_str(), out.c_str() + kPrintTextMax) - out.c_str());
            break;
        }
    }
    std::string parts[3];
    int k = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        // Two bars divide the text; a third and later ones are printed as part of the right piece.
        if (out[i] == '|' && k < 2) {
            ++k;
            continue;
        }
        parts[k] += out[i];
    }
    // The right margin is inclusive: 4 and 76 give a field of 73. A centred text of 11 then runs
    // from 31 to 42, and a right text of 8 starts at 65.
    int field = std::max(0, g_job.right - g_job.left + 1);
    int width[3];
    for (int i = 0; i < 3; ++i) width[i] = g_out.measure(static_cast<int>(parts[i].size()), parts[i].c_str());
    int rightStart = parts[2].empty() ? field : std::max(0, field - width[2]);
    int centreStart = std::max(0, (field - width[1]) / 2);
    int centreEnd = parts[1].empty() ? centreStart : std::min(rightStart, centreStart + width[1]);
    // The left text ends where the centred one starts or, without one, where the right one starts;
    // this is what clips it when they would overlap.
    int leftEnd = std::min(parts[1].empty() ? rightStart : centreStart, rightStart);
    if (parts[1].empty()) centreEnd = centreStart;
    struct Piece {
        int at, end;
        const std::string* text;
    } pieces[3] = {{0, leftEnd, &parts[0]}, {centreStart, centreEnd, &parts[1]}, {rightStart, field, &parts[2]}};
    if (ErrCode e = g_out.blanks(g_job.left)) return e;
    int column = 0;
    for (const Piece& p : pieces) {
        // A piece squeezed to no width by its neighbours is left out.
        if (p.text->empty() || p.end <= p.at) continue;
        if (p.at > column)
            if (ErrCode e = g_out.blanks(p.at - column)) return e;
        column = std::max(column, p.at);
        // Counts the columns really written, so the blanks before the next piece are right even
        // when the text was shorter than its place.
        column += g_out.textOut(static_cast<int>(p.text->size()), p.text->c_str(), 0, p.end - column);
    }
    return kErrOk;
}

// Does nothing once the page has moved off position 0, so it can be called before any line. A
// header is written when something is about to be printed, and a job that ends with a full page
// therefore leaves no lone header behind.
ErrCode PageBegin() {
    if (g_job.position != 0) return kErrOk;
    g_job.printedOnPage = false;
    if (!g_job.flags[kPfFormatted]) return kErrOk;
    if (ErrCode e = VerticalMove(g_job.top)) return e;
    // headerLines is either 0 or 3. The header takes the first of the three lines and two blank
    // lines follow.
    if (g_job.headerLines == 3) {
        if (ErrCode e = HeaderLine(false)) return e;
        if (ErrCode e = VerticalMove(3 * g_job.lineUnit)) return e;
    }
    return kErrOk;
}

// Places the footer and moves to the exact end of the page. Unformatted pages get no moves here,
// because they end when the position reaches the page length.
ErrCode PageEnd() {
    if (g_job.flags[kPfFormatted]) {
        if (g_job.headerLines == 3) {
            int spacing = 3 * g_job.lineUnit + g_job.pendingSpacing;
            int room = g_job.pageLength - g_job.position - g_job.bottom - g_job.lineUnit;
            if (ErrCode e = VerticalMove(std::max(0, std::min(spacing, room)))) return e;
            if (ErrCode e = HeaderLine(true)) return e;
        }
        // The move below may be cut to nothing at the end of the page and then sends no end of
        // line, so with no bottom margin the printer gets one here.
        if (g_job.bottom == 0 && !ToFile())
            if (ErrCode e = EndOfLine()) return e;
        if (ErrCode e = VerticalMove(g_job.bottom + g_job.lineUnit)) return e;
        g_job.pendingSpacing = 0;
    }
    g_out.pageEject();
    // Page numbers stay in 16 bits: the last one is kept, never wrapped.
    g_job.page = std::min(g_job.page + 1, 32767);
    // Marks the next page as not begun; its top margin and header wait for the next PageBegin.
    g_job.position = 0;
    return kErrOk;
}

ErrCode PageFullTest() {
    if (g_job.position >= BodyEnd()) return PageEnd();
    return kErrOk;
}

// A line of the page: page begin when needed, one line unit down, and the
// page ended when full.
ErrCode LineDown() {
    if (ErrCode e = VerticalMove(g_job.lineUnit)) return e;
    // Set before the test because that test may end the page. The flag then stays true at position
    // 0, which is why Ranges looks at the position as well.
    g_job.printedOnPage = true;
    return PageFullTest();
}

// Further lines until the page has ended.
ErrCode PageFinish() {
    // PageEnd sets the position to 0, which stops the loop; a page that has not begun is left
    // alone.
    while (g_job.position != 0) {
        if (ErrCode e = PageBegin()) return e;
        // Covers a position already beyond the body, where a further line would run into the
        // footer.
        if (g_job.position >= BodyEnd()) {
            if (ErrCode e = PageEnd()) return e;
            break;
        }
        if (ErrCode e = VerticalMove(g_job.lineUnit)) return e;
        if (ErrCode e = PageFullTest()) return e;
    }
    return kErrOk;
}

// Translates the escape notation of setup strings: a backslash and three decimal digits give one
// byte, two backslashes give one backslash. "\027E" becomes the bytes 27 and 69. The string is
// checked completely before anything is sent, and a plain text file gets none of it.
ErrCode SetupSend(const std::string& text) {
    if (g_job.destination == kTextToFile || text.empty()) return kErrOk;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes.push_back(static_cast<uint8_t>(text[i]));
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            bytes.push_back('\\');
            ++i;
            continue;
        }
        int v = 0;
        for (int k = 1; k <= 3; ++k) {
            // Past the end of the text the digit reads as 0, which fails the test below, so "\27"
            // is an error instead of a short number.
            char d = i + static_cast<size_t>(k) < text.size() ? text[i + static_cast<size_t>(k)] : 0;
            if (d < '0' || d > '9') return kErrTextSetup;
            v = v * 10 + (d - '0');
        }
        if (v > 255) return kErrTextSetup;
        bytes.push_back(static_cast<uint8_t>(v));
        i += 3;
    }
    if (ErrCode e = g_out.raw(static_cast<int>(bytes.size()), bytes.data())) return e;
    // The end of line flushes the codes to the device now; the position is not changed, because
    // the paper does not move down.
    return EndOfLine();
}

// Rereads the settings for the open device and runs again at each request on an open job, so
// changed margins take effect without closing it. The device's units must be known before the
// margins are multiplied by them.
ErrCode Start() {
    PrintSettings* b = PrintCurrent();
    if (!b) return kErrMemFull;
    FileId file = PrintOwnerFile();
    g_job.pendingSpacing = 0;
    g_out.setAttribute(0);
    uint16_t info[11];
    g_out.info(info);
    g_job.lineUnit = std::max<int>(1, info[0]);
    g_job.charWidth = std::max<int>(1, info[1]);
    g_job.flagWord = info[4];
    // A requested alignment is used up by the first start after it. The page length below is then
    // compared with the new position.
    if (g_job.align) {
        g_job.position = 0;
        g_job.page = 1;
        g_job.align = false;
    }
    std::memcpy(g_job.flags, b->flags, sizeof g_job.flags);
    // Three lines are reserved at both ends of the page even if just one of header and footer has
    // text.
    g_job.headerLines = (b->flags[kPfKeepHeader] || HasHeaderOrFooter(*b, file)) ? 3 : 0;
    g_out.setFont(b->flags[kPfFontMode] == 1 ? 8 : b->flags[kPfFontMode] == 2 ? 16 : 0);
    g_out.setAttribute(b->flags[kPfAttribute]);
    g_job.left = b->words[kPwLeft] * g_job.charWidth;
    g_job.right = b->words[kPwRight] * g_job.charWidth;
    g_job.top = b->words[kPwTop] * g_job.lineUnit;
    g_job.bottom = b->words[kPwBottom] * g_job.lineUnit;
    g_job.pageLength = b->pageLength * g_job.lineUnit;
    // The position left by an earlier job can lie beyond a page that has since become shorter. It
    // is pulled back to the end of the body: position 80 on a page now 66 long, with a footer and
    // a bottom margin of 2, becomes 61, and the next line ends the page.
    if (g_job.position >= g_job.pageLength) {
        g_job.position = g_job.flags[kPfFormatted]
                             ? g_job.pageLength - (g_job.headerLines * g_job.lineUnit + g_job.bottom)
                             : g_job.pageLength - g_job.lineUnit;
        g_job.position = std::max(0, g_job.position);
    }
    return kErrOk;
}

// ---- the ranges ----

struct Pass {
    int firstColumn = 0;   // of the range, this pass
    int lastPrinted = -1;
};

bool IsBlank(const char* t, int n) {
    for (int i = 0; i < n; ++i)
        if (t[i] != ' ') return false;
    return true;
}

// One line of cells from column `from` to `last` within `room` columns.
ErrCode CellsLine(int sheet, int row, int from, int last, int* room, int* lastPrinted, bool border) {
    int column = from;
    bool first = true;
    while (column <= last) {
        int width = ColWidthSum(sheet, column, 1);
        CellAddr a = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
        CellText t;
        bool has = CellTextGet(a, width, 0, &t);
        int length = has ? g_out.measure(t.length, t.text) : 0;
        int need = width;
        int span = 1;
        if (has && t.label && length > width) {
            // A label runs on over empty neighbours, as on the screen.
            need = width;
            while (need < length && column + span <= last) {
                CellText next;
                // Any content in a neighbour stops the label from running on, even content that
                // would show as nothing but blanks.
                if (CellTextGet(AddrMake(static_cast<uint32_t>(column + span), static_cast<uint32_t>(row),
                                         static_cast<uint32_t>(sheet)),
                                1, 0, &next))
                    break;
                need += ColWidthSum(sheet, column + span, 1);
                ++span;
            }
            need = std::min(need, length);
        }
        if (need > *room) {
            // A column that does not fit is left for the next strip, except the first, which is
            // cut to the room; otherwise a column wider than the line could never be printed.
            if (!first) break;
            need = *room;
        }
        first = false;
        if (width > 0 || need > 0) {
            std::string shown;
            if (has) {
                int pad = 0;
                // Anything that is not a label is set to the right, as are right-aligned labels.
                // Four characters in a width of 9 get 5 blanks in front, or 2 when centred.
                if (!t.label || t.kind == kTextRightInWidth) pad = std::max(0, width - length);
                else if (t.kind == kTextCentreInWidth) pad = std::max(0, (width - length) / 2);
                shown.assign(static_cast<size_t>(std::min(pad, need)), ' ');
                shown.append(t.text, static_cast<size_t>(t.length));
            }
            bool lastColumn = column + span - 1 >= last;
            int shownColumns = g_out.measure(static_cast<int>(shown.size()), shown.c_str());
            // Blanks are owed instead of written, so a line does not end in trailing blanks.
            // Border cells are exempt in the last column, because more text may follow them.
            if (shown.empty() || (lastColumn && !border && IsBlank(shown.c_str(), static_cast<int>(shown.size())))) {
                g_job.owedBlanks += need;
            } else {
                if (g_job.owedBlanks > 0)
                    if (ErrCode e = g_out.blanks(g_job.owedBlanks)) return e;
                g_job.owedBlanks = 0;
                // textOut clips at `need` and returns the columns written; the rest is owed. With
                // 9 needed and 5 written, 4 blanks go before the next text.
                int wrote = g_out.textOut(static_cast<int>(shown.size()), shown.c_str(), 0, need);
                g_job.owedBlanks = std::max(0, need - wrote);
            }
            (void)shownColumns;
        }
        *room -= need;
        *lastPrinted = column + span - 1;
        // Steps over the neighbours that the label has covered.
        column += span;
        if (*room <= 0) break;
    }
    return kErrOk;
}

// Prints one row of a strip and moves down, which may also end the page. With a frame, FrameNumber
// must have run just before: it has written the left margin and the number, and its owed blanks
// are kept here.
ErrCode RangeLine(int sheet, int row, const RangeRecord& r, const Pass& pass, int* lastPrinted, bool frame,
                  bool borderRow) {
    if (ErrCode e = PageBegin()) return e;
    PrintSettings* b = PrintCurrent();
    FileId file = PrintOwnerFile();
    if (!frame) g_job.owedBlanks = 0;
    int room = g_job.right - g_job.left;
    if (!frame && ErrCode(g_out.blanks(g_job.left))) return kErrTextDevice;
    if (frame) room -= kFrameColumns;
    RangeRecord borders;
    if (PrintSlotRangeIn(*b, file, kPsBorderColumns, &borders)) {
        int bl = 0;
        // The border columns report into a variable of their own; in lastPrinted they would change
        // where the next strip starts.
        CellsLine(sheet, row, static_cast<int>(AddrColumn(borders.start)), static_cast<int>(AddrColumn(borders.end)),
                  &room, &bl, true);
    }
    // With the line used up by the borders, lastPrinted keeps the caller's value, and Ranges still
    // moves on by one column.
    if (room > 0)
        CellsLine(sheet, row, pass.firstColumn, static_cast<int>(AddrColumn(r.end)), &room, lastPrinted, borderRow);
    return LineDown();
}

// Writes the left margin and the row number counted from 1. Row 0 prints "1" and owes 4 blanks,
// which RangeLine writes before its first text. The page must have begun already, or the number
// would come before the header.
ErrCode FrameNumber(int row) {
    if (ErrCode e = g_out.blanks(g_job.left)) return e;
    char number[16];
    int n = std::snprintf(number, sizeof number, "%d", (row + 1) % 100000);
    g_out.textOut(n, number, 0, kFrameColumns);
    g_job.owedBlanks = kFrameColumns - n;
    return kErrOk;
}

// The worksheet frame's line: the sheet's letters in the frame's columns,
// then each border column's and each of the pass's columns' letters
// centred over it, as far as the line holds them.
ErrCode FrameLine(int sheetIndex, const RangeRecord& r, const Pass& pass) {
    if (ErrCode e = g_out.blanks(g_job.left)) return e;
    char letters[16];
    char* end = ColumnLettersPut(letters, static_cast<uint32_t>(sheetIndex));
    *end = 0;
    g_out.textOut(static_cast<int>(end - letters), letters, 0, kFrameColumns);
    g_job.owedBlanks = kFrameColumns - std::min(kFrameColumns, static_cast<int>(end - letters));
    int room = g_job.right - g_job.left - kFrameColumns;
    // Used for the border columns and then for the strip's own; the room and the owed blanks carry
    // over from one to the other, as they do in the rows below.
    auto columns = [&](int first, int last) -> ErrCode {
        for (int c = first; c <= last && room > 0; ++c) {
            int width = ColWidthSum(static_cast<int>(AddrSheet(r.start)), c, 1);
            if (width > room && c != first) break;
            width = std::min(width, room);
            end = ColumnLettersPut(letters, static_cast<uint32_t>(c));
            *end = 0;
            int n = static_cast<int>(end - letters);
            // In a width of 9 the letter A gets 4 blanks in front and leaves 4 owed, which are
            // added to the padding of the next column.
            int pad = std::max(0, (width - n) / 2);
            if (width > 0) {
                if (ErrCode e = g_out.blanks(g_job.owedBlanks + pad)) return e;
                int wrote = g_out.textOut(n, letters, 0, width - pad);
                g_job.owedBlanks = std::max(0, width - pad - wrote);
            }
            room -= width;
        }
        return kErrOk;
    };
    RangeRecord borders;
    if (PrintSlotRangeIn(*PrintCurrent(), PrintOwnerFile(), kPsBorderColumns, &borders))
        if (ErrCode e = columns(static_cast<int>(AddrColumn(borders.start)), static_cast<int>(AddrColumn(borders.end)))) return e;
    return columns(pass.firstColumn, static_cast<int>(AddrColumn(r.end)));
}

// What a cell holds, as its line of the cell-contents print shows it: a
// label with its prefix, a formula's text, a number as the sheet shows it
// in General; false for an empty cell.
bool ContentsText(CellAddr a, std::string* out) {
    if (const char* label = TextCellAt(a)) {
        *out = std::string(1, LabelPrefixAt(a)) + label;
        return true;
    }
    CellRef ref = CellRefGet(a);
    if (CellRefIsEmpty(ref)) return false;
    uint8_t* data = nullptr;
    // A formula is shown by its text and not by its value, so this test has to come before the
    // cell's displayed text is fetched.
    if (CellRefTypeData(ref, &data) == kCellTypeFormula && data) {
        const auto* rec = reinterpret_cast<const FormulaRecord*>(data);
        char text[kContentsTextMax];
        FormulaDecompileText(rec->code, rec->CodeLength(), a, text, sizeof text, kDecompileNames);
        *out = text;
        return true;
    }
    CellText t;
    if (!CellTextGet(a, 40, 0, &t)) return false;
    size_t first = 0;
    while (first < static_cast<size_t>(t.length) && t.text[first] == ' ') ++first;
    *out = std::string(t.text + first, static_cast<size_t>(t.length) - first);
    return true;
}

// Prints one strip of a range through all its sheets and rows. lastPrinted comes back as the
// furthest column a line reached, and Ranges takes the next start from it.
ErrCode RangePass(const RangeRecord& r, Pass* pass) {
    PrintSettings* b = PrintCurrent();
    FileId file = PrintOwnerFile();
    bool frame = b->flags[kPfFrame] != 0;
    if (ErrCode e = SetupSend(b->texts[kPtSetup])) return e;
    int firstRow = static_cast<int>(AddrRow(r.start));
    int lastRow = static_cast<int>(AddrRow(r.end));
    int last = pass->firstColumn - 1;
    for (int sheet = static_cast<int>(AddrSheet(r.start)); sheet <= static_cast<int>(AddrSheet(r.end)); ++sheet) {
        if (SheetLockedInView(sheet) && !b->flags[kPfContents]) continue;
        // Set for each sheet, so the frame line and the border rows are repeated when a new sheet
        // starts in the middle of a page.
        bool top = true;
        for (int row = firstRow; row <= lastRow; ++row) {
            CellAddr a = AddrMake(AddrColumn(r.start), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
            if (b->flags[kPfContents]) {
                // Each non-empty cell on a line of its own.
                for (int c = static_cast<int>(AddrColumn(r.start)); c <= static_cast<int>(AddrColumn(r.end)); ++c) {
                    CellAddr ca = AddrMake(static_cast<uint32_t>(c), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
                    std::string contents;
                    if (!ContentsText(ca, &contents)) continue;
                    if (ErrCode e = PageBegin()) return e;
                    if (ErrCode e = g_out.blanks(g_job.left)) return e;
                    char addr[20];
                    AddrFormatText(ca, 0xFF, ca, addr, sizeof addr, kFmtSheet);
                    std::string s = std::string(addr) + ": " + contents;
                    g_out.textOut(static_cast<int>(s.size()), s.c_str(), 0, kContentsWidth);
                    if (ErrCode e = LineDown()) return e;
                }
                // The contents print covers all columns at once, so the range is reported as done
                // and no second strip follows.
                last = static_cast<int>(AddrColumn(r.end));
                continue;
            }
            const char* label = TextCellAt(a);
            char prefix = label ? LabelPrefixAt(a) : 0;
            // A label with the prefix '|' in the range's first column makes the row a control row,
            // which is not printed. A second bar sends the rest as a setup string, and "::" starts
            // a new page. The range's own first column is tested, so later strips obey the same
            // rows.
            if (label && prefix == '|') {
                if (label[0] == '|') {
                    if (ErrCode e = SetupSend(label + 1)) return e;
                } else if (label[0] == ':' && label[1] == ':') {
                    // A page break at the top of the page is ignored, so it does not produce an
                    // empty page.
                    if (g_job.position > BodyStart() && g_job.position != 0)
                        if (ErrCode e = PageFinish()) return e;
                }
                continue;
            }
            if (ErrCode e = PageBegin()) return e;
            // True at the first row of a sheet and whenever a page has just begun, so frame line
            // and border rows head each page.
            if (top || g_job.position == BodyStart()) {
                top = false;
                if (frame) {
                    if (ErrCode e = FrameLine(sheet - FileFirstSheet(file), r, *pass)) return e;
                    if (ErrCode e = LineDown()) return e;
                    if (ErrCode e = PageBegin()) return e;
                }
                RangeRecord borderRows;
                if (PrintSlotRangeIn(*b, file, kPsBorderRows, &borderRows)) {
                    for (int br = static_cast<int>(AddrRow(borderRows.start)); br <= static_cast<int>(AddrRow(borderRows.end)); ++br) {
                        if (frame)
                            if (ErrCode e = FrameNumber(br)) return e;
                        int lp = 0;
                        if (ErrCode e = RangeLine(sheet, br, r, *pass, &lp, frame, true)) return e;
                        // The border row may have filled the page; the new one has to begin before
                        // a frame number is written on it.
                        if (ErrCode e = PageBegin()) return e;
                    }
                }
            }
            if (frame)
                if (ErrCode e = FrameNumber(row)) return e;
            // Starts one before the strip, so a line that prints no column does not advance the
            // result.
            int lp = pass->firstColumn - 1;
            if (ErrCode e = RangeLine(sheet, row, r, *pass, &lp, frame, false)) return e;
            last = std::max(last, lp);
        }
    }
    pass->lastPrinted = last;
    return kErrOk;
}

// Checks all ranges before printing any. Then each round prints one strip of each unfinished
// range. With 12 columns of 9 in a line of 72, the first round prints columns 0 to 7 and the
// second 8 to 11.
ErrCode Ranges() {
    PrintSettings* b = PrintCurrent();
    FileId file = PrintOwnerFile();
    std::vector<RangeRecord> ranges;
    for (int slot = 0; slot <= kPsRangeLast; ++slot) {
        RangeRecord r;
        // The first slot without a range ends the list.
        if (!PrintSlotRangeIn(*b, file, slot, &r)) break;
        if (r.kind != kRangeKindPlain || FileOfSheet(static_cast<int>(AddrSheet(r.start))) != file) return kErrTextRangeKind;
        ranges.push_back(r);
    }
    std::vector<Pass> passes(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) passes[i].firstColumn = static_cast<int>(AddrColumn(ranges[i].start));
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < ranges.size(); ++i) {
            if (passes[i].firstColumn > static_cast<int>(AddrColumn(ranges[i].end))) continue;
            if (ErrCode e = RangePass(ranges[i], &passes[i])) return e;
            // Taking the larger value moves the start on by at least one column, so the rounds end
            // even if a strip consisted of control rows alone.
            passes[i].firstColumn = std::max(passes[i].lastPrinted, passes[i].firstColumn) + 1;
            if (passes[i].firstColumn <= static_cast<int>(AddrColumn(ranges[i].end))) more = true;
        }
        // The next strips start on a fresh page, unless the last line has just ended one.
        if (more && g_job.position != 0 && g_job.printedOnPage)
            if (ErrCode e = PageFinish()) return e;
    }
    return kErrOk;
}

}  // namespace

PrintOutVector& PrintOut() { return g_out; }

// Holds one observer at a time; null turns it off.
void TextDeviceWriteObserve(void (*observer)(uint8_t, int)) { g_observer = observer; }

// Records the choice without touching an open job, which keeps its destination until it is closed.
// A null name becomes an empty one, which PrintOutSelect refuses for a file.
void TextPrintChoose(int destination, const char* fileName) {
    g_job.chosen = destination;
    g_job.fileName = fileName ? fileName : "";
}

int TextPrintChosenDestination() { return g_job.chosen; }
bool TextPrintIsOpen() { return g_job.open; }
int TextPrintPage() { return g_job.page; }
int TextPrintLine() { return g_job.position; }

// Meant for results of zero or less. Zero and codes not listed here count as a general device
// error.
ErrCode GenericEscapeError(int code) {
    switch (code) {
    case -3: return kErrTextAborted;
    case -4: return kErrTextDiskFull;
    case -5: return kErrTextNoMemory;
    default: return kErrTextDevice;
    }
}

namespace {

// The fallback table file: a 16-bit length, then the 256 direct bytes, a
// 16-bit count and the entries (code, length, bytes); every length and
// count is held against the file and the table.
ErrCode FallbackLoad(const char* name, Fallback* out) {
    std::vector<uint8_t> bytes;
    if (CfgReadWhole(CfgHostPath(name), bytes) != kErrOk) {
        // The program's directory is tried when the name cannot be read as given.
        std::string inProgram = CfgJoin(CfgProgramDir(), name);
        if (CfgReadWhole(inProgram, bytes) != kErrOk) return kErrTextFallback;
    }
    if (bytes.size() < 2) return kErrTextFallback;
    size_t length = MemRd16(bytes.data());
    // 258 is the fixed part, 256 direct bytes and the count. A table with one entry of two bytes
    // has length 262 and makes a file of 264 bytes.
    if (length != bytes.size() - 2 || length < 258) return kErrTextFallback;
    const uint8_t* t = bytes.data() + 2;
    // Filled apart from the result, so a bad file leaves the caller's table as it was.
    Fallback f;
    std::memcpy(f.direct, t, 256);
    size_t count = MemRd16(t + 256);
    size_t at = 258;
    for (size_t i = 0; i < count; ++i) {
        if (at + 2 > length) return kErrTextFallback;
        size_t n = t[at + 1];
        if (at + 2 + n > length) return kErrTextFallback;
        f.entries.push_back({t[at], std::string(reinterpret_cast<const char*>(t + at + 2), n)});
        at += 2 + n;
    }
    // Bytes left over after the last entry mean that the count is wrong, so the file is refused.
    if (at != length) return kErrTextFallback;
    *out = std::move(f);
    return kErrOk;
}

}  // namespace

// Prepares the device for the chosen destination: fallback table, routines, text form and target.
// It opens nothing yet; open just stores the target, and start does the rest.
ErrCode PrintOutSelect() {
    char driver[10] = {};
    char table[14] = {};
    IniGetString("PRINTER", "driver", "", driver, sizeof driver);
    IniGetString("PRINTER", "fallbacktable", "", table, sizeof table);
    bool fileDriver = strcasecmp(driver, "FILE") == 0;
    // Resets what an earlier job loaded, so a table since removed from the settings has no effect.
    g_dev.fallback = BuiltInFallback();
    if (table[0] && !fileDriver)
        if (ErrCode e = FallbackLoad(table, &g_dev.fallback)) return e;
    g_out = PrintOutVector{};
    g_out.open = DevOpen;
    g_out.info = DevInfo;
    g_out.release = DevRelease;
    g_out.start = DevStart;
    g_out.verticalMove = DevVerticalMove;
    g_out.blanks = DevBlanks;
    g_out.textOut = DevTextOut;
    g_out.measure = DevMeasure;
    g_out.fit = DevFit;
    g_out.raw = DevRaw;
    g_out.endOfLine = DevEndOfLine;
    g_out.setAttribute = DevAttribute;
    g_out.pageEject = DevNothing;
    g_out.setFont = DevFont;
    g_out.waitForPaper = DevWait;
    g_out.end = DevEnd;
    g_out.setMode = DevNothing;
    g_dev.fileText = fileDriver || g_job.chosen != kTextToPrinter;
    std::string target;
    if (g_job.chosen == kTextToPrinter) {
        char setting[256] = {};
        if (PrinterSettingText(902, setting, sizeof setting) <= 0) return kErrTextNoDevice;
        // The target is the part after the first comma, without leading blanks: "X, LPT1" gives
        // "LPT1". A setting without a comma names no device.
        const char* comma = std::strchr(setting, ',');
        target = comma ? comma + 1 : "";
        while (!target.empty() && target[0] == ' ') target.erase(0, 1);
        if (target.empty()) return kErrTextNoDevice;
    } else {
        target = g_job.fileName;
        if (target.empty()) return kErrTextNoDevice;
    }
    return g_out.open(target.c_str());
}

// Relies on the job's destination being set already, because that decides whether the target is
// handled as a file name.
ErrCode GenericDeviceOpen() {
    std::string target = g_dev.target;
    if (g_job.destination != kTextToPrinter) {
        // The file must be one the program may create.
        std::string host = CfgHostPath(target.c_str());
        // Append mode creates a missing file but does not empty an existing one, so this test
        // destroys nothing if the job fails later.
        FILE* f = std::fopen(host.c_str(), "ab");
        if (!f) return kErrTextNoDevice;
        std::fclose(f);
        target = host;
    }
    // The target keeps its case: a Linux path or a queue name would not
    // survive upper-casing.
    g_dev.dc = CreateDC(kGenericDriver, kGenericDevice, target.c_str(), nullptr);
    if (!g_dev.dc) return kErrTextNoDevice;
    const char* name = FileGetPath(PrintOwnerFile());
    DOCINFO doc;
    doc.lpszDocName = name && *name ? name : "Tekst";
    int r = Escape(g_dev.dc, STARTDOC, static_cast<int>(std::strlen(doc.lpszDocName)), doc.lpszDocName, nullptr);
    if (r <= 0) {
        // The context is deleted and cleared, so that Flush and GenericDeviceEnd see that no
        // device is open.
        DeleteDC(g_dev.dc);
        g_dev.dc = 0;
        return GenericEscapeError(r);
    }
    g_dev.started = true;
    return kErrOk;
}

ErrCode GenericDeviceEnd() {
    if (!g_dev.dc) return kErrOk;
    int r = Escape(g_dev.dc, ENDDOC, 0, nullptr, nullptr);
    // Deleted whatever ENDDOC returned; the result is kept aside and reported afterwards.
    DeleteDC(g_dev.dc);
    g_dev.dc = 0;
    g_dev.started = false;
    return r <= 0 ? GenericEscapeError(r) : kErrOk;
}

// Tests the settings before a job is opened and writes nothing. The recalculation comes last, so
// it is not spent on a request that is going to be refused.
ErrCode TextPrintCheck() {
    PrintSettings* b = PrintCurrent();
    if (!b) return kErrMemFull;
    FileId file = PrintOwnerFile();
    if (b->flags[kPfWhat] == 0) return kErrTextNothing;
    if (b->words[kPwLeft] >= b->words[kPwRight]) return kErrTextMargins;
    if (b->flags[kPfFormatted]) {
        int lines = b->words[kPwTop] + b->words[kPwBottom];
        if (!b->flags[kPfKeepHeader]) {
            bool header = !b->texts[kPtHeader].empty() || PrintSlotRangeIn(*b, file, kPsHeaderCell, nullptr);
            bool footer = !b->texts[kPtFooter].empty() || PrintSlotRangeIn(*b, file, kPsFooterCell, nullptr);
            lines += (header ? 3 : 0) + (footer ? 3 : 0);
        }
        // At least one line must remain for the body. Margins of 2 and 2 with header and footer
        // use 10 lines, so a page of 10 is refused and one of 11 passes.
        if (lines >= b->pageLength) return kErrTextNoLines;
    }
    if (b->flags[kPfWhat] == 1 && !PrintSlotRangeIn(*b, file, 0, nullptr)) return kErrTextNothing;
    RecalcIfNeeded(false);
    return kErrOk;
}

// Opens the job if needed, otherwise just rereads the settings. The job stays open between print
// requests, so several ranges can follow each other on one page.
ErrCode TextPrintOpen() {
    if (!g_job.open) {
        if (ErrCode e = PrintOutSelect()) return e;
        // Must precede the start, because GenericDeviceOpen reads it.
        g_job.destination = g_job.chosen;
        // A file begins at its first line; the paper in a printer stays
        // where the last job left it.
        if (g_job.destination != kTextToPrinter) g_job.position = 0;
        if (ErrCode e = g_out.start()) {
            g_out.release();
            return e;
        }
        // From here on the job counts as open even if Start fails, and TextPrintClose has to end
        // it.
        g_job.open = true;
        IndicatorSetOrClear(true, kIndicatorTextJob);
        if (ErrCode e = Start()) return e;
        if (g_job.destination != kTextToPrinter) {
            PrintSettings* b = PrintCurrent();
            b->flags[kPfWait] = 0;
            if (g_job.destination == kTextToFile) g_job.flags[kPfLineFeed] = 0;
        }
        return kErrOk;
    }
    ErrCode e = Start();
    if (!e && g_job.destination == kTextToFile) g_job.flags[kPfLineFeed] = 0;
    return e;
}

// Prints when the settings select ranges; any other selection succeeds without output. The job is
// left open for further printing.
ErrCode TextPrintRun() {
    PrintSettings* b = PrintCurrent();
    if (!b || b->flags[kPfWhat] != 1) return kErrOk;
    if (ErrCode e = TextPrintOpen()) return e;
    return Ranges();
}

ErrCode TextPrintNotify() {
    uint16_t event = g_job.chosen == kTextToPrinter ? kEventPrintPrinter
                     : g_job.chosen == kTextToFile  ? kEventPrintFile
                                                    : kEventPrintEncoded;
    if (EventBeforeBit(event)) {
        uint16_t r = EventNotify(event, g_job.fileName.c_str());
        // A handler that answers 1 has taken over the printing, so this counts as success. Any
        // other non-zero answer is returned as the error, and in neither case is the after-event
        // sent.
        if (r == 1) return kErrOk;
        if (r) return r;
    }
    ErrCode result = TextPrintRun();
    // The handler sees the result and its answer replaces it.
    if (EventAfterBit(event)) result = EventNotifyPost(event, result, g_job.fileName.c_str());
    return result;
}

// The page number goes back to 1 even when no job is open, while the line position is kept. The
// open mark is cleared before the device is ended, so an error there still leaves the job closed.
ErrCode TextPrintClose() {
    g_job.page = 1;
    if (!g_job.open) return kErrOk;
    g_job.open = false;
    ErrCode e = g_out.end ? g_out.end() : kErrOk;
    if (g_out.release) g_out.release();
    IndicatorSetOrClear(false, kIndicatorTextJob);
    return e;
}

ErrCode TextPrintAlign() {
    // The old value is recorded before the change. Having no recording in progress is no obstacle,
    // but any other failure stops the request.
    if (ErrCode e = UndoRecordGlobal(&g_job.align, sizeof g_job.align); e && e != kErrUndoNotRecording) return e;
    g_job.align = true;
    return kErrOk;
}

ErrCode TextPrintDestinationSet() {
    // The open job already goes to the chosen destination, so it is left open.
    if (g_job.open && g_job.chosen == g_job.destination) return 2;
    return TextPrintClose();
}

void TextPrintDestinationCheckRequest() { g_job.destinationCheck = true; }

// A request is answered once. An open job is closed if its destination is no longer the chosen
// one; otherwise nothing happens.
ErrCode TextPrintDestinationCheck() {
    if (!g_job.destinationCheck) return kErrOk;
    g_job.destinationCheck = false;
    if (g_job.open && g_job.chosen != g_job.destination) {
        ErrCode e = TextPrintClose();
        return e ? e : 2;
    }
    return kErrOk;
}

// Needs an open job, since the settings are used without a test and the units come from Start.
// PageBegin puts the header on before the line is counted.
ErrCode TextLineAdvance() {
    PrintSettings* b = PrintCurrent();
    if (ErrCode e = SetupSend(b->texts[kPtSetup])) return e;
    if (ErrCode e = PageBegin()) return e;
    return LineDown();
}

// The line comes first so that a page not yet begun is started and then run to its end. If that
// one line fills the page, PageFinish finds position 0 and adds nothing.
ErrCode TextPageAdvance() {
    if (ErrCode e = TextLineAdvance()) return e;
    return PageFinish();
}

ErrCode TextAdvanceCommand(int choice) {
    if (ErrCode e = TextPrintOpen()) return e;
    return choice == 1 ? TextLineAdvance() : TextPageAdvance();
}

void TextPrintHostServicesInstall() {
    // 156: the next start begins a new page numbered 1.
    HostServiceInstall(156, [](const uint16_t*) -> uint32_t { return TextPrintAlign(); }, 0);
    // The settings are those of the file the add-in works in.
    HostServiceInstall(157, [](const uint16_t*) -> uint32_t {
        if (ErrCode e = PrintSelectFile(FileCurrent() < 0 ? 0 : FileCurrent())) return e;
        return TextPrintCheck();
    }, 0);
    HostServiceInstall(158, [](const uint16_t*) -> uint32_t {
        if (ErrCode e = PrintSelectFile(FileCurrent() < 0 ? 0 : FileCurrent())) return e;
        return TextPrintNotify();
    }, 0);
    // Leaves a request behind and always answers 0; the job is closed later, when
    // TextPrintDestinationCheck is called.
    HostServiceInstall(159, [](const uint16_t*) -> uint32_t {
        TextPrintDestinationCheckRequest();
        return 0;
    }, 0);
    HostServiceInstall(169, [](const uint16_t*) -> uint32_t { return TextPrintClose(); }, 0);
}
