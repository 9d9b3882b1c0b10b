#pragma once
// The port-choice dialog: one radio button per usable COM port and one for
// Bluetooth, "OK", "COM-Scan" (search all ports for a unit) and "Cancel".
#include <QDialog>
#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class Tpx710;
struct TportChoice;

class Tcom_form : public QDialog {
    Q_OBJECT
public:
    Tcom_form(QWidget* mainWindow, Tpx710& px);

    // Builds the list for the current port and shows it modally. Returns
    // IDOK with the chosen port (0 = Bluetooth) in port, else IDCANCEL and
    // port unchanged.
    int SelectPort(int& port);
    // The COM scan: searches the ports from the stored one and stores where a
    // unit answered; true when one did. Unset: the protocol object's search.
    std::function<bool()> Scan;
    // Whether the radio link has a Bluetooth controller to work with (the
    // "Bluetooth" entry is enabled only then). Unset: the system is asked.
    std::function<bool()> RadioPresent;
    // Ignored while a scan runs: the search must finish before the dialog ends.
    void reject() override;

    // Taller lists than this scroll inside the dialog.
    static constexpr int kMaxVisibleGroupHeight = 600;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildChoices(int currentPort);
    void PlaceControls(int count, const QString& hints);
    void ClearChoices();
    void SetBusy(bool busy);
    void CheckPort(int port);
    void ok_buttonClick();
    void btnAutoClick();

    struct Tentry {
        int port;
        QRadioButton* radio;
    };
    QWidget* mainWindow;
    Tpx710& px;
    std::vector<Tentry> entries;
    int selected = 0;
    bool scanning = false;
    QScrollArea* scroll;
    QGroupBox* grpPorts;
    QLabel* lblHint;
    QPushButton* ok_button;
    QPushButton* btnAuto;
    QPushButton* cancel_button;
};
