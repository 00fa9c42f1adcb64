// Local and global atoms.
//
// String atoms are 0xC000..0xFFFF, with a reference count; names match
// without regard to case and are 1 to 255 characters long. Integer atoms
// (MAKEINTATOM(n), or the text "#n") are 1..0xBFFF and need no table.
// The local table belongs to the process. The global table is shared by all
// processes of the same user: it lives in a file of the runtime folder,
// read and written under a lock, so an atom one process adds is found by
// another. Every call answers 0 on failure, except DeleteAtom and
// GlobalDeleteAtom, which answer 0 on success and the atom on failure.
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr ATOM MAXINTATOM = 0xC000;
inline LPCSTR MAKEINTATOM(WORD n) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(n)); }

ATOM AddAtom(LPCSTR name);
ATOM FindAtom(LPCSTR name);
ATOM DeleteAtom(ATOM atom);
UINT GetAtomName(ATOM atom, LPSTR buffer, int size);

ATOM GlobalAddAtom(LPCSTR name);
ATOM GlobalFindAtom(LPCSTR name);
ATOM GlobalDeleteAtom(ATOM atom);
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size);
