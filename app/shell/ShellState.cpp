/*
 * Function-local statics build each atomic at its first call, whichever file calls first.
 */
#include "app/shell/ShellState.h"

std::atomic<int>& ShellState::ProgressCancel()
{
    static std::atomic<int> flag{0};
    return flag;
}

std::atomic<int>& ShellState::PaintsInProgress()
{
    static std::atomic<int> count{0};
    return count;
}
