// Items of this program's sheets that another program shows: an advise
// loop of the conversation server or an object of the embedding server
// names an item (a range or range name, a chart, a query table) of a served
// file. Binding resolves the item and holds it so that it follows inserts,
// deletes and moves: a range given by its corners gets a hidden name of
// the file, and a watch on it hears of every value change. After other
// changes of the sheets (formats, charts, the look of a range) the rest of
// the program tells the bindings, which decide whether their item must be
// sent again.
#pragma once

#include <cstdint>
#include <string>

#include "base/addr.h"
#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "model/cells/cellheap.h"

struct RangeWatch;

// Item kinds.
constexpr int kLinkItemRange = 0;
constexpr int kLinkItemChart = 1;
constexpr int kLinkItemQuery = 3;

// Notification kinds.
constexpr int kLinkChangeMoved = 0;      // names moved; the argument: a name being deleted, or none
constexpr int kLinkChangeRange = 1;      // the look of a range changed
constexpr int kLinkChangeChart = 2;      // a chart (or every chart: -1) changed
constexpr int kLinkChangeChartGone = 3;  // a chart was deleted
constexpr int kLinkChangeAll = 4;
constexpr int kLinkChangePictures = 5;   // pictures of a range, or all
constexpr int kLinkChangeNonPictures = 6;

struct LinkChange {
    FarAddr name = 0;        // kind 0
    bool hasRange = false;   // kinds 1 and 5
    RangeRecord range;
    int chart = -1;          // kinds 2 and 3
};

struct LinkBinding {
    // Set by the owner before binding.
    uint16_t linkId = 0;
    bool ole = false;
    FileId file = 0;
    std::string item;
    uint16_t format = 0;       // clipboard format id
    std::string formatName;
    bool named = true;         // an embedded object that has a name
    bool formatChanged = false;
    void* owner = nullptr;
    // Sends the item again; ends the advise loop or revokes the object.
    void (*update)(LinkBinding* b) = nullptr;
    void (*remove)(LinkBinding* b) = nullptr;
    // Kept by the binding.
    bool bound = false;
    int kind = kLinkItemRange;
    bool givenAsName = false;
    bool rebind = false;       // an object to bind again
    int chart = -1;
    RangeRecord range;         // the corners as last sent
    FarAddr node = 0;
    RangeWatch* watch = nullptr;
};

// The hidden name of a bound range: byte 25, "DDES" and the link id in four
// upper-case hex digits.
std::string LinkBindingName(uint16_t linkId);
// 9548 a format the item cannot be served in ("Cw1" over a file of more
// than one sheet), 9305 an item that is no reference or name of the file,
// 9218 memory.
ErrCode LinkBind(LinkBinding* b);
void LinkUnbind(LinkBinding* b);
// A range given by its corners is resolved again from its text.
ErrCode LinkRebind(LinkBinding* b);

// What a change means for a binding.
enum LinkAffect : int {
    kLinkUnaffected = 0,
    kLinkSendAgain = 1,
    kLinkRemoved = 2,       // the loop ends or the object is revoked
    kLinkMarkRebind = 3,    // an object is bound again
};
LinkAffect LinkAffected(LinkBinding* b, int kind, const LinkChange& change);
// Every bound item is told; those affected are sent again.
void LinksNotifyChange(int kind, const LinkChange& change = LinkChange{});
// Whether a clipboard format is a picture (bitmap, metafile, DIB, the
// private chart format).
bool LinkIsPictureFormat(uint16_t format, const std::string& name);
