// Worksheet files: what the scheduler's auto-save needs. The auto-save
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
