// The password dialogs of outside connections.
#pragma once

constexpr int kPasswordCancelled = 300;

// Asks for a password, or with withUser a user id and a password, each at
// most 39 characters (the buffers hold 40 bytes); the information line
// names what is being connected. 0 when confirmed, 300 when cancelled
// (the buffers are then empty).
int PasswordDialogShow(char* password, char* user, int withUser, const char* info);
