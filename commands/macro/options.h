// The option lines of the program's own pages and toggles. A setting the
// user changes there is made by running set-information lines as macro
// text, which the transcript keeps as they run; played back on another
// sheet or after a restart they set the same settings. The builders only
// format the lines as the toggles and pages write them and run them.
#pragma once

#include "core/errcode.h"

// Zero display from the text of the worksheet defaults' zero field: empty
// shows zeros blank, "0" shows them as 0, any other text shows that text.
ErrCode ZeroDisplayRun(const char* fieldText);
// A currency chosen on the international page (the program's default) or
// on the worksheet defaults page (the current sheet's own): currency n is
// named by the name text 14179 + n.
ErrCode CurrencyOptionRun(bool sheetDefault, int currency);
// The control panel's toggle: hides the control panel, the frame, the
// scroll bars, the status bar and the sheet tabs while the control panel
// is shown, shows them all while it is hidden.
ErrCode ControlPanelToggleRun();
