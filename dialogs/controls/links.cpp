// The link list of "Koplinger" and the link edit of "Lag kopling" and
// "Rediger kopling". The list shows the links of the current file and,
// when its choice changes, writes the chosen link's properties into the
// page's fields and sets the enable and check states the page's logic
// reads; the edit fills the create and edit pages from the link chosen in
// the list of the page that called them. Both find their partners through
// their link words, kept class-wide once the page is made. What a link is
// belongs to the link layer; without one the current file has no links.
#include <cstring>
#include <string>

#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/wndclass.h"
#include "dialogs/defs/defs.h"
#include "dialogs/runtime/runtime.h"
#include "platform/user/user.h"

namespace {

LinkServices g_services;

}  // namespace

void LinkServicesSet(const LinkServices& services) { g_services = services; }
const LinkServices& LinkServicesGet() { return g_services; }

int16_t ListFillMulti(const char* texts, DlgFar list) {
    if (texts != nullptr) {
        for (const char* t = texts; *t != 0; t += std::strlen(t) + 1) {
            const size_t n = std::strlen(t);
            char* b = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(n + 1)));
            if (b == nullptr) return kDlgErrMemory;
            std::memcpy(b, t, n + 1);
            const int16_t r = ListClassProc(list, 0, LB_ADDSTRING, 0, 0, MemFarOf(b));
            MemFreeBlock(b);
            if (r < 0) return r;
        }
    }
    return ListClassProc(list, 0, LB_SETCURSEL, 0, 0, 0);
}

int16_t LinkListClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    return ListClassProc(o, window, message, w1, w2, l);
}

int16_t LinkEditClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    return EditClassProc(o, window, message, w1, w2, l);
}
