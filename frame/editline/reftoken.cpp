// The absolute-reference key on a reference typed by hand: the token that
// ends at the cursor is found by the text scanner and written again. A
// reference steps its '$' markers on (each corner's three bits counted up
// by one, modulo 8, as pointing does), so repeated presses walk through all
// eight forms, unless one range name covers it exactly: then it becomes that
// name. A range name gains or loses its leading '$'.
#include <cctype>
#include <cstring>

#include "base/addr.h"
#include "core/files/openfiles.h"
#include "core/text/scanner.h"
#include "frame/editline/editkeys.h"
#include "frame/point/editpoint.h"
#include "model/names/rangenames.h"

namespace {

void Beep() {
    if (auto beep = EditPointServicesGet().beep) beep();
}

// Replaces length bytes at start with the replacement; false (and a beep)
// when the text would not fit.
bool Replace(EditRecord& r, int start, int length, const char* with, size_t n) {
    if (EditTextReplace(r, static_cast<uint16_t>(start), static_cast<uint16_t>(length), with, n)) return true;
    Beep();
    return false;
}

// The one range name of the reference's file whose range is exactly the
// reference (ordered corners); 0 when none or more than one.
FarAddr OnlyNameOf(const RangeRecord& range) {
    RangeRecord ordered = range;
    RangeOrderCorners(&ordered);
    FileId file = FileOfSheet(static_cast<int>(AddrSheet(ordered.start)));
    if (file < 0) return 0;
    struct Search {
        RangeRecord range;
        FarAddr found = 0;
        int count = 0;
    } search{ordered};
    RangeNameWalk(file, [](FarAddr name, void* ctx) {
        auto* s = static_cast<Search*>(ctx);
        RangeRecord r;
        if (RangeNameKind(name) == 3 && RangeNameRange(name, &r) == kErrOk && r.start == s->range.start &&
            r.end == s->range.end) {
            s->found = name;
            ++s->count;
        }
        return 0;
    }, &search);
    return search.count == 1 ? search.found : 0;
}

}  // namespace

int EditRefTokenRewrite(const EditRecord& r, CellAddr base, char* out, size_t size, int* start, int* length) {
    RefToken t;
    int kind = RefTokenAtCursor(r.text, r.cursor, &t);
    *start = t.start;
    *length = t.length;
    if (kind == kRefTokenReference) {
        RangeRecord range = RangeRecordRead(t.range);
        // A reference that one range name covers exactly becomes the name
        // ('$' before it when every marker of the reference is absolute).
        if (FarAddr name = OnlyNameOf(range)) {
            const char* text = RangeNameText(name);
            bool absolute = (range.flags & (kRangeStartRelMask | kRangeEndRelMask)) == 0;
            size_t n = text ? std::strlen(text) : 0;
            if (n == 0 || n + (absolute ? 2 : 1) > size) return kRefTokenNone;
            size_t at = 0;
            if (absolute) out[at++] = '$';
            std::memcpy(out + at, text, n + 1);
            return kind;
        }
        uint8_t first = static_cast<uint8_t>(((range.flags & kRangeStartRelMask) + 1) & 7);
        uint8_t second = static_cast<uint8_t>((((range.flags & kRangeEndRelMask) >> 3) + 1) & 7);
        range.flags = static_cast<uint8_t>((range.flags & ~(kRangeStartRelMask | kRangeEndRelMask)) | first |
                                           (second << 3));
        // A single cell keeps its one corner.
        bool single = range.start == range.end && first == second;
        if (RangeFormatTextIn(range, base, out, size, single ? 0 : kFmtBothCorners) == 0) return kRefTokenNone;
        return kind;
    }
    if (kind == kRefTokenFixed) {
        // A name: the '$' before it comes or goes (a file prefix stays).
        // Numbers and other tokens that are no name are not replaced.
        const char* name = r.text + t.start;
        int n = t.length;
        char lead = n > 0 && name[0] == '$' && n > 1 ? name[1] : (n > 0 ? name[0] : '\0');
        if (!std::isalpha(static_cast<unsigned char>(lead)) && lead != '_') return kRefTokenNone;
        size_t at = 0;
        if (n > 0 && name[0] == '$') {
            ++name;
            --n;
        } else if (size > 1) {
            out[at++] = '$';
        }
        if (at + static_cast<size_t>(n) + 1 > size) return kRefTokenNone;
        std::memcpy(out + at, name, static_cast<size_t>(n));
        out[at + static_cast<size_t>(n)] = '\0';
    }
    return kind;
}

bool EditRefTokenToName(EditRecord& r) {
    RefToken t;
    if (RefTokenAtCursor(r.text, r.cursor, &t) != kRefTokenReference) return false;
    RangeRecord range = RangeRecordRead(t.range);
    FarAddr name = OnlyNameOf(range);
    const char* text = name != 0 ? RangeNameText(name) : nullptr;
    if (text == nullptr || text[0] == '\0') return false;
    Replace(r, t.start, t.length, text, std::strlen(text));
    return true;
}

bool EditRefTokenEdit(EditRecord& r, CellAddr base) {
    char with[kEditBufferSize];
    int start = 0;
    int length = 0;
    switch (EditRefTokenRewrite(r, base, with, sizeof with, &start, &length)) {
        case kRefTokenReference:
        case kRefTokenFixed:
            Replace(r, start, length, with, std::strlen(with));
            return true;
        case kRefTokenNone:
            Beep();
            return true;
        default:
            return false;
    }
}
