// A typing sheet with the project's test add-in attached, whose scratch
// area the tests fill with the add-in's prompt requests and read its
// answers from.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/addin/host.h"
#include "frame/editline/tests/typing_fixture.h"
#include "frame/modes/keymenu.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/win.h"

class AddinPromptTest : public testsupport::TypingSheetTest {
protected:
    // The test add-in's probes and invoke words (testaddin.cpp) and its
    // scratch area: the request at 0, the answer block's copy at 512.
    static constexpr uint16_t kProbeAnswers = 22;
    static constexpr uint16_t kProbePromptStart = 23;
    static constexpr uint16_t kInvokeAsk = 16;
    static constexpr uint16_t kAnswerCopy = 512;

    void SetUp() override {
        TypingSheetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A reference of the test's own keeps the library (and what it
        // saw) while the host loads and unloads it.
        lib_ = LoadLibrary("TSTADDIN.DLL");
        ASSERT_GE(lib_, 32);
        set_ = reinterpret_cast<void (*)(uint16_t, uint16_t)>(GetProcAddress(lib_, "TSTSET"));
        probe_ = reinterpret_cast<uint32_t (*)(uint16_t)>(GetProcAddress(lib_, "TSTPROBE"));
        memory_ = reinterpret_cast<uint32_t (*)()>(GetProcAddress(lib_, "TSTMEMORY"));
        AddinListEntry* entry = nullptr;
        ASSERT_EQ(AddinAttach("TSTADDIN", kScopeProgram, &entry), 2);
        ASSERT_NE(entry, nullptr);
        id_ = static_cast<uint16_t>(entry->driverId);
        ASSERT_NE(memory_(), 0u);
        std::memset(Scratch(0), 0, 1024);
    }
    void TearDown() override {
        KeyMenuReset();
        TypingSheetTest::TearDown();
        if (lib_ >= 32) FreeLibrary(lib_);
    }

    uint8_t* Scratch(uint16_t at) { return static_cast<uint8_t*>(FarPtr(memory_() + at)); }
    uint32_t Answers() { return probe_(kProbeAnswers); }

    HINSTANCE lib_ = 0;
    void (*set_)(uint16_t, uint16_t) = nullptr;
    uint32_t (*probe_)(uint16_t) = nullptr;
    uint32_t (*memory_)() = nullptr;
    uint16_t id_ = 0;
};
