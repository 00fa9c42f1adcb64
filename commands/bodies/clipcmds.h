// The Edit commands as macro commands: copy, cut, paste and paste special
// through the clipboard; clear; the copy-fill of a range's first row,
// column or sheet over the rest; and the plain copies of a range to
// another. The bodies check what the target allows and choose the parts to
// transfer; the clipboard work itself is queued in data exchange, which
// sits above the commands and answers through the table below (an empty
// slot: nothing can go through the clipboard).
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// Transfer modes.
constexpr uint16_t kClipModeCopy = 0;
constexpr uint16_t kClipModePaste = 1;
constexpr uint16_t kClipModeChart = 2;
constexpr uint16_t kClipModeCopyFile = 3;
constexpr uint16_t kClipModePasteFile = 4;

// Parts of a transfer.
constexpr uint16_t kClipPartContents = 0x0001;
constexpr uint16_t kClipPartFormats = 0x0006;   // styles and number formats
constexpr uint16_t kClipPartObjects = 0x0010;
constexpr uint16_t kClipPartValues = 0x0020;    // formulas arrive as their values
constexpr uint16_t kClipPartCut = 0x0100;

// Edit capabilities of a target: the bits that also enable the Edit menu.
constexpr uint16_t kCapCut = 0x0001;
constexpr uint16_t kCapCopy = 0x0002;
constexpr uint16_t kCapPaste = 0x0004;
constexpr uint16_t kCapClear = 0x0008;
constexpr uint16_t kCapPasteLinkForeign = 0x0010;   // another program's link data
constexpr uint16_t kCapPasteRefs = 0x0020;          // a live copy of the program's own, as references
constexpr uint16_t kCapPasteLink = 0x0030;
constexpr uint16_t kCapPasteSpecialCells = 0x0040;
constexpr uint16_t kCapPasteSpecialQuery = 0x0080;
constexpr uint16_t kCapPasteSpecialObject = 0x0100;
constexpr uint16_t kCapPasteSpecial = 0x01C0;
constexpr uint16_t kCapInsertObject = 0x0200;

// The format name that sends a copy or paste through a file.
constexpr ResTextId kTextClipFileFormat = 4065;

// Clear operation words: contents, formats, both; 8 clears nothing.
constexpr uint16_t kClearContents = 0x0001;
constexpr uint16_t kClearFormats = 0x0006;
constexpr uint16_t kClearNothing = 0x0008;

struct ClipExchangeHooks {
    // The edit capability bits of the target (null: the selection).
    uint16_t (*targetCaps)(const RangeRecord* target) = nullptr;
    // Queues a copy, cut, paste or a transfer through a file.
    ErrCode (*transferQueue)(const RangeRecord& target, uint16_t mode, uint16_t parts, uint16_t second,
                             int selectionGiven, const char* format, int rangeGiven) = nullptr;
    // Queues the clear of a range with an operation word.
    ErrCode (*requestQueue)(const RangeRecord& range, uint16_t operation, uint16_t option1,
                            uint16_t option2) = nullptr;
    // The file of the next transfer through a file.
    void (*transferFileSet)(const char* path) = nullptr;
    // Copies the parts of a range over another (the source repeats over a
    // larger destination).
    ErrCode (*copyParts)(const RangeRecord& source, const RangeRecord& dest, uint16_t parts,
                         bool selectionGiven) = nullptr;
};
void ClipExchangeHooksSet(const ClipExchangeHooks& hooks);

// Enters the bodies in the command table.
void ClipCommandBodiesInstall();

// The target of a command without a range argument: the current range of
// the window's selection list when it lies on the cell pointer's sheet
// (*fromSelection 1), else the pointer's cell (*fromSelection 0).
RangeRecord CommandSelectionTarget(int* fromSelection);
