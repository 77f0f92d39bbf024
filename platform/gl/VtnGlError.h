#pragma once
// A drawing context or resource that cannot be made or used: the text says
// what failed and why, for the caller to show.
#include <stdexcept>
#include <string>

class VtnGlError : public std::runtime_error {
public:
    explicit VtnGlError(const std::string& what);
};
