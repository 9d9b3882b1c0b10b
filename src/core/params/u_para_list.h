#pragma once
// The generic parameter list of the first generation without its window: the
// rows (display pages with their items), the columns the user's level shows,
// the cell texts and colours, the edit gate, the writing of an edited item and
// the parameter-file entries. The window draws the rows and binds its
// controls to this model.
#include <string>
#include <vector>

#include "params/u_para.h"

class Tpx710;
class Tdisplay;

enum TparaColumn { COL_NAME = 0, COL_VALUE = 1, COL_CLERK = 2, COL_INSTALLER = 3, PARA_COLUMNS = 4 };

enum class TparaColour { Black, Red, Green, Grey, Blue };

struct TparaCellStyle {
    TparaColour colour = TparaColour::Black;
    bool bold = false;
    bool operator==(const TparaCellStyle&) const = default;
};

struct TparaRow {
    bool page = false;  // a page title row; else an item row of the page above it
    int page_no = 0;
    std::string name;
    bool is_dsp = false;
    int slot = 0;
    int item = 0;
};

// What a double click on a row opens.
enum class TeditGate { None, ReadOnly, Edit };

class Tpara_list {
public:
    Tpara_list(Tpx710& px, Tdisplay& display) : px(px), display(display) {}

    // Stores the mode and rebuilds for the level.
    void SetMode(bool online, int level);
    bool Online() const { return online; }
    // Decides the visible flag of every display entry and makes the rows.
    void Rebuild(int level);

    // Level 1 shows neither rights column, level 2 the installer's, level 3 both.
    static bool ColumnShown(int level, int column);

    const std::vector<TparaRow>& Rows() const { return rows; }
    std::string CellText(const TparaRow& r, int column) const;
    TparaCellStyle CellStyle(const TparaRow& r, int column) const;
    TeditGate Gate(const TparaRow& r) const;
    const Tpara_item* Item(const TparaRow& r) const;

    // Stores an edited value and rights; online it is written first and only
    // a write the unit took is stored. A value and rights the item already
    // holds write nothing. False when the write failed.
    bool Apply(const TparaRow& r, const Tvalue& value, uint8_t rights);

    // --- the file entries
    // Saves the catalogues (asks before replacing a file); "Datei wurde
    // gespeichert!" only after a save that succeeded.
    bool SaveToFile();
    // Loads a parameter file; a default only where the file carries no value.
    // Online every item whose file value differs from what the unit holds is
    // written and the number written is reported. A file that is no
    // parameter file changes nothing.
    bool LoadFromFile();
    // Reads the unit again ("Auslesen").
    bool ReadFromUnit();

private:
    bool EntryVisible(int rule, bool was) const;

    Tpx710& px;
    Tdisplay& display;
    bool online = false;
    int level = 0;
    std::vector<TparaRow> rows;
};
