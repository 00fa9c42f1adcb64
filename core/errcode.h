// Status codes: 0 is success; any other value is the number of a message text
// in the resource-text file, so a failure can be shown as it travels. Every
// message number the program raises is named here once.
#pragma once

#include <cstdint>

using ErrCode = uint16_t;
using ResTextId = uint16_t;

// Names the 16-bit status codes that travel up through the program and can end as a message on the
// screen. ErrCode and ResTextId are both uint16_t, so a code serves as a text number without
// conversion, and the compiler does not notice when one is passed where the other is meant.
// Success is zero, so a caller can test a result as a plain condition. A changed value needs a
// text under the new number.
constexpr ErrCode kErrOk = 0;
constexpr ErrCode kErrDbBusy = 9217;
constexpr ErrCode kErrMemFull = 9218;
constexpr ErrCode kErrCurrencyNumber = 9219;
constexpr ErrCode kErrCannotLoad = 9222;
constexpr ErrCode kErrColumnHidden = 9233;
constexpr ErrCode kErrContainerRead = 9236;
constexpr ErrCode kErrContainerWrite = 9237;
constexpr ErrCode kErrFileNoFile = 9238;
constexpr ErrCode kErrContainer = 9240;
constexpr ErrCode kErrWriteFailed = 9242;
constexpr ErrCode kErrFileBadDir = 9252;
// Answered before any byte is copied, when the backup's name belongs to a file that the program
// itself has open.
constexpr ErrCode kErrFileBackupOpen = 9268;
// Covers the other ways a backup can fail: a name that cannot be built, a position that cannot be
// read or set, a failed read or a failed write.
constexpr ErrCode kErrFileBackupWrite = 9269;
constexpr ErrCode kErrLockBusy = 9272;
constexpr ErrCode kErrFileCodeTooSmall = 9279;
constexpr ErrCode kErrProtectedCell = 9284;
constexpr ErrCode kErrLinkNotWorksheet = 9287;
constexpr ErrCode kErrFileBadPath = 9304;
constexpr ErrCode kErrBadRef = 9305;
constexpr ErrCode kErrNotARange = 9313;
constexpr ErrCode kErrLockBreak = 9317;
constexpr ErrCode kErrFontNotSet = 9324;
constexpr ErrCode kErrNotIterable = 9330;
constexpr ErrCode kErrFileTooLong = 9333;
constexpr ErrCode kErrResLib = 9343;
constexpr ErrCode kErrFileIsOpen = 9350;
constexpr ErrCode kErrWrongPassword = 9351;
constexpr ErrCode kErrTextTooLong = 9355;
constexpr ErrCode kErrFileSealed = 9361;  // the file is sealed or reserved
constexpr ErrCode kErrSheetFileLocked = 9362;
constexpr ErrCode kErrCommandTooLong = 9376;
constexpr ErrCode kErrNoCommandInterpreter = 9377;
constexpr ErrCode kErrHeldAlready = 9379;
constexpr ErrCode kErrHoldNoPath = 9380;
constexpr ErrCode kErrNeedsPassword = 9381;
// Answered when the handle is already closed, or when the file cannot be cut to length or given
// its time.
constexpr ErrCode kErrFileFinish = 9388;
constexpr ErrCode kErrSheetFileNotLocked = 9389;
constexpr ErrCode kErrAutoSaveFailed = 9393;
constexpr ErrCode kErrAutoSaveOff = 9394;
// FileErrorToMessage falls back to this for a file-layer code that has no case of its own.
constexpr ErrCode kErrFileGeneric = 9439;
constexpr ErrCode kErrUndoDbBusy = 9448;
constexpr ErrCode kErrUndoRefused = 9449;
constexpr ErrCode kErrDialogLib = 9467;
constexpr ErrCode kErrStylePoolFull = 9478;
constexpr ErrCode kErrCollection = 9484;
constexpr ErrCode kErrWindowUpdatesHeld = 9485;
constexpr ErrCode kErrPanelUpdatesFrozen = 9486;
constexpr ErrCode kErrSheetNotReachable = 9490;
constexpr ErrCode kErrUndoNotRecording = 9491;
constexpr ErrCode kErrFormulaTooLong = 9497;
constexpr ErrCode kErrWindowLimit = 9498;
constexpr ErrCode kErrTooManySheets = 9499;
constexpr ErrCode kErrFileNameLong = 9505;
constexpr ErrCode kErrFileDirLong = 9506;
constexpr ErrCode kErrFileExtLong = 9507;
constexpr ErrCode kErrFormulaTooComplex = 9535;
constexpr ErrCode kErrFileDriveBad = 9536;
constexpr ErrCode kErrFileBadChar = 9537;
constexpr ErrCode kErrFontTableFull = 9586;
constexpr ErrCode kErrFontLayerMissing = 9587;
constexpr ErrCode kErrSessionBusy = 9602;
constexpr ErrCode kErrCurrencyNotUnique = 9627;
constexpr ErrCode kErrNumberOutOfRange = 9628;
constexpr ErrCode kErrAddinHost = 9730;
constexpr ErrCode kErrOleStart = 9997;
