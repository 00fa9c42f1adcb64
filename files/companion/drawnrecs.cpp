// The drawn objects of a file in its companion, kept only inside its
// container: per sheet that has objects a 201 {relative sheet}, then each
// top-level object in list order: 202 its record from the kind byte on,
// cut where its pointers begin; a chart's graphic (183 ...) or a text
// object's texts (209) right after it; a group's 203 and its members,
// each whole, in their order; then 204, the object's 19 position bytes,
// which complete it. The same records, written into the shared memory
// stream, are the private clipboard form of the selected objects.
//
// Objects are made from their bytes only through DrawObjFromRecordBytes,
// which checks each against its kind; the reader here checks the frame: a
// record length within its kind's least and greatest, no 204 without its
// object, groups at most 8 deep, each group's 203 before its members, a
// sheet of the worksheet. A damaged record stops the load with what was
// read before it kept, and the object it belonged to freed.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/files/openfiles.h"
#include "display/layer/layerlink.h"
#include "display/objects/record.h"
#include "files/companion/cellcodes.h"
#include "files/companion/companion.h"
#include "files/companion/drawnstate.h"
#include "files/companion/records.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "print/fmtfile.h"
#include "print/graphics.h"
#include "print/journal.h"

namespace {

using fmtcells::Damaged;
using fmtcells::Get16;
using fmtcells::Put16;
using fmtcells::WriteRecord;

constexpr uint16_t kWarningNotKept = 9539;
constexpr int kBodyAt = 38;          // a 202 body is the record from its kind byte on
constexpr int kPositionAt = 4;
constexpr int kPositionBytes = 19;   // the position without its sheet byte
constexpr int kSheetAt = 23;
constexpr int kSizeAt = 32;
constexpr int kStateAt = 40;
constexpr int kGroupIdAt = 89;
constexpr int kMaxRecord = 0xFFFF;
constexpr uint8_t kStateSelected = 0x01;
constexpr uint8_t kStateDeleting = 0x04;
constexpr uint8_t kStateLocked = 0x08;

// The bytes of a 202 body by kind: the least read (older writers cut the
// kind's record shorter), the greatest (the record's tail up to its
// pointers), and the size the record is made with. 0: no such kind.
struct KindBytes {
    int least;
    int greatest;
    int size;   // 0: 38 + the body's length (shapes and kinds without contents)
};
KindBytes BytesOf(uint8_t kind) {
    switch (kind) {
    case kDrawKindShape: return {93 - kBodyAt, kMaxRecord, 0};
    case kDrawKindGroup: return {92 - 39, 92 - 39, 92};
    case kDrawKindChart: return {97 - 46, 97 - 46, 97};
    case kDrawKindAddin: return {124 - 38, 124 - 38, 124};
    case kDrawKindTextObject: return {106 - 53, 106 - 46, 106};
    case kDrawKindRangeFrame: return {90 - 38, 90 - 38, 90};
    case kDrawKindPicture: return {109 - 42, 109 - 38, 109};
    case 3: case 6: case 7: case 8: return {1, kMaxRecord, 0};
    default: return {0, 0, 0};
    }
}

// What a 202 body written holds of an object of that kind and size.
int WrittenLength(uint8_t kind, int size) {
    switch (kind) {
    case kDrawKindChart: return size - 46;       // up to its graphic and layer context
    case kDrawKindTextObject: return size - 46;  // up to its text
    case kDrawKindGroup: return size - 39;
    default: return size - kBodyAt;
    }
}

struct Pending {
    bool set = false;
    std::vector<uint8_t> image;   // the object's byte form, its position still missing
    FmtGraphic* graphic = nullptr;
};
struct GroupFrame {
    std::vector<uint8_t> image;
    bool members = false;         // its 203 came
    DrawObject* chain = nullptr;
    DrawObject* last = nullptr;
};
struct DrawnRead {
    int sheet = -1;
    Pending pending;
    std::vector<GroupFrame> groups;
    std::vector<DrawObject*> made;   // top-level objects linked by this read
};
DrawnRead g_read;

int SheetOfRead() { return g_read.sheet >= 0 ? g_read.sheet : FmtIo().first; }

void DropPending() {
    if (g_read.pending.graphic != nullptr) FmtGraphicRemove(g_read.pending.graphic, 3);
    g_read.pending = Pending{};
}

void DropGroups() {
    for (GroupFrame& f : g_read.groups) DrawObjectFree(f.chain);
    g_read.groups.clear();
}

// The sheet's list, made when the sheet has none yet.
SheetObjectHeader* ListOf(int sheet) {
    FmtSheetSelect(sheet);
    if (SheetObjectList(sheet) == nullptr && SheetLayerGet(sheet) == nullptr)
        FmtSheetLayersCreate(sheet, 1, FmtLayerCurrent());
    return SheetObjectList(sheet);
}

// A finished object goes into the group being read, or on top of its
// sheet's list.
int Place(DrawObject* o) {
    if (!g_read.groups.empty()) {
        GroupFrame& f = g_read.groups.back();
        if (f.last == nullptr) f.chain = o;
        else f.last->next = o;
        f.last = o;
        return 0;
    }
    SheetObjectHeader* h = ListOf(SheetOfRead());
    if (h == nullptr) {
        DrawObjectFree(o);
        return Damaged();
    }
    DrawObject** at = &h->first;
    while (*at != nullptr) at = &(*at)->next;
    o->next = nullptr;
    *at = o;
    SheetObjectsChanged(h, 1);
    g_read.made.push_back(o);
    return 0;
}

int Make(std::vector<uint8_t>& image, DrawRecordIn* in, DrawObject** out) {
    *out = nullptr;
    image[kSheetAt] = static_cast<uint8_t>(SheetOfRead());
    // A new object's undo names the list of the current sheet.
    FmtSheetSelect(SheetOfRead());
    const ErrCode e = DrawObjFromRecordBytes(image.data(), static_cast<uint32_t>(image.size()), in, out);
    return e == kErrOk ? 0 : Damaged();
}

// The texts of a text object, the 209 record after it, appended to its
// bytes: they must fill the record exactly.
int ReadTexts(std::vector<uint8_t>* image, uint8_t subtype) {
    const int type = FmtFileReadWord();
    const int length = FmtFileReadWord();
    if (type != 209 || length < 2) return Damaged();
    std::vector<uint8_t> body(static_cast<size_t>(length));
    if (FmtFileRead(body.data(), length) != length) return Damaged();
    size_t used = 2 + static_cast<size_t>(Get16(body.data()));
    if (subtype == 13) {
        if (used + 2 > body.size()) return Damaged();
        used += 2 + static_cast<size_t>(Get16(body.data() + used)) + 1;
    }
    if (used != body.size()) return Damaged();
    image->insert(image->end(), body.begin(), body.end());
    return 0;
}

// ---- writing ----

bool Written(const DrawObject* o) { return o->kind != kDrawKindAddin && (o->state & kStateDeleting) == 0; }

// One object with what follows it; false (and nothing written) for an
// object its records cannot carry.
bool Carried(const DrawObject* o, int depth) {
    if (depth > kDrawGroupLevels) return false;
    // A text object's texts fit one record.
    if (DrawObjRecordBytesSize(o) - o->size > static_cast<uint32_t>(kMaxRecord)) return false;
    if (o->kind == kDrawKindChart && o->graphic == nullptr) return false;
    if (o->kind == kDrawKindGroup) {
        for (const DrawObject* m = o->members; m != nullptr; m = m->next)
            if (!Carried(m, depth + 1)) return false;
    }
    return BytesOf(o->kind).greatest > 0;
}

void WriteObject(const DrawObject* o) {
    const uint32_t total = DrawObjRecordBytesSize(o);
    std::vector<uint8_t> image(total);
    if (DrawObjToRecordBytes(o, image.data(), total) != total) return;
    const int length = WrittenLength(o->kind, o->size);
    std::vector<uint8_t> body(image.begin() + kBodyAt, image.begin() + kBodyAt + length);
    body[kStateAt - kBodyAt] &= kStateLocked;
    WriteRecord(202, body);
    if (o->kind == kDrawKindChart) FmtWriteGraphicRecords(o->graphic);
    if (o->kind == kDrawKindTextObject) WriteRecord(209, std::vector<uint8_t>(image.begin() + o->size, image.end()));
    if (o->kind == kDrawKindGroup) {
        uint16_t count = 0;
        for (const DrawObject* m = o->members; m != nullptr; m = m->next) ++count;
        std::vector<uint8_t> group;
        Put16(&group, o->groupId);
        Put16(&group, count);
        WriteRecord(203, group);
        for (const DrawObject* m = o->members; m != nullptr; m = m->next) WriteObject(m);
    }
    WriteRecord(204, std::vector<uint8_t>(image.begin() + kPositionAt, image.begin() + kPositionAt + kPositionBytes));
}

// The sheet's objects that go (in stream mode the selected ones), after
// its 201; false when the sheet has none.
bool WriteSheet(int sheet, bool selectedOnly) {
    SheetObjectHeader* h = SheetObjectList(sheet);
    if (h == nullptr) return false;
    bool started = false;
    for (const DrawObject* o = h->first; o != nullptr; o = o->next) {
        if (!Written(o) || (selectedOnly && (o->state & kStateSelected) == 0)) continue;
        if (!Carried(o, 0)) {
            FmtIo().warning = kWarningNotKept;
            continue;
        }
        if (!started) WriteRecord(201, {static_cast<uint8_t>(sheet - FmtIo().first)});
        started = true;
        WriteObject(o);
    }
    return started;
}

bool AnyWritten(int first, int last) {
    for (int s = first; s <= last; ++s) {
        SheetObjectHeader* h = SheetObjectList(s);
        for (const DrawObject* o = h != nullptr ? h->first : nullptr; o != nullptr; o = o->next)
            if (Written(o)) return true;
    }
    return false;
}

}  // namespace

namespace fmtdrawn {

int SheetFromFile(int relative) {
    const int sheet = FmtIo().first + relative;
    return relative < 0 || sheet > FmtIo().last ? -1 : sheet;
}

void DrawnBegin(bool replace) {
    DropPending();
    DropGroups();
    g_read = DrawnRead{};
    if (!replace) return;
    for (int s = FmtIo().first; s <= FmtIo().last; ++s) {
        SheetObjectHeader* h = SheetObjectList(s);
        if (h == nullptr) continue;
        FmtSheetSelect(s);
        while (h->first != nullptr) {
            if (FmtDrawLinkDelete(h, h->first) != 0) break;
        }
    }
}

int DrawnEnd(int answer) {
    const bool open = g_read.pending.set || !g_read.groups.empty();
    DropPending();
    DropGroups();
    g_read.sheet = -1;
    if (open && answer == 0) return Damaged();
    return answer;
}

}  // namespace fmtdrawn

int FmtReadDrawnSheet(int length, int) {
    fmtdrawn::GraphicClose();
    if (length < 1) return Damaged();
    std::vector<uint8_t> body(static_cast<size_t>(length));
    if (FmtFileRead(body.data(), length) != length) return Damaged();
    if (g_read.pending.set || !g_read.groups.empty()) return Damaged();
    const int sheet = fmtdrawn::SheetFromFile(body[0]);
    if (sheet < 0 || ListOf(sheet) == nullptr) return Damaged();
    g_read.sheet = sheet;
    return 0;
}

int FmtReadDrawn(int length, int) {
    fmtdrawn::GraphicClose();
    if (length < 1) return Damaged();
    std::vector<uint8_t> body(static_cast<size_t>(length));
    if (FmtFileRead(body.data(), length) != length) return Damaged();
    // The object before it, or a group without its 203, came short.
    if (g_read.pending.set) return Damaged();
    if (!g_read.groups.empty() && !g_read.groups.back().members) return Damaged();
    const uint8_t kind = body[0];
    const KindBytes k = BytesOf(kind);
    if (k.greatest == 0 || length < k.least || length > k.greatest) return Damaged();
    const size_t size = k.size != 0 ? static_cast<size_t>(k.size) : std::max<size_t>(kBodyAt + length, 81);
    if (size > static_cast<size_t>(kMaxRecord)) return Damaged();
    std::vector<uint8_t> image(size, 0);
    std::memcpy(image.data() + kBodyAt, body.data(), body.size());
    image[kSizeAt] = static_cast<uint8_t>(size);
    image[kSizeAt + 1] = static_cast<uint8_t>(size >> 8);
    // Pointers are never taken from a file.
    if (kind == kDrawKindAddin) std::memset(image.data() + 120, 0, 4);
    if (kind == kDrawKindPicture) std::memset(image.data() + 89, 0, 4);
    if (kind == kDrawKindGroup) {
        if (static_cast<int>(g_read.groups.size()) >= kDrawGroupLevels) return Damaged();
        GroupFrame f;
        f.image = std::move(image);
        g_read.groups.push_back(std::move(f));
        return 0;
    }
    Pending p;
    p.set = true;
    if (kind == kDrawKindTextObject) {
        if (int e = ReadTexts(&image, image[39])) return e;
    }
    if (kind == kDrawKindChart) {
        const int type = FmtFileReadWord();
        const int glength = FmtFileReadWord();
        if (type != 183) return Damaged();
        FmtGraphic* g = nullptr;
        if (int e = fmtdrawn::ReadGraphicBody(glength, SheetOfRead(), &g)) return e;
        if (g == nullptr) return Damaged();
        p.graphic = g;
    }
    p.image = std::move(image);
    g_read.pending = std::move(p);
    return 0;
}

int FmtReadGroupMembers(int length, int) {
    fmtdrawn::GraphicClose();
    if (length < 0 || length > 4) return Damaged();
    FmtFileSkip(length);
    if (g_read.pending.set || g_read.groups.empty() || g_read.groups.back().members) return Damaged();
    g_read.groups.back().members = true;
    return 0;
}

int FmtReadDrawnPosition(int length, int) {
    fmtdrawn::GraphicClose();
    if (length < kPositionBytes) return Damaged();
    uint8_t position[kPositionBytes];
    if (FmtFileRead(position, kPositionBytes) != kPositionBytes) return Damaged();
    FmtFileSkip(length - kPositionBytes);
    DrawObject* o = nullptr;
    if (g_read.pending.set) {
        Pending p = std::move(g_read.pending);
        g_read.pending = Pending{};
        std::memcpy(p.image.data() + kPositionAt, position, kPositionBytes);
        DrawRecordIn in;
        in.graphic = p.graphic;
        if (int e = Make(p.image, &in, &o)) {
            if (p.graphic != nullptr) FmtGraphicRemove(p.graphic, 3);
            return e;
        }
        if (p.graphic != nullptr) {
            p.graphic->object = o;
            const FmtGraphicHooks& hooks = FmtGraphicHooksGet();
            if (hooks.chartObjectMade != nullptr && hooks.chartObjectMade(o, p.graphic) != kErrOk) {
                p.graphic->object = nullptr;
                DrawObjectFree(o);
                FmtGraphicRemove(p.graphic, 3);
                return Damaged();
            }
        }
        return Place(o);
    }
    // The end of a group: its members are all there.
    if (g_read.groups.empty() || !g_read.groups.back().members) return Damaged();
    GroupFrame f = std::move(g_read.groups.back());
    g_read.groups.pop_back();
    std::memcpy(f.image.data() + kPositionAt, position, kPositionBytes);
    DrawRecordGroup group;
    group.id = Get16(f.image.data() + kGroupIdAt);
    group.members = f.chain;
    DrawRecordIn in;
    in.groups = &group;
    in.groupCount = 1;
    if (int e = Make(f.image, &in, &o)) {
        DrawObjectFree(f.chain);
        return e;
    }
    return Place(o);
}

int FmtWriteDrawn(int, int) {
    const FmtCompanionIo& io = FmtIo();
    if (!AnyWritten(io.first, io.last)) return 0;
    // Drawn objects live only in the container form.
    if (!io.container && !io.stream) {
        FmtIo().warning = kWarningNotKept;
        return 0;
    }
    for (int sheet = io.first; sheet <= io.last; ++sheet) WriteSheet(sheet, false);
    return 0;
}

// ---- stream mode ----

int FmtDrawnStreamWrite(int sheet) {
    const FileId file = FileOfSheet(sheet);
    if (file < 0 || SheetObjectList(sheet) == nullptr) return 1;
    FmtCompanionIo io;
    io.file = file;
    io.stream = true;
    io.writing = true;
    io.first = sheet;
    io.last = sheet;
    io.sheet = sheet;
    FmtIo() = io;
    JournalClear();
    FmtFileUse(FmtFileSink::kStream);
    if (FmtFileOpen("", kFmtOpenCreate) != 0) return kErrMemFull;
    const bool any = WriteSheet(sheet, true);
    FmtFileWriteWord(kFmtRecordEnd);
    FmtFileWriteWord(0);
    const int closed = FmtFileClose();
    FmtIo() = FmtCompanionIo{};
    if (closed != 0 || FmtFileStreamState() == 255) return kErrMemFull;
    return any ? 0 : 1;
}

int FmtDrawnStreamRead(int sheet, int row, int column, int* count) {
    if (count != nullptr) *count = 0;
    const FileId file = FileOfSheet(sheet);
    if (file < 0) return 1;
    FmtCompanionIo io;
    io.file = file;
    io.stream = true;
    io.first = sheet;
    io.last = sheet;
    io.sheet = sheet;
    FmtIo() = io;
    fmtdrawn::GraphicsBegin(false);
    fmtdrawn::DrawnBegin(false);
    FmtFileUse(FmtFileSink::kStream);
    int answer = FmtFileOpen("", kFmtOpenRead) != 0 ? 1 : 0;
    while (answer == 0) {
        const int type = FmtFileReadWord();
        const int length = FmtFileReadWord();
        if (type == kFmtRecordEnd || type < 0 || length < 0) break;
        switch (type) {
        case 201: answer = FmtReadDrawnSheet(length, type); break;
        case 202: answer = FmtReadDrawn(length, type); break;
        case 203: answer = FmtReadGroupMembers(length, type); break;
        case 204: answer = FmtReadDrawnPosition(length, type); break;
        case 183: answer = FmtReadGraphic(length, type); break;
        case 191: case 192: case 193: case 194: answer = FmtReadGraphicPart(length, type); break;
        default: answer = Damaged(); break;
        }
    }
    FmtFileClose();
    answer = fmtdrawn::DrawnEnd(answer);
    answer = fmtdrawn::GraphicsEnd(answer);
    std::vector<DrawObject*> made = std::move(g_read.made);
    g_read.made.clear();
    FmtIo() = FmtCompanionIo{};
    SheetObjectHeader* h = SheetObjectList(sheet);
    if (answer != 0 || h == nullptr) {
        // What a broken stream made goes again.
        for (DrawObject* o : made)
            if (h != nullptr) FmtDrawLinkDelete(h, o);
        return answer == kErrMemFull ? kErrMemFull : 1;
    }
    // Renumbered among the sheet's objects, selected alone, and moved so
    // that their top-left corner is the paste position.
    int top = 8191, left = 255;
    for (DrawObject* o : made) {
        top = std::min<int>(top, o->anchor[0] | (o->anchor[1] << 8));
        left = std::min<int>(left, o->anchor[2]);
    }
    const int dr = row >= 0 ? row - top : 0;
    const int dc = row >= 0 ? column - left : 0;
    for (DrawObject* o = h->first; o != nullptr; o = o->next) o->state &= static_cast<uint8_t>(~kStateSelected);
    FmtSheetSelect(sheet);
    for (DrawObject* o : made) {
        for (int corner : {0, 7}) {
            const int r = std::clamp((o->anchor[corner] | (o->anchor[corner + 1] << 8)) + dr, 0, 8191);
            o->anchor[corner] = static_cast<uint8_t>(r);
            o->anchor[corner + 1] = static_cast<uint8_t>(r >> 8);
            o->anchor[corner + 2] = static_cast<uint8_t>(std::clamp(o->anchor[corner + 2] + dc, 0, 255));
        }
        DrawObjectNewNumber(o);
        o->state |= kStateSelected;
    }
    SheetObjectsChanged(h, 1);
    if (count != nullptr) *count = static_cast<int>(made.size());
    return 0;
}
