// The four action classes: a bound menu command's run and record actions,
// and a dialog page's command and record actions over their entries.
//
// Macro text is handed to the command glue, and recorded lines to the
// transcript, through the toolkit's upward hooks; a slot left empty lets the
// action go on as if the glue or the recorder had nothing to do.
#include "dialogs/commands/commands.h"

#include "core/app/errors.h"
#include "core/memory/pool.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/windows/windows.h"

namespace {

// Fields of the actions and of a command-action entry.
enum : uint16_t {
    // Byte offsets into the action records and their entries. The menu's command and record
    // actions are laid out differently, which is why offset 4 has two names. The page, next and
    // entries offsets count from the action, but an entry's template, list and refill offsets
    // count from the entry.
    kMenuNext = 2,
    kMenuCommandId = 4,
    kMenuTemplate = 6,
    kMenuCommand = 8,
    kMenuRecordTemplate = 4,
    kPageActPage = 2,
    kPageActCount = 4,
    kPageActEntries = 6,
    kPageActNext = 8,
    kEntrySize = 12,
    kEntryCommand = 0,
    kEntryFlags = 2,
    kEntryListLength = 3,
    kEntryTemplate = 4,
    kEntryList = 6,
    kEntryRefillCount = 8,
    kEntryRefill = 10,
};
// Set on an entry that has run, and cleared by PageListsRefill once its lists are filled again.
constexpr uint8_t kEntryDone = 0x01;
// One run entry with this bit is enough to leave the changed marks on all of the page's controls.
constexpr uint8_t kEntryKeep = 0x02;
constexpr uint16_t kBusyCursor = 0x80;
constexpr uint16_t kBusyEnd = 0x40;
constexpr int16_t kAnswerInGlue = 5;
constexpr int16_t kAnswerLeaveToRun = 6;

// Entries lie one after another, 12 bytes each: with the entries at offset 20, entry 2 starts at
// 20 + 2 * 12 = 44. The index isn't checked, so callers stay below the action's count.
DlgFar Entry(DlgFar action, uint16_t n) {
    return DlgAt(action, static_cast<uint16_t>(DlgRd16(action, kPageActEntries) + n * kEntrySize));
}

void Busy(bool on) {
    const DlgHooks& h = DlgHooksGet();
    if (h.cursorSetKind != nullptr) {
        h.cursorSetKind(on ? kBusyCursor : kBusyEnd);
    }
}

// A hook that isn't set counts as "no".
bool Flag(int (*query)()) { return query != nullptr && query() != 0; }

void RecordingComplete() {
    const DlgHooks& h = DlgHooksGet();
    if (h.transcriptInsert != nullptr) {
        // A call without text, with the last two arguments swapped against those in Transcribe,
        // marks the end instead of adding a line.
        h.transcriptInsert(nullptr, 0, 1, 0);
    }
}

int16_t Transcribe(const DlgMacroText& text) {
    const DlgHooks& h = DlgHooksGet();
    return h.transcriptInsert != nullptr ? h.transcriptInsert(text.data, text.used, 0, 1) : 0;
}

int16_t RunText(DlgWindowRecord* record, const DlgMacroText& text, uint32_t page, uint16_t menuCommand) {
    const DlgHooks& h = DlgHooksGet();
    return h.macroRunText != nullptr ? h.macroRunText(record, text.data, text.used, page, menuCommand) : 0;
}

DlgFar Counter(DlgWindowRecord* record) {
    // The counter is 0 without a window record or a kind, so callers can pass the current record
    // on unchecked.
    return record != nullptr && record->kind != nullptr ? record->kind->counter : 0;
}

// A command entry: the dialog command runs on the controls of its list.
int16_t RunCommandEntry(DlgWindowRecord* record, DlgFar page, DlgFar entry) {
    uint8_t count = DlgRd8(entry, kEntryListLength);
    DlgFar list = DlgAt(entry, DlgRd16(entry, kEntryList));
    // One slot more than the list needs keeps the size above zero for an empty list: 3 controls
    // take 16 bytes, none take 4.
    auto* objects = static_cast<uint32_t*>(MemAllocBlock(static_cast<uint16_t>(4u * (count + 1u))));
    auto* args = static_cast<uint8_t*>(MemAllocBlock(10));
    if (objects == nullptr || args == nullptr) {
        // One of the two may have been obtained, so both are given back.
        MemFreeBlock(objects);
        MemFreeBlock(args);
        DlgReport(kDlgErrMemory);
        return kDlgErrMemory;
    }
    for (uint8_t i = 0; i < count && list != 0; ++i) {
        // The list holds 16-bit offsets that count from its own start, and each is turned into a
        // full address.
        objects[i] = DlgAt(list, DlgRd16(list, static_cast<uint16_t>(2u * i)));
    }
    DlgFar a = MemFarOf(args);
    // The ten bytes are the page (4), the number of controls (2) and the address of their array
    // (4).
    DlgWr32(a, 0, page);
    DlgWr16(a, 4, count);
    DlgWr32(a, 6, MemFarOf(objects));
    Busy(true);
    DlgRt().undoUnitFlag = 1;
    int32_t r = DlgMethodCall(record, 3, static_cast<uint16_t>(DlgRd16(entry, kEntryCommand)), a);
    // The page keeps the low 16 bits of the command's answer, since this function's own answer
    // doesn't carry it.
    DlgWr16(page, kPageResult, static_cast<uint16_t>(r));
    Busy(false);
    // Both blocks live just for the call, so a command must not hold on to their addresses.
    MemFreeBlock(objects);
    MemFreeBlock(args);
    RecordingComplete();
    // A command that failed with its error in the current error record
    // answers the record's marker: the error is shown, as for a menu
    // command, rather than the page closing as if it had worked.
    if (r < 0 && static_cast<uint16_t>(r) == kErrMarker) {
        ErrShowBox();
    }
    // A failed command still answers 0, so the caller goes on with the next entry; the one error
    // it sees from here is the lack of memory.
    return 0;
}

}  // namespace

// Has the form DlgForEachObject calls for each control; the two unused arguments are the zeros
// given there.
int16_t ChangedMarkClear(DlgFar object, uint16_t, uint16_t) {
    DlgStateClear(object, kStateBit1);
    return 0;
}

// Refills the lists of the entries marked as done and takes the mark off, so a second call does
// nothing. It runs directly from the step, or from the first-step message after macro text has
// been run.
void PageListsRefill(DlgFar page, DlgFar action) {
    const DlgHooks& h = DlgHooksGet();
    for (uint16_t n = 0; n < DlgRd16(action, kPageActCount); ++n) {
        DlgFar e = Entry(action, n);
        uint8_t flags = DlgRd8(e, kEntryFlags);
        if ((flags & kEntryDone) == 0) {
            continue;
        }
        DlgFar refill = DlgAt(e, DlgRd16(e, kEntryRefill));
        for (uint16_t k = 0; refill != 0 && k < DlgRd16(e, kEntryRefillCount); ++k) {
            if (h.listBindingRefill != nullptr) {
                // The refill list is a row of single bytes, each passed to the hook as it is.
                h.listBindingRefill(page, DlgRd8(refill, k));
            }
        }
        DlgWr8(e, kEntryFlags, static_cast<uint8_t>(flags & ~kEntryDone));
    }
}

// Runs the page's entries on a step message. Dialog commands run at once inside the loop, while
// the templates are expanded into one text that runs after it, so the commands come first whatever
// the order of the entries. When text was produced and lists need refilling, the work is split:
// the step leaves, and the first-step message refills and moves the focus on.
int16_t PageCommandActionProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    DlgWindowRecord* w = DlgCtx().current;
    DlgFar page = DlgAt(action, DlgRd16(action, kPageActPage));
    DlgFar next = DlgAt(action, DlgRd16(action, kPageActNext));
    if (message == kDlgMsgFirstStep) {
        PageListsRefill(page, action);
        DlgMoveFocus(w, Counter(w), next);
        return 0;
    }
    if (message != kDlgMsgStep) {
        return 0;
    }
    const DlgHooks& h = DlgHooksGet();
    if (Flag(h.inGlueCommand)) {
        // The focus hasn't moved, so the same action is still the current one at the next step.
        return kAnswerInGlue;
    }
    if (h.heldRangeSettle != nullptr) {
        int16_t r = h.heldRangeSettle(Flag(h.macroPausedOnObject) || Flag(h.macroActive) ? 1 : 0);
        // A held range that can't be settled stops the action before any entry runs, and the focus
        // goes to the page's selection control instead of the next action.
        if (r != 0) {
            DlgReport(r);
            DlgMoveFocus(w, Counter(w), DlgAt(page, DlgRd16(page, kPageChangesSelection)));
            return r;
        }
    }
    int16_t answer = 0;
    bool keep = false;
    // Any answer but 0 skips the entries and the move to next. keep is then still false, so the
    // changed marks are cleared below.
    if (DlgMethodCall(w, 6, 0, page) == 0) {
        // The templates are all expanded into this one buffer, and each return from here on frees
        // it first.
        DlgMacroText text;
        bool produced = false;
        // The counts are combined with OR just to learn whether any entry has lists to refill: 2
        // and 1 give 3, and nothing but zero or not zero matters.
        uint16_t refill = 0;
        for (uint16_t n = 0; n < DlgRd16(action, kPageActCount); ++n) {
            DlgFar e = Entry(action, n);
            int16_t command = static_cast<int16_t>(DlgRd16(e, kEntryCommand));
            uint8_t flags = DlgRd8(e, kEntryFlags);
            if (command != kTemplateRun && command != kTemplateRunChanged) {
                keep = keep || (flags & kEntryKeep) != 0;
                answer = RunCommandEntry(w, page, e);
                if (answer != 0) {
                    MacroTextFree(&text);
                    return answer;
                }
                refill = static_cast<uint16_t>(refill | DlgRd16(e, kEntryRefillCount));
                DlgWr8(e, kEntryFlags, static_cast<uint8_t>(DlgRd8(e, kEntryFlags) | kEntryDone));
                continue;
            }
            uint16_t tmpl = DlgRd16(e, kEntryTemplate);
            if (tmpl == 0) {
                // An entry without a template counts as run, so its lists are refilled, but it
                // doesn't set produced.
                answer = 1;
            } else {
                // The entry's command value doubles as the expansion mode. A negative answer is an
                // error, 0 means no text, and a positive one means that text was added.
                answer = MacroTemplateExpand(DlgAt(e, tmpl), command, DlgAt(e, DlgRd16(e, kEntryList)),
                                             DlgRd8(e, kEntryListLength), &text);
                if (answer < 0) {
                    MacroTextFree(&text);
                    return answer;
                }
                produced = produced || answer > 0;
                keep = keep || (flags & kEntryKeep) != 0;
            }
            // A template that gave no text leaves its entry unmarked, and its lists aren't
            // refilled.
            if (answer != 0) {
                refill = static_cast<uint16_t>(refill | DlgRd16(e, kEntryRefillCount));
                DlgWr8(e, kEntryFlags, static_cast<uint8_t>(flags | kEntryDone));
            }
        }
        if (produced) {
            int16_t r = RunText(w, text, page, 0);
            if (r < 0) {
                DlgReport(r);
                MacroTextFree(&text);
                return r;
            }
        }
        MacroTextFree(&text);
        if (refill != 0) {
            if (produced) {
                // The loop leaves so the glue can run the text, and comes back
                // here with the first-step message to refill.
                return kAnswerLeaveToRun;
            }
            PageListsRefill(page, action);
        }
        DlgMoveFocus(w, Counter(w), next);
    }
    if (!keep) {
        DlgForEachObject(DlgAt(page, DlgRd16(page, kPageControls)), DlgRd8(page, kPageControlCount), ChangedMarkClear,
                         0, 0);
    }
    // This is the answer of the last entry, as each one overwrites it; a dialog command leaves 0.
    return answer;
}

// Writes the page's templates to the transcript as one insertion, so a failure in any entry
// records none of them. The focus moves on even when nothing is being recorded.
int16_t PageRecordActionProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message != kDlgMsgStep) {
        return 0;
    }
    const DlgHooks& h = DlgHooksGet();
    if (Flag(h.inGlueCommand)) {
        return kAnswerInGlue;
    }
    DlgWindowRecord* w = DlgCtx().current;
    DlgMacroText text;
    bool recording = !Flag(h.recordSuspended) && !Flag(h.macroActive) && !Flag(h.macroPausedOnObject);
    bool produced = false;
    bool lastWithout = false;
    if (recording) {
        if (h.heldRangeRecord != nullptr) {
            // The held range is recorded before any template is expanded.
            int16_t r = h.heldRangeRecord();
            if (r < 0) {
                DlgReport(r);
                return r;
            }
        }
        uint16_t count = DlgRd16(action, kPageActCount);
        for (uint16_t n = 0; n < count; ++n) {
            DlgFar e = Entry(action, n);
            uint16_t tmpl = DlgRd16(e, kEntryTemplate);
            // Set anew for each entry, so after the loop it tells about the last one alone.
            lastWithout = tmpl == 0;
            if (tmpl == 0) {
                continue;
            }
            int16_t r = MacroTemplateExpand(DlgAt(e, tmpl), static_cast<int16_t>(DlgRd16(e, kEntryCommand)),
                                            DlgAt(e, DlgRd16(e, kEntryList)), DlgRd8(e, kEntryListLength), &text);
            if (r == 0) {
                continue;
            }
            // Each produced template is a line of its own.
            if (r > 0) {
                r = MacroTextAppend(&text, "", 1);
                if (r < 0) {
                    DlgReport(r);
                }
            }
            if (r < 0) {
                MacroTextFree(&text);
                return r;
            }
            produced = true;
        }
        if (produced) {
            // Each template has already ended its own line; one more append closes the whole text
            // before it is inserted.
            int16_t r = MacroTextAppend(&text, "", 1);
            if (r == 0) {
                r = Transcribe(text);
            }
            if (r < 0) {
                DlgReport(r);
                MacroTextFree(&text);
                return r;
            }
        }
    }
    DlgMoveFocus(w, Counter(w), DlgAt(action, DlgRd16(action, kPageActNext)));
    MacroTextFree(&text);
    // The answer is 1 when recording was on, no entry gave text and the last entry has no
    // template. With recording off, or with no entries at all, it is 0.
    return recording && !produced && lastWithout ? 1 : 0;
}

// Runs a bound menu command by its number, its template or both, the number first. If both are
// present, the template's answer replaces the command's.
int16_t MenuCommandActionProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message != kDlgMsgStep) {
        return 0;
    }
    DlgWindowRecord* w = DlgCtx().current;
    DlgFar next = DlgAt(action, DlgRd16(action, kMenuNext));
    int16_t command = static_cast<int16_t>(DlgRd16(action, kMenuCommand));
    uint16_t menuCommand = DlgRd16(action, kMenuCommandId);
    // With -1 there is nothing to run here; the counter moves on and the loop gets the in-glue
    // answer.
    if (command == -1) {
        DlgSetCurrent(w, next);
        return kAnswerInGlue;
    }
    int16_t answer = 0;
    bool moved = false;
    if (command != 0) {
        Busy(true);
        // The counter moves before the command runs, so it already stands on the next action
        // during the call and after an error.
        DlgSetCurrent(w, next);
        moved = true;
        int32_t r = DlgMethodCall(w, 1, static_cast<uint16_t>(command), menuCommand);
        if (r < 0) {
            DlgReport(static_cast<int16_t>(r));
            Busy(false);
            return static_cast<int16_t>(r);
        }
        RecordingComplete();
        DlgRt().undoUnitFlag = 1;
        Busy(false);
        answer = static_cast<int16_t>(r);
    }
    uint16_t tmpl = DlgRd16(action, kMenuTemplate);
    if (tmpl != 0) {
        DlgMacroText text;
        answer = MacroTemplateExpand(DlgAt(action, tmpl), kTemplateMenu, 0, 0, &text);
        if (answer < 0) {
            // A failed expansion takes back the transcript entry and leaves before the counter is
            // set below.
            const DlgHooks& h = DlgHooksGet();
            if (h.transcriptTakeBack != nullptr) {
                h.transcriptTakeBack();
            }
            MacroTextFree(&text);
            return answer;
        }
        if (answer > 0) {
            int16_t r = RunText(w, text, 0, menuCommand);
            if (r < 0) {
                DlgReport(r);
                // Unlike a failed expansion, a failed run keeps its error as the answer and still
                // lets the counter move on.
                answer = r;
            }
        }
        MacroTextFree(&text);
        // Set again after the text has run, even if the command above had already moved it.
        DlgSetCurrent(w, next);
        moved = true;
    }
    if (!moved) {
        DlgSetCurrent(w, next);
    }
    return answer;
}

int16_t MenuRecordActionProc(DlgFar action, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message != kDlgMsgStep) {
        return 0;
    }
    const DlgHooks& h = DlgHooksGet();
    DlgWindowRecord* w = DlgCtx().current;
    int16_t answer = 0;
    uint16_t tmpl = DlgRd16(action, kMenuRecordTemplate);
    DlgMacroText text;
    // A macro paused on an object doesn't stop the recording here, though it does in the page's
    // record action.
    if (!Flag(h.recordSuspended) && !Flag(h.macroActive) && tmpl != 0) {
        answer = MacroTemplateExpand(DlgAt(action, tmpl), kTemplateRecord, 0, 0, &text);
        if (answer < 0) {
            MacroTextFree(&text);
            return answer;
        }
        if (answer > 0) {
            int16_t r = Transcribe(text);
            if (r < 0) {
                DlgReport(r);
                MacroTextFree(&text);
                return r;
            }
        }
    }
    // Reached with or without recorded text; the error returns above leave the counter on this
    // action.
    DlgSetCurrent(w, DlgAt(action, DlgRd16(action, kMenuNext)));
    MacroTextFree(&text);
    if (answer > 0) {
        // The loop leaves on the expander's answer; the command action the
        // counter moved to runs when it comes back.
        DlgRequestContinue();
    }
    return answer;
}

// Binds each procedure to its class slot, through which the step and first-step messages reach it.
void DlgCommandActionsInstall() {
    DlgClassProcSet(kSlotMenuCommandAction, MenuCommandActionProc);
    DlgClassProcSet(kSlotMenuRecordAction, MenuRecordActionProc);
    DlgClassProcSet(kSlotPageCommandAction, PageCommandActionProc);
    DlgClassProcSet(kSlotPageRecordAction, PageRecordActionProc);
}
