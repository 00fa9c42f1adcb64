// Definition resources: the cache through which the toolkit finds, loads,
// locks and frees its definitions, and the moves of a window to a page.
//
// A definition is an RCDATA resource copied into its own global block (its
// run-time fields are written in place, and a definition loaded again starts
// from its stored state); its far address is selector:0000 and its objects
// lie at their stored offsets. Three lists keep what is loaded: the global
// list (the context and what it embeds), the owned list (definitions tagged
// with an owner, a window kind) and the free list (loaded without owner,
// flushed whenever a window returns to its key map). A definition that two
// owners asked for stays until the last of them frees it.
#pragma once

#include <cstdint>

#include "dialogs/object/object.h"

struct DlgWindowRecord;

// Header fields.
enum : uint16_t {
    kDefNext = 0,
    kDefPrev = 4,
    kDefUseCount = 8,
    kDefKind = 10,
    kDefEntry = 12,
    kDefId = 14,
    kDefHandle = 16,
    kDefOwner = 18,
    kDefModule = 22,
    kDefHeaderSize = 24,
};

// Page record fields (from the page record at definition offset 24).
enum : uint16_t {
    kPageRecordOffset = 24,
    kPageWindow = 0,
    kPageId = 2,
    kPageModule = 4,
    kPageRecord = 6,
    kPageBindingCount = 10,
    kPageBindings = 12,
    kPageFlags = 14,
    kPageRunFlags = 15,
    kPageInitialDefault = 16,
    kPageCurrentDefault = 18,
    kPagePartner = 20,
    kPageGroupCount = 22,
    kPageControlCount = 23,
    kPageControls = 24,
    kPageTriggerCount = 26,
    kPageClassCount = 27,
    kPageClassList = 28,
    kPageGroupTable = 30,
    kPageKeyList = 32,
    kPageTargetList = 34,
    kPageResult = 38,
    kPageFlagRegister = 40,
    kPageFocus = 42,
    kPageCaller = 44,
    kPageLayoutTable = 48,
    kPageLayoutChosen = 50,
    kPageChangesSelection = 52,
    kPageSavedSelection = 54,
    kPageObjectCount = 66,
};

// Context offsets of the embedded definitions.
enum : uint16_t {
    kCtxEmbeddedPage = 306,
    kCtxEmbeddedMenu = 308,
    kCtxEmbeddedKind = 310,
    kCtxEmbeddedStatus = 312,
    kCtxEmbeddedBinding = 314,
};

constexpr int16_t kDlgErrMissing = -6;
constexpr int16_t kDlgErrNotLoaded = -33;

int16_t DlgContextLoad(HINSTANCE module, uint16_t id, DlgFar* definition);
int16_t DlgResourceLoad(HINSTANCE module, uint16_t id, DlgFar* definition, uint32_t owner);
int16_t DlgResourceFree(HINSTANCE module, uint16_t id);
int16_t DlgResourceFreeOwned(uint32_t owner);
// Frees everything (shut-down, tests).
void DlgResourceCacheClear();
uint16_t DlgResourceLoadedCount();
// The definition that holds an object (its selector at offset 0).
inline DlgFar DlgDefinitionOf(DlgFar object) { return object == 0 ? 0 : MakeFar(FarSelector(object), 0); }
DlgFar DlgDefinitionEntry(DlgFar definition);
// Bytes of a loaded definition (0 when the address is not one).
uint32_t DlgDefinitionSize(DlgFar definition);
// The context's embedded definition with this id (256, 406, 401, 4001), else 0.
DlgFar DlgEmbeddedFind(uint16_t id);

int16_t DlgPageGoto(DlgWindowRecord* record, HINSTANCE module, uint16_t id, int16_t offset, uint32_t owner);
int16_t DlgPageSwitch(DlgWindowRecord* record, HINSTANCE module, uint16_t id);
int16_t DlgPageSwitchPage(DlgWindowRecord* record, HINSTANCE module, uint16_t id, DlgFar* page);
int16_t DlgShowPageById(uint16_t id);
void DlgPageModeApply(DlgFar page, uint16_t selectionWord);
void DlgPageLayoutApply(DlgFar page, DlgFar records);
// The object the last page switch found current (read by the rest of the program).
DlgFar DlgShowPageRemembered();
