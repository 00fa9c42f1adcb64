// The storage is libgsf's compound-file reader over an input of our own
// that reads nothing but the caller's lock-bytes object: every byte the
// reader sees comes through readAt, so the file stays under the program's
// file layer and its checks.
#include "platform/ole/storage.h"

#include <cstring>
#include <strings.h>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-impl.h>
#include <gsf/gsf-utils.h>

namespace {

// base must come first, since the casts between GsfInput and LockBytesInput rely on both starting
// at the same address. bytes is borrowed; buffer belongs to the input and is freed in
// InputFinalize.
struct LockBytesInput {
    GsfInput base;
    const OleLockBytes* bytes;
    guint8* buffer;
    size_t bufferSize;
};

struct LockBytesInputClass {
    GsfInputClass base;
};

GType LockBytesInputType();

LockBytesInput* NewInput(const OleLockBytes* bytes) {
    auto* in = static_cast<LockBytesInput*>(g_object_new(LockBytesInputType(), nullptr));
    in->bytes = bytes;
    // libgsf bounds reads and seeks by this size, so it must be set before the input is handed to
    // the reader.
    gsf_input_set_size(GSF_INPUT(in), static_cast<gsf_off_t>(bytes->size));
    return in;
}

// Called by libgsf, which moves the position itself after a read that succeeds. When the caller
// brings no buffer, the bytes go to the input's own one, and they last only until the next such
// read.
const guint8* InputRead(GsfInput* input, size_t count, guint8* optional) {
    auto* in = reinterpret_cast<LockBytesInput*>(input);
    guint8* into = optional;
    if (into == nullptr) {
        if (in->bufferSize < count) {
            g_free(in->buffer);
            in->buffer = static_cast<guint8*>(g_malloc(count));
            in->bufferSize = count;
        }
        into = in->buffer;
    }
    uint64_t at = static_cast<uint64_t>(gsf_input_tell(input));
    size_t got = 0;
    while (got < count) {
        // At most 64 KiB is asked for at a time: a count of 0x18000 goes out as 0x10000 and then
        // 0x8000. A short answer is followed by another call from where it stopped; an empty one
        // fails the whole read.
        uint32_t want = count - got > 0x10000 ? 0x10000u : static_cast<uint32_t>(count - got);
        uint32_t done = 0;
        if (!in->bytes->readAt(in->bytes->context, at + got, into + got, want, &done) || done == 0) return nullptr;
        got += done;
    }
    return into;
}

// The base class keeps the position; there is nothing to move here.
gboolean InputSeek(GsfInput*, gsf_off_t, GSeekType) { return FALSE; }

// The duplicate shares the lock-bytes but gets its own buffer, so that reading one input does not
// overwrite bytes handed out by the other.
GsfInput* InputDup(GsfInput* input, GError**) {
    auto* in = reinterpret_cast<LockBytesInput*>(input);
    return GSF_INPUT(NewInput(in->bytes));
}

void InputFinalize(GObject* object) {
    auto* in = reinterpret_cast<LockBytesInput*>(object);
    g_free(in->buffer);
    in->buffer = nullptr;
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void InputClassInit(gpointer klass, gpointer) {
    auto* input = static_cast<GsfInputClass*>(klass);
    input->Read = InputRead;
    input->Seek = InputSeek;
    input->Dup = InputDup;
    G_OBJECT_CLASS(klass)->finalize = InputFinalize;
}

void InputInit(GTypeInstance* instance, gpointer) {
    auto* in = reinterpret_cast<LockBytesInput*>(instance);
    in->bytes = nullptr;
    in->buffer = nullptr;
    in->bufferSize = 0;
}

GType LockBytesInputType() {
    static GType type = 0;
    // A type name can be registered only once in a process, so the id is kept and later calls
    // return it.
    if (type == 0) {
        gsf_init();
        GTypeInfo info{};
        info.class_size = sizeof(LockBytesInputClass);
        info.class_init = InputClassInit;
        info.instance_size = sizeof(LockBytesInput);
        info.instance_init = InputInit;
        type = g_type_register_static(GSF_INPUT_TYPE, "CalcoraLockBytesInput", &info, GTypeFlags(0));
    }
    return type;
}

}  // namespace

// Holds a copy of the caller's lock-bytes, and the inputs point into that copy; it must therefore
// stay in place while the reader or a stream can still read. infile is an owned reference.
struct OleStorage {
    OleLockBytes bytes;
    GsfInfile* infile = nullptr;
};

struct OleStream {
    GsfInput* input = nullptr;
};

bool OleIsCompoundSignature(const uint8_t* b, uint32_t size) {
    static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return size >= 8 && std::memcmp(b, kSignature, 8) == 0;
}

int32_t StgOpenStorageOnLockBytes(const OleLockBytes& bytes, OleStorage** out) {
    *out = nullptr;
    if (bytes.readAt == nullptr) return kOleBadArgument;
    uint8_t head[8] = {};
    uint32_t done = 0;
    if (!bytes.readAt(bytes.context, 0, head, 8, &done)) return kOleReadFault;
    // The count really read is passed on, so a file shorter than eight bytes is reported as no
    // compound file and not as a read fault.
    if (!OleIsCompoundSignature(head, done)) return kOleNotCompound;
    auto* storage = new OleStorage;
    storage->bytes = bytes;
    LockBytesInput* input = NewInput(&storage->bytes);
    storage->infile = gsf_infile_msole_new(GSF_INPUT(input), nullptr);
    // The reader keeps its own hold on what it needs of the input, so this reference is dropped
    // whether or not the open succeeded.
    g_object_unref(input);
    if (storage->infile == nullptr) {
        delete storage;
        return kOleNotCompound;
    }
    *out = storage;
    return kOleOk;
}

int32_t StorageOpenStream(OleStorage* storage, const char* name, OleStream** out) {
    *out = nullptr;
    if (storage == nullptr || name == nullptr) return kOleBadArgument;
    int n = gsf_infile_num_children(storage->infile);
    for (int i = 0; i < n; ++i) {
        const char* child = gsf_infile_name_by_index(storage->infile, i);
        if (child == nullptr || strcasecmp(child, name) != 0) continue;
        GsfInput* input = gsf_infile_child_by_index(storage->infile, i);
        if (input == nullptr) return kOleReadFault;
        // A storage of that name is no stream.
        if (GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0) {
            g_object_unref(input);
            return kOleNoStream;
        }
        *out = new OleStream{input};
        return kOleOk;
    }
    return kOleNoStream;
}

void StorageRelease(OleStorage* storage) {
    if (storage == nullptr) return;
    if (storage->infile) g_object_unref(storage->infile);
    delete storage;
}

int32_t StreamRead(OleStream* stream, void* buffer, uint32_t count, uint32_t* done) {
    *done = 0;
    if (stream == nullptr) return kOleBadArgument;
    gsf_off_t left = gsf_input_remaining(stream->input);
    // The count is cut to what is left: with 10 bytes left and a count of 64, n is 10. At the end
    // n is 0, and the result is still kOleOk with *done at 0.
    uint32_t n = left < static_cast<gsf_off_t>(count) ? static_cast<uint32_t>(left) : count;
    if (n == 0) return kOleOk;
    if (gsf_input_read(stream->input, n, static_cast<guint8*>(buffer)) == nullptr) return kOleReadFault;
    *done = n;
    return kOleOk;
}

int32_t StreamSeek(OleStream* stream, int64_t offset, int origin, uint64_t* position) {
    if (stream == nullptr || origin < 0 || origin > 2) return kOleBadArgument;
    GSeekType whence = origin == 0 ? G_SEEK_SET : origin == 1 ? G_SEEK_CUR : G_SEEK_END;
    // gsf_input_seek answers TRUE on failure, as for a target before the start or past the end.
    if (gsf_input_seek(stream->input, offset, whence)) return kOleBadArgument;
    if (position) *position = static_cast<uint64_t>(gsf_input_tell(stream->input));
    return kOleOk;
}

uint64_t StreamSize(const OleStream* stream) {
    return stream ? static_cast<uint64_t>(gsf_input_size(stream->input)) : 0;
}

void StreamRelease(OleStream* stream) {
    if (stream == nullptr) return;
    g_object_unref(stream->input);
    delete stream;
}
