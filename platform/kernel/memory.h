// Global memory with handles, locks and selectors, and far addresses.
//
// Every global block has a selector; a far address (FARADDR) is the selector
// in the high word and an offset in the low word. FarPtr resolves it to a
// native pointer in one table lookup. Blocks larger than 64 KB get a run of
// consecutive selectors (tiled), as the 16-bit system gave them.
#pragma once

#include "platform/types.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_NOT_BANKED = 0x1000;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_NOTIFY = 0x4000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GMEM_DISCARDED = 0x4000;   // GlobalFlags result
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;   // GlobalFlags result

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags);
HGLOBAL GlobalFree(HGLOBAL h);          // 0 on success, h on failure
void* GlobalLock(HGLOBAL h);
BOOL GlobalUnlock(HGLOBAL h);
DWORD GlobalSize(HGLOBAL h);
UINT GlobalFlags(HGLOBAL h);
HGLOBAL GlobalDiscard(HGLOBAL h);
DWORD GlobalHandle(WORD selector);      // low word handle, high word selector
DWORD GlobalCompact(DWORD minFree);
DWORD GetFreeSpace(UINT flags);

// Selectors and far addresses.
WORD GlobalSelector(HGLOBAL h);         // first selector of the block, 0 if none
FARADDR GlobalLockFar(HGLOBAL h);       // locks and answers selector:0000
void* FarPtr(FARADDR far);              // nullptr for a null or unknown selector
inline constexpr FARADDR MakeFar(WORD selector, WORD offset) {
    return (static_cast<FARADDR>(selector) << 16) | offset;
}
inline constexpr WORD FarSelector(FARADDR far) { return static_cast<WORD>(far >> 16); }
inline constexpr WORD FarOffset(FARADDR far) { return static_cast<WORD>(far & 0xFFFF); }

constexpr WORD AHINCR = 8;              // selector step between 64 KB tiles
constexpr DWORD GLOBAL_MAX_BYTES = 0x00FF0000;  // largest global block

// Selectors over memory the caller owns (pool segments and the like).
// limit is the number of bytes reachable from base (offsets 0..limit are
// resolved by FarPtr, limit itself as the one-past-the-end address); areas
// over 64 KB get tiled selectors. Answers 0 when no selector is free.
WORD AllocSelectorFor(void* base, DWORD limit);
void FreeSelectorFor(WORD selector);
// Points a selector from AllocSelectorFor at a moved or resized area of the
// same number of tiles or fewer; FALSE when it needs more tiles than it has.
BOOL SetSelectorFor(WORD selector, void* base, DWORD limit);
