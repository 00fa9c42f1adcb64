// The connection dialogs of the Database menu: "Ekstern forbindelse",
// "Frakople", "Send kommando" and "Lag tabell".
#pragma once

#include "core/errcode.h"
#include "platform/types.h"

// The user left the dialog without connecting.
constexpr ErrCode kConnCancelled = 100;

// Shows the dialog over the owner: 0 when a table was opened under a range
// name, 100 when the user cancelled.
ErrCode ExtConnectDialog(HWND owner);
// Frakople: the user picks a range name of the current file that stands
// for an outside table; its table is released. 0, or 100 when cancelled.
ErrCode ExtDisconnectDialog(HWND owner);
// Send kommando: the user picks an open connection (driver and database)
// and types a statement, which the database runs as its own client would.
// 0, or 100 when cancelled.
ErrCode ExtSendDialog(HWND owner);
// Lag tabell: the user walks to a database and names a table that does
// not exist yet and its range name; a second page takes the template range
// whose fields (a sample or a definition range) the table gets, the text
// kept with it, and whether the template's records go into it. 0 when the
// table was created, 100 when the user cancelled.
ErrCode ExtCreateDialog(HWND owner);
