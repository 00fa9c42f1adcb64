// The dialog actions driven through a trigger's controls on the fully
// started program; the error boxes they show are answered with Enter and
// their texts kept in order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/select/selection.h"
#include "files/tests/workbook_fixture.h"
#include "platform/user/testapi.h"
#include "testsupport/full_start.h"

namespace gluetest {

inline std::vector<std::string> g_boxes;

inline void AnswerErrorBox(HWND dialog) {
    char text[256] = {};
    GetDlgItemText(dialog, 101, text, sizeof text);
    g_boxes.push_back(text);
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
}

struct TriggerTest : ::testing::Test {
    UserModalIdleHook saved = nullptr;

    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) GTEST_SKIP() << "program files not built";
        testsupport::FullStartPrepare([](int) {}, wstest::StopWhenIdle);
        ASSERT_EQ(testsupport::FullStart(), 0);
        wstest::Settle();
        g_boxes.clear();
        saved = UserSetModalIdleHook(AnswerErrorBox);
    }
    void TearDown() override {
        UserSetModalIdleHook(saved);
        SelListClear();
        testsupport::FullStartEnd();
    }
};

}  // namespace gluetest
