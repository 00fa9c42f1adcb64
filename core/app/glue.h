// Frame glue and run-state queries: small services the frame and the
// command level share (undo suspension, the refresh after a change with the
// deferred chart rebuild of tasks 6 and 7, the automatic macro, the macro
// run-state queries, the last prompt answer and a few helpers).
#pragma once

#include <cstdint>

#include "core/app/mainloop.h"
#include "core/errcode.h"

// Undo suspension around operations that must not be recorded.
void UndoSuspend();
void UndoResume();

// Refresh after a change: event 584, the active window, the current chart.
void AppUpdateAfterChange();

// The chart display record being rebuilt (owned by the charts); the glue
// touches its two bits, its two display lists and the builder argument.
constexpr uint16_t kChartNeedsRebuild = 0x0001;
constexpr uint16_t kChartDrawing = 0x0002;
struct ChartDisplayRecord {
    uint16_t flags;
    void* list1;
    void* list2;
    void* builderArg;
};
void ChartSetDisplayRecord(ChartDisplayRecord* record);
ChartDisplayRecord* ChartGetDisplayRecord();
void ChartHoldUpdates(bool hold);
void ChartDrawingEnable(bool enable);
void ChartMarkDirty(int item);
void ChartDeferredRebuild();   // task 6
void ChartDropDisplay();
void ChartDeferredDraw();      // task 7
// The chart defaults block; its first byte is the [config] AUTOMATIC_GRAPH
// switch.
uint8_t* ChartDefaultsPtr();

// The automatic macro of a file just opened.
extern uint16_t AutoexecSkipOnce;   // one-shot skip of the file layer
void AutoexecRun();

// Macro run-state queries.
int MacroIsRunning();
int MacroIsActive();
int MacroPausedPlain();
void* MacroPauseObject();
void* MacroPauseObjectAny();
void* MacroFindFlaggedFrame();
int MacroFrameNext();
void MacroFileInUse(int file);
void MacroLocationsValidate();
void AppFlushDeferredCell(uint32_t cell);
void MacroResumeAfterPause();
int CellInFile(int file, uint32_t cell);

// The last prompt answer.
constexpr uint16_t kPromptAnswerWord = 0x2000;
void PromptAnswerSet(uint16_t word, uint32_t value, uint16_t flags);
uint16_t PromptAnswerGet();
uint32_t PromptAnswerValue();

// Fills table with 0 .. count - 1 ordered so that the resource texts
// base + table[i] are in bytewise order. 1 on success.
int TextIdSort(uint16_t count, uint16_t* table, ResTextId base);

// Helpers.
void RangeRecordPairReset(uint8_t* a, uint8_t* b);     // 49 bytes each
void RangeRecordFillInvalid(uint8_t* a, uint8_t* b);   // 14 bytes each
void* MemAllocZeroed(uint32_t n);
void MemFreeIfAny(void* block, uint32_t n);
uint16_t* QueryContextPtr();
// Gives back an id of the clipboard and link format layer.
void FormatIdFree(uint16_t id);

// What the clock and auto-save ask of the other layers.
MainLoopHooks AppMainLoopHooks();
// Frees the glue's state (tests, shut-down).
void GlueReset();
