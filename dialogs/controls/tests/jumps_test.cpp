// The jump actions of a page's logic: a jump within the definition makes
// its target the current object (to its own offset: itself again), a jump
// to another definition goes on at the given offset there, and a target
// outside its definition is refused and reported, the program counter left
// where it was.
#include <gtest/gtest.h>

#include "core/app/errors.h"
#include "dialogs/controls/tests/page_fixture.h"

namespace {

using pagefixture::Control;

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

struct Jumps : pagefixture::Page {
    size_t actionsAt = 0;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Load(
            {{kSlotPushButton, IDOK, "Gimbutton", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 8, 40, 14}}, 0, 60,
            30, [this](pagefixture::Bytes& d) {
                // Three actions: a local jump to the third, a local jump to
                // itself, a jump far past the definition's end; then a jump
                // to this page's definition at the first action.
                actionsAt = d.b.size();
                const auto first = static_cast<uint16_t>(actionsAt);
                for (uint16_t target : {static_cast<uint16_t>(first + 8), static_cast<uint16_t>(first + 4),
                                        static_cast<uint16_t>(0xF000)}) {
                    d.Add8(10);
                    d.Add8(0);
                    d.Add16(target);
                }
                d.Add8(0);
                d.Add8(0);
                d.Add16(kPage);
                d.Add16(first);
                d.Add8(0);
                d.Add8(0);
                d.Add16(kPage);
                d.Add16(0xF000);
            }));
        ASSERT_NO_FATAL_FAILURE(Show());
        // The toolkit window the logic runs in, at the first action.
        kind.currentModule = module;
        kind.counter = Action(0);
        record.kind = &kind;
        saved = DlgCtx().current;
        DlgCtx().current = &record;
        ErrClear();
    }
    void TearDown() override {
        DlgCtx().current = saved;
        ErrClear();
        pagefixture::Page::TearDown();
    }
    DlgWindowKind kind;
    DlgWindowRecord record;
    DlgWindowRecord* saved = nullptr;
    DlgFar Action(int i) const { return DlgAt(def, static_cast<uint16_t>(actionsAt + 4 * i)); }
    DlgFar FarJump(int i) const { return DlgAt(def, static_cast<uint16_t>(actionsAt + 12 + 6 * i)); }
    static DlgWindowKind* Kind() {
        DlgWindowRecord* w = DlgCtx().current;
        return w != nullptr ? w->kind : nullptr;
    }
};

TEST_F(Jumps, ALocalJumpMakesItsTargetCurrentAndAJumpToItselfRunsItAgain) {
    ASSERT_NE(Kind(), nullptr) << "the page runs in a toolkit window";
    EXPECT_EQ(LocalJumpActionProc(Action(0), 0, kDlgMsgStep, 0, 0, 0), 0);
    EXPECT_EQ(Kind()->counter, Action(2));
    EXPECT_EQ(LocalJumpActionProc(Action(1), 0, kDlgMsgStep, 0, 0, 0), 0);
    EXPECT_EQ(Kind()->counter, Action(1));
    EXPECT_EQ(LocalJumpActionProc(Action(0), 0, kDlgMsgCreated, 0, 0, 0), 0) << "only the step moves";
    EXPECT_EQ(Kind()->counter, Action(1));
}

TEST_F(Jumps, AJumpOutsideItsDefinitionIsReportedAndMovesNothing) {
    ASSERT_NE(Kind(), nullptr);
    LocalJumpActionProc(Action(1), 0, kDlgMsgStep, 0, 0, 0);
    EXPECT_EQ(LocalJumpActionProc(Action(2), 0, kDlgMsgStep, 0, 0, 0), kJumpOutside);
    EXPECT_EQ(Kind()->counter, Action(1));
    EXPECT_TRUE(g_errStack.count > 0 || g_errCurrent.code != 0) << "reported";
    ErrClear();
    EXPECT_EQ(JumpActionProc(FarJump(1), 0, kDlgMsgStep, 0, 0, 0), kJumpOutside);
    EXPECT_EQ(Kind()->counter, Action(1));
    EXPECT_TRUE(g_errStack.count > 0 || g_errCurrent.code != 0);
}

TEST_F(Jumps, AJumpToADefinitionGoesOnAtTheOffsetThere) {
    ASSERT_NE(Kind(), nullptr);
    EXPECT_EQ(JumpActionProc(FarJump(0), 0, kDlgMsgStep, 0, 0, 0), 0);
    EXPECT_EQ(Kind()->counter, Action(0));
}

}  // namespace
