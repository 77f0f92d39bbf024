/*
 * Checks how Preference moves between memory and the settings files: defaults, round trips, repair
 * of equal backgrounds, and who is allowed to save. The fixture supplies the folders, and a second
 * Preference object is loaded to see what really reached the disk. Load gives an object its
 * accessor, and copying or assigning can take it away, which decides whether Save writes.
 */
#include "scene/document/Preference.h"

#include "scene/document/CIniFile.h"
#include "scene/document/SettingsFixture.h"

namespace {

using PreferenceTest = SettingsFixture;

TEST_F(PreferenceTest, FreshInstallationYieldsTheDefaults)
{
    Preference p;
    p.Load();
    const Preference d;
    EXPECT_EQ(p.m_ColorBackground, 0xFF9122u);
    EXPECT_EQ(p.m_ColorBackground2, 0xFFFFFFu);
    EXPECT_EQ(p.m_BackgroundType, 1);
    EXPECT_EQ(p.m_DispNbPtCloudStatic, 500000);
    EXPECT_EQ(p.m_LabelBackColDark, 0x809C070Fu);
    EXPECT_EQ(p.m_LabelBackColClear, 0x809B9BFFu);
    // This is 0.01 rounded to single precision and widened to double, as the next value is for
    // 0.05, so comparing with the plain decimal would fail.
    EXPECT_EQ(p.m_DefaultCADCurveDeviation, 0.009999999776482582);
    EXPECT_EQ(p.m_DefaultCADSurfaceDeviation, 0.05000000074505806);
    EXPECT_EQ(p.m_DefaultMlineWidth, 3.0);
    EXPECT_EQ(p.m_LengthUnit, 2);
    EXPECT_EQ(p.m_NbCADVIso, d.m_NbCADVIso);
    EXPECT_TRUE(p.m_TextureFilename == VtnString(u""));
    EXPECT_NE(p.m_Accessor, nullptr);
}

TEST_F(PreferenceTest, SavedValuesComeBackAndLanguageGoesToBothStores)
{
    Preference p;
    p.Load();
    p.m_LabelBackColDark = 0x80010203;
    p.m_Language = 4;
    p.m_DefaultMlineWidth = 0.1;
    p.m_TextureFilename = VtnString(u"/pictures/sky \u00e9.png");
    p.m_LengthUnit = 6;  // in memory: lost at the next start
    p.Save();
    EXPECT_NE(Contents(SettingsPath()).find("PREF_Language=4"), std::string::npos);
    EXPECT_EQ(Contents(SettingsPath()).find("PREF_Backup"), std::string::npos);
    Preference q;
    q.Load();
    EXPECT_EQ(q.m_LabelBackColDark, 0x80010203u);
    EXPECT_EQ(q.m_Language, 4);
    // An exact comparison: the stored text must keep enough digits to give back the same double.
    EXPECT_EQ(q.m_DefaultMlineWidth, 0.1);
    EXPECT_TRUE(q.m_TextureFilename == p.m_TextureFilename);
    EXPECT_EQ(q.m_LengthUnit, 2);
}

TEST_F(PreferenceTest, EqualBackgroundsAreReset)
{
    CIniFile ini(VtnString(u"Preferences"));
    // Both colours are 0 and the type is 3. Loading must replace the type along with the colours,
    // although 3 by itself differs from the default.
    ini.Save(VtnString(u"PREF_ColorBackground"), 0, 1);
    ini.Save(VtnString(u"PREF_ColorBackground2"), 0, 1);
    ini.Save(VtnString(u"PREF_BackgroundType"), 3, 1);
    Preference p;
    p.Load();
    EXPECT_EQ(p.m_ColorBackground, 0xFF9122u);
    EXPECT_EQ(p.m_ColorBackground2, 0xFFFFFFu);
    EXPECT_EQ(p.m_BackgroundType, 1);
}

TEST_F(PreferenceTest, OnlyALoadedObjectSaves)
{
    Preference never;
    never.Save();
    // Not even an empty profile may appear when an object that was never loaded is saved.
    EXPECT_FALSE(std::filesystem::exists(ProfilePath()));

    Preference global;
    global.Load();
    Preference copy(global);
    EXPECT_EQ(copy.m_Accessor, nullptr);
    copy.m_HeightFont = 30;
    global = copy;  // the aspect dialog's cancel
    // The assignment takes over the copy's null accessor too, so global stops saving until its
    // next Load.
    EXPECT_EQ(global.m_Accessor, nullptr);
    global.Save();
    EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
    global.Load();
    global.m_HeightFont = 31;
    global.Save();
    Preference again;
    again.Load();
    // The 30 never reached the disk. The 31 did, because Load had given global an accessor again.
    EXPECT_EQ(again.m_HeightFont, 31);
}

}  // namespace
