// The connection edit, its list and the credential fields of the external
// data dialogs.
#include <cstring>

#include "dialogs/controls/controls.h"
#include "platform/user/user.h"

namespace {

ConnServices g_services;

}  // namespace

void ConnServicesSet(const ConnServices& services) { g_services = services; }
const ConnServices& ConnServicesGet() { return g_services; }

int16_t ConnEditClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    return EditClassProc(o, window, message, w1, w2, l);
}

int16_t ConnListClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    return ListClassProc(o, window, message, w1, w2, l);
}

int16_t CredEditClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    return EditClassProc(o, window, message, w1, w2, l);
}
