// DOS file services over POSIX.
//
// Every routine returns 0 or a DOS error number (DosErr). Paths come in as
// DOS paths ("C:\DIR\FILE.CW4", "\" or "/" as separator) in the DOS (OEM)
// character set; each is converted to UTF-8 and resolved component by
// component, case-insensitively, against the folder its drive is mapped to.
// A path never leaves its drive's folder through "..".
//
// Sharing modes are enforced among all handles of all processes of the
// user, through share records kept in the per-user runtime folder; region
// locks are open-file-description locks held in the same records, so both
// vanish with the handle (or the process) that took them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using DosErr = uint16_t;

// DOS error numbers returned by these services.
constexpr DosErr DOSERR_OK = 0;
constexpr DosErr DOSERR_INVALID_FUNCTION = 1;
constexpr DosErr DOSERR_FILE_NOT_FOUND = 2;
constexpr DosErr DOSERR_PATH_NOT_FOUND = 3;
constexpr DosErr DOSERR_TOO_MANY_OPEN = 4;
constexpr DosErr DOSERR_ACCESS_DENIED = 5;
constexpr DosErr DOSERR_INVALID_HANDLE = 6;
constexpr DosErr DOSERR_NO_MEMORY = 8;
constexpr DosErr DOSERR_INVALID_ACCESS = 12;
constexpr DosErr DOSERR_INVALID_DRIVE = 15;
constexpr DosErr DOSERR_CURRENT_DIRECTORY = 16;
constexpr DosErr DOSERR_NOT_SAME_DEVICE = 17;
constexpr DosErr DOSERR_NO_MORE_FILES = 18;
constexpr DosErr DOSERR_WRITE_PROTECT = 19;
constexpr DosErr DOSERR_SEEK = 25;
constexpr DosErr DOSERR_WRITE_FAULT = 29;
constexpr DosErr DOSERR_READ_FAULT = 30;
constexpr DosErr DOSERR_GENERAL_FAILURE = 31;
constexpr DosErr DOSERR_SHARING_VIOLATION = 32;
constexpr DosErr DOSERR_LOCK_VIOLATION = 33;
constexpr DosErr DOSERR_DISK_FULL = 39;
constexpr DosErr DOSERR_FILE_EXISTS = 80;
constexpr DosErr DOSERR_INVALID_PARAMETER = 87;
constexpr DosErr DOSERR_INVALID_NAME = 123;

// A DOS file handle. Handles 0-4 are the standard devices of DOS and are
// never given out; a closed handle is 0xFFFF.
using DosHandle = uint16_t;
constexpr DosHandle DOS_NO_HANDLE = 0xFFFF;
constexpr int DOS_MAX_HANDLES = 255;

// Open mode word (access in bits 0-2, sharing in bits 4-6, flags above).
constexpr uint16_t DOS_ACCESS_READ = 0x0000;
constexpr uint16_t DOS_ACCESS_WRITE = 0x0001;
constexpr uint16_t DOS_ACCESS_READWRITE = 0x0002;
constexpr uint16_t DOS_ACCESS_MASK = 0x0007;
constexpr uint16_t DOS_SHARE_COMPAT = 0x0000;
constexpr uint16_t DOS_SHARE_DENY_ALL = 0x0010;
constexpr uint16_t DOS_SHARE_DENY_WRITE = 0x0020;
constexpr uint16_t DOS_SHARE_DENY_READ = 0x0030;
constexpr uint16_t DOS_SHARE_DENY_NONE = 0x0040;
constexpr uint16_t DOS_SHARE_MASK = 0x0070;
constexpr uint16_t DOS_OPEN_NO_INHERIT = 0x0080;
constexpr uint16_t DOS_OPEN_NO_CRITERR = 0x2000;
constexpr uint16_t DOS_OPEN_AUTOCOMMIT = 0x4000;

// Extended-open action word: what to do when the file exists (bits 0-3) and
// when it does not (bits 4-7).
constexpr uint16_t DOS_EXISTS_FAIL = 0x0000;
constexpr uint16_t DOS_EXISTS_OPEN = 0x0001;
constexpr uint16_t DOS_EXISTS_REPLACE = 0x0002;
constexpr uint16_t DOS_ABSENT_FAIL = 0x0000;
constexpr uint16_t DOS_ABSENT_CREATE = 0x0010;

// Action taken by an extended open.
constexpr uint16_t DOS_TOOK_OPENED = 1;
constexpr uint16_t DOS_TOOK_CREATED = 2;
constexpr uint16_t DOS_TOOK_REPLACED = 3;

// File attributes.
constexpr uint8_t DOS_ATTR_NORMAL = 0x00;
constexpr uint8_t DOS_ATTR_READONLY = 0x01;
constexpr uint8_t DOS_ATTR_HIDDEN = 0x02;
constexpr uint8_t DOS_ATTR_SYSTEM = 0x04;
constexpr uint8_t DOS_ATTR_VOLUME = 0x08;
constexpr uint8_t DOS_ATTR_DIRECTORY = 0x10;
constexpr uint8_t DOS_ATTR_ARCHIVE = 0x20;

// Seek origins.
constexpr int DOS_SEEK_SET = 0;
constexpr int DOS_SEEK_CUR = 1;
constexpr int DOS_SEEK_END = 2;

// Drives are numbered 0 = A: ... 25 = Z:; DOS_CURRENT_DRIVE names the
// current drive where a drive is asked for.
constexpr int DOS_CURRENT_DRIVE = -1;

// ---- Character set ---------------------------------------------------------

// The DOS (OEM) code page used for paths: 850 by default; 437 and 865 are
// known too. Returns 0, or DOSERR_INVALID_FUNCTION for an unknown page.
DosErr DosSetCodePage(uint16_t codePage);
uint16_t DosGetCodePage();
// Installs the upper half (bytes 0x80-0xFF) of a code page given as Unicode
// code points (0 = no character); the page number is only reported back.
void DosSetCodePageTable(uint16_t codePage, const uint16_t upper[128]);
// OEM bytes to UTF-8; false when a byte has no character in the page.
bool DosOemToUtf8(const char* oem, std::string* utf8);
// UTF-8 to OEM bytes; false when a character cannot be represented.
bool DosUtf8ToOem(const char* utf8, std::string* oem);
// Windows character set (code page 1252) to OEM and back; false when a
// character has no place in the other set (it becomes "_").
bool DosAnsiToOem(const char* ansi, std::string* oem);
bool DosOemToAnsi(const char* oem, std::string* ansi);
// OEM text in upper or lower case as the current code page folds it (so a
// name typed "lønn" is the same directory entry as "LØNN"); a letter whose
// partner has no place in the page, and any other byte, stays as it is.
std::string DosOemUpper(const std::string& oem);
std::string DosOemLower(const std::string& oem);

// ---- Drives ----------------------------------------------------------------

// Maps a drive to a Linux folder (an empty or null folder unmaps it). By
// default C: is the home folder and Z: is "/"; the environment variable
// CALCORA_DRIVES ("D=/some/folder;A=/media/stick:removable") adds to or
// replaces these the first time a drive is used.
DosErr DosMapDrive(int drive, const char* folder, bool removable = false);
// The Linux folder of a mapped drive, or an empty text.
std::string DosDriveFolder(int drive);
int DosGetCurrentDrive();
DosErr DosSetCurrentDrive(int drive);
// Current directory of a drive without drive and leading "\" (DOS's own
// form: "" at the root, "DIR\SUB" below it), in the OEM character set.
DosErr DosGetCurrentDir(int drive, std::string* dir);
DosErr DosChangeDir(const char* path);
// Removable-drive test: *removable is set for a drive marked removable.
DosErr DosIsRemovable(int drive, bool* removable);

struct DosDiskSpace {
    uint16_t sectorsPerCluster = 0;
    uint16_t bytesPerSector = 0;
    uint16_t freeClusters = 0;
    uint16_t totalClusters = 0;
};
// Free space as DOS reports it, in 16-bit cluster counts (so at most about
// 2 GB, as DOS itself could report).
DosErr DosDiskFree(int drive, DosDiskSpace* space);

// Resolves a DOS path to the Linux path it names (for the platform's own
// use: loading libraries, fonts...). The last component need not exist.
DosErr DosResolvePath(const char* dosPath, std::string* linuxPath);
// The DOS path (OEM) of a Linux path, on the drive whose folder holds it
// most closely; false when no drive holds it.
bool DosPathFromLinux(const char* linuxPath, std::string* dosPath);
// The canonical DOS form of an existing or new path: "C:\DIR\NAME.EXT" with
// each existing component spelled as the directory entry (or its short
// name when it has no 8.3 spelling in the code page).
DosErr DosCanonicalPath(const char* dosPath, std::string* canonical);

// ---- Files -----------------------------------------------------------------

// Extended open: mode word (access, sharing, flags), attributes for a new
// file, action word. *taken (optional) receives DOS_TOOK_*.
DosErr DosExtOpen(const char* path, uint16_t mode, uint8_t attributes, uint16_t action,
                  DosHandle* handle, uint16_t* taken = nullptr);
// Open an existing file.
DosErr DosOpen(const char* path, uint16_t mode, DosHandle* handle);
// Create, or truncate an existing file; read-write, compatibility mode.
DosErr DosCreate(const char* path, uint8_t attributes, DosHandle* handle);
// Create a file that must not exist yet (DOSERR_FILE_EXISTS otherwise).
DosErr DosCreateNew(const char* path, uint8_t attributes, DosHandle* handle);
DosErr DosClose(DosHandle handle);
DosErr DosRead(DosHandle handle, void* buffer, uint32_t count, uint32_t* done);
// A write of 0 bytes cuts (or extends) the file at the position, as DOS does.
DosErr DosWrite(DosHandle handle, const void* buffer, uint32_t count, uint32_t* done);
// Origin DOS_SEEK_SET takes the offset as unsigned 32 bits; the others as
// signed. A position below 0 or above 0xFFFFFFFF gives DOSERR_SEEK.
DosErr DosSeek(DosHandle handle, int32_t offset, int origin, uint32_t* position);
DosErr DosCommit(DosHandle handle);
// Cuts the file at the current position.
DosErr DosTruncate(DosHandle handle);
// Region locks: a region overlapping one this handle holds, or one another
// handle holds, gives DOSERR_LOCK_VIOLATION; an unlock must name exactly a
// region this handle locked. Length 0 is refused (DOSERR_INVALID_PARAMETER).
DosErr DosLock(DosHandle handle, uint32_t offset, uint32_t length);
DosErr DosUnlock(DosHandle handle, uint32_t offset, uint32_t length);
// File date and time in DOS packed form (local time).
DosErr DosGetFileTime(DosHandle handle, uint16_t* date, uint16_t* time);
DosErr DosSetFileTime(DosHandle handle, uint16_t date, uint16_t time);
// Size of an open file (for the platform's own use).
DosErr DosFileSize(DosHandle handle, uint32_t* size);
// Closes every handle of this process (at exit).
void DosCloseAll();

DosErr DosDelete(const char* path);
DosErr DosRename(const char* oldPath, const char* newPath);
// Gives a file the name of another file on the same drive in one step,
// replacing it: at every moment the name holds either the old file or the
// moved one, never nothing. A file another handle holds is refused.
DosErr DosRenameOver(const char* oldPath, const char* newPath);
DosErr DosGetAttributes(const char* path, uint8_t* attributes);
// Only the read-only bit has an effect; volume and directory bits are refused.
DosErr DosSetAttributes(const char* path, uint8_t attributes);
DosErr DosMakeDir(const char* path);
DosErr DosRemoveDir(const char* path);

// ---- Directory search ------------------------------------------------------

struct DosFindEntry;
// The search record (DOS's disk transfer area): the found entry's fields,
// plus the search state behind them.
struct DosFindData {
    uint8_t attributes = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
    char name[13] = {};  // 8.3 name in the OEM character set
    std::shared_ptr<std::vector<DosFindEntry>> entries;
    size_t next = 0;
};
// Normal files (read-only and archive included) always match; hidden,
// system and directory entries only when their bit is in the mask; a mask of
// exactly DOS_ATTR_VOLUME asks for the drive's volume label.
DosErr DosFindFirst(const char* pattern, uint8_t attributeMask, DosFindData* find);
DosErr DosFindNext(DosFindData* find);
void DosFindClose(DosFindData* find);

// ---- Names ------------------------------------------------------------------

// DOS wildcard match of an 8.3 name ("*" fills the rest of the name or
// extension field, "?" matches one character or none at the field's end),
// ignoring case.
bool DosWildMatch(const char* pattern, const char* name);
// True for a valid 8.3 name: 1-8 name characters, an optional extension of
// up to 3, no character DOS forbids.
bool DosIsValid83(const char* name);
// The 8.3 name under which a Linux directory entry (UTF-8) is seen: the name
// itself when it is a valid 8.3 name in the code page, else a short name
// made of its first letters, a hash of the whole name and "~1". That is its
// name in a folder where no other entry claims the same short name; within a
// folder, listings and paths number long names that share one "~1", "~2",
// ... in byte order, so each stays reachable.
std::string DosShortName(const char* linuxName);

// ---- Date and time -----------------------------------------------------------

constexpr uint16_t DosPackDate(unsigned year, unsigned month, unsigned day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr uint16_t DosPackTime(unsigned hour, unsigned minute, unsigned second) {
    return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}
constexpr unsigned DosDateYear(uint16_t date) { return 1980 + (date >> 9); }
constexpr unsigned DosDateMonth(uint16_t date) { return (date >> 5) & 0x0F; }
constexpr unsigned DosDateDay(uint16_t date) { return date & 0x1F; }
constexpr unsigned DosTimeHour(uint16_t time) { return time >> 11; }
constexpr unsigned DosTimeMinute(uint16_t time) { return (time >> 5) & 0x3F; }
constexpr unsigned DosTimeSecond(uint16_t time) { return (time & 0x1F) * 2; }

// Local time of a Unix time as DOS packed date and time (clamped to
// 1980-01-01 00:00:00 .. 2107-12-31 23:59:58), and back (-1 when invalid).
void DosPackUnixTime(int64_t unixTime, uint16_t* date, uint16_t* time);
int64_t DosUnpackToUnixTime(uint16_t date, uint16_t time);

struct DosDateInfo {
    uint16_t year = 0;   // 1980..2099
    uint8_t month = 0;   // 1..12
    uint8_t day = 0;     // 1..31
    uint8_t weekday = 0; // 0 = Sunday
};
struct DosTimeInfo {
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t hundredths = 0;
};
// Date and time of day, as DOS functions 2Ah and 2Ch give them.
void DosGetSystemDate(DosDateInfo* date);
void DosGetSystemTime(DosTimeInfo* time);
