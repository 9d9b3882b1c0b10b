// The start of the main window and the second-generation default set: the
// delivered data lets the program start; a data folder whose default set is
// missing or faulty gives the message and ends the program, without the close
// question and without starting the polling job.
#include <QAction>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../core/shell/scoped_env.h"
#include "dialog_helpers.h"
#include "link/u_rs232.h"
#include "plus/u_px710_plus.h"
#include "qt_dialog.h"
#include "test_support.h"
#include "u_main.h"

namespace fs = std::filesystem;

namespace {

const std::string DATA = PT_FIXTURES_DIR "/../../data";
const std::string MESSAGE = "Default-PX710P-Datei nicht gefunden oder fehlerhaft";

// The Qt port with recorded messages instead of message boxes (OK, or No to a question).
class RecordingQtDialog : public TqtDialog {
public:
    int MessageBox(const std::string& text, const std::string& caption, int flags) override {
        messages.push_back({text, caption, flags});
        return (flags & 0x0F) == MB_OK ? IDOK : IDNO;
    }
    std::vector<RecordedMessage> messages;
};

struct DefaultSetStart : ::testing::Test {
    TempHome home;
    RecordingQtDialog port;
    std::unique_ptr<Tmain_form> form;

    // The main window on a port without a unit, with program data from folder.
    void Start(const std::string& folder) {
        ScopedEnv data("PTCONSOLE_DATA_DIR", folder);
        Setting().ComPort = 1;
        form = std::make_unique<Tmain_form>(port);
        form->show();
        // The first activation runs from the event loop and ends when the
        // menus are enabled or the program ends.
        ASSERT_TRUE(WaitForWithEvents([&] {
            return (form->Action("sub_menu_com")->isEnabled() && form->isVisible()) || !form->isVisible();
        }));
    }
    int DefaultSetMessages() const {
        int n = 0;
        for (const RecordedMessage& m : port.messages) n += m.text == MESSAGE;
        return n;
    }
    ~DefaultSetStart() override {
        if (form && form->isVisible()) {
            form->ClosingForced = true;
            form->close();
        }
        form.reset();
        Rs232().Close();
    }
};

// A copy of the delivered data, changed by make.
std::string DataCopy(const std::string& home, const std::function<void(const std::string&)>& make) {
    const std::string folder = home + "/program-data";
    fs::remove_all(folder);
    fs::copy(DATA, folder, fs::copy_options::recursive);
    make(folder + "/default_para.px710p");
    return folder;
}

}  // namespace

TEST_F(DefaultSetStart, TheDeliveredDataStartsTheProgram) {
    Start(DATA);
    ASSERT_NE(form->Plus(), nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Action("sub_menu_com")->isEnabled());
    EXPECT_EQ(DefaultSetMessages(), 0);
    Tpara_set set;
    ASSERT_TRUE(set.LoadFromFile(DATA + "/default_para.px710p"));
    std::vector<uint8_t> image;
    ASSERT_TRUE(set.ReadRecord(PARA_REC_BLOCKS, 0, PLUS_IMAGE_SIZE, image));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), form->Plus()->para.DefaultBlocks.begin()));
}

TEST_F(DefaultSetStart, AMissingOrFaultyDefaultSetEndsTheProgram) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"missing", [](const std::string& path) { fs::remove(path); }},
        {"without parameters",
         [](const std::string& path) {
             const std::vector<uint8_t> bytes = Tpara_set().ToBytes(false);  // the trailer alone
             std::ofstream(path, std::ios::binary | std::ios::trunc)
                 .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        port.messages.clear();
        Start(DataCopy(home.Home(), c.make));
        ASSERT_TRUE(WaitForWithEvents([&] { return !form->isVisible(); })) << "the main window stayed open";
        ASSERT_EQ(DefaultSetMessages(), 1);
        EXPECT_EQ(port.messages.size(), 1u) << "no close question after the message";
        EXPECT_EQ(port.messages.front().caption, "Fehler");
        EXPECT_TRUE(form->ClosingForced);
        // The start went no further: the menus of the first activation stay off.
        EXPECT_FALSE(form->Action("sub_menu_com")->isEnabled());
        form.reset();
        Rs232().Close();
    }
}

// In the program's own event loop the failed start ends that loop with exit
// code 1, so that a script that started the program sees the failure.
TEST_F(DefaultSetStart, AFailedStartEndsTheEventLoopWithCode1) {
    const std::string folder = DataCopy(home.Home(), [](const std::string& path) { fs::remove(path); });
    ScopedEnv data("PTCONSOLE_DATA_DIR", folder);
    Setting().ComPort = 1;
    form = std::make_unique<Tmain_form>(port);
    form->show();
    QTimer guard;  // a start that never ends must not hang the run
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(30000);
    const int code = QApplication::exec();
    guard.stop();
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(DefaultSetMessages(), 1);
}
