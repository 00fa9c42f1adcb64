// Command setting ranges kept as hidden names of the current file: the
// file of the cell pointer's sheet.
#include "frame/modes/settings.h"

#include <cstring>

#include "core/files/openfiles.h"
#include "frame/editline/editline.h"
#include "frame/modes/services.h"
#include "model/names/rangenames.h"

namespace {

// Falls back to the file of sheet 0 when there is no pointer address or its sheet belongs to no
// file.
int16_t SettingFile() {
    const EditLineServices& s = EditLineServicesGet();
    CellAddr a = s.pointerCell != nullptr ? s.pointerCell() : kAddrNone;
    FileId f = FileOfSheet(a == kAddrNone ? 0 : AddrSheet(a));
    return static_cast<int16_t>(f < 0 ? FileOfSheet(0) : f);
}

bool IsSetting(const char* name) { return name != nullptr && name[0] == kSettingNameLead && name[1] != '\0'; }

// Makes the name of one list item by putting the position byte in place of the first letter: for a
// setting with the letters ABC, item 2 is the lead, byte 2, then BC.
void Numbered(const char* name, uint16_t position, char out[kSettingNameBytes]) {
    std::memcpy(out, name, kSettingNameBytes);
    out[1] = static_cast<char>(position);
    out[kSettingNameBytes - 1] = '\0';
}

// Where the next item of a typed list ends: the first argument separator or
// ';'. A '.' separator followed by another '.' is the range operator, not
// the end of the item.
const char* ItemEnd(const char* p) {
    char separator = ArgSeparatorChar();
    for (; *p != '\0'; ++p) {
        if (*p == ';') return p;
        if (*p != separator) continue;
        if (separator == '.' && p[1] == '.') {
            // Together with the loop's own step this passes both dots: with '.' as separator,
            // "A1..B2.C3" ends its first item at the dot after B2.
            ++p;
            continue;
        }
        return p;
    }
    return p;
}

}  // namespace

// Copies up to three letters after the lead, stopping at a zero. The buffer is cleared first, so a
// shorter name is terminated, and a block without a name leaves an empty string that IsSetting
// refuses.
bool SettingNameMake(const uint8_t* block, char out[kSettingNameBytes]) {
    std::memset(out, 0, kSettingNameBytes);
    if (block == nullptr || block[0] == 0) return false;
    out[0] = kSettingNameLead;
    for (int i = 0; i < 3 && block[i] != 0; ++i) out[i + 1] = static_cast<char>(block[i]);
    return true;
}

ErrCode SettingRangeSet(const char* name, const RangeRecord& range) {
    if (!IsSetting(name)) return kErrBadRef;
    return RangeNameHiddenAssign(name, range.start, range.end, SettingFile());
}

bool SettingRangeGet(const char* name, RangeRecord* out) {
    if (!IsSetting(name)) return false;
    FarAddr n = RangeNameFind(name, SettingFile());
    return n != 0 && RangeNameRange(n, out) == kErrOk;
}

// A setting that is not there counts as dropped, so the answer is success.
ErrCode SettingRangeDrop(const char* name) {
    if (!IsSetting(name)) return kErrOk;
    FarAddr n = RangeNameFind(name, SettingFile());
    return n != 0 ? RangeNameDelete(n) : kErrOk;
}

int SettingRangesSetList(const char* name, const RangeRecord* ranges, size_t count) {
    if (!IsSetting(name) || count == 0) return -1;
    // The old list goes first, or a shorter new one would leave old items behind its end and
    // SettingRangesGet would read on into them. An empty list is turned away above and leaves the
    // old one in place.
    if (ErrCode e = SettingRangesDrop(name)) return e;
    // Positions are one byte: a longer list keeps its first 255 ranges.
    for (size_t i = 0; i < count && i < kSettingListMax; ++i) {
        char numbered[kSettingNameBytes];
        Numbered(name, static_cast<uint16_t>(i + 1), numbered);
        if (ErrCode e = SettingRangeSet(numbered, ranges[i])) return e;
    }
    return kErrOk;
}

// Items are numbered from 1 without gaps, so the first missing number ends the list.
std::vector<RangeRecord> SettingRangesGet(const char* name) {
    std::vector<RangeRecord> out;
    if (!IsSetting(name)) return out;
    for (uint16_t i = 1; i <= kSettingListMax; ++i) {
        char numbered[kSettingNameBytes];
        Numbered(name, i, numbered);
        RangeRecord r;
        if (!SettingRangeGet(numbered, &r)) break;
        out.push_back(r);
    }
    return out;
}

ErrCode SettingRangesDrop(const char* name) {
    if (!IsSetting(name)) return kErrOk;
    ErrCode first = kErrOk;
    for (uint16_t i = 1; i <= kSettingListMax; ++i) {
        char numbered[kSettingNameBytes];
        Numbered(name, i, numbered);
        FarAddr n = RangeNameFind(numbered, SettingFile());
        if (n == 0) break;
        ErrCode e = RangeNameDelete(n);
        // A failed deletion does not stop the loop; the first error is remembered and returned at
        // the end.
        if (first == kErrOk) first = e;
    }
    return first;
}

// Parses each item and, when storing, keeps it at once under its position: "A1..B2;C3" becomes
// items 1 and 2. Without the store flag or a valid setting name the text is only checked.
ErrCode RangeListParse(uint16_t flags, const char* name, const char* text) {
    const ModeServices& s = ModeServicesGet();
    if (s.rangeParse == nullptr || text == nullptr) return kErrBadRef;
    bool store = (flags & kRangeListStore) != 0 && IsSetting(name);
    if (store) {
        // The old list is dropped before any item is read. When a later item fails, the old list
        // is gone and the items before the bad one stay stored.
        if (ErrCode e = SettingRangesDrop(name)) return e;
    }
    const char* p = text;
    for (uint16_t position = 1;; ++position) {
        if (position > kSettingListMax) return kErrMacroArgsFewer;   // 9331: more than 255 ranges
        const char* end = ItemEnd(p);
        char item[kEditBufferSize];
        size_t n = static_cast<size_t>(end - p);
        // An item needs room for its terminator, so one that would fill the buffer is refused
        // rather than cut.
        if (n >= sizeof item) return kErrBadRef;
        std::memcpy(item, p, n);
        item[n] = '\0';
        RangeRecord r;
        if (ErrCode e = s.rangeParse(item, &r)) return e;
        if (store) {
            char numbered[kSettingNameBytes];
            Numbered(name, position, numbered);
            if (ErrCode e = SettingRangeSet(numbered, r)) return e;
        }
        if (*end == '\0') return kErrOk;
        // After a trailing separator one more, empty item is handed to the parser, whose answer
        // decides whether the text is accepted.
        p = end + 1;
    }
}
