#include "print/fmtmodule.h"

#include <cstring>
#include <string>

#include "core/addin/host.h"
#include "core/app/config.h"
#include "display/device/device.h"
#include "display/host/hoststate.h"
#include "display/services/paneview.h"
#include "platform/kernel/memory.h"
#include "print/print.h"
#include "print/cgm.h"
#include "print/picfile.h"

#include "print/journal.h"
#include "print/fmthelpers.h"
#include "print/fmtfile.h"
#include "print/breaks.h"
#include "print/fmtundo.h"
#include "print/fontmap.h"
#include "print/formats.h"
#include "print/graphics.h"
#include "print/hostchannel.h"
#include "print/printclass.h"
#include "print/printers.h"
#include "print/printjob.h"
#include "print/rangefmt.h"

namespace {

// The module's descriptor is an add-in record: the host's link and id at
// their places, the module's name, and its error text where a driver's
// record keeps its undo entry and what follows.
constexpr int kDescErrorText = 128;
constexpr int kDescErrorBytes = 80;
constexpr const char* kModuleName = "fmtlayer";

struct ModuleState {
    HostServiceVector* host = nullptr;
    HGLOBAL block = 0;
    AddinFar descriptor = 0;
    uint16_t id = 0;
    int loaded = 0;
    uint16_t words[4] = {};   // state words the messages clear
    std::string path;
};
ModuleState g_module;

uint8_t* Descriptor() { return g_module.descriptor != 0 ? static_cast<uint8_t*>(FarPtr(g_module.descriptor)) : nullptr; }

void ErrorTextPut(const char* text) {
    uint8_t* d = Descriptor();
    if (d == nullptr) return;
    std::memset(d + kDescErrorText, 0, kDescErrorBytes);
    std::strncpy(reinterpret_cast<char*>(d + kDescErrorText), text, kDescErrorBytes - 1);
    HostServiceVector* host = g_module.host;
    if (host != nullptr && host->slots[kSlotSetErrorText] != nullptr)
        reinterpret_cast<HostSetErrorTextFn>(host->slots[kSlotSetErrorText])(g_module.descriptor + kDescErrorText);
}

void DescriptorFree() {
    if (g_module.block != 0) {
        GlobalUnlock(g_module.block);
        GlobalFree(g_module.block);
    }
    g_module.block = 0;
    g_module.descriptor = 0;
}

void* GraphicCreate(const char* name, int unique) { return FmtGraphicNew(name, unique); }

// The display's graphic playback hands the file name by far address and
// the target size plus one; what the players change of the device is put
// back, so the caller's transform and clip hold after the picture.
int16_t FilePlay(int (*player)(const char*, int, int), uint32_t value, uint16_t width, uint16_t height) {
    const auto* name = static_cast<const char*>(FarPtr(value));
    if (name == nullptr) return -3;
    GfxDeviceVector& d = GfxDevice();
    d.save();
    const int r = player(name, width, height);
    d.restore();
    return static_cast<int16_t>(r);
}

}  // namespace

FmtModuleServices PrintFmtServices() {
    FmtModuleServices s;
    // --- undo and memory ---
    s.allocUndo = FmtAllocUndoBlock;
    s.copyUndo = FmtCopyUndoBytes;
    s.undoSaveBytes = FmtUndoSaveBytesAt;
    s.undoRecord = FmtUndoRecordRaw;
    s.setPtrUndo = FmtSetPtrUndoField;
    s.strCopyIfDiffers = FmtStrCopyIfDiffersField;
    s.blockFree = FmtBlockGiveBack;
    s.undoRecordData = FmtUndoRecordViewData;
    s.fontUndoRecord = FmtFontUndoRecordFont;
    s.ptrTableFree = FmtPtrTableFreeAll;
    s.text = FmtTextById;
    s.textFileLoaded = FmtTextsLoaded;
    s.measureParse = FmtLengthParse;
    s.measureText = FmtLengthTextFixed;
    s.graphicCreate = GraphicCreate;
    s.graphicDelete = FmtGraphicRemove;
    s.formatsLoad = FmtFormatsLoadRun;
    s.rangeApply = FmtRangeApplyCode;
    s.rangePrompt = FmtRangePromptRun;
    s.hostRequest = FmtHostRequestRun;
    s.rangeFormatCommand = FmtRangeFormatRun;
    s.rangeCommandWith = FmtRangeCommandWithRun;
    s.rangeAllSheets = FmtRangeWidenToFile;
    s.formatRange = []() -> RangeRect* { return &FmtFormattingRange(); };
    s.pendingAnswers = []() -> int { return FmtPendingAnswerCount(); };
    s.pendingAnswersClear = []() { FmtPendingAnswerCount() = 0; };
    s.fileGroupMode = FmtSheetFileGrouped;
    s.printerList = PrinterNames;
    s.printerSelect = PrinterSelectByName;
    s.printerSettingGet = PrinterSettingText;
    s.fileReadByte = FmtFileReadByte;
    s.fileReadWord = FmtFileReadWord;
    s.fileRead = [](uint8_t* buffer, int n) { return FmtFileRead(buffer, n); };
    s.fileSkip = FmtFileSkip;
    // --- end undo and memory ---
    // --- device and journal ---
    s.journalWrite = JournalMemWrite;
    s.pageBegin = JournalPageBegin;
    s.pageNext = JournalPageNext;
    s.pageEnd = JournalPageEnd;
    // --- end device and journal ---
    // --- pfonts ---
    s.deviceFont = FmtDeviceFont;
    // --- end pfonts ---
    // --- layer link and drawn objects ---
    // --- end layer link and drawn objects ---
    // --- format properties ---
    // --- end format properties ---
    // --- classic menus and commands ---
    // --- end classic menus and commands ---
    // --- classic records and host services ---
    // --- end classic records and host services ---
    // --- pdlg ---
    s.printerSetup = [](const char* name, uint16_t) { return PrinterSetupDialog(name); };
    // --- end pdlg ---
    // --- pdev ---
    s.printPaintRequest = PrintPaintRequest;
    // --- end pdev ---
    // --- pictures ---
    s.picturePlay = [](uint32_t value, uint16_t c, uint16_t d) { return FilePlay(PicFilePlay, value, c, d); };
    s.cgmPlay = [](uint32_t value, uint16_t c, uint16_t d) { return FilePlay(CgmPlay, value, c, d); };
    // --- end pictures ---
    // --- pbreaks ---
    s.printBreakKind = PrintBreakKind;
    s.pageBreaksWalk = PrintPageBreaksWalk;
    s.repaginateAll = PrintRepaginateAll;
    // --- end pbreaks ---
    // --- pjob ---
    s.printJobRun = [](uint16_t destination, uint16_t options, uint16_t subject, uint16_t mask,
                       uint16_t chartMode) -> int16_t {
        return PrintJobRun(static_cast<int16_t>(destination), options, subject, mask, chartMode);
    };
    // --- end pjob ---
    return s;
}

// ---- start-up and end ----

int FmtModuleTextsOpen() {
    std::string dir = CfgProgramDir();
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '/';
    g_module.path = dir + "FMTLAYER.DLW";
    FormatModuleTexts();
    return FormatModuleHasTexts() ? 1 : 0;
}

int FmtModuleStart(HostServiceVector* host) {
    // A descriptor of an earlier run went with that run's memory.
    g_module = ModuleState{};
    g_module.host = host;
    g_module.loaded = 0;
    std::memset(g_module.words, 0, sizeof g_module.words);
    g_module.block = GlobalAlloc(GHND, kRecordSize);
    g_module.descriptor = g_module.block != 0 ? GlobalLockFar(g_module.block) : 0;
    uint8_t* d = Descriptor();
    if (d == nullptr) {
        DescriptorFree();
        return 1;
    }
    std::strncpy(reinterpret_cast<char*>(d + kAddinRecName), kModuleName, kAddinRecNameSize - 1);
    AbiPutU16(d + kAddinRecHostSize, kRecordSize);
    // The descriptor stays out of the host's chain of add-in records: the
    // add-in menus and lists walk that chain, and the module is no add-in
    // the user loaded or can remove.
    if (FmtModuleTextsOpen() == 0) {
        ErrorTextPut("Cannot load FMTLAYER.RI");
        return 1;
    }
    FmtDisplayStart(host, 80, 25);
    const char* failed = FmtStartupMessage();
    if (failed != nullptr && *failed != 0) {
        const std::string text = failed;
        FmtModuleEnd();
        g_module.host = host;
        // The descriptor has gone with the end: the reason goes to the host
        // in a block of its own.
        if (host != nullptr && host->slots[kSlotSetErrorText] != nullptr) {
            HGLOBAL h = GlobalAlloc(GHND, static_cast<uint32_t>(text.size() + 1));
            AddinFar far = h != 0 ? GlobalLockFar(h) : 0;
            if (auto* p = static_cast<char*>(FarPtr(far))) {
                std::memcpy(p, text.c_str(), text.size() + 1);
                reinterpret_cast<HostSetErrorTextFn>(host->slots[kSlotSetErrorText])(far);
            }
            if (h != 0) {
                GlobalUnlock(h);
                GlobalFree(h);
            }
        }
        return 1;
    }
    g_module.loaded = 1;
    return 0;
}

int FmtModuleMessage(int message) {
    if (message == 4 || message == 5) return 0;
    if (message >= 0 && message <= 3) g_module.words[message] = 0;
    IdleDisplayUpdate();
    return 0;
}

void FmtModuleEnd() {
    FormatModuleTextsClose();
    DescriptorFree();
    g_module.loaded = 0;
    g_module.id = 0;
}

bool FmtModuleLoaded() { return g_module.loaded != 0; }

const char* FmtModuleErrorText() {
    const uint8_t* d = Descriptor();
    return d != nullptr ? reinterpret_cast<const char*>(d + kDescErrorText) : "";
}

uint16_t FmtModuleId() { return g_module.id; }
AddinFar FmtModuleDescriptor() { return g_module.descriptor; }
const char* FmtModulePath() { return g_module.path.c_str(); }
