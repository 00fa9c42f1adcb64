// The clipboard of the worksheet: cut, copy, paste and clear of cell
// ranges, queued by the commands and carried out later by task 3 of the
// scheduler, so that a transfer never cuts into a half-done command.
//
// A copy puts the program's native block first (its source chunk says
// where the cells came from), the OLE formats and link descriptors of a
// named file, the registry's offered formats (the text rendered at once,
// others on request) and a display text last. The copied range is kept
// with a fingerprint of its cells, and a range watch drops the copy's live
// state when they change. While the clipboard holds the program's own
// block and the source is live, a paste inside the program copies the cells themselves (formulas re-based,
// attributes carried); a cut pasted so moves them, and references follow.
// Otherwise a paste reads the best format of the accept list, the text as
// typed entries.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "commands/bodies/clipcmds.h"   // modes, parts, capabilities
#include "core/errcode.h"
#include "platform/types.h"

#include <string>
#include <vector>

// Events around a copy (the source range as argument) and a paste (the
// target range): a listener's answer before ends it (1 as done, anything
// else as its error), and its answer after is the result.
constexpr uint16_t kEventClipCopy = 664;
constexpr uint16_t kEventClipPaste = 665;

// What the target (null: the window's selection) allows.
uint16_t LinkTargetCaps(const RangeRecord* target);
// The same for the menus: the selection's capabilities.
uint16_t LinkSelectionCaps();

// Queues a copy, cut (parts with kClipPartCut) or paste. The target is the
// source of a copy; for a paste its first cell, or with selectionGiven a
// block the clipboard's cells repeat over. 9548 a format that is not
// accepted, 9549 nothing to paste, 9361 objects into a locked file, 9284 a
// protected destination or cut source, 9218 memory.
ErrCode ClipTransferQueue(const RangeRecord& target, uint16_t mode, uint16_t parts, uint16_t second,
                          int selectionGiven, const char* format, int rangeGiven);
// Queues the clear of a range with the operation word. 9284 protected
// cells, 9361 formats of a locked file.
ErrCode ClipRequestQueue(const RangeRecord& range, uint16_t operation, uint16_t option1, uint16_t option2);

// Task 3: runs the queued requests in order; the first error stops the run
// and is reported as the pending command error.
void ClipQueueRun();
bool ClipQueueEmpty();
// The error of the last request that failed (0 after a clean run).
ErrCode ClipLastRunError();

// The program's own copy is on the clipboard and its source unchanged.
bool ClipOwnCopyLive();
// The same for a copy (not a cut).
bool ClipSourceIsLiveCopy();
// Set by a copy or cut; while it is set, Enter pastes.
bool ClipPastePending();
void ClipPastePendingSet(bool on);
// The format registry's built-in records and the request handlers.
ErrCode ClipFormatsStart();
// Renders a delayed format on request.
void ClipRenderDelayed(UINT format);
// A link descriptor: application, topic and item, each ended by a NUL
// within the data. 9555 when one has no end.
ErrCode ClipLinkDescriptorParse(const uint8_t* data, uint32_t size, std::string* app, std::string* topic,
                                std::string* item);
// The descriptor of the format on the clipboard, put by another program:
// 9555 when the clipboard is the program's own, lacks the format or the
// descriptor is malformed; 2 for an OLE descriptor of the program itself.
ErrCode ClipLinkDescriptorRead(std::string* app, std::string* topic, std::string* item, uint16_t format);
// A plain text on the clipboard as CF_TEXT, the program its owner (an
// empty text only empties the clipboard): 1, or 0 when it cannot be put.
int ClipSetText(const char* text, size_t length);
// The clipboard's CF_TEXT into the buffer, cut to size - 1 bytes and ended
// by a NUL: 1, or 0 when there is no text or the clipboard cannot be opened.
int ClipGetText(char* buffer, size_t size);
// The file's cells can no longer be pasted as cells (-1: any file's).
void ClipSourceFileClosed(int file);
void ClipReset();

// Paste Link at the target: the program's own live copy as references to
// its cells; another program's link data as a link formula (not yet: 9554).
ErrCode ClipPasteLink(const RangeRecord& target);

// The shown name of the format a plain paste would take: 9549 an empty
// clipboard, 9548 none the program takes. The native block without text
// beside it shows as a picture.
ErrCode ClipBestFormatName(std::string* out);

// The range-picture service of printing, installed at start-up: records the
// source range as picture data, plays picture data into a picture format
// (a metafile picture or packed bitmap block, or a bitmap handle), and makes
// a picture object of a pasted picture at the target. Without it no
// picture is offered or taken.
struct ClipPictureHooks {
    ErrCode (*record)(const RangeRecord& source, std::vector<uint8_t>* data) = nullptr;
    ErrCode (*render)(const uint8_t* data, uint32_t size, UINT format, HGLOBAL* result) = nullptr;
    ErrCode (*accept)(const RangeRecord& target, const uint8_t* data, uint32_t size, UINT format) = nullptr;
    // A bitmap handle (CF_BITMAP), which holds no data of its own.
    ErrCode (*acceptBitmap)(const RangeRecord& target, HBITMAP bitmap) = nullptr;
};
void ClipPictureHooksSet(const ClipPictureHooks& hooks);
const ClipPictureHooks& ClipPictureHooksGet();
// The entries of the Paste Special list: another program's object first
// (its readable class name and "objekt") when its OLE data and descriptor
// are there, then the shown name of each format the program takes that the
// clipboard holds, by priority.
ErrCode ClipPasteSpecialList(std::vector<std::string>* list);
// Whether the last list began with the object entry.
bool ClipPasteSpecialHasLink();
