// The library's exports: the four driver entries by which the host starts
// it and hands it the service vector, and the file entries the host's
// worksheet-file layer looks up by name while it opens a file. One run
// state is kept per translation; the fatal path frees it and raises the
// code to the host once, however deep the failure was found.
#include <cstring>
#include <strings.h>

#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "translator/write.h"
#include "translator/xlator.h"

namespace xl {

Run& R() {
    static Run r;
    return r;
}

namespace {

void CloseAll() {
    LogFinish();
    XlatorTextFileClose();
    StreamClose();
    R().kind = 0;
    XlatorPoolClose(&R().sheet);
    XlatorPoolClose(&R().workbook);
    XlatorPoolClose(&R().whole);
}

}  // namespace

Err XlatorFatal(Err code) {
    if (R().fatalGuard) return code;
    R().fatalGuard = true;
    CloseAll();
    HostRaise(code);
    return code;
}

}  // namespace xl

namespace {

using namespace xl;

constexpr uint32_t kNoFile = 0x0000FFFF;

AddinFar XdvData(AddinFar vector) {
    HostVectorBind(vector);
    uint8_t* d = DataBytes();
    if (d == nullptr) return 0;
    std::memset(d + kDataRecord, 0, kRecordSize);
    // Runs on the caller's stack: no stack of its own to describe.
    AbiPutU16(d + kAddinRecStackLimit, 0);
    std::strcpy(reinterpret_cast<char*>(d + kAddinRecName), "QZTXLATE");
    return DataFar() + kDataRecord;
}

uint32_t XdvInit(const uint8_t* a, uint16_t bytes) {
    if (bytes != 4) return 9735;
    HostVectorBind(AbiGetU32(a));
    return HostBound() ? 0 : 9735;
}

uint32_t XdvInvoke(const uint8_t*, uint16_t) { return 0; }
uint32_t XdvTerm(const uint8_t*, uint16_t) { return 0; }

// (out flag, word): whether a file starting with the word may be ours.
uint32_t MayBeWorkbook(const uint8_t* a, uint16_t bytes) {
    if (bytes < 6) return 0;
    auto* flag = static_cast<uint8_t*>(FarPtr(AbiGetU32(a)));
    uint16_t word = AbiGetU16(a + 4);
    if (flag) AbiPutU16(flag, (word & kMask) == 9 ? 1 : 0);
    return 0;
}

// The probe: (out flag, host file, file spec, 26-byte area).
uint32_t ProbeFile(const uint8_t* a, uint16_t bytes) {
    if (bytes < 16) return kErrDamaged;
    AddinFar flagFar = AbiGetU32(a);
    uint32_t file = AbiGetU32(a + 4);
    auto* flag = static_cast<uint8_t*>(FarPtr(flagFar));
    if (flag) AbiPutU16(flag, 0);
    if (file == kNoFile) return 0;
    if (StreamOpen(file) != kOk) {
        StreamClose();
        return 0;
    }
    RecordsReset();
    Record first;
    bool more = false;
    uint16_t version = R().version;
    uint16_t kind = 0;
    if (RecordNext(&first, &more) == kOk && more) BiffDetectVersion(first.number, first.length, first.body, &version, &kind);
    Err result = kOk;
    if (kind == 1 || kind == 2 || kind == 6) {
        if (flag) AbiPutU16(flag, 1);
        R().fatalGuard = false;
        StreamClose();
        R().version = version;
        R() = Run{};
        R().version = version;
        R().kind = kind;
        R().outFlag = flagFar;
        R().hostFile = file;
        R().spec = AbiGetU32(a + 8);
        R().area = AbiGetU32(a + 12);
        result = StreamOpen(file);
        if (!result) result = XlatorPoolOpen("WholeXlatorMem", &R().whole);
        uint8_t body[26];
        if (!result) result = ProbePass(body);
        if (!result) {
            auto* area = static_cast<uint8_t*>(FarPtr(R().area));
            if (area) std::memcpy(area, body, sizeof body);
        }
        XlatorPoolClose(&R().whole);
        if (result && flag) AbiPutU16(flag, 0);
        R().kind = kind;
    }
    StreamClose();
    return result;
}

// The read of the workbook the last probe accepted.
uint32_t ReadCw3Data(const uint8_t*, uint16_t) {
    uint16_t kind = R().kind;
    R().fatalGuard = false;
    Err e = kOk;
    if ((e = XlatorPoolOpen("WholeXlatorMem", &R().whole))) return e;
    if ((e = XlatorTextFileOpen())) return XlatorFatal(e);
    // The document's path: the spec's text after its eight words.
    char document[200] = {};
    if (const auto* spec = static_cast<const char*>(FarPtr(R().spec))) std::strncpy(document, spec + 16, sizeof document - 1);
    if ((e = LogOpen(document))) return XlatorFatal(e);
    if ((e = StreamOpen(R().hostFile))) return XlatorFatal(kErrDamaged);
    R().kind = kind;
    if ((e = XlatorReadWorkbook())) return XlatorFatal(e);
    StreamClose();
    if (LogFinish()) MessageShow(document, LogPath());
    XlatorTextFileClose();
    XlatorPoolClose(&R().whole);
    return 0;
}

// The settings the read kept for the program's call after it.
uint32_t ReadFmt(const uint8_t*, uint16_t) { return SettingsApplyKept(); }

uint32_t Exit(const uint8_t*, uint16_t) {
    LogFinish();
    XlatorTextFileClose();
    StreamClose();
    XlatorPoolClose(&R().sheet);
    XlatorPoolClose(&R().workbook);
    XlatorPoolClose(&R().whole);
    R().kind = 0;
    return 0;
}

// The write: (output host file, far target spec, far extension). The
// extension says the mode: the workbook extension writes every sheet as a
// bundle, any other one the single sheet, which a file of several sheets
// cannot be.
uint32_t FileWrite(const uint8_t* a, uint16_t bytes) {
    if (bytes < 12) return kErrDamaged;
    uint32_t file = AbiGetU32(a);
    AddinFar specFar = AbiGetU32(a + 4);
    char ext[16] = {};
    if (const auto* e = static_cast<const char*>(FarPtr(AbiGetU32(a + 8)))) std::strncpy(ext, e, sizeof ext - 1);
    R() = Run{};
    R().version = 4;   // the only version written
    R().fatalGuard = false;
    R().hostFile = file;
    R().spec = specFar;
    char document[200] = {};
    if (const auto* spec = static_cast<const char*>(FarPtr(specFar))) std::strncpy(document, spec + 16, sizeof document - 1);
    Err e = kOk;
    if ((e = XlatorPoolOpen("WholeXlatorMem", &R().whole))) return e;
    if ((e = XlatorTextFileOpen())) return XlatorFatal(e);
    if ((e = LogOpen(document, true))) return XlatorFatal(e);
    // Host text 3398 is the workbook extension; any other takes the single sheet.
    const auto* workbook = static_cast<const char*>(FarPtr(Host(943, {3398})));
    uint16_t mode = workbook && *workbook && strcasecmp(ext, workbook) == 0 ? kWriteWorkbookMode : kWriteSheetMode;
    BiffWriterReset(file, 4);
    if ((e = XlatorWriteWorkbook(mode))) return XlatorFatal(e);
    if (LogFinish()) MessageShow(document, LogPath());
    XlatorTextFileClose();
    XlatorPoolClose(&R().whole);
    return 0;
}

int Wep(int) { return 1; }

}  // namespace

KRN_EXPORTS_BEGIN
KRN_EXPORT(1, "_XDV_INIT", XdvInit)
KRN_EXPORT(2, "_XDV_INVOKE", XdvInvoke)
KRN_EXPORT(3, "_XDV_TERM", XdvTerm)
KRN_EXPORT(4, "_XDV_DATA", XdvData)
KRN_EXPORT(5, "WEP", Wep)
KRN_EXPORT(6, "_XL_ADN_ISEXCELFILE", ProbeFile)
KRN_EXPORT(7, "_XL_ADN_EXIT", Exit)
KRN_EXPORT(8, "_XL_ADN_MAYBEEXCEL", MayBeWorkbook)
KRN_EXPORT(9, "_XL_ADN_READCW3DATA", ReadCw3Data)
KRN_EXPORT(10, "_XL_ADN_READFMT", ReadFmt)
KRN_EXPORT(11, "_XL_ADN_FILEWRITE", FileWrite)
KRN_EXPORTS_END
