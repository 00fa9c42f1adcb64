/*
 * Turns group mode on and off for the file of the active pane. Grouping aligns the formats, copies
 * the active sheet's view over its siblings and sets the file's word 8, which is the test for
 * being grouped. Ungrouping hands the formats back to the attribute store and clears the word, but
 * leaves the copied views as they are. Both take an undo mark before their first change and, while
 * undo records, roll back to it when a step fails. The two commands run inside an event bracket;
 * SheetsUngroupAll calls UngroupFile directly.
 */
#include "model/views/groups.h"

#include <cstring>
#include <vector>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "model/attrs/attrs.h"
#include "model/structure/bracket.h"
#include "model/views/collayout.h"
#include "model/views/viewundo.h"

namespace {

const ViewAccessHooks& Hooks() { return ViewAccessHooksGet(); }

void Redraw() {
    if (Hooks().redraw) Hooks().redraw();
}

// The active pane's file and its sheets; false when there is none.
bool ActiveFile(FileId* file, int* first, int* last) {
    int sheet = Hooks().activeSheet ? Hooks().activeSheet() : 0;
    *file = FileOfSheet(sheet);
    return *file >= 0 && FileSheetRange(*file, first, last);
}

ErrCode Sealed(FileId file) { return FileIsLocked(file) ? kErrFileSealed : kErrOk; }

ErrCode GroupDo() {
    FileId file;
    int first, last;
    if (!ActiveFile(&file, &first, &last) || FileGetWord8(file)) return kErrOk;
    if (ErrCode e = Sealed(file)) return e;
    const int active = Hooks().activeSheet ? Hooks().activeSheet() : first;
    void* mark = UndoHead();
    auto fail = [&](ErrCode e) {
        if (UndoIsRecording()) UndoRollBackTo(mark);
        return e;
    };
    if (ErrCode e = SheetAttrsGroup(first, last, active)) return fail(e);
    uint8_t fileWord[2];
    MemWr16(fileWord, static_cast<uint16_t>(file));
    if (ErrCode e = ViewUndoRecord(kViewUndoGroup, fileWord, sizeof fileWord)) return fail(e);
    const int tables = Hooks().split && Hooks().split() ? 2 : 1;
    // The first 4 bytes of own hold the table and the sheet, the image follows; ReplayReplaced
    // reads the same layout.
    std::vector<uint8_t> shared(kViewImageBytes), own(4 + kViewImageBytes);
    for (int table = 0; table < tables; ++table) {
        if (!ViewImageTake(table, active, shared.data())) continue;
        for (int s = first; s <= last; ++s) {
            // The sheet's own view is taken and recorded before the shared one overwrites it,
            // otherwise undo would have nothing to give back. A sheet without a view in this table
            // is passed over.
            if (s == active || !ViewImageTake(table, s, own.data() + 4)) continue;
            MemWr16(own.data(), static_cast<uint16_t>(table));
            MemWr16(own.data() + 2, static_cast<uint16_t>(s));
            if (ErrCode e = ViewUndoRecord(kViewUndoGroupReplaced, own.data(), static_cast<uint16_t>(own.size())))
                return fail(e);
            ViewImagePut(table, s, shared.data());
        }
    }
    // Set last, so that a failure in an earlier step never leaves the file marked as grouped.
    if (ErrCode e = FileSetWord8(file, 1)) return fail(e);
    Redraw();
    return kErrOk;
}

ErrCode UngroupFile(FileId file) {
    int first, last;
    if (!FileSheetRange(file, &first, &last) || !FileGetWord8(file)) return kErrOk;
    if (ErrCode e = Sealed(file)) return e;
    void* mark = UndoHead();
    uint8_t fileWord[2];
    MemWr16(fileWord, static_cast<uint16_t>(file));
    ErrCode e = SheetAttrsUngroup(first, last);
    if (!e) e = ViewUndoRecord(kViewUndoUngroup, fileWord, sizeof fileWord);
    if (!e) e = FileSetWord8(file, 0);
    if (e) {
        if (UndoIsRecording()) UndoRollBackTo(mark);
        return e;
    }
    Redraw();
    return kErrOk;
}

ErrCode UngroupDo() {
    FileId file;
    int first, last;
    if (!ActiveFile(&file, &first, &last)) return kErrOk;
    return UngroupFile(file);
}

void ReplayReplaced(const uint8_t* p, uint16_t size) {
    // A shorter record cannot hold a whole image, and putting it would read past its end.
    if (size < 4 + kViewImageBytes) return;
    ViewImagePut(MemRd16(p), MemRd16(p + 2), p + 4);
    Redraw();
}

// The group word and the formats come back through their own records;
// the panes show the result.
void ReplayGroupChange(const uint8_t*, uint16_t) { Redraw(); }

}  // namespace

ErrCode SheetsGroup() { return EventBracketed(kEventSheetsGroup, nullptr, GroupDo); }
ErrCode SheetsUngroup() { return EventBracketed(kEventSheetsUngroup, nullptr, UngroupDo); }

// Files that are not grouped answer at once. An error from one file does not stop the loop, so a
// sealed file stays grouped while the others are released.
void SheetsUngroupAll() {
    for (int i = 0; i < FileCount(); ++i) UngroupFile(FileNumberAt(i));
}

void SheetGroupsUndoRegister() {
    ViewUndoSubtypeSet(kViewUndoGroupReplaced, ReplayReplaced);
    ViewUndoSubtypeSet(kViewUndoUngroup, ReplayGroupChange);
    ViewUndoSubtypeSet(kViewUndoGroup, ReplayGroupChange);
}
