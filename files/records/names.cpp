// Range names, sheet names and tab colours between files and the model.
#include "files/records/names.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/bytecode.h"
#include "files/records/charthooks.h"
#include "model/cells/refnode.h"
#include "model/names/rangenames.h"
#include "print/settings.h"
#include "model/names/sheetnames.h"

namespace {

// A name field holds at most 15 bytes and its terminator.
constexpr size_t kNameField = 16;
constexpr uint16_t kNameRecordHead = 26;
// A memo is cut where the label of a cell would be.
constexpr size_t kMemoMax = 512;
// The kind word of a hidden-name record that holds a collection: its
// ranges as text where another file's reference would be.
constexpr uint16_t kNameKindCollection = 11;

// A collection's list as this session separates its parts: the file may
// have been written with the other separator.
std::string ListInSessionSeparator(std::string list) {
    const char sep = ArgSeparatorChar();
    for (char& c : list)
        if (c == ',' || c == ';') c = sep;
    return list;
}

std::string FieldText(const uint8_t* p, size_t size) {
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size));
}

// A field's text in the program's set (cut to `most` bytes once converted).
std::string LoadField(const WsLoad& load, const uint8_t* p, size_t size, size_t most) {
    std::string raw = FieldText(p, size);
    if (load.charSet.own) return raw;
    std::vector<char> out(most + 1, 0);
    WsFileTextConvert(load.charSet, raw.c_str(), out.data(), out.size(), kWsTextRead);
    return out.data();
}

CellAddr InLoad(const WsLoad& load, CellAddr a) {
    return AddrMake(AddrColumn(a), AddrRow(a), static_cast<uint32_t>(load.firstSheet + AddrSheet(a)));
}

}  // namespace

ErrCode WsNameRecordApply(WsLoad& load, const uint8_t* data, uint16_t length) {
    std::string text = LoadField(load, data + 2, kNameField, kRangeNameMax);
    if (text.empty()) return kErrLinkNotWorksheet;
    FarAddr node = 0;
    if (CodeGetU16(data) == 0) {
        ErrCode e = RangeNameAssign(text.c_str(), InLoad(load, CodeGetU32(data + 18)),
                                    InLoad(load, CodeGetU32(data + 22)), kAssignRangeForm, &node);
        if (e) return e == kErrMemFull ? e : kErrLinkNotWorksheet;
    } else {
        node = RangeNameDeclare(text.c_str(), load.file);
        if (!node) return kErrMemFull;
    }
    if (length > kNameRecordHead) {
        // An empty memo (a record one byte longer) leaves the name without one.
        std::string memo = LoadField(load, data + kNameRecordHead, length - kNameRecordHead, kMemoMax);
        if (memo.size() > kMemoMax) memo.resize(kMemoMax);
        if (!memo.empty()) return RangeNameSetNote(node, memo.c_str());
    }
    return kErrOk;
}

ErrCode WsHiddenNameRecordApply(WsLoad& load, const uint8_t* data, uint16_t length) {
    std::string text = LoadField(load, data + 2, kNameField, kRangeNameMax);
    if (text.empty()) return kErrLinkNotWorksheet;
    ErrCode e = kErrOk;
    if (CodeGetU16(data) == 0) {
        if (length < kNameRecordHead) return kErrLinkNotWorksheet;
        e = RangeNameHiddenAssign(text.c_str(), InLoad(load, CodeGetU32(data + 18)), InLoad(load, CodeGetU32(data + 22)),
                                  load.file);
    } else {
        std::string reference = LoadField(load, data + kNameField + 2, length - kNameField - 2u, kMemoMax);
        e = CodeGetU16(data) == kNameKindCollection
                ? RangeNameCollectionCreate(text.c_str(), ListInSessionSeparator(reference).c_str(), load.file)
                : RangeNameExternalNew(text.c_str(), reference.c_str(), load.file);
    }
    return e == kErrOk || e == kErrMemFull ? e : kErrContainerRead;
}

ErrCode WsSheetExtRecordApply(WsLoad& load, const uint8_t* data, uint16_t length) {
    // {u16 tag, u16 sheet, the name with its terminator | u8 colour, 3 zero bytes}
    bool open = load.mode == kLoadOpen;
    if (!open && !(load.sheetName && (load.mode == kLoadFindName || load.mode == kLoadValues))) return kErrOk;
    int sheets = open ? load.sheets : AddrSheet(load.id.bof.areaEnd) + 1;
    if (length < 5 || CodeGetU16(data + 2) >= sheets) return kErrLinkNotWorksheet;
    uint16_t tag = CodeGetU16(data);
    const char* text = reinterpret_cast<const char*>(data + 4);
    if (tag == kExtTagSheetName && !std::memchr(text, 0, length - 4u)) return kErrLinkNotWorksheet;
    char converted[4 * kNameField];
    if (tag == kExtTagSheetName) text = WsLoadText(load, data, length, 4, converted, sizeof converted);
    if (!open) return tag == kExtTagSheetName ? load.sheetName(load.sheetNameContext, data[2], text) : kErrOk;
    int sheet = load.firstSheet + CodeGetU16(data + 2);
    ErrCode e = kErrOk;
    SheetNameUndoSuppress(true);
    if (tag == kExtTagSheetName) {
        e = SheetNameSet(sheet, text);
        // A name this program would not accept leaves the sheet with its letters.
        if (e != kErrMemFull) e = kErrOk;
    } else {
        e = SheetTabColorSet(sheet, static_cast<uint16_t>(data[4] + 1));
    }
    SheetNameUndoSuppress(false);
    return e;
}

namespace {

struct NameWalk {
    WsStreamWriter* out;
    WsSave* save;
    ErrCode error = kErrOk;
};

bool Relative(const WsSave& save, CellAddr a, CellAddr* out) {
    int sheet = AddrSheet(a);
    if (sheet < save.firstSheet || sheet > save.lastSheet) return false;
    *out = AddrMake(AddrColumn(a), AddrRow(a) & kMaxRow, static_cast<uint32_t>(sheet - save.firstSheet));
    return true;
}

// A collection: {u16 11, name, its ranges as text with the terminator
// from byte 18}, among the hidden names, which keep texts there.
int WriteCollection(NameWalk* w, FarAddr name, const std::string& list) {
    const char* text = RangeNameText(name);
    size_t n = text ? std::strlen(text) : 0;
    uint8_t b[kWsRecordMaxLength] = {};
    if (n == 0 || n >= kNameField || kNameField + 2 + list.size() + 1 > sizeof b) {
        w->save->warning = kErrSaveDropped;
        return 0;
    }
    CodePutU16(b, kNameKindCollection);
    std::memcpy(b + 2, text, n);
    std::memcpy(b + kNameField + 2, list.c_str(), list.size() + 1);
    w->error = w->out->Put(kRecNameHidden, b, static_cast<uint16_t>(kNameField + 2 + list.size() + 1));
    return w->error ? 1 : 0;
}

int WriteName(FarAddr name, void* ctx) {
    auto* w = static_cast<NameWalk*>(ctx);
    uint8_t kind = RangeNameKind(name);
    const char* note = RangeNameNoteText(name);
    const char* reference = RangeNameExternalText(name);
    // An undefined name without a memo comes back with the first formula
    // that refers to it.
    bool hidden = kind == kNodeNameOther || (kind == kNodeDoubleRef && reference);
    const std::string list = RangeNameCollectionText(name);
    if (kind == kNodeCollection && !list.empty()) return WriteCollection(w, name, list);
    if (kind != kNodeName && !(kind == kNodeUndefinedName && note) && !hidden) return 0;
    const char* text = RangeNameText(name);
    size_t n = text ? std::strlen(text) : 0;
    if (n == 0 || n >= kNameField) {
        w->save->warning = kErrSaveDropped;
        return 0;
    }
    uint8_t b[kWsRecordMaxLength] = {};
    std::memcpy(b + 2, text, n);
    if (kind == kNodeDoubleRef) {
        // {u16 1, name, the reference with its terminator from byte 18}
        size_t m = std::strlen(reference);
        if (kNameField + 2 + m + 1 > sizeof b) {
            w->save->warning = kErrSaveDropped;
            return 0;
        }
        CodePutU16(b, 1);
        std::memcpy(b + kNameField + 2, reference, m + 1);
        w->error = w->out->Put(kRecNameHidden, b, static_cast<uint16_t>(kNameField + 2 + m + 1));
        return w->error ? 1 : 0;
    }
    if (kind == kNodeName || kind == kNodeNameOther) {
        RangeRecord r;
        CellAddr s = 0, e = 0;
        if (RangeNameRange(name, &r) || !Relative(*w->save, r.start, &s) || !Relative(*w->save, r.end, &e)) {
            w->save->warning = kErrSaveDropped;
            return 0;
        }
        CodePutU32(b + 18, s);
        CodePutU32(b + 22, e);
    } else {
        CodePutU16(b, 1);
    }
    uint16_t length = kNameRecordHead;
    if (hidden) {
        w->error = w->out->Put(kRecNameHidden, b, length);
        return w->error ? 1 : 0;
    }
    if (note) {
        size_t m = strnlen(note, kMemoMax);
        std::memcpy(b + length, note, m);
        length = static_cast<uint16_t>(length + m + 1);
    }
    w->error = w->out->Put(kRecName, b, length);
    return w->error ? 1 : 0;
}

}  // namespace

ErrCode WsNameRecordsWrite(WsStreamWriter& out, WsSave& save) {
    NameWalk w{&out, &save};
    RangeNameWalk(save.file, WriteName, &w);
    return w.error;
}

ErrCode WsSheetExtRecordsWrite(WsStreamWriter& out, const WsSave& save) {
    for (int sheet = save.firstSheet; sheet <= save.lastSheet; ++sheet) {
        uint16_t relative = static_cast<uint16_t>(sheet - save.firstSheet);
        if (const char* name = SheetNameGet(sheet)) {
            uint8_t b[4 + kNameField] = {};
            size_t n = strnlen(name, kNameField - 1);
            CodePutU16(b, kExtTagSheetName);
            CodePutU16(b + 2, relative);
            std::memcpy(b + 4, name, n);
            if (ErrCode e = out.Put(kRecExtension, b, static_cast<uint16_t>(5 + n))) return e;
        }
        if (uint16_t colour = SheetTabColor(sheet)) {
            uint8_t b[8] = {};
            CodePutU16(b, kExtTagTabColour);
            CodePutU16(b + 2, relative);
            b[4] = static_cast<uint8_t>(colour - 1);
            if (ErrCode e = out.Put(kRecExtension, b, sizeof b)) return e;
        }
    }
    return kErrOk;
}

ErrCode OlderNamesApply(FileId n, int sheet, const std::vector<OlderName>& names) {
    for (const OlderName& name : names) {
        if (name.IsUndefined()) {
            if (!RangeNameDeclare(name.text.c_str(), n)) return kErrMemFull;
            continue;
        }
        CellAddr s = AddrMake(name.startColumn, name.startRow, static_cast<uint32_t>(sheet));
        CellAddr e = AddrMake(name.endColumn, name.endRow, static_cast<uint32_t>(sheet));
        ErrCode err = RangeNameAssign(name.text.c_str(), s, e, name.rangeForm ? kAssignRangeForm : 0);
        if (err) return err == kErrMemFull ? err : kErrLinkNotWorksheet;
    }
    return kErrOk;
}

bool OlderNamesCollect(FileId n, int sheet, std::vector<OlderName>* out) {
    struct Ctx {
        int sheet;
        std::vector<OlderName>* out;
        bool whole;
    } ctx{sheet, out, true};
    RangeNameWalk(n, [](FarAddr name, void* c) {
        auto* x = static_cast<Ctx*>(c);
        uint8_t kind = RangeNameKind(name);
        // The print settings' names go in the family's print records.
        if (PrintSlotNameIs(RangeNameText(name))) return 0;
        // A chart's ranges go in its graph records.
        const ChartFileHooks& charts = ChartFileHooksGet();
        if (kind == kNodeNameOther && charts.ownsName && charts.ownsName(RangeNameText(name))) return 0;
        // Collections, and the names a file keeps for itself, have no
        // record in the family: they are left out, and the save says so.
        if (kind == kNodeCollection || kind == kNodeNameOther || kind == kNodeDoubleRef) {
            x->whole = false;
            return 0;
        }
        if (kind != kNodeName && kind != kNodeUndefinedName) return 0;
        const char* text = RangeNameText(name);
        if (!text || std::strlen(text) >= kOldNameBytes) {
            x->whole = false;
            return 0;
        }
        OlderName o;
        o.text = text;
        if (kind == kNodeName) {
            RangeRecord r;
            if (RangeNameRange(name, &r) || AddrSheet(r.start) != x->sheet || AddrSheet(r.end) != x->sheet) {
                x->whole = false;
                return 0;
            }
            o.startColumn = AddrColumn(r.start);
            o.startRow = AddrRow(r.start) & kMaxRow;
            o.endColumn = AddrColumn(r.end);
            o.endRow = AddrRow(r.end) & kMaxRow;
            o.rangeForm = (r.flags & kRangeForm) != 0;
        }
        x->out->push_back(std::move(o));
        return 0;
    }, &ctx);
    return ctx.whole;
}
