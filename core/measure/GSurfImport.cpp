// The import of IGES and STEP files into surface sets (the modelling
// library, through OccUtil's channel).
#include "core/measure/GSurf.h"
#include "core/measure/OccUtil.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GGroup.h"

namespace {

long Read(const VtnString& file, const VtnString& text1, const VtnString& text2, float value, short number1,
          short number2, short kind, GGroup*& result, Thermometer* progress, char16_t* const errorText)
{
    result = nullptr;
    try {
        if (OccUtil::StartOcc(1) != 0)
            return 10;
        return GSurf::ImportModelFile(file.m_Wide, text1.m_Wide, text2.m_Wide, value, number1, number2, kind,
                                      &result, progress, errorText);
    } catch (const E_Escape&) {
        throw;
    } catch (const E_Exception& e) {
        if (!errorText)
            throw;
        VtnString::Strcpy_s(errorText, 201, e.m_WideMessage);
        return 8;
    } catch (...) {
        if (!errorText)
            throw E_OperatingSystem();
        VtnString::Strcpy_s(errorText, 201, E_OperatingSystem().m_WideMessage);
        return 8;
    }
}

long ReadNarrow(const VtnString& file, const VtnString& text1, const VtnString& text2, float value, short number1,
                short number2, short kind, GGroup*& result, Thermometer* progress, char* const errorText)
{
    char16_t wide[201] = {0};
    const long code = Read(file, text1, text2, value, number1, number2, kind, result, progress, errorText ? wide : nullptr);
    if (errorText)
        VtnString::WideToChar_s(errorText, 201, wide);
    return code;
}

}  // namespace

long GSurf::ReadIgesFile(VtnString file, VtnString text1, VtnString, VtnString text2, float value, short number1,
                         short number2, GGroup*& result, Thermometer* progress, char16_t* const errorText)
{
    return Read(file, text1, text2, value, number1, number2, 1, result, progress, errorText);
}

long GSurf::ReadStepFile(VtnString file, VtnString text1, VtnString, VtnString text2, float value, short number1,
                         short number2, GGroup*& result, Thermometer* progress, char16_t* const errorText)
{
    return Read(file, text1, text2, value, number1, number2, 2, result, progress, errorText);
}

long GSurf::ReadIgesFile(VtnString file, VtnString text1, VtnString, VtnString text2, float value, short number1,
                         short number2, GGroup*& result, Thermometer* progress, char* const errorText)
{
    return ReadNarrow(file, text1, text2, value, number1, number2, 1, result, progress, errorText);
}

long GSurf::ReadStepFile(VtnString file, VtnString text1, VtnString, VtnString text2, float value, short number1,
                         short number2, GGroup*& result, Thermometer* progress, char* const errorText)
{
    return ReadNarrow(file, text1, text2, value, number1, number2, 2, result, progress, errorText);
}

long GSurf::ImportModelFile(const char16_t* file, const char16_t* text1, const char16_t* text2, float value,
                            long number1, long number2, short kind, GGroup** result, Thermometer* progress,
                            char16_t* errorText)
{
    return OccUtil::Import(file, text1, text2, value, number1, number2, kind, result, progress, errorText);
}
