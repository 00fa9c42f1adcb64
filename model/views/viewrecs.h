// The view records of a worksheet file: where each sheet's cell pointer and
// top-left cell were and which rows and columns were titles (type 5, one
// per sheet and view table), the window's pane layout (type 4), a display
// option of the file (type 30) and the hidden sheets (type 34). The file
// layer frames the records; these routines write and read their bodies,
// byte by byte. Sheets are counted from the file's first sheet, rows and
// columns from the start of the file's range, so that a file reads back
// the same wherever it lands among the open files.
//
// Reading never trusts the file: a body that is too short, a sheet past
// the file's last one or a second-table record while the window is not
// split in two is passed over, and every field is kept inside the sheet.
#pragma once

#include <cstddef>
#include <cstdint>

// The fields of a sheet's view that the type-5 record keeps.
struct ViewRecordFields {
    uint16_t pointerRow = 0;
    uint8_t pointerColumn = 0;
    uint8_t leftColumn = 0;
    uint16_t topRow = 0;
    uint16_t firstTitleRow = 0;
    uint8_t firstTitleColumn = 0;
    uint8_t titleColumns = 0;
    uint16_t titleRows = 0;
    bool hidden = false;   // carried in bit 15 of the pointer row
};
// Where the file's range starts: rows and columns of the records count
// from here.
struct ViewRecordOrigin {
    int row = 0;
    int column = 0;
};
constexpr size_t kViewRecBytes = 16;
// Writes the body for a sheet (relative to the file's first sheet) and a
// view table (0, or 1 for the second pane of a split window). Answers the
// length, 0 when out is too small.
size_t ViewRecWrite(int sheet, int table, const ViewRecordFields& v, ViewRecordOrigin origin, uint8_t* out,
                    size_t size);
// Reads a body of a file with `sheets` sheets; false when the record is to
// be passed over (see above).
bool ViewRecRead(const uint8_t* body, size_t length, ViewRecordOrigin origin, int sheets, bool split, int* sheet,
                 int* table, ViewRecordFields* out);

// The window's pane layout (type 4).
struct WindowLayoutPane {
    uint16_t sheet = 0;       // relative to the file's first sheet
    uint8_t attribute = 0;    // kept for the display
    uint8_t rows = 0;
    uint8_t columns = 0;
    uint8_t firstColumn = 0;  // where the pane sits in the window grid
    uint8_t firstRow = 0;
};
struct WindowLayoutRecord {
    uint8_t paneCount = 1;       // 1..3
    bool scrollTogether = false;
    uint8_t activePane = 1;      // 1..3; 0: the active pane shows another file
    bool flag6 = false;          // view flag bit 6, kept for the display
    WindowLayoutPane panes[3];
};
constexpr size_t kWindowLayoutBytes = 28;
size_t WindowLayoutWrite(const WindowLayoutRecord& w, uint8_t* out, size_t size);
// False for a body that is too short or a pane count outside 1..3; an
// active pane past the count and pane sheets past the file's last sheet
// are brought back to the first pane and the first sheet.
bool WindowLayoutRead(const uint8_t* body, size_t length, int sheets, WindowLayoutRecord* out);

// The file's display option (type 30): bit 0 of a word.
constexpr size_t kViewOptionBytes = 2;
size_t ViewOptionWrite(bool on, uint8_t* out, size_t size);
bool ViewOptionRead(const uint8_t* body, size_t length, bool* on);

// The hidden sheets (type 34): one byte per hidden sheet. hidden[i] for
// the file's sheets 0..sheets-1. Answers the length (0: no sheet is hidden
// and no record is written, or out is too small).
size_t HiddenSheetsWrite(const bool* hidden, int sheets, uint8_t* out, size_t size);
// Sets hidden[i] for each listed sheet inside the file; others are passed over.
void HiddenSheetsRead(const uint8_t* body, size_t length, int sheets, bool* hidden);
