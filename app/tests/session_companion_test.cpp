// A user dresses a two-sheet budget (a bold heading, an outline, the grid
// off, zoomed in, a header for its pages), saves it in the container form
// and in the current family, and a one-sheet note in the older family; each
// file opened again shows the same cells, the same presentation and, from
// the container, the same view. The presentation travels in the companion
// each family keeps: inside the container, beside the file as ".FC3", or as
// ".FMT" beside the older file. A workbook whose cells take named styles
// on both sheets comes back from the current family with every cell's
// style and every named style as it was.
#include "app/tests/session_steps.h"

#include <array>
#include <filesystem>

#include "display/layer/layerlink.h"
#include "display/views/windowview.h"
#include "files/companion/tests/companion_records.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"

namespace {

// What the format layer of the current file keeps, as text.
std::string LayerText() {
    const FmtLayerRecord* layer = FmtLayerOfFile(FileCurrent());
    if (layer == nullptr) return "no layer";
    std::string s = std::string("header '") + layer->header + "' footer '" + layer->footer + "' page";
    for (uint8_t b : layer->page.bytes) s += " " + std::to_string(b);
    s += " ranges " + std::to_string(FmtPrintRangeCount(layer));
    for (int j = 0; j < 8; ++j) {
        const FmtFontDesc* d = FmtFontEntryOf(const_cast<FmtLayerRecord*>(layer), j);
        if (d == nullptr) continue;
        s += " font " + std::to_string(d->size) + "/" + std::to_string(d->lineSize) + " " + d->face;
    }
    for (const AttrWord w : layer->styleWords) s += " style " + std::to_string(w != 0);
    return s;
}

std::string StyleBytes(const uint8_t rec[14]) {
    std::string s;
    for (int i = 0; i < 14; ++i) s += " " + std::to_string(rec[i]);
    return s;
}

// The style every cell of the current file's corner shows, sheet by sheet,
// and the file's named styles: each one's name, description and the style
// it stands for.
std::string StylesText() {
    const FileId n = FileCurrent();
    int first = 0;
    int last = -1;
    FileSheetRange(n, &first, &last);
    const FmtLayerRecord* layer = FmtLayerOfFile(n);
    if (layer == nullptr) return "no layer";
    std::string s;
    for (int sheet = first; sheet <= last; ++sheet) {
        for (int row = 0; row < 10; ++row) {
            for (int column = 0; column < 8; ++column) {
                // A cell of a named style shows the style the name stands for.
                const int index = AttrStyleIndex(CellAttrWordGet(AddrMake(column, row, sheet)));
                uint8_t rec[14] = {};
                std::string named;
                if (index >= 1 && index <= kFmtStyleCount) {
                    AttrWordStyleGet(first, layer->styleWords[index - 1], rec);
                    named = " named " + std::to_string(index);
                } else {
                    CellStyleGet(sheet, row, column, rec);
                }
                const std::string bytes = StyleBytes(rec);
                if (!named.empty() || bytes != StyleBytes(std::array<uint8_t, 14>{}.data())) {
                    s += std::to_string(sheet - first) + ":" + std::to_string(column) + ":" + std::to_string(row) + named +
                         bytes + "\n";
                }
            }
        }
    }
    for (int i = 0; i < kFmtStyleCount; ++i) {
        if (layer->styleNames[i][0] == 0 && layer->styleWords[i] == 0) continue;
        uint8_t rec[14] = {};
        AttrWordStyleGet(first, layer->styleWords[i], rec);
        s += std::string("style '") + layer->styleNames[i] + "' '" + layer->styleDescriptions[i] + "'" + StyleBytes(rec) + "\n";
    }
    return s;
}

std::string ViewText() {
    const WindowView* v = WindowViewCurrent();
    if (v == nullptr) return "no view";
    return "zoom " + std::to_string(v->zoom) + " grid " + std::to_string(v->viewBits & kViewGrid) + " bits " +
           std::to_string(v->viewBits);
}

struct CompanionSession : SessionSteps {
    void Select(const char* from, const char* to) {
        POINT a = CellMiddle(from);
        POINT b = CellMiddle(to);
        HeadlessPostMouseMove(a.x, a.y);
        HeadlessPostMouseButton(0, true, a.x, a.y);
        main.RunUntilIdle();
        Move(b);
        Button(b, false);
    }
    // Vis > Angi skjermpreferanser with the grid box set as asked.
    void Grid(bool on) {
        PickById('V', 584);
        HWND page = Page();
        ASSERT_NE(page, 0);
        if ((SendDlgItemMessage(page, 110, BM_GETCHECK, 0, 0) == 1) != on) Choose('R');
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    // Stil > Navngitt stil: a style of the cell pointer's cell defined
    // under a name and a description.
    void DefineStyle(const char* name, const char* description) {
        PickById('S', 594);
        ASSERT_NE(Page(), 0);
        Type(name);
        Alt('B');
        Type(description);
        Alt('D');
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    // The same page: the style at a place of its list put on a typed range.
    void ApplyStyle(int place, const std::string& range) {
        PickById('S', 594);
        ASSERT_NE(Page(), 0);
        Alt('S');
        Press(VK_HOME);
        Press(VK_DOWN, place);
        Alt('O');
        Type(range);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    // Fil > Lagre som, Fil > Lukk, and Fil > Åpne by the name as typed.
    void SaveCloseOpen(const std::string& saved, const std::string& opened) {
        SaveAs(saved);
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        FileMenuPick('K');
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        ASSERT_EQ(At("A1"), "");
        OpenTyped(opened);
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
};

TEST_F(CompanionSession, ADressedBudgetComesBackDressedFromEveryFamily) {
    Entry("Region", VK_RIGHT);
    Entry("Salg");
    GoTo("A2");
    Entry("Nord", VK_RIGHT);
    Entry("1200");
    InsertSheetsAfter(1);
    ASSERT_EQ(SheetCount(), 2);
    Ctrl(VK_PRIOR);
    Entry("ark B", VK_DOWN);
    Entry("5");
    Ctrl(VK_NEXT);
    Ctrl(VK_HOME);
    ASSERT_EQ(At("A1"), "L'Region");

    // The heading bold and larger, the table outlined.
    Select("A1", "B1");
    Font("Arial", "14", true, false);
    Select("A1", "B2");
    PickById('S', 587);
    ASSERT_NE(Page(), 0);
    Choose('M');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    // The grid off and the sheet zoomed in.
    Grid(false);
    PickById('V', 577);
    // The header the pages print (its page set-up lives with printing).
    std::strcpy(FmtLayerOfFile(FileCurrent())->header, "Side #");
    Press(VK_HOME);

    const ModelText model = ModelText::Now();
    const std::string layer = LayerText();
    const std::string view = ViewText();
    ASSERT_NE(model.attrs, "");
    ASSERT_NE(view.find("grid 0"), std::string::npos) << view;

    SaveAs("budsjett");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    // A window opened afresh would show the grid and the zoom of the
    // settings: what the file shows again comes from the file.
    Grid(true);
    ASSERT_NE(ViewText(), view);
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("budsjett.cw4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_FALSE(std::filesystem::exists(root / "BUDSJETT.FC3")) << Listing();
    EXPECT_EQ(ModelText::Now(), model);
    EXPECT_EQ(LayerText(), layer);
    EXPECT_EQ(ViewText(), view);
    Shot("companion_budget_reopened.png");

    SaveCloseOpen("budsjett.cw3", "budsjett.cw3");
    EXPECT_TRUE(std::filesystem::exists(root / "BUDSJETT.FC3")) << Listing();
    EXPECT_EQ(ModelText::Now(), model);
    EXPECT_EQ(LayerText(), layer);
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    // A note of one sheet in the older family.
    Entry("Notat");
    std::strcpy(FmtLayerOfFile(FileCurrent())->header, "Side #");
    const std::map<std::string, std::string> cells = wstest::Cells(FileCurrent());
    const std::string noteLayer = LayerText();
    SaveCloseOpen("notat.cw1", "notat.cw1");
    EXPECT_TRUE(std::filesystem::exists(root / "NOTAT.FMT")) << Listing();
    EXPECT_EQ(wstest::Cells(FileCurrent()), cells);
    EXPECT_EQ(LayerText(), noteLayer);
    Shot("companion_note_reopened.png");
    for (const char* companion : {"BUDSJETT.FC3", "NOTAT.FMT"})
        EXPECT_EQ(companiontest::CompanionReaderVerdict((root / companion).string()), "") << companion;
}

TEST_F(CompanionSession, AStyledWorkbookOfTheCurrentFamilyReopensUnchanged) {
    Entry("Region", VK_RIGHT);
    Entry("Salg");
    GoTo("A2");
    Entry("Nord", VK_RIGHT);
    Entry("1200");
    InsertSheetsAfter(1);
    ASSERT_EQ(SheetCount(), 2);
    Ctrl(VK_PRIOR);
    Entry("Kostnad", VK_RIGHT);
    Entry("Sum");
    GoTo("B:A2");
    Entry("Husleie", VK_RIGHT);
    Entry("800");
    Ctrl(VK_NEXT);
    Ctrl(VK_HOME);
    ASSERT_EQ(At("A1"), "L'Region");

    // The heading bold and larger, made the style "overskr"; the figures
    // outlined, made the style "ramme".
    Select("A1", "B1");
    Font("Arial", "14", true, false);
    GoTo("A1");
    DefineStyle("overskr", "overskrift");
    Select("A2", "B2");
    PickById('S', 587);
    ASSERT_NE(Page(), 0);
    Choose('M');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    GoTo("A2");
    DefineStyle("ramme", "tall med ramme");
    // A fill of its own under them, of a colour the classic codes lack.
    GoTo("A3");
    Entry("Sum");
    PickById('S', 589);
    ASSERT_NE(Page(), 0);
    Type("45");
    Alt('M');
    Type("3");
    Alt('O');
    Type("A3..B3");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    // The second sheet takes both by name.
    ApplyStyle(0, "B:A1..B:B1");
    ApplyStyle(1, "B:A2..B:B2");
    Press(VK_HOME);

    const ModelText model = ModelText::Now();
    const std::string styles = StylesText();
    ASSERT_NE(styles.find("style '1:overskr' 'overskrift'"), std::string::npos) << styles;
    ASSERT_NE(styles.find("style '2:ramme'"), std::string::npos) << styles;
    ASSERT_NE(styles.find("1:0:0 named 1"), std::string::npos) << "the second sheet is styled: " << styles;
    ASSERT_NE(styles.find("0:1:2 0 0 0 45 13"), std::string::npos) << "the fill: " << styles;

    // A cell that names a style looks as the style does: its font is the
    // heading's, not the sheet's default.
    auto headingFont = [] {
        uint8_t rec[kStyleRecordSize] = {};
        CellStyleGet(1, 0, 0, rec);
        return StyleFontId(rec);
    };
    EXPECT_NE(headingFont(), 0);
    SaveCloseOpen("stiler.cw3", "stiler.cw3");
    EXPECT_NE(headingFont(), 0);
    ASSERT_TRUE(std::filesystem::exists(root / "STILER.FC3")) << Listing();
    EXPECT_EQ(ModelText::Now(), model);
    EXPECT_EQ(StylesText(), styles);
    GoTo("B:A1");
    Shot("companion_styles_reopened.png");
    EXPECT_EQ(companiontest::CompanionReaderVerdict((root / "STILER.FC3").string()), "");
}

}  // namespace
