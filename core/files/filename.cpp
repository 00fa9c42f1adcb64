/*
 * Splits file names into drive, directory, name and extension, joins them again, and keeps the
 * program's directory and extension settings. Text goes through ParseCore, which takes off the
 * drive and a trailing keyword, then SplitRest, which finds the parts and fills in defaults, and
 * Assemble, which stores the text with its offsets. The parts lie end to end in one text, so
 * changing one part means moving the offsets behind it. Relative directories are resolved by
 * changing the DOS current directory, reading it back and restoring it. The settings live in
 * gNames; FileNamesInit loads them and registers their undo replays, so it belongs before the
 * first use of a setter.
 */
#include "core/files/filename.h"

#include <cstdio>
#include <cstring>

#include "core/app/config.h"
#include "core/app/restext.h"
#include "core/files/access.h"
#include "core/files/holds.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "platform/dos/dos.h"

// Decides what FileSpecValidate does with a name or extension that is too long: the strict mode
// refuses it, any other value cuts it to the limit.
uint16_t FileNameMode = kFileNameModeDos;

namespace {

// These three limits count characters, not bytes; a multi-byte character counts once. The
// directory limit includes its separators.
constexpr uint16_t kDirMaxChars = 64;
constexpr uint16_t kNameMaxChars = 8;
constexpr uint16_t kExtMaxChars = 4;   // dot included
constexpr uint16_t kDirTextSize = 158;

// Undo kinds of the setters.
constexpr uint16_t kUndoWriteExt = 69;
constexpr uint16_t kUndoWorkDir = 70;
constexpr uint16_t kUndoReadExt = 72;
// Also compared with the kind argument of FileSetDefaultDir, so this number is part of that call's
// contract as well as an undo type.
constexpr uint16_t kUndoSecondDir = 77;
constexpr uint16_t kUndoDefaultDir = 78;

// The state behind the setters and getters. The setters store directories in the form
// CheckDirectory returns, ending in a separator; DEFAULT_DIR from the settings file is taken as
// written, and SplitRest adds a missing separator when it is used.
struct NameSettings {
    char readExt[8] = "CW*";
    char writeExt[8] = "CW4";
    char defaultDir[kDirTextSize] = {};
    char secondDir[kDirTextSize] = {};
    char workDir[kDirTextSize] = {};
    char searchDir1[kDirTextSize] = {};
    char searchDir2[kDirTextSize] = {};
    // Filled by FileResolveOpenName. FileOpenSpec hands out its address, so the next resolve
    // overwrites what a caller still holds.
    FileSpec openSpec = {};
};
NameSettings gNames;

// Words used when the resource-text file does not hold a text.
struct TextDefault {
    uint16_t id;
    const char* text;
};
constexpr TextDefault kTextDefaults[] = {
    {3328, "XLS"}, {3329, "CW1"}, {3330, "CW3"}, {3331, "CW4"}, {3338, "BAK"},
    {3340, "CW4"}, {3348, "CW1"}, {3349, "*"},   {3351, "PRN"}, {3352, "CWT"},
    {3353, "Uten navn"}, {3354, "BAK"}, {3358, "CW4"}, {3362, "Ja"}, {3363, "Nei"},
    {3364, "Holdt"}, {3365, ""}, {3369, " p\xE5"}, {3372, " som"}, {3375, "*?\"<>|"},
    {3376, "+=[];,"}, {3384, "AUTO"}, {3393, "XLS"}, {3398, "XLW"},
};

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Character count of n bytes of text, stepping multi-byte characters.
uint16_t CharCount(const char* p, uint16_t n) {
    // Stops at a zero byte even before n is used up. A character length of zero or less counts as
    // one byte, otherwise the loop would never advance.
    uint16_t chars = 0;
    const char* end = p + n;
    while (p < end && *p) {
        int len = TmbcsCharLenAt(p);
        p += len > 0 ? len : 1;
        ++chars;
    }
    return chars;
}

// Byte length of the first `chars` characters of n bytes.
uint16_t BytesOfChars(const char* p, uint16_t n, uint16_t chars) {
    const char* start = p;
    const char* end = p + n;
    while (p < end && *p && chars > 0) {
        int len = TmbcsCharLenAt(p);
        p += len > 0 ? len : 1;
        --chars;
    }
    // The last character may reach past the n bytes when it is cut off there, so the result is
    // held to n.
    return static_cast<uint16_t>((p > end ? end : p) - start);
}

// Works the offsets out from the lengths, which keeps the parts free of gaps. Lengths 2, 6, 1 and
// 4, as in C:\DOCS\A.CW4, give a directory at 2, a name at 8 and an extension at 9. The extension
// length includes its dot.
void SetParts(FileSpec* s, uint16_t drive, uint16_t dir, uint16_t name, uint16_t ext) {
    s->driveOff = 0;
    s->driveLen = drive;
    s->dirOff = drive;
    s->dirLen = dir;
    s->nameOff = static_cast<uint16_t>(drive + dir);
    s->nameLen = name;
    s->extOff = static_cast<uint16_t>(drive + dir + name);
    s->extLen = ext;
}

uint16_t TextLen(const FileSpec* s) { return static_cast<uint16_t>(s->extOff + s->extLen); }

// Builds a spec from its four parts; 9333 when they do not fit.
ErrCode Assemble(FileSpec* s, const char* drive, uint16_t dl, const char* dir, uint16_t dirl, const char* name,
                 uint16_t nl, const char* ext, uint16_t el) {
    // Added up in 32 bits, so four 16-bit lengths cannot wrap round and pass the limit.
    uint32_t total = static_cast<uint32_t>(dl) + dirl + nl + el;
    if (total > kFileSpecTextMax) {
        return kErrFileTooLong;
    }
    // The text is built aside and copied over at the end, so the parts may point into s->text
    // itself, and a refusal leaves the spec untouched.
    char buf[kFileSpecTextMax + 1];
    char* p = buf;
    std::memcpy(p, drive, dl);
    p += dl;
    std::memcpy(p, dir, dirl);
    p += dirl;
    std::memcpy(p, name, nl);
    p += nl;
    std::memcpy(p, ext, el);
    p += el;
    *p = 0;
    std::memcpy(s->text, buf, total + 1);
    SetParts(s, dl, dirl, nl, el);
    return kErrOk;
}

// An empty word counts as no match; a text that is blank in the resource file thus switches its
// keyword off instead of matching everywhere.
bool MatchTextAt(uint16_t id, const char* at) {
    const char* word = FileText(id);
    if (!word[0]) {
        return false;
    }
    const char* cursor = at;
    return TmbcsMatchNoCase(word, cursor) == 0;
}

// Splits `rest` (no drive) into directory, name and extension and stores
// the spec with the given drive. A separator-free rest takes the default
// directory when allowed.
ErrCode SplitRest(FileSpec* spec, const char* drive, uint16_t dl, const char* rest, uint16_t rl,
                  const char* defaultDirPart, const char* defaultExt, bool checkName = true) {
    int lastSep = -1;
    int lastDot = -1;
    for (uint16_t i = 0; i < rl;) {
        char c = rest[i];
        if (IsSep(c)) {
            lastSep = i;
            // Dots before a separator belong to directory names. In A.B\C the dot is forgotten at
            // the separator, leaving directory A.B\, name C and no extension.
            lastDot = -1;
        } else if (c == '.') {
            lastDot = i;
        }
        // Steps whole characters, so a later byte of a multi-byte character that happens to equal
        // a separator or a dot is not taken for one.
        int len = TmbcsCharLenAt(rest + i);
        i = static_cast<uint16_t>(i + (len > 0 ? len : 1));
    }
    // One byte more than a full text with terminator, because a separator may be added below to a
    // directory that already has the maximum length. Assemble then refuses the total.
    char dir[kFileSpecTextMax + 2];
    uint16_t dirl = 0;
    if (lastSep >= 0) {
        dirl = static_cast<uint16_t>(lastSep + 1);
        if (dirl > kFileSpecTextMax) {
            return kErrFileTooLong;
        }
        std::memcpy(dir, rest, dirl);
    } else if (defaultDirPart && defaultDirPart[0]) {
        size_t n = std::strlen(defaultDirPart);
        if (n > kFileSpecTextMax) {
            return kErrFileTooLong;
        }
        std::memcpy(dir, defaultDirPart, n);
        dirl = static_cast<uint16_t>(n);
    }
    // Gives a directory without a closing separator one. FileChangeDir and FileSpecParentDir count
    // on a directory part ending that way.
    if (dirl > 0 && !IsSep(dir[dirl - 1])) {
        dir[dirl++] = '\\';
    }
    const char* name = rest + (lastSep + 1);
    uint16_t nl;
    const char* ext = "";
    uint16_t el = 0;
    char extBuf[16];
    // The last dot splits, so A.B.C has name A.B and extension .C. A closing dot counts as an
    // extension of its own: NOTE. keeps the single dot and does not get the default extension.
    if (lastDot >= 0) {
        nl = static_cast<uint16_t>(lastDot - (lastSep + 1));
        ext = rest + lastDot;
        el = static_cast<uint16_t>(rl - lastDot);
    } else {
        nl = static_cast<uint16_t>(rl - (lastSep + 1));
        if (defaultExt && defaultExt[0]) {
            size_t n = std::strlen(defaultExt);
            // The 16 bytes hold the dot, at most 14 characters and the terminator.
            if (n > sizeof extBuf - 2) {
                return kErrFileTooLong;
            }
            extBuf[0] = '.';
            std::memcpy(extBuf + 1, defaultExt, n + 1);
            ext = extBuf;
            el = static_cast<uint16_t>(n + 1);
        }
    }
    // Too long a name is refused here in either name mode. The cutting in FileSpecValidate is
    // therefore reached only by texts that skip this check, such as those from ParseTilde, or by
    // direct calls.
    if (checkName && CharCount(name, nl) > kNameMaxChars) {
        return kErrFileTooLong;
    }
    return Assemble(spec, drive, dl, dir, dirl, name, nl, ext, el);
}

// Takes the two bytes "~:" as the drive part. No default directory or extension is applied and the
// name length is left to FileSpecValidate, which cuts or refuses it according to FileNameMode.
ErrCode ParseTilde(FileSpec* spec, const char* text, uint16_t len) {
    ErrCode e = SplitRest(spec, text, 2, text + 2, static_cast<uint16_t>(len - 2), nullptr, nullptr, false);
    if (e == kErrFileTooLong || len > kFileSpecTextMax) {
        FileSpecClear(spec);
        return kErrFileTooLong;
    }
    if (e) {
        return e;
    }
    return FileSpecValidate(spec);
}

ErrCode ParseCore(FileSpec* spec, const char* text, const char* defaultDir, const char* defaultExt, bool complete,
                  int* modeOut) {
    // Cleared before the text is read, so text must not point into the same spec. Null or empty
    // text ends as an empty spec and kErrOk, which callers have to tell apart from a real name.
    FileSpecClear(spec);
    if (modeOut) {
        *modeOut = kFileWildPlain;
    }
    if (!text || !text[0]) {
        return kErrOk;
    }
    size_t full = std::strlen(text);
    // Such names leave before the colon, keyword and completion steps, so the mode stays plain and
    // no current directory is touched.
    if (text[0] == '~' && text[1] == ':') {
        if (full > kFileSpecTextMax) {
            return kErrFileTooLong;
        }
        return ParseTilde(spec, text, static_cast<uint16_t>(full));
    }
    int mode = kFileWildPlain;
    int lastSpace = -1;
    bool hasDrive = false;
    size_t i = 0;
    size_t stop = full;
    while (i < full) {
        char c = text[i];
        if (c == '.') {
            // A dot or separator forgets the space, so the keyword tested after the loop can only
            // start at the last space of the final stretch of text.
            lastSpace = -1;
        } else if (IsSep(c)) {
            lastSpace = -1;
        } else if (c == ':') {
            // A colon is accepted only as the second byte, directly after the drive letter.
            // Whether that byte is a letter is not checked here; FileChangeDir does that when the
            // drive is used.
            if (i == 1) {
                hasDrive = true;
            } else {
                return kErrFileBadPath;
            }
        } else if (c == ' ') {
            lastSpace = static_cast<int>(i);
            // This keyword is tried at each space and ends the scan at the first match; what
            // follows it is dropped from the name.
            if (MatchTextAt(3369, text + i)) {
                mode = kFileWildKeyword2;
                stop = i;
                break;
            }
        }
        int len = TmbcsCharLenAt(text + i);
        i += len > 0 ? static_cast<size_t>(len) : 1;
    }
    // Tried only when the other keyword was not found. With the built-in word, "BREV som" has its
    // last space at 4, so stop becomes 4 and the name is BREV.
    if (lastSpace >= 0 && mode == kFileWildPlain) {
        if (MatchTextAt(3372, text + lastSpace)) {
            mode = kFileWildKeyword1;
            stop = static_cast<size_t>(lastSpace);
        }
    }
    if (modeOut) {
        *modeOut = mode;
    }
    if (stop > kFileSpecTextMax) {
        return kErrFileTooLong;
    }
    char drive[3] = {};
    uint16_t dl = 0;
    const char* rest = text;
    if (hasDrive) {
        drive[0] = text[0];
        drive[1] = ':';
        dl = 2;
        // The default directory lends its drive even when the text names a directory. With default
        // D:\DOCS\, the text \A\B.CW4 becomes D:\A\B.CW4, while B.CW4 becomes D:\DOCS\B.CW4.
        rest = text + 2;
    } else if (defaultDir && defaultDir[0] && defaultDir[1] == ':') {
        drive[0] = defaultDir[0];
        drive[1] = ':';
        dl = 2;
    }
    uint16_t rl = static_cast<uint16_t>(stop - static_cast<size_t>(rest - text));
    const char* defDirPart = nullptr;
    // A text with its own drive gets no default directory: C:B.CW4 stays relative to the current
    // directory of drive C, since the default may belong to another drive.
    if (!hasDrive && defaultDir) {
        defDirPart = (defaultDir[0] && defaultDir[1] == ':') ? defaultDir + 2 : defaultDir;
    }
    ErrCode e = SplitRest(spec, drive, dl, rest, rl, defDirPart, defaultExt);
    if (e) {
        FileSpecClear(spec);
        return e;
    }
    // A failed split leaves the spec empty, but an error from completion or validation returns
    // with the parts still filled in. Callers must go by the error code, not by an empty spec.
    if (complete) {
        e = FileSpecComplete(spec);
        if (e) {
            return e;
        }
    }
    return FileSpecValidate(spec);
}

// A TMBCS text from DOS bytes.
void FromDos(const char* dos, char* out, uint16_t size) { TmbcsFromSet(kTmbcsSetDos, dos, out, size); }

// Gives 0 for A up to 25 for Z in either case, and -1 for anything else, which callers turn into a
// drive-letter error.
int DriveOfLetter(char c) {
    if (c >= 'a' && c <= 'z') {
        return c - 'a';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    return -1;
}

// Null is copied as an empty text. Longer text is cut to size - 1 bytes, and the result is
// terminated either way.
void CopyText(char* dest, const char* src, size_t size) {
    if (!src) {
        src = "";
    }
    std::snprintf(dest, size, "%s", src);
}

void ReplayText(void* payload, uint16_t size, char* target, size_t targetSize) {
    if (size == 0) {
        return;
    }
    const char* p = static_cast<const char*>(payload);
    // RecordText stores the terminator too, so "CW4" arrives as 4 bytes. A 7-byte extension
    // arrives as 8 in an 8-byte target: 7 are copied and the terminator is written afterwards.
    size_t n = size < targetSize ? size : targetSize - 1;
    std::memcpy(target, p, n);
    target[n] = 0;
}

ErrCode RecordText(uint16_t type, const char* text) {
    ErrCode e = UndoRecordBytes(type, text, static_cast<uint16_t>(std::strlen(text) + 1));
    // Undo being off is no reason to refuse a setting. Other errors go back to the setter, which
    // then stops before it has changed anything.
    return e == kErrUndoNotRecording ? kErrOk : e;
}

void SetCurrentName(const char* text) {
    // Slot 0 quotes the last name handed in, for messages.
    static char last[kFileSpecTextMax + 1];
    CopyText(last, text, sizeof last);
    MemSlotSet(0, last);
}

// Converts a directory text into the canonical directory spec; 9252 when
// the directory cannot be made current.
ErrCode CheckDirectory(const char* text, FileSpec* dir) {
    // Empty text passes as an empty spec; changing to that does nothing, so the result is the
    // current directory.
    if (!FileSpecMakeDir(dir, text)) {
        return kErrFileBadDir;
    }
    FileSpec saved;
    if (FileSpecCurrentDir(&saved)) {
        return kErrFileBadDir;
    }
    ErrCode e = FileChangeDir(dir);
    if (!e) {
        FileSpec now;
        e = FileSpecCurrentDir(&now);
        if (!e) {
            // What is stored is the directory DOS reports, not the typed text, so a relative entry
            // comes back with drive and full path.
            FileSpecCopy(dir, &now);
        }
    }
    // Done after a failure too: FileChangeDir switches the drive before the directory, so a bad
    // directory on another drive would otherwise leave that drive current.
    FileChangeDir(&saved);
    return e ? kErrFileBadDir : kErrOk;
}

}  // namespace

const char* FileText(uint16_t id) {
    // A blank resource text counts as absent and falls back to the built-in word. An id known to
    // neither gives "", not null, so callers can read the first byte untested.
    const char* t = ResTextById(id);
    if (t && t[0]) {
        return t;
    }
    for (const auto& d : kTextDefaults) {
        if (d.id == id) {
            return d.text;
        }
    }
    return "";
}

// ---- Parsing ----

ErrCode FileSpecParse(FileSpec* spec, const char* text, const char* defaultDir, const char* defaultExt) {
    return ParseCore(spec, text, defaultDir, defaultExt, false, nullptr);
}

ErrCode FileSpecParseFull(FileSpec* spec, const char* text, const char* defaultDir, const char* defaultExt) {
    return ParseCore(spec, text, defaultDir, defaultExt, true, nullptr);
}

ErrCode FileSpecFromText(FileSpec* spec, const char* text) {
    return ParseCore(spec, text, nullptr, nullptr, false, nullptr);
}

ErrCode FileSpecParseWild(FileSpec* spec, const char* text, const char* defaultDir, int* mode) {
    int m = kFileWildPlain;
    // Asks for completion, so the directory must exist, and no default extension is given, so a
    // missing one stays missing.
    ErrCode e = ParseCore(spec, text, defaultDir, nullptr, true, &m);
    if (e) {
        return e;
    }
    bool wild = false;
    for (uint16_t i = spec->nameOff; i < TextLen(spec); ++i) {
        if (spec->text[i] == '?' || spec->text[i] == '*') {
            wild = true;
        }
    }
    // A wildcard, or no name and extension at all, overrides a keyword mode found by ParseCore.
    if (wild || (spec->nameLen == 0 && spec->extLen == 0)) {
        m = kFileWildPattern;
        // A single closing dot is dropped from a pattern: "A*." becomes "A*".
        if (spec->extLen == 1) {
            spec->text[spec->extOff] = 0;
            spec->extLen = 0;
        }
    }
    if (mode) {
        *mode = m;
    }
    return kErrOk;
}

// Returns 1 on success and 0 on failure, unlike the parsers, whose success code is kErrOk.
int FileSpecMakeDir(FileSpec* spec, const char* text) {
    FileSpec tmp;
    if (ParseCore(&tmp, text, nullptr, nullptr, false, nullptr)) {
        return 0;
    }
    uint16_t tail = static_cast<uint16_t>(tmp.nameLen + tmp.extLen);
    if (tail == 0) {
        FileSpecCopy(spec, &tmp);
        return 1;
    }
    // Name and extension become the last directory level.
    if (TextLen(&tmp) + 1 > kFileSpecTextMax) {
        return 0;
    }
    tmp.text[TextLen(&tmp)] = '\\';
    tmp.text[TextLen(&tmp) + 1] = 0;
    SetParts(&tmp, tmp.driveLen, static_cast<uint16_t>(tmp.dirLen + tail + 1), 0, 0);
    FileSpecCopy(spec, &tmp);
    return FileSpecValidate(spec) ? 0 : 1;
}

// ---- Rendering and editing ----

int FileSpecText(char* buffer, const FileSpec* spec, int selector) {
    // The buffer needs room for kFileSpecTextMax + 1 bytes. Selector 0 gives the whole text, 1
    // name with extension, 2 the name, 3 the extension without its dot; other values give an empty
    // text and still return 1.
    if (!buffer) {
        return 0;
    }
    uint16_t off = 0;
    uint16_t len = 0;
    switch (selector) {
    case 0:
        off = 0;
        len = TextLen(spec);
        break;
    case 1:
        off = spec->nameOff;
        len = static_cast<uint16_t>(spec->nameLen + spec->extLen);
        break;
    case 2:
        off = spec->nameOff;
        len = spec->nameLen;
        break;
    case 3:
        if (spec->extLen > 0) {
            off = static_cast<uint16_t>(spec->extOff + 1);
            len = static_cast<uint16_t>(spec->extLen - 1);
        }
        break;
    default:
        break;
    }
    if (off + len > kFileSpecTextMax) {
        len = 0;
    }
    std::memcpy(buffer, spec->text + off, len);
    buffer[len] = 0;
    return 1;
}

int FileSpecDirText(char* buffer, const FileSpec* spec, bool keepSeparator) {
    uint16_t len = static_cast<uint16_t>(spec->driveLen + spec->dirLen);
    // Limits the result to 131 bytes and a terminator, so a buffer of 132 is enough.
    if (len > 131) {
        len = 131;
    }
    std::memcpy(buffer, spec->text, len);
    if (!keepSeparator && spec->dirLen > 1 && len > 0 && IsSep(buffer[len - 1])) {
        --len;
    }
    buffer[len] = 0;
    return len;
}

ErrCode FileSpecSetExt(FileSpec* spec, const char* name, const char* ext, bool force) {
    char nm[kFileSpecTextMax + 1];
    char ex[kFileSpecTextMax + 2];
    std::memcpy(nm, spec->text + spec->nameOff, spec->nameLen);
    uint16_t nl = spec->nameLen;
    std::memcpy(ex, spec->text + spec->extOff, spec->extLen);
    uint16_t el = spec->extLen;
    // Without force only a missing part is filled in; with force the given part replaces what is
    // there. Null leaves a part alone in both cases.
    if (name && (force || spec->nameLen == 0)) {
        size_t n = std::strlen(name);
        if (n > kFileSpecTextMax) {
            return kErrFileTooLong;
        }
        std::memcpy(nm, name, n);
        nl = static_cast<uint16_t>(n);
    }
    if (ext && (force || spec->extLen == 0)) {
        size_t n = std::strlen(ext);
        if (n > kFileSpecTextMax) {
            return kErrFileTooLong;
        }
        // An empty extension takes away the extension together with its dot, whereas null keeps
        // it.
        if (n == 0) {
            el = 0;
        } else {
            // CW4 and .CW4 give the same result, since one leading dot is skipped and one is put
            // back.
            const char* e = ext[0] == '.' ? ext + 1 : ext;
            size_t m = std::strlen(e);
            ex[0] = '.';
            std::memcpy(ex + 1, e, m);
            el = static_cast<uint16_t>(m + 1);
        }
    }
    char drive[3];
    std::memcpy(drive, spec->text, spec->driveLen);
    char dir[kFileSpecTextMax + 1];
    std::memcpy(dir, spec->text + spec->dirOff, spec->dirLen);
    return Assemble(spec, drive, spec->driveLen, dir, spec->dirLen, nm, nl, ex, el);
}

ErrCode FileSpecSetDir(FileSpec* spec, const char* pathText) {
    FileSpec d;
    // Only drive and directory are used from the path. A last level without a closing separator is
    // parsed as a name and ignored, so the path should end in one.
    ErrCode e = FileSpecFromText(&d, pathText);
    if (e) {
        return e;
    }
    FileSpec out;
    e = Assemble(&out, d.text, d.driveLen, d.text + d.dirOff, d.dirLen, spec->text + spec->nameOff, spec->nameLen,
                 spec->text + spec->extOff, spec->extLen);
    if (e) {
        return e;
    }
    FileSpecCopy(spec, &out);
    return kErrOk;
}

int FileSpecParentDir(FileSpec* spec) {
    const char* dir = spec->text + spec->dirOff;
    int seps = 0;
    int prevSep = -1;
    for (uint16_t i = 0; i < spec->dirLen; ++i) {
        if (IsSep(dir[i])) {
            ++seps;
            if (i + 1 < spec->dirLen) {
                prevSep = i;
            }
        }
    }
    if (seps < 2 || prevSep < 0) {
        return 0;
    }
    FileSpec out;
    Assemble(&out, spec->text, spec->driveLen, dir, static_cast<uint16_t>(prevSep + 1), spec->text + spec->nameOff,
             spec->nameLen, spec->text + spec->extOff, spec->extLen);
    FileSpecCopy(spec, &out);
    return 1;
}

void FileSpecClear(FileSpec* spec) { std::memset(spec, 0, sizeof *spec); }

uint16_t FileSpecSize(const FileSpec* spec) {
    // The 17 is the eight 16-bit words in front of the text, 16 bytes, plus the terminator. It has
    // to change if the layout of FileSpec does.
    return static_cast<uint16_t>(strnlen(spec->text, kFileSpecTextMax) + 17);
}

void FileSpecCopy(FileSpec* dest, const FileSpec* source) {
    if (dest == source) {
        return;
    }
    // Copies only the used bytes, so whatever stood in dest behind the new terminator stays there.
    // Compare specs with FileSpecEqual, not as blocks of memory.
    std::memmove(dest, source, FileSpecSize(source));
    dest->text[FileSpecSize(source) - 17] = 0;
}

bool FileSpecIsEmpty(const FileSpec* spec) { return spec->text[0] == 0; }

bool FileSpecIsAutoName(const FileSpec* spec) {
    // Accepts the form FileAutoName makes with an extension beginning CW, such as FILE0007.CW4.
    // The 3 covers the dot and those two letters; the comparison is case-sensitive.
    if (spec->nameLen != 8 || spec->extLen < 3) {
        return false;
    }
    const char* n = spec->text + spec->nameOff;
    if (std::strncmp(n, "FILE", 4) != 0) {
        return false;
    }
    for (int i = 4; i < 8; ++i) {
        if (n[i] < '0' || n[i] > '9') {
            return false;
        }
    }
    const char* e = spec->text + spec->extOff + 1;
    return e[0] == 'C' && e[1] == 'W';
}

bool FileSpecEqual(const FileSpec* a, const FileSpec* b) {
    bool ae = FileSpecIsEmpty(a);
    bool be = FileSpecIsEmpty(b);
    if (ae != be) {
        return false;
    }
    if (ae) {
        return true;
    }
    auto part = [](const FileSpec* s, uint16_t off, uint16_t len, const FileSpec* t, uint16_t toff, uint16_t tlen) {
        return len == tlen && std::memcmp(s->text + off, t->text + toff, len) == 0;
    };
    // A part that one side lacks is not compared, so A.CW4 equals C:\DOCS\A.CW4. Two full paths
    // must agree byte for byte, including case. The extension is looked at only when both have a
    // name.
    if (a->driveLen && b->driveLen && !part(a, 0, a->driveLen, b, 0, b->driveLen)) {
        return false;
    }
    if (a->dirLen && b->dirLen && !part(a, a->dirOff, a->dirLen, b, b->dirOff, b->dirLen)) {
        return false;
    }
    if (a->nameLen && b->nameLen) {
        if (!part(a, a->nameOff, a->nameLen, b, b->nameOff, b->nameLen) ||
            !part(a, a->extOff, a->extLen, b, b->extOff, b->extLen)) {
            return false;
        }
    }
    return true;
}

ErrCode FileSpecCurrentDir(FileSpec* spec) {
    FileSpecClear(spec);
    int drive = DosGetCurrentDrive();
    std::string dir;
    DosErr err = DosGetCurrentDir(DOS_CURRENT_DRIVE, &dir);
    if (err) {
        return FileErrorToMessage(FileErrorFromDos(err));
    }
    char conv[kFileSpecTextMax + 1];
    FromDos(dir.c_str(), conv, sizeof conv);
    char text[kFileSpecTextMax + 8];
    size_t n = std::strlen(conv);
    if (n + 5 > kFileSpecTextMax) {
        return kErrFileTooLong;
    }
    // Drive 0 gives A and drive 2 gives C.
    text[0] = static_cast<char>('@' + drive + 1);
    text[1] = ':';
    text[2] = '\\';
    std::memcpy(text + 3, conv, n);
    size_t len = 3 + n;
    // The root arrives as an empty text and is already complete as C:\. A second separator is
    // added only behind a directory name, so DOCS becomes C:\DOCS\.
    if (n > 0) {
        text[len++] = '\\';
    }
    text[len] = 0;
    return Assemble(spec, text, 2, text + 2, static_cast<uint16_t>(len - 2), "", 0, "", 0);
}

ErrCode FileChangeDir(const FileSpec* spec) {
    // The drive is switched first and stays switched when the directory change fails, so callers
    // that only want to look must restore the old directory themselves.
    if (spec->driveLen == 2) {
        int d = DriveOfLetter(spec->text[0]);
        if (d < 0) {
            return FileErrorToMessage(kFileErrDriveLetter);
        }
        DosErr err = DosSetCurrentDrive(d);
        if (err) {
            return FileErrorToMessage(FileErrorFromDos(err));
        }
    }
    if (spec->dirLen == 0) {
        return kErrOk;
    }
    FileSpec dirOnly;
    Assemble(&dirOnly, spec->text, spec->driveLen, spec->text + spec->dirOff, spec->dirLen, "", 0, "", 0);
    // DOS takes "C:\DIR" without the trailing separator (the root keeps it).
    if (dirOnly.dirLen > 1) {
        dirOnly.text[TextLen(&dirOnly) - 1] = 0;
    }
    char dos[kFileSpecTextMax + 1];
    uint16_t le = FileDosPath(&dirOnly, dos, sizeof dos);
    if (le) {
        return FileErrorToMessage(le);
    }
    DosErr err = DosChangeDir(dos);
    return err ? FileErrorToMessage(FileErrorFromDos(err)) : kErrOk;
}

ErrCode FileSpecComplete(FileSpec* spec) {
    // Names of this form have no DOS directory to resolve and are left as they are.
    if (spec->text[0] == '~') {
        return kErrOk;
    }
    FileSpec copy;
    FileSpecCopy(&copy, spec);
    FileSpec saved;
    ErrCode e = FileSpecCurrentDir(&saved);
    if (e) {
        return e;
    }
    FileSpec target;
    if (copy.driveLen == 0 && copy.dirLen == 0) {
        FileSpecCopy(&target, &saved);
    } else {
        const char* drive = copy.driveLen ? copy.text : saved.text;
        e = Assemble(&target, drive, 2, copy.text + copy.dirOff, copy.dirLen, "", 0, "", 0);
        if (e) {
            return e;
        }
    }
    // The target drive's own current directory changes too; keep it.
    FileSpec targetDriveDir;
    bool otherDrive = DriveOfLetter(target.text[0]) != DriveOfLetter(saved.text[0]);
    if (otherDrive) {
        std::string d;
        int dn = DriveOfLetter(target.text[0]);
        if (dn < 0) {
            return FileErrorToMessage(kFileErrDriveLetter);
        }
        DosErr err = DosGetCurrentDir(dn, &d);
        if (err) {
            return FileErrorToMessage(FileErrorFromDos(err));
        }
        char conv[kFileSpecTextMax + 1];
        FromDos(d.c_str(), conv, sizeof conv);
        char t[kFileSpecTextMax + 8];
        std::snprintf(t, sizeof t, "%c:\\%s%s", target.text[0], conv, conv[0] ? "\\" : "");
        if (FileSpecFromText(&targetDriveDir, t)) {
            otherDrive = false;
        }
    }
    e = FileChangeDir(&target);
    FileSpec now;
    if (!e) {
        e = FileSpecCurrentDir(&now);
    }
    // The other drive comes first, because restoring its directory also makes it the current
    // drive; going back to saved last returns to the original one.
    if (otherDrive) {
        FileChangeDir(&targetDriveDir);
    }
    FileChangeDir(&saved);
    if (e) {
        FileSpecCopy(spec, &copy);
        return e;
    }
    e = Assemble(spec, now.text, now.driveLen, now.text + now.dirOff, now.dirLen, copy.text + copy.nameOff,
                 copy.nameLen, copy.text + copy.extOff, copy.extLen);
    if (e) {
        FileSpecCopy(spec, &copy);
    }
    return e;
}

ErrCode FileSpecValidate(FileSpec* spec) {
    if (spec->driveLen > 2) {
        return kErrFileDriveBad;
    }
    if (CharCount(spec->text + spec->dirOff, spec->dirLen) > kDirMaxChars) {
        return kErrFileDirLong;
    }
    bool strict = FileNameMode == kFileNameModeStrict;
    uint16_t nameChars = CharCount(spec->text + spec->nameOff, spec->nameLen);
    if (nameChars > kNameMaxChars) {
        if (strict) {
            return kErrFileNameLong;
        }
        uint16_t keep = BytesOfChars(spec->text + spec->nameOff, spec->nameLen, kNameMaxChars);
        uint16_t cut = static_cast<uint16_t>(spec->nameLen - keep);
        // Pulls the extension and its terminator down over the cut bytes. ~:LONGNAMES.CW4 keeps 8
        // of 9 name bytes, so the extension moves from 11 to 10. This must precede the extension
        // check, which reads at the new offset.
        std::memmove(spec->text + spec->nameOff + keep, spec->text + spec->extOff,
                     static_cast<size_t>(spec->extLen) + 1);
        spec->nameLen = keep;
        spec->extOff = static_cast<uint16_t>(spec->extOff - cut);
    }
    uint16_t extChars = CharCount(spec->text + spec->extOff, spec->extLen);
    if (extChars > kExtMaxChars) {
        if (strict) {
            return kErrFileExtLong;
        }
        // The limit of 4 includes the dot, so .HTML is cut to .HTM.
        uint16_t keep = BytesOfChars(spec->text + spec->extOff, spec->extLen, kExtMaxChars);
        spec->extLen = keep;
        spec->text[spec->extOff + keep] = 0;
    }
    if (spec->nameOff + spec->nameLen + spec->extLen >= kFileSpecTextMax + 1) {
        return kErrFileTooLong;
    }
    return kErrOk;
}

void FileSpecToBytes(const FileSpec* spec, uint8_t out[kFileSpecBytes]) {
    const uint16_t words[8] = {spec->driveOff, spec->driveLen, spec->dirOff,  spec->dirLen,
                               spec->nameOff,  spec->nameLen,  spec->extOff, spec->extLen};
    // Written low byte first by hand, so the record does not depend on the machine's byte order.
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    // The rest of the text area is zeroed, so equal specs give equal records with no leftovers
    // from memory.
    std::memset(out + kFileSpecHeader, 0, kFileSpecTextMax + 1);
    std::memcpy(out + kFileSpecHeader, spec->text, strnlen(spec->text, kFileSpecTextMax));
}

ErrCode FileSpecFromBytes(FileSpec* spec, const uint8_t* bytes, uint32_t size) {
    // Cleared first and filled only after the checks, so a refused record leaves an empty spec.
    FileSpecClear(spec);
    if (!bytes || size < kFileSpecHeader + 1) {
        return kErrFileBadPath;
    }
    uint16_t w[8];
    for (int i = 0; i < 8; ++i) {
        w[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    uint32_t avail = size - kFileSpecHeader;
    if (avail > kFileSpecTextMax + 1) {
        avail = kFileSpecTextMax + 1;
    }
    const char* t = reinterpret_cast<const char*>(bytes + kFileSpecHeader);
    uint32_t len = strnlen(t, avail);
    if (len == avail && len > kFileSpecTextMax) {
        return kErrFileBadPath;
    }
    if (len == avail) {
        return kErrFileBadPath;   // no terminator inside the record
    }
    // Each part must start where the one before ends, and the last must end at the text's length,
    // which keeps all offsets inside the text. C:\A.CW4 passes with 0,2, 2,1, 3,1, 4,4 and length
    // 8.
    bool ok = w[0] == 0 && w[1] <= 2 && w[2] == w[1] && w[4] == w[2] + w[3] && w[6] == w[4] + w[5] &&
              static_cast<uint32_t>(w[6]) + w[7] == len;
    if (!ok) {
        return kErrFileBadPath;
    }
    std::memcpy(spec->text, t, len);
    spec->text[len] = 0;
    SetParts(spec, w[1], w[3], w[5], w[7]);
    return kErrOk;
}

// ---- Settings ----

void FileNamesInit() {
    IniGetString(kCfgSection, "READ_EXTENSION", "CW*", gNames.readExt, sizeof gNames.readExt);
    IniGetString(kCfgSection, "WRITE_EXTENSION", "CW4", gNames.writeExt, sizeof gNames.writeExt);
    IniGetString(kCfgSection, "DEFAULT_DIR", "", gNames.defaultDir, sizeof gNames.defaultDir);
    // Each replay puts the recorded old text back into gNames.
    UndoRegisterType(kUndoWriteExt, [](void* p, uint16_t n) { ReplayText(p, n, gNames.writeExt, sizeof gNames.writeExt); });
    UndoRegisterType(kUndoReadExt, [](void* p, uint16_t n) { ReplayText(p, n, gNames.readExt, sizeof gNames.readExt); });
    UndoRegisterType(kUndoWorkDir, [](void* p, uint16_t n) { ReplayText(p, n, gNames.workDir, kDirTextSize); });
    UndoRegisterType(kUndoDefaultDir,
                     [](void* p, uint16_t n) { ReplayText(p, n, gNames.defaultDir, kDirTextSize); });
    UndoRegisterType(kUndoSecondDir, [](void* p, uint16_t n) {
        ReplayText(p, n, gNames.defaultDir, kDirTextSize);
        ReplayText(p, n, gNames.secondDir, kDirTextSize);
    });
}

const char* FileReadExt() { return gNames.readExt; }
const char* FileWriteExt() { return gNames.writeExt; }
const char* FileDefaultDir() { return gNames.defaultDir; }

ErrCode FileSetWriteExt(const char* text) {
    // Set before anything can fail, so a message about the failure can quote the name.
    SetCurrentName(text);
    // Records the old value, so it must run before the copy below.
    ErrCode e = RecordText(kUndoWriteExt, gNames.writeExt);
    if (e) {
        return e;
    }
    CopyText(gNames.writeExt, text, sizeof gNames.writeExt);
    // Writes the stored value, which may have been cut to 7 bytes, so the settings file and memory
    // agree.
    IniPutString(kCfgSection, "write_extension", gNames.writeExt);
    return kErrOk;
}

ErrCode FileSetReadExt(const char* text) {
    SetCurrentName(text);
    ErrCode e = RecordText(kUndoReadExt, gNames.readExt);
    if (e) {
        return e;
    }
    CopyText(gNames.readExt, text, sizeof gNames.readExt);
    IniPutString(kCfgSection, "read_extension", gNames.readExt);
    return kErrOk;
}

ErrCode FileSetDefaultDir(const char* text, int kind) {
    SetCurrentName(text);
    FileSpec dir;
    ErrCode e = CheckDirectory(text, &dir);
    if (e) {
        return e;
    }
    // The value 77 sets both directories and also makes the new one current; any other kind sets
    // the default directory alone.
    bool both = kind == kUndoSecondDir;
    e = RecordText(both ? kUndoSecondDir : kUndoDefaultDir, gNames.defaultDir);
    if (e) {
        return e;
    }
    if (both) {
        FileChangeDir(&dir);
        CopyText(gNames.secondDir, dir.text, kDirTextSize);
    }
    CopyText(gNames.defaultDir, dir.text, kDirTextSize);
    return kErrOk;
}

ErrCode FileSetWorkDir(const char* text) {
    SetCurrentName(text);
    FileSpec dir;
    // The check comes before the undo record, so a bad directory leaves neither a changed setting
    // nor an undo entry.
    ErrCode e = CheckDirectory(text, &dir);
    if (e) {
        return e;
    }
    e = RecordText(kUndoWorkDir, gNames.workDir);
    if (e) {
        return e;
    }
    CopyText(gNames.workDir, dir.text, kDirTextSize);
    return kErrOk;
}

int FileGetDirText(char* buffer, int which) {
    const char* src = which == kFileDirSecond ? gNames.secondDir
                      : which == kFileDirWork ? gNames.workDir
                                              : gNames.defaultDir;
    // The buffer must hold kDirTextSize bytes. An unknown selector gives the default directory.
    CopyText(buffer, src, kDirTextSize);
    return static_cast<int>(std::strlen(buffer));
}

void FileSetSearchDirs(const char* first, const char* second) {
    CopyText(gNames.searchDir1, first, kDirTextSize);
    CopyText(gNames.searchDir2, second, kDirTextSize);
}

const char* FileSearchDir(int which) { return which == 0 ? gNames.searchDir1 : gNames.searchDir2; }

// ---- Names ----

ErrCode FileFindWithDefaults(const char* name, FileSpec* spec, const char* defaultExt, bool exact) {
    if (exact) {
        // The exact form only builds the name; whether the file exists is left to the caller.
        return FileSpecParse(spec, name, gNames.defaultDir, defaultExt);
    }
    const char* re = gNames.readExt;
    // The first character is not examined. The default CW* is a pattern, so the four extensions
    // are tried in the order of tries, which with the built-in words is CW4, CW3, CW1, XLS. The
    // first existing file wins.
    bool wild = re[0] && (std::strpbrk(re + 1, "*?") != nullptr);
    const uint16_t tries[] = {3331, 3330, 3329, 3328};
    int count = wild ? 4 : 1;
    for (int i = 0; i < count; ++i) {
        const char* ext = wild ? FileText(tries[i]) : re;
        ErrCode e = FileSpecParse(spec, name, gNames.defaultDir, ext);
        if (e) {
            return kErrFileBadPath;
        }
        if (spec->text[0] == '~') {
            return kErrOk;
        }
        uint16_t le = FileExists(spec);
        if (le == 0) {
            return kErrOk;
        }
        // Only "not found" moves on to the next extension; another error, such as an unreadable
        // drive, ends the search and is reported.
        if (le != kFileErrNotFound) {
            return FileErrorToMessage(le);
        }
    }
    return kErrFileNoFile;
}

FileSpec* FileOpenSpec() { return &gNames.openSpec; }

ErrCode FileResolveOpenName(const char* name) {
    SetCurrentName(name);
    ErrCode e = FileSpecParse(&gNames.openSpec, name, gNames.defaultDir, gNames.writeExt);
    if (e) {
        return e;
    }
    char path[kFileSpecTextMax + 1];
    FileSpecText(path, &gNames.openSpec, 0);
    FileId current = FileWorking();
    for (int i = 0; i < FileCount(); ++i) {
        FileId n = FileNumberAt(i);
        // The working file is left out, so saving it under its own name is not refused as already
        // open.
        if (n == current) {
            continue;
        }
        FileSpec other;
        if (FileSpecFromText(&other, FileGetPath(n)) == kErrOk && !FileSpecIsEmpty(&other) &&
            FileSpecEqual(&other, &gNames.openSpec)) {
            return kErrFileIsOpen;
        }
    }
    // Here 2 is an answer and not a failure: the name is usable but the file already exists.
    // Callers must not treat every nonzero result as an error.
    return FileExists(&gNames.openSpec) == 0 ? 2 : 0;
}

ErrCode FileCheckNameChars(const char* text) {
    for (uint16_t id : {uint16_t{3375}, uint16_t{3376}}) {
        const char* set = FileText(id);
        for (const char* p = text; *p;) {
            // Compares whole character codes, so a byte inside a multi-byte character cannot match
            // a forbidden sign. Empty text passes.
            TmbcsCode c = TmbcsPeekChar(p);
            const char* q = set;
            while (*q) {
                if (TmbcsPeekChar(q) == c) {
                    return kErrFileBadChar;
                }
                q += TmbcsCharLenAt(q) > 0 ? TmbcsCharLenAt(q) : 1;
            }
            p += TmbcsCharLenAt(p) > 0 ? TmbcsCharLenAt(p) : 1;
        }
    }
    return kErrOk;
}

int FileDefaultName(char* buffer, const char* ext) {
    FileSpec s;
    if (FileSpecParse(&s, FileText(3349), gNames.defaultDir, ext) != kErrOk) {
        buffer[0] = 0;
        return 0;
    }
    FileSpecText(buffer, &s, 0);
    return static_cast<int>(std::strlen(buffer));
}

ErrCode FileDirExists(const char* dirText) {
    FileSpec d;
    return CheckDirectory(dirText, &d);
}

int FileLocateSupport(FileSpec* spec) {
    // A spec with a drive or directory is tried where it points first; a bare name goes straight
    // to the search directories.
    if ((spec->driveLen || spec->dirLen) && FileExists(spec) == 0) {
        return 1;
    }
    char nameExt[kFileSpecTextMax + 1];
    FileSpecText(nameExt, spec, 1);
    for (const char* dir : {gNames.searchDir1, gNames.searchDir2}) {
        if (!dir[0]) {
            continue;
        }
        FileSpec tryIt;
        // Only name and extension are carried over, so the original directory plays no part here.
        // The spec is replaced when a file is found and stays unchanged when 0 is returned.
        if (FileSpecParse(&tryIt, nameExt, dir, nullptr) == kErrOk && FileExists(&tryIt) == 0) {
            FileSpecCopy(spec, &tryIt);
            return 1;
        }
    }
    return 0;
}

ErrCode FileAutoName(char* buffer, int number) {
    if (number < 0 || number > 9999) {
        return kErrNumberOutOfRange;
    }
    // Four letters, four digits and the terminator fill 9 bytes; number 7 gives FILE0007. The
    // range check above keeps the number to four digits, the form FileSpecIsAutoName expects.
    std::snprintf(buffer, 9, "FILE%04d", number);
    return kErrOk;
}
