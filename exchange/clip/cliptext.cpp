/*
 * Turns a cell range into separated text and cuts such text back into fields, for the clipboard or
 * by way of a file. Going out, each cell is rendered through the value stack, has its separators
 * blanked, is converted if it holds non-ASCII bytes, and is joined to one string. Coming in, the
 * text is cut at tabs, line ends and form feeds, and the paste code enters the fields. Apart from
 * this, a range can be hashed to tell whether it has changed. The transfer path and one cached
 * setting are kept between calls.
 */
#include "exchange/clip/cliptext.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/cellref.h"
#include "calc/engine/valstack.h"
#include "core/app/config.h"
#include "core/text/tmbcs.h"
#include "exchange/clip/paste.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/numbers/numfmt.h"
#include "model/views/collayout.h"
#include "platform/kernel/system.h"

namespace {

std::string g_transferFile;
int g_stripLeadingBlanks = -1;   // not read yet

// A cell's text as the cell shows it, in the program's character set:
// labels without their prefix, numbers and formula results in the cell's
// number format, nothing for a hidden one.
// Appends a cell's text as the cell shows it, in the program's character
// set: labels without their prefix, numbers and formula results in the
// cell's number format, nothing for a hidden one. The layout record is the
// caller's, so that its buffer is not cleared for every cell.
void CellTextAppend(CellAddr a, NumCellLayout* layout, std::string* out) {
    CellRef ref = CellRefGet(a);
    if (CellRefIsEmpty(ref)) return;
    AttrWord word = 0;
    int currency = 0;
    CellAttrResolve(a, &word, &currency);
    // Tested before the cell's type, so that a label with this format yields nothing either.
    if ((word & kAttrFormatMask) == kFmtHidden) return;
    uint8_t* data = nullptr;
    uint8_t type = CellRefTypeData(ref, &data);
    if (type == kCellTypeLabel || type == kCellTypeLabelAlt) {
        // The first data byte is the prefix; the text after it runs to its terminating zero. A
        // label keeps its outer blanks, unlike a number below.
        out->append(reinterpret_cast<const char*>(data + 1));
        return;
    }
    // Entries up to this depth belong to the caller. The loop at the end drops whatever is left
    // above it, so the stack comes back level.
    int depth = ValDepth();
    ValPushCellAt(a);
    if (ValDepth() > depth && (ValTopTag() & (kTagErr | kTagNa)) == 0) {
        // Wide enough that no number turns into asterisks.
        layout->word = word;
        layout->currency = currency;
        layout->width = kNumTextMax / 4;
        layout->start = layout->length = 0;
        ValueToCellLayout(layout);
        // start and length mark the number inside the layout's buffer; blanks at either end are
        // then trimmed off.
        const char* p = layout->text + layout->start;
        const char* end = p + layout->length;
        while (p < end && *p == ' ') ++p;
        while (end > p && end[-1] == ' ') --end;
        out->append(p, end);
    } else if (ValDepth() > depth) {
        // Errors and NA come this way, without the cell's number format.
        char buffer[kNumTextMax + 1];
        buffer[0] = 0;
        ValueToGeneralText(buffer);
        out->append(buffer);
    }
    while (ValDepth() > depth) ValDrop();
}

// The Windows character set of a text, and back. The conversions take at
// most 64 KB at a time, far more than a cell holds.
bool Ascii(const std::string& text) {
    for (char c : text) {
        // Plain char may be signed: without the cast a byte such as 0xE9 would be negative and
        // pass for ASCII.
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string ToWindows(const std::string& text) {
    if (text.empty() || Ascii(text)) return text;
    std::string out(text.size() * 2 + 1, '\0');
    // The size argument has 16 bits, so it is capped before the cast: 70001 would otherwise wrap
    // to 4465. The buffer starts out as zeros, and strlen then finds where the converted text
    // ends.
    TmbcsToHost(text.c_str(), out.data(), static_cast<uint16_t>(out.size() < 0xFFFF ? out.size() : 0xFFFF));
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string FromWindows(const std::string& text) {
    if (text.empty() || Ascii(text)) return text;
    // Three bytes are allowed for each input byte, plus the terminator: a field of 512 bytes gets
    // a buffer of 1537.
    std::string out(text.size() * 3 + 1, '\0');
    TmbcsFromHost(text.c_str(), out.data(), static_cast<uint16_t>(out.size() < 0xFFFF ? out.size() : 0xFFFF));
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The old hash is shifted into the new one, so the order in which values are mixed matters as well
// as the values.
void Mix(uint64_t* h, uint64_t v) {
    *h ^= v + 0x9E3779B97F4A7C15ull + (*h << 6) + (*h >> 2);
}

// The bytes are hashed on their own first and enter *h as a single value.
void MixBytes(uint64_t* h, const uint8_t* p, size_t n) {
    uint64_t x = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) x = (x ^ p[i]) * 1099511628211ull;
    Mix(h, x);
}

}  // namespace

// Ranges over several sheets, or bounded both ways, come back unchanged. A whole column A on a
// sheet whose used area ends in row 20 becomes A1 to A20. Whole rows 30 to 40 on the same sheet
// would end at row 20, before their start, so the end is raised to row 30. With no used area, only
// the start cell is left.
RangeRecord ClipCopyRangeTrim(const RangeRecord& r) {
    if (AddrSheet(r.start) != AddrSheet(r.end)) return r;
    bool allRows = AddrRow(r.start) == 0 && AddrRow(r.end) == kMaxRow;
    bool allColumns = AddrColumn(r.start) == 0 && AddrColumn(r.end) == kMaxColumn;
    if (!allRows && !allColumns) return r;
    CellAddr limit = ActiveAreaEnd(r.start, 0, true);
    if (limit == kAddrNone) return RangeMake(r.start, r.start);
    int row = AddrRow(r.end) < AddrRow(limit) ? AddrRow(r.end) : AddrRow(limit);
    int column = AddrColumn(r.end) < AddrColumn(limit) ? AddrColumn(r.end) : AddrColumn(limit);
    if (row < AddrRow(r.start)) row = AddrRow(r.start);
    if (column < AddrColumn(r.start)) column = AddrColumn(r.start);
    return RangeMake(r.start, AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), AddrSheet(r.start)));
}

ErrCode ClipRangeText(const RangeRecord& r, std::string* out) {
    out->clear();
    // About what a short number takes, so that the text is not copied over
    // and over as it grows.
    size_t cells = static_cast<size_t>(AddrRow(r.end) - AddrRow(r.start) + 1) *
                   static_cast<size_t>(AddrColumn(r.end) - AddrColumn(r.start) + 1) *
                   static_cast<size_t>(AddrSheet(r.end) - AddrSheet(r.start) + 1);
    // Eight bytes are reserved for each cell, up to 64 MB: 10,000 cells reserve 80,000 bytes. The
    // count is compared with the cap divided by 8, so the product is formed only when it is small.
    constexpr size_t kReserveMax = size_t{64} << 20;
    out->reserve(cells < kReserveMax / 8 ? cells * 8 : kReserveMax);
    NumCellLayout layout;
    std::string cell;
    for (int sheet = AddrSheet(r.start); sheet <= AddrSheet(r.end); ++sheet) {
        if (sheet != AddrSheet(r.start)) out->append("\f\r\n");
        // Hidden columns after the first are left out, as the user sees them.
        ColumnLayout columns;
        // If the layout cannot be had, every column is written.
        bool widths = ColumnLayoutOf(0, sheet, &columns) && columns.widths != nullptr;
        for (int row = AddrRow(r.start); row <= AddrRow(r.end); ++row) {
            for (int column = AddrColumn(r.start); column <= AddrColumn(r.end); ++column) {
                // The first column stays even when hidden: the tab goes in front of each later
                // cell, so a line without its first cell would begin with a stray tab.
                if (column != AddrColumn(r.start) && widths && columns.widths[column] == 0) continue;
                if (column != AddrColumn(r.start)) out->push_back('\t');
                // A separator inside a cell's text would shift the
                // receiver's rows and columns: it goes as a blank.
                cell.clear();
                CellTextAppend(
                    AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet)),
                    &layout, &cell);
                // One pass both blanks the separators and looks for non-ASCII bytes, so a plain
                // cell is appended without a converted copy.
                bool ascii = true;
                for (char& c : cell) {
                    if (c == '\t' || c == '\r' || c == '\n' || c == '\f') c = ' ';
                    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
                }
                if (ascii) out->append(cell);
                else out->append(ToWindows(cell));
            }
            out->append("\r\n");
        }
    }
    // The size is judged only after the whole text is built, and *out keeps the text on failure,
    // so callers must go by the code.
    return out->size() < 0xFFFFFF ? kErrOk : kErrMemFull;
}

// There is at least one sheet in the result, even for empty text; that sheet then has no rows,
// which is how ClipPasteText recognizes an empty clipboard.
void ClipTextSplit(const std::string& text, ClipTextGrid* sheets) {
    sheets->assign(1, {});
    std::vector<std::string> row;
    std::string field;
    bool open = false;   // a row has begun
    auto endField = [&] {
        // A field is at most what a cell holds.
        if (field.size() > kClipFieldMax) field.resize(kClipFieldMax);
        row.push_back(FromWindows(field));
        field.clear();
    };
    auto endRow = [&] {
        endField();
        sheets->back().push_back(std::move(row));
        row.clear();
        open = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\t') {
            endField();
            // Set after a tab too, so that "a" and a tab at the end of the text still give two
            // fields, the second empty.
            open = true;
        } else if (c == '\r' || c == '\n') {
            // A CR LF or LF CR pair ends one row.
            char pair = c == '\r' ? '\n' : '\r';
            // Only two different characters pair up: LF LF ends two rows, the second of them
            // empty.
            if (i + 1 < text.size() && text[i + 1] == pair) ++i;
            endRow();
        } else if (c == '\f') {
            // After a line end no row is open, so the form feed adds no empty row to the sheet it
            // closes.
            if (open) endRow();
            // This CR LF belongs to the sheet separator; left in place, it would read as an empty
            // first row of the next sheet.
            if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') i += 2;
            // A form feed at the very end opens no further sheet.
            if (i + 1 < text.size()) sheets->push_back({});
        } else {
            field.push_back(c);
            open = true;
        }
    }
    // Only a last row without a line end is still open here; text that ends in CR LF gets no extra
    // row.
    if (open) endRow();
}

// Splits the whole text again to measure it. Rows of 3 and 5 fields give 5 columns; ClipPasteText
// treats the fields a shorter row lacks as empty.
void ClipTextExtent(const std::string& text, int* rows, int* columns, int* sheetCount) {
    ClipTextGrid sheets;
    ClipTextSplit(text, &sheets);
    *rows = 1;
    *columns = 1;
    *sheetCount = static_cast<int>(sheets.size());
    for (const auto& sheet : sheets) {
        if (static_cast<int>(sheet.size()) > *rows) *rows = static_cast<int>(sheet.size());
        for (const auto& row : sheet) {
            if (static_cast<int>(row.size()) > *columns) *columns = static_cast<int>(row.size());
        }
    }
}

uint64_t ClipRangeFingerprint(const RangeRecord& r) {
    // The walk takes a plain callback and a void pointer, so the running hash and the start
    // address travel in this struct.
    struct Ctx {
        uint64_t hash;
        CellAddr start;
    } ctx{0xC0FFEEull, r.start};
    RangeForEachStored(r.start, r.end, kFilterStored,
                       [](void* p, CellAddr a, CellRef ref) {
                           auto* c = static_cast<Ctx*>(p);
                           // The offset from the start is mixed in, not the address, so a cell
                           // counts by its place within the range.
                           Mix(&c->hash, a - c->start);
                           uint8_t* data = nullptr;
                           uint8_t type = CellRefTypeData(ref, &data);
                           Mix(&c->hash, type);
                           if (type == kCellTypeFormula) {
                               size_t n = 0;
                               if (const uint8_t* code = FormulaCodeAt(a, &n)) MixBytes(&c->hash, code, n);
                           } else if (type == kCellTypeImmediate || data == nullptr) {
                               // With no data bytes to read, the reference word itself stands for
                               // the content.
                               Mix(&c->hash, ref);
                           } else {
                               MixBytes(&c->hash, data, CellDataSize(type, data));
                           }
                           return 0;
                       },
                       &ctx);
    // The walk above visits stored cells only. Attribute words are read for every position, so a
    // format change on an empty cell alters the result too.
    int width = AddrColumn(r.end) - AddrColumn(r.start) + 1;
    std::vector<AttrWord> words(static_cast<size_t>(width));
    for (int sheet = AddrSheet(r.start); sheet <= AddrSheet(r.end); ++sheet) {
        for (int row = AddrRow(r.start); row <= AddrRow(r.end); ++row) {
            CellAttrWordsGet(AddrMake(AddrColumn(r.start), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet)),
                             width, words.data(), 0);
            MixBytes(&ctx.hash, reinterpret_cast<const uint8_t*>(words.data()), words.size() * sizeof(AttrWord));
        }
    }
    return ctx.hash;
}

bool ClipStripLeadingBlanks() {
    // Any nonzero setting is stored as 1, so that even -1 in the file cannot be mistaken for "not
    // read yet". A changed setting is seen only after the reset.
    if (g_stripLeadingBlanks < 0) g_stripLeadingBlanks = IniGetInt("Clipboard", "StripLeadingBlanks", 0) != 0 ? 1 : 0;
    return g_stripLeadingBlanks != 0;
}
void ClipStripLeadingBlanksReset() { g_stripLeadingBlanks = -1; }

// Null is turned into an empty path first, since a std::string must not be assigned from a null
// pointer.
void ClipTransferFileSet(const char* dosPath) { g_transferFile = dosPath != nullptr ? dosPath : ""; }
std::string ClipTransferFileName() { return g_transferFile; }

ErrCode ClipRangeToFile(const RangeRecord& r, const std::string& dosPath) {
    std::string host;
    if (!KrnPathToHost(dosPath.c_str(), nullptr, &host)) return kErrFileBadPath;
    std::string text;
    if (ErrCode e = ClipRangeText(r, &text)) return e;
    // Opened only once the text is complete, because opening empties the file: a range that fails
    // to convert leaves the old contents alone. Binary mode keeps the CR LF pairs as they were
    // built.
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    if (!out) return kErrFileBadPath;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return out ? kErrOk : kErrFileBadPath;
}

ErrCode ClipFileToRange(const std::string& dosPath, const RangeRecord& target, uint16_t parts, bool selectionGiven) {
    std::string host;
    if (!KrnPathToHost(dosPath.c_str(), nullptr, &host)) return kErrFileBadPath;
    std::ifstream in(host, std::ios::binary);
    if (!in) return kErrFileBadPath;
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // gives empty text, which ClipPasteText answers with kErrClipEmpty.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ClipPasteText(text, target, parts, selectionGiven);
}
