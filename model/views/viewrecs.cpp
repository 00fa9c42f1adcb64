/*
 * Packs view records into fixed byte layouts and unpacks them again. Writers check the room and
 * return the length used, or 0; the fixed-size readers check the length first and leave their
 * outputs alone when they return false. Sheet views pass through Rel on the way out and Abs on the
 * way in, which shift positions by the range's origin and hold them at 0 and at the sheet's edge.
 * An offset changed in a writer must change in its reader too.
 */
#include "model/views/viewrecs.h"

#include "base/addr.h"
#include "core/memory/farmem.h"

namespace {

// Shares a word with the pointer row, so a relative row has to stay below 0x8000.
constexpr uint16_t kHiddenBit = 0x8000;

// A field relative to the origin, never below 0.
uint16_t Rel(int value, int origin) { return static_cast<uint16_t>(value > origin ? value - origin : 0); }
// A relative field back in the sheet, never past its edge.
int Abs(int value, int origin, int max) { return value + origin > max ? max : value + origin; }

}  // namespace

size_t ViewRecWrite(int sheet, int table, const ViewRecordFields& v, ViewRecordOrigin origin, uint8_t* out,
                    size_t size) {
    if (size < kViewRecBytes) return 0;
    out[0] = static_cast<uint8_t>(sheet);
    out[1] = static_cast<uint8_t>(table);
    // Filler bytes, which ViewRecRead does not look at.
    out[2] = out[3] = 0;
    // With origin row 10, pointer row 14 is stored as 4, or as 0x8004 when the view is hidden.
    uint16_t pointerRow = Rel(v.pointerRow, origin.row);
    MemWr16(out + 4, static_cast<uint16_t>(v.hidden ? pointerRow | kHiddenBit : pointerRow));
    out[6] = static_cast<uint8_t>(Rel(v.pointerColumn, origin.column));
    out[7] = static_cast<uint8_t>(Rel(v.leftColumn, origin.column));
    MemWr16(out + 8, Rel(v.topRow, origin.row));
    MemWr16(out + 10, Rel(v.firstTitleRow, origin.row));
    out[12] = static_cast<uint8_t>(Rel(v.firstTitleColumn, origin.column));
    // Title columns and rows are counts, not positions, so the origin is not taken off.
    out[13] = v.titleColumns;
    MemWr16(out + 14, v.titleRows);
    return kViewRecBytes;
}

bool ViewRecRead(const uint8_t* body, size_t length, ViewRecordOrigin origin, int sheets, bool split, int* sheet,
                 int* table, ViewRecordFields* out) {
    if (length < kViewRecBytes || body[0] >= sheets || body[1] > 1 || (body[1] == 1 && !split)) return false;
    *sheet = body[0];
    *table = body[1];
    ViewRecordFields v;
    uint16_t pointerRow = MemRd16(body + 4);
    v.hidden = (pointerRow & kHiddenBit) != 0;
    // The hidden bit is masked off first; left in, it would add 32768 to the row. 0x8004 with
    // origin row 10 gives row 14 again.
    v.pointerRow = static_cast<uint16_t>(Abs(pointerRow & ~kHiddenBit, origin.row, kMaxRow));
    v.pointerColumn = static_cast<uint8_t>(Abs(body[6], origin.column, kMaxColumn));
    v.leftColumn = static_cast<uint8_t>(Abs(body[7], origin.column, kMaxColumn));
    v.topRow = static_cast<uint16_t>(Abs(MemRd16(body + 8), origin.row, kMaxRow));
    v.firstTitleRow = static_cast<uint16_t>(Abs(MemRd16(body + 10), origin.row, kMaxRow));
    v.firstTitleColumn = static_cast<uint8_t>(Abs(body[12], origin.column, kMaxColumn));
    // Titles never reach past the sheet's edge.
    v.titleColumns = static_cast<uint8_t>(body[13] > kMaxColumn - v.firstTitleColumn ? kMaxColumn - v.firstTitleColumn
                                                                                      : body[13]);
    // Relies on firstTitleRow being clamped already: if it lies 5 rows before kMaxRow, a stored
    // count of 8 becomes 5.
    uint16_t titleRows = MemRd16(body + 14);
    v.titleRows = static_cast<uint16_t>(titleRows > kMaxRow - v.firstTitleRow ? kMaxRow - v.firstTitleRow : titleRows);
    *out = v;
    return true;
}

size_t WindowLayoutWrite(const WindowLayoutRecord& w, uint8_t* out, size_t size) {
    if (size < kWindowLayoutBytes) return 0;
    out[0] = w.paneCount;
    out[1] = w.scrollTogether ? 1 : 0;
    out[2] = w.activePane;
    out[3] = w.flag6 ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        // Pane blocks start at 4, 12 and 20 and end at 28, the record's size. All three are
        // written whatever paneCount says.
        uint8_t* p = out + 4 + 8 * i;
        const WindowLayoutPane& pane = w.panes[i];
        MemWr16(p, pane.sheet);
        p[2] = pane.attribute;
        p[3] = pane.rows;
        p[4] = pane.columns;
        p[5] = pane.firstColumn;
        p[6] = pane.firstRow;
        p[7] = 0;
    }
    return kWindowLayoutBytes;
}

bool WindowLayoutRead(const uint8_t* body, size_t length, int sheets, WindowLayoutRecord* out) {
    if (length < kWindowLayoutBytes || body[0] < 1 || body[0] > 3) return false;
    WindowLayoutRecord w;
    w.paneCount = body[0];
    w.scrollTogether = body[1] != 0;
    // 0 passes as it is, while 3 in a two-pane window becomes 1.
    w.activePane = body[2] <= w.paneCount ? body[2] : 1;
    w.flag6 = body[3] != 0;
    for (int i = 0; i < 3; ++i) {
        const uint8_t* p = body + 4 + 8 * i;
        WindowLayoutPane& pane = w.panes[i];
        uint16_t sheet = MemRd16(p);
        pane.sheet = sheet < sheets ? sheet : 0;
        pane.attribute = p[2];
        pane.rows = p[3];
        pane.columns = p[4];
        pane.firstColumn = p[5];
        pane.firstRow = p[6];
    }
    *out = w;
    return true;
}

size_t ViewOptionWrite(bool on, uint8_t* out, size_t size) {
    if (size < kViewOptionBytes) return 0;
    MemWr16(out, on ? 1 : 0);
    return kViewOptionBytes;
}

bool ViewOptionRead(const uint8_t* body, size_t length, bool* on) {
    if (length < kViewOptionBytes) return false;
    *on = (MemRd16(body) & 1) != 0;
    return true;
}

size_t HiddenSheetsWrite(const bool* hidden, int sheets, uint8_t* out, size_t size) {
    size_t n = 0;
    for (int s = 0; s < sheets && s <= kMaxSheet; ++s) {
        if (!hidden[s]) continue;
        // Tested before each byte, so a full buffer gives 0 instead of a shortened list: three
        // hidden sheets and size 2 write two bytes, then return 0.
        if (n >= size) return 0;
        out[n++] = static_cast<uint8_t>(s);
    }
    return n;
}

void HiddenSheetsRead(const uint8_t* body, size_t length, int sheets, bool* hidden) {
    // Entries are only set, never cleared, so repeats do no harm and the caller must prepare the
    // array beforehand.
    for (size_t i = 0; i < length; ++i)
        if (body[i] < sheets) hidden[body[i]] = true;
}
