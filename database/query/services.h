// The query operations as host services for add-ins: 577 runs an operation
// word with an optional request block, 1008-1011 Extract, Unique, Delete
// and Reset, 589 the overlap of two references.
//
// The request block (37 bytes, little-endian): u32 far list of reference
// nodes ended by 0 (0: the input setting); u32 output node (0: the output
// setting; for kinds 17 and 18 a far text naming the field or formula to
// report); u8 criteria form; u32 criteria: a reference node (form 1), a
// far condition text (form 2) or a far criteria text request (form 3);
// 16 reserved bytes; u16 count out (65,535 at most); u16 count only; u32
// found range out.
// The criteria text request (20 bytes): u32 far record criteria text, u32
// far join criteria text (0: none), u32 context, and the native entry of
// the caller's record routine in 8 bytes (0: none). The routine is called
// with 18 bytes: u32 context, u16 0, u16 3 or 4, u32 far text, u16 type,
// u32 far continue flag (a u16 it may clear).
#pragma once

void QueryServicesInstall();
