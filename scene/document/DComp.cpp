/*
 * Carries what components of the tree share: identity, name, visibility per view, selection state,
 * and the ties to parent group and document. Visibility is one byte with a bit per view index, and
 * questions about one view climb through the parents, so hiding a group hides its content without
 * touching the content's own bits. A visibility change is announced to the document's undo before
 * the byte is written. The common record has one fixed field order, and its version byte decides
 * which fields are present.
 */
#include "scene/document/DComp.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/Util1.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/UndoAction.h"
#include "scene/document/VtnTextFormat.h"

namespace {

// The number of the next generic name, for the whole process.
long g_GenericNameCounter = 1;

// malloc may return null for zero bytes, so at least one is requested and a null here means that
// memory has run out. The operator new forms below come through here and the delete forms end in
// free, so the two sides must be changed together.
void* Allocate(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw E_NotEnoughMemory();
    return p;
}

uint64_t NewId()
{
    uint64_t id = 0;
    Util1::GetUniqueID(&id, nullptr, nullptr);
    return id;
}

bool ViewBit(unsigned char mask, const OpenGLScene* view)
{
    return view->m_SceneIndex < 8 && ((mask >> view->m_SceneIndex) & 1) != 0;
}

std::u16string Text(const VtnString& s)
{
    return s.m_Wide ? std::u16string(s.m_Wide) : std::u16string();
}

}  // namespace

void* DComp::operator new(std::size_t size)
{
    return Allocate(size);
}
void* DComp::operator new[](std::size_t size)
{
    return Allocate(size);
}
void* DComp::operator new(std::size_t size, const char*, int)
{
    return Allocate(size);
}
void* DComp::operator new[](std::size_t size, const char*, int)
{
    return Allocate(size);
}
void DComp::operator delete(void* p) noexcept
{
    std::free(p);
}
void DComp::operator delete[](void* p) noexcept
{
    std::free(p);
}
void DComp::operator delete(void* p, const char*, int) noexcept
{
    std::free(p);
}
void DComp::operator delete[](void* p, const char*, int) noexcept
{
    std::free(p);
}

DComp::DComp()
    : m_DisplayList1(0),
      m_DisplayList2(0),
      m_VisibilityMask(255),
      m_Parent(nullptr),
      m_IndexInParent(kNoIndex),
      m_Document(nullptr),
      m_Id(NewId()),
      m_SelectionState(0)
{
    SetName(nullptr);
}

// A copy is a new component with its own id, no parent and no selection. The display lists stay
// with the original, because DeleteDisplayList frees them and two holders would free the same list
// twice.
DComp::DComp(const DComp& other)
    : DAspect(other),
      m_DisplayList1(0),
      m_DisplayList2(0),
      m_VisibilityMask(other.m_VisibilityMask),
      m_Parent(nullptr),
      m_IndexInParent(kNoIndex),
      m_Document(other.m_Document),
      m_Name(other.m_Name),
      m_Id(NewId()),
      m_SelectionState(0)
{
}

// Each flag carries one member over. COPY_PARENT takes only the pointer: the parent's children are
// not changed and the index stays unset. Without COPY_NAME the new component uses up the next
// generic number.
DComp::DComp(const DComp& other, unsigned int flags)
    : DAspect(other),
      m_DisplayList1((flags & COPY_LIST1) ? other.m_DisplayList1 : 0),
      m_DisplayList2((flags & COPY_LIST2) ? other.m_DisplayList2 : 0),
      m_VisibilityMask((flags & COPY_MASK) ? other.m_VisibilityMask : 255),
      m_Parent((flags & COPY_PARENT) ? other.m_Parent : nullptr),
      m_IndexInParent(kNoIndex),
      m_Document((flags & COPY_DOCUMENT) ? other.m_Document : nullptr),
      m_Id(NewId()),
      m_SelectionState((flags & COPY_SELECTION) ? other.m_SelectionState : 0)
{
    if (flags & COPY_NAME)
        m_Name = other.m_Name;
    else
        SetName(nullptr);
}

// Id, parent, index and display lists stay as they are, so the component keeps its identity and
// its place in the tree while it takes on the other's look and name.
DComp& DComp::operator=(const DComp& other)
{
    if (this == &other)
        return *this;
    DAspect::operator=(other);
    m_VisibilityMask = other.m_VisibilityMask;
    m_Document = other.m_Document;
    m_Name = other.m_Name;
    m_SelectionState = other.m_SelectionState;
    return *this;
}

void (*DComp::s_FreeDisplayList)(uint32_t) = nullptr;

// The result tells which lists existed: 1 the first, 2 the second, 3 both, 0 none. The numbers are
// cleared even when no hook is installed, so a second call finds nothing to free.
int DComp::DeleteDisplayList()
{
    int result = 0;
    if (m_DisplayList1) {
        if (s_FreeDisplayList)
            s_FreeDisplayList(m_DisplayList1);
        result += 1;
    }
    if (m_DisplayList2) {
        if (s_FreeDisplayList)
            s_FreeDisplayList(m_DisplayList2);
        result += 2;
    }
    m_DisplayList1 = 0;
    m_DisplayList2 = 0;
    return result;
}

DComp::~DComp()
{
    // The base's own lists only: it frees through the drawing hook, which
    // does not throw.
    DComp::DeleteDisplayList();
    // This must come before the parent is left, since IsInScene climbs through m_Parent. The whole
    // stack is cleared only when records stand past the cursor and the stack contains this
    // component; otherwise just the records that refer to it go, and the cursor then moves to the
    // end.
    if (DCompTree* doc = m_Document) {
        // No record may keep a destroyed component: a redo part naming it
        // goes first, then every record that refers to it.
        if (IsInScene() && doc->m_UndoCursor < doc->m_UndoStack.m_Count && UndoStackContains(this, &doc->m_UndoStack))
            doc->UndoStackClear();
        if (UndoStackRemoveComp(this, &doc->m_UndoStack))
            doc->m_UndoCursor = static_cast<uint32_t>(doc->m_UndoStack.m_Count);
    }
    if (m_Parent) {
        // An exception leaving a destructor would end the program, so a failing removal is
        // swallowed.
        try {
            m_Parent->Remove(this);
        } catch (...) {
            m_Parent = nullptr;
        }
    }
}

bool DComp::SwapGeometry(DComp&) { return false; }

void DComp::SetVisible(bool undo, const OpenGLScene* view)
{
    if (view) {
        if (IsVisible(view))
            return;
    } else if (m_VisibilityMask == 255) {
        return;
    }
    // Comes before the mask changes, so that the document still sees the old state. Components
    // outside the scene leave no undo record.
    if (undo && m_Document && IsInScene())
        m_Document->CompAspectUndo(this);
    if (view) {
        if (view->m_SceneIndex < 8)
            m_VisibilityMask = static_cast<unsigned char>(m_VisibilityMask | (1u << view->m_SceneIndex));
    } else {
        m_VisibilityMask = 255;
    }
}

void DComp::SetInvisible(bool undo, const OpenGLScene* view)
{
    if (view) {
        // A component hidden only through its parent returns here with its own bit still set, and
        // shows again when the parent does.
        if (!IsVisible(view))
            return;
    } else if (m_VisibilityMask == 0) {
        return;
    }
    if (undo && m_Document && IsInScene())
        m_Document->CompAspectUndo(this);
    if (view) {
        if (view->m_SceneIndex < 8)
            m_VisibilityMask = static_cast<unsigned char>(m_VisibilityMask & ~(1u << view->m_SceneIndex));
    } else {
        m_VisibilityMask = 0;
    }
}

// Makes room for a view inserted after view n: the bits above n move up by one and the new view
// starts with the bit of n. With n = 1 and mask 00000110, low is 00000010, high 00001000 and copy
// 00000100, together 00001110. The old bit 7 is pushed out unless n is 7.
void DComp::OnSceneSplit(const OpenGLScene* view)
{
    if (!view || view->m_SceneIndex >= 8)
        return;
    const unsigned int n = view->m_SceneIndex;
    const unsigned int mask = m_VisibilityMask;
    const unsigned int low = mask & ((1u << (n + 1)) - 1);
    const unsigned int high = (mask >> (n + 1)) << (n + 2);
    const unsigned int copy = ((mask >> n) & 1u) << (n + 1);
    m_VisibilityMask = static_cast<unsigned char>((low | high | copy) & 0xFF);
}

// Undoes the shift of a split: the bit of view n drops out and the higher ones move down. With n =
// 1, 00001110 becomes 00000110. Bit 7 ends clear, so a full mask of 255 becomes 127.
void DComp::OnSceneRemoved(const OpenGLScene* view)
{
    if (!view || view->m_SceneIndex >= 8)
        return;
    const unsigned int n = view->m_SceneIndex;
    const unsigned int mask = m_VisibilityMask;
    const unsigned int low = mask & ((1u << n) - 1);
    const unsigned int high = (mask >> (n + 1)) << n;
    m_VisibilityMask = static_cast<unsigned char>((low | high) & 0x7F);
}

unsigned long DComp::GetColor(unsigned int flags)
{
    if (((flags & 1) && m_VisibilityMask == 0) || ((flags & 2) && m_SelectionState == 0))
        return VTN_NO_COLOR;
    return ConvertRGB2ColorRef(m_Red, m_Green, m_Blue);
}

// Returns 0 when recoloured and 1 when left alone. The comparison is made on the colour word, so a
// red channel of 0.5 matches 127.
int DComp::SetObjectColor(unsigned long color, unsigned long match, unsigned int flags)
{
    const unsigned long current = GetColor(flags);
    if (current == VTN_NO_COLOR || (match != VTN_ANY_COLOR && match != current))
        return 1;
    SetColors(color);
    return 0;
}

void DComp::Invert() {}
void DComp::SetShadingType(RepresentationType) {}
void DComp::SetCloudDensity(float) {}

VtnString DComp::GetProperty(int)
{
    return VtnString(u"Undocumented component");
}

GGroup* DComp::GetGComp(int, int, int)
{
    return nullptr;
}

int DComp::IsSelected(GMultiLine&, int, int, int, unsigned long)
{
    return 0;
}

int DComp::IsSelected(GCompSel&, int, int, int)
{
    return 0;
}

// A null text takes the next generic number, which stays used up even if the component is deleted
// later; an empty text is kept as an empty name.
void DComp::SetName(const char16_t* text)
{
    if (text) {
        m_Name = VtnString(text);
        return;
    }
    m_Name = VtnFormatNumber(CVtnDCompApp::LoadString(134), g_GenericNameCounter++);
}

// Renames the component to its stem plus the lowest free number, from 1 up, among the names under
// root. "Mesh 12" has the stem "Mesh"; if Mesh 1, Mesh 2 and Mesh 4 exist, the new name is "Mesh
// 3" and 3 is returned. The component's own old name counts as taken when the walk meets it.
unsigned int DComp::MakeGenericName(DGroup& root, DGroup* excluded, const char16_t* word, int mode)
{
    std::u16string name = Text(m_Name);
    std::size_t length = name.size();
    while (length > 0) {
        const char16_t c = name[length - 1];
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || (c >= u'0' && c <= u'9'))
            --length;
        else
            break;
    }
    std::u16string stem = name.substr(0, length);
    if (word) {
        const std::u16string w(word);
        const bool present = w.size() < stem.size() &&
                             ((mode == 0 && name.compare(0, w.size(), w) == 0) ||
                              (mode == 1 && name.size() >= w.size() && name.compare(name.size() - w.size(), w.size(), w) == 0));
        if (!present) {
            if (mode == 0)
                stem = w + u" " + stem;
            else if (mode == 1)
                stem = stem + u" " + w + u" ";
        }
    }
    const std::size_t L = stem.size();
    std::vector<unsigned long> numbers;
    // Names that start with the stem yield a number: "Mesh" and "Meshes" give 0, "Mesh 3 old"
    // gives 3.
    const auto examine = [&](const DComp* c) {
        const std::u16string other = Text(c->m_Name);
        if (other.size() < L || other.compare(0, L, stem) != 0)
            return;
        unsigned long number = 0;
        for (std::size_t i = L; i < other.size(); ++i) {
            const char16_t ch = other[i];
            if ((ch == u' ' || ch == u'\t') && number == 0)
                continue;
            if (ch < u'0' || ch > u'9')
                break;
            number = number * 10 + static_cast<unsigned long>(ch - u'0');
        }
        numbers.push_back(number);
    };
    std::deque<DGroup*> queue{&root};
    while (!queue.empty()) {
        DGroup* group = queue.front();
        queue.pop_front();
        // Only the content of the excluded group is skipped; its own name is still examined.
        if (group == excluded)
            continue;
        for (unsigned long i = 0; i < group->m_Children.m_Count; ++i) {
            DComp* child = group->m_Children.GetAt(i);
            examine(child);
            if (DGroup* sub = dynamic_cast<DGroup*>(child))
                queue.push_back(sub);
        }
    }
    examine(&root);
    std::sort(numbers.begin(), numbers.end());
    unsigned long n = 1;
    // Relies on the sorted order: zeros and repeats are stepped over, a match raises n, and the
    // first larger value proves a gap. The list 0, 1, 1, 2, 4 ends with n = 3.
    for (unsigned long v : numbers) {
        if (v > n)
            break;
        if (v == n)
            ++n;
    }
    if (stem.empty() || (stem.back() != u' ' && stem.back() != u'\u00B0'))
        stem += u' ';
    for (char c : std::to_string(n))
        stem += static_cast<char16_t>(c);
    m_Name = VtnString(stem.c_str());
    return static_cast<unsigned int>(n);
}

// Searches breadth first, so of two equal ids the one nearer to root is returned. The root itself
// is not tested.
DComp* DComp::GetDCompFromId(DGroup& root, uint64_t id)
{
    std::deque<DGroup*> queue{&root};
    while (!queue.empty()) {
        DGroup* group = queue.front();
        queue.pop_front();
        for (unsigned long i = 0; i < group->m_Children.m_Count; ++i) {
            DComp* child = group->m_Children.GetAt(i);
            if (child->m_Id == id)
                return child;
            if (DGroup* sub = dynamic_cast<DGroup*>(child))
                queue.push_back(sub);
        }
    }
    return nullptr;
}

void DComp::CopyVisibilityMaskFrom(const DComp* other)
{
    if (other)
        m_VisibilityMask = other->m_VisibilityMask;
}

// A null or empty table gives a mask of 0, hidden in all views.
void DComp::CopyVisibilityMaskFrom(TableSimpleOf<DComp>* comps)
{
    unsigned char mask = 0;
    for (unsigned long i = 0; comps && i < comps->m_Count; ++i)
        mask = static_cast<unsigned char>(mask | comps->GetAt(i)->m_VisibilityMask);
    m_VisibilityMask = mask;
}

bool DComp::IsVisible(const OpenGLScene* view) const
{
    if (!view)
        return m_VisibilityMask != 0;
    if (m_Parent && !m_Parent->IsVisible(view))
        return false;
    return ViewBit(m_VisibilityMask, view);
}

// Without a view this asks whether at least one bit is clear, while IsVisible asks whether at
// least one is set; a mask of 1 satisfies both.
bool DComp::IsInvisible(const OpenGLScene* view) const
{
    if (!view)
        return m_VisibilityMask != 255;
    if (m_Parent && m_Parent->IsInvisible(view))
        return true;
    return !ViewBit(m_VisibilityMask, view);
}

// Climbs until there is no parent, no document or the temporary group is reached, then compares
// with the document's root. A detached branch counts as outside, and so does the root itself,
// which has no parent.
int DComp::IsInScene() const
{
    const DGroup* group = m_Parent;
    if (!group)
        return 0;
    for (;;) {
        const DCompTree* doc = group->m_Document;
        if (!group->m_Parent || !doc || group == doc->m_GroupTemp)
            break;
        group = group->m_Parent;
    }
    return group->m_Document && group == group->m_Document->m_Root ? 1 : 0;
}

// Returns 1 when all three tests pass. For visKind, 0 wants the component hidden in the current
// view, 1 visible, 2 either; for selKind, 0 wants it selected, 1 a state of 2 or more, 2
// unselected, 3 either. Other values never match. Leaving out the temporary group concerns its
// direct children only.
int DComp::GetCrit(int visKind, int selKind, int includeTemp) const
{
    const OpenGLScene* current = m_Document ? m_Document->m_CurScene : nullptr;
    switch (visKind) {
    case 0:
        if (IsVisible(current))
            return 0;
        break;
    case 1:
        if (!IsVisible(current))
            return 0;
        break;
    case 2:
        break;
    default:
        return 0;
    }
    switch (selKind) {
    case 0:
        if (m_SelectionState == 0)
            return 0;
        break;
    case 1:
        if (m_SelectionState < 2)
            return 0;
        break;
    case 2:
        if (m_SelectionState != 0)
            return 0;
        break;
    case 3:
        break;
    default:
        return 0;
    }
    if (!includeTemp && m_Document && m_Parent == m_Document->m_GroupTemp)
        return 0;
    return 1;
}

// --- The common record ---

namespace {

// Little-endian bytes gathered before one write.
class Bytes {
public:
    template <class T>
    void Put(T value)
    {
        unsigned char b[sizeof(T)];
        StoreLittleEndian<T>(b, value);
        m_Data.insert(m_Data.end(), b, b + sizeof(T));
    }
    bool WriteTo(FILE* file)
    {
        const bool ok = m_Data.empty() || std::fwrite(m_Data.data(), 1, m_Data.size(), file) == m_Data.size();
        m_Data.clear();
        return ok;
    }

private:
    std::vector<unsigned char> m_Data;
};

template <class T>
bool Get(FILE* file, T& value)
{
    return FileBlocRead::ReadValue(file, value);
}

}  // namespace

int DComp::SaveBinCommon(FILE* file, int, Thermometer*)
{
    // A deviation of 0 or more needs version 8 and a transparency from 5 to 254 needs 6. With
    // anything else version 5 is written, which has no transparency field, so an opaque component
    // with no deviation is saved without either.
    uint8_t version = 5;
    if (m_Deviation >= 0.0f)
        version = 8;
    else if (m_Transparency >= 5 && m_Transparency <= 254)
        version = 6;
    Bytes out;
    out.Put<uint8_t>(version);
    out.Put<uint8_t>(m_VisibilityMask);
    for (float v : {m_Red, m_Green, m_Blue, m_Ambient, m_Diffuse, m_Specular, m_Shininess, m_Emission, m_PointSize})
        out.Put<float>(v);
    if (version == 8)
        out.Put<int8_t>(m_FrontSide);
    else
        out.Put<int32_t>(m_FrontSide);
    // The name and the scale go straight to the file, so the gathered bytes must be written first
    // to keep the field order.
    if (!out.WriteTo(file) || FileBlocWrite::WriteString(m_Name, file) != 0)
        return 1;
    out.Put<uint8_t>(static_cast<uint8_t>(m_Representation));
    out.Put<uint8_t>(m_ColorScale ? 1 : 0);
    if (!out.WriteTo(file))
        return 1;
    if (m_ColorScale && VtnSaveColorScaleBody(file, m_ColorScale) != 0)
        return 1;
    out.Put<uint64_t>(m_Id);
    out.Put<float>(m_LineWidth);
    out.Put<int16_t>(m_StippleFactor);
    out.Put<uint16_t>(m_StipplePattern);
    if (version >= 6)
        out.Put<uint8_t>(m_Transparency);
    if (version == 8)
        out.Put<float>(m_Deviation);
    return out.WriteTo(file) ? 0 : 1;
}

// Returns 1 for a name that fails, 2 for a value that cannot be read, 3 for an unknown version, or
// the scale reader's result. Members are filled as they are read, so a failure leaves the earlier
// ones changed.
int DComp::ReadBinCommon(FILE* file, int, Thermometer*)
{
    uint8_t version = 0;
    if (!Get(file, version))
        return 2;
    if (version == 0 || version > 8)
        return 3;
    if (!Get(file, m_VisibilityMask))
        return 2;
    for (float* v : {&m_Red, &m_Green, &m_Blue, &m_Ambient, &m_Diffuse, &m_Specular, &m_Shininess, &m_Emission})
        if (!Get(file, *v))
            return 2;
    if (version <= 2) {
        int32_t size = 0;
        if (!Get(file, size))
            return 2;
        m_PointSize = static_cast<float>(size);
    } else if (!Get(file, m_PointSize)) {
        return 2;
    }
    if (version == 8) {
        if (!Get(file, m_FrontSide))
            return 2;
    } else {
        // The four bytes must be consumed to reach the next field; the member keeps its present
        // value.
        int32_t ignored = 0;
        if (!Get(file, ignored))
            return 2;
    }
    if (version >= 2 && FileBlocRead::ReadString(m_Name, file) != 0)
        return 1;
    if (version >= 4) {
        uint8_t representation = 0, hasScale = 0;
        if (!Get(file, representation) || !Get(file, hasScale))
            return 2;
        m_Representation = static_cast<RepresentationType>(representation);
        if (hasScale == 1) {
            VtnDeleteColorScale(m_ColorScale);
            m_ColorScale = nullptr;
            const int result = VtnReadColorScaleBody(file, m_ColorScale);
            if (result != 0)
                return result;
        }
    }
    if (version >= 5) {
        // The stored id replaces the one made at construction, so a component keeps its identity
        // through saving and loading.
        if (!Get(file, m_Id) || !Get(file, m_LineWidth) || !Get(file, m_StippleFactor) || !Get(file, m_StipplePattern))
            return 2;
    }
    if (version >= 6 && !Get(file, m_Transparency))
        return 2;
    if (version == 7) {
        int32_t a = 0, b = 0;
        if (!Get(file, a) || !Get(file, b))
            return 2;
        // Picks the smaller of two positive values, otherwise the one that is not negative or
        // zero: 3 and 5 give 3, 0 and 5 give 5, -1 and 4 give 4. Two negatives give the second,
        // which a later save treats as no deviation.
        int32_t d = a < b ? a : b;
        if (a < 0)
            d = b;
        else if (b < 0)
            d = a;
        else if (a == 0)
            d = b;
        else if (b == 0)
            d = a;
        m_Deviation = static_cast<float>(d);
    } else if (version == 8 && !Get(file, m_Deviation)) {
        return 2;
    }
    return 0;
}
