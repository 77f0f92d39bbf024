#include "platform/ui/VtnDataExchange.h"

#include <limits>

#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiNumberText.h"

namespace {
std::string Fill(std::string text, const std::string& a, const std::string& b = {})
{
    for (auto [key, value] : {std::pair<const char*, const std::string*>{"%1", &a}, {"%2", &b}}) {
        size_t at;
        while ((at = text.find(key)) != std::string::npos)
            text.replace(at, 2, *value);
    }
    return text;
}
}

VtnDataExchange::VtnDataExchange(VtnDialog& dialog, bool saveAndValidate) : m_dialog(dialog), m_save(saveAndValidate) {}

void VtnDataExchange::Fail(const std::string& message)
{
    VtnUi::MessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    if (m_lastId && m_dialog.HasControl(m_lastId) && m_dialog.IsWindow())
        m_dialog.SetItemFocus(m_lastId);
    throw VtnDataExchangeFailure();
}

template <typename T> void VtnDataExchange::IntText(int id, T& value)
{
    m_lastId = id;
    if (m_save) {
        long long v = 0;
        if (!VtnUiNumberText::ParseInt(m_dialog.GetItemText(id), v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()))
            Fail(VtnResources::LoadString(kMsgInteger));
        value = T(v);
    } else {
        m_dialog.SetItemText(id, VtnUiNumberText::FormatInt(value));
    }
}

template <typename T> void VtnDataExchange::UnsignedText(int id, T& value)
{
    m_lastId = id;
    if (m_save) {
        unsigned long long v = 0;
        if (!VtnUiNumberText::ParseUnsigned(m_dialog.GetItemText(id), v, std::numeric_limits<T>::max()))
            Fail(VtnResources::LoadString(kMsgUnsigned));
        value = T(v);
    } else {
        m_dialog.SetItemText(id, std::to_string(value));
    }
}

void VtnDataExchange::RealText(int id, double& value, int digits)
{
    m_lastId = id;
    if (m_save) {
        double v = 0;
        if (!VtnUiNumberText::ParseReal(m_dialog.GetItemText(id), v))
            Fail(VtnResources::LoadString(kMsgNumber));
        value = v;
    } else {
        // Writing the same text again would raise a change event for nothing.
        const std::string text = VtnUiNumberText::FormatReal(value, digits);
        if (m_dialog.GetItemText(id) != text)
            m_dialog.SetItemText(id, text);
    }
}

void VtnDataExchange::Text(int id, int& value) { IntText(id, value); }
void VtnDataExchange::Text(int id, long& value) { IntText(id, value); }
void VtnDataExchange::Text(int id, short& value) { IntText(id, value); }
void VtnDataExchange::Text(int id, unsigned& value) { UnsignedText(id, value); }
void VtnDataExchange::Text(int id, unsigned long& value) { UnsignedText(id, value); }

void VtnDataExchange::Text(int id, float& value)
{
    double v = value;
    RealText(id, v, VtnUiNumberText::kFloatDigits);
    if (m_save) {
        if (v > std::numeric_limits<float>::max() || v < -std::numeric_limits<float>::max())
            Fail(VtnResources::LoadString(kMsgNumber));
        value = float(v);
    }
}

void VtnDataExchange::Text(int id, double& value)
{
    RealText(id, value, VtnUiNumberText::kDoubleDigits);
}

void VtnDataExchange::Text(int id, std::string& value)
{
    m_lastId = id;
    if (m_save)
        value = m_dialog.GetItemText(id);
    else
        m_dialog.SetItemText(id, value);
}

void VtnDataExchange::Check(int id, int& value)
{
    if (m_save)
        value = m_dialog.GetCheck(id);
    else
        m_dialog.SetCheck(id, value < 0 || value > 2 ? 0 : value);
}

void VtnDataExchange::Check(int id, bool& value)
{
    int v = value ? 1 : 0;
    Check(id, v);
    value = v != 0;
}

void VtnDataExchange::Radio(int firstId, int& value)
{
    const std::vector<int> group = m_dialog.RadioGroup(firstId);
    if (m_save) {
        value = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (m_dialog.GetCheck(group[i])) {
                value = int(i);
                break;
            }
    } else {
        for (size_t i = 0; i < group.size(); ++i)
            m_dialog.SetCheck(group[i], int(i) == value ? 1 : 0);
    }
}

void VtnDataExchange::Slider(int id, int& value)
{
    if (m_save)
        value = m_dialog.GetPos(id);
    else
        m_dialog.SetPos(id, value);
}

void VtnDataExchange::ComboIndex(int id, int& value)
{
    if (m_save)
        value = m_dialog.GetCurSel(id);
    else
        m_dialog.SetCurSel(id, value >= 0 && value < m_dialog.GetCount(id) ? value : -1);
}

void VtnDataExchange::ComboText(int id, std::string& value)
{
    m_lastId = id;
    if (m_save) {
        value = m_dialog.GetItemText(id);
    } else {
        const int row = m_dialog.FindStringExact(id, value);
        if (row >= 0)
            m_dialog.SetCurSel(id, row);
        else if (!(m_dialog.Control(id).style & VtnStyleDropDownList))
            m_dialog.SetItemText(id, value);
    }
}

void VtnDataExchange::ListIndex(int id, int& value)
{
    if (m_save)
        value = m_dialog.GetCurSel(id);
    else
        m_dialog.SetCurSel(id, value >= 0 && value < m_dialog.GetCount(id) ? value : -1);
}

void VtnDataExchange::IntRange(long long value, long long min, long long max)
{
    if (m_save && (value < min || value > max))
        Fail(Fill(VtnResources::LoadString(kMsgIntegerRange), std::to_string(min), std::to_string(max)));
}

void VtnDataExchange::MinMax(int value, int min, int max) { IntRange(value, min, max); }
void VtnDataExchange::MinMax(long value, long min, long max) { IntRange(value, min, max); }
void VtnDataExchange::MinMax(unsigned value, unsigned min, unsigned max) { IntRange(value, min, max); }

void VtnDataExchange::MinMax(unsigned long value, unsigned long min, unsigned long max)
{
    if (m_save && (value < min || value > max))
        Fail(Fill(VtnResources::LoadString(kMsgIntegerRange), std::to_string(min), std::to_string(max)));
}

void VtnDataExchange::MinMax(float value, float min, float max)
{
    if (m_save && (value < min || value > max))
        Fail(Fill(VtnResources::LoadString(kMsgNumberRange), VtnUiNumberText::FormatReal(min, VtnUiNumberText::kFloatDigits),
                  VtnUiNumberText::FormatReal(max, VtnUiNumberText::kFloatDigits)));
}

void VtnDataExchange::MinMax(double value, double min, double max)
{
    if (m_save && (value < min || value > max))
        Fail(Fill(VtnResources::LoadString(kMsgNumberRange), VtnUiNumberText::FormatReal(min, VtnUiNumberText::kDoubleDigits),
                  VtnUiNumberText::FormatReal(max, VtnUiNumberText::kDoubleDigits)));
}

void VtnDataExchange::MaxChars(const std::string& value, int count)
{
    if (m_save && VtnUiNumberText::Utf16Length(value) > size_t(count < 0 ? 0 : count))
        Fail(Fill(VtnResources::LoadString(kMsgTextLength), std::to_string(count)));
}
