// The formatting module's fonts: records become GDI fonts of the right
// height, weight and character set on each target; faces are mapped by the
// user's [FontMapping], the printer's names and the TrueType mapping mode;
// the dialogs' lists; face and size changes that undo takes back; and text
// drawn through the drawing device onto a PDF page in each cell's own face
// and size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/config.h"
#include "core/undo/undo.h"
#include "display/device/device.h"
#include "display/undo/fmtundo.h"
#include "model/attrs/layer.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/printer.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/system.h"
#include "print/fmtmodule.h"
#include "print/fontmap.h"
#include "print/printjob.h"
#include "testsupport/font_fixture.h"
#include "testsupport/shell_output.h"

namespace {

using testsupport::FontDesc;

// Runs a command and returns what it printed; used for the tools that read the finished PDF.
std::string Shell(const std::string& command) { return testsupport::ShellOutput(command); }

// Reads back the description a font was made with. GetObject answers the number of bytes copied,
// so a handle that is no font fails here and not in the comparisons that follow.
LOGFONT FontOf(HFONT font) {
    LOGFONT lf;
    EXPECT_EQ(GetObject(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    return lf;
}

// Expected heights are worked out from this resolution and not from a fixed one, so the tests hold
// on displays of another density.
int ScreenDpi() {
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    int dpi = GetDeviceCaps(ic, LOGPIXELSY);
    DeleteDC(ic);
    return dpi;
}

// Font cache, mapping table, mapping mode and configuration file outlive a single test, so they
// are reset both before and after each one. Tests place fonts in the layer's numbered slots and
// then ask for them by number.
class FontMapTest : public testsupport::FontTableFixture {
protected:
    void SetUp() override {
        FontTableFixture::SetUp();
        if (HasFatalFailure()) return;
        FmtUndoReplayRegister();
        FmtUndoReplayHooksSet(FmtUndoReplayHooks{});
        FmtModuleServicesSet(PrintFmtServices());
        // Loaded mappings are kept in memory, so deleting the section from the file does not undo
        // them; the table has to be freed as well.
        FmtFontMappingFree();
        FmtTrueTypeMappingModeSet(0);
        WritePrivateProfileString("FontMapping", nullptr, nullptr, kCfgIniName);
        UndoBeginCommand();
    }
    void TearDown() override {
        // Fonts and mappings go before the base class takes down the tables they were made from.
        FmtFontCacheFree();
        FmtFontMappingFree();
        FmtModuleServicesSet(FmtModuleServices{});
        WritePrivateProfileString("FontMapping", nullptr, nullptr, kCfgIniName);
        FontTableFixture::TearDown();
    }
    void SetNumbered(int n, const FmtFontDesc& d) { ASSERT_GE(FmtFontSetAt(layer_, n, &d), 0); }
};

// Heights are points scaled to the display and rounded: at 96 per inch 10 points give (960 + 36) /
// 72, which is 13. The sign is negative because GDI reads a negative height as the character's
// height and a positive one as the cell's.
TEST_F(FontMapTest, ARecordBecomesAFontOfItsSizeStyleAndCharacterSet) {
    const int dpi = ScreenDpi();
    struct Case {
        const char* what;
        FmtFontDesc record;
        uint8_t charset;
        int16_t escapement;
        int16_t weight;
        uint8_t italic;
        int16_t height;
        const char* face;
    };
    // Escapement and orientation get the same angle, in tenths of a degree, so 900 is a quarter
    // turn.
    auto rec = [](int size, const char* face, uint8_t style, uint8_t charset, int16_t esc) {
        FmtFontDesc d = FontDesc(size, 0, face, style);
        d.charset = charset;
        d.escapement = d.orientation = esc;
        d.pitchFamily = 0x22;
        return d;
    };
    const Case cases[] = {
        {"plain", rec(10, "Arial", 0, 0, 0), 0, 0, 400, 0, static_cast<int16_t>(-((10 * dpi + 36) / 72)), "Arial"},
        {"bold", rec(12, "Arial", kFontBold, 0, 0), 0, 0, 700, 0, static_cast<int16_t>(-((12 * dpi + 36) / 72)), "Arial"},
        {"italic", rec(9, "Times New Roman", kFontItalic, 0, 0), 0, 0, 400, 1,
         static_cast<int16_t>(-((9 * dpi + 36) / 72)), "Times New Roman"},
        {"bold italic", rec(24, "Courier New", kFontBold | kFontItalic, 0, 0), 0, 0, 700, 1,
         static_cast<int16_t>(-((24 * dpi + 36) / 72)), "Courier New"},
        {"turned", rec(10, "Arial", 0, 0, 900), 0, 900, 400, 0, static_cast<int16_t>(-((10 * dpi + 36) / 72)), "Arial"},
        {"dingbats keep the symbol set whatever the record holds", rec(10, "Wingdings", 0, 0, 0), 2, 0, 400, 0,
         static_cast<int16_t>(-((10 * dpi + 36) / 72)), "Wingdings"},
        {"the other dingbats too", rec(10, "ITC Zapf Dingbats", 0, 1, 0), 2, 0, 400, 0,
         static_cast<int16_t>(-((10 * dpi + 36) / 72)), "ITC Zapf Dingbats"},
        {"another set is the record's", rec(10, "Arial", 0, 238, 0), 238, 0, 400, 0,
         static_cast<int16_t>(-((10 * dpi + 36) / 72)), "Arial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value the call does not answer, so the 0 below proves that it was written.
        int failed = 5;
        HFONT f = FmtFontCreate(&c.record, &failed);
        ASSERT_NE(f, 0);
        EXPECT_EQ(failed, 0);
        LOGFONT lf = FontOf(f);
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWidth, 0);
        EXPECT_EQ(lf.lfEscapement, c.escapement);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.italic);
        EXPECT_EQ(lf.lfUnderline, 0);
        EXPECT_EQ(lf.lfCharSet, c.charset);
        EXPECT_EQ(lf.lfOutPrecision, 2);
        EXPECT_EQ(lf.lfQuality, 2);
        EXPECT_EQ(lf.lfPitchAndFamily, 0x22);
        EXPECT_STREQ(lf.lfFaceName, c.face);
        // Each font made belongs to the caller. The system font answered below for a null record
        // is a stock object and is not deleted.
        DeleteObject(f);
    }
    int failed = 0;
    EXPECT_EQ(FmtFontCreate(nullptr, &failed), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(failed, -1);
}

// A PostScript printer gets short family names, while another printer keeps the face. Mode 1 turns
// printer names into TrueType names and reports the face as mapped; mode 2 goes the other way and
// does not. The MS Sans Serif and MS Serif bitmap fonts cannot be turned, so at an angle they are
// replaced in each mode, by a TrueType name in mode 1 and by a printer's name otherwise.
TEST_F(FontMapTest, FacesAreMappedForEachTargetAndMappingMode) {
    constexpr int kPostScript = 3;
    struct Case {
        const char* face;
        int target;
        int printerKind;
        int mode;
        int escapement;
        const char* want;
        bool mapped;
    };
    const Case cases[] = {
        {"Arial MT", FmtFontTarget::kPrinter, kPostScript, 0, 0, "Helv", false},
        {"Helvetica", FmtFontTarget::kPrinter, kPostScript, 0, 0, "Helv", false},
        {"TimesNewRomanPS", FmtFontTarget::kPrinter, kPostScript, 0, 0, "Times", false},
        {"Times", FmtFontTarget::kPrinter, kPostScript, 0, 0, "Times", false},
        {"Arial MT", FmtFontTarget::kScreen, 0, 0, 0, "Arial MT", false},
        {"Arial MT", FmtFontTarget::kPrinter, 4, 0, 0, "Arial MT", false},
        {"Arial MT", FmtFontTarget::kScreen, 0, 1, 0, "Arial", true},
        {"TimesNewRomanPS", FmtFontTarget::kScreen, 0, 1, 0, "Times New Roman", true},
        {"Courier", FmtFontTarget::kScreen, 0, 1, 0, "Courier New", true},
        {"MS Sans Serif", FmtFontTarget::kScreen, 0, 1, 0, "MS Sans Serif", false},
        {"MS Sans Serif", FmtFontTarget::kScreen, 0, 1, 900, "Arial", true},
        {"MS Serif", FmtFontTarget::kScreen, 0, 1, 900, "Times New Roman", true},
        {"Arial", FmtFontTarget::kScreen, 0, 2, 0, "Arial MT", false},
        {"Times New Roman", FmtFontTarget::kScreen, 0, 2, 0, "TimesNewRomanPS", false},
        {"Courier New", FmtFontTarget::kScreen, 0, 2, 0, "Courier", false},
        {"MS Sans Serif", FmtFontTarget::kScreen, 0, 0, 900, "Arial MT", false},
        {"MS Serif", FmtFontTarget::kScreen, 0, 2, 450, "TimesNewRomanPS", false},
        {"MS Serif", FmtFontTarget::kScreen, 0, 0, 0, "MS Serif", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " target " + std::to_string(c.target) + " mode " + std::to_string(c.mode) +
                     " turned " + std::to_string(c.escapement));
        FmtTrueTypeMappingModeSet(c.mode);
        FmtFontDesc d = FontDesc(10, 0xFF, c.face);
        // Set to the opposite of the expected answer, so a call that forgets to write it fails.
        bool mapped = !c.mapped;
        EXPECT_STREQ(FmtFontFaceFor(&d, c.target, c.escapement, c.printerKind, &mapped), c.want);
        EXPECT_EQ(mapped, c.mapped);
    }
}

// The user's table is applied first, and its result then goes through the rules of the mapping
// mode. A load that found no section is not remembered: the same call answers 0 here and 1 once
// the keys are written.
TEST_F(FontMapTest, TheUsersFontMappingComesBeforeAnyOtherRule) {
    EXPECT_EQ(FmtFontMappingLoad(), 0) << "no section";
    EXPECT_STREQ(FmtFontMapName("Helvetica"), "Helvetica");
    WritePrivateProfileString("FontMapping", "Helvetica", "Arial", kCfgIniName);
    WritePrivateProfileString("FontMapping", "Garamond", "Times New Roman", kCfgIniName);
    WritePrivateProfileString("FontMapping", "Tom", "", kCfgIniName);
    // Enough keys that the reading block has to grow past 512 bytes.
    for (int i = 0; i < 40; ++i) {
        // Forty names of 28 or 29 characters, each with a closing zero, make 1190 bytes, well past
        // the first 512.
        std::string key = "Et ganske langt skriftnavn " + std::to_string(i);
        WritePrivateProfileString("FontMapping", key.c_str(), ("Erstatning " + std::to_string(i)).c_str(), kCfgIniName);
    }
    ASSERT_EQ(FmtFontMappingLoad(), 1);
    EXPECT_EQ(FmtFontMappingLoad(), 1) << "already loaded";
    EXPECT_STREQ(FmtFontMapName("Helvetica"), "Arial");
    EXPECT_STREQ(FmtFontMapName("Garamond"), "Times New Roman");
    EXPECT_STREQ(FmtFontMapName("Et ganske langt skriftnavn 39"), "Erstatning 39");
    EXPECT_STREQ(FmtFontMapName("helvetica"), "helvetica") << "keys compare exactly";
    EXPECT_STREQ(FmtFontMapName("Courier"), "Courier");
    EXPECT_STREQ(FmtFontMapName("Tom"), "Tom") << "an empty value maps nothing";
    EXPECT_STREQ(FmtFontMapName("Et ganske langt skriftnavn 0"), "Erstatning 0") << "and keeps the order after it";

    FmtFontDesc d = FontDesc(10, 0xFF, "Helvetica");
    EXPECT_STREQ(FmtFontFaceFor(&d, FmtFontTarget::kScreen, 0, 0, nullptr), "Arial");
    // Helvetica becomes Arial by the user's table, and mode 2 then makes Arial into Arial MT.
    FmtTrueTypeMappingModeSet(2);
    EXPECT_STREQ(FmtFontFaceFor(&d, FmtFontTarget::kScreen, 0, 0, nullptr), "Arial MT") << "then the mode's rule";
}

TEST_F(FontMapTest, TheMappingModeComesFromTheConfigurationFile) {
    for (auto [text, mode] : std::vector<std::pair<const char*, int>>{{"1", 1}, {"2", 2}, {"0", 0}, {"7", 0}}) {
        WritePrivateProfileString("TTMAPPING", "TT_Map", text, kCfgIniName);
        // The mode is remembered once read; freeing the mapping makes the next question go to the
        // file again. A value that is no known mode, such as 7, counts as 0.
        FmtFontMappingFree();
        EXPECT_EQ(FmtTrueTypeMappingMode(), mode) << text;
    }
    WritePrivateProfileString("TTMAPPING", nullptr, nullptr, kCfgIniName);
}

// The face list is packed: a character set byte, a pitch and family byte, the name and its closing
// zero, then the next entry at once. Nothing marks the end but the returned length.
TEST_F(FontMapTest, TheDialogsListFacesOnceAndTheFixedSizes) {
    uint8_t buffer[400];
    int used = FmtFontFaceList(buffer, sizeof buffer);
    ASSERT_GT(used, 0);
    std::map<std::string, std::pair<int, int>> faces;
    for (int at = 0; at < used;) {
        std::string name(reinterpret_cast<const char*>(buffer + at + 2));
        // Checked before the name is stored, since the map would quietly merge a face listed
        // twice.
        EXPECT_EQ(faces.count(name), 0u) << name;
        faces[name] = {buffer[at], buffer[at + 1]};
        at += 2 + static_cast<int>(name.size()) + 1;
    }
    for (const char* f : {"Arial", "Times New Roman", "Courier New", "Symbol", "Arial MT", "Helvetica", "Times"})
        EXPECT_EQ(faces.count(f), 1u) << f;
    EXPECT_EQ(faces["Symbol"].first, SYMBOL_CHARSET);
    // The two low bits hold the pitch; the family sits in the bits above and is masked off.
    EXPECT_EQ(faces["Courier New"].second & 3, FIXED_PITCH);
    // A small buffer keeps 35 bytes free at its end.
    int small = FmtFontFaceList(buffer, 60);
    EXPECT_LE(small, 60 - 35);
    EXPECT_GT(small, 0);
    // A buffer shorter than the 35 reserved bytes takes no entry, and the answer is 0.
    EXPECT_EQ(FmtFontFaceList(buffer, 30), 0);

    int16_t sizes[16] = {};
    const std::vector<int16_t> fixed = {6, 8, 10, 12, 14, 18, 24, 32, 48, 72};
    // The sizes do not depend on the face: a name no font has gives the same ten as Arial. With
    // room for four, the list stops after 12.
    for (const char* face : {"Arial", "Arial MT", "TimesNewRomanPS", "", "Helv", "Tms Rmn", "Ukjent"}) {
        int n = FmtFontSizeList(face, sizes, 16);
        EXPECT_EQ(std::vector<int16_t>(sizes, sizes + n), fixed) << face;
    }
    EXPECT_EQ(FmtFontSizeList("Arial", sizes, 4), 4);
    EXPECT_EQ(sizes[3], 12);
}

// A face change takes an entry in the list's own layout, two bytes and then the name. The 42
// characters are cut to 30, and a name without a known family stores 0xFF, whereas Courier gets
// its own family.
TEST_F(FontMapTest, FaceAndSizeChangesComeBackWithUndo) {
    SetNumbered(2, FontDesc(11, 1, "TimesNewRomanPS"));
    const std::string longName = "Et skriftnavn som er mye lengre enn tretti";   // 42 characters
    std::vector<uint8_t> entry(2 + longName.size() + 1);
    entry[0] = 0;
    entry[1] = 0x12;
    std::memcpy(entry.data() + 2, longName.c_str(), longName.size() + 1);
    ASSERT_EQ(FmtFontFaceChange(entry.data(), 2), kErrOk);
    EXPECT_EQ(std::string(FmtFontFace(2)), longName.substr(0, 30));
    EXPECT_EQ(FmtFontFamily(2), 0xFF);
    ASSERT_EQ(FmtFontSizeChange(18, 2), kErrOk);
    EXPECT_EQ(FmtFontSize(2), 18);

    // Both the face and the size were changed in this command, so one undo must restore them
    // together with the family.
    ASSERT_EQ(UndoCommand(), kErrOk);
    // The replay leaves no sheet selected, and the font questions need one.
    FmtSheetSelect(0);
    EXPECT_STREQ(FmtFontFace(2), "TimesNewRomanPS");
    EXPECT_EQ(FmtFontSize(2), 11);
    EXPECT_EQ(FmtFontFamily(2), 1);

    UndoBeginCommand();
    FmtSheetSelect(0);
    const uint8_t courier[] = {0, 0x31, 'C', 'o', 'u', 'r', 'i', 'e', 'r', 0};
    ASSERT_EQ(FmtFontFaceChange(courier, 2), kErrOk);
    EXPECT_EQ(FmtFontFamily(2), kFmtFamilyCourier);
    // Font numbers 8 and -1 lie outside the table, so the changes are refused with an error code.
    EXPECT_EQ(FmtFontFaceChange(courier, 8), 9324);
    EXPECT_EQ(FmtFontSizeChange(10, -1), 9324);
}

// Sizes are tenths of a pixel: 417 is 41.7 and becomes a height of 42. A font is made once for its
// combination of number, style, size and target, and asking again answers the same entry, which
// the pointer comparison proves.
TEST_F(FontMapTest, EachTargetMakesAFontOnceAndMeasuresIt) {
    SetNumbered(0, FontDesc(10, 0, "Arial"));
    SetNumbered(1, FontDesc(20, 1, "Times New Roman"));
    const FontCacheEntry* a = FmtFontMake(0, 0, 417, 0, FmtFontTarget::kScreen, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(FmtFontMake(0, 0, 417, 0, FmtFontTarget::kScreen, 0), a);
    EXPECT_EQ(FmtFontCacheCount(FmtFontTarget::kScreen), 1);
    EXPECT_NE(FmtFontMake(0, 1, 417, 0, FmtFontTarget::kScreen, 0), a) << "bold is another font";
    EXPECT_NE(FmtFontMake(0, 0, 417, 0, FmtFontTarget::kPrinter, 0), a) << "each target its own";
    EXPECT_EQ(FontOf(a->font).lfHeight, -42);
    EXPECT_GT(a->ascent, 0);
    EXPECT_GT(a->widths['W'], a->widths['i']);
    EXPECT_EQ(a->zeroWidth, a->widths['0']);
    // Half a pixel is raised to 3 pixels, which the entry shows as 30 tenths.
    EXPECT_EQ(FmtFontMake(0, 0, 5, 0, FmtFontTarget::kScreen, 0)->sizeTenths, 30) << "at least 3 pixels";
    EXPECT_EQ(FmtFontMake(40, 0, 417, 0, FmtFontTarget::kScreen, 0), nullptr) << "no such font";

    // A cell attribute: font number in the high word; the size follows the
    // target's resolution.
    FmtFontTargetSet(FmtFontTarget::kPrinter, 0, 300);
    const FontCacheEntry* p = FmtFontCached(1u << 16, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->sizeTenths, 833);   // 20 points at 300 per inch
    EXPECT_STREQ(p->requested, "Times New Roman");
    FmtFontTargetSet(FmtFontTarget::kScreen, 0, 96);
    // An unknown font number here falls back to a stock font, so drawing still has something to
    // use, while FmtFontMake above answers null.
    EXPECT_TRUE(FmtFontCached(200u << 16, 0)->stock);
}

TEST_F(FontMapTest, SizesScaleToTheDeviceAndBack) {
    // Points at 300 per inch: 10 gives 41.7 and so 42, and 42 goes back as 10.08 and so 10.
    FmtPointScaleSet(true, 300);
    EXPECT_EQ(FmtScaleToDevice(72), 300);
    EXPECT_EQ(FmtScaleToDevice(10), 42);
    EXPECT_EQ(FmtScaleFromDevice(300), 72);
    EXPECT_EQ(FmtScaleFromDevice(42), 10);
    // Without the point scale the zoom percentage takes over: 10 at 150 percent is 15. The zoom is
    // shared state and is put back to 100 at the end.
    FmtPointScaleSet(false, 0);
    FmtZoomSet(150);
    EXPECT_EQ(FmtScaleToDevice(10), 15);
    EXPECT_EQ(FmtScaleFromDevice(15), 10);
    EXPECT_EQ(FmtScaleToDevice(3), 4) << "4.5 goes to 4";
    FmtZoomSet(100);
}

// The device's text on a PDF page: two cells' fonts at their own faces and
// sizes (the page's units down are points, as the print job sets them).
TEST_F(FontMapTest, TextDrawnThroughTheDeviceOnAPdfPageHasEachFontsFaceAndSize) {
    SetNumbered(0, FontDesc(10, 0, "Arial"));
    SetNumbered(1, FontDesc(20, 1, "Times New Roman"));
    std::string path = KrnWindowsDirHost() + "/skrifter.pdf";
    // A page left by an earlier run must not be read in place of this one.
    std::remove(path.c_str());
    HDC dc = GdiCreatePrinterDC("PDF", "PDF Printer", path.c_str(), nullptr, false);
    ASSERT_NE(dc, 0);
    ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
    const char* doc = "Skrifter";
    ASSERT_GT(Escape(dc, STARTDOC, static_cast<int>(std::strlen(doc)), doc, nullptr), 0);
    // The drawing device is shared by the program, so its state is pushed here and popped once the
    // page is drawn.
    ASSERT_EQ(DeviceStatePush(), kErrOk);
    GfxDeviceSelect(1, 1);
    DeviceRecord r;
    r.dc = dc;
    r.width = static_cast<int16_t>(GetDeviceCaps(dc, HORZRES));
    r.height = static_cast<int16_t>(GetDeviceCaps(dc, VERTRES));
    ASSERT_EQ(DevicePrinterSelect(r), kErrOk);
    // 1/80 inch across, 1/72 inch down.
    GfxDevice().scale(DevPt(300, 300), 80, 72);
    DevTextAttrs attrs;
    attrs.align = TA_TOP;
    attrs.font = 0;
    GfxDevice().text(DevPt(80, 72), &attrs, "Salg i Arial");
    attrs.font = 1;
    GfxDevice().text(DevPt(80, 144), &attrs, "Budsjett i Times");
    // Bold is a bit added to the font number, so font 0 in bold needs no numbered font of its own.
    attrs.font = 0 | kFontBoldBit;
    GfxDevice().text(DevPt(80, 216), &attrs, "Fet sum");
    // The printers' names of the two families are drawn in those families.
    const char* printerFaces[] = {"Arial MT", "TimesNewRomanPS", "Helvetica", "Times"};
    // Fonts 2 to 5 are 12 points high and lie 24 points apart, from 288 to 360, so the lines do
    // not overlap.
    for (int i = 0; i < 4; ++i) {
        SetNumbered(2 + i, FontDesc(12, 0xFF, printerFaces[i]));
        attrs.font = static_cast<int16_t>(2 + i);
        GfxDevice().text(DevPt(80, 288 + 24 * i), &attrs, printerFaces[i]);
    }
    ASSERT_EQ(DeviceStatePop(), kErrOk);
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    // The document is ended and the device deleted before the tools below open the file.
    DeleteDC(dc);

    std::string fonts = Shell("pdffonts '" + path + "'");
    // Embedded subsets are listed with a tag and a plus sign before the name. The space after the
    // name keeps LiberationSans from being satisfied by LiberationSans-Bold.
    EXPECT_NE(fonts.find("+LiberationSans "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("+LiberationSerif "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("+LiberationSans-Bold "), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("DejaVu"), std::string::npos) << fonts;
    int faces = 0;
    // One plus sign stands for one embedded font. Three means that the four printer names were
    // drawn with the sans and serif fonts already there and added none.
    for (size_t at = fonts.find('+'); at != std::string::npos; at = fonts.find('+', at + 1)) ++faces;
    EXPECT_EQ(faces, 3) << fonts;
    std::string text = Shell("pdftotext -layout '" + path + "' -");
    for (const char* s : {"Salg i Arial", "Budsjett i Times", "Fet sum", "Arial MT", "TimesNewRomanPS", "Helvetica"})
        EXPECT_NE(text.find(s), std::string::npos) << s;

    // The words' boxes: 10 and 20 points, one and two inches down.
    std::string boxes = Shell("pdftotext -bbox '" + path + "' -");
    // Finds the word between its tags, then goes back to the opening tag that carries its box. The
    // assertions leave only the lambda, so after a failure both results are still 0 and the checks
    // below fail as well.
    auto box = [&](const char* word, double* top, double* height) {
        size_t at = boxes.find(std::string(">") + word + "<");
        ASSERT_NE(at, std::string::npos) << word;
        size_t start = boxes.rfind("<word", at);
        double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        ASSERT_EQ(std::sscanf(boxes.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &xMin,
                              &yMin, &xMax, &yMax),
                  4);
        *top = yMin;
        *height = yMax - yMin;
    };
    double topA = 0, heightA = 0, topB = 0, heightB = 0;
    box("Salg", &topA, &heightA);
    box("Budsjett", &topB, &heightB);
    EXPECT_NEAR(topA, 72, 3);
    EXPECT_NEAR(topB, 144, 3);
    // A word's box is the height of the line and not the point size, about 1.15 times as much:
    // 11.5 for 10 points and 23 for 20.
    EXPECT_NEAR(heightA, 10 * 1.15, 1.5);
    EXPECT_NEAR(heightB, 20 * 1.15, 3);
}

// The preview draws the printer's page on the screen at its own scale: its
// text takes fonts of the preview's page, other screen text the display's.
TEST_F(FontMapTest, ThePreviewsTextIsMadeForThePageAtThePreviewsScale) {
    SetNumbered(1, FontDesc(20, 1, "Times New Roman"));
    HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 300);
    // The old bitmap is kept because a bitmap must be out of its device context before it is
    // deleted.
    HGDIOBJ old = SelectObject(dc, bitmap);
    ASSERT_EQ(DeviceStatePush(), kErrOk);
    GfxDeviceSelect(1, 1);
    DeviceRecord r;
    r.dc = dc;
    r.width = 400;
    r.height = 300;
    ASSERT_EQ(DeviceAltSelect(r), kErrOk);
    // 75 units to 72 points down, so a 20 point font is 20 * 75 / 72, or 20.8 pixels high.
    GfxDevice().scale(DevPt(75, 75), 80, 72);   // a quarter of the 300-unit page
    DevTextAttrs attrs;
    attrs.font = 1;

    GfxDevice().text(DevPt(10, 10), &attrs, "Skjerm");
    EXPECT_EQ(FmtFontCacheCount(FmtFontTarget::kPreviewPage), 0) << "no preview runs";
    PrintJobState& job = PrintJob();
    // Running and destination together make the drawing count as preview; the first text, drawn
    // without them, left the page's cache empty. Both are put back before the next assertion, so a
    // failure cannot leave a preview running for later tests.
    job.running = true;
    job.destination = kPrintToPreview;
    GfxDevice().text(DevPt(10, 10), &attrs, "Forh\xe5ndsvisning");
    GfxDevice().text(DevPt(10, 40), &attrs, "Igjen");
    job.running = false;
    job.destination = kPrintToPrinter;
    ASSERT_EQ(FmtFontCacheCount(FmtFontTarget::kPreviewPage), 1) << "made once";
    // Asks for the size the preview should have used, 208 tenths of a pixel. If the drawing had
    // made another size this would add a second entry, so the unchanged count proves the size.
    const FontCacheEntry* e = FmtFontMake(1, 0, 20 * 750 / 72, 0, FmtFontTarget::kPreviewPage, dc);
    EXPECT_EQ(FmtFontCacheCount(FmtFontTarget::kPreviewPage), 1) << "20 points at 75 per inch is the one made";
    EXPECT_EQ(FontOf(e->font).lfHeight, -21);
    ASSERT_EQ(DeviceStatePop(), kErrOk);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteDC(screen);
}

// While a sample is drawn the zoom stands for 87 per inch on this display, at 96 per inch 87 * 96
// / 72, which is 116. Begin keeps the former zoom and End restores it, so the two must come in
// pairs around the drawing.
TEST_F(FontMapTest, ASampleIsDrawnAtEightySevenPointsPerInchAndPutsTheZoomBack) {
    FmtZoomSet(100);
    HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    RECT rect{0, 0, 120, 40};
    FmtSampleDcBegin(dc, rect);
    EXPECT_TRUE(FmtSampleDrawing());
    EXPECT_EQ(FmtZoom(), 87 * ScreenDpi() / 72);
    FmtSampleDcEnd(dc);
    EXPECT_FALSE(FmtSampleDrawing());
    EXPECT_EQ(FmtZoom(), 100);
    FmtSampleDcEnd(dc);   // a second end changes nothing
    EXPECT_EQ(FmtZoom(), 100);
    DeleteDC(dc);
    DeleteDC(screen);
    // The negative numbers name stock fonts, -1 and -2 being separate entries, and -2 has already
    // been measured when it is handed out.
    EXPECT_TRUE(FmtFontStock(-1)->stock);
    EXPECT_GT(FmtFontStock(-2)->height, 0);
    EXPECT_NE(FmtFontStock(-1), FmtFontStock(-2));
}

}  // namespace
