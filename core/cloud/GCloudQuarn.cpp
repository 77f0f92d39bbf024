// Quarn project files: the reader builds the file's record tree, and only a
// file read without any fault gives entities.
#include "core/cloud/GCloud.h"
#include "core/cloud/QuarnDocument.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/TableSimple.h"

long GCloud::LoadQuarn(VtnString file, long flags, GGroup** group, Thermometer* progress)
{
    if (group)
        *group = nullptr;
    QuarnDocument document;
    const long code = document.Load(file.ToUtf8().c_str(), progress);
    if (code != 0 || !group)
        return code;
    GGroup* out = new GGroup(1);
    document.ExtractToGroup(flags, *out);
    if (out->m_Children.m_Count == 0)
        delete out;
    else
        *group = out;
    return 0;
}

long GCloud::LoadQuarn(VtnString file, long flags, TableSimple** clouds, TableSimple** meshes, TableSimple** lines,
                       Thermometer* progress)
{
    TableSimple* c = nullptr;
    TableSimple* m = nullptr;
    TableSimple* l = nullptr;
    for (TableSimple** out : {clouds, meshes, lines})
        if (out)
            *out = nullptr;
    // A kind without an output is not taken.
    if (!clouds)
        flags &= ~1L;
    if (!meshes)
        flags &= ~2L;
    if (!lines)
        flags &= ~4L;
    QuarnDocument document;
    const long code = document.Load(file.ToUtf8().c_str(), progress);
    if (code == 0)
        document.ExtractToTables(flags, c, m, l);
    if (clouds)
        *clouds = c;
    if (meshes)
        *meshes = m;
    if (lines)
        *lines = l;
    return code;
}
