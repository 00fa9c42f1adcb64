// Chart text fonts, the text group choices and the part styles.
#include "charts/model/styles.h"

#include <cstring>
#include <initializer_list>

#include "charts/model/journal.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "model/attrs/fonttable.h"

namespace {

// The style block of a new chart.
const uint8_t kStyleBlockDefault[kChartStyleBlockBytes] = {
    0xFF, 0x01, 0x00, 0xFF, 0x0F, 0x02, 0xFF, 0x02,  // title box
    0xFF, 0x01, 0x00, 0xFF, 0x0F, 0x02, 0xFF, 0x02,  // legend box
    0xFF, 0x01, 0x00, 0xFF, 0x0F, 0x02, 0xFF, 0x02,  // footnote box
    0xFF, 0x01, 0x00, 0xFF, 0x0F, 0x02, 0xFF, 0x00,  // frame
    0xFF, 0x01, 0x00, 0xFF, 0x01, 0x00, 0xFF, 0x01, 0x00, 0xFF, 0x07, 0x00, 0xFF, 0x07, 0x00,  // axis X
    0xFF, 0x01, 0x00, 0xFF, 0x01, 0x00, 0xFF, 0x01, 0x00, 0xFF, 0x07, 0x00, 0xFF, 0x07, 0x00,  // axis Y
    0xFF, 0x01, 0x00, 0xFF, 0x01, 0x00, 0xFF, 0x01, 0x00, 0xFF, 0x07, 0x00, 0xFF, 0x07, 0x00,  // axis 2Y
    0xFF, 0x01, 0x00,                                // 77-79
    0xFF, 0x01, 0x00, 0xFF, 0x01, 0x00,              // parts 11 and 7
    0xFF, 0x01, 0x00, 0x0F, 0xA8, 0x02,              // series 3 of an HLCO variant
    0xFF, 0x01, 0x00, 0x0F, 0x0F, 0x02,              // series 2 of an HLCO variant
};
// Offsets counted from the rows of kStyleBlockDefault: four boxes of 8 bytes, three axes of 15,
// then 3 and 6 bytes give 86 for series 3, and six bytes later 92 for series 2. A row that changes
// length moves these two and the offsets in ChartPartStyleOffset.
constexpr uint32_t kStyleHlcoSeries2 = 92;
constexpr uint32_t kStyleHlcoSeries3 = 86;

// Slice colours of pies without a style of their own, by slice mod 14.
const uint8_t kSliceColours[14] = {0x81, 0x44, 0xA8, 0x32, 0x7C, 0x76, 0x9D,
                                   0x00, 0x41, 0x84, 0xB2, 0x62, 0x40, 0xFF};

// The elements of each text group in the group's order.
const uint8_t kGroup0[] = {12};
// The numbers are the text elements of ChartPartTextElement: the second title line, the legend and
// the three axis titles.
const uint8_t kGroup1[] = {13, 0, 9, 10, 11};
// Footnote lines, scale indicators, elements 1-4, the data labels from 17 up, then 5 and 16. With
// 1 and 5 elements in the other groups these 34 cover elements 0-39 once each, so a new element
// needs a place in one group or the group choices pass it by.
const uint8_t kGroup2[] = {14, 15, 6, 7, 8, 1, 2, 3, 4, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                           29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 5, 16};
struct Group {
    const uint8_t* elements;
    int count;
};
// sizeof serves as the count of the third group because an element is one byte.
const Group kGroups[kChartTextGroups] = {{kGroup0, 1}, {kGroup1, 5}, {kGroup2, sizeof kGroup2}};

// Null until ChartStyleBlockEnsure has made the block, so callers test it or ensure the block
// first.
uint8_t* Block(const uint8_t* chart) { return ChartPtrGet(chart, kChartOffStyleBlock); }

bool HlcoType(uint8_t type) { return type == kChartHLCO || type == kChartHLCOVariant; }

// The series a part-0 index reads: an HLCO chart's low part shares the
// entry of its high part.
int SeriesOfIndex(const uint8_t* chart, int index) {
    // Only the plain HLCO type shares an entry, so index 1 reads entry 0 there; an HLCO variant
    // keeps 1 as 1.
    return ChartType(chart) == kChartHLCO && index == 1 ? 0 : index;
}

// Tells which layout a series uses: six fill bytes when true, three line bytes and a marker when
// false. Get, Query and Set all ask here, so that a buffer position means the same byte in each of
// them.
bool FilledSeries(const uint8_t* chart, const uint8_t* entry, int s) {
    uint8_t type = ChartType(chart);
    if (ChartSeriesStyleKind(chart, entry[kSeriesOffFormat], s) != 0 || type == kChartPie) {
        return true;
    }
    return (type == kChartLine || type == kChartXY || type == kChartMixed) && (chart[kChartOffFrameFlags] & 3) != 0;
}

// The six fill bytes of a filled series: its entry's, or the style block's
// for series 2 and 3 of an HLCO variant.
uint8_t* FillBytes(uint8_t* chart, uint8_t* entry, int s) {
    // These two series keep their fill outside the entry, so the result can be null while the
    // chart has no style block. ChartPartStyleSet then makes the block and asks again, and it also
    // compares the result with the entry's own fill to see where the colour went.
    if (ChartType(chart) == kChartHLCOVariant && (s == 2 || s == 3)) {
        uint8_t* block = Block(chart);
        return block != nullptr ? block + (s == 2 ? kStyleHlcoSeries2 : kStyleHlcoSeries3) : nullptr;
    }
    return entry + kSeriesOffFill;
}

// The cells a block creation saves and gives back, whatever it ran.
struct SavedCells {
    // The constructor copies the current chart and the cells and the destructor writes them back,
    // so an early return restores them too. The setters called in between are free to overwrite
    // both.
    uint8_t* current;
    ChartSetterCells cells;
    SavedCells() : current(ChartCurrent()), cells(ChartCells()) {}
    ~SavedCells() {
        ChartCurrentSet(current);
        ChartCells() = cells;
    }
};

// A block journalled by its pointer field and made; on an error it goes to
// the deferred free and the field is cleared.
ErrCode BlockCreate(uint8_t* chart, uint32_t field, uint32_t size, uint8_t** out) {
    // The old pointer is journalled before anything is allocated. The new block is only handed
    // out; the caller must store it in the field itself.
    if (ErrCode e = ChartJournalField(chart, field, 4)) {
        return e;
    }
    return ChartBlockAlloc(size, out);
}

// The field is read for the deferred free before it is cleared. Once it is null, the next Ensure
// call makes the block anew instead of using a half-prepared one.
void BlockDrop(uint8_t* chart, uint32_t field, uint32_t size) {
    UndoDeferFree(ChartPtrGet(chart, field), size);
    ChartPtrSet(chart, field, nullptr);
}

// Changes only what the rule names in a copy of a font description. A value outside the rule's
// range leaves the description as it was.
void ApplyRule(FmtFontDesc* d, int rule, int group, uint8_t value) {
    switch (rule) {
    case kChartRuleStyle: {
        // Value 0 stands for the group's default, 5 in group 2 and 1 elsewhere. Choices 1-4 are
        // the serif face and 5-8 the sans serif one, each plain, bold, italic and both: 6 gives (6
        // - 1) & 3 = 1, bold in the second face.
        int c = value != 0 ? value : (group == 2 ? 5 : 1);
        if (c < 1 || c > 8) {
            return;
        }
        d->styleFlags = static_cast<uint8_t>((d->styleFlags & ~3) | ((c - 1) & 3));
        // Clearing the whole field keeps the tail of a longer old name from staying behind the new
        // terminator.
        std::memset(d->face, 0, sizeof d->face);
        if (c <= 4) {
            d->familyCode = 1;
            d->pitchFamily = 0x12;
            std::strcpy(d->face, "TimesNewRomanPS");
        } else {
            d->familyCode = 0;
            d->pitchFamily = 0x22;
            std::strcpy(d->face, "Arial MT");
        }
        return;
    }
    case kChartRuleSize: {
        // Value 0 takes the group's default size and 1-9 the table entry one below, so 3 reads
        // entry 2. A larger value yields 0, which keeps the font's size.
        int points = value == 0 ? kChartTextGroupDefaultPoints[group]
                     : value <= 9 ? kChartTextSizePoints[value - 1]
                                  : 0;
        if (points != 0) {
            d->size = static_cast<int16_t>(points);
        }
        return;
    }
    default:
        // Colours 1-8 pick palette entries 0-7. Value 0 and anything above 8 keep the font's
        // colour.
        if (value >= 1 && value <= 8) {
            d->textColour = kChartTextColourPalette[value - 1];
            d->colourFlags |= 1;
        }
        return;
    }
}

}  // namespace

// The two Ensure functions call each other, and it ends because each stores its block in the
// record before it calls the other. With neither block present, this one makes the fonts, the
// other makes the styles and calls back here, and the test below finds the fonts. When the fonts
// exist already it returns without looking at the style block.
ErrCode ChartTextFontsEnsure(uint8_t* chart) {
    if (chart == nullptr || ChartPtrGet(chart, kChartOffTextFonts) != nullptr) {
        return kErrOk;
    }
    ErrCode e = kErrOk;
    {
        // The scope around this ends before ChartStyleBlockEnsure runs, so the caller's chart and
        // cells are back by then.
        SavedCells saved;
        uint8_t* block = nullptr;
        if ((e = BlockCreate(chart, kChartOffTextFonts, kChartTextFontsBytes, &block)) != kErrOk) {
            return e;
        }
        // Every text starts from font 0 of the file's first sheet, at its
        // group's size; the format layer the caller had is current again
        // afterwards.
        int formatSheet = FmtCurrentSheet();
        FmtSheetSelect(FileFirstSheet(FileCurrent()));
        // The block must be in the record before the loop: ChartTextGroupSize comes back to
        // ChartTextFontsEnsure through ChartTextGroupApply, and with a null field it would start
        // making another block, and so on without end.
        ChartPtrSet(chart, kChartOffTextFonts, block);
        ChartCurrentSet(chart);
        for (int g = 0; g < kChartTextGroups && e == kErrOk; ++g) {
            ChartCells().index = static_cast<uint16_t>(g);
            // The record's own size byte goes in as the choice, so the property is set to the
            // value it has and what matters is the fonts found for that size.
            ChartCells().choice = chart[kChartOffTextSize + g];
            e = ChartTextGroupSize();
        }
        if (formatSheet >= 0) {
            FmtSheetSelect(formatSheet);
        }
        // A failed group leaves some texts without their font, so the whole block is given up and
        // a later call starts again.
        if (e != kErrOk) {
            BlockDrop(chart, kChartOffTextFonts, kChartTextFontsBytes);
        }
    }
    return e == kErrOk ? ChartStyleBlockEnsure(chart) : e;
}

// Unlike ChartTextFontsEnsure, this goes on to the other block even when its own exists, so
// success here means that the chart has both.
ErrCode ChartStyleBlockEnsure(uint8_t* chart) {
    if (chart == nullptr) {
        return kErrOk;
    }
    if (Block(chart) != nullptr) {
        return ChartTextFontsEnsure(chart);
    }
    ErrCode e = kErrOk;
    {
        SavedCells saved;
        uint8_t* block = nullptr;
        if ((e = BlockCreate(chart, kChartOffStyleBlock, kChartStyleBlockBytes, &block)) != kErrOk) {
            return e;
        }
        std::memcpy(block, kStyleBlockDefault, kChartStyleBlockBytes);
        // Stored before the setters run, so that a nested call to this function would find the
        // block and not make a second one.
        ChartPtrSet(chart, kChartOffStyleBlock, block);
        ChartCurrentSet(chart);
        // The colour and pattern choices of series 0-5 are set again, which
        // brings them into the series entries.
        for (int s = 0; s < kChartRecordSeries && e == kErrOk; ++s) {
            // Writing the same value back is on purpose: it is the setter's work on the series
            // entry that is wanted. The first choice it refuses ends the loop and the block is
            // dropped below.
            e = ChartPropSetTo(kChartOffSeriesColour + s, chart[kChartOffSeriesColour + s]);
            if (e == kErrOk) {
                e = ChartPropSetTo(kChartOffSeriesPattern + s, chart[kChartOffSeriesPattern + s]);
            }
        }
        if (e != kErrOk) {
            BlockDrop(chart, kChartOffStyleBlock, kChartStyleBlockBytes);
        }
    }
    return e == kErrOk ? ChartTextFontsEnsure(chart) : e;
}

// The low elements are two-byte words in the font block; those from kChartTextFontWords on are
// data labels, whose font lives in the entry of their series. A missing block is made first, also
// when the font goes to an entry.
ErrCode ChartTextFontSet(uint8_t* chart, int element, uint16_t font) {
    if (chart == nullptr) {
        return kErrOk;
    }
    if (element < 0 || element >= kChartTextElements) {
        return kErrNumberOutOfRange;
    }
    if (ChartPtrGet(chart, kChartOffTextFonts) == nullptr) {
        if (ErrCode e = ChartTextFontsEnsure(chart)) {
            return e;
        }
    }
    uint8_t* at = nullptr;
    if (element < kChartTextFontWords) {
        at = ChartPtrGet(chart, kChartOffTextFonts) + 2 * element;
    } else {
        uint8_t* entry = ChartSeriesFind(chart, element - kChartTextFontWords);
        if (entry == nullptr) {
            return kErrOk;
        }
        at = entry + kSeriesOffFont;
    }
    // The old bytes must be journalled before the write, or undo would put back the new number.
    if (ErrCode e = ChartJournalBytes(at, 2)) {
        return e;
    }
    MemWr16(at, font);
    return kErrOk;
}

// The group comes from the index cell and the setting from the value cell, so a caller fills both
// first. The record byte is set before the fonts: a value the property setter refuses leaves the
// fonts alone.
ErrCode ChartTextGroupApply(int base, int rule) {
    int g = ChartCells().index;
    if (g < 0 || g >= kChartTextGroups || rule < kChartRuleStyle || rule > kChartRuleColour) {
        return kErrNumberOutOfRange;
    }
    // Only the code cell is borrowed for the call, and it is given back before the result is
    // looked at, so an error does not leave it changed.
    uint16_t savedCode = ChartCells().code;
    ChartCells().code = static_cast<uint16_t>(base + g);
    ErrCode e = ChartPropSet();
    ChartCells().code = savedCode;
    uint8_t* chart = ChartCurrent();
    if (e != kErrOk || chart == nullptr) {
        return e;
    }
    if ((e = ChartTextFontsEnsure(chart)) != kErrOk) {
        return e;
    }
    uint8_t value = ChartCells().value;
    // ChartTextGroupColour sends 254 for its choice 8. The record byte has it by now, and only the
    // font changes are skipped.
    if (rule == kChartRuleColour && value == 254) {
        return kErrOk;   // every font keeps its colour
    }
    const Group& group = kGroups[g];
    for (int i = 0; i < group.count && e == kErrOk; ++i) {
        int element = group.elements[i];
        // Each text starts from its own font, so a size change over a group with mixed faces keeps
        // the faces apart.
        const FmtFontDesc* from = FmtFontEntry(ChartTextFontGet(chart, element));
        if (from == nullptr) {
            // No format layer is current: the texts keep their numbers.
            break;
        }
        FmtFontDesc d;
        // The description is changed in a copy, since other texts can have the same font number
        // and the table entry must stay as it is for them. FmtFontFind then gives the number for
        // the changed description.
        std::memcpy(&d, from, sizeof d);
        ApplyRule(&d, rule, g, value);
        // A negative answer stops the group midway. Texts handled before it have their new fonts
        // by then, each journalled by ChartTextFontSet.
        int found = FmtFontFind(&d, 0);
        if (found < 0) {
            return kErrMemFull;
        }
        e = ChartTextFontSet(chart, element, static_cast<uint16_t>(found));
    }
    return e;
}

// The choice is stored unchanged, so 0 reaches ApplyRule as the group's default style.
ErrCode ChartTextGroupStyle() {
    ChartCells().value = ChartCells().choice;
    return ChartTextGroupApply(kChartOffTextStyle, kChartRuleStyle);
}

// Also the step by which ChartTextFontsEnsure gives a new font block its sizes, with the index and
// choice cells filled from the record.
ErrCode ChartTextGroupSize() {
    ChartCells().value = ChartCells().choice;
    return ChartTextGroupApply(kChartOffTextSize, kChartRuleSize);
}

// Menu choices count from 0 and stored colours from 1: choice 3 is stored as 4 and reads palette
// entry 3. Choice 8 becomes 254, which keeps the fonts' colours.
ErrCode ChartTextGroupColour() {
    uint8_t choice = ChartCells().choice;
    ChartCells().value = choice == 8 ? 254 : static_cast<uint8_t>(choice + 1);
    return ChartTextGroupApply(kChartOffTextColour, kChartRuleColour);
}

// The title box 23 and the footnote box 25 give -1 because they have two lines; the font functions
// handle them before or after asking here. For parts 24 and 26 an index other than 0 means the
// second line.
int ChartPartTextElement(int part, int index) {
    switch (part) {
    case 1:
        return index >= 0 && index < kChartMaxSeries ? 17 + index : -1;
    case 3:
        return index >= 0 && index <= 3 ? 1 + index : -1;
    case 9:
        return 16;
    case 24:
        return index == 0 ? 12 : 13;
    case 26:
        return index == 0 ? 14 : 15;
    case 27:
    case 29:
        return 0;
    case 30:
        return index >= 0 && index < kChartAxes ? 9 + index : -1;
    case 31:
        return index >= 0 && index < kChartAxes ? 6 + index : -1;
    default:
        return -1;
    }
}

// The offsets follow the rows of kStyleBlockDefault and must change with them. When the answer is
// 0, for an unknown part or an axis out of range, the offset is left unwritten.
int ChartPartStyleOffset(int part, int axis, int* offset) {
    int at = -1;
    int bytes = 3;
    switch (part) {
    case 23:
        at = 0;
        bytes = 8;
        break;
    case 27:
        at = 8;
        bytes = 8;
        break;
    case 25:
        at = 16;
        bytes = 8;
        break;
    case kChartPartFrame:
        at = 24;
        bytes = 8;
        break;
    case 11:
        at = 80;
        break;
    case 7:
        at = 83;
        break;
    case kChartPartAxisLine:
    case 4:
    case 36:
    case 41:
    case 42: {
        if (axis < 0 || axis >= kChartAxes) {
            return 0;
        }
        // Each axis has five groups of three bytes, 15 in all. The major grid (41) of axis 1 is at
        // 41 + 15 = 56, the fourth group of the row that starts at 47.
        int base = part == kChartPartAxisLine ? 32 : part == 4 ? 35 : part == 36 ? 38 : part == 41 ? 41 : 44;
        at = base + 15 * axis;
        break;
    }
    default:
        return 0;
    }
    if (offset != nullptr) {
        *offset = at;
    }
    return bytes;
}

// Reading can change the chart: a missing style block is made here and its creation journalled,
// even for a part that turns out to have no style bytes.
int ChartPartStyleGet(int part, int index, uint8_t* buffer10) {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr || buffer10 == nullptr) {
        return 0;
    }
    if (Block(chart) == nullptr) {
        ChartStyleBlockEnsure(chart);
    }
    std::memset(buffer10, 0, kChartStyleBufferBytes);
    if (part == kChartPartSeries || part == kChartPartSeriesAlt) {
        int s = SeriesOfIndex(chart, index);
        uint8_t* entry = ChartSeriesFind(chart, s);
        if (entry == nullptr) {
            return 0;
        }
        // A filled series puts its colour at position 4 and its pattern at 5; a line series has
        // its colour at 0, its width at 1 and its marker at 9.
        if (FilledSeries(chart, entry, s)) {
            const uint8_t* fill = FillBytes(chart, entry, s);
            if (fill != nullptr) {
                std::memcpy(buffer10, fill, 6);
            }
            return 1;
        }
        std::memcpy(buffer10, entry + kSeriesOffLine, 3);
        // The first four series of the HLCO types show no marker whatever their entry says.
        buffer10[9] = HlcoType(ChartType(chart)) && s < 4 ? 0 : entry[kSeriesOffMarker];
        // Format bit 1 switches the marker off and bit 2 the line. Format 2 thus gives width 0
        // with the marker kept, and 3 gives zero for both. ChartPartStyleSet turns these zeros
        // back into the bits.
        uint8_t format = entry[kSeriesOffFormat];
        if (format == 1 || format == 3) {
            buffer10[9] = 0;
        }
        if (format == 2 || format == 3) {
            buffer10[1] = 0;
        }
        return 1;
    }
    if (part == kChartPartPieSlice) {
        // A slice looks first for a style of its own, then takes the fill of series 0 if that has
        // a colour choice, and only then a colour from the slice table.
        if (const uint8_t* keyed = ChartKeyedStyleFind(index)) {
            std::memcpy(buffer10, keyed, 6);
            return 1;
        }
        if (chart[kChartOffSeriesColour] != 0) {
            return ChartPartStyleGet(kChartPartSeries, 0, buffer10);
        }
        // The double remainder keeps a negative index inside the table: -1 gives 13, and 15 gives
        // 1.
        const uint8_t slice[6] = {0xFF, 0x01, 0x00, 0x0F, kSliceColours[(index % 14 + 14) % 14], 0x02};
        std::memcpy(buffer10, slice, sizeof slice);
        uint8_t pattern = chart[kChartOffSeriesPattern];
        if (pattern != 0) {
            // Patterns 1-8 read table entries 0-7 and a higher one falls back to entry 0. Pattern
            // 0 does not come here and keeps the 0x02 set above.
            buffer10[5] = kChartSeriesPatterns[pattern - 1 >= 8 ? 0 : pattern - 1];
        }
        return 1;
    }
    int offset = 0;
    int bytes = ChartPartStyleOffset(part, index, &offset);
    if (bytes == 0) {
        return 0;
    }
    if (const uint8_t* block = Block(chart)) {
        std::memcpy(buffer10, block + offset, static_cast<size_t>(bytes));
    }
    return 1;
}

// Adds the -1 answer for kChartPartSeries alone, and only at the positions that can hold a colour
// or a pattern. The buffer is filled in that case too.
int ChartPartStyleQuery(int part, int index, int position, uint8_t* buffer10) {
    int answer = ChartPartStyleGet(part, index, buffer10);
    if (answer != 1 || part != kChartPartSeries || (position != 0 && position != 4 && position != 5)) {
        return answer;
    }
    const uint8_t* chart = ChartCurrent();
    int s = SeriesOfIndex(chart, index);
    const uint8_t* entry = ChartSeriesFind(chart, s);
    if (entry == nullptr) {
        return answer;
    }
    // A choice byte of 255 marks a setting taken from a value range; ChartPartStyleSet ends that
    // by writing 0.
    bool colourByRange = entry[kSeriesOffColourChoice] == 255;
    bool patternByRange = entry[kSeriesOffPatternChoice] == 255;
    if (FilledSeries(chart, entry, s)) {
        if ((position == 4 && colourByRange) || (position == 5 && patternByRange)) {
            return -1;
        }
    } else if (position == 0 && colourByRange) {
        return -1;
    }
    return answer;
}

// First finds where the part's bytes live, making the block or slice style if needed, then does
// one masked write for every kind of part, then brings the related settings into line. A mask of
// 0xFF with value 0 keeps a byte; stored 0x81 with mask 0xF0 and value 0x05 becomes 0x85.
ErrCode ChartPartStyleSet(int part, int index, const uint8_t* mask10, const uint8_t* value10) {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr || mask10 == nullptr || value10 == nullptr) {
        return kErrOk;
    }
    uint8_t* target = nullptr;
    int bytes = 0;
    int position = 0;            // buffer position of target[0]
    uint8_t* entry = nullptr;
    int s = -1;
    bool filled = false;
    bool colourByRange = false;
    bool patternByRange = false;
    if (part == kChartPartSeries || part == kChartPartSeriesAlt) {
        s = SeriesOfIndex(chart, index);
        entry = ChartSeriesFind(chart, s);
        if (entry == nullptr) {
            return kErrOk;
        }
        filled = FilledSeries(chart, entry, s);
        if (filled) {
            target = FillBytes(chart, entry, s);
            if (target == nullptr) {
                if (ErrCode e = ChartStyleBlockEnsure(chart)) {
                    return e;
                }
                target = FillBytes(chart, entry, s);
            }
            bytes = 6;
            // Only a mask of 0, which replaces the whole byte, ends the tie to a value range. A
            // partial change of the colour or pattern leaves the range in charge.
            colourByRange = mask10[4] == 0 && entry[kSeriesOffColourChoice] == 255;
            patternByRange = mask10[5] == 0 && entry[kSeriesOffPatternChoice] == 255;
        } else {
            if (!(HlcoType(ChartType(chart)) && s < 4)) {
                // The marker and the line switched off live in the format byte.
                if (ErrCode e = ChartJournalBytes(entry + kSeriesOffMarker, 1)) {
                    return e;
                }
                if (ErrCode e = ChartJournalBytes(entry + kSeriesOffFormat, 1)) {
                    return e;
                }
                // The first series have their format byte twice, in the entry and in the record,
                // so both are journalled here and written together below.
                if (s < kChartRecordSeries) {
                    if (ErrCode e = ChartJournalField(chart, kChartOffSeriesFormat + s, 1)) {
                        return e;
                    }
                }
                uint8_t format = entry[kSeriesOffFormat];
                // Marker 0 only sets the off bit and leaves the stored marker as it is. Any other
                // value clears the bit and is stored: marker 5 on format 3 gives format 2, a
                // marker without a line.
                if (mask10[9] == 0) {
                    if (value10[9] == 0) {
                        format |= 1;
                    } else {
                        format &= static_cast<uint8_t>(~1);
                        entry[kSeriesOffMarker] = value10[9];
                    }
                }
                // Width 0 means no line, so it sets bit 2, and any other width clears it. The
                // width byte itself is written with the line bytes further down.
                if (mask10[1] == 0) {
                    format = value10[1] == 0 ? static_cast<uint8_t>(format | 2) : static_cast<uint8_t>(format & ~2);
                }
                entry[kSeriesOffFormat] = format;
                if (s < kChartRecordSeries) {
                    chart[kChartOffSeriesFormat + s] = format;
                }
            }
            target = entry + kSeriesOffLine;
            bytes = 3;
            colourByRange = mask10[0] == 0 && entry[kSeriesOffColourChoice] == 255;
        }
    } else if (part == kChartPartPieSlice) {
        target = ChartKeyedStyleFind(index);
        if (target == nullptr) {
            uint8_t style[kChartStyleBufferBytes] = {};
            // The slice's present look is read before it gets an entry of its own, because
            // ChartPartStyleGet would answer from that entry afterwards. The copy lets the mask
            // keep the bytes the caller did not touch.
            ChartPartStyleGet(part, index, style);
            if (ErrCode e = ChartKeyedStyleEnsure(index, nullptr)) {
                return e;
            }
            target = ChartKeyedStyleFind(index);
            if (target == nullptr) {
                return kErrOk;
            }
            std::memcpy(target, style, 6);
        }
        bytes = 6;
    } else {
        int offset = 0;
        bytes = ChartPartStyleOffset(part, index, &offset);
        if (bytes == 0) {
            return kErrOk;
        }
        if (Block(chart) == nullptr) {
            if (ErrCode e = ChartStyleBlockEnsure(chart)) {
                return e;
            }
        }
        target = Block(chart) + offset;
    }

    // The full range is journalled before the first byte changes; if that fails, nothing is
    // written here and the steps below are skipped.
    ErrCode e = ChartJournalBytes(target, static_cast<uint32_t>(bytes));
    if (e == kErrOk) {
        for (int i = 0; i < bytes; ++i) {
            target[i] = static_cast<uint8_t>((target[i] & mask10[position + i]) | value10[position + i]);
        }
    }
    if (e == kErrOk && entry != nullptr) {
        // The line and the fill of a series keep one colour.
        uint32_t to = filled ? kSeriesOffLine : kSeriesOffFill + 4;
        // A filled series passes its fill colour to its line and a line series its line colour to
        // its fill, so the colour survives a change of type. Series 2 and 3 of an HLCO variant
        // were written in the style block, their entry did not change and there is nothing to pass
        // on.
        uint8_t colour = filled ? entry[kSeriesOffFill + 4] : entry[kSeriesOffLine];
        if (!(filled && target != entry + kSeriesOffFill)) {
            if ((e = ChartJournalBytes(entry + to, 1)) == kErrOk) {
                entry[to] = colour;
            }
        }
        if (e == kErrOk && patternByRange) {
            // The range slot, the entry's choice and, for the series the record has bytes for, the
            // record's choice go together. With 255 left in the entry, ChartPartStyleQuery would
            // go on answering -1 for the pattern.
            e = ChartSlotClear(ChartSlotOf(s, 3));
            if (e == kErrOk && (e = ChartJournalBytes(entry + kSeriesOffPatternChoice, 1)) == kErrOk) {
                entry[kSeriesOffPatternChoice] = 0;
                if (s < kChartRecordSeries && (e = ChartJournalField(chart, kChartOffSeriesPattern + s, 1)) == kErrOk) {
                    chart[kChartOffSeriesPattern + s] = 0;
                }
            }
        }
        if (e == kErrOk && colourByRange) {
            e = ChartSlotClear(ChartSlotOf(s, 2));
            if (e == kErrOk && (e = ChartJournalBytes(entry + kSeriesOffColourChoice, 1)) == kErrOk) {
                entry[kSeriesOffColourChoice] = 0;
                if (s < kChartRecordSeries && (e = ChartJournalField(chart, kChartOffSeriesColour + s, 1)) == kErrOk) {
                    chart[kChartOffSeriesColour + s] = 0;
                }
            }
        }
    }
    // The axis lines follow the frame: the first three bytes of its new style are copied to
    // offsets 32, 47 and 62, each journalled first.
    if (e == kErrOk && part == kChartPartFrame) {
        uint8_t* block = Block(chart);
        for (int a = 0; a < kChartAxes && e == kErrOk; ++a) {
            int offset = 0;
            ChartPartStyleOffset(kChartPartAxisLine, a, &offset);
            if ((e = ChartJournalBytes(block + offset, 3)) == kErrOk) {
                std::memcpy(block + offset, target, 3);
            }
        }
    }
    // Announced after an error as well, since some of the bytes may have changed before it.
    ChartChanged();
    return e;
}

namespace {

// A line of a title or footnote box exists when it has a text or a cell.
bool LineExists(const uint8_t* chart, int text) {
    return ChartTextGet(chart, text) != nullptr || ChartSlotNode(kChartSlotTextCells + text) != 0;
}

// Attribute 2 compares bold and italic together, 3 and 4 one of them: bold against bold italic
// differs for 2 and 4 but not for 3. An unknown attribute counts as equal, so it cannot produce
// the -1 of ChartPartFontQuery.
bool FontAttributeEqual(const FmtFontDesc* a, const FmtFontDesc* b, int attribute) {
    switch (attribute) {
    case 0:
        return std::strncmp(a->face, b->face, sizeof a->face) == 0;
    case 1:
        return a->size == b->size;
    case 2:
        return (a->styleFlags & 3) == (b->styleFlags & 3);
    case 3:
        return (a->styleFlags & 1) == (b->styleFlags & 1);
    case 4:
        return (a->styleFlags & 2) == (b->styleFlags & 2);
    case 5:
        return (a->styleFlags & 4) == (b->styleFlags & 4);
    case 6:
        return a->underlineKind == b->underlineKind;
    case 7:
        return a->textColour == b->textColour;
    case 8:
        return a->orientationCode == b->orientationCode;
    default:
        return true;
    }
}

// A text made empty together with the cell it was taken from.
ErrCode TextEmpty(int text) {
    // Both have to go, because LineExists counts a line as present when either one is left.
    if (ErrCode e = ChartTextSet(text, nullptr)) {
        return e;
    }
    return ChartSlotClear(kChartSlotTextCells + text);
}

// Stops at the first error; slots cleared before it stay cleared.
ErrCode SlotsClear(std::initializer_list<int> slots) {
    for (int slot : slots) {
        if (ErrCode e = ChartSlotClear(slot)) {
            return e;
        }
    }
    return kErrOk;
}

// Slot 55 is cleared with a series or its data labels, slot 56 with the legend.
constexpr int kSlotLabelsSplit = 55;
constexpr int kSlotGroupSplit = 56;

}  // namespace

// A box is handled as its two lines by calling again with the part code one higher, 23 as 24 and
// 25 as 26. A part without text is left alone and reported as success.
ErrCode ChartPartFontSet(int part, int index, const uint8_t* mask49, const uint8_t* value49) {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr || mask49 == nullptr || value49 == nullptr) {
        return kErrOk;
    }
    if (part == 23 || part == 25) {
        for (int line = 0; line < 2; ++line) {
            if (ErrCode e = ChartPartFontSet(part + 1, line, mask49, value49)) {
                return e;
            }
        }
        return kErrOk;
    }
    int element = ChartPartTextElement(part, index);
    if (element < 0) {
        return kErrOk;
    }
    const FmtFontDesc* from = FmtFontEntry(ChartTextFontGet(chart, element));
    if (from == nullptr) {
        return kErrMemFull;
    }
    uint8_t bytes[kChartFontDescBytes];
    std::memcpy(bytes, from, sizeof bytes);
    for (uint32_t i = 0; i < kChartFontDescBytes; ++i) {
        bytes[i] = static_cast<uint8_t>((bytes[i] & mask49[i]) | value49[i]);
    }
    FmtFontDesc d;
    // This copy reads sizeof d bytes out of the array, so the description must not outgrow
    // kChartFontDescBytes.
    std::memcpy(&d, bytes, sizeof d);
    int found = FmtFontFind(&d, 0);
    if (found < 0) {
        return kErrMemFull;
    }
    ChartChanged();
    return ChartTextFontSet(chart, element, static_cast<uint16_t>(found));
}

int ChartPartFontQuery(int part, int index, int attribute, uint16_t* out) {
    const uint8_t* chart = ChartCurrent();
    if (chart == nullptr) {
        return 0;
    }
    uint16_t font = 0;
    int answer = 0;
    int element = ChartPartTextElement(part, index);
    if (element >= 0) {
        font = ChartTextFontGet(chart, element);
        answer = 1;
    } else if (part == 23 || part == 25) {
        int first = part == 23 ? 12 : 14;
        uint16_t a = ChartTextFontGet(chart, first);
        uint16_t b = ChartTextFontGet(chart, first + 1);
        answer = 1;
        // A missing first line leaves the answer to the second, whether or not that one exists.
        // Two present lines are compared only when their font numbers differ; if the attribute
        // differs, the answer is -1 and out still gets the first line's font.
        if (!LineExists(chart, first)) {
            font = b;
        } else {
            font = a;
            if (LineExists(chart, first + 1) && a != b) {
                const FmtFontDesc* da = FmtFontEntry(a);
                const FmtFontDesc* db = FmtFontEntry(b);
                if (da != nullptr && db != nullptr && !FontAttributeEqual(da, db, attribute)) {
                    answer = -1;
                }
            }
        }
    }
    if (answer != 0 && out != nullptr) {
        *out = font;
    }
    return answer;
}

ErrCode ChartPartDelete(int part, int index) {
    uint8_t* chart = ChartCurrent();
    if (chart == nullptr) {
        return kErrOk;
    }
    bool pie = ChartType(chart) == kChartPie;
    switch (part) {
    case kChartPartSeries:
    case kChartPartSeriesAlt: {
        if (index < 0 || index >= kChartMaxSeries) {
            return kErrNumberOutOfRange;
        }
        if (ChartSeriesFind(chart, index) != nullptr) {
            if (ErrCode e = ChartSeriesRemove(chart, index)) {
                return e;
            }
            if (ErrCode e = ChartSlotClear(kSlotLabelsSplit)) {
                return e;
            }
        }
        // The first series lose slots 0 and 1 only. The later ones also lose 2, 3 and 4, which
        // this file uses for colour, pattern and legend text. The slots are cleared even when the
        // series had no entry.
        int attributes = index < kChartRecordSeries ? 2 : 5;
        for (int b = 0; b < attributes; ++b) {
            if (ErrCode e = ChartSlotClear(ChartSlotOf(index, b))) {
                return e;
            }
        }
        ChartChanged();
        return kErrOk;
    }
    case kChartPartDataLabels: {
        if (index < 0 || index >= kChartMaxSeries) {
            return kErrNumberOutOfRange;
        }
        // A pie's labels are switched by option bits for the whole chart, so the index is checked
        // but picks nothing there; other types clear the slot of the one series.
        ErrCode e = pie ? ChartOptionSet(0x78, 0) : SlotsClear({ChartSlotOf(index, 1), kSlotLabelsSplit});
        if (e == kErrOk) {
            ChartChanged();
        }
        return e;
    }
    case 9:
        if (ErrCode e = ChartSlotClear(kChartSlotX)) {
            return e;
        }
        ChartChanged();
        return kErrOk;
    case 23:
    case 25: {
        int first = part == 23 ? 12 : 14;
        if (ErrCode e = TextEmpty(first)) {
            return e;
        }
        return TextEmpty(first + 1);
    }
    case 24:
        return TextEmpty(index == 0 ? 12 : 13);
    case 26:
        return TextEmpty(index == 0 ? 14 : 15);
    case 27:
    case 29: {
        // The X slot goes with the legend only on a pie whose option bit 0x20 is off; with the bit
        // on it stays.
        if (pie && ChartOptionTest(0x20) == 0) {
            if (ErrCode e = ChartSlotClear(kChartSlotX)) {
                return e;
            }
        }
        // The first series have their legend texts among the chart's texts, under the series
        // number. The later ones keep theirs behind a pointer in the series entry, which the next
        // loop clears.
        for (int text = 0; text < kChartRecordSeries; ++text) {
            if (ErrCode e = TextEmpty(text)) {
                return e;
            }
        }
        for (int s = kChartRecordSeries; s < kChartMaxSeries; ++s) {
            if (ErrCode e = ChartSlotClear(ChartSlotOf(s, 4))) {
                return e;
            }
            uint8_t* entry = ChartSeriesFind(chart, s);
            char* legend = entry != nullptr ? reinterpret_cast<char*>(ChartPtrGet(entry, kSeriesOffLegend)) : nullptr;
            if (legend == nullptr) {
                continue;
            }
            // The pointer is journalled, then its text is queued for freeing, and only then is the
            // field cleared, so an error at either step leaves the entry still pointing to its
            // text. The size counts the terminator.
            if (ErrCode e = ChartJournalBytes(entry + kSeriesOffLegend, 4)) {
                return e;
            }
            // Undo puts the pointer back: the text goes with the log.
            if (ErrCode e = UndoDeferFree(legend, static_cast<uint32_t>(std::strlen(legend)) + 1)) {
                return e;
            }
            ChartPtrSet(entry, kSeriesOffLegend, nullptr);
        }
        return ChartSlotClear(kSlotGroupSplit);
    }
    case 30:
    case 31:
        if (index < 0 || index >= kChartAxes) {
            return kErrNumberOutOfRange;
        }
        // Chart texts 9-11 are the axis titles and 6-8 the scale indicators, the same numbers as
        // their text elements.
        return TextEmpty((part == 30 ? 9 : 6) + index);
    case 41:
        // Grid lines go by clearing the axis flag, and their style bytes are not touched here. The
        // axis range is left to ChartAxisFlagSet to check.
        return ChartAxisFlagSet(index, kChartAxisMajorGrid, 0);
    case 42:
        return ChartAxisFlagSet(index, kChartAxisMinorGrid, 0);
    default:
        return kErrOk;
    }
}
