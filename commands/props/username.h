// The name of the user at the keyboard. While the version tracker is
// loaded it answers the name itself (it knows who checked the file out);
// otherwise the user-name service library does, found through the maker's
// shared settings file and loaded once, its handle kept until the program
// ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"

// The event the version tracker answers with the name.
constexpr uint16_t kEventUserNameGet = 720;
// What the event hands its listener: the caller's buffer and its length;
// the listener writes the name there and may set result.
struct UserNameEventArgs {
    char* buffer;
    uint16_t length;
    uint16_t result;
};

// The record the service fills: the name from byte 0; the word at byte 255
// is 1 when the name is already in the program's character set, else it is
// in the Windows set.
constexpr size_t kUserNameRecordSize = 512;
constexpr size_t kUserNameFormOffset = 255;

// Loads the user-name service and starts it, once: 0, or 9222 when the
// shared settings name no folder, the library cannot be loaded or does not
// start.
ErrCode UnsLoad();
// The user's name in the program's character set into buffer (length
// bytes with the terminator): 0 or 9222.
ErrCode UserNameGet(char* buffer, size_t length);
