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

// ---- printer fonts 182, whose owner has not landed: kept per file in
// order and written back unchanged ----
int FmtReadHeld(int length, int type);
int FmtWriteHeld(int length, int type);
// What is held for the file is dropped (the file closes or is reloaded).
void FmtHeldDrop(FileId file);

// ---- graphics: 183 a graphic, 191 its elements (picture chunks among
// them), 192 its display block, 193 (empty), 194 its colours ----
int FmtReadGraphic(int length, int type);
int FmtReadGraphicPart(int length, int type);
// Writes every graphic of the file that no drawn object shows, each with
// its records.
int FmtWriteGraphics(int length, int type);
// One graphic with its 192, 194 and 191 records.
void FmtWriteGraphicRecords(void* graphic);

// ---- drawn objects: 201 a sheet's objects begin, 202 an object, 203 a
// group's members follow, 204 the position that completes an object, 209
// a text object's texts (read by the 202 reader) ----
int FmtReadDrawnSheet(int length, int type);
int FmtReadDrawn(int length, int type);
int FmtReadGroupMembers(int length, int type);
int FmtReadDrawnPosition(int length, int type);
// Every sheet of the file that has drawn objects (inside a container; any
// other companion gets the save's warning 9539 and none).
int FmtWriteDrawn(int length, int type);

// Before a body is read or written: what the cell records remember of the
// last companion (its attribute table, the codes of styles) is forgotten;
// when reading, what is held for the file in the groups asked for is
// dropped, and so are its graphics (group 0x04) and drawn objects (group
// 0x20), as the companion's records replace them.
void FmtRecordsBegin();
// After the body: an object or group left without its end is freed (0),
// or the load is damaged (1); graphics read over a range get their frames.
int FmtRecordsEnd(int answer);

// ---- stream mode: the private clipboard form of drawn objects ----
// The selected top-level objects of the sheet, with their graphics and
// texts, written as companion records into the shared memory stream from
// its start: 0, 9218 when memory is exhausted, 1 when nothing is selected.
int FmtDrawnStreamWrite(int sheet);
// The objects of the stream linked on top of the sheet's list, renumbered
// and selected (the sheet's others deselected), moved so that the first
// corner nearest the sheet's top-left lies in cell (row, column) (row -1:
// where they were): 0 and *count the objects made, 1 for a stream that is
// not one (nothing is made), 9218 when memory is exhausted.
int FmtDrawnStreamRead(int sheet, int row, int column, int* count);
