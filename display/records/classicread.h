// The reader of classic format streams: the older companion files (".FMC")
// and the font and page-layout libraries keep their formats as typed
// records, each a type byte, a little-endian u16 length and that many body
// bytes, with no header of their own. The reader decodes them into the
// current format layer: the eight numbered fonts, cell formats and row
// heights, column widths, the print range, column page breaks, graphics and
// the page layout with its header and footer.
//
// The bytes come through the formatting module's reading primitives
// (FmtModuleReadByte and its kin), over whatever stream the caller opened.
// Every record is read within its own length, so a damaged stream ends
// with a clear answer and never reads one record's bytes as the next one's.
#pragma once

#include <cstdint>

// Selection bits: which kinds of record are applied; the others are
// skipped by their length. -1 (a companion file) asks for everything.
constexpr int kClassicFonts = 2;       // records 2, 25, 28
constexpr int kClassicGraphics = 4;    // record 9
constexpr int kClassicPage = 16;       // records 6, 8, 10, 26, 27
constexpr int kClassicCells = 64;      // records 4, 5
constexpr int kClassicAll = -1;

// The companion format version while a classic stream is read.
constexpr uint16_t kClassicFormatVersion = 0x8003;
// The zoom a companion file sets in the current view.
constexpr uint16_t kClassicZoom = 87;

// Reads the open stream into the current format layer; the caller has
// selected the format-layer sheet that cells, widths, page breaks and
// graphics go to. 0 when the stream ended properly (record 0 or its end),
// 1 when it is no classic stream, there is no current layer, or a record is
// malformed or cannot be applied (what was applied before stays).
int FmtClassicRead(int selection);

// Reads a zero-terminated text from the stream: at most limit bytes are
// stored (the terminator too when it fits); when fewer than field bytes
// were consumed the rest of the field is skipped and field is answered,
// else the count consumed. Reading stops at the terminator or the end.
int FmtFileReadText(char* dest, int field, int limit);

// The companion format version the last read set (0 before any read).
uint16_t ClassicFormatVersion();
