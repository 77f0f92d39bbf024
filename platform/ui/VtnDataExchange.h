#pragma once
// Exchange of a dialog's members with its controls, both ways. When saving,
// each value is read and validated; the first bad value tells the user why
// (a message box with the system's validation text), puts the focus on the
// field and ends the exchange: UpdateData then answers false and nothing
// after that field is read. As with the class library, a member takes the
// value read before its range is checked, so a member may hold a refused
// value after a failed exchange. When loading, values are written to the
// controls and the validation calls do nothing.
//
// Numbers: a float is shown with 6 significant digits, a double with 15.
#include <stdexcept>
#include <string>

class VtnDialog;

// Raised inside DoDataExchange when a value is refused; UpdateData catches it.
class VtnDataExchangeFailure : public std::runtime_error {
public:
    VtnDataExchangeFailure() : std::runtime_error("data exchange failed") {}
};

class VtnDataExchange {
public:
    // String ids of the validation messages.
    static constexpr int kMsgInteger = 61712;       // "Enter an integer."
    static constexpr int kMsgNumber = 61713;        // "Enter a number."
    static constexpr int kMsgIntegerRange = 61714;  // "Enter an integer between %1 and %2."
    static constexpr int kMsgNumberRange = 61715;   // "Enter a number between %1 and %2."
    static constexpr int kMsgTextLength = 61716;    // "Enter no more than %1 characters."
    static constexpr int kMsgUnsigned = 61719;      // "Enter a positive integer."

    VtnDataExchange(VtnDialog& dialog, bool saveAndValidate);

    bool IsSaving() const { return m_save; }
    VtnDialog& Dialog() { return m_dialog; }

    // Edit boxes (and the text of any control).
    void Text(int id, int& value);
    void Text(int id, long& value);
    void Text(int id, unsigned& value);
    void Text(int id, unsigned long& value);
    void Text(int id, short& value);
    void Text(int id, float& value);
    void Text(int id, double& value);
    void Text(int id, std::string& value);

    void Check(int id, int& value);           // 0, 1 or 2
    void Check(int id, bool& value);
    // The index of the checked button in the group that starts at firstId;
    // -1 when none is checked.
    void Radio(int firstId, int& value);
    void Slider(int id, int& value);
    void ComboIndex(int id, int& value);      // -1 for no selection
    void ComboText(int id, std::string& value);
    void ListIndex(int id, int& value);

    // Validation of the value just exchanged (only when saving).
    void MinMax(int value, int min, int max);
    void MinMax(long value, long min, long max);
    void MinMax(unsigned value, unsigned min, unsigned max);
    void MinMax(unsigned long value, unsigned long min, unsigned long max);
    void MinMax(float value, float min, float max);
    void MinMax(double value, double min, double max);
    void MaxChars(const std::string& value, int count);

    // Tells the user, focuses the last field and ends the exchange.
    [[noreturn]] void Fail(const std::string& message);

private:
    template <typename T> void IntText(int id, T& value);
    template <typename T> void UnsignedText(int id, T& value);
    void RealText(int id, double& value, int digits);
    void IntRange(long long value, long long min, long long max);

    VtnDialog& m_dialog;
    bool m_save;
    int m_lastId = 0;
};
