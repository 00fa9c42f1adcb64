// Macro text handed over by the user interface runs as a macro, exactly as
// if it stood in macro cells. A text is a list of zero-terminated lines
// ended by an empty one (two zero bytes). Two kinds of runs nest, each at
// most ten deep: GUI text macros of the dialog toolkit ("GUI-sheet-glue")
// and MacroRunText for the program's own code ("GUI-User-glue"). A run owns
// its text (released with free() at its end) unless it was started kept.
#pragma once

#include <cstdint>

#include "core/errcode.h"

constexpr int kTextMacroDepth = 10;

// Always 0; nothing runs for a null text, and at full depth the macro
// error is raised (the text stays the caller's).
ErrCode GuiSheetGlueRun(char* text);
using TextMacroNameCallback = int (*)(char* buffer);
using TextMacroEndCallback = int (*)(int code);
// Starts the text as a macro; quiet 0 owns the macro state bits 2 and 8
// (no single-step, no trace) for the run. Nothing for a null text; at full
// depth the macro error is raised (the text stays the caller's then).
void MacroRunText(char* text, int quiet, TextMacroNameCallback name, TextMacroEndCallback end);
// The caller keeps the text.
void MacroRunTextKept(char* text);
// A macro line the user interface built for a command the user gave runs
// as MacroRunText does (it owns the text); the transcript keeps the line as
// it is run, unless recording is suspended, since the run itself records
// nothing.
void MacroRunTextRecorded(char* text);
// Steps through a line list: 0 the current line, 1 the next; null at the end.
const char* MacroTextListStep(int step, const char** cursor);
int MacroRunTextDepth();
int GuiSheetGlueDepth();
void TextMacrosReset();
