/*
 * Computes border and fictive lines in two phases that share one BorderFictiveData. Prepare
 * smooths and resamples the feature line, then runs its steps in order, each one receiving the
 * running width left by the step before. Compute reads the items held in that shared data, so it
 * needs an earlier Prepare and can then be repeated with other widths. A step that fails in
 * Compute ends the current run of points, not the whole computation. Message ids gather in the
 * shared data until either phase starts again.
 */
#include "app/commands/sections/VtnBorderFictive.h"

#include <algorithm>
#include <memory>

#include "app/commands/sections/BorderFictiveData.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DMultiLine.h"

namespace {

// Steps made twice at the start of a line, to learn the running width.
constexpr int32_t kWarmSteps = 12;

// Two ids can share a text, as IdsRebuild and IdsCrossing do, so a displayed message does not
// always identify the routine that reported it.
const CmdTextEntry kTexts[] = {
    {BorderFictiveData::IdsExtend, "Error when adding one point to current section."},
    {BorderFictiveData::IdsBuildSection, "Error when building section."},
    {BorderFictiveData::IdsBezier, "Error when calculating Bezier lines."},
    {BorderFictiveData::IdsCircle, "Error when calculating circle."},
    {BorderFictiveData::IdsScore, "Error when calculating note."},
    {BorderFictiveData::IdsTrianglePoints, "Error when calculating new section points in current triangle."},
    {BorderFictiveData::IdsCompare, "Error when comparing circles."},
    {BorderFictiveData::IdsCompute, "Error when computing border and fictive lines."},
    {BorderFictiveData::IdsCreateSection, "Error when creating initial section."},
    {BorderFictiveData::IdsStep, "Error during the current step calculation."},
    {BorderFictiveData::IdsFictive, "Error during the fictive point calculation."},
    {BorderFictiveData::IdsRadius, "Error when calculating a mesh point radius."},
    {BorderFictiveData::IdsThreshold, "Error when calculating the plane zone threshold."},
    {BorderFictiveData::IdsRebuild, "Error during the section construction."},
    {BorderFictiveData::IdsMiddle, "Error when searching middle point."},
    {BorderFictiveData::IdsNextTriangle, "Error when searching the next current triangle (section construction)."},
    {BorderFictiveData::IdsDirection, "Error for section direction calculation."},
    {BorderFictiveData::IdsMinTest, "Error during the min test."},
    {BorderFictiveData::IdsTrim, "Error during the section validity test."},
    {BorderFictiveData::IdsFirstPoint, "Error during the first section point evaluation."},
    {BorderFictiveData::IdsWalkLimit, "Error during threshold calculation (section construction)."},
    {BorderFictiveData::IdsImprove, "Error when improving border points."},
    {BorderFictiveData::IdsBestLine, "Error when calculating the best line from a set of points."},
    {BorderFictiveData::IdsCrossing, "Error during the section construction."},
    {BorderFictiveData::IdsBorders, "Error during the border points calculation."},
};

// Wraps line into a new component appended to table (the component owns it).
void Store(TableSimple* table, GMultiLine* line)
{
    // The cast below is unchecked: the table passed in must really be a table of DMultiLine.
    auto* comp = new DMultiLine(line);
    static_cast<TableSimpleOf<DMultiLine>*>(table)->RecordNewElm_I(comp);
}

void DeleteComponents(TableSimple* table)
{
    if (table)
        static_cast<TableSimpleOf<DMultiLine>*>(table)->DeleteAll();
}

// True when p lies within the absolute accuracy of the last point of line. An empty line refuses
// nothing, so a run can always start.
bool Refused(const GMultiLine& line, const GPointDouble& p)
{
    const unsigned long n = line.GetNumber();
    return n > 0 && GPointDouble::Distance(*line.GetElm(n - 1), p) <= Util1::AbsoluteAccuracyGet();
}

}  // namespace

VtnBorderFictive::VtnBorderFictive() : m_Data(new BorderFictiveData) {}

VtnBorderFictive::~VtnBorderFictive() { delete m_Data; }

void VtnBorderFictive::Reset()
{
    delete m_Data;
    // Cleared before the allocation, so that if new throws the destructor deletes a null pointer
    // and not the freed data.
    m_Data = nullptr;
    m_StepCount = 0;
    m_Data = new BorderFictiveData;
}

const std::vector<int>& VtnBorderFictive::Messages() const { return m_Data->m_Messages; }

std::string VtnBorderFictive::Text(int id) { return CmdText::Load(id, kTexts); }

std::string VtnBorderFictive::MessageText() const
{
    std::string out;
    for (int id : m_Data->m_Messages) {
        if (!out.empty())
            out += "\n";
        out += Text(id);
    }
    return out;
}

int32_t VtnBorderFictive::Prepare(int32_t owner, GPolyhedron* mesh, const GMultiLine* featureLine, int32_t* count,
                                  float* meanWidth, int32_t /*extra*/, Thermometer* progress)
{
    BorderFictiveData& d = *m_Data;
    d.m_Messages.clear();
    try {
        d.m_Owner = owner;
        d.m_Mesh = mesh;
        d.m_ThresholdFactor = 10;
        d.m_AveragingWeight = 2;
        d.m_SectionPointCount = BorderFictiveData::kSectionPoints;
        if (!mesh || !featureLine || !count || featureLine->GetNumber() < 2)
            return 1;
        m_StepCount = *count;
        // Every sample and section point is projected onto the mesh.
        mesh->OptimStruct(1, 1, nullptr);
        // Smoothing changes the points in place, so it works on a copy and the caller's line keeps
        // its shape.
        GMultiLine smoothed(*featureLine);
        char error[256] = {0};
        if (smoothed.Smoothing(1.0f, 15, 1, 0.0f, error) != 0)
            return 1;
        TableSimpleOf<BorderFictiveItem> records;
        // Frees the records on every way out, early return or exception. Being declared after the
        // table, it is destroyed first, while the table still exists.
        struct Owned {
            TableSimpleOf<BorderFictiveItem>& t;
            ~Owned() { t.DeleteAll(); }
        } owned{records};
        if (d.ResampleFeatureLine(smoothed, *count, records) != 0)
            return 2;
        // Resampling decides the real number of steps, which can differ from the number asked for.
        // The caller gets it back through count.
        m_StepCount = static_cast<int32_t>(d.m_FeatureLine.GetNumber());
        *count = m_StepCount;
        {
            ThermProgress therm(progress, VtnString(), static_cast<unsigned>(m_StepCount > 0 ? m_StepCount : 1));
            // -1.0 stands for no width known yet. The same value marks an item without a usable
            // width in the mean below.
            double width = -1.0;
            // The first section's walks cross a bounded number of
            // triangles, so on a fine mesh it starts far narrower than the
            // zone, and the running width needs about ten steps to reach
            // the zone's: the start of the line got border points well
            // inside the fillet. The running width is learnt on the first
            // steps, which are then made again from it.
            const int32_t warm = std::min<int32_t>(m_StepCount, kWarmSteps);
            // The warm-up steps are run again by the main loop, so their messages are cut back to
            // this count; otherwise a problem in the first steps would be listed twice.
            const size_t messages = d.m_Messages.size();
            for (int32_t i = 0; i < warm; ++i) {
                // Starts as the current width, so a step that writes nothing to next passes the
                // running width on unchanged.
                double next = width;
                d.PrepareStep(i, records, width, &next);
                width = next;
            }
            // Only the learnt width survives the warm-up. Without this the first steps would be in
            // the data twice and the items would no longer match the step indices.
            d.DropSteps();
            d.m_Messages.resize(messages);
            for (int32_t i = 0; i < m_StepCount; ++i) {
                therm.Progress(1, 2);
                double next = width;
                d.PrepareStep(i, records, width, &next);
                width = next;
            }
        }
        // Averages the usable widths only: 2, -1 and 4 give 6 / 2 = 3.
        float sum = 0.0f;
        long used = 0;
        for (unsigned long i = 0; i < d.m_Items.m_Count; ++i)
            if (d.m_Items.GetAt(i)->m_Width != -1.0) {
                sum += static_cast<float>(d.m_Items.GetAt(i)->m_Width);
                ++used;
            }
        // With no usable step there is no width to scale by.
        if (meanWidth)
            *meanWidth = used ? sum / static_cast<float>(used) : 0.0f;
        return 0;
    } catch (...) {
        d.Report(BorderFictiveData::IdsThreshold);
        return 2;
    }
}

int32_t VtnBorderFictive::Compute(int32_t widthType, float width, char /*border*/, char /*fictive*/,
                                  TableSimple* border1, TableSimple* border2, TableSimple* fictiveLines,
                                  int32_t /*extra*/, Thermometer* progress)
{
    BorderFictiveData& d = *m_Data;
    d.m_Messages.clear();
    if (m_StepCount <= 0 || d.m_Items.m_Count == 0 || !border1 || !border2)
        return 2;
    auto A = std::make_unique<GMultiLine>(), B = std::make_unique<GMultiLine>();
    std::unique_ptr<GMultiLine> C(fictiveLines ? new GMultiLine : nullptr);
    // Closes the current run and opens an empty one. Lines with fewer than three points are
    // dropped, and the size of A speaks for all of them because their counts are kept equal. Each
    // release hands the line to its component, and each stored run adds one line to every table in
    // use, so lines of one run stay paired.
    auto flush = [&]() {
        if (A->GetNumber() > 2) {
            Store(border1, A.release());
            Store(border2, B.release());
            if (C)
                Store(fictiveLines, C.release());
        }
        A = std::make_unique<GMultiLine>();
        B = std::make_unique<GMultiLine>();
        if (fictiveLines)
            C = std::make_unique<GMultiLine>();
    };
    try {
        d.m_WidthType = static_cast<int16_t>(widthType);
        // A percentage maps in reverse onto 10 to 0: width 0 gives 10, 30 gives 7 and 100 gives 0.
        // In the other mode the value is only divided by 100, so 250 gives 2.5.
        d.m_WidthParameter = widthType == 0 ? 10.0f - width / 10.0f : width / 100.0f;
        d.m_FirstBorderIndex = 5;
        d.m_SecondBorderIndex = 45;
        ThermProgress therm(progress, VtnString(), static_cast<unsigned>(m_StepCount));
        // The smaller of the two counts keeps i a valid index into the items.
        const long steps = std::min<long>(m_StepCount, static_cast<long>(d.m_Items.m_Count));
        for (long i = 0; i < steps; ++i) {
            therm.Progress(1, 2);
            const bool consistent = C ? (A->GetNumber() == B->GetNumber() && A->GetNumber() == C->GetNumber())
                                      : A->GetNumber() == B->GetNumber();
            // Points with the same index in the lines belong to the same step. If the counts ever
            // differ that pairing is lost, so the tables are emptied, including runs stored
            // earlier in this call.
            if (!consistent) {
                if (border1 && border1->m_Count)
                    DeleteComponents(border1);
                if (border2 && border2->m_Count)
                    DeleteComponents(border2);
                if (fictiveLines && fictiveLines->m_Count)
                    DeleteComponents(fictiveLines);
                return 1;
            }
            GMultiLine section;
            // Default indices of the two border points in the section; ComputeStep gets their
            // addresses and can move them.
            long m = 5, e = 45;
            GPointDouble fp;
            const long r = d.ComputeStep(i, section, &m, &e, &fp);
            // An empty section counts as a failure too, since it has no points to read at m and e.
            // The lines are split here: with step 4 of 10 failing, steps 0 to 3 form one run and 5
            // to 9 the next.
            if (r != 0 || section.GetNumber() == 0) {
                flush();
                continue;
            }
            GPointDouble p1 = *section.GetElm(static_cast<unsigned long>(m));
            GPointDouble p2 = *section.GetElm(static_cast<unsigned long>(e));
            // Keeps each border on its own side of the edge. A negative dot product means that the
            // direction from first to second border has turned over since the last accepted step,
            // so the points are exchanged. The first step of a run has nothing to compare with and
            // keeps its order.
            if (A->GetNumber() > 0) {
                const GVector3 was = *B->GetElm(B->GetNumber() - 1) - *A->GetElm(A->GetNumber() - 1);
                if (was * (p2 - p1) < 0.0)
                    std::swap(p1, p2);
            }
            // A step's points go in together: one refused as the repeat of
            // the previous one drops the whole step, so that the lines keep
            // equal counts.
            if (Refused(*A, p1) || Refused(*B, p2) || (C && Refused(*C, fp)))
                continue;
            A->InsertLast(p1, 0.0f);
            B->InsertLast(p2, 0.0f);
            if (C)
                C->InsertLast(fp, 0.0f);
        }
        // The last run has no failed step after it to close it, so it is stored here.
        flush();
        return 0;
    } catch (...) {
        d.Report(BorderFictiveData::IdsCompute);
        return 0;
    }
}
