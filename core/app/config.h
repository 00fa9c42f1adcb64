// The configuration file "QzrR5.INI" and the [config] settings table.
//
// The file is read whole into an image and lookups are answered from it by
// our own parser; writes go through WritePrivateProfileString to the same
// path and drop the image, so the next lookup reads the file again.
// Section and key names match whole (ignoring case): "TIME" never reads the
// line of "TIME_DATE". Lines may end in CR LF, CR or LF alone, and the last
// line needs no end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"


constexpr const char* kCfgIniName = "QzrR5.INI";
constexpr const char* kCfgSection = "config";

// Locate and load the file: path is the -i value (used as it stands) or
// null for the Windows directory, which is seeded on first start from the
// default file of the program directory. 0, 9304 or 9222.
ErrCode IniLoad(const char* path);
// Length of the text placed in buffer (at most size - 1 bytes; the rest of
// the buffer is zero-filled). A null key lists the section's key names, each
// zero-terminated, with one more zero after the last.
uint16_t IniGetString(const char* section, const char* key, const char* def, char* buffer, uint16_t size);
// 1 on success, 0 when the write failed.
int IniPutString(const char* section, const char* key, const char* value);
int IniGetInt(const char* section, const char* key, int def);
// Written as signed decimal text, so a negative number reads back the same.
int IniPutInt(const char* section, const char* key, int value);

const char* IniPath();            // the full path of the file (DOS form, at most 157 bytes)
bool IniImageLock();              // false when the image cannot be (re)loaded
void IniImageUnlock();
void IniImageFree();
uint16_t CfgIniLineCount();          // lines of the current image (0 when dropped)

// The [config] settings table.
constexpr int kCfgRowCount = 36;
constexpr int kCfgRowSize = 27;
struct CfgRow {
    char name[19];
    char defaultText[6];
    uint16_t kind;                // 0 integer, n > 0 string of at most n bytes
};
extern CfgRow CfgKeyTable[kCfgRowCount];

// Handler of a row. Action 1 applies: integer rows get the value and return
// 0; string rows get the value's length and return the buffer to copy the
// value into (0: nothing to copy). Any other action reports the current
// value: the integer, or the text's address (0 when there is none).
using CfgHandler = intptr_t (*)(int action, intptr_t value);
// Replace a row's handler (subsystems that own a setting install their own);
// null restores the built-in one, which keeps the value in CfgValues.
void CfgSetHandler(int row, CfgHandler handler);
int CfgRowFind(const char* key);   // row number or -1

// 1 apply the file's values, 0 write back values that differ from the file,
// 2 write back every value. 1 on success, 0 when a write failed.
int CfgTableSync(int action);
// Start-up: preset texts from the resource texts, read [directories]
// personal and take the country driver's international defaults, then
// apply the table.
int CfgStartTexts();

// Values kept by the built-in handlers.
struct CfgValueStore {
    int32_t ints[kCfgRowCount] = {};
    char defaultDir[158] = {};
    bool followWorkDir = true;
    char readExt[4] = {};
    char writeExt[4] = {};
    std::string setupString;          // empty: no set-up block
    bool hasSetupString = false;
    char currency[20] = {};
    uint16_t currencyLength = 0;
    char templateDir[158] = {};
    bool negativeOn = true;           // NEGATIVE is applied inverted
    int32_t refreshReload = 18;       // INTERVAL * 18
};
extern CfgValueStore CfgValues;

// Undo record of AUTOEXEC: the old value (u16).
constexpr uint16_t kUndoTypeAutoexec = 71;

// CfgAutoexec and its host services (96 on, 97 off, 99 read, 98 write back).
extern uint16_t CfgAutoexec;
void CfgAutoexecSet(bool on);
uint16_t CfgAutoexecGet();
ErrCode CfgWriteBackChanged();    // 0, or 9242 when a write failed

// SKIP_WELCOME also sets the start-up's skip flag while that is 0.
void CfgSetSkipWelcomeVar(uint16_t* var);

// Texts of the file layer preset at start-up (at most 6 characters each).
extern char CfgFileTexts[6][7];
// The six directory texts (default, template and the others) that start as
// the current drive and directory when the file is loaded.
extern char CfgDirTexts[6][129];

// [directories] personal, with a trailing backslash; empty when not set.
const char* CfgPersonalDir();

// File helpers shared with the resource texts.
std::string CfgProgramDir();                    // Linux path, no trailing slash
std::string CfgHostPath(const char* path);      // a DOS or Linux path as a Linux path
bool CfgIsFile(const std::string& hostPath);
std::string CfgJoin(const std::string& dir, const char* name);
// 0, 9222 when the file cannot be read, 9218 when it is too large to hold.
ErrCode CfgReadWhole(const std::string& hostPath, std::vector<uint8_t>& out);

// "CopyPriority" / "PastePriority": move the formats named in the
// comma-separated list, in its order, to the front; names not found are
// skipped and the other formats keep their order behind the named ones.
void CfgFormatPriorities(std::vector<std::string>& formats, const char* list);
