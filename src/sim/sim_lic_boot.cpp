/*
 * Simulates the controller's update bootloader, which takes numbered text lines. fwb opens and
 * erases the main (M) or co (C) image with its size, fwd lines store hex bytes at addresses while
 * a CRC runs over them, fwe checks CRC, size and the version text at 0x80, and fwx leaves the
 * bootloader and hands the caller the versions of images finished in this run. LicBootLine checks
 * the numbering and keeps the last answer for repeats, while Do carries out one command on
 * Tlic_boot_state. The JSON pair saves and restores the bootloader flag and both images.
 */
#include "sim_lic_boot.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "firmware/u_fw_line.h"

namespace {

constexpr uint32_t VERSION_AT = 0x80;
constexpr size_t VERSION_BYTES = 9;
constexpr size_t MAX_LINE_BYTES = 64;

// Codes of "er": 1 the line's check is wrong (send it again), 2 an address
// outside the image or written twice, 3 not the expected line, 4 the image's
// check or size is wrong or it has no version, 5 an unknown or malformed line.
std::string Answer(unsigned long n, int code) {
    std::string body = code == 0 ? "ok " + std::to_string(n) : "er " + std::to_string(n) + " " + std::to_string(code);
    std::string line = FwLineEncode(body);
    line.pop_back();  // the CR is added when the answer is sent
    return line;
}

bool HexValue(const std::string& t, size_t digits, uint32_t& out) {
    // Needs exactly that many upper-case hex digits, so "0000a0f0" fails while "0000A0F0" passes.
    if (t.size() != digits || t.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
    out = static_cast<uint32_t>(std::stoul(t, nullptr, 16));
    return true;
}

bool HexBytes(const std::string& t, std::vector<uint8_t>& out) {
    if (t.empty() || t.size() % 2 || t.size() > 2 * MAX_LINE_BYTES || t.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return false;
    for (size_t i = 0; i < t.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(t.substr(i, 2), nullptr, 16)));
    return true;
}

Tlic_image& Image(Tlic_boot_state& s, char tag) { return tag == 'M' ? s.main : s.co; }
uint32_t Limit(char tag) { return tag == 'M' ? SIM_LIC_MAIN_BYTES : SIM_LIC_CO_BYTES; }

bool ValidVersion(const std::string& v) {
    // The form is "NN.NN.NNx": "01.02.03a" passes, while "1.02.03a" and "01.02.03-" do not.
    if (v.size() != VERSION_BYTES || v[2] != '.' || v[5] != '.') return false;
    for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (v[i] < '0' || v[i] > '9') return false;
    return (v[8] >= '0' && v[8] <= '9') || (v[8] >= 'a' && v[8] <= 'z') || (v[8] >= 'A' && v[8] <= 'Z');
}

std::string VersionIn(const Tlic_image& img) {
    std::string v;
    // A gap anywhere in the nine bytes gives no version, which makes fwe refuse the image.
    for (uint32_t a = VERSION_AT; a < VERSION_AT + VERSION_BYTES; ++a) {
        auto it = img.bytes.find(a);
        if (it == img.bytes.end()) return {};
        v += static_cast<char>(it->second);
    }
    return ValidVersion(v) ? v : std::string{};
}

// The command of a line that is due; 0 when done, else the "er" code.
int Do(Tlic_boot_state& s, std::istringstream& in, const std::string& word, std::string& mainVersion, std::string& coVersion) {
    std::string a, b, extra;
    in >> a >> b;
    const bool more = static_cast<bool>(in >> extra);
    if (word == "fwb") {
        if (a.size() != 1 || (a[0] != 'M' && a[0] != 'C') || b.empty() || b.size() > 7 ||
            b.find_first_not_of("0123456789") != std::string::npos || more)
            return 5;
        const uint32_t size = static_cast<uint32_t>(std::stoul(b));
        if (size == 0 || size > Limit(a[0])) return 2;
        // Erasing happens at once, so a run abandoned after fwb leaves this image empty and
        // incomplete, which keeps fwx refused until the image is written again.
        Image(s, a[0]) = Tlic_image{};   // erased
        Image(s, a[0]).complete = false;
        s.written[a[0] == 'M' ? 0 : 1] = false;
        s.open = a[0];
        s.announced = size;
        s.received = 0;
        s.crc = 0;
        return 0;
    }
    if (word == "fwd") {
        uint32_t at = 0;
        std::vector<uint8_t> data;
        if (!HexValue(a, 8, at) || !HexBytes(b, data) || more) return 5;
        if (!s.open) return 3;
        Tlic_image& img = Image(s, s.open);
        // Summed in 64 bits so an address near 0xFFFFFFFF cannot wrap below the limit; every
        // address is checked before any byte is stored, so a refused line leaves the image as it
        // was.
        if (uint64_t{at} + data.size() > Limit(s.open)) return 2;
        for (size_t i = 0; i < data.size(); ++i)
            if (img.bytes.count(at + static_cast<uint32_t>(i))) return 2;
        for (size_t i = 0; i < data.size(); ++i) img.bytes[at + static_cast<uint32_t>(i)] = data[i];
        s.received += static_cast<uint32_t>(data.size());
        // The CRC runs over the data in the order the lines arrive, not by address.
        s.crc = FwCrc32(data.data(), data.size(), s.crc);
        return 0;
    }
    if (word == "fwe") {
        uint32_t crc = 0;
        if (!HexValue(a, 8, crc) || !b.empty()) return 5;
        if (!s.open) return 3;
        Tlic_image& img = Image(s, s.open);
        img.version = VersionIn(img);
        // On a mismatch the image stays incomplete and still open and the line number does not
        // advance, so fwe can be sent again under the same number.
        if (crc != s.crc || s.received != s.announced || img.version.empty()) {
            img.version.clear();
            return 4;
        }
        img.complete = true;
        s.written[s.open == 'M' ? 0 : 1] = true;
        s.open = 0;
        return 0;
    }
    if (word == "fwx") {
        if (!a.empty()) return 5;
        // Started only with the images of this run complete and none left erased by an earlier run.
        if (s.open || (!s.written[0] && !s.written[1]) || !s.main.complete || !s.co.complete) return 3;
        // Only images completed in this run change the versions the caller holds.
        if (s.written[0]) mainVersion = s.main.version;
        if (s.written[1]) coVersion = s.co.version;
        s.bootLoader = false;
        return 0;
    }
    return 5;
}

}  // namespace

std::optional<std::string> LicBootLine(Tlic_boot_state& s, const std::string& line, std::string& mainVersion,
                                       std::string& coVersion) {
    // Lines not starting with "fw" get no answer at all, and a line FwLineDecode rejects is
    // answered "er 0 1".
    if (line.rfind("fw", 0) != 0) return std::nullopt;
    std::string body;
    if (!FwLineDecode(line, body)) return Answer(0, 1);
    std::istringstream in(body);
    std::string word, number;
    in >> word >> number;
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return Answer(0, 5);
    const unsigned long n = std::stoul(number);
    if (n == 0) return Answer(0, 5);
    if (n != 1 && n == s.last && !s.lastAnswer.empty()) return s.lastAnswer;   // a repeat: answered, not done again
    if (n == 1) {
        // A new run: whatever an earlier one left open is forgotten.
        s.last = 0;
        s.open = 0;
        s.written[0] = s.written[1] = false;
        if (word != "fwb") return Answer(n, 3);
        s.bootLoader = true;
    } else if (n != s.last + 1) {
        return Answer(n, 3);
    }
    const int code = Do(s, in, word, mainVersion, coVersion);
    if (code != 0) return Answer(n, code);   // a refused line is not done: the run cannot go on past it
    s.last = n;
    s.lastAnswer = Answer(n, 0);
    return s.lastAnswer;
}

namespace {
// Consecutive addresses form one run: bytes at 0x80, 0x81 and 0x90 give a run at "00000080" with
// four hex digits and one at "00000090" with two.
nlohmann::json ImageJson(const Tlic_image& img) {
    nlohmann::json runs = nlohmann::json::array();
    std::string hex;
    uint32_t start = 0, next = 0;
    auto flush = [&] {
        if (!hex.empty()) {
            char at[9];
            std::snprintf(at, sizeof at, "%08X", start);
            runs.push_back({{"at", at}, {"hex", hex}});
        }
        hex.clear();
    };
    for (const auto& [a, b] : img.bytes) {
        if (hex.empty() || a != next) {
            flush();
            start = a;
        }
        char d[3];
        std::snprintf(d, sizeof d, "%02X", b);
        hex += d;
        next = a + 1;
    }
    flush();
    return {{"complete", img.complete}, {"version", img.version}, {"data", runs}};
}

// All is built in a fresh image and moved into img only when every check passes, so an error
// leaves img unchanged; a later run overwrites an earlier one's bytes at the same address.
bool ImageFromJson(const nlohmann::json& j, const char* name, uint32_t limit, Tlic_image& img, std::string& error) {
    const std::string w = std::string("controller.update.") + name;
    if (!j.is_object()) return (error = w + ": object expected", false);
    Tlic_image out;
    if (j.contains("complete")) {
        if (!j["complete"].is_boolean()) return (error = w + ".complete: true or false expected", false);
        out.complete = j["complete"].get<bool>();
    }
    if (j.contains("version")) {
        if (!j["version"].is_string() || (!j["version"].get<std::string>().empty() && !ValidVersion(j["version"].get<std::string>())))
            return (error = w + ".version: NN.NN.NN and a letter or digit expected", false);
        out.version = j["version"].get<std::string>();
    }
    if (j.contains("data")) {
        if (!j["data"].is_array()) return (error = w + ".data: array expected", false);
        for (const auto& run : j["data"]) {
            uint32_t at = 0;
            std::vector<uint8_t> bytes;
            const std::string hex = run.is_object() && run.contains("hex") && run["hex"].is_string() ? run["hex"].get<std::string>() : "";
            const std::string a = run.is_object() && run.contains("at") && run["at"].is_string() ? run["at"].get<std::string>() : "";
            if (!HexValue(a, 8, at) || hex.empty() || hex.size() % 2 || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
                return (error = w + ".data: runs {\"at\": 8 hex digits, \"hex\": bytes} expected", false);
            // The same 64-bit bound as in fwd keeps each run inside the processor's memory.
            if (uint64_t{at} + hex.size() / 2 > limit) return (error = w + ".data: beyond the processor's memory", false);
            for (size_t i = 0; i < hex.size(); i += 2)
                out.bytes[at + static_cast<uint32_t>(i / 2)] = static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16));
        }
    }
    img = std::move(out);
    return true;
}
}  // namespace

// Only the bootloader flag and the images are saved; the line number, open image, written flags
// and CRC of a run are not.
nlohmann::json LicBootToJson(const Tlic_boot_state& s) {
    return {{"bootLoader", s.bootLoader}, {"main", ImageJson(s.main)}, {"co", ImageJson(s.co)}};
}

// A fresh state is filled and moved in only on success, so keys left out take Tlic_boot_state's
// defaults and any run in progress is forgotten.
bool LicBootFromJson(const nlohmann::json& j, Tlic_boot_state& s, std::string& error) {
    if (!j.is_object()) return (error = "controller.update: object expected", false);
    Tlic_boot_state out;
    if (j.contains("bootLoader")) {
        if (!j["bootLoader"].is_boolean()) return (error = "controller.update.bootLoader: true or false expected", false);
        out.bootLoader = j["bootLoader"].get<bool>();
    }
    if (j.contains("main") && !ImageFromJson(j["main"], "main", SIM_LIC_MAIN_BYTES, out.main, error)) return false;
    if (j.contains("co") && !ImageFromJson(j["co"], "co", SIM_LIC_CO_BYTES, out.co, error)) return false;
    s = std::move(out);
    return true;
}
