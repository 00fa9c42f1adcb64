// A small clipboard manager for the tests, run in a process of its own: it
// owns CLIPBOARD_MANAGER, takes the targets a program asks it to save
// (SAVE_TARGETS), then owns the clipboard and gives them to whoever asks,
// until it is killed. It writes one byte to readyFd once it runs.
#pragma once

void RunClipboardManager(const char* display, int readyFd);
// An owner that lists text among its targets but never gives it.
void RunSilentOwner(const char* display, int readyFd);
// The window that owns the display's clipboard now (0 when none).
unsigned long ClipboardOwnerNow(const char* display);
