// Computer Graphics Metafiles in the binary encoding, played through the
// current drawing device: the screen, the print journal or the printer,
// whichever the caller made current. The picture's VDC extent is scaled to
// the caller's rectangle and its colours are reduced to the program's 16
// colours.
//
// Elements are read one at a time through one 4,096-byte buffer: a
// big-endian header word (class, id, length; length 31 announces the long
// form, whose partitions each carry their own length and a continuation
// bit), then the parameters, padded to an even length. Every value read is
// held to the tables it indexes, and a precision the reader does not know
// ends playback rather than misreading what follows.
#pragma once

#include <cstdint>

// What the graph output job lends the player: a context its text hook
// gets back, the text hook (it may rewrite the text buffer, of `capacity`
// bytes, from a copy of the text), and the 16-entry map from the reduced
// colours to palette numbers. Null hooks are skipped; a null map is the
// display's own 16-colour map.
struct CgmHooks {
    uint32_t (*context)() = nullptr;
    void (*text)(uint32_t context, char* buffer, const char* text, int capacity) = nullptr;
    const uint8_t* paletteMap = nullptr;
};
void CgmHooksSet(const CgmHooks& hooks);

// 0, or -3 when the file cannot be opened or its buffer not had. A file
// that does not begin with BEGIN METAFILE draws nothing; a short read or
// a precision it cannot read ends playback quietly, what was drawn stays.
int CgmPlay(const char* fileName, int destinationWidth, int destinationHeight);

// ---- parts the tests reach ----
// The default descriptor (precisions, colour extent, colour table).
void CgmDescriptorReset();
// A direct colour as a 16-colour index: percentages of the extent, the
// smallest at most 15 black, the least above 84 white, equal grey, else
// the nearest of the eight hues in its brightness.
int CgmColourToIndex(const uint32_t rgb[3], const uint32_t minimum[3], const uint32_t maximum[3]);
// The component as a percentage of the extent, in 32 bits and rounded as
// ScaleMulDiv rounds; 32767 for an empty extent.
int CgmPercent(uint32_t value, uint32_t minimum, uint32_t maximum);
// Why the last playback ended: 0 at the end of the file, 1 for a file that
// did not begin with BEGIN METAFILE, 2 for a precision it cannot read.
int CgmLastEnd();
