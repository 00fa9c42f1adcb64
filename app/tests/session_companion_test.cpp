// A user dresses a two-sheet budget (a bold heading, an outline, the grid
// off, zoomed in, a header for its pages), saves it in the container form
// and in the current family, and a one-sheet note in the older family; each
// file opened again shows the same cells, the same presentation and, from
// the container, the same view. The presentation travels in the companion
// each family keeps: inside the container, beside the file as ".FC3", or as
// ".FMT" beside the older file.
#include "app/tests/session_steps.h"

#include <filesystem>

#include "display/layer/layerlink.h"
#include "display/views/windowview.h"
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
}

}  // namespace
