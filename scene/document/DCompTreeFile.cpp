// The project file: header, thumbnail, view blocks and the component tree.
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/VtnThreadFunc.h"
#include "platform/system/VtnCommitFile.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/DGroupReadPlan.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"
#include "scene/document/VtnCursor.h"
#include "scene/document/VtnWndTree.h"

namespace {

// The value is a whole number below 2^24, so a float holds it exactly and ReadBin can compare it
// with plain inequality.
const float kMagic = 234567.0f;
// SaveBin writes this number; ReadBin accepts 1 to 3 and handles the standard groups of version 1
// on a path of their own.
const uint8_t kVersion = 3;
const long kThumbSide = 400;
// SaveBin uses it twice: as the offset of the first pixel and in the bitmap's total size, 480000 +
// 58 = 480058 for a 400 by 400 picture.
const uint32_t kBitmapHeaders = 58;  // file header 14 + information 44
// Must equal the bytes PutViewRecord writes: 64 up to pixelsPerUnit, 72 for the three triples, 128
// for the matrix and 8 for the two ratios, 272 in all. ReadBin uses it to tell whether another
// record still fits in the block.
const uint32_t kViewRecord = 272;

// The camera a project file carries: the current view's, or the default
// camera of a view that was just reset.
struct Camera {
    GPointDouble center{0.0, 0.0, 0.0};
    GPointDouble target{0.0, 0.0, 0.0};
    double zoom = 1.0;
    double pixelsPerUnit = 0.0;
    GVector3 viewDir{1.0, -1.0, 1.0};
    double radius = 1000.0;
    float deltaX = 0.0f, deltaY = 0.0f;
    int32_t lastX = 0, lastY = 0;
    GVector3 pivot{0.0, 0.0, 0.0};
    double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Leaves out m_SceneIndex and m_RotationEnabled, so a caller that must restore the view
    // completely, as ViewThumbnail does, keeps those two itself.
    void From(OpenGLScene& v)
    {
        center = v.m_Center;
        target = v.m_Target;
        zoom = v.m_Zoom;
        pixelsPerUnit = v.m_PixelsPerUnit;
        viewDir = v.m_ViewDir;
        radius = v.m_Radius;
        deltaX = v.m_DeltaX;
        deltaY = v.m_DeltaY;
        lastX = v.m_LastX;
        lastY = v.m_LastY;
        pivot = v.m_PivotOffset;
        v.GetModelViewMatrix(matrix);
    }
};

// Little-endian values gathered, then written in one go.
class Out {
public:
    // The type of the argument fixes the width in the file. Literals therefore name their type, as
    // in Put<uint8_t>(1); a bare 1 would write four bytes and shift everything after it.
    template <class T>
    void Put(T value)
    {
        unsigned char b[sizeof(T)];
        StoreLittleEndian<T>(b, value);
        m_Bytes.insert(m_Bytes.end(), b, b + sizeof(T));
    }
    void Point(const GPointDouble& p)
    {
        Put(p.x);
        Put(p.y);
        Put(p.z);
    }
    void Vector(const GVector3& v)
    {
        Put(v.x);
        Put(v.y);
        Put(v.z);
    }
    void Raw(const void* p, std::size_t n)
    {
        const unsigned char* c = static_cast<const unsigned char*>(p);
        m_Bytes.insert(m_Bytes.end(), c, c + n);
    }
    // Gathered bytes reach the file only here, so SaveBin calls it before it opens the next block
    // or closes the current one. The buffer is emptied even after a failed write, and an empty
    // buffer counts as success.
    bool WriteTo(FILE* file)
    {
        const bool ok = m_Bytes.empty() || std::fwrite(m_Bytes.data(), 1, m_Bytes.size(), file) == m_Bytes.size();
        m_Bytes.clear();
        return ok;
    }

private:
    std::vector<unsigned char> m_Bytes;
};

// Reads values in order; any short read sets the failure and gives zeros.
class In {
public:
    explicit In(FILE* file) : m_File(file) {}
    template <class T>
    T Get()
    {
        T value{};
        if (!FileBlocRead::ReadValue(m_File, value))
            m_Failed = true;
        return value;
    }
    GPointDouble Point()
    {
        // Separate declarators are evaluated left to right, which keeps x, y, z in file order.
        // Three Get calls passed directly as constructor arguments could run in any order.
        const double x = Get<double>(), y = Get<double>(), z = Get<double>();
        return GPointDouble(x, y, z);
    }
    GVector3 Vector()
    {
        const double x = Get<double>(), y = Get<double>(), z = Get<double>();
        return GVector3(x, y, z);
    }
    // The flag is never reset, so one test after a run of reads covers them all.
    bool Failed() const { return m_Failed; }

private:
    FILE* m_File;
    bool m_Failed = false;
};

// The field order is the file format and must match the per-view loop in ReadBin. It differs from
// the main view blocks: the direction comes first, and the pivot stands between target and center.
void PutViewRecord(Out& out, OpenGLScene& v)
{
    Camera c;
    c.From(v);
    out.Vector(c.viewDir);
    out.Put(c.zoom);
    out.Put(c.radius);
    out.Put(c.deltaX);
    out.Put(c.deltaY);
    out.Put(c.lastX);
    out.Put(c.lastY);
    out.Put(c.pixelsPerUnit);
    out.Point(c.target);
    out.Vector(c.pivot);
    out.Point(c.center);
    for (double m : c.matrix)
        out.Put(m);
    out.Put(v.GetSplitRatioX());
    out.Put(v.GetSplitRatioY());
}

struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};

// Puts the read position back where it was, so it can be called between reads. Gives -1 when the
// size can't be found.
int64_t FileSize(FILE* file)
{
    const off_t here = ::ftello(file);
    if (here < 0 || ::fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ::ftello(file);
    if (::fseeko(file, here, SEEK_SET) != 0)
        return -1;
    return end;
}

// The thumbnail: the current view rendered off screen and stamped, or a
// picture of the first background colour without a view.
struct Thumbnail {
    std::vector<unsigned char> pixels;
    VtnBitmapInfo info{};
};

// Expects red in the low byte of the colour. For 0xFF8040 each pixel is stored as FF, 80, 40, that
// is blue, green, red, as a 24-bit bitmap wants it.
Thumbnail BackgroundThumbnail(unsigned long color)
{
    Thumbnail t;
    const uint32_t row = kThumbSide * 3;  // 1200, already a multiple of 4
    t.pixels.resize(static_cast<std::size_t>(row) * kThumbSide);
    for (std::size_t i = 0; i < t.pixels.size(); i += 3) {
        t.pixels[i] = static_cast<unsigned char>((color >> 16) & 0xFF);  // blue first
        t.pixels[i + 1] = static_cast<unsigned char>((color >> 8) & 0xFF);
        t.pixels[i + 2] = static_cast<unsigned char>(color & 0xFF);
    }
    unsigned char* h = t.info.m_Bytes;
    // The fields follow the standard bitmap information header: size, width, height, planes, bits
    // per pixel, compression, image size. The last lands at offset 20, where ViewThumbnail reads
    // it back.
    h = StoreLittleEndian<uint32_t>(h, 40);
    h = StoreLittleEndian<int32_t>(h, kThumbSide);
    h = StoreLittleEndian<int32_t>(h, kThumbSide);
    h = StoreLittleEndian<uint16_t>(h, 1);
    h = StoreLittleEndian<uint16_t>(h, 24);
    h = StoreLittleEndian<uint32_t>(h, 0);
    StoreLittleEndian<uint32_t>(h, static_cast<uint32_t>(t.pixels.size()));
    return t;
}

// Borrows the live view: its camera is saved, changed for the picture and put back field by field
// before the result is examined, so a failed rendering restores the view as well.
Thumbnail ViewThumbnail(OpenGLScene& view, unsigned long background)
{
    Camera saved;
    saved.From(view);
    const uint32_t index = view.m_SceneIndex;
    const bool rotation = view.m_RotationEnabled;
    view.SetView(4, nullptr);
    view.SetOverlay(false);
    void* pixels = nullptr;
    VtnBitmapInfo info{};
    const int rendered = view.SaveSceneToBuffer(kThumbSide, kThumbSide, 0.0f, 1, 0, 2.0f, &pixels, &info);
    view.SetOverlay(true);
    view.m_Center = saved.center;
    view.m_Target = saved.target;
    view.m_Zoom = saved.zoom;
    view.m_PixelsPerUnit = saved.pixelsPerUnit;
    view.m_ViewDir = saved.viewDir;
    view.m_Radius = saved.radius;
    view.m_DeltaX = saved.deltaX;
    view.m_DeltaY = saved.deltaY;
    view.m_LastX = saved.lastX;
    view.m_LastY = saved.lastY;
    view.m_PivotOffset = saved.pivot;
    view.m_SceneIndex = index;
    view.m_RotationEnabled = rotation;
    // The matrix is put back separately because the camera fields restored above don't include it.
    view.SetModelViewMatrix(saved.matrix);
    view.SetView(0, nullptr);
    const uint32_t size = LoadLittleEndian<uint32_t>(info.m_Bytes + 20);
    // Anything but a full 400 x 400 x 3 = 480000 byte picture falls back to the plain one. info
    // starts zeroed, so a rendering that never filled it gives size 0 and ends here too.
    if (rendered != 0 || !pixels || size != kThumbSide * kThumbSide * 3) {
        delete[] static_cast<unsigned char*>(pixels);
        return BackgroundThumbnail(background);
    }
    Thumbnail t;
    t.info = info;
    // The pixels are copied because the buffer from SaveSceneToBuffer is released here with
    // delete[] on both paths.
    t.pixels.assign(static_cast<unsigned char*>(pixels), static_cast<unsigned char*>(pixels) + size);
    delete[] static_cast<unsigned char*>(pixels);
    view.StampThumbnail(t.pixels.data(), &t.info);
    return t;
}

}  // namespace

// Returns 0 on success, 3 without a path or when the file can't be opened, and 1 when anything
// fails while writing. The thumbnail is taken before the file is opened.
long DCompTree::SaveBin(const char16_t* path, int, Thermometer* progress)
{
    if (!path)
        return 3;
    OpenGLScene* view = m_CurScene;
    const Thumbnail thumb = view ? ViewThumbnail(*view, m_BackColor1) : BackgroundThumbnail(m_BackColor1);
    FILE* file = VtnOpenBinaryStream(VtnString(path).ToUtf8(), "w+b");
    if (!file)
        return 3;
    long result = 1;
    try {
        const int32_t unit = PrefGlobal.m_LengthUnit;
        Out out;
        out.Put(kMagic);
        out.Put(kVersion);
        out.Put(unit);
        bool ok = out.WriteTo(file);
        {
            // The inner scope ends the thumbnail block before the view block starts; the two stand
            // side by side, while the later blocks are nested.
            FileBlocWrite block(file, FB_THUMBNAIL);
            out.Raw("BM", 2);
            out.Put<uint32_t>(static_cast<uint32_t>(thumb.pixels.size()) + kBitmapHeaders);
            out.Put<uint16_t>(0);
            out.Put<uint16_t>(0);
            out.Put<uint32_t>(kBitmapHeaders);
            out.Raw(thumb.info.m_Bytes, sizeof thumb.info.m_Bytes);
            out.Raw(thumb.pixels.data(), thumb.pixels.size());
            // The write stands to the left of && so that it still runs after an earlier failure;
            // the other way round it would be skipped and its bytes would stay in the buffer.
            ok = out.WriteTo(file) && ok;
            ok = block.Close() == 0 && ok;
        }
        Camera camera;
        if (view)
            camera.From(*view);
        // Stays open until the tree is written: the state block, the split layout and the root
        // group all lie inside it. That is why ReadBin goes straight from the view's fields to the
        // next block header without skipping to an end.
        FileBlocWrite viewBlock(file, FB_VIEW);
        // ReadBin refuses the file with 3 when this byte is not 1.
        out.Put<uint8_t>(1);
        out.Put(unit);
        out.Point(camera.center);
        out.Point(camera.target);
        out.Put(camera.zoom);
        out.Put(camera.pixelsPerUnit);
        out.Vector(camera.viewDir);
        ok = out.WriteTo(file) && ok;
        FileBlocWrite stateBlock(file, FB_VIEW_STATE);
        out.Put(camera.radius);
        out.Put(camera.deltaX);
        out.Put(camera.deltaY);
        out.Put(camera.lastX);
        out.Put(camera.lastY);
        out.Vector(camera.pivot);
        for (double m : camera.matrix)
            out.Put(m);
        ok = out.WriteTo(file) && ok;
        VtnString layout(u"");
        if (view && m_Scenes.m_Count > 1)
            view->GetSplitLayout(&layout);
        // With a single view the layout stays empty and no split block is written; ReadBin treats
        // the block as optional.
        if (m_Scenes.m_Count >= 1 && layout.m_Wide && layout.m_Wide[0]) {
            FileBlocWrite split(file, FB_SPLIT_LAYOUT);
            ok = FileBlocWrite::WriteString(layout, file) == 0 && ok;
            for (unsigned long i = 0; i < m_Scenes.m_Count; ++i)
                PutViewRecord(out, *m_Scenes.GetAt(i));
            ok = out.WriteTo(file) && ok;
            ok = split.Close() == 0 && ok;
        }
        // Scratch geometry is never saved.
        while (m_GroupTemp->m_Children.m_Count > 0)
            DeleteForGood(m_GroupTemp->m_Children.GetAt(m_GroupTemp->m_Children.m_Count - 1));
        // The loop above emptied the temporary group of the live document, not of a copy, so
        // saving also removes those components from the session.
        const int tree = m_Root->SaveBin(file, 0, progress);
        // Inner block first, then the one around it. Both closes run even when ok is already
        // false.
        ok = stateBlock.Close() == 0 && ok;
        ok = viewBlock.Close() == 0 && ok;
        result = (tree == 0 && ok) ? 0 : 1;
    } catch (...) {
        result = 1;
    }
    // Reached after an exception too, so the file is closed on every path once opened. Buffered
    // data can still fail at this point, hence the last word on the result.
    if (!VtnCommitAndClose(file))
        result = 1;
    return result;
}

// Returns 0 for a full read, 4 when the file had no view state, 1 when the file can't be opened or
// the layout text can't be read, 2 for damage and 3 for an unexpected version or block. A result
// of 2 or 3 can also come with a tree that was taken. The component tree changes only after the
// last check, but the length unit and the views are set while their blocks are read.
long DCompTree::ReadBin(const char16_t* path, int, Thermometer* progress)
{
    m_ReadLeftOut.clear();
    // The names of what was left out stand only for a tree that was taken.
    bool taken = false;
    // Works through its destructor, so every early return and every exception clears the names. It
    // holds the flag by reference and therefore sees its value at exit.
    struct ForgetUnlessTaken {
        std::vector<VtnString>& names;
        const bool& taken;
        ~ForgetUnlessTaken()
        {
            if (!taken)
                names.clear();
        }
    } forget{m_ReadLeftOut, taken};
    if (!path)
        return 1;
    std::unique_ptr<FILE, FileCloser> holder(VtnOpenBinaryStream(VtnString(path).ToUtf8(), "rb"));
    FILE* file = holder.get();
    if (!file)
        return 1;
    const int64_t fileSize = FileSize(file);
    In in(file);
    const float magic = in.Get<float>();
    if (in.Failed() || magic != kMagic)
        return 2;
    VtnCursor wait(VTN_WAIT_CURSOR);
    const uint8_t version = in.Get<uint8_t>();
    if (in.Failed())
        return 2;
    if (version < 1 || version > 3)
        return 3;
    const int32_t unit = in.Get<int32_t>();
    if (in.Failed())
        return 2;
    PrefGlobal.m_LengthUnit = unit;

    FileBlocType type = FB_READ_ERROR;
    // The constructor receives type by reference and reports the kind of block found; each later
    // header read overwrites it.
    auto header = std::make_unique<FileBlocRead>(file, type);
    if (type == FB_THUMBNAIL) {
        if (!header->FitsWithin(fileSize))
            return 2;
        unsigned char bitmap[14];
        if (std::fread(bitmap, 1, sizeof bitmap, file) != sizeof bitmap)
            return 2;
        const uint32_t size = LoadLittleEndian<uint32_t>(bitmap + 2);
        // The size comes from the bitmap's own header. It must cover at least the 14 bytes just
        // read and stay within the block, or the seek below could land outside it.
        if (size < 14 || size > header->m_Length - FileBlocRead::HeaderSize)
            return 2;
        if (::fseeko(file, static_cast<off_t>(header->m_Start + FileBlocRead::HeaderSize + size), SEEK_SET) != 0)
            return 2;
        header = std::make_unique<FileBlocRead>(file, type);
    }
    if (type != FB_VIEW)
        return 2;
    // A short read yields 0 and also lands here, so the failure flag separates a truncated file
    // (2) from an unknown layout (3).
    if (in.Get<uint8_t>() != 1)
        return in.Failed() ? 2 : 3;
    PrefGlobal.m_LengthUnit = in.Get<int32_t>();
    OpenGLScene* view = m_CurScene;
    Camera camera;
    camera.center = in.Point();
    camera.target = in.Point();
    camera.zoom = in.Get<double>();
    camera.pixelsPerUnit = in.Get<double>();
    camera.viewDir = in.Vector();
    // Tested before the view is touched, so a truncated record leaves the camera as it was.
    if (in.Failed())
        return 2;
    if (view) {
        view->m_Center = camera.center;
        view->m_Target = camera.target;
        view->m_Zoom = camera.zoom;
        view->m_PixelsPerUnit = camera.pixelsPerUnit;
        view->m_ViewDir = camera.viewDir;
    }
    header = std::make_unique<FileBlocRead>(file, type);
    bool viewState = false;
    if (type == FB_VIEW_STATE) {
        viewState = true;
        camera.radius = in.Get<double>();
        camera.deltaX = in.Get<float>();
        camera.deltaY = in.Get<float>();
        camera.lastX = in.Get<int32_t>();
        camera.lastY = in.Get<int32_t>();
        camera.pivot = in.Vector();
        for (double& m : camera.matrix)
            m = in.Get<double>();
        if (in.Failed())
            return 2;
        if (view) {
            view->m_Radius = camera.radius;
            view->m_DeltaX = camera.deltaX;
            view->m_DeltaY = camera.deltaY;
            view->m_LastX = camera.lastX;
            view->m_LastY = camera.lastY;
            view->m_PivotOffset = camera.pivot;
            double direction[3] = {camera.viewDir.x, camera.viewDir.y, camera.viewDir.z};
            view->SetView(289, direction);
            // Set after SetView, so that the matrix from the file is the one that stays.
            view->SetModelViewMatrix(camera.matrix);
        }
        header = std::make_unique<FileBlocRead>(file, type);
        if (type == FB_SPLIT_LAYOUT) {
            if (!header->FitsWithin(fileSize))
                return 2;
            VtnString layout;
            if (FileBlocRead::ReadString(layout, file) != 0)
                return 1;
            if (view)
                view->SetSplitLayout(layout);
            // As many records as both the views and the block hold; then on at
            // the block's end, whatever the layout made of the views.
            for (unsigned long i = 0; i < m_Scenes.m_Count; ++i) {
                // With three views and two records, the third pass finds here at the block's end;
                // here + 272 lies beyond it, and the third view is left alone.
                const off_t here = ::ftello(file);
                if (here < 0 || here + static_cast<off_t>(kViewRecord) > header->End())
                    break;
                OpenGLScene* v = m_Scenes.GetAt(i);
                v->m_ViewDir = in.Vector();
                v->m_Zoom = in.Get<double>();
                v->m_Radius = in.Get<double>();
                v->m_DeltaX = in.Get<float>();
                v->m_DeltaY = in.Get<float>();
                v->m_LastX = in.Get<int32_t>();
                v->m_LastY = in.Get<int32_t>();
                v->m_PixelsPerUnit = in.Get<double>();
                v->m_Target = in.Point();
                v->m_PivotOffset = in.Vector();
                v->m_Center = in.Point();
                double matrix[16];
                for (double& m : matrix)
                    m = in.Get<double>();
                const float rx = in.Get<float>(), ry = in.Get<float>();
                if (in.Failed())
                    return 2;
                double direction[3] = {v->m_ViewDir.x, v->m_ViewDir.y, v->m_ViewDir.z};
                v->SetView(289, direction);
                v->SetModelViewMatrix(matrix);
                v->SetSplitRatios(rx, ry);
            }
            // Passes over records for which there was no view; with four records and two views,
            // 544 bytes remain.
            if (header->SkipToEnd() != 0)
                return 2;
            if (m_Scenes.m_Count > 0)
                m_Scenes.GetAt(0)->Activate();
            header = std::make_unique<FileBlocRead>(file, type);
        }
        if (type != FB_GROUP)
            return 3;
    } else if (type != FB_GROUP) {
        return 3;
    }
    if (!header->FitsWithin(fileSize))
        return 2;

    // The tree is read into a detached root, so a refusal further down simply destroys it and the
    // document keeps its own.
    std::unique_ptr<DGroup> read(new DGroup());
    read->m_Document = this;
    // The bounds and the plan are static state of DGroup, so both must be reset on the normal path
    // and in the catch, or they would affect the next read. The plan is also a local object that
    // must not stay registered after this function.
    DGroup::SetReadBounds(header->End(), 0);
    // With workers to spare, the meshes and clouds are read side by side
    // once the rest of the tree is read: they are most of a project.
    std::unique_ptr<DGroupReadPlan> plan(VtnThreadFunc::SubmitGain() ? new DGroupReadPlan() : nullptr);
    DGroup::SetReadPlan(plan.get());
    int R;
    try {
        R = read->ReadBin(file, 0, progress);
        DGroup::SetReadPlan(nullptr);
        // The root's own count must take it to the end of its block.
        const bool whole = DGroup::EndsAt(file, header->End());
        if (plan) {
            plan->Run(VtnString(path).ToUtf8(), file, progress);
            // With a plan, the result of Settle replaces that of the tree read.
            R = plan->Settle(read.get());
        }
        // A root that did not end at its block's end lowers the result to 2, a partial read,
        // unless it had already failed with 1.
        if (!whole && R != 1) {
            R = 2;
            m_ReadLeftOut.push_back(read->m_Name);
        }
    } catch (...) {
        DGroup::SetReadPlan(nullptr);
        DGroup::SetReadBounds(INT64_MAX, 0);
        throw;
    }
    DGroup::SetReadBounds(INT64_MAX, 0);
    holder.reset();

    DGroup* G = read.get();
    // Gives null both for an index past the end and for a child that isn't a group, so callers
    // need no range check.
    const auto childGroup = [](DGroup* g, unsigned long i) {
        return i < g->m_Children.m_Count ? dynamic_cast<DGroup*>(g->m_Children.GetAt(i)) : nullptr;
    };
    DGroup* cloud = childGroup(m_Root, 1);
    // The open document must have its first two groups in place and hold no clouds; otherwise the
    // file is refused with 2, however well it was read.
    if (!childGroup(m_Root, 0) || !cloud || cloud->m_Children.m_Count != 0 || G->m_Children.m_Count < 2 || R == 1)
        return 2;
    if (version == 1) {
        // A partly read version 1 tree is refused, whereas later versions are taken with what
        // could be read.
        if (G->m_Children.m_Count < 4 || R == 2)
            return 2;
        for (unsigned long i = 0; i < 4; ++i)
            if (!childGroup(G, i))
                return 2;
        const unsigned int names[3] = {130, 131, 132};
        childGroup(G, 0)->m_Id = ID_TEMP;
        for (unsigned long i = 1; i < 4; ++i) {
            DGroup* g = childGroup(G, i);
            // Identifiers follow position: i = 1 gives 1001 and the first name of the table, i = 3
            // gives 1003 and the last.
            g->m_Id = ID_TEMP + i;
            g->m_Name = CVtnDCompApp::LoadString(names[i - 1]);
            VtnApplyStandardGroupAspect(g, g->m_Id);
        }
        const struct {
            uint64_t id;
            unsigned int name;
        } added[] = {{ID_CAD, 199}, {ID_TRASH, 133}};
        for (const auto& a : added) {
            DGroup* g = new DGroup();
            g->m_Id = a.id;
            g->m_Name = CVtnDCompApp::LoadString(a.name);
            VtnApplyStandardGroupAspect(g, a.id);
            G->Insert(g, 0);
        }
        // Groups go before the other children; the recycle bin stays last
        // among the standard groups it joined.
    } else {
        if (G->m_Children.m_Count < 6)
            return 2;
        for (unsigned long i = 0; i < 6; ++i)
            if (!childGroup(G, i))
                return 2;
        // With exactly six children the position decides the identifier, 1000 for the first to
        // 1005 for the sixth. With more, the identifiers in the file stand and are looked up
        // below.
        if (G->m_Children.m_Count == 6)
            for (unsigned long i = 0; i < 6; ++i)
                childGroup(G, i)->m_Id = ID_TEMP + i;
    }
    DGroup* temp = childGroup(G, 0);
    if (!temp || temp->m_Id != ID_TEMP)
        return 2;
    // Relies on a deleted child leaving its parent's table; the loop would not end otherwise.
    while (temp->m_Children.m_Count > 0)
        delete temp->m_Children.GetAt(temp->m_Children.m_Count - 1);
    DGroup* found[6] = {temp, nullptr, nullptr, nullptr, nullptr, nullptr};
    for (uint64_t id = ID_CLOUD; id <= ID_TRASH; ++id) {
        found[id - ID_TEMP] = dynamic_cast<DGroup*>(DComp::GetDCompFromId(*G, id));
        // The last point of refusal: from here on the document is changed and the read can no
        // longer be turned down.
        if (!found[id - ID_TEMP])
            return 2;
    }

    // The document takes the tree read; the group read takes the old one
    // and goes with it.
    SelectionClear();
    // The active group may belong to the old tree, which is deleted below; the selection is
    // cleared for the same reason.
    m_ActiveGroup = nullptr;
    TableSimple::Swap(m_Root->m_Children, G->m_Children);
    taken = true;
    for (unsigned long i = 0; i < m_Root->m_Children.m_Count; ++i)
        m_Root->m_Children.GetAt(i)->m_Parent = m_Root;
    // The old children now hang under the group that was read and must name it as parent before
    // they are destroyed with it.
    for (unsigned long i = 0; i < G->m_Children.m_Count; ++i)
        G->m_Children.GetAt(i)->m_Parent = G;
    m_GroupTemp = found[0];
    m_GroupCloud = found[1];
    m_GroupMesh = found[2];
    m_GroupContour = found[3];
    m_GroupCAD = found[4];
    m_GroupTrash = found[5];
    // The root's own record (name, aspect, identifier) is the file's.
    const uint64_t rootId = G->m_Id;
    m_Root->DComp::operator=(*G);
    // Set again after the assignment, so that the root has the file's identifier and this document
    // whatever the assignment does with those two fields.
    m_Root->m_Id = rootId;
    m_Root->m_Document = this;
    // Done while the old components still exist, since undo actions can refer to them; the reset
    // that deletes them comes after.
    UndoStackClear();
    read.reset();
    if (m_WndTree)
        m_WndTree->RegenTree(1);
    // A partial result is reported although the tree was taken, and it hides whether the view
    // state was present.
    if (R == 2 || R == 3)
        return R;
    return viewState ? 0 : 4;
}
