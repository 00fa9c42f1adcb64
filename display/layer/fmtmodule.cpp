#include "display/layer/fmtmodule.h"

#include <cstdlib>
#include <cstring>

namespace {

FmtModuleServices g_services;

}  // namespace

void FmtModuleServicesSet(const FmtModuleServices& services) { g_services = services; }
const FmtModuleServices& FmtModuleServicesGet() { return g_services; }

void* FmtAllocUndo(uint32_t bytes) {
    if (g_services.allocUndo) return g_services.allocUndo(bytes);
    return std::calloc(1, bytes == 0 ? 1 : bytes);
}

ErrCode FmtCopyUndo(void* dest, const void* src, uint32_t n) {
    if (g_services.copyUndo) return g_services.copyUndo(dest, src, n);
    if (dest != nullptr && src != nullptr && n > 0) std::memmove(dest, src, n);
    return kErrOk;
}

ErrCode FmtUndoSaveBytes(void* address, uint32_t n) {
    return g_services.undoSaveBytes ? g_services.undoSaveBytes(address, n) : kErrOk;
}

ErrCode FmtUndoRecord(const uint8_t* record, uint16_t length) {
    return g_services.undoRecord ? g_services.undoRecord(record, length) : kErrOk;
}

void* FmtSetPtrUndo(void** field, void* value) {
    if (g_services.setPtrUndo) return g_services.setPtrUndo(field, value);
    if (field != nullptr) *field = value;
    return value;
}

ErrCode FmtStrCopyIfDiffers(char* field, size_t fieldBytes, const char* text) {
    if (g_services.strCopyIfDiffers) return g_services.strCopyIfDiffers(field, fieldBytes, text);
    if (field == nullptr || fieldBytes == 0) return kErrOk;
    if (text == nullptr) text = "";
    size_t n = std::strlen(text);
    if (n >= fieldBytes) n = fieldBytes - 1;
    std::memcpy(field, text, n);
    field[n] = 0;
    return kErrOk;
}

const char* FmtText(int id) {
    const char* t = g_services.text ? g_services.text(id) : nullptr;
    return t != nullptr ? t : "";
}

int FmtTextFileLoaded() { return g_services.textFileLoaded ? g_services.textFileLoaded() : 0; }

ErrCode FmtRangeApply(uint16_t code, const RangeRect& range) {
    return g_services.rangeApply ? g_services.rangeApply(code, range) : kErrOk;
}

int FmtRangePrompt() { return g_services.rangePrompt ? g_services.rangePrompt() : 1; }

const uint8_t* FmtHostRequest(const uint8_t* block) {
    return g_services.hostRequest ? g_services.hostRequest(block) : nullptr;
}

ErrCode JournalWrite(int opcode, uint16_t bytes, const uint8_t* args) {
    return g_services.journalWrite ? g_services.journalWrite(opcode, bytes, args) : kErrOk;
}

int PrinterList(char* buffer, int size) {
    return g_services.printerList ? g_services.printerList(buffer, size) : -1;
}

int FmtFileReadByte() { return g_services.fileReadByte ? g_services.fileReadByte() : -1; }
int FmtFileReadWord() { return g_services.fileReadWord ? g_services.fileReadWord() : -1; }
int FmtFileRead(uint8_t* buffer, int n) { return g_services.fileRead ? g_services.fileRead(buffer, n) : 0; }
void FmtFileSkip(int n) {
    if (g_services.fileSkip) g_services.fileSkip(n);
}

int FmtPrintBreakKind(CellAddr cell) { return g_services.printBreakKind ? g_services.printBreakKind(cell) : 0; }
