/*
 * Copies the first-table views of the active file's sheets into table 1 and frees them again.
 * ViewsSplitMake stores the file number as an undo record, then works sheet by sheet; the undo
 * replay and ViewsSplitDrop both end in FreeSecondViews. Views are made and freed through hooks,
 * and where a needed one is not set the work is skipped without an error.
 */
#include "model/views/splitviews.h"

#include <vector>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "model/views/viewimage.h"
#include "model/views/viewundo.h"

namespace {

const ViewAccessHooks& Hooks() { return ViewAccessHooksGet(); }

bool ActiveFileSheets(FileId* file, int* first, int* last) {
    int sheet = Hooks().activeSheet ? Hooks().activeSheet() : 0;
    *file = FileOfSheet(sheet);
    return *file >= 0 && FileSheetRange(*file, first, last);
}

void FreeSecondViews(FileId file) {
    int first, last;
    if (!Hooks().viewFree || !FileSheetRange(file, &first, &last)) return;
    for (int s = first; s <= last; ++s) Hooks().viewFree(1, s);
}

void ReplaySplitMade(const uint8_t* p, uint16_t size) {
    if (size < 2) return;
    FreeSecondViews(static_cast<FileId>(MemRd16(p)));
    if (Hooks().redraw) Hooks().redraw();
}

}  // namespace

ErrCode ViewsSplitMake(int kind) {
    FileId file;
    int first, last;
    if (!ActiveFileSheets(&file, &first, &last) || !Hooks().viewMake || !Hooks().titlesOf) return kErrOk;
    uint8_t fileWord[2];
    MemWr16(fileWord, static_cast<uint16_t>(file));
    // Recorded before the first view is made, so a failed record returns with table 1 untouched.
    if (ErrCode e = ViewUndoRecord(kViewUndoSplitMade, fileWord, sizeof fileWord)) return e;
    std::vector<uint8_t> image(kViewImageBytes);
    for (int s = first; s <= last; ++s) {
        if (!ViewImageTake(0, s, image.data())) continue;
        if (!Hooks().viewMake(1, s)) {
            // Views already made for earlier sheets go too, so a failure leaves no half-split
            // file.
            FreeSecondViews(file);
            return kErrMemFull;
        }
        ViewImagePut(1, s, image.data());
        ViewTitles v;
        if (!Hooks().titlesOf(1, s, &v)) continue;
        // The copied image brought the first table's titles along, hence the clearing after the
        // put.
        if (kind == kSplitAbove) {
            *v.firstTitleRow = 0;
            *v.titleRows = 0;
        } else {
            *v.firstTitleColumn = 0;
            *v.titleColumns = 0;
        }
    }
    return kErrOk;
}

void ViewsSplitDrop() {
    FileId file;
    int first, last;
    if (ActiveFileSheets(&file, &first, &last)) FreeSecondViews(file);
}

void SplitViewsUndoRegister() { ViewUndoSubtypeSet(kViewUndoSplitMade, ReplaySplitMade); }
