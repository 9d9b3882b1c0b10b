#pragma once
// "Tonsequenz-Editor": the grid in which a tone sequence is drawn, eight
// voices by 100 time slots of 50 ms, with its name, type, pause and gain.
// One class serves both generations; the rules live in Ttone_editor and the
// window shows its state and passes the clicks on.
#include <QDialog>

#include "session/u_tone_editor.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class Twave_plus;

class Ttone_form : public QDialog {
    Q_OBJECT
public:
    // plus: the second-generation window. audio: the slots a commit fills;
    // work: the second generation's working buffer.
    Ttone_form(bool plus, Taudio_data& audio, Twave_plus* work, QWidget* parent = nullptr);
    ~Ttone_form() override;

    // Resets the editor and the fields for the window being opened: first
    // generation with type 1..5 (extended: the unit knows 100 slots), second
    // generation with type 0..5.
    void Prepare(bool online, int type, bool extended = true);
    // Prepare, then the window modally. The second generation stores the
    // signal when the window closed with OK. Returns the window's result.
    int Execute(bool online, int type, bool extended = true);

    Ttone_editor& Editor() { return editor; }
    // The unit behind the commits (set by whoever opens the window).
    Ttone_device device;
    // Main firmware version recorded in saved files.
    std::string version;

    // Column of time slot k (1..100) in the grid.
    static int SlotColumn(int k) { return TONE_COL_FIRST_SLOT + k - 1; }

protected:
    void done(int r) override;
    void showEvent(QShowEvent* e) override;

private:
    friend class Ttone_cell_delegate;
    void InitGrid();
    void Paint();            // the cells from the editor
    void Pull();             // the fields into the editor
    void Push();             // the editor into the fields
    // A value typed into column 1 or 2 of voice row; false: rejected.
    bool TakeCell(int row, int column, const QString& value);
    void ClickCell(int row, int column);
    void Play();
    void Stop();
    void Transmit();
    void Accept();
    void SaveFile();
    void LoadFile();

    Ttone_editor editor;
    Taudio_data& audio;
    Twave_plus* work;
    QTableWidget* freq_grid;
    QLineEdit* name_edit;
    QComboBox* typ_cb;
    QLineEdit* pause_edit;
    QComboBox* gain_cb;
    QPushButton* play_button;
    QPushButton* stop_button;
    QPushButton* transmit_button = nullptr;  // first generation
    QPushButton* button_ok = nullptr;        // second generation
    QMenu* popup;
};
