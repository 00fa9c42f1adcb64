// The text import driver: finding and opening the file, the choice of the
// reader, the delimited and the classic readers, and the detection of the
// separator.
#include "files/text/textimport.h"

#include <cstring>
#include <string>
#include <vector>

#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/files/access.h"
#include "core/text/tmbcs.h"
#include "files/text/textcols.h"
#include "files/text/textopts.h"
#include "files/text/textplace.h"
#include "files/text/textread.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/numbers/parse.h"

namespace {

// Set by TextImportFile only; a direct call of ClassicImportFile leaves it as it was.
uint16_t g_lastType = kTextAutomatic;

// Tried in turn for a name given without extension.
const char* const kDefaultExtensions[] = {"TXT", "PRN", "CSV"};

// A dot counts only behind the last backslash: DATA.OLD\SALES has no extension, DATA\SALES.TXT has
// one.
bool HasExtension(const char* name) {
    const char* slash = std::strrchr(name, '\\');
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr && (slash == nullptr || dot > slash);
}

// Opens a file for reading and closes it with the object.
struct OpenText {
    FileHandle handle{};
    FileSpec spec{};
    ErrCode Open(const char* name) {
        if (ErrCode e = TextFileFind(name, &spec)) return e;
        if (uint16_t le = FileOpenRead(&spec, &handle, false)) return FileErrorToMessage(le);
        return kErrOk;
    }
    // The import's result, or 9349 when closing failed after a good import.
    ErrCode Close(ErrCode result) {
        // With the handle already closed the result passes through unchanged. An import error also
        // wins over a failed close, so the first cause is the one reported.
        if (FileHandleIsClosed(handle)) return result;
        uint16_t le = FileClose(&handle);
        return result == kErrOk && le != 0 ? kErrFileCloseFailed : result;
    }
    // Covers the returns that skip Close, such as a refused event in ClassicImportFile.
    ~OpenText() {
        if (!FileHandleIsClosed(handle)) FileCloseForce(&handle);
    }
};

// Announces an event; 0 to go on, else the answer (1: refused).
uint16_t Announce(uint16_t event, const FileSpec& spec) {
    return EventBeforeBit(event) ? EventNotify(event, spec.text) : 0;
}
// The handler's answer replaces the result, and 1 (refused) becomes 0, so a refusal does not reach
// the caller as an error.
ErrCode AnnounceEnd(uint16_t event, ErrCode result, const FileSpec& spec) {
    if (EventAfterBit(event)) result = EventNotifyPost(event, result, spec.text);
    return result == 1 ? kErrOk : result;
}

// ---- delimited fields ----

// The end of the field at cursor: the delimiter is cut off with a NUL and
// the cursor moves past it; without one the cursor goes to the end.
char* FieldEnd(char*& cursor, const char* delimiter) {
    // The walk goes by whole characters, so a byte inside a multibyte character is not taken for
    // the delimiter. With "a;b" and ";" the result points at the NUL after a and the cursor at b.
    // An empty delimiter matches nowhere, which makes the rest of the line one field.
    size_t dl = std::strlen(delimiter);
    char* p = cursor;
    while (*p) {
        if (dl > 0 && std::strncmp(p, delimiter, dl) == 0) {
            *p = 0;
            cursor = p + dl;
            return p;
        }
        const char* q = p;
        TmbcsSkipChar(q);
        p = const_cast<char*>(q);
    }
    cursor = p;
    return p;
}

bool IsBlank(char c) { return c == ' '; }

ErrCode FieldImport(uint16_t type, const char* delimiter, char*& cursor, const TextTarget& t) {
    // Blanks before a field are dropped, except where they are content (whole line) or may
    // themselves separate fields (space).
    if (type != kTextWholeLine && type != kTextSpace) {
        while (IsBlank(*cursor)) ++cursor;
    }
    char* field = cursor;
    if (*cursor == '"') {
        // A doubled quote inside stays in the text as two quotes.
        char* close = nullptr;
        // Looks for the closing quote first, so that a delimiter between the quotes does not end
        // the field.
        for (char* p = cursor + 1; *p;) {
            if (*p == '"') {
                if (p[1] == '"') {
                    p += 2;
                    continue;
                }
                close = p;
                break;
            }
            const char* q = p;
            TmbcsSkipChar(q);
            p = const_cast<char*>(q);
        }
        // Without a closing quote the opening one is dropped and the whole rest of the line
        // becomes the field, delimiters included.
        if (close == nullptr) {
            field = cursor + 1;
            cursor += std::strlen(cursor);
        } else {
            // The quotes come off only when nothing but blanks stands between the closing quote
            // and the delimiter. With a comma, "a,b" ,c stores a,b without quotes, while "a"x,c
            // stores "a"x as it stands.
            char* after = close + 1;
            char* rest = after;
            char* end = FieldEnd(rest, delimiter);
            bool onlyBlanks = true;
            for (char* p = after; p < end; ++p) {
                if (!IsBlank(*p)) onlyBlanks = false;
            }
            if (onlyBlanks) {
                *close = 0;
                field = field + 1;
            }
            cursor = rest;
        }
    } else {
        FieldEnd(cursor, delimiter);
    }
    return TextCellStore(field, 0, t.Cell(), nullptr, type != kTextWholeLine);
}

ErrCode ImportDelimited(uint16_t type, TextReader& reader, const char* delimiter, TextTarget& t) {
    for (;;) {
        ErrCode e = reader.Next(type == kTextTab);
        if (e == 1) return kErrOk;
        if (e) return e;
        // A page break moves to the next sheet without using up a row.
        if (reader.PageBreak()) {
            if ((e = TextImportNextSheet(t))) return e;
            continue;
        }
        if (reader.Length() > 0) {
            // The row limit is tested only for a line with content, so empty lines after the last
            // row do not start a new sheet.
            if (t.row > kMaxRow && (e = TextImportNextSheet(t))) return e;
            char* cursor = reader.MutableLine();
            // The loop stops at the NUL, so a delimiter at the very end of a line adds no further
            // field. A field beyond the last column ends the import; the fields stored before it
            // stay.
            while (*cursor) {
                if (t.column > kMaxColumn) return kErrStylePoolFull;
                if ((e = FieldImport(type, delimiter, cursor, t))) return e;
                ++t.column;
            }
        }
        t.column = t.startColumn;
        ++t.row;
    }
}

// ---- the classic imports ----

constexpr int kClassicLine = 516;
constexpr int kClassicPiece = 516;

// Reads the file in the classic way: a line ends at CR, a form feed or
// 516 characters; LF and NUL are dropped, Ctrl-Z ends the input.
class ClassicReader {
public:
    explicit ClassicReader(FileHandle* file) : file_(file) {}
    // 0 with a line in out (its length in *n), 1 when the input ended
    // before any character, 9236 on a read failure.
    ErrCode Next(char* out, int* n, bool* formFeed, bool* ended) {
        *n = 0;
        *formFeed = false;
        *ended = false;
        // A line longer than 516 characters comes out in pieces: the next call goes on with the
        // rest, which the caller puts in the next row. No NUL is added here, so the caller needs
        // room for one more byte.
        while (*n < kClassicLine) {
            if (index_ >= count_) {
                if (end_) {
                    *ended = true;
                    return kErrOk;
                }
                uint32_t done = 0;
                uint16_t e = FileRead(file_, piece_, kClassicPiece, &done);
                if (e != 0 && e != kFileErrShortRead) return kErrContainerRead;
                count_ = static_cast<int>(done);
                index_ = 0;
                // A short read marks the end of the file. Adding a Ctrl-Z lets a file without one
                // end through the same branch as a file that has it; piece_ is one byte longer to
                // hold it.
                if (e == kFileErrShortRead || done < kClassicPiece) {
                    piece_[count_++] = 26;
                    end_ = true;
                }
            }
            uint8_t c = piece_[index_++];
            if (c == 26) {
                *ended = true;
                // Drops what follows the Ctrl-Z in this piece. Characters gathered before it are
                // still handed out as a last line, and the caller must stop once ended is set.
                index_ = count_;
                return kErrOk;
            }
            // Only CR ends a line, so the LF of a CR LF pair is skipped at the start of the next
            // call, and a lone LF joins the text on both sides.
            if (c == 0 || c == '\n') continue;
            if (c == '\r') break;
            if (c == 12) {
                *formFeed = true;
                break;
            }
            if (c == '\t') {
                // Tab stops lie every 8 columns: from column 3 the line is filled to 8, from 8 to
                // 16. From column 512 on the next stop would be 520, past the buffer, so the tab
                // is dropped.
                int to = (*n / 8 + 1) * 8;
                if (to < kClassicLine) {
                    while (*n < to) out[(*n)++] = ' ';
                }
                continue;
            }
            out[(*n)++] = c < 32 ? ' ' : static_cast<char>(c);
        }
        // The input ends with the byte after this line's last one too.
        if (index_ < count_ && piece_[index_] == 26) *ended = true;
        return kErrOk;
    }

private:
    FileHandle* file_;
    uint8_t piece_[kClassicPiece + 1] = {};
    int count_ = 0;
    int index_ = 0;
    bool end_ = false;
};

ErrCode StoreLabel(CellAddr a, const char* text) {
    if (ErrCode e = CellCheckProtected(a)) return e;
    return CellStoreText(a, text, '\'');
}

// Picks quoted texts and numbers out of the line and puts them into adjacent columns; a character
// that starts neither is skipped. The line "Tax" 12 fills two cells, Tax and 12.
ErrCode ClassicNumbersLine(const char* line, TextTarget& t) {
    const char* p = line;
    std::string label;
    while (*p) {
        bool stored = false;
        if (*p == '"') {
            // Doubled quotes have no special meaning here, unlike in FieldImport: "a""b" gives two
            // labels, a and b. Without a closing quote the label runs to the end of the line.
            const char* close = std::strchr(p + 1, '"');
            label.assign(p + 1, close ? static_cast<size_t>(close - p - 1) : std::strlen(p + 1));
            p = close ? close + 1 : p + std::strlen(p);
            if (t.column > kMaxColumn) return kErrStylePoolFull;
            if (ErrCode e = StoreLabel(t.Cell(), label.c_str())) return e;
            stored = true;
        } else {
            int depth = ValDepth();
            int used = TextParseNumber(static_cast<int>(std::strlen(p)), p);
            // A number counts only if characters were used and a value really arrived on the
            // stack. Otherwise one character is skipped and parsing is tried again behind it.
            if (used > 0 && ValDepth() > depth) {
                // The parsed value is already on the stack, so both returns before the store have
                // to drop it.
                if (t.column > kMaxColumn) {
                    ValDrop();
                    return kErrStylePoolFull;
                }
                if (ErrCode e = CellCheckProtected(t.Cell())) {
                    ValDrop();
                    return e;
                }
                if (ErrCode e = CellStoreNumber(t.Cell())) return e;
                p += used;
                stored = true;
            } else {
                TmbcsSkipChar(p);
            }
        }
        if (stored) ++t.column;
    }
    t.column = t.startColumn;
    return kErrOk;
}

ErrCode ClassicRead(ClassicMode mode, FileHandle* file, int16_t set, TextTarget& t) {
    ClassicReader reader(file);
    char raw[kClassicLine + 1];
    // Room for every character of the line; the label store cuts what a
    // label cannot hold.
    char line[2 * kClassicLine + 1];
    bool nextSheet = false;
    for (;;) {
        // The sheet changes only when another line is to be read, so a form feed reported together
        // with the end of the input adds no empty sheet. A full sheet and a form feed at once make
        // one change, not two.
        if (t.row > kMaxRow || nextSheet) {
            if (ErrCode e = TextImportNextSheet(t)) return e;
            nextSheet = false;
        }
        int n = 0;
        bool formFeed = false;
        bool ended = false;
        if (ErrCode e = reader.Next(raw, &n, &formFeed, &ended)) return e;
        raw[n] = 0;
        // An empty line stores nothing but still takes a row. This also covers the call that finds
        // only the end of the input after the last CR LF.
        if (n > 0) {
            if (!TextConvToInternal(set, raw, line, sizeof line)) return kErrTextTooLong;
            ErrCode e = mode == kClassicText ? StoreLabel(t.Cell(), line) : ClassicNumbersLine(line, t);
            if (e) return e;
        }
        if (ended) return kErrOk;
        nextSheet = formFeed;
        ++t.row;
    }
}

}  // namespace

ErrCode TextFileFind(const char* name, FileSpec* spec) {
    if (name == nullptr || *name == 0) return kErrFileNoFile;
    if (FileSpecParse(spec, name, FileDefaultDir(), nullptr) != kErrOk) return kErrFileBadPath;
    if (FileExists(spec) == 0) return kErrOk;
    if (!HasExtension(name)) {
        // The order of the list decides when several files exist: for SALES, SALES.PRN is taken
        // before SALES.CSV. The spec is left holding the name that was found.
        for (const char* ext : kDefaultExtensions) {
            std::string tried = std::string(name) + "." + ext;
            if (FileSpecParse(spec, tried.c_str(), FileDefaultDir(), nullptr) != kErrOk) continue;
            if (FileExists(spec) == 0) return kErrOk;
        }
    }
    return kErrFileNoFile;
}

ErrCode ClassicImportFile(const char* name, ClassicMode mode, CellAddr start, bool intoCurrent) {
    OpenText file;
    if (ErrCode e = file.Open(name)) return e;
    uint16_t event = mode == kClassicText ? kEventTextImport : kEventNumbersImport;
    if (uint16_t answer = Announce(event, file.spec)) return answer == 1 ? kErrOk : answer;
    TextTarget t = TextTargetAt(start, intoCurrent);
    // The argument is evaluated first, so the reading is done before the close, and the file is
    // closed before the end event goes out.
    ErrCode e = file.Close(ClassicRead(mode, &file.handle, TextOptionsCharSet(true), t));
    return AnnounceEnd(event, e, file.spec);
}

uint16_t TextImportLastType() { return g_lastType; }

uint16_t TextDelimiterDetect(const char* name) {
    uint16_t type = TextOptionsType(false);
    // A separator type that is already set is returned without a look at the file.
    if (type != kTextWholeLine && type != kTextNumbers && type != kTextAutomatic) return type;
    OpenText file;
    if (file.Open(name) != kErrOk) return type;
    long tabs = 0, commas = 0, semicolons = 0, spaces = 0, lines = 0;
    uint8_t chunk[514];
    uint8_t before = 0;
    // Each read adds one to lines and so does each CR, so at most ten chunks are read, and the
    // divisions below cannot meet a zero.
    while (lines < 10) {
        uint32_t done = 0;
        uint16_t e = FileRead(&file.handle, chunk, sizeof chunk, &done);
        ++lines;
        for (uint32_t i = 0; i < done; ++i) {
            uint8_t c = chunk[i];
            if (c == '\t') ++tabs;
            if (c == '\r') ++lines;
            if (c == ',') ++commas;
            if (c == ';') ++semicolons;
            // Only the first blank of a run counts, and none right after a separator: "a, b  c"
            // counts one. The last byte is carried over from chunk to chunk.
            if (c == ' ' && before != ' ' && before != ',' && before != '\t' && before != ';') ++spaces;
            before = c;
        }
        if (e != 0 || done < sizeof chunk) break;
    }
    file.Close(kErrOk);
    // Whole averages per counted line; less than one becomes 0. Five lines ending in CR with two
    // commas each, read in one chunk, give 10 / 6 = 1, enough for the comma.
    tabs /= lines;
    commas /= lines;
    semicolons /= lines;
    spaces /= lines;
    uint16_t found = kTextColumns;
    // On a tie the comma goes before the tab and the tab before the semicolon. Blanks have no type
    // of their own here: when they outnumber every separator, the column type stays.
    if (commas >= 1 && commas >= tabs && commas >= semicolons && commas >= spaces) {
        found = kTextComma;
    } else if (tabs >= 1 && tabs >= commas && tabs >= semicolons && tabs >= spaces) {
        found = kTextTab;
    } else if (semicolons >= 1 && semicolons >= commas && semicolons >= tabs && semicolons >= spaces) {
        found = kTextSemicolon;
    }
    TextOptionsSetType(nullptr, found, false);
    TextOptionsDelimiter(nullptr);
    return found;
}

ErrCode TextImportFile(const char* name, CellAddr start, bool intoCurrent) {
    const char* delimiter = nullptr;
    uint16_t type = TextOptionsDelimiter(&delimiter);
    bool detected = false;
    if (type == kTextAutomatic) {
        FileSpec probe;
        if (TextFileFind(name, &probe) == kErrOk) {
            // Detection stores the found type in the options, so the delimiter has to be fetched
            // again, and detected makes sure the automatic setting is put back after the import.
            type = TextDelimiterDetect(name);
            TextOptionsDelimiter(&delimiter);
            detected = true;
        }
    }
    g_lastType = type == kTextAutomatic ? static_cast<uint16_t>(kTextWholeLine) : type;
    if (type == kTextNumbers) return ClassicImportFile(name, kClassicNumbers, start, intoCurrent);
    // The type is still automatic when the file was not found or could not be opened for
    // detection; the classic import then tries the file again and returns its error.
    if (type == kTextAutomatic) return ClassicImportFile(name, kClassicText, start, intoCurrent);
    int16_t set = TextOptionsCharSet(true);
    char own[16] = {};
    if (type == kTextWholeLine) {
        // No line holds a CR, so each line is one field.
        TextConvToInternal(set, "\r", own, sizeof own);
        delimiter = own;
    }
    // A null delimiter becomes an empty one, with which FieldEnd runs to the end of the line.
    std::string delimiterCopy = delimiter != nullptr ? delimiter : "";

    OpenText file;
    ErrCode e = file.Open(name);
    bool opened = e == kErrOk;
    if (opened) {
        // On a refusal the file is closed and no end event follows.
        if (uint16_t answer = Announce(kEventTextImport, file.spec)) {
            e = file.Close(answer == 1 ? kErrOk : answer);
            if (detected) TextOptionsAutomatic();
            return e;
        }
        TextTarget t = TextTargetAt(start, intoCurrent);
        TextReader reader(&file.handle, set);
        if (type == kTextColumns) {
            e = TextImportColumns(reader, t);
        } else {
            e = ImportDelimited(type, reader, delimiterCopy.c_str(), t);
        }
        e = file.Close(e);
    }
    // This also runs when the file could not be opened, so a detected type does not stay set for
    // the next import.
    if (detected) {
        TextOptionsAutomatic();
    } else {
        TextOptionsReset();
    }
    // The end event goes out only for a file that was opened, as the start event did.
    return opened ? AnnounceEnd(kEventTextImport, e, file.spec) : e;
}
