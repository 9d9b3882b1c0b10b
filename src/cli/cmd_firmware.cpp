// firmware FILE: the connected unit updated from a firmware file (".hex" for
// a PX710, ".px710p" for a PX710-PLUS), progress on the terminal.
// firmware --check FILE: the file checked without a unit: for a ".hex" every
// record line, the DSP image it makes and the hardware it is built for, for a
// ".px710p" its records and both flash images.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "cli_commands.h"
#include "cli_connect.h"
#include "cli_login.h"
#include "console_dialog.h"
#include "firmware/u_flash.h"
#include "firmware/u_hex.h"
#include "firmware/u_hex_hardware.h"
#include "firmware/u_pic_flash.h"
#include "params/u_px710.h"
#include "session/u_firmware_update.h"

namespace {
const std::string PREFIX = "ptconsole-cli firmware: ";

// Case-insensitive suffix test. Only the tail is lowered, so end must be given in lower case:
// "FW.HEX" matches ".hex".
bool EndsWith(const std::string& s, const std::string& end) {
    if (s.size() < end.size()) return false;
    std::string tail = s.substr(s.size() - end.size());
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == end;
}

// A .px710p file is judged as a whole by CheckPlusFirmware; only its verdict is printed, with no
// record or row counts.
int CheckPlus(const std::string& path, std::ostream& out, std::ostream& err) {
    std::string error;
    if (!CheckPlusFirmware(path, error)) {
        err << PREFIX << path << ": " << error << "\n";
        return 1;
    }
    out << "file: " << path << "\n";
    out << "PX710-PLUS firmware: the flash images of DSP 1 and DSP 2 are complete\n";
    return 0;
}

// Checks a file without a unit. It exits 2 for an unknown extension and 1 when the file or its DSP
// image cannot be used or the hardware code is unusable; otherwise it exits 0. A .px710p file is
// sent to CheckPlus before the .hex test.
int Check(const std::string& path, std::ostream& out, std::ostream& err) {
    if (EndsWith(path, ".px710p")) return CheckPlus(path, out, err);
    if (!EndsWith(path, ".hex")) {
        err << PREFIX << path << ": a firmware file is a .hex (PX710) or a .px710p (PX710-PLUS) file\n";
        return 2;
    }
    const Thex_file f = ReadHexFile(path);
    if (!f.ok) {
        // A badLine above 0 names the failing line; 0 leaves the line number out of the message.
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
    // Only lines of kind Record are counted; the other line kinds are left out of the number.
    const auto records = std::count(f.kinds.begin(), f.kinds.end(), Thex_line::Record);
    const bool other = std::any_of(f.lines.begin(), f.lines.end(), [](const std::string& l) { return HexMarksMainOrCo(l); });
    out << "file: " << path << "\n";
    out << "records: " << records << " checked\n";
    // cutBytes counts data past the flash end that the image dropped; it is mentioned only when it
    // is not zero.
    if (img.dspDataPresent)
        out << "dsp image: " << img.ProgramRows() << " rows in " << img.EraseSectors() << " sectors to program"
            << (img.cutBytes ? ", " + std::to_string(img.cutBytes) + " bytes past the flash end left out" : std::string())
            << "\n";
    else
        out << "dsp image: none\n";
    out << "main/co sections: " << (other ? "present" : "none") << "\n";
    const Thex_hardware hw = HexHardware(f.lines);
    // Three cases: no code means the file fits every unit, a valid code is printed as a number,
    // and a found but invalid code fits no unit.
    out << "hardware code: "
        << (!hw.found ? std::string("none (fits every unit)") : hw.valid ? std::to_string(hw.code) : std::string("not two digits (fits no unit)"))
        << "\n";
    // A hardware code that is present but invalid fails the check, while a file with no code at
    // all passes.
    return hw.found && !hw.valid ? 1 : 0;
}
// The progress window of the command line: one line on the terminal that
// follows the caption and the percentage.
class TprogressDialog : public TconsoleDialog {
public:
    TprogressDialog(const TcliOptions& o, std::ostream& err) : TconsoleDialog(o, err), err(err) {}
    // Each start resets last to -1, so the first position always prints, even when it has the same
    // percentage as the previous step ended on.
    void ProgressStart(int min, int max, const std::string& caption) override {
        low = min, high = max, text = caption, last = -1;
        Show(min);
    }
    void ProgressSetPosition(int value) override { Show(value); }
    void ProgressText(const std::string& t) override { note = t; }
    // A newline is written only if a progress line was drawn, so later output starts on its own
    // line.
    void ProgressHide() override {
        if (last >= 0) err << "\n";
        last = -1;
    }

private:
    void Show(int value) {
        // Rounds the position to a whole percentage of the range: with min 0 and max 400, the
        // value 150 gives 37.5, which rounds to 38. An empty or reversed range shows 100.
        const int percent = high > low ? static_cast<int>(std::lround((value - low) * 100.0 / (high - low))) : 100;
        // Each percentage is drawn once, and the leading \r rewrites the same terminal line.
        if (percent == last) return;
        last = percent;
        err << "\r" << text << " " << percent << " %" << std::flush;
    }
    std::ostream& err;
    int low = 0, high = 100, last = -1;
    std::string text, note;
};

// The file kind is checked before the offline test, the login and the unit search, so a wrongly
// named file costs no connection. After the search, the file's generation must match the unit's.
int Update(const TcliOptions& o, const std::string& file, std::ostream& out, std::ostream& err) {
    const bool plusFile = EndsWith(file, ".px710p");
    if (!plusFile && !EndsWith(file, ".hex")) {
        err << PREFIX << file << ": a firmware file is a .hex (PX710) or a .px710p (PX710-PLUS) file\n";
        return 2;
    }
    if (o.offline) {
        err << PREFIX << "a firmware update needs the unit: not available with --offline\n";
        return 2;
    }
    if (int rc = RequireLogin(err, PREFIX, "a firmware update", "the unit was not changed")) return rc;
    TprogressDialog dialog(o, err);
    Tdevice_session s;
    const auto flow = s.Begin("firmware");
    if (int rc = FindUnit(o, s, flow, "firmware", err)) return rc;
    const bool plus = s.Px().dsp.IsPlus;
    // A .px710p file goes only to a PX710-PLUS and a .hex file only to a PX710; a mismatch exits 2
    // before anything is sent.
    if (plus != plusFile) {
        err << PREFIX << file << " is for a " << (plusFile ? "PX710-PLUS" : "PX710") << ", the unit is a "
            << (plus ? "PX710-PLUS" : "PX710") << "; nothing was sent\n";
        return 2;
    }
    Tfirmware_update update(s);
    if (plus) {
        std::string text;
        const bool ok = update.UpdatePlus(file, text);
        (ok ? out : err) << (ok ? "" : PREFIX) << text << "\n";
        return ok ? 0 : 1;
    }
    // UpdateFirst prints its own messages, so only a summary line follows here.
    if (!update.UpdateFirst(file)) {
        err << PREFIX << "the update did not end successfully (see the messages above)\n";
        return 1;
    }
    out << "firmware updated\n";
    return 0;
}
}  // namespace

int CmdFirmware(const TcliOptions& o, std::ostream& out, std::ostream& err) {
    // --check needs exactly one file after it. A single argument that does not start with -- is an
    // update; anything else is a usage error.
    if (o.args.size() == 2 && o.args[0] == "--check") return Check(o.args[1], out, err);
    if (o.args.size() == 1 && o.args[0].rfind("--", 0) != 0) return Update(o, o.args[0], out, err);
    err << PREFIX << "usage: firmware FILE.hex|FILE.px710p | firmware --check FILE.hex|FILE.px710p\n";
    return 2;
}
