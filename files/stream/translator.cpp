// The translator bindings. The entries are looked up in the library by
// their names, case ignored, once the probe claimed a file; each call saves
// the add-in record's marker, marks a file-translator call, goes through
// the call gate with its argument bytes and puts the marker back. The
// file is handed over as a 32-bit handle of a small table here, so that
// the translator reads it only through the host's file services.
#include "files/stream/translator.h"

#include <cctype>
#include <cstring>

#include "core/addin/addin.h"
#include "core/addin/host.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"

namespace {

constexpr const char* kTranslatorEntry = "Excel Translator";
constexpr const char* kTranslatorModule = "QZTXLATE.DLL";

enum XlEntry { kProbe, kReadCw3Data, kExit, kMayBe, kReadFmt, kFileWrite, kEntries };
const char* const kEntryNames[kEntries] = {"_XL_Adn_IsExcelFile", "_XL_Adn_ReadCw3Data", "_XL_Adn_Exit",
                                           "_XL_Adn_MayBeExcel", "_XL_Adn_ReadFmt", "_XL_Adn_FileWrite"};

// The block the translator's out arguments live in (far addresses).
constexpr uint16_t kBlockFlag = 0;
constexpr uint16_t kBlockArea = 8;
constexpr uint16_t kBlockSpec = 64;       // the file spec: eight words, then its path
constexpr uint16_t kSpecHeader = 16;
constexpr uint16_t kBlockBytes = kBlockSpec + kSpecHeader + kFileSpecTextMax + 1;

struct Binding {
    AddinFar record = 0;
    AddinRoutine routines[kEntries] = {};
    bool bound = false;
    HGLOBAL block = 0;
    AddinFar blockFar = 0;
    FileHandle* file = nullptr;
};

Binding& B() {
    static Binding b;
    return b;
}

uint8_t* Block() {
    Binding& b = B();
    if (b.block == 0) {
        b.block = GlobalAlloc(GHND, kBlockBytes);
        if (b.block != 0) b.blockFar = GlobalLockFar(b.block);
    }
    return static_cast<uint8_t*>(FarPtr(b.blockFar));
}

// Loads the add-in when it is not loaded yet and binds every entry. 5 when
// it cannot be loaded or an entry is missing.
ErrCode Bind() {
    Binding& b = B();
    if (!AddinHostReady()) return 5;
    AddinTableEntry* entry = AddinBuiltinByName(kTranslatorEntry);
    if (entry == nullptr) return 5;
    // Bound to an add-in that is still loaded: nothing to do.
    if (b.bound && entry->entry != nullptr && entry->entry->driverId >= 0 &&
        AddinFindRecord(static_cast<uint16_t>(entry->entry->driverId)) == b.record) {
        return kErrOk;
    }
    b.bound = false;
    if (entry->state == kStateUnavailable) return 5;
    if (entry->state == kStateNotLoaded) {
        ErrCode e = AddinLoad(entry);
        if (e != 0 && e != 2) return 5;
    }
    if (entry->entry == nullptr || entry->entry->driverId < 0) return 5;
    b.record = AddinFindRecord(static_cast<uint16_t>(entry->entry->driverId));
    HMODULE module = GetModuleHandle(kTranslatorModule);
    if (b.record == 0 || module == 0) return 5;
    for (int i = 0; i < kEntries; ++i) {
        // The library exports its entries in capitals; names match without
        // regard to case.
        char upper[40] = {};
        for (size_t k = 0; kEntryNames[i][k] && k < sizeof upper - 1; ++k)
            upper[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(kEntryNames[i][k])));
        b.routines[i] = reinterpret_cast<AddinRoutine>(GetProcAddress(module, upper));
        if (b.routines[i] == nullptr) return 5;
    }
    b.bound = true;
    return kErrOk;
}

uint32_t Call(XlEntry which, const uint8_t* args, uint16_t bytes) {
    Binding& b = B();
    int16_t saved = RecordMarker(b.record);
    RecordSetMarker(b.record, kMarkEntry);
    uint32_t result = AddinCallGate(b.record, b.routines[which], bytes, args);
    RecordSetMarker(b.record, saved);
    return result;
}

}  // namespace

bool XlatorMayBeForeign(uint16_t type) {
    if (Bind() != kErrOk) return false;
    uint8_t* block = Block();
    if (block == nullptr) return false;
    uint8_t args[6];
    AbiPutU32(args, B().blockFar + kBlockFlag);
    AbiPutU16(args + 4, type);
    AbiPutU16(block + kBlockFlag, 0);
    Call(kMayBe, args, sizeof args);
    return AbiGetU16(block + kBlockFlag) != 0;
}

ErrCode XlatorIsForeignFile(FileHandle* file, const FileSpec* spec, int16_t* claimed,
                            uint8_t first[kXlatorFirstRecordBytes]) {
    if (claimed) *claimed = 0;
    if (file == nullptr || Bind() != kErrOk) return kErrNotTranslatable;
    uint8_t* block = Block();
    if (block == nullptr) return kErrMemFull;
    B().file = file;
    uint8_t args[16];
    AbiPutU32(args, B().blockFar + kBlockFlag);
    AbiPutU32(args + 4, 1);   // the one file the table holds
    std::memset(block + kBlockSpec, 0, kSpecHeader + kFileSpecTextMax + 1);
    if (spec) {
        const uint16_t field[8] = {spec->driveOff, spec->driveLen, spec->dirOff, spec->dirLen,
                                   spec->nameOff,  spec->nameLen,  spec->extOff, spec->extLen};
        for (int i = 0; i < 8; ++i) AbiPutU16(block + kBlockSpec + 2 * i, field[i]);
        std::memcpy(block + kBlockSpec + kSpecHeader, spec->text, kFileSpecTextMax + 1);
    }
    AbiPutU32(args + 8, B().blockFar + kBlockSpec);
    AbiPutU32(args + 12, B().blockFar + kBlockArea);
    AbiPutU16(block + kBlockFlag, 0);
    uint32_t result = Call(kProbe, args, sizeof args);
    if (result != 0) return static_cast<ErrCode>(result);
    if (AbiGetU16(block + kBlockFlag) != 1) return kErrNotTranslatable;
    if (claimed) *claimed = 1;
    if (first) std::memcpy(first, block + kBlockArea, kXlatorFirstRecordBytes);
    return kErrOk;
}

ErrCode XlatorRead() {
    if (!B().bound) return kErrNotTranslatable;
    return static_cast<ErrCode>(Call(kReadCw3Data, nullptr, 0));
}

ErrCode XlatorReadFmt() {
    if (!B().bound) return kErrOk;
    uint8_t args[2] = {};
    return static_cast<ErrCode>(Call(kReadFmt, args, sizeof args));
}

ErrCode XlatorExit() {
    if (!B().bound) return kErrOk;
    ErrCode e = static_cast<ErrCode>(Call(kExit, nullptr, 0));
    B().file = nullptr;
    return e;
}

namespace {
bool g_writing = false;
int16_t g_writeFile = -1;
}  // namespace

bool XlatorWriting() { return g_writing; }
int16_t XlatorWriteFile() { return g_writeFile; }

ErrCode XlatorFileWrite(int16_t n, FileHandle* file, const FileSpec* spec, const char* ext) {
    if (file == nullptr || spec == nullptr || Bind() != kErrOk) return kErrNotTranslatable;
    uint8_t* block = Block();
    if (block == nullptr) return kErrMemFull;
    B().file = file;
    const uint16_t field[8] = {spec->driveOff, spec->driveLen, spec->dirOff, spec->dirLen,
                               spec->nameOff,  spec->nameLen,  spec->extOff, spec->extLen};
    std::memset(block + kBlockSpec, 0, kSpecHeader + kFileSpecTextMax + 1);
    for (int i = 0; i < 8; ++i) AbiPutU16(block + kBlockSpec + 2 * i, field[i]);
    std::memcpy(block + kBlockSpec + kSpecHeader, spec->text, kFileSpecTextMax + 1);
    // The extension after the path, without its dot.
    char* extText = reinterpret_cast<char*>(block + kBlockArea);
    std::memset(extText, 0, kBlockSpec - kBlockArea);
    if (ext) {
        if (*ext == '.') ++ext;
        std::strncpy(extText, ext, kBlockSpec - kBlockArea - 1);
    }
    uint8_t args[12];
    AbiPutU32(args, 1);   // the output file, as the one file the table holds
    AbiPutU32(args + 4, B().blockFar + kBlockSpec);
    AbiPutU32(args + 8, B().blockFar + kBlockArea);
    g_writing = true;
    g_writeFile = n;
    uint32_t result = Call(kFileWrite, args, sizeof args);
    g_writing = false;
    g_writeFile = -1;
    B().file = nullptr;
    return static_cast<ErrCode>(result);
}

ErrCode Cw3PlusBind() { return kErrCannotLoad; }

namespace {
WsLoad* g_load = nullptr;
}  // namespace

void XlatorLoadSet(WsLoad* load) { g_load = load; }
WsLoad* XlatorLoadGet() { return g_load; }

FileHandle* XlatorHostFile(uint32_t handle) { return handle == 1 ? B().file : nullptr; }

void XlatorBindingReset() {
    Binding& b = B();
    HGLOBAL block = b.block;
    AddinFar far = b.blockFar;
    b = Binding{};
    b.block = block;
    b.blockFar = far;
}
