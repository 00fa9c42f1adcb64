// The formatting module's attribute commands: each is one attribute code
// (high byte the kind, low byte its value) applied to ranges through the
// model's style records and font attributes, then the cells repainted and
// the links of the document told once, with the last range.
//
// Kinds: 3 font n of the font table; 25 bold, 33 italic; 42 the style
// field of the font word; 67 the font colour; 105, 121, 0xA9, 0xB9 single
// style bits; 0x83 the cell colour; 0x9A shading (0-3 the patterns 2, 30,
// 28, 1, larger values stored as they are); 0xC0 all four lines, 0xC2,
// 0xD2, 0xE2, 0xF2 one line each. 0xFFFF clears everything.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// Who hears of changed cells: the links of the document. The wiring
// installs it; until then nobody is told.
struct FmtAttrHooks {
    void (*linksNotify)(int kind, const RangeRect& range) = nullptr;
};
void FmtAttrHooksSet(const FmtAttrHooks& hooks);
const FmtAttrHooks& FmtAttrHooksGet();

// The 14-byte style record and its change mask for a code: false for a
// code the table does not have.
bool FmtAttrRecord(uint16_t code, uint8_t values[14], uint8_t masks[14]);
// Applies the code to the range: the style change, then the font change
// when the code touches fonts; the setters' error, 9324 for an unknown
// code. Nothing for an empty range.
ErrCode FmtAttrApply(uint16_t code, const RangeRect& range);
// Over the ranges given (the selection, or asked for): the code applied to
// each, the cells repainted, the links told once with the last range.
// 0, -2 when cancelled, the first error otherwise.
int FmtAttrCommand(uint16_t code, const RangeRect* ranges, int count);
// As FmtAttrCommand over ranges asked for at the prompt.
int FmtAttrCommandPrompted(uint16_t code);
// Bold (bit 3) and italic (bit 4) set and cleared through the font
// change; the other bits through the style change.
ErrCode FmtAttrSetFlags(const RangeRect& range, uint16_t setFlags, uint16_t clearFlags);
