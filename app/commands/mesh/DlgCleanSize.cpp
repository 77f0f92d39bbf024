/*
 * Selects facets by the length of their longest edge, between two bounds set with sliders. The
 * constructor measures the host's meshes to find the range, Bound turns a slider position into a
 * length, and OnSlider passes both lengths to Filter. m_Changed lists the triangles the last pass
 * flipped; the next pass and Cancel both start by flipping these back, so positions never add up.
 */
#include "app/commands/mesh/DlgCleanSize.h"

#include <algorithm>
#include <cmath>

#include "app/commands/mesh/DlgCleanSeparate.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "scene/annotation/VtnFormat.h"
#include "scene/document/DCompTree.h"

namespace {

// The length stays squared to spare a root per triangle; Filter squares its bounds to match.
float LongestSquare(const GTriangle1& t)
{
    float s = 0.0f;
    for (int k = 0; k < 3; ++k)
        s = std::max(s, static_cast<float>(GPointDouble::DistSquare(*t.m_Vertex[k], *t.m_Vertex[(k + 1) % 3])));
    return s;
}

}  // namespace

DlgCleanSize::DlgCleanSize(DCompTree& doc, DlgCleanSeparate* host)
    : CmdModelessDialog(IDD, "Select Facet with criteria", &doc), m_Host(host)
{
    DeleteOnClose();
    AddSlider(IDC_LOWER);
    AddLabel(IDC_LOWER_LABEL, "Facet greater than :");
    AddSlider(IDC_UPPER);
    AddLabel(IDC_UPPER_LABEL, "Facet smaller than :");
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    OnScroll(IDC_LOWER, [this]() { OnSlider(); });
    OnScroll(IDC_UPPER, [this]() { OnSlider(); });
    // The factors keep the two ends apart even when every triangle has the
    // same size.
    for (unsigned long i = 0; m_Host && i < m_Host->m_Meshes.m_Count; ++i) {
        // Until the roots are taken below, m_MinSize and m_MaxSize hold squared lengths.
        const GPolyhedron* mesh = m_Host->m_Meshes.GetAt(i);
        for (unsigned long k = 0; k < mesh->m_Triangles.GetCount(); ++k) {
            const float s = LongestSquare(*mesh->m_Triangles.GetAt(k));
            if (s > m_MaxSize)
                m_MaxSize = s * 1.00001f;
            if (s < m_MinSize)
                m_MinSize = s * 0.99999f;
        }
    }
    m_MinSize = std::sqrt(m_MinSize);
    m_MaxSize = std::sqrt(m_MaxSize);
    // Without triangles the factor stays 1, so both bounds come out equal and Filter matches
    // nothing.
    if (m_MinSize > 0.0f && m_MaxSize > m_MinSize)
        m_StepFactor = std::pow(10.0, std::log10(double(m_MaxSize) / m_MinSize) / m_SliderRange);
    m_Lower = Bound(m_PosLower);
    m_Upper = Bound(m_PosUpper);
}

DlgCleanSize::~DlgCleanSize()
{
    EndInDestructor();
    if (m_Host) {
        if (m_Host->IsWindow())
            m_Host->EnableWindow(true);
        if (m_Host->m_SizeDialog == this)
            m_Host->m_SizeDialog = nullptr;
    }
}

// Raises the step factor to the power pos by repeated squaring: pos 5 is binary 101, so base and
// base^4 are multiplied. With sizes from 1 to 100, position 500 of 1000 gives 10.
float DlgCleanSize::Bound(int pos) const
{
    long double f = 1.0L, base = m_StepFactor;
    for (unsigned n = static_cast<unsigned>(std::max(pos, 0)); n; n >>= 1, base *= base)
        if (n & 1u)
            f *= base;
    return static_cast<float>(m_MinSize * f);
}

bool DlgCleanSize::OnInitDialog()
{
    if (m_Host && m_Host->IsWindow())
        m_Host->EnableWindow(false);
    VtnDialog::OnInitDialog();
    SetRange(IDC_LOWER, 0, m_SliderRange);
    SetRange(IDC_UPPER, 0, m_SliderRange);
    SetPos(IDC_LOWER, m_PosLower);
    SetPos(IDC_UPPER, m_PosUpper);
    return true;
}

void DlgCleanSize::OnSlider()
{
    m_PosLower = GetPos(IDC_LOWER);
    m_PosUpper = GetPos(IDC_UPPER);
    m_Lower = Bound(m_PosLower);
    m_Upper = Bound(m_PosUpper);
    SetItemText(IDC_LOWER_LABEL, VtnFormat("Triangles greater than : %f", m_Lower).ToUtf8());
    SetItemText(IDC_UPPER_LABEL, VtnFormat("Triangles smaller than : %f", m_Upper).ToUtf8());
    if (m_Host)
        Filter(m_Host->m_Meshes, m_Host->m_SelectMode, m_Lower, m_Upper, m_Changed);
    m_Document->Invalidate(0);
}

// A flip is enough to undo, because Filter lists a triangle only when it has just changed its bit.
void DlgCleanSize::UndoPass(TableSimpleOf<GTriangle1>& changed)
{
    for (unsigned long i = 0; i < changed.m_Count; ++i) {
        GTriangle1* t = changed.GetAt(i);
        t->SetLowBit(0, t->GetLowBit(0) ? 0 : 1);
    }
    changed.Clear();
}

void DlgCleanSize::Filter(TableSimpleOf<GPolyhedron>& meshes, int mode, float lower, float upper,
                          TableSimpleOf<GTriangle1>& changed)
{
    UndoPass(changed);
    const unsigned target = mode == 2 ? 1u : 0u;
    const float lo = lower * lower, hi = upper * upper;
    if (hi == lo)
        return;
    for (unsigned long i = 0; i < meshes.m_Count; ++i) {
        GPolyhedron* mesh = meshes.GetAt(i);
        for (unsigned long k = 0; k < mesh->m_Triangles.GetCount(); ++k) {
            GTriangle1* t = mesh->m_Triangles.GetAt(k);
            if (static_cast<unsigned>(t->GetLowBit(0)) == target)
                continue;
            const float s = LongestSquare(*t);
            // Bounds 2 and 5 take an edge of 3 (4 < 9 < 25). Crossed bounds, lower 5 and upper 2,
            // take edges of 6 or 1 instead.
            const bool match = hi > lo ? (s > lo && s < hi) : (s > lo || s < hi);
            if (!match)
                continue;
            t->SetLowBit(0, target);
            changed.RecordNewElm_I(t);
        }
    }
}

void DlgCleanSize::OnOK() { Stop(); }

// The undo comes before Stop because the dialog deletes itself when its window closes.
void DlgCleanSize::OnCancel()
{
    UndoPass(m_Changed);
    m_Document->Invalidate(0);
    Stop();
}
