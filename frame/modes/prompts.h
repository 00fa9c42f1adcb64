// The prompt stack and the text prompts. Every prompt of the mode engine
// leaves an entry here that keeps its answer, so that a later command node
// can collect it by prompt id, so that going back with Escape finds the
// earlier answers again, and so that a prompt reached twice in one
// dialogue reuses its entry. Entry 0 is the base: the return-to-ready node.
//
// A text prompt (kind 5) runs on the main edit record, the one the cell
// entry uses: after the header come its settings (u16 capacity, u16 result
// buffer, init routine, u8 prompt flags, u8 initial edit flags, validate
// routine) and its done record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "frame/modes/engine.h"

constexpr int kPromptStackSize = 20;

// Prompt flags of a text prompt.
constexpr uint8_t kTextPromptFirstKey = 0x01;    // the starting key is the first typed one
constexpr uint8_t kTextPromptReplace = 0x02;     // a first typed character replaces the initial text
constexpr uint8_t kTextPromptMasked = 0x04;      // shown as '*', wiped when done
constexpr uint8_t kTextPromptOverwrite = 0x08;

struct PromptEntry {
    ModeId id = 0;
    uint16_t flags = 0;            // the descriptor's flags word
    uint16_t panelId = 2;          // the header's count: 2 means no panel line of its own
    uint16_t byteB = 0;
    uint16_t byteA = 1;
    uint16_t width = 0x0050;
    char* answer = nullptr;        // string answer (text prompts), owned
    uint16_t answerSize = 0;
    uint8_t masked = 0;            // the answer is wiped before it is freed
    uint16_t cursor = 0;           // a text prompt's cursor when it was left
    uint8_t value[16] = {};        // the answer of the value prompts
    uint16_t Kind() const { return flags & kModeKindMask; }
};

void PromptStackReset();
// Makes the base entry (entry 0) of the stack.
void PromptStackBase(ModeId base);
// 0 a new entry, 1 the prompt was on the stack already (the stack was cut
// back to it), or 9218 when the stack is full (nothing is written).
int PromptPush(const ModeRecord& r);
// Cuts the stack back to the entry with the id (kept when keep is set):
// 1 found, 0 not found.
int PromptPopTo(int keep, ModeId id);
int PromptPopAbove(ModeId id);
// The answer of the most recent entry with the id: a text prompt's text,
// the address of a value prompt's value; null when there is none.
void* PromptAnswerGet(ModeId id);
int PromptCount();
const PromptEntry* PromptAt(int index);
uint16_t PromptTopKind();
ModeId PromptTopMode();
ModeId PromptLatestOfKind(uint16_t kind);
int RangePromptCount();
// The latest entry of a kind (null when none).
PromptEntry* PromptLatest(uint16_t kind);
// Keeps a copy of the text as the entry's string answer: 0 or 9218.
ErrCode PromptAnswerStore(PromptEntry* entry, const char* text, bool masked);

// The value prompts. A number prompt's settings: u16 variable (a 10-byte
// real), display routine, conversion routine; an integer prompt's: u16
// variable (i16), two unused words, i16 maximum, i16 minimum, change
// routine, u16 error code; a key prompt's: u16 variable (32-bit key), key
// filter, an unused far word, u16 key flags. Each is followed by its done
// record. The three share the value-key mode.
constexpr uint16_t kKeyPromptAtOnce = 0x0001;     // the first key is the answer
constexpr uint16_t kKeyPromptRaw = 0x0002;        // the key as read, not folded to upper case
constexpr uint16_t kKeyPromptSilent = 0x0004;     // the key is not shown
void ValuePromptKey();
void ValuePromptCancel();
// A key prompt's next answer from a resource text: for keys 0x1B01 ..
// 0x1B00 + count the first character of text base + n - 1. The character, or 0.
uint32_t KeyPromptAltText(uint32_t key, uint16_t textBase, uint16_t count);

// The range prompt (kind 6): after the header its setting name block (five
// bytes: the answer is kept under the setting of its first three letters,
// none when the first is 0) and a flags byte
// (bit 3: start anchored), then its done record. The user points with the
// cell pointer ('.' anchors) or types the range; its answer is the range
// record (10 bytes, the address PromptAnswerGet gives) and the text.
constexpr uint8_t kRangePromptAnchored = 0x08;
void PointKey();
void PointEscape();
void RangeTypeKey();
void RangeTypeLeave();

// Prompts set up from outside the table (an add-in's request): the kind's
// parsed record is filled from the settings given, for the descriptor of
// header.mode, so that the engine finds it prepared. Stale forgets it.
struct TextPromptSettings {
    uint16_t capacity = 0;
    uint32_t init = 0;        // routine numbers of the registry
    uint8_t promptFlags = 0;
    uint8_t editFlags = 0;
    uint32_t validate = 0;
};
void TextPromptSetUp(const ModeRecord& header, const TextPromptSettings& settings, const ModeRoutineRecord& done);
void TextPromptStale();
struct ValuePromptSettings {
    uint16_t variable = 0;    // a variable's number (0 none)
    int16_t minimum = 0;
    int16_t maximum = 0;
    uint32_t filter = 0;      // key prompts: a routine number
    uint16_t keyFlags = 0;
};
void ValuePromptSetUp(const ModeRecord& header, const ValuePromptSettings& settings, const ModeRoutineRecord& done);
void ValuePromptStale();
void RangePromptSetUp(const ModeRecord& header, uint8_t nameFlags, const ModeRoutineRecord& done);
// The range a range prompt starts pointing on; false when it starts at the
// cell pointer.
bool RangePromptStartRange(RangeRecord* out);
// An add-in's range request starts on these corners (kAddrNone: none); they
// stand until the prompt is answered or cancelled.
void RangePromptDefaultCornersSet(CellAddr start, CellAddr end);
void RangePromptStale();

// The kinds of this file into the engine (at its reset), and those of the
// value and range prompts.
void PromptKindsInstall();
void ValuePromptKindsInstall();
void RangePromptKindsInstall();
// The action of the text-entry key mode's entries and of its escape.
void TextPromptKey();
void TextPromptCancel();
