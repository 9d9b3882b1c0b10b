#pragma once
// "Geräte-Parameter" of a PX710-PLUS: the parameter image as drop-down lists
// and time pickers on five tabs, bound through one table to the rules model
// of the core, which checks every change; read, write and export of the
// tabs as pictures.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "plus/u_config_rules.h"
#include "session/u_ablauf.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class Tdevice_session;
class Tspeaker_view;

class Tconfig_plus_form : public QWidget {
    Q_OBJECT
public:
    Tconfig_plus_form(QWidget* parent, Tdevice_session& session);

    // Opens the window online (the image read from the unit first) or
    // offline (the image as it stands). False, with the message, when the
    // online read failed; the window stays closed then.
    bool ShowParameters(bool online);
    // The window's controls into the image (before an offline save).
    void WindowToImage();
    // The image as the window shows it again (after a parameter set was loaded).
    void ImageToWindow();
    // With every status poll of a connected unit: signal states and the current maximum levels.
    void UpdateStatus(const TjobSnapshot& s);
    bool Online() const { return rules.Online(); }

    // The export folder chooser; the folder dialog unless a test sets it.
    std::function<bool(std::string& folder)> chooseFolder;
    // Further windows saved with an export (name part, window); the main
    // window adds the PLUS system information.
    std::function<std::vector<std::pair<std::string, QWidget*>>()> extraShots;
    // The window was closed (the main window enables its menu entry again).
    std::function<void()> onClosed;

    Tconfig_rules& Rules() { return rules; }
    // The list or picker bound to (block, index); nullptr when none.
    QWidget* Control(int block, int index) const;
    QTabWidget* Tabs() const { return tabParas; }

    void btnParasReadClick();
    void btnParasWriteClick();
    void btnexportClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Tbound {
        QWidget* widget;
        int block, index;
    };
    QComboBox* Combo(int block, int index, const char* name);
    QTimeEdit* Picker(int block, int index, const char* name);
    QWidget* BuildSignals();
    QWidget* BuildOutputs();
    QWidget* BuildFeedback();
    QWidget* BuildGeneral();
    QWidget* BuildVoltage();
    QWidget* BuildSide();
    // Shows what the rules model holds, without reporting it back.
    void Sync();
    void SyncSpeakerList(QComboBox* c, int k);
    static void Paint(QWidget* w, bool changed);
    // f inside one device conversation, the window disabled meanwhile;
    // false when another conversation holds the unit.
    bool Converse(const char* name, const std::function<void()>& f);

    Tdevice_session& session;
    Tconfig_rules rules;
    std::vector<Tbound> bound;
    bool syncing = false;

    QTabWidget* tabParas = nullptr;
    QPushButton* btnParasRead = nullptr;
    QPushButton* btnParasWrite = nullptr;
    QPushButton* btnexport = nullptr;
    QComboBox* ComboBoxHwVersion = nullptr;
    Tspeaker_view* PanelSpeakerConf = nullptr;
    QComboBox* speakerLists[4] = {};
    QLabel* currentLevel[4] = {};
    QLabel* signalState[4] = {};
    QComboBox* rangeLists[6] = {};
    QComboBox* minLists[6] = {};
    QComboBox* maxLists[6] = {};
    QComboBox* cb_voltage_range = nullptr;
    QGroupBox* grpDeviceType = nullptr;
    QWidget* panel_v_attention = nullptr;
};
