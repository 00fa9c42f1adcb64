// Steps of the macro sessions: the recorder switched on and off from
// Verktøy > Makro, and lines of the transcript run from its own quick menu.
#pragma once

#include <string>

#include "app/tests/session_steps.h"
#include "commands/macro/recorder.h"
#include "commands/macro/transcript.h"
#include "commands/macro/transcriptwin.h"

template <typename Base>
struct MacroSteps : Base {
    // Verktøy > Makro > Registrer, on a transcript of its own.
    void RecordFromHere() {
        TranscriptDestroy();
        this->PickNested('E', 'M', 'R');
    }
    // Verktøy > Makro > Stopp; answers what was taken down.
    std::string StopRecording() {
        this->PickNested('E', 'M', 'O');
        return Transcript().text;
    }
    // Verktøy > Makro > Skjul registrering.
    void HideTranscript() { this->PickNested('E', 'M', 'E'); }
    // Verktøy > Makro > Vis: lines of the transcript (all of them when
    // count is 0) selected with the keys and run by Utfør from its quick
    // menu; lines count from 1.
    void RunTranscript(int firstLine = 1, int count = 0) {
        this->PickNested('E', 'M', 'V');
        HWND control = TranscriptControlWindow();
        ASSERT_NE(control, 0);
        RECT r{};
        GetWindowRect(control, &r);
        this->main.Click(r.left + 20, r.top + 8);
        ASSERT_EQ(GetFocus(), control);
        this->Ctrl(VK_HOME);
        if (firstLine > 1) this->Press(VK_DOWN, firstLine - 1);
        if (count == 0) {
            this->main.KeyDown(VK_CONTROL);
            this->Shift(VK_END);
            this->main.KeyUp(VK_CONTROL);
        } else {
            for (int i = 1; i < count; ++i) this->Shift(VK_DOWN);
            this->Shift(VK_END);
        }
        this->main.Click(r.left + 20, r.top + 8, 1);
        this->main.PressKey('T', 't');
        this->Settle();
    }
};
