#pragma once
// "Geräte-Parameter" of a PX710: four tabs of value controls, each with a
// twin panel of rights boxes, built from the control table of Tpara_form3
// and bound to it row by row. The rules live in the model; this window only
// shows the model and hands the user's changes to it.
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "params/u_para_form3_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimeEdit;
class QTimer;
class QGroupBox;
class Tdevice_session;

class TfrmParameters : public QWidget {
    Q_OBJECT
public:
    TfrmParameters(QWidget* mainWindow, Tdevice_session& session);

    // Title, buttons, firmware gates, then the read (online) and the load.
    void Open(bool online);
    // Every widget from the model.
    void Refresh();
    // The live signal state from the polling job's last snapshot.
    void UpdateLive();
    bool RightsMode() const;
    // Reads the unit again and shows it, inside a device conversation that
    // the caller holds (a transfer that changed the unit's parameters).
    void ReloadHeld();
    // Parameter editing blocked while a signal is transmitted.
    void SetLocked(bool on);
    bool Locked() const { return locked; }

    Tpara_form3& Model() { return model; }
    // The value widget of a control (combo box, check box or start picker).
    QWidget* Widget(const std::string& name) const;
    QComboBox* Combo(const std::string& name) const;
    QCheckBox* RightBox(const std::string& name, bool installer) const;
    QLabel* StateImage(int signal, int kind) const { return images[static_cast<size_t>(signal)][static_cast<size_t>(kind)]; }
    QTabWidget* Tabs() const { return tabs; }

    // Called when the window closes (the main window enables its menu again).
    std::function<void()> OnClosed;
    // "Export": the folder question (true with a folder chosen) and the
    // other windows whose pictures go with the tabs (name, window).
    std::function<bool(std::string& folder)> ChooseFolder;
    std::function<std::vector<std::pair<std::string, QWidget*>>()> ExtraShots;
    void ExportClicked();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    struct Tbinding {
        int ctl = -1;
        QLabel* label = nullptr;
        QComboBox* combo = nullptr;
        QCheckBox* check = nullptr;
        QTimeEdit* start = nullptr;
        QTimeEdit* stop = nullptr;
        QLabel* rightsLabel = nullptr;
        QCheckBox* m = nullptr;
        QCheckBox* s = nullptr;
        std::vector<std::string> shown;  // option texts the combo box holds
        int colour = -1;
        int mColour = -1, sColour = -1;
    };

    void Build();
    QWidget* BuildPanel(int tab, bool rights);
    void AddRow(QGroupBox* box, Tbinding& b, bool rights);
    void ShowBinding(Tbinding& b);
    void Changed();
    void ReadClicked();
    void WriteClicked();
    void RightsClicked();
    void AllRightsClicked(bool on);
    void UpdateButtons();
    // Runs a model step that may talk to the unit with the window closed to input.
    template <class F>
    void Exchange(F f);

    Tdevice_session& session;
    QWidget* mainWindow;
    Tpara_form3 model;
    QTabWidget* tabs = nullptr;
    std::array<QStackedWidget*, TAB_COUNT> stacks{};
    std::vector<Tbinding> bindings;
    // Each group box with its controls: a box whose controls are all hidden hides too.
    std::vector<std::pair<QGroupBox*, std::vector<int>>> boxes;
    std::array<std::array<QLabel*, 3>, 4> images{};
    QPushButton* btnRead = nullptr;
    QPushButton* btnWrite = nullptr;
    QPushButton* btnRights = nullptr;
    QPushButton* btnAllSet = nullptr;
    QPushButton* btnAllClear = nullptr;
    QPushButton* btnExport = nullptr;
    QTimer* tmrStateUpdateTimer = nullptr;
    bool updating = false;
    bool exchanging = false;
    bool locked = false;
    bool shownDirect = false;  // "Direkt-Schreiben" as the pickers last showed it
};
