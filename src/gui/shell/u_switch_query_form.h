#pragma once
// "Gerätekonfiguration": the switch query of a PX710-PLUS, asked once per
// connection when a signal uses the switched output. The rules live in
// Tswitch_query; the dialog shows its state and passes the clicks on.
#include <QDialog>

#include "plus/u_switch_query.h"

class QGroupBox;
class QLabel;
class QRadioButton;

class Tswitch_query_form : public QDialog {
    Q_OBJECT
public:
    // state: kept by the caller, so that a generation the rules do not know
    // keeps the previous choices.
    Tswitch_query_form(QWidget* parent, Tswitch_query& state);

    // Shows the dialog modally for the hardware generation; the answers as
    // selected when it closes, however it closes.
    Tswitch_answer AskSwitch(int hwGeneration);

    // Takes the state into the controls (after Open and after every click).
    void Show();

private:
    Tswitch_query& state;
    QRadioButton* RadioButtonSwitchUp;
    QRadioButton* RadioButtonSwitchDown;
    QRadioButton* RadioButtonSpeakerConnected;
    QRadioButton* RadioButtonNoSpeakerConnected;
    QGroupBox* wiringGroup;
    QLabel* hintUp;
    QLabel* hintDown;
};
