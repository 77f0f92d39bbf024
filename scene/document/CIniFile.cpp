/*
 * Stores settings under a section in two ini files: a profile, whose values carry a type tag, and
 * a settings file with bare text. Flags choose which of them each call reads or writes. The many
 * Load and Save overloads convert their type and end in two basic forms, integer and text. Loading
 * starts from the default, takes the profile's value if there is one, then consults the settings
 * file. No contents are cached between calls, so each read loads its file again.
 */
#include "scene/document/CIniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/system/VtnCNumber.h"
#include "platform/system/VtnIniFile.h"
#include "platform/system/VtnUserFolders.h"
#include "scene/document/CVtnDCompApp.h"

// A profile text equal to this marker reads as absent, so the caller gets the default.
const char16_t* const CIniFile::kNoText = u"_Nothing_stored in this field";

namespace {

// The profile keeps the value's type beside it, as a registry value has one:
// an integer read as text, or a text read as integer, is absent.
const char kIntegerTag[] = "dword:";
const char kTextTag[] = "sz:";

// Values longer than this are cut on reading.
const std::size_t kMaxValue = 999;

std::string Utf8(const VtnString& text)
{
    return text.m_Wide ? text.ToUtf8() : std::string();
}

// The limit counts UTF-16 units after decoding, so cutting cannot break a UTF-8 sequence.
VtnString FromStored(const std::string& text)
{
    VtnString value = VtnString::FromUtf8(text.c_str());
    if (VtnString::Length(value.m_Wide) > kMaxValue)
        value = value.Mid(0, static_cast<long>(kMaxValue));
    return value;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// wcstol with base 10 on a 32-bit long: leading white space, a sign, digits;
// no digits give 0; out of range gives the nearest limit.
long ParseLong(const char16_t* text)
{
    // A null text reads as 0, like text without digits.
    if (!text)
        return 0;
    while (IsBlank(*text))
        ++text;
    bool negative = false;
    if (*text == u'+' || *text == u'-')
        negative = *text++ == u'-';
    int64_t value = 0;
    while (*text >= u'0' && *text <= u'9') {
        value = value * 10 + (*text++ - u'0');
        // Capping at 2^32 on each round keeps the next multiplication within 64 bits, yet stays
        // beyond the 32-bit range: "99999999999" still ends as 2147483647.
        if (value > (int64_t(1) << 32))
            value = int64_t(1) << 32;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<long>(value);
}

// wcstod: the longest leading number; text that is no number gives 0.
double ParseDouble(const VtnString& text)
{
    std::string narrow;
    for (const char16_t* p = text.m_Wide; p && *p; ++p) {
        // The first non-ASCII character ends the number, since the parser takes single bytes.
        if (*p > 0x7F)
            break;
        narrow += static_cast<char>(*p);
    }
    return VtnStrtodC(narrow.c_str(), nullptr);
}

std::string WithFolder(const std::string& folder, const char* rest)
{
    // An empty folder yields an empty path rather than one at the root; ReadStored and WriteStored
    // take that as having no store.
    return folder.empty() ? folder : folder + rest;
}

bool ReadStored(const std::string& path, const VtnString& section, const VtnString& key, std::string& value)
{
    if (path.empty())
        return false;
    VtnIniFile file(path);
    return file.Load() && file.Get(Utf8(section), Utf8(key), value);
}

void WriteStored(const std::string& path, const VtnString& section, const VtnString& key, const std::string& value)
{
    if (path.empty())
        return;
    // The folder must exist before the key is written; if it cannot be made, the value is silently
    // not saved.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || !VtnMakeOwnerFolders(path.substr(0, slash)))
        return;
    VtnIniFile::WriteKey(path, Utf8(section), Utf8(key), value);
}

// The profile's integer, false when absent (missing, a text, or the marker).
bool ProfileInteger(const VtnString& section, const VtnString& key, long& value)
{
    std::string stored;
    if (!ReadStored(CIniFile::ProfilePath(), section, key, stored) || stored.rfind(kIntegerTag, 0) != 0)
        return false;
    // sizeof counts the terminating zero, hence the minus 1: "dword:42" is read from offset 6,
    // giving "42".
    const VtnString digits = VtnString::FromUtf8(stored.c_str() + sizeof kIntegerTag - 1);
    value = ParseLong(digits.m_Wide);
    // A stored number equal to the marker also counts as absent.
    return value != CIniFile::kNoInteger;
}

bool ProfileText(const VtnString& section, const VtnString& key, VtnString& value)
{
    std::string stored;
    if (!ReadStored(CIniFile::ProfilePath(), section, key, stored) || stored.rfind(kTextTag, 0) != 0)
        return false;
    VtnString text = FromStored(stored.substr(sizeof kTextTag - 1));
    // The caller's value is assigned only after this test, so it is untouched on failure.
    if (text == VtnString(CIniFile::kNoText))
        return false;
    value = text;
    return true;
}

// The settings file's text; false when missing or empty.
bool FileText(const VtnString& section, const VtnString& key, VtnString& value)
{
    std::string stored;
    // An empty entry is missing here, while a profile entry holding the tag alone is a present,
    // empty text.
    if (!ReadStored(CIniFile::SettingsFilePath(), section, key, stored) || stored.empty())
        return false;
    value = FromStored(stored);
    return true;
}

VtnString Suffixed(const VtnString& key, const char* suffix)
{
    return key + suffix;
}

std::string Digits(long value)
{
    return std::to_string(value);
}

}  // namespace

CIniFile::CIniFile(VtnString section) : m_Section(section), m_ProfileOwner(CVtnDCompApp::Get().m_MainApp) {}

std::string CIniFile::ProfilePath()
{
    // This file name contains a space that the settings file's name lacks; changing either one
    // would leave stored values behind.
    return WithFolder(VtnUserConfigFolder(), "/Ostrandel/3DVortana Application.ini");
}

std::string CIniFile::SettingsFilePath()
{
    return WithFolder(VtnUserDataFolder(), "/Ostrandel/3DVortanaApplication.ini");
}

long CIniFile::Load(VtnString key, long def, unsigned long flags)
{
    long result = def;
    bool inProfile = false;
    long value = 0;
    if ((flags & LoadProfile) && ProfileInteger(m_Section, key, value)) {
        result = value;
        inProfile = true;
    }
    VtnString text;
    if ((flags & LoadFile) && FileText(m_Section, key, text)) {
        // When both stores have the key, the profile wins unless the low two bits of flags equal
        // SaveFile. With 7 in the profile and "9" in the file, the result is 7, or 9 in that case.
        // File text that is no number gives 0, not the default.
        if (!inProfile || (flags & 3) == SaveFile)
            result = ParseLong(text.m_Wide);
    }
    return result;
}

// The word travels as a signed number: a default of 0xFF0000FF goes in as -16776961 and comes back
// as 0xFF0000FF.
unsigned long CIniFile::Load(VtnString key, unsigned long def, unsigned long flags)
{
    // The 32-bit word the long load gives, as the colours use it.
    return static_cast<uint32_t>(Load(key, static_cast<long>(static_cast<int32_t>(def)), flags));
}

bool CIniFile::Load(VtnString key, bool def, unsigned long flags)
{
    // Only a stored 1 is true; 2 or -1 reads as false.
    return Load(key, def ? 1L : 0L, flags) == 1;
}

unsigned char CIniFile::Load(VtnString key, unsigned char def, unsigned long flags)
{
    // Only the low byte survives: 256 gives 0 and -1 gives 255.
    return static_cast<unsigned char>(Load(key, static_cast<long>(def), flags) & 0xFF);
}

double CIniFile::Load(VtnString key, float def, unsigned long flags)
{
    // The default takes the same text route as a saved float, so both round to six significant
    // digits: 0.1f comes back as the double 0.1.
    const VtnString text = VtnString::FromUtf8(VtnFormatDoubleC("%16g", def).c_str());
    return ParseDouble(LoadCString(key, text.m_Wide, flags));
}

double CIniFile::Load(VtnString key, double def, unsigned long flags)
{
    bool found = false;
    const VtnString text = LoadText(key, nullptr, flags, found);
    // The found flag lets the default return unrounded, without a trip through text.
    return found ? ParseDouble(text) : def;
}

VtnString CIniFile::Load(VtnString key, const char16_t* def, unsigned long flags)
{
    return LoadCString(key, def, flags);
}

VtnString CIniFile::LoadCString(VtnString key, const char16_t* def, unsigned long flags)
{
    bool found = false;
    return LoadText(key, def, flags, found);
}

// Works like the integer load, and also reports through found whether either store had the key. A
// null default becomes an empty text.
VtnString CIniFile::LoadText(const VtnString& key, const char16_t* def, unsigned long flags, bool& found)
{
    VtnString result(def ? def : u"");
    found = false;
    bool inProfile = false;
    VtnString value;
    if ((flags & LoadProfile) && ProfileText(m_Section, key, value)) {
        result = value;
        inProfile = found = true;
    }
    if ((flags & LoadFile) && FileText(m_Section, key, value)) {
        if (!inProfile || (flags & 3) == SaveFile)
            result = value;
        found = true;
    }
    return result;
}

namespace {

// The twelve keys of a matrix, rotation row by row then translation.
VtnString MatrixKey(const VtnString& key, int index)
{
    // Keys are cut to 99 characters before the suffix, so two matrix keys in one section that
    // differ only later would share their entries.
    const VtnString stem = VtnString::Length(key.m_Wide) > 99 ? key.Mid(0, 99) : key;
    char suffix[16];
    // Index 5 gives "val[1][2]" and index 10 gives "Vect[1]".
    if (index < 9)
        std::snprintf(suffix, sizeof suffix, "val[%d][%d]", index / 3, index % 3);
    else
        std::snprintf(suffix, sizeof suffix, "Vect[%d]", index - 9);
    return stem + suffix;
}

double* MatrixCoefficient(Matrix3x4& m, int index)
{
    // Save and Load both walk this order together with MatrixKey, so the two functions must change
    // together.
    double* rotation[9] = {&m.R.m00, &m.R.m01, &m.R.m02, &m.R.m10, &m.R.m11, &m.R.m12, &m.R.m20, &m.R.m21, &m.R.m22};
    if (index < 9)
        return rotation[index];
    return index == 9 ? &m.t.x : index == 10 ? &m.t.y : &m.t.z;
}

}  // namespace

Matrix3x4 CIniFile::Load(VtnString key, Matrix3x4* def, unsigned long flags)
{
    Matrix3x4 result;
    for (int i = 0; i < 12; ++i) {
        const VtnString text = LoadCString(MatrixKey(key, i), nullptr, flags);
        // One missing coefficient discards those already read, so a stored matrix is never mixed
        // with the default. Without a default the result is a default-constructed matrix.
        if (VtnString::Length(text.m_Wide) == 0) {
            if (def)
                return *def;
            Matrix3x4 identity;
            return identity;
        }
        *MatrixCoefficient(result, i) = ParseDouble(text);
    }
    return result;
}

unsigned long CIniFile::LoadColor(VtnString key, unsigned long def, unsigned long flags)
{
    // The cast selects the byte overload, which keeps each channel within 0 to 255 so that the sum
    // below cannot carry into its neighbour.
    const unsigned long red = Load(Suffixed(key, "_R"), static_cast<unsigned char>(def & 0xFF), flags);
    const unsigned long green = Load(Suffixed(key, "_G"), static_cast<unsigned char>((def >> 8) & 0xFF), flags);
    const unsigned long blue = Load(Suffixed(key, "_B"), static_cast<unsigned char>((def >> 16) & 0xFF), flags);
    // Red is the lowest byte and the top byte is always 0xFF, whatever the default had: 255, 128,
    // 0 gives 0xFF0080FF.
    return 0xFF000000UL + blue * 65536 + green * 256 + red;
}

void CIniFile::Save(VtnString key, int value, unsigned long flags)
{
    // Both flags may be set: 42 is then stored as "dword:42" in the profile and "42" in the
    // settings file.
    if (flags & SaveProfile)
        WriteStored(ProfilePath(), m_Section, key, kIntegerTag + Digits(value));
    if (flags & SaveFile)
        WriteStored(SettingsFilePath(), m_Section, key, Digits(value));
}

void CIniFile::Save(VtnString key, bool value, unsigned long flags)
{
    Save(key, value ? 1 : 0, flags);
}

void CIniFile::Save(VtnString key, const char16_t* text, unsigned long flags)
{
    // A null text is saved as an empty one.
    const std::string value = text ? VtnString(text).ToUtf8() : std::string();
    if (flags & SaveProfile)
        WriteStored(ProfilePath(), m_Section, key, kTextTag + value);
    if (flags & SaveFile)
        WriteStored(SettingsFilePath(), m_Section, key, value);
}

void CIniFile::Save(VtnString key, float value, unsigned long flags)
{
    // The number is padded on the left to 16 columns and stored as text, so an integer load from
    // the profile does not see it.
    const VtnString text = VtnString::FromUtf8(VtnFormatDoubleC("%16g", value).c_str());
    Save(key, text.m_Wide, flags);
}

void CIniFile::Save(VtnString key, double value, unsigned long flags)
{
    // Seventeen significant digits already identify any double, so 18 lose nothing.
    const VtnString text = VtnString::FromUtf8(VtnFormatDoubleC("%.18g", value).c_str());
    Save(key, text.m_Wide, flags);
}

void CIniFile::Save(VtnString key, Matrix3x4& value, unsigned long flags)
{
    // Each coefficient goes through the double overload and becomes a text entry of its own.
    for (int i = 0; i < 12; ++i)
        Save(MatrixKey(key, i), *MatrixCoefficient(value, i), flags);
}

void CIniFile::SaveColor(VtnString key, unsigned long color, unsigned long flags)
{
    // The cast picks the integer overload; a plain unsigned long would be ambiguous among the
    // numeric ones. The top byte is not stored, as LoadColor sets it itself.
    Save(Suffixed(key, "_R"), static_cast<int>(color & 0xFF), flags);
    Save(Suffixed(key, "_G"), static_cast<int>((color >> 8) & 0xFF), flags);
    Save(Suffixed(key, "_B"), static_cast<int>((color >> 16) & 0xFF), flags);
}

void CIniFile::SaveWindowState(VtnWindowHandle window)
{
    VtnDCompUi* ui = CVtnDCompApp::Get().m_Ui;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!ui || !ui->GetWindowRect(window, left, top, right, bottom))
        return;
    // Only the position is kept, and only in the profile; without a user interface or a window
    // rectangle nothing is written.
    Save(VtnString(u"Horizontal Position"), left, SaveProfile);
    Save(VtnString(u"Vertical Position"), top, SaveProfile);
}

void CIniFile::LoadWindowState(VtnWindowHandle window)
{
    VtnDCompUi* ui = CVtnDCompApp::Get().m_Ui;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!ui || !ui->GetWindowRect(window, left, top, right, bottom))
        return;
    // A position never saved loads as 0, 0.
    const long x = Load(VtnString(u"Horizontal Position"), 0L, LoadProfile);
    const long y = Load(VtnString(u"Vertical Position"), 0L, LoadProfile);
    // The size comes from the current rectangle: edges at 100 and 500 keep a width of 400.
    ui->MoveWindow(window, static_cast<int>(x), static_cast<int>(y), right - left, bottom - top);
}
