// The print preview in the running program: the pages of a job shown one,
// zoomed, two, four or nine at a time in the frame's layer window, paged
// and zoomed by the keys, the preview's icons and the mouse, and the sheet
// back after Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/mainwin.h"
#include "core/app/mainloop.h"
#include "display/classic/glue.h"
#include "display/device/device.h"
#include "display/host/fmtkeys.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/layer.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/win.h"
#include "print/preview.h"
#include "print/printjob.h"

namespace {

// The job's available size on a letter page with the default margins.
constexpr int16_t kAvailWidth = 600;
// The width and height go to the preview twice: in the job state, and as the two-element metrics
// array that pageBegin and PreviewBeginPage take, width first. Draw also uses the width as the
// right edge of the grey band.
constexpr int16_t kAvailHeight = 572;

// The name is joined to TMPDIR, or to /tmp when that variable is not set, so the shots land
// outside the source tree and a later run uses the same names again.
std::string ShotPath(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name;
}

// The walk of the print job over a document of `pages` pages, as its pass
// and page loops drive the three paging slots: slot 21 for each pass, each
// page from the first shown on drawn and ended by slot 22, slot 23 at the
// end of the page loop. Each page shows a grey band across the top of its
// printable area, a black bar whose length counts its number, and its
// number as text.
class PreviewJob {
public:
    // The one number stands for the pages to output, the last page to render and the bound of the
    // page loop, so these agree throughout a run.
    explicit PreviewJob(int pages) : pages_(pages) {}

    // The answer of slot 23 that ended the job (0, or -4 when the frame was
    // kept); -3 when the preview could not open.
    int Run() {
        // The job state is shared by the whole program, so it must be filled before PreviewOpen.
        // The start mode goes in before the open as well, so that the first screen already comes
        // up in that view.
        PrintJobState& j = PrintJob();
        FmtPageLayoutDefault(&j.page);
        j.firstOutput = 1;
        j.pagesToOutput = pages_;
        j.lastRender = pages_;
        j.availWidth = kAvailWidth;
        j.availHeight = kAvailHeight;
        j.preview = PreviewStateNew();
        if (j.preview != nullptr) j.preview->mode = static_cast<int16_t>(startMode);
        // A null state skips PreviewOpen through the short circuit. Both failures take the same
        // way out, and the pointer is cleared so that the fixture's TearDown does not free the
        // state a second time.
        if (j.preview == nullptr || PreviewOpen() == 0) {
            PreviewStateFree(j.preview);
            j.preview = nullptr;
            return -3;
        }
        const int16_t metrics[2] = {kAvailWidth, kAvailHeight};
        int answer = 0;
        // There are two levels of restart. The outer loop begins a new pass with pageBegin, while
        // the loop inside it runs the pages again under the pageBegin already made. The answer of
        // pageEnd chooses between them.
        for (;;) {
            ++passes;
            GfxDevice().pageBegin(metrics);
            for (;;) {
                bool stopped = false;
                for (int page = 1; page <= pages_ && !stopped; ++page) {
                    // Pages before the first shown are laid out, not drawn.
                    if (page < PreviewPageShown()) continue;
                    // The page is noted in the list after it is drawn and before slot 22 is asked,
                    // because that call may wait for the user and its wait hook may look at the
                    // preview.
                    Draw(page);
                    drawn.push_back(page);
                    const int command = GfxDevice().pageNext();
                    commands.push_back(command);
                    // A negative answer, 7, 12 or 21 leaves the page loop. Other answers let it
                    // run on: 11, which Enter gives on a zoomed page 1, is not in the list, so
                    // page 2 is drawn next without a restart.
                    stopped = command < 0 || command == 7 || command == 12 || command == 21;
                }
                // The document can end before a screen of several pages is full. With five pages
                // in the four-page view the second screen starts at 5, the loop ends after that
                // page, and no further page would complete the screen. PreviewScreenDone and one
                // more slot 22 call give the user a turn there. Modes of 0 and above show one page
                // and do not need this.
                if (!stopped && PreviewCurrent()->mode < 0) {
                    PreviewScreenDone();
                    commands.push_back(GfxDevice().pageNext());
                }
                // Slot 23 is called however the page loop ended, and its answer alone decides what
                // follows: the pages again, a new pass, or the end of the job.
                answer = GfxDevice().pageEnd();
                if (answer != kPreviewRestartPages) break;
            }
            if (answer != kPreviewRestartPass) break;
            // The adjustment comes between two passes, ahead of the next pageBegin, and is not
            // made when the job ends or when just the pages are restarted.
            PreviewPageAdjust();
        }
        // The state goes in all cases, but the window stays open when the user went back to the
        // sheet, so that a following job can take it up. Other endings close it.
        PreviewStateFree(j.preview);
        j.preview = nullptr;
        if (answer != kPreviewBackToSheet) PreviewClose();
        return answer;
    }

    // The list grows across restarts and passes, so a page drawn again for another view appears
    // again. A test that wants one screen must look at the tail.
    std::vector<int> drawn;      // the pages drawn, in order
    std::vector<int> commands;   // what slot 22 answered
    int passes = 0;
    int startMode = kPreviewWhole;

private:
    static void Draw(int page) {
        GfxDeviceVector& d = GfxDevice();
        d.fillColour(31);
        d.fillPattern(1);
        // The band is 40 high and the black bar starts at 60, so the two never touch and can be
        // told apart in a shot.
        d.rectangle(DevPt(0, 0), DevPt(kAvailWidth, 40), 0);
        d.fillColour(255);
        // The bar is 50 units long per page: 150 for page 3, and 600 for page 12, which is the
        // full available width. A longer document would draw past the right edge.
        d.rectangle(DevPt(0, 60), DevPt(page * 50, 100), 0);
        d.textHeight(60);
        DevTextAttrs a;
        a.colour = 255;
        // Sixteen bytes hold "Side 12" with room to spare, and snprintf cuts a longer text instead
        // of writing past the end.
        char text[16];
        std::snprintf(text, sizeof text, "Side %d", page);
        d.text(DevPt(40, 200), &a, text);
    }
    int pages_;
};

// The fixture offers two ways in. PreviewJob runs a whole job with its loops, while Opened puts
// the preview straight into the state where it waits for input, so that a test can call
// PreviewEndPage by itself.
class PreviewTest : public wstest::WorkbookTest {
protected:
    void TearDown() override {
        // A failed ASSERT leaves a test in the middle, with the window open and the state still
        // held by the job. Both are cleared here, the window first, as the tests do it themselves.
        PreviewClose();
        PreviewStateFree(PrintJob().preview);
        PrintJob().preview = nullptr;
        // The hooks set by the tests call a static function that holds references to the test's
        // local variables. Those are gone by now, so the hook must not stay in place for the next
        // test.
        MainLoopSetWait(wstest::StopWhenIdle);
        wstest::WorkbookTest::TearDown();
    }
    static FrameState& Fs() { return *FrameStateGet(); }

    // The preview opened and the first screen drawn for a document of
    // `pages` pages in a mode, the screen's first page given.
    PreviewState* Opened(int pages, int mode, int first) {
        // The caller takes over the returned state and must close the preview, free the state and
        // clear the job's pointer before calling this again, since the next call overwrites that
        // pointer.
        PrintJobState& j = PrintJob();
        FmtPageLayoutDefault(&j.page);
        j.firstOutput = 1;
        j.pagesToOutput = pages;
        j.lastRender = pages;
        j.preview = PreviewStateNew();
        EXPECT_EQ(PreviewOpen(), 1);
        PreviewState* s = j.preview;
        // Mode and first page are set after the open but before PreviewBeginPage, which lays the
        // screen out from them.
        s->mode = static_cast<int16_t>(mode);
        s->screenFirst = first;
        s->firstTime = false;
        const int16_t metrics[2] = {kAvailWidth, kAvailHeight};
        PreviewBeginPage(metrics);
        // The screen is drawn to its last page: slot 22 waits.
        s->slot = static_cast<int16_t>(std::min(PreviewPagesPerScreen(mode), pages - first + 1) - 1);
        // The slot set just above counts from zero. Four pages per screen, five pages in all and
        // first page 5 give min(4, 1) - 1 = 0, so the single page is also the last one of its
        // screen.
        s->screenComplete = true;
        return s;
    }
    // The middle of a slot's cell of the grid, on the screen.
    static POINT SlotMiddle(int mode, int slot) {
        // Slots run along a row and then down. In the four-page view slot 2 gives column 0 and row
        // 1, the lower left cell. The result is in screen coordinates because the headless mouse
        // calls take those.
        RECT r{};
        GetClientRect(PreviewWindow(), &r);
        const int columns = PreviewGridColumns(mode), rows = PreviewGridRowsOf(mode);
        const int cw = r.right / columns, ch = r.bottom / rows;
        POINT p{(slot % columns) * cw + cw / 2, (slot / columns) * ch + ch / 2};
        ClientToScreen(PreviewWindow(), &p);
        return p;
    }
};

// The input is queued before PreviewEndPage is called, which then takes it in its wait and
// answers. A result of 12 covers both a real Escape and a command that did nothing, so the mode
// and first page after it tell whether the view was left alone.
TEST_F(PreviewTest, EachKeyIconAndClickDoesWhatItsViewModeAsks) {
    // How the user gives the command.
    enum Input { kKey, kShiftKey, kQueued, kClickSlot, kClickMiddle };
    // Mode 0 is the whole page, 1 and 2 are the zoom steps, and -1, -2 and -3 show two, four and
    // nine pages.
    struct Case {
        const char* what;
        int pages, mode, first;
        Input input;
        // For a click on a slot this holds the slot number counted from zero, so 2 is the third
        // page of the screen. A click in the middle ignores it.
        uint16_t vk;        // key, or the queued code
        uint8_t ch;
        int result;         // what slot 22 answers (12: nothing happened, Escape ended the wait)
        int modeAfter;
        int firstAfter;
    };
    // The steps differ by key in the four-page view: from page 1, Enter moves to 2, Down moves a
    // row of two to 3, and Page Down moves a whole screen to 5.
    const Case cases[] = {
        {"Enter shows the next page", 3, 0, 1, kKey, VK_RETURN, '\r', -2, 0, 2},
        {"Enter on the last page changes nothing", 3, 0, 3, kKey, VK_RETURN, '\r', 12, 0, 3},
        {"Enter on a zoomed page goes on with the next", 3, 1, 1, kKey, VK_RETURN, '\r', 11, 1, 2},
        {"Enter in four pages moves the screen by a page", 6, -2, 1, kKey, VK_RETURN, '\r', -2, -2, 2},
        {"Shift+Enter shows the page before", 3, 0, 2, kShiftKey, VK_RETURN, '\r', -2, 0, 1},
        {"Shift+Enter on the first page changes nothing", 3, 0, 1, kShiftKey, VK_RETURN, '\r', 12, 0, 1},
        {"Shift+Enter on a zoomed page ends it for the one before", 3, 2, 3, kShiftKey, VK_RETURN, '\r', 21, 2, 2},
        {"Page Down in the whole page shows the next", 3, 0, 1, kKey, VK_NEXT, 0, -2, 0, 2},
        {"Page Down on the last page changes nothing", 3, 0, 3, kKey, VK_NEXT, 0, 12, 0, 3},
        {"Down in the whole page shows the next", 3, 0, 2, kKey, VK_DOWN, 0, -2, 0, 3},
        {"Page Up in the whole page shows the one before", 3, 0, 3, kKey, VK_PRIOR, 0, -2, 0, 2},
        {"Page Down in four pages shows the next screen", 5, -2, 1, kKey, VK_NEXT, 0, -2, -2, 5},
        {"Down in four pages moves a row", 9, -2, 1, kKey, VK_DOWN, 0, -2, -2, 3},
        {"Down on a zoomed page scrolls it", 3, 2, 1, kKey, VK_DOWN, 0, -2, 2, 1},
        {"Right on a zoomed page scrolls it", 3, 2, 1, kKey, VK_RIGHT, 0, -2, 2, 1},
        {"Right on the whole page changes nothing", 3, 0, 1, kKey, VK_RIGHT, 0, 12, 0, 1},
        {"+ zooms the whole page in", 3, 0, 1, kKey, VK_ADD, '+', -2, 1, 1},
        {"+ zooms in once more", 3, 1, 1, kKey, VK_ADD, '+', -2, 2, 1},
        {"+ at the most zoomed changes nothing", 3, 2, 1, kKey, VK_ADD, '+', 12, 2, 1},
        {"- from the whole page shows two", 3, 0, 1, kKey, VK_SUBTRACT, '-', -2, -1, 1},
        {"- from two shows four", 3, -1, 1, kKey, VK_SUBTRACT, '-', -2, -2, 1},
        {"- from four shows nine", 3, -2, 1, kKey, VK_SUBTRACT, '-', -2, -3, 1},
        {"- from nine changes nothing", 3, -3, 1, kKey, VK_SUBTRACT, '-', 12, -3, 1},
        {"- from a zoomed page zooms out", 3, 2, 1, kKey, VK_SUBTRACT, '-', -2, 1, 1},
        {"* shows the whole page", 3, 2, 2, kKey, VK_MULTIPLY, '*', -2, 0, 2},
        {". draws anew", 3, 0, 2, kKey, VK_OEM_PERIOD, '.', -2, 0, 2},
        {"Escape ends the preview", 3, -2, 1, kKey, VK_ESCAPE, 27, 12, -2, 1},
        {"the whole-page icon", 3, -3, 1, kQueued, kPreviewIconWhole, 0, -2, 0, 1},
        {"the whole-page icon on the whole page changes nothing", 3, 0, 1, kQueued, kPreviewIconWhole, 0, 12, 0, 1},
        {"the two-page icon", 3, 1, 1, kQueued, kPreviewIconTwo, 0, -2, -1, 1},
        {"the multi-page icon shows four", 3, 0, 1, kQueued, kPreviewIconMulti, 0, -2, -2, 1},
        {"the multi-page icon on four shows nine", 3, -2, 1, kQueued, kPreviewIconMulti, 0, -2, -3, 1},
        {"the multi-page icon on nine shows four", 3, -3, 1, kQueued, kPreviewIconMulti, 0, -2, -2, 1},
        {"the sheet icon ends the job and keeps the frame", 3, 0, 1, kQueued, kPreviewIconSheet, 0, -4, 0, 1},
        {"the close icon ends the preview", 3, 0, 1, kQueued, kPreviewIconClose, 0, 12, 0, 1},
        {"the previous-page icon", 3, -1, 3, kQueued, kPreviewIconPrevious, 0, -2, -1, 2},
        {"the previous-page icon on the first screen changes nothing", 4, -2, 1, kQueued, kPreviewIconPrevious, 0,
         12, -2, 1},
        {"a click on the third of four shows it whole", 4, -2, 1, kClickSlot, 2, 0, -2, 0, 3},
        {"a click on the second of two shows it whole", 3, -1, 2, kClickSlot, 1, 0, -2, 0, 3},
        {"a click beside the last page of a screen does nothing", 5, -2, 5, kClickSlot, 1, 0, 12, -2, 5},
        {"a click on the whole page zooms in", 3, 0, 1, kClickMiddle, 0, 0, -2, 1, 1},
        {"a click on the zoomed page zooms in once more", 3, 1, 1, kClickMiddle, 0, 0, -2, 2, 1},
        {"a click on the most zoomed page shows it whole", 3, 2, 1, kClickMiddle, 0, 0, -2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewState* s = Opened(c.pages, c.mode, c.first);
        switch (c.input) {
            case kKey: HeadlessPressKey(c.vk, c.ch); break;
            case kShiftKey:
                // Shift goes down before the key and up after it in the same queue, so the key is
                // read while Shift is held and the next case starts with it released.
                HeadlessPostKey(VK_SHIFT, true);
                HeadlessPressKey(c.vk, c.ch);
                HeadlessPostKey(VK_SHIFT, false);
                break;
            case kQueued: KeyQueuePush(c.vk); break;
            case kClickSlot:
            case kClickMiddle: {
                // Mode 0 with slot 0 gives the middle of the window whatever view the case is in,
                // which is where a click on a whole or zoomed page belongs.
                const POINT p = c.input == kClickSlot ? SlotMiddle(c.mode, c.vk) : SlotMiddle(0, 0);
                HeadlessPostMouseButton(0, true, p.x, p.y);
                HeadlessPostMouseButton(0, false, p.x, p.y);
                break;
            }
        }
        // The state is read after this call and before it is freed below, so the checks see what
        // the command left behind.
        EXPECT_EQ(PreviewEndPage(), c.result);
        EXPECT_EQ(s->mode, c.modeAfter);
        EXPECT_EQ(s->screenFirst, c.firstAfter);
        PreviewClose();
        PreviewStateFree(s);
        PrintJob().preview = nullptr;
        // Keys the command queued for the program after the preview.
        FmtKeyQueueClear();
        wstest::Settle();
    }
}

TEST_F(PreviewTest, AZoomedPageScrollsWithinItsRangeAndComesBackCentred) {
    PreviewState* s = Opened(2, 2, 1);
    // Without a bar and a range above zero the rest would prove nothing, so the test stops here if
    // the zoomed page happens to fit the window.
    ASSERT_TRUE(s->vBar);
    ASSERT_GT(s->vMax, 0);
    // Far past the end the page stops at its edge.
    for (int i = 0; i < 40; ++i) HeadlessPressKey(VK_DOWN);
    EXPECT_EQ(PreviewEndPage(), -2);
    EXPECT_GT(s->vOffset, 0);
    const int16_t metrics[2] = {kAvailWidth, kAvailHeight};
    // One PreviewEndPage does not have to use up all forty keys. Drawing and waiting alternate
    // until an answer other than -2 says that nothing moved any more, and the count keeps a fault
    // from looping forever.
    for (int i = 0; i < 40 && PreviewEndPage() == -2; ++i) PreviewBeginPage(metrics);
    PreviewBeginPage(metrics);
    EXPECT_EQ(s->vOffset, s->vMax);
    // The page's bottom edge is still inside the window.
    RECT r{};
    GetClientRect(PreviewWindow(), &r);
    // The page may end at most a sixteenth of the window above the bottom edge: in a window 480
    // high, between 450 and 480.
    EXPECT_GE(s->page.bottom, r.bottom - r.bottom / 16);
    EXPECT_LE(s->page.bottom, r.bottom);
    // The whole page has no offsets and no bars left.
    HeadlessPressKey(VK_MULTIPLY, '*');
    EXPECT_EQ(PreviewEndPage(), -2);
    PreviewBeginPage(metrics);
    EXPECT_EQ(s->vOffset, 0);
    EXPECT_FALSE(s->hBar);
}

// In the whole-page view the vertical bar counts pages, so a thumb position is a page number.
// Position 40 in five pages ends at 5, position 3 on page 3 is no change, and one wheel notch down
// goes three pages on, from 1 to 4.
TEST_F(PreviewTest, TheBarsThumbAndTheWheelTurnTheWholePagesOver) {
    struct Case {
        const char* what;
        int first;
        std::function<void()> input;
        int result;
        int firstAfter;
    };
    const Case cases[] = {
        {"the thumb dragged to page 4", 1,
         [] {
             // The scroll code is in wParam and the position in the low word of lParam, as in
             // 16-bit Windows. Posting leaves both messages in the queue until PreviewEndPage
             // waits, and the end-of-scroll message closes the drag.
             PostMessage(PreviewWindow(), WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(4, 0));
             PostMessage(PreviewWindow(), WM_VSCROLL, SB_ENDSCROLL, 0);
         },
         -2, 4},
        {"the thumb past the last page", 2,
         [] {
             PostMessage(PreviewWindow(), WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(40, 0));
             PostMessage(PreviewWindow(), WM_VSCROLL, SB_ENDSCROLL, 0);
         },
         -2, 5},
        {"the thumb left where it was", 3,
         [] {
             PostMessage(PreviewWindow(), WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(3, 0));
             PostMessage(PreviewWindow(), WM_VSCROLL, SB_ENDSCROLL, 0);
         },
         12, 3},
        {"the wheel turned down a notch", 1,
         [] {
             const POINT p = SlotMiddle(0, 0);
             HeadlessPostWheel(-1, p.x, p.y);
         },
         -2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewState* s = Opened(5, kPreviewWhole, c.first);
        ASSERT_TRUE(s->vBar);
        c.input();
        EXPECT_EQ(PreviewEndPage(), c.result);
        EXPECT_EQ(s->screenFirst, c.firstAfter);
        PreviewClose();
        PreviewStateFree(s);
        PrintJob().preview = nullptr;
        FmtKeyQueueClear();
        wstest::Settle();
    }
}

TEST_F(PreviewTest, APreviewInAResizedFrameIsDrawnAnewToItsNewSize) {
    PreviewState* s = Opened(3, kPreviewWhole, 1);
    RECT before{};
    GetClientRect(PreviewWindow(), &before);
    RECT frame{};
    GetWindowRect(Fs().frame, &frame);
    // The frame grows by half in both directions, a width of 640 becoming 960, with its top left
    // corner kept.
    MoveWindow(Fs().frame, frame.left, frame.top, (frame.right - frame.left) * 3 / 2, (frame.bottom - frame.top) * 3 / 2,
               TRUE);
    RECT after{};
    GetClientRect(PreviewWindow(), &after);
    EXPECT_GT(after.right, before.right);
    EXPECT_GT(after.bottom, before.bottom);
    // No key was sent: the new size alone makes the wait answer -2, which asks for the pages to be
    // drawn again.
    EXPECT_EQ(PreviewEndPage(), -2);
    const int16_t metrics[2] = {kAvailWidth, kAvailHeight};
    PreviewBeginPage(metrics);
    // An upright page is limited by the height, which is the window's less a sixteenth: 750 in a
    // window 800 high.
    EXPECT_EQ(s->page.height, after.bottom - after.bottom / 16);
    // The frame gets its old size back for the tests that follow. The checks above are EXPECTs,
    // which do not leave the test, so this line is reached even when one fails.
    MoveWindow(Fs().frame, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
}

TEST_F(PreviewTest, TheWholePageKeepsThePapersShapeAndItsMarginsInsideTheWindow) {
    struct Case {
        const char* what;
        uint16_t width, height, left, right, top, bottom;
        int mode;
    };
    const Case cases[] = {
        {"letter, one page", 8500, 11000, 500, 500, 500, 550, 0},
        {"landscape, one page", 11000, 8500, 500, 500, 500, 550, 0},
        {"letter, nine pages", 8500, 11000, 500, 500, 500, 550, -3},
        {"margins wider than the paper", 8500, 11000, 9000, 9000, 12000, 12000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened fills the page layout with defaults, so the sizes and margins of the case must be
        // written after it.
        PreviewState* s = Opened(9, c.mode, 1);
        FmtPageLayout& page = PrintJob().page;
        FmtPageWordPut(&page, FmtPage::kPageWidth, c.width);
        FmtPageWordPut(&page, FmtPage::kPageHeight, c.height);
        FmtPageWordPut(&page, FmtPage::kMarginLeft, c.left);
        FmtPageWordPut(&page, FmtPage::kMarginRight, c.right);
        FmtPageWordPut(&page, FmtPage::kMarginTop, c.top);
        FmtPageWordPut(&page, FmtPage::kMarginBottom, c.bottom);
        RECT w{};
        GetClientRect(PreviewWindow(), &w);
        PreviewPageRect r;
        PreviewPageLayout(&r, page.bytes, w.right, w.bottom);
        const int cellW = w.right / PreviewGridColumns(c.mode), cellH = w.bottom / PreviewGridRowsOf(c.mode);
        // A cell keeps a sixteenth of its width and height free around the page: a cell 320 wide
        // allows a page of at most 300.
        EXPECT_LE(r.width, cellW - cellW / 16);
        EXPECT_LE(r.height, cellH - cellH / 16);
        // One side fills its room, the other follows the paper.
        EXPECT_TRUE(r.width >= cellW - cellW / 16 - 1 || r.height >= cellH - cellH / 16 - 1);
        // The shapes are compared as width per thousand of height, 772 for letter. The allowance
        // of 12 takes up the rounding to whole pixels, which weighs most in the small cells of
        // nine pages.
        EXPECT_NEAR(r.width * 1000 / r.height, c.width * 1000 / c.height, 12);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        // Margins of 9000 on both sides of a paper 8500 wide would leave -9500. The printable area
        // must stop at zero and still lie inside the page.
        EXPECT_GE(r.areaWidth, 0);
        EXPECT_GE(r.areaHeight, 0);
        EXPECT_GE(r.areaLeft, r.left);
        EXPECT_LE(r.areaLeft + r.areaWidth, r.right);
        EXPECT_LE(r.areaTop + r.areaHeight, r.bottom);
        PreviewClose();
        PreviewStateFree(s);
        PrintJob().preview = nullptr;
    }
}

TEST_F(PreviewTest, ZoomingOutGoesToTwoFourAndNinePagesAndStaysThere) {
    std::vector<int> modes;
    std::vector<std::string> shots;
    // The user's turn comes whenever the program waits: a shot of the
    // screen, then the next key; Escape at the end.
    struct Step {
        const char* shot;
        uint16_t vk;
        uint8_t ch;
    };
    const std::vector<Step> steps = {
        {"preview_one.png", VK_ADD, '+'},
        {"preview_zoomed.png", VK_MULTIPLY, '*'},
        {nullptr, VK_SUBTRACT, '-'},
        {"preview_two.png", VK_SUBTRACT, '-'},
        {"preview_four.png", VK_SUBTRACT, '-'},
        {"preview_nine.png", VK_SUBTRACT, '-'},
        {nullptr, VK_ESCAPE, 27},
    };
    // The hook passed to MainLoopSetWait captures nothing and reaches this function because it is
    // static. The function itself refers to local variables, so the hook is replaced as soon as
    // the job is over.
    static std::function<void()> turn;
    size_t next = 0;
    turn = [&] {
        // When the steps are used up and the program still waits, the main loop is told to end, so
        // a preview that ignored Escape does not hang the test.
        if (next >= steps.size()) {
            AppLoopExit = 1;
            return;
        }
        const Step& step = steps[next++];
        const PreviewState* s = PreviewCurrent();
        // The mode is noted before the step's key is pressed, so it shows the effect of the key
        // before. The value 99 marks a turn with no preview open.
        modes.push_back(s != nullptr ? s->mode : 99);
        // What has been drawn must reach the screen before the shot is written.
        UserFlushScreen();
        if (step.shot != nullptr) {
            EXPECT_TRUE(HeadlessWritePng(ShotPath(step.shot).c_str()));
            shots.push_back(step.shot);
        }
        HeadlessPressKey(step.vk, step.ch);
    };
    MainLoopSetWait([] { turn(); });
    char before[128] = {};
    GetWindowText(Fs().frame, before, sizeof before);
    PreviewJob job(12);
    EXPECT_EQ(job.Run(), 0);
    MainLoopSetWait(wstest::StopWhenIdle);
    EXPECT_EQ(next, steps.size());
    // The last two entries are both -3: the minus pressed on nine pages changes nothing, and the
    // wait comes round again in the same view for Escape.
    EXPECT_EQ(modes, (std::vector<int>{0, 1, 0, -1, -2, -3, -3}));
    // Nine pages were drawn for the nine-page screen, each once.
    std::vector<int> last(job.drawn.end() - 9, job.drawn.end());
    EXPECT_EQ(last, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Escape gave the sheets back.
    EXPECT_TRUE(IsWindowVisible(Fs().mdiClient));
    EXPECT_FALSE(IsWindowVisible(Fs().client));
    char after[128] = {};
    GetWindowText(Fs().frame, after, sizeof after);
    EXPECT_STREQ(after, before);
    EXPECT_FALSE(PreviewIsOpen());
}

TEST_F(PreviewTest, TheSecondScreenOfFourPagesOfAFivePageDocumentShowsPageFiveAlone) {
    static std::function<void()> turn;
    std::vector<uint16_t> keys = {VK_NEXT, VK_ESCAPE};
    size_t next = 0;
    std::string title;
    turn = [&] {
        if (next >= keys.size()) {
            AppLoopExit = 1;
            return;
        }
        // The caption is read on the first turn, while the preview is open, because the frame has
        // its own title again once the job is over.
        if (next == 0) {
            char text[160] = {};
            GetWindowText(Fs().frame, text, sizeof text);
            title = text;
        }
        if (next == 1) {
            UserFlushScreen();
            EXPECT_TRUE(HeadlessWritePng(ShotPath("preview_four_second_screen.png").c_str()));
        }
        HeadlessPressKey(keys[next++]);
    };
    MainLoopSetWait([] { turn(); });
    PreviewJob job(5);
    job.startMode = kPreviewFour;   // as the user left the view
    EXPECT_EQ(job.Run(), 0);
    MainLoopSetWait(wstest::StopWhenIdle);
    // The text is in the Windows character set, where E5 is the letter å. The hex escape ends at
    // the n that follows, as n is no hex digit; a letter from a to f there would be read as part
    // of it.
    EXPECT_NE(title.find(" - Forh\xE5ndsvisning"), std::string::npos) << title;
    // The first screen drew pages 1 to 4, the second page 5 alone.
    EXPECT_EQ(job.drawn, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(PreviewTest, TheCursorIsAMagnifierOverThePagesAndTheArrowElsewhere) {
    HMODULE lib = GetModuleHandle("QZWHEAP.DLL");
    ASSERT_NE(lib, 0);
    const HCURSOR in = LoadCursor(lib, MAKEINTRESOURCE(52)), out = LoadCursor(lib, MAKEINTRESOURCE(53));
    const HCURSOR arrow = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    ASSERT_NE(in, 0);
    ASSERT_NE(out, 0);
    struct Case {
        int mode;
        bool over;
        HCURSOR expected;
    };
    // The cursor tells what a click would do: at the highest zoom it goes back to the whole page,
    // so the second magnifier is expected there and the first in the other views.
    const Case cases[] = {
        {0, true, in}, {1, true, in}, {2, true, out}, {-3, true, in}, {2, false, arrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PreviewState* s = Opened(3, c.mode, 1);
        POINT p = SlotMiddle(0, 0);
        if (!c.over) p = POINT{2, 2};   // the menu bar
        // The move is posted and must be handled before PrintCursorSet, which picks the cursor for
        // where the pointer is then.
        HeadlessPostMouseMove(p.x, p.y);
        wstest::Settle();
        PrintCursorSet();
        EXPECT_EQ(GetCursor(), c.expected);
        PreviewClose();
        PreviewStateFree(s);
        PrintJob().preview = nullptr;
    }
}

TEST_F(PreviewTest, TheSheetIconEndsTheJobButKeepsThePreviewFrameForTheNextJob) {
    static std::function<void()> turn;
    bool queued = false;
    turn = [&] {
        // The first wait queues the icon's code; a second wait means that the job did not end by
        // it, and the main loop is stopped.
        if (queued) {
            AppLoopExit = 1;
            return;
        }
        queued = true;
        KeyQueuePush(kPreviewIconSheet);
    };
    MainLoopSetWait([] { turn(); });
    PreviewJob job(2);
    EXPECT_EQ(job.Run(), kPreviewBackToSheet);
    MainLoopSetWait(wstest::StopWhenIdle);
    EXPECT_EQ(PreviewLastCommand(), kPreviewBackToSheet);
    EXPECT_TRUE(PreviewIsOpen());
    EXPECT_TRUE(IsWindowVisible(Fs().client));
    // Escape twice waits for the program after the job.
    EXPECT_EQ(FmtKeyQueueCount(), 2);
    FmtKeyQueueClear();
    // The job's end gave the device its own routines back; the next job
    // takes the open frame up and ends with Escape.
    GfxDeviceSelect(1, 0);
    // The flag still stands from the first job. Left set, it would make the first wait of the
    // second job stop the main loop instead of pressing Escape.
    queued = false;
    turn = [&] {
        if (queued) {
            AppLoopExit = 1;
            return;
        }
        queued = true;
        HeadlessPressKey(VK_ESCAPE, 27);
    };
    MainLoopSetWait([] { turn(); });
    PreviewJob again(2);
    EXPECT_EQ(again.Run(), 0);
    MainLoopSetWait(wstest::StopWhenIdle);
    // Escape answers 12 on page 1, which leaves the page loop before page 2 is drawn.
    EXPECT_EQ(again.drawn, (std::vector<int>{1}));
    EXPECT_FALSE(PreviewIsOpen());
    EXPECT_TRUE(IsWindowVisible(Fs().mdiClient));
}

}  // namespace
