// The records of format companion files: the state the record readers and
// writers share while one companion is read or written, and the readers
// and writers of the record groups that live in files of their own. The
// frame, the type tables and the drivers are in companion.h.
//
// Every reader takes (length, type), consumes exactly the body (unless it
// says otherwise) through the format-file byte input, and answers 0 to go
// on, 1 when the companion is damaged, or a message code. Every writer
// takes (0, type) and writes zero or more whole records {u16 type, u16
// length, body}.
#pragma once

#include <cstdint>

#include "core/files/openfiles.h"

// ---- the companion being read or written ----
constexpr int kFmtKindCurrent = 0;   // ".FC3" / "FC3 Property", version 0x8007
constexpr int kFmtKindSheet = 1;     // ".FMT", version 0x8006 (0x8004 read)
constexpr int kFmtKindClassic = 2;   // ".FMC", the byte-typed classic form

// Group bits of a load (-1 loads all).
constexpr uint16_t kFmtGroupStyles = 0x01;   // printer fonts and named styles
constexpr uint16_t kFmtGroupFonts = 0x02;
constexpr uint16_t kFmtGroupGraphics = 0x04;
constexpr uint16_t kFmtGroupPage = 0x10;
constexpr uint16_t kFmtGroupView = 0x20;     // view settings and drawn objects
constexpr uint16_t kFmtGroupCells = 0x40;    // cell attributes and sheet starts
constexpr uint16_t kFmtGroupGlobal = 0x80;

// A damaged companion (a body out of its bounds).
constexpr int kFmtDamaged = 1;

struct FmtCompanionIo {
    FileId file = -1;        // the worksheet's open file
    int kind = kFmtKindCurrent;
    uint16_t version = 0;    // 0x8004, 0x8006 or 0x8007
    uint16_t flags = 0xFFFF; // the groups asked for
    bool container = false;  // the bytes are the "FC3 Property" value
    bool stream = false;     // the shared memory stream (copy and paste)
    bool writing = false;
    int first = 0;           // program-wide sheets of the worksheet
    int last = 0;
    int sheet = 0;           // program-wide sheet the cell records apply to
    bool damaged = false;    // a reader met a body out of bounds
    uint16_t warning = 0;    // a save's warning (9539: something not kept)
};
FmtCompanionIo& FmtIo();

// ---- cell attributes: 195 sheet start, 196 row-block hint, 197 rows
// (kind 0); 178 attribute table, 179 and 181 row blocks (kind 1) ----
int FmtReadSheetStart(int length, int type);
int FmtReadRowHint(int length, int type);
int FmtReadAttrRow(int length, int type);
int FmtReadAttrTable(int length, int type);
int FmtReadAttrBlock(int length, int type);
int FmtWriteAttrTable(int length, int type);
int FmtWriteSheetAttrs(int length, int type);
int FmtWriteAttrBlocks(int length, int type);

// ---- records whose owners have not landed, kept per file in order and
// written back unchanged: printer fonts 182, graphics 183-194, drawn
// objects 201-209 ----
int FmtReadHeld(int length, int type);
int FmtWriteHeld(int length, int type);
// What is held for the file is dropped (the file closes or is reloaded).
void FmtHeldDrop(FileId file);
// Before a body is read or written: what the cell records remember of the
// last companion (its attribute table, the codes of styles) is forgotten
// and, when reading, what is held for the file in the groups asked for is
// dropped, as the companion's records replace it. FmtWriteHeld writes the
// held printer fonts at type 182, the graphics with their elements at 183
// and the drawn objects with their sheet starts at 201.
void FmtRecordsBegin();
