// A language's string is used only when it keeps the English placeholders.
#include <gtest/gtest.h>

#include <memory>

#include "app/shell/ShellStrings.h"
#include "platform/ui/VtnResourceSet.h"
#include "platform/ui/VtnResources.h"

// Checks Load with an English table and a French one selected over it. Text 1063 has %d in both
// and comes back in French; 1070 and 641 differ in placeholders and come back in English.
TEST(ShellStrings, TranslationKeepingPlaceholdersIsUsedOthersFallBackToEnglish)
{
    VtnResources::English().SetString(1063, "You cannot create more than %d views.");
    VtnResources::English().SetString(1070, "Loading %s.");
    VtnResources::English().SetString(641, "Loading software");
    auto french = std::make_shared<VtnResourceSet>("French");
    french->SetString(1063, "Pas plus de %d vues.");
    french->SetString(1070, "Chargement de %d.");  // %s became %d
    french->SetString(641, "Chargement %s");       // a placeholder added
    VtnResources::SelectLanguage(french);
    EXPECT_EQ(ShellStrings::Load(1063), "Pas plus de %d vues.");
    EXPECT_EQ(ShellStrings::Load(1070), "Loading %s.");
    EXPECT_EQ(ShellStrings::Load(641), "Loading software");
    VtnResources::SelectLanguage(nullptr);
    // The doubled percent sign is literal text and gives no entry; each placeholder found is
    // followed by one space.
    EXPECT_EQ(ShellStrings::Placeholders("%5.2f and %% and %ld"), "%5.2f %ld ");
}
