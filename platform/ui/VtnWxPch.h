#pragma once
// Precompiled for the sources of the window layer.
#include <wx/wx.h>
#include <wx/clipbrd.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/spinbutt.h>
#include <wx/statline.h>
#include <wx/treectrl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
