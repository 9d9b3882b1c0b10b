#pragma once
// The service windows in the main window's menus: "&Pegel" always, and with
// the start option --debug the "Debug" menu (DSP simulation, status and
// system parameters) and the "Geräte-Parameter (old school)" list.
#include <QObject>
#include <QPointer>

class Tmain_form;
class Tpara_form;
class Tpegel_form;
class Tdsp_simu_form;
class Tsystem_form;
class Tsys_para_form;

// The start option --debug.
bool DebugSwitch();
void SetDebugSwitch(bool on);

class Tservice_windows : public QObject {
    Q_OBJECT
public:
    // Adds the menu entries to the main window (which owns this object).
    Tservice_windows(Tmain_form& main, bool debug);

    void OpenLevel();
    void OpenSimulation();
    void OpenStatus();
    void OpenSystemParameters();
    void OpenParameterList();

    // Windows made so far (nullptr before their first use).
    Tpara_form* ParaForm() const;
    Tpegel_form* PegelForm() const;
    Tdsp_simu_form* SimuForm() const;
    Tsystem_form* SystemForm() const;
    Tsys_para_form* SysParaForm() const;

private:
    Tmain_form& main;
    QPointer<Tpara_form> paraForm;
    QPointer<Tpegel_form> pegelForm;
    QPointer<Tdsp_simu_form> simuForm;
    QPointer<Tsystem_form> systemForm;
    QPointer<Tsys_para_form> sysParaForm;
};
