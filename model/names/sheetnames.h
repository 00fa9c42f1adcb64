// Sheet names and tab colours. A sheet may carry a name of its own, which
// references may use in place of its letters, and a tab colour; both are
// kept per program-wide sheet number. The highest sheet with either is
// kept too, so that walks over named sheets stop early.
//
// Every change records the old value for undo first (records 61 and 101),
// unless sheet-name undo is suppressed (a file being read).
#pragma once

#include <cstdint>

#include "core/errcode.h"

// Sets a sheet's name (leading blanks skipped; an empty text clears it).
// 0, 9218, 9333 longer than 15 bytes, 9616 a text that begins with "@", "!"
// or "$", holds a reference delimiter or ":", or reads as a cell address.
ErrCode SheetNameSet(int sheet, const char* text);
// The name, nullptr when the sheet has none.
const char* SheetNameGet(int sheet);
// Sheet letters (A..IV) name a sheet by position; otherwise the names are
// compared without regard to case. File >= 0: the sheet within that file
// (its index from the file's first sheet); file -1: any sheet (program-wide
// number). -1 when none.
int SheetFindByName(const char* text, int16_t file);

// Colour index + 1 (0: none).
ErrCode SheetTabColorSet(int sheet, uint16_t colour);
uint16_t SheetTabColor(int sheet);

// Clears a sheet's colour and name (the sheet goes away).
void SheetExtrasClear(int sheet);
// Sheets inserted (count > 0: the sheets at and above `start` move up) or
// removed (count < 0: the removed sheets' names and colours go, the sheets
// above move down), as the open-file list numbers them.
void SheetExtrasShift(int start, int count);
// Highest sheet with a name or a colour, -1 when none.
int SheetExtrasHighest();

// While suppressed no undo record is written (reading a file).
void SheetNameUndoSuppress(bool suppress);
// Registers the replays of records 61 and 101.
void SheetNamesUndoRegister();
// Forgets every name and colour (a new session, tests).
void SheetNamesReset();
// Makes the reference parser read sheet names and the reference writers
// write them (start-up).
void SheetNamesInstall();
