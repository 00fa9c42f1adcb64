// The host set up with a small value stack of its own (what the program's
// value stack gives through the hooks and the value services) and the test
// add-ins at hand: their settings and probes are read through a reference
// of the test's own, so they outlive the host's loads of the library.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/addin/addin.h"
#include "core/addin/hooks.h"
#include "core/addin/host.h"
#include "core/app/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"

namespace addintest {

struct Value {
    int kind = kAddinValueNumber;
    long double number = 0;
    std::string text;
    bool err = false;
};

inline std::vector<Value>& Stack() {
    static std::vector<Value> s;
    return s;
}

inline void Push(long double v) { Stack().push_back({kAddinValueNumber, v, "", false}); }
inline void Push(const char* s) { Stack().push_back({kAddinValueString, 0, s, false}); }

inline void InstallStack() {
    Stack().clear();
    AddinHostHooks& h = g_addinHooks;
    h.valueKind = [](int d) {
        auto& s = Stack();
        if (d >= static_cast<int>(s.size())) return kAddinValueNone;
        const Value& v = s[s.size() - 1 - static_cast<size_t>(d)];
        return v.err ? kAddinValueOther : v.kind;
    };
    h.valueNumber = [](int d) { return Stack()[Stack().size() - 1 - static_cast<size_t>(d)].number; };
    h.valueString = [](int d) { return Stack()[Stack().size() - 1 - static_cast<size_t>(d)].text.c_str(); };
    h.valueDrop = [](int n) { Stack().resize(Stack().size() - static_cast<size_t>(n)); };
    h.pushNumber = [](long double v) { Push(v); };
    h.pushString = [](const char* s) { Push(s); };
    h.pushErr = [] { Stack().push_back({kAddinValueOther, 0, "", true}); };
    // 907 pops a number into an 8-byte real, 910 pushes one.
    HostServiceInstall(907, [](const uint16_t* w) -> uint32_t {
        double d = static_cast<double>(Stack().back().number);
        Stack().pop_back();
        std::memcpy(FarPtr(AbiFarFromWords(w)), &d, sizeof d);
        return 0;
    }, 2);
    HostServiceInstall(910, [](const uint16_t* w) -> uint32_t {
        double d = 0;
        std::memcpy(&d, FarPtr(AbiFarFromWords(w)), sizeof d);
        Push(d);
        return 0;
    }, 2);
}

// Test add-in settings and probes (see testaddin.cpp).
enum : uint16_t {
    kSetInitAnswer = 0, kSetCallbacks = 1, kSetCallbackAnswer = 2, kSetNestDepth = 3, kSetRaiseAt = 4,
    kSetListLow = 5, kSetListHigh = 6, kSetService = 7, kSetWordCount = 8, kSetWord0 = 9,
};
enum : uint16_t {
    kProbeInits = 0, kProbeTerms = 1, kProbeLastInvoke = 2, kProbeStackFloor = 3, kProbeMode = 4,
    kProbeLastCommand = 5, kProbeBefore = 6, kProbeAfter = 7, kProbeDeepest = 8, kProbeNestAnswer = 9,
    kProbeUndo = 10, kProbeLastClaimWord = 11, kProbeRuns = 12, kProbeInnerAnswer = 13,
    kProbeWalkSum = 14, kProbeWalked = 15, kProbeCommandBit = 16, kProbeOpArgument = 17, kProbeOpWord = 18,
    kProbeOpAnswer = 19, kProbeServiceAnswer = 20, kProbeStored = 21,
};

class TestAddin {
public:
    explicit TestAddin(const char* name) : lib_(LoadLibrary(name)) {
        if (lib_ >= 32) {
            set_ = reinterpret_cast<void (*)(uint16_t, uint16_t)>(GetProcAddress(lib_, "TSTSET"));
            probe_ = reinterpret_cast<uint32_t (*)(uint16_t)>(GetProcAddress(lib_, "TSTPROBE"));
            clear_ = reinterpret_cast<void (*)()>(GetProcAddress(lib_, "TSTCLEAR"));
            memory_ = reinterpret_cast<uint32_t (*)()>(GetProcAddress(lib_, "TSTMEMORY"));
            clear_();
        }
    }
    ~TestAddin() {
        if (lib_ >= 32) {
            clear_();
            FreeLibrary(lib_);
        }
    }
    bool ok() const { return lib_ >= 32; }
    void Set(uint16_t what, uint16_t value) { set_(what, value); }
    uint32_t Probe(uint16_t what) { return probe_(what); }
    // 1 KB of the add-in's memory for a test's records, by far address.
    uint32_t Memory() { return memory_(); }
    uint8_t* MemoryBytes(uint16_t at = 0) { return static_cast<uint8_t*>(FarPtr(memory_() + at)); }
    // The add-in calls the service with the words through its vector
    // (driver add-in of that id): what the service answered.
    uint32_t CallService(uint16_t id, uint16_t service, const std::vector<uint16_t>& words) {
        Set(kSetService, service);
        Set(kSetWordCount, static_cast<uint16_t>(words.size()));
        uint16_t i = 0;
        for (uint16_t word : words) Set(static_cast<uint16_t>(kSetWord0 + i++), word);
        if (AddinInvokeDriver(id, 15) != 0) return 0xFFFFFFFFu;
        return Probe(kProbeServiceAnswer);
    }

private:
    HINSTANCE lib_;
    void (*set_)(uint16_t, uint16_t) = nullptr;
    uint32_t (*probe_)(uint16_t) = nullptr;
    void (*clear_)() = nullptr;
    uint32_t (*memory_)() = nullptr;
};

class AddinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(AddinHostSetUp(), kErrOk);
        InstallStack();
        ASSERT_TRUE(driver_.ok()) << "TSTADDIN.DLL is built beside the tests";
    }
    void TearDown() override {
        AddinReset();
        ErrClear();
        g_addinHooks = AddinHostHooks{};
        Stack().clear();
    }
    // The driver add-in loaded and started: its list entry.
    AddinListEntry* LoadDriver() {
        AddinListEntry* e = nullptr;
        EXPECT_EQ(AddinLoadFile("TSTADDIN", true, &e), 2);
        return e;
    }

    TestAddin driver_{"TSTADDIN"};
};

}  // namespace addintest
