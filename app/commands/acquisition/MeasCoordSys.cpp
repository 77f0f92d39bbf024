/*
 * Reads and writes numbered transforms through a CIniFile opened anew on each access, so nothing
 * is held in memory between calls; loading and saving share the same key helper and flags.
 */
#include "app/commands/acquisition/MeasCoordSys.h"

#include <string>

#include "scene/document/CIniFile.h"

namespace {

constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

bool InRange(int n) { return n >= 1 && n <= 9; }

VtnString Key(int n) { return VtnString::FromUtf8(("CS" + std::to_string(n)).c_str()); }

bool IsIdentity(const Matrix3x4& m)
{
    // The comparison is exact: a translation of 0.001 already makes the slot a used one.
    return m.R.IsIdentity() && m.t.x == 0.0 && m.t.y == 0.0 && m.t.z == 0.0;
}

}  // namespace

bool MeasCoordSysLoad(int n, Matrix3x4& out)
{
    out.InitIdentity();
    if (!InRange(n))
        return true;
    CIniFile ini{VtnString(u"MeasCoordSys")};
    out = ini.Load(Key(n), static_cast<Matrix3x4*>(nullptr), kFlags);
    return IsIdentity(out);
}

void MeasCoordSysSave(int n, Matrix3x4& value)
{
    if (!InRange(n))
        return;
    CIniFile ini{VtnString(u"MeasCoordSys")};
    ini.Save(Key(n), value, kFlags);
}

void MeasCoordSysDelete(int n)
{
    Matrix3x4 identity;
    MeasCoordSysSave(n, identity);
}
