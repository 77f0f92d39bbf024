#pragma once
// CIniFile: typed load and save of the settings of one section, in the
// user's profile (an ini file under the configuration folder, where integers
// and texts are kept apart as the typed values they are) and in the common
// settings file (an ini file of plain texts under the data folder). Each call
// chooses the stores by flag bits: save 1 profile, 2 settings file; load 4
// profile, 8 settings file. No operation reports a failure: a missing key,
// folder or file gives the default, a store that cannot be written is skipped.
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/VtnMainApp.h"

class VTNDCOMP_API CIniFile {
public:
    enum : unsigned long { SaveProfile = 1, SaveFile = 2, LoadProfile = 4, LoadFile = 8 };
    // Values that mean "not stored" in the profile; never written.
    static constexpr long kNoInteger = 1020304050;
    static const char16_t* const kNoText;

    explicit CIniFile(VtnString section);

    long Load(VtnString key, long def, unsigned long flags);
    unsigned long Load(VtnString key, unsigned long def, unsigned long flags);
    bool Load(VtnString key, bool def, unsigned long flags);
    unsigned char Load(VtnString key, unsigned char def, unsigned long flags);
    double Load(VtnString key, float def, unsigned long flags);
    double Load(VtnString key, double def, unsigned long flags);
    VtnString Load(VtnString key, const char16_t* def, unsigned long flags);
    Matrix3x4 Load(VtnString key, Matrix3x4* def, unsigned long flags);
    unsigned long LoadColor(VtnString key, unsigned long def, unsigned long flags);

    void Save(VtnString key, int value, unsigned long flags);
    void Save(VtnString key, bool value, unsigned long flags);
    void Save(VtnString key, float value, unsigned long flags);
    void Save(VtnString key, double value, unsigned long flags);
    void Save(VtnString key, const char16_t* text, unsigned long flags);
    void Save(VtnString key, Matrix3x4& value, unsigned long flags);
    void SaveColor(VtnString key, unsigned long color, unsigned long flags);

    // The window's top-left corner, in the profile ("Horizontal Position",
    // "Vertical Position"), through the user-interface services.
    void SaveWindowState(VtnWindowHandle window);
    void LoadWindowState(VtnWindowHandle window);

    // The text load as the float and double loads use it.
    VtnString LoadCString(VtnString key, const char16_t* def, unsigned long flags);

    // Where the two stores live (UTF-8 paths).
    static std::string ProfilePath();
    static std::string SettingsFilePath();

    const VtnString& Section() const { return m_Section; }

private:
    // The text load; found tells whether a store held the key.
    VtnString LoadText(const VtnString& key, const char16_t* def, unsigned long flags, bool& found);

    VtnString m_Section;
    VtnMainApp* m_ProfileOwner;
};
