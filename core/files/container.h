// The container session of the file layer: the container library
// (QZWBEN01.DLL) is loaded once at start-up; while a container file is open
// the current file handle reads and writes the current value of the current
// object, and the library does its own stream I/O through the handlers of
// the meta-handler type "CW3" on the current file handle (the DOS file or
// the memory image).
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/filename.h"


constexpr const char* kContainerHandlerType = "CW3";
constexpr const char* kPropFormatDescription = "Tesra:TOOLS:FormatDescription";
constexpr const char* kPropExtendedPrefix = "Tesra:ExtendedObject:";
constexpr const char* kTypeExtendedObject = "Tesra:Type:ExtendedObject";

// 1 when the session exists (the library loaded and started).
int ContainerSessionStart();
void ContainerSessionEnd();

// Opens a container on the current file handle (the worksheet code's open
// call): reading reads the label and table of contents at the end of the
// stream; writing starts a new container after what the stream holds. The
// spec names the file the container belongs to. 0, or 9236 / 9237.
ErrCode ContainerOpen(bool reading, const FileSpec* spec);
bool ContainerIsOpen();
// 1 while the open container is a new one being written.
bool ContainerOpenForWriting();
// The container's last error (a layer error: 0, 7, 8 or 35).
uint16_t ContainerLastError();

ErrCode ContainerUseValue(bool reading, const char* property);
ErrCode ContainerOpenValue(bool reading, const char* property, const char* type);
ErrCode ContainerOpenProperty(bool reading, const char* property);
using ContainerWriterFn = ErrCode (*)(void* object, void* context);
ErrCode ContainerNewObject(ContainerWriterFn writer, void* context);
// Bytes of the current value; the count moved goes to *done. 0, or a layer
// error (1 when fewer bytes came than asked).
uint16_t ContainerReadValue(void* buffer, uint32_t offset, uint32_t count, uint32_t* done);
uint16_t ContainerWriteValue(const void* buffer, uint32_t offset, uint32_t count);
// The next object with the format-description property; 1 and its value
// current, 0 when there is none.
int ContainerNextFormatDescription();

// Objects the program does not know, carried across a load and a save.
ErrCode ContainerKeepExtendedObjects();
ErrCode ContainerWriteExtendedObjects();
void ContainerFreeExtendedObjects();
int ContainerExtendedCount();

// Used by the file layer: the stream of the current file handle.
uint16_t ContainerStreamRead(void* buffer, uint32_t count, uint32_t* done);
uint16_t ContainerStreamWrite(const void* buffer, uint32_t count);
// Closes the container (the current file handle is being closed), forgets
// it and its value and clears the container fields of the open file.
void ContainerCloseForHandle();
bool ContainerWriteInProgress();

// The library's error numbers as layer errors.
uint16_t ContainerErrorFromLibrary(uint32_t error);

// Database helpers kept beside the container.
ErrCode DbBusyCheck();
void DbSetRequestWord(int16_t word);   // -1: no request pending
void* DbRoot();
void DbSetRoot(void* root);
using DbTableFn = int (*)(void* table);
// Walks connections, their databases and their tables (block lists of
// entries {u16 in use, far sub-list or table object}).
int DbForEachTable(DbTableFn routine);
