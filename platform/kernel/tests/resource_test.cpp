/*
 * Tests the kernel layer's resource calls against KRNTEST.DLL, whose resources have known
 * contents, and against a second library that holds only resources. The fixture loads the module
 * before each test, and its helpers bring a resource out as a byte vector or a string, so that
 * whole values can be compared. The menu, accelerator, dialog and icon tests check packed layouts,
 * with 16-bit values low byte first. Two tests hold on to block handles instead, to see how loads
 * are counted and how a replaced handler joins in.
 */
#include "platform/kernel/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "krntest_ids.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"

namespace {

class Resources : public testing::Test {
protected:
    void SetUp() override {
        lib_ = LoadLibrary("KRNTEST.DLL");
        ASSERT_GE(lib_, 32);
    }
    void TearDown() override { FreeLibrary(lib_); }

    // A resource that is not found gives an empty vector, so callers that index the result rely on
    // its being there.
    std::vector<uint8_t> Bytes(LPCSTR name, LPCSTR type) {
        HRSRC r = FindResource(lib_, name, type);
        if (r == 0) {
            return {};
        }
        HGLOBAL g = LoadResource(lib_, r);
        auto* p = static_cast<const uint8_t*>(LockResource(g));
        std::vector<uint8_t> v(p, p + SizeofResource(lib_, r));
        UnlockResource(g);
        FreeResource(g);
        return v;
    }
    // The '#' fill means that a zero byte in the buffer can only come from LoadString, and the
    // count it returns must equal the length before that zero.
    std::string Str(UINT id, int size = 256) {
        std::vector<char> buf(static_cast<size_t>(size) + 1, '#');
        int n = LoadString(lib_, id, buf.data(), size);
        EXPECT_EQ(static_cast<size_t>(n), std::strlen(buf.data()));
        return buf.data();
    }

    HINSTANCE lib_ = 0;
};

// Low byte first: 0x34, 0x12 reads as 0x1234. Both bytes must lie inside b, as nothing is checked.
uint16_t W(const std::vector<uint8_t>& b, size_t o) { return static_cast<uint16_t>(b[o] | (b[o + 1] << 8)); }

}  // namespace

// Strings are stored in blocks of sixteen ids, so 15 and 16 lie on either side of a block border.
// 2, 17 and 101 share a block with a string that has text and must still read as empty.
TEST_F(Resources, StringTable) {
    struct Case {
        UINT id;
        const char* text;
    } cases[] = {
        {1, "One"}, {15, "Fifteen"}, {16, "Sixteen"},
        {100, "Tab\there \"quoted\" \xE6\xF8\xE5"},  // code page 1252 bytes
        {101, ""}, {2, ""}, {17, ""}, {5000, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(c.id), c.text) << c.id;
    }
    EXPECT_EQ(Str(15, 4), "Fif");  // cut to the buffer
    EXPECT_EQ(LoadString(lib_, 1, nullptr, 10), 0);
}

TEST_F(Resources, RcDataNamedAndCustomTypes) {
    EXPECT_EQ(Bytes(MAKEINTRESOURCE(IDR_TABLE), RT_RCDATA),
              (std::vector<uint8_t>{1, 0, 0x34, 0x12, 0xFF, 0xFF, 0x70, 0x11, 1, 0, 'a', 'b', 'c', 0}));
    EXPECT_EQ(Bytes("named", RT_RCDATA), (std::vector<uint8_t>{'n', 'a', 'm', 'e', 'd'}));
    // "#600" is the decimal spelling of integer id 600, so the lookup must not take it for a name.
    EXPECT_EQ(Bytes("#600", RT_RCDATA).size(), 14u);
    EXPECT_EQ(Bytes(MAKEINTRESOURCE(7), "SampleType"), (std::vector<uint8_t>{255, 0}));
    EXPECT_EQ(FindResource(lib_, MAKEINTRESOURCE(IDR_TABLE), RT_MENU), 0);
    EXPECT_EQ(FindResource(lib_, "nothing", RT_RCDATA), 0);
    EXPECT_EQ(FindResource(0x4321, MAKEINTRESOURCE(IDR_TABLE), RT_RCDATA), 0);
}

TEST_F(Resources, MenuTemplate) {
    std::vector<uint8_t> m = Bytes(MAKEINTRESOURCE(IDM_TEST), RT_MENU);
    // Four zero bytes of menu header, then the popup: flag 0x10 and its text. A popup carries no
    // id, so it cannot go through item below.
    std::vector<uint8_t> expect = {0, 0, 0, 0, 0x10, 0, '&', 'F', 'i', 'l', 0};
    auto item = [&](uint16_t flags, uint16_t id, const std::string& text) {
        expect.push_back(static_cast<uint8_t>(flags));
        expect.push_back(static_cast<uint8_t>(flags >> 8));
        expect.push_back(static_cast<uint8_t>(id));
        expect.push_back(static_cast<uint8_t>(id >> 8));
        expect.insert(expect.end(), text.begin(), text.end());
        expect.push_back(0);
    };
    item(0, IDM_OPEN, "&\xC5pne...\tCtrl+O");
    item(0x0001, IDM_SAVE, "&Lagre");
    item(0, 0, "");
    // 0x0080 marks the last entry of a level: here it closes the popup, and within 0x4080 it
    // closes the menu bar.
    item(0x0080, IDM_EXIT, "&Avslutt");
    item(0x4080, 310, "&Hjelp");
    EXPECT_EQ(m, expect);
}

TEST_F(Resources, AcceleratorTable) {
    // Each entry takes five bytes: flags, key word, command word. 0x90 is ALT, 0x10, with the end
    // mark 0x80; the first command, 0x2D 0x01, is 0x012D or 301.
    EXPECT_EQ(Bytes(MAKEINTRESOURCE(IDA_TEST), RT_ACCELERATOR),
              (std::vector<uint8_t>{0x00, 15, 0, 0x2D, 0x01,  // "^O"
                                    0x05, 0x7B, 0, 0x2E, 0x01,  // VK_F12, VIRTKEY SHIFT
                                    0x90, 'x', 0, 0x35, 0x01}));  // "x" ALT, last
}

TEST_F(Resources, DialogTemplate) {
    std::vector<uint8_t> d = Bytes(MAKEINTRESOURCE(IDD_TEST), RT_DIALOG);
    ASSERT_GT(d.size(), 20u);
    uint32_t style = W(d, 0) | (static_cast<uint32_t>(W(d, 2)) << 16);
    EXPECT_EQ(style, 0x80C800C0u);  // DS_MODALFRAME|WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_SETFONT
    EXPECT_EQ(d[4], 5);             // controls
    EXPECT_EQ(W(d, 5), 10);
    EXPECT_EQ(W(d, 7), 20);
    EXPECT_EQ(W(d, 9), 180);
    EXPECT_EQ(W(d, 11), 90);
    // Style takes 4 bytes, the item count 1, and position and size 8, which makes 13. The strings
    // that follow vary in length, so a running offset takes over.
    size_t o = 13;
    EXPECT_EQ(d[o++], 0);  // no menu
    EXPECT_EQ(d[o++], 0);  // default class
    EXPECT_STREQ(reinterpret_cast<const char*>(&d[o]), "Test");
    o += 5;
    EXPECT_EQ(W(d, o), 8);
    o += 2;
    EXPECT_STREQ(reinterpret_cast<const char*>(&d[o]), "Helv");
    o += 5;
    struct Item {
        uint16_t id;
        uint32_t style;
        int cls;              // class byte, or -1 for a named class
        const char* text;
    } items[] = {
        {0xFFFF, 0x50020000, 0x82, "&Navn:"},
        {IDC_NAME, 0x50810080, 0x81, ""},
        {IDC_LIST, 0x50000003, 0x83, ""},  // NOT WS_BORDER removed the default border
        {1, 0x50010001, 0x80, "OK"},
        {403, 0x50800000, -1, ""},
    };
    for (const Item& it : items) {
        // An item opens with 14 fixed bytes: position and size in four words, the id at 8 and the
        // style at 10. The ASSERT keeps these reads inside the template.
        ASSERT_LT(o + 14, d.size());
        EXPECT_EQ(W(d, o + 8), it.id);
        uint32_t s = W(d, o + 10) | (static_cast<uint32_t>(W(d, o + 12)) << 16);
        EXPECT_EQ(s, it.style) << it.id;
        o += 14;
        if (it.cls >= 0) {
            EXPECT_EQ(d[o], it.cls);
            ++o;
        } else {
            EXPECT_STREQ(reinterpret_cast<const char*>(&d[o]), "QzrWSheet");
            o += std::strlen("QzrWSheet") + 1;
        }
        EXPECT_STREQ(reinterpret_cast<const char*>(&d[o]), it.text);
        o += std::strlen(it.text) + 1;
        EXPECT_EQ(d[o++], 0);  // no creation data
    }
    EXPECT_EQ(o, d.size());
}

TEST_F(Resources, LoadingSharesOneBlockAndSurvivesCompaction) {
    HRSRC r = FindResource(lib_, MAKEINTRESOURCE(IDR_TABLE), RT_RCDATA);
    EXPECT_EQ(FindResource(lib_, MAKEINTRESOURCE(IDR_TABLE), RT_RCDATA), r);
    HGLOBAL a = LoadResource(lib_, r);
    HGLOBAL b = LoadResource(lib_, r);
    EXPECT_EQ(a, b);
    // The block is a global block: its bytes are reachable by far address.
    FARADDR far = GlobalLockFar(a);
    EXPECT_EQ(static_cast<uint8_t*>(FarPtr(far))[2], 0x34);
    GlobalUnlock(a);
    // The block has two uses but no lock, so its bytes may be dropped here. The handle must stay
    // the same and the next load must bring the bytes back.
    GlobalCompact(0xFFFFFFFF);  // unlocked resources are discardable
    HGLOBAL c = LoadResource(lib_, r);
    EXPECT_EQ(c, a);
    EXPECT_EQ(static_cast<uint8_t*>(LockResource(c))[2], 0x34);
    UnlockResource(c);
    // Three loads were made, so three frees each give one use back and answer FALSE, the success
    // value. The fourth finds no use left.
    EXPECT_FALSE(FreeResource(a));
    EXPECT_FALSE(FreeResource(a));
    EXPECT_FALSE(FreeResource(a));
    EXPECT_TRUE(FreeResource(a));  // no longer loaded
}

TEST_F(Resources, ResourceHandlerReplacesTheLoaderAndCanChain) {
    // The handler must convert to a plain function pointer, so it cannot capture; what it shares
    // with the test is static.
    static HINSTANCE seenModule;
    static RSRCHDLRPROC previous;
    // A handler that loads through the loader it replaced, then changes a byte.
    RSRCHDLRPROC proc = [](HGLOBAL mem, HINSTANCE module, HRSRC res) -> HGLOBAL {
        seenModule = module;
        HGLOBAL g = previous(mem, module, res);
        if (g != 0) {
            static_cast<uint8_t*>(GlobalLock(g))[0] = 0xEE;
            GlobalUnlock(g);
        }
        return g;
    };
    previous = SetResourceHandler(lib_, RT_DIALOG, proc);
    EXPECT_EQ(previous, KrnDefaultResourceHandler);
    HRSRC r = FindResource(lib_, MAKEINTRESOURCE(IDD_TEST), RT_DIALOG);
    HGLOBAL g = LoadResource(lib_, r);
    auto* p = static_cast<uint8_t*>(LockResource(g));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0xEE);
    EXPECT_EQ(p[1], 0x00);  // the rest is the template
    EXPECT_EQ(seenModule, lib_);
    UnlockResource(g);
    // Other types keep the default loader.
    EXPECT_EQ(Bytes(MAKEINTRESOURCE(IDR_TABLE), RT_RCDATA)[0], 1);
    // With the default loader back and the only use of the block given up, the last load reads the
    // template afresh: 0xC0 again instead of 0xEE.
    EXPECT_EQ(SetResourceHandler(lib_, RT_DIALOG, previous), proc);
    FreeResource(g);
    EXPECT_EQ(Bytes(MAKEINTRESOURCE(IDD_TEST), RT_DIALOG)[0], 0xC0);
}

TEST(ResourceLibrary, MainResourceLibraryLoads) {
    HINSTANCE h = LoadLibrary("QZWHEAP.DLL");
    ASSERT_GE(h, 32);
    char buf[32];
    EXPECT_EQ(LoadString(h, 275, buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "SendMail");
    HRSRC r = FindResource(h, MAKEINTRESOURCE(1134), RT_RCDATA);
    ASSERT_NE(r, 0);
    EXPECT_EQ(SizeofResource(h, r), 2u + 17u * 4u);
    auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(h, r)));
    EXPECT_EQ(p[0], 17);
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(1)), nullptr);  // resources only
    FreeLibrary(h);
}

TEST_F(Resources, BitmapIconAndCursorFromFiles) {
    std::vector<uint8_t> bmp = Bytes("TINY", RT_BITMAP);
    ASSERT_EQ(bmp.size(), 40u + 16u);  // the file without its 14-byte header
    EXPECT_EQ(bmp[0], 40);             // BITMAPINFOHEADER first
    EXPECT_EQ(bmp[14], 24);            // bit count

    std::vector<uint8_t> group = Bytes("appicon", RT_GROUP_ICON);
    // 6 bytes of header, then 14 for each image: width at 6, planes at 10, bit count at 12, byte
    // size at 14 and image id at 18.
    ASSERT_EQ(group.size(), 6u + 14u);
    EXPECT_EQ(W(group, 2), 1);   // icons
    EXPECT_EQ(W(group, 4), 1);   // one image
    EXPECT_EQ(group[6], 16);     // width
    EXPECT_EQ(W(group, 10), 1);  // planes, from the image header
    EXPECT_EQ(W(group, 12), 1);  // bit count
    // A 40-byte header, two 4-byte colours, and 16 rows of 4 bytes each for the picture and its
    // mask: 40 + 8 + 64 + 64 = 176.
    EXPECT_EQ(W(group, 14), 176);
    std::vector<uint8_t> icon = Bytes(MAKEINTRESOURCE(W(group, 18)), RT_ICON);
    ASSERT_EQ(icon.size(), 176u);
    EXPECT_EQ(icon[8], 32);  // height doubled in the image header

    std::vector<uint8_t> cgroup = Bytes(MAKEINTRESOURCE(100), RT_GROUP_CURSOR);
    ASSERT_EQ(cgroup.size(), 6u + 14u);
    EXPECT_EQ(W(cgroup, 2), 2);
    EXPECT_EQ(W(cgroup, 6), 16);
    EXPECT_EQ(W(cgroup, 8), 32);
    EXPECT_EQ(W(cgroup, 14), 180);  // image plus hot spot
    std::vector<uint8_t> cursor = Bytes(MAKEINTRESOURCE(W(cgroup, 18)), RT_CURSOR);
    ASSERT_EQ(cursor.size(), 180u);
    EXPECT_EQ(W(cursor, 0), 3);  // hot spot x
    EXPECT_EQ(W(cursor, 2), 5);  // hot spot y
    EXPECT_NE(W(cgroup, 18), W(group, 18));  // image ids are unique in the module
}
