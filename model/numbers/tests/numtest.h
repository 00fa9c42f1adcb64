// Shared set-up of the number tests: memory, undo log, numeric engine and
// value stack, international settings back at their initial values, and
// texts of our own for the resource-text ids the formatters read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/app/config.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "model/numbers/intl.h"
#include "model/numbers/nflist.h"
#include "testsupport/memory_fixture.h"

inline std::map<uint16_t, std::string>& TestTexts() {
    static std::map<uint16_t, std::string> texts;
    return texts;
}

inline const char* TestText(uint16_t id) {
    auto it = TestTexts().find(id);
    return it == TestTexts().end() ? "" : it->second.c_str();
}

class NumTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo());
        ASSERT_EQ(NumEngineSelect(engine), 0);
        ASSERT_EQ(ValStackInit(), kErrOk);
        TestTexts() = {
            {14085, "GBP"}, {14100, "IRP"}, {14109, "kr"},   {14123, "$"},   {14125, "US$"},
            {14126, "UKP"}, {14094, "DM"},  {14159, "NOK"}, {14173, "USD"}, {1813, "FSCP,"},
            {1814, "+/G D1D2D3T H T1T2D4D5T3T4L A S "},         {1812, "PR"},    {1815, "U"},
            {1816, "-"},    {1817, "()"},
        };
        NumTextSourceSet(TestText);
        // The user's currency texts of an earlier test stay in the shared
        // configuration file.
        if (IniLoad(nullptr) == kErrOk) {
            IniPutString("SYM_CURRENCIES", nullptr, nullptr);
            IniPutString("ISO_CURRENCIES", nullptr, nullptr);
        }
        IntlReset();
        IntlDefaultCurrencyChoose(kCurrencyUs);
    }
    void TearDown() override {
        ValStackReset(0);
        NumTextSourceSet(nullptr);
        testsupport::EndUndo();
    }
    int engine = kNumEngineProcessor;
};
