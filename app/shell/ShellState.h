#pragma once
// Process-wide state of the shell that the frames, the views and the
// progress routine share: the progress-cancel flag and the count of view
// paints in progress (the progress routine pumps no events while a view
// paints).
#include <atomic>

struct ShellState {
    // Set by Escape and by a command started during a computation: the
    // computation raises E_Escape at its next progress report.
    static std::atomic<int>& ProgressCancel();
    static std::atomic<int>& PaintsInProgress();
};
