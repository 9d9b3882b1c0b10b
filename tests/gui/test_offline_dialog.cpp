// The offline-settings dialog: preselection from the settings, the PLUS
// switch, and what OK and "&Abbrechen" leave behind.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "dialog_helpers.h"
#include "test_support.h"
#include "shell/u_inifile.h"
#include "u_offline.h"
#include "params/u_px710.h"
#include "shell/u_setting.h"

namespace {

// Each test builds the dialog over a plain parent widget and checks the Tpx710 object, the shared
// settings and the settings file.
class OfflineDialog : public ::testing::Test {
protected:
    // Gives the parent a fixed size before any dialog is placed over it.
    void SetUp() override { main.resize(1024, 768); }
    // Shows a fresh dialog for the current settings.
    TfrmOfflineMode& Open() {
        // Assigning a new dialog destroys the earlier one; the new one reads the settings as they
        // are now.
        dlg = std::make_unique<TfrmOfflineMode>(&main, px);
        dlg->show();
        return *dlg;
    }
    QComboBox* List(const char* name) { return Child<QComboBox>(dlg.get(), name); }
    QCheckBox* Plus() { return Child<QCheckBox>(dlg.get(), "chkPlus"); }
    // Space on the focused checkbox toggles it as a user does, through the same signals a click
    // sends.
    void TogglePlus() { QTest::keyClick(Plus(), Qt::Key_Space); }
    void Click(const char* button) { QTest::mouseClick(Child<QPushButton>(dlg.get(), button), Qt::LeftButton); }
    // A fresh tsetting loaded from the file, independent of the shared Setting().
    static tsetting Stored(const TempHome& home) {
        tsetting s(home.DataFolder());
        s.Load();
        return s;
    }

    TempHome home;
    QWidget main;
    // Receives the chosen versions when OK is pressed.
    Tpx710 px;
    std::unique_ptr<TfrmOfflineMode> dlg;
};

TEST_F(OfflineDialog, ShowsTheStoredVersionsAndTheFullLists) {
    Setting().OfflineMain = "03.36.30";
    Setting().OfflineCo = "01.29.03";
    Setting().OfflineDsp = "45";
    Open();
    EXPECT_EQ(dlg->windowTitle(), "Offline-Modus");
    ASSERT_NE(List("cboMain"), nullptr);
    const QStringList versions = {"01.05.01", "01.10.00", "01.20.01", "01.28.02", "01.29.03",
                                  "01.32.03", "01.35.05", "03.36.30", "03.40.31"};
    for (const char* name : {"cboMain", "cboCo"}) {
        QStringList items;
        for (int i = 0; i < List(name)->count(); ++i) items << List(name)->itemText(i);
        EXPECT_EQ(items, versions) << name;
    }
    QStringList dsp;
    for (int i = 0; i < List("cboDsp")->count(); ++i) dsp << List("cboDsp")->itemText(i);
    EXPECT_EQ(dsp, (QStringList{"42", "43", "45", "46"}));
    EXPECT_EQ(List("cboMain")->currentText(), "03.36.30");
    EXPECT_EQ(List("cboCo")->currentText(), "01.29.03");
    EXPECT_EQ(List("cboDsp")->currentText(), "45");
    EXPECT_FALSE(Plus()->isChecked());
    for (const char* name : {"cboMain", "cboCo", "cboDsp"}) EXPECT_TRUE(List(name)->isEnabled()) << name;
}

TEST_F(OfflineDialog, UnknownStoredVersionsSelectTheFirstEntry) {
    // Neither this value nor the empty Co value or DSP "44" is in its list.
    Setting().OfflineMain = "02.00.00";
    Setting().OfflineCo = "";
    Setting().OfflineDsp = "44";
    Open();
    EXPECT_EQ(List("cboMain")->currentIndex(), 0);
    EXPECT_EQ(List("cboCo")->currentIndex(), 0);
    // An unknown DSP value falls back to the first entry as well.
    EXPECT_EQ(List("cboDsp")->currentText(), "42");
}

TEST_F(OfflineDialog, PlusDisablesTheFirstGenerationLists) {
    Setting().OfflinePlus = true;
    Open();
    EXPECT_TRUE(Plus()->isChecked());
    // With PLUS on, all three first-generation lists are disabled; each toggle flips them.
    for (const char* name : {"cboMain", "cboCo", "cboDsp"}) EXPECT_FALSE(List(name)->isEnabled()) << name;
    TogglePlus();
    EXPECT_FALSE(Plus()->isChecked());
    for (const char* name : {"cboMain", "cboCo", "cboDsp"}) EXPECT_TRUE(List(name)->isEnabled()) << name;
    TogglePlus();
    for (const char* name : {"cboMain", "cboCo", "cboDsp"}) EXPECT_FALSE(List(name)->isEnabled()) << name;
}

TEST_F(OfflineDialog, OkTakesTheChoiceIntoProtocolDspAndSettingsFile) {
    Open();
    // If an entry were missing, findText would give -1 and the list would show no entry, which the
    // checks below would report.
    List("cboMain")->setCurrentIndex(List("cboMain")->findText("03.40.31"));
    List("cboCo")->setCurrentIndex(List("cboCo")->findText("01.35.05"));
    List("cboDsp")->setCurrentIndex(List("cboDsp")->findText("46"));
    TogglePlus();
    Click("btnOk");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(px.proto.OfflineVersionMain, "03.40.31");
    EXPECT_EQ(px.proto.OfflineVersionCo, "01.35.05");
    // The DSP list's text arrives as the integer 46.
    EXPECT_EQ(px.dsp.OfflineVersion, 46);
    const tsetting stored = Stored(home);
    EXPECT_EQ(stored.OfflineMain, "03.40.31");
    EXPECT_EQ(stored.OfflineCo, "01.35.05");
    EXPECT_EQ(stored.OfflineDsp, "46");
    EXPECT_TRUE(stored.OfflinePlus);
    // The shared settings are updated as well as the file.
    EXPECT_EQ(Setting().OfflineDsp, "46");

    // Shown again, it starts from what was taken over.
    Open();
    EXPECT_EQ(List("cboMain")->currentText(), "03.40.31");
    EXPECT_TRUE(Plus()->isChecked());
}

TEST_F(OfflineDialog, AbbrechenChangesNothing) {
    std::string before;
    // Whole-file snapshot, so Cancel can be checked to leave the file byte for byte unchanged.
    ASSERT_TRUE(ReadWholeFile(Setting().IniPath(), before));
    // Values set on the unit objects beforehand, which Cancel must not touch.
    px.proto.SetOfflineVersionMain("01.10.00");
    px.dsp.OfflineVersion = 42;
    Open();
    List("cboMain")->setCurrentIndex(List("cboMain")->findText("01.05.01"));
    List("cboDsp")->setCurrentIndex(List("cboDsp")->findText("43"));
    TogglePlus();
    Click("btnCancel");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(px.proto.OfflineVersionMain, "01.10.00");
    EXPECT_EQ(px.dsp.OfflineVersion, 42);
    // The shared settings keep this main version and PLUS off after Cancel.
    EXPECT_EQ(Setting().OfflineMain, "01.10.00");
    EXPECT_FALSE(Setting().OfflinePlus);
    std::string after;
    ASSERT_TRUE(ReadWholeFile(Setting().IniPath(), after));
    EXPECT_EQ(after, before);
}

}  // namespace
