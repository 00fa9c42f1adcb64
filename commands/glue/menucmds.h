// The File menu's commands that no toolkit binding runs (new, save, close,
// exit and the recent-file items) and the transcript window's own commands
// while it exists. The frame runs them whether a user picked them (a posted
// WM_COMMAND) or an accelerator sent them. Open, close, save as and save a
// copy are bound menu commands and reach the frame method's menu actions
// through the toolkit.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// Fil > Lukk.
constexpr uint16_t kFileCloseCommand = 522;

// Runs the command of a menu item: 1 when it was one of ours.
int MenuCommandRun(uint16_t id);
// Whether a command id is one of ours (none before MenuCommandsInstall).
bool MenuCommandIsOurs(uint16_t id);
// Before the frame closes: asks for each changed file whether to save it,
// then writes the recent-file list back. 0 to go on, 100 when the user
// cancelled (the program keeps running).
ErrCode MenuExitAsk();
// Installs the message hook that puts the recent-file items on the File
// popup once the frame has its menu (again after every program start).
void MenuCommandsInstall();
void MenuCommandsRemove();
