// What a file's window shows besides each sheet's own view, kept with the
// open file: the file's display option word (bit 0 is the option a file
// record carries) and the sheets it hides. A window keeps the hidden
// sheets of the file it shows; a file read while no window shows it keeps
// them here, so that a save writes them back and a window opened for the
// file later hides them as the file did. The window layout itself stays in
// the open-file record (block 40) either way.
//
// The store dies with the file's record: nothing lingers for a file number
// used again.
#pragma once

#include <bitset>
#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"

// Hidden sheets relative to the file's first sheet.
using FileHiddenSheets = std::bitset<256>;

// The display option word of the file (0 for a file not open).
uint16_t FileViewOptionGet(FileId n);
// 9218 when memory fails; nothing for a file that is not open.
ErrCode FileViewOptionSet(FileId n, uint16_t word);

// Keeps the hidden sheets of a file that no window shows.
ErrCode FileHiddenSheetsKeep(FileId n, const FileHiddenSheets& hidden);
// The hidden sheets kept; false when none are kept.
bool FileHiddenSheetsKept(FileId n, FileHiddenSheets* out);
// Forgets them (a window took them over).
void FileHiddenSheetsForget(FileId n);

// A window has started to show file n: the slot the file layer installs
// gives it the file's layout and hidden sheets. An empty slot does nothing.
struct FileViewHooks {
    void (*windowOpened)(FileId n) = nullptr;
};
void FileViewHooksSet(const FileViewHooks& hooks);
const FileViewHooks& FileViewHooksGet();
void FileWindowOpened(FileId n);
