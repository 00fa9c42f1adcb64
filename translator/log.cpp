// The translation log: a text file beside the workbook that lists what a
// translation could not carry over, sheet by sheet, with the counts at its
// head. Every item counts, so a log with any line in it survives the run;
// one with none is deleted. The log never takes the place of a file the
// translator did not write: beside the workbook it is created only where
// no file of its name is, or where the one there is an earlier log; else it
// goes to a new file of its own in the folder for temporary files.
#include <cstdio>
#include <cstring>

#include "translator/xlator.h"

namespace xl {

namespace {

constexpr uint32_t kNoLog = 0xFFFFFFFFu;
constexpr uint16_t kTextLogExt = 771;
constexpr uint16_t kTextHeadingRead = 3072;
constexpr uint16_t kTextHeadingWrite = 3073;
constexpr uint16_t kTextFileLine = 3078;
constexpr uint16_t kTextSheet = 3080;
constexpr uint16_t kTextEnd = 3081;
constexpr uint16_t kTextItems = 3084;
constexpr uint16_t kTextOwnName = 3134;
constexpr uint32_t kCountField = 10;

constexpr uint32_t kBufferBytes = 0x4000;

struct Log {
    uint32_t handle = kNoLog;
    // Lines wait here: a log of a million items is a few hundred writes.
    uint8_t buffer[kBufferBytes];
    uint32_t fill = 0;
    char path[200] = {};
    char document[200] = {};
    uint32_t itemsAt = 0;      // position of the counter line
    uint32_t items = 0;
};

Log& L() {
    static Log l;
    return l;
}

// Scratch for texts handed to the host: after the data segment's own areas.
AddinFar ScratchFar() { return DataFar() + kDataText; }

Err Flush() {
    Log& l = L();
    if (l.handle == kNoLog || l.fill == 0) return kOk;
    uint8_t* d = DataBytes();
    AddinFar src = ScratchFar();
    AddinFar out = DataFar() + kDataWord;
    Err result = kOk;
    for (uint32_t at = 0; at < l.fill;) {
        uint16_t n = static_cast<uint16_t>(l.fill - at > kDataTextBytes ? kDataTextBytes : l.fill - at);
        std::memcpy(d + kDataText, l.buffer + at, n);
        if (Host(480, {Lo(l.handle), Hi(l.handle), Lo(src), Hi(src), n, Lo(out), Hi(out)})) result = kErrDamaged;
        at += n;
    }
    l.fill = 0;
    return result;
}

// Line ends as they are: the program's set has no form of its own for them.
Err WriteRaw(const char* bytes, uint32_t length) {
    Log& l = L();
    if (l.handle == kNoLog) return kOk;
    if (l.fill + length > kBufferBytes) {
        if (Err e = Flush()) return e;
    }
    if (length > kBufferBytes) length = kBufferBytes;
    std::memcpy(l.buffer + l.fill, bytes, length);
    l.fill += length;
    return kOk;
}

Err End() { return WriteRaw("\r\n", 2); }

Err Write(const char* text) {
    Log& l = L();
    if (l.handle == kNoLog) return kOk;
    uint8_t* d = DataBytes();
    size_t n = std::strlen(text);
    if (n > kDataTextBytes - 1) n = kDataTextBytes - 1;
    // Into the Windows set: the log is read outside the program.
    std::memcpy(d + kDataText, text, n);
    d[kDataText + n] = 0;
    AddinFar src = ScratchFar();
    Host(378, {Lo(src), Hi(src), Lo(src), Hi(src), static_cast<uint16_t>(kDataTextBytes)});
    uint32_t length = static_cast<uint32_t>(strnlen(reinterpret_cast<char*>(d + kDataText), kDataTextBytes));
    char converted[kDataTextBytes];
    std::memcpy(converted, d + kDataText, length);
    return WriteRaw(converted, length);
}

uint32_t Tell() {
    Flush();
    AddinFar out = DataFar() + kDataWord;
    if (Host(475, {Lo(L().handle), Hi(L().handle), Lo(out), Hi(out)})) return 0;
    return AbiGetU32(DataBytes() + kDataWord);
}

void Seek(uint32_t at, uint16_t origin) {
    Flush();
    Host(476, {Lo(L().handle), Hi(L().handle), Lo(at), Hi(at), origin});
}

// Creates the log at a path only where nothing of the name is, or an earlier
// log of that heading is (answered by the host, which looks at the file's
// first line).
bool CreateOver(const char* path, uint16_t headingText) {
    uint8_t* d = DataBytes();
    std::strncpy(reinterpret_cast<char*>(d + kDataText), path, kDataTextBytes - 1);
    AddinFar far = ScratchFar();
    AddinFar out = DataFar() + kDataWord;
    const char* heading = XlatorText(headingText);
    std::strncpy(reinterpret_cast<char*>(d + kDataText + 256), heading, 200);
    AddinFar mark = far + 256;
    if (Host(523, {Lo(far), Hi(far), Lo(out), Hi(out), Lo(mark), Hi(mark)}) != 0) return false;
    L().handle = AbiGetU32(d + kDataWord);
    // The host tells where it made the file (the temporary folder's name).
    std::strncpy(L().path, reinterpret_cast<char*>(d + kDataText), sizeof L().path - 1);
    return true;
}

// An earlier log of a read or of a write may be written over.
bool Create(const char* path) {
    return CreateOver(path, kTextHeadingRead) || (path[0] != 0 && CreateOver(path, kTextHeadingWrite));
}

void Line(const char* text) {
    Write(text);
    End();
}

}  // namespace

Err LogOpen(const char* document, bool writing) {
    Log& l = L();
    l.handle = kNoLog;
    l.fill = 0;
    l.path[0] = 0;
    l.itemsAt = 0;
    l.items = 0;
    std::strncpy(l.document, document, sizeof l.document - 1);
    if (document[0] == 0) return kErrDamaged;
    // Beside the workbook, with the log's extension.
    char path[200];
    std::strncpy(path, document, sizeof path - 1);
    path[sizeof path - 1] = 0;
    char* dot = std::strrchr(path, '.');
    char* slash = std::strrchr(path, '\\');
    if (dot && (!slash || dot > slash)) *dot = 0;
    std::strncat(path, ".", sizeof path - std::strlen(path) - 1);
    std::strncat(path, XlatorText(kTextLogExt), sizeof path - std::strlen(path) - 1);
    if (!Create(path) && !Create("")) return kErrDamaged;
    Line(XlatorText(writing ? kTextHeadingWrite : kTextHeadingRead));
    End();
    char text[600];
    XlatorFormat(text, sizeof text, XlatorText(kTextFileLine), document, nullptr);
    Line(text);
    End();
    XlatorFormat(text, sizeof text, XlatorText(kTextOwnName), l.path, nullptr);
    Line(text);
    End();
    l.itemsAt = Tell();
    XlatorFormat(text, sizeof text, XlatorText(kTextItems), "          ", nullptr);
    Line(text);
    End();
    return kOk;
}

void LogSheetStart(const char* name) {
    if (L().handle == kNoLog) return;
    char text[600];
    XlatorFormat(text, sizeof text, XlatorText(kTextSheet), name, nullptr);
    End();
    Line(text);
}

void LogItem(uint16_t textNumber, const char* argument) {
    Log& l = L();
    ++l.items;
    if (l.handle == kNoLog) return;
    char text[600];
    XlatorFormat(text, sizeof text, XlatorText(textNumber), argument ? argument : "", nullptr);
    Write("  ");
    Line(text);
}

void LogLine(const char* line) {
    Log& l = L();
    ++l.items;
    if (l.handle == kNoLog) return;
    Write("  ");
    Line(line);
}

void LogText(const char* line) {
    if (L().handle == kNoLog) return;
    Write("  ");
    Line(line);
}

uint32_t LogItemCount() { return L().items; }

const char* LogPath() { return L().path; }

// Ends the log: the count into its field at the head, the end line; a log
// with nothing in it goes.
bool LogFinish() {
    Log& l = L();
    if (l.handle == kNoLog) return false;
    Line(XlatorText(kTextEnd));
    uint32_t end = Tell();
    char count[16];
    std::snprintf(count, sizeof count, "%-10u", l.items);
    char text[600];
    XlatorFormat(text, sizeof text, XlatorText(kTextItems), count, nullptr);
    Seek(l.itemsAt, 0);
    Write(text);
    Seek(end, 0);
    Flush();
    Host(478, {Lo(l.handle), Hi(l.handle)});
    l.handle = kNoLog;
    bool kept = l.items > 0;
    if (!kept) {
        uint8_t* d = DataBytes();
        std::strncpy(reinterpret_cast<char*>(d + kDataText), l.path, kDataTextBytes - 1);
        AddinFar far = ScratchFar();
        Host(520, {Lo(far), Hi(far)});
        l.path[0] = 0;
    }
    return kept;
}

void LogAbandon() {
    Log& l = L();
    if (l.handle == kNoLog) return;
    Flush();
    Host(478, {Lo(l.handle), Hi(l.handle)});
    l.handle = kNoLog;
}

}  // namespace xl
