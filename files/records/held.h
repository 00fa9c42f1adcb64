// Records an open file brought along that no built subsystem reads yet
// (charts, print settings, add-in entries): kept whole while the file is
// open and written back unchanged by its next save, so that opening and
// saving loses nothing. Each record keeps the sheet numbering of the file
// it came from; a save writes it back into the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "files/stream/scramble.h"

// The slot of the open-file record that holds them.
constexpr int kFileExtHeldRecords = kFileExtWorksheetRecords;

// The two families number their records apart: a record is written back
// only by a save in the family it came from.
struct HeldRecord {
    uint16_t type = 0;
    bool olderFamily = false;
    std::vector<uint8_t> data;
};

// The records held for an open file (null when it holds none).
const std::vector<HeldRecord>* HeldRecordsOf(FileId n);
// Adds one; 9218 when memory fails, 0 also for a file that is not open.
ErrCode HeldRecordAdd(FileId n, uint16_t type, const uint8_t* data, uint16_t length, bool olderFamily = false);
// Whether file n holds records of the other family than the one a save
// writes (they cannot go into it).
bool HeldRecordsOfOtherFamily(FileId n, bool olderFamily);
void HeldRecordsDrop(FileId n);
// For type 27: the tag word at data offset 0 (0 when the record is shorter).
uint16_t HeldRecordTag(const HeldRecord& r);

// The link records of data exchange (tags 19000 and 19001 of type 27).
// With the slots filled, the records an opened file brings go to the links
// instead of being held, and a save writes the links the file has now.
constexpr uint16_t kExtTagLinkItem = 19000;
constexpr uint16_t kExtTagLinkTarget = 19001;
struct LinkRecordHooks {
    // One record's data (its tag word first) at the open of file n.
    ErrCode (*read)(FileId n, const uint8_t* data, uint16_t length) = nullptr;
    // The file's records, each as its data with the tag word first.
    ErrCode (*write)(FileId n, std::vector<std::vector<uint8_t>>* out) = nullptr;
};
void LinkRecordHooksSet(const LinkRecordHooks& hooks);
const LinkRecordHooks& LinkRecordHooksGet();

// The print settings in the older family's records (the print range, the
// unformatted flag, header, footer, set-up text, margins and titles): an
// open gives them to the file's print settings (*taken set) instead of
// holding them; a save makes them from the settings, with 9539 in *warning
// when the settings hold more than the family keeps. Texts pass through
// the family's converter (direction 0 reads, 1 writes; null copies).
using HeldTextConvertFn = int (*)(const char* source, char* destination, size_t size, int direction);
ErrCode HeldOlderPrintRead(FileId n, const HeldRecord& r, HeldTextConvertFn convert, bool* taken);
std::vector<HeldRecord> HeldOlderPrintRecords(FileId n, HeldTextConvertFn convert, uint16_t* warning);

// The save counter of the file's first record: how often the file was
// saved in the current family. A save writes it one higher.
uint16_t HeldSaveCount(FileId n);
void HeldSaveCountSet(FileId n, uint16_t count);

// The password key a protected file was opened or saved with, kept for its
// next save (an inactive key when it has none).
void HeldPasswordSet(FileId n, const WsPasswordKey& key);
WsPasswordKey HeldPasswordGet(FileId n);
