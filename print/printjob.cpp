// The print job. Set-up fixes the print range, makes the device context,
// checks the margins and sizes the page; then one walk serves every
// destination: per copy, bands across, and for each band every print range
// and every sheet of it, rows down in blocks that end at the row page
// breaks, each block handed to the page renderer. Pages open lazily
// (PageBegin) and close at a break or after the band (PageEnd), so the
// pages of two ranges follow each other: band 0 of every range, then band 1.
// Every way out goes through Finish, which puts the display, the page
// set-up and the list of ranges back before the pending error is shown.
#include "print/printjob.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "base/cellref.h"
#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "display/classic/menus.h"
#include "display/device/device.h"
#include "display/host/prompts.h"
#include "display/layer/layerlink.h"
#include "display/paint/celltext.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"
#include "display/views.h"
#include "model/attrs/fonttable.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/numbers/numfmt.h"
#include "model/recalc/recalc.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/printer.h"
#include "platform/kernel/system.h"
#include "print/breaks.h"
#include "print/fmthelpers.h"
#include "print/journal.h"
#include "display/device/journaltable.h"
#include "print/preview.h"
#include "print/printclass.h"
#include "print/printers.h"
#include "print/render.h"
#include "print/scale.h"

namespace {

// Formatting messages, shown with the module's own texts.
constexpr int kMsgNoMemory = 4356;
constexpr int kMsgPreviewMode = 4358;
constexpr int kMsgNoPrintRange = 4361;
constexpr int kMsgFileBusy = 4405;
constexpr int kMsgNoChart = 4424;
// System messages.
constexpr int kMsgNoPrinter = 9615;
constexpr int kMsgMargins = 9620;
constexpr int kMsgStartDoc = 9622;
// Texts.
constexpr int kTextFilePrompt = 3601;
constexpr int kTextReplace = 3404;
constexpr int kTextReplaceHelp = 3405;
constexpr int kTextOverwrite = 3406;
constexpr int kTextOverwriteHelp = 3407;
constexpr ResTextId kTextNoFileName = 3387;
constexpr int kHelpPrinting = 7962;
constexpr int kMarginSlack = 100;   // thousandths of an inch the margins may pass the paper
constexpr int kFilePromptLength = 80;

// The printer and the print file share the whole path that needs a device context: the cancel
// poll, the copies loop, the document start and end. The preview and the picture answer false and
// skip all of it.
bool IsPrinting(int destination) { return destination == kPrintToPrinter || destination == kPrintToFile; }

void FmtMessage(int code) {
    const char* text = FmtTextById(code);
    ErrReportText(code, text, static_cast<uint16_t>(std::strlen(text)));
}

// The code's size picks the route: from 9000 up it is a system message shown in the error box,
// below that one of the module's own texts. So 9620 (margins) goes through ErrReport and 4361 (no
// print range) through FmtMessage. 0 means nothing is pending.
void ReportPending(int code) {
    if (code == 0) return;
    if (code >= 9000) {
        ErrReport(code);
        ErrShowBox();
    } else {
        FmtMessage(code);
    }
}

// ---- the printer's routines ----


int PrinterAbortDoc(HDC dc) { return AbortDoc(dc); }

// The entries are positional, so their order must match the fields of PrintJobDevice. Two routines
// of the same signature that change places would still compile.
constexpr PrintJobDevice kPrinterDevice = {
    PrinterCreateDC,      PrinterInfoContext, PrinterDCDelete, PageMetricsFromDevice, PrinterCopiesByDriver,
    PrintAbortDialogOpen, PrintCancelled,     PrinterStartDoc, PrinterNewFrame,       PrinterEndDoc,
    PrinterAbortDoc,      PrinterJobClose,    PrintPageFrameSetup, PrinterFillRect,       PrinterLineRule,
};

// The job reaches the device through this table alone, so PrintJobDeviceSet can put another set of
// routines under the whole job. kPrinterDevice stays constant beside it, which lets
// PrintJobDevicePrinter hand out the printer's table for putting it back.
PrintJobDevice g_device = kPrinterDevice;

// ---- small readers of the set-up ----

uint16_t Word(uint32_t offset) { return FmtPageWord(PrintJob().page, offset); }
uint8_t Byte(uint32_t offset) { return PrintJob().page.bytes[offset]; }
RangeRect Rect(uint32_t offset) { return FmtPageRangeGet(PrintJob().page, offset); }
// A row of 0xFFFF at either end marks a range that is not set. The test looks at rows even for
// title columns, so a column range must carry valid rows to count as set.
bool TitleSet(const RangeRect& r) { return r.startRow != 0xFFFF && r.endRow != 0xFFFF; }
bool FramePrinted() { return (Byte(FmtPage::kFlags) & FmtPage::kFlagFrame) != 0; }

FmtLayerRecord* Layer() { return FmtLayerCurrent(); }

// Selects a sheet for the format layer; false when no file holds it.
bool SheetSelect(int sheet) {
    // The number is checked before the format layer sees it, so a refused sheet leaves the current
    // selection as it was. Callers in the walk treat false as a failure of the job and stop.
    if (sheet < 0 || sheet > 255 || FileOfSheet(sheet) < 0) return false;
    FmtSheetSelect(sheet);
    return true;
}

RangeRect CurrentRange() { return Rect(FmtPage::kPrintRange); }

// The range goes into the job's page and into the working layout alike. Code in this module reads
// the first through CurrentRange, so writing just one of them would leave the two naming different
// ranges.
void CurrentRangeLoad(const RangeRecord& r) {
    RangeRect rect = RangeRectFromRecord(r);
    FmtPageRangePut(&PrintJob().page, FmtPage::kPrintRange, rect);
    FmtPageRangePut(FmtPageLayoutWorking(), FmtPage::kPrintRange, rect);
}

// The working copies in step with the layer's stored set-up.
void PageCopy() {
    // The layer's stored page carries a print range of its own, so the range the job is working on
    // is kept aside and put back after the copy. Without a layer both working copies stay as they
    // are.
    PrintJobState& j = PrintJob();
    FmtLayerRecord* layer = Layer();
    if (layer == nullptr) return;
    RangeRect current = CurrentRange();
    j.page = layer->page;
    FmtPageRangePut(&j.page, FmtPage::kPrintRange, current);
    *FmtPageLayoutWorking() = j.page;
}

// 12 stands in when font 0 has no usable size, so callers that multiply by the size or add to it
// get a positive number.
int DefaultFontSize() {
    int size = FmtFontSize(0);
    return size > 0 ? size : 12;
}

void LineMetricsLoad(int sheet) {
    PrintJobState& j = PrintJob();
    // The sheet's default row: RowHeight answers it beyond the last row.
    int h = sheet >= 0 ? RowHeight(sheet, 8192) : 0;
    // A missing sheet or a height of 0 falls back to the font: at size 12 the line becomes 12 + 3
    // = 15. Header and footer spacing and the vertical centring are built on this value, so it
    // must stay positive.
    if (h <= 0) h = DefaultFontSize() + 3;
    j.lineHeight = static_cast<int16_t>(h);
    j.frameRowHeight = static_cast<int16_t>(h);
}

// Drawn objects are placed anew from their cells: printing measures them
// in its own units, the screen again after it.
void ObjectsReplace() {
    const PrintObjectHooks& hooks = PrintObjectHooksGet();
    if (hooks.replace != nullptr) hooks.replace();
}

// ---- the job's run ----

struct Run {
    Run(int d, int o, int s, int n, int c) : destination(d), optionBits(o), subject(s), neutralMask(n), chartMode(c) {}
    int destination;
    int optionBits;
    int subject;
    int neutralMask;
    int chartMode;

    // -1 means that no sheet was current when the job began; Finish then leaves the selection
    // alone.
    int startSheet = -1;
    bool wasRunning = false;
    int pending = 0;            // the message Finish reports
    bool slot1Taken = false;
    // The range taken out of slot 1 while a single range prints. The walks stop at the first null
    // slot, so emptying slot 1 hides the slots after it too. The pointer may itself be null, which
    // is why slot1Taken tells whether to put it back.
    RangeRecord* slot1 = nullptr;
    RangeRecord* usedTakenOut = nullptr;   // slot 0 while the used areas stand in
    bool slot0Own = false;                 // slot 0 points at the job's own record
    RangeRecord* slot0Saved = nullptr;
    // Slot 0 of the layer may point at this member, which was not allocated with new. Finish must
    // put slot0Saved back before the Run goes away, and the record must not reach RangesFreeFrom.
    // It does not: the used areas stand in just for subject 1 outside a picture, where slot 0 is
    // not replaced by this record.
    RangeRecord ownRange;
    bool displaySaved = false;
    bool docStarted = false;
    bool fileRecording = false;   // a picture recorded to a file
    GfxDeviceVector savedVector{};
    bool vectorSaved = false;
    // Filled as soon as Go has found the layer, before the neutral set-up. Finish writes them back
    // whenever there is a layer, so no exit that has a layer may come ahead of that copy.
    uint16_t savedPageNumbers[kFmtPageNumberWords] = {};

    int16_t Finish(int16_t status);
    int16_t Go();
    int Pass();
    int Pages();
    void Rows(int sheet, const RangeRect& range, int first, int next, bool* stop);
};

// Deletes records up to the first null slot, as the list ends there. Every record reached must be
// owned by the layer and made with new.
void RangesFreeFrom(FmtLayerRecord* layer, int from) {
    for (int i = from; i < kFmtPrintRangeSlots && layer->printRanges[i] != nullptr; ++i) {
        delete layer->printRanges[i];
        layer->printRanges[i] = nullptr;
    }
}

// Undoes what Go did, guided by the flags and pointers Go sets right after each change, so it can
// be called from any step. The status is passed through untouched, which lets callers write return
// Finish(...).
int16_t Run::Finish(int16_t status) {
    PrintJobState& j = PrintJob();
    FmtLayerRecord* layer = Layer();
    if (j.preview != nullptr) {
        PreviewStateFree(j.preview);
        j.preview = nullptr;
    }
    if (layer != nullptr) {
        if (usedTakenOut != nullptr) {
            RangesFreeFrom(layer, 0);
            layer->printRanges[0] = usedTakenOut;
            usedTakenOut = nullptr;
        }
        if (slot0Own) {
            layer->printRanges[0] = slot0Saved;
            slot0Own = false;
        }
        if (slot1Taken) {
            layer->printRanges[1] = slot1;
            slot1Taken = false;
        }
    }
    // This has to come before the working layout is copied from the layer further down; otherwise
    // the working copy would keep the neutral page. It also repaginates, so it runs after slot 0
    // and slot 1 have their own ranges again.
    if (j.neutral) PrintNeutralRestore();
    if (fileRecording) {
        JournalFileClose();
        fileRecording = false;
    }
    if (destination != kPrintToPicture && j.running && !wasRunning) ObjectsReplace();
    // Both entries are cleared although the second exists just with title columns: deleting null
    // does nothing, and nulling the pointers keeps the next job from finding freed tables.
    for (PrintLineState*& t : j.lineState) {
        delete t;
        t = nullptr;
    }
    delete[] j.headerBuffer;
    j.headerBuffer = nullptr;
    // The device vector goes back before the device state is popped, so the printer's or preview's
    // page routines are gone by the time the display is in use again.
    if (vectorSaved) {
        GfxDevice() = savedVector;
        vectorSaved = false;
    }
    if (displaySaved) {
        DeviceStatePop();
        displaySaved = false;
    }
    // Go sets the context to 0 once jobClose has had it, so this deletes a context left by an exit
    // before the document started and does not release one twice.
    if (j.dc != 0) {
        g_device.dcDelete(j.dc);
        j.dc = 0;
    }
    // The information context is the printer module's to keep.
    j.ic = 0;
    j.previewCommand = 0;
    if (layer != nullptr) {
        *FmtPageLayoutWorking() = layer->page;
        // The page numbers go back after the neutral restore, whose repagination runs on the
        // layer, so the values saved at the start of the job have the last word. The working copy
        // gets the same words.
        std::memcpy(layer->pageNumbers, savedPageNumbers, sizeof savedPageNumbers);
        std::memcpy(FmtPageNumbersWorking(), savedPageNumbers, sizeof savedPageNumbers);
    }
    if (startSheet >= 0) SheetSelect(startSheet);
    j.running = wasRunning;
    // The message comes last because it needs the screen: by now the device vector, the display
    // state and the selected sheet are the user's again.
    ReportPending(pending);
    return status;
}

// Available size and pages to output from the working set-up.
int SizeAndPages() {
    PrintJobState& j = PrintJob();
    int w = 0, h = 0;
    ErrCode e = PrintAvailableSize(j.page, &w, &h);
    if (e != kErrOk) return e;
    j.availWidth = static_cast<int16_t>(w);
    j.availHeight = static_cast<int16_t>(h);
    FmtLayerRecord* layer = Layer();
    int32_t across = layer != nullptr ? layer->pagesAcross : 0;
    int32_t down = layer != nullptr ? layer->pagesDown : 0;
    // A picture is one page, whatever the print ranges' pagination says.
    if (j.destination == kPrintToPicture) across = down = 1;
    // Of the page numbers, [0] is the first page to print, [1] the last, [2] the number the first
    // page bears and [3] the copies. A first page below the starting number does not exist, so the
    // larger of the two is where output begins: [0] = 1 with [2] = 5 starts at page 5.
    j.firstOutput = std::max<int32_t>(j.pageNumbers[0], j.pageNumbers[2]);
    j.pagesToOutput = PrintPagesToOutput(across, down, j.pageNumbers[2], j.firstOutput, j.pageNumbers[1]);
    return 0;
}

// 1 when the file exists but cannot be opened for reading and writing.
int FileBusy(const char* path) {
    std::string host;
    // A path that cannot be translated counts as not busy, and so does a file that does not exist;
    // making the context is then what shows whether the name works.
    if (!KrnPathToHost(path, nullptr, &host)) return 0;
    if (access(host.c_str(), F_OK) != 0) return 0;
    // Opened without O_CREAT or O_TRUNC, so the test neither makes a file nor harms the contents
    // of the one that is there.
    int fd = open(host.c_str(), O_RDWR);
    if (fd < 0) return 1;
    close(fd);
    return 0;
}

bool FileThere(const char* path) {
    std::string host;
    return KrnPathToHost(path, nullptr, &host) && access(host.c_str(), F_OK) == 0;
}

// The classic overwrite menu of a print file: -3 replace refused (the
// first item), 0 write over it, -1 or -2 left without a choice; 0 when no
// such file exists.
int FileOverwriteMenu(const char* path) {
    if (!FileThere(path)) return 0;
    // Each item carries its answer as a number, -3 or 0, stored unsigned; ClassicMenuRun hands it
    // back as an int. The all-zero item closes the table.
    ClassicMenuItem menu[] = {
        {nullptr, kTextReplace, nullptr, kTextReplaceHelp, nullptr, static_cast<uintptr_t>(-3), nullptr},
        {nullptr, kTextOverwrite, nullptr, kTextOverwriteHelp, nullptr, 0, nullptr},
        {nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
    };
    return ClassicMenuRun(menu);
}

// The print-file name: asked, completed, and when the file exists the
// overwrite menu decides. 0 go on, -2 the job ends quietly.
int FileNameAsk(char* out, size_t size) {
    // Leaving the overwrite menu without a choice (-1 or -2) asks for the name again. An empty or
    // abandoned prompt and a refused replacement both end with -2, and the caller then cancels
    // without a message.
    for (;;) {
        char answer[kFilePromptLength + 1] = {};
        if (FmtPromptText(0, kFilePromptLength, FmtTextById(kTextFilePrompt), answer) == nullptr || answer[0] == 0) {
            return -2;
        }
        FileSpec spec;
        // A name that does not parse or cannot be completed is used just as it was typed. Whether
        // it can be written to shows later, when the context is made.
        if (FileSpecParse(&spec, answer, FileDefaultDir(), nullptr) != kErrOk || FileSpecText(out, &spec, 0) == 0) {
            std::snprintf(out, size, "%s", answer);
        }
        int answerMenu = FileOverwriteMenu(out);
        if (answerMenu == -3) return -2;
        if (answerMenu == 0) return 0;
    }
}

}  // namespace

// ---- the program-wide state ----

PrintJobState& PrintJob() {
    // One state serves the program, which is why PrintJobRun refuses a second job while one runs.
    // It lives on between jobs, so Go sets the fields it depends on anew.
    static PrintJobState state;
    return state;
}
bool PrintJobRunning() { return PrintJob().running; }

const PrintJobDevice& PrintJobDeviceGet() { return g_device; }
void PrintJobDeviceSet(const PrintJobDevice& device) { g_device = device; }
const PrintJobDevice& PrintJobDevicePrinter() { return kPrinterDevice; }

// The zoom counts in 64ths. Go sets it to 5120 * font size / 120, so size 12 gives 512, a factor
// of 8: a width of 10 characters becomes 80 units, which is one inch in the job's units across.
int ScaleByZoom(int value) { return ScaleMulDiv(value, PrintJob().zoom, 64); }

// Decides whether a page is drawn or merely counted. With firstOutput 3 and lastRender 5, pages 1
// and 2 go through the walk without output, so that numbers and breaks come out right, and pages 3
// to 5 are drawn.
bool PageInRange() {
    const PrintJobState& j = PrintJob();
    // The preview draws from the first page it shows; those before it are
    // only laid out.
    int32_t first = j.firstOutput;
    if (j.destination == kPrintToPreview && j.preview != nullptr) first = std::max(first, PreviewPageShown());
    return first <= j.currentPage && j.currentPage <= j.lastRender;
}

void PrintUnitsSet() {
    PrintJobState& j = PrintJob();
    GfxDeviceVector& d = GfxDevice();
    // The preview has mapped the page's printable area onto its window
    // (or onto the page's place in its grid): the job's units are that.
    if (j.destination == kPrintToPreview && j.preview != nullptr) return;
    // The mapping is built from the identity each time, because this runs at both the start and
    // the end of a page and translations add up. A picture keeps the identity: its units are
    // recorded as they are.
    d.identity(0);
    if (j.destination == kPrintToPicture) return;
    int scale = Word(FmtPage::kScale);
    if (scale <= 0) scale = 100;
    d.translate(j.originX, j.originY);
    // 1/80 inch across and 1/72 inch down, made larger or smaller by the scale.
    // A device the job has not measured yet answers its own resolution.
    int rx = j.resX, ry = j.resY;
    if ((rx <= 0 || ry <= 0) && j.dc != 0) {
        rx = GetDeviceCaps(j.dc, LOGPIXELSX);
        ry = GetDeviceCaps(j.dc, LOGPIXELSY);
    }
    if (rx <= 0) rx = 96;
    if (ry <= 0) ry = 96;
    // The scale changes how many pixels the fixed units cover. At 300 dots per inch and scale 50,
    // 80 units across take 150 pixels, half an inch. PrintAvailableSize divides by the same scale,
    // so a page set to 50 holds twice as many units each way.
    int sx = ScaleMulDiv(rx, scale, 100), sy = ScaleMulDiv(ry, scale, 100);
    d.scale(DevPt(sx, sy), 80, 72);
}

// Turns paper less margins, in thousandths of an inch, into the job's units, and fails with the
// margins message when nothing is left either way. Both results may be null for a caller that just
// wants the check, and they are written on success alone.
ErrCode PrintAvailableSize(const FmtPageLayout& page, int* width, int* height) {
    // Signed: margins may pass the paper by a little, and a wrap would
    // make a huge page of nothing.
    const int32_t across = int32_t{FmtPageWord(page, FmtPage::kPageWidth)} - FmtPageWord(page, FmtPage::kMarginLeft) -
                           FmtPageWord(page, FmtPage::kMarginRight);
    const int32_t down = int32_t{FmtPageWord(page, FmtPage::kPageHeight)} - FmtPageWord(page, FmtPage::kMarginTop) -
                         FmtPageWord(page, FmtPage::kMarginBottom);
    if (across < -kMarginSlack || down < -kMarginSlack || across <= 0 || down <= 0) return kMsgMargins;
    int scale = FmtPageWord(page, FmtPage::kScale);
    if (scale <= 0) scale = 100;
    // For paper 8500 wide with margins of 500 each, 7500 * 8 / 100 = 600 units, which is 7.5
    // inches at 80 units. Down, 10000 * 72 / 1000 = 720 units, 10 inches at 72. The cap of 32767
    // keeps the first factor within 16 bits.
    const int w = ScaleMulDiv(std::min<int32_t>(across, 32767), 8, scale);
    const int h = ScaleMulDiv(std::min<int32_t>(down, 32767), 72, scale * 10);
    if (w <= 0 || h <= 0) return kMsgMargins;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return kErrOk;
}

// Takes the smaller of two counts: the pages left after those before the first output, and the
// pages the user's limit allows. With 2 across, 3 down, numbering from 1, output from 3 and last
// page 5, that is min(6 - 2, 5 - 3 + 1) = 3. The sums are 64 bits wide so that large numbers
// cannot overflow, and a negative result becomes 0.
int32_t PrintPagesToOutput(int32_t across, int32_t down, int32_t firstNumber, int32_t firstOutput,
                           int32_t lastToPrint) {
    int64_t total = int64_t{across} * down - std::max<int64_t>(0, int64_t{firstOutput} - firstNumber);
    total = std::min<int64_t>(total, int64_t{lastToPrint} - firstOutput + 1);
    return static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX));
}

// With bit 0x10 set and 0x20 clear the job is cut down to the page that bears the starting number:
// first and last both become [2]. Go calls it several times during set-up; repeating it changes
// nothing, as [2] itself is not written.
void PrintSinglePageNumbers(int optionBits) {
    PrintJobState& j = PrintJob();
    if ((optionBits & 0x10) != 0 && (optionBits & 0x20) == 0) {
        j.pageNumbers[0] = j.pageNumbers[2];
        j.pageNumbers[1] = j.pageNumbers[2];
    }
}

// ---- bands ----

int ColumnBandFind(int n, int* first, int* last, int* width) {
    // Walks the range's columns and counts the breaks up to band n. *last is one past the band,
    // and the result tells whether another band follows. For columns 0 to 9 with breaks before 4
    // and 8, band 0 is 0 to 4, band 1 is 4 to 8 (both answer 1), band 2 is 8 to 10 (answer 0).
    const RangeRect r = CurrentRange();
    const int sheet = FmtCurrentSheet();
    const int c0 = r.startColumn, c1 = r.endColumn;
    int bandStart = c0, band = 0, end = c1 + 1;
    bool follows = false;
    // A picture is one page: the print ranges' breaks do not cut it.
    const bool picture = PrintJob().running && PrintJob().destination == kPrintToPicture;
    // Starts at the second column: the first column opens band 0 anyway, and a break before it
    // would make an empty band.
    for (int c = c0 + 1; c <= c1 && !picture; ++c) {
        if (!PrintColumnBreakBefore(sheet, c, r.startRow)) continue;
        if (band == n) {
            end = c;
            follows = true;
            break;
        }
        ++band;
        bandStart = c;
    }
    // A range with too few bands answers an empty one, with first and last both one past the
    // range. Pages recognises it because first then lies beyond endColumn, and skips the sheet.
    if (band < n) {
        bandStart = end = c1 + 1;
        follows = false;
    }
    if (first != nullptr) *first = bandStart;
    if (last != nullptr) *last = end;
    if (width != nullptr) {
        int w = end > bandStart ? ColWidthSum(sheet, bandStart, end - bandStart) : 0;
        const RangeRect t = Rect(FmtPage::kBorderColumns);
        // Title columns print beside every band, so their width is part of the band's width, which
        // the centring across needs.
        if (TitleSet(t) && t.endColumn >= t.startColumn) {
            w += ColWidthSum(sheet, t.startColumn, t.endColumn - t.startColumn + 1);
        }
        *width = w;
    }
    return follows ? 1 : 0;
}

// Finds the widest n-th band among all print ranges and their sheets, so that one offset can
// centre every page of the band. It loads each range as the current one to use ColumnBandFind, and
// puts the range and the sheet back even when a sheet cannot be selected and the result is -1.
int ColumnBandWidthMax(int n, int* width) {
    FmtLayerRecord* layer = Layer();
    int widest = 0;
    const int current = FmtCurrentSheet();
    const RangeRect saved = CurrentRange();
    int result = 0;
    for (int i = 0; layer != nullptr && i < kFmtPrintRangeSlots && layer->printRanges[i] != nullptr; ++i) {
        CurrentRangeLoad(*layer->printRanges[i]);
        const RangeRect r = CurrentRange();
        for (int s = r.startSheet; s <= r.endSheet; ++s) {
            if (SheetLockedInView(s)) continue;
            if (!SheetSelect(s)) {
                result = -1;
                break;
            }
            int w = 0;
            ColumnBandFind(n, nullptr, nullptr, &w);
            widest = std::max(widest, w);
        }
        if (result != 0) break;
    }
    // The range goes back into both working copies, as CurrentRangeLoad wrote both.
    FmtPageRangePut(&PrintJob().page, FmtPage::kPrintRange, saved);
    FmtPageRangePut(FmtPageLayoutWorking(), FmtPage::kPrintRange, saved);
    if (current >= 0) SheetSelect(current);
    if (FramePrinted()) widest += 5;
    if (width != nullptr) *width = widest;
    return result;
}

// ---- pages ----

namespace {

// The walk and the height count must agree on where a page ends, so both ask here. A picture has a
// single page, and no break cuts it.
bool RowBreak(int sheet, int row, int column) {
    if (PrintJob().destination == kPrintToPicture) return false;
    return PrintRowBreakBefore(sheet, row, column);
}

// The height the page's rows take from (range, sheet, row) on, up to the
// next row page break.
int PageRowsHeight(int sheet, int row) {
    // Follows the order of the walk through sheets and ranges, since a page runs on into the next
    // sheet or range until a row break comes. With a page starting at row 10 and a break before
    // row 15 it adds rows 10 to 14.
    PrintJobState& j = PrintJob();
    FmtLayerRecord* layer = Layer();
    int total = 0;
    if (layer == nullptr) return 0;
    bool first = true;
    for (int i = j.rangeIndex; i < kFmtPrintRangeSlots && layer->printRanges[i] != nullptr; ++i) {
        const RangeRect r = RangeRectFromRecord(*layer->printRanges[i]);
        for (int s = (i == j.rangeIndex ? sheet : r.startSheet); s <= r.endSheet; ++s) {
            if (SheetLockedInView(s)) continue;
            for (int rw = (first ? row : r.startRow); rw <= r.endRow; ++rw) {
                // The page's own first row is exempt: the break before it is what opened this
                // page, and testing it would give a height of 0.
                if (!first && RowBreak(s, rw, r.startColumn)) return total;
                first = false;
                total += RowHeight(s, rw);
            }
        }
    }
    return total;
}

}  // namespace

// Opens a page if none is open and answers the vertical position where its rows start. pageState
// is that position, with -1 for no open page, so calls while a page is open hand the state back
// unchanged and the walk can call this before each block.
int PageBegin(int pageState, int sheet, int row, int hOffset) {
    PrintJobState& j = PrintJob();
    if (pageState != -1) return pageState;
    // Each new page binds the printer's paint context afresh: it prints in
    // the printer's tints, not the screen's.
    if (IsPrinting(j.destination) && Paint().dc == j.dc) Paint().colours = PrintColourRefs();
    const bool centreDown = (Byte(FmtPage::kPrintWhatByte) & FmtPage::kPrintCentreDown) != 0;
    const bool centreAcross = (Byte(FmtPage::kPrintWhatByte) & FmtPage::kPrintCentreAcross) != 0;
    FmtLayerRecord* layer = Layer();
    int height = 0;
    // The height must count everything that will stand on the page: title rows, the frame's row,
    // the rows up to the next break, and three lines each for a header and a footer that are set.
    if (centreDown) {
        const RangeRect t = Rect(FmtPage::kBorderRows);
        if (TitleSet(t)) height += static_cast<int>(RowSpanHeight(sheet, t.startRow, t.endRow + 1));
        if (FramePrinted()) height += j.frameRowHeight;
        height += PageRowsHeight(sheet, row);
        if (layer != nullptr && layer->header[0] != 0) height += 3 * j.lineHeight;
        if (layer != nullptr && layer->footer[0] != 0) height += 3 * j.lineHeight;
    }
    // Counted even when the page is not drawn, because the test that follows and the numbers
    // printed in headers both go by this counter.
    ++j.currentPage;
    int y = 0;
    if (PageInRange()) {
        PrintUnitsSet();
        j.headerSheet = sheet;
        y = HeaderFooterDraw(layer != nullptr ? layer->header : "", 0);
        // The shift is noted in hTranslated so that PageEnd takes it back exactly once, and not on
        // a page that was merely counted.
        if (centreAcross && hOffset != 0) {
            GfxDevice().translate(hOffset, 0);
            j.hTranslated = true;
        }
    }
    // Half of the space left over goes above the rows: with 720 available and 400 used, they start
    // 160 further down. This is added to the position below the header, whose height is already
    // part of the sum.
    if (centreDown) y += (j.availHeight - height) / 2;
    return y;
}

// The preview keeps the first page it shows itself; the job only stops
// its page loop on the commands that leave the screen as it is.
static void PreviewCommandTake(int r) {
    // Passes the user's command in the preview on to the walk. -5 is kept as -2 and 21 as -3;
    // other values are kept as they came.
    PrintJobState& j = PrintJob();
    j.previewCommand = static_cast<int16_t>(r);
    if (r == -5) j.previewCommand = -2;
    if (r == 21) j.previewCommand = -3;
    switch (r) {
        // Setting the counter past the last page makes PageInRange false and lets Rows stop at its
        // next page, so the walk ends through its normal exit. -4 is not listed because Rows tests
        // previewCommand for it directly.
        case -5: case -3: case -2: case -1: case 7: case 12: case 21: j.currentPage = j.lastRender + 1; break;
        default: break;
    }
    // Tells Pass that the user has already answered, so that it does not wait for a command a
    // second time after the last page.
    if (r < 0 || r == 7 || r == 12 || r == 21) j.previewStopped = true;
}

// Closes the page with its footer and sends it out. -1 is the good result, and also the new page
// state; 1 means that the device failed. A call with no page open, or for a page outside the
// output range, does nothing and answers -1.
int PageEnd(int pageState, int hOffset) {
    PrintJobState& j = PrintJob();
    if (pageState == -1 || !PageInRange()) return -1;
    // The shift has to be taken back by hand: PrintUnitsSet rebuilds the mapping for the printer
    // but leaves the preview's alone, where the footer would otherwise be moved along with the
    // cells.
    if (j.hTranslated) {
        GfxDevice().translate(-hOffset, 0);
        j.hTranslated = false;
    }
    PrintUnitsSet();
    FmtLayerRecord* layer = Layer();
    // One line above the bottom, as the text is drawn on a baseline one row below this position.
    // With 720 available and lines of 15, y is 704 and the baseline 719, the last unit of the
    // page.
    HeaderFooterDraw(layer != nullptr ? layer->footer : "", j.availHeight - j.lineHeight - 1);
    const int r = GfxDevice().pageNext();
    if (j.destination != kPrintToPreview) return r < 0 ? 1 : -1;
    // The preview's command decides what comes next.
    j.previewCommand = static_cast<int16_t>(r);
    PreviewCommandTake(r);
    return -1;
}

// ---- header and footer ----

namespace {

void FileNameOfSheet(int sheet, char* out, size_t size) {
    FileId file = FileOfSheet(sheet);
    out[0] = 0;
    if (file < 0 || FileNameText(file, out, 1, false, static_cast<uint16_t>(size)) <= 0) {
        std::snprintf(out, size, "%s", ResTextById(kTextNoFileName));
    }
}

// A header naming a cell ("\B3"): the cell's label or its value.
std::string CellTextOf(const char* reference, int sheet) {
    CellAddr a = kAddrNone;
    const char* cursor = reference;
    FileId file = FileOfSheet(sheet);
    uint8_t relative = 0;
    // Text that does not name a single cell gives an empty string, so such a header prints as
    // nothing.
    if (AddrParseText(sheet, static_cast<int16_t>(file), &a, &relative, &cursor) != kParseCell) return "";
    CellRef ref = CellRefGet(a);
    uint8_t* data = nullptr;
    uint8_t type = CellRefTypeData(ref, &data);
    if (type == kCellTypeLabel && data != nullptr) {
        const char* label = reinterpret_cast<const char*>(data);
        // The first byte of a label is its alignment prefix and is not part of the text. A label
        // with no bytes at all gives an empty string.
        return *label != 0 ? std::string(label + 1) : std::string();
    }
    long double v = 0;
    if (CellNumberAt(a, &v)) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15Lg", v);
        return buf;
    }
    return "";
}

}  // namespace

// Expands one part up to '|' or the end and answers where it stopped, so the caller can step over
// the bar. '#' gives the page number, '@' the date, '+' the time and '^' the file name of the
// header's sheet. out must hold kPrintHeaderTextMax characters and the terminator.
const char* HeaderPartExpand(const char* text, char* out) {
    PrintJobState& j = PrintJob();
    int n = 0;
    // Text past the limit is dropped silently while the parsing goes on, so the returned position
    // is right even when the part was cut.
    auto put = [&](const char* s, size_t len) {
        for (size_t i = 0; i < len && n < kPrintHeaderTextMax; ++i) out[n++] = s[i];
    };
    const char* p = text;
    while (*p != 0 && *p != '|') {
        const char c = *p;
        // A quote before one of these characters prints the character itself: "'#1" gives "#1".
        // The test of p[1] against 0 is needed because strchr also finds the terminator of its
        // string, and p would then step past the end.
        if (c == '\'' && p[1] != 0 && std::strchr("#'+@^", p[1]) != nullptr) {
            put(p + 1, 1);
            p += 2;
        } else if (c == '#') {
            char buf[16];
            int len = std::snprintf(buf, sizeof buf, "%d", static_cast<int>(j.currentPage));
            put(buf, static_cast<size_t>(len));
            ++p;
        } else if (c == '@' || c == '+') {
            std::time_t now = std::time(nullptr);
            std::tm tm{};
            localtime_r(&now, &tm);
            char buf[64] = {};
            int len = c == '@' ? DateToText(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, buf)
                               : TimeToText(tm.tm_hour, tm.tm_min, tm.tm_sec, buf);
            put(buf, static_cast<size_t>(std::clamp(len, 0, static_cast<int>(sizeof buf) - 1)));
            ++p;
        } else if (c == '^') {
            char name[160];
            FileNameOfSheet(j.headerSheet, name, sizeof name);
            put(name, std::strlen(name));
            ++p;
        } else if (static_cast<uint8_t>(c) < 32) {
            // An attribute sequence keeps its argument bytes, but never
            // reads past the terminator.
            int follow = (c >= 16 && c <= 23) ? 2 : 1;
            put(p, 1);
            ++p;
            for (int k = 0; k < follow && *p != 0; ++k, ++p) put(p, 1);
        } else {
            put(p, 1);
            ++p;
        }
    }
    out[n] = 0;
    return p;
}

// Draws one expanded part; alignment 0 is left, 1 centred, 2 right. The x position is the matching
// anchor in the available width, and the device aligns the text to it.
void HeaderFooterExpand(const char* part, int y, int alignment) {
    PrintJobState& j = PrintJob();
    if (part == nullptr || *part == 0) return;
    DevTextAttrs a;
    a.font = 0;
    a.colour = 255;
    int x = 0;
    switch (alignment) {
        case 1:
            x = j.availWidth / 2;
            a.align = static_cast<int16_t>(TA_CENTER | TA_BASELINE);
            break;
        case 2:
            x = j.availWidth - 1;
            a.align = static_cast<int16_t>(TA_RIGHT | TA_BASELINE);
            break;
        default: a.align = static_cast<int16_t>(TA_LEFT | TA_BASELINE); break;
    }
    // The device draws the Windows character set, the texts are the program's.
    char shown[2 * 512 + 1] = {};
    ScreenText(part, static_cast<int>(std::strlen(part)), shown, sizeof shown);
    GfxDevice().textHeight(DefaultFontSize());
    // y is the top of the line while the text is aligned on its baseline, hence one row height
    // further down.
    GfxDevice().text(DevPt(x, y + j.frameRowHeight), &a, shown);
}

// Answers where the page goes on: three lines further down, or y itself when there is no text.
// With lines of 15 a header at 0 puts the rows at 45. A header that names an empty cell still
// takes its three lines, which agrees with the height PageBegin adds up for centring.
int HeaderFooterDraw(const char* text, int y) {
    PrintJobState& j = PrintJob();
    if (text == nullptr || *text == 0 || j.recordingPicture) return y;
    std::string resolved = text;
    if (resolved[0] == '\\') {
        resolved = CellTextOf(text + 1, j.headerSheet);
        // A bar at the very start of the cell's text is dropped; it would otherwise end the left
        // part at once and move the text to the centre.
        if (!resolved.empty() && resolved[0] == '|') resolved.erase(0, 1);
    }
    const int current = FmtCurrentSheet();
    // The header's sheet is selected while the parts are expanded and drawn, and the walk's own
    // sheet put back afterwards, since the rows that follow depend on it.
    if (j.headerSheet >= 0) SheetSelect(j.headerSheet);
    char local[kPrintHeaderBufferBytes];
    char* buffer = j.headerBuffer != nullptr ? j.headerBuffer : local;
    // Left, centred and right, split at the first two '|'.
    const char* p = resolved.c_str();
    for (int part = 0; part < 3; ++part) {
        p = HeaderPartExpand(p, buffer);
        HeaderFooterExpand(buffer, y, part);
        // Fewer bars end the loop early: "a|b" prints a on the left and b in the centre. A third
        // bar ends the right part, and what follows it is not printed.
        if (*p != '|') break;
        ++p;
    }
    if (current >= 0 && current != j.headerSheet) SheetSelect(current);
    return y + 3 * j.lineHeight;
}

// ---- used areas, drawn objects, the neutral set-up ----

namespace {

struct ObjectExtents {
    // Indexed by sheet number, 0 to 255; -1 means that no object was found there.
    int16_t lastRow[256];
    int16_t lastColumn[256];
};
// Filled by PrintObjectExtents early in the set-up, then read and dropped by PrintUsedAreaRanges.
// Null means that the objects were not measured and the cells alone decide.
std::unique_ptr<ObjectExtents> g_extents;

// The right edge (one past) of the used part of a row, with a label
// counted over the empty columns its text reaches.
int RowUsedRight(int sheet, int row, int c0, int c1) {
    // Searches from the right, so the first cell found is the row's last used one. A label of 12
    // characters in column 2, with columns 9 wide, reaches into column 3 and the answer is 4. An
    // empty row answers c0, which the caller can tell apart because a used cell gives at least c0
    // + 1.
    for (int c = c1; c >= c0; --c) {
        CellRef ref = CellRefGet(AddrMake(static_cast<uint32_t>(c), static_cast<uint32_t>(row),
                                          static_cast<uint32_t>(sheet)));
        if (ref == 0) continue;
        int right = c + 1;
        uint8_t* data = nullptr;
        if (CellRefTypeData(ref, &data) == kCellTypeLabel && data != nullptr &&
            (data[0] == '\'' || data[0] == '\\')) {
            int chars = static_cast<int>(std::strlen(reinterpret_cast<const char*>(data))) - 1;
            int reach = ColWidthSum(sheet, c, 1);
            while (reach < chars && right <= c1) {
                reach += ColWidthSum(sheet, right, 1);
                ++right;
            }
        }
        return right;
    }
    return c0;
}

}  // namespace

// Notes per sheet the last row and column that drawn objects cover, so that the used areas include
// them. Only the first print range's sheets are looked at, and only when the print-what setting is
// 1 or 2 and option bit 0x20 is set; otherwise no table is left behind.
void PrintObjectExtents(int optionBits) {
    FmtLayerRecord* layer = Layer();
    g_extents.reset();
    if (layer == nullptr || layer->printRanges[0] == nullptr) return;
    const int what = layer->page.bytes[FmtPage::kPrintWhatByte] & FmtPage::kPrintWhatMask;
    if ((what != 1 && what != 2) || (optionBits & 0x20) == 0) return;
    g_extents.reset(new (std::nothrow) ObjectExtents);
    if (!g_extents) {
        FmtMessage(kMsgNoMemory);
        return;
    }
    std::fill(std::begin(g_extents->lastRow), std::end(g_extents->lastRow), int16_t{-1});
    std::fill(std::begin(g_extents->lastColumn), std::end(g_extents->lastColumn), int16_t{-1});
    const RangeRect r = RangeRectFromRecord(*layer->printRanges[0]);
    const int current = FmtCurrentSheet();
    for (int s = r.startSheet; s <= r.endSheet; ++s) {
        if (SheetLockedInView(s)) continue;
        if (!SheetSelect(s)) {
            FmtMessage(kMsgNoMemory);
            break;
        }
        SheetObjectHeader* list = SheetObjectList(s);
        if (list == nullptr || (list->flags & kObjHeaderHidden) != 0) continue;
        for (const DrawObject* o = list->first; o != nullptr; o = o->next) {
            const RangeRect cells = DrawObjectCellRange(o);
            if (RangeRectIsNone(cells)) continue;
            g_extents->lastRow[s] = std::max<int16_t>(g_extents->lastRow[s], static_cast<int16_t>(cells.endRow));
            g_extents->lastColumn[s] =
                std::max<int16_t>(g_extents->lastColumn[s], static_cast<int16_t>(cells.endColumn));
        }
    }
    if (current >= 0) SheetSelect(current);
}

// Replaces the first range by one range per sheet that has something in it, and hands the range
// taken out to the caller. Null means that the layer's list is unchanged, either for want of a
// range or because nothing was found, and the whole range then prints.
RangeRecord* PrintUsedAreaRanges(int) {
    FmtLayerRecord* layer = Layer();
    if (layer == nullptr || layer->printRanges[0] == nullptr) return nullptr;
    RangeRecord* taken = layer->printRanges[0];
    const RangeRect r = RangeRectFromRecord(*taken);
    const int current = FmtCurrentSheet();
    int slot = 0;
    RangeRecord* made[kFmtPrintRangeSlots - 1] = {};
    // The later ranges stay after the used areas.
    RangeRecord* later[kFmtPrintRangeSlots] = {};
    int laterCount = 0;
    for (int i = 1; i < kFmtPrintRangeSlots && layer->printRanges[i] != nullptr; ++i) {
        later[laterCount++] = layer->printRanges[i];
    }
    // One slot stays free so that the list can end with a null, where the other loops over the
    // ranges stop.
    for (int s = r.startSheet; s <= r.endSheet && slot < kFmtPrintRangeSlots - 1; ++s) {
        if (SheetLockedInView(s)) continue;
        if (!SheetSelect(s)) break;
        int lastRow = -1, right = r.startColumn;
        for (int row = r.endRow; row >= r.startRow; --row) {
            int edge = RowUsedRight(s, row, r.startColumn, r.endColumn);
            if (edge > r.startColumn) {
                if (lastRow < 0) lastRow = row;
                right = std::max(right, edge);
            }
        }
        // Objects can only make the area larger: the column is raised by one because right is one
        // past the last, while lastRow is the last row itself.
        if (g_extents) {
            if (g_extents->lastRow[s] >= 0) lastRow = std::max<int>(lastRow, g_extents->lastRow[s]);
            if (g_extents->lastColumn[s] >= 0) right = std::max<int>(right, g_extents->lastColumn[s] + 1);
        }
        // A sheet with neither used cells nor measured objects gets no range and so no page.
        if (lastRow < 0) continue;
        auto* rec = new (std::nothrow) RangeRecord;
        if (rec == nullptr) {
            FmtMessage(kMsgNoMemory);
            break;
        }
        rec->start = AddrMake(r.startColumn, r.startRow, static_cast<uint32_t>(s));
        // Converts right back to an inclusive column. For a range from column 0, row 0 with its
        // last entries in column 4 and row 39, right is 5 and the record ends at column 4, row 39.
        rec->end = AddrMake(static_cast<uint32_t>(std::min(right - 1, 255)), static_cast<uint32_t>(lastRow),
                            static_cast<uint32_t>(s));
        made[slot++] = rec;
    }
    g_extents.reset();
    if (current >= 0) SheetSelect(current);
    if (slot == 0) return nullptr;
    int at = 0;
    for (int i = 0; i < slot && at < kFmtPrintRangeSlots - 1; ++i) layer->printRanges[at++] = made[i];
    for (int i = 0; i < laterCount && at < kFmtPrintRangeSlots - 1; ++i) layer->printRanges[at++] = later[i];
    for (; at < kFmtPrintRangeSlots; ++at) layer->printRanges[at] = nullptr;
    return taken;
}

namespace {
// Has to hold the page layout followed by the page numbers, kFmtPageLayoutBytes plus the size of
// pageNumbers; a larger layout needs a larger value here.
constexpr size_t kNeutralBytes = 111;
uint8_t* g_neutralSave = nullptr;
}  // namespace

// Changes the layer's stored page itself, not a working copy, because the set-up copies from the
// layer several times. The old bytes are kept first, and 1 is answered before anything has changed
// when there is no layer or no memory.
int PrintNeutralSetup(int) {
    FmtLayerRecord* layer = Layer();
    if (layer == nullptr) return 1;
    g_neutralSave = new (std::nothrow) uint8_t[kNeutralBytes];
    if (g_neutralSave == nullptr) return 1;
    std::memset(g_neutralSave, 0, kNeutralBytes);
    std::memcpy(g_neutralSave, layer->page.bytes, kFmtPageLayoutBytes);
    std::memcpy(g_neutralSave + kFmtPageLayoutBytes, layer->pageNumbers, sizeof layer->pageNumbers);
    // No titles, frame, grid, centring, compression or scaling.
    FmtPageRangePut(&layer->page, FmtPage::kBorderRows, RangeRect{});
    FmtPageRangePut(&layer->page, FmtPage::kBorderColumns, RangeRect{});
    layer->page.bytes[FmtPage::kFlags] &= static_cast<uint8_t>(~(FmtPage::kFlagFrame | FmtPage::kFlagGrid | 0xE0));
    layer->page.bytes[FmtPage::kPrintWhatByte] &=
        static_cast<uint8_t>(~(FmtPage::kPrintCentreAcross | FmtPage::kPrintCentreDown));
    FmtPageWordPut(&layer->page, FmtPage::kScale, 100);
    // This flag makes Finish call PrintNeutralRestore, so it is set once the saved bytes exist.
    PrintJob().neutral = true;
    return 0;
}

// Without saved bytes the layer is left alone, but the flag is cleared either way. The page is
// repaginated at the end because breaks worked out for the neutral page do not fit the restored
// one.
void PrintNeutralRestore() {
    FmtLayerRecord* layer = Layer();
    if (g_neutralSave != nullptr && layer != nullptr) {
        std::memcpy(layer->page.bytes, g_neutralSave, kFmtPageLayoutBytes);
        std::memcpy(layer->pageNumbers, g_neutralSave + kFmtPageLayoutBytes, sizeof layer->pageNumbers);
    }
    delete[] g_neutralSave;
    g_neutralSave = nullptr;
    PrintJob().neutral = false;
    PrintRepaginateAll();
}

// Puts the smallest rectangle around the selected objects' cells into the layer's page as its
// print range, where Go then reads it. Objects covering B2:D5 and C4:F9 give B2:F9. Without a
// list, or with no selected object that covers cells, it answers the message to show.
int SelectedObjectsRange(int) {
    FmtLayerRecord* layer = Layer();
    const int sheet = FmtCurrentSheet();
    SheetObjectHeader* list = sheet >= 0 ? SheetObjectList(sheet) : nullptr;
    if (layer == nullptr || list == nullptr || list->first == nullptr) return kMsgNoChart;
    // The cells the selected objects cover, all of them.
    RangeRect cover;
    bool any = false;
    for (const DrawObject* o = list->first; o != nullptr; o = o->next) {
        if ((o->state & 1) == 0) continue;
        const RangeRect c = DrawObjectCellRange(o);
        if (RangeRectIsNone(c)) continue;
        if (!any) {
            cover = c;
            any = true;
            continue;
        }
        cover.startColumn = std::min(cover.startColumn, c.startColumn);
        cover.startRow = std::min(cover.startRow, c.startRow);
        cover.endColumn = std::max(cover.endColumn, c.endColumn);
        cover.endRow = std::max(cover.endRow, c.endRow);
    }
    if (!any) return kMsgNoChart;
    // The objects come from the current sheet's list, so the rectangle is tied to that sheet
    // whatever the single ranges say.
    cover.startSheet = cover.endSheet = static_cast<uint8_t>(sheet);
    FmtPageRangePut(&layer->page, FmtPage::kPrintRange, cover);
    return 0;
}

// ---- the walk ----

void Run::Rows(int sheet, const RangeRect& range, int first, int next, bool* stop) {
    // Prints one band of one sheet. Each turn closes the page if a break lies before the row,
    // opens one if needed, and hands the rows up to the next break to the renderer as one block.
    // Rows 0 to 99 with a break before 50 make two blocks, 0 to 50 and 50 to 100, each end being
    // one past the last row.
    PrintJobState& j = PrintJob();
    for (int row = range.startRow; row <= range.endRow;) {
        if (RowBreak(sheet, row, range.startColumn)) {
            int r = PageEnd(j.pageState, j.hOffset);
            j.pageState = -1;
            // Anything but -1 is a device failure. moreBands = -1 carries it out to Pages, which
            // then answers -1, while stop alone would count as a normal end.
            if (r != -1) {
                j.moreBands = -1;
                *stop = true;
                return;
            }
        }
        j.pageState = PageBegin(j.pageState, sheet, row, j.hOffset);
        // Tested after PageBegin, which has just counted the page: the first page beyond the last
        // one wanted ends the walk before any of its rows are drawn.
        if (j.currentPage > j.lastRender || j.previewCommand == -4) {
            *stop = true;
            return;
        }
        int end = row + 1;
        while (end <= range.endRow && !RowBreak(sheet, end, range.startColumn)) ++end;
        if (subject == 2) {
            // ChartPagePlace changes the device's mapping for the chart, so it is bracketed by
            // save and restore; the footer and the next page would otherwise inherit it.
            GfxDevice().save();
            ChartPagePlace(chartMode, optionBits, destination);
        }
        j.pageState = (j.render != nullptr ? j.render : PrintBlockRender)(optionBits, subject, j.pageState, row,
                                                                          first, end, next);
        if (subject == 2) GfxDevice().restore();
        row = end;
    }
}

// One copy's pages; 0 when the walk ran to its end or stopped at the last
// page, -1 when it was cancelled or failed.
int Run::Pages() {
    PrintJobState& j = PrintJob();
    FmtLayerRecord* layer = Layer();
    j.previewCommand = 0;
    // One below the starting number, as PageBegin counts up before it draws: the first page then
    // bears exactly that number.
    j.currentPage = int32_t{j.pageNumbers[2]} - 1;
    j.lastRender = ((optionBits & 0x10) != 0 && (optionBits & 0x20) == 0) ? j.pageNumbers[2] : j.pageNumbers[1];
    j.moreBands = 1;
    j.band = 0;
    const bool centreAcross = (Byte(FmtPage::kPrintWhatByte) & FmtPage::kPrintCentreAcross) != 0;
    while (j.moreBands > 0) {
        // Asked once per band here; within a band a cancelled job shows through the result of the
        // page change.
        if (IsPrinting(destination) && g_device.cancelled()) {
            j.moreBands = -1;
            return -1;
        }
        j.pageState = -1;
        j.moreBands = 0;
        j.hOffset = 0;
        if (centreAcross && subject == 1) {
            int w = 0;
            if (ColumnBandWidthMax(j.band, &w) != 0) {
                pending = kMsgNoMemory;
                return -1;
            }
            // Half of the space the widest band leaves free. With 600 units available and a band
            // of 50 characters at zoom 512, that is (600 - 400) / 2 = 100.
            j.hOffset = (j.availWidth - ScaleByZoom(w)) >> 1;
        }
        bool stop = false;
        for (int i = 0; !stop && i < kFmtPrintRangeSlots && layer->printRanges[i] != nullptr; ++i) {
            j.rangeIndex = i;
            CurrentRangeLoad(*layer->printRanges[i]);
            const RangeRect range = CurrentRange();
            const int rangeSheet = FmtCurrentSheet();
            for (int s = range.startSheet; !stop && s <= range.endSheet; ++s) {
                if (SheetLockedInView(s)) continue;
                if (!SheetSelect(s)) {
                    pending = kMsgNoMemory;
                    if (rangeSheet >= 0) SheetSelect(rangeSheet);
                    // A page may still be open from an earlier sheet or range; it is finished
                    // before the walk gives up.
                    PageEnd(j.pageState, j.hOffset);
                    return -1;
                }
                int first = 0, next = 0;
                // Or-ed together, so the loop goes on as long as one sheet of any range has a
                // further band. Bands of different ranges are counted side by side, not one range
                // after another.
                j.moreBands |= ColumnBandFind(j.band, &first, &next, nullptr);
                // A range with fewer bands has nothing in this one.
                if (first > range.endColumn) continue;
                Rows(s, range, first, next, &stop);
            }
            if (rangeSheet >= 0) SheetSelect(rangeSheet);
            GfxDevice().textHeight(2);
        }
        // Closes the page left open by the last block of the band; the next band starts on a page
        // of its own.
        const int r = PageEnd(j.pageState, j.hOffset);
        j.pageState = -1;
        if (j.moreBands < 0 || r != -1) return -1;
        // Stopping at the last page is a normal end, so the caller goes on to the next copy.
        if (stop) return 0;
        ++j.band;
    }
    return 0;
}

// The passes: 0 the job ended normally, -1 cancelled or failed, or the
// preview's answer (-4 closed).
int Run::Pass() {
    // The outer loop starts a pass over, page metrics and fonts included, when the preview answers
    // -2. The inner one repeats the pages with the set-up as it is, for a further copy or for the
    // preview's -3.
    PrintJobState& j = PrintJob();
    for (;;) {
        if (destination == kPrintToPreview) PreviewScrollRanges();
        int16_t metrics[2] = {j.availWidth, j.availHeight};
        GfxDevice().pageBegin(metrics);
        if (destination == kPrintToPreview) {
            PreviewFontMarksReset();
            PrintUnitsSet();
        }
        for (int f = 0; f < 8; ++f) {
            const FmtFontDesc* d = FmtFontEntry(f);
            if (d == nullptr) continue;
            const int16_t words[6] = {static_cast<int16_t>(f), d->size, d->lineSize, d->styleFlags, 0, 0};
            GfxDevice().noOp(words);
        }
        // The view's grid colour; its light grey prints black.
        j.gridColour = kPaletteGrid;
        if (IsPrinting(destination) && j.gridColour == kPaletteGrid) j.gridColour = kPaletteBlack;
        for (;;) {   // the copies
            j.previewStopped = false;
            int r = Pages();
            if (r < 0) return -1;
            // A screen of several pages that the pages did not fill waits
            // for the user's command here.
            if (destination == kPrintToPreview && !j.previewStopped && j.preview != nullptr &&
                j.preview->mode < 0) {
                PreviewScreenDone();
                PreviewCommandTake(GfxDevice().pageNext());
            }
            int finish = GfxDevice().pageEnd();
            if (destination == kPrintToPreview) {
                if (finish == -3) continue;
                if (finish == -2) {
                    PreviewPageAdjust();
                    break;
                }
                return finish == -4 ? -4 : 0;
            }
            // Counted before the comparison: with 3 copies the first two passes give 1 and 2 and
            // go round again, the third gives 3 and ends. When the driver makes the copies, Go has
            // set the number to 1.
            if (IsPrinting(destination) && ++j.copiesMade < j.copies) continue;
            return 0;
        }
    }
}

// Builds the job up step by step. Once running is set, each way out must go through Finish, or the
// flag would stay on and PrintJobRun would refuse all later jobs. A step that takes something
// notes it at once, so that Finish can give it back.
int16_t Run::Go() {
    PrintJobState& j = PrintJob();
    startSheet = FmtCurrentSheet();
    wasRunning = j.running;
    j.running = true;
    j.destination = static_cast<int16_t>(destination);
    j.optionBits = static_cast<uint8_t>(optionBits);
    j.subject = static_cast<int16_t>(subject);
    j.chartMode = static_cast<int16_t>(chartMode);
    j.copiesMade = 0;
    // A picture recorded into memory has no header or footer.
    j.recordingPicture = destination == kPrintToPicture && PictureState() != kPictureIdle;
    j.pictureDepth = 0;
    j.hTranslated = false;
    j.headerSheet = startSheet;
    FmtLayerRecord* layer = Layer();
    if (layer == nullptr) {
        pending = kMsgNoPrintRange;
        return Finish(kPrintJobCancelled);
    }
    std::memcpy(savedPageNumbers, layer->pageNumbers, sizeof savedPageNumbers);
    // 3. The neutral set-up.
    if ((neutralMask & 0x0F) != 0 && PrintNeutralSetup(destination) != 0) {
        pending = kMsgNoMemory;
        return Finish(kPrintJobFailed);
    }
    // 4. The print range.
    if (subject == 2) {
        if ((optionBits & 0x20) == 0) {
            slot1 = layer->printRanges[1];
            layer->printRanges[1] = nullptr;
            slot1Taken = true;
            int e = SelectedObjectsRange(2);
            if (e != 0) {
                pending = e;
                return Finish(kPrintJobFailed);
            }
        }
        RangeRect field = FmtPageRangeGet(layer->page, FmtPage::kPrintRange);
        ownRange.start = AddrMake(field.startColumn, field.startRow, static_cast<uint32_t>(std::max(startSheet, 0)));
        ownRange.end = AddrMake(field.endColumn, field.endRow, static_cast<uint32_t>(std::max(startSheet, 0)));
        slot0Saved = layer->printRanges[0];
        layer->printRanges[0] = &ownRange;
        slot0Own = true;
    } else if (destination == kPrintToPicture) {
        const RangeRect& p = j.pictureRange;
        // Without a range of its own a picture takes the layer's print ranges. With one, that
        // range stands in slot 0 alone and on a single sheet, as both ends are made with
        // startSheet.
        if (!RangeRectIsNone(p)) {
            ownRange.start = AddrMake(p.startColumn, p.startRow, p.startSheet);
            ownRange.end = AddrMake(p.endColumn, p.endRow, p.startSheet);
            slot1 = layer->printRanges[1];
            layer->printRanges[1] = nullptr;
            slot1Taken = true;
            slot0Saved = layer->printRanges[0];
            layer->printRanges[0] = &ownRange;
            slot0Own = true;
        }
    } else {
        PrintObjectExtents(optionBits);
    }
    // 5. Something to print.
    if (layer->printRanges[0] == nullptr) {
        pending = kMsgNoPrintRange;
        return Finish(kPrintJobCancelled);
    }
    // 6. The preview's block.
    if (destination == kPrintToPreview) {
        j.preview = PreviewStateNew();
        if (j.preview == nullptr) {
            pending = kMsgNoMemory;
            return Finish(kPrintJobFailed);
        }
    }
    // 7. Working copies.
    j.page = layer->page;
    *FmtPageLayoutWorking() = j.page;
    std::memcpy(j.pageNumbers, layer->pageNumbers, sizeof j.pageNumbers);
    // The stored number is read as signed, so 0 and values above 32767 both become a single copy.
    // The preview walks its pages once whatever the user asked for.
    j.copies = destination == kPrintToPreview ? 1 : std::max<int>(1, static_cast<int16_t>(j.pageNumbers[3]));
    PrintSinglePageNumbers(optionBits);
    j.pictureWidth = j.pictureHeight = 0;
    j.firstShown = std::max<int32_t>(j.pageNumbers[0], j.pageNumbers[2]);
    // 8. The device context.
    FmtLayerDefaultsLoad();
    PageCopy();
    if (destination == kPrintToPreview) {
        // The preview draws on the screen and needs the printer just for measuring, hence an
        // information context and no printer DC.
        j.ic = g_device.infoContext(&j.page);
        if (j.ic == 0) {
            pending = kMsgNoPrinter;
            return Finish(kPrintJobFailed);
        }
    } else if (destination == kPrintToPrinter) {
        j.dc = g_device.createDC(&j.page, nullptr);
        // No message is left pending here: the printer's routine has already reported the error
        // when it answers 0.
        if (j.dc == 0) return Finish(kPrintJobFailed);
        if (g_device.copiesByDriver()) j.copies = 1;
    }
    // 9. The page metrics of the device.
    HDC metricsDC = j.dc != 0 ? j.dc : j.ic;
    // A picture and a print file have no context at this point, so they go on with the paper sizes
    // that are stored in the set-up.
    if (metricsDC != 0) {
        bool changed = false;
        g_device.metrics(metricsDC, &j.page, &changed);
        if (changed) {
            RangeRect current = CurrentRange();
            // The measured set-up is written to the layer because PageCopy runs again further down
            // and would replace the job's page with the old sizes.
            layer->page = j.page;
            FmtPageRangePut(&layer->page, FmtPage::kPrintRange, current);
        }
    }
    PrintSinglePageNumbers(optionBits);
    // 10. Line-state tables and the header buffer.
    const bool titleColumns = TitleSet(Rect(FmtPage::kBorderColumns));
    for (int t = 0; t < (titleColumns ? 2 : 1); ++t) {
        j.lineState[t] = new (std::nothrow) PrintLineState{};
        if (j.lineState[t] == nullptr) {
            pending = kMsgNoMemory;
            return Finish(kPrintJobFailed);
        }
    }
    j.headerBuffer = new (std::nothrow) char[kPrintHeaderBufferBytes];
    if (j.headerBuffer == nullptr) {
        pending = kMsgNoMemory;
        return Finish(kPrintJobFailed);
    }
    // 11. Margins.
    if (PrintAvailableSize(j.page, nullptr, nullptr) != kErrOk) {
        pending = kMsgMargins;
        return Finish(kPrintJobCancelled);
    }
    // 12. The print file.
    if (destination == kPrintToFile) {
        if (j.dc != 0) {
            g_device.dcDelete(j.dc);
            j.dc = 0;
        }
        if (FileNameAsk(j.outputName, sizeof j.outputName) != 0) return Finish(kPrintJobCancelled);
        if (FileBusy(j.outputName) != 0) {
            pending = kMsgFileBusy;
            return Finish(kPrintJobFailed);
        }
        j.dc = g_device.createDC(&j.page, j.outputName);
        if (j.dc == 0) return Finish(kPrintJobFailed);
    }
    // 13. Values and the page set-up once more.
    RecalcIfNeeded(false);
    if (destination != kPrintToPicture) {
        FmtLayerDefaultsLoad();
        PageCopy();
        PrintSinglePageNumbers(optionBits);
    }
    if (destination == kPrintToPreview) {
        j.printerKind = static_cast<int16_t>(PrinterKind(j.ic));
        // The preview lays pages out in the printer's own resolution.
        j.resX = static_cast<int16_t>(std::max(1, GetDeviceCaps(j.ic, LOGPIXELSX)));
        j.resY = static_cast<int16_t>(std::max(1, GetDeviceCaps(j.ic, LOGPIXELSY)));
        j.originX = j.originY = 0;
    }
    if (subject == 2) FmtPageWordPut(&j.page, FmtPage::kScale, 100);
    // 14. Page counting and the sizes: the breaks follow the set-up and
    // the cells as they are now.
    if (destination != kPrintToPicture) PrintRepaginateAll();
    j.zoom = static_cast<int16_t>(ScaleMulDiv(5120, DefaultFontSize(), 120));
    if (SizeAndPages() != 0) {
        pending = kMsgMargins;
        return Finish(kPrintJobCancelled);
    }
    LineMetricsLoad(startSheet);
    // 15. Nothing to print.
    if (j.pageNumbers[1] < j.pageNumbers[0] || j.pageNumbers[1] < j.pageNumbers[2] || j.pagesToOutput <= 0) {
        return Finish(destination == kPrintToPreview ? kPrintJobCancelled : kPrintJobFailed);
    }
    // 16. The printer as the paint device.
    savedVector = GfxDevice();
    vectorSaved = true;
    if (IsPrinting(destination)) {
        DeviceStatePush();
        displaySaved = true;
        j.resX = static_cast<int16_t>(GetDeviceCaps(j.dc, LOGPIXELSX));
        j.resY = static_cast<int16_t>(GetDeviceCaps(j.dc, LOGPIXELSY));
        if (j.resX <= 0) j.resX = 300;
        if (j.resY <= 0) j.resY = 300;
        POINT offset{0, 0};
        Escape(j.dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
        // The margins count from the paper's edge but the context's origin lies at the printable
        // area, so the device's offset is taken off. At 300 dots per inch a margin of 500 is 150
        // pixels; with an offset of 75 the origin goes to 75.
        const int left = ScaleMulDiv(Word(FmtPage::kMarginLeft), j.resX, 1000);
        const int top = ScaleMulDiv(Word(FmtPage::kMarginTop), j.resY, 1000);
        j.originX = static_cast<int16_t>(offset.x <= left ? left - offset.x : left);
        j.originY = static_cast<int16_t>(offset.y <= top ? top - offset.y : top);
        DeviceRecord rec;
        rec.dc = j.dc;
        rec.width = static_cast<int16_t>(GetDeviceCaps(j.dc, HORZRES));
        rec.height = static_cast<int16_t>(GetDeviceCaps(j.dc, VERTRES));
        rec.page = RECT{0, 0, rec.width, rec.height};
        GfxDeviceSelect(1, 0);
        GfxDeviceAux();
        if (DevicePrinterSelect(rec) != kErrOk) {
            pending = kMsgNoMemory;
            return Finish(kPrintJobFailed);
        }
        GfxDeviceVector& d = GfxDevice();
        // The walk calls these through the vector and so does not know its destination. A page
        // change goes to the device table's newFrame, whose negative result PageEnd turns into a
        // failure.
        d.pageBegin = [](const int16_t*) { return 0; };
        d.pageNext = []() { return g_device.newFrame(); };
        d.pageEnd = []() { return 0; };
        GfxAux().rectFill = g_device.fillRect;
        GfxAux().line = g_device.lineRule;
        int started = g_device.abortOpen(j.dc);
        // The document starts only if the abort dialog could be opened, so that the user has a way
        // to cancel from the first page on.
        if (started >= 0) started = g_device.startDoc(j.dc);
        if (started < 0) {
            // The paint context is let go while the DC still exists, then jobClose takes the DC,
            // and setting it to 0 keeps Finish from deleting it again.
            PaintContextRelease();
            g_device.jobClose(j.dc);
            j.dc = 0;
            pending = kMsgStartDoc;
            return Finish(destination == kPrintToPrinter ? kPrintJobPrinted : kPrintJobFiled);
        }
        docStarted = true;
        g_device.pageFrameSetup(j.dc);
    } else if (destination == kPrintToPreview) {
        GfxDeviceVector& d = GfxDevice();
        d.pageBegin = PreviewBeginPage;
        d.pageNext = PreviewEndPage;
        d.pageEnd = PreviewFinish;
        if (PreviewOpen() == 0) {
            pending = kMsgPreviewMode;
            return Finish(kPrintJobPicture);
        }
    }
    // 17. A picture recorded to a file: the file word and the page set-up
    // begin it.
    if (destination == kPrintToPicture && !j.recordingPicture) {
        JournalAttrsForget();
        if (JournalFileBegin(j.outputName, j.availWidth, j.availHeight, j.page.bytes) != 0) {
            JournalFileClose();
            return Finish(kPrintJobCancelled);
        }
        // Set after the file has been begun, so Finish closes it on a later exit; a failed
        // beginning closes it on the spot.
        fileRecording = true;
    }
    // 19. The used areas; the drawn objects are measured in the job's units.
    PageCopy();
    if (destination != kPrintToPicture) ObjectsReplace();
    if (subject == 1 && destination != kPrintToPicture) {
        const int what = j.page.bytes[FmtPage::kPrintWhatByte] & FmtPage::kPrintWhatMask;
        if (what == 1 || what == 2) {
            usedTakenOut = PrintUsedAreaRanges(optionBits);
            if (usedTakenOut != nullptr) SizeAndPages();
        }
    }
    // The walk.
    const int r = Pass();
    int16_t status = kPrintJobPicture;
    if (IsPrinting(destination)) {
        // A cancelled print file keeps the file that was there.
        if (destination == kPrintToFile && g_device.cancelled()) {
            g_device.abortDoc(j.dc);
        } else {
            g_device.endDoc(j.dc);
        }
        // The same order as after a failed start: the paint context first, then the DC. The
        // document must have been ended or aborted by now, as its context goes here.
        PaintContextRelease();
        g_device.jobClose(j.dc);
        j.dc = 0;
        status = destination == kPrintToPrinter ? kPrintJobPrinted : kPrintJobFiled;
    } else if (destination == kPrintToPreview) {
        // Back to the sheet (-4) closes the preview too: there is no print
        // panel here to go back to with the preview kept.
        PreviewClose();
        (void)r;
        status = kPrintJobCancelled;
    } else if (fileRecording) {
        JournalFileClose();
        fileRecording = false;
    }
    return Finish(status);
}

int16_t PrintJobRun(int destination, int optionBits, int subject, int neutralMask, int chartMode) {
    // The state is shared by the whole program, so a second job started from within a running one
    // would overwrite it. The refusal comes before anything is changed and leaves the running job
    // as it is.
    if (PrintJob().running) return kPrintJobCancelled;
    Run run(destination, optionBits & 0xFF, subject, neutralMask, chartMode);
    return run.Go();
}
