/*
 * Builds one side's parameter catalogue from para.dat and holds the values read from the device.
 * LoadDefinitions passes each usable line to DefineItem, which checks the group, item and type and
 * places the item in a slot given by SlotForDefinition. Slots are handed out in the order groups
 * first appear, so later lookups go through FindGroup, not the group number. insert_para,
 * ClearValid and SetAllRights keep the per-item value and rights state. FormatValue, EnumText and
 * Tenum turn value bytes into display text.
 */
#include "params/u_para.h"

#include <cstdio>
#include <filesystem>

#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "params/u_para_addresses.h"
#include "params/u_para_lines.h"

namespace {

const std::string LOG_PREFIX = "u_para, para.dat: ";

// Field numbers of a parameter line (1-based as in the file).
enum : size_t { F_GROUP = 1, F_ITEM, F_VISIBILITY, F_PAGE, F_NAME, F_MIN, F_MAX, F_TYPE, F_ENUM };

constexpr int PARA_MAX_TYPE = 7;

// Field numbers are 1-based; a number past the last field returns the shared empty string, so a
// short line reads as empty trailing fields.
const std::string& Field(const std::vector<std::string>& f, size_t no) {
    static const std::string empty;
    return no <= f.size() ? f[no - 1] : empty;
}

std::string TwoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string LineText(int line_no) { return LOG_PREFIX + "line " + std::to_string(line_no) + ": "; }

}  // namespace

std::string ParaDatPath() { return ProgramDataFolder() + "para.dat"; }

Tpara::Tpara(bool is_dsp_) : Tpara(is_dsp_, ParaDatPath()) {}

Tpara::Tpara(bool is_dsp_, const std::string& paraDatPath) : is_dsp(is_dsp_) { LoadDefinitions(paraDatPath); }

void Tpara::LoadDefinitions(const std::string& path) {
    Log(LOG_PREFIX + path);
    std::error_code ec;
    // Passing the error_code keeps filesystem errors from throwing; a missing file only logs and
    // leaves the catalogue with no groups.
    if (!std::filesystem::is_regular_file(path, ec)) {
        Log(LOG_PREFIX + "not found!");
        return;
    }
    const auto lines = ReadParaLines(path, LOG_PREFIX);
    if (!lines) {
        Log(LOG_PREFIX + "cannot be read!");
        return;
    }
    for (const Tpara_line& line : *lines) {
        const std::string& first = Field(line.fields, F_GROUP);
        // The display-title section runs to the end of the file.
        if (first.find("#DISPLAY") != std::string::npos) break;
        // Other lines naming DISPLAY, and lines with fewer than four fields (no page field), are
        // skipped without a log entry.
        if (first.find("DISPLAY") != std::string::npos || line.fields.size() < F_PAGE) continue;
        DefineItem(line.line_no, line.fields);
    }
}

void Tpara::DefineItem(int line_no, const std::vector<std::string>& f) {
    const int group_no = ParaNumber(Field(f, F_GROUP));
    const int item = ParaNumber(Field(f, F_ITEM));
    // Lines whose item reads as 0 are dropped silently, before any range check logs them.
    if (item == 0) return;
    // Groups below 100 belong to the DSP side and all others to the controller side, so each
    // catalogue keeps only its own lines; for example group 108 is skipped silently when is_dsp is
    // true.
    if ((group_no < 100) != is_dsp) return;
    if (group_no < 0 || group_no > 255) {
        Log(LineText(line_no) + "group " + std::to_string(group_no) + " outside 0..255, ignored");
        return;
    }
    if (item < 1 || item > PARA_MAX_ITEMS) {
        Log(LineText(line_no) + "item " + std::to_string(item) + " outside 1.." + std::to_string(PARA_MAX_ITEMS) +
            ", ignored");
        return;
    }
    const int type = ParaNumber(Field(f, F_TYPE));
    if (type < 0 || type > PARA_MAX_TYPE) {
        Log(LineText(line_no) + "type " + std::to_string(type) + " unknown, ignored");
        return;
    }
    const int slot = SlotForDefinition(group_no);
    if (slot == 0) {
        Log(LineText(line_no) + "more than " + std::to_string(PARA_MAX_GROUPS) + " groups, group " +
            std::to_string(group_no) + " ignored");
        return;
    }
    // A second definition of the same group and item overwrites the first; valid, value and rights
    // are left as they were.
    Tpara_item& it = groups[slot].items[item];
    it.defined = 1;
    it.visibility = ParaNumber(Field(f, F_VISIBILITY));
    it.display_no = ParaNumber(Field(f, F_PAGE));
    it.name = Field(f, F_NAME);
    it.min = ParaNumber(Field(f, F_MIN));
    it.max = ParaNumber(Field(f, F_MAX));
    it.type = static_cast<uint8_t>(type);
    it.enum_text.clear();
    // From field 9 on, only fields containing '=' are kept, joined by commas; for example fields
    // "0=off", "x", "1=on" give "0=off,1=on".
    for (size_t no = F_ENUM; no <= f.size(); ++no) {
        if (f[no - 1].find('=') == std::string::npos) continue;
        if (!it.enum_text.empty()) it.enum_text += ',';
        it.enum_text += f[no - 1];
    }
}

// Slot of a group among the slots in use, or a new slot in the order of first
// appearance; 0 when all slots are taken.
int Tpara::SlotForDefinition(int group_no) {
    for (int s = 1; s <= group_count; ++s)
        if (groups[s].group_no == group_no) return s;
    // Once 50 groups hold slots, every new group number is refused, while known groups still find
    // their slot.
    if (group_count >= PARA_MAX_GROUPS) return 0;
    ++group_count;
    groups[group_count].group_no = static_cast<uint8_t>(group_no);
    return group_count;
}

// Free slots hold group number 0; searching only the slots in use keeps a
// group 0 from a frame or file out of them.
int Tpara::FindGroup(int group_no) const {
    for (int s = group_count; s >= 1; --s)
        if (groups[s].group_no == group_no) return s;
    return 0;
}

// Setting value_orig and rights_orig together makes IsChanged false right after a read; read_flag
// marks that the group got at least one item.
void Tpara::insert_para(int slot, int item, const Tvalue& value, uint8_t rights) {
    if (slot < 1 || slot > PARA_MAX_GROUPS) {
        Log("Tpara.insert_para: gi=" + std::to_string(slot) + "!!!");
        return;
    }
    if (item < 1 || item > PARA_MAX_ITEMS) {
        Log("Tpara.insert_para: i=" + std::to_string(item) + "!!!");
        return;
    }
    Tpara_item& it = groups[slot].items[item];
    it.valid = 1;
    it.value = it.value_orig = value;
    it.rights = it.rights_orig = rights;
    groups[slot].read_flag = 1;
}

// Every slot, used or not, is reset; values and rights_orig stay as they were.
void Tpara::ClearValid() {
    for (int s = 1; s <= PARA_MAX_GROUPS; ++s) {
        groups[s].read_flag = 0;
        for (int i = 1; i <= PARA_MAX_ITEMS; ++i) {
            groups[s].items[i].valid = 0;
            groups[s].items[i].rights = 0;
        }
    }
}

// Only slots in use are set, and both copies get 15, so IsChanged stays false for the rights.
void Tpara::SetAllRights() {
    for (int s = 1; s <= group_count; ++s)
        for (int i = 1; i <= PARA_MAX_ITEMS; ++i) groups[s].items[i].rights = groups[s].items[i].rights_orig = 15;
}

Tpara_item* Tpara::Item(int slot, int item) {
    if (slot < 1 || slot > PARA_MAX_GROUPS || item < 1 || item > PARA_MAX_ITEMS) return nullptr;
    return &groups[slot].items[item];
}

const Tpara_item* Tpara::Item(int slot, int item) const { return const_cast<Tpara*>(this)->Item(slot, item); }

Tgroup* Tpara::Group(int slot) {
    if (slot < 1 || slot > PARA_MAX_GROUPS) return nullptr;
    return &groups[slot];
}

const Tgroup* Tpara::Group(int slot) const { return const_cast<Tpara*>(this)->Group(slot); }

// At most 6 bytes are read (type 5). Type 1 byte 0xF6 gives "-10". Type 3 bytes 22,0,6,0 give
// "22:00-06:00" as decimal. Type 7 is little-endian: bytes 0x10,0x27 give 16 + 256*39 = "10000".
// Type 4 gives 10 hex digits, which fit buf.
std::string Tpara::FormatValue(uint8_t type, const std::string& enum_text, const uint8_t* v) {
    switch (type) {
    case 0:
    case 2:
        return std::to_string(v[0]);
    case 1:
        return std::to_string(static_cast<int8_t>(v[0]));
    case 3:
        return TwoDigits(v[0]) + ":" + TwoDigits(v[1]) + "-" + TwoDigits(v[2]) + ":" + TwoDigits(v[3]);
    case 4: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X%02X", v[0], v[1], v[2], v[3], v[4]);
        return buf;
    }
    case 5:
        return TwoDigits(v[0]) + "." + TwoDigits(v[1]) + "." + TwoDigits(v[2]) + "  " + TwoDigits(v[3]) + ":" +
               TwoDigits(v[4]) + ":" + TwoDigits(v[5]);
    case 6:
        return EnumText(enum_text, v[0]);
    case 7:
        return std::to_string(v[0] + 256 * v[1]);
    default:
        return std::string();
    }
}

// The text of the last entry whose key is the decimal value; empty when none.
std::string Tpara::EnumText(const std::string& enum_text, int value) {
    // Later entries with the same key win: "1=a,1=b" with value 1 gives "b".
    Tenum e;
    e.Parse(enum_text);
    const std::string key = std::to_string(value);
    std::string text;
    for (int i = 1; i <= e.count; ++i)
        if (e.keys[i] == key) text = e.texts[i];
    return text;
}

// These lengths match the bytes FormatValue reads for each type.
int ValueLength(uint8_t type) {
    switch (type) {
    case 0: case 1: case 2: case 6: return 1;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 7: return 2;
    default: return 0;
    }
}

// Compares group numbers, not slots, so callers must map a slot to its group first.
bool IsStatusItem(bool dsp_side, int group_no, int item) {
    for (const Tpara_status& s : PARA_STATUS_ITEMS)
        if (s.is_dsp == dsp_side && s.group_no == group_no && s.item == item) return true;
    return false;
}

namespace {

// Only spaces are stripped; tabs and other blanks stay.
std::string StripBlanks(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

// Index 0 holds an empty placeholder so entries run 1..count. A piece is taken only with a
// non-empty key and text around its first '=': "=x", "x=" and "abc" are skipped, and "a=b=c" gives
// key "a" and text "b=c".
void Tenum::Parse(const std::string& text) {
    count = 0;
    keys.assign(1, std::string());
    texts.assign(1, std::string());
    size_t start = 0;
    bool clipped = false;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t eq = piece.find('=');
        if (eq != std::string::npos && eq > 0 && eq + 1 < piece.size()) {
            if (count < PARA_MAX_ENUM) {
                ++count;
                keys.push_back(StripBlanks(piece.substr(0, eq)));
                texts.push_back(StripBlanks(piece.substr(eq + 1)));
            } else {
                // Entries past 100 are still scanned so that one log line covers them all.
                clipped = true;
            }
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (clipped)
        Log("Tenum.Parse: more than " + std::to_string(PARA_MAX_ENUM) + " entries, the rest ignored");
}

// Each nibble becomes one hex digit, so BCD bytes 0x22,0x00,0x06,0x00 give "22:00-06:00"; a nibble
// above 9 shows as A..F.
std::string FormatBcdTimeWindow(const uint8_t* v) {
    auto two = [](uint8_t b) {
        const char digits[] = "0123456789ABCDEF";
        return std::string{digits[b >> 4], digits[b & 0x0F]};
    };
    return two(v[0]) + ":" + two(v[1]) + "-" + two(v[2]) + ":" + two(v[3]);
}
