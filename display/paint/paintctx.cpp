/*
 * Draws lines, fills, polygons and scrolled blocks on one device context, turning palette colours
 * and pattern ids into GDI pens and brushes. A caller binds a DC, fills in the shared attributes,
 * requests a clip rectangle and calls a primitive, which applies the clip, selects a pen or brush
 * and draws. The selectors compare what is wanted with the keys stored in the shared context and
 * build a new object when they differ, so those keys must stay in step with what the DC has
 * selected. Gradients reuse the same path, repeating one fill under 32 narrow clips.
 */
#include "display/paint/paintctx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "model/attrs/rowheights.h"
#include "platform/gdi/gdi.h"

namespace {

// R, G, B of the 256 palette colours (COLORREF order: red in the low byte).
const COLORREF kDefaultColours[256] = {
    0xFFFFFF, 0xCEEFFF, 0xC2FFFF, 0xD0FFFF, 0xBFFFE0, 0xDFFFE0, 0xFFFFE0, 0xFFEFC2,
    0xFFF1E0, 0xFFE0E0, 0xFFE0E8, 0xFFE0F1, 0xFFE0FF, 0xF5E0FF, 0xE6E0FF, 0xFFFFFF,
    0xDCE1FF, 0xB0E1FF, 0x80FFFF, 0xB4F1F1, 0x91FFC2, 0xD5FFC1, 0xFFFFC1, 0xFFE2A1,
    0xFFE1C0, 0xFFBFBF, 0xFFBFD2, 0xFFBFE1, 0xFDC1FF, 0xE4C0FF, 0xCEC0FF, 0xF7F7F7,
    0xB6C0FF, 0x81C2FF, 0x35FFFF, 0x80F1F1, 0x80FF80, 0xCAFF82, 0xFFFF80, 0xFFE082,
    0xFFC082, 0xFF9F9F, 0xFF9FC2, 0xFF9FE2, 0xFF9FFF, 0xCF9FFF, 0xA99FFF, 0xEFEFEF,
    0x9F9FFF, 0x719FFF, 0x00FFFF, 0x74E0E0, 0x32FF41, 0xC7FF42, 0xFFFF42, 0xFFC03F,
    0xE29F81, 0xFF8080, 0xFF82C0, 0xFF81E0, 0xFF7FFF, 0xC282FF, 0xA082FF, 0xE1E1E1,
    0x8080FF, 0x4181FF, 0x18E1FF, 0x40E1E1, 0x00FF00, 0xB2FF00, 0xFFFF00, 0xFFBF00,
    0xEF9152, 0xFF8161, 0xFF60A1, 0xFF62C0, 0xFF5FFF, 0xAF60FF, 0x8860FF, 0xD2D2D2,
    0x4040FF, 0x1E42FF, 0x18BFFF, 0x00E1E1, 0x00E100, 0xADE100, 0xE0E000, 0xE0A100,
    0xFF8121, 0xFF8141, 0xFF4282, 0xFF40C1, 0xF942FF, 0xA040FF, 0x7040FF, 0xC0C0C0,
    0x351FFF, 0x101FFF, 0x0081FF, 0x00BFBF, 0x00C200, 0x96C100, 0xC2C100, 0xBF8200,
    0xFF8000, 0xFF4141, 0xFF2281, 0xFF22C2, 0xFF22FF, 0x972BF5, 0x5922FF, 0xB2B2B2,
    0x251FE0, 0x0020E1, 0x0062E2, 0x00A1A1, 0x00A000, 0x829F00, 0x808000, 0xC08141,
    0xE16200, 0xFF0041, 0xE10062, 0xFF00C2, 0xFF00FF, 0x8000FF, 0x4100FF, 0xA2A2A2,
    0x0000C2, 0x0000FF, 0x0041BF, 0x008080, 0x008000, 0x508200, 0x626000, 0xA06000,
    0xC24100, 0xC22240, 0xC20041, 0xFF0081, 0xE000E0, 0x7F00DF, 0x4100C2, 0x8F8F8F,
    0x0000A0, 0x0000E1, 0x003FA1, 0x006262, 0x006000, 0x3C6000, 0x414000, 0x804000,
    0xE21F00, 0xC24040, 0xA20040, 0xA10060, 0x9F00A1, 0x7F00C0, 0x0F009F, 0x808080,
    0x000060, 0x1212C2, 0x004282, 0x004242, 0x004200, 0x234000, 0x3F3200, 0x802F00,
    0xFF0000, 0xA02020, 0xA10022, 0x800040, 0x800080, 0x400082, 0x000080, 0x727272,
    0x000040, 0x121FA1, 0x004260, 0x003131, 0x003100, 0x222F00, 0x412000, 0x602000,
    0xC22000, 0xC02222, 0x800000, 0x7F001F, 0x5F0040, 0x420062, 0x120062, 0x5F5F5F,
    0x000020, 0x002162, 0x002041, 0x002121, 0x002100, 0x1F2000, 0x2F1F00, 0x4F2000,
    0xE00000, 0xA10000, 0x610000, 0x62001F, 0x420020, 0x400040, 0x120041, 0x4F4F4F,
    0x000010, 0x102252, 0x00112F, 0x001010, 0x001000, 0x0C1200, 0x1F1200, 0x401000,
    0xC20000, 0xAF0000, 0x4F0000, 0x400000, 0x310011, 0x2F001F, 0x0F0022, 0x404040,
    0xA1B1D0, 0x75A1E0, 0x6AB0D2, 0x7CC2C0, 0x68C182, 0x97C081, 0xBCC27F, 0xCFB271,
    0xD2B1B1, 0xE09F9F, 0xE0A1C0, 0xDE9FE2, 0xEB91EF, 0xC89FE2, 0xBC8FF1, 0x2F2F2F,
    0x4F607F, 0x5262A1, 0x106280, 0x3F8282, 0x1F623F, 0x3E613C, 0x5E6037, 0x604110,
    0x824242, 0xA16062, 0x814162, 0x813160, 0x622160, 0x522162, 0x623F81, 0x000000,
};

// Fill patterns 0-63: eight rows, bottom row first, bit 7 leftmost; a 0 bit
// takes the fill colour, a 1 bit the background.
const uint8_t kFillPatterns[64][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x7D, 0xBE, 0x5F, 0xAF, 0xD7, 0xEB, 0xF5, 0xFA},
    {0xAB, 0xD5, 0xEA, 0x75, 0xBA, 0x5D, 0xAE, 0x57},
    {0x6F, 0xB7, 0xDB, 0xED, 0xF6, 0x7B, 0xBD, 0xDE},
    {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE},
    {0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD, 0xEE},
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},
    {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55},
    {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},
    {0xBE, 0x7D, 0xFA, 0xF5, 0xEB, 0xD7, 0xAF, 0x5F},
    {0xD5, 0xAB, 0x57, 0xAE, 0x5D, 0xBA, 0x75, 0xEA},
    {0xDE, 0xBD, 0x7B, 0xF6, 0xED, 0xDB, 0xB7, 0x6F},
    {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F},
    {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
    {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00},
    {0x55, 0xEE, 0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB},
    {0x7D, 0xBB, 0xD7, 0xEF, 0xD7, 0xBB, 0x7D, 0xFE},
    {0x8E, 0xDD, 0xE8, 0x70, 0xB8, 0xDD, 0x8B, 0x07},
    {0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55},
    {0x77, 0x77, 0x77, 0x00, 0x77, 0x77, 0x77, 0x00},
    {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x00},
    {0xFF, 0x7F, 0xFF, 0x77, 0xFF, 0x7F, 0xFF, 0x55},
    {0x4F, 0x4F, 0x4F, 0x4F, 0x40, 0x40, 0xFF, 0x40},
    {0x00, 0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22},
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77},
    {0xFB, 0xBF, 0xF7, 0xFE, 0xDF, 0xFD, 0xEF, 0x7F},
    {0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF, 0x77},
    {0xFF, 0xF7, 0xFF, 0x7F, 0xFF, 0xF7, 0xFF, 0x7F},
    {0xFF, 0xFF, 0xF5, 0xFB, 0xFF, 0xFF, 0x5F, 0xBF},
    {0xFF, 0xF7, 0xFB, 0xFD, 0xFF, 0xDF, 0xBF, 0x7F},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
    {0x72, 0xF3, 0x3F, 0x27, 0xE4, 0xFC, 0xCF, 0x4E},
    {0xF7, 0xF7, 0xF7, 0x00, 0x7F, 0x7F, 0x7F, 0x00},
    {0xFB, 0xFD, 0xFE, 0x7F, 0x3E, 0xDD, 0xE3, 0xF7},
    {0xFE, 0xFE, 0xFE, 0x7D, 0xBB, 0xC6, 0xBB, 0x7D},
    {0xFB, 0xFB, 0xF5, 0xAA, 0xBF, 0xBF, 0x5F, 0xAA},
    {0xFE, 0xFE, 0xFD, 0xF3, 0xCF, 0xB7, 0x7B, 0xFC},
    {0x1C, 0xEB, 0xF7, 0xF7, 0xC1, 0xBE, 0x7F, 0x7F},
    {0xF7, 0xFB, 0xFD, 0x00, 0x55, 0xAB, 0xDF, 0xEF},
    {0x07, 0x07, 0x67, 0x88, 0x70, 0x70, 0x76, 0x88},
    {0xF7, 0xEB, 0xD5, 0xAA, 0xD5, 0xEB, 0xF7, 0xFF},
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},
    {0x66, 0x99, 0x99, 0x66, 0x66, 0x99, 0x99, 0x66},
    {0xFF, 0x55, 0xFF, 0x77, 0xBE, 0xDD, 0xEB, 0x77},
    {0xFD, 0xFA, 0x77, 0x77, 0x77, 0x77, 0xAF, 0xDF},
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},
    {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00},
    {0xE7, 0xDB, 0xBD, 0x7E, 0x7E, 0xBD, 0xDB, 0xE7},
    {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66},
    {0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66},
    {0x33, 0x99, 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66},
    {0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77, 0xEE},
    {0x33, 0x00, 0xCC, 0x00, 0x33, 0x00, 0xCC, 0x00},
    {0x0F, 0x0F, 0xF0, 0xF0, 0x0F, 0x0F, 0xF0, 0xF0},
    {0xCC, 0xCC, 0xCC, 0xCC, 0x33, 0x33, 0x33, 0x33},
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F},
    {0xAA, 0x55, 0xAA, 0x55, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xAF, 0x5F, 0xAF, 0x5F, 0xAF, 0x5F, 0xAF, 0x5F},
};
// The 32 gradient dithers (ids -1..-32 at indices 0..31).
const uint8_t kGradientPatterns[32][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFB, 0xFF, 0xFF, 0xFF, 0xBF, 0xFF},
    {0xFF, 0xFF, 0xBB, 0xFF, 0xFF, 0xFF, 0xBB, 0xFF},
    {0xFE, 0xFF, 0xBB, 0xFF, 0xEF, 0xFF, 0xBB, 0xFF},
    {0xEE, 0xFF, 0xBB, 0xFF, 0xEE, 0xFF, 0xBB, 0xFF},
    {0xEE, 0xFF, 0xBA, 0xFF, 0xEE, 0xFF, 0xAB, 0xFF},
    {0xEE, 0xFF, 0xAA, 0xFF, 0xEE, 0xFF, 0xAA, 0xFF},
    {0xEA, 0xFF, 0xAA, 0xFF, 0xAE, 0xFF, 0xAA, 0xFF},
    {0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF},
    {0xAA, 0xFD, 0xAA, 0xFF, 0xAA, 0xDF, 0xAA, 0xFF},
    {0xAA, 0xDD, 0xAA, 0xFF, 0xAA, 0xDD, 0xAA, 0xFF},
    {0xAA, 0xDD, 0xAA, 0xF7, 0xAA, 0xDD, 0xAA, 0x7F},
    {0xAA, 0x5D, 0xAA, 0x77, 0xAA, 0xD5, 0xAA, 0x77},
    {0xAA, 0x55, 0xAA, 0x77, 0xAA, 0x55, 0xAA, 0x77},
    {0xAA, 0x55, 0xAA, 0x75, 0xAA, 0x55, 0xAA, 0x57},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0xAA, 0x55, 0xA8, 0x55, 0xAA, 0x55, 0x8A, 0x55},
    {0xAA, 0x55, 0x88, 0x55, 0xAA, 0x55, 0x88, 0x55},
    {0x2A, 0x55, 0x88, 0x55, 0xA2, 0x55, 0x88, 0x55},
    {0x22, 0x55, 0x88, 0x55, 0x22, 0x55, 0x88, 0x55},
    {0x22, 0x55, 0x08, 0x55, 0x22, 0x55, 0x80, 0x55},
    {0x20, 0x55, 0x08, 0x55, 0x02, 0x55, 0x80, 0x55},
    {0x20, 0x55, 0x00, 0x55, 0x02, 0x55, 0x00, 0x55},
    {0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55},
    {0x00, 0x51, 0x00, 0x55, 0x00, 0x15, 0x00, 0x55},
    {0x00, 0x11, 0x00, 0x55, 0x00, 0x11, 0x00, 0x55},
    {0x00, 0x11, 0x00, 0x54, 0x00, 0x11, 0x00, 0x45},
    {0x00, 0x11, 0x00, 0x44, 0x00, 0x11, 0x00, 0x44},
    {0x00, 0x10, 0x00, 0x44, 0x00, 0x01, 0x00, 0x44},
    {0x00, 0x00, 0x00, 0x44, 0x00, 0x00, 0x00, 0x44},
    {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x04},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
};

// Line patterns: 0-6 horizontal dashes (every row the same byte), 7-13
// vertical ones (rows on or off). A 1 bit takes the line colour.
const uint8_t kLinePatterns[kLinePatternCount][8] = {
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, {0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81},
    {0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC}, {0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4},
    {0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA}, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0},
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
    {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
};

// Line styles 0..7 as 16-bit dash masks, used from bit 15 down.
const uint16_t kDashMasks[8] = {0x0000, 0xFFFF, 0xFFF0, 0xF0F0, 0xFF3C, 0xFCCC, 0xCCCC, 0xAAAA};

// Pattern-line index (1-based) an outline of each line style is drawn
// with. The styles that have no dash pattern of their own take the nearest
// one, so that no index falls before the table: solid and long dashes the
// long dash, dash-dot and dash-dot-dot their look-alikes.
const uint8_t kOutlinePatternByStyle[8] = {0, 3, 3, 6, 4, 5, 1, 7};

// Maps a 4-bit colour number to a palette index; entry 0 is 255 (black), entry 1 is 15 (white) and
// entry 2 is 129 (red).
const uint8_t kColor16Map[16] = {255, 15, 129, 68, 168, 50, 124, 70, 174, 132, 186, 131, 172, 118, 95, 159};

// Palette index to palette index for displays of at most 4 colour planes.
uint8_t ReduceEntry(int index) {
    // Rows follow the high nibble of the palette index and columns the low nibble. The tenth row
    // is shared by the high nibbles 9 to 15.
    static const uint8_t kRows[10][16] = {
        {0, 0, 50, 50, 68, 70, 70, 70, 70, 168, 168, 124, 124, 124, 174, 0},
        {129, 50, 50, 50, 68, 70, 70, 70, 70, 168, 168, 124, 124, 124, 174, 31},
        {129, 129, 50, 50, 68, 70, 70, 70, 70, 168, 124, 124, 124, 124, 174, 95},
        {129, 129, 50, 50, 68, 70, 70, 70, 168, 168, 124, 124, 124, 124, 174, 95},
        {129, 129, 50, 50, 68, 70, 70, 70, 168, 168, 124, 124, 124, 124, 124, 95},
        {129, 129, 50, 50, 68, 118, 70, 70, 168, 168, 124, 124, 124, 124, 174, 95},
        {129, 129, 131, 131, 68, 118, 118, 168, 168, 168, 124, 124, 124, 124, 174, 111},
        {129, 129, 131, 131, 132, 118, 118, 168, 168, 168, 168, 124, 124, 124, 174, 159},
        {129, 129, 131, 131, 132, 118, 118, 168, 168, 186, 186, 172, 124, 124, 174, 159},
        {129, 129, 131, 131, 132, 118, 118, 168, 168, 186, 186, 172, 172, 172, 174, 159},
    };
    int row = index >> 4;
    // Index 83 is row 5, column 3 and becomes 50.
    if (row <= 8) return kRows[row][index & 15];
    // Black needs its own case, since column 15 of the shared row would turn it into 159.
    if (row == 15 && (index & 15) == 15) return 255;
    // Index 200 would be row 12, so it reads column 8 of the shared row and becomes 168.
    return kRows[9][index & 15];
}

PaintContext g_ctx;
// Binding and releasing a DC reset g_ctx but not these attributes, so values set by one caller
// stay in force until another changes them.
DrawAttrs g_attrs;

// Scales each channel to three quarters, rounding down: 255 becomes 765 >> 2 = 191, so white dims
// to 0xBFBFBF. The channels are separated first so that no carry runs from one into the next.
COLORREF Dim(COLORREF c) {
    uint32_t r = ((c & 0xFF) * 3) >> 2, g = (((c >> 8) & 0xFF) * 3) >> 2, b = (((c >> 16) & 0xFF) * 3) >> 2;
    return r | (g << 8) | (b << 16);
}

// An 8 x 8 colour bitmap of a pattern: set bits take `one`, clear bits
// `zero`; fill patterns store their bottom row first.
HBRUSH PatternBrush(const uint8_t rows[8], COLORREF zero, COLORREF one, bool bottomFirst) {
    uint8_t bits[8 * 8 * 4];
    for (int y = 0; y < 8; ++y) {
        uint8_t row = rows[bottomFirst ? 7 - y : y];
        for (int x = 0; x < 8; ++x) {
            // Bit 7 is the leftmost pixel: a row of 0xF0 gives four pixels of `one`, then four of
            // `zero`.
            COLORREF c = ((row >> (7 - x)) & 1) ? one : zero;
            uint8_t* px = bits + (y * 8 + x) * 4;
            // The bitmap wants blue in the first byte, while a COLORREF keeps red in its low byte,
            // so the channels are written in reverse.
            px[0] = static_cast<uint8_t>(c >> 16);
            px[1] = static_cast<uint8_t>(c >> 8);
            px[2] = static_cast<uint8_t>(c);
            px[3] = 0;
        }
    }
    HBITMAP bm = CreateBitmap(8, 8, 1, 32, bits);
    if (bm == 0) return 0;
    HBRUSH b = CreatePatternBrush(bm);
    // CreatePatternBrush takes its own copy of the bitmap, so the bitmap can go at once, whether
    // or not the brush was made.
    DeleteObject(bm);
    return b;
}

// Takes ownership of b and makes it the current brush. The cache keys are left alone, so the
// caller must set brushFill, brushBack and brushPattern to describe the new brush.
void BrushReplace(HBRUSH b) {
    // A brush that could not be created is replaced by the stock grey one, so the fill still
    // shows. Deleting a stock object later does no harm in GDI.
    if (b == 0) b = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    // The new brush goes into the DC before the old one is deleted, because GDI does not delete an
    // object that is still selected.
    SelectObject(g_ctx.dc, b);
    if (g_ctx.brush != 0) DeleteObject(g_ctx.brush);
    g_ctx.brush = b;
}

// Folds the scroll distance gathered by PaintScrollRect into the brush origin. Patterns repeat
// every 8 pixels, so the remainder is enough to line new painting up with pixels that have moved.
void BrushOrgSync() {
    g_ctx.brushOrgX = (g_ctx.brushOrgX + g_ctx.scrollDx) % 8;
    g_ctx.brushOrgY = (g_ctx.brushOrgY + g_ctx.scrollDy) % 8;
    if (g_ctx.brush != 0) UnrealizeObject(g_ctx.brush);
    // The % operator keeps the sign, so the stored origin lies in -7..7. An origin of 3 with a
    // scroll of -5 gives -2, which is passed on as 6.
    SetBrushOrg(g_ctx.dc, g_ctx.brushOrgX < 0 ? g_ctx.brushOrgX + 8 : g_ctx.brushOrgX,
                g_ctx.brushOrgY < 0 ? g_ctx.brushOrgY + 8 : g_ctx.brushOrgY);
    // The distance is now part of the origin; leaving it here would count it twice at the next
    // call.
    g_ctx.scrollDx = g_ctx.scrollDy = 0;
}

// Deletes the cached pen and brush but not the DC itself, which belongs to the caller. The DC must
// still be valid here, so a caller has to release or rebind the context before destroying it.
void FreeObjects() {
    if (g_ctx.dc == 0) return;
    // Stock objects are selected first to push ours out of the DC; a pen or brush that is still
    // selected would not be deleted and would leak.
    SelectObject(g_ctx.dc, GetStockObject(BLACK_PEN));
    SelectObject(g_ctx.dc, GetStockObject(BLACK_BRUSH));
    SelectObject(g_ctx.dc, GetStockObject(SYSTEM_FONT));
    SelectClipRgn(g_ctx.dc, 0);
    if (g_ctx.pen != 0) DeleteObject(g_ctx.pen);
    if (g_ctx.brush != 0) DeleteObject(g_ctx.brush);
    g_ctx.pen = 0;
    g_ctx.brush = 0;
}

}  // namespace

PaintContext& Paint() { return g_ctx; }
DrawAttrs& PaintAttrs() { return g_attrs; }
const COLORREF* DefaultColorTablePtr() { return kDefaultColours; }

ErrCode PaintContextBind(HDC dc, uint16_t deviceFlags) {
    // Binding the same DC again keeps the pen, the brush and their keys, and only puts the DC's
    // state back to the defaults.
    if (dc == g_ctx.dc && dc != 0) {
        PaintContextDefaults();
        return kErrOk;
    }
    // The old objects must be freed before the context is overwritten, as its fields hold the only
    // handles to them. The reset also clears the requested clip, the scroll remainders and the
    // gradient and feedback switches.
    FreeObjects();
    g_ctx = PaintContext{};
    g_ctx.dc = dc;
    g_ctx.deviceFlags = deviceFlags;
    g_ctx.colours = kDefaultColours;
    // A null DC is a valid way to unbind: the colour table is set, so colour lookups work, but no
    // pen or brush exists.
    if (dc == 0) return kErrOk;
    // The keys are set together with the objects they describe, so a first request for a black pen
    // finds this one in the cache.
    g_ctx.penColour = kDefaultColours[kPaletteBlack];
    g_ctx.pen = CreatePen(PS_SOLID, 1, g_ctx.penColour);
    g_ctx.brush = CreateSolidBrush(kDefaultColours[kPaletteWhite]);
    g_ctx.brushPattern = kPatternBackground;
    g_ctx.brushFill = g_ctx.brushBack = kDefaultColours[kPaletteWhite];
    g_ctx.ppiX = static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSX));
    g_ctx.ppiY = static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSY));
    // A device that reports no resolution is treated as 96 dots per inch, which keeps the pen
    // scale below from becoming zero.
    if (g_ctx.ppiX <= 0) g_ctx.ppiX = 96;
    if (g_ctx.ppiY <= 0) g_ctx.ppiY = 96;
    int colours = GetDeviceCaps(dc, NUMCOLORS);
    // NUMCOLORS is -1 on devices with more than 8 bits per pixel, hence the test for a positive
    // count before calling a device monochrome.
    g_ctx.monochrome = (colours > 0 && colours < 4) ? 8 : 0;
    int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    g_ctx.colourPlanes = static_cast<int16_t>(bits > 0 ? bits : 24);
    // Six points in device pixels: at 96 dots per inch, 6 * 96 / 72 = 8.
    g_ctx.penWidthScale = static_cast<int16_t>(MulDivRound(6, g_ctx.ppiY, 72));
    // Comes last because it selects the pen and brush created above into the DC.
    PaintContextDefaults();
    return kErrOk;
}

void PaintContextRelease() {
    FreeObjects();
    g_ctx = PaintContext{};
}

// Puts the DC and the cached state back in agreement, which is needed when other code has changed
// the DC since the last binding. The requested clip, the colour keys and the DrawAttrs are not
// touched.
void PaintContextDefaults() {
    HDC dc = g_ctx.dc;
    if (dc == 0) return;
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SelectClipRgn(dc, 0);
    // The clip region was just removed, so the record is set to a rectangle that differs from
    // ordinary requests; the next PaintClipApply then really sets the clip instead of taking it as
    // already in place.
    g_ctx.applied = RECT{-1, -1, -1, -1};
    if (g_ctx.pen != 0) SelectObject(dc, g_ctx.pen);
    if (g_ctx.brush != 0) SelectObject(dc, g_ctx.brush);
    SetBkMode(dc, TRANSPARENT);
    g_ctx.textColour = kDefaultColours[kPaletteBlack];
    SetTextColor(dc, g_ctx.textColour);
    SetPolyFillMode(dc, WINDING);
    g_ctx.currentFont = 9999;
}

// ---- clipping ----

void PaintClipRequest(int left, int top, int right, int bottom) { g_ctx.requested = RECT{left, top, right, bottom}; }

void PaintClipApply() {
    const RECT& r = g_ctx.requested;
    const RECT& a = g_ctx.applied;
    if (r.left == a.left && r.top == a.top && r.right == a.right && r.bottom == a.bottom) return;
    PaintClipSet(r.left, r.top, r.right, r.bottom);
}

// Sets the clip at once and leaves the requested rectangle alone, so the next PaintClipApply goes
// back to the request if the two differ.
void PaintClipSet(int left, int top, int right, int bottom) {
    if (g_ctx.dc != 0) {
        // IntersectClipRect can only shrink the current region, so the old clip is removed first;
        // otherwise successive clips would narrow down to their common part.
        SelectClipRgn(g_ctx.dc, 0);
        IntersectClipRect(g_ctx.dc, left, top, right, bottom);
    }
    g_ctx.applied = RECT{left, top, right, bottom};
}

// ---- pen, brush and text colour ----

void PaintPenSelect() {
    ColorWord w = g_attrs.lineColour;
    COLORREF c = PaintColorWordRgb(w);
    // With so few colours a light shade could vanish against the paper, so a colour word other
    // than plain white is drawn in black.
    if (g_ctx.monochrome && w != kPaletteWhite) c = kDefaultColours[kPaletteBlack];
    // A match returns without selecting anything, which relies on the cached pen still being in
    // the DC. Code that selects another pen must put this one back, as PaintPolygon does.
    if (c == g_ctx.penColour && g_ctx.pen != 0) return;
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    if (pen == 0) pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    SelectObject(g_ctx.dc, pen);
    if (g_ctx.pen != 0) DeleteObject(g_ctx.pen);
    g_ctx.pen = pen;
    g_ctx.penColour = c;
}

// Makes the DC's brush match the fill attributes. The band matters only for gradients, where it
// picks one of the 32 dithers; other fills pass 0.
void PaintBrushSelect(int band) {
    COLORREF c1 = PaintColorWordRgb(g_attrs.fillColour);
    COLORREF c2 = PaintColorWordRgb(g_attrs.fillBackground);
    int id = g_attrs.pattern;
    if (g_ctx.gradientEnabled && id >= 60 && id <= 63) {
        // Patterns 61 and 63 run the opposite way to 60 and 62, which is done by swapping the
        // colours, not the order of the bands.
        if (id == 61 || id == 63) std::swap(c1, c2);
        // Band 0 becomes id -1, which is all background, and band 31 becomes -32, which is all
        // fill colour. The replaced id is also the cache key, so neighbouring bands do not share a
        // brush.
        id = -(band + 1);
    }
    if (c1 == g_ctx.brushFill && c2 == g_ctx.brushBack && id == g_ctx.brushPattern && g_ctx.brush != 0) return;
    HBRUSH b = 0;
    if (id == kPatternSolid) {
        b = CreateSolidBrush(c1);
    } else if (id >= 0 && id <= kPatternBackground) {
        b = CreateSolidBrush(c2);
    } else if (id < 0 && id >= -32) {
        b = PatternBrush(kGradientPatterns[-id - 1], c1, c2, true);
    } else if (id > 2 && id < 64) {
        b = PatternBrush(kFillPatterns[id], c1, c2, true);
    } else {
        b = CreateSolidBrush(c2);
    }
    g_ctx.brushFill = c1;
    g_ctx.brushBack = c2;
    g_ctx.brushPattern = id;
    BrushReplace(b);
    // The cast turns negative dither ids into large numbers, so they are aligned along with
    // patterns 3 and up. The solid ids 0 to 2 have no pattern to align.
    if (static_cast<unsigned>(id) > 2) BrushOrgSync();
}

// The DC is called only when the colour changes, so text colour must be set through here to keep
// the cached value true.
void PaintTextColorSet(COLORREF colour) {
    if (g_ctx.monochrome && (colour & 0xFFFFFF) != 0xFFFFFF) colour = kDefaultColours[kPaletteBlack];
    if (colour == g_ctx.textColour) return;
    g_ctx.textColour = colour;
    SetTextColor(g_ctx.dc, colour);
}

// ---- primitives ----

void PaintPatternBar(int x, int y, int w, int h, DWORD rop) {
    if (w == 0 || h == 0 || g_attrs.lineColour == kColorNone) return;
    int index = g_attrs.patternLine - 1;
    // Falls back to the third pattern, the long dash, which also covers a patternLine of 0.
    if (index < 0 || index >= kLinePatternCount) index = 2;   // never before or past the table
    COLORREF c1 = PaintColorWordRgb(g_attrs.lineColour);
    // Gaps between dashes take the fill background, or white when none is set.
    COLORREF c2 = g_attrs.fillBackground < 0 ? PaintColorRgb(kPaletteWhite) : PaintColorWordRgb(g_attrs.fillBackground);
    BrushReplace(PatternBrush(kLinePatterns[index], c2, c1, false));
    // This marker equals no fill pattern id, so the next PaintBrushSelect cannot mistake the line
    // brush for its own and builds a new one.
    g_ctx.brushPattern = kBrushLinePattern;
    g_ctx.brushFill = c1;
    BrushOrgSync();
    PaintClipApply();
    PatBlt(g_ctx.dc, x, y, w, h, rop);
}

namespace {

// State of a dashed line while it is drawn pixel by pixel: f is the thickness in pixels, h the
// offset that centres it on the path, bit the current place in the dash mask, and step the pixels
// already spent on that bit.
struct StyledLine {
    int f = 1, h = 0;
    DWORD rop = PATCOPY;
    uint16_t bit = 0x8000, mask = 0xFFFF;
    int step = 0;
};

// Paints one position of the line if the current mask bit is set, then moves along the mask. The
// dab is laid across the main direction: a horizontal run for steep lines, a vertical one for flat
// lines.
void DashStep(StyledLine& s, int x, int y, bool steep) {
    if (s.bit & s.mask) {
        if (steep) PatBlt(g_ctx.dc, x - s.h, y, s.f, 1, s.rop);
        else PatBlt(g_ctx.dc, x, y - s.h, 1, s.f, s.rop);
    }
    if (g_attrs.lineWidth > 0) {
        // Thick lines hold a mask bit for f + 1 steps so that dashes grow with the width: with f =
        // 9, a bit lasts 10 pixels. Hairlines use one bit per pixel.
        if (++s.step <= s.f) return;
        s.step = 0;
    }
    s.bit = static_cast<uint16_t>(s.bit >> 1);
    // After 16 bits the mask starts again from the top.
    if (s.bit == 0) s.bit = 0x8000;
}

// Steps from p1 towards p2 (the end point excluded) in equal steps.
void StyledSegment(StyledLine& s, int x1, int y1, int x2, int y2) {
    int dx = x2 - x1, dy = y2 - y1;
    // An exact diagonal counts as steep.
    bool steep = std::abs(dy) >= std::abs(dx);
    int n = std::max(std::abs(dx), std::abs(dy));
    // Equal end points give n = 0, so the loop is skipped and the divisions by n are never
    // reached. From (0,0) to (4,2), n is 4 and the points are (0,0), (1,0), (2,1) and (3,1).
    for (int i = 0; i < n; ++i) {
        int x = x1 + (dx * i) / n;
        int y = y1 + (dy * i) / n;
        DashStep(s, x, y, steep);
    }
}

void StyledBegin(StyledLine& s) {
    // Line width counts in sevenths of the 6-point scale: at a scale of 8, width 7 gives w = 8, so
    // f = 9 and h = 4, while width 0 gives a single pixel.
    int w = MulDivRound(g_attrs.lineWidth, g_ctx.penWidthScale, 7);
    s.f = w + 1;
    s.h = w >> 1;
    s.rop = (g_attrs.lineColour & kColorXor) ? PATINVERT : PATCOPY;
    s.mask = kDashMasks[g_attrs.lineStyle & 7];
}

}  // namespace

// Takes y before x, unlike PaintLineXY. It chooses between four ways of drawing: a pattern bar, an
// outline-feedback bar, a GDI hairline, and the pixel-by-pixel dashed or thick line.
void PaintLine(int y1, int x1, int y2, int x2) {
    if (g_attrs.patternLine != 0) {
        // The bar covers the bounding box with both end points included, hence the + 1.
        PaintPatternBar(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1, PATCOPY);
        return;
    }
    if (g_attrs.lineColour == kColorNone || g_attrs.lineStyle == 0) return;
    PaintClipApply();
    bool xorLine = (g_attrs.lineColour & kColorXor) != 0;
    if (g_ctx.outlineFeedback) {
        bool vertical = x1 == x2;
        // patternLine is known to be 0 here, so it can be lent to PaintPatternBar and simply set
        // back to 0 afterwards. The bar is drawn without the + 1, leaving out the far end as
        // LineTo does.
        g_attrs.patternLine = static_cast<int16_t>(OutlinePatternIndex(g_attrs.lineStyle, vertical));
        DWORD rop = xorLine ? PATINVERT : PATCOPY;
        if (vertical) PaintPatternBar(x1, std::min(y1, y2), 1, std::abs(y2 - y1), rop);
        else PaintPatternBar(std::min(x1, x2), y1, std::abs(x2 - x1), 1, rop);
        g_attrs.patternLine = 0;
        return;
    }
    if (g_attrs.lineStyle == 1 && g_attrs.lineWidth == 0) {
        PaintPenSelect();
        if (xorLine) SetROP2(g_ctx.dc, R2_XORPEN);
        MoveTo(g_ctx.dc, x1, y1);
        LineTo(g_ctx.dc, x2, y2);
        // The copy mode must come back, since later pen drawing on this DC expects to overwrite.
        if (xorLine) SetROP2(g_ctx.dc, R2_COPYPEN);
        return;
    }
    // Dabs are painted with the brush, and PaintBrushSelect reads the fill attributes, so the line
    // colour is lent to them for the call. The caller's values are put back below.
    ColorWord saveBack = g_attrs.fillBackground;
    ColorWord saveFill = g_attrs.fillColour;
    int16_t savePattern = g_attrs.pattern;
    g_attrs.fillBackground = g_attrs.lineColour;
    g_attrs.fillColour = g_attrs.lineColour;
    // A solid pattern id makes a plain brush and needs no origin alignment.
    g_attrs.pattern = kPatternBackground;
    PaintBrushSelect(0);
    StyledLine s;
    StyledBegin(s);
    StyledSegment(s, x1, y1, x2, y2);
    g_attrs.fillBackground = saveBack;
    g_attrs.fillColour = saveFill;
    g_attrs.pattern = savePattern;
}

void PaintLineXY(int x1, int y1, int x2, int y2) { PaintLine(y1, x1, y2, x2); }

void PaintPolyline(const POINT* points, int count) {
    if (count <= 0 || points == nullptr || g_attrs.lineColour == kColorNone) return;
    // Solid hairlines go out as one connected path with a single pen and raster mode change; other
    // styles are split into separate lines.
    if (g_attrs.lineStyle == 1 && g_attrs.lineWidth == 0 && !g_ctx.outlineFeedback) {
        PaintClipApply();
        PaintPenSelect();
        bool xorLine = (g_attrs.lineColour & kColorXor) != 0;
        if (xorLine) SetROP2(g_ctx.dc, R2_XORPEN);
        MoveTo(g_ctx.dc, points[0].x, points[0].y);
        for (int i = 1; i < count; ++i) LineTo(g_ctx.dc, points[i].x, points[i].y);
        if (xorLine) SetROP2(g_ctx.dc, R2_COPYPEN);
        return;
    }
    // Each segment starts its own dash state in PaintLine, so the dash pattern begins afresh at
    // every corner.
    for (int i = 1; i < count; ++i) PaintLineXY(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

namespace {

// A background colour is required even for a solid fill, and the default attributes fill nothing.
bool FillWanted() {
    return g_attrs.fillColour != kColorNone && g_attrs.fillBackground >= 0 && g_attrs.pattern != kPatternHollow;
}

// Among the ids 0 to 63, the mask lets through exactly 60 to 63.
bool GradientWanted() { return g_ctx.gradientEnabled && (g_attrs.pattern & 0x3C) == 0x3C; }

// The part of the extent that gradient band `band` of 32 covers.
bool GradientBandClip(const RECT& extent, const RECT& saved, int band, RECT* out) {
    RECT r = extent;
    bool across = g_attrs.pattern == 60 || g_attrs.pattern == 61;
    if (across) {
        int w = extent.right - extent.left;
        // A band's end is computed by the same formula as the next band's start, so rounding
        // leaves neither gaps nor overlaps: with width 100, band 1 runs from 3 to 6 and band 2
        // starts at 6.
        r.left = extent.left + MulDivRound(w, band, 32);
        r.right = extent.left + MulDivRound(w, band + 1, 32);
    } else {
        int h = extent.bottom - extent.top;
        r.top = extent.top + MulDivRound(h, band, 32);
        r.bottom = extent.top + MulDivRound(h, band + 1, 32);
    }
    // Cutting the band to the caller's clip keeps a gradient from painting outside the requested
    // area.
    r.left = std::max(r.left, saved.left);
    r.top = std::max(r.top, saved.top);
    r.right = std::min(r.right, saved.right);
    r.bottom = std::min(r.bottom, saved.bottom);
    *out = r;
    return r.left < r.right && r.top < r.bottom;
}

// Runs draw once for a plain fill, or once per visible gradient band with the clip narrowed to
// that band. The callback draws the whole shape each time and must leave the clip and brush alone.
template <typename Draw>
void FillPasses(const RECT& extent, Draw draw) {
    bool gradient = GradientWanted();
    // Copied before the loop because the bands overwrite the requested clip; it is put back and
    // applied at the end.
    RECT saved = g_ctx.requested;
    int passes = gradient ? 32 : 1;
    for (int band = 0; band < passes; ++band) {
        if (gradient) {
            RECT clip;
            // Extents under 32 pixels have bands of zero width or height, which are skipped here,
            // as are bands outside the caller's clip.
            if (!GradientBandClip(extent, saved, band, &clip)) continue;
            g_ctx.requested = clip;
        }
        PaintClipApply();
        PaintBrushSelect(band);
        draw();
    }
    if (gradient) {
        g_ctx.requested = saved;
        PaintClipApply();
    }
}

}  // namespace

void PaintRectFill(int x, int y, int w, int h) {
    if (w == 0 || h == 0 || !FillWanted()) return;
    RECT extent{x, y, x + w, y + h};
    FillPasses(extent, [&] { PatBlt(g_ctx.dc, x, y, w, h, PATCOPY); });
}

void PaintPolygon(const POINT* points, int count) {
    if (points == nullptr || count < 3 || !FillWanted()) return;
    // Starts inside out so that the first point sets all four sides.
    RECT extent{32000, 32000, -32000, -32000};
    for (int i = 0; i < count; ++i) {
        extent.left = std::min<int>(extent.left, points[i].x);
        extent.top = std::min<int>(extent.top, points[i].y);
        extent.right = std::max<int>(extent.right, points[i].x);
        extent.bottom = std::max<int>(extent.bottom, points[i].y);
    }
    // Without a pen, Polygon paints the interior alone; the outline is left to the line
    // primitives. The old pen must return to the DC because PaintPenSelect trusts it to be there.
    HGDIOBJ oldPen = SelectObject(g_ctx.dc, GetStockObject(NULL_PEN));
    FillPasses(extent, [&] { Polygon(g_ctx.dc, points, count); });
    SelectObject(g_ctx.dc, oldPen);
}

void PaintRectCopy(POINT source, SIZE size, POINT destination) {
    PaintClipApply();
    BitBlt(g_ctx.dc, destination.x, destination.y, size.cx, size.cy, g_ctx.dc, source.x, source.y, SRCCOPY);
}

// Copies the part of rect that stays visible and reports what has to be repainted. A shift as
// large as the rectangle keeps nothing, so no pixels are copied and the whole rectangle is
// reported.
void PaintScrollRect(int dx, int dy, const RECT& rect, RECT* uncovered) {
    PaintClipSet(rect.left, rect.top, rect.right, rect.bottom);
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    RECT strip = rect;
    if (std::abs(dx) < w && std::abs(dy) < h) {
        int sx = dx < 0 ? rect.left - dx : rect.left;
        // Scrolling a rectangle of rows 0 to 100 by dy = -20 reads from row 20, writes 80 rows at
        // row 0 and leaves the strip from 80 to 100.
        int sy = dy < 0 ? rect.top - dy : rect.top;
        BitBlt(g_ctx.dc, sx + dx, sy + dy, w - std::abs(dx), h - std::abs(dy), g_ctx.dc, sx, sy, SRCCOPY);
        if (dy < 0) strip.top = rect.bottom + dy;
        else if (dy > 0) strip.bottom = rect.top + dy;
        if (dx < 0) strip.left = rect.right + dx;
        else if (dx > 0) strip.right = rect.left + dx;
    }
    // Only the remainder is kept, since whole multiples of 8 do not shift a pattern. BrushOrgSync
    // applies it when a patterned brush is next built.
    g_ctx.scrollDx = (g_ctx.scrollDx + dx) % 8;
    g_ctx.scrollDy = (g_ctx.scrollDy + dy) % 8;
    if (uncovered != nullptr) *uncovered = strip;
}

// ---- colours ----

COLORREF PaintColorRgb(int index) {
    // An unbound context has no table of its own, so lookups fall back to the default colours.
    const COLORREF* table = g_ctx.colours != nullptr ? g_ctx.colours : kDefaultColours;
    return table[index & 0xFF];
}

COLORREF PaintColorWordRgb(ColorWord colour) {
    // The word is signed and the XOR bit is its sign, so it is made unsigned before the bits are
    // tested. kColorNone is not treated specially here; callers check for it first.
    uint16_t w = static_cast<uint16_t>(colour);
    COLORREF c = PaintColorRgb(w & 0xFF);
    return (w & kColorDim) ? Dim(c) : c;
}

int ColorIndex4ToPalette(int index4) { return kColor16Map[index4 & 15]; }
COLORREF PaintColorByIndex(int index4) { return PaintColorRgb(ColorIndex4ToPalette(index4)); }

namespace {
// Sum of the three channel differences, from 0 for equal colours to 765 between black and white.
int ColourDistance(COLORREF a, COLORREF b) {
    return std::abs(static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF)) +
           std::abs(static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF)) +
           std::abs(static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF));
}
}  // namespace

// Both searches keep the first of equally near candidates.
int PaletteNearestRgb(COLORREF rgb) {
    int best = 1, bestDistance = 1 << 30;
    // Index 0 is skipped and never returned; in the default table it is white, as index 15 is, so
    // pure white gives 15.
    for (int i = 1; i < 256; ++i) {
        int d = ColourDistance(PaintColorRgb(i), rgb);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int Color16NearestRgb(COLORREF rgb) {
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        // Compares the 16 colours as the bound table shows them, so the answer can change with
        // that table.
        int d = ColourDistance(PaintColorByIndex(i), rgb);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Devices with more than 4 bits per pixel keep the index unchanged.
int PaletteReduce(int index) { return g_ctx.colourPlanes > 4 ? index : ReduceEntry(index & 0xFF); }

int OutlinePatternIndex(int style, bool vertical) {
    int index = kOutlinePatternByStyle[style & 7];
    if (index == 0) return 0;
    // The vertical patterns follow the seven horizontal ones in the same order: style 3 gives 6,
    // or 13 when vertical, and the largest result, 14, is still the table's last entry.
    return vertical ? index + 7 : index;
}
