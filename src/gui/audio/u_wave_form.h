#pragma once
// The wave-import windows. "Wave-Datei-Editor" (first generation): a WAV
// file's information, listening, and the signal into its slot and onto the
// unit. "Wave-Info" (second generation): the same for the working buffer,
// stored on the unit after "Übernehmen". The rules live in Twave_editor and
// Twave_plus_editor.
#include <QDialog>

#include "session/u_wave_editor.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Fills a two-column info grid with the header "Wav-Information".
void FillWaveInfo(QTableWidget* grid, const Twave_info& info);

class Twave_form : public QDialog {
    Q_OBJECT
public:
    Twave_form(Taudio_data& audio, QWidget* parent = nullptr);

    // The file into the window (type 1..5 of the manager's row); false when
    // the file cannot be read (nothing shown). Execute shows it modally.
    bool Prepare(const std::string& file, bool online, int type);
    int Execute(const std::string& file, bool online, int type);

    Twave_editor& Editor() { return editor; }
    Ttone_device device;
    bool extendedTones = true;

protected:
    void done(int r) override;

private:
    void Pull();
    void Push();
    void Play();
    void Stop();
    void Transmit();
    void LoadFile();

    Twave_editor editor;
    QComboBox* typ_cb;
    QLineEdit* name_edit;
    QLineEdit* pause_edit;
    QComboBox* gain_cb;
    QTableWidget* info_grid;
    QPushButton* play_button;
    QPushButton* stop_button;
    QPushButton* transmit_button;
};

class Twindow_wave_plus : public QDialog {
    Q_OBJECT
public:
    Twindow_wave_plus(Taudio_data& audio, Twave_plus& work, QWidget* parent = nullptr);

    // The file into the working buffer (type 0..5); false when it cannot be
    // read (nothing shown).
    bool Prepare(const std::string& file, int type);
    // Shows the window; after "Übernehmen" the signal is stored (online on
    // the unit). False when the file could not be read or the window was
    // cancelled.
    bool Execute(const std::string& file, int type, bool online);

    Twave_plus_editor& Editor() { return editor; }
    Twave_plus_device device;

private:
    void Pull();

    Twave_plus_editor editor;
    QComboBox* cb_typ;
    QLineEdit* edit_name;
    QLineEdit* edit_pause;
    QComboBox* pegel_cb;
    QTableWidget* info_grid;
    QPushButton* play_button;
};
