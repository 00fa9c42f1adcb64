#include "print/fmtmodule.h"

#include <string>

#include "platform/win.h"

#include "print/journal.h"
#include "print/fmthelpers.h"
#include "print/fmtfile.h"
#include "print/fmtundo.h"
#include "print/fontmap.h"
#include "print/formats.h"
#include "print/graphics.h"
#include "print/hostchannel.h"
#include "print/printers.h"
#include "print/rangefmt.h"

namespace {

void* GraphicCreate(const char* name, int unique) { return FmtGraphicNew(name, unique); }

// --- pdlg ---
// The driver's own set-up for a printer of [devices] ("driver,port"): the
// driver loads by its plain name from the program directory and shows its
// dialog over the stored settings, which it updates. A driver that cannot
// load or has no set-up entry leaves everything as it was.
int PrinterDriverSetupRun(const char* name, uint16_t owner) {
    if (name == nullptr || *name == 0) return 0;
    char entry[256] = {};
    GetProfileString("devices", name, "", entry, sizeof entry);
    std::string driver(entry);
    size_t comma = driver.find(',');
    if (comma == std::string::npos || comma == 0) return 0;
    std::string port = driver.substr(comma + 1);
    driver.resize(comma);
    if (driver.find_first_of("/\\:.") != std::string::npos || port.empty()) return 0;
    port = port.substr(0, port.find(','));
    HINSTANCE lib = LoadLibrary((driver + ".DRV").c_str());
    if (lib < 32) return 0;
    using ExtDeviceModeFn = int (*)(HWND, HINSTANCE, DEVMODE*, LPSTR, LPSTR, DEVMODE*, LPSTR, WORD);
    auto setup = reinterpret_cast<ExtDeviceModeFn>(GetProcAddress(lib, "EXTDEVICEMODE"));
    int answer = 0;
    if (setup != nullptr) {
        std::string device(name);
        answer = setup(static_cast<HWND>(owner), lib, nullptr, device.data(), port.data(), nullptr, nullptr,
                       DM_PROMPT | DM_UPDATE) == IDOK ? 1 : 0;
    }
    FreeLibrary(lib);
    return answer;
}
// --- end pdlg ---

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
    s.measureText = FmtLengthText;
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
    s.printerSetup = PrinterDriverSetupRun;
    // --- end pdlg ---
    return s;
}
