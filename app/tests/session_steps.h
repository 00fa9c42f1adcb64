// Steps the session tests share: a page of the menus waiting for the user,
// a number format picked from its list, sheets inserted, and the whole
// model of the current file written as text so that two moments of a
// session can be compared.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "commands/glue/tests/session_fixture.h"
#include "core/app/config.h"
#include "commands/macro/interp.h"
#include "commands/props/recalc.h"
#include "core/files/openfiles.h"
#include "display/paint/geometry.h"
#include "display/services/paneview.h"
#include "display/tabs/tabs.h"
#include "display/windows/sheetwin.h"
#include "frame/editline/editline.h"
#include "frame/modes/status.h"
#include "model/attrs/attrs.h"
#include "platform/kernel/module.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"

// The current file as text: cells, range names, sheets with their column
// layout, and the attribute words of the corner the sessions work in.
struct ModelText {
    std::map<std::string, std::string> cells;
    std::map<std::string, std::string> names;
    std::vector<std::string> sheets;
    std::string attrs;

    static ModelText Now() {
        ModelText m;
        FileId n = FileCurrent();
        m.cells = wstest::Cells(n);
        m.names = wstest::Names(n);
        m.sheets = wstest::Sheets(n);
        int first = 0;
        int last = -1;
        FileSheetRange(n, &first, &last);
        for (int sheet = first; sheet <= last; ++sheet) {
            for (int column = 0; column < 8; ++column) {
                for (int row = 0; row < 10; ++row) {
                    uint32_t w = CellAttrWordGet(AddrMake(column, row, sheet));
                    if (w != 0) {
                        m.attrs += std::to_string(sheet - first) + ":" + std::to_string(column) + ":" +
                                   std::to_string(row) + "=" + std::to_string(w) + " ";
                    }
                }
            }
        }
        return m;
    }
    bool operator==(const ModelText& o) const {
        return cells == o.cells && names == o.names && sheets == o.sheets && attrs == o.attrs;
    }
};

inline std::ostream& operator<<(std::ostream& out, const ModelText& m) {
    for (const auto& [at, text] : m.cells) out << at << "=" << text << " ";
    for (const auto& [name, range] : m.names) out << name << "->" << range << " ";
    for (const std::string& s : m.sheets) out << "[" << s << "] ";
    return out << m.attrs;
}

struct SessionSteps : Session {
    // The error the user is shown, "" when none: a box (which Enter then
    // closes) or the control panel's message line (which Escape clears).
    std::string TakeError() {
        if (Page() != 0) {
            std::string text = ErrorBoxText();
            Press(VK_RETURN);
            return text;
        }
        char text[256] = {};
        bool message = false;
        if (!StatusLineText(text, sizeof text, &message) || !message || EditLineErrorShown() == 0) return "";
        Press(VK_ESCAPE);
        return text;
    }
    // The session started the program as the launcher does, which left this
    // process registered as the launcher; later tests of the same process
    // (one that checks the program refuses to run without the launcher)
    // must not find it.
    void TearDown() override {
        Session::TearDown();
        KrnInitProgram("SESSIONS", 0, nullptr, nullptr, 0, nullptr, 0);
    }
    // The popup of the menu bar whose letter is given (its place on the bar
    // in position), 0 when none.
    HMENU BarPopup(char letter, int* position = nullptr) {
        HMENU bar = GetMenu(frame);
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            char text[80] = {};
            GetMenuString(bar, i, text, sizeof text, MF_BYPOSITION);
            const char* amp = std::strchr(text, '&');
            if (amp != nullptr && (amp[1] & ~0x20) == letter) {
                if (position != nullptr) *position = i;
                return GetSubMenu(bar, i);
            }
        }
        return 0;
    }
    // The rectangle of an item of an open popup menu on the screen, as the
    // menu lays its items out: one line of the menu font each, a separator
    // eight pixels.
    static RECT ItemRect(HWND popupWindow, HMENU menu, UINT id) {
        RECT pr{};
        GetWindowRect(popupWindow, &pr);
        HDC dc = CreateCompatibleDC(0);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        DeleteDC(dc);
        const int line = std::max<int>(tm.tmHeight + 2, GetSystemMetrics(SM_CYMENU) - 2);
        int y = pr.top + 1;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            UINT state = GetMenuState(menu, i, MF_BYPOSITION);
            if (state & MF_POPUP) state &= 0xFF;
            const int h = (state & MF_SEPARATOR) != 0 ? 8 : line;
            if (GetMenuItemID(menu, i) == id) return RECT{pr.left + 1, y, pr.right - 1, y + h};
            y += h;
        }
        ADD_FAILURE() << "no item " << id;
        return RECT{};
    }
    // The page or box that waits for the user, 0 when none.
    HWND Page() {
        HWND w = GetActiveWindow();
        return w != frame ? w : 0;
    }
    // Lets a macro that is still playing finish, or stop at the page or box
    // it shows: a box that waits is left for the test to read and answer.
    void Settle() {
        for (int i = 0; i < 50 && g_macroState.running != 0 && Page() == 0; ++i) main.RunUntilIdle();
    }
    // The program ended by closing its frame (no key is left down for the
    // next start) and started again as a user starts it, with a command
    // line; the settings file stays as the first run left it.
    void StartAgain(const std::string& commandLine = "") {
        Close();
        ASSERT_TRUE(main.Ended());
        // A driver runs one program; the second start gets a fresh one.
        std::destroy_at(&main);
        std::construct_at(&main);
        HINSTANCE instance = PreloaderInitProgram(0, nullptr);
        ASSERT_NE(instance, 0);
        AppStartupReset();
        AppStartFaultsClear();
        AppSetExitHook([](int) {});
        MainLoopSetWait(ProgramDriver::WaitHook);
        UserClearMessageBoxes();
        AppInstallFrameOps();
        ASSERT_TRUE(main.Start([instance, commandLine] {
            return WINMAIN(instance, 0, commandLine.c_str(), SW_SHOWNORMAL);
        }));
        ASSERT_TRUE(main.Running());
        frame = AppFrameWindow();
        ASSERT_NE(frame, 0);
        main.RunUntilIdle();
    }
    // The value part of a formula cell as the fixtures spell it ("F...=v"),
    // or the cell's whole text when it holds no formula.
    static std::string Value(const char* cell) {
        std::string s = At(cell);
        size_t eq = s.rfind('=');
        return s.empty() || s[0] != 'F' || eq == std::string::npos ? s : s.substr(eq + 1);
    }
    // A cell's number, from a number cell or a formula's value.
    static long double Number(const std::string& cell) {
        std::string v = Value(cell.c_str());
        if (!v.empty() && v[0] == 'N') v.erase(0, 1);
        char* end = nullptr;
        long double d = std::strtold(v.c_str(), &end);
        EXPECT_TRUE(end != v.c_str() && *end == 0) << cell << " holds " << At(cell.c_str());
        return d;
    }
    // Stil > Numerisk format: a family of the list by its place, the
    // currency's country when one is given (not below 0), the decimals
    // when given, and the range.
    void NumberFormat(int family, int country, const char* decimals, const std::string& range) {
        Pick('S', 'N');
        ASSERT_NE(Page(), 0);
        Press(VK_HOME);
        Press(VK_DOWN, family);
        if (country >= 0) {
            Alt('V');
            Press(VK_HOME);
            Press(VK_DOWN, country);
        }
        if (decimals != nullptr) {
            Alt('D');
            Press(VK_BACK);
            Type(decimals);
        }
        Alt('O');
        Type(range);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    // The pixels of the cells from A1 to a last column and row as the
    // first pane shows them.
    std::vector<uint32_t> BlockPixels(int lastColumn, int lastRow) {
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(WindowCurrent(), 0, &g));
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        RECT first{}, last{};
        EXPECT_TRUE(PaneCellRect(l, 0, 0, &first));
        EXPECT_TRUE(PaneCellRect(l, lastColumn, lastRow, &last));
        POINT a{first.left, first.top}, b{last.right, last.bottom};
        HWND area = WindowCurrent()->children->area;
        ClientToScreen(area, &a);
        ClientToScreen(area, &b);
        UserFlushScreen();
        std::vector<uint32_t> out;
        for (int y = a.y; y < b.y; ++y) {
            for (int x = a.x; x < b.x; ++x) out.push_back(main.Pixel(x, y));
        }
        return out;
    }
    // Two pixels inside a cell's left grid line, half way down, on the
    // screen, in the active pane of a window.
    static POINT LeftEdge(SheetWindowRecord* w, const char* cell) {
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(w, ViewWindowActivePane(w->window), &g));
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        CellAddr a = testsupport::CellAt(cell);
        RECT r{};
        EXPECT_TRUE(PaneCellRect(l, AddrColumn(a), AddrRow(a), &r)) << cell;
        POINT p{r.left + 2, (r.top + r.bottom) / 2};
        ClientToScreen(w->children->area, &p);
        return p;
    }
    // Fil > Ny: a new file in a window of its own.
    void NewFile() {
        FileMenuPick('N');
        ASSERT_NE(Dialog(), 0);
        Press(VK_RETURN);
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
    // A number setting of the configuration, as the settings file would
    // set it.
    static void SetConfig(const char* key, int value) {
        int row = CfgRowFind(key);
        ASSERT_GE(row, 0) << key;
        CfgValues.ints[row] = value;
    }
    // A double click on a sheet's tab, the typed name, Enter.
    void TypeTabName(int sheet, const std::string& name) {
        TabStrip* strip = &WindowCurrent()->children->strips[0];
        int x = 0;
        TabEntry* tab = TabEntryFind(strip, sheet, &x);
        ASSERT_NE(tab, nullptr);
        POINT at{(tab->rect.left + tab->rect.right) / 2, (tab->rect.top + tab->rect.bottom) / 2};
        ClientToScreen(strip->window, &at);
        main.Click(at.x, at.y);
        main.Click(at.x, at.y);
        Type(name);
        Press(VK_RETURN);
    }
    // The mouse moved to a point of the screen, and its left button pressed
    // or let go there.
    void Move(POINT p) {
        HeadlessPostMouseMove(p.x, p.y);
        main.RunUntilIdle();
    }
    void Button(POINT p, bool down) {
        HeadlessPostMouseButton(0, down, p.x, p.y);
        main.RunUntilIdle();
    }
    // Rediger > Sett inn or Slett (by its id): the kind by its letter (Rad,
    // Kolonne, Ark), a typed range, and for sheets Etter when after; what
    // the page answers is left up.
    void StructureTried(UINT item, char kind, const std::string& range, bool after = false) {
        PickById('R', item);
        ASSERT_NE(Page(), 0);
        Choose(kind);
        Alt('O');
        Type(range);
        if (after) Choose('E');
        Press(VK_RETURN);
    }
    // The same, and nothing may be left up.
    void Structure(UINT item, char kind, const std::string& range, bool after = false) {
        ASSERT_NO_FATAL_FAILURE(StructureTried(item, kind, range, after));
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    // The place of a format in the Numerisk format page's list, found by
    // words of its name; the page is left with Escape.
    int FormatItem(const std::string& word) {
        Pick('S', 'N');
        HWND page = Page();
        EXPECT_NE(page, 0);
        if (page == 0) return -1;
        HWND list = GetDlgItem(page, 101);
        int at = -1;
        std::string all;
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char item[80] = {};
            SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
            all += std::string(item) + "|";
            if (at < 0 && std::string(item).find(word) != std::string::npos) at = i;
        }
        Press(VK_ESCAPE);
        EXPECT_GE(at, 0) << word << " in " << all;
        return at;
    }
    // Stil > Skrift og attributter over the selection: a face, a size, and
    // bold and italic when asked; the filled page is taken as a picture
    // when a name is given.
    void Font(const char* face, const char* size, bool bold, bool italic, const char* shot = nullptr) {
        Pick('S', 'S');
        HWND page = Page();
        ASSERT_NE(page, 0);
        ASSERT_EQ(Text(page), "Skrift og attributter");
        SetFocus(GetDlgItem(page, 101));
        SetDlgItemText(page, 101, "");
        Type(face);
        Alt('T');
        SetDlgItemText(page, 103, "");
        Type(size);
        if (bold) Choose('F');
        if (italic) Choose('K');
        if (shot != nullptr) Shot(shot);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    // Stil > Skjul over a typed range: columns, or sheets.
    void Hide(const std::string& range, bool sheets) {
        PickById('S', 598);
        ASSERT_NE(Page(), 0);
        Alt('O');
        Type(range);
        if (sheets) Choose('A');
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    // The frame's pixels as they stand.
    std::vector<uint32_t> FramePixels() {
        UserFlushScreen();
        RECT r{};
        GetWindowRect(frame, &r);
        std::vector<uint32_t> out;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) out.push_back(main.Pixel(x, y));
        }
        return out;
    }
    // How many pixels of the frame a repaint of every window changes: none
    // when what the screen shows is what the program would draw afresh.
    int StalePixels() {
        const std::vector<uint32_t> shown = FramePixels();
        InvalidateRect(frame, nullptr, TRUE);
        EnumChildWindows(
            frame,
            [](HWND w, LPARAM) -> BOOL {
                InvalidateRect(w, nullptr, TRUE);
                return TRUE;
            },
            0);
        main.RunUntilIdle();
        const std::vector<uint32_t> fresh = FramePixels();
        int n = 0;
        for (size_t i = 0; i < shown.size(); ++i) n += shown[i] != fresh[i];
        return n;
    }
    // A radio or check button of a page by its letter, which chooses it.
    void Choose(char letter) { Alt(letter); }
    // A control of the page that waits, clicked in its middle.
    void ClickControl(int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(Page(), id), &r);
        main.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // A popup of the menu bar, a popup inside it, then its item, each by
    // its underlined letter.
    void PickNested(char popup, char inner, char item) {
        main.KeyDown(VK_MENU);
        main.KeyUp(VK_MENU);
        for (char c : {popup, inner, item}) {
            main.PressKey(static_cast<uint16_t>(c), static_cast<uint8_t>(c - 'A' + 'a'));
        }
    }
    // Fil > Lagre som under a name, Fil > Lukk, and Fil > Åpne the file
    // back by its typed name; no box on the way.
    void SaveCloseAndOpen(const std::string& name) {
        SaveAs(name);
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        FileMenuPick('K');
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        ASSERT_EQ(At("A1"), "") << "the window shows an empty file once it is closed";
        OpenTyped(name + ".cw4");
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
    static int SheetCount() {
        int first = 0;
        int last = -1;
        FileSheetRange(FileCurrent(), &first, &last);
        return last - first + 1;
    }
    // Stil > Kolonnebredde for the column of a typed cell.
    void ColumnWidth(int width, const std::string& cell) {
        Pick('S', 'K');
        ASSERT_NE(Page(), 0);
        Type(std::to_string(width));
        Press(VK_TAB);
        Type(cell);
        Press(VK_RETURN);
        EXPECT_EQ(Page(), 0);
    }
    // Område > Navn: a name for a typed range.
    void NameRange(const std::string& name, const std::string& range) {
        Pick('O', 'N');
        ASSERT_NE(Page(), 0);
        Type(name);
        Press(VK_TAB);
        Type(range);
        Press(VK_RETURN);
        EXPECT_EQ(Page(), 0);
    }
    // The middle of a cell of the current window's first pane, on the screen.
    static POINT CellMiddle(const char* cell) {
        const RECT r = CellOnScreen(cell);
        EXPECT_LT(r.left, r.right) << cell << " is not on the screen";
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A cell's rectangle in the current window's first pane, on the screen;
    // empty when the pane does not show it.
    static RECT CellOnScreen(const char* cell) {
        PaneGeometry g;
        RECT r{};
        if (!PaneGeometryFor(WindowCurrent(), 0, &g)) return r;
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        CellAddr a = testsupport::CellAt(cell);
        if (!PaneCellRect(l, AddrColumn(a), AddrRow(a), &r)) return RECT{};
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        HWND area = WindowCurrent()->children->area;
        ClientToScreen(area, &tl);
        ClientToScreen(area, &br);
        return RECT{tl.x, tl.y, br.x, br.y};
    }
    // A cell's address text from its column and row, counted from 0.
    static std::string CellName(uint32_t column, uint32_t row) {
        std::string s;
        if (column >= 26) s += static_cast<char>('A' + column / 26 - 1);
        s += static_cast<char>('A' + column % 26);
        return s + std::to_string(row + 1);
    }
    // Område > Fyll ut over a range from a start by a step, up to a stop
    // when one is given.
    void Fill(const std::string& range, const std::string& start, const std::string& step,
              const std::string& stop = "") {
        Pick('O', 'F');
        ASSERT_NE(Page(), 0);
        Alt('O');
        Type(range);
        // The step first: its unit decides how the start and stop read.
        Alt('T');
        Type(step);
        Alt('S');
        Type(start);
        if (!stop.empty()) {
            Alt('P');
            Type(stop);
        }
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    // Rows of numbers as typed ("%g"), row i holding element i of each column.
    static std::vector<std::vector<std::string>> NumberRows(const std::vector<const double*>& columns, int count) {
        std::vector<std::vector<std::string>> rows(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            for (const double* column : columns) {
                char text[32];
                std::snprintf(text, sizeof text, "%g", column[i]);
                rows[static_cast<size_t>(i)].push_back(text);
            }
        }
        return rows;
    }
    // Types rows into the sheet from a corner on, each cell reached with F5
    // and its address; an empty text leaves its cell alone.
    void TypeRows(const std::vector<std::vector<std::string>>& rows, const char* from = "A1") {
        CellAddr a = testsupport::CellAt(from);
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t c = 0; c < rows[r].size(); ++c) {
                if (rows[r][c].empty()) continue;
                GoTo(CellName(AddrColumn(a) + static_cast<uint32_t>(c), AddrRow(a) + static_cast<uint32_t>(r)));
                Entry(rows[r][c]);
            }
        }
    }
    // A click of the left button into a cell.
    void ClickCell(const char* cell) {
        POINT p = CellMiddle(cell);
        main.Click(p.x, p.y);
    }
    // Rediger > Sett inn: sheets chosen by their letter, a count, put after
    // the pointer's sheet.
    void InsertSheetsAfter(int count) {
        Pick('R', 'S');
        HWND page = Page();
        ASSERT_NE(page, 0);
        ASSERT_EQ(Text(page), "Sett inn");
        Choose('A');
        EXPECT_EQ(SendDlgItemMessage(page, 112, BM_GETCHECK, 0, 0), 1) << "Ark";
        Alt('N');
        Type(std::to_string(count));
        Choose('E');
        EXPECT_EQ(SendDlgItemMessage(page, 113, BM_GETCHECK, 0, 0), 1) << "Etter";
        Press(VK_RETURN);
        EXPECT_EQ(Page(), 0);
    }
};

// The recalculation settings outlive a session in this process: a session
// that changes them starts and ends with automatic recalculation in natural
// order, one pass.
template <class Steps>
struct FreshRecalc : Steps {
    void SetUp() override {
        Steps::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        ASSERT_EQ(RecalcSettingsApply(false, 0, "1"), 0);
    }
    void TearDown() override {
        if (this->main.Running()) RecalcSettingsApply(false, 0, "1");
        Steps::TearDown();
    }
};

// The controls of the Omberegning page.
namespace recalcpage {
constexpr int kByColumns = 102;
constexpr int kByRows = 103;
constexpr int kNatural = 104;
constexpr int kAutomatic = 106;
constexpr int kManual = 107;
constexpr int kIterations = 109;
}  // namespace recalcpage
