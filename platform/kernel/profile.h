// Profile (INI) files: WIN.INI in the Windows directory and private files.
//
// Sections and keys match whole names without regard to case ("TIME" never
// matches "TIME_DATE"). Lines may end in CRLF or LF alone; a last line without
// an end is read. Values are trimmed, and one pair of matching surrounding
// quotes is removed. A write changes only the line it concerns and keeps the
// rest of the file byte for byte (new lines take the file's line ending).
//
// File names: a bare name means the Windows directory; otherwise a DOS path
// or an absolute Linux path.
#pragma once

#include "platform/types.h"

// With a null key: the keys of the section; with a null section: the
// sections; each NUL-terminated, a second NUL at the end. Answers the bytes
// copied without the final NUL (size - 2 when a list was cut short, size - 1
// when a value was).
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int size, LPCSTR file);
// The value as a signed number ("-5" gives -5), def when the key is missing
// or its value does not start with a number.
int GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file);
// A null value deletes the key; a null key deletes the section.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int size);
int GetProfileInt(LPCSTR section, LPCSTR key, int def);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
