/*
 * Moves the program's settings between an INI text file and live variables, driven by one table of
 * keys with defaults. IniLoad fixes the file path and reads the file into a prepared memory image,
 * and lookups search that image, which is loaded again on demand after a write has dropped it.
 * CfgTableSync walks the table and passes each row through a replaceable handler, which either
 * takes the file's value or reports the current one for writing back. IniLoad has to run before
 * CfgStartTexts, because the latter uses the stored path and then performs the first sync. Small
 * path, file and format-list helpers close the file.
 */
#include "core/app/config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/app/restext.h"
#include "core/files/filename.h"
#include "core/text/country.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/system.h"

CfgValueStore CfgValues;
// Kept apart from CfgValues.ints because the undo callback restores it directly; IniLoad sets it
// back to 1 before anything is read.
uint16_t CfgAutoexec = 1;
char CfgFileTexts[6][7] = {};
char CfgDirTexts[6][129] = {};

// name, default text, kind; the defaults of rows 4, 5, 8, 9 and 10 come from
// the country driver at start-up.
CfgRow CfgKeyTable[kCfgRowCount] = {
    {"DEFAULT_DIR", "", 157},        {"READ_EXTENSION", "CW*", 3}, {"WRITE_EXTENSION", "CW4", 3},
    {"SETUP_STRING", "", 513},       {"CURRENCY_STRING", "", 18},  {"DATE", "", 0},
    {"CLOCK", "0", 0},               {"TIME_DATE", "0", 0},        {"TIME", "", 0},
    {"PUNCTUATION", "", 0},          {"CURRENCY_PLACE", "", 0},    {"NEGATIVE", "0", 0},
    {"RELEASE2", "0", 0},            {"TRANSLATION", "0", 0},      {"BEEP", "1", 0},
    {"FILELINKREFRESH", "1", 0},     {"SKIP_WELCOME", "0", 0},     {"SKIP_TEMPLORAS", "0", 0},
    {"TEMPLATE_DIRECTORY", "", 157}, {"AUTOMATIC_GRAPH", "0", 0},  {"LEFT_MARGIN", "4", 0},
    {"RIGHT_MARGIN", "76", 0},       {"BOTTOM_MARGIN", "2", 0},    {"TOP_MARGIN", "2", 0},
    {"PAGE_LENGTH", "66", 0},        {"WAIT_FLAG", "0", 0},        {"AUTO_LINEFEED", "0", 0},
    {"UNDO", "1", 0},                {"AUTOEXEC", "1", 0},         {"INTERVAL", "1", 0},
    {"AUTO_FORMAT", "1", 0},         {"DRAGDROP", "1", 0},         {"DRAGDROPPROMPT", "1", 0},
    {"CURRENCY_DEFAULT", "0", 0},    {"CURRENCY_DISPLAY", "1", 0}, {"ENTER_BEHAVIOR", "0", 0},
};

namespace {

// Indexes into CfgKeyTable, so inserting or moving a table row means renumbering here. Rows
// without a name here have no special case: the handlers treat them in their default branch.
enum Row {
    kRowDefaultDir = 0,
    kRowReadExt = 1,
    kRowWriteExt = 2,
    kRowSetup = 3,
    kRowCurrency = 4,
    kRowDate = 5,
    kRowTime = 8,
    kRowPunctuation = 9,
    kRowCurrencyPlace = 10,
    kRowNegative = 11,
    kRowSkipWelcome = 16,
    kRowTemplateDir = 18,
    kRowUndo = 27,
    kRowWaitFlag = 25,
    kRowAutoLinefeed = 26,
    kRowAutoexec = 28,
    kRowInterval = 29,
};

// Lines are held as offsets into bytes rather than pointers, so they stay valid when the image is
// moved or assigned.
struct IniImage {
    bool loaded = false;
    int locks = 0;
    std::vector<char> bytes;          // prepared: every line ends in a zero byte
    std::vector<uint32_t> lines;      // start of each line
};

// Stays set when reading the file fails, which lets IniImageLock try the same path again later.
char CfgIniPath[158] = {};
IniImage CfgIniImage;
char g_personal[158] = {};
// Borrowed pointer to a variable owned by the caller of CfgSetSkipWelcomeVar; it must outlive its
// use here. While it is null, the row falls back on CfgValues.ints.
uint16_t* g_skipWelcomeVar = nullptr;
// A null entry means the built-in handler serves the row.
CfgHandler g_handlers[kCfgRowCount] = {};

// Folds ASCII letters only, independent of the locale; other bytes must match exactly. The final
// comparison is true only if both texts ended together, so a prefix is not a match.
bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
        char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
        if (x != y) {
            return false;
        }
    }
    return *a == *b;
}

// Cuts the text to size - 1 bytes and always closes it with a zero, except for size 0, where
// nothing is written. memmove allows source and target to overlap.
void CopyBounded(char* dst, size_t size, const char* src) {
    if (size == 0) {
        return;
    }
    size_t n = std::strlen(src);
    if (n > size - 1) {
        n = size - 1;
    }
    std::memmove(dst, src, n);
    dst[n] = 0;
}

// One pass over the file: each line (ended by CR LF, CR, LF or the end of the
// file) ends in a zero byte; names up to the first "=" are upper-cased.
void Prepare(const std::vector<uint8_t>& raw, IniImage& img) {
    img.bytes.clear();
    img.lines.clear();
    // Enough for the whole result: each line end of one or two bytes becomes a single zero, and
    // only a last line without an end adds a byte. For example "a=b", CR LF, "c" becomes "A=b", 0,
    // "C", 0 with line starts 0 and 4.
    img.bytes.reserve(raw.size() + 1);
    size_t i = 0;
    while (i < raw.size()) {
        img.lines.push_back(static_cast<uint32_t>(img.bytes.size()));
        bool inName = true;
        while (i < raw.size() && raw[i] != '\r' && raw[i] != '\n') {
            char c = static_cast<char>(raw[i++]);
            if (c == '=') {
                inName = false;
            } else if (inName && c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 32);
            }
            // A zero byte inside the file would end the line early for the string functions that
            // read it later, so it is stored as a blank.
            img.bytes.push_back(c == 0 ? ' ' : c);
        }
        img.bytes.push_back(0);
        if (i < raw.size() && raw[i] == '\r') {
            ++i;
        }
        if (i < raw.size() && raw[i] == '\n') {
            ++i;
        }
    }
}

// The loaded flag is set only after a complete read. An empty file counts as loaded and simply has
// no lines, so lookups in it give their defaults.
bool ReadImage() {
    std::vector<uint8_t> raw;
    if (CfgReadWhole(CfgHostPath(CfgIniPath), raw) != kErrOk) {
        return false;
    }
    Prepare(raw, CfgIniImage);
    CfgIniImage.loaded = true;
    return true;
}

const char* Line(size_t n) { return CfgIniImage.bytes.data() + CfgIniImage.lines[n]; }

// Section and key names are upper-cased this way to match the names that Prepare upper-cased,
// which lets the searches use a plain memcmp. Null becomes an empty text.
void UpperCopy(const char* src, std::string& out) {
    out.assign(src ? src : "");
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
}

// The header line of a section, or -1. The name between "[" and "]" must
// equal the section's name whole.
long FindSection(const std::string& upper) {
    for (size_t n = 0; n < CfgIniImage.lines.size(); ++n) {
        const char* p = Line(n);
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        if (*p != '[') {
            continue;
        }
        ++p;
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        const char* end = std::strchr(p, ']');
        // A header without its closing bracket is accepted, with the name running to the end of
        // the line.
        if (end == nullptr) {
            end = p + std::strlen(p);
        }
        while (end > p && (end[-1] == ' ' || end[-1] == '\t')) {
            --end;
        }
        if (static_cast<size_t>(end - p) == upper.size() && std::memcmp(p, upper.data(), upper.size()) == 0) {
            // The first matching header wins; a later section of the same name is not searched.
            return static_cast<long>(n);
        }
    }
    return -1;
}

// Needs only the opening bracket, like FindSection, so a header with no closing bracket still ends
// the section before it.
bool IsSectionLine(const char* p) {
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return *p == '[';
}

// The name of a key line (text before its first "=", trimmed), or false for
// empty lines, comments and lines without "=".
bool KeyOfLine(const char* p, const char** name, size_t* len, const char** eq) {
    const char* start = p;
    while (*start == ' ' || *start == '\t') {
        ++start;
    }
    if (*start == 0 || *start == ';') {
        return false;
    }
    const char* e = std::strchr(p, '=');
    if (e == nullptr) {
        return false;
    }
    const char* end = e;
    // Trims blanks before the "=", so "BEEP = 1" gives the name "BEEP" with length 4. The name is
    // not zero-terminated; callers must use the length.
    while (end > start && (end[-1] == ' ' || end[-1] == '\t')) {
        --end;
    }
    *name = start;
    *len = static_cast<size_t>(end - start);
    *eq = e;
    return true;
}

// Hands each key line of the section whose header is line `header` (none
// when it is negative) to visit(name, length, "=" position), in file order,
// until visit answers true.
template <typename Visit>
void ForEachKey(long header, Visit visit) {
    if (header < 0) {
        return;
    }
    for (size_t n = static_cast<size_t>(header) + 1; n < CfgIniImage.lines.size(); ++n) {
        const char* p = Line(n);
        // The next header ends the section. The pointers given to visit lead into the image, so
        // visit must not free or reload it.
        if (IsSectionLine(p)) {
            break;
        }
        const char* name = nullptr;
        size_t len = 0;
        const char* eq = nullptr;
        if (KeyOfLine(p, &name, &len, &eq) && visit(name, len, eq)) {
            return;
        }
    }
}

// The value of a key: true and the text when the key has one (possibly
// empty); false when the default is to be used.
bool LookupValue(const char* section, const char* key, std::string& value) {
    std::string s;
    std::string k;
    UpperCopy(section, s);
    UpperCopy(key, k);
    // Key names from the file arrive with trailing blanks trimmed, so the wanted key must be
    // trimmed too or the lengths would differ.
    while (!k.empty() && (k.back() == ' ' || k.back() == '\t')) {
        k.pop_back();
    }
    bool found = false;
    ForEachKey(FindSection(s), [&](const char* name, size_t len, const char* eq) {
        if (len != k.size() || std::memcmp(name, k.data(), len) != 0) {
            // Answering false moves on to the next key. The first line with a matching name
            // answers true in every case, so later duplicates are ignored, even when the first one
            // holds only blanks.
            return false;
        }
        const char* cursor = eq + 1;
        int skipped = TmbcsSkipBlanks(cursor);
        // "KEY=" with nothing after it is a real, empty value, while "KEY=" followed by blanks
        // alone counts as missing. Blanks after a non-blank text stay in the value.
        if (*cursor == 0 && skipped > 0) {
            return true;   // only blanks: the default
        }
        value.assign(cursor);
        found = true;
        return true;
    });
    return found;
}

// Builds a list of zero-terminated names closed by one more zero. Keys A and BC give A, 0, B, C,
// 0, 0 with length 6; with size 5 the result is A, 0, B, 0, 0 and 5 is returned. The caller must
// pass a size of at least 1.
uint16_t ListKeys(const char* section, char* buffer, uint16_t size) {
    std::string s;
    UpperCopy(section, s);
    std::string names;
    bool any = false;
    ForEachKey(FindSection(s), [&](const char* name, size_t len, const char*) {
        names.append(name, len);
        names.push_back(0);
        any = true;
        return false;
    });
    names.push_back(0);
    // The length counts the closing zero; a list without names is that zero
    // alone (a second one is written when it fits).
    const size_t length = names.size();
    if (!any) {
        names.push_back(0);
    }
    if (names.size() <= size) {
        std::memcpy(buffer, names.data(), names.size());
        return static_cast<uint16_t>(length);
    }
    if (length <= size) {
        std::memcpy(buffer, names.data(), length);
        return static_cast<uint16_t>(length);
    }
    if (size >= 2) {
        std::memcpy(buffer, names.data(), size);
        buffer[size - 2] = 0;
        buffer[size - 1] = 0;
    } else {
        buffer[0] = 0;   // room for the closing zero only
    }
    return size;
}

// Built-in handlers keep their values in CfgValues.
intptr_t StringHandler(int row, int action, intptr_t length) {
    char* buf = nullptr;
    switch (row) {
    case kRowDefaultDir:
        buf = CfgValues.defaultDir;
        break;
    case kRowReadExt:
        buf = CfgValues.readExt;
        break;
    case kRowWriteExt:
        buf = CfgValues.writeExt;
        break;
    case kRowCurrency:
        buf = CfgValues.currency;
        break;
    case kRowTemplateDir:
        buf = CfgValues.templateDir;
        break;
    case kRowSetup:
        if (action == 1) {
            // Sized to the new length before the caller copies into it; the caller's closing zero
            // falls on the string's own terminator. The returned pointer is valid only until the
            // string is next changed.
            CfgValues.setupString.assign(static_cast<size_t>(length), '\0');
            CfgValues.hasSetupString = true;
            return reinterpret_cast<intptr_t>(CfgValues.setupString.data());
        }
        return CfgValues.hasSetupString ? reinterpret_cast<intptr_t>(CfgValues.setupString.c_str()) : 0;
    default:
        return 0;
    }
    if (action == 1) {
        if (row == kRowCurrency) {
            CfgValues.currencyLength = static_cast<uint16_t>(length);
        }
        if (row == kRowTemplateDir && length == 0) {
            return 0;   // an empty value leaves the template directory as it is
        }
        return reinterpret_cast<intptr_t>(buf);
    }
    // Once the file layer has read its settings it owns the extensions and
    // the default directory and changes them itself; its values are the
    // current ones, so a write-back never puts an old value back.
    // A default directory that follows the working directory is written
    // back empty, whatever directory the file layer holds at the moment.
    if (row == kRowDefaultDir && CfgValues.followWorkDir) {
        return reinterpret_cast<intptr_t>("");
    }
    // A non-empty read extension is the sign that the file layer has its settings. The comparison
    // covers rows 0 to 2, so it relies on the directory and the two extensions staying first in
    // the table.
    if (row <= kRowWriteExt && FileReadExt()[0] != 0) {
        return reinterpret_cast<intptr_t>(row == kRowDefaultDir ? FileDefaultDir()
                                          : row == kRowReadExt  ? FileReadExt()
                                                                : FileWriteExt());
    }
    return reinterpret_cast<intptr_t>(buf);
}

// Action 1 takes the value and returns 0; other actions return the current value, which the caller
// compares with the file.
intptr_t IntHandler(int row, int action, intptr_t value) {
    int32_t v = static_cast<int32_t>(value);
    if (action == 1) {
        switch (row) {
        // The value from the file is not kept, and the row reads back as 0. A write-back thus
        // turns WAIT_FLAG=1 in the file into 0.
        case kRowWaitFlag:
        case kRowAutoLinefeed:
            return 0;
        case kRowNegative:
            // The stored flag is the inverse of the file's number: NEGATIVE=0 sets negativeOn, and
            // reading back turns it into 0 again.
            CfgValues.negativeOn = v == 0;
            break;
        case kRowSkipWelcome:
            // A variable that is already nonzero wins over the file; only a zero is replaced.
            if (g_skipWelcomeVar != nullptr && *g_skipWelcomeVar == 0) {
                *g_skipWelcomeVar = static_cast<uint16_t>(v);
            }
            break;
        case kRowUndo:
            UndoDiscard(v ? kUndoNotRecording : kUndoOff);
            break;
        case kRowAutoexec: {
            // The old value goes to the undo log first (9491: not recording).
            uint8_t old[2] = {static_cast<uint8_t>(CfgAutoexec & 0xFF), static_cast<uint8_t>(CfgAutoexec >> 8)};
            UndoRecordBytes(kUndoTypeAutoexec, old, sizeof old);
            CfgAutoexec = static_cast<uint16_t>(v);
            break;
        }
        case kRowInterval:
            // INTERVAL=2 gives a reload value of 36. The unscaled number is what goes into ints,
            // and so what is written back.
            CfgValues.refreshReload = v * 18;
            break;
        default:
            break;
        }
        CfgValues.ints[row] = v;
        return 0;
    }
    switch (row) {
    case kRowWaitFlag:
    case kRowAutoLinefeed:
        return 0;
    case kRowNegative:
        return CfgValues.negativeOn ? 0 : 1;
    case kRowSkipWelcome:
        return g_skipWelcomeVar != nullptr ? *g_skipWelcomeVar : CfgValues.ints[row];
    case kRowAutoexec:
        return CfgAutoexec;
    // Asks the undo layer rather than ints, so a change of state made there reaches the file at
    // the next write-back.
    case kRowUndo:
        return UndoIsEnabled() ? 1 : 0;
    default:
        return CfgValues.ints[row];
    }
}

// A registered handler replaces the built-in one in both directions, so CfgValues is then no
// longer updated for that row. The row must be a valid index; it is not checked here.
intptr_t CallHandler(int row, int action, intptr_t value) {
    if (g_handlers[row] != nullptr) {
        return g_handlers[row](action, value);
    }
    return CfgKeyTable[row].kind == 0 ? IntHandler(row, action, value) : StringHandler(row, action, value);
}

std::string CurrentDosDir() {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
        return {};
    }
    std::string dos;
    if (!KrnHostToDos(cwd, &dos)) {
        return {};
    }
    return dos;
}

// Copies the program directory's INI file only when the target does not exist as a regular file,
// so a user's settings are not overwritten. Failures are not reported here: IniLoad reads the
// target next and returns the error.
void SeedFromProgramDir(const std::string& hostTarget) {
    if (CfgIsFile(hostTarget)) {
        return;
    }
    std::string source = CfgJoin(CfgProgramDir(), kCfgIniName);
    std::vector<uint8_t> bytes;
    if (CfgReadWhole(source, bytes) != kErrOk) {
        return;
    }
    if (FILE* f = std::fopen(hostTarget.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace

ErrCode IniLoad(const char* path) {
    CfgAutoexec = 1;
    // Dropped before the first possible error return, so a failed load leaves no image of the
    // earlier file behind.
    IniImageFree();
    std::string cur = CurrentDosDir();
    if (cur.empty()) {
        return kErrFileBadPath;
    }
    for (auto& d : CfgDirTexts) {
        CopyBounded(d, sizeof d, cur.c_str());
    }
    if (path != nullptr && path[0] != 0) {
        CopyBounded(CfgIniPath, sizeof CfgIniPath, path);
    } else {
        char win[130] = {};
        UINT n = GetWindowsDirectory(win, sizeof win);
        // GetWindowsDirectory returns 0 on failure and the needed size when the buffer is too
        // small, so both cases must be refused before win is used.
        if (n == 0 || n >= sizeof win) {
            return kErrFileBadPath;
        }
        std::string p = win;
        if (p.back() != '\\') {
            p.push_back('\\');
        }
        p += kCfgIniName;
        CopyBounded(CfgIniPath, sizeof CfgIniPath, p.c_str());
        SeedFromProgramDir(CfgHostPath(CfgIniPath));
    }
    if (!ReadImage()) {
        IniImageFree();
        return kErrCannotLoad;
    }
    return kErrOk;
}

const char* IniPath() { return CfgIniPath; }

// Loads the image if needed and counts a user. Call IniImageUnlock only after a true result; the
// image stays in memory after the count returns to zero.
bool IniImageLock() {
    if (!CfgIniImage.loaded && (CfgIniPath[0] == 0 || !ReadImage())) {
        return false;
    }
    ++CfgIniImage.locks;
    return true;
}

void IniImageUnlock() {
    // IniImageFree also resets the count, so an unlock that comes after it must not take the count
    // below zero.
    if (CfgIniImage.locks > 0) {
        --CfgIniImage.locks;
    }
}

// Frees regardless of the lock count. Pointers into the image are invalid afterwards.
void IniImageFree() {
    CfgIniImage = IniImage{};
}

// Does not load the image, so it gives 0 after IniPutString until a read has brought the image
// back.
uint16_t CfgIniLineCount() { return static_cast<uint16_t>(CfgIniImage.lines.size()); }

// Returns the length of the text stored in buffer, cut to size - 1, or the list length from
// ListKeys when key is null. If the file cannot be read, a key request still yields the default,
// but a list request returns 0 and leaves buffer untouched.
uint16_t IniGetString(const char* section, const char* key, const char* def, char* buffer, uint16_t size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    if (!IniImageLock()) {
        if (key == nullptr) {
            return 0;
        }
        std::memset(buffer, 0, size);
        CopyBounded(buffer, size, def ? def : "");
        return static_cast<uint16_t>(std::strlen(buffer));
    }
    if (section == nullptr) {
        IniImageUnlock();
        buffer[0] = 0;
        return 0;
    }
    if (key == nullptr) {
        uint16_t n = ListKeys(section, buffer, size);
        IniImageUnlock();
        return n;
    }
    std::string value;
    if (!LookupValue(section, key, value)) {
        value.assign(def ? def : "");
    }
    IniImageUnlock();
    // Removes the quotes that IniPutString adds; they keep leading blanks, which LookupValue would
    // otherwise skip. For "DM" in quotes the closing quote is at 3, so substr(1, 2) gives DM.
    // Without a closing quote the text stays as it is.
    if (EqualNoCase(key, "CURRENCY_STRING") && !value.empty() && value[0] == '"') {
        size_t close = value.find('"', 1);
        if (close != std::string::npos) {
            value = value.substr(1, close - 1);
        }
    }
    if (EqualNoCase(key, "DEFAULT_DIR")) {
        char converted[158] = {};
        TmbcsFromHost(value.c_str(), converted, sizeof converted);
        value = converted;
    }
    std::memset(buffer, 0, size);
    CopyBounded(buffer, size, value.c_str());
    return static_cast<uint16_t>(std::strlen(buffer));
}

int IniPutString(const char* section, const char* key, const char* value) {
    // The image would be out of date after the write; dropping it makes the next read load the
    // file again. This happens even if the write fails.
    IniImageFree();
    // Null is passed on as an empty text, so this function cannot be used to ask for a key's
    // removal.
    std::string text = value ? value : "";
    if (key != nullptr && EqualNoCase(key, "CURRENCY_STRING")) {
        text = "\"" + text + "\"";
    } else if (key != nullptr && EqualNoCase(key, "DEFAULT_DIR")) {
        char converted[158] = {};
        TmbcsToHost(text.c_str(), converted, sizeof converted);
        text = converted;
    }
    return WritePrivateProfileString(section, key, text.c_str(), CfgIniPath) ? 1 : 0;
}

// The default applies only when the key is missing, holds only blanks or the file cannot be read.
// Text that does not start with a number gives 0, and "12abc" gives 12.
int IniGetInt(const char* section, const char* key, int def) {
    char buf[64];
    if (!IniImageLock()) {
        return def;
    }
    std::string value;
    bool found = LookupValue(section, key, value);
    IniImageUnlock();
    if (!found) {
        return def;
    }
    CopyBounded(buf, sizeof buf, value.c_str());
    // The file is outside input: a number beyond the range of int is
    // clamped rather than left to overflow.
    long n = std::strtol(buf, nullptr, 10);
    if (n > INT32_MAX) {
        return INT32_MAX;
    }
    if (n < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int>(n);
}

int IniPutInt(const char* section, const char* key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return IniPutString(section, key, text);
}

// Null brings back the built-in handler; rows out of range are ignored. The handler must follow
// the row's protocol: numbers go by value, while for text rows action 1 receives a length and
// returns a buffer of at least length + 1 bytes, or 0.
void CfgSetHandler(int row, CfgHandler handler) {
    if (row >= 0 && row < kCfgRowCount) {
        g_handlers[row] = handler;
    }
}

int CfgRowFind(const char* key) {
    for (int r = 0; r < kCfgRowCount; ++r) {
        if (EqualNoCase(CfgKeyTable[r].name, key)) {
            return r;
        }
    }
    return -1;
}

// Action 1 loads each row into the program, 0 writes back rows whose current value differs from
// the file, and 2 writes all rows. Returns 0 at the first failed write, with the rows before it
// already written; action 1 writes nothing and returns 1.
int CfgTableSync(int action) {
    for (int r = 0; r < kCfgRowCount; ++r) {
        const CfgRow& row = CfgKeyTable[r];
        if (row.kind == 0) {
            int fileValue = IniGetInt(kCfgSection, row.name, std::atoi(row.defaultText));
            intptr_t current = CallHandler(r, action, fileValue);
            if (action == 1) {
                continue;
            }
            // A missing key reads as its default, so an unchanged default is not written. With no
            // BEEP line and the value still 1 the file stays as it is; once the value is 0, BEEP=0
            // is added.
            if (static_cast<int>(current) != fileValue || action == 2) {
                if (!IniPutInt(kCfgSection, row.name, static_cast<int>(current))) {
                    return 0;
                }
            }
            continue;
        }
        // For text rows kind is the longest length allowed, so one more byte is needed for the
        // closing zero. DEFAULT_DIR with kind 157 is read through 158 bytes.
        std::string value(row.kind + 1u, '\0');
        uint16_t len = IniGetString(kCfgSection, row.name, row.defaultText, value.data(),
                                    static_cast<uint16_t>(row.kind + 1u));
        value.resize(len);
        intptr_t result = CallHandler(r, action, len);
        if (action == 1) {
            if (result != 0) {
                char* dest = reinterpret_cast<char*>(result);
                std::memcpy(dest, value.data(), len);
                dest[len] = 0;
            }
            if (r == kRowDefaultDir && g_handlers[r] == nullptr) {
                // An empty DEFAULT_DIR means the working directory is followed; the flag makes
                // StringHandler report an empty text later, so the directory of the moment is not
                // saved. With a handler registered, the flag is left alone.
                CfgValues.followWorkDir = len == 0;
            }
            continue;
        }
        const char* current = reinterpret_cast<const char*>(result);
        if ((current != nullptr && value != current) || action == 2) {
            if (!IniPutString(kCfgSection, row.name, current ? current : "")) {
                return 0;
            }
        }
    }
    return 1;
}

// Undo callback: rebuilds the value from the low byte first, the order IntHandler recorded. It
// sets the variable directly, so undoing does not record a new entry. Shorter payloads are
// ignored.
void CfgUndoAutoexec(void* payload, uint16_t size) {
    if (size >= 2) {
        const auto* p = static_cast<const uint8_t*>(payload);
        CfgAutoexec = static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
}

int CfgStartTexts() {
    // Must come before the sync at the end, which sets AUTOEXEC through IntHandler and so hands a
    // record of this type to the undo log.
    UndoRegisterType(kUndoTypeAutoexec, CfgUndoAutoexec);
    ResTextCopy(3345, CfgValues.readExt, sizeof CfgValues.readExt);
    ResTextCopy(3331, CfgValues.writeExt, sizeof CfgValues.writeExt);
    static const ResTextId kFileTexts[6] = {3340, 3352, 3338, 3349, 3350, 3351};
    for (int i = 0; i < 6; ++i) {
        ResTextCopy(kFileTexts[i], CfgFileTexts[i], sizeof CfgFileTexts[i]);
    }
    char personal[158] = {};
    // The limit of 157 yields at most 156 characters, which leaves room in the 158 bytes for an
    // added backslash and the closing zero.
    GetPrivateProfileString("directories", "personal", "", personal, 157, CfgIniPath);
    size_t n = std::strlen(personal);
    if (n > 0 && personal[n - 1] != '\\' && n < 157) {
        personal[n] = '\\';
        personal[n + 1] = 0;
    }
    CopyBounded(g_personal, sizeof g_personal, personal);
    if (const uint8_t* info = CtyInfoBlock()) {
        // Clears six bytes and copies five, so the text is closed even if the country block has no
        // zero there. The defaults have to be in place before CfgTableSync reads them.
        std::memset(CfgKeyTable[kRowCurrency].defaultText, 0, 6);
        std::memcpy(CfgKeyTable[kRowCurrency].defaultText, info + kCtyInfoCurrency, 5);
        const int offsets[4] = {kCtyInfoDateFormat, kCtyInfoTimeFormat, kCtyInfoPunctuation, kCtyInfoCurrencyPlace};
        const int rows[4] = {kRowDate, kRowTime, kRowPunctuation, kRowCurrencyPlace};
        for (int i = 0; i < 4; ++i) {
            // The remainder keeps the default to a single digit: a byte of 2 gives "2", and 12
            // would give "2" as well.
            CfgKeyTable[rows[i]].defaultText[0] = static_cast<char>('0' + info[offsets[i]] % 10);
            CfgKeyTable[rows[i]].defaultText[1] = 0;
        }
    } else {
        for (int row : {kRowDate, kRowTime, kRowPunctuation, kRowCurrencyPlace}) {
            std::strcpy(CfgKeyTable[row].defaultText, "0");
        }
    }
    return CfgTableSync(1);
}

// Goes through the row's handler instead of assigning, so with the built-in handler the old value
// reaches the undo log.
void CfgAutoexecSet(bool on) { CallHandler(kRowAutoexec, 1, on ? 1 : 0); }
uint16_t CfgAutoexecGet() { return CfgAutoexec; }
ErrCode CfgWriteBackChanged() { return CfgTableSync(0) ? kErrOk : kErrWriteFailed; }
void CfgSetSkipWelcomeVar(uint16_t* var) { g_skipWelcomeVar = var; }
const char* CfgPersonalDir() { return g_personal; }

std::string CfgProgramDir() {
    const char* d = KrnProgramDir();
    return d ? d : "";
}

// A path that cannot be converted is returned unchanged, and null gives an empty string.
std::string CfgHostPath(const char* path) {
    std::string host;
    if (path == nullptr || !KrnPathToHost(path, nullptr, &host)) {
        return path ? path : "";
    }
    return host;
}

bool CfgIsFile(const std::string& hostPath) {
    struct stat st {};
    return !hostPath.empty() && ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string CfgJoin(const std::string& dir, const char* name) {
    if (dir.empty()) {
        return name;
    }
    // A backslash anywhere or a colon in second place marks a DOS path. "C:" and "A.INI" give
    // "C:\A.INI", while "/opt/x" gives "/opt/x/A.INI". A separator already at the end is not
    // doubled.
    bool dos = dir.find('\\') != std::string::npos || (dir.size() >= 2 && dir[1] == ':');
    char sep = dos ? '\\' : '/';
    std::string out = dir;
    if (out.back() != sep) {
        out.push_back(sep);
    }
    return out + name;
}

// On any error out is empty, so no partial content reaches the caller. An empty file is a success
// with no bytes.
ErrCode CfgReadWhole(const std::string& hostPath, std::vector<uint8_t>& out) {
    out.clear();
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (f == nullptr) {
        return kErrCannotLoad;
    }
    struct stat st {};
    // Checks the opened file rather than the path, so the type and size belong to what is read.
    // Opening a directory for reading can succeed on Unix, hence the test for a regular file.
    if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return kErrCannotLoad;
    }
    // Files of ours are small; anything beyond 16 MB is not one of them.
    if (st.st_size > (16 << 20)) {
        std::fclose(f);
        return kErrMemFull;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    std::fclose(f);
    if (got != out.size()) {
        out.clear();
        return kErrCannotLoad;
    }
    return kErrOk;
}

// Moves the formats named in the comma-separated list to the front, in list order, and keeps the
// others in their old order. Formats A, B, C, D with the list "D, b" become D, A, B, C and then D,
// B, A, C. Unknown names are skipped.
void CfgFormatPriorities(std::vector<std::string>& formats, const char* list) {
    if (list == nullptr) {
        return;
    }
    size_t insert = 0;
    const char* p = list;
    while (*p != 0) {
        const char* end = std::strchr(p, ',');
        if (end == nullptr) {
            end = p + std::strlen(p);
        }
        std::string name(p, static_cast<size_t>(end - p));
        while (!name.empty() && name.front() == ' ') {
            name.erase(name.begin());
        }
        while (!name.empty() && name.back() == ' ') {
            name.pop_back();
        }
        // Entries before insert are already placed; starting here keeps a name repeated in the
        // list from moving them again.
        for (size_t i = insert; i < formats.size(); ++i) {
            if (EqualNoCase(formats[i].c_str(), name.c_str())) {
                if (i != insert) {
                    // A copy is needed because erase destroys or overwrites the element before it
                    // is inserted again.
                    std::string moved = formats[i];
                    formats.erase(formats.begin() + static_cast<long>(i));
                    formats.insert(formats.begin() + static_cast<long>(insert), moved);
                }
                ++insert;
                break;
            }
        }
        p = *end ? end + 1 : end;
    }
}
