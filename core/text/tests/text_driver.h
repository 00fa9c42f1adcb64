// Test helper: loads the country driver from the program directory and
// attaches it, for the tests that need national characters.
#pragma once

#include <cstdio>

#include "core/text/country.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"

class TestCountryDriver {
public:
    // iCountry of WIN.INI decides the country the driver serves.
    explicit TestCountryDriver(int country = 1) {
        char value[8];
        std::snprintf(value, sizeof value, "%d", country);
        WriteProfileString("intl", "iCountry", value);
        module_ = LoadLibrary("QZWUSF.DLL");
        if (module_ < 32) {
            return;
        }
        for (int i = 0; i < kCtyEntryCount; ++i) {
            entries_[i] = reinterpret_cast<void*>(GetProcAddress(module_, MAKEINTRESOURCE(static_cast<WORD>(i + 1))));
        }
        attached_ = CtyAttach(entries_, kCtyEntryCount) == kErrOk;
    }
    ~TestCountryDriver() {
        CtyDetach();
        if (module_ >= 32) {
            FreeLibrary(module_);
        }
    }
    bool attached() const { return attached_; }
    void* const* entries() const { return entries_; }

private:
    HINSTANCE module_ = 0;
    void* entries_[kCtyEntryCount] = {};
    bool attached_ = false;
};
