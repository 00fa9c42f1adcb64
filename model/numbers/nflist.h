// The number format list: the general format kinds, the 44 currencies and
// the date and time forms that the format dialogs offer, built from data
// resource 1133 of the resource library and loaded at first use. Which
// entries are enabled is kept in "QzrR5.INI" [NFORMAT] "nflist".
#pragma once

#include <cstdint>

#include "core/errcode.h"

constexpr uint16_t kNumFmtListResource = 1133;
constexpr int kNumFmtListItemBytes = 10;
constexpr int kNumFmtListFirstCurrency = 13;

// Where the resource bytes come from: by default the resource library
// "QZWHEAP.DLL". A source answers the bytes and their size, or null.
using NumFmtListSourceFn = const uint8_t* (*)(uint32_t* size);
void NumFmtListSourceSet(NumFmtListSourceFn fn);
// The display names of entries (strings of the resource library); a
// source answers the length copied, 0 when there is none.
using NumFmtListStringFn = int (*)(uint16_t id, char* buffer, int size);
void NumFmtListStringSourceSet(NumFmtListStringFn fn);
// The international date and time form indexes the names of entries 51, 52,
// 55 and 56 follow (by default those of the international block).
using NumFmtListFormFn = int (*)(int times);
void NumFmtListFormSourceSet(NumFmtListFormFn fn);
// The dialog context's kind word (1 hides "Automatisk" and "Etikett").
void NumFmtListDialogKindSet(int kind);

// 0, -4 (resource missing or malformed), -1 (memory).
int NumFmtListLoad();
bool NumFmtListIsLoaded();
int NumFmtListCount();
int NumFmtListEnabledCount();
int NumFmtListIsEnabled(int n);
void NumFmtListEnable(int n, bool on);
int NumFmtListId(int n);
int NumFmtListDecimals(int n);
int NumFmtListCurrency(int n);        // currency number of an entry (0 none)
void NumFmtListTexts(int n, uint16_t* description, uint16_t* second);
int NumFmtListDisplayName(int n, char* out, int size);
int NumFmtListCurrencyMap(int mode, int value);
int NumFmtListNthEnabled(int k);
int NumFmtListEnabledIndex(int n);
void NumFmtListSave();
void NumFmtListFree();
void NumFmtListDropIntlNames(int kind);
