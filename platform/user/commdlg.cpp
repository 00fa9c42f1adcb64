// The common file dialogs (Open, Save As): a modal dialog with the file name
// field, the file list, the directory list, the file types and the drives,
// as Windows 3.1 lays them out. Names are the DOS names of the drive map (a
// long Linux name shows as its short form), listed in lower case.
#include "platform/user/commdlg.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/kernel/resource.h"
#include "platform/user/dlgtemplate.h"
#include "platform/user/internal.h"

namespace {

// Runs one modal file dialog per call. RunFileDialog checks the caller's OPENFILENAME, puts a
// FileDialog on its stack and hands it to FileDialogProc through WM_INITDIALOG, where OnInit picks
// the starting type and directory and fills the lists. User actions then pass through OnCommand,
// which either changes d.dir or d.pattern and refills the controls, or reaches OnOk, which
// resolves the name, writes the answer into the caller's buffers and ends the dialog through
// Finish. Names are kept in the DOS code page inside and converted on the way in and out. The
// error value is shared by all calls: a run starts by zeroing it, and CommDlgExtendedError reads
// it afterwards.
DWORD g_extendedError = 0;

// The state of one open dialog. It lives on RunFileDialog's stack for as long as the modal call
// lasts.
struct FileDialog {
    // The caller's own structure, not a copy: flags, filter index and answer are written straight
    // into it, and the hook is given the same pointer.
    OPENFILENAME* ofn = nullptr;
    bool save = false;
    // The number RegisterWindowMessage gave for FILEOKSTRING, sent to the hook to ask about a
    // chosen name.
    UINT fileOkMessage = 0;
    std::string dir;       // "C:\DIR\SUB" (no trailing separator but at a root: "C:\")
    std::string pattern;   // of the chosen type: "*.txt;*.prn"
    std::vector<std::string> dirPaths;  // the directory list's entries
    std::vector<std::string> patterns;  // by file-type position
};
// Finds the state behind a dialog window. The pointers are not owned, so an entry must not outlast
// the RunFileDialog call that made it.
std::map<HWND, FileDialog*> g_dialogs;

std::string Lower(std::string s) {
    // The cast to unsigned char matters: tolower has undefined behaviour for the negative values
    // that letters above 0x7F have in a signed char.
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    // A string of nothing but spaces has no first position and gives an empty string. Only spaces
    // are cut, not tabs.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) {
        return name;
    }
    // A root already ends in its separator, so "C:\" and "A.TXT" give "C:\A.TXT", while "C:\DIR"
    // gets one added first.
    return dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

// A name typed in the dialog made into a full DOS path from the dialog's
// directory: "name", "sub\name", "\dir\name", "d:name", "d:\dir\name".
std::string FullPath(const FileDialog& d, const std::string& typed) {
    std::string t = typed;
    std::replace(t.begin(), t.end(), '/', '\\');
    if (t.size() >= 2 && t[1] == ':') {
        if (t.size() >= 3 && t[2] == '\\') {
            return t;
        }
        // "d:name" is relative to that drive's current directory: with TMP current on D, "d:a.txt"
        // becomes "D:\TMP\a.txt". On the drive the dialog is showing, the dialog's directory
        // counts instead, so with C:\DOC listed "c:a.txt" becomes "C:\DOC\a.txt".
        int drive = std::toupper(static_cast<unsigned char>(t[0])) - 'A';
        std::string cur;
        DosGetCurrentDir(drive, &cur);
        std::string base = std::string(1, static_cast<char>('A' + drive)) + ":\\" + cur;
        if (drive == std::toupper(static_cast<unsigned char>(d.dir[0])) - 'A') {
            base = d.dir;
        }
        return JoinPath(base, t.substr(2));
    }
    if (!t.empty() && t[0] == '\\') {
        // The first two characters of d.dir are the drive and its colon, so a path from the root
        // stays on the drive being shown.
        return d.dir.substr(0, 2) + t;
    }
    return JoinPath(d.dir, t);
}

bool IsDirectory(const std::string& path) {
    uint8_t attributes = 0;
    // A root such as "C:\" is judged by whether its drive has a folder in the drive map, not by
    // file attributes.
    if (path.size() == 3 && path[1] == ':' && path[2] == '\\') {
        return !DosDriveFolder(std::toupper(static_cast<unsigned char>(path[0])) - 'A').empty();
    }
    return DosGetAttributes(path.c_str(), &attributes) == DOSERR_OK && (attributes & DOS_ATTR_DIRECTORY) != 0;
}

// True only for something that is not a directory. A failed lookup of any kind counts as not
// existing.
bool FileExists(const std::string& path) {
    uint8_t attributes = 0;
    return DosGetAttributes(path.c_str(), &attributes) == DOSERR_OK && (attributes & DOS_ATTR_DIRECTORY) == 0;
}

// The canonical form of a directory ("C:\DIR"), or empty when it does not
// exist.
std::string CanonicalDir(const std::string& path) {
    std::string canonical;
    if (!IsDirectory(path) || DosCanonicalPath(path.c_str(), &canonical) != DOSERR_OK) {
        return std::string();
    }
    // Only a root keeps its trailing separator. The rest of the dialog relies on this form: it
    // takes the first three characters as the root and a length over three as having directories
    // below it.
    if (canonical.size() > 3 && canonical.back() == '\\') {
        canonical.pop_back();
    }
    return canonical;
}

// Splits at semicolons, trims each part and drops empty ones. "*.txt; *.prn;" gives "*.txt" and
// "*.prn": the last round starts at 13, the string's length, where substr is still valid and
// returns an empty part.
std::vector<std::string> SplitPatterns(const std::string& p) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(';', start);
        std::string one = Trim(p.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!one.empty()) {
            out.push_back(one);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

// Text that DosOemToAnsi reports it cannot convert is passed on in its DOS bytes, so a name is
// never lost from the list.
std::string Ansi(const std::string& oem) {
    std::string ansi;
    return DosOemToAnsi(oem.c_str(), &ansi) ? ansi : oem;
}

// A DOS name as the dialog shows and answers it: lower case in the DOS
// code page (so "LØNN" shows as "lønn", not half folded), then in the
// Windows set.
std::string Shown(const std::string& oem) { return Ansi(DosOemLower(oem)); }

// Uses the dialog's own caption as the box title, so a title set by the caller or its template
// carries over. Returns the button pressed, which the yes/no prompts in OnOk compare with IDYES.
int MessageFor(HWND dlg, const std::string& text, UINT type) {
    char title[80] = {};
    GetWindowText(dlg, title, sizeof title);
    return MessageBox(dlg, text.c_str(), title, type);
}

// ---- filling the controls ----

void FillFiles(HWND dlg, FileDialog& d) {
    HWND list = GetDlgItem(dlg, lst1);
    if (list == 0) {
        return;
    }
    // Drawing is off while the list is refilled, so it does not repaint for every name; it must be
    // turned on again and the list invalidated at the end for the new contents to show.
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // A file can match several patterns, as A.TXT does under "*.txt;*.*". The set lets it into the
    // list once, compared by the form shown.
    std::set<std::string> seen;
    for (const std::string& p : SplitPatterns(d.pattern)) {
        for (const std::string& name : user::DirListEntries(JoinPath(d.dir, p).c_str(), DDL_READWRITE)) {
            std::string shown = Shown(name);
            if (seen.insert(shown).second) {
                SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
            }
        }
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void FillDirectories(HWND dlg, FileDialog& d) {
    // Done before the list is looked up, so a template without the directory list still shows the
    // current path.
    SetDlgItemText(dlg, stc1, Shown(d.dir).c_str());
    HWND list = GetDlgItem(dlg, lst2);
    if (list == 0) {
        return;
    }
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    d.dirPaths.clear();
    // The path from the root down, each level indented, then the
    // sub-directories one level further in.
    std::string root = d.dir.substr(0, 3);
    // For "C:\DIR\SUB" the root is "C:\" and the parts are "DIR" and "SUB". The rows become "c:\",
    // "dir" indented by two spaces and "sub" by four, with the sub-directories of SUB at six.
    std::vector<std::string> parts;
    std::string rest = d.dir.size() > 3 ? d.dir.substr(3) : std::string();
    size_t start = 0;
    while (!rest.empty() && start <= rest.size()) {
        size_t end = rest.find('\\', start);
        parts.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    // Adds a row and its path together, so a row number is also an index into dirPaths. OnOk and
    // OnCommand open directories by that index, so the list must keep the order of insertion and
    // not sort.
    auto add = [&](const std::string& text, const std::string& path) {
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        d.dirPaths.push_back(path);
    };
    add(Lower(root), root);
    std::string path = root;
    std::string indent = "  ";
    for (const std::string& part : parts) {
        path = JoinPath(path, part);
        add(indent + Shown(part), path);
        indent += "  ";
    }
    // Taken before the sub-directories are added, so it is the row of d.dir itself: 2 for
    // "C:\DIR\SUB".
    int current = static_cast<int>(d.dirPaths.size()) - 1;
    std::vector<std::string> subs;
    for (const std::string& e : user::DirListEntries(JoinPath(d.dir, "*.*").c_str(), DDL_DIRECTORY | DDL_EXCLUSIVE)) {
        // Directories come back in brackets, as "[NAME]", and the brackets are cut off. The parent
        // entry is dropped because the levels above are already rows of their own.
        if (e.size() > 2 && e.front() == '[' && e != "[..]") {
            subs.push_back(e.substr(1, e.size() - 2));
        }
    }
    // Sorted here, before rows and paths are added, since sorting in the list box would part the
    // rows from dirPaths.
    std::sort(subs.begin(), subs.end());
    for (const std::string& s : subs) {
        add(indent + Shown(s), JoinPath(d.dir, s));
    }
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
}

// The directory list's own procedure, kept while the list answers letters.
LONG g_dirListProc = 0;

// The directory list indents its entries by their depth: a typed letter
// finds the next entry whose name starts with it, as in any other list.
LRESULT DirListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Spaces and control characters such as Enter go on to the list's own procedure.
    if (msg == WM_CHAR && wParam > ' ') {
        int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        int from = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
        int want = std::toupper(static_cast<unsigned char>(wParam));
        for (int k = 1; k <= n; ++k) {
            // Starts after the selected row and wraps round, trying that row last: with 5 rows and
            // row 3 selected the order is 4, 0, 1, 2, 3. With nothing selected, from is -1 and the
            // first row tried is 0. An empty list never enters the loop, so there is no division
            // by zero.
            int i = ((from < 0 ? -1 : from) + k) % n;
            char text[260] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            std::string name = Trim(text);
            if (!name.empty() && std::toupper(static_cast<unsigned char>(name[0])) == want) {
                SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                // LB_SETCURSEL does not notify the parent, so the message is sent by hand, with
                // the control id in wParam and the window and notification code packed in lParam,
                // as FileDialogProc unpacks them.
                SendMessage(GetParent(list), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(list)),
                            MAKELPARAM(list, LBN_SELCHANGE));
                break;
            }
        }
        // The letter is used up even without a match; the list's own search would compare it with
        // the indented text.
        return 0;
    }
    return CallWindowProc(g_dirListProc, list, msg, wParam, lParam);
}

void FillDrives(HWND dlg, const FileDialog& d) {
    HWND combo = GetDlgItem(dlg, cmb2);
    if (combo == 0) {
        return;
    }
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    // Counts rows, not drives, because unmapped drives get no row. With A, C and D mapped and
    // d.dir on C, the row selected is 1.
    int select = 0;
    int index = 0;
    for (int drive = 0; drive < 26; ++drive) {
        std::string folder = DosDriveFolder(drive);
        if (folder.empty()) {
            continue;
        }
        // The drive letter must stay the first character of the row: OnCommand reads the drive
        // back from it when a row is picked.
        std::string text = std::string(1, static_cast<char>('a' + drive)) + ": " + folder;
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (std::toupper(static_cast<unsigned char>(d.dir[0])) == 'A' + drive) {
            select = index;
        }
        ++index;
    }
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// Call this after d.dir and d.pattern are both settled, since the fills read them and keep no
// copy.
void Refresh(HWND dlg, FileDialog& d) {
    FillFiles(dlg, d);
    FillDirectories(dlg, d);
    FillDrives(dlg, d);
}

// On a directory that does not exist it returns false and leaves d.dir and the controls as they
// were, so the caller can report it or try another.
bool ChangeDir(HWND dlg, FileDialog& d, const std::string& path) {
    std::string dir = CanonicalDir(path);
    if (dir.empty()) {
        return false;
    }
    d.dir = dir;
    Refresh(dlg, d);
    return true;
}

void ShowPattern(HWND dlg, const FileDialog& d) { SetDlgItemText(dlg, edt1, d.pattern.c_str()); }

// ---- OK ----

// The names selected in a multiple-selection file list, when two or more
// are; empty otherwise.
std::vector<std::string> SelectedNames(HWND dlg) {
    std::vector<std::string> names;
    HWND list = GetDlgItem(dlg, lst1);
    // The selection count and item messages work only on multiple-selection lists, so the style is
    // checked first.
    if (list == 0 || (GetWindowLong(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) == 0) {
        return names;
    }
    int count = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
    // A single selected row counts as no multiple selection, which sends it down the ordinary path
    // for one name in OnOk.
    if (count < 2) {
        return names;
    }
    std::vector<int> items(static_cast<size_t>(count));
    SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(items.data()));
    for (int i : items) {
        char text[260] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        names.push_back(text);
    }
    return names;
}

bool ValidName(const std::string& name) {
    // Twelve is the longest 8.3 name: eight characters, the dot and three more.
    if (name.empty() || name.size() > 12) {
        return false;
    }
    for (unsigned char c : name) {
        // The control character test must come first: strchr also finds the terminating zero, so a
        // zero byte would otherwise be matched by accident. The separators are in the set, so only
        // a bare name passes.
        if (c < 0x20 || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr) {
            return false;
        }
    }
    return DosIsValid83(DosOemUpper(name).c_str());
}

// Puts the answer into the caller's buffers; false (and the needed size in
// the buffer's first word) when it does not fit.
bool StoreAnswer(FileDialog& d, const std::string& answer, UINT offset, UINT extension, const std::string& title) {
    OPENFILENAME* ofn = d.ofn;
    if (ofn->lpstrFile == nullptr || answer.size() + 1 > ofn->nMaxFile) {
        if (ofn->lpstrFile != nullptr && ofn->nMaxFile >= 3) {
            // The size includes the terminating zero and is stored low byte first: an answer of
            // 299 characters needs 300, or 0x12C, written as 0x2C and then 0x01. The third byte
            // ends the string, hence the test for room for three.
            size_t need = answer.size() + 1;
            ofn->lpstrFile[0] = static_cast<char>(need & 0xFF);
            ofn->lpstrFile[1] = static_cast<char>((need >> 8) & 0xFF);
            ofn->lpstrFile[2] = 0;
        }
        return false;
    }
    std::memcpy(ofn->lpstrFile, answer.c_str(), answer.size() + 1);
    ofn->nFileOffset = offset;
    ofn->nFileExtension = extension;
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
        // A title that is too long is cut, not treated as an error. strncpy adds no terminator
        // when it cuts, so the last byte is set by hand.
        std::strncpy(ofn->lpstrFileTitle, title.c_str(), ofn->nMaxFileTitle - 1);
        ofn->lpstrFileTitle[ofn->nMaxFileTitle - 1] = 0;
    }
    return true;
}

// The hook's word on the chosen name(s): true when it refuses them.
bool HookRefuses(HWND dlg, const FileDialog& d) {
    const OPENFILENAME* ofn = d.ofn;
    if ((ofn->Flags & OFN_ENABLEHOOK) == 0 || ofn->lpfnHook == nullptr) {
        return false;
    }
    // The hook is given the caller's structure, so StoreAnswer must have run first for it to see
    // the chosen name there.
    return ofn->lpfnHook(dlg, d.fileOkMessage, 0, reinterpret_cast<LPARAM>(ofn)) != 0;
}

// Closes the dialog after an accepted name. The read-only flag is brought up to date on both ways
// out, and a template without the check box clears it.
void Finish(HWND dlg, FileDialog& d, bool fits) {
    HWND readOnly = GetDlgItem(dlg, chx1);
    if (readOnly != 0 && SendMessage(readOnly, BM_GETCHECK, 0, 0) != 0) {
        d.ofn->Flags |= OFN_READONLY;
    } else {
        d.ofn->Flags &= ~OFN_READONLY;
    }
    if (!fits) {
        // The dialog ends with FALSE here, and the error code is what sets this apart from a
        // cancel.
        g_extendedError = FNERR_BUFFERTOOSMALL;
        EndDialog(dlg, FALSE);
        return;
    }
    // Unless the caller asked to keep it, the program's current drive and directory follow the
    // directory the dialog is showing.
    if ((d.ofn->Flags & OFN_NOCHANGEDIR) == 0) {
        DosSetCurrentDrive(std::toupper(static_cast<unsigned char>(d.dir[0])) - 'A');
        DosChangeDir(d.dir.c_str());
    }
    EndDialog(dlg, TRUE);
}

// Works out what the user means, in a fixed order: a row in the focused directory list, several
// selected files, a pattern, a drive or directory, and last a file name. Only Finish closes the
// dialog from here; every other return leaves it open for another try.
void OnOk(HWND dlg, FileDialog& d) {
    // Enter in the directory list opens the folder picked there, as a
    // double click does: a user of the keys has no other way into it.
    HWND dirs = GetDlgItem(dlg, lst2);
    if (dirs != 0 && GetFocus() == dirs) {
        int sel = static_cast<int>(SendMessage(dirs, LB_GETCURSEL, 0, 0));
        if (sel >= 0 && sel < static_cast<int>(d.dirPaths.size())) {
            ChangeDir(dlg, d, d.dirPaths[static_cast<size_t>(sel)]);
            ShowPattern(dlg, d);
        }
        return;
    }
    char buffer[260] = {};
    GetDlgItemText(dlg, edt1, buffer, sizeof buffer);
    std::string text = Trim(buffer);
    if (text.empty()) {
        return;
    }
    OPENFILENAME* ofn = d.ofn;
    // The edit holds Windows characters; the drive map and every name below
    // are DOS names, so the typed text is taken into the DOS code page first.
    // A character the page cannot hold would change the name the user typed:
    // refused rather than written under another name.
    std::string typed;
    if (!DosAnsiToOem(text.c_str(), &typed)) {
        MessageFor(dlg, text + "\nUgyldig filnavn.", MB_OK | MB_ICONEXCLAMATION);
        g_extendedError = 0;
        return;
    }
    // The names are read from the list's selection, not from the edit field, so with two or more
    // files selected they take precedence over typed text.
    std::vector<std::string> several = (ofn->Flags & OFN_ALLOWMULTISELECT) != 0 ? SelectedNames(dlg) : std::vector<std::string>();
    if (several.size() >= 2) {
        // "C:\DIR name1 name2 ...": the directory, then the names.
        std::string answer = Shown(d.dir);
        for (const std::string& n : several) {
            answer += " " + n;
        }
        // The offset is where the first name starts: "C:\DIR" has six characters and a space
        // follows, so it is 7. The extension is 0 because no single one applies to several files.
        bool fits = StoreAnswer(d, answer, static_cast<UINT>(d.dir.size() + 1), 0, several.front());
        if (HookRefuses(dlg, d)) {
            return;
        }
        Finish(dlg, d, fits);
        return;
    }
    // A pattern: list by it.
    if (HasWildcard(typed)) {
        std::string full = FullPath(d, typed);
        size_t sep = full.find_last_of('\\');
        // A separator at position 2 belongs to the root and is kept: "C:\*.txt" gives "C:\", while
        // "C:\DOC\*.txt" has its last separator at 6 and gives "C:\DOC".
        std::string dir = full.substr(0, sep == 2 ? 3 : sep);
        if (!IsDirectory(dir)) {
            MessageFor(dlg, text + "\nKatalogen finnes ikke.", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // Set only once the directory is known to exist, so a bad path keeps the old pattern, and
        // before ChangeDir, whose refill lists the files by it.
        d.pattern = full.substr(sep + 1);
        ChangeDir(dlg, d, dir);
        ShowPattern(dlg, d);
        return;
    }
    std::string full = FullPath(d, typed);
    // A drive or a directory: go there.
    if ((typed.size() == 2 && typed[1] == ':') || IsDirectory(full)) {
        if (!ChangeDir(dlg, d, typed.size() == 2 ? full + "\\" : full)) {
            MessageFor(dlg, text + "\nKatalogen finnes ikke.", MB_OK | MB_ICONEXCLAMATION);
        }
        ShowPattern(dlg, d);
        return;
    }
    size_t sep = full.find_last_of('\\');
    std::string dir = full.substr(0, sep == 2 ? 3 : sep);
    std::string name = full.substr(sep + 1);
    // With the default extension "TXT", "brev" becomes "brev.TXT", but "brev." has a dot and is
    // left alone. This comes before ValidName so that the full name is what gets checked.
    if (name.find('.') == std::string::npos && ofn->lpstrDefExt != nullptr && *ofn->lpstrDefExt != 0) {
        name += std::string(".") + ofn->lpstrDefExt;
    }
    if (!ValidName(name)) {
        MessageFor(dlg, text + "\nUgyldig filnavn.", MB_OK | MB_ICONEXCLAMATION);
        g_extendedError = 0;
        return;
    }
    std::string canonicalDir = CanonicalDir(dir);
    if (canonicalDir.empty()) {
        // A missing directory passes only when the caller set OFN_NOVALIDATE without
        // OFN_PATHMUSTEXIST; the directory part is then used as typed.
        if ((ofn->Flags & OFN_PATHMUSTEXIST) != 0 || (ofn->Flags & OFN_NOVALIDATE) == 0) {
            MessageFor(dlg, text + "\nKatalogen finnes ikke.\nKontroller at riktig katalog er angitt.",
                       MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        canonicalDir = dir;
    }
    std::string path = JoinPath(canonicalDir, DosOemUpper(name));
    std::string spelled;
    if (DosCanonicalPath(path.c_str(), &spelled) == DOSERR_OK) {
        path = spelled;  // an existing file as its directory entry spells it
    }
    bool exists = FileExists(path);
    // Checked before the offer to create the file, so a caller that demands an existing file never
    // gets a yes to creating one.
    if (!exists && (ofn->Flags & OFN_FILEMUSTEXIST) != 0) {
        MessageFor(dlg, Shown(path) + "\nFilen finnes ikke.\nKontroller at riktig katalog og filnavn er angitt.",
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!exists && (ofn->Flags & OFN_CREATEPROMPT) != 0 &&
        MessageFor(dlg, Shown(path) + "\nFilen finnes ikke.\nVil du opprette den?", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    if (exists && d.save && (ofn->Flags & OFN_OVERWRITEPROMPT) != 0 &&
        MessageFor(dlg, Shown(path) + " finnes allerede.\nVil du erstatte den?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        return;
    }
    // For "C:\DOC\BREV.TXT" the name starts at 7, the dot is at 11 and the extension at 12.
    // Without a dot the extension is the path's length, pointing at the terminating zero. The dot
    // is looked for from the name on, so one in a directory name does not count.
    UINT offset = static_cast<UINT>(path.find_last_of('\\') + 1);
    size_t dot = path.find('.', offset);
    UINT extension = dot == std::string::npos ? static_cast<UINT>(path.size()) : static_cast<UINT>(dot + 1);
    // Compared without regard to case. The flag is cleared when the name has no extension or the
    // caller gave no default, so an old value does not linger from an earlier call.
    if (ofn->lpstrDefExt != nullptr && dot != std::string::npos && Lower(path.substr(dot + 1)) != Lower(ofn->lpstrDefExt)) {
        ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    } else {
        ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
    }
    std::string answer = Ansi(path);
    bool fits = StoreAnswer(d, answer, offset, extension, Shown(path.substr(offset)));
    // A refusal keeps the dialog open although the answer is already in the caller's buffer; the
    // next accepted name overwrites it.
    if (HookRefuses(dlg, d)) {
        return;
    }
    Finish(dlg, d, fits);
}

// ---- the dialog procedure ----

void OnInit(HWND dlg, FileDialog& d) {
    OPENFILENAME* ofn = d.ofn;
    if (ofn->lpstrTitle != nullptr) {
        SetWindowText(dlg, ofn->lpstrTitle);
    }
    // The types: "text\0pattern\0" pairs.
    HWND types = GetDlgItem(dlg, cmb1);
    if (ofn->lpstrFilter != nullptr) {
        // Each round steps over one text and one pattern, and an empty text ends the list.
        // Patterns are stored in the order their texts are added, so a row in the type box is an
        // index into patterns.
        for (const char* p = ofn->lpstrFilter; *p != 0;) {
            const char* text = p;
            p += std::strlen(p) + 1;
            const char* pat = p;
            p += std::strlen(p) + 1;
            d.patterns.push_back(pat);
            if (types != 0) {
                SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            }
            // An empty pattern can be the list's final zero, as in "Text\0\0". The pointer has
            // then moved past the end, so the loop must stop before reading it again.
            if (*pat == 0) {
                break;
            }
        }
    }
    // The caller counts types from 1. Zero or a number past the end selects the first type, and
    // without any types the pattern is "*.*".
    DWORD index = ofn->nFilterIndex == 0 ? 1 : ofn->nFilterIndex;
    if (index > d.patterns.size()) {
        index = 1;
    }
    d.pattern = d.patterns.empty() ? "*.*" : d.patterns[index - 1];
    if (types != 0) {
        SendMessage(types, CB_SETCURSEL, index - 1, 0);
    }
    // Where to start: the initial directory, the directory of the initial
    // name, or the current directory.
    std::string initialName = ofn->lpstrFile != nullptr ? Trim(ofn->lpstrFile) : std::string();
    int drive = DosGetCurrentDrive();
    std::string cur;
    DosGetCurrentDir(drive, &cur);
    // The current directory comes first because FullPath needs a valid d.dir to resolve the
    // caller's names. An initial directory that exists then replaces it, and the directory in the
    // initial name, if it exists, replaces that.
    d.dir = JoinPath(std::string(1, static_cast<char>('A' + drive)) + ":\\", cur);
    if (d.dir.size() > 3 && d.dir.back() == '\\') {
        d.dir.pop_back();
    }
    // The caller names folders in Windows characters; the drive map speaks
    // the DOS code page (a folder named with ø is found only so).
    std::string dosDir;
    if (ofn->lpstrInitialDir != nullptr && *ofn->lpstrInitialDir != 0 && DosAnsiToOem(ofn->lpstrInitialDir, &dosDir)) {
        std::string dir = CanonicalDir(FullPath(d, dosDir));
        if (!dir.empty()) {
            d.dir = dir;
        }
    }
    size_t sep = initialName.find_last_of("\\:");
    std::string dosName;
    if (sep != std::string::npos && DosAnsiToOem(initialName.c_str(), &dosName)) {
        std::string full = FullPath(d, dosName);
        size_t s2 = full.find_last_of('\\');
        std::string dir = CanonicalDir(full.substr(0, s2 == 2 ? 3 : s2));
        if (!dir.empty()) {
            d.dir = dir;
            // Only the bare name goes into the edit field once its directory has been taken over.
            // If that directory was not found, the whole text stays for the user to see.
            initialName = initialName.substr(sep + 1);
        }
    }
    if (HWND dirs = GetDlgItem(dlg, lst2)) {
        LONG own = WndProcToken(DirListProc);
        LONG before = GetWindowLong(dirs, GWL_WNDPROC);
        // Saving DirListProc as the procedure to pass on to would make it call itself without end,
        // so a list that already has it is left alone.
        if (before != own) {
            g_dirListProc = before;
            SetWindowLong(dirs, GWL_WNDPROC, own);
        }
    }
    // 259 characters and the terminating zero fill the 260-byte buffer OnOk reads the field into.
    SendDlgItemMessage(dlg, edt1, EM_LIMITTEXT, 259, 0);
    if (!initialName.empty()) {
        SetDlgItemText(dlg, edt1, initialName.c_str());
    } else {
        ShowPattern(dlg, d);
    }
    if ((ofn->Flags & OFN_HIDEREADONLY) != 0) {
        if (HWND box = GetDlgItem(dlg, chx1)) {
            ShowWindow(box, SW_HIDE);
        }
    } else if ((ofn->Flags & OFN_READONLY) != 0) {
        SendDlgItemMessage(dlg, chx1, BM_SETCHECK, 1, 0);
    }
    if ((ofn->Flags & OFN_SHOWHELP) == 0) {
        if (HWND help = GetDlgItem(dlg, pshHelp)) {
            ShowWindow(help, SW_HIDE);
        }
    }
    Refresh(dlg, d);
}

// Turns control notifications into changes of the dialog's state. The notification code is ignored
// for the buttons, which act on any command carrying their id.
void OnCommand(HWND dlg, FileDialog& d, int id, int code) {
    switch (id) {
        case IDOK:
            OnOk(dlg, d);
            break;
        case IDCANCEL:
            // FALSE together with a zero error is how the caller tells a cancel from a failure.
            g_extendedError = 0;
            EndDialog(dlg, FALSE);
            break;
        case pshHelp:
            if (d.ofn->hwndOwner != 0) {
                SendMessage(d.ofn->hwndOwner, RegisterWindowMessage(HELPMSGSTRING), reinterpret_cast<WPARAM>(dlg),
                            reinterpret_cast<LPARAM>(d.ofn));
            }
            break;
        case lst1:
            if (code == LBN_SELCHANGE) {
                // With several files selected the field shows their names joined by spaces.
                std::vector<std::string> several = SelectedNames(dlg);
                std::string text;
                if (!several.empty()) {
                    for (const std::string& n : several) {
                        text += (text.empty() ? "" : " ") + n;
                    }
                } else {
                    HWND list = GetDlgItem(dlg, lst1);
                    // SelectedNames is empty for a single row, so the row with the caret gives the
                    // name, or the current selection if there is no caret row.
                    int sel = static_cast<int>(SendMessage(list, LB_GETCARETINDEX, 0, 0));
                    if (sel < 0) {
                        sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
                    }
                    char name[260] = {};
                    // LB_GETTEXT returns the length or a negative error, so this test skips both
                    // an empty row and a failed read.
                    if (sel >= 0 && SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(name)) > 0) {
                        text = name;
                    }
                }
                if (!text.empty()) {
                    SetDlgItemText(dlg, edt1, text.c_str());
                }
            } else if (code == LBN_DBLCLK) {
                OnOk(dlg, d);
            }
            break;
        case lst2:
            // Only a double click opens a directory. Moving the selection, also by the letters
            // DirListProc handles, changes nothing here, though the hook has already seen the
            // message.
            if (code == LBN_DBLCLK) {
                int sel = static_cast<int>(SendDlgItemMessage(dlg, lst2, LB_GETCURSEL, 0, 0));
                if (sel >= 0 && sel < static_cast<int>(d.dirPaths.size())) {
                    ChangeDir(dlg, d, d.dirPaths[static_cast<size_t>(sel)]);
                    ShowPattern(dlg, d);
                }
            }
            break;
        case cmb1:
            if (code == CBN_SELCHANGE) {
                int sel = static_cast<int>(SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0));
                if (sel >= 0 && sel < static_cast<int>(d.patterns.size())) {
                    d.pattern = d.patterns[static_cast<size_t>(sel)];
                    // Counted from 1 for the caller, so row 2 is stored as 3. It is written at
                    // once and therefore stays even if the user cancels. The directory is
                    // unchanged, so only the file list needs filling again.
                    d.ofn->nFilterIndex = static_cast<DWORD>(sel + 1);
                    FillFiles(dlg, d);
                    ShowPattern(dlg, d);
                }
            }
            break;
        case cmb2:
            if (code == CBN_SELCHANGE) {
                char text[300] = {};
                int sel = static_cast<int>(SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL, 0, 0));
                if (sel >= 0 && SendDlgItemMessage(dlg, cmb2, CB_GETLBTEXT, static_cast<WPARAM>(sel),
                                                   reinterpret_cast<LPARAM>(text)) > 0) {
                    int drive = std::toupper(static_cast<unsigned char>(text[0])) - 'A';
                    std::string cur;
                    DosGetCurrentDir(drive, &cur);
                    std::string path = JoinPath(std::string(1, static_cast<char>('A' + drive)) + ":\\", cur);
                    // A drive opens in its own current directory; if that cannot be opened, the
                    // first three characters of the path, its root, are tried instead.
                    if (!ChangeDir(dlg, d, path)) {
                        ChangeDir(dlg, d, path.substr(0, 3));
                    }
                }
            }
            break;
        default:
            break;
    }
}

BOOL FileDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        FileDialog* d = reinterpret_cast<FileDialog*>(lParam);
        // Registered before OnInit, because the controls it fills can send notifications back here
        // while it is still running.
        g_dialogs[dlg] = d;
        OnInit(dlg, *d);
        OPENFILENAME* ofn = d->ofn;
        if ((ofn->Flags & OFN_ENABLEHOOK) != 0 && ofn->lpfnHook != nullptr) {
            // The hook gets the caller's OPENFILENAME in lParam, not the FileDialog pointer the
            // message came with, and its result becomes the answer to WM_INITDIALOG.
            return static_cast<BOOL>(ofn->lpfnHook(dlg, msg, wParam, reinterpret_cast<LPARAM>(ofn)));
        }
        return TRUE;
    }
    auto it = g_dialogs.find(dlg);
    // Messages that arrive before WM_INITDIALOG, or after the entry is erased, have no state to
    // work on.
    if (it == g_dialogs.end()) {
        return FALSE;
    }
    FileDialog& d = *it->second;
    // The program's hook sees every message first and may take it.
    if ((d.ofn->Flags & OFN_ENABLEHOOK) != 0 && d.ofn->lpfnHook != nullptr &&
        d.ofn->lpfnHook(dlg, msg, wParam, lParam) != 0) {
        return TRUE;
    }
    switch (msg) {
        case WM_COMMAND:
            OnCommand(dlg, d, static_cast<int>(wParam), static_cast<int>(HIWORD(lParam)));
            return TRUE;
        case WM_DESTROY:
            // The state disappears when RunFileDialog returns, so the window's entry goes when the
            // window does.
            g_dialogs.erase(dlg);
            return FALSE;
        default:
            return FALSE;
    }
}

// The dialog the platform shows when the program gives no template.
std::vector<BYTE> DefaultTemplate(bool save, bool multiple) {
    DialogTemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 13, 36, 24, 264, 134,
                           save ? "Lagre som" : "\xC5pne");
    using W = DialogTemplateWriter;
    // The order of the items is the tab order, and a label's underlined letter moves to the next
    // control that takes the focus, so each label must stay ahead of its field.
    t.Item(6, 6, 90, 9, stc3, SS_LEFT, W::kStatic, "Fil&navn:");
    t.Item(6, 16, 90, 12, edt1, ES_AUTOHSCROLL | ES_OEMCONVERT | WS_BORDER | WS_TABSTOP, W::kEdit, "");
    // This list may sort, as its rows are read back by their text. The directory list below has no
    // LBS_SORT because its rows are read back by position.
    t.Item(6, 32, 90, 68, lst1,
           LBS_SORT | LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP | (multiple ? LBS_EXTENDEDSEL : 0),
           W::kList, "");
    t.Item(110, 6, 92, 9, -1, SS_LEFT, W::kStatic, "&Kataloger:");
    // SS_NOPREFIX makes an ampersand in a directory name show as it is instead of underlining the
    // next letter.
    t.Item(110, 18, 92, 9, stc1, SS_LEFT | SS_NOPREFIX, W::kStatic, "");
    t.Item(110, 32, 92, 68, lst2, LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP, W::kList, "");
    t.Item(6, 104, 90, 9, stc2, SS_LEFT, W::kStatic, "Filer av &typen:");
    t.Item(6, 114, 90, 60, cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_BORDER | WS_TABSTOP, W::kCombo, "");
    t.Item(110, 104, 92, 9, stc4, SS_LEFT, W::kStatic, "S&tasjoner:");
    t.Item(110, 114, 92, 68, cmb2, CBS_DROPDOWNLIST | WS_VSCROLL | WS_BORDER | WS_TABSTOP, W::kCombo, "");
    t.Item(208, 6, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, W::kButton, "OK");
    t.Item(208, 24, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, W::kButton, "Avbryt");
    t.Item(208, 46, 50, 12, chx1, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, W::kButton, "&Skrivebeskyttet");
    return t.bytes();
}

// Every check sets its own error code and returns FALSE before a window exists. The save flag
// changes only the default caption and whether OnOk may ask about overwriting.
BOOL RunFileDialog(OPENFILENAME* ofn, bool save) {
    g_extendedError = 0;
    if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAME)) {
        g_extendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if ((ofn->Flags & OFN_ENABLEHOOK) != 0 && ofn->lpfnHook == nullptr) {
        g_extendedError = CDERR_NOHOOK;
        return FALSE;
    }
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
        g_extendedError = FNERR_INVALIDFILENAME;
        return FALSE;
    }
    FileDialog d;
    d.ofn = ofn;
    d.save = save;
    d.fileOkMessage = RegisterWindowMessage(FILEOKSTRING);
    if (d.fileOkMessage == 0) {
        g_extendedError = CDERR_REGISTERMSGFAIL;
        return FALSE;
    }
    int result;
    if ((ofn->Flags & OFN_ENABLETEMPLATE) != 0) {
        if (ofn->hInstance == 0) {
            g_extendedError = CDERR_NOHINSTANCE;
            return FALSE;
        }
        if (ofn->lpTemplateName == nullptr || FindResource(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG) == 0) {
            g_extendedError = CDERR_FINDRESFAILURE;
            return FALSE;
        }
        // The call does not return until the dialog ends, which is what allows a pointer to the
        // local d to be passed along.
        result = DialogBoxParam(ofn->hInstance, ofn->lpTemplateName, ofn->hwndOwner, FileDialogProc,
                                reinterpret_cast<LPARAM>(&d));
    } else {
        std::vector<BYTE> bytes = DefaultTemplate(save, (ofn->Flags & OFN_ALLOWMULTISELECT) != 0);
        result = UserDialogBoxBytes(0, bytes.data(), static_cast<DWORD>(bytes.size()), ofn->hwndOwner, FileDialogProc,
                                    reinterpret_cast<LPARAM>(&d));
    }
    // A negative result means the dialog could not be run. Zero covers both a cancel and a buffer
    // that was too small, and leaves the error as the dialog set it.
    if (result < 0) {
        g_extendedError = CDERR_INITIALIZATION;
        return FALSE;
    }
    return result > 0 ? TRUE : FALSE;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) { return RunFileDialog(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return RunFileDialog(ofn, true); }
// Reading does not clear the value; it stands until the next dialog starts.
DWORD CommDlgExtendedError() { return g_extendedError; }

// Returns 0 when the title was copied, -1 for a path that names no single file, or the buffer size
// needed when there is no buffer or it is too small.
short GetFileTitle(const char* path, char* title, UINT size) {
    if (path == nullptr || *path == 0) {
        return -1;
    }
    const char* name = path;
    // Leaves name just after the last separator or colon. "C:\DOC\" therefore ends in an empty
    // name, which is refused below.
    for (const char* p = path; *p != 0; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') {
            name = p + 1;
        }
    }
    if (*name == 0 || HasWildcard(name)) {
        return -1;
    }
    // Counts the terminating zero: "C:\DOC\BREV.TXT" needs 9, so a buffer of 8 is left untouched
    // and 9 is returned.
    size_t need = std::strlen(name) + 1;
    if (title == nullptr || size < need) {
        return static_cast<short>(need);
    }
    std::memcpy(title, name, need);
    return 0;
}
