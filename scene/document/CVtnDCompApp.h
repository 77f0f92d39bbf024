#pragma once
// CVtnDCompApp: the scene library's one application object. It holds the
// program's application object, the resource module named with it, and the
// user-interface services the document model calls (VtnDCompUi).
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/VtnDCompUi.h"
#include "scene/document/VtnMainApp.h"

class VTNDCOMP_API CVtnDCompApp {
public:
    // The library's object.
    static CVtnDCompApp& Get();

    // Keeps the application and makes module the library's resource module;
    // called at start-up with the program, then with its language module.
    static void SetMainAppli(VtnMainApp* app, void* module);
    // Installs the user-interface services (null: none).
    static void SetUi(VtnDCompUi* ui);

    // A string by number: the language module's, else the built-in English
    // text, else the empty text.
    static VtnString LoadString(unsigned int id);
    // The services' message box, or the safe answer without them.
    static int MessageBox(const VtnString& text, unsigned int type);
    static void MessageBeep(unsigned int type);

    VtnMainApp* m_MainApp = nullptr;
    void* m_ResourceModule = nullptr;
    VtnDCompUi* m_Ui = nullptr;
};

// The built-in English text of a string number, null when there is none.
const char16_t* VtnBuiltInString(unsigned int id);
