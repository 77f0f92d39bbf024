#pragma once
// The resource registry of the program: the built-in English set, and the
// set of the language chosen by the preference. A look-up tries the language
// first and English second; an id found in neither gives the fallback (an
// empty string, no picture, no menu) and a trace line.
//
// The registry also holds the layer's own texts (the validation messages of
// the data exchange, 61712 to 61719) in the English set.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/VtnMenuDesc.h"
#include "platform/ui/VtnResourceSet.h"

class VtnImage;

class VtnResources {
public:
    // The built-in English set; the program adds its resources to it.
    static VtnResourceSet& English();
    // Chooses the language set (null: English only).
    static void SelectLanguage(std::shared_ptr<const VtnResourceSet> language);
    // Reads a language resource file and selects it; false (with the reason,
    // and the previous language kept) when it cannot be read.
    static bool SelectLanguageFile(const std::string& utf8Path, std::string& error);
    static std::shared_ptr<const VtnResourceSet> Language();
    // Back to the built-in English set only (the layer's texts restored).
    static void Reset();

    static std::string LoadString(int id);
    static bool HasString(int id);
    static std::shared_ptr<const VtnImage> LoadBitmap(int id);
    static std::shared_ptr<const VtnImage> LoadIcon(int id);
    static const VtnCursorResource* FindCursor(const VtnUiCursor& cursor);
    static const VtnMenuDesc* LoadMenu(int id);
    static std::vector<VtnAccelDesc> LoadAccelerators(int id);
};
