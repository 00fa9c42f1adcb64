// The container library: sessions, containers, objects, properties and
// typed values, kept in memory while a container is open and written as one
// block (data, table of contents, label) when a new container is closed.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/outside/QZWBEN01/container_api.h"

// Keeps a tree of containers, objects, properties and typed values in memory and moves it to or
// from a stream through handlers the caller registers. A session comes first, then a meta-handler
// for a type name, then containers opened under that name. Opening for reading loads the whole
// table of contents but leaves value bytes in the stream until ReadValueData asks for them. A new
// container collects everything in memory, and CloseContainer writes it in one go. Objects and
// values are handed out as plain pointers that the container owns, so they end with it.
struct CMValueRec {
    CMType type = 0;
    uint16_t generation = 1;
    // Written values keep their bytes; read values point into the stream.
    std::vector<uint8_t> data;
    // Position from the start of the stream; offset and size count only when inStream is set,
    // otherwise data holds the value.
    uint32_t offset = 0;
    uint32_t size = 0;
    bool inStream = false;
    CMContainerRec* container = nullptr;
};

// The values one object holds under one property, in the order added. They sit behind unique_ptr
// so that a CMValue already handed out stays valid when the vector grows.
struct PropertyValues {
    CMProperty property = 0;
    std::vector<std::unique_ptr<CMValueRec>> values;
};

struct CMObjectRec {
    uint32_t id = 0;
    std::vector<PropertyValues> properties;
    CMContainerRec* container = nullptr;
};

struct GlobalName {
    uint8_t kind;   // 1 type, 2 property
    std::string name;
};

struct CMContainerRec {
    CMSessionRec* session = nullptr;
    CMRefCon stream = nullptr;
    bool writing = false;
    // Stream position where this container begins; whatever lies before it belongs to the caller.
    uint32_t start = 0;
    uint32_t nextId = 1;
    // Types and properties share this one list, and an index is the position plus one. Entries are
    // not removed or reordered, since values and properties refer to them by index.
    std::vector<GlobalName> names;
    std::vector<std::unique_ptr<CMObjectRec>> objects;
    // Stream handlers of the container's type.
    CMSetPosStreamFn setPos = nullptr;
    CMGetPosStreamFn getPos = nullptr;
    CMReadStreamFn read = nullptr;
    CMWriteStreamFn write = nullptr;
    CMSizeStreamFn size = nullptr;
    CMReadLabelFn readLabel = nullptr;
    CMWriteLabelFn writeLabel = nullptr;
    CMExtractDataFn extract = nullptr;
    CMFormatDataFn format = nullptr;
    CMOpenStreamFn openStream = nullptr;
    CMCloseStreamFn closeStream = nullptr;
};

struct MetaType {
    std::string name;
    CMHandlerLookup lookup;
};

struct CMSessionRec {
    CMHandlerLookup handlers = nullptr;
    CMRefCon refCon = nullptr;
    std::vector<MetaType> types;
    // Containers not yet closed. FreeContainer takes each one out, and EndSession works through
    // what remains.
    std::vector<CMContainerRec*> open;
};

namespace {

constexpr uint32_t kMaxValueSize = 16u * 1024 * 1024;
// Written low byte first, so the stream shows the four letters in reading order.
constexpr uint32_t kTocMagic = 0x434F5443;   // "CTOC"

// Looks the handler up afresh at each error. With no session, lookup or handler the error is
// dropped, and the caller learns of it only from the failing return value.
void Report(CMSessionRec* s, uint32_t error, const char* text) {
    if (!s || !s->handlers) {
        return;
    }
    auto fn = reinterpret_cast<CMReportErrorFn>(s->handlers("Apple:ReportError"));
    if (fn) {
        fn(error, text, s->refCon);
    }
}

bool SameName(const std::string& a, const char* b) { return a == b; }

// The kind is part of the key, so one text can be both a type and a property, with a different
// index for each. 0 means not found.
uint32_t FindName(CMContainerRec* c, uint8_t kind, const char* name) {
    for (size_t i = 0; i < c->names.size(); ++i) {
        if (c->names[i].kind == kind && SameName(c->names[i].name, name)) {
            return static_cast<uint32_t>(i + 1);
        }
    }
    return 0;
}

// Registering a name twice gives the same index. The limit keeps the largest index at 65534,
// because the table of contents stores name indices and the name count in 16 bits.
uint32_t Register(CMContainerRec* c, uint8_t kind, const char* name) {
    if (!c || !name || c->names.size() >= 0xFFFE) {
        return 0;
    }
    uint32_t i = FindName(c, kind, name);
    if (i) {
        return i;
    }
    c->names.push_back(GlobalName{kind, name});
    return static_cast<uint32_t>(c->names.size());
}

// The result points into the object's vector and is good only until another property is added to
// that object.
PropertyValues* FindProperty(CMObjectRec* o, CMProperty p) {
    for (auto& pv : o->properties) {
        if (pv.property == p) {
            return &pv;
        }
    }
    return nullptr;
}

// Copies the handlers into the container, so a later SetMetaHandler for the same type does not
// affect containers already open.
bool BindHandlers(CMContainerRec* c, const char* typeName) {
    CMHandlerLookup lookup = nullptr;
    for (const auto& t : c->session->types) {
        if (t.name == typeName) {
            lookup = t.lookup;
        }
    }
    if (!lookup) {
        return false;
    }
    c->openStream = reinterpret_cast<CMOpenStreamFn>(lookup("Apple:OpenStream"));
    c->closeStream = reinterpret_cast<CMCloseStreamFn>(lookup("Apple:CloseStream"));
    c->setPos = reinterpret_cast<CMSetPosStreamFn>(lookup("Apple:SetPosStream"));
    c->getPos = reinterpret_cast<CMGetPosStreamFn>(lookup("Apple:GetPosStream"));
    c->read = reinterpret_cast<CMReadStreamFn>(lookup("Apple:ReadStream"));
    c->write = reinterpret_cast<CMWriteStreamFn>(lookup("Apple:WriteStream"));
    c->size = reinterpret_cast<CMSizeStreamFn>(lookup("Apple:SizeStream"));
    c->readLabel = reinterpret_cast<CMReadLabelFn>(lookup("Apple:ReadLabel"));
    c->writeLabel = reinterpret_cast<CMWriteLabelFn>(lookup("Apple:WriteLabel"));
    c->extract = reinterpret_cast<CMExtractDataFn>(lookup("Apple:ExtractData"));
    c->format = reinterpret_cast<CMFormatDataFn>(lookup("Apple:FormatData"));
    // These six are required. openStream, closeStream, getPos and format may be null, and the code
    // that uses them tests for that.
    return c->setPos && c->read && c->write && c->size && c->readLabel && c->writeLabel;
}

// A byte reader over the table of contents that never passes its end.
struct Reader {
    const uint8_t* p;
    uint32_t n;
    uint32_t at = 0;
    bool ok = true;
    // Comparing with the bytes left, not with at + k, cannot wrap. With n 14 and at 12, a 4-byte
    // read fails because 4 > 2. Once ok is false it stays false, so callers may read several
    // fields and check once.
    bool Take(uint32_t k) {
        if (!ok || k > n - at) {
            ok = false;
            return false;
        }
        return true;
    }
    uint8_t U8() {
        if (!Take(1)) return 0;
        return p[at++];
    }
    uint16_t U16() {
        if (!Take(2)) return 0;
        uint16_t v = static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
        at += 2;
        return v;
    }
    uint32_t U32() {
        if (!Take(4)) return 0;
        // The bytes are widened before shifting because a top byte of 128 or more would not fit a
        // signed int after a shift by 24.
        uint32_t v = static_cast<uint32_t>(p[at]) | (static_cast<uint32_t>(p[at + 1]) << 8) |
                     (static_cast<uint32_t>(p[at + 2]) << 16) | (static_cast<uint32_t>(p[at + 3]) << 24);
        at += 4;
        return v;
    }
    bool Bytes(std::string* out, uint32_t k) {
        if (!Take(k)) return false;
        out->assign(reinterpret_cast<const char*>(p + at), k);
        at += k;
        return true;
    }
};

// The counterpart of Reader, low byte first: U16 of 0x0118 appends 0x18, then 0x01.
struct Writer {
    std::vector<uint8_t> b;
    void U8(uint8_t v) { b.push_back(v); }
    void U16(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
};

// Seeks from the start of the stream, then demands the full size; a short read counts as failure.
// A size of 0 succeeds without touching the stream.
bool ReadAt(CMContainerRec* c, uint32_t offset, void* buffer, uint32_t size) {
    if (size == 0) {
        return true;
    }
    if (c->setPos(c->stream, static_cast<int32_t>(offset), 0) != 0) {
        return false;
    }
    return c->read(c->stream, buffer, size) == size;
}

// Works from the end of the stream: the label gives the place of the table, and the table gives
// names, then objects. A failure can leave the container partly filled, so OpenContainer discards
// it then.
bool LoadToc(CMContainerRec* c) {
    uint32_t streamSize = c->size(c->stream);
    if (streamSize < kCMLabelSize) {
        Report(c->session, kCMErrLabel, "no label");
        return false;
    }
    uint8_t magic[8] = {};
    uint16_t flags = 0, bufSize = 0, major = 0, minor = 0;
    uint32_t tocOffset = 0, tocSize = 0;
    // Only the magic and the major version decide; flags, buffer size and minor version are read
    // but not compared.
    if (c->readLabel(c->stream, magic, &flags, &bufSize, &major, &minor, &tocOffset, &tocSize) != 0 ||
        std::memcmp(magic, kCMLabelMagic, 8) != 0 || major != kCMMajorVersion) {
        Report(c->session, kCMErrLabel, "bad label");
        return false;
    }
    uint32_t labelAt = streamSize - kCMLabelSize;
    // The offset is tested first so that the subtraction cannot wrap. In a 100-byte stream the
    // label starts at 76, so a table at 60 may have up to 16 bytes. The smallest table is 14
    // bytes: magic 4, start 4, name count 2, object count 4.
    if (tocOffset > labelAt || tocSize > labelAt - tocOffset || tocSize < 14) {
        Report(c->session, kCMErrToc, "table outside the stream");
        return false;
    }
    std::vector<uint8_t> toc(tocSize);
    if (!ReadAt(c, tocOffset, toc.data(), tocSize)) {
        Report(c->session, kCMErrRead, "table unreadable");
        return false;
    }
    Reader r{toc.data(), tocSize};
    if (r.U32() != kTocMagic) {
        Report(c->session, kCMErrToc, "bad table");
        return false;
    }
    c->start = r.U32();
    // The value checks below rely on the start not lying past the table.
    if (c->start > tocOffset) {
        Report(c->session, kCMErrToc, "bad start");
        return false;
    }
    uint16_t nameCount = r.U16();
    for (uint16_t i = 0; i < nameCount && r.ok; ++i) {
        uint8_t kind = r.U8();
        uint16_t len = r.U16();
        std::string name;
        // A zero byte inside a name is refused because GetGlobalName hands names out as C strings,
        // which would end there.
        if (!r.Bytes(&name, len) || (kind != 1 && kind != 2) || name.find('\0') != std::string::npos) {
            r.ok = false;
            break;
        }
        // Names are kept in table order, so the indices stored in the table fit this list
        // directly.
        c->names.push_back(GlobalName{kind, name});
    }
    uint32_t objectCount = r.U32();
    // Each object takes at least 6 bytes of the table.
    if (!r.ok || objectCount > (tocSize - r.at) / 6) {
        Report(c->session, kCMErrToc, "bad object count");
        return false;
    }
    for (uint32_t i = 0; i < objectCount && r.ok; ++i) {
        auto o = std::make_unique<CMObjectRec>();
        o->container = c;
        o->id = r.U32();
        uint16_t propCount = r.U16();
        for (uint16_t j = 0; j < propCount && r.ok; ++j) {
            PropertyValues pv;
            pv.property = r.U16();
            uint16_t valueCount = r.U16();
            // The names are already loaded, so the index can be checked at once; it must name a
            // property, not a type.
            if (pv.property == 0 || pv.property > c->names.size() || c->names[pv.property - 1].kind != 2) {
                r.ok = false;
                break;
            }
            for (uint16_t k = 0; k < valueCount && r.ok; ++k) {
                auto v = std::make_unique<CMValueRec>();
                v->container = c;
                v->type = r.U16();
                v->generation = r.U16();
                v->offset = r.U32();
                v->size = r.U32();
                v->inStream = true;
                // The value must end at or before the table. With the table at 60, offset 50 and
                // size 10 pass, and size 11 fails. An entry cut off by the end of the table is
                // also reported here.
                if (!r.ok || v->type == 0 || v->type > c->names.size() || c->names[v->type - 1].kind != 1 ||
                    v->offset < c->start || v->offset > tocOffset || v->size > tocOffset - v->offset) {
                    Report(c->session, kCMErrValueRange, "value outside the container");
                    return false;
                }
                pv.values.push_back(std::move(v));
            }
            o->properties.push_back(std::move(pv));
        }
        if (o->id >= c->nextId) {
            c->nextId = o->id + 1;
        }
        c->objects.push_back(std::move(o));
    }
    // Catches the reads and the property index that failed in the loops above, which just stop and
    // leave the report to this place.
    if (!r.ok) {
        Report(c->session, kCMErrToc, "table cut short");
        return false;
    }
    return true;
}

// Value bytes go straight to the stream while the table grows in memory, because the table needs
// each value's offset. Starting at 100, values of 10 and 5 bytes get offsets 100 and 110, and the
// table lands at 115. The label comes last, so an earlier failure ends without writing one.
bool WriteAll(CMContainerRec* c) {
    if (c->setPos(c->stream, static_cast<int32_t>(c->start), 0) != 0) {
        Report(c->session, kCMErrWrite, "seek");
        return false;
    }
    uint32_t at = c->start;
    Writer toc;
    toc.U32(kTocMagic);
    toc.U32(c->start);
    toc.U16(static_cast<uint16_t>(c->names.size()));
    for (const auto& n : c->names) {
        toc.U8(n.kind);
        toc.U16(static_cast<uint16_t>(n.name.size()));
        toc.b.insert(toc.b.end(), n.name.begin(), n.name.end());
    }
    toc.U32(static_cast<uint32_t>(c->objects.size()));
    for (const auto& o : c->objects) {
        toc.U32(o->id);
        toc.U16(static_cast<uint16_t>(o->properties.size()));
        for (const auto& pv : o->properties) {
            toc.U16(static_cast<uint16_t>(pv.property));
            toc.U16(static_cast<uint16_t>(pv.values.size()));
            for (const auto& v : pv.values) {
                uint32_t n = static_cast<uint32_t>(v->data.size());
                // An empty value skips the write but still gets a table entry with size 0, so it
                // survives a reload.
                if (n && c->write(c->stream, v->data.data(), n) != n) {
                    Report(c->session, kCMErrWrite, "value data");
                    return false;
                }
                toc.U16(static_cast<uint16_t>(v->type));
                toc.U16(v->generation);
                toc.U32(at);
                toc.U32(n);
                // The position is counted here, not asked of the stream, so nothing else may write
                // to the stream during this loop.
                at += n;
            }
        }
    }
    uint32_t tocSize = static_cast<uint32_t>(toc.b.size());
    if (c->write(c->stream, toc.b.data(), tocSize) != tocSize) {
        Report(c->session, kCMErrWrite, "table");
        return false;
    }
    // By now at has moved past all value data and is the table's offset.
    if (c->writeLabel(c->stream, kCMLabelMagic, 0, 0, kCMMajorVersion, kCMMinorVersion, at, tocSize) != 0) {
        Report(c->session, kCMErrWrite, "label");
        return false;
    }
    return true;
}

CMSession StartSession(CMHandlerLookup handlers, CMRefCon refCon) {
    auto* s = new CMSessionRec;
    s->handlers = handlers;
    s->refCon = refCon;
    return s;
}

// Takes the container off the session's list before deleting it. It neither writes nor closes the
// stream; CloseContainer does both beforehand.
void FreeContainer(CMContainerRec* c) {
    auto& open = c->session->open;
    for (size_t i = 0; i < open.size(); ++i) {
        if (open[i] == c) {
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    delete c;
}

// Writes before closing the stream, since the data needs it open. The container is freed even when
// writing fails, so the handle is dead after either result; 0 reports the failure.
int CloseContainer(CMContainer c) {
    if (!c) {
        return 0;
    }
    bool ok = true;
    if (c->writing) {
        ok = WriteAll(c);
    }
    if (c->closeStream) {
        c->closeStream(c->stream);
    }
    FreeContainer(c);
    return ok ? 1 : 0;
}

void EndSession(CMSession s, int closeOpen) {
    if (!s) {
        return;
    }
    // Both branches end in FreeContainer, which shortens the list, so the loop comes to an end.
    // Without closeOpen a new container is dropped and its contents are not written.
    while (!s->open.empty()) {
        CMContainerRec* c = s->open.back();
        if (closeOpen) {
            CloseContainer(c);
        } else {
            FreeContainer(c);
        }
    }
    delete s;
}

// A type name is kept once: setting it again swaps the lookup in place, which leaves BindHandlers
// one match to find.
int SetMetaHandler(CMSession s, const char* typeName, CMHandlerLookup handlers) {
    if (!s || !typeName || !handlers) {
        return 0;
    }
    for (auto& t : s->types) {
        if (t.name == typeName) {
            t.lookup = handlers;
            return 1;
        }
    }
    s->types.push_back(MetaType{typeName, handlers});
    return 1;
}

CMContainerRec* NewContainer(CMSession s, CMRefCon stream, const char* typeName, bool writing) {
    if (!s || !typeName) {
        return nullptr;
    }
    auto* c = new CMContainerRec;
    c->session = s;
    c->writing = writing;
    // Until binding succeeds the container is not on the session's list, so a plain delete is
    // enough.
    if (!BindHandlers(c, typeName)) {
        Report(s, kCMErrNoHandler, typeName);
        delete c;
        return nullptr;
    }
    // Without an open handler the caller's own stream value goes to the other handlers unchanged.
    c->stream = c->openStream ? c->openStream(stream, typeName, writing ? kCMWriting : kCMReading) : stream;
    s->open.push_back(c);
    return c;
}

CMContainer OpenContainer(CMSession s, CMRefCon stream, const char* typeName, uint16_t) {
    CMContainerRec* c = NewContainer(s, stream, typeName, false);
    if (c && !LoadToc(c)) {
        FreeContainer(c);
        return nullptr;
    }
    return c;
}

// Only notes where the container will begin; the contents reach the stream at close. Without a
// position handler the stream's size is taken as the start. The use flags, generation and
// container flags are ignored.
CMContainer OpenNewContainer(CMSession s, CMRefCon stream, const char* typeName, uint16_t, uint16_t, uint32_t) {
    CMContainerRec* c = NewContainer(s, stream, typeName, true);
    if (c) {
        // The container follows what the caller has written so far.
        c->start = c->getPos ? c->getPos(c->stream) : c->size(c->stream);
    }
    return c;
}

CMType RegisterType(CMContainer c, const char* name) { return Register(c, 1, name); }
CMProperty RegisterProperty(CMContainer c, const char* name) { return Register(c, 2, name); }

// The text belongs to the container. Registering another name can move it, so a caller that needs
// it longer should copy it.
const char* GetGlobalName(CMContainer c, uint32_t index) {
    if (!c || index == 0 || index > c->names.size()) {
        return nullptr;
    }
    return c->names[index - 1].name.c_str();
}

// Ids count up from 1 in a new container. A container opened for reading refuses and reports a bad
// call.
CMObject NewObject(CMContainer c) {
    if (!c || !c->writing) {
        if (c) Report(c->session, kCMErrBadCall, "new object in a container opened for reading");
        return nullptr;
    }
    auto o = std::make_unique<CMObjectRec>();
    o->container = c;
    o->id = c->nextId++;
    c->objects.push_back(std::move(o));
    return c->objects.back().get();
}

// Turns a current object into the index where a search goes on. Null gives 0, the second of three
// objects gives 2, and an object not in this container gives the end, so the walk stops.
size_t IndexAfter(CMContainer c, CMObject current) {
    if (!current) {
        return 0;
    }
    for (size_t i = 0; i < c->objects.size(); ++i) {
        if (c->objects[i].get() == current) {
            return i + 1;
        }
    }
    return c->objects.size();
}

CMObject GetNextObject(CMContainer c, CMObject current) {
    if (!c) return nullptr;
    size_t i = IndexAfter(c, current);
    return i < c->objects.size() ? c->objects[i].get() : nullptr;
}

CMObject GetNextObjectWithProperty(CMContainer c, CMObject current, CMProperty p) {
    if (!c) return nullptr;
    for (size_t i = IndexAfter(c, current); i < c->objects.size(); ++i) {
        PropertyValues* pv = FindProperty(c->objects[i].get(), p);
        // A loaded table may list a property with no values; such an object is passed over.
        if (pv && !pv->values.empty()) {
            return c->objects[i].get();
        }
    }
    return nullptr;
}

// Walks properties in stored order: 0 asks for the first, and an unknown or last property gives 0
// as the end mark.
CMProperty GetNextObjectProperty(CMObject o, CMProperty current) {
    if (!o) return 0;
    bool take = current == 0;
    for (const auto& pv : o->properties) {
        if (take) {
            return pv.property;
        }
        if (pv.property == current) {
            take = true;
        }
    }
    return 0;
}

// Adds a value at each call, even if one of the same type exists; UseValue is the way to find an
// existing one.
CMValue NewValue(CMObject o, CMProperty p, CMType t) {
    if (!o || !p || !t || !o->container->writing) {
        if (o) Report(o->container->session, kCMErrBadCall, "new value");
        return nullptr;
    }
    PropertyValues* pv = FindProperty(o, p);
    if (!pv) {
        o->properties.push_back(PropertyValues{p, {}});
        // Fetched after the push because growing the vector may move its entries.
        pv = &o->properties.back();
    }
    auto v = std::make_unique<CMValueRec>();
    v->container = o->container;
    v->type = t;
    pv->values.push_back(std::move(v));
    return pv->values.back().get();
}

// Gives the first value of the type, or the first of any type when t is 0. It creates nothing.
CMValue UseValue(CMObject o, CMProperty p, CMType t) {
    if (!o) return nullptr;
    PropertyValues* pv = FindProperty(o, p);
    if (!pv) return nullptr;
    for (auto& v : pv->values) {
        if (t == 0 || v->type == t) {
            return v.get();
        }
    }
    return nullptr;
}

// Unlike UseValue this does not filter by type, so the caller checks GetValueType on each result.
CMValue GetNextValue(CMObject o, CMProperty p, CMValue current) {
    if (!o) return nullptr;
    PropertyValues* pv = FindProperty(o, p);
    if (!pv) return nullptr;
    bool take = current == nullptr;
    for (auto& v : pv->values) {
        if (take) return v.get();
        if (v.get() == current) take = true;
    }
    return nullptr;
}

CMType GetValueType(CMValue v) { return v ? v->type : 0; }

uint32_t GetValueSize(CMValue v) {
    if (!v) return 0;
    return v->inStream ? v->size : static_cast<uint32_t>(v->data.size());
}

uint32_t ReadValueData(CMValue v, void* buffer, uint32_t offset, uint32_t maxSize) {
    if (!v || !buffer) return 0;
    uint32_t size = GetValueSize(v);
    if (offset >= size) return 0;
    // Cuts the request to what is left: with size 10, offset 8 and maxSize 5 it reads 2 bytes.
    uint32_t n = size - offset < maxSize ? size - offset : maxSize;
    if (!v->inStream) {
        std::memcpy(buffer, v->data.data() + offset, n);
        return n;
    }
    CMContainerRec* c = v->container;
    // LoadToc has checked that offset and size lie before the table, so the sum stays inside the
    // container.
    if (!ReadAt(c, v->offset + offset, buffer, n)) {
        Report(c->session, kCMErrRead, "value data");
        return 0;
    }
    return n;
}

int WriteValueData(CMValue v, const void* buffer, uint32_t offset, uint32_t size) {
    if (!v || (size && !buffer)) {
        return 0;
    }
    CMContainerRec* c = v->container;
    if (!c->writing || v->inStream) {
        Report(c->session, kCMErrBadCall, "write to a value that was read");
        return 0;
    }
    // A write may overlap or extend the value but not leave a gap: with 10 bytes held, offset 10
    // appends and 11 is refused. Since the value holds at most 16 MB, the subtraction cannot wrap.
    if (offset > v->data.size() || size > kMaxValueSize - offset) {
        Report(c->session, kCMErrTooLarge, "value too large");
        return 0;
    }
    // The value only grows: 5 bytes at offset 8 make a 10-byte value 13 long, while a shorter
    // rewrite keeps the old tail.
    if (offset + size > v->data.size()) {
        v->data.resize(offset + size);
    }
    if (size) {
        // The format handler, if given, puts the caller's data into its stored form; otherwise the
        // bytes are copied as they are.
        if (c->format) {
            c->format(c->stream, v->data.data() + offset, size, buffer);
        } else {
            std::memcpy(v->data.data() + offset, buffer, size);
        }
    }
    return 1;
}

// Also accepted for a value that was read, but then the change stays in memory, as closing such a
// container writes nothing.
void SetValueGeneration(CMValue v, uint16_t g) {
    if (v) v->generation = g;
}
uint16_t GetValueGeneration(CMValue v) { return v ? v->generation : 0; }

// Type 0 counts the values of all types, matching UseValue.
uint32_t CountValues(CMObject o, CMProperty p, CMType t) {
    if (!o) return 0;
    PropertyValues* pv = FindProperty(o, p);
    if (!pv) return 0;
    uint32_t n = 0;
    for (auto& v : pv->values) {
        if (t == 0 || v->type == t) ++n;
    }
    return n;
}

}  // namespace

// Callers look these up by name and cast them to the typedefs in container_api.h. The compiler
// cannot check that cast, so a changed signature must be changed there too.
KRN_EXPORTS_BEGIN
KRN_EXPORT(1, "CMSTARTSESSION", StartSession)
KRN_EXPORT(2, "CMENDSESSION", EndSession)
KRN_EXPORT(3, "CMSETMETAHANDLER", SetMetaHandler)
KRN_EXPORT(4, "CMOPENCONTAINER", OpenContainer)
KRN_EXPORT(5, "CMOPENNEWCONTAINER", OpenNewContainer)
KRN_EXPORT(6, "CMCLOSECONTAINER", CloseContainer)
KRN_EXPORT(7, "CMREGISTERTYPE", RegisterType)
KRN_EXPORT(8, "CMREGISTERPROPERTY", RegisterProperty)
KRN_EXPORT(9, "CMGETGLOBALNAME", GetGlobalName)
KRN_EXPORT(10, "CMNEWOBJECT", NewObject)
KRN_EXPORT(11, "CMGETNEXTOBJECT", GetNextObject)
KRN_EXPORT(12, "CMGETNEXTOBJECTWITHPROPERTY", GetNextObjectWithProperty)
KRN_EXPORT(13, "CMGETNEXTOBJECTPROPERTY", GetNextObjectProperty)
KRN_EXPORT(14, "CMNEWVALUE", NewValue)
KRN_EXPORT(15, "CMUSEVALUE", UseValue)
KRN_EXPORT(16, "CMGETNEXTVALUE", GetNextValue)
KRN_EXPORT(17, "CMGETVALUETYPE", GetValueType)
KRN_EXPORT(18, "CMGETVALUESIZE", GetValueSize)
KRN_EXPORT(19, "CMREADVALUEDATA", ReadValueData)
KRN_EXPORT(20, "CMWRITEVALUEDATA", WriteValueData)
KRN_EXPORT(21, "CMSETVALUEGENERATION", SetValueGeneration)
KRN_EXPORT(22, "CMGETVALUEGENERATION", GetValueGeneration)
KRN_EXPORT(23, "CMCOUNTVALUES", CountValues)
KRN_EXPORTS_END
