// Metafiles: a DC that records the drawing calls made on it as Windows 3.1
// metafile records, and the player that draws such records on any DC. A
// metafile handle is a global memory block holding the bits as other
// programs read them (the 18-byte header, the records, the end record), so
// GetMetaFileBits and SetMetaFileBits only hand the block over and a
// CF_METAFILEPICT on the clipboard is a real WMF.
//
// The recording DC measures like the screen (fonts, text extents and the
// mapping work as on an information context) and draws nothing itself.
// Objects are written the first time they are selected, into the lowest
// free slot of the metafile's object table, and freed from it when deleted.
//
// Bits that come from outside (SetMetaFileBits, PlayMetaFile) are checked
// record by record: every record's size lies inside the bits and is large
// enough for the arguments its function reads, and object indexes lie
// inside the header's table; a bad record ends playback (FALSE) and what
// was drawn before it stays.
#pragma once

#include <cstdint>

#include "platform/types.h"

using HMETAFILE = uint16_t;

// The clipboard's picture record: mapping mode, extents (hundredths of a
// millimetre in MM_ANISOTROPIC and MM_ISOTROPIC, else units of the mode)
// and the metafile.
struct METAFILEPICT {
    int16_t mm = 0;
    int16_t xExt = 0;
    int16_t yExt = 0;
    HMETAFILE hMF = 0;
};
// The record's bytes in a clipboard block: four little-endian words.
constexpr int kMetafilePictBytes = 8;

// file null: a memory metafile; otherwise the bits are also written to the
// file (a disk metafile) when the recording is closed.
HDC CreateMetaFile(LPCSTR file);
// Ends the recording: the metafile, 0 when the DC is no metafile DC or its
// file could not be written. The DC is gone either way.
HMETAFILE CloseMetaFile(HDC hdc);
// Draws the records on hdc; FALSE at the first bad record.
BOOL PlayMetaFile(HDC hdc, HMETAFILE metafile);
// A copy in memory, also written to file when one is named; 0 on failure.
HMETAFILE CopyMetaFile(HMETAFILE metafile, LPCSTR file);
BOOL DeleteMetaFile(HMETAFILE metafile);
// The block of bits; the metafile handle is that block from now on.
HGLOBAL GetMetaFileBits(HMETAFILE metafile);
// The block as a metafile once its header and every record are sound; 0
// otherwise (the block stays the caller's).
HMETAFILE SetMetaFileBits(HGLOBAL bits);
// True while hdc records into a metafile.
bool GdiIsMetaFileDC(HDC hdc);

// The header and record checks on bits in memory: 0 when sound, else the
// offset of the first bad record (1 for a bad header).
uint32_t GdiMetaFileCheck(const uint8_t* bits, uint32_t size);

// Function numbers of the records written and played.
enum : uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_REALIZEPALETTE = 0x0035,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETRELABS = 0x0105,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_PATBLT = 0x061D,
    META_ROUNDRECT = 0x061C,
    META_ESCAPE = 0x0626,
    META_CREATEREGION = 0x06FF,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_STRETCHDIB = 0x0F43,
};
