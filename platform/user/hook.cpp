// Hooks of the message loop: WH_MSGFILTER, called by the loops of dialogs,
// menus and message boxes, and WH_GETMESSAGE, called on every message taken
// from the queue. The newest hook is called first and passes the message on
// with CallNextHookEx.
#include <vector>

#include "platform/user/internal.h"

namespace user {

namespace {


// One installed hook. The handle comes from a counter that only goes up, so a removed hook's
// handle is not given out again soon after.
struct Hook {
    int id = 0;
    HOOKPROC proc = nullptr;
    HHOOK handle = 0;
};

struct Hooks {
    std::vector<Hook> hooks;  // newest first
    HHOOK nextHook = 1;
};

Hooks& H() {
    static Hooks h;
    return h;
}

}  // namespace


// Works on a copy of the list, because a hook procedure may install or remove hooks while it runs,
// which would invalidate iterators into the live vector. A hook removed during the walk is
// therefore still called in this pass. The first nonzero answer stops the walk.
bool CallMsgFilterHooks(MSG* msg, int code) {
    std::vector<Hook> hooks = H().hooks;
    for (const Hook& h : hooks) {
        if (h.id == WH_MSGFILTER && h.proc(code, 0, reinterpret_cast<LPARAM>(msg)) != 0) {
            return true;
        }
    }
    return false;
}

void CallGetMessageHooks(MSG* msg) {
    std::vector<Hook> hooks = H().hooks;
    for (const Hook& h : hooks) {
        if (h.id == WH_GETMESSAGE) {
            h.proc(HC_ACTION, 0, reinterpret_cast<LPARAM>(msg));
            return;  // the hook passes it on with CallNextHookEx
        }
    }
}

// Leaves nextHook alone, so handles from before the reset do not match hooks installed after it.
void ResetHooks() { H().hooks.clear(); }

}  // namespace user

using namespace user;

HOOKPROC SetWindowsHook(int idHook, HOOKPROC proc) {
    if ((idHook != WH_MSGFILTER && idHook != WH_GETMESSAGE) || proc == nullptr) {
        return nullptr;
    }
    Hooks& q = H();
    HOOKPROC previous = nullptr;
    for (const Hook& h : q.hooks) {
        if (h.id == idHook) {
            previous = h.proc;
            break;
        }
    }
    // Takes a handle from the same counter as SetWindowsHookEx, though the caller is not told it,
    // so no two entries share one.
    q.hooks.insert(q.hooks.begin(), Hook{idHook, proc, q.nextHook++});
    return previous;
}

// When the same procedure is installed twice under one id, only the newer entry goes.
BOOL UnhookWindowsHook(int idHook, HOOKPROC proc) {
    auto& v = H().hooks;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->id == idHook && it->proc == proc) {
            v.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

// Calls the procedure that SetWindowsHook returned directly; the hook list is not consulted.
LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, HOOKPROC* next) {
    if (next == nullptr || *next == nullptr) {
        return 0;
    }
    return (*next)(code, wParam, lParam);
}

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, HTASK) {
    if ((idHook != WH_MSGFILTER && idHook != WH_GETMESSAGE) || proc == nullptr) {
        return 0;
    }
    Hooks& q = H();
    HHOOK h = q.nextHook++;
    q.hooks.insert(q.hooks.begin(), Hook{idHook, proc, h});
    return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    auto& v = H().hooks;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->handle == hook) {
            v.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

// Finds the given hook, then calls the next older one of the same id. With handles 3 (message
// filter), 2 (get message) and 1 (message filter), a call with 3 skips 2 and runs 1. An unknown or
// removed handle, or the oldest hook's, gives 0.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    std::vector<Hook> v = H().hooks;
    int id = 0;
    bool found = false;
    for (const Hook& h : v) {
        if (found && h.id == id) {
            return h.proc(code, wParam, lParam);
        }
        if (h.handle == hook) {
            found = true;
            id = h.id;
        }
    }
    return 0;
}

BOOL CallMsgFilter(MSG* msg, int code) { return CallMsgFilterHooks(msg, code) ? TRUE : FALSE; }
