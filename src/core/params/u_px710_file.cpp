// The parameter file of the first-generation unit and the defaults for
// parameters that older controller firmware does not report.
#include <filesystem>
#include <system_error>
#include <vector>

#include "pt_version.h"
#include "params/u_default.h"
#include "shell/u_inifile.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "params/u_para_addresses.h"
#include "params/u_px710.h"

namespace {
// Group, item, rights and value bytes 0..5.
constexpr size_t FILE_NUMBERS = 9;
constexpr size_t MIN_FILE_NUMBERS = 7;
constexpr size_t MAX_FILE_NUMBERS = 20;
constexpr int FIRST_LIC_GROUP = 100;

// One line of the file, "g,i,r,b0,b1,b2,b3,b4,b5," and CR LF.
std::string FileLine(int group, int item, const Tpara_item& it) {
    std::string line = std::to_string(group) + "," + std::to_string(item) + "," + std::to_string(it.rights) + ",";
    for (size_t i = 0; i < FILE_NUMBERS - 3; ++i) line += std::to_string(it.value[i]) + ",";
    return line + "\r\n";
}

// Appends the lines of every valid item but the status items; collects the items written.
void AppendCatalogue(Tpara& para, std::string& text, std::vector<Tpara_item*>& written) {
    for (int slot = 1; slot <= para.group_count; ++slot) {
        const int group = para.Group(slot)->group_no;
        for (int item = 1; item <= PARA_MAX_ITEMS; ++item) {
            Tpara_item* it = para.Item(slot, item);
            if (it->valid != 1) continue;
            if (IsStatusItem(group < FIRST_LIC_GROUP, group, item)) {
                Log("Tpx710.ParaSaveToFile: item filtered: " + std::to_string(group) + ", " + std::to_string(item));
                continue;
            }
            text += FileLine(group, item, *it);
            written.push_back(it);
        }
    }
}

// The numbers of a line that are each followed by a comma, from the left; the
// text after the last comma does not count, and neither does a last piece of
// one character. False for a piece that is no number and for more than 20 numbers.
bool ParseFileLine(const std::string& line, std::vector<int>& numbers) {
    numbers.clear();
    size_t pos = 0;
    while (line.size() - pos > 1) {
        const size_t comma = line.find(',', pos);
        if (comma == std::string::npos) break;
        int n = 0;
        if (numbers.size() == MAX_FILE_NUMBERS || !TryStrToInt(line.substr(pos, comma - pos), n)) return false;
        numbers.push_back(n);
        pos = comma + 1;
    }
    return numbers.size() >= MIN_FILE_NUMBERS;
}

// Third field of a version text "NN.NN.NN"; -1 for any other text.
int DefaultsVersion(const std::string& version) {
    if (version.size() != 8) return -1;
    const std::vector<std::string> parts = SplitText(version, '.', false, false);
    int v = -1;
    if (parts.size() < 3 || !TryStrToInt(parts[2], v)) return -1;
    return v;
}
}  // namespace

bool Tpx710::ParaSaveToFile(const std::string& fileName) {
    // A saved set always leaves the unit in normal operation.
    Tpara_item* maintenance = lic.para.Item(LIC_MAINTENANCE.slot, LIC_MAINTENANCE.item);
    const uint8_t maintenanceBefore = maintenance ? maintenance->value[0] : 0;
    if (maintenance) maintenance->value[0] = 1;
    std::string text;
    std::vector<Tpara_item*> written;
    AppendCatalogue(dsp.para, text, written);
    AppendCatalogue(lic.para, text, written);
    if (!WriteFileAtomic(fileName, text)) {
        Log("Tpx710.ParaSaveToFile: cannot write " + fileName);
        // Nothing was saved, so nothing may have changed: a forced value left
        // behind would go to the unit with the next write.
        if (maintenance) maintenance->value[0] = maintenanceBefore;
        return false;
    }
    if (StayOffline) {
        for (Tpara_item* it : written) {
            it->value_orig = it->value;
            it->rights_orig = it->rights;
        }
    }
    return true;
}

TparaLoad Tpx710::LoadParameterFile(const std::string& fileName, const std::string& version) {
    std::string text;
    // Read and parse first: a file that cannot be read, or that holds no
    // parameter line (garbage, empty, another kind of file), must not cost
    // the values in the catalogues. A folder would read as an empty file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec) || !ReadWholeFile(fileName, text)) {
        Log("Tpx710.ParaLoadFromFile: cannot read " + fileName);
        return TparaLoad::Unreadable;
    }
    std::vector<std::vector<int>> lines;
    std::vector<int> n;
    for (std::string line : SplitText(text, '\n', false, false)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (ParseFileLine(line, n)) lines.push_back(n);
    }
    if (lines.empty()) {
        Log("Tpx710.ParaLoadFromFile: no parameter line in " + fileName);
        return TparaLoad::NoParameters;
    }
    dsp.para.ClearValid();
    lic.para.ClearValid();
    for (const std::vector<int>& l : lines) {
        Tvalue value{};
        for (size_t i = 3; i < std::min(l.size(), FILE_NUMBERS); ++i) value[i - 3] = static_cast<uint8_t>(l[i] & 0xFF);
        Tpara& para = Catalogue(l[0] < FIRST_LIC_GROUP);
        para.insert_para(para.FindGroup(l[0]), l[1], value, static_cast<uint8_t>(l[2] & 0xFF));
    }
    ApplyDefaults(DefaultsVersion(version));
    return TparaLoad::Ok;
}

TparaLoad Tpx710::LoadOverUnitValues(const std::string& fileName, const std::string& version) {
    struct Tunit {
        bool is_dsp;
        int slot;
        int item;
        Tvalue value;
        uint8_t rights;
    };
    std::vector<Tunit> unit;
    for (const Tpara* p : {&dsp.para, &lic.para})
        for (int slot = 1; slot <= p->group_count; ++slot)
            for (int item = 1; item <= PARA_MAX_ITEMS; ++item)
                if (const Tpara_item* it = p->Item(slot, item); it && it->valid)
                    unit.push_back({p->is_dsp, slot, item, it->value, it->rights});
    const TparaLoad r = LoadParameterFile(fileName, version);
    if (r != TparaLoad::Ok) return r;
    for (const Tunit& u : unit) {
        Tpara_item* it = Catalogue(u.is_dsp).Item(u.slot, u.item);
        if (!it || !it->valid) continue;
        it->value_orig = u.value;
        it->rights_orig = u.rights;
    }
    return r;
}

bool Tpx710::ParaLoadFromFile(const std::string& fileName, const std::string& version) {
    return LoadParameterFile(fileName, version) == TparaLoad::Ok;
}

void Tpx710::ApplyDefaults(int v) {
    DefaultsInserted.clear();
    if (v >= PT_BUILD_NUMBER) return;
    // v = -1 (firmware unknown): every entry is a candidate; otherwise the
    // entries newer than that firmware. Either way only an item nobody
    // delivered takes its default: a value and rights the catalogue holds
    // (from the unit or from the file) are the set-up and are never replaced.
    for (const TdefaultPara& e : DefaultParas().Entries()) {
        if (v >= 0 && e.introduced <= v) continue;
        const Tpara_item* it = Catalogue(e.is_dsp != 0).Item(e.slot, e.item);
        if (it && it->valid != 1) InsertDefault(e);
    }
}

void Tpx710::ApplyDefaultsForDevice() {
    const int minor = proto.GetVersionPart(0, 3);
    // Main firmware up to x.09 (or unknown) reports none of the table's parameters.
    ApplyDefaults(minor > 9 ? proto.GetVersionPart(0, 4) : -1);
}

void Tpx710::InsertItem(bool is_dsp, int slot, const Tvalue& value, uint8_t rights, int item) {
    Catalogue(is_dsp).insert_para(slot, item, value, rights);
}

void Tpx710::InsertDefault(const TdefaultPara& e) {
    InsertItem(e.is_dsp != 0, e.slot, e.value, e.rights, e.item);
    DefaultsInserted.push_back({e.is_dsp != 0, e.slot, e.item});
}
