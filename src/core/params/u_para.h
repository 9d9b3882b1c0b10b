#pragma once
// The first-generation parameter catalogue of one side (DSP or controller),
// defined by para.dat, with the current values and the device traffic.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Tproto;

constexpr int PARA_MAX_GROUPS = 50;
constexpr int PARA_MAX_ITEMS = 100;
constexpr int PARA_MAX_FIELDS = 20;
constexpr int PARA_MAX_ENUM = 100;
constexpr int PARA_VALUE_SIZE = 11;

using Tvalue = std::array<uint8_t, PARA_VALUE_SIZE>;

struct Tpara_item {
    std::string name;
    uint8_t rights = 0;
    uint8_t rights_orig = 0;
    int32_t min = 0;
    int32_t max = 255;
    int32_t visibility = 0;
    int32_t display_no = 0;
    uint8_t type = 0;
    std::string enum_text;
    Tvalue value{};
    Tvalue value_orig{};
    uint8_t defined = 0;
    uint8_t valid = 0;

    bool IsChanged() const { return rights != rights_orig || value != value_orig; }
};

struct Tgroup {
    uint8_t read_flag = 0;
    uint8_t group_no = 0;
    // Index 1..100 is the item number; index 0 is unused.
    std::array<Tpara_item, PARA_MAX_ITEMS + 1> items{};
};

class Tpara {
public:
    // Loads the definitions from para.dat in the program data folder.
    explicit Tpara(bool is_dsp);
    // The same from a given file (tests, tools).
    Tpara(bool is_dsp, const std::string& paraDatPath);

    void LoadDefinitions(const std::string& path);
    // Slot of the group number among the slots in use; the highest matching
    // slot wins; 0 when none (so group 0 never lands in a free slot).
    int FindGroup(int group_no) const;
    void insert_para(int slot, int item, const Tvalue& value, uint8_t rights);
    void ClearValid();
    void SetAllRights();
    // value: at least 6 bytes.
    static std::string FormatValue(uint8_t type, const std::string& enum_text, const uint8_t* value);
    // Text of the last enumeration entry whose key is the decimal value; empty when none.
    static std::string EnumText(const std::string& enum_text, int value);

    // Item (slot 1..50, item 1..100); nullptr outside.
    Tpara_item* Item(int slot, int item);
    const Tpara_item* Item(int slot, int item) const;
    Tgroup* Group(int slot);
    const Tgroup* Group(int slot) const;

    // --- device traffic (u_para_io.cpp)
    bool read();
    bool WriteItem(int slot, int item, const Tvalue& value, uint8_t rights);
    // Number of selected items, -1 after a failed write, -2 when refused for lowering.
    int WriteAll(bool all, bool dsp_side);

    const bool is_dsp;
    int group_count = 0;
    // The protocol object and the device the traffic goes to; set by the side object.
    Tproto* proto = nullptr;
    class Tpx710* device = nullptr;

private:
    void DefineItem(int line_no, const std::vector<std::string>& fields);
    int SlotForDefinition(int group_no);

    std::array<Tgroup, PARA_MAX_GROUPS + 1> groups{};
};

// The delivered para.dat: ProgramDataFolder() + "para.dat".
std::string ParaDatPath();

// A controller time window (type 3) whose bytes are BCD: "22:00-06:00".
std::string FormatBcdTimeWindow(const uint8_t* value);

// Value bytes a write carries for a type (1, 4, 5, 6 or 2); 0 for a type above 7.
int ValueLength(uint8_t type);
// The live status items: never written, never saved.
bool IsStatusItem(bool dsp_side, int group_no, int item);
// Rights texts of the access nibble's two-bit fields: "-", "nur lesen", "Vollzugriff".
std::string RightText(int code);

// One enumeration text parsed: count, keys and texts (1-based like the catalogue).
class Tenum {
public:
    void Parse(const std::string& text);
    int count = 0;
    std::vector<std::string> keys;   // index 0 unused
    std::vector<std::string> texts;  // index 0 unused
};
