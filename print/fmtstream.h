// The format stream being loaded: font and page-layout libraries and
// companion files are read through four primitives over whatever the
// caller opened: a file handle, a memory image, or the shared stream (the
// program-wide current file handle, which may itself read a container or a
// memory image). The caller opens and closes; reads past the end answer -1
// (a byte or a word) or a short count, never more than is there.
#pragma once

#include <cstdint>

struct FileHandle;

void FmtStreamUseFile(FileHandle* handle);
void FmtStreamUseMemory(const uint8_t* data, uint32_t size);
void FmtStreamUseShared();
// No stream: every read answers the end.
void FmtStreamEnd();

int FmtStreamReadByte();
int FmtStreamReadWord();
int FmtStreamRead(uint8_t* buffer, int n);
void FmtStreamSkip(int n);
