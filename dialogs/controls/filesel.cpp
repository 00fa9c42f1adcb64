// The file-selection controls: a name edit, a file list, a directory list,
// a drive combo and an information line that make a file page out of
// toolkit controls. Each registers itself in a class-wide slot when it is
// created; the page's state (the current path, the pattern, the
// extension) is class-wide too, as one file page is open at a time.
//
// Paths are kept in the Windows set ("c:\dir\*.*"); they are converted to
// the DOS set around every directory search, and names are shown lowered.
// A list only ever offers names of the directory it lists: a name that
// would take a path elsewhere (a separator, a drive, "." or "..", except
// the one ".." entry that goes up) is never listed and never followed, and
// ".." at a root stays at the root. The drives offered are the ones the
// drive mapping has; none is made current to find out.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app/errors.h"
#include "core/memory/pool.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/wndclass.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/runtime/fartext.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/windows/windows.h"
#include "frame/keys/keycodes.h"
#include "platform/dos/dos.h"
#include "platform/kernel/resource.h"
#include "platform/user/user.h"

namespace {

constexpr uint16_t kNoticeDoubleClick = 2;
constexpr uint16_t kNoticeSelection = 7;
// Longest start text, in characters, that the name edit takes over when the page opens; anything
// beyond it is cut off before the path is worked out.
constexpr uint16_t kNameTextBytes = 156;
constexpr size_t kPathBytes = 512;
// String id looked up in the page's own module; when it is not found there, the built-in "byte"
// stays.
constexpr uint16_t kUnitsText = 27;
constexpr uint16_t kMsgSetText = 12;
constexpr uint16_t kMsgEmpty = 2152;
// The file-type properties of the type buttons (category 0x9001).
constexpr uint16_t kTypeProperty[5] = {1356, 1353, 1352, 1354, 1359};   // 2140, 2096..2099
constexpr uint16_t kCursorBusy = 0;
constexpr uint16_t kCursorArrow = 1;

enum : uint8_t { kActiveNone, kActiveName, kActiveDirs, kActiveFiles, kActiveDrives };

// One instance serves all the controls. A control's slot is filled when its creation message
// succeeds, and 0 means the page has no such control, so senders must test for it. Closing the
// registered name edit puts every field back to its start value.
struct FileSelState {
    DlgFar nameEdit = 0;
    DlgFar fileList = 0;
    DlgFar dirList = 0;
    DlgFar driveCombo = 0;
    DlgFar label = 0;
    // Normally ends in a pattern, as in "c:\dir\*.*", but after a file name has been accepted it
    // ends in that name. Code that needs the directory takes it with DirectoryOf.
    std::string path;              // Windows set: directory, "\", pattern
    std::string pattern = "*.*";
    std::string extension;
    // Which control was activated last. The file list reads it to decide whether an accept message
    // is meant for it.
    uint8_t lastActive = kActiveNone;
    bool nameSet = false;
    bool suppressSelection = false;
    std::string units = "byte";
};
FileSelState g;
FileSelectServices g_services;

// AnsiLower works in place on a zero-terminated buffer, so the text goes through a writable copy.
// An empty string returns early.
void Lower(std::string* s) {
    if (s->empty()) return;
    std::vector<char> b(s->begin(), s->end());
    b.push_back(0);
    AnsiLower(b.data());
    *s = b.data();
}
void Upper(std::string* s) {
    if (s->empty()) return;
    std::vector<char> b(s->begin(), s->end());
    b.push_back(0);
    AnsiUpper(b.data());
    *s = b.data();
}

std::string ToOem(const std::string& ansi) {
    std::string oem;
    DosAnsiToOem(ansi.c_str(), &oem);
    return oem;
}
std::string FromOem(const char* oem) {
    std::string ansi;
    DosOemToAnsi(oem, &ansi);
    return ansi;
}


void SetCursorKind(uint16_t kind) {
    const DlgHooks& h = DlgHooksGet();
    if (h.cursorSetKind != nullptr) h.cursorSetKind(kind);
}

// The parts of a path text: "x:" (or ""), the directory with its
// separators ("\dir\" or "dir\" or ""), and the name with its extension.
struct PathParts {
    std::string drive, dir, name;
};
// Cuts only at backslashes and at a colon in second place, so drive, dir and name joined again
// give the text. "c:docs\a.txt" becomes "c:", "docs\" and "a.txt"; "c:\docs" has "docs" as its
// name, as nothing here looks at the disk.
PathParts Split(const std::string& text) {
    PathParts p;
    size_t at = 0;
    if (text.size() >= 2 && text[1] == ':') {
        p.drive = text.substr(0, 2);
        at = 2;
    }
    const size_t last = text.find_last_of('\\');
    if (last != std::string::npos && last >= at) {
        p.dir = text.substr(at, last + 1 - at);
        p.name = text.substr(last + 1);
    } else {
        p.name = text.substr(at);
    }
    return p;
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string DirectoryOf(const std::string& path);

// The whole path of a text: drive and directory from the page's directory
// (else the current ones) where the text leaves them out; "." and ".."
// folded, never above the root.
std::string Absolute(const std::string& text) {
    PathParts p = Split(text);
    const std::string pageDir = g.path.empty() ? std::string() : DirectoryOf(g.path);
    // Setting bit 0x20 lowers the letter, so "C:" and "c:" both give 2. Without a page directory
    // the current drive counts.
    int drive = pageDir.size() >= 2 && pageDir[1] == ':' ? (pageDir[0] | 0x20) - 'a' : DosGetCurrentDrive();
    // The page's directory may serve as the base only while the text stays on its drive; "d:a.txt"
    // typed on a page in "c:\docs" starts from the current directory of d: instead.
    bool sameDrive = !pageDir.empty();
    if (!p.drive.empty()) {
        std::string d = p.drive;
        Upper(&d);
        if (d[0] >= 'A' && d[0] <= 'Z') {
            sameDrive = sameDrive && d[0] - 'A' == drive;
            drive = d[0] - 'A';
        }
    }
    std::string dir = p.dir;
    // A directory without a leading separator is relative. With the page in "c:\docs", "sub\a.txt"
    // gets the base "\docs\" and ends as "c:\docs\sub\a.txt".
    if (dir.empty() || dir[0] != '\\') {
        std::string base;
        if (sameDrive && drive >= 0 && drive < 26) {
            // Drops the drive letter and colon. At a root the page directory is just "c:", which
            // leaves "\" as the base.
            base = pageDir.substr(2) + "\\";
        } else {
            std::string current;
            DosGetCurrentDir(drive, &current);
            base = "\\" + FromOem(current.c_str());
            // A current directory at the root comes out as the single "\" and must not get a
            // second one.
            if (base.size() > 1) base += "\\";
        }
        dir = base + dir;
    }
    // Fold the components.
    std::vector<std::string> parts;
    // Starts behind the leading separator that dir has by now. For "\a\..\..\b\" the first ".."
    // removes a, the second finds nothing to remove, and "\b\" remains; doubled separators vanish
    // as empty components.
    size_t i = 1;
    while (i < dir.size()) {
        size_t j = dir.find('\\', i);
        if (j == std::string::npos) j = dir.size();
        std::string c = dir.substr(i, j - i);
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        i = j + 1;
    }
    // The result begins with a lower-case drive and "\", so it is never empty and callers may look
    // at its last character without a test.
    std::string out(1, static_cast<char>('a' + drive));
    out += ":\\";
    for (const std::string& c : parts) out += c + "\\";
    return out + p.name;
}

// Returns the part before the last separator, without that separator: "c:\docs\*.*" gives
// "c:\docs" and "c:\*.*" gives "c:". Callers put the "\" back themselves. Applied to a directory
// it goes up one level.
std::string DirectoryOf(const std::string& path) {
    const size_t last = path.find_last_of('\\');
    return last == std::string::npos ? std::string() : path.substr(0, last);
}
bool AtRoot(const std::string& path) {
    std::string dir = DirectoryOf(path);
    return dir.size() <= 2;   // "c:"
}

// A failed attribute query counts as "not a directory", so a name that does not exist yet is
// treated as a file name.
bool IsDirectory(const std::string& ansi) {
    uint8_t attributes = 0;
    return DosGetAttributes(ToOem(ansi).c_str(), &attributes) == DOSERR_OK && (attributes & DOS_ATTR_DIRECTORY) != 0;
}

// Whether a listed name stays inside its directory.
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

// Copies by the record's stored length rather than up to a terminator; a control without a record
// or text reads as empty.
std::string EditText(DlgFar o) {
    const DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr || r->host == nullptr) return std::string();
    return std::string(r->host, r->hostLength);
}

// The far text lives only until this call returns, so a receiver has to copy what it wants to
// keep. A control the page does not have is skipped.
void Send(DlgFar o, uint16_t message, const std::string& text) {
    if (o == 0) return;
    DlgFarText t(text);
    DlgSend(o, 0, message, 0, 0, t.far());
}

void LabelSet(const std::string& text) { Send(g.label, kFileSelLabel, text); }

// Tells the lists and the edit where the page is now.
void TellAll(const std::string& path, const std::string& drive) {
    // The two lists search the disk while they handle the message, hence the busy cursor around
    // all four sends.
    SetCursorKind(kCursorBusy);
    Send(g.fileList, kFileSelPath, path);
    Send(g.dirList, kFileSelPath, path);
    Send(g.nameEdit, kFileSelPath, path);
    Send(g.driveCombo, kFileSelPath, drive);
    SetCursorKind(kCursorArrow);
}

// A path that ends in a separator leaves the earlier pattern in force. The extension is what
// follows the first dot: "*.txt" gives "txt", and "*" gives an empty one.
void PatternFrom(const std::string& path) {
    PathParts p = Split(path);
    if (!p.name.empty()) g.pattern = p.name;
    const size_t dot = g.pattern.find('.');
    g.extension = dot == std::string::npos ? std::string() : g.pattern.substr(dot + 1);
}

// Lists of the file and the directory list.
void ListFiles(DlgFar o, const std::string& path) {
    ListClassProc(o, 0, LB_RESETCONTENT, 0, 0, 0);
    DosFindData find;
    // The path's own last part is the search pattern; the page's pattern steps in when the path
    // ends at its directory.
    std::string pattern = ToOem(DirectoryOf(path) + "\\" + (Split(path).name.empty() ? g.pattern : Split(path).name));
    for (DosErr e = DosFindFirst(pattern.c_str(), DOS_ATTR_NORMAL, &find); e == DOSERR_OK; e = DosFindNext(&find)) {
        if ((find.attributes & DOS_ATTR_DIRECTORY) != 0) continue;
        std::string name = FromOem(find.name);
        if (!PlainName(name)) continue;
        Lower(&name);
        DlgFarText t(name);
        // When the list refuses a string the search stops, and the names added so far stay.
        if (ListClassProc(o, 0, LB_ADDSTRING, 0, 0, t.far()) < 0) break;
    }
    DosFindClose(&find);
    DlgStateSet(o, kStateCreated);
    DlgSend(o, 0, kDlgMsgRefresh, 0, 0, 0);
}

void ListDirectories(DlgFar o, const std::string& path) {
    ListClassProc(o, 0, LB_RESETCONTENT, 0, 0, 0);
    DosFindData find;
    // Searches with "*.*" whatever the page's pattern is, so that a pattern such as "*.txt" does
    // not hide the directories.
    std::string pattern = ToOem(DirectoryOf(path) + "\\*.*");
    const bool root = AtRoot(path);
    for (DosErr e = DosFindFirst(pattern.c_str(), DOS_ATTR_DIRECTORY, &find); e == DOSERR_OK; e = DosFindNext(&find)) {
        // A DOS search with the directory attribute returns ordinary files as well, so these are
        // dropped here.
        if ((find.attributes & DOS_ATTR_DIRECTORY) == 0) continue;
        std::string name = FromOem(find.name);
        // ".." has to be let through before the PlainName test, which would reject it; "." falls
        // to that test and is dropped.
        if (name == "..") {
            if (root) continue;
        } else if (!PlainName(name)) {
            continue;
        }
        Lower(&name);
        DlgFarText t(name);
        if (ListClassProc(o, 0, LB_ADDSTRING, 0, 0, t.far()) < 0) break;
    }
    DosFindClose(&find);
    DlgStateSet(o, kStateCreated);
    DlgSend(o, 0, kDlgMsgRefresh, 0, 0, 0);
}

// Empties the combo first, so a repeated fill gives no duplicates. Entries have the form "C:", in
// upper case, which DriveSelect relies on.
void DrivesFill(DlgFar o) {
    DlgSend(o, 0, kMsgEmpty, 0, 0, 0);
    for (int d = 0; d < 26; ++d) {
        if (DosDriveFolder(d).empty()) continue;
        char text[3] = {static_cast<char>('A' + d), ':', 0};
        DlgFarText t(text);
        ComboClassProc(o, 0, CB_ADDSTRING, 0, 0, t.far());
    }
}

void DriveSelect(DlgFar o, const std::string& path) {
    // Takes everything before the first separator, so both "c:\docs\*.*" and a bare "c:" give the
    // drive. It is then raised to match the entries.
    std::string drive = path.substr(0, path.find('\\'));
    Upper(&drive);
    DlgFarText t(drive);
    // 0xFFFF makes the search start at the first entry.
    ComboClassProc(o, 0, CB_SELECTSTRING, 0, 0xFFFF, t.far());
    DlgStateSet(o, kStateCreated);
}

// Works on its own copy: only the shown text is lowered, not the caller's string.
void ShowInEdit(DlgFar o, std::string text) {
    Lower(&text);
    Send(o, kMsgSetText, text);
    DlgStateSet(o, kStateCreated);
    DlgSend(o, 0, kDlgMsgRefresh, 0, 0, 0);
}

// Does no more than hand the focus to the linked control; a link word of 0 means there is none.
void PressDefault(DlgFar o) {
    const uint16_t at = DlgRd16(o, kObjDefaultLink);
    if (at != 0) CtlMoveFocus(DlgAt(o, at));
}

// Lets the type buttons linked to the name edit override the pattern. Behaviour bit 0x10 selects
// one set of links and messages, 0x20 the other, and 0x10 wins if both are set. The messages go
// out in link order, so if several buttons are on, the last one decides the extension.
void FileTypeApply(DlgFar o) {
    auto on = [o](uint16_t link) {
        const uint16_t at = CtlLinkWord(o, link);
        return at != 0 && DlgSend(DlgAt(o, at), 0, kDlgMsgGetValue, 0, 0, 0) != 0;
    };
    const uint32_t behaviour = DlgRd32(o, kObjBehaviour);
    if ((behaviour & 0x10) != 0) {
        if (on(0)) FileNameEditProc(o, 0, 2099, 0, 0, 0);
        if (on(1)) FileNameEditProc(o, 0, 2099, 0, 0, 0);
        if (on(2)) FileNameEditProc(o, 0, 2098, 0, 0, 0);
    } else if ((behaviour & 0x20) != 0) {
        if (on(0)) FileNameEditProc(o, 0, 2097, 0, 0, 0);
        if (on(1)) FileNameEditProc(o, 0, 2096, 0, 0, 0);
    }
}

// Moves the page to a drive, directory or pattern. With "*.txt" as the pattern, "d:" becomes
// "d:\work\*.txt" if \work is the current directory there and the page was on another drive. A
// last part without wildcards is taken as a directory without asking the disk, so file names must
// not be passed in.
void GoTo(DlgFar o, const std::string& where) {
    std::string whole = Absolute(where);
    if (Split(whole).name.empty() || !HasWildcards(Split(whole).name)) {
        // A drive or a directory: its files by the pattern.
        if (!whole.empty() && whole.back() != '\\') whole += "\\";
        whole += g.pattern;
    } else {
        PatternFrom(whole);
    }
    g.path = whole;
    TellAll(g.path, whole.substr(0, 2));
    // Comes after the controls have been told, because a type button that is on replaces the
    // extension and has the file list filled again.
    FileTypeApply(o);
}

// Handles Enter on the name. A file name is accepted and the page stays where it is; a pattern or
// directory moves the page there; on failure nothing changes.
void Resolve(DlgFar o) {
    std::string text = EditText(o);
    // An empty text or one ending in a separator names no file, so the pattern is added:
    // "c:\docs\" becomes "c:\docs\*.*".
    if (Split(text).name.empty()) text += g.pattern;
    char path[kPathBytes] = {};
    const int16_t result = FileSelectResolve(text.c_str(), path, sizeof path);
    if (result == 0) {
        g.nameSet = true;
        g.path = path;
        // The edit shows the name as it was typed, while the whole path is kept in g.path for
        // FileSelectPath.
        Send(o, kFileSelChosen, text);
        return;
    }
    if (result != 3) return;
    g.path = path;
    PatternFrom(g.path);
    TellAll(g.path, g.path.substr(0, 2));
    LabelSet("");
}

// Builds the date, time and size text for a file of the page's directory. A name that is not plain
// or not found gives an empty line.
std::string InfoLine(const std::string& name) {
    DosFindData find;
    std::string oem = ToOem(DirectoryOf(g.path) + "\\" + name);
    if (!PlainName(name) || DosFindFirst(oem.c_str(), DOS_ATTR_NORMAL, &find) != DOSERR_OK) {
        DosFindClose(&find);
        return std::string();
    }
    char when[64] = {};
    if (g_services.dateTimeText != nullptr) {
        g_services.dateTimeText(find.date, find.time, when, sizeof when);
    } else {
        // DOS packs the day in bits 0-4, the month in 5-8 and the years since 1980 above; the time
        // has minutes from bit 5 and hours from bit 11. Date 7279 and time 28064 give "15.03.94
        // 13:45". The remainder by 100 turns 2001, stored as 21, into "01".
        std::snprintf(when, sizeof when, "%02u.%02u.%02u %02u:%02u", find.date & 0x1Fu, (find.date >> 5) & 0x0Fu,
                      ((find.date >> 9) + 80u) % 100u, find.time >> 11, (find.time >> 5) & 0x3Fu);
    }
    const unsigned long size = find.size;
    DosFindClose(&find);
    char line[128] = {};
    std::snprintf(line, sizeof line, "%s %lu %s", when, size, g.units.c_str());
    return line;
}

// The step of the classes whose Enter accepts: the next event, Enter to
// `enter`, a focus key to its sibling, anything else to the base class.
int16_t Step(DlgFar o, HWND window, DlgClassProc base, void (*enter)(DlgFar)) {
    uint32_t key = 0;
    uint16_t shown = 0;
    const uint16_t cls = DlgNextEvent(&key, &shown);
    if (cls != kDlgEventKey) {
        // The event class goes back to the caller in any case; idle work is done only when there
        // was no event, and negative classes are reported as errors.
        if (cls == kDlgEventNone) CtlStepIdle(o);
        if (static_cast<int16_t>(cls) < 0) ErrReport(static_cast<int16_t>(cls));
        return static_cast<int16_t>(cls);
    }
    if (key == kKeyEnter) {
        if (enter != nullptr) enter(o);
        return 0;
    }
    // AcceptEditProc passes the same base class, so the class slot is what tells the file name
    // edit apart. Only there does Down act as Tab and leave the field.
    if (base == EditClassProc && DlgClassOf(o) == kSlotFileNameEdit) {
        if (key == kKeyDown) key = kKeyTab;
        g.nameSet = false;
    }
    // Only keys with a zero high word are tried as focus keys. If no sibling answers, or the
    // control itself does, the key goes on to the base class.
    if ((key >> 16) == 0) {
        if (DlgFar target = DlgSiblingStep(o, key); target != 0 && target != o) {
            if (int16_t e = DlgMoveFocus(DlgCtx().current, o, target)) ErrReport(e);
            return 0;
        }
    }
    return base(o, window, kDlgMsgKeyUnhandled, 0, shown, key);
}

// Enter in these controls accepts the text of the name edit, not anything of their own, so the
// control passed in is ignored.
void AcceptByName(DlgFar) {
    if (g.nameEdit != 0) DlgSend(g.nameEdit, 0, kCtlMsgAccept, 0, 0, 0);
}
// Enter takes the same path as a double click on the current entry.
void DirectoryEnter(DlgFar o) { DirListProc(o, 0, kDlgMsgNotify, 0, kNoticeDoubleClick, 0); }

void Active(uint8_t code, uint16_t message, uint16_t w2) {
    if (message == kDlgMsgNotify && w2 == kDlgNotifyActivated) g.lastActive = code;
}

// Returns a copy of the selected entry, or an empty string when nothing is selected, memory is
// short or the read fails; callers need to test only for empty.
std::string CurrentItem(DlgFar o) {
    const int16_t current = ListClassProc(o, 0, LB_GETCURSEL, 0, 0, 0);
    if (current < 0) return std::string();
    char* b = static_cast<char*>(MemAllocBlock(514));
    if (b == nullptr) return std::string();
    b[0] = 0;
    if (ListClassProc(o, 0, LB_GETTEXT, 0, static_cast<uint16_t>(current), MemFarOf(b)) < 0) b[0] = 0;
    b[513] = 0;
    std::string s = b;
    MemFreeBlock(b);
    return s;
}

}  // namespace

// Both callbacks are optional: without dateTimeText the information line formats the date itself,
// and without typeExtension the type messages leave the pattern alone.
void FileSelectServicesSet(const FileSelectServices& services) { g_services = services; }
const FileSelectServices& FileSelectServicesGet() { return g_services; }
// The pointer leads into the page's own string and is good only until the path next changes or the
// name edit closes.
const char* FileSelectPath() { return g.path.c_str(); }
const char* FileSelectPattern() { return g.pattern.c_str(); }

// Returns 0 for a file name, 3 for a pattern or directory, and -1 for bad arguments or a result
// that does not fit, with path left empty if there is a buffer. If "c:\docs" is a directory,
// "docs" typed on a page at "c:\" gives 3 and "c:\docs\*.*" under the pattern "*.*".
int16_t FileSelectResolve(const char* text, char* path, uint16_t size) {
    if (path == nullptr || size == 0) return -1;
    path[0] = 0;
    if (text == nullptr) return -1;
    std::string whole = Absolute(text);
    int16_t result = 0;
    if (HasWildcards(Split(whole).name)) {
        result = 3;
    } else if (whole.back() == '\\' || IsDirectory(whole)) {
        if (whole.back() != '\\') whole += "\\";
        whole += g.pattern;
        result = 3;
    }
    // The terminator needs a byte too, so a path exactly as long as the buffer is refused rather
    // than cut.
    if (whole.size() >= size) return -1;
    std::memcpy(path, whole.c_str(), whole.size() + 1);
    return result;
}

// The hub of the page. The directory list and drive combo send their choice here, GoTo works out
// the new path, and TellAll sends it back to them as kFileSelPath. The handlers of that message
// only update their own control and the label, which keeps the exchange from going round in
// circles.
int16_t FileNameEditProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    const char* text = l != 0 ? static_cast<const char*>(FarPtr(l)) : nullptr;
    switch (message) {
        case kDlgMsgStep:
            return Step(o, window, EditClassProc, [](DlgFar self) { FileNameEditProc(self, 0, kCtlMsgAccept, 0, 0, 0); });
        case kDlgMsgCreated: {
            const int16_t e = EditClassProc(o, window, message, w1, w2, l);
            if (e == 0) g.nameEdit = o;
            if (HINSTANCE m = static_cast<HINSTANCE>(DlgRd16(DlgPageOf(o), kPageModule))) {
                char units[21] = {};
                if (LoadString(m, kUnitsText, units, sizeof units) > 0) g.units = units;
            }
            return e;
        }
        case kDlgMsgClosed:
            // Only the registered edit may clear the state. The slots of the other controls go
            // with it; the services are kept apart and survive.
            if (g.nameEdit == o) g = FileSelState{};
            break;
        case kDlgMsgCreated2: {
            std::string typed = EditText(o);
            if (typed.size() > kNameTextBytes) typed.resize(kNameTextBytes);
            // With nothing typed, the pattern alone is resolved, which puts the page in the
            // current directory of the current drive.
            g.path = Absolute(typed.empty() ? g.pattern : typed);
            if (Split(typed).name.empty() || !HasWildcards(Split(g.path).name)) {
                // A directory given as the start text gets the pattern: "c:\docs" becomes
                // "c:\docs\*.*".
                if (IsDirectory(g.path)) g.path += "\\" + g.pattern;
            }
            PatternFrom(g.path);
            ShowInEdit(o, g.path);
            g.nameSet = true;
            break;
        }
        case kFileSelDrive:
            if (text != nullptr) GoTo(o, text);
            return 0;
        case kFileSelDirectory: {
            if (text == nullptr) return 0;
            const std::string name = text;
            std::string dir = DirectoryOf(Absolute(g.path.empty() ? EditText(o) : g.path));
            if (name == "..") {
                // Up one; a root has nowhere to go.
                if (dir.size() > 2) dir = DirectoryOf(dir);
            } else if (PlainName(name)) {
                dir += "\\" + name;
            } else {
                return 0;
            }
            // The closing separator matters at a root: "c:\" is the root, while "c:" alone would
            // be resolved against the page's directory.
            GoTo(o, dir + "\\");
            return 0;
        }
        case kFileSelPath:
            g.nameSet = true;
            if (text != nullptr) ShowInEdit(o, text);
            LabelSet("");
            return 0;
        case kFileSelChosen:
            if (text != nullptr) ShowInEdit(o, text);
            PressDefault(o);
            return 0;
        case kCtlMsgAccept:
            Resolve(o);
            return 0;
        case 2096: case 2097: case 2098: case 2099: case 2140: {
            // 2140 takes entry 0, and 2096 to 2099 take entries 1 to 4.
            const uint16_t property = kTypeProperty[message == 2140 ? 0 : message - 2095];
            char ext[16] = {};
            if (g_services.typeExtension == nullptr || g_services.typeExtension(property, ext, sizeof ext) != 0) {
                return 0;
            }
            std::string e = ext;
            Lower(&e);
            g.extension = e;
            const size_t dot = g.pattern.find('.');
            // Only the part after the first dot changes: with the extension "doc", "*.*" becomes
            // "*.doc" and "report.txt" becomes "report.doc".
            g.pattern = (dot == std::string::npos ? g.pattern : g.pattern.substr(0, dot)) + "." + e;
            std::string typed = DirectoryOf(g.path.empty() ? Absolute(g.pattern) : g.path) + "\\" + g.pattern;
            g.path = typed;
            ShowInEdit(o, typed);
            // The directory is the same as before, so only the file list needs to be filled again.
            Send(g.fileList, kFileSelPath, typed);
            return 0;
        }
        default:
            Active(kActiveName, message, w2);
            break;
    }
    return EditClassProc(o, window, message, w1, w2, l);
}

int16_t FileListProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    const char* text = l != 0 ? static_cast<const char*>(FarPtr(l)) : nullptr;
    switch (message) {
        case kDlgMsgStep:
            return Step(o, window, ListClassProc, AcceptByName);
        case kDlgMsgCreated: {
            const int16_t e = ListClassProc(o, window, message, w1, w2, l);
            if (e == 0) g.fileList = o;
            return e;
        }
        case kDlgMsgCreated2:
            // Reads the path that the name edit works out in its own kDlgMsgCreated2, so the name
            // edit has to get that message before the lists do.
            ListFiles(o, g.path);
            LabelSet("");
            break;
        case kFileSelPath:
            ListFiles(o, text != nullptr ? Absolute(text) : g.path);
            LabelSet("");
            return 0;
        case kDlgMsgNotify:
            Active(kActiveFiles, message, w2);
            if (w2 == kNoticeSelection) {
                if (g.suppressSelection) {
                    g.suppressSelection = false;
                    break;
                }
                const std::string name = CurrentItem(o);
                if (!PlainName(name) || g.nameEdit == 0) break;
                // Selecting a file changes only the shown name; g.path keeps its pattern, so the
                // list still stands for the same search.
                ShowInEdit(g.nameEdit, DirectoryOf(g.path) + "\\" + name);
                g.nameSet = true;
                FileListProc(o, window, kFileSelInfo, 0, static_cast<uint16_t>(ListClassProc(o, 0, LB_GETCURSEL, 0, 0, 0)), 0);
                break;
            }
            if (w2 == kNoticeDoubleClick) {
                // Passes on the text already in the edit, which the selection notice put there.
                if (g.nameEdit != 0) Send(g.nameEdit, kFileSelChosen, EditText(g.nameEdit));
                return 0;
            }
            break;
        case kCtlMsgAccept:
            // An accept message counts as a double click only if this list was the last control
            // activated; otherwise it is swallowed.
            if (g.lastActive == kActiveFiles) return FileListProc(o, window, kDlgMsgNotify, 0, kNoticeDoubleClick, 0);
            return 0;
        case kFileSelInfo: {
            char* b = static_cast<char*>(MemAllocBlock(514));
            std::string name;
            if (b != nullptr) {
                b[0] = 0;
                // w2 is the entry's index. If the text cannot be read, the name stays empty and
                // the label is cleared.
                if (ListClassProc(o, 0, LB_GETTEXT, 0, w2, MemFarOf(b)) >= 0) name = b;
                MemFreeBlock(b);
            }
            LabelSet(name.empty() ? std::string() : InfoLine(name));
            return 0;
        }
        default:
            break;
    }
    return ListClassProc(o, window, message, w1, w2, l);
}

// Does not change the directory itself: a double click goes to the name edit, and the list is
// filled again when kFileSelPath comes back.
int16_t DirListProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    const char* text = l != 0 ? static_cast<const char*>(FarPtr(l)) : nullptr;
    switch (message) {
        case kDlgMsgStep:
            return Step(o, window, ListClassProc, DirectoryEnter);
        case kDlgMsgCreated: {
            const int16_t e = ListClassProc(o, window, message, w1, w2, l);
            if (e == 0) g.dirList = o;
            return e;
        }
        case kDlgMsgCreated2:
            ListDirectories(o, g.path);
            break;
        case kFileSelPath:
            ListDirectories(o, text != nullptr ? Absolute(text) : g.path);
            LabelSet("");
            return 0;
        case kDlgMsgNotify:
            Active(kActiveDirs, message, w2);
            if (w2 == kNoticeDoubleClick) {
                // Has to be a copy, because the list is emptied and refilled while the Send below
                // is still running.
                const std::string name = CurrentItem(o);
                if (!name.empty() && g.nameEdit != 0) Send(g.nameEdit, kFileSelDirectory, name);
                return 0;
            }
            break;
        default:
            break;
    }
    return ListClassProc(o, window, message, w1, w2, l);
}

int16_t DriveComboProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    const char* text = l != 0 ? static_cast<const char*>(FarPtr(l)) : nullptr;
    switch (message) {
        case kDlgMsgCreated: {
            const int16_t e = ComboClassProc(o, window, message, w1, w2, l);
            if (e != 0) return e;
            DrivesFill(o);
            g.driveCombo = o;
            return 0;
        }
        case kDlgMsgCreated2:
            DriveSelect(o, g.path);
            break;
        case kFileSelPath: {
            DriveSelect(o, text != nullptr ? text : g.path);
            DlgFar page = DlgPageOf(o);
            DlgFar first = DlgAt(page, DlgRd16(page, kPageControls));
            // The page's control records lie one after another, kDlgControlSize bytes apart in one
            // segment, so each is reached by its offset. All of them are refreshed once the drive
            // is selected.
            for (uint8_t i = 0; i < DlgRd8(page, kPageControlCount) && first != 0; ++i) {
                DlgSend(MakeFar(FarSelector(first), static_cast<uint16_t>(FarOffset(first) + i * kDlgControlSize)), 0,
                        kDlgMsgRefresh, 0, 0, 0);
            }
            LabelSet("");
            return 0;
        }
        case kDlgMsgNotify:
            Active(kActiveDrives, message, w2);
            if (w2 == kNoticeSelection) {
                const int16_t current = ComboClassProc(o, 0, CB_GETCURSEL, 0, 0, 0);
                if (current >= 0 && g.nameEdit != 0) {
                    char drive[8] = {};
                    char* b = static_cast<char*>(MemAllocBlock(514));
                    if (b != nullptr) {
                        b[0] = 0;
                        ComboClassProc(o, 0, CB_GETLBTEXT, 0, static_cast<uint16_t>(current), MemFarOf(b));
                        // Copies at most two characters into a zeroed buffer, so the text stays
                        // terminated. If the block could not be had, drive is empty and the test
                        // below sends nothing.
                        std::strncpy(drive, b, 2);
                        MemFreeBlock(b);
                    }
                    std::string d = drive;
                    Lower(&d);
                    if (d.size() == 2 && d[1] == ':') Send(g.nameEdit, kFileSelDrive, d);
                }
            }
            break;
        default:
            break;
    }
    return ComboClassProc(o, window, message, w1, w2, l);
}

// Keeps the information line: kFileSelLabel replaces the text and redraws at once, and an empty
// text clears it.
int16_t DirLabelProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (message == kDlgMsgCreated) {
        const int16_t e = StaticClassProc(o, window, message, w1, w2, l);
        if (e == 0) g.label = o;
        return e;
    }
    if (message == kFileSelLabel) {
        StaticClassProc(o, window, kMsgSetText, 0, 0, l);
        DlgStateSet(o, kStateCreated);
        return StaticClassProc(o, window, kDlgMsgRefresh, 0, 0, 0);
    }
    return StaticClassProc(o, window, message, w1, w2, l);
}

// Differs from a plain check button only in its step, where Enter accepts the name edit's text.
int16_t AcceptRadioProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (message == kDlgMsgStep) return Step(o, window, CheckButtonProc, AcceptByName);
    return CheckButtonProc(o, window, message, w1, w2, l);
}

// An ordinary edit whose Enter accepts the file name; its own text is not used for that.
int16_t AcceptEditProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (message == kDlgMsgStep) return Step(o, window, EditClassProc, AcceptByName);
    return EditClassProc(o, window, message, w1, w2, l);
}
