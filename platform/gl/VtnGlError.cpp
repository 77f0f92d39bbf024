/*
 * Hands the text to std::runtime_error, whose what() returns it.
 */
#include "platform/gl/VtnGlError.h"

VtnGlError::VtnGlError(const std::string& what) : std::runtime_error(what) {}
