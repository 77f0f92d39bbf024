#pragma once
// VtnDCompUi: what the document model asks of the user interface: message
// boxes and beeps, strings of the language module, window placement. The
// program implements it over its windows; tests script it in memory. Without
// one, strings are the built-in English ones, beeps are silent and a message
// box answers with its safe choice (OK alone, else Cancel or No).
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/VtnMainApp.h"

// Message box types, icons and answers, with the values the program uses.
enum : unsigned int {
    VTN_MB_OK = 0x0,
    VTN_MB_OKCANCEL = 0x1,
    VTN_MB_YESNOCANCEL = 0x3,
    VTN_MB_YESNO = 0x4,
    VTN_MB_ICONERROR = 0x10,
    VTN_MB_ICONQUESTION = 0x20,
    VTN_MB_ICONWARNING = 0x30,
    VTN_MB_ICONINFORMATION = 0x40,
};
enum : int { VTN_IDOK = 1, VTN_IDCANCEL = 2, VTN_IDYES = 6, VTN_IDNO = 7 };

class VTNDCOMP_API VtnDCompUi {
public:
    virtual ~VtnDCompUi();

    // Shows text and returns the answer (VTN_ID...).
    virtual int MessageBox(const VtnString& text, unsigned int type) = 0;
    // type: an icon value, or 0xFFFFFFFF for the simple beep.
    virtual void MessageBeep(unsigned int type) = 0;
    // The string of the language module; false to use the built-in one.
    virtual bool LoadString(unsigned int id, VtnString& text);
    // The window's rectangle in screen coordinates; false when unknown.
    virtual bool GetWindowRect(VtnWindowHandle window, int& left, int& top, int& right, int& bottom);
    // The live colour dialog, modal: starts at initial, calls apply with each
    // colour the user points at; VTN_IDOK or VTN_IDCANCEL.
    virtual int ChooseColor(unsigned long initial, int kind, void (*apply)(unsigned long color, void* data),
                            void* data);
    // Moves and sizes the window (and repaints it).
    virtual void MoveWindow(VtnWindowHandle window, int left, int top, int width, int height);
};
