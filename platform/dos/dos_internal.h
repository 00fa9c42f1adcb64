// Shared inside the DOS layer only.
#pragma once

#include "platform/dos/dos.h"

#include <cstdint>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>

namespace dosi {

// Unicode code point of an OEM byte in the current code page (0 = none).
uint32_t OemToUnicode(uint8_t byte);
void ResetCodePage();
// Simple case folding (upper case) of a code point, enough for the
// characters of the DOS code pages.
uint32_t FoldCase(uint32_t cp);
// UTF-8 text into folded code points; false when the text is not UTF-8.
bool FoldUtf8(const std::string& utf8, std::vector<uint32_t>* out);
// OEM text into folded code points; false when a byte has no character.
bool FoldOem(const std::string& oem, std::vector<uint32_t>* out);
void AppendUtf8(uint32_t cp, std::string* out);

// The short names of a folder's entries, given as their Linux names ("."
// and ".." left out), index for index. A name with a valid 8.3 spelling
// keeps it; long names that share letters, hash and extension are numbered
// "~1", "~2", ... in byte order, and no alias is spelled like another entry,
// so each short name reaches its own entry.
std::vector<std::string> ShortNames(const std::vector<std::string>& names);
// The Linux names of a folder's entries, "." and ".." left out; 0 or the
// errno of opening it.
int ReadFolder(const std::string& dir, std::vector<std::string>* names);
// The short name of one entry of a folder; one that is not there yet gets
// the name it would have among the folder's present entries.
std::string ShortNameIn(const std::string& dir, const std::string& name);

// File attributes of a directory entry as DOS shows them.
uint8_t AttributesOf(mode_t mode, const std::string& linuxName);

// DOS error number for an errno value.
DosErr ErrnoToDos(int err);

// A resolved path: the drive, the Linux components below the drive's folder
// and whether the last one exists.
struct Resolved {
    int drive = 0;
    std::string folder;                 // the drive's Linux folder
    std::vector<std::string> comps;     // Linux spellings
    bool lastExists = true;             // false when the last component is new
    std::string Linux() const;
};
// Resolves a DOS path; with allowNewLast the last component may be absent.
DosErr Resolve(const char* dosPath, bool allowNewLast, Resolved* out);
// True for a byte DOS refuses in a path component given by the caller.
bool IsForbiddenInput(uint8_t c);

// The per-user runtime folder (mode 0700), created when missing; empty when
// it cannot be made safe.
std::string RuntimeDir();

// DOSERR_SHARING_VIOLATION when an open handle of any of the program's
// processes denies writing to the file (deny write, deny all, or a
// compatibility-mode open of another process), which forbids deleting or
// renaming it; DOSERR_OK otherwise.
DosErr CheckNotHeld(const struct stat& st);

// True when the drive's current directory is the given Linux path.
bool IsSomeCurrentDir(const std::string& linuxPath);

}  // namespace dosi

struct DosFindEntry {
    uint8_t attributes = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
    char name[13] = {};
};
