// The PX710-PLUS configuration window in the running program: read from the
// simulator when opened online, an edit shown red and written into the unit,
// a cancelled rule question taking back every unsaved edit, offline work from
// the default set with the hardware choice, and the export of the tabs as
// pictures under names that never overwrite an earlier export.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "dialog_helpers.h"
#include "link/u_rs232.h"
#include "plus/u_para_set.h"
#include "plus/u_px710_plus.h"
#include "qt_dialog.h"
#include "session/u_device_session.h"
#include "shell/u_setting.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "u_config_plus_form.h"
#include "u_main.h"

namespace fs = std::filesystem;

namespace {

class ScriptedPort : public TqtDialog {
public:
    int MessageBox(const std::string& text, const std::string&, int flags) override {
        texts.push_back(text);
        if ((flags & 0x0F) == MB_OK) return IDOK;
        if (text.find("RTC mit PC synchronisieren?") != std::string::npos) return IDNO;
        if (!answers.empty()) {
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        }
        return (flags & 0x0F) == MB_OKCANCEL ? IDOK : IDYES;
    }
    bool SaveFile(const TfileDialog&, std::string& name) override {
        name = target;
        return !target.empty();
    }
    bool OpenFile(const TfileDialog&, std::string& name) override {
        name = target;
        return !target.empty();
    }
    bool Said(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
    std::string target;
    std::vector<int> answers;
    std::vector<std::string> texts;
};

// Blocks 1..15 at the unit's lengths, all zero, then the words given.
nlohmann::json StoredBlocks(const std::vector<std::tuple<int, int, int>>& words) {
    const int lengths[15] = {56, 56, 56, 56, 56, 56, 20, 18, 20, 20, 18, 62, 16, 36, 24};
    std::vector<std::vector<int>> blocks(50);
    for (int b = 0; b < 15; ++b) blocks[static_cast<size_t>(b)].assign(static_cast<size_t>(lengths[b]), 0);
    for (const auto& [block, index, value] : words) {
        auto& data = blocks[static_cast<size_t>(block - 1)];
        data[static_cast<size_t>(2 * index - 2)] = value & 0xFF;
        data[static_cast<size_t>(2 * index - 1)] = (value >> 8) & 0xFF;
    }
    return blocks;
}

int WordOf(const nlohmann::json& block, int index) {
    return block.at(static_cast<size_t>(2 * index - 2)).get<int>() | block.at(static_cast<size_t>(2 * index - 1)).get<int>() << 8;
}

struct ConfigPlusForm : ::testing::Test {
    TempHome home;
    ScriptedPort port;
    std::unique_ptr<Tmain_form> form;
    ~ConfigPlusForm() override {
        if (form) {
            form->ClosingForced = true;
            form->close();
        }
        form.reset();
        Rs232().Close();
    }
    // A PLUS simulator whose unit holds words (block, index, value).
    // channelBits: byte 58 of DSP 1's six channel blocks (signal state).
    std::unique_ptr<SimProcess> Sim(const std::vector<std::tuple<int, int, int>>& words,
                                    std::vector<std::string> extra = {},
                                    std::vector<int> channelBits = {0, 0, 0, 0, 0, 0}) {
        const std::string state = home.Home() + "/plus.json";
        nlohmann::json j;
        j["dsp1"]["parameterBlocks"]["stored"] = StoredBlocks(words);
        j["dsp1"]["channelBits"] = channelBits;
        std::ofstream(state) << j.dump();
        std::vector<std::string> args = {"--gen", "2", "--state", state};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<SimProcess>(args, 5, home.Home());
    }
    void Open(int com, bool online) {
        Setting().ComPort = com;
        Setting().Save();
        form = std::make_unique<Tmain_form>(port);
        form->show();
        ASSERT_TRUE(WaitForWithEvents([&] { return form->Px() != nullptr; }));
        const char* mode = online ? "online" : "offline";
        ASSERT_TRUE(WaitForWithEvents([&] { return form->Panel(0)->text() == mode; }, std::chrono::seconds(10)));
        // The windows open here from the menu; the start's own opening of
        // them is not what these tests look at.
        form->Control()->AutoOpenDone = true;
        if (online) {
            ASSERT_TRUE(WaitForWithEvents([&] { return form->Session()->Snapshot().dsp1Running; }));
        }
    }
    Tconfig_plus_form* Window() const { return form->PlusConfigForm(); }
    QComboBox* List(int block, int index) const { return qobject_cast<QComboBox*>(Window()->Control(block, index)); }
    // The user picks position of the list bound to (block, index).
    void Pick(int block, int index, int position) {
        QComboBox* c = List(block, index);
        ASSERT_NE(c, nullptr);
        c->setCurrentIndex(position);
        emit c->activated(position);
    }
};

}  // namespace

TEST_F(ConfigPlusForm, OnlineReadEditWriteReachesTheUnit) {
    auto sim = Sim({{14, 1, 1}, {1, 11, 700}, {1, 10, 400}, {1, 18, 200}, {14, 5, 1}, {5, 11, 600}, {1, 14, 10},
                    {11, 5, 10}},
                   {}, {1 | 4, 0, 2, 0, 1, 0});
    ASSERT_TRUE(sim->Started());
    Open(5, true);
    form->Action("sub_menu_para_online")->trigger();
    ASSERT_TRUE(WaitForWithEvents([&] { return Window() && Window()->isVisible(); }));
    EXPECT_EQ(Window()->windowTitle(), "Geräte-Parameter - Online");
    EXPECT_FALSE(form->Action("sub_menu_para")->isEnabled()) << "the menu entry waits for the window to close";
    EXPECT_TRUE(Child<QPushButton>(Window(), "btnParasWrite")->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(Window(), "ComboBoxHwVersion")->isEnabled());
    EXPECT_EQ(Child<QComboBox>(Window(), "ComboBoxHwVersion")->currentText(), "2.0");
    // What the unit holds, as the lists show it.
    EXPECT_EQ(List(14, 1)->currentText(), "Grünsignal");
    EXPECT_EQ(List(1, 11)->currentText(), "70");
    EXPECT_EQ(List(1, 10)->currentText(), "40");
    EXPECT_FALSE(List(1, 11)->property("changed").toBool());
    EXPECT_FALSE(List(3, 11)->isEnabled()) << "the orientation signal is off";
    // The live state from the status polls: FS active and lowered (70 - 20 dB),
    // OS switched by its input, QS active at its maximum.
    EXPECT_TRUE(WaitForWithEvents([&] { return Child<QLabel>(Window(), "cboFSAVolumeCur")->text() == "50"; }))
        << Child<QLabel>(Window(), "cboFSAVolumeCur")->text().toStdString();
    EXPECT_EQ(Child<QLabel>(Window(), "lblStateFSA")->text(), "Signal aktiv, Absenkung");
    EXPECT_EQ(Child<QLabel>(Window(), "lblStateOSA")->text(), "(De)Aktivierung");
    EXPECT_EQ(Child<QLabel>(Window(), "lblStateQSA")->text(), "Signal aktiv");
    EXPECT_EQ(Child<QLabel>(Window(), "cboQSAVolumeCur")->text(), "60");

    // An edit is red until written; the write reaches the unit's stored set.
    Pick(1, 11, 50);  // 80 dB
    EXPECT_TRUE(List(1, 11)->property("changed").toBool());
    ClickButton(Window(), "btnParasWrite");
    EXPECT_TRUE(port.Said("Parameter wurden erfolgreich geschrieben!"));
    EXPECT_FALSE(List(1, 11)->property("changed").toBool());
    EXPECT_EQ(List(1, 11)->currentText(), "80");

    // Read again: the unit gives back what was written.
    ClickButton(Window(), "btnParasRead");
    EXPECT_TRUE(port.Said("Parameter wurden erfolgreich eingelesen!"));
    EXPECT_EQ(List(1, 11)->currentText(), "80");

    Window()->close();
    EXPECT_TRUE(WaitForWithEvents([&] { return form->Action("sub_menu_para")->isEnabled(); }));
    form->ClosingForced = true;
    form->close();
    form.reset();
    const nlohmann::json state = sim->StopAndDump();
    const auto& stored = state.at("dsp1").at("parameterBlocks").at("stored");
    EXPECT_EQ(WordOf(stored.at(0), 11), 800);
    EXPECT_EQ(WordOf(stored.at(0), 10), 400) << "an untouched word stays";
    EXPECT_EQ(WordOf(stored.at(13), 1), 1);
}

TEST_F(ConfigPlusForm, CancelledQuestionTakesBackEveryUnsavedEditOnline) {
    auto sim = Sim({{14, 1, 4}, {1, 11, 700}, {1, 10, 400}});
    ASSERT_TRUE(sim->Started());
    Open(5, true);
    form->Action("sub_menu_para_online")->trigger();
    ASSERT_TRUE(WaitForWithEvents([&] { return Window() && Window()->isVisible(); }));
    const uint32_t reads = form->Plus()->para.ReadCount();
    Pick(1, 11, 45);  // an edit of its own, lost with the revert
    port.answers = {IDCANCEL};
    Pick(14, 7, 2);  // vibrator "GDT/GS" with the release signal on "VDT"
    ASSERT_FALSE(port.texts.empty());
    EXPECT_TRUE(port.texts.back().starts_with("Achtung! Nach DIN 32981 darf der Vibrator")) << port.texts.back();
    EXPECT_EQ(form->Plus()->para.ReadCount(), reads + 1) << "online the unit is read again";
    EXPECT_EQ(List(14, 7)->currentText(), "aus");
    EXPECT_EQ(List(1, 11)->currentText(), "70");
    EXPECT_FALSE(List(1, 11)->property("changed").toBool());
}

TEST_F(ConfigPlusForm, OfflineWorkStartsFromTheDefaultSetWithTheHardwareChoice) {
    Setting().OfflinePlus = true;
    Open(9, false);
    form->Action("sub_menu_para_offline")->trigger();
    ASSERT_TRUE(WaitForWithEvents([&] { return Window() && Window()->isVisible(); }));
    EXPECT_TRUE(port.Said("Offline-Parametrierung erfolgt für PX710-PLUS Gerät."));
    EXPECT_EQ(Window()->windowTitle(), "Geräte-Parameter - Offline");
    EXPECT_FALSE(Child<QPushButton>(Window(), "btnParasRead")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(Window(), "btnParasWrite")->isEnabled());
    auto* hw = Child<QComboBox>(Window(), "ComboBoxHwVersion");
    ASSERT_TRUE(hw->isEnabled());
    auto* fsSpeaker = Child<QComboBox>(Window(), "cboFSASpeaker");
    ASSERT_EQ(fsSpeaker->count(), 8);

    // An edit, then a cancelled question: offline the image comes back as it
    // stands and nothing is read.
    const Tplus_image image = form->Plus()->para.Blocks;
    Pick(14, 1, 2);  // release signal "Vernetzung"
    ASSERT_FALSE(port.texts.empty());
    // Confirmed by the default answers: the adjustments are made.
    EXPECT_EQ(List(12, 12)->currentText(), "500ms");
    EXPECT_FALSE(List(13, 2)->isEnabled());
    port.answers = {IDCANCEL};
    Pick(1, 27, 2);
    EXPECT_EQ(form->Plus()->para.Blocks, image) << "a revert offline leaves the image alone";
    EXPECT_EQ(List(14, 1)->currentIndex(), form->Plus()->para.GetValue(14, 1));

    // Hardware 1.x: six speaker texts.
    Child<QTabWidget>(Window(), "tabParas")->setCurrentIndex(2);
    hw->setCurrentIndex(0);
    emit hw->activated(0);
    EXPECT_EQ(fsSpeaker->count(), 6);
    EXPECT_EQ(Child<QTabWidget>(Window(), "tabParas")->currentIndex(), 0) << "the hardware choice shows the first tab";

    // Reopened offline, the default set is not loaded a second time.
    Pick(1, 11, 10);
    Window()->WindowToImage();
    const int16_t kept = form->Plus()->para.GetValue(1, 11);
    Window()->close();
    ASSERT_TRUE(WaitForWithEvents([&] { return form->Action("sub_menu_para")->isEnabled(); }));
    form->Action("sub_menu_para_offline")->trigger();
    ASSERT_TRUE(WaitForWithEvents([&] { return Window()->isVisible(); }));
    EXPECT_EQ(form->Plus()->para.GetValue(1, 11), kept);
    EXPECT_EQ(List(1, 11)->currentText(), "40");
}

TEST_F(ConfigPlusForm, ExportSavesEveryTabWithoutOverwritingAnEarlierExport) {
    Setting().OfflinePlus = true;
    Open(9, false);
    form->Action("sub_menu_para_offline")->trigger();
    ASSERT_TRUE(WaitForWithEvents([&] { return Window() && Window()->isVisible(); }));
    // The audio-sequence window was open once and is closed now: it is
    // shown for its picture and hidden again.
    form->Action("sub_menu_audio_offline")->trigger();
    ASSERT_TRUE(WaitForWithEvents([&] { return form->AudioVisible(); }));
    form->CloseAudio();
    ASSERT_TRUE(WaitForWithEvents([&] { return !form->AudioVisible(); }));
    const std::string folder = home.Home() + "/bilder";
    fs::create_directories(folder);
    Window()->chooseFolder = [&](std::string& f) {
        f = folder;
        return true;
    };
    auto* tabs = Child<QTabWidget>(Window(), "tabParas");
    tabs->setCurrentIndex(3);
    ClickButton(Window(), "btnexport");
    EXPECT_TRUE(port.Said("Screenshots exportiert"));
    EXPECT_EQ(tabs->currentIndex(), 3) << "the tab shown before comes back";
    EXPECT_EQ(Setting().ExportFolder, folder + "/");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 7u);
    for (int i = 0; i < 5; ++i) {
        const std::string suffix = "_parameter_" + std::to_string(i) + ".png";
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.ends_with(suffix); }))
            << suffix;
    }
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.ends_with("_sysinfo.png"); }));
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.ends_with("_audio.png"); }));
    EXPECT_FALSE(form->AudioVisible()) << "hidden again after its picture";
    for (const std::string& n : names) {
        std::ifstream in(folder + "/" + n, std::ios::binary);
        char magic[4] = {};
        in.read(magic, 4);
        EXPECT_EQ(std::string(magic + 1, 3), "PNG") << n;
    }
    // A second export at once: seven more files, none of the first replaced.
    ClickButton(Window(), "btnexport");
    size_t count = 0;
    for (const auto& e : fs::directory_iterator(folder)) count += e.is_regular_file();
    EXPECT_EQ(count, 14u);
    if (const char* keep = std::getenv("PT_KEEP_SHOTS")) {
        for (const auto& e : fs::directory_iterator(folder)) fs::copy_file(e.path(), fs::path(keep) / e.path().filename(),
                                                                           fs::copy_options::overwrite_existing);
    }

    // A folder that is not there: the error names it, and nothing goes elsewhere.
    const std::string missing = home.Home() + "/nicht-da";
    Window()->chooseFolder = [&](std::string& f) {
        f = missing;
        return true;
    };
    port.texts.clear();
    ClickButton(Window(), "btnexport");
    ASSERT_FALSE(port.texts.empty());
    EXPECT_TRUE(port.texts.back().starts_with("Screenshots konnten nicht gespeichert werden:")) << port.texts.back();
    EXPECT_FALSE(fs::exists(missing));
    count = 0;
    for (const auto& e : fs::directory_iterator(folder)) count += e.is_regular_file();
    EXPECT_EQ(count, 14u);
}

TEST_F(ConfigPlusForm, OfflineParameterSetsGoThroughTheWindow) {
    Setting().OfflinePlus = true;
    Open(9, false);
    form->Action("sub_menu_para_offline")->trigger();
    ASSERT_TRUE(WaitForWithEvents([&] { return Window() && Window()->isVisible(); }));
    // An edit still in the window is what the saved set holds.
    Pick(1, 11, 55);  // 85 dB
    port.target = home.Home() + "/set.px710p";
    form->findChild<QAction*>("mnuItemConfigLoadParasOnly")->trigger();
    ASSERT_TRUE(port.Said("Parametersatz wurde erfolgreich gespeichert"));
    EXPECT_FALSE(List(1, 11)->property("changed").toBool()) << "stored into the image";
    Tpara_set saved;
    ASSERT_TRUE(saved.LoadFromFile(port.target));
    std::vector<uint8_t> image;
    ASSERT_TRUE(saved.ReadRecord(PARA_REC_BLOCKS, 0, PLUS_IMAGE_SIZE, image));
    EXPECT_EQ(image[2 + 2 * 10] | image[2 + 2 * 10 + 1] << 8, 850);

    // The window shows a set loaded into the offline image.
    Pick(1, 11, 5);
    form->findChild<QAction*>("mnuItemConfigSaveParasOnly")->trigger();
    ASSERT_TRUE(port.Said("Parametersatz wurde erfolgreich transferiert"));
    EXPECT_EQ(List(1, 11)->currentText(), "85");
    EXPECT_FALSE(List(1, 11)->property("changed").toBool());
}

TEST_F(ConfigPlusForm, UnchangedWriteSendsNothingAndABusyUnitIsLeftAlone) {
    auto sim = Sim({{14, 1, 1}, {1, 11, 700}, {1, 10, 400}, {5, 10, 600}, {5, 11, 600}, {14, 17, 2}});
    ASSERT_TRUE(sim->Started());
    Open(5, true);
    form->Action("sub_menu_para_online")->trigger();
    ASSERT_TRUE(WaitForWithEvents([&] { return Window() && Window()->isVisible(); }));

    // Another conversation holds the unit: the buttons do nothing.
    {
        const auto flow = form->Session()->Begin("test");
        ASSERT_TRUE(flow);
        const size_t said = port.texts.size();
        ClickButton(Window(), "btnParasRead");
        ClickButton(Window(), "btnParasWrite");
        EXPECT_EQ(port.texts.size(), said);
    }

    // What was read, written back untouched, changes nothing in the unit.
    ClickButton(Window(), "btnParasWrite");
    EXPECT_TRUE(port.Said("Parameter wurden erfolgreich geschrieben!"));
    form->ClosingForced = true;
    form->close();
    form.reset();
    const nlohmann::json state = sim->StopAndDump();
    EXPECT_EQ(state.at("dsp1").at("parameterBlocks").at("writes").get<int>(), 0);
    EXPECT_EQ(state.at("dsp1").at("parameterBlocks").at("stores").get<int>(), 0);
}
