/*
 * Keeps the data of a 3D label: its anchor, its reference and measured points, its graded
 * information rows and its place in each view's label table. SetVisible and SetInvisible enter the
 * label in those tables or take it out, and the destructor removes it from them and from the
 * shared laid-out tables, since they all hold plain pointers. The label owns its rows and its
 * attached component: copies duplicate the rows but start without an attachment. Static helpers
 * grade values against a tolerance band and pick default colours by the view's background.
 */
#include "scene/annotation/DLabel.h"

#include <GL/gl.h>

#include <cmath>
#include <new>

#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/DCompTree.h"
#include "scene/document/FileBlocType.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

namespace {

// The pointer passes through DLabel before it becomes void*, so it must be cast back to DLabel and
// not to DComp. DComp is a virtual base, which is why only dynamic_cast can go down to the label.
void* As(DComp* comp)
{
    return dynamic_cast<DLabel*>(comp);
}

bool HasContent(const DComp* comp)
{
    const DLabel* label = dynamic_cast<const DLabel*>(comp);
    return label && label->m_AnchorComp.m_Entity;
}

DComp* Make()
{
    return new DLabel();
}

// Runs during static initialisation, so the label kind and its creator are known without an
// explicit call. The trailing true only gives the constant a value.
const bool g_Registered = (VtnRegisterDCompKind(KIND_DLABEL, DCompKindInfo{&As, &HasContent, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_LABEL, &Make), true);

// The background a view's labels stand on.
unsigned long Background(const OpenGLScene* view)
{
    // Without a view or document the background counts as 0, black.
    if (!view || !view->m_Tree)
        return 0;
    const DCompTree* doc = view->m_Tree;
    // Two-colour backgrounds are judged by the average of both colours, other types by the first
    // alone.
    if (doc->m_BackType == 1 || doc->m_BackType == 2)
        return DAspect::ColorAverage(doc->m_BackColor1, doc->m_BackColor2);
    return doc->m_BackColor1;
}

}  // namespace

DLabel::DLabel() : m_Attached(nullptr)
{
    InitFields();
}

DLabel::DLabel(const GPointDouble& anchor, float tolMax, float tolMin) : m_AnchorComp(anchor), m_Attached(nullptr)
{
    InitFields();
    // InitFields zeroes both tolerances, so they are set after it.
    m_TolMax = tolMax;
    m_TolMin = tolMin;
}

DLabel::DLabel(const DLabel& other) : DComp(other), m_AnchorComp(other.m_AnchorComp), m_Attached(nullptr)
{
    InitFields();
    CopyFields(other);
}

DLabel& DLabel::operator=(const DLabel& other)
{
    // CopyFields clears the rows before it copies them, so assigning a label to itself would lose
    // them.
    if (this == &other)
        return *this;
    DComp::operator=(other);
    m_AnchorComp = other.m_AnchorComp;
    CopyFields(other);
    SetAttached(nullptr);
    return *this;
}

DLabel::~DLabel()
{
    // The views are asked through the document, never through the kept
    // table pointers: a view may have gone before its labels.
    if (m_Document) {
        for (unsigned long i = 0; i < m_Document->m_Scenes.m_Count; ++i) {
            OpenGLScene* view = m_Document->m_Scenes.GetAt(i);
            if (view)
                view->m_LabelTable.RemoveElm(static_cast<void*>(this), 1);
        }
    }
    for (int slot = 0; slot < MaxViews; ++slot) {
        // A nonzero result from the removal also empties the rest of that slot's table, so the
        // slot waits for a new layout.
        if (LaidOut(slot).RemoveElm(static_cast<void*>(this), 1))
            LaidOut(slot).Clear();
    }
    delete m_Attached;
    m_Attached = nullptr;
    ClearInfos();
}

// Sets the plain fields only; m_Attached and m_Infos are left alone, so every constructor
// initialises m_Attached itself.
void DLabel::InitFields()
{
    for (int v = 0; v < MaxViews; ++v) {
        for (int k = 0; k < 3; ++k)
            m_BoxPos[v][k] = m_LeaderEnd[v][k] = 0.0f;
        m_ViewTables[v] = nullptr;
        m_ViewFlags[v] = nullptr;
        m_LayoutTypes[v] = 0;
    }
    for (int k = 0; k < 3; ++k) {
        m_AnchorScreen[k] = 0.0f;
        m_RefPoint[k] = m_MeasPoint[k] = m_Deviations[k] = 0.0;
    }
    m_Headline = NoHeadline;
    m_TolMax = m_TolMin = 0.0f;
    m_Number = 0;
    m_LabelType = LABELTYPE_DEFAULT;
    m_Text = VtnString(u"");
    m_AnchorComp.m_PointStyle = 1;
    m_Red = -1.0f;  // no colour chosen: the first display takes the view's
    m_PointSize = static_cast<float>(PrefGlobal.m_HeightFont) / 2.0f;
}

// The view table and flag pointers are copied, but this does not enter the label in any view's
// table; Register does that.
void DLabel::CopyFields(const DLabel& other)
{
    for (int v = 0; v < MaxViews; ++v) {
        for (int k = 0; k < 3; ++k) {
            m_BoxPos[v][k] = other.m_BoxPos[v][k];
            m_LeaderEnd[v][k] = other.m_LeaderEnd[v][k];
        }
        m_ViewTables[v] = other.m_ViewTables[v];
        m_ViewFlags[v] = other.m_ViewFlags[v];
        m_LayoutTypes[v] = other.m_LayoutTypes[v];
    }
    for (int k = 0; k < 3; ++k) {
        m_AnchorScreen[k] = other.m_AnchorScreen[k];
        m_RefPoint[k] = other.m_RefPoint[k];
        m_MeasPoint[k] = other.m_MeasPoint[k];
        m_Deviations[k] = other.m_Deviations[k];
    }
    m_Headline = other.m_Headline;
    m_TolMax = other.m_TolMax;
    m_TolMin = other.m_TolMin;
    m_Number = other.m_Number;
    m_LabelType = other.m_LabelType;
    m_Text = other.m_Text;
    // In the copy constructor InitFields has just reset the colour and point size, so the aspect
    // is taken over again here.
    DAspect::operator=(other);
    ClearInfos();
    // Each label deletes its own rows, so the rows are duplicated and never shared.
    for (unsigned long i = 0; i < other.m_Infos.m_Count; ++i)
        m_Infos.RecordNewElm_I(new LabelInfo(*other.m_Infos.GetAt(i)));
}

void DLabel::ClearInfos()
{
    for (unsigned long i = 0; i < m_Infos.m_Count; ++i)
        delete m_Infos.GetAt(i);
    m_Infos.Clear();
}

void DLabel::SetAttached(DComp* comp)
{
    // Setting the same component again must not delete it, as the label would keep a dangling
    // pointer.
    if (m_Attached == comp)
        return;
    delete m_Attached;
    m_Attached = comp;
}

int DLabel::ShownCount() const
{
    int n = 0;
    for (unsigned long i = 0; i < m_Infos.m_Count; ++i)
        n += m_Infos.GetAt(i)->m_Shown ? 1 : 0;
    return n;
}

// A type has at most one row when rows are added through here. With rows X, Y, Z, adding X again
// moves Z to the front and appends the new X: the order becomes Z, Y, X and the result is 2.
// Indices from earlier calls may therefore no longer fit.
int DLabel::AddInfo(LabelInfoType type, double ref, double meas, float tolMax, float tolMin, double dev)
{
    try {
        for (unsigned long i = 0; i < m_Infos.m_Count; ++i) {
            LabelInfo* row = m_Infos.GetAt(i);
            if (row->m_Type == type) {
                // Taken out of the table before it is deleted, so the table never holds a freed
                // row.
                m_Infos.RemoveElm(i, 0);
                delete row;
                break;
            }
        }
        LabelInfo* row = new LabelInfo();
        row->m_Type = type;
        row->m_Ref = ref;
        row->m_Meas = meas;
        row->m_TolMax = tolMax;
        row->m_TolMin = tolMin;
        row->m_Shown = 1;
        // The marker value is compared exactly. A reference of 10.0 and a measured 9.8 then give a
        // deviation of 0.2; any other argument is stored as passed.
        row->m_Dev = dev == ComputeDeviation ? ref - meas : dev;
        try {
            m_Infos.RecordNewElm_I(row);
        } catch (...) {
            // The table has not taken the row, so it is freed here; the rethrow reaches the outer
            // handler, which returns -2.
            delete row;
            throw;
        }
        return static_cast<int>(m_Infos.m_Count) - 1;
    } catch (...) {
        return -2;
    }
}

void DLabel::ConvertDataToXYZInfo()
{
    // The loop index serves as the row type, so the first three LabelInfoType values must stay X,
    // Y and Z. Calling this again replaces these rows and adds no duplicates.
    for (int i = 0; i < 3; ++i)
        AddInfo(static_cast<LabelInfoType>(i), m_RefPoint[i], m_MeasPoint[i], m_TolMax, m_TolMin, ComputeDeviation);
}

VtnString DLabel::GetNote(float tolMin, float tolMax, double value, int html, int* grade)
{
    // Graded into a local because the colour depends on the grade even when the caller passes no
    // pointer for it. A value beyond the band needs a current OpenGL context.
    int g = 0;
    VtnString text = GradeText(tolMin, tolMax, value, &g, html);
    if (g == 5)
        glColor3f(1.0f, 0.0f, 0.0f);
    else if (g == -5)
        glColor3f(0.0f, 1.0f, 1.0f);
    if (grade)
        *grade = g;
    return text;
}

VtnString DLabel::GradeText(float tolMin, float tolMax, double value, int* grade, int html)
{
    int g;
    const char* text;
    // Both comparisons are strict, so a value exactly on a limit is still inside the band.
    if (value > tolMax) {
        g = 5;
        text = "++++ !";
    } else if (value < tolMin) {
        g = -5;
        text = "- - - - !";
    } else {
        // For a band from -0.1 to 0.3 the middle is 0.1 and e is 0.2. A value of 0.22 lies 0.12
        // away, more than half of e but not more than three quarters, so it gets level 3 and
        // "+++".
        const float middle = (tolMin + tolMax) / 2.0f;
        const float e = std::fabs(tolMax - middle);
        const double d = std::fabs(value - middle);
        const bool plus = value > middle;
        static const char* const plusText[] = {"+", "++", "+++", "++++"};
        static const char* const minusText[] = {"-", "- -", "- - -", "- - - -"};
        int level;
        // Using <= lets a band of zero width work: a value on it has d and e both 0 and gets level
        // 0.
        if (d <= 0.1 * e)
            level = 0;
        else if (d <= 0.25 * e)
            level = 1;
        else if (d <= 0.5 * e)
            level = 2;
        else if (d <= 0.75 * e)
            level = 3;
        else
            level = 4;
        if (level == 0) {
            g = 0;
            text = html ? "<font size=\"+1\">&#9786;</font>" : ":&";
        } else {
            g = plus ? level : -level;
            text = plus ? plusText[level - 1] : minusText[level - 1];
        }
    }
    if (grade)
        *grade = g;
    return VtnString(text);
}

// The arguments point to table elements that are themselves label pointers, hence the double
// indirection. Comparing instead of subtracting avoids overflow for large numbers of opposite
// sign.
int DLabel::Compare(const void* a, const void* b)
{
    const DLabel* la = *static_cast<const DLabel* const*>(a);
    const DLabel* lb = *static_cast<const DLabel* const*>(b);
    if (la->m_Number < lb->m_Number)
        return -1;
    return la->m_Number > lb->m_Number ? 1 : 0;
}

bool DLabel::IsLightBackground(const OpenGLScene* view)
{
    return DAspect::ColorDistance(Background(view), 0xFFFFFF) < 217.6f;
}

unsigned long DLabel::GetDefCol(const OpenGLScene* view)
{
    return IsLightBackground(view) ? PrefGlobal.m_LabelColorClear : PrefGlobal.m_LabelColorDark;
}

unsigned long DLabel::GetDefColBack(const OpenGLScene* view)
{
    return IsLightBackground(view) ? PrefGlobal.m_LabelBackColClear : PrefGlobal.m_LabelBackColDark;
}

// The conditional yields the preference itself, not a copy, so the assignment changes the shared
// default for all views whose background falls in the same class, light or dark.
void DLabel::SetDefCol(const OpenGLScene* view, unsigned long colour)
{
    (IsLightBackground(view) ? PrefGlobal.m_LabelColorClear : PrefGlobal.m_LabelColorDark) =
        static_cast<uint32_t>(colour);
}

void DLabel::SetDefColBack(const OpenGLScene* view, unsigned long colour)
{
    (IsLightBackground(view) ? PrefGlobal.m_LabelBackColClear : PrefGlobal.m_LabelBackColDark) =
        static_cast<uint32_t>(colour);
}

DComp* DLabel::GetCopy() const
{
    return new DLabel(*this);
}

int DLabel::GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view)
{
    return m_AnchorComp.GetBoundingBox(min, max, mode, view);
}

int DLabel::ViewIndex(const OpenGLScene* view)
{
    // A view without a document uses slot 0; no view at all gives -1. A view after the eighth of
    // its document also ends at -1.
    if (!view || !view->m_Tree)
        return view ? 0 : -1;
    const TableSimpleOf<OpenGLScene>& scenes = view->m_Tree->m_Scenes;
    for (unsigned long i = 0; i < scenes.m_Count && i < MaxViews; ++i)
        if (scenes.GetAt(i) == view)
            return static_cast<int>(i);
    return -1;
}

TableSimple& DLabel::LaidOut(int slot)
{
    // The tables are shared by all labels of the program and live until it ends. A slot out of
    // range, such as the -1 of ViewIndex, falls back to table 0.
    static TableSimple tables[MaxViews];
    return tables[slot < 0 || slot >= MaxViews ? 0 : slot];
}

// The slot indexes the arrays unchecked; SetVisible and SetInvisible keep it below MaxViews.
void DLabel::Register(OpenGLScene* view, int slot)
{
    m_ViewTables[slot] = &view->m_LabelTable;
    m_ViewFlags[slot] = &view->m_LabelState[0];
    view->m_LabelTable.RecordNewElm(static_cast<void*>(this));
    view->m_LabelState[0] = 1;
}

void DLabel::Unregister(OpenGLScene* view, int slot)
{
    // The slot keeps pointing to the view's table and flag after the label has left that table, so
    // a set pointer does not mean the label is listed there.
    m_ViewTables[slot] = &view->m_LabelTable;
    m_ViewFlags[slot] = &view->m_LabelState[0];
    view->m_LabelTable.RemoveElm(static_cast<void*>(this), 1);
    view->m_LabelState[0] = 1;
}

void DLabel::SetVisible(bool undo, const OpenGLScene* view)
{
    // A null view stands for all views of the document, up to the eighth. A label without a
    // document has no tables to enter, and only the base class records the change.
    if (m_Document) {
        for (unsigned long i = 0; i < m_Document->m_Scenes.m_Count && i < MaxViews; ++i) {
            OpenGLScene* v = m_Document->m_Scenes.GetAt(i);
            if (v && (!view || v == view))
                Register(v, static_cast<int>(i));
        }
    }
    DComp::SetVisible(undo, view);
}

void DLabel::SetInvisible(bool undo, const OpenGLScene* view)
{
    if (m_Document) {
        for (unsigned long i = 0; i < m_Document->m_Scenes.m_Count && i < MaxViews; ++i) {
            OpenGLScene* v = m_Document->m_Scenes.GetAt(i);
            if (v && (!view || v == view))
                Unregister(v, static_cast<int>(i));
        }
    }
    DComp::SetInvisible(undo, view);
}

void DLabel::operator+=(const GVector3& translation)
{
    // Anchor, reference and measured point move together, so the differences between the points
    // stay the same. Existing rows keep their numbers until ConvertDataToXYZInfo builds them
    // again.
    m_AnchorComp += translation;
    const double t[3] = {translation.x, translation.y, translation.z};
    for (int k = 0; k < 3; ++k) {
        m_RefPoint[k] += t[k];
        m_MeasPoint[k] += t[k];
    }
    // The display list was built with the old coordinates, so it must go.
    DeleteDisplayList();
}

void DLabel::operator*=(const Matrix3x4& transform)
{
    m_AnchorComp *= transform;
    // Each new coordinate depends on all three old ones, so the whole point is computed before any
    // of it is stored.
    const GPointDouble ref = transform * GPointDouble(m_RefPoint[0], m_RefPoint[1], m_RefPoint[2]);
    const GPointDouble meas = transform * GPointDouble(m_MeasPoint[0], m_MeasPoint[1], m_MeasPoint[2]);
    m_RefPoint[0] = ref.x, m_RefPoint[1] = ref.y, m_RefPoint[2] = ref.z;
    m_MeasPoint[0] = meas.x, m_MeasPoint[1] = meas.y, m_MeasPoint[2] = meas.z;
    DeleteDisplayList();
}
