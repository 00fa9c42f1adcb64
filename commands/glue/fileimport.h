// Text files from the menus and the macro commands: a text file opened as
// a worksheet file of its own, a text file combined into the current file
// at the cell pointer, and a range of the current file saved as text. The
// text import options say how a file is read; these drivers report errors
// in the caller's style (the modes of filecmds.h) and record the macro
// line of what they did.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"

// Whether the open driver hands this name to the text reader: its
// extension says text, or the Open dialog chose the text type for it.
bool FileIsTextByName(const char* name);

// Opens a text file into a new worksheet file (the untitled empty file of
// a fresh session gives way to it). textOption 9 reads the file as the
// options say, 0-7 with that import type. 0 and *out, or the error.
ErrCode FileImportTextOpen(const char* name, uint16_t textOption, uint16_t mode, FileId* out);
// Reads a text file into the current file from the cell pointer on.
ErrCode FileImportTextCombine(const char* name, uint16_t textOption, uint16_t mode);
// Saves the current file's range (range text; empty: all its sheets) as a
// text file. The worksheet file keeps its name and its changes.
ErrCode FileSaveAsText(const char* name, const char* rangeText, uint16_t mode);

// Enters the body of the text import macro command in the command table.
void FileImportCommandsInstall();
