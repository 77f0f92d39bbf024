#pragma once
// E_ExplicitLoading: a library loaded at run time could not be loaded, or
// lacks a function that was looked up in it.
#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"

class VTNDCOMP_API E_ExplicitLoading : public E_Exception {
public:
    // "E_ExplicitLoading ERROR! Failed to load dll: " followed by the name.
    explicit E_ExplicitLoading(VtnString file);
    // "E_ExplicitLoading ERROR! Function not found: " followed by the name.
    static E_ExplicitLoading MissingFunction(const char* name);

private:
    E_ExplicitLoading() = default;
};
