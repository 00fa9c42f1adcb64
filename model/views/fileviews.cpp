// The per-file view state in the open-file record's slot.
#include "model/views/fileviews.h"

#include <new>

namespace {

struct ViewState {
    uint16_t option = 0;
    // Tells a kept but empty set (a file that hides no sheet) from nothing kept; the bits alone
    // look the same.
    bool hiddenKept = false;
    FileHiddenSheets hidden;
};

FileViewHooks g_hooks;

void Release(void* data) { delete static_cast<ViewState*>(data); }

// With create false, null means no state yet. With create true, it means the file is not open, or
// that memory or the record's slot failed; the setters test for an open file first to tell these
// apart.
ViewState* StateOf(FileId n, bool create) {
    auto* s = static_cast<ViewState*>(FileExtGet(n, kFileExtViewState));
    if (s || !create || !FileIsOpenNumber(n)) return s;
    // Set before the state is attached, so that the record can free what it owns from then on.
    FileExtReleaseSet(kFileExtViewState, Release);
    s = new (std::nothrow) ViewState;
    if (s && !FileExtSet(n, kFileExtViewState, s)) {
        delete s;
        s = nullptr;
    }
    return s;
}

}  // namespace

uint16_t FileViewOptionGet(FileId n) {
    const ViewState* s = StateOf(n, false);
    return s ? s->option : 0;
}

ErrCode FileViewOptionSet(FileId n, uint16_t word) {
    if (!FileIsOpenNumber(n)) return kErrOk;
    // The getter answers 0 without a state, so none is allocated for it.
    if (word == 0 && !StateOf(n, false)) return kErrOk;
    ViewState* s = StateOf(n, true);
    if (!s) return kErrMemFull;
    s->option = word;
    return kErrOk;
}

ErrCode FileHiddenSheetsKeep(FileId n, const FileHiddenSheets& hidden) {
    if (!FileIsOpenNumber(n)) return kErrOk;
    ViewState* s = StateOf(n, true);
    if (!s) return kErrMemFull;
    s->hidden = hidden;
    s->hiddenKept = true;
    return kErrOk;
}

bool FileHiddenSheetsKept(FileId n, FileHiddenSheets* out) {
    const ViewState* s = StateOf(n, false);
    if (!s || !s->hiddenKept) return false;
    *out = s->hidden;
    return true;
}

// The state itself stays, because the option word lives in it too.
void FileHiddenSheetsForget(FileId n) {
    if (ViewState* s = StateOf(n, false)) {
        s->hiddenKept = false;
        s->hidden.reset();
    }
}

void FileViewHooksSet(const FileViewHooks& hooks) { g_hooks = hooks; }
const FileViewHooks& FileViewHooksGet() { return g_hooks; }

void FileWindowOpened(FileId n) {
    if (g_hooks.windowOpened) g_hooks.windowOpened(n);
}
