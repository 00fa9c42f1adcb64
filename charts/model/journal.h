// Undo of chart changes. Every change to a chart record is journalled (undo
// type 2) before it is made; the first byte of each record says its kind:
//   12 bytes at a far address        u8 12, u8 0, u16 n, u32 far, n old bytes
//   14 a block allocated             u8 14, u8 -, u16 size, u32 far
//   15 bytes of a named chart        u8 15, name (1-17), u16 offset (18), old bytes from 20
//  255 a named chart created         u8 255, name (1-16), u16 file id (17)
//  254 a working chart deleted       u8 254, u16 file id, u32 far
//   13 a chart renamed               u8 13, first name from 1, second from 18
//    7 compound, named chart         u8 7, name (1-16), owner byte 17, u16 file 18, sub-records from 20
//    9 compound, working chart       u8 9, u16 file id, sub-records from 3
// Any other first byte starts a stream of sub-records {u8 kind, u8 code,
// payload}: 0 byte property (u8), 1 chart word (u16), 2 manual real
// (10 bytes), 3 announce, 4 axis number format (u32), 5 text pointer (u32),
// 8 announce every slot, 10 unwatch and 11 watch slot code. A chart is found
// again by name, never by pointer, so a change of a named chart that was
// deleted and made again goes to the new one.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"

constexpr uint16_t kUndoTypeChart = 2;

// Record kinds.
constexpr uint8_t kChartUndoBytes = 12;
constexpr uint8_t kChartUndoRename = 13;
constexpr uint8_t kChartUndoBlock = 14;
constexpr uint8_t kChartUndoNamedField = 15;
constexpr uint8_t kChartUndoNamedOps = 7;
constexpr uint8_t kChartUndoWorkingOps = 9;
constexpr uint8_t kChartUndoWorkingDelete = 254;
constexpr uint8_t kChartUndoCreate = 255;
constexpr uint32_t kChartUndoFieldHead = 20;       // kind 15: bytes before the old bytes
constexpr uint32_t kChartUndoBytesHead = 8;        // kind 12
// Sub-record kinds.
constexpr uint8_t kChartOpByte = 0;
constexpr uint8_t kChartOpWord = 1;
constexpr uint8_t kChartOpReal = 2;
constexpr uint8_t kChartOpAnnounce = 3;
constexpr uint8_t kChartOpFormat = 4;
constexpr uint8_t kChartOpText = 5;
constexpr uint8_t kChartOpAnnounceSlots = 8;
constexpr uint8_t kChartOpUnwatch = 10;
constexpr uint8_t kChartOpWatch = 11;

// The limits of one record: callers never journal more.
constexpr uint32_t kChartJournalMaxBytes = 1038;   // kind 12
constexpr uint32_t kChartJournalMaxField = 492;    // kind 15
constexpr uint32_t kChartReplayMaxBytes = 1068;

// A kind-12 record with the n bytes now at p (n at most 1,038; p inside a
// pooled block).
ErrCode ChartJournalBytes(const void* p, uint32_t n);
// A zero-filled pooled block (owner tag 39) whose allocation undo frees.
ErrCode ChartBlockAlloc(uint32_t size, uint8_t** out);
// Journals n bytes of a chart record at offset; n = 0 only marks which
// chart the records before it belong to. A working chart is journalled by
// address together with the current chart, a named chart by its name.
ErrCode ChartJournalField(uint8_t* chart, uint32_t offset, uint32_t n);
// A sub-record stream as one record, marked as the current chart's.
ErrCode ChartJournalOps(const uint8_t* bytes, uint32_t length);
// The undo log's handler of type-2 records.
ErrCode ChartUndoReplay(const uint8_t* record, uint32_t length);
// Re-establishes the current chart after an undo command: the chart being
// edited when one was remembered, else the current file's working chart.
void ChartCurrentAfterUndo();
// The chart the chart window edits (null and no name: none); a named one is
// found again by name after an undo.
void ChartEditedSet(uint8_t* chart, const char* name);

// The refresh flag: while it is off, changes are not announced (a compound
// undo record turns it off while it replays into a chart that is not the
// current one).
uint16_t* ChartRefreshFlagAddr();
bool ChartRefreshOn();
// Who changes the chart: 0 the user, 1 a file being read, 2 an undo.
constexpr uint16_t kChartSourceUser = 0;
constexpr uint16_t kChartSourceFile = 1;
constexpr uint16_t kChartSourceUndo = 2;
uint16_t ChartChangeSource();
void ChartChangeSourceSet(uint16_t source);

// What the journal needs from above (installed by app/; a null entry is
// skipped): the rename command, the chart window's rebuild.
struct ChartJournalHooks {
    ErrCode (*rename)(const char* from, const char* to);
    void (*viewRebuild)();
};
void ChartJournalSetHooks(const ChartJournalHooks& hooks);
// Forgets the journal's state (tests).
void ChartJournalReset();
