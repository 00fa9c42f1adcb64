// The credits show on the running program's desktop, its resources made
// in memory: scripts stepped tick by tick (places, moves, loops, restarts,
// started threads), sprites drawn where their threads are, text panes that
// page and scroll, and the keys and clicks that end the show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/credits/credits.h"
#include "platform/screen/testapi.h"
#include "platform/win.h"
#include "testsupport/sheet_fixture.h"

namespace {

// The resources of a test show, by (type, id).
std::map<std::pair<std::string, uint16_t>, std::vector<uint8_t>> g_res;

// Returns a pointer into the map's own vector, so it holds only until that entry is replaced or
// cleared. A missing resource gives null and leaves *size untouched.
const uint8_t* Find(const char* type, uint16_t id, uint32_t* size) {
    auto it = g_res.find({type, id});
    if (it == g_res.end()) return nullptr;
    *size = static_cast<uint32_t>(it->second.size());
    return it->second.data();
}

// Appends the low byte first, so 0x0105 is stored as 05 01. Bits above 16 are dropped by the
// casts.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

void List(std::initializer_list<uint16_t> ids) {
    std::vector<uint8_t> b;
    for (uint16_t id : ids) Put16(b, id);
    // The closing 0 ends the list, so 0 cannot serve as a thread id.
    Put16(b, 0);
    g_res[{"TLIST", 1}] = b;
}

// Stores the words as given, replacing an earlier script of the same id; the caller supplies the
// closing 0. In the scripts of these tests the low byte of an instruction's first word equals its
// length in words, itself included: 0x0105 is followed by four operands, 0x080B by ten.
void Script(uint16_t id, std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> b;
    for (uint16_t w : words) Put16(b, w);
    g_res[{"THREAD", id}] = b;
}

// A sprite of `frames` frames of w x h pixels, frame k filled with colors[k].
void Sprite(uint16_t id, int w, int h, const std::vector<uint32_t>& colors) {
    int frames = static_cast<int>(colors.size());
    std::vector<uint8_t> b;
    // The picture starts with a 20-byte header of which only the height of one frame (offset 2)
    // and the width (offset 4) are filled; the resize zeroes the rest, so that the bitmap header
    // starts at offset 20.
    Put16(b, 0);
    Put16(b, static_cast<uint32_t>(h));
    Put16(b, static_cast<uint32_t>(w));
    b.resize(20, 0);
    // Bitmap rows are padded to a multiple of 4 bytes: w = 5 needs 15 bytes and takes 16, while w
    // = 20 needs exactly 60.
    int stride = (w * 3 + 3) & ~3;
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(w));
    // The height covers the whole strip, not one frame. Being positive, it also declares the rows
    // bottom-up, which the loop below must match.
    Put32(b, static_cast<uint32_t>(h * frames));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(stride * h * frames));
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    // Bottom-up rows: the last frame's rows come first.
    for (int row = h * frames - 1; row >= 0; --row) {
        // Rows count from the top of the strip, so with h = 10 and two frames, rows 0 to 9 take
        // colors[0] and rows 10 to 19 take colors[1].
        uint32_t c = colors[static_cast<size_t>(row / h)];
        for (int x = 0; x < w; ++x) {
            b.push_back(static_cast<uint8_t>(c >> 16));   // blue
            b.push_back(static_cast<uint8_t>(c >> 8));
            b.push_back(static_cast<uint8_t>(c));          // red
        }
        for (int p = w * 3; p < stride; ++p) b.push_back(0);
    }
    g_res[{"SPM", id}] = b;
}

// A text of lines, plain or scrambled with the show's key.
void Text(uint16_t id, const std::vector<std::string>& lines, bool scrambled) {
    std::vector<uint8_t> b;
    // The first byte tells the two forms apart: the key itself marks a scrambled text, 1 a plain
    // one.
    b.push_back(scrambled ? kCreditsTextKey : 1);
    for (const std::string& l : lines) {
        b.insert(b.end(), l.begin(), l.end());
        b.push_back(0);
    }
    // An empty line ends the text. A line that is itself empty would therefore end it early,
    // leaving out the lines after it.
    b.push_back(0);
    if (scrambled) {
        // Starts at 1 to leave the marker readable. Each 0 becomes a key byte, so the two zeros at
        // the end turn into the pair of key bytes at which unscrambling stops.
        for (size_t i = 1; i < b.size(); ++i) b[i] ^= kCreditsTextKey;
    }
    g_res[{"KORBIX", id}] = b;
}

// The show the resource library carries (its script beside the show's
// code), read as the resource compiler reads it: blocks of 16-bit words.
bool LoadShippedShow() {
    std::ifstream in(CALCORA_CREDITS_DIR "/show.rc");
    if (!in) return false;
    // Cleared only once the file is open, because the words below are appended to whatever an
    // entry already holds.
    g_res.clear();
    std::string line;
    std::pair<std::string, uint16_t> key;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("//", 0) == 0 || line.empty()) continue;
        if (line == "BEGIN") {
            inside = true;
        } else if (line == "END") {
            inside = false;
        } else if (!inside) {
            // Outside a block a line gives the id first and then the type; anything after these is
            // ignored. The key stays in force for the block that follows.
            std::istringstream head(line);
            int id = 0;
            head >> id >> key.first;
            key.second = static_cast<uint16_t>(id);
        } else {
            // Words are read as hexadecimal with or without a 0x prefix, and one that does not
            // start with a number makes stoul throw.
            std::istringstream words(line);
            std::string word;
            while (words >> word) Put16(g_res[key], static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
        }
    }
    return g_res.count({"TLIST", 1}) != 0;
}

// Packs red into the low byte as a COLORREF does, so Rgb(0, 0, 255) is 0xFF0000. Each part must
// lie in 0 to 255, since nothing masks it.
uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r | (g << 8) | (b << 16)); }

// Gives each test an empty resource map and the outermost window above the fixture's area as
// owner. A test fills the map, calls Open, steps with Ticks and reads the threads; popup_ is
// nonzero only while there is a show for TearDown to close.
class CreditsTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        // A skip or failure in the base SetUp only returns from that function, so without this
        // check the code below would go on with windows that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        g_res.clear();
        owner_ = GetParent(area_);
        while (GetParent(owner_) != 0) owner_ = GetParent(owner_);
    }
    void TearDown() override {
        // The popup goes before the base class takes its windows down. A test that closes it
        // itself must set popup_ to 0, or it would be closed twice here.
        if (popup_ != 0) CreditsClose(popup_);
        // A show ended by a key left its quit message for the show's loop.
        MSG msg;
        // A quit message left in the queue would end the next message loop on this thread, such as
        // the one a later test runs through CreditsPlay.
        while (PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        SheetWindowTest::TearDown();
    }
    HWND Open() {
        CreditsSource source;
        source.find = Find;
        // Overwrites popup_, so an earlier popup must be closed first or its handle is lost.
        popup_ = CreditsOpen(source, owner_);
        Settle();
        return popup_;
    }
    void Ticks(int n) {
        // Keeps only the answer of the last tick, so a show that ended earlier must go on
        // answering true.
        for (int i = 0; i < n; ++i) done_ = CreditsTick(popup_);
        Settle();
    }
    // Answers a snapshot that later ticks do not change. An index past the end gives a default
    // view with pane 0, which the tests' checks on the pane then report.
    CreditsThreadView Thread(size_t i) {
        auto all = CreditsThreads(popup_);
        return i < all.size() ? all[i] : CreditsThreadView{};
    }
    int Width() {
        RECT r{};
        GetClientRect(popup_, &r);
        return r.right;
    }
    int Height() {
        RECT r{};
        GetClientRect(popup_, &r);
        return r.bottom;
    }
    // Takes the message out of the queue, so each call tells only of a quit posted since the one
    // before.
    static bool QuitPosted() {
        MSG msg;
        return PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    }
    static void Shot(const char* name) {
        if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/" + name).c_str());
    }

    HWND owner_ = 0;
    HWND popup_ = 0;
    bool done_ = false;
};

TEST_F(CreditsTest, WithoutAStartListOrWithAMissingScriptNoPopupIsMadeAndTheWindowStaysEnabled) {
    EXPECT_EQ(Open(), 0);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    // Thread 2 could run; a single listed thread without a script is enough to refuse the show.
    List({2, 3});
    Script(2, {0});
    EXPECT_EQ(Open(), 0) << "thread 3 has no script";
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(CreditsTest, ThreadsThatEndAtOnceEndTheShowAfterOneTick) {
    List({2, 3});
    Script(2, {0});
    Script(3, {0});
    ASSERT_NE(Open(), 0);
    EXPECT_FALSE(IsWindowEnabled(owner_)) << "the caller's window is disabled during the show";
    EXPECT_EQ(CreditsStarted(popup_), 2);
    Ticks(1);
    EXPECT_TRUE(done_);
    CreditsClose(popup_);
    popup_ = 0;
    EXPECT_TRUE(IsWindowEnabled(owner_)) << "and enabled again after it";
}

TEST_F(CreditsTest, PlacesAndMovesFollowTheScaledScriptCoordinates) {
    List({2});
    // Place at (1/4 width, 1/2 height); move to (3/4 width, 1/2 height) over
    // 2 ticks (which stops halfway), then to (1/2, 1/4) over 1 tick.
    Script(2, {0x0105, 1, 4, 1, 2, 0x0506, 3, 4, 1, 2, 2, 0x0506, 1, 2, 1, 4, 1, 0});
    ASSERT_NE(Open(), 0);
    int w = Width();
    int h = Height();
    Ticks(1);
    EXPECT_EQ(Thread(0).x, 1 * (w / 4));
    EXPECT_EQ(Thread(0).y, 1 * (h / 2));
    // The first tick also aimed the move; the second makes its one step.
    Ticks(1);
    int from = w / 4;
    // The division comes first, as in the show's scaling: for w = 1023 this gives 3 * 255 = 765,
    // not 3069 / 4 = 767.
    int to = 3 * (w / 4);
    EXPECT_NEAR(Thread(0).x, from + (to - from) / 2, 1) << "a move over 2 ticks makes one step of half the way";
    EXPECT_EQ(Thread(0).y, h / 2);
    Ticks(1);   // the next move is aimed
    EXPECT_EQ(Thread(0).y, h / 2);
    Ticks(1);
    // At w = 800 the first move stopped at 400, which is already this target's x, so it is y,
    // going from h/2 to h/4, that shows the step.
    EXPECT_NEAR(Thread(0).x, w / 2, 1) << "a move over 1 tick covers the whole way";
    EXPECT_NEAR(Thread(0).y, h / 4, 1);
    EXPECT_FALSE(done_);
    // The fifth tick reaches the closing 0.
    Ticks(1);
    EXPECT_TRUE(done_);
}

TEST_F(CreditsTest, LoopsRestartsWaitsAndStartedThreads) {
    struct Case {
        const char* what;
        std::vector<uint16_t> script;
        int ticksToEnd;   // -1: never ends by itself
    };
    // A wait of n ticks lets the script go on in tick n + 1, so the first case takes 4 * 2 ticks
    // for its passes and one more to reach the end: 9. The last case has no wait in its loop and
    // must be stopped within the tick, or CreditsTick would not return.
    const Case cases[] = {
        // Wait 2 ticks, loop back 3 times: the body runs 4 times.
        {"a loop with count 3", {0x0402, 2, 0x0B02, 3, 0}, 9},
        {"a loop with count 0 never ends", {0x0402, 1, 0x0B02, 0, 0}, -1},
        {"a wait holds the thread for its ticks", {0x0402, 5, 0}, 6},
        {"an unknown operation ends the thread quietly", {0x3F01, 0}, 1},
        {"a script that only jumps back is stopped", {0x0C01}, 1},
    };
    for (const Case& c : cases) {
        g_res.clear();
        List({2});
        // The words are appended by hand because Script takes an initializer list, which a vector
        // cannot become.
        g_res[{"THREAD", 2}].clear();
        for (uint16_t word : c.script) Put16(g_res[{"THREAD", 2}], word);
        ASSERT_NE(Open(), 0) << c.what;
        int ticks = 0;
        // Still true from the case before, it would keep the loop below from running at all.
        done_ = false;
        // The longest case that ends needs 9 ticks, so 40 is ample and still stops the endless
        // one.
        while (!done_ && ticks < 40) {
            done_ = CreditsTick(popup_);
            ++ticks;
        }
        if (c.ticksToEnd < 0) {
            EXPECT_FALSE(done_) << c.what;
        } else {
            EXPECT_EQ(ticks, c.ticksToEnd) << c.what;
        }
        CreditsClose(popup_);
        popup_ = 0;
    }
}

TEST_F(CreditsTest, AStartedThreadMustFinishToo) {
    List({2});
    Script(2, {0x0902, 3, 0});
    Script(3, {0x0402, 4, 0});
    ASSERT_NE(Open(), 0);
    Ticks(2);
    EXPECT_EQ(CreditsStarted(popup_), 2);
    EXPECT_EQ(CreditsFinished(popup_), 1);
    EXPECT_FALSE(done_) << "thread 3 still waits";
    // Thread 3 ends in the fifth tick after it starts to wait; six ticks in all cover that even if
    // its first tick is the show's second.
    Ticks(4);
    EXPECT_TRUE(done_);
}

TEST_F(CreditsTest, ASpriteIsDrawnWhereItsThreadIsAndAnimatesItsFrames) {
    List({2});
    Sprite(10, 20, 10, {Rgb(255, 0, 0), Rgb(0, 0, 255)});
    // Place at (0,0)+(20,20) pixels: use d = width so that n is pixels.
    Script(2, {0x0204, 10, 2, 1, 0x0105, 0, 0, 0, 0, 0x0402, 20, 0});
    ASSERT_NE(Open(), 0);
    // The wait of 20 ticks keeps the thread, and so its sprite, alive through both readings.
    Ticks(1);
    HDC dc = GetDC(popup_);
    COLORREF first = GetPixel(dc, 5, 5);
    ReleaseDC(popup_, dc);
    Ticks(1);
    dc = GetDC(popup_);
    COLORREF second = GetPixel(dc, 5, 5);
    COLORREF outside = GetPixel(dc, 30, 30);
    ReleaseDC(popup_, dc);
    EXPECT_EQ(first, RGB(255, 0, 0));
    EXPECT_EQ(second, RGB(0, 0, 255)) << "the next frame after its delay";
    EXPECT_EQ(outside, RGB(255, 255, 255));
}

TEST_F(CreditsTest, TextsPageAndScrollEachInAPaneOfItsOwn) {
    List({2});
    Text(11, {"Laget av", "folk med tid"}, true);
    Text(12, {"en", "to"}, false);
    // A paged text (one line each 3 ticks) in the top half, then a
    // scrolling one that replaces it.
    Script(2, {0x080B, 1, 4, 0, 1, 3, 4, 1, 2, 11, 3, 0x080B, 1, 4, 1, 2, 3, 4, 1, 1, 12, 0, 0});
    ASSERT_NE(Open(), 0);
    Ticks(1);
    HWND first = Thread(0).pane;
    ASSERT_NE(first, 0);
    EXPECT_TRUE(IsWindowVisible(first));
    Shot("credits_paged.png");
    // The paged text holds two lines for 3 ticks each, so six more ticks bring the script to its
    // second text, whose last operand of 0 makes it scroll.
    Ticks(6);
    HWND second = Thread(0).pane;
    EXPECT_NE(second, first) << "the second text opens a pane of its own";
    EXPECT_FALSE(IsWindow(first));
    int ticks = 0;
    while (!done_ && ticks < 400) {
        done_ = CreditsTick(popup_);
        ++ticks;
        if (ticks == 20) {
            Settle();
            Shot("credits_scrolling.png");
        }
    }
    EXPECT_TRUE(done_) << "the scrolling text ends once its last line left the pane";
}

TEST_F(CreditsTest, ASpriteAskingForMoreFramesThanItsPictureHoldsEndsItsThread) {
    List({2});
    Sprite(10, 20, 10, {Rgb(255, 0, 0), Rgb(0, 0, 255)});
    // Three frames of 10 rows need 30 rows and the picture has 20. The thread ends before its
    // wait, and counts as finished, so the show ends as well.
    Script(2, {0x0204, 10, 3, 1, 0x0402, 20, 0});
    ASSERT_NE(Open(), 0);
    Ticks(1);
    EXPECT_NE(Thread(0).flags & kCreditsError, 0);
    EXPECT_TRUE(done_);
}

TEST(CreditsText, UnscramblingStopsAtTheTwoKeyBytesThatEndTheText) {
    const uint8_t k = kCreditsTextKey;
    // 0 ^ k is k itself, so bytes 2 and 3 are the ending pair. The marker is XORed too and becomes
    // 0; running on past the pair would turn 'Z' into 0xFD.
    uint8_t text[] = {k, 'A' ^ k, 0 ^ k, 0 ^ k, 'Z'};
    CreditsTextUnscramble(text, sizeof text);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(text[1], 'A');
    EXPECT_EQ(text[2], 0);
    EXPECT_EQ(text[3], 0);
    EXPECT_EQ(text[4], 'Z') << "bytes after the end stay as they are";
}

TEST_F(CreditsTest, KeysAndClicksEndTheShowButALetterInATextPaneDoesNot) {
    List({2});
    Text(12, {"en"}, false);
    // The text is held for 50 ticks, so its pane is still there when the messages are sent.
    Script(2, {0x080B, 0, 1, 0, 1, 1, 1, 1, 1, 12, 50, 0});
    ASSERT_NE(Open(), 0);
    Ticks(1);
    HWND pane = Thread(0).pane;
    ASSERT_NE(pane, 0);
    SendMessage(pane, WM_CHAR, 'a', 0);
    EXPECT_FALSE(QuitPosted()) << "a letter in the text pane";
    SendMessage(pane, WM_CHAR, 27, 0);
    EXPECT_TRUE(QuitPosted()) << "Esc in the text pane";
    for (UINT message : {static_cast<UINT>(WM_CHAR), static_cast<UINT>(WM_LBUTTONUP), static_cast<UINT>(WM_RBUTTONUP),
                         static_cast<UINT>(WM_SYSKEYDOWN)}) {
        // Sent to the popup itself, where even a letter ends the show. As QuitPosted removes what
        // it finds, every message has to post a quit of its own.
        SendMessage(popup_, message, 'x', 0);
        EXPECT_TRUE(QuitPosted()) << message;
    }
    SendMessage(popup_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_FALSE(QuitPosted()) << "maximising is the show's own doing";
}

TEST_F(CreditsTest, TheShowCoversTheDesktopWithItsSpritesAndText) {
    List({2, 3});
    Sprite(10, 40, 40, {Rgb(200, 30, 30), Rgb(30, 30, 200)});
    Text(11, {"Calcora", "for Linux"}, true);
    Script(2, {0x0204, 10, 2, 2, 0x0305, 1, 2, 1, 2, 0x0105, 1, 8, 1, 2, 0x0506, 7, 8, 1, 2, 10, 0x0402, 50, 0});
    Script(3, {0x080B, 1, 4, 1, 8, 3, 4, 3, 8, 11, 10, 0});
    ASSERT_NE(Open(), 0);
    // The sprite's move takes 10 ticks and the text holds each line for 10, so the picture catches
    // the sprite on its way and the first line still showing.
    Ticks(8);
    Shot("credits_show.png");
    EXPECT_GT(Width(), 0);
}

// The show's own loop runs on the program's timer until the scripts end,
// then gives the caller's window back.
TEST_F(CreditsTest, TheModalShowEndsWithItsScriptsAndEnablesTheWindowAgain) {
    List({2});
    Script(2, {0x0402, 3, 0});
    CreditsSource source;
    source.find = Find;
    // CreditsPlay makes and destroys its own popup, so popup_ stays 0 and TearDown has nothing to
    // close.
    CreditsPlay(source, owner_);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(FindWindow("QzrR4EasterEgg", nullptr), 0) << "the popup is gone";
}

TEST_F(CreditsTest, TheShippedShowPlaysToItsEnd) {
    ASSERT_TRUE(LoadShippedShow());
    ASSERT_NE(Open(), 0);
    int ticks = 0;
    // At 100 ms a tick, 3000 ticks are five minutes of show; the limit keeps a script that never
    // ends from hanging the test.
    while (!done_ && ticks < 3000) {
        done_ = CreditsTick(popup_);
        ++ticks;
        if (ticks == 60) {
            Settle();
            Shot("credits_shipped.png");
            // A thread stopped by an error also counts as finished, so done_ alone would not
            // reveal a script that failed.
            for (const CreditsThreadView& t : CreditsThreads(popup_)) {
                EXPECT_EQ(t.flags & kCreditsError, 0) << "thread " << t.id;
            }
        }
    }
    EXPECT_TRUE(done_) << "every script of the show ends";
    // Also proves that the loop got past tick 60, where the error flags are checked.
    EXPECT_GT(ticks, 100);
}

}  // namespace
