// Frame glue and run-state queries: small services the frame and the
// command level share (undo suspension, the refresh after a change with the
// chart window's rebuild, the automatic macro, the macro run-state queries,
// the last prompt answer and a few helpers).
#pragma once

#include <cstdint>

#include "charts/charts.h"
#include "charts/model/journal.h"
#include "charts/model/working.h"
// The worksheet kind's method, which the wiring installs, is the command glue's.
#include "commands/glue/kindmethod.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "core/errcode.h"
#include "platform/types.h"

// Undo suspension around operations that must not be recorded.
void UndoSuspend();
void UndoResume();

// Refresh after a change: event 584, the active window, the current chart.
void AppUpdateAfterChange();

// The current chart's display is the chart window's build request (none
// while the window is closed): a change marks it pending and asks for its
// build (task 6); held updates mark nothing.
void ChartHoldUpdates(bool hold);
void ChartMarkDirty(int item);
// The display is built again from the current chart (unless a build runs).
void ChartDropDisplay();

// ---- Chart records of files ------------------------------------------------
// A new working chart for an open file (ChartWorkingNew of the chart model),
// and the file's view becomes current. 0, 9218 out of memory, 9304 the file
// is not open.
ErrCode ChartRecordNew(FileId file);
// Makes the file's view current: the file's working chart becomes current
// (with the refresh after a change when asked) and the chart window builds
// it, the file's print settings word (long 116) becomes the frame's, and
// the file is remembered.
void AppSetCurrentFileView(FileId file, bool refresh = false);
FileId AppCurrentFile();              // -1 before the first
uint32_t AppCurrentPrintSettings();
// The current chart's name (16 bytes, zero-padded), all zero when there is
// no current chart or it is a file's working chart.
void ChartNameOfCurrent(char name[kChartNameBytes]);
// Marks the styles of a chart's 17 series and 6 further parts used in the
// file's style pool; the number of styles reported.
int ChartStylesReport(FileId file, const uint8_t* record);
// The same for the file's working chart and, when that reports nothing, for
// every chart named in the file; the number of styles reported.
int ChartStyleRefresh(FileId file);
// Selects chart list n; when that succeeds and charts are in use, every chart
// of the list is told to refresh; the previous list is selected again.
void ChartForEachRefresh(int n);
// The 16-byte item descriptor of item a of a chart, looked up with b: the
// lookup's result, or 0.
int ChartItemFind(int a, int b, const uint8_t* record);
// Every open file's graphics brought up to date.
void FileForEachNotify();
// Runs the chart builder over a small fixed display list (chart dialogs).
void ChartSampleDraw();

// Addresses handed to add-ins and the graphics device table.
struct FrameState;
FrameState* FrameStatePtr();
void** SlotTableAddr();
uint8_t* GfxDeviceBlockAddr(int which);   // 0 or 1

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

// ---- The toolkit's keyboard ----
// The toolkit reads its keys from the key layer: the translated key events
// of the ring (through the key dispatch, so Ctrl+letter macros and the
// pending slot work as for the classic interaction), and the program's
// controls hand their key messages to the same translation.
uint32_t ToolkitKeyNext();
void ToolkitKeyQueue(uint16_t key, uint16_t notify);
uint32_t ToolkitKeyMsgTranslate(UINT message, WPARAM wParam, LPARAM lParam);
void ToolkitKeyToPending(uint32_t key);
