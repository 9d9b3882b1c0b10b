// The "&Parametersatz" entries of the main window: a PX710 goes through the
// ".pxg" dialogs and the configuration transfer, a PX710-PLUS and offline
// work on the second generation through the parameter-set dialogs; the
// windows that show the data are told afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/u_pxg.h"
#include "session/u_config_menu.h"
#include "session/u_seq_manager.h"
#include "shell/u_access.h"
#include "shell/u_setting.h"
#include "signal_sim.h"

using nlohmann::json;

namespace {

// The file dialogs answer with a path (empty: cancelled) and remember what they showed.
class FileDialog : public CancellingDialog {
public:
    bool OpenFile(const TfileDialog& d, std::string& name) override { return Choose(d, name); }
    bool SaveFile(const TfileDialog& d, std::string& name) override { return Choose(d, name); }
    std::string path;
    std::vector<TfileDialog> shown;

private:
    bool Choose(const TfileDialog& d, std::string& name) {
        shown.push_back(d);
        name = path;
        return !path.empty();
    }
};

struct Windows : Tconfig_windows {
    void ClearParamsHighlight() override { ++cleared; }
    bool ParamsShown() const override { return true; }
    void ReloadParams() override { ++reloaded; }
    void ReopenAudio(bool online) override { reopened.push_back(online); }
    void TakePlusControls() override { ++taken; }
    void RefreshPlusWindows() override { ++refreshed; }
    int cleared = 0, reloaded = 0, taken = 0, refreshed = 0;
    std::vector<bool> reopened;
};

class ConfigMenu : public SignalSim {
protected:
    void SetUp() override {
        savedLevel = Access().Level;
        Access().Level = 3;
    }
    void TearDown() override { Access().Level = savedLevel; }

    FileDialog files;  // installed after the fixture's dialog: the one in effect
    Taudio_data audio;
    Tseq_manager manager{*px, *plus, audio, work};
    Tconfig_transfer transfer{*px, manager, audio, home.Home() + "/parts/"};
    Windows windows;
    Tconfig_menu menu{*px, *plus, transfer, windows};
    uint8_t savedLevel = 0;
};

}  // namespace

TEST_F(ConfigMenu, APx710GoesThroughTheConfigurationFileDialogs) {
    Start(1, json::object(), {"--main-version", "01.35.54a"});
    Setting().LastConfigFile = home.Home() + "/last.pxg";
    files.path = home.Home() + "/unit.pxg";
    ASSERT_TRUE(menu.Read(Tconfig_kind::All));
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(files.shown[0].filter, "walkbeacon-Config-Dateien|*.pxg");
    EXPECT_EQ(files.shown[0].defaultExt, "pxg");
    EXPECT_EQ(files.shown[0].initialName, home.Home() + "/last.pxg");
    EXPECT_EQ(Setting().LastConfigFile, files.path) << "the confirmed choice is remembered";
    Tpxg pxg;
    EXPECT_TRUE(ReadPxgFile(files.path, pxg));
    EXPECT_TRUE(pxg.HasParams() && pxg.has_tones);
    EXPECT_TRUE(files.Said("Daten wurden erfolgreich ausgelesen und in der Datei gespeichert.", "Hinweis"));
    EXPECT_EQ(windows.cleared, 0) << "only offline work clears the marks";

    // Back: parameters only. The parameter window reads again, the audio window is left.
    EXPECT_TRUE(menu.Write(Tconfig_kind::Params));
    EXPECT_EQ(files.shown.back().filter, "walkbeacon-Config-Dateien|*.pxg");
    EXPECT_TRUE(files.Said("Bestehende Parameter werden überschrieben! Fortsetzen?", "Frage"));
    EXPECT_TRUE(files.Said("Daten wurden erfolgreich zum Gerät transferiert.", "Hinweis"));
    EXPECT_EQ(windows.reloaded, 1);
    EXPECT_TRUE(windows.reopened.empty());
    EXPECT_TRUE(menu.Write(Tconfig_kind::Tones));
    EXPECT_EQ(windows.reloaded, 1);
    EXPECT_EQ(windows.reopened, std::vector<bool>{true});

    // A cancelled dialog does nothing.
    files.path.clear();
    const std::string before = Setting().LastConfigFile;
    EXPECT_FALSE(menu.Read(Tconfig_kind::All));
    EXPECT_EQ(Setting().LastConfigFile, before);
}

TEST_F(ConfigMenu, AUnitThisProgramCannotParametriseIsRefusedBeforeTheDialog) {
    Start(1, json::object(), {"--main-version", "01.35.99a"});
    files.path = home.Home() + "/unit.pxg";
    EXPECT_FALSE(menu.Write(Tconfig_kind::All));
    EXPECT_TRUE(files.shown.empty());
    EXPECT_TRUE(files.Said("Gerät kann mit dieser ptConsole-Version nicht parametriert werden.\n"
                           "Bitte aktuellen ptConsole anfordern.",
                           "Hinweis"));
    const json dump = Stop();
    EXPECT_TRUE(dump["maintenance"]["history"].empty()) << "the controller was never switched";
}

TEST_F(ConfigMenu, ASecondGenerationUnitAndOfflineWorkOnItUseTheParameterSets) {
    Start(2);
    EXPECT_FALSE(menu.Read(Tconfig_kind::Params));  // the dialog is cancelled
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(files.shown[0].filter, "PX710P-Dateien|*.px710p");
    EXPECT_FALSE(menu.Write(Tconfig_kind::All));
    EXPECT_EQ(files.shown.back().filter, "PX710P-Dateien|*.px710p|PXG-Dateien|*.pxg");
    EXPECT_EQ(windows.refreshed, 1);

    // Offline on the second generation: the window's values first, then the set.
    Stop();
    px->dsp.connected = px->lic.connected = false;  // as the polling job marks a unit that is gone
    Setting().OfflinePlus = true;
    EXPECT_FALSE(menu.Read(Tconfig_kind::All));
    EXPECT_EQ(windows.taken, 1);
    EXPECT_EQ(files.shown.back().filter, "PX710P-Dateien|*.px710p");
    // Offline on the first generation: the configuration file.
    Setting().OfflinePlus = false;
    EXPECT_FALSE(menu.Read(Tconfig_kind::All));
    EXPECT_EQ(files.shown.back().filter, "walkbeacon-Config-Dateien|*.pxg");
    EXPECT_EQ(files.shown.size(), 4u);
}
