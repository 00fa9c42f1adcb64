/*
 * Gives add-ins their way into the drawing layer. DrawAddinServicesInstall enters one small lambda
 * per service, which decodes the argument words, checks the far addresses among them with
 * AddinFarBytes and calls a plain function that reads fields by offset and acts through the Edit
 * calls. The functions keep no state of their own: objects are looked up again by id or number,
 * and a text walk lives wholly in the add-in's block. A walk calls DrawTextWalkNext until it gives
 * 0, may call DrawTextWalkReplace after a find, and closes with DrawTextWalkEnd.
 */
#include "charts/drawlayer/edit/addinsvc.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/edit/editobj.h"
#include "charts/drawlayer/edit/names.h"
#include "core/addin/host.h"
#include "display/services/paneview.h"
#include "display/undo/fmtundo.h"
#include "platform/kernel/memory.h"
#include "platform/win.h"

namespace {

uint16_t Rd16(const uint8_t* p) { return AbiGetU16(p); }
uint32_t Rd32(const uint8_t* p) { return AbiGetU32(p); }
void Wr16(uint8_t* p, uint16_t v) { AbiPutU16(p, v); }
// The low word goes first: 0x00012345 is stored as 0x2345 at p and 0x0001 at p + 2.
void Wr32(uint8_t* p, uint32_t v) {
    AbiPutU16(p, static_cast<uint16_t>(v));
    AbiPutU16(p + 2, static_cast<uint16_t>(v >> 16));
}

// A range operand is the far address of the range's 8-byte form: column,
// sheet, row of the start, then of the end. False when it is not there or
// is no range.
bool RangeOperand(AddinFar far, RangeRect* out) {
    const uint8_t* p = AddinFarBytes(far, 8);
    if (p == nullptr) return false;
    RangeRect r;
    r.startColumn = p[0];
    r.startSheet = p[1];
    r.startRow = Rd16(p + 2);
    r.endColumn = p[4];
    r.endSheet = p[5];
    r.endRow = Rd16(p + 6);
    // Rows run from 0 to 8191, start and end must be in order, and both must lie on one sheet. The
    // caller's range stays untouched when a test fails.
    if (RangeRectIsNone(r) || r.startRow > 8191 || r.endRow > 8191 || r.endRow < r.startRow ||
        r.endColumn < r.startColumn || r.endSheet != r.startSheet) {
        return false;
    }
    *out = r;
    return true;
}

// A text of at most n bytes out of a field: it ends at its zero or at the
// field's end, whichever comes first.
void FieldText(char* out, const uint8_t* field, int n) {
    int i = 0;
    for (; i < n && field[i] != 0; ++i) out[i] = static_cast<char>(field[i]);
    // A field with no zero in it fills out[0] to out[n - 1], so the buffer must hold n + 1 bytes.
    out[i] = 0;
}

// Add-ins give coordinates at the reference zoom of 87 percent.
int Scaled(int v) {
    int zoom = PaneGeometryCurrent().zoom;
    if (zoom <= 0) zoom = 100;
    long p = static_cast<long>(v) * zoom;
    // Adding 43, half of 87 rounded down, with the sign of p rounds to the nearest on both sides
    // of zero. At zoom 100, 100 becomes (10000 + 43) / 87 = 115 and -100 becomes -115.
    return static_cast<int>((p + (p >= 0 ? 43 : -43)) / 87);
}

// The width of a button's label in the screen's system font.
int LabelWidth(const std::string& label) {
    // The estimate of 7 per character stands when there is no device context or the measuring
    // fails.
    int width = static_cast<int>(label.size()) * 7;
    if (HDC dc = GetDC(0)) {
        SIZE sz{0, 0};
        if (GetTextExtentPoint(dc, label.c_str(), static_cast<int>(label.size()), &sz)) width = sz.cx;
        ReleaseDC(0, dc);
    }
    return width;
}

DrawObject* AddinById(uint16_t id) { return id == 0 ? nullptr : EditFindKindId(kEditKindAddin, id); }

// Maps a tool code to the object subtype that carries its numbers: 13 is what ButtonCreate
// registers, 14 what TextBlockCreate registers. 0 means an unknown code, which the callers turn
// into -1.
uint8_t SubtypeOfTool(int toolCode) {
    if (toolCode == 115) return 13;
    if (toolCode == 116) return 14;
    return 0;
}

}  // namespace

int AddinObjCallback(DrawObject* obj, uint16_t operation, AddinFar argument, uint32_t* answer) {
    if (obj == nullptr || EditObjKind(obj) != kEditKindAddin) return -1;
    uint32_t handle = EditAddinCallback(obj);
    if (handle == 0) return -1;
    uint16_t owner = 0;
    if (AddinRoutineOf(handle, &owner) == nullptr) {
        // Its add-in is gone: the handle names nothing any more.
        EditAddinCallbackSet(obj, 0);
        return -1;
    }
    // The routine gets one 8-byte argument block: the serial id at 0, the operation at 2 and the
    // argument at 4, low word first.
    uint8_t args[8];
    Wr16(args, EditAddinId(obj));
    Wr16(args + 2, operation);
    Wr32(args + 4, argument);
    uint32_t result = 0;
    // A call that fails also drops the handle, so the next operation on this object stops at the
    // zero test above. The answer is written only on success.
    if (AddinRoutineCall(handle, args, sizeof args, &result) != 0) {
        EditAddinCallbackSet(obj, 0);
        return -1;
    }
    if (answer != nullptr) *answer = result;
    return 0;
}

// Block layout: far address of the range at 0, own90 and own91 at 4 and 5, attributes 6 and 7 at 6
// and 7, outset at 8, undo switch at 9, select switch at 11, text at 12 to 31, flags at 32, value
// at 34 and callback handle at 38. The last field ends at 42, the least size taken. Gives the new
// serial id, or 0 when nothing was made.
uint16_t AddinObjCreate(const uint8_t* b, uint16_t size) {
    if (b == nullptr || size < kAddinCreateBlockBytes) return 0;
    RangeRect range;
    if (!RangeOperand(Rd32(b), &range)) return 0;
    SheetObjectHeader* list = EditListOfSheet(range.startSheet);
    if (list == nullptr) return 0;
    // A zero here means the creation leaves no undo record; suppression must then be switched off
    // again below.
    bool quiet = b[9] == 0;
    DrawLayerBeginUpdate(list, 0, 0x100);
    if (quiet) FmtUndoSuppress(true);
    // The same byte clears the old selection here and is handed to EditRegister for the new
    // object.
    if (b[11] != 0) EditDeselectAll();
    uint16_t serial = 0;
    if (DrawObject* o = EditAlloc(124, kEditKindAddin)) {
        EditAttrSet(o, 5, 0);
        EditAttrSet(o, 6, b[6]);
        EditAttrSet(o, 7, b[7]);
        AddinFields f;
        f.outset = b[8];
        f.own90 = b[4];
        f.own91 = b[5];
        FieldText(f.text, b + 12, kAddinObjTextBytes);
        f.flags = Rd16(b + 32);
        f.value = static_cast<int32_t>(Rd32(b + 34));
        // The callback must be a routine of the add-in that makes the
        // object: a handle of another add-in, or none, is not kept.
        uint32_t handle = Rd32(b + 38);
        uint16_t owner = 0;
        AddinFar caller = AddinCurrentRecord();
        // With no current add-in record the owner is not compared and any handle that still names
        // a routine is kept. A refused handle does not stop the creation; the object is just made
        // without it.
        if (handle != 0 && AddinRoutineOf(handle, &owner) != nullptr && (caller == 0 || owner == RecordId(caller))) {
            f.callback = handle;
        }
        EditAddinSetup(o, f);
        EditAnchorToRange(o, range, 0);
        EditRegister(o, 11, b[11] != 0);
        EditMarkChangedArea(o);
        serial = EditAddinId(o);
    }
    // Reached with or without an object, so the update and the suppression opened above are closed
    // even when EditAlloc gives null.
    DrawLayerEndUpdate(0, 0x100);
    if (quiet) FmtUndoSuppress(false);
    return serial;
}

int AddinObjDelete(uint16_t id) {
    DrawObject* o = AddinById(id);
    if (o == nullptr) return -1;
    // The area has to be marked while the object still exists; after EditDelete there is nothing
    // left to take it from.
    EditMarkChangedArea(o);
    EditDelete(o, EditAddinFieldsGet(o).own91 == 1);
    return 0;
}

int AddinObjMove(uint16_t id, const RangeRect& range) {
    DrawObject* o = AddinById(id);
    if (o == nullptr) return -1;
    EditJournalObject(o);
    // The area is marked twice: here for the place the object leaves, and after the anchoring for
    // the place it takes. The journal entry comes before both changes so that it holds the old
    // placement.
    EditMarkChangedArea(o);
    EditResetTransform(o);
    EditAnchorToRange(o, range, 0);
    EditMarkChangedArea(o);
    return 0;
}

int AddinObjGetText(uint16_t id, char* out, int size) {
    DrawObject* o = AddinById(id);
    // Emptied before the id is judged, so a caller that ignores -1 still finds a terminated text.
    if (out != nullptr && size > 0) out[0] = 0;
    if (o == nullptr || out == nullptr || size <= 0) return -1;
    AddinFields f = EditAddinFieldsGet(o);
    int n = static_cast<int>(std::strlen(f.text));
    // One byte is kept for the zero: with size 5, "Budget" comes out as "Budg".
    if (n > size - 1) n = size - 1;
    std::memcpy(out, f.text, static_cast<size_t>(n));
    out[n] = 0;
    return 0;
}

int AddinObjSetText(uint16_t id, const char* text) {
    DrawObject* o = AddinById(id);
    if (o == nullptr) return -1;
    EditAddinTextSet(o, text != nullptr ? text : "");
    EditRefresh(o, 15);
    return 0;
}

// Gives -1 for an unknown id; a stored value of -1 reads the same, so callers that need to tell
// them apart must check the id another way, for example with AddinObjNumber.
int32_t AddinObjGetValue(uint16_t id) {
    DrawObject* o = AddinById(id);
    return o == nullptr ? -1 : EditAddinFieldsGet(o).value;
}

// Gives back the value passed in, also when no object has the id.
int32_t AddinObjSetValue(uint16_t id, int32_t value) {
    if (DrawObject* o = AddinById(id)) EditAddinValueSet(o, value);
    return value;
}

int AddinObjNumber(uint16_t id) {
    DrawObject* o = AddinById(id);
    return o == nullptr ? -1 : EditObjNumber(o);
}

int AddinObjSetFrameStyle(uint16_t id, uint8_t style) {
    DrawObject* o = AddinById(id);
    if (o == nullptr) return -1;
    EditJournalObject(o);
    EditAttrSet(o, 7, style);
    EditMarkChangedArea(o);
    return 0;
}

// Block layout: the box as four signed words at 0 to 7, a word for EditTextObjSetup at 8, the
// text's far address at 10 and five attribute bytes at 14 to 18, 19 bytes in all. Gives the number
// from EditRegister, or 0 on failure.
int TextBlockCreate(const uint8_t* b, uint16_t size) {
    if (b == nullptr || size < 19) return 0;
    int16_t left = static_cast<int16_t>(Rd16(b)), top = static_cast<int16_t>(Rd16(b + 2));
    int16_t right = static_cast<int16_t>(Rd16(b + 4)), bottom = static_cast<int16_t>(Rd16(b + 6));
    if (right < left || bottom < top) return 0;
    FmtUndoSuppression quiet;
    EditDeselectAll();
    DrawObject* o = EditAlloc(106, kEditKindTextObj);
    if (o == nullptr) return 0;
    EditAttrSet(o, 4, b[14]);
    EditAttrSet(o, 5, b[15]);
    EditAttrSet(o, 3, b[16]);
    EditAttrSet(o, 7, b[17]);
    EditAttrSet(o, 6, b[18]);
    EditTextObjSetup(o, EditNextSerial(), Rd16(b + 8));
    // Width and height are scaled as lengths, not as differences of scaled edges, so equal boxes
    // come out equal wherever they lie. At zoom 100 a box from 1 to 4 gets Scaled(3) = 343 / 87 =
    // 3, while Scaled(4) - Scaled(1) would be 5 - 1 = 4.
    EditPlaceAt(o, Scaled(left), Scaled(top), Scaled(right - left), Scaled(bottom - top));
    const char* text = nullptr;
    if (const uint8_t* p = AddinFarBytes(Rd32(b + 10), 1)) text = reinterpret_cast<const char*>(p);
    if (text != nullptr) {
        // The add-in's text is read only within its block.
        std::string copy;
        // Each byte's address is checked before the byte is read, so a text without a zero ends at
        // its block's edge, and at 8192 bytes at the latest.
        for (uint16_t i = 0; AddinFarBytes(Rd32(b + 10) + i, 1) != nullptr && text[i] != 0 && i < 8192; ++i) {
            copy.push_back(text[i]);
        }
        EditObjTextSet(o, copy.c_str());
    }
    EditTextObjRelayout(o);
    return EditRegister(o, 14, false);
}

// The block gives only the label's far address, at 2; its first word is not read. The position
// comes in separate arguments at the reference zoom.
int ButtonCreate(const uint8_t* b, uint16_t size, int x, int top, int bottom) {
    if (b == nullptr || size < 6 || bottom < top) return 0;
    DrawObject* o = EditAlloc(106, kEditKindTextObj);
    if (o == nullptr) return 0;
    EditAttrSet(o, 0, 159);
    EditTextObjSetup(o, EditNextSerial(), 0);
    std::string label;
    AddinFar far = Rd32(b + 2);
    for (uint16_t i = 0; i < 8192; ++i) {
        const uint8_t* p = AddinFarBytes(far + i, 1);
        // An address that can't be read ends the label like a zero does, so a bad address gives a
        // button with an empty label, not a failure.
        if (p == nullptr || *p == 0) break;
        label.push_back(static_cast<char>(*p));
    }
    // The label is measured in screen units and gets 12 for its margins; only the least width
    // follows the zoom. At zoom 87 a label 70 wide gives 82, which is raised to 100.
    int width = LabelWidth(label) + 12;
    if (width < Scaled(100)) width = Scaled(100);
    EditPlaceAt(o, Scaled(x), Scaled(top), width, Scaled(bottom - top));
    EditObjTextSet(o, label.c_str());
    return EditRegister(o, 13, false);
}

int TextObjGetText(int number, int toolCode, char* buffer, int length) {
    uint8_t subtype = SubtypeOfTool(toolCode);
    if (buffer != nullptr && length > 0) buffer[0] = 0;
    if (subtype == 0 || number <= 0 || number > 0xFFFF || buffer == nullptr || length <= 0) return -1;
    DrawObject* o = EditFindSubtypeNumber(subtype, static_cast<uint16_t>(number));
    if (o == nullptr) return -1;
    const char* t = EditObjText(o);
    int at = 0;
    for (int i = 0; t != nullptr && t[i] != 0 && at < length - 1; ++i) {
        // Of two carriage returns in a row the first is dropped, so CR CR LF comes out as CR LF.
        // Looking one ahead stays inside the text, since t[i] is not its zero.
        if (t[i] == '\r' && t[i + 1] == '\r') continue;
        buffer[at++] = t[i];
    }
    buffer[at] = 0;
    return 0;
}

int TextObjDelete(int number, int toolCode) {
    uint8_t subtype = SubtypeOfTool(toolCode);
    // Numbers outside 1 to 65535 are refused first, because the cast below would fold them onto
    // another object's number.
    if (subtype == 0 || number <= 0 || number > 0xFFFF) return -1;
    DrawObject* o = EditFindSubtypeNumber(subtype, static_cast<uint16_t>(number));
    if (o == nullptr) return -1;
    EditMarkChangedArea(o);
    EditDelete(o, true);
    return 0;
}

int TextObjRedraw(int number, int toolCode) {
    uint8_t subtype = SubtypeOfTool(toolCode);
    if (subtype == 0 || number <= 0 || number > 0xFFFF) return -1;
    DrawObject* o = EditFindSubtypeNumber(subtype, static_cast<uint16_t>(number));
    if (o == nullptr) return -1;
    EditRefresh(o, 15);
    return 0;
}

int WindowObjReanchor(uint16_t id, const RangeRect& range) {
    DrawObject* o = id == 0 ? nullptr : EditFindKindId(kEditKindTextObj, id);
    // Only text objects of subtype 15 are moved here. Unlike AddinObjMove this writes no journal
    // entry and runs with undo suppressed.
    if (o == nullptr || EditObjSubtype(o) != 15) return -1;
    FmtUndoSuppression quiet;
    EditResetTransform(o);
    EditAnchorToRange(o, range, 0);
    EditMarkChangedArea(o);
    return 0;
}

// ---- the text walk ----
// The block's walk state holds the sheet (+12) and the place of the object
// in its list (+16, counting from 1); the copy's far address (+20) is a
// global block of the host.

uint16_t DrawTextWalkNext(uint8_t* b) {
    if (b == nullptr) return 0;
    // Frees the copy of the previous find, so a block holds one copy at a time. A new block must
    // therefore have zero at +20 before the first call.
    DrawTextWalkEnd(b);
    Wr16(b + 24, 0);
    b[26] = 0;
    // A place of 0, tested as two words, means the walk has not begun. A find stores 1 or more and
    // the end stores all ones, so neither starts it over.
    bool fresh = Rd16(b + 18) == 0 && Rd16(b + 16) == 0;
    if (fresh) {
        int current = -1;
        {
            SheetObjectHeader* h = EditLayerList();
            current = h != nullptr ? h->sheet : 0;
        }
        uint8_t scope = b[126];
        RangeRect filter;
        // Scope 2 walks the range whose far address is at 127, scope 1 the current sheet, and
        // other values sheets 0 to 255. A bad range leaves the place at 0, so the next call sets
        // up afresh.
        if (scope == 2) {
            if (!RangeOperand(Rd32(b + 127), &filter)) return 0;
            Wr16(b, filter.startSheet);
            Wr16(b + 2, filter.endSheet);
            b[4] = filter.startColumn;
            b[5] = filter.startSheet;
            Wr16(b + 6, filter.startRow);
            b[8] = filter.endColumn;
            b[9] = filter.endSheet;
            Wr16(b + 10, filter.endRow);
        } else {
            Wr16(b, static_cast<uint16_t>(scope == 1 ? current : 0));
            Wr16(b + 2, static_cast<uint16_t>(scope == 1 ? current : 255));
            // A start row of 0xFFFF stands for no filter; it can't clash with a real one, as
            // RangeOperand refuses rows above 8191.
            Wr16(b + 6, 0xFFFF);
        }
        Wr32(b + 12, 0);
    }
    uint16_t sheet = Rd16(b);
    uint16_t last = Rd16(b + 2);
    uint32_t place = Rd32(b + 16);
    bool filtered = Rd16(b + 6) != 0xFFFF;
    RangeRect filter;
    filter.startColumn = b[4];
    filter.startSheet = b[5];
    filter.startRow = Rd16(b + 6);
    filter.endColumn = b[8];
    filter.endSheet = b[9];
    filter.endRow = Rd16(b + 10);
    // The stored place counts only in the sheet where the walk stopped; later sheets begin at
    // their first object.
    for (; sheet <= last && sheet <= 255; ++sheet, place = 0) {
        SheetObjectHeader* h = EditListOfSheet(sheet);
        if (h == nullptr) continue;
        uint32_t i = 0;
        for (DrawObject* o = h->first; o != nullptr; o = o->next) {
            // Objects of every kind are counted, since DrawTextWalkReplace counts the same way.
            // After a find at place 3 the next call passes over 1 to 3 and looks from 4 on.
            ++i;
            if (i <= place) continue;
            if (EditObjKind(o) != kEditKindTextObj || EditObjLocked(o)) continue;
            if (filtered) {
                RangeRect r = DrawObjectCellRange(o);
                // The object must lie wholly inside the range: with columns 1 to 3 asked for, one
                // covering 3 to 4 is passed over.
                if (r.startColumn < filter.startColumn || r.endColumn > filter.endColumn ||
                    r.startRow < filter.startRow || r.endRow > filter.endRow || r.startSheet < filter.startSheet ||
                    r.endSheet > filter.endSheet) {
                    continue;
                }
            }
            const char* t = EditObjText(o);
            size_t len = t != nullptr ? std::strlen(t) : 0;
            // The 512 extra bytes let the add-in lengthen the text in the copy before service 1103
            // reads it back; 100 bytes of text give a block of 612. The cap is there because the
            // size is stored and returned as a 16-bit word.
            size_t bytes = len + 512;
            if (bytes > 0xFFFF) bytes = 0xFFFF;
            HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes));
            // Looks like the end of the walk to the caller, but the place has not moved on, so
            // another call tries the same object again.
            if (mem == 0) return 0;
            FARADDR far = GlobalLockFar(mem);
            auto* copy = static_cast<char*>(FarPtr(far));
            size_t at = 0;
            for (size_t k = 0; k < len && at + 1 < bytes; ++k) {
                // CR CR LF, the soft line break of Windows edit controls, is left out whole: k
                // moves by 2 here and by 1 in the loop.
                if (t[k] == '\r' && k + 2 < len + 1 && t[k + 1] == '\r' && t[k + 2] == '\n') {
                    k += 2;
                    continue;
                }
                copy[at++] = t[k];
            }
            copy[at] = 0;
            Wr32(b + 20, far);
            Wr16(b + 24, static_cast<uint16_t>(bytes));
            const char* name = DrawObjDisplayName(o);
            std::strncpy(reinterpret_cast<char*>(b + 26), name, kTextWalkNameBytes - 1);
            // strncpy writes no zero when the name fills the field, so the last byte is set by
            // hand. The field ends at 126, where the scope byte begins.
            b[26 + kTextWalkNameBytes - 1] = 0;
            Wr16(b, sheet);
            Wr32(b + 12, sheet);
            Wr32(b + 16, i);
            return static_cast<uint16_t>(bytes);
        }
    }
    Wr16(b, static_cast<uint16_t>(last > 255 ? 255 : last));
    // All ones keeps further calls at the end: no object's count exceeds it, so they go on giving
    // 0.
    Wr32(b + 16, 0xFFFFFFFFu);
    return 0;
}

void DrawTextWalkEnd(uint8_t* b) {
    if (b == nullptr) return;
    AddinFar far = Rd32(b + 20);
    if (far != 0) {
        // GlobalHandle gives the handle in its low word and the selector in its high word. Only an
        // address at offset 0, as the walk stores it, is freed.
        HGLOBAL mem = static_cast<HGLOBAL>(GlobalHandle(FarSelector(far)) & 0xFFFF);
        if (mem != 0 && FarOffset(far) == 0) {
            GlobalUnlock(mem);
            GlobalFree(mem);
        }
    }
    // Cleared so that a second call, or the one at the start of DrawTextWalkNext, does not free
    // the block twice.
    Wr32(b + 20, 0);
}

int DrawTextWalkReplace(uint8_t* b, const char* text) {
    if (b == nullptr || text == nullptr) return -1;
    uint16_t sheet = Rd16(b);
    uint32_t place = Rd32(b + 16);
    SheetObjectHeader* h = EditListOfSheet(sheet);
    // Place 0 means nothing was found yet and all ones that the walk is over; neither names an
    // object.
    if (h == nullptr || place == 0 || place == 0xFFFFFFFFu) return -1;
    uint32_t i = 0;
    for (DrawObject* o = h->first; o != nullptr; o = o->next) {
        // The object is found again by position alone and only its kind is checked, so the list
        // must not gain or lose objects between the find and the replacement.
        if (++i != place) continue;
        if (EditObjKind(o) != kEditKindTextObj) return -1;
        if (EditObjTextSet(o, text) != kErrOk) return -1;
        if (EditObjSubtype(o) == 14) EditTextObjRelayout(o);
        EditRefresh(o, 15);
        EditMarkSheetChanged();
        return 0;
    }
    return -1;
}

namespace {

uint32_t U(int v) { return static_cast<uint32_t>(v); }

// The text of a walk block's copy, read within the length it was given.
std::string WalkCopyText(const uint8_t* b) {
    std::string s;
    AddinFar far = Rd32(b + 20);
    uint16_t n = Rd16(b + 24);
    const uint8_t* p = AddinFarBytes(far, n);
    if (p == nullptr) return s;
    for (uint16_t i = 0; i < n && p[i] != 0; ++i) s.push_back(static_cast<char>(p[i]));
    return s;
}

}  // namespace

// The last argument of each entry is the number of argument words its lambda reads; a far address
// or a 32-bit value takes two of them. Failures go back as 0 from the services that create or
// walk, and mostly as -1, that is 0xFFFFFFFF, from the others.
void DrawAddinServicesInstall() {
    HostServiceInstall(1101, [](const uint16_t* w) -> uint32_t {
        uint8_t* b = AddinFarBytes(AbiFarFromWords(w), kTextWalkBlockBytes);
        return b == nullptr ? 0 : DrawTextWalkNext(b);
    }, 2);
    HostServiceInstall(1102, [](const uint16_t* w) -> uint32_t {
        if (uint8_t* b = AddinFarBytes(AbiFarFromWords(w), kTextWalkBlockBytes)) DrawTextWalkEnd(b);
        return 0;
    }, 2);
    HostServiceInstall(1103, [](const uint16_t* w) -> uint32_t {
        uint8_t* b = AddinFarBytes(AbiFarFromWords(w), kTextWalkBlockBytes);
        if (b == nullptr) return U(-1);
        // The new text is no argument of the service: it is whatever the add-in has left in the
        // walk's copy at +20.
        std::string text = WalkCopyText(b);
        return U(DrawTextWalkReplace(b, text.c_str()));
    }, 2);
    HostServiceInstall(1104, [](const uint16_t* w) -> uint32_t {
        const uint8_t* b = AddinFarBytes(AbiFarFromWords(w), kAddinCreateBlockBytes);
        return b == nullptr ? 0 : AddinObjCreate(b, kAddinCreateBlockBytes);
    }, 2);
    HostServiceInstall(1105, [](const uint16_t* w) -> uint32_t { return U(AddinObjDelete(w[0])); }, 1);
    HostServiceInstall(1106, [](const uint16_t* w) -> uint32_t {
        RangeRect r;
        if (!RangeOperand(AbiFarFromWords(w + 1), &r)) return U(-1);
        return U(AddinObjMove(w[0], r));
    }, 3);
    HostServiceInstall(1107, [](const uint16_t* w) -> uint32_t {
        // The add-in's buffer holds the 20-byte text and its zero.
        uint8_t* out = AddinFarBytes(AbiFarFromWords(w + 1), kAddinObjTextBytes + 1);
        if (out == nullptr) return U(-1);
        return U(AddinObjGetText(w[0], reinterpret_cast<char*>(out), kAddinObjTextBytes + 1));
    }, 3);
    HostServiceInstall(1108, [](const uint16_t* w) -> uint32_t {
        char text[kAddinObjTextBytes + 1];
        AddinFar far = AbiFarFromWords(w + 1);
        int n = 0;
        for (; n < kAddinObjTextBytes; ++n) {
            // Checked byte by byte, because a short text may end right before the end of its block
            // and a check of all 20 bytes would refuse it.
            const uint8_t* p = AddinFarBytes(far + static_cast<AddinFar>(n), 1);
            if (p == nullptr || *p == 0) break;
            text[n] = static_cast<char>(*p);
        }
        text[n] = 0;
        return U(AddinObjSetText(w[0], text));
    }, 3);
    HostServiceInstall(1109, [](const uint16_t* w) -> uint32_t { return static_cast<uint32_t>(AddinObjGetValue(w[0])); }, 1);
    HostServiceInstall(1110, [](const uint16_t* w) -> uint32_t {
        return static_cast<uint32_t>(AddinObjSetValue(w[0], static_cast<int32_t>(AbiFarFromWords(w + 1))));
    }, 3);
    HostServiceInstall(1111, [](const uint16_t* w) -> uint32_t { return U(AddinObjNumber(w[0])); }, 1);
    HostServiceInstall(1113, [](const uint16_t* w) -> uint32_t {
        return U(AddinObjSetFrameStyle(w[0], static_cast<uint8_t>(w[1])));
    }, 2);
    HostServiceInstall(1118, [](const uint16_t* w) -> uint32_t {
        const uint8_t* b = AddinFarBytes(AbiFarFromWords(w), 19);
        return b == nullptr ? 0 : U(TextBlockCreate(b, 19));
    }, 2);
    HostServiceInstall(1119, [](const uint16_t* w) -> uint32_t {
        const uint8_t* b = AddinFarBytes(AbiFarFromWords(w), 6);
        return b == nullptr ? 0
                            : U(ButtonCreate(b, 6, static_cast<int16_t>(w[2]), static_cast<int16_t>(w[3]),
                                             static_cast<int16_t>(w[4])));
    }, 5);
    HostServiceInstall(1120, [](const uint16_t* w) -> uint32_t {
        int length = w[4];
        // The whole length must be addressable, since TextObjGetText may fill all of it.
        uint8_t* out = length > 0 ? AddinFarBytes(AbiFarFromWords(w + 2), static_cast<uint16_t>(length)) : nullptr;
        if (out == nullptr) return U(-1);
        return U(TextObjGetText(w[0], w[1], reinterpret_cast<char*>(out), length));
    }, 5);
    HostServiceInstall(1121, [](const uint16_t* w) -> uint32_t { return U(TextObjDelete(w[0], w[1])); }, 2);
    HostServiceInstall(1127, [](const uint16_t* w) -> uint32_t { return U(TextObjRedraw(w[0], w[1])); }, 2);
}
