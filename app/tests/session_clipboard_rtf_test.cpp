// A copy of dressed cells offers their rich text, written only when a
// reader asks for it: a user types and dresses a block of four, copies it
// with Ctrl+C, and the document another program reads is the one written
// by hand.
#include <cstring>
#include <string>
#include <vector>

#include "app/tests/session31_steps.h"
#include "exchange/clip/clip.h"
#include "exchange/clipformats.h"
#include "platform/kernel/memory.h"
#include "platform/user/user.h"

namespace {

// Types and dresses a block of cells, copies it by keystroke, then reads the clipboard back the
// way another program would. The fixture empties the clip state around each test, and its two
// static helpers open and close the clipboard themselves, so neither may be called while it is
// already open. Both return an empty result when it cannot be opened.
struct ClipboardRichText : DressedFileSteps {
    void SetUp() override {
        DressedFileSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ClipReset();
    }
    void TearDown() override {
        DressedFileSteps::TearDown();
        ClipReset();
    }
    static std::vector<UINT> Formats() {
        std::vector<UINT> formats;
        if (!OpenClipboard(0)) return formats;
        // Passing 0 starts the enumeration and a return of 0 ends it; the formats come out in the
        // order they were offered.
        for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) formats.push_back(f);
        CloseClipboard();
        return formats;
    }
    static std::string Data(UINT format) {
        std::string s;
        if (!OpenClipboard(0)) return s;
        if (HANDLE h = GetClipboardData(format)) {
            const char* p = static_cast<const char*>(GlobalLock(h));
            // The handle stays the clipboard's, so the bytes are copied before closing and never
            // freed here; GlobalSize bounds the scan if no terminator is found.
            s.assign(p, strnlen(p, GlobalSize(h)));
            GlobalUnlock(h);
        }
        CloseClipboard();
        return s;
    }
};

TEST_F(ClipboardRichText, CtrlCOverAStyledBlockOfFourOffersItsDocument) {
    TypeRows({{"'Navn", "12.5"}, {"^midt", "-3"}}, "A1");
    // Only the first row is dressed, so the expected rows differ: 14 points becomes \fs28, in
    // half-points, while the second row keeps the \fs24 set before its cells.
    SelectFrom("A1", 1, 0);
    Font("Arial", "14", true, false);
    SelectFrom("A1", 1, 1);
    Ctrl('C');
    const UINT rtf = RegisterClipboardFormat("Rich Text Format");
    // Comparing vectors checks the order as well as the set.
    EXPECT_EQ(Formats(), (std::vector<UINT>{ClipFmtNative(), rtf, CF_TEXT, CF_METAFILEPICT, CF_DIB, CF_BITMAP, CF_DSPTEXT}));

    std::string head = "{\\rtf1\\ansi \\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f33\\fnil Arial;}}\r\n"
                       "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}\r\n"
                       "{\\stylesheet";
    for (int k = 1; k <= 16; ++k) head += "{\\s" + std::to_string(k) + " \\f0 \\fs24 \\cf0 Normal;}";
    head += "}\r\n\\widowctrl\\ftnbj ";
    // \cellx gives right edges, not widths: two columns of 1296 end at 1296 and 2592.
    const std::string expected = head +
                                 "\\sectd \\linex0\\endnhere "
                                 "\\trowd \\trgaph30\\trleft-30\\trrh357 \\cellx1296\\cellx2592"
                                 "\\pard \\intbl \\f0\\fs24\r\n"
                                 "\\ql{\\f33 \\fs28 \\b\\cf0 Navn\\cell }\r\n"
                                 "\\qr{\\f33 \\fs28 \\b\\cf0 12.5\\cell }\r\n"
                                 "\\pard \\intbl \\row \r\n"
                                 "\\trowd \\trgaph30\\trleft-30\\trrh294 \\cellx1296\\cellx2592"
                                 "\\pard \\intbl \\f0\\fs24\r\n"
                                 "\\qc \\cf0 midt\\cell \r\n"
                                 "\\qr \\cf0 -3\\cell \r\n"
                                 "\\pard \\intbl \\row \r\n"
                                 "\r\n}";
    EXPECT_EQ(Data(rtf), expected);
}

}  // namespace
