// Column mode of the text import: the program finds the columns of a text
// laid out in columns (a report printed to a file, say) by itself. Every
// line is split into words with their positions; lines with the same word
// layout fold into line groups; groups whose layouts line up are merged,
// best pairs first, by a score that rewards edges that line up and free
// space between words; the layout of one group becomes the column layout,
// and every line's words go to the worksheet column under which they
// stand. The file is taken in chunks of one sheet (8,192 rows, or up to a
// form feed); each chunk gets its own analysis and its own sheet.
//
// The twelve weights of the score are read from the section "Text Import"
// of the program's settings, so that the detection can be tuned there.
#pragma once

#include <cstdint>
#include <vector>

#include "core/errcode.h"
#include "files/text/textplace.h"
#include "files/text/textread.h"

struct ImportWeights {
    int16_t bandBreak = 710;
    int16_t wordCount = 1;
    int16_t oneSpace = 2;
    int16_t multiSpace = 10;
    int16_t leftOrRight = 15;
    int16_t leftAndRight = 18;
    int16_t river = 12;
    int16_t bay = -30;
    int16_t center = 1;
    int16_t overlap = -1;
    int16_t island = -3;
    int16_t lineCompare = 10;
};
ImportWeights TextImportWeightsLoad();

// One word of a line or of a layout.
struct TextWord {
    uint8_t cls = 0;        // 125 a label, else the number's format class
    uint8_t flags = 0;      // kWord... below
    uint16_t start = 0;     // first display column
    uint16_t width = 0;     // display columns
    uint16_t count = 0;     // lines that have the word
};
constexpr uint8_t kWordLinedStart = 0x01;
constexpr uint8_t kWordContains = 0x02;
constexpr uint8_t kWordLinedEnd = 0x04;
constexpr uint8_t kWordOneColumn = 0x10;
constexpr uint8_t kWordLabel = 0x20;
constexpr uint8_t kWordEndsPeriod = 0x40;
constexpr uint8_t kWordEndsColon = 0x80;

// A run of lines with one layout.
struct LineGroup {
    uint16_t previous = 0;   // the previous active group (32766 none)
    int16_t score = 0;       // with the next active group
    bool active = true;
    uint16_t firstLine = 0;
    uint16_t lineCount = 0;
    std::vector<TextWord> words;
};

// The words of one line of the program's set, in column order.
std::vector<TextWord> TextLineTokenise(const char* line);
// The score of an earlier and the next group: high when they line up.
int16_t LineGroupScore(const LineGroup& x, const LineGroup& y, const ImportWeights& w);
// Merges b's layout into a (a's lines grow by b's; b becomes inactive).
void LineGroupMerge(LineGroup& a, LineGroup& b);

// The whole column-mode import from the reader's position on; 0 or an
// error (the file stays open for the caller).
ErrCode TextImportColumns(TextReader& reader, TextTarget& t);
