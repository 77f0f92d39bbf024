/*
 * Holds the application's preferences with their built-in defaults and moves the persistent ones
 * to and from the settings through tables that pair a key with a pointer to a member. Load()
 * creates the accessor, reads through the tables with the current values as fallback and repairs
 * the background pair; Save() writes through the same tables with running overrides lifted. Until
 * Load() has made the accessor, Save() does nothing. Copies take the values but not the accessor,
 * so a copy must load before it can save.
 */
#include "scene/document/Preference.h"

#include "scene/document/CIniFile.h"
#include "scene/document/PrefOverride.h"

// Constructed during static initialisation with the defaults alone; the settings are not touched
// before its Load().
Preference PrefGlobal;

namespace {

// One persistent integer or colour field: its key, where it is, its flags.
struct IntegerKey {
    const char16_t* key;
    // Exactly one of integer and color is set in a row, the other is null. The load and save loops
    // test integer first and use color without a further test.
    int32_t Preference::*integer;
    uint32_t Preference::*color;
    unsigned long flags;
};

// The keys in their order of loading and saving; the background group first,
// since it is checked as a whole after it is read.
const IntegerKey kBackground[] = {
    {u"PREF_ColorBackground", nullptr, &Preference::m_ColorBackground, 5},
    {u"PREF_ColorBackground2", nullptr, &Preference::m_ColorBackground2, 5},
    {u"PREF_BackgroundType", &Preference::m_BackgroundType, nullptr, 5},
};

// A new persistent integer or colour needs a row here, a default in the constructor and a line in
// CopyFields(). PREF_Language passes 15 where the other rows pass 5, which adds the bits 2 and 8.
const IntegerKey kIntegers[] = {
    {u"PREF_ColorSetOfPoints", nullptr, &Preference::m_ColorSetOfPoints, 5},
    {u"PREF_HeightFont", &Preference::m_HeightFont, nullptr, 5},
    {u"PREF_Backup", &Preference::m_Backup, nullptr, 5},
    {u"PREF_DispNbPtCloudStatic", &Preference::m_DispNbPtCloudStatic, nullptr, 5},
    {u"PREF_SizeSetOfPoints", &Preference::m_SizeSetOfPoints, nullptr, 5},
    {u"PREF_DispNbPtCloudDyn", &Preference::m_DispNbPtCloudDyn, nullptr, 5},
    {u"PREF_DispNbTriDyn", &Preference::m_DispNbTriDyn, nullptr, 5},
    {u"PREF_LabelAdjustSize", &Preference::m_LabelAdjustSize, nullptr, 5},
    {u"PREF_LabelType", &Preference::m_LabelType, nullptr, 5},
    {u"PREF_LabelColorDark", nullptr, &Preference::m_LabelColorDark, 5},
    {u"PREF_LabelColorClear", nullptr, &Preference::m_LabelColorClear, 5},
    {u"PREF_LabelBackType", &Preference::m_LabelBackType, nullptr, 5},
    {u"PREF_LabelBackColDark", nullptr, &Preference::m_LabelBackColDark, 5},
    {u"PREF_LabelBackColClear", nullptr, &Preference::m_LabelBackColClear, 5},
    {u"PREF_Animation", &Preference::m_Animation, nullptr, 5},
    {u"PREF_RepresType", &Preference::m_RepresType, nullptr, 5},
    {u"PREF_CsvFormat", &Preference::m_CsvFormat, nullptr, 5},
    {u"PREF_Language", &Preference::m_Language, nullptr, 15},
    {u"PREF_SaveTrash", &Preference::m_SaveTrash, nullptr, 5},
    {u"PREF_ColorSelectedEntity", nullptr, &Preference::m_ColorSelectedEntity, 5},
    {u"PREF_ColorTriangulation", nullptr, &Preference::m_ColorTriangulation, 5},
    {u"PREF_ColorSections", nullptr, &Preference::m_ColorSections, 5},
    {u"PREF_ColorPPoint", nullptr, &Preference::m_ColorPPoint, 5},
    {u"PREF_SizePPoint", &Preference::m_SizePPoint, nullptr, 5},
    {u"PREF_ColorMultiLine", nullptr, &Preference::m_ColorMultiLine, 5},
    {u"PREF_NumberArrowOnMultiline", &Preference::m_NumberArrowOnMultiline, nullptr, 5},
    {u"PREF_ColorSurf", nullptr, &Preference::m_ColorSurf, 5},
    {u"PREF_ColorSurfFree", nullptr, &Preference::m_ColorSurfFree, 5},
    {u"PREF_ColorSurfUnFree", nullptr, &Preference::m_ColorSurfUnFree, 5},
    {u"PREF_ColorSurfUIso", nullptr, &Preference::m_ColorSurfUIso, 5},
    {u"PREF_ColorSurfVIso", nullptr, &Preference::m_ColorSurfVIso, 5},
    {u"PREF_MaxRAMForTextures", &Preference::m_MaxRAMForTextures, nullptr, 5},
    {u"PREF_SaveCADDiscretization", &Preference::m_SaveCADDiscretization, nullptr, 5},
    {u"PREF_NbCADUIso", &Preference::m_NbCADUIso, nullptr, 5},
    {u"PREF_NbCADVIso", &Preference::m_NbCADVIso, nullptr, 5},
};

struct DoubleKey {
    const char16_t* key;
    double Preference::*value;
};

// These rows carry no flags: Load() and Save() both pass 5 for them, and the two must stay alike.
const DoubleKey kDoubles[] = {
    {u"PREF_DefaultMlineWidth", &Preference::m_DefaultMlineWidth},
    {u"PREF_RestrictionLineWidth", &Preference::m_RestrictionLineWidth},
    {u"PREF_DefaultCADCurveDeviation", &Preference::m_DefaultCADCurveDeviation},
    {u"PREF_DefaultCADSurfaceDeviation", &Preference::m_DefaultCADSurfaceDeviation},
};

// As 0x00BBGGRR this is blue 0xFF, green 0x91 and red 0x22. The constructor and the repair in
// Load() share the pair, so both give the same background.
const uint32_t kBackground1 = 0xFF9122;
const uint32_t kBackground2 = 0xFFFFFF;

// The table is taken by reference to an array, so its length N is deduced and a row added to a
// table is picked up without a count to maintain.
template <std::size_t N>
void LoadIntegers(Preference& p, CIniFile& ini, const IntegerKey (&keys)[N])
{
    for (const IntegerKey& k : keys) {
        const VtnString key(k.key);
        // The value already in the field is the default, so a key without a stored value should
        // leave it as it was. The casts to long and unsigned long select the signed or unsigned
        // overload of CIniFile::Load.
        if (k.integer)
            p.*k.integer = static_cast<int32_t>(ini.Load(key, static_cast<long>(p.*k.integer), k.flags));
        else
            p.*k.color = static_cast<uint32_t>(ini.Load(key, static_cast<unsigned long>(p.*k.color), k.flags));
    }
}

template <std::size_t N>
void SaveIntegers(Preference& p, CIniFile& ini, const IntegerKey (&keys)[N])
{
    for (const IntegerKey& k : keys) {
        // Colours go out as int with their bits unchanged: 0x809C070F is saved as -2137258225, and
        // the cast to uint32_t on loading takes the low 32 bits again.
        const int value = k.integer ? p.*k.integer : static_cast<int>(p.*k.color);
        ini.Save(VtnString(k.key), value, k.flags);
    }
}

}  // namespace

// These values are also the fallbacks of the first Load(), so changing one changes what users
// without a stored key get. The widened 0.01f is about 0.00999999978 and does not compare equal to
// 0.01.
Preference::Preference()
    : m_DispNbPtCloudStatic(500000),
      m_DispNbPtCloudDyn(100000),
      m_DispNbPtClean(1000000),
      m_DispNbPtPatch(100000),
      m_DispNbPtPatchLight(20000),
      m_ColorBackground(kBackground1),
      m_ColorBackground2(kBackground2),
      m_BackgroundType(1),
      m_ColorTriangulation(0x72D8FF),
      m_ColorSetOfPoints(0x0000FF),
      m_ColorSections(0xCCA87F),
      m_ColorPatch(0x0D24DC),
      m_ColorPatch2(0x00FF00),
      m_ColorLiveData(0xFFFF00),
      m_RepresType(0),
      m_LengthUnit(2),
      m_ColorPPoint(0xC752C7),
      m_SizePPoint(5),
      m_ColorCleanRemoved(0x0000FF),
      m_CleanColorMode(1),
      m_CleanPointSize(3),
      m_CleanResultPointSize(1),
      m_SizeSetOfPoints(2),
      m_ColorSelectedEntity(0xFE9CEB),
      m_ColorMultiLine(0x77D233),
      m_ColorSurf(0x92F5CD),
      m_ColorSurfFree(0x00FF00),
      m_ColorSurfUnFree(0x00FFFF),
      m_ColorSurfUIso(0xFF8080),
      m_ColorSurfVIso(0xFF8080),
      m_ColorCADCurve(0xFF0000),
      m_ColorCADSurface(0x92F5CD),
      m_HeightFont(14),
      m_Backup(0),
      m_DispNbTriDyn(500000),
      m_LabelAdjustSize(1),
      m_LabelType(2),
      m_LabelColorDark(0xACF3FD),
      m_LabelColorClear(0x800000),
      m_LabelBackType(2),
      m_LabelBackColDark(0x809C070F),
      m_LabelBackColClear(0x809B9BFF),
      m_Animation(1),
      m_CsvFormat(0),
      m_Language(0),
      m_SaveTrash(1),
      m_NumberArrowOnMultiline(0),
      m_MaxRAMForTextures(0),
      m_CADPointSize(2),
      m_ColorCADShell(0x11F5EF),
      m_ColorCADWire(0xFF0099),
      m_SaveCADDiscretization(1),
      m_NbCADUIso(2),
      m_NbCADVIso(2),
      m_CloudNormalParam(0.0),
      m_DefaultMlineWidth(3.0),
      m_RestrictionLineWidth(1.0),
      m_CADLineWidth(1.0),
      // The deviations were single-precision values, widened.
      m_DefaultCADCurveDeviation(static_cast<double>(0.01f)),
      m_DefaultCADSurfaceDeviation(static_cast<double>(0.05f)),
      m_TextureFilename(u""),
      m_Accessor(nullptr)
{
}

// The accessor must be null before the body runs, because CopyFields() reads it and puts it back.
Preference::Preference(const Preference& other) : m_Accessor(nullptr)
{
    CopyFields(other);
}

Preference& Preference::operator=(const Preference& other)
{
    // Without this test a self-assignment would delete the accessor, and later calls of Save()
    // would silently write nothing.
    if (this == &other)
        return *this;
    delete m_Accessor;
    // Cleared before the copy, since CopyFields() keeps whatever pointer it finds here. It also
    // leaves nothing to delete twice if copying the text throws.
    m_Accessor = nullptr;
    CopyFields(other);
    return *this;
}

Preference::~Preference()
{
    // Null when Load() was never called, which delete accepts.
    delete m_Accessor;
}

// The list is written by hand and includes the in-memory fields. A field left out would be
// uninitialised in a copy-constructed object and keep its old value in an assigned one.
void Preference::CopyFields(const Preference& other)
{
    // The target ends with its own accessor, never with that of other: two owners of one accessor
    // would both delete it. Both callers have set it to null by now.
    CIniFile* accessor = m_Accessor;
    // Every field but the accessor: the fields are values, the text copies itself.
    m_DispNbPtCloudStatic = other.m_DispNbPtCloudStatic;
    m_DispNbPtCloudDyn = other.m_DispNbPtCloudDyn;
    m_DispNbPtClean = other.m_DispNbPtClean;
    m_DispNbPtPatch = other.m_DispNbPtPatch;
    m_DispNbPtPatchLight = other.m_DispNbPtPatchLight;
    m_ColorBackground = other.m_ColorBackground;
    m_ColorBackground2 = other.m_ColorBackground2;
    m_BackgroundType = other.m_BackgroundType;
    m_ColorTriangulation = other.m_ColorTriangulation;
    m_ColorSetOfPoints = other.m_ColorSetOfPoints;
    m_ColorSections = other.m_ColorSections;
    m_ColorPatch = other.m_ColorPatch;
    m_ColorPatch2 = other.m_ColorPatch2;
    m_ColorLiveData = other.m_ColorLiveData;
    m_RepresType = other.m_RepresType;
    m_LengthUnit = other.m_LengthUnit;
    m_ColorPPoint = other.m_ColorPPoint;
    m_SizePPoint = other.m_SizePPoint;
    m_ColorCleanRemoved = other.m_ColorCleanRemoved;
    m_CleanColorMode = other.m_CleanColorMode;
    m_CleanPointSize = other.m_CleanPointSize;
    m_CleanResultPointSize = other.m_CleanResultPointSize;
    m_SizeSetOfPoints = other.m_SizeSetOfPoints;
    m_ColorSelectedEntity = other.m_ColorSelectedEntity;
    m_ColorMultiLine = other.m_ColorMultiLine;
    m_ColorSurf = other.m_ColorSurf;
    m_ColorSurfFree = other.m_ColorSurfFree;
    m_ColorSurfUnFree = other.m_ColorSurfUnFree;
    m_ColorSurfUIso = other.m_ColorSurfUIso;
    m_ColorSurfVIso = other.m_ColorSurfVIso;
    m_ColorCADCurve = other.m_ColorCADCurve;
    m_ColorCADSurface = other.m_ColorCADSurface;
    m_HeightFont = other.m_HeightFont;
    m_Backup = other.m_Backup;
    m_DispNbTriDyn = other.m_DispNbTriDyn;
    m_LabelAdjustSize = other.m_LabelAdjustSize;
    m_LabelType = other.m_LabelType;
    m_LabelColorDark = other.m_LabelColorDark;
    m_LabelColorClear = other.m_LabelColorClear;
    m_LabelBackType = other.m_LabelBackType;
    m_LabelBackColDark = other.m_LabelBackColDark;
    m_LabelBackColClear = other.m_LabelBackColClear;
    m_Animation = other.m_Animation;
    m_CsvFormat = other.m_CsvFormat;
    m_Language = other.m_Language;
    m_SaveTrash = other.m_SaveTrash;
    m_NumberArrowOnMultiline = other.m_NumberArrowOnMultiline;
    m_MaxRAMForTextures = other.m_MaxRAMForTextures;
    m_CADPointSize = other.m_CADPointSize;
    m_ColorCADShell = other.m_ColorCADShell;
    m_ColorCADWire = other.m_ColorCADWire;
    m_SaveCADDiscretization = other.m_SaveCADDiscretization;
    m_NbCADUIso = other.m_NbCADUIso;
    m_NbCADVIso = other.m_NbCADVIso;
    m_CloudNormalParam = other.m_CloudNormalParam;
    m_DefaultMlineWidth = other.m_DefaultMlineWidth;
    m_RestrictionLineWidth = other.m_RestrictionLineWidth;
    m_CADLineWidth = other.m_CADLineWidth;
    m_DefaultCADCurveDeviation = other.m_DefaultCADCurveDeviation;
    m_DefaultCADSurfaceDeviation = other.m_DefaultCADSurfaceDeviation;
    m_TextureFilename = other.m_TextureFilename;
    m_Accessor = accessor;
}

void Preference::Load()
{
    // A later Load() reuses the accessor and reads again, this time with the present values as
    // defaults.
    if (!m_Accessor)
        m_Accessor = new CIniFile(VtnString(u"Preferences"));
    CIniFile& ini = *m_Accessor;
    LoadIntegers(*this, ini, kBackground);
    // Two equal background colours would hide the two-colour background.
    if (m_ColorBackground == m_ColorBackground2) {
        // The pair is reset as a whole, whatever background type was read: two stored colours of
        // 0xFFFFFF become 0xFF9122 and 0xFFFFFF with type 1. The check has to follow the reading
        // of the whole group, and the corrected values reach the settings with the next Save().
        m_ColorBackground = kBackground1;
        m_ColorBackground2 = kBackground2;
        m_BackgroundType = 1;
    }
    LoadIntegers(*this, ini, kIntegers);
    for (const DoubleKey& k : kDoubles)
        this->*k.value = ini.Load(VtnString(k.key), this->*k.value, 5UL);
    // The present text serves as the default; it is replaced only once the call has returned.
    m_TextureFilename = ini.Load(VtnString(u"PREF_TextureFilename"), m_TextureFilename.m_Wide, 5UL);
}

void Preference::Save()
{
    // Without an accessor there is nothing to write through, so an object that was never loaded
    // cannot put its defaults over the stored settings.
    if (!m_Accessor)
        return;
    // A value a running command replaced for a while is not the user's.
    PrefOverride::WithReplacedValues(*this, [this] {
        // While this runs, a display budget raised from 500000 to 2000000 by a command reads as
        // 500000 and is saved so. The command's value is back when the call ends, also if a write
        // throws.
        CIniFile& ini = *m_Accessor;
        SaveIntegers(*this, ini, kBackground);
        SaveIntegers(*this, ini, kIntegers);
        // Overrides exist for int32_t fields only, so the colours, these doubles and the text are
        // written just as they stand.
        for (const DoubleKey& k : kDoubles)
            ini.Save(VtnString(k.key), this->*k.value, 5UL);
        ini.Save(VtnString(u"PREF_TextureFilename"), m_TextureFilename.m_Wide, 5UL);
    });
}
