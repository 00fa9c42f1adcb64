// The writer's shared declarations: the workbook writer driven by the
// file-write entry, the cell-format registry every cell record names its
// format through, and the name registry the formula translation into the
// foreign form registers and finds its references in.
//
// The writer reads the spreadsheet only through host services and writes
// version-4 records through one 4096-byte record buffer over the output
// file the host handed it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "translator/xlator.h"

namespace xl {

constexpr Err kErrSingleSheet = 9488;   // several sheets asked for as one worksheet
constexpr Err kErrRecordTooLong = 9237;

constexpr uint16_t kWriteSheetMode = 1;
constexpr uint16_t kWriteWorkbookMode = 2;

// ---- the record stream out ---------------------------------------------------
// The output host file (the host's handle for it) and the version written.
void BiffWriterReset(uint32_t hostFile, uint16_t version);
// A record: header now, body bytes as given (9237 past 4092 body bytes).
Err BiffPut(uint16_t number, const uint8_t* body, uint32_t length);
Err BiffFlush();
uint32_t BiffWriterTell();
// Overwrites bytes written earlier at a stream position, then returns to
// the end.
Err BiffPatch(uint32_t position, const uint8_t* bytes, uint32_t length);

// A record body being built, little-endian.
struct BodyOut {
    std::vector<uint8_t> b;
    void U8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v) { U8(v); U8(v >> 8); }
    void U32(uint32_t v) { U16(v); U16(v >> 16); }
    void F64(double v);
    void Bytes(const void* p, size_t n) {
        const auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    }
    // A text with its length byte (at most 255 bytes).
    void Text8(const std::string& s);
};
Err Put(uint16_t number, const BodyOut& body);

// ---- the writer ----------------------------------------------------------------
// Writes the current file of the host in the mode; 0 or the code to raise.
Err XlatorWriteWorkbook(uint16_t mode);

// A cell reference corner as the formula translation holds it: the sheet
// counted from the file's first, the column, the row and the relative
// flags (bit 0 column, bit 1 row, bit 2 sheet relative).
struct XlRefCorner {
    uint16_t sheet = 0;
    uint16_t column = 0;
    uint16_t row = 0;
    uint8_t flags = 0;
};

// ---- the name registry -------------------------------------------------------------
// While the writer collects (before the sheet's records), each call
// registers what it is given; while the cells are written it finds the
// entry. Each answers true with the file number (the EXTERNSHEET index
// from 1) and the name number within that file (for a reference to the
// sheet being written: the NAME number) the tokens carry.
bool WriterCollecting();
// A reference to a range of the file being written, with the range's
// name when the host has one of 1 to 15 characters (else empty).
bool ExtRefSheet(uint16_t targetSheet, const XlRefCorner& first, const XlRefCorner& last, const std::string& rangeName,
                 uint16_t* file, uint16_t* name);
// A reference into another file: `fileText` is the file text of the
// reference (its first two characters are skipped; the name ends before
// the first ">").
bool ExtRefOtherFile(const std::string& fileText, uint16_t targetSheet, const XlRefCorner& first,
                     const XlRefCorner& last, uint16_t* file, uint16_t* name);
// A name in another file given by its text (an add-in function's name,
// or a range name of a file the formula refers to); `known` false when its
// range is not known here (its EXTERNNAME then has no definition).
bool ExtRefNamed(const std::string& fileName, const std::string& nameText, const XlRefCorner& first,
                 const XlRefCorner& last, uint16_t* file, uint16_t* name, bool known = true);
// The NAME number of a range name of the sheet being written (case
// ignored); 0 when it has none.
uint16_t NameNumberOf(const std::string& name);
// The sheet being written, counted from the file's first.
uint16_t WriterSheet();

}  // namespace xl
