// Printer DCs as a print job drives them: the document calls and escapes,
// the pages and text of what reaches the port, cancelled and failed jobs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/kernel/system.h"
#include "testsupport/shell_output.h"

namespace {

// The command reaches the shell as written, so callers quote paths themselves and redirect error
// output where it matters.
std::string Shell(const std::string& command) { return testsupport::ShellOutput(command); }

// True for whatever stat can reach, directories included; a stat that fails for any reason counts
// as absent.
bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Binary mode keeps carriage returns and form feeds for exact comparison. A file that cannot be
// opened reads as an empty string, so comparing with known contents also shows that the file is
// there.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Takes the text from the first non-blank after the key's colon to the end of that line: "Pages:
// 3" gives "3". When the tool fails or has no such key the answer is empty, which fails the
// caller's comparison.
std::string PdfInfo(const std::string& path, const char* key) {
    std::string info = Shell("pdfinfo '" + path + "' 2>/dev/null");
    size_t at = info.find(key);
    if (at == std::string::npos) return "";
    size_t colon = info.find(':', at);
    size_t start = info.find_first_not_of(' ', colon + 1);
    return info.substr(start, info.find('\n', start) - start);
}

std::string SpoolDir() { return KrnWindowsDirHost() + "/SPOOL"; }

// Draws a page: a heading, a framed box and a few lines of text.
void DrawPage(HDC dc, int page) {
    // A negative height asks for character height without the leading. 50 units at 300 dots to the
    // inch are a sixth of an inch, or 12 points.
    HFONT font = CreateFont(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    std::string head = "Side " + std::to_string(page);
    TextOut(dc, 300, 300, head.c_str(), static_cast<int>(head.size()));
    Rectangle(dc, 300, 400, 1200, 700);
    MoveTo(dc, 300, 800);
    LineTo(dc, 2000, 800);
    const char* cell = "Salg 1234,50";
    TextOut(dc, 320, 450, cell, static_cast<int>(std::strlen(cell)));
    // The font is deselected before it is deleted, so the DC goes on to the next page with its own
    // font and no deletion is left pending.
    SelectObject(dc, old);
    DeleteObject(font);
}

// The abort procedure has no parameter for the test's own data, so it works through these globals.
// They outlive a test: one that installs the procedure sets g_cancelAtPage first, since the
// initial 0 would cancel at the first question.
int g_abortCalls = 0;
int g_cancelAtPage = 0;
int g_pagesDone = 0;
// The page in hand is one more than the pages done. With g_cancelAtPage at 3 the answer is TRUE
// while pages 1 and 2 are drawn, and FALSE from the moment two are done, as 2 + 1 >= 3.
BOOL CancelAtPage(HDC, int) {
    ++g_abortCalls;
    return g_pagesDone + 1 >= g_cancelAtPage ? FALSE : TRUE;
}

// Prints `pages` pages through the escapes; answers ENDDOC's result.
int PrintPages(HDC dc, const char* doc, int pages, bool busyPages = false) {
    // A refused start gives -100, which callers cannot mistake for the 1 they expect from ENDDOC.
    if (Escape(dc, STARTDOC, static_cast<int>(std::strlen(doc)), doc, nullptr) <= 0) return -100;
    g_pagesDone = 0;
    for (int p = 1; p <= pages; ++p) {
        DrawPage(dc, p);
        if (busyPages) {
            // Six hundred separate drawing calls give the driver occasion to ask the abort
            // procedure in the middle of a page, not just at its end.
            for (int i = 0; i < 600; ++i) SetPixel(dc, 100 + i, 3000, RGB(0, 0, 0));
        }
        // As the print job does: a page end that reports the job cancelled
        // is the last one, and the document is ended.
        bool last = Escape(dc, NEWFRAME, 0, nullptr, nullptr) < 0;
        // Counted after NEWFRAME, so questions asked during the page end still see this page as
        // the one in hand.
        g_pagesDone = p;
        if (last) break;
    }
    // Reached after a cancelled page too, so the document is closed in both cases.
    return Escape(dc, ENDDOC, 0, nullptr, nullptr);
}

TEST(PrinterTest, APdfJobBecomesANumberedSpoolFileWithItsPagesAndText) {
    HDC dc = CreateDC("PDF", "PDF Printer", "SPOOL:", nullptr);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    // A4 is 210 x 297 mm, which at 300 dots to the inch rounds to 2480 x 3508. In points that is
    // 2480 * 72 / 300 = 595.2 by 841.92, the page size expected from the finished file.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2480);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3508);
    EXPECT_EQ(PrintPages(dc, "C:\\DATA\\BUDSJETT.CW4", 3), 1);
    DeleteDC(dc);
    std::string path = SpoolDir() + "/BUDSJETT-1.pdf";
    ASSERT_TRUE(Exists(path));
    EXPECT_EQ(PdfInfo(path, "Pages:"), "3");
    EXPECT_EQ(PdfInfo(path, "Page size:").substr(0, 18), "595.2 x 841.92 pts");
    // pdffonts prints its "embedded" and "subset" columns side by side, so two adjacent yes words
    // stand for both.
    EXPECT_NE(Shell("pdffonts '" + path + "'").find("yes yes"), std::string::npos) << "fonts embedded as subsets";
    std::string text = Shell("pdftotext -layout '" + path + "' -");
    for (const char* s : {"Side 1", "Side 2", "Side 3", "Salg 1234,50"}) EXPECT_NE(text.find(s), std::string::npos) << s;
}

TEST(PrinterTest, TheDeviceModeGivesPaperAndOrientation) {
    struct Case {
        int16_t paper;
        int16_t orientation;
        const char* size;
    } cases[] = {
        {DMPAPER_LETTER, DMORIENT_PORTRAIT, "612 x 792 pts"},
        {DMPAPER_A4, DMORIENT_LANDSCAPE, "841.92 x 595.2 pts"},
        {DMPAPER_A5, DMORIENT_PORTRAIT, "419.52 x 595.2 pts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        DEVMODE dm;
        // dmFields tells which members count, so both flags are needed for the paper and
        // orientation set below to be heeded.
        dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
        dm.dmPaperSize = c.paper;
        dm.dmOrientation = c.orientation;
        std::string out = KrnWindowsDirHost() + "/paper.pdf";
        HDC dc = CreateDC("PDF", "PDF Printer", out.c_str(), &dm);
        ASSERT_NE(dc, 0);
        ASSERT_EQ(PrintPages(dc, "Ark", 1), 1);
        DeleteDC(dc);
        // Compares just the leading part, since pdfinfo may add a paper name after the size. A5 is
        // 1748 dots wide, and 1748 * 72 / 300 = 419.52; landscape swaps the two sides.
        EXPECT_EQ(PdfInfo(out, "Page size:").substr(0, std::strlen(c.size)), c.size);
    }
}

// A spool name is the last part of the document name, after either kind of slash, without its
// extension. Characters such as ; $ and the backquote become underscores, and a number makes it
// unique. Names with nothing usable, empty or all question marks, share the name Dokument and its
// numbering.
TEST(PrinterTest, SpoolNamesKeepFileNameCharactersAndNeverOverwrite) {
    struct Case {
        const char* doc;
        const char* file;
    } cases[] = {
        {"C:\\REGNSKAP\\BUDSJETT.CW4", "BUDSJETT-1.pdf"},
        {"C:\\REGNSKAP\\BUDSJETT.CW4", "BUDSJETT-2.pdf"},
        {"/tmp/x;rm -rf $HOME`id`.cw4", "x_rm_-rf__HOME_id_-1.pdf"},
        {"../../etc/passwd", "passwd-1.pdf"},
        {"", "Dokument-1.pdf"},
        {"???", "Dokument-2.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        HDC dc = CreateDC("PDF", "PDF Printer", "SPOOL:", nullptr);
        ASSERT_EQ(PrintPages(dc, c.doc, 1), 1);
        DeleteDC(dc);
        EXPECT_TRUE(Exists(SpoolDir() + "/" + c.file));
    }
    // The leading ../ parts must not carry the file out of the spool directory to the one above.
    EXPECT_FALSE(Exists(KrnWindowsDirHost() + "/passwd-1.pdf"));
}

TEST(PrinterTest, TheAbortProcedureIsAskedPerPageAndWhileDrawing) {
    HDC dc = CreateDC("PDF", "PDF Printer", "SPOOL:", nullptr);
    g_abortCalls = 0;
    // Page 100 is beyond the two pages printed, so the procedure keeps answering TRUE and is
    // merely counted.
    g_cancelAtPage = 100;
    // SETABORTPROC takes the procedure itself in the place of the input data, hence the cast of a
    // function pointer.
    ASSERT_EQ(Escape(dc, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(&CancelAtPage), nullptr), 1);
    ASSERT_EQ(PrintPages(dc, "Ark", 2, true), 1);
    DeleteDC(dc);
    // Two page ends and at least two checks among the 1,200 drawing calls.
    EXPECT_GE(g_abortCalls, 6);
}

TEST(PrinterTest, ACancelledJobKeepsItsEndedPagesInTheSpoolButLeavesAFileAsItWas) {
    // Cancelled while page 3 is drawn: the page in hand is ended, the
    // document too.
    HDC dc = CreateDC("PDF", "PDF Printer", "SPOOL:", nullptr);
    g_cancelAtPage = 3;
    Escape(dc, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(&CancelAtPage), nullptr);
    // Five pages are asked for, but the loop stops after the third, whose NEWFRAME reports the
    // cancellation. ENDDOC still answers 1, because a spool job keeps what was printed.
    EXPECT_EQ(PrintPages(dc, "Avbrutt", 5, true), 1);
    DeleteDC(dc);
    std::string spooled = SpoolDir() + "/Avbrutt-1.pdf";
    ASSERT_TRUE(Exists(spooled));
    EXPECT_EQ(PdfInfo(spooled, "Pages:"), "3");

    std::string file = KrnWindowsDirHost() + "/UTSKRIFT.PDF";
    { std::ofstream(file) << "gammel"; }
    // The same cancellation with a file as the port must end the other way: the old contents stay,
    // and no .~part file is left beside them.
    dc = CreateDC("PDF", "PDF Printer", file.c_str(), nullptr);
    Escape(dc, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(&CancelAtPage), nullptr);
    PrintPages(dc, "Avbrutt", 3, true);
    DeleteDC(dc);
    EXPECT_EQ(ReadFile(file), "gammel");
    EXPECT_FALSE(Exists(file + ".~part"));

    // ABORTDOC drops the job; a job whose DC goes away unended too.
    dc = CreateDC("PDF", "PDF Printer", file.c_str(), nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 3, "Ark", nullptr), 0);
    DrawPage(dc, 1);
    Escape(dc, NEWFRAME, 0, nullptr, nullptr);
    // One page has already ended here, and ABORTDOC must still drop the whole job without touching
    // the target.
    EXPECT_EQ(Escape(dc, ABORTDOC, 0, nullptr, nullptr), 1);
    DeleteDC(dc);
    EXPECT_EQ(ReadFile(file), "gammel");
    dc = CreateDC("PDF", "PDF Printer", file.c_str(), nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 3, "Ark", nullptr), 0);
    DeleteDC(dc);
    EXPECT_EQ(ReadFile(file), "gammel");
    EXPECT_FALSE(Exists(file + ".~part"));
}

TEST(PrinterTest, AFileJobReplacesTheFileOnlyAtItsEnd) {
    std::string file = KrnWindowsDirHost() + "/UTSKRIFT.PDF";
    { std::ofstream(file) << "gammel"; }
    HDC dc = CreateDC("PDF", "PDF Printer", file.c_str(), nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 3, "Ark", nullptr), 0);
    DrawPage(dc, 1);
    Escape(dc, NEWFRAME, 0, nullptr, nullptr);
    // An ended page is not an ended document: the old contents must still be readable here, and
    // ENDDOC below puts the new file in their place.
    EXPECT_EQ(ReadFile(file), "gammel");
    EXPECT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), 1);
    DeleteDC(dc);
    EXPECT_EQ(PdfInfo(file, "Pages:"), "1");
}

TEST(PrinterTest, EscapesAnswerAsTheDriverSupportsThem) {
    struct Case {
        const char* driver;
        int escape;
        int supported;
    } cases[] = {
        {"PDF", NEWFRAME, 1}, {"PDF", STARTDOC, 1}, {"PDF", SETABORTPROC, 1}, {"PDF", GETPHYSPAGESIZE, 1},
        {"PDF", DRAWPATTERNRECT, 0}, {"PDF", PASSTHROUGH, 0}, {"PS", DRAWPATTERNRECT, 1}, {"PS", PASSTHROUGH, 1},
        {"PS", EPSPRINTING, 1}, {"WINGEN", PASSTHROUGH, 1}, {"WINGEN", 4242, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + std::to_string(c.escape));
        HDC ic = CreateIC(c.driver, "Skriver", "SPOOL:", nullptr);
        ASSERT_NE(ic, 0);
        // The escape asked about goes in as a 16-bit number, low byte first: 4242 is 0x1092, sent
        // as 0x92, 0x10.
        uint8_t in[2] = {static_cast<uint8_t>(c.escape & 0xFF), static_cast<uint8_t>(c.escape >> 8)};
        EXPECT_EQ(Escape(ic, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(in), nullptr), c.supported);
        DeleteDC(ic);
    }
    HDC ic = CreateIC("PS", "PostScript Printer", "SPOOL:", nullptr);
    char tech[32] = {};
    EXPECT_EQ(Escape(ic, GETTECHNOLOGY, 0, nullptr, tech), 1);
    EXPECT_STREQ(tech, "PostScript");
    POINT size{};
    EXPECT_EQ(Escape(ic, GETPHYSPAGESIZE, 0, nullptr, &size), 1);
    EXPECT_EQ(size.x, 2480);
    EXPECT_EQ(size.y, 3508);
    // The fixed mapping modes measure at the printer's resolution.
    SetMapMode(ic, MM_LOENGLISH);
    // MM_LOENGLISH counts hundredths of an inch with y growing upwards, so one inch right and one
    // down is (100, -100) and becomes 300 dots each way.
    POINT inch{100, -100};
    LPtoDP(ic, &inch, 1);
    EXPECT_EQ(inch.x, 300);
    EXPECT_EQ(inch.y, 300);
    // An IC measures; it prints nothing.
    EXPECT_LT(Escape(ic, STARTDOC, 3, "Ark", nullptr), 0);
    DeleteDC(ic);
    EXPECT_EQ(CreateDC("HPPCL", "Laser", "LPT1:", nullptr), 0);
}

TEST(PrinterTest, TheTextPrinterPassesBytesThrough) {
    std::string file = KrnWindowsDirHost() + "/TEKST.PRN";
    HDC dc = CreateDC("WINGEN", "Tekstskriver", file.c_str(), nullptr);
    ASSERT_NE(dc, 0);
    ASSERT_GT(Escape(dc, STARTDOC, 3, "Ark", nullptr), 0);
    const char raw[] = "\x0b\x00Linje 1\r\n\x1b" "E";
    // Pass-through data begins with its length in two bytes, low byte first: 0x0b, 0x00 announces
    // the 11 bytes that follow. The size passed leaves out the literal's closing zero, and the
    // literal is split before E so that it is not read as part of the hex escape.
    EXPECT_EQ(Escape(dc, PASSTHROUGH, sizeof raw - 1, raw, nullptr), 11);
    // A length beyond the bytes given is refused.
    const char bad[] = "\xff\x00ab";
    // The prefix claims 255 bytes where two follow. The file compared at the end holds nothing of
    // this call.
    EXPECT_LT(Escape(dc, PASSTHROUGH, 4, bad, nullptr), 0);
    EXPECT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), 1);
    DeleteDC(dc);
    EXPECT_EQ(ReadFile(file), std::string("Linje 1\r\n\x1b" "E"));
}

}  // namespace

namespace {

TEST(PrinterTest, PostScriptPagesRenderWithTheTextOfThePdfPrinter) {
    std::string ps = KrnWindowsDirHost() + "/UT.PS";
    HDC dc = CreateDC("PS", "PostScript Printer", ps.c_str(), nullptr);
    ASSERT_NE(dc, 0);
    // The title's brackets and backslash have meaning inside PostScript strings, so a title
    // written without escaping would upset the interpreter run below.
    ASSERT_GT(Escape(dc, STARTDOC, 8, "Ark (1)\\", nullptr), 0);
    for (int p = 1; p <= 2; ++p) {
        DrawPage(dc, p);
        HFONT bold = CreateFont(-60, 0, 0, 0, FW_BOLD, 1, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
        HGDIOBJ old = SelectObject(dc, bold);
        const char nordic[] = "Bl\xe5" "b\xe6r og \xf8l (\x80 5)";  // code page 1252
        // The bytes are code page 1252, where 0x80 is the euro sign; the text taken from the PDF
        // is compared as UTF-8 further down.
        TextOut(dc, 300, 1000, nordic, static_cast<int>(std::strlen(nordic)));
        SelectObject(dc, old);
        DeleteObject(bold);
        DRAWPATRECT r;
        r.ptPosition = POINT{300, 1200};
        r.ptSize = POINT{600, 10};
        r.wStyle = 2;
        r.wPattern = 30;
        EXPECT_EQ(Escape(dc, DRAWPATTERNRECT, sizeof r, reinterpret_cast<LPCSTR>(&r), nullptr), 1);
        // Pass-through code draws in the DC's own coordinates.
        const char code[] = "\x22\x00" "0 setgray 300 1400 600 20 rectfill";
        // The prefix 0x22, 0x00 is 34, the length of the PostScript that follows. It fills a bar
        // 600 wide and 20 high at (300, 1400), which the rendered page is searched for at the end.
        EXPECT_GT(Escape(dc, PASSTHROUGH, sizeof code - 1, code, nullptr), 0);
        Escape(dc, NEWFRAME, 0, nullptr, nullptr);
    }
    ASSERT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), 1);
    DeleteDC(dc);
    std::string text = ReadFile(ps);
    EXPECT_EQ(text.substr(0, 14), "%!PS-Adobe-3.0");
    EXPECT_NE(text.find("%%Pages: 2"), std::string::npos);
    EXPECT_NE(text.find("%%Page: 2 2"), std::string::npos);
    EXPECT_NE(text.find("/Times-BoldItalic"), std::string::npos);
    // The nullpage device runs the whole program without producing output. With error text folded
    // in, any message from the interpreter breaks the exact match, not just a failing exit code.
    EXPECT_EQ(Shell("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + ps + "' 2>&1; echo rc=$?"), "rc=0\n");
    std::string pdf = KrnWindowsDirHost() + "/UT.PDF";
    Shell("ps2pdf '" + ps + "' '" + pdf + "'");
    EXPECT_EQ(PdfInfo(pdf, "Pages:"), "2");
    std::string got = Shell("pdftotext -layout '" + pdf + "' -");
    for (const char* s : {"Side 1", "Side 2", "Salg 1234,50", "Blåbær og øl (€ 5)"}) EXPECT_NE(got.find(s), std::string::npos) << s << "\n" << got;
    // The pass-through bar lies where the DC put it: 4.67 inches from the
    // top of the page, 1 inch from the left.
    std::string pgm = Shell("pdftoppm -r 30 -f 1 -l 1 -gray '" + pdf + "'");
    int w = 0;
    int h = 0;
    int header = 0;
    // %n stores how many characters the header took and is not counted in the result, so 2 means
    // both sizes were read. One white-space byte follows before the pixels, hence header + 1
    // below.
    ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d 255%n", &w, &h, &header), 2);
    auto grey = [&](int x, int y) { return static_cast<uint8_t>(pgm[static_cast<size_t>(header + 1 + y * w + x)]); };
    // At 30 pixels to the inch the page shrinks ten times: the bar covers x 30 to 90 and y 140 to
    // 142. The point (60, 141) lies in it, 137 is above it and x 20 is left of it.
    EXPECT_LT(grey(60, 141), 64) << "the bar, at 30 pixels to the inch";
    EXPECT_GT(grey(60, 137), 192) << "paper above it";
    EXPECT_GT(grey(20, 141), 192) << "paper left of it";
}

}  // namespace

namespace {

TEST(PrinterTest, TheTextPrinterLaysTextOnLinesAndEndsPagesWithAFormFeed) {
    std::string file = KrnWindowsDirHost() + "/LINJER.PRN";
    HDC dc = CreateDC("WINGEN", "Tekstskriver", file.c_str(), nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 3, "Ark", nullptr), 0);
    // 10 characters and 6 lines to the inch.
    TextOut(dc, 0, 0, "Navn", 4);
    // A column is 300 / 10 = 30 dots, so x 300 is column 10 and "Navn" is followed by six spaces.
    TextOut(dc, 300, 0, "Sum", 3);
    // A line is 300 / 6 = 50 dots, so y 100 is the third line and an empty one comes before it.
    TextOut(dc, 0, 100, "Ola", 3);
    Escape(dc, NEWFRAME, 0, nullptr, nullptr);
    TextOut(dc, 60, 0, "Side 2", 6);
    Escape(dc, NEWFRAME, 0, nullptr, nullptr);
    EXPECT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), 1);
    DeleteDC(dc);
    EXPECT_EQ(ReadFile(file), "Navn      Sum\r\n\r\nOla\r\n\f  Side 2\r\n\f");
}

TEST(PrinterTest, BitmapsBlittedToThePageShowInIt) {
    std::string file = KrnWindowsDirHost() + "/BILDE.PDF";
    HDC dc = CreateDC("PDF", "PDF Printer", file.c_str(), nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 3, "Ark", nullptr), 0);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bm = CreateCompatibleBitmap(dc, 10, 10);
    HGDIOBJ old = SelectObject(mem, bm);
    RECT all{0, 0, 10, 10};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(mem, &all, red);
    // Ten pixels are stretched to 300 dots, an inch square, so the image is tested with scaling
    // and not just copied.
    EXPECT_TRUE(StretchBlt(dc, 300, 300, 300, 300, mem, 0, 0, 10, 10, SRCCOPY));
    // Painting the paper black and white by raster operation.
    EXPECT_TRUE(PatBlt(dc, 900, 300, 300, 300, BLACKNESS));
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteObject(red);
    DeleteDC(mem);
    Escape(dc, NEWFRAME, 0, nullptr, nullptr);
    ASSERT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), 1);
    DeleteDC(dc);
    std::string ppm = Shell("pdftoppm -r 30 '" + file + "'");
    int w = 0;
    int h = 0;
    int header = 0;
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d 255%n", &w, &h, &header), 2);
    // Colours as the renderer gives them back, to a step or two.
    auto px = [&](int x, int y) {
        size_t at = static_cast<size_t>(header + 1 + (y * w + x) * 3);
        // Each channel is reduced to bright or dark at 128, so small rounding by the renderer does
        // not matter: red reads as "x..".
        auto q = [&](size_t i) { return static_cast<uint8_t>(ppm[at + i]) >= 128 ? 'x' : '.'; };
        return std::string{q(0), q(1), q(2)};
    };
    // At a tenth of the printer's resolution the red square spans 30 to 60 and the black one 90 to
    // 120. The last point, 75, lies between them and must be bare paper.
    EXPECT_EQ(px(45, 45), "x..");
    EXPECT_EQ(px(105, 45), "...");
    EXPECT_EQ(px(75, 45), "xxx");
}

TEST(PrinterTest, PrinterFontNamesMeasureLikeTheirFamilies) {
    HDC ic = CreateIC("PDF", "PDF Printer", "SPOOL:", nullptr);
    struct Case {
        const char* face;
        const char* family;
    } cases[] = {{"Arial MT", "Arial"}, {"Helvetica", "Arial"}, {"TimesNewRomanPS", "Times New Roman"}, {"Times", "Times New Roman"}};
    auto width = [&](const char* face) {
        HFONT f = CreateFont(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, FF_DONTCARE, face);
        HGDIOBJ old = SelectObject(ic, f);
        SIZE s{};
        GetTextExtentPoint(ic, "Regnskap 1994", 13, &s);
        SelectObject(ic, old);
        DeleteObject(f);
        return s.cx;
    };
    // The two families must differ in width first, or the equal widths below would prove nothing
    // about which font was chosen.
    EXPECT_NE(width("Arial"), width("Times New Roman"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(width(c.face), width(c.family));
    }
    DeleteDC(ic);
}

}  // namespace

namespace {

// Rules of a sheet's grid go to the page as whole rectangles, one per
// line or dash, however long they are.
TEST(PrinterTest, ThinLinesReachThePageAsRectanglesNotPixels) {
    struct Case {
        int style;
        // Two lines are drawn, each 1800 dots long. Solid, they make 2 rectangles; dashed, with 18
        // dots on and 6 off, there are 1800 / 24 = 75 dashes to a line, 150 in all.
        int fills;
    } cases[] = {{PS_SOLID, 2}, {PS_DASH, 2 * ((1800 + 23) / 24)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        std::string file = KrnWindowsDirHost() + "/LINJER.PS";
        HDC dc = CreateDC("PS", "PostScript Printer", file.c_str(), nullptr);
        ASSERT_GT(Escape(dc, STARTDOC, 3, "Ark", nullptr), 0);
        HPEN pen = CreatePen(c.style, 0, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        // In opaque mode the gaps between dashes are painted with the background colour, which
        // could add rectangles to the count.
        SetBkMode(dc, TRANSPARENT);
        MoveTo(dc, 300, 500);
        LineTo(dc, 2100, 500);
        MoveTo(dc, 300, 600);
        LineTo(dc, 300, 2400);
        SelectObject(dc, old);
        DeleteObject(pen);
        Escape(dc, NEWFRAME, 0, nullptr, nullptr);
        ASSERT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), 1);
        DeleteDC(dc);
        std::string ps = ReadFile(file);
        int fills = 0;
        for (size_t at = ps.find(" rectfill\n"); at != std::string::npos; at = ps.find(" rectfill\n", at + 1)) ++fills;
        EXPECT_EQ(fills, c.fills);
        // The numbers are x, y, width and height. A dashed line must open with a full dash of 18
        // at its starting point.
        const char* first = c.style == PS_SOLID ? "300 500 1800 1 rectfill" : "300 500 18 1 rectfill";
        EXPECT_NE(ps.find(first), std::string::npos);
    }
}

}  // namespace
