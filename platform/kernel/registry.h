// The registration database: one tree of keys under HKEY_CLASSES_ROOT, each
// key with one text value, kept in REG.DAT in the Windows directory.
//
// Key names are backslash paths; each part matches without regard to case
// and keeps the spelling it was created with. Subkeys enumerate in name
// order (ignoring case), so every process sees the same order. Several
// processes of the user may share the file: each call re-reads it when it
// changed on disk, and a change is made under a lock on the Windows
// directory against the newest file, written to a temporary file and
// renamed over REG.DAT, so a failed write leaves the old file whole.
//
// REG.DAT is text, one key per line after the header line "CALCORA REG 1":
//   <length>:<path>[ =<length>:<value>]
// where a length is the decimal byte count of what follows the colon, path
// is the key's full path without the root, and a parent comes before its
// children. A file that is not in this form (cut short, a wrong length, a
// key twice) is not used: every call answers ERROR_BADDB and nothing is
// written over it until it is replaced or removed.
#pragma once

#include "platform/types.h"

using HKEY = DWORD;
using PHKEY = HKEY*;

constexpr HKEY HKEY_CLASSES_ROOT = 1;
constexpr DWORD REG_SZ = 1;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_BADDB = 1;
constexpr LONG ERROR_BADKEY = 2;
constexpr LONG ERROR_CANTOPEN = 3;
constexpr LONG ERROR_CANTREAD = 4;
constexpr LONG ERROR_CANTWRITE = 5;
constexpr LONG ERROR_OUTOFMEMORY = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 7;
constexpr LONG ERROR_ACCESS_DENIED = 8;

// The longest key path and value kept (bytes, without the NUL).
constexpr int kRegMaxPath = 1024;
constexpr int kRegMaxValue = 4096;

// A null or empty subKey opens key itself again (a new handle).
LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result);
// Opens the subkey, creating it and every missing key above it.
LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCloseKey(HKEY key);
// Deletes the subkey (or key itself when subKey is null or empty) with all
// its subkeys; the root cannot be deleted (ERROR_ACCESS_DENIED).
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
// Sets the value of the subkey (created when missing); only REG_SZ, and the
// text's length is its own (size is not used, as on Windows 3.1).
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size);
// The value of the subkey into value (size in *size, with the NUL); a key
// without a value answers "". A value longer than the buffer is cut. *size
// is set to the bytes copied with the NUL.
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size);
// The name of the index-th subkey; ERROR_BADKEY past the last one. A name
// longer than the buffer is cut.
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size);
