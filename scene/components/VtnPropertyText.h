#pragma once
// Fills the directives of a property text from the string table ("%d",
// "%u", "%f", "%.2g", "%s" with printf's flags, width and precision) with
// the values given in order; "%%" gives "%". A directive without a value,
// or of another conversion than its value, stays as written.
#include <initializer_list>
#include <string>

#include "core/runtime/VtnString.h"

struct VtnTextArg {
    VtnTextArg(long v) : kind('i'), number(v) {}
    VtnTextArg(int v) : kind('i'), number(v) {}
    VtnTextArg(unsigned long v) : kind('i'), number(static_cast<long>(v)) {}
    VtnTextArg(unsigned int v) : kind('i'), number(static_cast<long>(v)) {}
    VtnTextArg(double v) : kind('f'), real(v) {}
    VtnTextArg(const VtnString& v) : kind('s'), text(v.m_Wide ? v.m_Wide : u"") {}
    char kind;
    long number = 0;
    double real = 0.0;
    std::u16string text;
};

VtnString VtnFormatProperty(const VtnString& format, std::initializer_list<VtnTextArg> args);
