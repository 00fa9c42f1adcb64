// The state of one write, shared by the driver, the cell formats and the
// names: what the host told about the file and the sheet being written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "translator/write.h"

namespace xl {

// A cell as the host's value block gives it.
struct WCell {
    uint16_t kind = 0;        // 0 blank, 1 label, 2 number, 3 formula, 4 error, 5 not available
    uint32_t word = 0;        // attribute word
    uint8_t prefix = 0;       // label prefix
    uint8_t flags = 0;        // formula flags
    double value = 0;
    uint8_t result = 0;       // formula result: 1 number, 224 text, 208 n/a, 192 error, 0 none
    std::string text;         // label or text result, program's set
};

// A distinct cell format of the sheet: written as XF number position + 15.
// A named style's entry (styleFlag 1) stands for the style's own XF, which
// the cell XFs of its cells name as their parent; style entries sort first.
struct FormatUse {
    uint32_t word = 0;
    uint8_t styleFlag = 0;
    uint8_t prefixFlag = 0;
    uint8_t prefix = 0;
    bool operator<(const FormatUse& o) const {
        if (styleFlag != o.styleFlag) return styleFlag > o.styleFlag;
        if (prefixFlag != o.prefixFlag) return prefixFlag < o.prefixFlag;
        if (prefix != o.prefix) return prefix < o.prefix;
        return word < o.word;
    }
    bool operator==(const FormatUse& o) const {
        return word == o.word && styleFlag == o.styleFlag && prefixFlag == o.prefixFlag && prefix == o.prefix;
    }
};

// A number format of the sheet: its format word (without the locked bit)
// and, for a currency format, the currency of its cells.
struct NumberFormat {
    uint16_t word = 0;
    uint8_t currency = 0;
    bool operator==(const NumberFormat& o) const { return word == o.word && currency == o.currency; }
};

// A named style of the file: its number (1-16) and name.
struct NamedStyle {
    uint16_t number = 0;
    std::string name;
};

// An entry of the external reference block.
struct ExtRef {
    uint16_t fileNumber = 0;
    uint16_t nameNumber = 0;
    uint16_t sheet = 0;            // target sheet, from the file's first
    int16_t key = 0;               // >= 0 a sheet of this file, < 0 another file
    std::string otherFile;         // another file's name
    std::string rangeName;
    std::string externName;        // generated or the named external's text
    bool ownSheet = false;
    bool used = false;
    bool named = false;
    bool single = false;
    bool known = true;             // the range of a named external is known
    XlRefCorner first, last;
};

struct WriteState {
    uint16_t mode = 0;
    uint16_t file = 0;              // the host's file number
    uint16_t firstSheet = 0;        // its first sheet, absolute
    uint16_t sheets = 0;
    // The sheet being written.
    uint16_t sheet = 0;             // from the file's first
    uint16_t abs = 0;
    uint32_t base = 0;              // stream position of its BOF
    uint16_t firstColumn = 0, firstRow = 0, endColumn = 0, endRow = 0;
    bool empty = false;
    bool collecting = false;
    // An extract: the rectangle of its range on each of its sheets (the
    // program's columns and rows), which lands at A1 of the file; and
    // whether formulas go as their values.
    bool extract = false;
    bool values = false;
    uint16_t originColumn = 0, originRow = 0, lastColumn = 255, lastRow = 8191;
    uint32_t defaultWord = 0;
    uint8_t defaultPrefix = '\'';
    bool textSetting = false;
    uint8_t defaultWidth = 9;
    uint8_t widths[256] = {};
    uint8_t hiddenWidths[256] = {};
    uint16_t pointerRow = 0, topRow = 0;
    uint8_t pointerColumn = 0, leftColumn = 0;
    uint16_t columnXf[256] = {};
    uint32_t columnWords[256] = {};
    std::vector<bool> formattedRows;   // rows with an empty cell of a format of its own
    std::vector<FormatUse> formats;
    std::vector<NamedStyle> styles;
    std::vector<NumberFormat> numberFormats;   // FORMAT number = position
    // Names.
    std::vector<ExtRef> refs;
    std::vector<std::pair<uint16_t, std::string>> nameNumbers;
    uint16_t nameCount = 0;
    int16_t fileKeys = 0;
    uint32_t firstNamePos = 0;
    uint32_t firstXfPos = 0;
};

WriteState& W();

// Host helpers of the writer.
bool CellGet(uint16_t column, uint16_t row, WCell* cell);
// A text of the program's set in the Windows set.
std::string ToWindows(const std::string& internal);
// A format property of the current sheet as a word, or its text.
uint16_t PropertyWordGet(uint16_t code, uint16_t category);
std::string PropertyTextGet(uint16_t code, uint16_t category);
std::string SheetName(uint16_t sheetFromFirst);          // Windows set, at most 16 bytes
std::string SheetNameInternal(uint16_t sheetFromFirst);
std::string HeaderToForeign(const std::string& windows);

// Cell formats.
void FormatsBegin();
void FormatsCollect(const WCell& cell);
void FormatsEnd();
uint16_t CellXf(const WCell& cell);
uint16_t WordXf(uint32_t word);
Err FontsWrite();
Err NumberFormatsWrite();
Err XfsWrite();
Err StylesWrite();
Err PaletteWrite();
// The colour of the palette nearest to a host colour, as WINDOW2 holds it.
uint32_t PaletteNearestRgb(uint8_t hostColour);

// Formulas in the foreign tokens (the sheet counted from the file's
// first): a write begins the translation once; each formula cell gives
// its tokens (*written) or its text, and the collecting pass registers
// what it refers to.
void FormulasWriteBegin();
Err CellFormulaTokens(uint16_t sheet, uint16_t column, uint16_t row, std::vector<uint8_t>* tokens, bool* written);
Err CellFormulaCollect(uint16_t sheet, uint16_t column, uint16_t row);

// Names and external references.
void NamesBegin();
Err ExternsWrite();
Err NamesWrite();

}  // namespace xl
