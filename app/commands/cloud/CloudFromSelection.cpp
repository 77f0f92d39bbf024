/*
 * Gathers the points of the selected components into one new cloud and puts it into the document
 * inside a single undo scope. Convert first scans the selection for colours and a bounding box,
 * because these decide whether the options dialog is needed and what it offers. It then lets the
 * document fill the cloud, lists the sources before touching them, and finally sets the look from
 * the type of points obtained. The local helpers hold the running state of the scan, and Text
 * supplies the wording used in names, titles and messages.
 */
#include "app/commands/cloud/CloudFromSelection.h"

#include <cmath>
#include <memory>
#include <vector>

#include "app/commands/cloud/DlgConvertToCloud.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/E_Exception.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/DSurf.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

// The resource string wins when there is one, so the English texts below are a fallback. An id
// known to neither gives an empty string.
std::string CloudFromSelection::Text(int id)
{
    if (VtnResources::HasString(id))
        return VtnResources::LoadString(id);
    switch (id) {
    case IdsError:
        return "ERROR ! an exception has interrupted the treatment.";
    case IdsFusionCloud:
        return "Fusion Cloud";
    case IdsTextured:
        return "Using TEXTURED representation mode.\n\nINSPECTION representation mode is also available.";
    case IdsExtract:
        return "Extract Cloud(s)";
    case IdsMerge:
        return "Merge Clouds";
    default:
        return {};
    }
}

namespace {

// The colour scan: unset, one colour for all, or mixed.
struct ColourState {
    int state = 0;  // 0 unset, 1 uniform, 2 mixed
    float r = 0, g = 0, b = 0;
    // The first component sets the reference colour and later ones are compared with it exactly,
    // with no tolerance. Red, red, blue gives the states 1, 1, 2. State 2 is final: nothing leads
    // back from it.
    void See(const DComp& c)
    {
        if (state == 0) {
            state = 1;
            r = c.m_Red;
            g = c.m_Green;
            b = c.m_Blue;
        } else if (state == 1 && (c.m_Red != r || c.m_Green != g || c.m_Blue != b)) {
            state = 2;
        }
    }
};

struct Box {
    bool set = false;
    GPointDouble min, max;
    // The first pair is taken as it is, since min and max hold nothing meaningful before. Later
    // pairs widen the box: (0,0,0)-(1,1,1) joined with (-1,2,0)-(0,3,1) gives (-1,0,0)-(1,3,1).
    void Add(const GPointDouble& a, const GPointDouble& b)
    {
        if (!set) {
            min = a;
            max = b;
            set = true;
            return;
        }
        min = GPointDouble(std::fmin(min.x, a.x), std::fmin(min.y, a.y), std::fmin(min.z, a.z));
        max = GPointDouble(std::fmax(max.x, b.x), std::fmax(max.y, b.y), std::fmax(max.z, b.z));
    }
};

}  // namespace

// Returns before the undo scope opens when nothing is usable or the dialog is refused, so the
// document is untouched in those cases.
int CloudFromSelection::Convert(DCompTree& doc, const std::string& title, const Ask& ask)
{
    try {
        ColourState colour;
        Box box;
        // Meshes, surface sets, clouds, points, polylines and polyline sets,
        // in this order; the scan stops once the colours are mixed.
        for (unsigned long i = 0; i < doc.m_SelPoly.m_Count && colour.state < 2; ++i) {
            DPolyhedron* c = doc.m_SelPoly.GetAt(i);
            GPointDouble a, b;
            // A mesh whose box cannot be had is left out of the colour scan as well, so it alone
            // does not make the selection usable.
            if (!c->m_Entity || c->m_Entity->GetBoundingBox(a, b, 0) != 0)
                continue;
            box.Add(a, b);
            colour.See(*c);
        }
        for (unsigned long i = 0; i < doc.m_SelSurf.m_Count && colour.state < 2; ++i) {
            DSurf* c = doc.m_SelSurf.GetAt(i);
            GPointDouble a, b;
            if (!c->m_Entity || c->GetBoundingBox(a, b, 2, nullptr) != 0)
                continue;
            box.Add(a, b);
            colour.See(*c);
        }
        for (unsigned long i = 0; i < doc.m_SelCloud.m_Count && colour.state < 2; ++i) {
            DCloud* c = doc.m_SelCloud.GetAt(i);
            if (!c->m_Entity)
                continue;
            colour.See(*c);
            // A cloud of a type above 0 counts as mixed even when it is alone, so the dialog
            // offers the choice of cloud type.
            if (c->m_Entity->GetType() > 0)
                colour.state = 2;
        }
        for (unsigned long i = 0; i < doc.m_SelPoint.m_Count && colour.state < 2; ++i)
            if (doc.m_SelPoint.GetAt(i)->m_Entity)
                colour.See(*doc.m_SelPoint.GetAt(i));
        for (unsigned long i = 0; i < doc.m_SelMultiLine.m_Count && colour.state < 2; ++i)
            if (doc.m_SelMultiLine.GetAt(i)->m_Entity)
                colour.See(*doc.m_SelMultiLine.GetAt(i));
        for (unsigned long i = 0; i < doc.m_SelSetMultiLine.m_Count && colour.state < 2; ++i)
            colour.See(*doc.m_SelSetMultiLine.GetAt(i));
        if (colour.state == 0)
            return 0;

        float spacing = 0.0f;
        int type = 0;
        // Two clouds of type 0 in the same colour need no dialog: spacing and type both stay 0. A
        // mesh or surface brings the dialog up for the spacing, mixed colours bring it up for the
        // type.
        if (colour.state == 2 || box.set) {
            DlgConvertToCloud dialog(title);
            // The proposed spacing is a hundredth of the box diagonal: a box of 3 by 4 by 0 has
            // the diagonal 5 and gives 0.05.
            if (box.set)
                dialog.m_SamplingDistance = static_cast<float>(GPointDouble::Distance(box.min, box.max) / 100.0);
            else
                dialog.m_ShowExtraction = false;
            if (colour.state == 1)
                dialog.m_ShowCloudType = false;
            if (!ask(dialog))
                return 0;
            spacing = dialog.m_SamplingDistance;
            // With one colour the type choice was not shown, so its value in the dialog is
            // ignored.
            type = colour.state == 1 ? 0 : dialog.m_CloudType;
        }

        // The pointer owns the cloud until release() below, so an early return or an exception
        // deletes it.
        auto cloud = std::make_unique<DCloud>(new GCloud());
        UndoScope step(doc);
        unsigned long colourWord = 0xFFFFFFFF;
        // A negative size means that none was reported; the cloud then keeps its own point size.
        float size = -1.0f;
        if (doc.GetCloudFromSel(*cloud->m_Entity, 0xFFFFFFFF, spacing, type, &colourWord, &size) == 0)
            return 0;
        float r, g, b;
        DAspect::ConvertColorRef2RGB(r, g, b, colourWord);
        cloud->SetColors(r, g, b);
        if (size > 0.0f)
            cloud->m_PointSize = size;
        // The visibility mask comes from the first selected component that is not a group; the
        // others have no influence on it.
        for (unsigned long i = 0; i < doc.m_SelComp.m_Count; ++i)
            if (!dynamic_cast<DGroup*>(doc.m_SelComp.GetAt(i))) {
                cloud->CopyVisibilityMaskFrom(doc.m_SelComp.GetAt(i));
                break;
            }
        // Copies: moving components changes the selection tables.
        std::vector<DComp*> hide, bin;
        for (unsigned long i = 0; i < doc.m_SelPoly.m_Count; ++i)
            hide.push_back(doc.m_SelPoly.GetAt(i));
        for (unsigned long i = 0; i < doc.m_SelSurf.m_Count; ++i)
            hide.push_back(doc.m_SelSurf.GetAt(i));
        for (unsigned long i = 0; i < doc.m_SelCloud.m_Count; ++i)
            bin.push_back(doc.m_SelCloud.GetAt(i));
        for (unsigned long i = 0; i < doc.m_SelPoint.m_Count; ++i)
            bin.push_back(doc.m_SelPoint.GetAt(i));
        for (unsigned long i = 0; i < doc.m_SelMultiLine.m_Count; ++i)
            hide.push_back(doc.m_SelMultiLine.GetAt(i));
        for (unsigned long i = 0; i < doc.m_SelSetMultiLine.m_Count; ++i)
            hide.push_back(doc.m_SelSetMultiLine.GetAt(i));
        for (DComp* c : hide) {
            doc.CompAspectUndo(c);
            c->SetVisible(false, nullptr);
        }
        for (DComp* c : bin)
            doc.CompMoveInTrash(c, 0);
        cloud->SetName(VtnString::FromUtf8(Text(IdsFusionCloud).c_str()).m_Wide);
        cloud->SetShadingType(REPR_WIRE);
        const short pointType = cloud->m_Entity->GetType();
        // Types 1 and 3 need a colour scale spanning the cloud's own gradient range. The cloud
        // owns its scale, so the old one is deleted before the new one takes its place.
        if (pointType == 1 || pointType == 3) {
            float lo = 0.0f, hi = 0.0f;
            cloud->m_Entity->GetGradientRange(lo, hi);
            delete cloud->m_ColorScale;
            cloud->m_ColorScale = new ColorGradient();
            cloud->m_ColorScale->InitGradient(lo, hi);
        }
        // Type 1 is shown by its gradient, types from 2 up as textured, and type 0 keeps the wire
        // mode set above. Type 3 has a gradient as well, hence the message about the other mode.
        if (pointType == 1)
            cloud->SetShadingType(REPR_INSPECTION);
        else if (pointType >= 2)
            cloud->SetShadingType(REPR_TEXTURED);
        if (pointType == 3)
            VtnUi::MessageBox(Text(IdsTextured), MB_OK | MB_ICONINFORMATION);
        // Ownership passes to the document here, so the cloud must be complete before this call.
        doc.CompInsertUndo(cloud.release(), 0, 0, 0);
        step.Close();
        doc.Invalidate(0);
        return 1;
    } catch (...) {
        // Called inside the handler because the exception in flight can be examined only there.
        CmdFailure::ShowCurrent();
    }
    return 0;
}
