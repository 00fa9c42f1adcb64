// The custom mode indicator (3702): a macro's own word where KLAR, VERDI
// and the other modes stand, in the status bar and over the frame's
// caption, kept until the next such command or the end of the run. Each
// change writes an undo record with the text it replaces, so Undo brings
// the old indicator back.
#include <cstring>
#include <string>

#include "commands/macrocmds/common.h"
#include "commands/macrocmds/macrocmds.h"
#include "dialogs/titles/titles.h"
#include "display/state/state.h"
#include "frame/modes/modetext.h"
#include "frame/statusbar/statusbar.h"
#include "model/views/viewundo.h"

namespace {

constexpr uint16_t kViewUndoModeText = 19;
// The record after its subtype: u16 kind, the text (256 bytes), u16 length.
constexpr uint16_t kRecordKind = 0;
constexpr uint16_t kRecordText = 2;
constexpr uint16_t kRecordLength = kRecordText + kModeCustomTextMax;
constexpr uint16_t kRecordSize = kRecordLength + 2;

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The indicator as it is now, for Undo.
ErrCode RecordOld() {
    uint8_t record[kRecordSize] = {};
    Put16(record + kRecordKind, ModeCustomKind());
    size_t length = 0;
    if (const char* old = ModeCustomText()) {
        length = std::strlen(old);
        std::memcpy(record + kRecordText, old, length);
    }
    Put16(record + kRecordLength, static_cast<uint16_t>(length));
    return ViewUndoRecord(kViewUndoModeText, record, kRecordSize);
}

// Shows what is kept: the status bar's mode panel at once, and the
// caption's first stored text, which the caption falls back to after a
// menu's prompts (the cell line is written afresh too).
void Show() {
    if (const char* text = ModeCustomText()) {
        TitleBarSetText(kTitleSet, text, 1);
    } else {
        TitleBarSetText(0, nullptr, 1);
    }
    DisplayStateLive().viewFlags &= ~kVfCellLineShown;
    StatusModePanelRefresh(true);
}

void ReplayModeText(const uint8_t* data, uint16_t size) {
    if (size < kRecordSize) return;
    if (Get16(data + kRecordKind) != kModeCustomKindText) {
        ModeTextClear();
        return;
    }
    uint16_t length = Get16(data + kRecordLength);
    if (length > kModeCustomTextMax) length = kModeCustomTextMax;
    std::string text(reinterpret_cast<const char*>(data + kRecordText), length);
    ModeTextSet(text.c_str());
}

// {INDIKATOR "text"} sets the indicator; without an argument the standard
// one returns. An empty text shows as one blank, so the indicator stays
// a custom one rather than looking like none.
ErrCode CmdModeIndicator() {
    using macrocmds::Arg;
    using macrocmds::Given;
    if (!Given(0) || Arg(0).text == nullptr) return ModeTextClear();
    return ModeTextSet(Arg(0).text[0] != '\0' ? Arg(0).text : " ");
}

}  // namespace

ErrCode ModeTextSet(const char* text) {
    if (text == nullptr) return ModeTextClear();
    if (ErrCode err = RecordOld()) return err;
    ModeCustomTextKeep(text);
    Show();
    return kErrOk;
}

ErrCode ModeTextClear() {
    if (ErrCode err = RecordOld()) return err;
    ModeCustomTextKeep(nullptr);
    Show();
    return kErrOk;
}

namespace macrocmds {

void ModeIndicatorCommandInstall() {
    CmdBodySet(3702, CmdModeIndicator);
    ViewUndoSubtypeSet(kViewUndoModeText, ReplayModeText);
}

}  // namespace macrocmds
