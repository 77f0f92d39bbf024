#pragma once
// Errors of the window layer. VtnUiError is a programming or set-up error the
// caller can show (an unknown control id, no backend installed); a scripted
// test that runs out of answers raises VtnUiScriptError, which tests must not
// swallow.
#include <stdexcept>
#include <string>

class VtnUiError : public std::runtime_error {
public:
    explicit VtnUiError(const std::string& what);
};

class VtnUiScriptError : public VtnUiError {
public:
    explicit VtnUiScriptError(const std::string& what);
};
