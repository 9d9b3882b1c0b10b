/*
 * Builds the modal S1 switch query. It has two radio buttons for the switch position, each with a
 * hint label, and a wiring group for whether a speaker is on wires 19 and 20. The controls keep no
 * choice of their own: each click is handed to the shared Tswitch_query, and Show then copies its
 * position, speaker choice, wiring enabling and hints back into all controls. AskSwitch opens the
 * state for a hardware generation, shows it, runs the dialog and returns the state's answer.
 * Closing by the close box therefore returns whatever was last chosen.
 */
#include "u_switch_query_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "qt_text.h"

Tswitch_query_form::Tswitch_query_form(QWidget* parent, Tswitch_query& s) : QDialog(parent), state(s) {
    setObjectName("switch_query_form");
    setWindowTitle(T("Gerätekonfiguration"));
    auto* switchGroup = new QGroupBox(T("Tatsächliche Stellung des Schalters S1 am Gerät:"), this);
    RadioButtonSwitchUp = new QRadioButton(T("Oben"), switchGroup);
    RadioButtonSwitchUp->setObjectName("RadioButtonSwitchUp");
    RadioButtonSwitchDown = new QRadioButton(T("Unten"), switchGroup);
    RadioButtonSwitchDown->setObjectName("RadioButtonSwitchDown");
    hintUp = new QLabel(switchGroup);
    hintUp->setObjectName("hintUp");
    hintDown = new QLabel(switchGroup);
    hintDown->setObjectName("hintDown");
    // The hints wrap within at least 360 pixels rather than stretching the dialog to fit each hint
    // on one line.
    for (QLabel* l : {hintUp, hintDown}) {
        l->setWordWrap(true);
        l->setMinimumWidth(360);
    }
    auto* grid = new QGridLayout(switchGroup);
    grid->addWidget(RadioButtonSwitchUp, 0, 0, Qt::AlignTop);
    grid->addWidget(hintUp, 0, 1);
    grid->addWidget(RadioButtonSwitchDown, 1, 0, Qt::AlignTop);
    grid->addWidget(hintDown, 1, 1);

    wiringGroup = new QGroupBox(this);
    wiringGroup->setObjectName("wiringGroup");
    auto* wiringLabel = new QLabel(T("Beschaltung:"), wiringGroup);
    RadioButtonSpeakerConnected = new QRadioButton(T("Lautsprecher an Adern 19 und 20"), wiringGroup);
    RadioButtonSpeakerConnected->setObjectName("RadioButtonSpeakerConnected");
    RadioButtonNoSpeakerConnected = new QRadioButton(T("Kein Lautsprecher an Adern 19 und 20"), wiringGroup);
    RadioButtonNoSpeakerConnected->setObjectName("RadioButtonNoSpeakerConnected");
    auto* wiring = new QVBoxLayout(wiringGroup);
    wiring->addWidget(wiringLabel);
    wiring->addWidget(RadioButtonSpeakerConnected);
    wiring->addWidget(RadioButtonNoSpeakerConnected);

    auto* ok = new QPushButton(T("OK"), this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(switchGroup);
    layout->addWidget(wiringGroup);
    layout->addWidget(ok, 0, Qt::AlignRight);

    // Every click goes through the rules, which may move the other buttons.
    auto clicked = [this](QRadioButton* b, auto rule) {
        // clicked, unlike toggled, fires only for the user's own clicks, so the setChecked calls
        // in Show do not feed back into the rules.
        connect(b, &QRadioButton::clicked, this, [this, rule] {
            rule();
            Show();
        });
    };
    clicked(RadioButtonSwitchUp, [this] { state.ChooseUp(); });
    clicked(RadioButtonSwitchDown, [this] { state.ChooseDown(); });
    clicked(RadioButtonSpeakerConnected, [this] { state.ChooseSpeaker(true); });
    clicked(RadioButtonNoSpeakerConnected, [this] { state.ChooseSpeaker(false); });
}

void Tswitch_query_form::Show() {
    // Each pair is set from one value, so whatever a rule changed, including the choice that was
    // not clicked, shows at once.
    RadioButtonSwitchUp->setChecked(state.SwitchUp());
    RadioButtonSwitchDown->setChecked(!state.SwitchUp());
    RadioButtonSpeakerConnected->setChecked(state.Speaker());
    RadioButtonNoSpeakerConnected->setChecked(!state.Speaker());
    // While the wiring group is disabled, its buttons still show the state's speaker value.
    wiringGroup->setEnabled(state.WiringEnabled());
    const char* up = state.HintUp();
    const char* down = state.HintDown();
    // A null hint hides its label, and only a real hint text goes through translation.
    hintUp->setText(up ? T(up) : QString());
    hintUp->setVisible(up != nullptr);
    hintDown->setText(down ? T(down) : QString());
    hintDown->setVisible(down != nullptr);
}

Tswitch_answer Tswitch_query_form::AskSwitch(int hwGeneration) {
    // Open comes before Show so that the controls start from the state for this generation.
    state.Open(hwGeneration);
    Show();
    exec();
    return state.Answer();
}
