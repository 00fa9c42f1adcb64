// The connection dialog "Ekstern forbindelse" of the Database menu.
#pragma once

#include "core/errcode.h"
#include "platform/types.h"

// The user left the dialog without connecting.
constexpr ErrCode kConnCancelled = 100;

// Shows the dialog over the owner: 0 when a table was opened under a range
// name, 100 when the user cancelled.
ErrCode ExtConnectDialog(HWND owner);
