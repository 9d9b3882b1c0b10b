// The main window and the language dialog in each catalogue language: no
// menu, menu button or dialog text may still be the German id. A text may
// stay as it is only where the catalogue says so (a translation identical to
// the id, such as "OK"); a text the catalogue does not know is a fault.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pt_version.h"
#include "qt_dialog.h"
#include "test_support.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"
#include "u_localizer.h"
#include "u_main.h"

namespace {

// Where a text was found and what it says; the key names the widget.
using Ttexts = std::map<std::string, std::string>;

bool HasLetter(const QString& text) {
    for (QChar c : text)
        if (c.isLetter()) return true;
    return false;
}

void Add(Ttexts& texts, const QString& where, const QString& text) {
    if (HasLetter(text)) texts[where.toStdString()] = text.toStdString();
}

// Every action (menu items, sub-menu titles) and every tool button of the
// window, keyed by object name and position so that two languages compare.
Ttexts MenuTexts(QWidget& window) {
    Ttexts texts;
    int n = 0;
    for (QAction* a : window.findChildren<QAction*>()) {
        if (a->isSeparator()) continue;
        const QString key = a->objectName().isEmpty() && a->menu() ? "menu " + a->menu()->objectName() : a->objectName();
        Add(texts, "action " + key + " #" + QString::number(n++), a->text());
    }
    n = 0;
    for (QToolButton* b : window.findChildren<QToolButton*>())
        Add(texts, "button " + b->objectName() + " #" + QString::number(n++), b->text());
    return texts;
}

Ttexts DialogTexts(QWidget& dialog) {
    Ttexts texts;
    int n = 0;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        Add(texts, "label " + l->objectName() + " #" + QString::number(n++), l->text());
    for (QComboBox* c : dialog.findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i)
            Add(texts, "list " + c->objectName() + " item " + QString::number(i), c->itemText(i));
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        Add(texts, "button " + b->objectName(), b->text());
    return texts;
}

Ttexts MainWindowTexts() {
    TqtDialog port;
    Tmain_form form(port);  // not shown: no device search, only the window's texts
    return MenuTexts(form);
}

Ttexts LanguageDialogTexts() {
    TfrmLocalizer dialog;
    return DialogTexts(dialog);
}

// The texts of `shown` that are still the German ones of `german` without the
// catalogue having asked for that.
std::vector<std::string> StillGerman(const Ttexts& german, const Ttexts& shown) {
    std::vector<std::string> left;
    for (const auto& [where, text] : shown) {
        auto de = german.find(where);
        if (de == german.end() || de->second != text) continue;
        if (!InCatalogue(text.c_str())) left.push_back(where + ": \"" + text + "\"");
    }
    return left;
}

struct WindowLanguages : ::testing::TestWithParam<const char*> {
    TempHome home;
    ~WindowLanguages() override { SwitchLanguage("de", PT_BUILD_LOCALE_DIR); }
};

TEST_P(WindowLanguages, NoMenuOrDialogTextStaysGerman) {
#ifndef PT_CHECK_CATALOGUES
    GTEST_SKIP() << "checked once the catalogues are complete (cmake -DPT_CHECK_CATALOGUES=ON)";
#endif
    const std::string code = GetParam();
    ASSERT_EQ(EffectiveLanguage(code, PT_BUILD_LOCALE_DIR), code)
        << "no catalogue " << code << " under " << PT_BUILD_LOCALE_DIR << " (target pt_catalogues)";

    SwitchLanguage("de", PT_BUILD_LOCALE_DIR);
    const Ttexts germanMain = MainWindowTexts();
    const Ttexts germanDialog = LanguageDialogTexts();
    // The window's menus are all there to compare: a handful of menu buttons and their items.
    ASSERT_GT(germanMain.size(), 20u);
    ASSERT_GE(germanDialog.size(), 5u);

    SwitchLanguage(code, PT_BUILD_LOCALE_DIR);
    const Ttexts main = MainWindowTexts();
    const Ttexts dialog = LanguageDialogTexts();
    ASSERT_EQ(main.size(), germanMain.size()) << "the window's menus differ between the languages";

    std::vector<std::string> left = StillGerman(germanMain, main);
    const std::vector<std::string> leftDialog = StillGerman(germanDialog, dialog);
    left.insert(left.end(), leftDialog.begin(), leftDialog.end());
    std::string list;
    for (const std::string& l : left) list += "\n  " + l;
    EXPECT_TRUE(left.empty()) << left.size() << " texts still German in " << code << ":" << list;
}

INSTANTIATE_TEST_SUITE_P(Catalogues, WindowLanguages, ::testing::Values("en", "es", "pl"));

}  // namespace
