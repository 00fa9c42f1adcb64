// Worksheet files: what the scheduler's auto-save needs. Until the file
// formats are built, no file holds unsaved data, so the auto-save has
// nothing to write and the name dialog is cancelled.
#pragma once

#include <cstdint>

#include "core/errcode.h"

constexpr uint16_t kFileDialogAutoSave = 9;

// Saves every changed file in auto-save mode.
ErrCode WsSaveAllAuto();
// The common Open or Save As dialog on a file-spec record; nonzero when
// cancelled.
int FileDialogRun(void* record, uint16_t kind, uint16_t flags);
