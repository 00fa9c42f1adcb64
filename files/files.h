// Worksheet files: what start-up and the scheduler's auto-save need. The auto-save
// saves every changed file that has a name; the name dialog is not built
// yet and answers cancelled, so untitled files wait for the user's save.
#pragma once

#include <cstdint>

#include "core/errcode.h"

constexpr uint16_t kFileDialogAutoSave = 9;

// Saves every changed file in auto-save mode.
ErrCode WsSaveAllAuto();
// The common Open or Save As dialog on a file-spec record; nonzero when
// cancelled.
int FileDialogRun(void* record, uint16_t kind, uint16_t flags);
// A window has started to show a file that was read without one: the
// window takes the file's layout and the sheets it hides.
void WsWindowOpenedForFile(int16_t file);
