// Files dropped on the desktop: the window under the point that accepts
// files gets WM_DROPFILES with a drop handle that answers the names as DOS
// paths and the point, until it is finished.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/kernel/system.h"

namespace {

using DropTest = UserTest;

// The drop handle the last WM_DROPFILES brought to hwnd, 0 when none came.
HDROP DroppedOn(HWND hwnd) {
    UserRunUntilIdle();
    const Seen* s = Last(WM_DROPFILES);
    return s != nullptr && s->hwnd == hwnd ? static_cast<HDROP>(s->wParam) : 0;
}

std::string Name(HDROP drop, UINT index, UINT size = 260) {
    std::string buffer(size, 'x');
    UINT n = DragQueryFile(drop, index, buffer.data(), size);
    if (size == 0) {
        return buffer;
    }
    EXPECT_EQ(n, std::strlen(buffer.c_str()));
    return buffer.c_str();
}

TEST_F(DropTest, TheWindowThatAcceptsFilesGetsTheDropsNamesAndPoint) {
    BindAside();  // the window tested keeps its own frame and caption
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "calcora_drop_test";
    std::filesystem::create_directories(dir);
    const std::filesystem::path first = dir / "første fil.cw4";
    const std::filesystem::path second = dir / "B.CW4";
    std::ofstream(first) << "1";
    std::ofstream(second) << "2";
    std::string firstDos;
    std::string secondDos;
    ASSERT_TRUE(KrnHostToDos(first.c_str(), &firstDos));
    ASSERT_TRUE(KrnHostToDos(second.c_str(), &secondDos));

    HWND top = Top("Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200);
    HWND child = Child(top, 7, 10, 10, 100, 80);
    DragAcceptFiles(top, TRUE);
    RECT client{};
    GetClientRect(top, &client);
    POINT origin{0, 0};
    ClientToScreen(top, &origin);

    // Over the child: the parent that accepts files takes the drop.
    Log().clear();
    HeadlessPostDrop({first.string(), second.string()}, origin.x + 20, origin.y + 30);
    HDROP drop = DroppedOn(top);
    ASSERT_NE(drop, 0);
    EXPECT_EQ(Count(WM_DROPFILES, child), 0);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 2);
    EXPECT_EQ(Name(drop, 0), firstDos);
    EXPECT_EQ(Name(drop, 1), secondDos);
    EXPECT_EQ(DragQueryFile(drop, 1, nullptr, 0), secondDos.size());
    // A buffer too small takes what fits with its NUL.
    EXPECT_EQ(Name(drop, 1, 4), secondDos.substr(0, 3));
    EXPECT_EQ(Name(drop, 1, 0), std::string(0, 'x'));
    EXPECT_EQ(DragQueryFile(drop, 2, nullptr, 0), 0);
    POINT pt{};
    EXPECT_TRUE(DragQueryPoint(drop, &pt));
    EXPECT_EQ(pt.x, 20);
    EXPECT_EQ(pt.y, 30);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 0);
    EXPECT_FALSE(DragQueryPoint(drop, &pt));

    // On the caption: delivered, the point outside the client area.
    Log().clear();
    HeadlessPostDrop({second.string()}, origin.x + 20, origin.y - 5);
    drop = DroppedOn(top);
    ASSERT_NE(drop, 0);
    EXPECT_FALSE(DragQueryPoint(drop, &pt));
    EXPECT_LT(pt.y, 0);
    DragFinish(drop);

    struct Refused {
        const char* what;
        void (*before)(HWND top);
        void (*after)(HWND top);
    };
    const Refused refused[] = {
        {"a window that takes no files", [](HWND w) { DragAcceptFiles(w, FALSE); },
         [](HWND w) { DragAcceptFiles(w, TRUE); }},
        {"a window a dialog has disabled", [](HWND w) { EnableWindow(w, FALSE); },
         [](HWND w) { EnableWindow(w, TRUE); }},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        r.before(top);
        Log().clear();
        HeadlessPostDrop({second.string()}, origin.x + 20, origin.y + 30);
        UserRunUntilIdle();
        EXPECT_EQ(Count(WM_DROPFILES), 0);
        r.after(top);
    }
    // Beside every window the drop falls on nothing.
    Log().clear();
    HeadlessPostDrop({second.string()}, origin.x + client.right + 50, origin.y + 30);
    UserRunUntilIdle();
    EXPECT_EQ(Count(WM_DROPFILES), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
