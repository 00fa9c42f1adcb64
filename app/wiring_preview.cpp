// The wiring of the print preview: the frame's layer mode, which the
// preview enters with its title and draws in, and leaves when it ends.
#include "app/wiring_parts.h"

#include <algorithm>

#include "core/text/tmbcs.h"
#include "print/preview.h"

namespace wiring {

namespace {

// The layer window takes the place of the sheets' window while shown.
HWND PreviewEnter(const char* title) {
    FrameState* fs = FrameStateGet();
    if (fs == nullptr || fs->client == 0 || fs->frame == 0) return 0;
    // The title is the program's text; the frame's caption is in the
    // Windows set.
    char caption[80] = {};
    if (title != nullptr) TmbcsToHost(title, caption, sizeof caption);
    ShellService(5, 0, reinterpret_cast<intptr_t>(title != nullptr ? caption : nullptr));
    RECT area{};
    if (fs->mdiClient != 0) {
        GetWindowRect(fs->mdiClient, &area);
        POINT corner{area.left, area.top};
        ScreenToClient(fs->frame, &corner);
        area = RECT{corner.x, corner.y, corner.x + (area.right - area.left), corner.y + (area.bottom - area.top)};
    } else {
        GetClientRect(fs->frame, &area);
    }
    MoveWindow(fs->client, area.left, area.top, std::max<int>(1, area.right - area.left),
               std::max<int>(1, area.bottom - area.top), TRUE);
    return fs->client;
}

void PreviewLeave() { ShellService(6, 0, 0); }

}  // namespace

void WirePrintPreview() {
    PreviewFrameHooks hooks;
    hooks.enter = PreviewEnter;
    hooks.leave = PreviewLeave;
    PreviewFrameHooksSet(hooks);
}

}  // namespace wiring
