#pragma once
// "Real-Time Clock": a PX710-PLUS's clock beside the PC's, its temperature
// and power-on resets, and "synchronisieren" to set the unit's clock from the
// PC's. The rows come from the session's clock watch.
#include "u_system_info_form.h"

class Tclock_watch;

class Twindow_clock : public Tinfo_grid_form {
    Q_OBJECT
public:
    Twindow_clock(QWidget* mainWindow, Tclock_watch& clock);
    // Refills the rows and the button (the main window after every status update).
    void Refresh();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Synchronise();

    Tclock_watch& clock;
    QPushButton* btnSync;
};
