// The macro recorder and its format language.
#include "commands/macro/recorder.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "commands/macro/helpers.h"
#include "commands/macro/interp.h"
#include "commands/runner/cmdtable.h"
#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "frame/editline/keycodes.h"
#include "model/cells/selection.h"

namespace {

constexpr uint16_t kCmdSelect = 3797;
constexpr uint16_t kCmdSelectFirstNoMerge = 3798;
constexpr uint16_t kCmdSelectLastNoMerge = 3800;
constexpr uint16_t kCmdSelectRelative = 3804;

// Recording needs flags to be 0, so a fresh state is off. previousPointer serves one relative
// selection and is then cleared. The transcript is owned here and made on first use.
struct RecorderGlobals {
    uint16_t flags = kRecorderOff;
    bool relative = false;
    CellAddr previousPointer = kAddrNone;
    TranscriptViewFn view = nullptr;
    std::unique_ptr<TranscriptState> transcript;
};
RecorderGlobals g_rec;

// What a formatting pass produced.
struct Formatted {
    std::string text;
    // 0 means no %m was met, -1 below that no %c was met while recording. Both decide in
    // MacroRecordLine whether a line may replace an earlier one.
    int commandId = 0;
    int identity = -1;
};

// A range is written for the cell the macro will run from, the reference
// base: a range on another sheet carries its sheet letter and one in
// another file its file prefix, so that a recorded drop between two files
// or a copy to another sheet plays back where it happened. A range on the
// base's own sheet stays bare and plays back on whatever sheet is current.
// A range over several sheets names the sheet at both corners: a bare end
// corner would be read on the start's sheet. A place gone to names its
// sheet always (withSheet).
void AppendRange(std::string* out, const RangeRecord* r, bool withSheet) {
    if (r == nullptr) return;
    RangeRecord rel = *r;
    rel.flags = static_cast<uint8_t>(kRangeStartRelMask | kRangeEndRelMask | (r->flags & kRangeInOrder));
    uint16_t options = RefPrefixMode(-1) == 1 ? kFmtPrefix : 0;
    if (withSheet || AddrSheet(r->start) != AddrSheet(r->end)) options |= kFmtSheet;
    char text[kFilePrefixMax + 200];
    RangeFormatTextIn(rel, RefBaseGet(), text, sizeof text, options);
    out->append(text);
}

// A text written into macro text stays one argument: its quotes are
// doubled, and outside a quoted argument a text holding a quote, a brace,
// a separator or a leading blank is quoted, as the language quotes.
void AppendText(std::string* out, const char* s, bool insideQuotes) {
    if (s == nullptr) return;
    // For example, a,b becomes "a,b" and say "hi" becomes "say ""hi""". Inside quotes only the
    // doubling is done, and an empty text writes nothing.
    bool quote = !insideQuotes && (*s == ' ' || std::strpbrk(s, "\"{};,:") != nullptr);
    if (quote) out->push_back('"');
    for (; *s; ++s) {
        out->push_back(*s);
        if (*s == '"') out->push_back('"');
    }
    if (quote) out->push_back('"');
}

// The directives over the argument list; the literal rules of recorded
// lines (trailing ';' before '}', an absent quoted text) when recording.
int Format(const char* format, va_list args, bool recording, Formatted* out) {
    std::string& line = out->text;
    bool lastWasNullText = false;
    bool inQuotes = false;
    for (const char* p = format; *p; ++p) {
        // Only quotes of the format itself count here, not those inside arguments. The state tells
        // %s whether it still has to add quotes.
        if (*p == '"') inQuotes = !inQuotes;
        if (*p != '%') {
            // Empty trailing arguments vanish: with a command name CMD, "{%m %s;%s}" given A and
            // an empty text ends as {CMD A}.
            if (recording && *p == '}') {
                while (!line.empty() && line.back() == ';') line.pop_back();
            }
            // An empty %s between quotes leaves only the opening quote in the line. It is taken
            // out and the closing one skipped, so the argument is absent instead of "".
            if (recording && *p == '"' && lastWasNullText && !line.empty() && line.back() == '"') {
                line.pop_back();
                lastWasNullText = false;
                continue;
            }
            line.push_back(*p);
            continue;
        }
        // A % at the very end reads the terminating zero here and leaves through the default
        // error, before the loop could step past the end.
        char d = *++p;
        bool nullText = false;
        switch (d) {
        case 'm': {
            int id = va_arg(args, int);
            // A recorded line is merged by its one command id, so a second %m is refused. Plain
            // formatting accepts several.
            if (recording && out->commandId != 0) return kRecordFormatError;
            out->commandId = id;
            line.append(ResTextById(static_cast<ResTextId>(id)));
            break;
        }
        case 'i':
            line.append(ResTextById(static_cast<ResTextId>(va_arg(args, int))));
            break;
        case 'c': {
            int id = va_arg(args, int);
            if (recording && out->identity != -1) return kRecordFormatError;
            if (recording) out->identity = id;
            line.append(ResTextById(static_cast<ResTextId>(id)));
            break;
        }
        case 'd':
            line.append(std::to_string(va_arg(args, int)));
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            nullText = s == nullptr || *s == 0;
            AppendText(&line, s, inQuotes);
            break;
        }
        case 'q': {
            // The list ends with a null pointer. Each text gets its own quotes and a separator, so
            // a and b become "a";"b"; a null or empty list writes nothing.
            const char* const* list = va_arg(args, const char* const*);
            bool any = false;
            for (; list != nullptr && *list != nullptr; ++list) {
                line.push_back('"');
                AppendText(&line, *list, true);
                line.append("\";");
                any = true;
            }
            if (any) line.pop_back();
            break;
        }
        case 'r':
        case 'R':
            AppendRange(&line, va_arg(args, const RangeRecord*), d == 'R');
            break;
        default:
            return kRecordFormatError;
        }
        lastWasNullText = nullText;
    }
    return 0;
}

// Whatever lies past from is dropped, not only the piece being replaced.
void Replace(TranscriptState& t, uint32_t from, const std::string& text) {
    if (from > t.text.size()) from = static_cast<uint32_t>(t.text.size());
    t.text.replace(from, std::string::npos, text);
}

// Takes back the last appended item and puts the line flags back to their value before it. Only
// one item is remembered, so a second call in a row removes nothing more.
void Withdraw(TranscriptState& t) {
    if (t.lastItemStart > t.text.size()) t.lastItemStart = static_cast<uint32_t>(t.text.size());
    t.text.erase(t.lastItemStart);
    t.endPosition = t.lastItemStart;
    if (t.lastLineStart > t.endPosition) t.lastLineStart = t.endPosition;
    t.lineFlags = t.lineFlagsBefore;
}

// The classic control-panel window is not part of this program's frame.
bool ClassicPanelShown() { return false; }

}  // namespace

void TranscriptViewSet(TranscriptViewFn view) { g_rec.view = view; }
void TranscriptChanged() {
    if (g_rec.view != nullptr) g_rec.view();
}

// Creates the transcript when there is none. Callers that must not bring one into being ask
// TranscriptExists first.
TranscriptState& Transcript() {
    if (!g_rec.transcript) g_rec.transcript = std::make_unique<TranscriptState>();
    return *g_rec.transcript;
}
bool TranscriptExists() { return g_rec.transcript != nullptr; }
void TranscriptCreate() { Transcript(); }
void TranscriptDestroy() {
    g_rec.transcript.reset();
    RecorderClose();
}

uint16_t MacroRecordSuspended() { return g_rec.flags; }

bool RecorderActive() {
    if (g_rec.flags != 0) return false;
    if (g_macroState.running || (g_macroState.modeA & kMacroSuspended) != 0) return false;
    if ((g_macroState.modeB & (kMacroPaused | kMacroPausedOther)) != 0) return false;
    return true;
}

// Clears the off and closed bits but not the suspended one: a suspended recorder stays silent
// until RecorderResume.
void RecorderSwitchOn() {
    g_rec.flags &= static_cast<uint16_t>(~(kRecorderOff | kRecorderClosed));
    TranscriptCreate();
}
void RecorderSwitchOff() { g_rec.flags |= kRecorderOff; }
void RecorderSuspend() { g_rec.flags |= kRecorderSuspended; }
void RecorderResume() { g_rec.flags &= static_cast<uint16_t>(~kRecorderSuspended); }
void RecorderClose() { g_rec.flags |= kRecorderClosed; }
void RecorderRelativeSet(bool on) { g_rec.relative = on; }
void RecorderPreviousPointerSet(CellAddr a) { g_rec.previousPointer = a; }

// Forgets what the next key or command could merge with. The recorded text and its positions stay,
// so the next recording is added after them.
void RecorderReset() {
    if (!TranscriptExists()) return;
    TranscriptState& t = Transcript();
    t.lastKey = 0;
    t.repeat = 0;
    t.lastCommand = 0;
    t.lastIdentity = -1;
    t.groupStart = -1;
}

// Makes room for incoming bytes by cutting old text from the front, up to a line end so that the
// rest begins with a whole line. Stored positions move along with the text, so a caller must read
// endPosition again after this call.
void TranscriptTrim(size_t incoming) {
    TranscriptState& t = Transcript();
    if (t.endPosition + incoming < kTranscriptLimit) return;
    size_t cut = t.text.find('\n', kTranscriptTrimAt);
    cut = cut == std::string::npos ? std::min(t.text.size(), kTranscriptLimit) : cut + 1;
    t.text.erase(0, cut);
    // With a cut of 100, position 150 becomes 50 and position 60 becomes 0.
    auto shift = [cut](uint32_t v) { return v > cut ? static_cast<uint32_t>(v - cut) : 0u; };
    t.endPosition = shift(t.endPosition);
    t.lastLineStart = shift(t.lastLineStart);
    t.lastItemStart = shift(t.lastItemStart);
    // -1 means not set here and in pendingInsert, so only real positions are shifted.
    if (t.groupStart >= 0) t.groupStart = static_cast<int32_t>(shift(static_cast<uint32_t>(t.groupStart)));
    if (t.pendingInsert >= 0) t.pendingInsert = static_cast<int32_t>(shift(static_cast<uint32_t>(t.pendingInsert)));
}

// Formats one line and either adds it at the end position or writes it over an earlier one. The
// variable at holds the start of the text to replace, or -1 to add. A format error returns before
// the transcript is touched.
int MacroRecordLine(const char* format, int merge, ...) {
    if (!RecorderActive() || !TranscriptExists()) return 0;
    TranscriptState& t = Transcript();
    Formatted f;
    f.text = "\r\n";
    va_list args;
    va_start(args, merge);
    int rc = Format(format, args, true, &f);
    va_end(args);
    if (rc != 0) return rc;
    int64_t at = -1;
    bool sameFormat = t.lastFormat != nullptr && std::strcmp(t.lastFormat, format) == 0;
    if (f.identity != -1 && merge != 0 && t.lastCommand == f.commandId && sameFormat) {
        // This command goes back to the start of the selection group, so its line replaces what
        // was recorded since then, not just the last line.
        if (f.commandId == kCmdSelectFirstNoMerge) {
            at = t.lastIdentity == f.identity && t.groupStart >= 0 ? t.groupStart : -1;
        } else if (t.lastIdentity == f.identity) {
            at = t.lastLineStart;
        }
    } else if (f.commandId == kCmdSelect) {
        // The first selection marks where the group starts, and later ones are written over that
        // place: selecting A1, B2 and C3 in a row leaves only the line for C3. A key or another
        // command resets groupStart, so the next selection gets a line of its own.
        if (t.groupStart < 0) {
            t.groupStart = static_cast<int32_t>(t.endPosition);
        } else {
            at = t.groupStart;
        }
    } else if (f.commandId >= kCmdSelectFirstNoMerge && f.commandId <= kCmdSelectLastNoMerge) {
        t.lastLineStart = t.endPosition;
        t.groupStart = -1;
    } else if (f.commandId != 0) {
        // Without a %c identity, the same command with the same format is enough to replace the
        // last line.
        if (merge != 0 && t.lastCommand == f.commandId && sameFormat) {
            at = t.lastLineStart;
        } else {
            t.lastLineStart = t.endPosition;
            t.groupStart = -1;
        }
    }
    // Moving the end back is what merges: Replace below cuts everything from there on.
    if (at >= 0) t.endPosition = static_cast<uint32_t>(at);
    // A line at the very start needs no line end before it.
    if (t.endPosition == 0) f.text.erase(0, 2);
    TranscriptTrim(f.text.size());
    // Read only after TranscriptTrim, which may have moved the end position.
    uint32_t before = t.endPosition;
    Replace(t, t.endPosition, f.text);
    t.lastIdentity = f.identity;
    t.lastCommand = static_cast<uint16_t>(f.commandId);
    // Bit 1 tells TranscriptAppend to start the next piece on a new line.
    t.lineFlags = 1;
    t.lastKey = 0;
    t.repeat = 0;
    // The start includes the line end in front of the line, since a merged line brings its own.
    t.lastLineStart = before;
    t.endPosition = before + static_cast<uint32_t>(f.text.size());
    t.lastItemStart = before;
    // Only the pointer is kept, so the format must outlive the call, as a string literal does.
    t.lastFormat = format;
    TranscriptChanged();
    return 0;
}

// Appends at *used, so several calls can build one block. The block ends in two zero bytes that
// *used does not count, and the next call writes over them. On an error the block is left as it
// was and still has to be freed by the caller.
int MacroTextFormat(const char* format, char** block, size_t* used, size_t* capacity, ...) {
    Formatted f;
    va_list args;
    va_start(args, capacity);
    int rc = Format(format, args, false, &f);
    va_end(args);
    if (rc != 0) return rc;
    size_t need = *used + f.text.size() + 2;
    if (*block == nullptr || need > *capacity) {
        // A first block is at least 1024 bytes. Later growth leaves 256 spare: 1000 used plus 100
        // new bytes need 1102 and get 1358.
        size_t size = *block == nullptr && need <= 1024 ? 1024 : need + 256;
        char* grown = static_cast<char*>(std::realloc(*block, size));
        if (grown == nullptr) return kRecordNoMemory;
        *block = grown;
        *capacity = size;
    }
    std::memcpy(*block + *used, f.text.data(), f.text.size());
    *used += f.text.size();
    (*block)[*used] = 0;
    (*block)[*used + 1] = 0;
    return 0;
}

void MacroRecordSelection(const RangeRecord& selection, CellAddr pointer) {
    if (g_rec.relative) {
        // The previous pointer is used up even when the recorder is inactive, so a stale one
        // cannot serve a later selection. Without one, relative recording writes nothing.
        CellAddr e = g_rec.previousPointer;
        g_rec.previousPointer = kAddrNone;
        if (e == kAddrNone || !RecorderActive()) return;
        int ext[3] = {AddrColumn(selection.end) - AddrColumn(selection.start),
                      AddrRow(selection.end) - AddrRow(selection.start),
                      AddrSheet(selection.end) - AddrSheet(selection.start)};
        // Extents are measured from the pointer's corner: A1:C5 with the pointer at A1 gives 2
        // columns and 4 rows, with the pointer at C5 it gives -2 and -4.
        if (AddrColumn(pointer) != AddrColumn(selection.start)) ext[0] = -ext[0];
        if (AddrRow(pointer) != AddrRow(selection.start)) ext[1] = -ext[1];
        if (AddrSheet(pointer) != AddrSheet(selection.start)) ext[2] = -ext[2];
        int move[3] = {AddrColumn(pointer) - AddrColumn(e), AddrRow(pointer) - AddrRow(e),
                       AddrSheet(pointer) - AddrSheet(e)};
        bool extent = ext[0] != 0 || ext[1] != 0 || ext[2] != 0;
        bool moved = move[0] != 0 || move[1] != 0 || move[2] != 0;
        if (extent && moved) {
            MacroRecordLine("{%m %d;%d;%d;%d;%d;%d}", 0, static_cast<int>(kCmdSelectRelative), ext[0], ext[1], ext[2],
                            move[0], move[1], move[2]);
        } else if (extent) {
            MacroRecordLine("{%m %d;%d;%d}", 0, static_cast<int>(kCmdSelectRelative), ext[0], ext[1], ext[2]);
        } else {
            // The three leading separators leave the extents empty, so the numbers land in the
            // movement arguments. A pointer that did not move is written as 0;0;0.
            MacroRecordLine("{%m ;;;%d;%d;%d}", 0, static_cast<int>(kCmdSelectRelative), move[0], move[1], move[2]);
        }
        return;
    }
    RangeRecord cell = RangeMake(pointer, pointer);
    if (selection.start != selection.end) {
        // The second range is the pointer's own cell, which the selection alone would not tell.
        // Selections carry no identity, so MacroRecordLine merges them through groupStart.
        MacroRecordLine("{%m %r;%r}", 1, static_cast<int>(kCmdSelect), &selection, &cell);
    } else {
        MacroRecordLine("{%m %r}", 1, static_cast<int>(kCmdSelect), &selection);
    }
    g_rec.previousPointer = kAddrNone;
}

void MacroRecordGoto(CellAddr from, CellAddr to) {
    if (g_rec.relative) {
        // Relative recording needs the cell the move began at. The target is a single cell, so
        // only the movement is recorded.
        g_rec.previousPointer = from;
        MacroRecordSelection(RangeMake(to, to), to);
        return;
    }
    RangeRecord cell = RangeMake(to, to);
    MacroRecordLine("{%m %R}", 1, static_cast<int>(kCmdSelect), &cell);
    g_rec.previousPointer = kAddrNone;
}

// Adds a piece at the end position. Bit 1 of kind asks for a line of its own, and a kind of 0
// continues the current line unless the flags of the previous piece call for a new one.
int TranscriptAppend(uint16_t kind, const char* text) {
    if (text == nullptr || !TranscriptExists()) return kRecordFormatError;
    TranscriptState& t = Transcript();
    t.lastLineStart = t.endPosition;
    uint16_t flagsBefore = t.lineFlags;
    // After a piece with bit 2, which RecordKeys sets for ':' or '/', the next piece starts on a
    // new line.
    if ((t.lineFlags & 2) != 0 && !ClassicPanelShown()) t.lineFlags = 1;
    std::string piece;
    uint32_t itemStart = t.endPosition;
    if ((kind != 0 || (t.lineFlags & 1) != 0) && t.endPosition != 0) {
        piece = "\r\n";
        // lastLineStart points past the line end while itemStart stays before it, so Withdraw
        // removes the line end together with the item.
        t.lastLineStart += 2;
    }
    if ((t.lineFlags & 2) != 0) {
        t.lineFlags = static_cast<uint16_t>(t.lineFlags + kind);
    } else {
        t.lineFlags = kind;
    }
    piece += text;
    TranscriptTrim(piece.size());
    // itemStart was the old end position, so after a trim the new end is its exact place.
    if (itemStart > t.endPosition) itemStart = t.endPosition;
    t.text.insert(t.endPosition, piece);
    t.lastItemStart = itemStart;
    // Taken before the flags were changed above, so Withdraw restores the state the previous piece
    // left.
    t.lineFlagsBefore = flagsBefore;
    t.endPosition += static_cast<uint32_t>(piece.size());
    TranscriptChanged();
    return 0;
}

// Writes keys by name and folds a repeated one into a count, also across calls. Characters,
// Ctrl+letters and Enter are written one by one.
void RecordKeys(int flag, const char* keys) {
    if (!RecorderActive() || !TranscriptExists() || keys == nullptr) return;
    TranscriptState& t = Transcript();
    std::string collected;
    size_t lastPieceAt = 0;
    uint16_t kind = 0;
    bool withdrawn = false;
    for (const char* p = keys; *p;) {
        KeyEvent key = TmbcsNextChar(p);
        if (key == kKeyFiveLeft) key = kKeyCtrlLeft;
        if (key == kKeyFiveRight) key = kKeyCtrlRight;
        bool character = KeyIsCharacterCode(key) && TmbcsCharClass(key, kTmbcsBlank | kTmbcsGraphic) != 0;
        bool ctrlLetter = key >= kKeyCtrlA && key <= kKeyCtrlZ;
        if (key == t.lastKey && t.repeat > 0 && !character && !ctrlLetter && key != kKeyEnter) {
            ++t.repeat;
            // The name with the lower count has to go before the new one is written. It is either
            // the last piece collected in this call or, at the first key, the item already in the
            // transcript.
            if (!collected.empty()) {
                collected.erase(lastPieceAt);
            } else if (!withdrawn) {
                Withdraw(t);
                withdrawn = true;
            }
        } else {
            t.repeat = 1;
            t.lastKey = key;
            // A new key ends the merging of selections, so the next one does not write over it.
            t.lastIdentity = -1;
            t.groupStart = -1;
        }
        char name[80];
        KeyNameFormat(name, sizeof name, key, t.repeat, false);
        lastPieceAt = collected.size();
        collected += name;
        // Each key sets this anew, so the last key of the text decides.
        kind = (key == ':' || key == '/') && !ClassicPanelShown() ? 2 : 0;
    }
    // Keeps a later command from merging with the one recorded before these keys.
    t.lastCommand = 0;
    if (TranscriptAppend(static_cast<uint16_t>(kind | (flag != 0 ? 1 : 0)), collected.c_str()) != 0) RecorderReset();
}

// Typing of an entry begins: the key that started it was recorded as a key
// of its own and is taken back, since the entry's text is recorded whole.
void RecordTypedEntryBegins() {
    if (!RecorderActive() || !TranscriptExists()) return;
    TranscriptState& t = Transcript();
    // A recorded line or a reset leaves repeat at 0, and then there is no key to take back.
    if (t.repeat == 0) return;
    Withdraw(t);
    if (t.repeat < 2) {
        t.lastKey = 0;
        t.repeat = 0;
        t.lastIdentity = -1;
        t.groupStart = -1;
        TranscriptChanged();
        return;
    }
    // Only the last press belongs to the entry: a key recorded with count 3 is written again with
    // count 2.
    --t.repeat;
    char name[80];
    KeyNameFormat(name, sizeof name, t.lastKey, t.repeat, false);
    TranscriptAppend(0, name);
}

// Merging adds up the counts: 2 and then 3 leave one line with 5. The running total sits in
// repeat, which also counts keys; RecordKeys clears lastCommand, so a key's count is not added by
// mistake. A total of 0 writes the command without a number.
void RecordCountedCommand(uint16_t id, uint16_t count, int merge) {
    if (!RecorderActive() || !TranscriptExists()) return;
    TranscriptState& t = Transcript();
    uint32_t total = count;
    bool merging = merge != 0 && t.lastCommand == id;
    if (merging) {
        total += t.repeat;
        t.endPosition = t.lastLineStart;
        t.text.erase(t.endPosition);
    }
    // Decided after a merge has moved the end back, so a line rewritten at the very start gets no
    // line end.
    std::string line = t.endPosition != 0 ? "\r\n{" : "{";
    line += ResTextById(id);
    if (total != 0) line += " " + std::to_string(total);
    line += "}";
    TranscriptTrim(line.size());
    t.lastLineStart = t.endPosition;
    t.text.insert(t.endPosition, line);
    t.lastItemStart = t.endPosition;
    t.endPosition += static_cast<uint32_t>(line.size());
    t.lastCommand = id;
    t.repeat = static_cast<uint16_t>(total);
    t.lineFlags = 1;
    TranscriptChanged();
}

// A merge here replaces the earlier line, with nothing added up. The text goes in as given,
// without the quoting AppendText does, so it must already be in macro form.
void RecordAddinLine(uint16_t id, const char* text, int merge) {
    if (!RecorderActive() || !TranscriptExists()) return;
    TranscriptState& t = Transcript();
    if (merge != 0 && t.lastCommand == id) {
        t.endPosition = t.lastLineStart;
        t.text.erase(t.endPosition);
    }
    std::string line = t.endPosition != 0 ? "\r\n{" : "{";
    line += ResTextById(id);
    line += " ";
    line += text != nullptr ? text : "";
    line += "}";
    TranscriptTrim(line.size());
    t.lastLineStart = t.endPosition;
    t.text.insert(t.endPosition, line);
    t.endPosition += static_cast<uint32_t>(line.size());
    t.lastCommand = id;
    t.lineFlags = 1;
    TranscriptChanged();
}

void TranscriptInsertText(int lineFlag, int insert, const char* text) {
    if (!RecorderActive() || !TranscriptExists()) return;
    TranscriptState& t = Transcript();
    if (insert != 0 && text != nullptr) {
        // Only the first insert sets the mark, so taking back removes every piece added since
        // then.
        if (t.pendingInsert < 0) t.pendingInsert = static_cast<int32_t>(t.endPosition);
        // A menu's or page's lines are an action of their own: the next
        // selection or key starts afresh instead of merging over them (a
        // Go To after Ctrl+X would otherwise write its line over the cut).
        RecorderReset();
        std::string joined;
        if (lineFlag != 0) {
            joined = text;
        } else {
            // Without the line flag the text is a row of zero-ended strings closed by an empty
            // one, as the double zero of MacroTextFormat leaves it. Each becomes a line.
            for (const char* p = text; *p; p += std::strlen(p) + 1) {
                if (!joined.empty()) joined += "\r\n";
                joined += p;
            }
        }
        TranscriptAppend(1, joined.c_str());
        return;
    }
    // With the line flag and no text the command that recorded has finished:
    // its lines stay and the next recording starts a pending insert of its
    // own. Only a call without the flag takes the pending lines back.
    if (lineFlag != 0 && text == nullptr) {
        t.pendingInsert = -1;
        return;
    }
    if (t.pendingInsert < 0) return;
    // Cuts everything from the mark to the end of the text, including anything recorded after the
    // pending lines.
    t.text.erase(static_cast<size_t>(t.pendingInsert));
    t.endPosition = static_cast<uint32_t>(t.pendingInsert);
    if (t.lastLineStart > t.endPosition) t.lastLineStart = t.endPosition;
    t.pendingInsert = -1;
    // The merge marks may point into the text just removed, so the next recording must not use
    // them.
    RecorderReset();
    TranscriptChanged();
}

// With neither flag nor text this takes pending lines back out. To keep them, the call needs the
// line flag with a null text.
void TranscriptPendingEnd() { TranscriptInsertText(0, 0, nullptr); }

void TranscriptAppendLine(const char* text) {
    if (!RecorderActive() || !TranscriptExists()) return;
    // The reset keeps the next selection or command from merging over this line.
    RecorderReset();
    TranscriptAppend(1, text);
}

// Also drops the view callback and frees the transcript, and leaves the recorder off.
void RecorderResetAll() { g_rec = RecorderGlobals{}; }
