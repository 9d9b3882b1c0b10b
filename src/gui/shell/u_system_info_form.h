#pragma once
// "System-Info": the small always-on-top grids of a PX710 (versions, access
// level, clock, summer-time switch) and of a PX710-PLUS (hardware, firmware,
// temperature, clock). The rows come from the core; the windows show them
// and bind their buttons.
#include <QDialog>
#include <functional>

#include "diag/u_system_info.h"
#include "shell/u_translate.h"

class QCheckBox;
class QDateEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;
class QTimer;
class Tdevice_session;

// Shared by both: the grid of (label, value) rows.
class Tinfo_grid_form : public QDialog {
    Q_OBJECT
public:
    Tinfo_grid_form(QWidget* mainWindow, const char* objectName, int valueWidth, const char* caption = N_("System-Info"));
    QTableWidget* Grid() const { return grid; }

protected:
    void ShowRows(const std::vector<Tinfo_row>& rows);
    QTableWidget* grid;
    int valueWidth;
};

class Tsystem_info_form : public Tinfo_grid_form {
    Q_OBJECT
public:
    Tsystem_info_form(QWidget* mainWindow, Tdevice_session& session);

    // Refills the grid and the enabling.
    void RefreshInfo();
    // A new connection (or none).
    void ResetConnection() { info.ResetConnection(); }

    // The clock of the unit: its texts and setting it to a local time.
    // Unset: no clock known.
    std::function<Tclock_texts()> ClockTexts;
    std::function<bool(std::time_t)> SetClock;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ReadSummerTime();
    void SummerTimeClicked(bool on);
    void SetClockTo(std::time_t t);

    Tdevice_session& session;
    Tsystem_info info;
    QPushButton* btnSynch;
    QPushButton* btnRtcSetTime;
    QDateEdit* dtpRtcSetDate;
    QTimeEdit* dtpRtcSetTime;
    QCheckBox* chkRTCsummertime;
    QTimer* tmrEnableRTChkbox;
};

class Tsystem_plus_info_form : public Tinfo_grid_form {
    Q_OBJECT
public:
    Tsystem_plus_info_form(QWidget* mainWindow, Tdevice_session& session);
    void RefreshPlusInfo();
    // "RTC setzen": the clock window.
    std::function<void()> ShowClockWindow;

private:
    Tdevice_session& session;
    QPushButton* btnRtc;
};
