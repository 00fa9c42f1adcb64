// Dialog trigger actions of the File menu's print pages. Sideoppsett shows
// the current file's page set-up as it opens and puts the whole page back
// through the property setter as one undoable command, each setting
// recorded as the option line a macro sets it with; Skriv ut prints the
// print ranges or the selection through the display's graphic-playback
// entry, to the printer, to a file or into the preview; Skriveroppsett
// lists the installed printers and makes the one chosen current.
//
// Every number and length of a page is checked before anything changes: a
// refused one is shown and the settings stay as they were.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commands/glue/rangeglue.h"
#include "commands/glue/triggers.h"
#include "commands/macro/recorder.h"
#include "commands/props/props.h"
#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "dialogs/object/object.h"
#include "display/classic/menus.h"
#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "display/objects/objects.h"
#include "display/props/props.h"
#include "display/props/setter.h"
#include "display/state/state.h"
#include "frame/modes/engine.h"
#include "model/attrs/layer.h"
#include "model/cells/store.h"
#include "platform/win.h"

namespace {

// The actions the Parts number, and this program's own beside them.
constexpr uint16_t kActionCopies = 1743;
constexpr uint16_t kActionHeaderFooter = 1744;
constexpr uint16_t kActionHeaderInsert = 1745;
constexpr uint16_t kActionPrintChecks = 1770;
constexpr uint16_t kActionPrinterGuard = 1771;
constexpr uint16_t kActionPrintTitles = 1787;
constexpr uint16_t kActionCentring = 1788;
constexpr uint16_t kActionPrinterSetup = 1599;
constexpr uint16_t kActionSelectedObjectKind = 1730;
constexpr uint16_t kActionPageSetupShow = 1980;
constexpr uint16_t kActionPageSetupApply = 1981;
constexpr uint16_t kActionPrintShow = 1982;
constexpr uint16_t kActionPrintRun = 1983;
constexpr uint16_t kActionPrintPreview = 1984;
constexpr uint16_t kActionPrintersShow = 1985;
constexpr uint16_t kActionPrinterChoose = 1986;
constexpr uint16_t kActionTextFieldFocused = 1987;

// The option lines of the set-information command.
constexpr int kCmdInfoSet = 3900;
constexpr int kWordNo = 7172;
constexpr int kWordYes = 7173;
constexpr int kOptionLandscape = 6984;
constexpr int kOptionFit = 6985;
constexpr int kOptionScale = 6986;
constexpr int kOptionGrid = 6987;
constexpr int kOptionDrawings = 6989;
constexpr int kOptionFrame = 6994;
constexpr int kOptionHeaders[3] = {6996, 6995, 6997};   // left, centre, right
constexpr int kOptionFooters[3] = {6992, 6991, 6993};
constexpr int kOptionMargins[4] = {7001, 6998, 6999, 7000};   // top, bottom, left, right
constexpr int kOptionTitleColumns = 7003;
constexpr int kOptionTitleRows = 7004;
constexpr int kOptionTitlesOff = 7064;
constexpr int kTitlesOffRows = 7271;
constexpr int kTitlesOffColumns = 7272;
constexpr int kOptionCentring = 7074;
constexpr int kCentreAcross = 7654;
constexpr int kCentreDown = 7655;
constexpr int kCentreBoth = 7656;
constexpr int kCentreNone = 7657;
constexpr int kFitTexts = 7454;   // actual size, all on one page, columns, rows

// Property codes of the setter.
constexpr uint16_t kPropHeader = 129;
constexpr uint16_t kPropFooter = 130;
constexpr uint16_t kPropMarginByConstant[4] = {327, 328, 325, 326};
constexpr uint16_t kPropPageHeight = 334;
constexpr uint16_t kPropPageWidth = 335;
constexpr uint16_t kPropTitleColumns = 449;
constexpr uint16_t kPropTitleRows = 450;
constexpr uint16_t kPropCopies = 609;
constexpr uint16_t kPropFirstPage = 610;
constexpr uint16_t kPropLastPage = 611;
constexpr uint16_t kPropScale = 613;
constexpr uint16_t kPropFit = 900;
constexpr uint16_t kPropLandscape = 901;
constexpr uint16_t kPropFrame = 1153;
constexpr uint16_t kPropGrid = 1154;
constexpr uint16_t kPropDrawings = 1165;
constexpr uint16_t kPropTitlesOff = 1170;
constexpr uint16_t kPropCentreAcross = 1171;
constexpr uint16_t kPropCentreDown = 1172;
constexpr int kPrinterSettingName = 159;
// The graphic-playback entry's destinations.
constexpr int kPrintToPreviewDest = -1;
constexpr int kPrintToPrinterDest = 0;
constexpr int kPrintToFileDest = 1;

constexpr size_t kTextField = 241;
constexpr size_t kTitleField = 210;
constexpr int kPartsMax = 3;
constexpr int kFitScaled = 4;
constexpr int kFitChoices = 5;
constexpr int kScaleFirst = 1;
constexpr int kScaleLast = 999;
constexpr int kPageLast = 9999;
constexpr int kCopiesLast = 99;
constexpr size_t kPrinterListBytes = 3072;
constexpr size_t kPrinterNameBytes = 256;

// The page set-up's controls in the order its commands read them.
enum : int {
    kHeaderLeft, kFooterLeft = 3, kFit = 6, kScale, kMarginTop, kFrameCheck = 12, kGridCheck, kDrawingsCheck,
    kTitleColumns, kTitleRows, kCentreAcrossCheck, kCentreDownCheck, kLandscape, kPaper, kPortrait,
};
// The print page's.
enum : int { kPrintRanges, kPrintRange, kPrintSelection, kPrintFrom, kPrintTo, kPrintCopies, kPrintToFile };

// The fit choices' texts: actual size, all on one page, columns on one
// page, rows on one page, scaled.
constexpr uint16_t kFitNames = 11790;

// The header or footer field the insert buttons write into.
HWND g_textField = 0;

HWND WindowOf(TriggerControls& c, int i) {
    uint32_t o = c.ControlObject(i);
    return o != 0 ? static_cast<HWND>(DlgRd16(o, kObjWindow)) : 0;
}

uint32_t Request(uint16_t code) { return FmtLayerRequest(code); }

ErrCode SetWord(uint16_t code, uint16_t value) {
    uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return FmtPropertySet(Request(code), bytes);
}
ErrCode SetByte(uint16_t code, uint8_t value) { return FmtPropertySet(Request(code), &value); }
ErrCode SetItself(uint16_t code, uintptr_t value) {
    return FmtPropertySet(Request(code), reinterpret_cast<const void*>(value));
}

void RecordText(int option, const char* text) { MacroRecordLine("{%m \"%i\";\"%s\"}", 0, kCmdInfoSet, option, text); }
void RecordWord(int option, int word) { MacroRecordLine("{%m \"%i\";\"%i\"}", 0, kCmdInfoSet, option, word); }
void RecordYesNo(int option, bool on) { MacroRecordLine("{%m \"%i\";%i}", 0, kCmdInfoSet, option, on ? kWordYes : kWordNo); }

// A list entry written in the Windows set (the papers).
void ListAddWindows(TriggerControls& c, int i, const char* text) {
    char internal[3 * 64 + 1] = {};
    TmbcsFromSetOrCopy(kTmbcsSetWindows, text, internal, sizeof internal);
    c.ListAdd(i, internal);
}

void SetNumber(TriggerControls& c, int i, long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", value);
    c.SetText(i, text);
}

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// ---- headers and footers -------------------------------------------------------

// Left, then a bar and the centre when the centre or the right is set, then
// a bar and the right when it is set.
std::string JoinParts(const std::string parts[kPartsMax]) {
    std::string joined = parts[0];
    if (!parts[1].empty() || !parts[2].empty()) joined += "|" + parts[1];
    if (!parts[2].empty()) joined += "|" + parts[2];
    return joined;
}

// The parts of a stored text: a bar ends each but the last. A control byte
// is copied with the byte that follows it (three bytes for an attribute),
// so a bar inside one does not split.
void SplitParts(const char* text, std::string parts[kPartsMax]) {
    int part = 0;
    for (size_t i = 0; text[i] != 0; ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b == '|' && part < kPartsMax - 1) {
            ++part;
            continue;
        }
        parts[part] += text[i];
        if (b < 32) {
            size_t more = b >= 16 && b <= 23 ? 2 : 1;
            for (size_t k = 0; k < more && text[i + 1] != 0; ++k) parts[part] += text[++i];
        }
    }
}

ErrCode HeaderFooterFromDialog(TriggerControls& c, int first, uint16_t code, const int options[kPartsMax]) {
    std::string parts[kPartsMax];
    for (int i = 0; i < kPartsMax; ++i) parts[i] = RangeDlgText(c, first + i, kTextField);
    std::string joined = JoinParts(parts);
    if (ErrCode e = FmtPropertySet(Request(code), joined.c_str())) return e;
    for (int i = 0; i < kPartsMax; ++i) RecordText(options[i], parts[i].c_str());
    return kErrOk;
}

// How the pages fit (the list) and the scale when it is scaled.
ErrCode FitFromDialog(int fit, int scale) {
    if (fit < 0 || fit >= kFitChoices) return kErrOk;
    if (ErrCode e = SetByte(kPropFit, static_cast<uint8_t>(fit))) return e;
    if (fit != kFitScaled) {
        RecordWord(kOptionFit, kFitTexts + fit);
        return kErrOk;
    }
    if (ErrCode e = SetWord(kPropScale, static_cast<uint16_t>(scale))) return e;
    MacroRecordLine("{%m \"%i\";%d}", 0, kCmdInfoSet, kOptionScale, scale);
    return kErrOk;
}

int32_t HeaderFooterAction(TriggerControls& c) {
    UndoBeginCommand();
    if (ErrCode e = HeaderFooterFromDialog(c, 0, kPropHeader, kOptionHeaders)) return RangeDlgShown(e);
    return RangeDlgShown(HeaderFooterFromDialog(c, 3, kPropFooter, kOptionFooters));
}

// The insert button's own text (control 0) into the header or footer field
// (controls 1-6) that last had the focus, in place of its selection, the
// caret after it; until a field had the focus, the one the page opens in.
int32_t HeaderInsert(TriggerControls& c) {
    HWND button = WindowOf(c, 0);
    char insert[8] = {};
    if (button == 0 || GetWindowText(button, insert, sizeof insert) <= 0) return 0;
    int field = 1;
    for (int i = 1; i < c.Count(); ++i) {
        if (g_textField != 0 && WindowOf(c, i) == g_textField) field = i;
    }
    HWND window = WindowOf(c, field);
    if (window == 0) return 0;
    std::string text = RangeDlgText(c, field, kTextField);
    DWORD selection = static_cast<DWORD>(SendMessage(window, EM_GETSEL, 0, 0));
    size_t from = LOWORD(selection) < text.size() ? LOWORD(selection) : text.size();
    size_t to = HIWORD(selection) < text.size() ? HIWORD(selection) : text.size();
    if (to < from) to = from;
    text = text.substr(0, from) + insert + text.substr(to);
    if (text.size() >= kTextField) return 0;
    c.SetText(field, text.c_str());
    const WORD caret = static_cast<WORD>(from + std::strlen(insert));
    SetFocus(window);
    SendMessage(window, EM_SETSEL, 0, MAKELPARAM(caret, caret));
    g_textField = window;
    return 0;
}

// ---- margins, checks, titles, centring ---------------------------------------

// A margin's text as a length: 9224 when it is none, 9251 below 0, 9250
// above 32,000 thousandths of an inch.
ErrCode MarginCheck(const std::string& text, uint16_t* out) {
    ErrCode e = MarginTextCheck(Request(321), text.c_str());
    if (e == kErrOlderCannotExpress) return kErrNotNumber;
    if (e != kErrOk) return e;
    long v = 0;
    if (FmtMarginParse(text.c_str(), &v) != kErrOk) return kErrNotNumber;
    *out = static_cast<uint16_t>(v);
    return kErrOk;
}

ErrCode MarginFromDialog(int constant, uint16_t thousandths, const std::string& text) {
    if (ErrCode e = SetWord(kPropMarginByConstant[constant], thousandths)) return e;
    RecordText(kOptionMargins[constant], text.c_str());
    return kErrOk;
}

// The frame, grid and drawings check boxes (controls 0-2).
ErrCode PrintChecksFromDialog(TriggerControls& c, int first) {
    const bool frame = RangeDlgValue(c, first) != 0;
    const bool grid = RangeDlgValue(c, first + 1) != 0;
    const bool drawings = RangeDlgValue(c, first + 2) != 0;
    if (ErrCode e = SetWord(kPropFrame, frame ? 1 : 0)) return e;
    if (ErrCode e = SetWord(kPropGrid, grid ? 1 : 0)) return e;
    if (ErrCode e = SetByte(kPropDrawings, drawings ? 1 : 0)) return e;
    RecordYesNo(kOptionFrame, frame);
    RecordYesNo(kOptionGrid, grid);
    RecordYesNo(kOptionDrawings, drawings);
    return kErrOk;
}

// Parsed first, so that a bad range changes nothing.
struct Titles {
    std::string text[2];
    RangeRecord range[2];
};

ErrCode TitlesCheck(TriggerControls& c, int first, Titles* t) {
    for (int i = 0; i < 2; ++i) {
        t->text[i] = RangeDlgText(c, first + i, kTitleField);
        if (Blank(t->text[i])) continue;
        if (ErrCode e = RangeDlgParse(t->text[i], &t->range[i])) return e;
    }
    return kErrOk;
}

ErrCode PrintTitlesFromDialog(const Titles& t) {
    const uint16_t codes[2] = {kPropTitleColumns, kPropTitleRows};
    const int options[2] = {kOptionTitleColumns, kOptionTitleRows};
    const int offTexts[2] = {kTitlesOffColumns, kTitlesOffRows};
    for (int i = 0; i < 2; ++i) {
        if (Blank(t.text[i])) {
            if (ErrCode e = SetByte(kPropTitlesOff, i == 0 ? 1 : 0)) return e;
            RecordWord(kOptionTitlesOff, offTexts[i]);
            continue;
        }
        if (ErrCode e = FmtPropertySet(Request(codes[i]), &t.range[i])) return e;
        RecordText(options[i], t.text[i].c_str());
    }
    return kErrOk;
}

ErrCode CentringFromDialog(bool across, bool down) {
    if (ErrCode e = SetByte(kPropCentreAcross, across ? 1 : 0)) return e;
    if (ErrCode e = SetByte(kPropCentreDown, down ? 1 : 0)) return e;
    RecordWord(kOptionCentring, down ? (across ? kCentreBoth : kCentreDown) : (across ? kCentreAcross : kCentreNone));
    return kErrOk;
}

// ---- orientation and paper ---------------------------------------------------

// A paper's size in thousandths of an inch from tenths of a millimetre.
uint16_t Thousandths(int16_t tenthsMm) { return static_cast<uint16_t>((tenthsMm * 1000 + 127) / 254); }

// The paper whose size the page has (either way round); -1 when none.
int PaperOfPage(const FmtLayerRecord* layer) {
    const std::vector<GdiPaper>& papers = GdiPapers();
    uint16_t w = FmtPageWord(layer->page, FmtPage::kPageWidth);
    uint16_t h = FmtPageWord(layer->page, FmtPage::kPageHeight);
    auto close = [](uint16_t a, uint16_t b) { return (a > b ? a - b : b - a) <= 10; };
    for (size_t i = 0; i < papers.size(); ++i) {
        uint16_t pw = Thousandths(papers[i].width);
        uint16_t ph = Thousandths(papers[i].height);
        if ((close(w, pw) && close(h, ph)) || (close(w, ph) && close(h, pw))) return static_cast<int>(i);
    }
    return -1;
}

// The paper chosen, the way round the page now stands; then the
// orientation, which turns the page when it changes. The size words are
// saved for undo first: the setter keeps none for them.
ErrCode PaperAndOrientation(int paper, bool landscape) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) return kErrOk;
    const std::vector<GdiPaper>& papers = GdiPapers();
    if (paper >= 0 && static_cast<size_t>(paper) < papers.size() && paper != PaperOfPage(layer)) {
        uint16_t w = Thousandths(papers[static_cast<size_t>(paper)].width);
        uint16_t h = Thousandths(papers[static_cast<size_t>(paper)].height);
        if ((layer->page.bytes[FmtPage::kFlags] & FmtPage::kFlagLandscape) != 0) std::swap(w, h);
        if (ErrCode e = FmtUndoSaveBytes(layer->page.bytes + FmtPage::kPageWidth, 4)) {
            if (e != kErrUndoNotRecording) return e;
        }
        if (ErrCode e = SetWord(kPropPageWidth, w)) return e;
        if (ErrCode e = SetWord(kPropPageHeight, h)) return e;
    }
    if (ErrCode e = SetWord(kPropLandscape, landscape ? 1 : 0)) return e;
    RecordYesNo(kOptionLandscape, landscape);
    return kErrOk;
}

// ---- the page set-up as it opens, and on OK ----------------------------------

int32_t PageSetupShow(TriggerControls& c) {
    g_textField = 0;
    const FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) return 1;
    std::string header[kPartsMax], footer[kPartsMax];
    SplitParts(layer->header, header);
    SplitParts(layer->footer, footer);
    for (int i = 0; i < kPartsMax; ++i) {
        c.SetText(kHeaderLeft + i, header[i].c_str());
        c.SetText(kFooterLeft + i, footer[i].c_str());
    }
    const uint8_t flags = layer->page.bytes[FmtPage::kFlags];
    const uint8_t option = layer->page.bytes[FmtPage::kPrintOptionByte];
    const uint8_t what = layer->page.bytes[FmtPage::kPrintWhatByte];
    for (int i = 0; i < kFitChoices; ++i) c.ListAdd(kFit, ResTextById(static_cast<ResTextId>(kFitNames + i)));
    const uint16_t scale = FmtPageWord(layer->page, FmtPage::kScale);
    int fit = 0;
    switch (flags & 0xE0) {
        case 0xE0: fit = 1; break;
        case 0x80: fit = 2; break;
        case 0x40: fit = 3; break;
        default: fit = scale != 100 ? kFitScaled : 0; break;
    }
    c.ListChoose(kFit, fit);
    SetNumber(c, kScale, scale);
    const uint32_t margins[4] = {FmtPage::kMarginTop, FmtPage::kMarginBottom, FmtPage::kMarginLeft,
                                 FmtPage::kMarginRight};
    for (int i = 0; i < 4; ++i) {
        char text[32] = {};
        FmtMarginText(FmtPageWord(layer->page, margins[i]), text, sizeof text);
        c.SetText(kMarginTop + i, text);
    }
    c.SetValue(kFrameCheck, (flags & FmtPage::kFlagFrame) != 0 ? 1 : 0);
    c.SetValue(kGridCheck, (flags & FmtPage::kFlagGrid) != 0 ? 1 : 0);
    c.SetValue(kDrawingsCheck, (option & FmtPage::kPrintOptionPlain) == 0 ? 1 : 0);
    const uint32_t titles[2] = {FmtPage::kBorderColumns, FmtPage::kBorderRows};
    for (int i = 0; i < 2; ++i) {
        RangeRect r = FmtPageRangeGet(layer->page, titles[i]);
        c.SetText(kTitleColumns + i, r.startRow == 0xFFFF ? "" : PropRangeText(RangeRecordFromRect(r)).c_str());
    }
    c.SetValue(kCentreAcrossCheck, (what & FmtPage::kPrintCentreAcross) != 0 ? 1 : 0);
    c.SetValue(kCentreDownCheck, (what & FmtPage::kPrintCentreDown) != 0 ? 1 : 0);
    const bool landscape = (flags & FmtPage::kFlagLandscape) != 0;
    c.SetValue(kLandscape, landscape ? 1 : 0);
    c.SetValue(kPortrait, landscape ? 0 : 1);
    for (const GdiPaper& paper : GdiPapers()) ListAddWindows(c, kPaper, paper.name);
    c.ListChoose(kPaper, PaperOfPage(layer));
    return 1;
}

int32_t PageSetupApply(TriggerControls& c) {
    // Everything that can be refused is read first.
    uint16_t margins[4] = {};
    std::string marginTexts[4];
    for (int i = 0; i < 4; ++i) {
        marginTexts[i] = RangeDlgText(c, kMarginTop + i, 32);
        if (ErrCode e = MarginCheck(marginTexts[i], &margins[i])) return RangeDlgShown(e);
    }
    const int fit = c.ListIndex(kFit);
    int scale = 100;
    if (fit == kFitScaled) {
        if (ErrCode e = RangeDlgWholeNumber(RangeDlgText(c, kScale, 16), kScaleFirst, kScaleLast, &scale)) {
            return RangeDlgShown(e);
        }
    }
    Titles titles;
    if (ErrCode e = TitlesCheck(c, kTitleColumns, &titles)) return RangeDlgShown(e);
    // A header or footer longer than the layout keeps is refused whole.
    for (int first : {kHeaderLeft, kFooterLeft}) {
        std::string parts[kPartsMax];
        for (int i = 0; i < kPartsMax; ++i) parts[i] = RangeDlgText(c, first + i, kTextField);
        if (JoinParts(parts).size() >= kTextField) return RangeDlgShown(kErrFontNotSet);
    }

    UndoBeginCommand();
    if (ErrCode e = HeaderFooterFromDialog(c, kHeaderLeft, kPropHeader, kOptionHeaders)) return RangeDlgShown(e);
    if (ErrCode e = HeaderFooterFromDialog(c, kFooterLeft, kPropFooter, kOptionFooters)) return RangeDlgShown(e);
    if (ErrCode e = FitFromDialog(fit, scale)) return RangeDlgShown(e);
    for (int i = 0; i < 4; ++i) {
        if (ErrCode e = MarginFromDialog(i, margins[i], marginTexts[i])) return RangeDlgShown(e);
    }
    if (ErrCode e = PrintChecksFromDialog(c, kFrameCheck)) return RangeDlgShown(e);
    if (ErrCode e = PrintTitlesFromDialog(titles)) return RangeDlgShown(e);
    if (ErrCode e = CentringFromDialog(RangeDlgValue(c, kCentreAcrossCheck) != 0, RangeDlgValue(c, kCentreDownCheck) != 0)) {
        return RangeDlgShown(e);
    }
    return RangeDlgShown(PaperAndOrientation(c.ListIndex(kPaper), RangeDlgValue(c, kLandscape) != 0));
}

// ---- Skriv ut ----------------------------------------------------------------

int32_t PrintShow(TriggerControls& c) {
    const FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) return 1;
    c.SetText(kPrintRange, layer->printRanges[0] != nullptr ? PropRangeText(*layer->printRanges[0]).c_str() : "");
    SetNumber(c, kPrintFrom, layer->pageNumbers[0]);
    SetNumber(c, kPrintTo, layer->pageNumbers[1]);
    SetNumber(c, kPrintCopies, layer->pageNumbers[3]);
    return 1;
}

// The print ranges of the layer while a job prints the selection: the
// selection's ranges stand in their place, and the file's own come back.
class SelectionAsRanges {
public:
    // `activeArea`: nothing chose what to print, so one cell selected stands
    // for its sheet's used area (a user who only pressed Ctrl+P wants the
    // sheet, not the cell under the pointer).
    SelectionAsRanges(FmtLayerRecord* layer, bool activeArea) : layer_(layer) {
        std::memcpy(saved_, layer->printRanges, sizeof saved_);
        std::memset(layer->printRanges, 0, sizeof saved_);
        RangeDlgForEachSelected(Add, this);
        if (activeArea && mine_.size() == 1 && mine_[0].start == mine_[0].end && mine_[0].link == 0) {
            CellAddr cell = mine_[0].start;
            mine_[0].start = AddrMake(0, 0, AddrSheet(cell));
            mine_[0].end = ActiveAreaEnd(cell, 0, true);
        }
        for (size_t i = 0; i < mine_.size() && i + 1 < static_cast<size_t>(kFmtPrintRangeSlots); ++i) {
            layer->printRanges[i] = &mine_[i];
        }
    }
    ~SelectionAsRanges() { std::memcpy(layer_->printRanges, saved_, sizeof saved_); }
    SelectionAsRanges(const SelectionAsRanges&) = delete;
    SelectionAsRanges& operator=(const SelectionAsRanges&) = delete;

private:
    static ErrCode Add(const RangeRecord& range, void* arg) {
        static_cast<SelectionAsRanges*>(arg)->mine_.push_back(range);
        return kErrOk;
    }
    FmtLayerRecord* layer_;
    RangeRecord* saved_[kFmtPrintRangeSlots] = {};
    std::vector<RangeRecord> mine_;
};

// A range typed becomes the file's print range, undoably.
ErrCode PrintRangeFromText(FmtLayerRecord* layer, const std::string& text) {
    RangeRecord r;
    if (ErrCode e = RangeDlgParse(text, &r)) return e;
    RangeRecordNormalize(&r);
    if (layer->printRanges[0] != nullptr && layer->printRanges[1] == nullptr) {
        const RangeRecord& old = *layer->printRanges[0];
        if (old.start == r.start && old.end == r.end) return kErrOk;
    }
    UndoBeginCommand();
    FmtPrintRangesClear();
    RangeRect rect = RangeRectFromRecord(r);
    if (FmtPrintRangeAdd(rect) == 0) return kErrMemFull;
    FmtPageLayout copy = layer->page;
    FmtPageRangePut(&copy, FmtPage::kPrintRange, rect);
    return FmtCopyUndo(layer->page.bytes + FmtPage::kPrintRange, copy.bytes + FmtPage::kPrintRange, 8);
}

struct PendingPrint {
    bool due = false;
    bool selection = false;
    bool activeArea = false;
    uint16_t destination = 0;
};
PendingPrint g_pendingPrint;

void PendingPrintRun() {
    const PendingPrint p = g_pendingPrint;
    g_pendingPrint = PendingPrint{};
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (!p.due || layer == nullptr) return;
    if (p.selection) {
        SelectionAsRanges stand(layer, p.activeArea);
        GraphicsOutputRun(3, 0, p.destination, 0);
    } else {
        GraphicsOutputRun(3, 0, p.destination, 0);
    }
}

// The destination: the preview (-1), the printer (0) or a print file (1).
int32_t PrintRun(TriggerControls& c, int destination) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) return 0;
    int from = 1, to = kPageLast, copies = 1;
    std::string text = RangeDlgText(c, kPrintFrom, 16);
    if (!Blank(text)) {
        if (ErrCode e = RangeDlgWholeNumber(text, 1, kPageLast, &from)) return RangeDlgShown(e);
    }
    text = RangeDlgText(c, kPrintTo, 16);
    if (!Blank(text)) {
        if (ErrCode e = RangeDlgWholeNumber(text, 1, kPageLast, &to)) return RangeDlgShown(e);
    }
    text = RangeDlgText(c, kPrintCopies, 16);
    if (!Blank(text)) {
        if (ErrCode e = RangeDlgWholeNumber(text, 1, kCopiesLast, &copies)) return RangeDlgShown(e);
    }
    // Without print ranges and without a range typed, what is selected prints.
    const bool chosen = RangeDlgValue(c, kPrintSelection) != 0;
    const bool fallback = !chosen && layer->printRanges[0] == nullptr && Blank(RangeDlgText(c, kPrintRange, kTitleField));
    const bool selection = chosen || fallback;
    if (!selection) {
        std::string range = RangeDlgText(c, kPrintRange, kTitleField);
        if (!Blank(range)) {
            if (ErrCode e = PrintRangeFromText(layer, range)) return RangeDlgShown(e);
        }
    }
    if (ErrCode e = SetItself(kPropFirstPage, static_cast<uintptr_t>(from))) return RangeDlgShown(e);
    if (ErrCode e = SetItself(kPropLastPage, static_cast<uintptr_t>(to))) return RangeDlgShown(e);
    if (ErrCode e = SetItself(kPropCopies, static_cast<uintptr_t>(copies))) return RangeDlgShown(e);
    if (destination == kPrintToPrinterDest && RangeDlgValue(c, kPrintToFile) != 0) destination = kPrintToFileDest;
    // The pages print with the page out of the way; it closes after.
    if (HWND field = WindowOf(c, kPrintFrom)) {
        if (HWND page = GetParent(field)) ShowWindow(page, SW_HIDE);
    }
    // The job runs once the interaction has finished with the page's key or
    // click: the preview and the print-file name take their keys as every
    // prompt does, which they cannot while the page's action still runs.
    g_pendingPrint = PendingPrint{true, selection, fallback, static_cast<uint16_t>(destination)};
    ModeEngineWhenDone(PendingPrintRun);
    return 0;
}

// The copies typed (action 1743, control 0).
int32_t CopiesFromDialog(TriggerControls& c) {
    int copies = 0;
    if (ErrCode e = RangeDlgWholeNumber(RangeDlgText(c, 0, 16), 1, kCopiesLast, &copies)) return RangeDlgShown(e);
    return RangeDlgShown(SetItself(kPropCopies, static_cast<uintptr_t>(copies)));
}

// ---- Skriveroppsett ----------------------------------------------------------

std::vector<std::string> Printers() {
    std::vector<std::string> names;
    std::vector<char> list(kPrinterListBytes, 0);
    int used = PrinterList(list.data(), static_cast<int>(list.size()));
    if (used <= 0) return names;
    if (used > static_cast<int>(list.size())) used = static_cast<int>(list.size());
    for (int at = 0; at < used && list[static_cast<size_t>(at)] != 0;) {
        size_t n = strnlen(list.data() + at, static_cast<size_t>(used - at));
        if (n == static_cast<size_t>(used - at)) break;   // a name the buffer cut
        names.emplace_back(list.data() + at, n);
        at += static_cast<int>(n) + 1;
    }
    return names;
}

int32_t PrintersShow(TriggerControls& c) {
    char current[kPrinterNameBytes] = {};
    PrinterSettingGet(kPrinterSettingName, current, sizeof current);
    std::vector<std::string> names = Printers();
    for (size_t i = 0; i < names.size(); ++i) {
        c.ListAdd(0, names[i].c_str());
        if (names[i] == current) c.ListChoose(0, static_cast<int>(i));
    }
    return 1;
}

// The list's current printer by its text (at most 256 bytes); false when
// the list has none chosen.
bool ChosenPrinter(TriggerControls& c, char* name) {
    int index = c.ListIndex(0);
    if (index < 0) return false;
    return c.ListText(0, index, name, kPrinterNameBytes) && name[0] != 0;
}

int32_t PrinterChoose(TriggerControls& c) {
    char name[kPrinterNameBytes] = {};
    if (!ChosenPrinter(c, name)) return 0;
    if (PrinterSelect(name) == 0) return RangeDlgShown(kErrPrinterUnusable);
    return RangeDlgShown(kErrOk);
}

// The driver's own set-up for the printer chosen, over the page, which
// takes no input meanwhile and has the focus again afterwards.
int32_t PrinterSetup(TriggerControls& c) {
    char name[kPrinterNameBytes] = {};
    if (!ChosenPrinter(c, name)) return 0;
    HWND list = WindowOf(c, 0);
    HWND page = list != 0 ? GetParent(list) : 0;
    if (page != 0) EnableWindow(page, FALSE);
    PrinterDriverSetup(name, page);
    if (page != 0) {
        EnableWindow(page, TRUE);
        SetFocus(list);
    }
    return 0;
}

// Set-up that changes no undoable state takes the previous command's
// pending records with it.
int32_t PrinterGuard() {
    if (UndoState() == kUndoNewCommand) UndoFlushPending();
    return 0;
}

}  // namespace

int32_t FramePrintDialogAction(uint16_t action, TriggerControls& c) {
    switch (action) {
        case kActionPageSetupShow:
            return PageSetupShow(c);
        case kActionPageSetupApply:
            return PageSetupApply(c);
        case kActionHeaderFooter:
            return HeaderFooterAction(c);
        case kActionHeaderInsert:
            return HeaderInsert(c);
        case kActionTextFieldFocused:
            if (HWND field = WindowOf(c, 0)) g_textField = field;
            return 0;
        case kActionPrintChecks:
            UndoBeginCommand();
            return RangeDlgShown(PrintChecksFromDialog(c, 0));
        case kActionPrintTitles: {
            Titles titles;
            if (ErrCode e = TitlesCheck(c, 0, &titles)) return RangeDlgShown(e);
            UndoBeginCommand();
            return RangeDlgShown(PrintTitlesFromDialog(titles));
        }
        case kActionCentring:
            UndoBeginCommand();
            return RangeDlgShown(CentringFromDialog(RangeDlgValue(c, 0) != 0, RangeDlgValue(c, 1) != 0));
        case kActionCopies:
            return CopiesFromDialog(c);
        case kActionPrintShow:
            return PrintShow(c);
        case kActionPrintRun:
            return PrintRun(c, kPrintToPrinterDest);
        case kActionPrintPreview:
            return PrintRun(c, kPrintToPreviewDest);
        case kActionPrintersShow:
            return PrintersShow(c);
        case kActionPrinterChoose:
            return PrinterChoose(c);
        case kActionPrinterSetup:
            return PrinterSetup(c);
        case kActionPrinterGuard:
            return PrinterGuard();
        case kActionSelectedObjectKind:
            // What the print and preview pages print: a selected chart or
            // the print ranges.
            return SheetSelectedObjectKind(DisplayPaneSheet());
        default:
            return kFrameActionUnknown;
    }
}

std::string PrintPartsJoined(const std::string& left, const std::string& centre, const std::string& right) {
    const std::string parts[kPartsMax] = {left, centre, right};
    return JoinParts(parts);
}
