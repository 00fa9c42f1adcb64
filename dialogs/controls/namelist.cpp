// The name list: the list box of the pages that offer names for choice.
#include "dialogs/controls/controls.h"

int16_t NameListClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    return ListClassProc(o, window, message, w1, w2, l);
}
