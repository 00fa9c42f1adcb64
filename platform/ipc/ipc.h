// What crosses processes: messages posted to the top-level windows of the
// user's other processes.
//
// Each process that starts the service has a Unix datagram socket and a
// registry entry (its program name and its registered top-level windows) in
// "<runtime folder>/ipc". Only processes of the same user can reach each
// other: the runtime folder is the user's own (mode 0700) and every message
// carries the sender's credentials, checked by the kernel; a message from
// another user is dropped. Entries of processes that have ended are skipped
// and removed.
//
// Results: IpcStart, IpcRegisterWindow and IpcPost answer 0 on success and
// an errno value otherwise.
#pragma once

#include <cstdint>

// Starts the service for this process (again after a fork). Calling it
// twice keeps the first program name.
int IpcStart(const char* programName);
// The socket to wait on for incoming messages (-1 when not started).
int IpcPollFd();
// Reads every pending message and hands each to the sink, in arrival order.
void IpcPump();

using IpcMessageSink = void (*)(uint16_t hwnd, uint16_t msg, uint16_t wParam, uint32_t lParam);
void IpcSetSink(IpcMessageSink sink);
// Sender of the message being handed to the sink (0 outside the sink).
int32_t IpcSenderPid();
uint32_t IpcSenderUid();

// Registers a top-level window under its class name and title (code page
// 1252 text); registering a handle again updates its texts.
int IpcRegisterWindow(uint16_t hwnd, const char* className, const char* title);
void IpcUnregisterWindow(uint16_t hwnd);

struct IpcRemoteWindow {
    int32_t pid;
    uint16_t hwnd;
};
// Finds a window of ANOTHER process (this process's windows are the window
// manager's own business) by class name and, unless title is null, title;
// both are compared ignoring case. The oldest registration wins.
bool IpcFindWindow(const char* className, const char* title, IpcRemoteWindow* out);
// Visits the registered top-level windows of the user's other processes,
// the oldest process first and each one's windows in the order they were
// registered, until the visitor answers false.
using IpcWindowVisitor = bool (*)(const IpcRemoteWindow& window, const char* className, const char* title,
                                  void* context);
void IpcEnumWindows(IpcWindowVisitor visitor, void* context);
// The registered title of a window of another process, cut to size - 1
// bytes and terminated; the whole title's length, or -1 (and an empty
// buffer) when that process or window is gone.
int IpcWindowTitle(const IpcRemoteWindow& window, char* buffer, int size);
int IpcPost(const IpcRemoteWindow& window, uint16_t msg, uint16_t wParam, uint32_t lParam);

// The state of a registered window as the user's other processes see it.
constexpr uint16_t IPC_WINDOW_VISIBLE = 0x0001;
constexpr uint16_t IPC_WINDOW_ICONIC = 0x0002;
constexpr uint16_t IPC_WINDOW_ZOOMED = 0x0004;
// The process's active window: the one in front, holding the keyboard.
constexpr uint16_t IPC_WINDOW_ACTIVE = 0x0008;
// Publishes the state of one of this process's registered windows (the
// entry is rewritten only when it changes).
int IpcSetWindowState(uint16_t hwnd, uint16_t state);
// The published state of a window of another process; false when that
// process or window is gone.
bool IpcWindowState(const IpcRemoteWindow& window, uint16_t* state);
// Asks the process that owns the window to activate it (bring it to the
// front and give it the focus); the request arrives at its activation sink.
int IpcActivate(const IpcRemoteWindow& window);
using IpcActivateSink = void (*)(uint16_t hwnd);
void IpcSetActivateSink(IpcActivateSink sink);
// Posts to every registered top-level window of the user's other processes;
// answers the number of windows the message was handed to.
int IpcBroadcast(uint16_t msg, uint16_t wParam, uint32_t lParam);
// Ends the service: the socket and the registry entry go away.
void IpcStop();
