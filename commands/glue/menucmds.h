// The File menu's commands as the user picks them (menu bar, keyboard, the
// recent-file items). A pick reaches the frame as a posted WM_COMMAND; the
// commands that act on files are taken off the queue by a message hook and
// run from a window of their own, so that their dialogs run modal loops
// from a window procedure as any other command's do. Items of the other
// popups go on to the frame unchanged.
#pragma once

#include <cstdint>

// Runs the command of a menu item: 1 when it was one of ours.
int MenuCommandRun(uint16_t id);
// Whether a command id is one of ours.
bool MenuCommandIsOurs(uint16_t id);
// Installs the message hook (again after every program start) and puts the
// recent-file items on the File popup once the frame has its menu.
void MenuCommandsInstall();
void MenuCommandsRemove();
