#include "platform/ui/VtnUiError.h"

VtnUiError::VtnUiError(const std::string& what) : std::runtime_error(what) {}

VtnUiScriptError::VtnUiScriptError(const std::string& what) : VtnUiError(what) {}
