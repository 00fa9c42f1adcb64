// File specs: every file name the program handles travels as one FileSpec,
// a fixed record holding the whole path text and the offsets and lengths of
// its four parts (drive, directory, name, extension), so that parts can be
// read and replaced without parsing again. The record is also handed to
// add-ins as bytes, so its layout is fixed: eight little-endian u16 words,
// then at most 156 bytes of path text and a zero (173 bytes in all).
//
// Path text is in the program's multi-byte character set; it is converted
// to the DOS character set only where a DOS call is made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"

constexpr uint16_t kFileSpecTextMax = 156;
constexpr uint16_t kFileSpecHeader = 16;
constexpr uint16_t kFileSpecBytes = kFileSpecHeader + kFileSpecTextMax + 1;   // 173

struct FileSpec {
    uint16_t driveOff;
    uint16_t driveLen;   // 0 or 2
    uint16_t dirOff;     // = driveLen
    uint16_t dirLen;     // with its trailing separator
    uint16_t nameOff;
    uint16_t nameLen;
    uint16_t extOff;
    uint16_t extLen;     // with its dot
    char text[kFileSpecTextMax + 1];
};
static_assert(offsetof(FileSpec, text) == kFileSpecHeader);
static_assert(sizeof(FileSpec) >= kFileSpecBytes);


// Name-length mode: 2 cuts over-long names and extensions as DOS does, 26
// refuses them.
constexpr uint16_t kFileNameModeDos = 2;
constexpr uint16_t kFileNameModeStrict = 26;
extern uint16_t FileNameMode;

// Keyword modes reported by FileSpecParseWild.
constexpr int kFileWildPlain = 0;
constexpr int kFileWildKeyword1 = 1;
constexpr int kFileWildKeyword2 = 2;
constexpr int kFileWildPattern = 3;

// ---- Parsing (the spec is cleared first) ----
ErrCode FileSpecParse(FileSpec* spec, const char* text, const char* defaultDir, const char* defaultExt);
ErrCode FileSpecParseFull(FileSpec* spec, const char* text, const char* defaultDir, const char* defaultExt);
ErrCode FileSpecFromText(FileSpec* spec, const char* text);
ErrCode FileSpecParseWild(FileSpec* spec, const char* text, const char* defaultDir, int* mode);
// 1 when the text parsed as a directory (name and extension become the last
// level), 0 when it does not parse.
int FileSpecMakeDir(FileSpec* spec, const char* text);

// ---- Rendering and editing ----
// Selector 0 the whole path, 1 name and extension, 2 the name, 3 the
// extension without its dot. The buffer takes at most 157 bytes. 0 only for
// a null buffer.
int FileSpecText(char* buffer, const FileSpec* spec, int selector);
// Drive and directory, cut at 131 bytes, without the trailing separator
// unless asked (a one-character directory keeps it). Answers the length.
int FileSpecDirText(char* buffer, const FileSpec* spec, bool keepSeparator);
ErrCode FileSpecSetExt(FileSpec* spec, const char* name, const char* ext, bool force);
ErrCode FileSpecSetDir(FileSpec* spec, const char* pathText);
int FileSpecParentDir(FileSpec* spec);
void FileSpecClear(FileSpec* spec);
void FileSpecCopy(FileSpec* dest, const FileSpec* source);
uint16_t FileSpecSize(const FileSpec* spec);   // text length + 17
bool FileSpecIsEmpty(const FileSpec* spec);
bool FileSpecIsAutoName(const FileSpec* spec);
bool FileSpecEqual(const FileSpec* a, const FileSpec* b);
ErrCode FileSpecComplete(FileSpec* spec);
ErrCode FileSpecValidate(FileSpec* spec);
// The current drive and directory as a spec ("C:\DIR\"); a layer message.
ErrCode FileSpecCurrentDir(FileSpec* spec);
// Changes drive and directory to the spec's; a message.
ErrCode FileChangeDir(const FileSpec* spec);

// Bytes of the record to a buffer and back (add-in parameter blocks). The
// read checks every offset and length; 9304 when they are inconsistent.
void FileSpecToBytes(const FileSpec* spec, uint8_t out[kFileSpecBytes]);
ErrCode FileSpecFromBytes(FileSpec* spec, const uint8_t* bytes, uint32_t size);

// ---- Settings: extensions and directories ----
// Loaded from the [config] keys READ_EXTENSION, WRITE_EXTENSION and
// DEFAULT_DIR; registers the undo replays of the setters.
void FileNamesInit();
const char* FileReadExt();
const char* FileWriteExt();
const char* FileDefaultDir();
ErrCode FileSetWriteExt(const char* text);
ErrCode FileSetReadExt(const char* text);
// kind 78 the default directory; kind 77 also the second directory.
ErrCode FileSetDefaultDir(const char* text, int kind);
ErrCode FileSetWorkDir(const char* text);
constexpr int kFileDirDefault = 0;
constexpr int kFileDirSecond = 1;
constexpr int kFileDirWork = 2;
int FileGetDirText(char* buffer, int which);
void FileSetSearchDirs(const char* first, const char* second);
const char* FileSearchDir(int which);   // 0 first, 1 second

// ---- Names ----
ErrCode FileFindWithDefaults(const char* name, FileSpec* spec, const char* defaultExt, bool exact);
// The program-wide open spec that FileResolveOpenName fills.
FileSpec* FileOpenSpec();
ErrCode FileResolveOpenName(const char* name);
ErrCode FileCheckNameChars(const char* text);
int FileDefaultName(char* buffer, const char* ext);
ErrCode FileDirExists(const char* dirText);
int FileLocateSupport(FileSpec* spec);
// "FILE" and four digits.
ErrCode FileAutoName(char* buffer, int number);

// A resource text of the file layer, with a built-in word when the text
// file does not have it.
const char* FileText(uint16_t id);
