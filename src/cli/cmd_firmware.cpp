// firmware --check FILE.hex: a PX710 firmware file checked without a unit,
// every record line, the DSP image it makes and the hardware it is built for.
#include <algorithm>

#include "cli_commands.h"
#include "firmware/u_flash.h"
#include "firmware/u_hex.h"
#include "firmware/u_hex_hardware.h"

namespace {
const std::string PREFIX = "ptconsole-cli firmware: ";

bool EndsWith(const std::string& s, const std::string& end) {
    if (s.size() < end.size()) return false;
    std::string tail = s.substr(s.size() - end.size());
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == end;
}

int Check(const std::string& path, std::ostream& out, std::ostream& err) {
    if (!EndsWith(path, ".hex")) {
        err << PREFIX << path << ": only PX710 firmware files (.hex) can be checked\n";
        return 2;
    }
    const Thex_file f = ReadHexFile(path);
    if (!f.ok) {
        err << PREFIX << path << (f.badLine > 0 ? " line " + std::to_string(f.badLine) : std::string()) << ": " << f.error
            << "\n";
        return 1;
    }
    Tflash_image img;
    std::string error;
    if (!LoadDspImage(f, img, error)) {
        err << PREFIX << path << ": " << error << "\n";
        return 1;
    }
    const auto records = std::count(f.kinds.begin(), f.kinds.end(), Thex_line::Record);
    const bool other = std::any_of(f.lines.begin(), f.lines.end(), [](const std::string& l) { return HexMarksMainOrCo(l); });
    out << "file: " << path << "\n";
    out << "records: " << records << " checked\n";
    if (img.dspDataPresent)
        out << "dsp image: " << img.ProgramRows() << " rows in " << img.EraseSectors() << " sectors to program"
            << (img.cutBytes ? ", " + std::to_string(img.cutBytes) + " bytes past the flash end left out" : std::string())
            << "\n";
    else
        out << "dsp image: none\n";
    out << "main/co sections: " << (other ? "present" : "none") << "\n";
    const Thex_hardware hw = HexHardware(f.lines);
    out << "hardware code: "
        << (!hw.found ? std::string("none (fits every unit)") : hw.valid ? std::to_string(hw.code) : std::string("not two digits (fits no unit)"))
        << "\n";
    return hw.found && !hw.valid ? 1 : 0;
}
}  // namespace

int CmdFirmware(const TcliOptions& o, std::ostream& out, std::ostream& err) {
    if (o.args.size() == 2 && o.args[0] == "--check") return Check(o.args[1], out, err);
    err << PREFIX << "usage: firmware --check FILE.hex\n";
    return 2;
}
