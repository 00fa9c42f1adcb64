// Keyboard messages as a window procedure hands them on, with the modifier
// keys held in the platform's keyboard state.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "frame/keys/dispatch.h"
#include "frame/keys/hooks.h"
#include "frame/keys/translate.h"
#include "platform/user/user.h"

namespace keytest {

constexpr uint16_t kCtrl = 1;
constexpr uint16_t kShift = 2;
constexpr uint16_t kAlt = 4;

inline void Hold(uint16_t mods) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = (mods & kCtrl) ? 0x80 : 0;
    state[VK_SHIFT] = (mods & kShift) ? 0x80 : 0;
    state[VK_MENU] = (mods & kAlt) ? 0x80 : 0;
    SetKeyboardState(state);
}

// lParam with a repeat count of one.
constexpr uint32_t kOnce = 1;

class KeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeyTranslateReset();
        KeyDispatchReset();
        KeyHooksSet(KeyHooks{});
        BYTE state[256] = {};
        SetKeyboardState(state);
        KeyboardInit(nullptr, 0, nullptr);
    }
    void TearDown() override {
        BYTE state[256] = {};
        SetKeyboardState(state);
        KeyHooksSet(KeyHooks{});
    }
    // A key-down as Windows sends it: with Alt held and without Ctrl it is a
    // system key, F10 always is.
    static uint16_t Down(uint16_t vk, uint16_t mods = 0) {
        Hold(mods);
        bool sys = ((mods & kAlt) != 0 && (mods & kCtrl) == 0) || vk == VK_F10;
        return KeyMsgTranslate(sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, kOnce, 1);
    }
    static uint16_t Up(uint16_t vk, uint16_t mods = 0) {
        Hold(mods);
        bool sys = (mods & kAlt) != 0 || vk == VK_F10;
        return KeyMsgTranslate(sys ? WM_SYSKEYUP : WM_KEYUP, vk, kOnce, 1);
    }
    static uint16_t Char(uint16_t ch, uint16_t mods = 0) {
        Hold(mods);
        return KeyMsgTranslate(WM_CHAR, ch, kOnce, 1);
    }
    // Press and release with the character Windows would generate.
    static void Type(uint16_t vk, uint16_t ch, uint16_t mods = 0) {
        Down(vk, mods);
        if (ch != 0) Char(ch, mods);
        Up(vk, mods);
    }
    static std::vector<KeyEvent> Drain() {
        std::vector<KeyEvent> out;
        KeySourceRecord r;
        while (KeyEvent e = KeyQueueRead(&r)) {
            out.push_back(e);
        }
        return out;
    }
};

}  // namespace keytest
