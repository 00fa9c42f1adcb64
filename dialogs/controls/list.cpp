// The list box control: the items live in an item buffer of the list's
// model, the platform list box only shows them. Dialog code fills and asks a
// list with the list-box messages before its window exists; binding and
// refreshing copy the model into the window.
#include <cstring>

#include "core/app/errors.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/wndclass.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/logic/logic.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "frame/keys/keycodes.h"
#include "platform/user/user.h"

namespace {

// Notice a list sends itself after a double click on an item, and the
// page's run flag that lets it act once until the page next waits.
constexpr uint16_t kNoticeDoubleClick = 2;
constexpr uint8_t kRunDoubleClicked = 0x10;

// Also the size of the buffer a caller must supply for LB_GETTEXT, 2041 and 2095 on a list of
// texts, since those copy up to this many bytes.
constexpr uint16_t kWorkSize = 514;
// Declared ahead because g_class takes its address while the body uses g_class.
LRESULT ListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
CtlWindowClass g_class{"Gimlistbox", "listbox", 4, ListWndProc};

HWND ItemOf(DlgFar o) { return static_cast<HWND>(DlgRd16(o, kObjWindow)); }
// While this page flag is on, filling a list does not set kStateBit1, and messages the model does
// not know are not passed to the window.
bool SettingUp(DlgFar o) {
    DlgFar page = DlgPageOf(o);
    return page != 0 && (DlgRd8(page, kPageRunFlags) & 0x01) != 0;
}
bool Multiple(const DlgListRecord* r) { return (r->mode & 0x4) != 0; }
// The list whose current item a mouse button going down changed, until the
// button comes up.
DlgFar g_picked = 0;

// Notes a change of the items. kStateCreated marks the window as out of date, so the next
// kDlgMsgRefresh fills it again; kStateBit1 is left alone while the page is being set up.
void Changed(DlgFar o, DlgListRecord* r, uint16_t update) {
    r->update |= update;
    DlgStateSet(o, kStateCreated);
    if (!SettingUp(o)) {
        DlgStateSet(o, kStateBit1);
    }
}


bool DropDown(DlgFar o) { return (DlgRd32(o, kObjBehaviour) & 0x8) != 0; }

// The edit a choice is written into: the object at link word 1.
DlgFar LinkedEdit(DlgFar o) {
    // The link word counts only with flag word bit 0x2 or 0x4 set; a zero offset means there is no
    // partner.
    uint16_t at = (DlgRd32(o, kObjFlagWord) & 0x6) != 0 ? CtlLinkWord(o, 1) : 0;
    return at == 0 ? 0 : DlgAt(o, at);
}

// Choosing an item writes its text (after the first "-" with flag word
// bit 0x8) into the linked edit.
void UpdateLinkedEdit(DlgFar o, DlgListRecord* r) {
    DlgFar edit = LinkedEdit(o);
    // Needs a partner, a choice and a list that holds texts (mode bit 0x1).
    if (edit == 0 || r->current < 0 || (r->mode & 0x1) == 0) {
        return;
    }
    const char* t = DlgItemsText(r->items, static_cast<uint16_t>(r->current));
    if (t == nullptr) {
        return;
    }
    if ((DlgRd32(o, kObjFlagWord) & 0x8) != 0) {
        // Only the first dash counts: "12-Oslo-Nord" gives "Oslo-Nord". A text without a dash is
        // written whole.
        if (const char* dash = std::strchr(t, '-')) {
            t = dash + 1;
        }
    }
    // With flag 0x10 the text goes over unconverted; otherwise it is turned into the host
    // character set.
    if ((r->flags & 0x10) != 0) {
        std::strncpy(r->work, t, kWorkSize - 1);
    } else {
        TmbcsToHost(t, r->work, kWorkSize);
    }
    // strncpy adds no zero when the text fills the buffer, so the last byte is always closed here.
    r->work[kWorkSize - 1] = 0;
    DlgSend(edit, 0, 12, 0, 0, MemFarOf(r->work));
    DlgSend(edit, 0, kDlgMsgRefresh, 0, 0, 0);
}

// A drop-down list closes and hands the focus back to its field.
void CloseDropDown(DlgFar o) {
    // Hides the list even when no edit is linked; the focus moves only if there is one.
    DlgSend(o, 0, kDlgMsgShow, 0, 0, 0);
    DlgFar edit = LinkedEdit(o);
    if (edit == 0) {
        return;
    }
    CtlMoveFocus(edit);
}

// The bound property takes the choice before the list's triggers run.
void ValueTake(DlgFar o, int16_t i) {
    const DlgHooks& h = DlgHooksGet();
    if (h.listValueSet != nullptr && i >= 0) h.listValueSet(o, static_cast<uint16_t>(i));
}

// Changes the model only; the caller has to bring the window along. Returns 1 when the choice
// changed, 0 when it was the same and -1 when the index lies past the end. Any negative index
// clears the choice and leaves the scroll position alone. Otherwise top is moved just enough to
// bring the item into view.
int16_t SetCurrent(DlgFar o, DlgListRecord* r, int16_t i) {
    if (i >= static_cast<int16_t>(r->count)) {
        return -1;
    }
    if (i < 0) {
        i = -1;
    } else if (i > r->top + r->visibleRows) {
        // visibleRows is one less than the rows that fit, so top + visibleRows is the last row
        // shown. With 7 and top 0, item 7 needs no scrolling and item 8 moves top to 1.
        r->top = static_cast<uint16_t>(i - r->visibleRows);
    } else if (i < r->top) {
        r->top = static_cast<uint16_t>(i);
    }
    bool changed = r->current != i;
    r->current = i;
    if (!SettingUp(o)) {
        DlgStateSet(o, kStateBit1);
    }
    return changed ? 1 : 0;
}

// Rebuilds the window's content from the model: items first, then the selection. Does nothing
// before the window exists.
void FillWindow(DlgFar o, DlgListRecord* r) {
    HWND w = ItemOf(o);
    if (w == 0) {
        return;
    }
    // Mode bit 0x10 skips a single fill. The button-up code sets it because the window already
    // shows the choice the user made there.
    if ((r->mode & 0x10) != 0) {
        r->mode = static_cast<uint16_t>(r->mode & ~0x10);
        return;
    }
    // Redrawing stays off until all items are in, so the window is painted once and not for each
    // item.
    SendMessage(w, WM_SETREDRAW, 0, 0);
    SendMessage(w, LB_RESETCONTENT, 0, 0);
    // An empty list of texts with flag 0x8 shows one blank line. It exists in the window only: the
    // model's count stays 0, and the first item added clears the flag.
    if ((r->flags & 0x8) != 0 && r->count == 0 && (r->mode & 0x1) != 0) {
        SendMessage(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(" "));
    } else {
        // Sorting happens here, before the copy, so that window and model use the same indexes;
        // the current index is carried along.
        if ((r->flags & 0x1) != 0) {
            DlgItemsSort(r->items, &r->current);
        }
        for (uint16_t i = 0; i < r->count; ++i) {
            if ((r->mode & 0x1) == 0) {
                // Owner-drawn without texts: the window holds the value.
                SendMessage(w, LB_ADDSTRING, 0, static_cast<LPARAM>(DlgItemsValue(r->items, i)));
                continue;
            }
            const char* t = DlgItemsText(r->items, i);
            // Inserting at a given index keeps the model's order, where LB_ADDSTRING could let a
            // sorting list box choose another place.
            SendMessage(w, LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(t != nullptr ? t : ""));
        }
    }
    r->filled = 1;
    r->update = 0;
    SendMessage(w, WM_SETREDRAW, 1, 0);
    InvalidateRect(w, nullptr, TRUE);
    // Clears the selection of all rows first, then sets it again from the model's selected bits.
    if (Multiple(r)) {
        SendMessage(w, LB_SETSEL, 0, -1);
        for (uint16_t i = 0; i < r->count; ++i) {
            if (DlgItemsIsSelected(r->items, i)) {
                SendMessage(w, LB_SETSEL, 1, i);
            }
        }
    }
    SendMessage(w, LB_SETCURSEL, static_cast<WPARAM>(r->current), 0);
}

// The window procedure laid over the platform list box. It lets the base class handle a click
// first, then reads the resulting choice back into the model and announces it, which keeps the
// model the source for later refreshes.
LRESULT ListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DlgFar o = CtlObjectOf(g_class, window);
    switch (message) {
        case kDlgMsgButtonObject:
            return static_cast<LRESULT>(o);
        case WM_MEASUREITEM: case WM_DRAWITEM:
            return OdItemPaint(o, message, lParam);
        case WM_SETFOCUS: {
            // The base procedure takes the focus before the dialog is told, so code that reacts to
            // the notice finds the list already focused.
            LRESULT r = CallWindowProc(g_class.baseProc, window, message, wParam, lParam);
            if (o != 0) {
                DlgSend(o, window, kDlgMsgNotify, 0, kDlgNotifyActivated, 0);
            }
            return r;
        }
        case WM_LBUTTONDOWN: {
            // The list follows the window's pick at once: an idle pass before
            // the button comes up refreshes the window from the list, which
            // would otherwise take the click's choice back. The choice is
            // announced when the button comes up.
            LRESULT res = CtlCallBase(g_class, o, window, message, wParam, lParam);
            DlgListRecord* r = ListRecordOf(o);
            // Multiple-choice and drop-down lists are left to the button-up branch.
            if (r != nullptr && !Multiple(r) && !DropDown(o)) {
                auto i = static_cast<int16_t>(CallWindowProc(g_class.baseProc, window, LB_GETCURSEL, 0, 0));
                // Remembers that the choice changed on the way down. By button-up the model
                // already agrees with the window, so SetCurrent alone would report no change.
                if (SetCurrent(o, r, i) == 1) g_picked = o;
            }
            return res;
        }
        case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: {
            LRESULT res = CallWindowProc(g_class.baseProc, window, message, wParam, lParam);
            DlgListRecord* r = ListRecordOf(o);
            if (r != nullptr) {
                int16_t i = static_cast<int16_t>(CallWindowProc(g_class.baseProc, window, LB_GETCURSEL, 0, 0));
                bool picked = g_picked == o;
                g_picked = 0;
                // SetCurrent stands first so that the model always takes the window's choice. It
                // returns 1 if the choice moved after the button went down; picked covers a change
                // made on the way down, and a double click is announced even without a change.
                if (SetCurrent(o, r, i) == 1 || picked || message == WM_LBUTTONDBLCLK) {
                    // Set before the edit and the triggers run, so that a refresh they cause does
                    // not rebuild the window that already shows the choice.
                    r->mode |= 0x10;
                    UpdateLinkedEdit(o, r);
                    ValueTake(o, i);
                    if (DlgRd8(o, kObjTriggerCount) != 0) {
                        TriggerFire(o, kTrigAutomatic);
                    }
                    // A double click on an item takes it as Enter would.
                    if (message == WM_LBUTTONDBLCLK && i >= 0) {
                        DlgSend(o, window, kDlgMsgNotify, 0, kNoticeDoubleClick, 0);
                    }
                }
                // Stands outside the change test: clicking the item already chosen closes the
                // drop-down too.
                if (DropDown(o) && i >= 0) {
                    CloseDropDown(o);
                }
            }
            return res;
        }
        default: {
            return CtlCallBase(g_class, o, window, message, wParam, lParam);
        }
    }
}

// Moves the choice by keyboard on the model, so it works without a window as well. Cases that
// choose an item set next and share the checks and announcements at the end. An empty list, or one
// with mode bit 0x8, ignores keys.
int16_t ControlKey(DlgFar o, DlgListRecord* r, uint16_t w2, uint32_t key) {
    if (r->count == 0 || (r->mode & 0x8) != 0) {
        return 0;
    }
    bool texts = (r->mode & 0x1) != 0;
    // These two keys close a drop-down without changing its choice.
    if (DropDown(o) && (key == 0x1C26 || key == 0x1C28)) {
        CloseDropDown(o);
        return 0;
    }
    int32_t next = r->current;
    switch (key) {
        case ' ':
            // In a multiple-choice list the space bar toggles the current item and keeps
            // selectedCount in step; the current item does not move.
            if (Multiple(r) && r->current >= 0) {
                bool on = !DlgItemsIsSelected(r->items, static_cast<uint16_t>(r->current));
                DlgItemsSetSelected(r->items, r->current, on);
                r->selectedCount = static_cast<uint16_t>(r->selectedCount + (on ? 1 : -1));
                return 0;
            }
            // Elsewhere the space bar chooses the first item if there is no choice yet; with one,
            // next equals current and nothing happens.
            next = r->current < 0 ? 0 : r->current;
            break;
        case 0x1801: next = 0; break;
        case 0x1803: next = r->count - 1; break;
        // With no choice (-1) a step back gives -2 and is refused below, while a step forward
        // gives 0, the first item.
        case 0x1804: case 0x1806: next = r->current - 1; break;
        case 0x1805: case 0x1807: next = r->current + 1; break;
        // A page is visibleRows items, one less than the rows that fit. With visibleRows 7, item
        // 10 goes to 3 backward and to 17 forward, held to the ends of the list.
        case 0x1808: next = r->current - r->visibleRows < 0 ? 0 : r->current - r->visibleRows; break;
        case 0x1809: next = r->current + r->visibleRows >= r->count ? r->count - 1 : r->current + r->visibleRows; break;
        default: {
            if (key >= 0x1801 || !texts || (DlgRd16(o, kObjClassWord) & 0x200) != 0) {
                return 0;
            }
            // The character comes from the low byte of w2, or from the key when that byte is zero.
            char c = static_cast<char>((w2 & 0xFF) != 0 ? (w2 & 0xFF) : (key & 0xFF));
            char k[2] = {c, 0};
            int16_t found = -1;
            // Starts after the current item, so typing the same letter again walks through the
            // items that begin with it. From the last item the search starts over at 0.
            if (DlgItemsFind(r->items, static_cast<int16_t>(r->current + 1), k, &found, true)) {
                next = found;
            }
            break;
        }
    }
    // Catches steps past either end and keys that lead nowhere, so no notice or trigger follows
    // them.
    if (next < 0 || next >= r->count || next == r->current) {
        return 0;
    }
    SetCurrent(o, r, static_cast<int16_t>(next));
    // Notice 7 writes the choice into the linked edit, and in a link list shows the chosen link.
    // It must follow SetCurrent, because the receivers ask for the current item.
    DlgSend(o, 0, kDlgMsgNotify, 0, 7, static_cast<uint32_t>(next));
    if (HWND w = ItemOf(o)) {
        SendMessage(w, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
    }
    ValueTake(o, static_cast<int16_t>(next));
    if (DlgRd8(o, kObjTriggerCount) != 0) {
        TriggerFire(o, kTrigAutomatic);
    }
    return 0;
}

// Answers the list-box messages from the model, so callers get the same answers before and after
// the window exists. Changes only mark the window as out of date; kDlgMsgRefresh brings it up to
// date.
int32_t ModelMessage(DlgFar o, DlgListRecord* r, uint16_t message, uint16_t w2, uint32_t l) {
    const char* text = static_cast<const char*>(FarPtr(l));
    switch (message) {
        case LB_ADDSTRING: case LB_INSERTSTRING: {
            // In a sorted list the new item stays where it was put until FillWindow sorts, so the
            // index returned here may not last beyond that.
            bool sorted = (r->flags & 0x1) != 0;
            // A negative index means the end, as with LB_ADDSTRING.
            int16_t at = message == LB_ADDSTRING || static_cast<int16_t>(w2) < 0
                             ? DlgItemsAppend(&r->items, l, &r->count, sorted)
                             : DlgItemsInsert(&r->items, w2, l, &r->count, sorted);
            if (at < 0) {
                // The items the list held stay; only the new one is refused.
                ErrReport(kDlgErrMemory);
                return -1;
            }
            // A list that has held an item no longer shows the blank line when empty.
            r->flags = static_cast<uint16_t>(r->flags & ~0x8);
            Changed(o, r, 0x2);
            return at;
        }
        case LB_DELETESTRING: {
            // DlgItemsDelete answers 0 for a bad index, which would be stored as the count, so the
            // range is checked first.
            if (w2 >= r->count) {
                return -1;
            }
            // Must come before the delete, while the item's selected bit can still be read.
            if (Multiple(r) && DlgItemsIsSelected(r->items, w2)) {
                --r->selectedCount;
            }
            r->count = DlgItemsDelete(r->items, w2);
            if (r->current >= 0) {
                // The items behind the gap move up by one: with item 4 current, deleting item 2
                // makes it item 3.
                if (w2 < r->current) {
                    --r->current;
                } else if (w2 == r->current) {
                    // The item before takes its place; the first item's place
                    // goes to the one that followed it.
                    r->current = r->count == 0 ? -1 : (w2 > 0 ? static_cast<int16_t>(w2 - 1) : 0);
                }
            }
            r->filled = 0;
            Changed(o, r, 0x1);
            return r->count;
        }
        case LB_RESETCONTENT:
            // Keeping the buffer matters: the new one holds texts or values just as the old one
            // did.
            DlgItemsRelease(&r->items, true);
            r->count = 0;
            r->selectedCount = 0;
            r->current = -1;
            // Drops a pending skip, or the next refresh would leave the old items in the window.
            r->mode = static_cast<uint16_t>(r->mode & ~0x10);
            r->filled = 0;
            Changed(o, r, 0x1);
            return 0;
        case LB_SETSEL:
            DlgItemsSetSelected(r->items, static_cast<int16_t>(l), w2 != 0);
            return -1;
        case LB_SETCURSEL:
            // Marks the window only on a real change, so choosing the same item again causes no
            // refill.
            if (SetCurrent(o, r, static_cast<int16_t>(w2)) == 1) {
                DlgStateSet(o, kStateCreated);
            }
            return 0;
        case LB_GETSEL:
            return Multiple(r) ? DlgItemsIsSelected(r->items, w2) : (r->current == static_cast<int16_t>(w2));
        case LB_GETCURSEL:
            return r->current;
        case LB_GETTEXT:
            // In a list of values the text is the value itself: its 4 bytes are written to l, if
            // given, and 4 is returned as the length.
            if ((r->mode & 0x1) == 0) {
                if (w2 >= r->count) {
                    return -1;
                }
                if (l != 0) {
                    DlgWr32(l, 0, DlgItemsValue(r->items, w2));
                }
                return 4;
            }
            return DlgItemsGetText(r->items, w2, static_cast<char*>(FarPtr(l)), kWorkSize);
        case LB_GETTEXTLEN: {
            if ((r->mode & 0x1) == 0) {
                return w2 < r->count ? 4 : -1;
            }
            const char* t = DlgItemsText(r->items, w2);
            return t == nullptr ? -1 : static_cast<int32_t>(std::strlen(t));
        }
        case LB_GETCOUNT:
            return r->count;
        case LB_SELECTSTRING: case LB_FINDSTRING: {
            int16_t found = -1;
            // The search begins after the given item, and -1 begins at the first.
            int16_t start = static_cast<int16_t>(w2) == -1 ? 0 : static_cast<int16_t>(w2 + 1);
            if ((r->mode & 0x1) == 0) {
                // A list of values compares the values, wrapping as a text search does.
                for (uint16_t n = 0; n < r->count && found < 0; ++n) {
                    auto i = static_cast<uint16_t>((start + n) % r->count);
                    if (DlgItemsValue(r->items, i) == l) {
                        found = static_cast<int16_t>(i);
                    }
                }
            } else if (!DlgItemsFind(r->items, start, text, &found, true)) {
                found = -1;
            }
            // A failed LB_SELECTSTRING clears the choice, unless flag word bit 0x2 is set, in
            // which case the old choice stays. LB_FINDSTRING leaves the choice alone.
            if (message == LB_SELECTSTRING && (found >= 0 || (DlgRd32(o, kObjFlagWord) & 0x2) == 0)) {
                SetCurrent(o, r, found);
                DlgStateSet(o, kStateCreated);
            }
            return found;
        }
        case LB_GETTOPINDEX:
            return r->top;
        case LB_GETSELCOUNT:
            return r->selectedCount;
        case LB_GETITEMDATA:
            return static_cast<int32_t>(DlgItemsGetData(r->items, w2));
        case LB_SETITEMDATA:
            DlgItemsSetData(r->items, w2, l);
            Changed(o, r, 0x2);
            return 0;
        default:
            // Messages the model does not know go straight to the platform list box, if there is a
            // window and the page is not being set up; otherwise the answer is 0.
            if (HWND w = ItemOf(o); w != 0 && !SettingUp(o)) {
                return static_cast<int32_t>(CallWindowProc(g_class.baseProc, w, message, w2, static_cast<LPARAM>(l)));
            }
            return 0;
    }
}

}  // namespace

// Null until kDlgMsgCreated has stored a record, so callers that can run earlier have to check the
// result.
DlgListRecord* ListRecordOf(DlgFar object) {
    uint32_t v = DlgRd32(object, kObjValue);
    return v == 0 ? nullptr : static_cast<DlgListRecord*>(FarPtr(v));
}

// Carries a list through its life: kDlgMsgCreated builds the model, kDlgMsgBind attaches a window
// and fills it, kDlgMsgRefresh repeats the fill when something changed, and kDlgMsgClosed releases
// items and work buffer. List-box messages in between go to ModelMessage. LinkListClassProc passes
// its messages on to this procedure.
int16_t ListClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (int16_t r = 0; CtlClassMessage(g_class, message, w2, &r)) {
        return r;
    }
    if (message == kDlgMsgCreated) {
        auto* r = static_cast<DlgListRecord*>(MemAllocBlock(sizeof(DlgListRecord)));
        auto* work = static_cast<char*>(MemAllocBlock(kWorkSize));
        uint16_t style = DlgRd16(o, kObjClassWord);
        // The style bits differ between the two kinds: 0x100 asks for sorting in a combo, 0x2 in a
        // list.
        bool combo = DlgClassOf(o) == kSlotCombo;
        uint8_t kind = static_cast<uint8_t>(DlgRd32(o, kObjFlagWord) >> 24);
        // An owner-drawn list keeps texts only when its style or its painter
        // asks for them; otherwise each item is a 32-bit value.
        bool ownerDrawn = (style & 0x10) != 0;
        bool texts = !ownerDrawn || (style & (combo ? 0x200 : 0x40)) != 0 || kind == kPaintText ||
                     kind == kPaintFace;
        // The record is reset and its item buffer created inside the condition, reached only when
        // both allocations succeeded. On failure both are freed and kObjValue is not set, so later
        // messages take the branch for a list without a record.
        if (r == nullptr || work == nullptr || DlgItemsCreate(&(*r = DlgListRecord{}).items, 0, texts) != 0) {
            if (r != nullptr) MemFreeBlock(r);
            if (work != nullptr) MemFreeBlock(work);
            ErrReport(kDlgErrMemory);
            return kDlgErrMemory;
        }
        r->work = work;
        if (ownerDrawn) {
            r->flags |= 0x2;
            OdItemHeightChoose(kind);
        }
        if (!texts) {
            r->mode = static_cast<uint16_t>(r->mode & ~0x1);
        }
        if ((combo && (style & 0x100) != 0) || (!combo && (style & 0x2) != 0)) {
            r->flags |= 0x1;
        }
        if (!combo && (style & 0x8) != 0) r->mode |= 0x4;
        // Mode bit 0x8 makes ControlKey ignore the keyboard.
        if (!combo && (style & 0x800) != 0) r->mode |= 0x8;
        if ((DlgRd32(o, kObjBehaviour) & 0x2) != 0) r->flags |= 0x10;
        // Stored last, once the record is complete, because a nonzero value is what makes
        // ListRecordOf return it.
        DlgWr32(o, kObjValue, MemFarOf(r));
        return DlgObjectDefault(o, window, message, w1, w2, l);
    }
    DlgListRecord* r = ListRecordOf(o);
    if (message >= 1025 && message <= 1059) {
        if (r == nullptr) {
            return -1;
        }
        return static_cast<int16_t>(ModelMessage(o, r, message, w2, l));
    }
    if (r == nullptr) {
        // 2068 asks for the current index and 2041 for the current text; without a record both
        // answer -1 for none.
        return message == 2068 || message == 2041 ? -1 : DlgObjectDefault(o, window, message, w1, w2, l);
    }
    switch (message) {
        // 2067 releases the same things but skips the default handling. The pointers are cleared,
        // so a later kDlgMsgClosed finds nothing left to free.
        case kDlgMsgClosed: case 2067:
            DlgItemsRelease(&r->items, false);
            if (r->work != nullptr) {
                MemFreeBlock(r->work);
                r->work = nullptr;
            }
            return message == 2067 ? 0 : DlgObjectDefault(o, window, message, w1, w2, l);
        case kDlgMsgRefresh:
            // kStateCreated serves as the mark for an outdated window, so many changes between two
            // refreshes cost one fill.
            if ((DlgStateOf(o) & kStateCreated) != 0) {
                DlgStateClear(o, kStateCreated);
                FillWindow(o, r);
            }
            return 0;
        case kDlgMsgReadBack:
            // Asks the window itself, not the model, and answers -1 when there is no window.
            return ItemOf(o) != 0 ? static_cast<int16_t>(SendMessage(ItemOf(o), LB_GETCURSEL, 0, 0)) : -1;
        case kDlgMsgBind: {
            HWND w = CtlBindWindow(g_class, o);
            if (w == 0) {
                return kCtlNoObject;
            }
            RECT rc{};
            GetClientRect(w, &rc);
            int line = static_cast<int>(SendMessage(w, LB_GETITEMHEIGHT, 0, 0));
            // Holds the rows that fit less one: a client height of 160 with 20 per line gives 8
            // rows and stores 7. Less than one full row gives 0, and an unknown line height gives
            // 8.
            r->visibleRows = static_cast<uint16_t>(line > 0 ? (rc.bottom / line > 0 ? rc.bottom / line - 1 : 0) : 8);
            FillWindow(o, r);
            // The window was just filled, so the next refresh need not do it again.
            DlgStateClear(o, kStateCreated);
            return DlgObjectDefault(o, window, message, w1, w2, l);
        }
        case 2041:
            if ((r->mode & 0x1) == 0) {
                return -1;
            }
            // A current index of -1 becomes 65535 here, which no item has, so the answer is -1.
            return DlgItemsGetText(r->items, static_cast<uint16_t>(r->current), static_cast<char*>(FarPtr(l)),
                                   kWorkSize);
        case kDlgMsgNotify:
            if (w2 == 7) {
                UpdateLinkedEdit(o, r);
                return 0;
            }
            if (w2 == kNoticeDoubleClick) {
                // Once per step: the second click of a double click must
                // not press the default button twice.
                DlgFar page = DlgPageOf(o);
                uint8_t run = DlgRd8(page, kPageRunFlags);
                if ((run & kRunDoubleClicked) == 0) {
                    DlgWr8(page, kPageRunFlags, static_cast<uint8_t>(run | kRunDoubleClicked));
                    return DlgFocusStep(o, kKeyEnter);
                }
                return 0;
            }
            // A drop-down that loses the focus only hides. CloseDropDown would pull the focus back
            // to the edit.
            if (w2 == kDlgNotifyFocusAway && DropDown(o)) {
                DlgSend(o, 0, kDlgMsgShow, 0, 0, 0);
            }
            return DlgObjectDefault(o, window, message, w1, w2, l);
        case kDlgMsgKeyUnhandled:
            return ControlKey(o, r, w2, l);
        case 2068:
            return r->current;
        case 2095:
            // The text of item w2 into l (a buffer of the work size).
            return DlgItemsGetText(r->items, w2, static_cast<char*>(FarPtr(l)), kWorkSize);
        case 2132:
            return (r->flags & 0x4) != 0 ? 1 : 0;
        // Lets the list follow a text given in l. A full match is chosen; a match of the beginning
        // only clears the choice but scrolls to the item; no match clears the choice. With "Arial"
        // in the list, "Ari" brings it to the top unchosen and "arial" chooses it.
        case 2156: {
            if ((r->mode & 0x1) == 0) {
                return 0;
            }
            const char* t = static_cast<const char*>(FarPtr(l));
            int16_t found = -1;
            if (t == nullptr || !DlgItemsFind(r->items, r->current < 0 ? 0 : r->current, t, &found, true)) {
                SetCurrent(o, r, -1);
            } else if (strcasecmp(DlgItemsText(r->items, static_cast<uint16_t>(found)), t) == 0) {
                SetCurrent(o, r, found);
            } else {
                SetCurrent(o, r, -1);
                // Set after SetCurrent, which leaves top alone when it clears the choice.
                r->top = static_cast<uint16_t>(found);
            }
            DlgStateSet(o, kStateCreated);
            // A caller that passes a nonzero w1 or w2 moves the list without firing its triggers.
            if (w1 == 0 && w2 == 0 && DlgRd8(o, kObjTriggerCount) != 0) {
                TriggerFire(o, kTrigAutomatic);
            }
            return 0;
        }
        default:
            return DlgObjectDefault(o, window, message, w1, w2, l);
    }
}
