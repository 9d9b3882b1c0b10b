#pragma once
// The DSP service windows: the level meter ("Pegel-Anzeige"), the signal
// simulation ("Simulation") and the DSP status ("System-Status"). Each shows
// the polling job's copy of what it read, refreshed while the window is
// shown; what they show is decoded in core (u_dsp_state).
#include <QDialog>
#include <array>
#include <vector>

#include "session/u_ablauf.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class Tdevice_session;

// Refreshes from the job's copy while shown; closing only hides.
class Tdsp_view_form : public QDialog {
    Q_OBJECT
public:
    Tdsp_view_form(QWidget* parent, Tdevice_session& session, const char* name, const char* caption);
    // Shows the copy of the last poll round.
    void Refresh();

protected:
    virtual void Show(const TjobSnapshot& s) = 0;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    Tdevice_session& session;

private:
    QTimer* timer;
};

class Tpegel_form : public Tdsp_view_form {
    Q_OBJECT
public:
    Tpegel_form(QWidget* parent, Tdevice_session& session);
    QProgressBar* SpectrumBar(int i) const { return spectrum[static_cast<size_t>(i)]; }
    QProgressBar* ABar() const { return aBar; }
    QProgressBar* LBar() const { return lBar; }
    QLabel* AText() const { return aText; }
    QLabel* LText() const { return lText; }

protected:
    void Show(const TjobSnapshot& s) override;

private:
    std::array<QProgressBar*, 21> spectrum{};
    QProgressBar* aBar;
    QProgressBar* lBar;
    QLabel* aText;
    QLabel* lText;
};

class Tdsp_simu_form : public Tdsp_view_form {
    Q_OBJECT
public:
    Tdsp_simu_form(QWidget* parent, Tdevice_session& session);
    // The square beside signal t (0..4) of channel c (0, 1); t = 5 "Aus".
    QLabel* Square(int t, int c) const { return squares[static_cast<size_t>(c)][static_cast<size_t>(t)]; }
    QLabel* RegulatedSquare(bool on) const { return on ? activeSquare : inactiveSquare; }
    bool SquareOn(QLabel* square) const;

protected:
    void Show(const TjobSnapshot& s) override;

private:
    void SignalClicked(int t, int c);
    void Send(uint8_t t, uint8_t c, uint8_t s);
    void RegulationClicked(bool on);

    std::array<std::array<QLabel*, 6>, 2> squares{};
    QLabel* activeSquare;
    QLabel* inactiveSquare;
    TjobSnapshot last;
};

class Tsystem_form : public Tdsp_view_form {
    Q_OBJECT
public:
    Tsystem_form(QWidget* parent, Tdevice_session& session);
    QTableWidget* StatusGrid() const { return status_grid; }
    QTableWidget* Status2Grid() const { return status2_grid; }
    QTableWidget* FilterGrid() const { return filter_grid; }
    // "Set": codec register from the three fields.
    void aic_set_buttonClick();

protected:
    void Show(const TjobSnapshot& s) override;

private:
    QTableWidget* status_grid;
    QTableWidget* status2_grid;
    QTableWidget* filter_grid;
    QLineEdit* channel_edit;
    QLineEdit* aic_reg;
    QLineEdit* aic_value;
};
