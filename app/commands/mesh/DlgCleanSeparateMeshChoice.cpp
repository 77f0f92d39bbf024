/*
 * Asks the user what to do with the selected facets and hands the answer back through the asking
 * dialog's m_Choice. The constructor lays out three blank buttons over their captions, and
 * OnInitDialog draws a picture onto each. Choose and OnCancel both store their answer before
 * ending the modal loop, so the asker can read it as soon as the question returns.
 */
#include "app/commands/mesh/DlgCleanSeparateMeshChoice.h"

#include <cstdint>
#include <memory>

#include "app/commands/mesh/DlgCleanSeparate.h"
#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnUiIds.h"

namespace {

// The pictures of the three answers: a small mesh of 4 x 3 cells, the
// selected cells (the middle column) red; deleted, kept alone or split off.
std::shared_ptr<const VtnImage> Picture(int kind)
{
    VtnImage::Pixels p;
    const long w = 48, h = 36;
    p.Allocate(w, h);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
            // Columns 1 and 2, x from 12 to 35, count as selected.
            const long cx = x / 12;
            // Lines are drawn on the left and top side of a cell only, so the right and bottom
            // rims of the picture have none.
            const bool edge = x % 12 == 0 || y % 12 == 0;
            const bool selected = cx == 1 || cx == 2;
            bool present = true;
            if (kind == 0)
                present = !selected;
            else if (kind == 1)
                present = selected;
            uint8_t r = 0xF0, g = 0xF0, b = 0xF0;
            if (present && kind == 2 && selected && x % 24 < 3)
                present = false;  // the cut between the two parts
            if (present) {
                if (edge)
                    r = g = b = 0x30;
                else if (selected)
                    r = 0xD0, g = 0x40, b = 0x40;
                else
                    r = 0x60, g = 0x90, b = 0xD0;
            }
            // Pixels lie row by row with three bytes each: x = 5, y = 2 starts at byte 3 * (2 * 48
            // + 5) = 303.
            uint8_t* q = &p.rgb[3 * size_t(y * w + x)];
            q[0] = r, q[1] = g, q[2] = b;
        }
    auto image = std::make_shared<VtnImage>();
    image->SetPixels(std::move(p));
    return image;
}

}  // namespace

// A parent of another class makes the cast give null; the buttons then still close the question,
// but no choice is written.
DlgCleanSeparateMeshChoice::DlgCleanSeparateMeshChoice(VtnDialog* parent)
    : VtnDialog(IDD, "What to do ?"), m_Asker(dynamic_cast<DlgCleanSeparate*>(parent))
{
    AddButton(IDC_DELETE, "");
    AddButton(IDC_KEEP, "", VtnStyleSameRow);
    AddButton(IDC_SEPARATE, "", VtnStyleSameRow);
    AddLabel(IDC_DELETE_TEXT, "Delete Selected Facets");
    AddLabel(IDC_KEEP_TEXT, "Keep only selected facets", VtnStyleSameRow);
    AddLabel(IDC_SEPARATE_TEXT, "Separate and keep the two parts", VtnStyleSameRow);
    OnClicked(IDC_DELETE, [this] { Choose(DlgCleanSeparate::DeleteSelected); });
    OnClicked(IDC_KEEP, [this] { Choose(DlgCleanSeparate::KeepSelected); });
    OnClicked(IDC_SEPARATE, [this] { Choose(DlgCleanSeparate::Separate); });
}

bool DlgCleanSeparateMeshChoice::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    SetBitmap(IDC_DELETE, Picture(0));
    SetBitmap(IDC_KEEP, Picture(1));
    SetBitmap(IDC_SEPARATE, Picture(2));
    SetItemToolTip(IDC_DELETE, "Delete Selected Facets");
    SetItemToolTip(IDC_KEEP, "Keep only selected facets");
    SetItemToolTip(IDC_SEPARATE, "Separate and keep the two parts");
    return true;
}

void DlgCleanSeparateMeshChoice::Choose(int choice)
{
    if (m_Asker)
        m_Asker->m_Choice = choice;
    EndDialog(IDOK);
}

// The close box (and Escape) answer nothing.
void DlgCleanSeparateMeshChoice::OnCancel()
{
    if (m_Asker)
        m_Asker->m_Choice = DlgCleanSeparate::NoChoice;
    EndDialog(IDCANCEL);
}
