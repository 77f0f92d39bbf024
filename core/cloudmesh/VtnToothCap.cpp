// The tooth cap design: construction, ownership of what it makes, and the
// order of its stages.
#include "core/cloudmesh/VtnToothCap.h"

#include <cmath>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"

// Runs the cap design as a chain of stages sharing the members of one object. MakeToothCap checks
// its arguments, copies them into a local object and calls ComputeToothCap; the destructor then
// settles ownership, also when a stage fails or throws. Stages read what earlier ones left, so
// their order matters: line, trimmed stump, insertion vector, corrected line, milled stump, cement
// line, then the cap surfaces. Entities added to the results are also listed in m_Added, and a
// replacement must update both tables and the member pointing to the entity.
void* VtnToothCap::operator new(std::size_t size)
{
    return VtnBlockPoolDetail::HeapNew(size);
}
void VtnToothCap::operator delete(void* p)
{
    VtnBlockPoolDetail::HeapDelete(p);
}

VtnToothCap::VtnToothCap(TableSimpleOf<GComp>& results, Thermometer* thermometer)
    : m_Insertion(0.0, 0.0, 0.0), m_Results(&results), m_Thermometer(thermometer),
      m_Progress(new ThermProgress(thermometer, VtnString("Processing tooth cap"), 100))
{
}

VtnToothCap::~VtnToothCap()
{
    if (!(m_Flags & KeepIntermediates)) {
        // Only what the design added: the table may hold the caller's own
        // entries, which it never owned.
        for (unsigned long i = m_Added.m_Count; i-- > 0;) {
            GComp* e = m_Added.GetAt(i);
            // Taken out before it is deleted, so the caller's table is not left with a dangling
            // pointer.
            m_Results->RemoveElm(e, 1);
            delete e;
        }
        m_Added.Clear();
    }
    m_Own.DeleteAll();
    // The cap is handed over last. It must not also be listed in m_Own, whose entries have just
    // been deleted.
    if (m_Cap)
        m_Results->RecordNewElm_I(m_Cap);
    delete m_Progress;
}

long VtnToothCap::MakeToothCap(GPolyhedron& stump, GPolyhedron* outer, GMultiLine* preparationLine,
                               unsigned long flags, GVector3* insertion, float* parameters,
                               TableSimpleOf<GComp>& results, Thermometer* thermometer)
{
    const GVector3 vector = insertion ? *insertion : GVector3(0.0, 0.0, 1.0);
    if (!std::isfinite(vector.x) || !std::isfinite(vector.y) || !std::isfinite(vector.z) ||
        !(vector.SquareNorm() > 0.0) || !parameters)
        throw E_InconsistentValue();
    // Displacement is output only, so whatever the caller left in that slot is accepted, even NaN;
    // it is reset to 0 before the design runs.
    for (int i = 0; i < ParameterCount; ++i)
        if (i != Displacement && !std::isfinite(parameters[i]))
            throw E_InconsistentValue();

    VtnToothCap cap(results, thermometer);
    cap.m_Stump = &stump;
    cap.m_GivenOuter = outer;
    cap.m_PreparationLine = preparationLine;
    cap.m_Flags = flags;
    cap.m_Insertion = vector;
    for (int i = 0; i < ParameterCount; ++i)
        cap.m_Params[i] = parameters[i];
    // The object works on its own copy, so the caller's array keeps its degrees: 6 there becomes
    // about 0.1047 here.
    cap.m_Params[ConeAngle] = static_cast<float>(parameters[ConeAngle] / 180.0 * 3.1415927f);
    // The clearance may not be below the spacer: clearance 0.02 with spacer 0.05 is raised to
    // 0.05.
    if (cap.m_Params[Clearance] < cap.m_Params[Spacer])
        cap.m_Params[Clearance] = cap.m_Params[Spacer];
    cap.m_Params[Displacement] = 0.0f;
    const long code = cap.ComputeToothCap();
    // Written back for failure codes too; it stays 0 unless a line correction has set it.
    parameters[Displacement] = cap.m_Params[Displacement];
    return code;
}

// Mode 0 only checks the line, 1 corrects it when the check fails, and 2 corrects it without
// checking. Flags 12 give 1, flags 4 give 2 and flags 3 give 0.
long VtnToothCap::PreparationMode() const
{
    if (m_Flags & CorrectLineOnUndercut)
        return 1;
    return (m_Flags & AlwaysCorrectLine) ? 2 : 0;
}

void VtnToothCap::AddResult(GComp* entity)
{
    m_Results->RecordNewElm_I(entity);
    m_Added.RecordNewElm_I(entity);
}

// Swaps in place, so the entry keeps its position in the results. old must be listed, or entity
// ends up in neither table; members that pointed to old must be set anew by the caller.
void VtnToothCap::ReplaceResult(GComp* old, GComp* entity)
{
    for (unsigned long i = 0; i < m_Results->m_Count; ++i)
        if ((*m_Results)[i] == old)
            (*m_Results)[i] = entity;
    for (unsigned long i = 0; i < m_Added.m_Count; ++i)
        if (m_Added[i] == old)
            m_Added[i] = entity;
    delete old;
}

void VtnToothCap::AddOwn(GComp* entity)
{
    m_Own.RecordNewElm_I(entity);
}

void VtnToothCap::Step(double steps)
{
    m_Progress->Progress(steps, 2);
}

long VtnToothCap::TrimStump(GMultiLine* first, GMultiLine& last)
{
    // Starts again from the untouched stump, not from the former trimmed mesh. The copy is
    // recorded before it is cut, so an early return leaves it to the destructor.
    auto* trimmed = new GPolyhedron(*m_Stump);
    if (m_Trimmed)
        ReplaceResult(m_Trimmed, trimmed);
    else
        AddResult(trimmed);
    m_Trimmed = trimmed;
    if (first && m_Trimmed->DeleteTrianglesOnBorder(*first, m_Params[MarginWidth]) != 0)
        return 1;
    if (m_Trimmed->DeleteTrianglesOnBorder(last, m_Params[MarginWidth]) != 0)
        return 1;
    if (SmoothOnBorder() != 0 || RecreateSurfaceOnBorder(*m_Trimmed, last) != 0)
        return 1;
    return 0;
}

long VtnToothCap::ComputeToothCap()
{
    if (!m_Stump)
        return 1;
    if (ExtractPreparationLine() != 0)
        return 1;
    Step(1);
    if (TrimStump(nullptr, *m_PreparationLine) != 0)
        return 3;
    // The undercut check, the correction and the milling below all use m_Insertion, so its
    // direction and length must be settled first.
    OrientInsertionVector();

    // The preparation line: checked, or corrected where the stump bulges
    // beyond it.
    const long mode = PreparationMode();
    bool correct = mode == 2;
    if (mode != 2) {
        const long check = CheckUndercutSecurity();
        // In mode 0 a failed check ends the design: 1 becomes code 6 and 2 becomes 7. In mode 1
        // either value leads to a correction instead.
        if (check != 0 && mode == 0)
            return check + 5;
        correct = check != 0;
    }
    if (correct) {
        // On a copy: the correction deletes unused vertices of the mesh it
        // reads, and the stump stays the caller's.
        GPolyhedron stump(*m_Stump);
        auto* line = new GMultiLine;
        const long r = ModifyPreparationLine(*m_PreparationLine, stump, m_Insertion, m_Params[Clearance], *line,
                                             m_Params[Displacement]);
        // The new line is in no table yet, so it is deleted by hand. The codes 1 and 2 become 16
        // and 17.
        if (r != 0) {
            delete line;
            return r + 15;
        }
        // ReplaceResult deletes the old line, but the second trim still cuts along it before the
        // new one, so a copy is taken first.
        GMultiLine old(*m_PreparationLine);
        ReplaceResult(m_PreparationLine, line);
        m_PreparationLine = line;
        if (TrimStump(&old, *m_PreparationLine) != 0)
            return 3;
    }
    Step(5);

    // The milled stump.
    {
        // Milling works on a copy, so m_Trimmed keeps its shape.
        auto* milled = new GPolyhedron(*m_Trimmed);
        AddResult(milled);
        m_Milled = milled;
        if (m_Flags & RemoveUndercuts) {
            std::unique_ptr<Thermometer> sub(m_Thermometer ? new Thermometer(0.3f, 0, m_Thermometer) : nullptr);
            long r = 1;
            // An exception from the undercut removal or from the milling becomes code 5. The other
            // stages have no such guard, and their exceptions pass out of MakeToothCap after its
            // local object has cleaned up.
            try {
                r = m_Milled->RemoveUnderCut(m_Insertion, sub.get(), nullptr);
            } catch (...) {
                r = 1;
            }
            if (r != 0)
                return 5;
        }
        try {
            m_Milled->DigMillingRadius(m_Params[MillingRadius], -m_Insertion, 0.3f, 1, nullptr);
        } catch (...) {
            return 5;
        }
        Step(10);
    }

    if (ComputeCementLine() != 0)
        return 2;
    if (MakeInnerCap() != 0)
        return 8;
    if (MakeConicSurface() != 0)
        return 9;
    if (m_GivenOuter) {
        m_OuterStump = new GPolyhedron(*m_GivenOuter);
        AddResult(m_OuterStump);
    } else if (MakeOuterStump() != 0) {
        return 10;
    }
    if (UpperPartCut() != 0)
        return 11;
    if (UpperPartJunction() != 0)
        return 12;
    long result = 0;
    if (m_GivenOuter) {
        const long r = CheckInOutSecurity();
        // A 2 is a warning: the cap is still finished and 14 is returned at the end, unless
        // FinishCapCrown fails and 15 takes its place. Other nonzero values stop with 13.
        if (r == 2)
            result = 14;
        else if (r != 0)
            return 13;
    } else {
        AddResult(new GGroup(1));
    }
    if (FinishCapCrown() != 0)
        return 15;
    return result;
}
