#pragma once
// The main window: tool bar with the drop-down menus, the status bar, the
// online/offline control and the windows attached to it.
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <vector>

#include "plus/u_switch_query.h"
#include "session/u_config_menu.h"
#include "session/u_main_control.h"

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QTimer;
class Tbt_radio;
class Tpx710;
class Tpx710_plus;
class Tablauf;
class Tdevice_session;
class TfrmErrors;
class TqtDialog;
class Tprogress_form;
class Tconfig_form;
class Tsystem_info_form;
class Tsystem_plus_info_form;
class Twindow_clock;
class Twindow_event;
class Tdsp_seq_form;

class Tmain_form : public QMainWindow, public Tmain_view, public Tconfig_windows {
    Q_OBJECT
public:
    explicit Tmain_form(TqtDialog& port, QWidget* parent = nullptr);
    ~Tmain_form() override;

    // First activation: device objects, search, polling job. Runs once.
    void FirstActivation();

    // Windows attached to the main window move with it.
    void AttachWindow(QWidget* w);
    void AttachedWindowMoving(QWidget* w, QPoint& pos);
    void PlaceAttachedWindows();

    void ChangePort();
    bool ClosingForced = false;

    // --- Tmain_view
    bool ErrorsVisible() const override;
    bool ClosingDown() const override { return closingDown; }
    // The radio link's state for the status bar.
    int BluetoothState() const override;
    void CloseErrors() override;
    void UpdateErrorButtons() override;
    void SetPanel(int i, const std::string& text) override;
    void SetModeImage(int image) override;
    void ApplyMenus(const TmenuState& m) override;
    bool SystemVisible() const override;
    bool PlusSystemVisible() const override;
    void ShowSystemWindow(bool plus) override;
    void CloseSystemWindow(bool plus) override;
    void RefreshSystemWindows() override;
    void CloseEventLog() override;
    void RefreshEventLog() override;
    // Tones of the first-generation editor (u_main_tones.cpp).
    void MarkTonesNotLoaded() override;
    void LoadTonesIfNotLoaded() override;
    // "&Geräte-Parameter" (u_main_params.cpp): the window of the unit's
    // generation; true when that is the PX710-PLUS.
    void OpenParameters(bool online) override;
    bool ParamsArePlus() const;

    // --- The PX710 parameter window (u_main_params_px710.cpp)
    void OpenPx710Params(bool online);
    bool ParamsVisible() const override;
    void CloseParams() override;
    void ResetParams() override;
    class TfrmParameters* ParamsForm() const { return paramsForm; }
    bool ParamsShown() const override { return ParamsVisible(); }
    void ClearParamsHighlight() override;
    void ReloadParams() override;

    // --- The PX710-PLUS configuration window (u_main_params_plus.cpp)
    void OpenPlusConfig(bool online);
    bool PlusParamsVisible() const override;
    void ClosePlusParams() override;
    void OpenPlusParamsOnline() override;
    // With every status poll: the window's signal states.
    void RefreshPlusParams() override;
    class Tconfig_plus_form* PlusConfigForm() const { return plusConfigForm; }
    // "&Parametersatz" offline: the window's values into the image first; after
    // a load the window shows the image again (the sequence window likewise
    // belongs here once it exists).
    void TakePlusControls() override;
    void RefreshPlusWindows() override;

private:
    // The PX710-PLUS configuration window, made when first opened.
    class Tconfig_plus_form* plusConfigForm = nullptr;
    // Offline work on a PX710-PLUS starts from the default set, the first time only.
    bool plusDefaultsLoaded = false;

public:

    // --- The audio windows (u_main_audio.cpp, u_main_tones.cpp)
    void OpenAudio(bool online) override;
    bool AudioVisible() const override;
    void CloseAudio() override;
    // Going offline: the slots no longer show the unit's signals.
    void ResetAudioData() override;
    Tdsp_seq_form* AudioForm() const { return audioForm; }

    // For tests and the demo.
    Tdevice_session* Session() const { return session.get(); }
    Tpx710* Px() const;
    Tpx710_plus* Plus() const;
    Tablauf* Job() const;
    Tmain_control* Control() const { return control.get(); }
    QLabel* Panel(int i) const { return panels[static_cast<size_t>(i)]; }
    int ModeImage() const;
    QAction* Action(const QString& objectName) const;
    Tprogress_form* Progress() const { return progress; }
    TfrmErrors* Errors() const { return errors; }
    Tconfig_form* ConfigForm() const { return configForm; }
    Tsystem_info_form* SystemForm() const { return systemForm; }
    Tsystem_plus_info_form* PlusSystemForm() const { return plusSystemForm; }
    Twindow_event* EventForm() const { return eventForm; }
    Twindow_clock* ClockForm() const { return clockForm; }
    // A PX710-PLUS's event memory (modal) and clock window.
    void ShowEventWindow();
    void ShowClockWindow();
    // "Firmware-Update" of the file menu.
    void FirmwareMenu();
    void StartFirmwareUpdate() override;
    // Shows a picture on 24 December (the date comes from the program clock).
    bool XmasShown() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void BuildMenus();
    void BuildStatusBar();
    QAction* AddAction(QMenu* menu, const char* name, const char* caption, const QKeySequence& key = {});
    QToolButton* AddMenuButton(const char* name, const char* caption, QMenu* menu);
    void CreationSteps();
    void EnableAfterActivation();
    void CloseSequence();
    void LanguageClicked(const QString& code);
    void WriteOnChangeClicked(bool on);
    void ShowErrorDisplay(bool modal);
    // The error states asked under a device conversation of their own; false
    // when another one runs. resetFlags: the display waits for new answers.
    bool RequestErrorStates(bool resetFlags);
    void OpenDataFolder();
    void ShowXmasPicture();
    void RememberGeometry();
    // The "&Parametersatz" entries: read (unit or offline data into a file)
    // and write (a file to the unit or the offline data).
    void ConfigTransfer(bool read, Tconfig_kind kind);
    // One tick of the clock check: compares the unit's clock with the PC's
    // and asks when it is off (or reports a fault).
    void CheckClock();

    TqtDialog& port;
    // Outlives the session, whose protocol object sends through it.
    std::unique_ptr<Tbt_radio> radio;
    std::unique_ptr<Tdevice_session> session;
    std::unique_ptr<Tmain_control> control;
    std::vector<QLabel*> panels;
    QLabel* xmas = nullptr;
    QLabel* modeIcon = nullptr;
    Tprogress_form* progress = nullptr;
    TfrmErrors* errors = nullptr;
    Tconfig_form* configForm = nullptr;
    Tsystem_info_form* systemForm = nullptr;
    Tsystem_plus_info_form* plusSystemForm = nullptr;
    Twindow_event* eventForm = nullptr;
    Twindow_clock* clockForm = nullptr;
    bool systemConnected = false;  // the connection the system window last saw
    QTimer* tmrRTChecker = nullptr;   // the clock check, every 3 s
    std::unique_ptr<Tconfig_menu> configMenu;
    // The switch query's choices, kept from one query to the next.
    Tswitch_query switchQuery;
    bool activated = false;
    bool closingDown = false;
    bool shortcutBusy = false;

    struct Tattached {
        QPointer<QWidget> window;
        QString name;
        QPoint offset;
    };
    std::vector<Tattached> attached;

    // The audio sequence window (u_main_audio.cpp)
    Tdsp_seq_form* audioForm = nullptr;

    // The PX710 parameter window (u_main_params_px710.cpp)
    TfrmParameters* paramsForm = nullptr;
};
