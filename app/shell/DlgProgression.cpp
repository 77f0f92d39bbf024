/*
 * Shows a single progress bar in a modeless window, which Open creates and SetPosition then moves.
 */
#include "app/shell/DlgProgression.h"

#include <algorithm>

DlgProgression::DlgProgression() : VtnDialog(IDD, "Progress")
{
    AddProgress(IDC_PROGRESS, VtnStyleGrow);
}

bool DlgProgression::Open(const std::string& caption, int range)
{
    // At least 1, so that a zero or negative range still gives the clamp in SetPosition valid
    // bounds.
    m_Range = std::max(1, range);
    if (!Create())
        return false;
    SetWindowText(caption.empty() ? std::string("Progress") : caption);
    SetRange(IDC_PROGRESS, 0, m_Range);
    SetPos(IDC_PROGRESS, 0);
    ShowWindow(true);
    return true;
}

void DlgProgression::SetPosition(int position)
{
    // Without a window the call does nothing.
    if (IsWindow())
        SetPos(IDC_PROGRESS, std::clamp(position, 0, m_Range));
}
