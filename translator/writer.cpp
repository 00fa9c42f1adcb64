// The workbook writer: the current file of the host as a version-4 file of
// the other vendor's format, one sheet (sheet mode) or a bundle of every
// sheet (workbook mode). The records go out in the order the format's
// readers expect; the INDEX, each block's ROW records and each bundle
// header are written first with room for what is only known later and
// patched once, so the file is written front to back in one pass.
//
// Cells are visited row by row through the host, in blocks of 32 rows, and
// each cell record names its cell format (XF) by the number the collection
// pass gave it. A formula the foreign form cannot hold goes out as a label
// with its text and value, and the log says so; so does a label cut to 255
// characters.
#include <cstdio>
#include <cstring>

#include "platform/kernel/memory.h"
#include "translator/wstate.h"

namespace xl {

namespace {

// Record numbers of version 4.
enum : uint16_t {
    kBof = 0x0409, kEof = 0x000A, kIndex = 0x020B, kCodepage = 0x0042, kCalcCount = 0x000C,
    kCalcMode = 0x000D, kDelta = 0x0010, kIteration = 0x0011, kProtect = 0x0012, kPrintHeaders = 0x002A,
    kPrintGrid = 0x002B, kGridSet = 0x0082, kDefaultRowHeight = 0x0225, kRowBreaks = 0x001B,
    kColumnBreaks = 0x001A, kHeader = 0x0014, kFooter = 0x0015, kHCenter = 0x0083, kVCenter = 0x0084,
    // Margins adds 0 to 3 to kLeftMargin, so the four margin records go out as 0x0026 to 0x0029
    // and the other three have no names here.
    kLeftMargin = 0x0026, kSetup = 0x00A1, kDefColWidth = 0x0055, kColInfo = 0x007D,
    kDimensions = 0x0200, kRow = 0x0208, kBlank = 0x0201, kNumber = 0x0203, kLabel = 0x0204,
    kBoolErr = 0x0205, kFormula = 0x0406, kString = 0x0207, kWindow1 = 0x003D, kWindow2 = 0x023E,
    kScl = 0x00A0, kSelection = 0x001D, kGcw = 0x00AB, kStandardWidth = 0x0099, kWriteAccess = 0x005C,
    kBoundSheet = 0x0085, kBundlesOffset = 0x008E, kBundleHeader = 0x008F, kWorkspace = 0x0038,
};

// IndexReserve divides by this to count the INDEX slots and CellBlocks steps by it to fill them;
// the two must agree or the slots no longer match the blocks.
constexpr uint16_t kRowsPerBlock = 32;
// Counted in converted bytes. It bounds both a LABEL's text and the STRING record behind a formula
// with a text result.
constexpr uint32_t kLabelMax = 255;
constexpr uint16_t kTextLabelCut = 3122;
constexpr uint16_t kTextFormulaValue = 3137;
constexpr uint16_t kTextFormulaLogged = 3089;
constexpr uint8_t kErrorValue = 15;    // #VALUE!
constexpr uint8_t kErrorNa = 42;       // #N/A

// Property codes and categories of the host's format properties.
constexpr uint16_t kCatText = 0x2800, kCatMargin = 0x4800, kCatFlag = 0x6800, kCatPage = 0x5808,
                   kCatZoom = 0x5800, kCatColour = 0x580B;

}  // namespace

// One state is shared by the collection pass, the registries and the record steps.
// XlatorWriteWorkbook assigns a fresh value to it in place, so references taken from here stay
// valid, but two writes cannot run side by side.
WriteState& W() {
    static WriteState w;
    return w;
}

// ---- host helpers --------------------------------------------------------------

bool CellGet(uint16_t column, uint16_t row, WCell* cell) {
    // The host fills a 24-byte record in the shared data area and returns the cell's kind. Column
    // comes before row here, while Cell, Label and CellHead take the row first.
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNumber;
    uint32_t kind = Host(880, {W().abs, column, row, Lo(far), Hi(far)});
    const uint8_t* b = d + kDataNumber;
    Body body{b, 24};
    cell->kind = static_cast<uint16_t>(kind);
    cell->word = body.U32(2);
    cell->prefix = body.U8(6);
    cell->flags = body.U8(7);
    cell->value = body.F64(8);
    cell->result = body.U8(16);
    cell->text.clear();
    // The text is copied out of host memory at once, so it does not depend on later host calls. A
    // null pointer leaves the text empty.
    if (const auto* t = static_cast<const char*>(FarPtr(body.U32(20)))) cell->text = t;
    return true;
}

// Converts through two areas of the shared data segment, kDataNote and kDataText, and overwrites
// both. Anything a caller still needs from there must be copied out first. Input longer than
// kDataTextBytes - 1 is cut.
std::string ToWindows(const std::string& internal) {
    uint8_t* d = DataBytes();
    size_t n = internal.size() > kDataTextBytes - 1 ? kDataTextBytes - 1 : internal.size();
    std::memcpy(d + kDataNote, internal.data(), n);
    d[kDataNote + n] = 0;
    AddinFar from = DataFar() + kDataNote;
    AddinFar into = DataFar() + kDataText;
    d[kDataText] = 0;
    // A return of 0 means no conversion took place; the text then goes out with its original bytes
    // rather than being lost.
    if (Host(378, {Lo(from), Hi(from), Lo(into), Hi(into), kDataTextBytes}) == 0) return internal.substr(0, n);
    return std::string(reinterpret_cast<const char*>(d + kDataText), strnlen(reinterpret_cast<const char*>(d + kDataText), kDataTextBytes));
}

namespace {

// The key carries the property code in its high word and the category in its low word, and the
// host answers 0 for success. The area is cleared first so that a value shorter than 64 bytes is
// followed by zeros. `out64` must have room for 64 bytes, which are copied even on failure.
bool PropertyRaw(uint16_t code, uint16_t category, uint8_t* out64) {
    uint8_t* d = DataBytes();
    std::memset(d + kDataText, 0, 64);
    uint32_t key = (static_cast<uint32_t>(code) << 16) | category;
    AddinFar far = DataFar() + kDataText;
    bool ok = Host(626, {Lo(key), Hi(key), Lo(far), Hi(far), 0}) == 0;
    std::memcpy(out64, d + kDataText, 64);
    return ok;
}

}  // namespace

// A failed read gives 0, the same as a stored 0. Callers that cannot use 0 put their own default
// in its place: Setup starts at page 1 and Scl takes a zoom of 100.
uint16_t PropertyWordGet(uint16_t code, uint16_t category) {
    uint8_t out[64];
    if (!PropertyRaw(code, category, out)) return 0;
    return static_cast<uint16_t>(out[0] | (out[1] << 8));
}

// The last byte is forced to zero, so the text ends inside the buffer and holds at most 63
// characters.
std::string PropertyTextGet(uint16_t code, uint16_t category) {
    uint8_t out[64];
    if (!PropertyRaw(code, category, out)) return std::string();
    out[63] = 0;
    return reinterpret_cast<const char*>(out);
}

// The host returns the length. The buffer is given as 17 bytes, so a larger answer is held to 16
// characters and the terminator.
std::string SheetNameInternal(uint16_t sheetFromFirst) {
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataName;
    d[kDataName] = 0;
    uint32_t n = Host(683, {static_cast<uint16_t>(W().firstSheet + sheetFromFirst), Lo(far), Hi(far), 17});
    if (n > 16) n = 16;
    return std::string(reinterpret_cast<const char*>(d + kDataName), n);
}

// The cut is repeated after the conversion because the converted name may have a different length.
std::string SheetName(uint16_t sheetFromFirst) {
    std::string name = ToWindows(SheetNameInternal(sheetFromFirst));
    return name.size() > 16 ? name.substr(0, 16) : name;
}

namespace {

// ---- one sheet --------------------------------------------------------------------

struct SheetIndex {
    uint32_t at = 0;                  // stream position of the INDEX record
    std::vector<uint32_t> blocks;     // relative to the sheet's BOF
};

Err PutU16(uint16_t number, uint16_t v) {
    BodyOut b;
    b.U16(v);
    return Put(number, b);
}

Err PutF64(uint16_t number, double v) {
    BodyOut b;
    b.F64(v);
    return Put(number, b);
}

// Positions in the INDEX count from the sheet's own BOF, so they do not change with the sheet's
// place in a bundle. Valid once SheetWrite has set `base`.
uint32_t Relative() { return BiffWriterTell() - W().base; }

// Needs `abs` to be set. WorkbookWrite also calls this before each sheet's window records, and
// SheetWrite calls it again, because the fields are overwritten sheet by sheet.
void SheetSettingsFetch() {
    WriteState& w = W();
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNumber;
    Host(1179, {w.abs, Lo(far), Hi(far)});
    Body b{d + kDataNumber, 8};
    w.defaultWord = b.U32(0);
    // A host value of 0 for the default prefix is replaced by the apostrophe.
    w.defaultPrefix = b.U8(4) ? b.U8(4) : '\'';
    w.textSetting = b.U8(5) != 0;
    // The layout and the view: 520 bytes, given in the log's buffer.
    far = DataFar() + kDataNote;
    Host(924, {w.abs, Lo(far), Hi(far)});
    const uint8_t* v = d + kDataNote;
    // Byte 0 is the default width, bytes 1 to 256 the column widths, 257 to 512 the widths kept
    // for hidden columns. The pointer's row (word at 513) and column (byte at 515) follow, then
    // the top row (word at 516) and the left column (byte at 518).
    w.defaultWidth = v[0];
    std::memcpy(w.widths, v + 1, 256);
    std::memcpy(w.hiddenWidths, v + 257, 256);
    Body vb{v, 520};
    w.pointerRow = vb.U16(513);
    w.pointerColumn = vb.U8(515);
    w.topRow = vb.U16(516);
    w.leftColumn = vb.U8(518);
    Host(364, {w.abs});
    // An extract's file opens at its first cell.
    if (w.extract) w.pointerRow = w.topRow = 0, w.pointerColumn = w.leftColumn = 0;
}

// The host gives inclusive last cells; the ends are stored one past them, so loops run while row <
// endRow. For a used range A1:F10 and an extract B3:D5 the result is columns 1 to 4 and rows 2 to
// 5, ends excluded.
void UsedRange() {
    WriteState& w = W();
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNumber;
    uint32_t empty = Host(1177, {w.abs, Lo(far), Hi(far)});
    Body b{d + kDataNumber, 8};
    w.firstColumn = b.U16(0);
    w.firstRow = b.U16(2);
    w.endColumn = static_cast<uint16_t>(b.U16(4) + 1);
    w.endRow = static_cast<uint16_t>(b.U16(6) + 1);
    w.empty = empty != 0;
    if (!w.empty && w.extract) {
        // The part of the used range inside the extract's rectangle.
        if (w.firstColumn < w.originColumn) w.firstColumn = w.originColumn;
        if (w.firstRow < w.originRow) w.firstRow = w.originRow;
        if (w.endColumn > w.lastColumn + 1u) w.endColumn = static_cast<uint16_t>(w.lastColumn + 1);
        if (w.endRow > w.lastRow + 1u) w.endRow = static_cast<uint16_t>(w.lastRow + 1);
        // Clipping to a rectangle that misses the used range leaves a start at or past its end:
        // used A1:B2 with an extract of D1 gives firstColumn 3 and endColumn 2.
        w.empty = w.firstColumn >= w.endColumn || w.firstRow >= w.endRow;
    }
    // Zeroed bounds make loops over rows or columns run no times, even where `empty` is not
    // tested.
    if (w.empty) w.firstColumn = w.firstRow = w.endColumn = w.endRow = 0;
}

// A column and a row of the program as the file numbers them: an
// extract's first cell is the file's A1.
uint16_t FileColumn(uint16_t column) { return static_cast<uint16_t>(column - W().originColumn); }
uint16_t FileRow(uint16_t row) { return static_cast<uint16_t>(row - W().originRow); }
// lastColumn is inclusive, unlike endColumn of the used range.
bool InArea(uint16_t column) { return column >= W().originColumn && column <= W().lastColumn; }

// The next stored column of a row from `column`; 0xFFFF when none.
uint16_t NextStored(uint16_t row, uint16_t column) {
    // The host takes an inclusive last column, hence endColumn - 1. The test before it lets
    // callers ask with c + 1 after the last column without handing the host a reversed range.
    WriteState& w = W();
    if (column >= w.endColumn) return 0xFFFF;
    return static_cast<uint16_t>(Host(1176, {w.abs, row, column, static_cast<uint16_t>(w.endColumn - 1)}));
}

// The attribute words of a row's 256 cells; false when the host has none.
bool RowWords(uint16_t row, uint32_t* words) {
    // The words are copied out of the shared area because ToWindows overwrites kDataNote, and
    // CellBlocks converts labels while it still uses a row's words.
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNote;
    if (Host(423, {W().abs, row, Lo(far), Hi(far)}) != 0) return false;
    Body b{d + kDataNote, 1024};
    for (int c = 0; c < 256; ++c) words[c] = b.U32(4 * c);
    return true;
}

// Calls visit(column, row, cell) for stored cells, row by row from left to right. One WCell is
// reused for the whole walk, so a visitor must copy what it wants to keep.
template <typename F>
void ForEachStored(F visit) {
    WriteState& w = W();
    if (w.empty) return;
    WCell cell;
    for (uint16_t r = w.firstRow; r < w.endRow; ++r) {
        for (uint16_t c = NextStored(r, w.firstColumn); c != 0xFFFF; c = NextStored(r, static_cast<uint16_t>(c + 1))) {
            CellGet(c, r, &cell);
            visit(c, r, cell);
        }
    }
}

Err Collect() {
    // The font, name and XF records stand before the cells in the stream, so formats and formula
    // references must be registered in a pass of their own. Whatever Cell and CellBlocks later
    // look up through CellXf and WordXf has to be collected here first.
    WriteState& w = W();
    w.collecting = true;
    FormatsBegin();
    NamesBegin();
    // Every column's own format, inside the used range or not, so that each
    // column names a cell format: 8191 is a row no sheet fills, so its
    // words are the columns' own.
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNote;
    uint32_t columns[256] = {};
    if (Host(423, {w.abs, kHostRows - 1, Lo(far), Hi(far)}) == 0) {
        Body b{d + kDataNote, 1024};
        for (int c = 0; c < 256; ++c) columns[c] = b.U32(4 * c);
    } else {
        // Without an answer from the host the columns share the word 0xFF, so each still has a
        // format to collect and look up below.
        for (uint32_t& c : columns) c = 0xFF;
    }
    WCell column;
    for (int c = 0; c < 256; ++c) {
        w.columnWords[c] = columns[c];
        column.word = columns[c];
        FormatsCollect(column);
    }
    // Empty cells with a format of their own.
    w.formattedRows.assign(kHostRows, false);
    if (!w.empty) {
        uint32_t words[256];
        for (uint16_t r = w.firstRow; r < w.endRow; ++r) {
            if (!RowWords(r, words)) continue;
            for (uint16_t c = w.firstColumn; c < w.endColumn; ++c) {
                // A cell that matches its column is covered by the column's format. CellBlocks
                // makes the same comparison before it writes a BLANK; the two tests must stay
                // alike, or it would look up a word that was not collected.
                if (words[c] == w.columnWords[c]) continue;
                w.formattedRows[r] = true;
                column.word = words[c];
                FormatsCollect(column);
            }
        }
    }
    Err e = kOk;
    ForEachStored([&](uint16_t c, uint16_t r, const WCell& cell) {
        FormatsCollect(cell);
        // With `values` set, formulas go out as plain values and their references are not
        // registered. The walk cannot be stopped from the visitor, so the first error is kept,
        // later formulas are passed over and the error is returned after the loop.
        if (cell.kind == 3 && !w.values && !e) e = CellFormulaCollect(w.sheet, c, r);
    });
    if (e) return e;
    FormatsEnd();
    // Looked up after FormatsEnd has closed the collection. ColInfos writes these numbers, and
    // Cell compares with them to leave out needless BLANK records.
    for (int c = 0; c < 256; ++c) w.columnXf[c] = WordXf(columns[c]);
    w.collecting = false;
    return kOk;
}

// The saving user's name, padded with blanks to 31 characters.
Err WriteAccess() {
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataName;
    d[kDataName] = 0;
    Host(625, {18, 0x2000, Lo(far), Hi(far), 32});
    d[kDataName + 31] = 0;
    std::string user = ToWindows(reinterpret_cast<const char*>(d + kDataName));
    // Pads a short name and cuts a long one, so the body is 32 bytes in each case: the length byte
    // and 31 characters.
    user.resize(31, ' ');
    BodyOut b;
    b.Text8(user);
    return Put(kWriteAccess, b);
}

// The type is 0x0010 for a worksheet and 0x0100 for the workbook that bundles them.
Err Bof(uint16_t type) {
    BodyOut b;
    b.U16(0x0400);
    b.U16(type);
    b.U16(0);
    return Put(kBof, b);
}

// Writes the INDEX with zeros for positions not known yet, one slot for each started block of 32
// rows: 32 rows give 31 / 32 + 1 = 1 slot, 33 rows give 32 / 32 + 1 = 2. The number of slots fixes
// the record's length, which cannot change afterwards.
Err IndexReserve(SheetIndex* index) {
    WriteState& w = W();
    index->at = BiffWriterTell();
    size_t slots = w.empty || w.endRow <= w.firstRow ? 0 : (w.endRow - w.firstRow - 1) / kRowsPerBlock + 1;
    index->blocks.assign(slots, 0);
    BodyOut b;
    b.U32(0);
    b.U16(w.empty ? 0 : FileRow(w.firstRow));
    b.U16(w.empty ? 0 : FileRow(w.endRow));
    b.U32(0);
    for (size_t i = 0; i < slots; ++i) b.U32(0);
    return Put(kIndex, b);
}

// Rebuilds the whole body with the same fields and slot count as IndexReserve, so the patch covers
// exactly the reserved bytes. The 4 skips the record header. Must run after CellBlocks has filled
// the slots and the name and XF positions are set.
Err IndexPatch(const SheetIndex& index) {
    WriteState& w = W();
    BodyOut b;
    b.U32(w.firstNamePos);
    b.U16(w.empty ? 0 : FileRow(w.firstRow));
    b.U16(w.empty ? 0 : FileRow(w.endRow));
    b.U32(w.firstXfPos);
    for (uint32_t p : index.blocks) b.U32(p);
    return BiffPatch(index.at + 4, b.b.data(), static_cast<uint32_t>(b.b.size()));
}

Err CalcSettings() {
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNumber;
    Host(504, {Lo(far), Hi(far), 0});
    Body b{d + kDataNumber, 6};
    uint16_t automatic = b.U16(0);
    uint16_t iterations = b.U16(4);
    // An iteration count of 0 goes out as 1.
    if (Err e = PutU16(kCalcCount, iterations ? iterations : 1)) return e;
    if (Err e = PutU16(kCalcMode, automatic ? 0xFFFF : 0)) return e;
    return kOk;
}

Err DefaultRowHeight() {
    // The sheet's own default, not the first sheet's.
    uint16_t h = Lo(Host(1153, {0xFFFF, W().abs}));
    BodyOut b;
    b.U16((h & 0x8000) ? 1 : 0);
    // The low byte is a height in points and the record wants twentieths of a point: 12 becomes
    // 240. Bit 15 of the host's word marks a height set by hand and is kept out of the number.
    b.U16(static_cast<uint16_t>((h & 0xFF) * 20));
    return Put(kDefaultRowHeight, b);
}

// `columns` is 1 for column breaks and 0 for row breaks. The host is asked for the next break from
// a position on until it answers 0xFFFF. At most 1000 breaks are taken, a body of 2002 bytes, well
// inside the 4092 a record may hold.
Err PageBreaks(uint16_t number, uint16_t columns) {
    std::vector<uint16_t> breaks;
    uint16_t from = 0;
    for (;;) {
        uint16_t at = Lo(Host(1154, {W().abs, columns, from}));
        if (at == 0xFFFF || breaks.size() >= 1000) break;
        // Moved on before the area test, so that a break outside the extract is passed over and
        // not found again without end.
        from = static_cast<uint16_t>(at + 1);
        const WriteState& w = W();
        if (columns ? !InArea(at) : at < w.originRow || at > w.lastRow) continue;
        breaks.push_back(columns ? FileColumn(at) : FileRow(at));
    }
    if (breaks.empty()) return kOk;
    BodyOut b;
    b.U16(static_cast<uint16_t>(breaks.size()));
    for (uint16_t v : breaks) b.U16(v);
    return Put(number, b);
}

}  // namespace

// Header and footer texts: the host's "left|centre|right" with its codes
// as the format's section and field codes.
std::string HeaderToForeign(const std::string& in) {
    // Each section becomes its marker and its text: "a|b|c" gives "&La&Cb&Rc". An empty left
    // section gets no marker, so "|Page #" gives "&CPage &P".
    std::string out;
    size_t i = 0;
    const char* sections[3] = {"&L", "&C", "&R"};
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            // A further section exists only if the one before it ended at a bar. After the last
            // section `i` is size + 1, which ends the loop here.
            if (i == 0 || i > in.size() || in[i - 1] != '|') break;
        }
        bool last = part == 2;
        // The right section takes the rest of the text, further bars included.
        size_t end = last ? in.size() : in.find('|', i);
        if (end == std::string::npos) end = in.size();
        // A section that begins with a backslash is left out together with its marker, but its bar
        // still counts, so the sections after it keep their places.
        bool dropped = i < in.size() && in[i] == '\\';
        if (!(part == 0 && i < in.size() && in[i] == '|') && !dropped) {
            out += sections[part];
            for (size_t k = i; k < end && out.size() < 255; ++k) {
                switch (in[k]) {
                case '#': out += "&P"; break;
                case '+': out += "&T"; break;
                case '@': out += "&D"; break;
                case '^': out += "&F"; break;
                default: out += in[k]; break;
                }
            }
        }
        i = end < in.size() ? end + 1 : in.size() + 1;
    }
    // A two-character code begun at length 254 ends at 256, and the record's length byte can state
    // no more than 255.
    if (out.size() > 255) out.resize(255);
    return out;
}

namespace {

Err HeaderFooter(uint16_t number, uint16_t code) {
    // The text is converted to the Windows character set before the codes are replaced; an empty
    // text writes no record.
    std::string text = PropertyTextGet(code, kCatText);
    if (text.empty()) return kOk;
    BodyOut b;
    b.Text8(HeaderToForeign(ToWindows(text)));
    return Put(number, b);
}

// A margin's text as the host shows it: a number and a unit.
double MarginInches(const std::string& text) {
    // Digits and points are kept, a comma becomes a point and the rest is dropped, so "2,54 cm" is
    // read as 2.54.
    std::string digits;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || c == '.') digits += c;
        else if (c == ',') digits += '.';
    }
    double v = digits.empty() ? 0 : std::atof(digits.c_str());
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    // OR with 0x20 folds the letters to lower case. "cm" divides by 2.54, and another unit ending
    // in m is taken as millimetres: "25.4 mm" gives 254 / 254 = 1 inch. Text without such an
    // ending is taken as inches already.
    if (n >= 2 && (text[n - 1] | 0x20) == 'm') {
        if ((text[n - 2] | 0x20) == 'c') return v / 2.54;
        return v * 10 / 254;
    }
    return v;
}

Err Margins() {
    // Properties 0x141 to 0x144 match records 0x0026 to 0x0029 one for one, so both sequences must
    // keep the same order.
    for (uint16_t i = 0; i < 4; ++i) {
        double v = MarginInches(PropertyTextGet(static_cast<uint16_t>(0x141 + i), kCatMargin));
        // The last two records are the top and bottom margins; they go out as at least 0.75 inch.
        if (i >= 2 && v < 0.75) v = 0.75;
        if (Err e = PutF64(static_cast<uint16_t>(kLeftMargin + i), v)) return e;
    }
    return kOk;
}

// Paper size 1, a scale of 100 percent and a fit of one page by one are fixed. Option bit 0x02
// means portrait; it is set when the property reads 0, which is also what a failed read gives.
Err Setup() {
    BodyOut b;
    b.U16(1);
    b.U16(100);
    uint16_t start = PropertyWordGet(0x264, kCatPage);
    b.U16(start ? start : 1);
    b.U16(1);
    b.U16(1);
    b.U16(PropertyWordGet(0x385, kCatFlag) == 0 ? 0x02 : 0);
    return Put(kSetup, b);
}

// Neighbouring columns with equal width, format and hidden state are joined into one record. The
// run in progress sits in the p variables and is written when a column differs, and once more
// after the loop. With a default width of 9, columns 1 and 2 both 12 wide give one record for 1 to
// 2.
Err ColInfos() {
    WriteState& w = W();
    bool pending = false;
    uint16_t pFirst = 0, pLast = 0, pWidth = 0, pXf = 0, pHidden = 0;
    auto flush = [&]() -> Err {
        if (!pending) return kOk;
        BodyOut b;
        b.U16(pFirst);
        b.U16(pLast);
        b.U16(pWidth);
        b.U16(pXf);
        b.U16(pHidden);
        b.U16(0);
        pending = false;
        return Put(kColInfo, b);
    };
    for (uint16_t c = w.originColumn; c <= w.lastColumn && c < 256; ++c) {
        uint8_t width = w.widths[c];
        uint8_t hidden = w.hiddenWidths[c];
        uint16_t xf = w.columnXf[c];
        // XF 15 is the format's default cell format. A column with it and the default width needs
        // no record, and the gap it leaves ends the run.
        if (width == w.defaultWidth && xf == 15) continue;
        uint16_t chars = 0, isHidden = 0;
        if (width != 0) {
            chars = width;
        } else {
            // Width 0 marks a hidden column. The width it had before comes from the second table;
            // where that is missing or equals the default, the record carries 0.
            isHidden = 1;
            chars = hidden != 0 && hidden != w.defaultWidth ? hidden : 0;
        }
        // The field is in 1/256 of a character: 12 gives 12 * 256 + 182 = 3254. The largest byte,
        // 255, gives 65462 and still fits 16 bits.
        uint16_t field = chars ? static_cast<uint16_t>(chars * 256 + 0xB6) : 0;
        if (pending && pLast + 1 == FileColumn(c) && pWidth == field && pXf == xf && pHidden == isHidden) {
            pLast = FileColumn(c);
            continue;
        }
        if (Err e = flush()) return e;
        pending = true;
        pFirst = pLast = FileColumn(c);
        pWidth = field;
        pXf = xf;
        pHidden = isHidden;
    }
    return flush();
}

// The ends are one past the last cell, as the bounds are already held. An empty sheet gives no
// rows and columns 0 to 256.
Err Dimensions() {
    WriteState& w = W();
    BodyOut b;
    b.U16(w.empty ? 0 : FileRow(w.firstRow));
    b.U16(w.empty ? 0 : FileRow(w.endRow));
    b.U16(w.empty ? 0 : FileColumn(w.firstColumn));
    b.U16(w.empty ? 256 : FileColumn(w.endColumn));
    b.U16(0);
    return Put(kDimensions, b);
}

// The six bytes shared by the cell records. It takes the program's own row and column and shifts
// them to the extract's origin itself; passing already shifted numbers would shift them twice.
void CellHead(BodyOut& b, uint16_t row, uint16_t column, uint16_t xf) {
    b.U16(FileRow(row));
    b.U16(FileColumn(column));
    b.U16(xf);
}

// A formula's result code decides the text: 1 a number, 224 a text, 208 NA, anything else ERR.
// Fifteen significant digits hide binary rounding, so 0.30000000000000004 reads 0.3.
std::string ValueText(const WCell& cell) {
    char text[64];
    switch (cell.kind) {
    case 2:
        std::snprintf(text, sizeof text, "%.15g", cell.value);
        return text;
    case 3:
        if (cell.result == 1) {
            std::snprintf(text, sizeof text, "%.15g", cell.value);
            return text;
        }
        if (cell.result == 224) return cell.text;
        return cell.result == 208 ? "NA" : "ERR";
    case 4: return "ERR";
    case 5: return "NA";
    default: return cell.text;
    }
}

std::string CellName(uint16_t column, uint16_t row) {
    std::string s;
    if (column >= 26) s += static_cast<char>('A' + column / 26 - 1);
    s += static_cast<char>('A' + column % 26);
    return s + std::to_string(row + 1);
}

Err Label(uint16_t row, uint16_t column, uint16_t xf, const std::string& internal, bool logCut) {
    // Converted before it is measured, since the limit applies to the bytes that go into the
    // record.
    std::string text = ToWindows(internal);
    if (text.size() > kLabelMax) {
        text.resize(kLabelMax);
        if (logCut) LogItem(kTextLabelCut, CellName(column, row).c_str());
    }
    BodyOut b;
    CellHead(b, row, column, xf);
    b.U16(static_cast<uint16_t>(text.size()));
    b.Bytes(text.data(), text.size());
    return Put(kLabel, b);
}

// Writes a FORMULA record when the formula could be translated, else a LABEL with the formula's
// text and value plus a line in the log.
Err Formula(uint16_t row, uint16_t column, uint16_t xf, const WCell& cell) {
    std::vector<uint8_t> tokens;
    bool written = false;
    if (Err e = CellFormulaTokens(W().sheet, column, row, &tokens, &written)) return e;
    // If `written` is false, `tokens` holds the formula's text instead of tokens. A translated
    // formula of 1024 bytes or more also ends as a label, but then has no text to show, only the
    // value.
    bool ok = written && tokens.size() < 1024;
    if (!ok) {
        std::string text = written ? std::string() : std::string(tokens.begin(), tokens.end());
        // Its text, and its value where both fit.
        std::string value = ValueText(cell);
        std::string label = text.size() > kLabelMax ? text.substr(0, kLabelMax) : text;
        std::string joiner = XlatorText(kTextFormulaValue);
        // 33 characters are set aside for the value. With a joiner of 3, a formula text of up to
        // 220 characters still gets its value; a longer one goes out alone. A text value can
        // exceed the reserve, and Label then cuts it.
        if (label.size() + joiner.size() + 33 <= 256) label += joiner + value;
        char line[600];
        XlatorFormat(line, sizeof line, XlatorText(kTextFormulaLogged), (CellName(column, row) + ": " + text).c_str(),
                     value.c_str());
        LogLine(line);
        // The log already has this cell's line with the formula text, so Label is told not to log
        // a cut as well.
        return Label(row, column, xf, label, false);
    }
    BodyOut b;
    CellHead(b, row, column, xf);
    // The result field is 8 bytes: a double, or a special value marked by FF FF at its end. Byte 0
    // is then 0 for a text and 2 for an error, with the error code in byte 2 (2A for #N/A, 0F for
    // #VALUE!). The lengths are explicit because the literals contain zero bytes.
    switch (cell.result) {
    case 1: b.F64(cell.value); break;
    case 224: b.Bytes("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8); break;
    case 208: b.Bytes("\x02\x00\x2A\x00\x00\x00\xFF\xFF", 8); break;
    default: b.Bytes("\x02\x00\x0F\x00\x00\x00\xFF\xFF", 8); break;
    }
    // Bit 0x02 asks the reader to calculate the formula on loading, so the stored result serves
    // until then. Bit 0x01 asks for calculation each time.
    uint16_t flags = 0x02;
    if (cell.flags & 0x60) flags |= 0x01;
    b.U16(flags);
    b.U16(static_cast<uint16_t>(tokens.size()));
    b.Bytes(tokens.data(), tokens.size());
    if (Err e = Put(kFormula, b)) return e;
    // The result field cannot hold a text, so it follows in a STRING record, which must come
    // directly after its FORMULA.
    if (cell.result != 224) return kOk;
    std::string result = ToWindows(cell.text);
    if (result.size() > kLabelMax) result.resize(kLabelMax);
    BodyOut s;
    s.U16(static_cast<uint16_t>(result.size()));
    s.Bytes(result.data(), result.size());
    return Put(kString, s);
}

Err BoolErr(uint16_t row, uint16_t column, uint16_t xf, uint8_t code) {
    BodyOut b;
    CellHead(b, row, column, xf);
    b.U8(code);
    // The second byte tells an error (1) from a logical value (0).
    b.U8(1);
    return Put(kBoolErr, b);
}

// A formula's value alone, as a cell of its own kind.
WCell ValueOf(const WCell& formula) {
    // The copy keeps the attribute word, the number and the text; only the kind changes, so Cell
    // can write it through the ordinary paths. A text result becomes a label cell with no prefix.
    WCell v = formula;
    switch (formula.result) {
    case 1: v.kind = 2; break;
    case 224: v.kind = 1; v.prefix = 0; break;
    case 208: v.kind = 5; break;
    default: v.kind = 4; break;
    }
    return v;
}

Err Cell(uint16_t row, uint16_t column, const WCell& given) {
    // Both branches of the conditional yield a temporary copy; binding it to a const reference
    // keeps it alive until the function returns.
    const WCell& cell = given.kind == 3 && W().values ? ValueOf(given) : given;
    uint16_t xf = CellXf(cell);
    switch (cell.kind) {
    case 0: {
        // An empty cell formatted like its column needs no record, since COLINFO already gives
        // that format.
        if (xf == W().columnXf[column]) return kOk;
        BodyOut b;
        CellHead(b, row, column, xf);
        return Put(kBlank, b);
    }
    case 1: return Label(row, column, xf, cell.text, true);
    case 2: {
        BodyOut b;
        CellHead(b, row, column, xf);
        b.F64(cell.value);
        return Put(kNumber, b);
    }
    case 3: return Formula(row, column, xf, cell);
    case 4: return BoolErr(row, column, xf, kErrorValue);
    default: return BoolErr(row, column, xf, kErrorNa);
    }
}

// For each block of 32 rows the ROW records go out first, then the cells row by row, and last the
// cell offsets are patched into the ROW records. Formats must already be numbered by Collect and
// the INDEX slots reserved by IndexReserve.
Err CellBlocks(SheetIndex* index) {
    WriteState& w = W();
    if (w.empty || w.endColumn <= w.firstColumn) return kOk;
    WCell cell;
    size_t k = 0;
    uint16_t defaultHeight = Lo(Host(1153, {0xFFFF, w.abs}));
    for (uint32_t blockRow = w.firstRow; blockRow < w.endRow; blockRow += kRowsPerBlock, ++k) {
        uint32_t blockEnd = blockRow + kRowsPerBlock < w.endRow ? blockRow + kRowsPerBlock : w.endRow;
        // Taken before the block's first ROW record. A block without rows to write still fills its
        // slot, so the later slots keep their places.
        if (k < index->blocks.size()) index->blocks[k] = Relative();
        struct RowAt {
            uint16_t row;
            uint32_t at;
            uint32_t cells;
        };
        std::vector<RowAt> rows;
        uint32_t words[256];
        for (uint32_t r = blockRow; r < blockEnd; ++r) {
            // A row with neither a stored cell nor an empty cell of its own format gets no ROW
            // record.
            if (!w.formattedRows[r] && NextStored(static_cast<uint16_t>(r), w.firstColumn) == 0xFFFF) continue;
            uint16_t h = Lo(Host(1153, {static_cast<uint16_t>(r), w.abs}));
            // The position is that of the ROW record's header, taken before Put, because the patch
            // below counts from there.
            RowAt at{static_cast<uint16_t>(r), BiffWriterTell(), 0};
            BodyOut b;
            b.U16(FileRow(static_cast<uint16_t>(r)));
            b.U16(FileColumn(w.firstColumn));
            b.U16(FileColumn(w.endColumn));
            uint16_t twips = static_cast<uint16_t>((h & 0xFF) * 20);
            // A row of its own height: the flag of its word, or a height
            // other than the sheet's default.
            bool own = (h & 0x8000) != 0 || (h & 0xFF) != (defaultHeight & 0xFF);
            // Bit 15 of the height says that the row has the default height: an own height of 20
            // points goes out as 400, a default of 12 points as 240 with 0x8000 added. 255 points
            // make 5100, so a height never reaches that bit.
            b.U16(own ? twips : static_cast<uint16_t>(twips | 0x8000));
            b.U16(0);
            b.U16(0);    // the cell offset, patched below
            uint16_t flags = 0x100;
            // 0x40 marks a height of the row's own and 0x20 a hidden row, which the host shows as
            // height 0.
            if (own) flags |= 0x40;
            if ((h & 0xFF) == 0) flags |= 0x20;
            b.U16(flags);
            b.U16(15);
            if (Err e = Put(kRow, b)) return e;
            rows.push_back(at);
        }
        if (rows.empty()) continue;
        // The first offset counts from the end of the first ROW record: 4 header bytes and 16 body
        // bytes after its start.
        uint32_t afterFirst = rows[0].at + 4 + 16;
        for (RowAt& at : rows) {
            at.cells = BiffWriterTell();
            // Words are fetched again only for rows that Collect marked. Without them the loop
            // below treats the row as having stored cells alone.
            bool formatted = w.formattedRows[at.row] && RowWords(at.row, words);
            uint16_t stored = NextStored(at.row, w.firstColumn);
            for (uint16_t c = w.firstColumn; c < w.endColumn; ++c) {
                if (c == stored) {
                    CellGet(c, at.row, &cell);
                    if (Err e = Cell(at.row, c, cell)) return e;
                    // The next stored column is looked up only when the current one has been
                    // written, so `stored` is either at or ahead of `c`, or 0xFFFF.
                    stored = NextStored(at.row, static_cast<uint16_t>(c + 1));
                } else if (formatted && words[c] != w.columnWords[c]) {
                    BodyOut b;
                    CellHead(b, at.row, c, WordXf(words[c]));
                    if (Err e = Put(kBlank, b)) return e;
                } else if (!formatted && stored == 0xFFFF) {
                    break;
                } else if (!formatted) {
                    // Jumps over the gap in a row without formatted empty cells; the loop's own
                    // increment then lands on the stored column. A formatted row has to be walked
                    // column by column.
                    c = static_cast<uint16_t>(stored - 1);
                }
            }
        }
        // Once an offset exceeds 16 bits, that row and the rest of its block get 0. The flag
        // starts anew with each block.
        bool over = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Later rows count from the start of the previous row's cells. With three ROW records
            // from position 1000, cells start at 1060: the first offset is 1060 - 1020 = 40, and
            // if that row's cells take 50 bytes the second is 50.
            uint32_t offset = i == 0 ? rows[0].cells - afterFirst : rows[i].cells - rows[i - 1].cells;
            if (offset > 0xFFFF) over = true;
            uint8_t word[2] = {static_cast<uint8_t>(over ? 0 : offset), static_cast<uint8_t>(over ? 0 : offset >> 8)};
            // The offset is the sixth word of the body, so it lies 10 bytes past the 4-byte
            // header.
            if (Err e = BiffPatch(rows[i].at + 4 + 10, word, 2)) return e;
        }
    }
    return kOk;
}

// The window's place and size are fixed and do not come from the host.
Err Window1() {
    BodyOut b;
    b.U16(120);
    b.U16(90);
    b.U16(9435);
    b.U16(5475);
    b.U16(0);
    return Put(kWindow1, b);
}

Err Window2() {
    WriteState& w = W();
    // The option bits are 0x01 show formulas, 0x02 grid lines, 0x04 row and column headings, 0x10
    // show zeros and 0x20 automatic grid colour.
    uint16_t options = 0;
    if ((w.defaultWord & 0x7F) == 0x75) options |= 0x01;
    if (PropertyWordGet(0x489, kCatFlag)) options |= 0x02;
    if (PropertyWordGet(0x48C, kCatFlag)) options |= 0x04;
    if (!w.textSetting) options |= 0x10;
    // 95 is the automatic grid colour.
    uint16_t grid = PropertyWordGet(0x271, kCatColour);
    // A failed read gives 0 and so counts as automatic; a value above 255 does too, because it
    // would not survive the cast to a byte below.
    bool automatic = grid == 95 || grid == 0 || grid > 255;
    if (automatic) options |= 0x20;
    BodyOut b;
    b.U16(options);
    b.U16(w.topRow);
    b.U16(w.leftColumn);
    b.U32(automatic ? 0 : PaletteNearestRgb(static_cast<uint8_t>(grid)));
    return Put(kWindow2, b);
}

uint16_t Gcd(uint16_t a, uint16_t b) {
    while (b) {
        uint16_t t = static_cast<uint16_t>(a % b);
        a = b;
        b = t;
    }
    return a;
}

// The zoom goes out as a reduced fraction: 75 has the divisor 25 in common with 100 and becomes 3
// / 4. The limits of 10 and 400 also keep the divisor from being 0.
Err Scl() {
    uint16_t zoom = PropertyWordGet(0x26C, kCatZoom);
    if (zoom == 0) zoom = 100;
    if (zoom < 10) zoom = 10;
    if (zoom > 400) zoom = 400;
    uint16_t g = Gcd(zoom, 100);
    BodyOut b;
    b.U16(static_cast<uint16_t>(zoom / g));
    b.U16(static_cast<uint16_t>(100 / g));
    return Put(kScl, b);
}

// One selected range of a single cell, the pointer's, in pane 3. The position is not shifted by
// the origin, as SheetSettingsFetch has already set it to 0 for an extract.
Err Selection() {
    WriteState& w = W();
    BodyOut b;
    b.U8(3);
    b.U16(w.pointerRow);
    b.U16(w.pointerColumn);
    b.U16(0);
    b.U16(1);
    b.U16(w.pointerRow);
    b.U16(w.pointerRow);
    b.U8(w.pointerColumn);
    b.U8(w.pointerColumn);
    return Put(kSelection, b);
}

// Describes whichever sheet SheetSettingsFetch last read, so that must run first.
Err Windows() {
    if (Err e = Window1()) return e;
    if (Err e = Window2()) return e;
    if (Err e = Scl()) return e;
    return Selection();
}

Err Gcw() {
    WriteState& w = W();
    uint8_t bits[32];
    // One bit for each of the 256 columns, all set at first and cleared for columns of width 0.
    // File column 10 is bit 2 of byte 1.
    std::memset(bits, 0xFF, sizeof bits);
    for (int c = w.originColumn; c <= w.lastColumn && c < 256; ++c) {
        const int at = FileColumn(static_cast<uint16_t>(c));
        if (w.widths[c] == 0) bits[at / 8] = static_cast<uint8_t>(bits[at / 8] & ~(1 << (at % 8)));
    }
    BodyOut b;
    b.U16(32);
    b.Bytes(bits, sizeof bits);
    return Put(kGcw, b);
}

Err StandardWidth() {
    // A default of 9 goes out as 8, so the field is 8 * 256 + 182 = 2230; other widths are taken
    // as they are.
    uint16_t d = W().defaultWidth == 9 ? 8 : W().defaultWidth;
    return PutU16(kStandardWidth, static_cast<uint16_t>(d * 256 + 0xB6));
}

// The sheet steps, in order.
Err SheetWrite() {
    // Settings, used range and collection come before the first record: Collect walks the used
    // range, and the records after it need the formats and names it registers.
    WriteState& w = W();
    SheetSettingsFetch();
    UsedRange();
    if (Err e = Collect()) return e;
    // Taken directly before the BOF, the point the INDEX positions count from. The two positions
    // below are cleared because the state still holds the previous sheet's.
    w.base = BiffWriterTell();
    w.firstNamePos = 0;
    w.firstXfPos = 0;
    SheetIndex index;
    if (Err e = Bof(0x0010)) return e;
    if (Err e = WriteAccess()) return e;
    if (Err e = IndexReserve(&index)) return e;
    if (Err e = PutU16(kCodepage, 1252)) return e;
    if (Err e = CalcSettings()) return e;
    if (Err e = PutF64(kDelta, 0.0)) return e;
    if (Err e = PutU16(kIteration, 1)) return e;
    if (Err e = PutU16(kPrintHeaders, PropertyWordGet(0x481, kCatFlag) ? 1 : 0)) return e;
    if (Err e = PutU16(kPrintGrid, PropertyWordGet(0x482, kCatFlag) ? 1 : 0)) return e;
    if (Err e = PutU16(kGridSet, 1)) return e;
    if (Err e = DefaultRowHeight()) return e;
    if (Err e = PageBreaks(kRowBreaks, 0)) return e;
    if (Err e = PageBreaks(kColumnBreaks, 1)) return e;
    if (Err e = FontsWrite()) return e;
    if (Err e = HeaderFooter(kHeader, 0x81)) return e;
    if (Err e = HeaderFooter(kFooter, 0x82)) return e;
    if (Err e = PutU16(kHCenter, PropertyWordGet(0x493, kCatFlag) ? 1 : 0)) return e;
    if (Err e = PutU16(kVCenter, PropertyWordGet(0x494, kCatFlag) ? 1 : 0)) return e;
    if (Err e = Margins()) return e;
    if (Err e = Setup()) return e;
    if (Err e = ExternsWrite()) return e;
    if (Err e = NumberFormatsWrite()) return e;
    w.firstNamePos = Relative();
    if (Err e = NamesWrite()) return e;
    // With no names written there is no first NAME record, and the INDEX says so with 0.
    if (w.nameCount == 0) w.firstNamePos = 0;
    if (Err e = PutU16(kProtect, (w.defaultWord & 0x80) ? 1 : 0)) return e;
    w.firstXfPos = Relative();
    if (Err e = XfsWrite()) return e;
    if (Err e = StylesWrite()) return e;
    if (Err e = PaletteWrite()) return e;
    if (Err e = PutU16(kDefColWidth, 8)) return e;
    if (Err e = ColInfos()) return e;
    if (Err e = Dimensions()) return e;
    if (Err e = CellBlocks(&index)) return e;
    if (Err e = Windows()) return e;
    if (Err e = Gcw()) return e;
    if (Err e = StandardWidth()) return e;
    // By now the slots and both positions are known. BiffPatch goes back to the end of the stream,
    // so the EOF still lands last.
    if (Err e = IndexPatch(index)) return e;
    return Put(kEof, BodyOut{});
}

// Sets both sheet numbers, `sheet` from the file's first and `abs` as the host counts, before
// anything reads them. The log is told the sheet first, so later entries fall under it.
Err SheetAt(uint16_t sheet) {
    WriteState& w = W();
    w.sheet = sheet;
    w.abs = static_cast<uint16_t>(w.firstSheet + sheet);
    LogSheetStart(SheetNameInternal(sheet).c_str());
    return SheetWrite();
}

// Writes the workbook's own records, with window settings for each sheet and then the sheet names,
// followed by the sheets, each a complete worksheet stream behind a bundle header.
Err WorkbookWrite() {
    WriteState& w = W();
    if (Err e = Bof(0x0100)) return e;
    if (Err e = WriteAccess()) return e;
    if (Err e = PutU16(kCodepage, 1252)) return e;
    // Remembers where the offset record stands; its zero body is replaced once the first bundle
    // header's position is known.
    uint32_t offsetAt = BiffWriterTell();
    BodyOut zero;
    zero.U32(0);
    if (Err e = Put(kBundlesOffset, zero)) return e;
    for (uint16_t i = 0; i < w.sheets; ++i) {
        BodyOut ws;
        ws.U16(i + 1u);
        ws.U16(16);
        if (Err e = Put(kWorkspace, ws)) return e;
        w.sheet = i;
        w.abs = static_cast<uint16_t>(w.firstSheet + i);
        SheetSettingsFetch();
        if (Err e = Windows()) return e;
    }
    BodyOut ws;
    ws.U16(0);
    ws.U16(0x0100);
    if (Err e = Put(kWorkspace, ws)) return e;
    if (Err e = Window1()) return e;
    if (Err e = PutU16(kProtect, 0)) return e;
    for (uint16_t i = 0; i < w.sheets; ++i) {
        BodyOut b;
        b.Text8(SheetName(i));
        if (Err e = Put(kBoundSheet, b)) return e;
    }
    for (uint16_t i = 0; i < w.sheets; ++i) {
        uint32_t at = BiffWriterTell();
        // The offset points at the first bundle header and counts from the start of the output,
        // not from a sheet's BOF.
        if (i == 0) {
            uint8_t v[4] = {static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at >> 16),
                            static_cast<uint8_t>(at >> 24)};
            if (Err e = BiffPatch(offsetAt + 4, v, 4)) return e;
        }
        BodyOut h;
        h.U32(0);
        h.Text8(SheetName(i));
        if (Err e = Put(kBundleHeader, h)) return e;
        uint32_t start = BiffWriterTell();
        if (Err e = SheetAt(i)) return e;
        // The length runs from the sheet's BOF to the end of its EOF and leaves out the bundle
        // header, whose first body field receives it.
        uint32_t length = BiffWriterTell() - start;
        uint8_t v[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                        static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
        if (Err e = BiffPatch(at + 4, v, 4)) return e;
    }
    return Put(kEof, BodyOut{});
}

}  // namespace

Err XlatorWriteWorkbook(uint16_t mode) {
    WriteState& w = W();
    // Clears what an earlier write left behind, including one that ended with an error.
    w = WriteState{};
    w.mode = mode;
    w.file = static_cast<uint16_t>(Host(503, {}));
    w.firstSheet = static_cast<uint16_t>(Host(499, {w.file}));
    w.sheets = static_cast<uint16_t>(Host(498, {w.file}));
    // An extract writes its range's sheets alone, the range's first cell
    // as the file's A1.
    uint8_t* d = DataBytes();
    AddinFar far = DataFar() + kDataNumber;
    std::memset(d + kDataNumber, 0, 14);
    const bool extract = Host(1186, {Lo(far), Hi(far)}) == 1;
    Body area{d + kDataNumber, 14};
    // Read for a whole file as well as for an extract: 0 in the last word means that formulas are
    // written as their values.
    w.values = area.U16(12) == 0;
    if (extract) {
        uint16_t s1 = area.U16(0), c1 = area.U16(2), r1 = area.U16(4);
        uint16_t s2 = area.U16(6), c2 = area.U16(8), r2 = area.U16(10);
        // Corners out of order or sheets outside the file are refused. The test needs the file's
        // own firstSheet and sheet count, so it must come before both are replaced below. With
        // first sheet 5 and 3 sheets, 5 to 7 are accepted.
        if (s2 < s1 || c2 < c1 || r2 < r1 || s1 < w.firstSheet || s2 >= w.firstSheet + w.sheets) return kErrDamaged;
        w.extract = true;
        // From here on sheet numbers count from the extract's first sheet, not from the file's.
        w.firstSheet = s1;
        w.sheets = static_cast<uint16_t>(s2 - s1 + 1);
        w.originColumn = c1;
        w.originRow = r1;
        w.lastColumn = c2;
        w.lastRow = r2;
    }
    if (w.sheets == 0) return kErrDamaged;
    // Checked after the extract has narrowed the sheet count, so one sheet of a larger file can be
    // written in sheet mode, and before the first record goes out.
    if (mode == kWriteSheetMode && w.sheets > 1) return kErrSingleSheet;
    FormulasWriteBegin();
    Err e = mode == kWriteWorkbookMode ? WorkbookWrite() : SheetAt(0);
    // The last records may still sit in the buffer, so success is reported only once they are
    // flushed. After an error the flush is skipped and the first code is returned.
    if (!e) e = BiffFlush();
    return e;
}

bool WriterCollecting() { return W().collecting; }
uint16_t WriterSheet() { return W().sheet; }

}  // namespace xl
