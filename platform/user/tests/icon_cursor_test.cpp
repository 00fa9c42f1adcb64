/*
 * Checks cursors and icons from resource bytes to screen pixels on the headless desktop. The
 * window tests take handles from the USRTEST library, let a window show or draw them, run the
 * queue or flush the screen, and then read back the pointer image or single pixels. The decoding
 * tests need no window: they build a small image in memory, byte by byte, and pass it straight to
 * the decoder. One set expects the same picture from every colour depth used, the other damages a
 * single property at a time and expects a refusal.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/kernel/module.h"

namespace {

class IconCursorTest : public UserTest {
protected:
    HINSTANCE lib = 0;
    void SetUp() override {
        UserTest::SetUp();
        lib = LoadLibrary("USRTEST");
        ASSERT_GE(lib, 32);
    }
    void TearDown() override {
        // The desktop is reset before the library that supplied the cursors and icons is freed.
        UserTest::TearDown();
        if (lib >= 32) {
            FreeLibrary(lib);
        }
    }
};

// Pixels are stored row by row from the top, so (3, 12) in an image 32 wide is element 12 * 32 + 3
// = 387. The point must lie inside the image, which is why the test asserts the size first.
uint32_t At(const ScreenCursorImage& img, int x, int y) {
    return img.pixels[static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)];
}

TEST_F(IconCursorTest, ResourceCursorIsDecodedAndShownAsTheClassCursor) {
    BindAside();  // the window tested keeps its own frame and caption
    HCURSOR hand = LoadCursor(lib, MAKEINTRESOURCE(20));
    ASSERT_NE(hand, 0);
    EXPECT_EQ(LoadCursor(lib, "#20"), hand);  // one cursor per resource
    EXPECT_NE(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)), hand);

    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = 1;
    wc.hCursor = hand;
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "HandPointer";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindow("HandPointer", "Pek", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200, 150, 0, 0, 1, nullptr);
    ASSERT_NE(w, 0);
    UserRunUntilIdle();
    // Client coordinates, turned into screen coordinates for the posted move. The pointer has to
    // be over the client area, since the class cursor applies there and not on the frame.
    POINT inside{50, 50};
    ClientToScreen(w, &inside);
    HeadlessPostMouseMove(inside.x, inside.y);
    UserRunUntilIdle();
    EXPECT_EQ(GetCursor(), hand);
    ASSERT_EQ(HeadlessCursorShape(), HEADLESS_CURSOR_IMAGE);
    const ScreenCursorImage& img = HeadlessCursorImage();
    ASSERT_EQ(img.width, 32);
    ASSERT_EQ(img.height, 32);
    EXPECT_EQ(img.hotX, 5);
    EXPECT_EQ(img.hotY, 7);
    // Colours carry their opacity in the top byte: 0xFF000000 is opaque black, while 0 is fully
    // transparent.
    EXPECT_EQ(At(img, 0, 0), 0xFF000000u);   // black
    EXPECT_EQ(At(img, 12, 3), 0xFFFFFFFFu);  // white
    EXPECT_EQ(At(img, 3, 12), 0xFF000000u);  // inverted shows black
    EXPECT_EQ(At(img, 3, 20), 0u);           // transparent
    EXPECT_EQ(At(img, 31, 31), 0u);

    // Over the caption the standard arrow comes back.
    RECT wr;
    GetWindowRect(w, &wr);
    // Eight pixels below the window's top edge is still within the caption, and 80 from the left
    // is clear of the box at its end.
    HeadlessPostMouseMove(wr.left + 80, wr.top + 8);
    UserRunUntilIdle();
    EXPECT_EQ(HeadlessCursorShape(), IDC_ARROW);
    // SetCursor takes effect at once; no queue run is needed before the shape is read.
    SetCursor(hand);
    EXPECT_EQ(HeadlessCursorShape(), HEADLESS_CURSOR_IMAGE);
    SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_IBEAM)));
    EXPECT_EQ(HeadlessCursorShape(), IDC_IBEAM);
}

// Each refused load gives 0, with no standard picture in its place. The kind of the resource
// counts as well as its number: 20 is good as a cursor and 21 as an icon, but not the other way
// round.
TEST_F(IconCursorTest, MissingOrDamagedResourcesLoadNothing) {
    EXPECT_EQ(LoadCursor(lib, "broken"), 0);               // image cut short
    EXPECT_EQ(LoadCursor(lib, MAKEINTRESOURCE(21)), 0);    // an icon, not a cursor
    EXPECT_EQ(LoadIcon(lib, MAKEINTRESOURCE(20)), 0);      // a cursor, not an icon
    EXPECT_EQ(LoadIcon(lib, MAKEINTRESOURCE(999)), 0);
    EXPECT_EQ(LoadCursor(lib, nullptr), 0);
    // A value that is no icon handle makes the drawing call report failure.
    EXPECT_FALSE(DrawIcon(GetDC(0), 0, 0, 0x7777));
}

TEST_F(IconCursorTest, DrawIconDrawsTheImageNearestToThirtyTwoSquare) {
    HICON icon = LoadIcon(lib, MAKEINTRESOURCE(21));
    ASSERT_NE(icon, 0);
    // Loading the same resource again gives the same handle, as it does for cursors.
    EXPECT_EQ(LoadIcon(lib, MAKEINTRESOURCE(21)), icon);
    HWND w = Top("Ikon", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200, 150);
    UserRunUntilIdle();
    HDC hdc = GetDC(w);
    ASSERT_NE(hdc, 0);
    EXPECT_TRUE(DrawIcon(hdc, 10, 10, icon));
    ReleaseDC(w, hdc);
    // Drawing through the device context has to be brought to the screen before single pixels can
    // be read from it.
    UserFlushScreen();
    // The icon's top left corner is at client (10, 10); with that point in screen coordinates, the
    // offsets below are positions within the icon.
    POINT o{10, 10};
    ClientToScreen(w, &o);
    EXPECT_EQ(HeadlessPixel(o.x + 16, o.y + 16), 0xFF0000u);  // the red square
    EXPECT_EQ(HeadlessPixel(o.x + 4, o.y), 0x0000FFu);        // the blue band
    // Transparent pixels leave the window's white; the black 16 x 16 image
    // was not the one chosen.
    EXPECT_EQ(HeadlessPixel(o.x + 4, o.y + 4), 0xFFFFFFu);
    EXPECT_EQ(HeadlessPixel(o.x + 30, o.y + 30), 0xFFFFFFu);
}

TEST_F(IconCursorTest, MinimisedWindowShowsItsClassIcon) {
    BindAside();  // the window tested keeps its own frame and caption
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = 1;
    wc.hIcon = LoadIcon(lib, MAKEINTRESOURCE(21));
    ASSERT_NE(wc.hIcon, 0);
    wc.lpszClassName = "WithIcon";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindow("WithIcon", "Ikon", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200, 150, 0, 0, 1, nullptr);
    ASSERT_NE(w, 0);
    ShowWindow(w, SW_MINIMIZE);
    UserRunUntilIdle();
    ASSERT_TRUE(IsIconic(w));
    RECT r;
    GetWindowRect(w, &r);
    // The icon starts at the corner of the minimised window, so (16, 16) from there hits the same
    // red square that DrawIcon drew above.
    EXPECT_EQ(HeadlessPixel(r.left + 16, r.top + 16), 0xFF0000u);
    EXPECT_EQ(HeadlessPixel(r.left + 4, r.top + 1), 0x0000FFu);
    // The desktop shows through the transparent parts.
    EXPECT_EQ(HeadlessPixel(r.left + 4, r.top + 4), 0xC0C0C0u);
}

// ---- decoding image bytes ----

void Put16(std::vector<BYTE>& v, size_t at, uint32_t x) {
    v[at] = static_cast<BYTE>(x);
    v[at + 1] = static_cast<BYTE>(x >> 8);
}
void Put32(std::vector<BYTE>& v, size_t at, uint32_t x) {
    Put16(v, at, x & 0xFFFF);
    Put16(v, at + 2, x >> 16);
}

// An 8 x 8 image of the given depth: the top row's first pixel red and
// opaque, the second one masked and black (transparent), the third masked
// and white (inverted), everything else opaque black. A cursor gets the hot
// spot (2, 3) in front.
std::vector<BYTE> Image(int bits, bool cursor) {
    const int w = 8;
    const int h = 8;
    // Up to 8 bits a pixel is an index into a palette, 16 entries at 4 bits; deeper images hold
    // the colour itself and have no palette.
    uint32_t colours = bits <= 8 ? (1u << bits) : 0;
    // Rows are padded to whole groups of 4 bytes. At 4 bits a row is 32 bits, so 4 bytes; at 24
    // bits it is 192 bits, so 24 bytes. The 4-bit image comes to 40 + 64 + (4 + 4) * 8 = 168
    // bytes.
    size_t xorStride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    size_t andStride = 4;
    std::vector<BYTE> v(40 + colours * 4 + (xorStride + andStride) * h, 0);
    Put32(v, 0, 40);
    Put32(v, 4, w);
    // The header counts the colour rows and the mask rows together, so 8 becomes 16.
    Put32(v, 8, h * 2);
    Put16(v, 12, 1);
    Put16(v, 14, static_cast<uint32_t>(bits));
    size_t table = 40;
    size_t xorAt = table + colours * 4;
    size_t andAt = xorAt + xorStride * h;
    // Sets one pixel of the top row, using the index up to 8 bits and rgb above that. At 1 bit the
    // leftmost pixel is the highest bit, and at 4 bits an even x takes the high half of its byte.
    // Deeper pixels are stored blue, green, red; at 32 bits the fourth byte stays 0, so opacity
    // has to come from the mask.
    auto setColour = [&](int x, uint32_t index, uint32_t rgb) {
        BYTE* row = &v[xorAt + xorStride * (h - 1)];  // the top row is stored last
        switch (bits) {
            case 1: row[x / 8] |= static_cast<BYTE>(index << (7 - x % 8)); break;
            case 4: row[x / 2] |= static_cast<BYTE>(x % 2 == 0 ? index << 4 : index); break;
            case 8: row[x] = static_cast<BYTE>(index); break;
            default: {
                BYTE* q = row + static_cast<size_t>(x) * (bits / 8);
                q[0] = rgb & 0xFF;
                q[1] = (rgb >> 8) & 0xFF;
                q[2] = (rgb >> 16) & 0xFF;
            }
        }
    };
    if (bits <= 8) {
        // Palette: 0 black, 1 red, 2 (or 1 for one bit) white.
        uint32_t white = bits == 1 ? 1 : 2;
        Put32(v, table + 4 * white, 0x00FFFFFF);
        if (bits > 1) {
            Put32(v, table + 4, 0x00FF0000);
        }
        setColour(0, 1, 0);
        setColour(2, white, 0);
    } else {
        setColour(0, 0, 0xFF0000);
        setColour(2, 0, 0xFFFFFF);
    }
    // The mask is stored bottom row first too, so the top row is again the last one.
    BYTE* mask = &v[andAt + andStride * (h - 1)];
    mask[0] = 0x60;  // pixels 1 and 2 of the top row
    if (cursor) {
        // Two 16-bit values, low byte first: x = 2 and y = 3. They push the image header 4 bytes
        // further on.
        std::vector<BYTE> c{2, 0, 3, 0};
        c.insert(c.end(), v.begin(), v.end());
        return c;
    }
    return v;
}

TEST(IconDecode, EveryDepthGivesTheSamePicture) {
    for (int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        for (bool cursor : {false, true}) {
            std::vector<BYTE> b = Image(bits, cursor);
            UserIconImage img;
            ASSERT_TRUE(UserDecodeIconBytes(b.data(), static_cast<DWORD>(b.size()), cursor, &img));
            ASSERT_EQ(img.width, 8);
            ASSERT_EQ(img.height, 8);
            EXPECT_EQ(img.hotX, cursor ? 2 : 0);
            EXPECT_EQ(img.hotY, cursor ? 3 : 0);
            // A one-bit image has no red: its first pixel is white.
            EXPECT_EQ(img.pixels[0], bits == 1 ? 0xFFFFFFFFu : 0xFFFF0000u);
            EXPECT_EQ(img.pixels[1], 0u);
            // Pixels 1 and 2 are both masked and decode to 0; the invert flag is what tells the
            // transparent one from the inverted one.
            EXPECT_EQ(img.invert[1], 0);
            EXPECT_EQ(img.pixels[2], 0u);
            EXPECT_EQ(img.invert[2], 1);
            // The picture is 8 wide, so index 8 starts the second row and 63 is the last pixel.
            EXPECT_EQ(img.pixels[8], 0xFF000000u);  // second row
            EXPECT_EQ(img.pixels[63], 0xFF000000u);
        }
    }
}

TEST(IconDecode, DamagedBytesAreRefused) {
    // One kind of damage, done to an otherwise good 4-bit image. The offsets count from the start
    // of the vector, so for a cursor offset 0 is the hot spot: x = 8 lies just outside columns 0
    // to 7. Likewise 17 colours is one more than 4 bits can number, and a length of 40 + 64 + 10
    // ends inside the colour rows.
    struct Case {
        const char* what;
        bool cursor;
        std::function<void(std::vector<BYTE>&)> damage;
    };
    const std::vector<Case> cases = {
        {"shorter than a header", false, [](std::vector<BYTE>& b) { b.resize(39); }},
        {"cursor without its hot spot", true, [](std::vector<BYTE>& b) { b.resize(3); }},
        {"header size past the end", false, [](std::vector<BYTE>& b) { Put32(b, 0, 100000); }},
        {"header size too small", false, [](std::vector<BYTE>& b) { Put32(b, 0, 12); }},
        {"width 0", false, [](std::vector<BYTE>& b) { Put32(b, 4, 0); }},
        {"width beyond 256", false, [](std::vector<BYTE>& b) { Put32(b, 4, 257); }},
        {"negative width", false, [](std::vector<BYTE>& b) { Put32(b, 4, 0xFFFFFFF8u); }},
        {"odd doubled height", false, [](std::vector<BYTE>& b) { Put32(b, 8, 15); }},
        {"huge height", false, [](std::vector<BYTE>& b) { Put32(b, 8, 0x7FFFFFFEu); }},
        {"two planes", false, [](std::vector<BYTE>& b) { Put16(b, 12, 2); }},
        {"three bits per pixel", false, [](std::vector<BYTE>& b) { Put16(b, 14, 3); }},
        {"compressed", false, [](std::vector<BYTE>& b) { Put32(b, 16, 1); }},
        {"more colours than the depth has", false, [](std::vector<BYTE>& b) { Put32(b, 32, 17); }},
        {"mask cut short", false, [](std::vector<BYTE>& b) { b.pop_back(); }},
        {"bits cut short", false, [](std::vector<BYTE>& b) { b.resize(40 + 64 + 10); }},
        {"hot spot outside", true, [](std::vector<BYTE>& b) { Put16(b, 0, 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh image for each case, so that one kind of damage does not carry over into the
        // next.
        std::vector<BYTE> b = Image(4, c.cursor);
        c.damage(b);
        UserIconImage img;
        // A marker value: it must still be there afterwards, since a refused image may not leave
        // the output half filled.
        img.width = 99;
        EXPECT_FALSE(UserDecodeIconBytes(b.data(), static_cast<DWORD>(b.size()), c.cursor, &img));
        EXPECT_EQ(img.width, 99);  // untouched
    }
    UserIconImage img;
    // A null pointer must be refused even when the length claims there are 100 bytes.
    EXPECT_FALSE(UserDecodeIconBytes(nullptr, 100, false, &img));
}

}  // namespace
