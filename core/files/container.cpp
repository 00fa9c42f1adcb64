/*
 * Keeps one object container open on the program's current file and lets its values be read and
 * written like a stream. A session must be started first, which loads the library; then a
 * container is opened, a value is chosen, and stream calls move through that value until the
 * container is closed. The library calls back into the handlers here for memory, errors and file
 * bytes, and the byte handlers use the raw stream routines so that container data does not loop
 * back into a container value. The shared state g links the two sides: an error callback stores
 * its number there and the function that called the library picks it up. Extended objects can be
 * copied to memory and written out into another container, and a separate walk visits tables held
 * in nested block lists.
 */
#include "core/files/container.h"

#include <cstring>

#include "core/files/access.h"
#include "core/files/openfiles.h"
#include "core/memory/blklist.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/outside/QZWBEN01/container_api.h"

namespace {

// Entry points of the loaded library. A module that stays recorded has all its pointers bound,
// because a failed binding resets the whole structure.
struct Library {
    HINSTANCE module = 0;
    CMStartSessionFn startSession;
    CMEndSessionFn endSession;
    CMSetMetaHandlerFn setMetaHandler;
    CMOpenContainerFn openContainer;
    CMOpenNewContainerFn openNewContainer;
    CMCloseContainerFn closeContainer;
    CMRegisterTypeFn registerType;
    CMRegisterPropertyFn registerProperty;
    CMGetGlobalNameFn getGlobalName;
    CMNewObjectFn newObject;
    CMGetNextObjectFn getNextObject;
    CMGetNextObjectWithPropertyFn getNextObjectWithProperty;
    CMGetNextObjectPropertyFn getNextObjectProperty;
    CMNewValueFn newValue;
    CMUseValueFn useValue;
    CMGetNextValueFn getNextValue;
    CMGetValueTypeFn getValueType;
    CMGetValueSizeFn getValueSize;
    CMReadValueDataFn readValueData;
    CMWriteValueDataFn writeValueData;
    CMSetValueGenerationFn setValueGeneration;
};

// The node, its name and its data are three separate global blocks. nameSize counts the closing
// zero byte; data is null when size is 0.
struct ExtendedObject {
    char* name;
    uint32_t nameSize;
    uint8_t* data;
    uint32_t size;
    ExtendedObject* next;
};

struct State {
    Library lib;
    CMSession session = nullptr;
    CMContainer container = nullptr;
    // The value that stream reads and writes work on; null until one is chosen, and the stream
    // calls then answer an error.
    CMValue value = nullptr;
    CMObject object = nullptr;
    CMType type = 0;
    // Place of the format description walk. It is kept apart from object, so choosing other values
    // between two steps does not lose the place.
    CMObject cursor = nullptr;
    FileSpec spec = {};
    // Offset within value of the next stream read or write; back to 0 whenever another value is
    // chosen.
    uint32_t position = 0;
    // A layer error number, already translated from the library's own. Callers clear it before a
    // library call whose errors they want to see.
    uint16_t lastError = 0;
    // True while ContainerStreamWrite is inside the library; SetPosStream then leaves the file
    // position alone.
    bool writing = false;
    bool forWriting = false;   // the open container is a new one being written
    // Set as soon as a scan for extended objects begins; further scans do nothing until the list
    // is freed.
    bool keptList = false;
    ExtendedObject* kept = nullptr;
    // -1 means that no request is pending; other values make DbBusyCheck answer busy.
    int16_t dbRequest = -1;
    void* dbRoot = nullptr;
};
State g;

template <typename T>
bool Bind(T* fn, const char* name) {
    *fn = reinterpret_cast<T>(GetProcAddress(g.lib.module, name));
    return *fn != nullptr;
}

// The chain stops at the first missing entry, so a false result can leave the table partly filled;
// the caller must then reset it.
bool LoadLibraryEntries() {
    Library& l = g.lib;
    return Bind(&l.startSession, "CMSTARTSESSION") && Bind(&l.endSession, "CMENDSESSION") &&
           Bind(&l.setMetaHandler, "CMSETMETAHANDLER") && Bind(&l.openContainer, "CMOPENCONTAINER") &&
           Bind(&l.openNewContainer, "CMOPENNEWCONTAINER") && Bind(&l.closeContainer, "CMCLOSECONTAINER") &&
           Bind(&l.registerType, "CMREGISTERTYPE") && Bind(&l.registerProperty, "CMREGISTERPROPERTY") &&
           Bind(&l.getGlobalName, "CMGETGLOBALNAME") && Bind(&l.newObject, "CMNEWOBJECT") &&
           Bind(&l.getNextObject, "CMGETNEXTOBJECT") &&
           Bind(&l.getNextObjectWithProperty, "CMGETNEXTOBJECTWITHPROPERTY") &&
           Bind(&l.getNextObjectProperty, "CMGETNEXTOBJECTPROPERTY") && Bind(&l.newValue, "CMNEWVALUE") &&
           Bind(&l.useValue, "CMUSEVALUE") && Bind(&l.getNextValue, "CMGETNEXTVALUE") &&
           Bind(&l.getValueType, "CMGETVALUETYPE") && Bind(&l.getValueSize, "CMGETVALUESIZE") &&
           Bind(&l.readValueData, "CMREADVALUEDATA") && Bind(&l.writeValueData, "CMWRITEVALUEDATA") &&
           Bind(&l.setValueGeneration, "CMSETVALUEGENERATION");
}

// ---- Session handlers ----

void* AllocMemory(uint32_t size, CMRefCon) { return GlobalAllocLocked(size); }
void FreeMemory(void* block, CMRefCon) { GlobalFreeLocked(block); }
// The library's functions return only success or failure, so the reason reaches their callers
// through lastError.
void ReportError(uint32_t error, const char*, CMRefCon) { g.lastError = ContainerErrorFromLibrary(error); }

void* SessionLookup(const char* op) {
    if (std::strcmp(op, "Apple:AllocMemory") == 0) return reinterpret_cast<void*>(AllocMemory);
    if (std::strcmp(op, "Apple:FreeMemory") == 0) return reinterpret_cast<void*>(FreeMemory);
    if (std::strcmp(op, "Apple:ReportError") == 0) return reinterpret_cast<void*>(ReportError);
    return nullptr;
}

// ---- Stream handlers: the current file handle, never a container value ----

FileHandle* Stream() { return FileCurrentHandle(); }

// The current file is already open when a container is opened on it, so the reference is handed
// back unchanged. The other handlers ignore it and ask Stream() for the handle.
CMRefCon OpenStream(CMRefCon ref, const char*, uint16_t) { return ref; }
// The file stays open: closing it belongs to whoever opened it, not to the library.
void CloseStream(CMRefCon) {}

int32_t SetPosStream(CMRefCon, int32_t position, int mode) {
    // During a stream write the seek is reported as done without moving the file.
    if (g.writing) {
        return 0;
    }
    // Mode 0 counts from the start and 2 from the end; other modes count from the current
    // position.
    int origin = mode == 0 ? 0 : mode == 2 ? 2 : 1;
    return FileSeek(Stream(), position, origin) ? -1 : 0;
}

uint32_t GetPosStream(CMRefCon) {
    uint32_t pos = 0;
    return FileTell(Stream(), &pos) ? 0 : pos;
}

uint32_t ReadStream(CMRefCon, void* buffer, uint32_t size) {
    uint32_t done = 0;
    FileStreamRead(Stream(), buffer, size, &done);
    // All or nothing: if 100 bytes are wanted and 60 arrive, the answer is 0, not 60.
    return done == size ? size : 0;
}

uint32_t WriteStream(CMRefCon, const void* buffer, uint32_t size) {
    return FileStreamWrite(Stream(), buffer, size) ? 0 : size;
}

// Measures by seeking to the end, so the stream is left there and the caller must seek again
// before reading elsewhere.
uint32_t SizeStream(CMRefCon) {
    uint32_t pos = 0;
    if (FileSeek(Stream(), 0, 2) || FileTell(Stream(), &pos)) {
        return 0;
    }
    return pos;
}

// The label is the last kCMLabelSize bytes of the file: 8 magic bytes, four 16-bit fields at 8 to
// 14, then two 32-bit fields at 16 and 20. The outputs are filled only after the whole label was
// read.
int32_t ReadLabel(CMRefCon, uint8_t magic[8], uint16_t* flags, uint16_t* bufferSize, uint16_t* major,
                  uint16_t* minor, uint32_t* tocOffset, uint32_t* tocSize) {
    uint8_t label[kCMLabelSize];
    uint32_t done = 0;
    if (FileSeek(Stream(), -static_cast<int32_t>(kCMLabelSize), 2) ||
        FileStreamRead(Stream(), label, kCMLabelSize, &done) || done != kCMLabelSize) {
        return -1;
    }
    std::memcpy(magic, label, 8);
    *flags = MemRd16(label + 8);
    *bufferSize = MemRd16(label + 10);
    *major = MemRd16(label + 12);
    *minor = MemRd16(label + 14);
    *tocOffset = MemRd32(label + 16);
    *tocSize = MemRd32(label + 20);
    return 0;
}

int32_t WriteLabel(CMRefCon, const uint8_t magic[8], uint16_t flags, uint16_t bufferSize, uint16_t major,
                   uint16_t minor, uint32_t tocOffset, uint32_t tocSize) {
    uint8_t label[kCMLabelSize];
    // These offsets must match those in ReadLabel, or a written container cannot be opened again.
    std::memcpy(label, magic, 8);
    MemWr16(label + 8, flags);
    MemWr16(label + 10, bufferSize);
    MemWr16(label + 12, major);
    MemWr16(label + 14, minor);
    MemWr32(label + 16, tocOffset);
    MemWr32(label + 20, tocSize);
    // The label ends the file: whatever an older, longer file left behind
    // the table is cut off first.
    if (FileStreamCut(Stream()) || FileStreamWrite(Stream(), label, kCMLabelSize)) {
        return -1;
    }
    return 0;
}

// Values are copied byte for byte in both directions, with no change of byte order.
void ExtractData(CMRefCon, const void* buffer, uint32_t size, void* data) { std::memcpy(data, buffer, size); }
void FormatData(CMRefCon, void* buffer, uint32_t size, const void* data) { std::memcpy(buffer, data, size); }

void* StreamLookup(const char* op) {
    struct Entry {
        const char* name;
        void* fn;
    };
    static const Entry kEntries[] = {
        {"Apple:OpenStream", reinterpret_cast<void*>(OpenStream)},
        {"Apple:CloseStream", reinterpret_cast<void*>(CloseStream)},
        {"Apple:SetPosStream", reinterpret_cast<void*>(SetPosStream)},
        {"Apple:GetPosStream", reinterpret_cast<void*>(GetPosStream)},
        {"Apple:ReadStream", reinterpret_cast<void*>(ReadStream)},
        {"Apple:WriteStream", reinterpret_cast<void*>(WriteStream)},
        {"Apple:SizeStream", reinterpret_cast<void*>(SizeStream)},
        {"Apple:ReadLabel", reinterpret_cast<void*>(ReadLabel)},
        {"Apple:WriteLabel", reinterpret_cast<void*>(WriteLabel)},
        {"Apple:ExtractData", reinterpret_cast<void*>(ExtractData)},
        {"Apple:FormatData", reinterpret_cast<void*>(FormatData)},
    };
    for (const auto& e : kEntries) {
        if (std::strcmp(op, e.name) == 0) {
            return e.fn;
        }
    }
    return nullptr;
}

void* MetaLookup(const char* op) {
    // The meta-handler answers the stream handlers by their names too.
    return StreamLookup(op);
}

// Drops the references without closing anything; callers that still need the container must save
// it first. lastError, spec and forWriting keep their values.
void Forget() {
    g.container = nullptr;
    g.value = nullptr;
    g.object = nullptr;
    g.type = 0;
    g.cursor = nullptr;
    g.position = 0;
    g.writing = false;
}

}  // namespace

// Sorts library errors into write, read and general container errors: 52 gives 7, 63 gives 8, and
// an unlisted 99 gives 35. The result is not 0 for any input, so a nonzero lastError reliably
// means that an error was reported.
uint16_t ContainerErrorFromLibrary(uint32_t e) {
    switch (e) {
    case 4: case 24: case 26: case 50: case 51: case 52: case 61: case 62: case 103: case 115: case 116:
        return kFileErrWriteFault;
    case 11: case 14: case 63: case 71: case 102:
        return kFileErrReadFault;
    default:
        return kFileErrContainer;
    }
}

// Answers 1 when a session is running, also if it was already started, and 0 on failure.
int ContainerSessionStart() {
    if (g.session) {
        return 1;
    }
    if (!g.lib.module) {
        HINSTANCE m = LoadLibrary("QZWBEN01.DLL");
        // Under 16-bit Windows a LoadLibrary result below 32 is an error code, not a module, and
        // must not be passed to FreeLibrary.
        if (m < 32) {
            return 0;
        }
        g.lib.module = m;
        if (!LoadLibraryEntries()) {
            FreeLibrary(m);
            // Clearing the module as well makes the next start load and bind afresh instead of
            // using a half-filled table.
            g.lib = Library{};
            return 0;
        }
    }
    g.session = g.lib.startSession(SessionLookup, nullptr);
    // Without the meta-handler the library could not find the stream handlers, so the session is
    // ended again. The module stays loaded for a later attempt.
    if (g.session && !g.lib.setMetaHandler(g.session, kContainerHandlerType, MetaLookup)) {
        g.lib.endSession(g.session, 0);
        g.session = nullptr;
    }
    return g.session ? 1 : 0;
}

// The session has to end before the module is unloaded, because endSession is code inside that
// module. The kept extended objects go too.
void ContainerSessionEnd() {
    ContainerFreeExtendedObjects();
    if (g.session) {
        g.lib.endSession(g.session, 0);
        g.session = nullptr;
    }
    Forget();
    if (g.lib.module) {
        FreeLibrary(g.lib.module);
        g.lib = Library{};
    }
}

ErrCode ContainerOpen(bool reading, const FileSpec* spec) {
    ErrCode fail = reading ? kErrContainerRead : kErrContainerWrite;
    // Needs a running session and no open container, since g has room for one.
    if (!g.session || g.container) {
        return fail;
    }
    g.lastError = 0;
    CMContainer c = reading ? g.lib.openContainer(g.session, FileCurrentHandle(), kContainerHandlerType, kCMReading)
                            : g.lib.openNewContainer(g.session, FileCurrentHandle(), kContainerHandlerType,
                                                     kCMWriting, 1, 0);
    if (!c) {
        // A reported error gives the more exact message; the general one stands in when there was
        // no report or its message is 0, so a failed open cannot return kErrOk.
        ErrCode e = g.lastError ? FileErrorToMessage(g.lastError) : fail;
        return e ? e : fail;
    }
    // Clears the value, type and walk left from an earlier container, so it must come before the
    // new container is stored.
    Forget();
    g.container = c;
    g.forWriting = !reading;
    if (spec) {
        // Copied because closing needs the path later to find the matching entry among the open
        // files. Without a spec that step is skipped.
        FileSpecCopy(&g.spec, spec);
    } else {
        FileSpecClear(&g.spec);
    }
    return kErrOk;
}

bool ContainerIsOpen() { return g.container != nullptr; }
uint16_t ContainerLastError() { return g.lastError; }
bool ContainerWriteInProgress() { return g.writing; }
// forWriting is not reset on close, so it counts only together with an open container.
bool ContainerOpenForWriting() { return g.container != nullptr && g.forWriting; }

// Reading moves on to the next object after the current one that has the property, and takes its
// value of the current type. Writing adds a new value to the current object instead, so several
// properties can be put on one object by repeated calls.
ErrCode ContainerUseValue(bool reading, const char* property) {
    if (!g.container) {
        return reading ? kErrContainerRead : kErrContainerWrite;
    }
    CMProperty p = g.lib.registerProperty(g.container, property);
    if (reading) {
        CMObject o = p ? g.lib.getNextObjectWithProperty(g.container, g.object, p) : nullptr;
        CMValue v = o ? g.lib.useValue(o, p, g.type) : nullptr;
        // 1 means that no further value was found. The current object and value are left as they
        // were.
        if (!v) {
            return 1;
        }
        g.object = o;
        g.value = v;
    } else {
        CMValue v = (p && g.object) ? g.lib.newValue(g.object, p, g.type) : nullptr;
        if (!v) {
            return kErrContainerWrite;
        }
        g.lib.setValueGeneration(v, 2);
        g.value = v;
    }
    g.position = 0;
    return kErrOk;
}

ErrCode ContainerOpenValue(bool reading, const char* property, const char* type) {
    if (!g.container) {
        return reading ? kErrContainerRead : kErrContainerWrite;
    }
    // The type stays current for later ContainerUseValue and ContainerOpenProperty calls.
    g.type = g.lib.registerType(g.container, type);
    // Writing starts a fresh object; reading continues the search from the current one.
    if (!reading) {
        g.object = g.lib.newObject(g.container);
        if (!g.object) {
            return kErrContainerWrite;
        }
    }
    return ContainerUseValue(reading, property);
}

// Works like ContainerOpenValue but keeps the type set earlier; after a container is opened that
// type is 0 until ContainerOpenValue sets one.
ErrCode ContainerOpenProperty(bool reading, const char* property) {
    if (!g.container) {
        return reading ? kErrContainerRead : kErrContainerWrite;
    }
    if (!reading) {
        g.object = g.lib.newObject(g.container);
        if (!g.object) {
            return kErrContainerWrite;
        }
    }
    return ContainerUseValue(reading, property);
}

ErrCode ContainerNewObject(ContainerWriterFn writer, void* context) {
    if (!g.container) {
        return kErrContainerWrite;
    }
    CMObject o = g.lib.newObject(g.container);
    if (!o) {
        return kErrContainerWrite;
    }
    // The new object is current before the writer runs, so the writer can add values through
    // ContainerUseValue. The current value is not changed here.
    g.object = o;
    return writer ? writer(o, context) : kErrOk;
}

uint16_t ContainerReadValue(void* buffer, uint32_t offset, uint32_t count, uint32_t* done) {
    *done = 0;
    // Reads at an offset given by the caller; the stream position is neither used nor moved.
    if (!g.container || !g.value) {
        return kFileErrReadFault;
    }
    g.lastError = 0;
    *done = g.lib.readValueData(g.value, buffer, offset, count);
    if (g.lastError) {
        return g.lastError;
    }
    // With 40 bytes left and 100 wanted, done is 40 and the answer is kFileErrShortRead. An error
    // reported by the library takes precedence.
    return *done < count ? kFileErrShortRead : 0;
}

// Unlike ContainerStreamWrite, a failure here leaves the container open.
uint16_t ContainerWriteValue(const void* buffer, uint32_t offset, uint32_t count) {
    if (!g.container || !g.value) {
        return kFileErrWriteFault;
    }
    g.lastError = 0;
    int ok = g.lib.writeValueData(g.value, buffer, offset, count);
    // The library can fail without calling the error handler; a write fault is filled in so that
    // the failure is not returned as 0.
    if (!ok && !g.lastError) {
        g.lastError = kFileErrWriteFault;
    }
    return g.lastError;
}

// Each call steps to the next object with a format description and makes its value current, so
// stream reads start at its first byte. It answers 0 at the end; the walk starts over once Forget
// has cleared the cursor.
int ContainerNextFormatDescription() {
    if (!g.container) {
        return 0;
    }
    CMProperty p = g.lib.registerProperty(g.container, kPropFormatDescription);
    CMObject o = p ? g.lib.getNextObjectWithProperty(g.container, g.cursor, p) : nullptr;
    if (!o) {
        return 0;
    }
    g.cursor = o;
    g.object = o;
    g.value = g.lib.useValue(o, p, 0);
    g.position = 0;
    return g.value ? 1 : 0;
}

uint16_t ContainerStreamRead(void* buffer, uint32_t count, uint32_t* done) {
    *done = 0;
    if (!g.value) {
        return kFileErrReadFault;
    }
    g.lastError = 0;
    uint32_t n = g.lib.readValueData(g.value, buffer, g.position, count);
    // The position moves by what was really read, so after a short read it stands behind the last
    // byte delivered.
    g.position += n;
    *done = n;
    // Here a short count is checked before lastError, the other way round from ContainerReadValue;
    // the library's own number can still be fetched with ContainerLastError.
    if (n < count) {
        return kFileErrShortRead;
    }
    return g.lastError;
}

uint16_t ContainerStreamWrite(const void* buffer, uint32_t count) {
    g.writing = true;
    g.lastError = 0;
    // Having no current value counts as a failed write and so closes the container as well.
    int ok = g.value ? g.lib.writeValueData(g.value, buffer, g.position, count) : 0;
    if (!ok && !g.lastError) {
        g.lastError = kFileErrWriteFault;
    }
    if (g.lastError) {
        // Nothing more is written into a container that failed once.
        uint16_t e = g.lastError;
        CMContainer c = g.container;
        // Forgetting before the close clears writing, so the seeks the library makes while closing
        // reach the file again.
        Forget();
        if (c) {
            g.lib.closeContainer(c);
        }
        // The close may report errors of its own; the first one is the cause and is put back.
        g.lastError = e;
        return e;
    }
    // Moves only after a complete write: 512 bytes written at 1,024 put the next write at 1,536.
    g.position += count;
    g.writing = false;
    return 0;
}

// The open file whose path is the container file's has no container any
// more: its two container fields are cleared.
static void ClearFileContainerFields(const FileSpec* spec) {
    if (FileSpecIsEmpty(spec)) {
        return;
    }
    // -1 stands for no matching open file, and then no fields are cleared.
    FileId n = -1;
    if (FileExists(spec) == 0) {
        FileFindOpen(spec, &n);
    } else {
        // Not on disk (a container on a memory image): the path as it is.
        char text[kFileSpecBytes];
        FileSpecText(text, spec, 0);
        FileFindOpenPath(text, &n);
    }
    if (n >= 0) {
        FileSetContainerFields(n, 0, 0);
    }
}

void ContainerCloseForHandle() {
    CMContainer c = g.container;
    // The state is emptied first, so during the close the container counts as gone and seeks are
    // no longer held back. The path survives Forget and is cleared at the end.
    Forget();
    if (c) {
        ClearFileContainerFields(&g.spec);
        // An earlier error is set aside so that errors of the close can be told apart. If the
        // close succeeds the earlier one returns: 8 before and a good close leave 8, while a close
        // that fails without a report leaves 7.
        uint16_t before = g.lastError;
        g.lastError = 0;
        if (!g.lib.closeContainer(c) && !g.lastError) {
            g.lastError = kFileErrWriteFault;
        }
        if (!g.lastError) {
            g.lastError = before;
        }
    }
    FileSpecClear(&g.spec);
}

// ---- Extended objects ----

ErrCode ContainerKeepExtendedObjects() {
    // Copies values of the extended type whose property name begins with the extended prefix into
    // memory, so that they outlive this container. With no container open it does nothing and
    // answers kErrOk.
    if (g.keptList || !g.container) {
        return kErrOk;
    }
    // Set before the scan, so a scan that stopped on an error is not repeated and its entries are
    // not added twice.
    g.keptList = true;
    CMType extType = g.lib.registerType(g.container, kTypeExtendedObject);
    size_t prefixLen = std::strlen(kPropExtendedPrefix);
    // Points at the link to fill next, first the list head, so entries keep the order of the
    // container without a special case for the first.
    ExtendedObject** tail = &g.kept;
    for (CMObject o = g.lib.getNextObject(g.container, nullptr); o; o = g.lib.getNextObject(g.container, o)) {
        for (CMProperty p = g.lib.getNextObjectProperty(o, 0); p; p = g.lib.getNextObjectProperty(o, p)) {
            const char* name = g.lib.getGlobalName(g.container, p);
            if (!name || std::strncmp(name, kPropExtendedPrefix, prefixLen) != 0) {
                continue;
            }
            // One property can hold several values; each one of the extended type becomes an entry
            // of its own.
            for (CMValue v = g.lib.getNextValue(o, p, nullptr); v; v = g.lib.getNextValue(o, p, v)) {
                if (g.lib.getValueType(v) != extType) {
                    continue;
                }
                uint32_t size = g.lib.getValueSize(v);
                uint32_t nameSize = static_cast<uint32_t>(std::strlen(name) + 1);
                auto* e = static_cast<ExtendedObject*>(GlobalAllocLocked(sizeof(ExtendedObject)));
                if (!e) {
                    return kErrMemFull;
                }
                std::memset(e, 0, sizeof *e);
                e->name = static_cast<char*>(GlobalAllocLocked(nameSize));
                e->data = size ? static_cast<uint8_t*>(GlobalAllocLocked(size)) : nullptr;
                // The entry is not in the list yet, so ContainerFreeExtendedObjects could not find
                // it; its blocks must be released here.
                if (!e->name || (size && !e->data)) {
                    if (e->name) GlobalFreeLocked(e->name);
                    if (e->data) GlobalFreeLocked(e->data);
                    GlobalFreeLocked(e);
                    return kErrMemFull;
                }
                std::memcpy(e->name, name, nameSize);
                e->nameSize = nameSize;
                e->size = size;
                *tail = e;
                // The entry is linked before its data is read. If the read fails, the list already
                // owns it and frees it later.
                tail = &e->next;
                g.lastError = 0;
                if (size && (g.lib.readValueData(v, e->data, 0, size) != size || g.lastError)) {
                    return kErrContainerRead;
                }
            }
        }
    }
    return kErrOk;
}

// Writes each kept value into a new object of its own, so three values that came from one object
// become three objects. The list is left intact and can be written again.
ErrCode ContainerWriteExtendedObjects() {
    if (!g.container) {
        return kErrContainerWrite;
    }
    CMType t = g.lib.registerType(g.container, kTypeExtendedObject);
    for (ExtendedObject* e = g.kept; e; e = e->next) {
        CMObject o = g.lib.newObject(g.container);
        CMProperty p = g.lib.registerProperty(g.container, e->name);
        CMValue v = (o && p && t) ? g.lib.newValue(o, p, t) : nullptr;
        if (!v) {
            return kErrContainerWrite;
        }
        g.lib.setValueGeneration(v, 2);
        // An empty value is created but has no data to write; its data pointer is null.
        if (e->size && !g.lib.writeValueData(v, e->data, 0, e->size)) {
            return kErrContainerWrite;
        }
    }
    return kErrOk;
}

void ContainerFreeExtendedObjects() {
    ExtendedObject* e = g.kept;
    while (e) {
        // The link must be read before the node holding it is freed.
        ExtendedObject* next = e->next;
        if (e->name) GlobalFreeLocked(e->name);
        if (e->data) GlobalFreeLocked(e->data);
        GlobalFreeLocked(e);
        e = next;
    }
    g.kept = nullptr;
    // Allows ContainerKeepExtendedObjects to scan again for the next container.
    g.keptList = false;
}

int ContainerExtendedCount() {
    int n = 0;
    for (ExtendedObject* e = g.kept; e; e = e->next) ++n;
    return n;
}

// ---- Database helpers ----

ErrCode DbBusyCheck() { return g.dbRequest != -1 ? kErrDbBusy : kErrOk; }
void DbSetRequestWord(int16_t word) { g.dbRequest = word; }
void* DbRoot() { return g.dbRoot; }
// The root must be a block list or null, because DbForEachTable treats it as one. Only the pointer
// is kept; the list is not freed here.
void DbSetRoot(void* root) { g.dbRoot = root; }

namespace {

// An entry of a level: u16 in use, then the far address of its sub-list
// (or, on the last level, of the table object).
int WalkLevel(BlkList* list, int depth, DbTableFn routine) {
    if (!list || BlkListCount(-1, list) == 0) {
        return 0;
    }
    BlkListIter it;
    BlkListIterInit(-1, &it, list);
    for (void* p = BlkListIterNext(&it); p; p = BlkListIterNext(&it)) {
        const uint8_t* e = static_cast<const uint8_t*>(p);
        // The entry is free and its address must not be followed.
        if (MemRd16(e) == 0) {
            continue;
        }
        void* target = MemNearOf(MemRd32(e + 2));
        // Lists at depth 0 and 1 lead to further lists; entries at depth 2 lead to tables. The
        // routine is therefore called three levels down from the root.
        int r = depth < 2 ? WalkLevel(static_cast<BlkList*>(target), depth + 1, routine) : routine(target);
        // A nonzero answer ends the whole walk, since every level passes it up unchanged.
        if (r) {
            return r;
        }
    }
    return 0;
}

}  // namespace

// Answers 0 when all tables were visited or no root is set, otherwise the first nonzero answer of
// the routine.
int DbForEachTable(DbTableFn routine) { return WalkLevel(static_cast<BlkList*>(g.dbRoot), 0, routine); }
