/*
 * Creates the service windows on demand from the main window's actions and keeps one of each,
 * parented to the main window, in guarded pointers. The next open reuses the window, and a window
 * that has been destroyed is created anew. The level entry is connected whenever the main window
 * has that action. The old parameter list entry and the Debug toolbar menu are added only when
 * debug is passed. The debug start option itself is a file-level flag with a getter and a setter.
 */
#include "u_service_menus.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "qt_text.h"
#include "session/u_device_session.h"
#include "u_dsp_forms.h"
#include "u_main.h"
#include "u_para_form.h"
#include "u_sys_para_form.h"

namespace {
// Backs DebugSwitch; false until SetDebugSwitch is called.
bool debugSwitch = false;

// The first-generation DSP board answers (the windows it feeds need it).
bool Gen1Dsp(Tdevice_session& s) {
    const TjobSnapshot snap = s.Snapshot();
    return snap.dspConnected && !snap.isPlus;
}
}  // namespace

bool DebugSwitch() { return debugSwitch; }
void SetDebugSwitch(bool on) { debugSwitch = on; }

Tservice_windows::Tservice_windows(Tmain_form& m, bool debug) : QObject(&m), main(m) {
    setObjectName("service_windows");
    // Without an action of that name, the level window has no menu entry.
    if (QAction* level = main.Action("sub_menu_level"))
        connect(level, &QAction::triggered, this, &Tservice_windows::OpenLevel);
    // Without debug, nothing more is added.
    if (!debug) return;
    // The old parameter list entry is added only if a menu named popupEdit exists.
    if (auto* edit = main.findChild<QMenu*>("popupEdit")) {
        QAction* a = edit->addAction(T("Geräte-Parameter (old school)"));
        a->setObjectName("sub_menu_para_old");
        connect(a, &QAction::triggered, this, &Tservice_windows::OpenParameterList);
    }
    auto* menu = new QMenu(&main);
    menu->setObjectName("menu_debug");
    // Each entry gives an object name, a caption marked with N_ and translated by T when added,
    // and the slot it opens.
    const struct {
        const char* name;
        const char* caption;
        void (Tservice_windows::*open)();
    } items[] = {{"mnuDspSimulation", N_("DSP-Simulation"), &Tservice_windows::OpenSimulation},
                 {"mnuDspStatus", N_("DSP-Status"), &Tservice_windows::OpenStatus},
                 {"mnuDspSystemParameter", N_("DSP-System-Parameter"), &Tservice_windows::OpenSystemParameters}};
    for (const auto& i : items) {
        QAction* a = menu->addAction(T(i.caption));
        a->setObjectName(i.name);
        connect(a, &QAction::triggered, this, i.open);
    }
    // Without a toolbar named toolbar, the Debug menu is made but never reachable.
    if (auto* bar = main.findChild<QToolBar*>("toolbar")) {
        auto* button = new QToolButton(bar);
        button->setObjectName("menu_debug_button");
        button->setText(T("Debug"));
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        bar->addWidget(button);
    }
}

Tpara_form* Tservice_windows::ParaForm() const { return paraForm; }
Tpegel_form* Tservice_windows::PegelForm() const { return pegelForm; }
Tdsp_simu_form* Tservice_windows::SimuForm() const { return simuForm; }
Tsystem_form* Tservice_windows::SystemForm() const { return systemForm; }
Tsys_para_form* Tservice_windows::SysParaForm() const { return sysParaForm; }

void Tservice_windows::OpenLevel() {
    Tdevice_session* s = main.Session();
    if (!s) return;
    // The QPointer turns null once the window is destroyed, so the window is created again on the
    // next call.
    if (!pegelForm) pegelForm = new Tpegel_form(&main, *s);
    pegelForm->show();
    pegelForm->raise();
    main.AttachWindow(pegelForm);
}

void Tservice_windows::OpenSimulation() {
    Tdevice_session* s = main.Session();
    if (!s) return;
    if (!simuForm) simuForm = new Tdsp_simu_form(&main, *s);
    simuForm->show();
    simuForm->raise();
    main.AttachWindow(simuForm);
}

void Tservice_windows::OpenStatus() {
    Tdevice_session* s = main.Session();
    // Outside Gen1Dsp nothing happens and no message is shown; unlike the level and simulation
    // windows, this one is not passed to AttachWindow.
    if (!s || !Gen1Dsp(*s)) return;
    if (!systemForm) systemForm = new Tsystem_form(&main, *s);
    systemForm->show();
    systemForm->raise();
}

void Tservice_windows::OpenSystemParameters() {
    Tdevice_session* s = main.Session();
    if (!s) return;
    if (!sysParaForm) sysParaForm = new Tsys_para_form(&main, *s);
    // Reads the values and runs the dialog modally; when the read fails, ShowSystemParameters
    // shows a notice and no dialog.
    sysParaForm->ShowSystemParameters();
}

void Tservice_windows::OpenParameterList() {
    Tdevice_session* s = main.Session();
    if (!s) return;
    if (!paraForm) paraForm = new Tpara_form(&main, *s);
    // Open's result is ignored here.
    paraForm->Open();
}
