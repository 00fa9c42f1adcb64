// Records of the current worksheet family (versions 0x1000 and 0x1002):
// the reader's dispatch of types 0 to 34 and the writer list that a save
// runs in its fixed order. Cell addresses in records are CellAddr words
// counted from the saved area's first cell, sheets from the file's first
// sheet.
//
// A formula record holds its current value in 10 bytes; a string result
// holds there the value tag form without an address (bytes 0-6 zero, byte 7
// 224, bytes 8-9 0xFFFF) and its text follows in a type-26 record. ERR and
// NA results hold the same form with tags 192 and 208.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "files/stream/load.h"
#include "files/stream/stream.h"

// Record types.
constexpr uint16_t kRecBof = 0;
constexpr uint16_t kRecEof = 1;
constexpr uint16_t kRecPassword = 2;
constexpr uint16_t kRecRecalc = 3;
constexpr uint16_t kRecView = 4;
constexpr uint16_t kRecPane = 5;
constexpr uint16_t kRecSheetLayout = 6;
constexpr uint16_t kRecColumnWidths = 7;
constexpr uint16_t kRecHiddenColumns = 8;
constexpr uint16_t kRecName = 9;
constexpr uint16_t kRecNameHidden = 10;
constexpr uint16_t kRecRegression = 11;
constexpr uint16_t kRecSettingSlots = 12;
constexpr uint16_t kRecLock = 13;
constexpr uint16_t kRecNumbers = 14;
constexpr uint16_t kRecPrintA = 15;
constexpr uint16_t kRecPrintB = 16;
constexpr uint16_t kRecChart = 17;
constexpr uint16_t kRecChartText = 18;
constexpr uint16_t kRecAttributes = 19;
constexpr uint16_t kRecCellErr = 20;
constexpr uint16_t kRecCellNa = 21;
constexpr uint16_t kRecCellLabel = 22;
constexpr uint16_t kRecCellNumber = 23;
constexpr uint16_t kRecCellPacked = 24;
constexpr uint16_t kRecCellFormula = 25;
constexpr uint16_t kRecStringResult = 26;
constexpr uint16_t kRecExtension = 27;
constexpr uint16_t kRecSettingChar = 28;
constexpr uint16_t kRecHiddenNameCounts = 29;
constexpr uint16_t kRecLayoutDefault = 30;
constexpr uint16_t kRecCellHints = 31;
constexpr uint16_t kRecAddinEntry = 32;
constexpr uint16_t kRecQuery = 33;
constexpr uint16_t kRecLayoutExt = 34;
constexpr uint16_t kRecHighestCurrent = 34;

constexpr uint16_t kCurrentBofBytes = 26;
// The file form of a formula is at most this long in its record.
constexpr uint16_t kFormulaFileMax = 2034;

// The record handler of the current family; types above 34 are ignored.
ErrCode WsRecDispatchCur(WsLoad& load, uint16_t type, const uint8_t* data, uint16_t length);

// What a save writes.
struct WsSave {
    FileId file = -1;
    uint16_t version = 0x1000;
    int firstSheet = 0;
    int lastSheet = 0;
    uint16_t columns = 1;               // extent of the saved area
    uint16_t rows = 1;
    // A range extract writes only the block of columns x rows x sheets from
    // `origin`; its cells and references count from the origin.
    bool extract = false;
    CellAddr origin = 0;
    bool formulas = true;               // false: formulas give their values
    WsPasswordKey key;                  // active when the file has a password
    uint16_t saveCount = 1;             // the first record's save counter
    uint16_t warning = 0;               // 9539 when something was left out
};
// Computes the saved area of a whole file.
void WsSaveExtent(WsSave& save);
// The saved area of a range extract (corners in any order).
void WsSaveExtentOfRange(WsSave& save, CellAddr start, CellAddr end);

// Runs every writer of the family in order, stopping at the first error.
ErrCode WsCurWriteAll(WsStreamWriter& writer, WsSave& save);
