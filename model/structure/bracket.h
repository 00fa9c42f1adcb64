// A command between its event's before and after notifications: a before
// answer of 1 means the listener did the work (success), any other nonzero
// answer is the command's result; the after notification may change it.
#pragma once

#include <cstdint>

#include "core/app/hooks.h"
#include "core/errcode.h"

template <typename Fn>
ErrCode EventBracketed(uint16_t event, const void* args, Fn body) {
    if (EventBeforeBit(event)) {
        uint16_t answer = EventNotify(event, args);
        if (answer == 1) return kErrOk;
        if (answer) return answer;
    }
    ErrCode err = body();
    if (EventAfterBit(event)) err = EventNotifyPost(event, err, args);
    return err;
}
