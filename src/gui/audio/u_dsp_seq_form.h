#pragma once
// "Audio-Sequenzen": the five signal slots of a unit (online) or of the
// program (offline), for both generations. The user creates signals (wave
// import or tone editor), fills a slot from a default signal, plays,
// renames and deletes signals, and moves all five between the unit and a
// ".seq" file. The flows live in Tseq_manager, what the window shows in
// u_seq_manager_view.h; every step that may talk to the unit runs as one
// device conversation.
#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "session/u_seq_manager_view.h"

class QMenu;
class QPushButton;
class QTableWidget;
class QTimer;
class Tdevice_session;
class Tseq_manager;
class Twave_view;

class Tdsp_seq_form : public QDialog {
    Q_OBJECT
public:
    Tdsp_seq_form(Tdevice_session& session, QWidget* parent = nullptr);
    ~Tdsp_seq_form() override;

    // Reads the unit's table (online) and shows the window; false (window
    // stays closed) when the table cannot be read or another conversation
    // holds the unit.
    bool Open(bool online);
    bool Online() const { return online; }

    // Grid row 1..5 selected (the slot + 1).
    int SelectedRow() const;
    void SelectRow(int row);
    // The grid texts and the button states from the slots.
    void Refill();
    void RefreshButtons();

    // The event handlers of the buttons and menus.
    void play_buttonClick();
    void stop_buttonClick();
    void Wave1Click();
    void polyphon1Click();
    void delete_menuClick();
    void change_menuClick();
    void seq_load_menuClick();
    void seq_save_menuClick();
    void DefaultClick(const std::string& button);

    // The main window re-enables its menu when the window closes.
    std::function<void()> Closed;

    QMenu* SignalMenu() const { return signal_menu; }
    QMenu* SequenceMenu() const { return seq_menu; }

protected:
    void done(int r) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    // Runs body as one device conversation with the buttons disabled; false
    // (body not run) while another conversation holds the unit.
    bool Conversation(const char* name, const std::function<void()>& body);
    void RefreshGeneration();
    void ShowWave();
    Tseq_manager& Manager();

    Tdevice_session& session;
    bool online = false;
    bool busy = false;  // a conversation of this window runs
    QTableWidget* seq_grid;
    QPushButton* play_button;
    QPushButton* stop_button;
    QPushButton* signal_button;
    QPushButton* seq_button;
    QMenu* signal_menu;
    QMenu* seq_menu;
    QAction* new_menu = nullptr;
    QAction* delete_menu = nullptr;
    QAction* change_menu = nullptr;
    QAction* seq_load_menu = nullptr;
    QAction* seq_save_menu = nullptr;
    std::map<std::string, QPushButton*> defaults;
    Twave_view* wave_view;
    QTimer* tmrState;
};
