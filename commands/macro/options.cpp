// The option lines of the program's own pages and toggles (options.h).
#include "commands/macro/options.h"

#include <cstdlib>

#include "commands/glue/textmacro.h"
#include "commands/macro/recorder.h"
#include "frame/frame.h"

namespace {

constexpr int kCmdScreenResume = 3677;
constexpr int kCmdScreenHold = 3678;
constexpr int kCmdInfoSet = 3900;
constexpr int kWordNo = 7172;
constexpr int kWordYes = 7173;

constexpr int kOptionControlPanel = 7031;
constexpr int kOptionStatusBar = 7032;
constexpr int kOptionScrollBars = 7036;
constexpr int kOptionFrame = 7038;
constexpr int kOptionSheetTabs = 7039;
constexpr int kOptionZeroDisplay = 7057;
constexpr int kOptionZeroText = 7059;
constexpr int kOptionSheetCurrency = 7072;
constexpr int kOptionCurrency = 7081;
constexpr int kZeroBlank = 7582;
constexpr int kZeroAsZero = 7583;
constexpr int kZeroAsText = 7584;
constexpr int kCurrencyNameBefore = 14179;

// Runs the formatted block, or frees what formatting left.
ErrCode RunBlock(int formatted, char* block) {
    // An unknown directive and a failed allocation in MacroTextFormat both end up here and are
    // reported as kErrMemFull. The block may still be null, which free accepts.
    if (formatted != 0 || block == nullptr) {
        std::free(block);
        return kErrMemFull;
    }
    MacroRunTextRecorded(block);
    return kErrOk;
}

}  // namespace

ErrCode ZeroDisplayRun(const char* fieldText) {
    const char* text = fieldText != nullptr ? fieldText : "";
    char* block = nullptr;
    size_t used = 0, capacity = 0;
    int rc;
    // A null field was turned into an empty text above, so it also shows zeros blank.
    if (*text == 0) {
        rc = MacroTextFormat("{%m \"%i\";\"%i\"}", &block, &used, &capacity, kCmdInfoSet, kOptionZeroDisplay,
                             kZeroBlank);
    } else if (text[0] == '0' && text[1] == 0) {
        rc = MacroTextFormat("{%m \"%i\";\"%i\"}", &block, &used, &capacity, kCmdInfoSet, kOptionZeroDisplay,
                             kZeroAsZero);
    } else {
        // Two lines go into one block: the first switches zeros to a text, the second gives that
        // text. The %s stands inside quotes, so a quote in the text is doubled and a"b is written
        // as a""b.
        rc = MacroTextFormat("{%m \"%i\";\"%i\"}{%m \"%i\";\"%s\"}", &block, &used, &capacity, kCmdInfoSet,
                             kOptionZeroDisplay, kZeroAsText, kCmdInfoSet, kOptionZeroText, text);
    }
    return RunBlock(rc, block);
}

ErrCode CurrencyOptionRun(bool sheetDefault, int currency) {
    char* block = nullptr;
    size_t used = 0, capacity = 0;
    // %i writes the resource text with the given id, not the number: currency 5 looks up text
    // 14184.
    int rc = MacroTextFormat("{%m \"%i\";\"%i\"}", &block, &used, &capacity, kCmdInfoSet,
                             sheetDefault ? kOptionSheetCurrency : kOptionCurrency, kCurrencyNameBefore + currency);
    return RunBlock(rc, block);
}

ErrCode ControlPanelToggleRun() {
    // The control panel alone decides the value for the five settings below, so parts that
    // differed before end up alike.
    const int value = ControlPanelShown() != 0 ? kWordNo : kWordYes;
    char* block = nullptr;
    size_t used = 0, capacity = 0;
    // The arguments must follow the directives in order: the hold command, five groups of command,
    // option and value, then the resume command. Several %m in one format work only because
    // MacroTextFormat formats without recording.
    int rc = MacroTextFormat("{%m}{%m \"%m\";%i}{%m \"%m\";%i}{%m \"%m\";%i}{%m \"%m\";%i}{%m \"%m\";%i}{%m}", &block,
                             &used, &capacity, kCmdScreenHold, kCmdInfoSet, kOptionControlPanel, value, kCmdInfoSet,
                             kOptionFrame, value, kCmdInfoSet, kOptionScrollBars, value, kCmdInfoSet,
                             kOptionStatusBar, value, kCmdInfoSet, kOptionSheetTabs, value, kCmdScreenResume);
    return RunBlock(rc, block);
}
