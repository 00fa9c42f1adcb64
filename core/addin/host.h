// The add-in host's routines, shared by its parts: the service table and
// its dispatcher, the call gate, the manager of loaded add-ins, the event
// callbacks, the add-in @functions and macro commands, the attached lists
// and the client library. The add-ins see none of this directly: they get
// the vector of abi.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/addin/abi.h"
#include "core/errcode.h"
#include "platform/types.h"

// ---- The vector (addin.cpp) -------------------------------------------------------
HostServiceVector& HostVector();
AddinFar HostVectorFar();   // 0 before the host is set up

// ---- Services (services.cpp) -----------------------------------------------------
constexpr int kServiceAnyWords = -1;
// Clears the table and enters the host's own core services.
void HostServicesReset();
// Enters a host routine that takes `words` argument words.
void HostServiceInstall(int n, HostHandler handler, int words);
// An entry whose handler lives in a cell filled at run time.
void HostServiceInstallCell(int n, HostHandler* cell, int words);
void HostServiceSet(HostHandler handler, int16_t n);   // n < 0: the catch-all cell
HostHandler HostServiceGet(int16_t n);
int HostServiceWords(int n);                           // kServiceAnyWords or the count
uint32_t HostDispatch(uint16_t service, uint16_t count, const uint16_t* words);
// Why the last dispatch answered without calling a handler (0 when it called one).
ErrCode HostDispatchLastError();

// ---- Call gate (gate.cpp) ------------------------------------------------------------
constexpr int kAddinMaxNesting = 50;
void GateReset();
uint32_t AddinCallGate(AddinFar record, AddinRoutine routine, uint16_t bytes, const uint8_t* args);
void HostRaiseError(uint16_t code);
uint16_t HostYield();
uint16_t AddinEndSelf();
uint16_t AddinCallDepth();
AddinFar AddinCurrentRecord();
void AddinFramePush(AddinFar frame, AddinFar record);
void AddinFramePop(AddinFar frame, uint16_t keepStack);
int GateDepth();
// Whether a call into the add-in of that id is in progress (its code must
// stay loaded).
bool GateRunning(uint16_t id);
// The add-in's own error text (set through the vector): the text, and
// whether an add-in set one since the last take.
uint16_t AddinSetErrorText(AddinFar text);
const char* AddinErrorText();
// Makes the text the current error text: answers -2, an error whose text is set.
ErrCode AddinErrorSetCurrent(const char* text);

// ---- Records and loaded add-ins (manager.cpp) -------------------------------------
uint8_t* RecordBytes(AddinFar record);   // nullptr for an unknown address
int16_t RecordMarker(AddinFar record);
void RecordSetMarker(AddinFar record, int16_t marker);
uint16_t RecordId(AddinFar record);
std::string RecordName(AddinFar record);
AddinFar AddinFirstRecord();
AddinFar AddinFindRecord(uint16_t id);
AddinFar AddinRecordCreate(AddinFar binding, AddinFar record);
void AddinRecordUnlink(uint16_t id);

// An entry of the loaded-add-in list.
constexpr uint32_t kEntryManaged = 0x40;
constexpr uint32_t kEntryClient = 0x80;
constexpr uint32_t kEntryDriver = 0x2000;
constexpr uint32_t kEntryRunnable = 0x4000;
constexpr uint32_t kEntryById = 0x80000000u;
constexpr uint32_t kEntryKeyMask = 0x7;
struct AddinListEntry {
    uint32_t flags = 0;
    std::string spec;        // the library's path as loaded
    uint16_t sequence = 0;
    int16_t driverId = -1;
    int clientIndex = -1;    // the client library's number for it
    int users = 0;           // attached nodes that name it
};
const std::vector<AddinListEntry*>& AddinLoadedList();
AddinListEntry* AddinEntryById(uint16_t id);

ErrCode AddinLoadDriver(const char* path, uint16_t* id, bool hostRecord);
ErrCode AddinInitDriver(uint16_t id);
ErrCode AddinInvokeDriver(uint16_t id, uint16_t command);
int AddinUnloadDriver(uint16_t id, bool callTerminate);
void AddinTerminateAll();
// Loads an add-in file: 0 or 2 (wants a second stage) with the list entry
// in *out, or an ErrCode.
ErrCode AddinLoadFile(const char* path, bool secondStage, AddinListEntry** out);
// Removes a list entry: its names, its driver, its client add-in.
void AddinEntryFree(AddinListEntry* entry);
void AddinDropById(uint16_t id);
// The folder for add-ins of the configuration, and the program's folder.
std::string AddinDirectory();
void AddinDirectorySetText(const std::string& dir);
// An add-in failure in words (the failure kinds 5 to 15 of the add-in text
// file, its marker replaced by the add-in's name) made the current error
// text: -2. Codes 0 to 3, 9218 and 9739 and the host's own messages pass
// unchanged; -1 takes the fallback kind.
ErrCode AddinFailureText(int code, int fallback, const char* name);
// Where an add-in of that name is found: the program directory first, then
// the add-in folder; a name with a folder only in one of those two. Empty
// when neither has it.
std::string AddinResolvePath(const char* name);
// Whether the folder (a DOS or Linux path) is the program's folder or the
// add-in folder: the only places add-ins load from.
bool AddinFolderInstalled(const char* folder);
void ManagerReset();

// Built-in table entries.
constexpr int16_t kStateNotLoaded = -1;
constexpr int16_t kStateUnavailable = -256;
constexpr int16_t kStateClient = 0x7FFF;
struct AddinTableEntry {
    int16_t state;
    const char* display;
    const char* library;
    bool client;
    uint16_t failureText;
    AddinListEntry* entry = nullptr;
};
constexpr int kBuiltinAddins = 12;
AddinTableEntry* AddinBuiltin(int index);
AddinTableEntry* AddinBuiltinByName(const char* display);
ErrCode AddinLoad(AddinTableEntry* entry);
ErrCode AddinLoadByName(const char* display);

// ---- Event callbacks (callbacks.cpp) --------------------------------------------
constexpr int kCallbackGroups = 101;
AddinFar AddinCallbackRegister(uint16_t group, uint16_t mask, uint16_t claiming, AddinRoutine routine,
                               AddinFar node, AddinFar owner, AddinFar user);
AddinFar AddinCallbackCancel(uint16_t mask, AddinFar node);
void AddinCallbacksDrop(uint16_t id);
uint16_t AddinEventBroadcast(AddinFar eventRecord);
uint16_t AddinBroadcast(uint16_t event, uint16_t phase, uint16_t result, AddinFar data);
int AddinCallbackCount(int group);
// The lines of the last broadcast that collected several errors.
const std::vector<std::string>& AddinErrorLines();
uint16_t AddinUndoRecord(AddinFar data, uint16_t size);
// The idle tick's notification is wanted while the client library is
// loaded: call after it comes or goes.
void CallbacksIdleUpdate();
void CallbacksReset();

// ---- @functions and macro commands (functions.cpp) -------------------------------
constexpr int kNameMax = 16;
enum AddinNameKind : uint16_t {
    kNameDirect = 0,      // a driver add-in's routine on the value stack
    kNameFunction = 1,
    kNameClient = 2,      // through the client library
    kNameFunction3 = 3,
    kNameBridge = 4,      // through the type letters of the bridge
};
// In the flags of a registration: the name is a macro command.
constexpr uint32_t kNameCommandFlag = 0x100;
struct AddinNameEntry {
    AddinRoutine routine = nullptr;
    uint16_t ownerId = 0;                 // the driver add-in's id, 0 when none
    AddinTableEntry* builtin = nullptr;   // the built-in add-in that owns it
    int clientIndex = -1;
    uint16_t clientRoutine = 0;
    uint8_t args = 0;
    uint8_t maxArgs = 0;
    std::string types;                    // the bridge's letters, result first
    uint32_t flags = 0;
    uint16_t kind = 0;
    std::string name;
};
// Registers an @function (kinds 1 and 3, and the bridge's 4 and the direct
// 0 when `function`) or a macro command. 1, or 0 when refused.
int AddinRegisterName(const char* name, bool function, const AddinNameEntry& entry);
int AddinNameRemove(const char* name, bool function);
AddinNameEntry* AddinFunctionFind(const char* name);
AddinNameEntry* AddinCommandFind(const char* name);
std::vector<std::string> AddinNames(bool functions, bool commands);
ErrCode AddinFunctionCall(AddinNameEntry* entry, int n);
// The @function of that name with the top n values: one result in their place.
void AddinFunctionRun(int n, AddinNameEntry* entry);
bool AddinFunctionRunByName(const char* name, int n);
ErrCode AddinCommandRun(uint16_t argument, AddinNameEntry* entry);
// The flags of the add-in command that runs now, 0 when none does.
uint32_t AddinCurrentCommandFlags();
void AddinNamesDropOwner(uint16_t id, int clientIndex);
uint16_t AddinRegisterFunction(AddinFar name, uint16_t args, AddinFar types, uint16_t kind, uint32_t flags,
                               AddinRoutine routine);
// Enters the names of the add-ins that come with the program (once their
// texts are loaded), each owned by its built-in table entry.
void AddinInstallBuiltins();
void FunctionsReset();

// ---- Attached add-ins (commands.cpp) -------------------------------------------
constexpr int kAttachMax = 15;
constexpr int kScopeProgram = 1;
constexpr int kScopeFile = 2;
ErrCode AddinAttach(const char* path, int scope, AddinListEntry** out);
ErrCode AddinDetachByName(const char* name, int scope);
// Attaches an add-in named by the user, program-wide, and runs it: a
// built-in add-in by its name, else a library of the program's folder or
// the add-in folder (a name with any other folder is refused with 9743).
ErrCode AddinAttachNamed(const char* name);
// Detaches the program-wide add-in of that library name (its folder and
// the extension ".DLL" may be left out): 0, or 9738 when none is attached.
ErrCode AddinDetachNamed(const char* name);
// Detaches every add-in of the scope: 0, or 9732 when none is attached.
ErrCode AddinDetachAll(int scope);
ErrCode AddinListFull(int scope);
ErrCode AddinListEmpty(int scope);
int AddinAttachedCount(int scope);
std::vector<std::string> AddinAttachedNames(int scope);
void AddinKeyAssign(AddinListEntry* entry, int key);
ErrCode AddinInvokeKey(int key);
// Makes the folder of the path (or the folder itself) the add-in folder:
// 0, or 9252 when there is no such folder.
ErrCode AddinDirectorySet(const char* path);
// The library names of the loaded add-ins whose flags hold all of these.
std::vector<std::string> AddinNamesMatching(uint32_t flags);
// Takes key n from every add-in attached program-wide and gives it to the
// one attached last.
void AddinAssignKey(int key);
// Gives the add-in being attached to the current file the choice-th free key.
void AddinSetKey(int choice);
std::vector<int> AddinFreeKeys();
// The key menus after an attach, through the edit line's pop-up prompt: the
// program's offers no key and the three keys, the file's no key and the
// free keys. 0 when the menu waits for the user, else nothing to wait for.
int AddinMenuProgram();
int AddinMenuFile();
// The add-in dialog's list: a heading and fifteen rows, once per opening.
void AddinDialogOpened();
bool AddinDialogFill(int scope, std::vector<std::string>* rows);
struct BlkList;
// Appends the library names of the scope to a block list: 0, 9218, or 9735
// without a list.
ErrCode AddinNamesToList(BlkList* list, int scope);
// The names of the @function table (1), the command table (2) or both (3)
// into successive cells of the range node: 0 or 9330.
ErrCode AddinFunctionNamesToRange(uint32_t range, int tables);
void AddinListChanged(int scope, bool set);
bool AddinListIsChanged(int scope);
ErrCode AddinInstallAll();
ErrCode AddinWriteAutoload();
void AttachReset();
void AttachForgetEntry(AddinListEntry* entry);

// ---- Shims (shims.cpp) -------------------------------------------------------------
void ShimsReset();
void ShimsInstall();
void AddinSheetsMoved(int first, int last, bool deleted);
// The open-file list's form: count sheets inserted (> 0) or removed (< 0) at start.
void AddinSheetsShifted(int start, int count);
std::vector<int32_t> AddinWatchedSheets();
// The watched cell addresses follow their cells: adjust answers an
// address's new value (all bits set once its cell is gone, which no later
// change touches again).
void AddinWatchedAddressesAdjust(uint32_t (*adjust)(uint32_t address, void* ctx), void* ctx);
std::vector<uint32_t> AddinWatchedAddresses();
void AddinHostStatusSet(uint16_t word);   // what services 176 and 467 answer
uint16_t AddinFileWord();                 // the file service 533 named
// Writes the host's service routine, completion routine and callback pairs
// into the client library's host block.
void LciBlockEntries(uint8_t* block);
int LciContextTake();
void LciContextRelease(int n);
void LciContextSet(int n, AddinRoutine routine, uint16_t word1, uint16_t word2);

// ---- Routine handles (routines.cpp) --------------------------------------------
// A record's 4-byte routine field holds a handle of this table, never a
// pointer: the add-in registers its routine (service 704) and stores the
// handle. The handles of an add-in go when it is unloaded; an unknown or
// released handle is refused with 9744 and nothing is called.
constexpr int kServiceRoutineHandle = 704;
// Registers a routine of the add-in with that id (0: the host's own): its
// nonzero handle (the same routine keeps its handle), 0 for a null routine.
uint32_t AddinRoutineHandle(uint16_t owner, AddinRoutine routine);
AddinRoutine AddinRoutineOf(uint32_t handle, uint16_t* owner);
// Calls the routine through the gate (the host's own directly): 0, or 9744
// when the handle names no routine (the routine is not called).
ErrCode AddinRoutineCall(uint32_t handle, const uint8_t* args, uint16_t bytes, uint32_t* result);
void AddinRoutineHandlesRelease(uint16_t owner);
void AddinRoutineHandleRelease(uint32_t handle);
void AddinRoutinesInstall();
void AddinRoutinesReset();
// The handle of the host's own prompt-wait routine (slot 0 of the vector):
// an answer given to it is released by the add-in, not by the host.
uint32_t AddinPromptWaitHandle();

// ---- Prompts (prompt.cpp) --------------------------------------------------------------
// The bytes at a far address when n of them lie within its block (a record
// an add-in hands over); null otherwise.
uint8_t* AddinFarBytes(AddinFar far, uint16_t n);
// The vector's prompt slot: asks and waits (a nested main loop) for the
// answer; the answer block's far address, 0 when there is none.
uint32_t HostPrompt(AddinFar record);
void AddinPromptServicesInstall();
void AddinPromptWaitReset();

// ---- Files and bound libraries (hostfiles.cpp) --------------------------------
struct FileSpec;
void HostFilesInstall();
void HostFilesReset();
// The directory spec that service 178 last made current.
const FileSpec* AddinDirSpec();
// The entries of a library the host bound by ordinal, which service 211
// hands out by kind (1 the library loaded at start-up, 3 the country
// driver, 5 the one behind services 101 and 341). The entries must live
// until they are bound anew; null unbinds.
void AddinEntryTableBind(int kind, void* const* entries, uint16_t count);

// ---- Client library (lci.cpp) --------------------------------------------------------
ErrCode LciLoad();
bool LciReady();
AddinFar LciHostBlock();
// A call of one of its operations; kErrAddinClientMissing when it is not loaded.
uint32_t LciCall(int ordinal, const uint32_t* args, int count);
void LciEnd();
// A client add-in's run that answered 2 is pending; the completion step
// continues it (after each idle step of the library) until it finishes.
void LciRunPending(int index);
int LciPendingRun();
void LciCompletionStep();
// The client add-in the library is running now (its index), -1 none.
int LciCallingClient();
// The owner word of a client add-in's routine handles.
constexpr uint16_t kRoutineOwnerClient = 0x8000;
void LciIdle(uint16_t commandContext);
