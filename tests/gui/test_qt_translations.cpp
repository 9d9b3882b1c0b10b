// Qt's own texts (standard buttons of its dialogs) follow the language the
// program's texts appear in, so no German dialog offers "Cancel".
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support.h"
#include "shell/u_translate.h"
#include "u_localizer.h"

TEST(QtTranslations, GermanInterfaceGetsGermanStandardButtons) {
    ASSERT_TRUE(LoadQtTranslations("de")) << "Qt's German translations missing (Debian: qt6-translations-l10n)";
    {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Abbrechen");
        EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove('&'), "Ja");
        EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove('&'), "Nein");
    }
    // Loading another language replaces the German one instead of stacking on it.
    ASSERT_TRUE(LoadQtTranslations("pl"));
    {
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        EXPECT_NE(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Abbrechen");
        EXPECT_NE(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Cancel");
    }
    EXPECT_FALSE(LoadQtTranslations("../de")) << "a code from the settings file is never a path";
    EXPECT_TRUE(LoadQtTranslations("en"));
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Cancel");
}

TEST(QtTranslations, ProgramLanguageInEffectDecides) {
    TempHome home;
    const std::filesystem::path dir = std::filesystem::path(home.Home()) / "locale";
    std::filesystem::create_directories(dir / "en" / "LC_MESSAGES");
    std::ofstream(dir / "en" / "LC_MESSAGES" / "ptconsole.mo") << "catalogue";
    struct Case { const char* code; const char* effective; };
    const Case cases[] = {
        {"de", "de"}, {"", "de"},
        {"en", "en"},       // its catalogue is there
        {"es", "de"},       // no catalogue: the program speaks German, so does Qt
        {"../en", "de"},    // never a path
    };
    for (const auto& c : cases) EXPECT_EQ(EffectiveLanguage(c.code, dir.string()), c.effective) << c.code;
}
