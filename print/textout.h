// Classic text printing: the print ranges of the classic print settings laid
// out as lines of text, in character columns and line units (margins, page
// length, header and footer areas, border rows and columns, the worksheet
// frame, set-up strings, page-break labels), written through an output
// device vector. The one device here is the generic text device: its bytes
// go through the generic text printer driver's pass-through escape to the
// printer's port, or to a file. A job stays open between runs: a run goes
// on where the last one stopped, and only the page command or the next
// page break finishes a page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"

constexpr ErrCode kErrTextNothing = 9413;       // nothing chosen, or no print range
constexpr ErrCode kErrTextMargins = 9347;       // left margin not below the right one
constexpr ErrCode kErrTextNoLines = 9273;       // margins, header and footer leave no lines
constexpr ErrCode kErrTextFallback = 9335;      // the fallback table cannot be read
constexpr ErrCode kErrTextNoDevice = 9615;      // no port, output file or device context
constexpr ErrCode kErrTextAborted = 9614;
constexpr ErrCode kErrTextDiskFull = 9612;
constexpr ErrCode kErrTextNoMemory = 9613;
constexpr ErrCode kErrTextDevice = 9611;
constexpr ErrCode kErrTextRangeKind = 9529;     // not a plain range of this file
constexpr ErrCode kErrTextSetup = 8;            // a bad set-up string

// The output device vector: what the engine asks of a device.
struct PrintOutVector {
    ErrCode (*open)(const char* target) = nullptr;
    void (*info)(uint16_t out[11]) = nullptr;
    void (*release)() = nullptr;
    ErrCode (*start)() = nullptr;
    ErrCode (*verticalMove)(int n) = nullptr;
    ErrCode (*blanks)(int n) = nullptr;
    int (*textOut)(int length, const char* text, int startColumn, int width) = nullptr;
    int (*measure)(int length, const char* text) = nullptr;
    int (*fit)(int length, const char* text, int columns, int* count) = nullptr;
    ErrCode (*raw)(int length, const uint8_t* bytes) = nullptr;
    ErrCode (*endOfLine)() = nullptr;
    void (*setAttribute)(uint8_t attribute) = nullptr;
    void (*pageEject)() = nullptr;
    void (*setFont)(uint16_t request) = nullptr;
    int (*waitForPaper)(int mode) = nullptr;
    ErrCode (*end)() = nullptr;
    void (*setMode)() = nullptr;
};
// The vector of the open job (another device may take a slot).
PrintOutVector& PrintOut();

// Destinations.
constexpr int kTextToPrinter = 0;
constexpr int kTextToFile = 1;
constexpr int kTextToEncodedFile = 2;
// The destination and the output file the classic print menu chose.
void TextPrintChoose(int destination, const char* fileName);
int TextPrintChosenDestination();

ErrCode PrintOutSelect();
ErrCode GenericDeviceOpen();
ErrCode GenericDeviceEnd();
ErrCode GenericEscapeError(int code);

ErrCode TextPrintCheck();
ErrCode TextPrintOpen();
ErrCode TextPrintRun();
ErrCode TextPrintNotify();
ErrCode TextPrintClose();
ErrCode TextPrintAlign();
ErrCode TextPrintDestinationSet();
ErrCode TextPrintDestinationCheck();
void TextPrintDestinationCheckRequest();
// The classic Line (choice 1) and Page commands.
ErrCode TextAdvanceCommand(int choice);
ErrCode TextLineAdvance();
ErrCode TextPageAdvance();

bool TextPrintIsOpen();
int TextPrintPage();
int TextPrintLine();

// Each piece the generic device writes (spaces, line feeds, text), in
// order: what a run of blanks or line feeds turns into.
void TextDeviceWriteObserve(void (*observer)(uint8_t first, int length));

// Host services 156 to 159 and 169.
void TextPrintHostServicesInstall();
