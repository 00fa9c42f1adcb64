/*
 * Drives the screen layer, mostly on its headless backend: posts input, resizes the desktop, moves
 * the clock and sets cursors, then reads the effect back through the Screen and Headless calls.
 * The tests share one desktop with its event queue, surface and cursor, and no fixture resets
 * them. The first test opens it and later ones use it as it stands, so tests that look at events
 * drain the queue first and the resize test restores the size. The last test needs an SDL display
 * and skips itself elsewhere.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/screen/testapi.h"
#include "platform/screen/screen.h"

namespace {

// Throws away what earlier tests left in the queue, so the next poll gives the calling test's own
// first event.
void Drain() {
    ScreenEvent e;
    while (ScreenPollEvent(&e)) {
    }
}

TEST(Screen, HeadlessDesktopHasTheDefaultSizeAndAStableSurface) {
    ASSERT_TRUE(ScreenOpen());
    EXPECT_TRUE(ScreenIsHeadless());
    EXPECT_STREQ(ScreenBackendName(), "headless");
    GdiSurface* s = ScreenSurface();
    EXPECT_EQ(s, ScreenSurface());
    EXPECT_GE(s->width, 64);
    EXPECT_GE(s->height, 64);
    EXPECT_EQ(s->stride, s->width);
}

TEST(Screen, InputComesOutInOrderAndMovesAreMerged) {
    Drain();
    HeadlessPostKey(0x41, true, 'a');
    HeadlessPostMouseMove(1, 1);
    // Two moves in a row leave one event with the last position, so the six posts here come out as
    // five events.
    HeadlessPostMouseMove(5, 6);
    HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, true, 7, 8);
    HeadlessPostChar(0xE6);
    HeadlessPostKey(0x41, false);
    ScreenEvent e;
    ASSERT_TRUE(ScreenPollEvent(&e));
    EXPECT_EQ(e.kind, ScreenEventKind::KeyDown);
    EXPECT_EQ(e.vk, 0x41);
    EXPECT_EQ(e.ch, 'a');
    ASSERT_TRUE(ScreenPollEvent(&e));
    EXPECT_EQ(e.kind, ScreenEventKind::MouseMove);
    EXPECT_EQ(e.x, 5);
    EXPECT_EQ(e.y, 6);
    ASSERT_TRUE(ScreenPollEvent(&e));
    EXPECT_EQ(e.kind, ScreenEventKind::MouseDown);
    EXPECT_EQ(e.button, SCREEN_BUTTON_RIGHT);
    ASSERT_TRUE(ScreenPollEvent(&e));
    EXPECT_EQ(e.kind, ScreenEventKind::Char);
    EXPECT_EQ(e.ch, 0xE6);
    ASSERT_TRUE(ScreenPollEvent(&e));
    EXPECT_EQ(e.kind, ScreenEventKind::KeyUp);
    EXPECT_FALSE(ScreenPollEvent(&e));
    EXPECT_EQ(ScreenMousePos().x, 7);
}

TEST(Screen, ResizeKeepsWhatFitsAndTellsTheWindowManager) {
    Drain();
    GdiSurface* s = ScreenSurface();
    int w = s->width;
    int h = s->height;
    // Row 3, column 2 lies inside both sizes. It is read back by x and y, since this index rests
    // on the stride before the resize.
    s->pixels[3 * s->stride + 2] = 0x123456;
    HeadlessResize(w + 40, h - 10);
    EXPECT_EQ(ScreenSurface(), s);
    EXPECT_EQ(s->width, w + 40);
    EXPECT_EQ(s->height, h - 10);
    EXPECT_EQ(HeadlessPixel(2, 3), 0x123456u);
    EXPECT_EQ(HeadlessPixel(-1, 0), 0xFFFFFFFFu);
    ScreenEvent e;
    ASSERT_TRUE(ScreenPollEvent(&e));
    EXPECT_EQ(e.kind, ScreenEventKind::Resize);
    EXPECT_EQ(e.x, w + 40);
    // Sizes a desktop cannot have are refused.
    HeadlessResize(0, 100);
    EXPECT_EQ(s->width, w + 40);
    // Later tests use the same desktop, so the old size comes back and the event this causes is
    // drained.
    HeadlessResize(w, h);
    Drain();
}

TEST(Screen, WaitReturnsAtOnceWithInputAndTimesOutWithout) {
    Drain();
    EXPECT_FALSE(ScreenWait(1));
    HeadlessPostChar('x');
    EXPECT_TRUE(ScreenWait(-1));
    Drain();
}

TEST(Screen, ClockMovesWhenTheTestMovesIt) {
    uint32_t a = ScreenTickCount();
    HeadlessAdvanceTime(5000);
    // The unsigned difference holds across a wrap: from 0xFFFFFF00 the count goes to 0x1288, which
    // is still 5000 apart. More than 5000 is fine, as real time may pass too.
    EXPECT_GE(ScreenTickCount() - a, 5000u);
}

TEST(Screen, ScreenshotIsAPng) {
    std::string path = (std::filesystem::temp_directory_path() / "calcora-screen-test.png").string();
    ASSERT_TRUE(HeadlessWritePng(path.c_str()));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    ASSERT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    std::remove(path.c_str());
    // A PNG file starts with the byte 0x89 and then these three letters.
    EXPECT_EQ(sig[1], 'P');
    EXPECT_EQ(sig[2], 'N');
    EXPECT_EQ(sig[3], 'G');
}

TEST(Screen, CodePage1252ConvertsBothWays) {
    struct Case {
        const char* cp1252;
        const char* utf8;
    } cases[] = {
        {"abc", "abc"},
        {"\xE6\xF8\xE5", "\xC3\xA6\xC3\xB8\xC3\xA5"},  // æøå
        {"\x80", "\xE2\x82\xAC"},                      // euro sign
        {"\x99", "\xE2\x84\xA2"},                      // trade mark
    };
    for (const Case& c : cases) {
        char out[32];
        ScreenCp1252ToUtf8(c.cp1252, out, sizeof out);
        EXPECT_STREQ(out, c.utf8);
        const char* p = c.utf8;
        std::string back;
        while (*p != 0) {
            // The call moves p past the bytes it read, which is what ends the loop: six bytes of
            // the second case come back as three characters.
            back.push_back(static_cast<char>(ScreenUtf8ToCp1252(&p)));
        }
        EXPECT_EQ(back, c.cp1252);
    }
    // A character outside the code page and a broken sequence give 0 and move on.
    const char* p = "\xE4\xB8\x80x";
    EXPECT_EQ(ScreenUtf8ToCp1252(&p), 0);
    EXPECT_EQ(*p, 'x');
    const char* q = "\xC3";
    EXPECT_EQ(ScreenUtf8ToCp1252(&q), 0);
    // The output is cut, never overrun.
    char small[3];
    // The first letter takes two bytes and the terminator the third, so the second letter is
    // dropped whole, not cut in half.
    ScreenCp1252ToUtf8("\xE6\xE6", small, sizeof small);
    EXPECT_STREQ(small, "\xC3\xA6");
}

}  // namespace

namespace {

ScreenCursorImage TwoByTwo() {
    ScreenCursorImage img;
    img.width = 2;
    img.height = 2;
    img.hotX = 1;
    img.pixels = {0xFF000000u, 0u, 0xFFFFFFFFu, 0xFF000000u};
    return img;
}

TEST(Screen, CursorImagesAreKeptAndBadOnesFallBackToTheArrow) {
    ScreenSetCursorShape(32513);
    EXPECT_EQ(HeadlessCursorShape(), 32513);
    ScreenSetCursorImage(TwoByTwo());
    ASSERT_EQ(HeadlessCursorShape(), HEADLESS_CURSOR_IMAGE);
    EXPECT_EQ(HeadlessCursorImage().width, 2);
    EXPECT_EQ(HeadlessCursorImage().hotX, 1);
    EXPECT_EQ(HeadlessCursorImage().pixels, TwoByTwo().pixels);
    ScreenSetCursorShape(0);
    EXPECT_EQ(HeadlessCursorShape(), 0);
    EXPECT_TRUE(HeadlessCursorImage().pixels.empty());

    // Three pixels are too few for 2 by 2. The wide image has the 600 pixels that 300 by 2 needs,
    // so its size alone is at fault.
    ScreenCursorImage shortOfPixels = TwoByTwo();
    shortOfPixels.pixels.pop_back();
    ScreenCursorImage tooWide = TwoByTwo();
    tooWide.width = 300;
    tooWide.pixels.assign(600, 0);
    ScreenCursorImage empty;
    for (const ScreenCursorImage& bad : {shortOfPixels, tooWide, empty}) {
        // Starting from shape 0, a 32512 afterwards can only come from the refused image.
        ScreenSetCursorShape(0);
        ScreenSetCursorImage(bad);
        EXPECT_EQ(HeadlessCursorShape(), 32512);
    }
}

// Run by hand on a display: CALCORA_SCREEN=sdl xvfb-run platform_screen_tests
// --gtest_filter='*Sdl*'.
TEST(Screen, SdlShowsACursorImage) {
    ScreenOpen();
    if (std::strcmp(ScreenBackendName(), "sdl") != 0) {
        GTEST_SKIP() << "no SDL display";
    }
    ScreenSetCursorImage(TwoByTwo());
    EXPECT_EQ(HeadlessCursorShape(), HEADLESS_CURSOR_IMAGE);
    ScreenSetCursorShape(32514);
    ScreenSetCursorImage(TwoByTwo());
    EXPECT_EQ(HeadlessCursorShape(), HEADLESS_CURSOR_IMAGE);
}

}  // namespace
