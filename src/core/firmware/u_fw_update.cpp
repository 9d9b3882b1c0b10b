/*
 * Reads the controller images from a firmware file and programs them through a numbered line
 * exchange with the controller's boot loader. ReadControllerImages splits the "[main]" and "[co]"
 * sections into chunks of at most 32 bytes, sums their size and CRC, and checks bounds and the
 * version text. OpenFile must succeed before Start, which builds the whole plan of command lines
 * and sends the first. Each PutAnswer then repeats the line, moves on or ends the run, reporting
 * through the three events. Tpx710_update turns those events into flags and runs the receive loop
 * with the progress window.
 */
#include "firmware/u_fw_update.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "firmware/u_fw_line.h"
#include "firmware/u_hex.h"
#include "link/u_proto.h"
#include "params/u_px710.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_setting.h"
#include "shell/u_translate.h"

namespace {
// The mark must be given in lower case: only the line is lowered.
bool Marks(const std::string& line, const char* mark) {
    std::string s;
    for (char c : line) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s.find(mark) != std::string::npos;
}

bool ValidVersion(const std::string& v) {
    // Example "01.25.03A": nine characters, dots at 2 and 5, digits around them, a letter or digit
    // last.
    if (v.size() != FW_VERSION_BYTES || v[2] != '.' || v[5] != '.') return false;
    for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (!std::isdigit(static_cast<unsigned char>(v[i]))) return false;
    return std::isalnum(static_cast<unsigned char>(v[8])) != 0;
}

// The version text from the image's bytes, empty when a byte is missing.
std::string VersionOf(const Tfw_image& img) {
    std::string v(FW_VERSION_BYTES, '\0');
    std::vector<bool> have(FW_VERSION_BYTES, false);
    for (const Tfw_chunk& c : img.chunks)
        for (size_t i = 0; i < c.data.size(); ++i) {
            const uint64_t a = uint64_t{c.address} + i;
            if (a >= FW_VERSION_ADDRESS && a < FW_VERSION_ADDRESS + FW_VERSION_BYTES) {
                v[a - FW_VERSION_ADDRESS] = static_cast<char>(c.data[i]);
                have[a - FW_VERSION_ADDRESS] = true;
            }
        }
    // All nine bytes must come from the chunks, any of them, or the version is empty.
    return std::all_of(have.begin(), have.end(), [](bool b) { return b; }) ? v : std::string{};
}

// Data outside the processor's memory or given twice.
bool Fits(const Tfw_image& img, uint32_t limit, std::string& error) {
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const Tfw_chunk& c : img.chunks) {
        const uint64_t end = uint64_t{c.address} + c.data.size();
        if (end > limit) {
            char b[64];
            std::snprintf(b, sizeof b, "data at 0x%X beyond 0x%X", c.address, limit);
            return (error = b, false);
        }
        spans.emplace_back(c.address, end);
    }
    // Once sorted by start, each span needs comparing only with the one before: [0x100,0x120) and
    // [0x110,0x130) overlap because 0x110 < 0x120.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) return (error = "overlapping data", false);
    return true;
}

std::string Hex(const std::vector<uint8_t>& data) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : data) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}
}  // namespace

uint16_t ReadControllerImages(const std::string& text, Tfw_image& main, Tfw_image& co, std::string& error) {
    main = Tfw_image{};
    co = Tfw_image{};
    const Thex_file f = ReadHexText(text);
    if (!f.ok) {
        // badLine is 1-based; 0 means the file failed as a whole, for example with no record.
        error = f.badLine > 0 ? "line " + std::to_string(f.badLine) + ": " + f.error : f.error;
        return FW_BAD_FILE;
    }
    Tfw_image* in = nullptr;   // lines outside "[main]" and "[co]" are not the controller's
    uint64_t base = 0;
    for (size_t i = 0; i < f.lines.size(); ++i) {
        if (f.kinds[i] == Thex_line::Section) {
            in = Marks(f.lines[i], "[main]") ? &main : Marks(f.lines[i], "[co]") ? &co : nullptr;
            base = 0;   // every section is a HEX stream of its own
            continue;
        }
        if (!in || f.kinds[i] != Thex_line::Record) continue;
        const Thex_record& r = f.records[i];
        if (r.type == HEX_LINEAR || r.type == HEX_SEGMENT) {
            const uint64_t v = uint64_t{r.data[0]} << 8 | r.data[1];
            base = r.type == HEX_LINEAR ? v << 16 : v << 4;
            continue;
        }
        if (r.type != HEX_DATA || r.data.empty()) continue;
        const uint64_t at = base + r.address;
        // Checked before the address is narrowed to 32 bits: base 0xFFFF0000, address 0xFFFF and
        // two bytes end past the limit.
        if (at + r.data.size() > 0xFFFFFFFFull) return (error = "line " + std::to_string(i + 1) + ": address too large", FW_OUTSIDE);
        in->present = true;
        // A 40-byte record yields chunks of 32 and 8 bytes at addresses at and at + 32; the CRC
        // runs on through every chunk in file order.
        for (size_t k = 0; k < r.data.size(); k += FW_LINE_DATA) {
            Tfw_chunk c;
            c.address = static_cast<uint32_t>(at + k);
            c.data.assign(r.data.begin() + static_cast<std::ptrdiff_t>(k),
                          r.data.begin() + static_cast<std::ptrdiff_t>(std::min(r.data.size(), k + FW_LINE_DATA)));
            in->bytes += static_cast<uint32_t>(c.data.size());
            in->crc = FwCrc32(c.data.data(), c.data.size(), in->crc);
            in->chunks.push_back(std::move(c));
        }
    }
    if (!main.present && !co.present) return (error = "no [main] or [co] data", FW_NO_IMAGE);
    // Runs only after the whole file is read, so bounds and version cover all of an image's
    // chunks.
    for (auto [img, limit, name] : {std::tuple{&main, FW_MAIN_BYTES, "main"}, {&co, FW_CO_BYTES, "co"}}) {
        if (!img->present) continue;
        if (!Fits(*img, limit, error)) return (error = std::string(name) + ": " + error, FW_OUTSIDE);
        img->version = VersionOf(*img);
        if (!ValidVersion(img->version)) {
            img->version.clear();
            return (error = std::string(name) + ": no version text at 0x80", FW_NO_VERSION);
        }
    }
    return FW_OK;
}

bool FirmwareOutdated(const std::string& version) {
    if (version.empty()) return false;
    int f[3] = {};
    // A text sscanf cannot read as three numbers counts as outdated; "01.25.03A" reads as 1, 25, 3
    // and passes, while "01.24.09A" fails on 24.
    if (std::sscanf(version.c_str(), "%d.%d.%d", &f[0], &f[1], &f[2]) != 3) return true;
    return f[0] < 1 || f[1] < 25 || f[2] < 1;
}

uint16_t TCFwUpdateHandler::OpenFile(const std::string& file) {
    usable = false;
    running = false;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // The whole file goes into text; a file that does not open keeps the preset error and
    // FW_BAD_FILE.
    if (in.is_open()) text << in.rdbuf();
    std::string error = "the file cannot be read";
    uint16_t status = FW_BAD_FILE;
    main = co = Tfw_image{};
    if (in.is_open() && !in.bad()) status = ReadControllerImages(text.str(), main, co, error);
    if (status != FW_OK) {
        // Nothing of a refused file is offered: no version, no steps.
        main = co = Tfw_image{};
        Log("TCFwUpdateHandler.OpenFile: " + file + " refused: " + error);
    }
    // Start runs only after a successful open; a failed open also drops any earlier file.
    usable = status == FW_OK;
    return status;
}

std::string TCFwUpdateHandler::GetImageVersion(uint16_t image) const {
    const Tfw_image& img = image == 1 ? main : co;
    if ((image != 1 && image != 2) || !img.present || img.version.size() < 8) return {};
    // The build letter is dropped: "01.25.03A" gives "01.25.03".
    return img.version.substr(0, 8);
}

uint16_t TCFwUpdateHandler::SetRetries(uint16_t count) {
    retries = count;
    return count;
}

uint16_t TCFwUpdateHandler::SetTimeout(uint16_t milliseconds) {
    // A boot loader needs some time for an erase; below 100 ms every line would fail.
    timeout = std::max<int>(milliseconds, 100);
    return milliseconds;
}

uint16_t TCFwUpdateHandler::GetImageSteps(uint16_t image) const {
    if (!usable || (image != 1 && image != 2)) return 0;
    const Tfw_image& img = image == 1 ? main : co;
    if (!img.present) return 0;
    // Begin and end of the image, its data lines, and the closing line after the last image.
    const bool last = image == 2 || !co.present;
    // Example: main with 10 chunks and co present gives 12, and co with 3 chunks gives 6, together
    // the 18 lines of the plan.
    return static_cast<uint16_t>(std::min<size_t>(img.chunks.size() + 2 + (last ? 1 : 0), 0xFFFF));
}

void TCFwUpdateHandler::Start() {
    running = false;
    if (!usable) return Fail(FW_NOT_OPEN);
    plan.clear();
    // Evaluated before each push, so a line's number is its position in plan plus 1, the n that
    // PutAnswer expects back.
    auto number = [this] { return std::to_string(plan.size() + 1); };
    for (auto [img, tag] : {std::pair{&main, "M"}, {&co, "C"}}) {
        if (!img->present) continue;
        // Per image: fwb with M or C and the byte count, one fwd per chunk with its eight-digit
        // address and its data in hex, then fwe with the CRC; main comes before co, and one fwx
        // closes the plan.
        plan.push_back("fwb " + number() + " " + tag + " " + std::to_string(img->bytes));
        for (const Tfw_chunk& c : img->chunks) {
            char at[9];
            std::snprintf(at, sizeof at, "%08X", c.address);
            plan.push_back("fwd " + number() + " " + at + " " + Hex(c.data));
        }
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08X", img->crc);
        plan.push_back("fwe " + number() + " " + crc);
    }
    plan.push_back("fwx " + number());
    next = 0;
    tries = 0;
    running = true;
    Send();
}

void TCFwUpdateHandler::Send() {
    // Only the body is stored; the check and CR are added here, anew on each repeat.
    if (OnUpdateCommandEvent) OnUpdateCommandEvent(FwLineEncode(plan[next]));
}

void TCFwUpdateHandler::Fail(uint16_t code) {
    running = false;
    if (OnErrorEvent) OnErrorEvent(code);
}

void TCFwUpdateHandler::Retry(const std::string& why) {
    Log("TCFwUpdateHandler.PutAnswer: line " + std::to_string(next + 1) + ": " + why + ", retry nr.: " + std::to_string(tries + 1));
    // tries counts repeats, so with retries 3 a line goes out four times before FW_NO_ANSWER; the
    // log numbers the attempt even when the handler gives up.
    if (tries >= retries) return Fail(FW_NO_ANSWER);
    ++tries;
    Send();
}

void TCFwUpdateHandler::PutAnswer(const std::string& answer) {
    // Answers after the end or an error are ignored.
    if (!running) return;
    std::string body;
    // Empty means nothing came in time, which costs a try just as a damaged answer does.
    if (answer.empty()) return Retry("no answer");
    if (!FwLineDecode(answer, body)) return Retry("answer damaged");
    std::istringstream in(body);
    std::string word, extra;
    unsigned long n = 0;
    int code = 0;
    in >> word >> n;
    const bool ok = word == "ok" && in && !(in >> extra);
    const bool er = word == "er" && (in >> code) && !(in >> extra);
    // n == 0 also catches a body whose number did not parse.
    if ((!ok && !er) || n == 0) return Retry("answer not understood");
    if (n != next + 1) {
        // A late answer to an earlier line: this line goes again (the boot
        // loader answers a repeated line without doing it twice).
        if (n < next + 1) {
            Log("TCFwUpdateHandler.PutAnswer: late answer to line " + std::to_string(n));
            return Send();
        }
        return Retry("answer to line " + std::to_string(n));
    }
    // Code 1 is repeated like a lost answer; any other code ends the run.
    if (er && code == 1) return Retry("line damaged on the way");
    if (er) {
        Log("TCFwUpdateHandler.PutAnswer: line " + std::to_string(n) + " refused with code " + std::to_string(code));
        return Fail(FW_REFUSED);
    }
    // A confirmed line resets the tries, so each line gets its own budget of repeats.
    tries = 0;
    if (++next < plan.size()) return Send();
    // The final event comes only after the fwx line is confirmed.
    running = false;
    if (OnFinalEvent) OnFinalEvent();
}

std::string TCFwUpdateHandler::GetErrorText(uint16_t code, uint16_t) const {
    switch (code) {
    case FW_OK: return tr("Kein Fehler.");
    case FW_BAD_FILE: return tr("Die Datei ist keine gültige HEX-Datei.");
    case FW_NO_IMAGE: return tr("Die Datei enthält keine Firmware für den Controller.");
    case FW_NO_VERSION: return tr("Die Firmware enthält keine gültige Versionskennung.");
    case FW_OUTSIDE: return tr("Die Firmware liegt außerhalb des Programmspeichers.");
    case FW_NOT_OPEN: return tr("Es ist keine gültige Datei geöffnet.");
    case FW_NO_ANSWER: return tr("Keine gültige Antwort vom Bootloader.");
    case FW_REFUSED: return tr("Der Bootloader hat die Daten abgewiesen.");
    default: return tr("Unbekannter Fehler.");
    }
}

Tpx710_update::Tpx710_update(Tpx710& px) : px(px) {
    // The lambdas hold this, so the events reach this object and not a copy of it.
    update.OnUpdateCommandEvent = [this](const std::string& s) { updateUpdateCommandEvent(s); };
    update.OnErrorEvent = [this](uint16_t c) { updateErrorEvent(c); };
    update.OnFinalEvent = [this] { updateFinalEvent(); };
}

void Tpx710_update::updateUpdateCommandEvent(const std::string& sCmd) {
    px.proto.SendText(sCmd);
    // Set on every command, whether a first send or a repeat; Update's loop waits for an answer
    // only while one is pending.
    command_pending = true;
}

void Tpx710_update::updateErrorEvent(uint16_t iErrorCode) {
    error_code = iErrorCode;
    error_flag = true;
}

void Tpx710_update::updateFinalEvent() { final_flag = true; }

bool Tpx710_update::Update(const std::string& file) {
    TdialogPort& d = Dialog();
    const uint16_t status = update.OpenFile(file);
    const std::string first = update.GetImageVersion(1), second = update.GetImageVersion(2);
    // Checked first: a refused file has no versions, and an empty version is never outdated, so a
    // refusal falls through to the status message.
    if (FirmwareOutdated(first) || FirmwareOutdated(second)) {
        Log("Tpx710_update.Update: outdated firmware " + first + " / " + second);
        ShowMessageBox(tr("Ausgewählte Firmware ist veraltet und kann nicht in das Gerät geschrieben werden."), tr("Hinweis"),
                       MB_OK | MB_ICONWARNING);
        return false;
    }
    if (status != FW_OK) {
        ShowMessageBox(tr("OCX-Fehler :") + std::to_string(status) + " " + update.GetErrorText(status, 0), tr("Hinweis"),
                       MB_OK | MB_ICONERROR);
        return false;
    }
    // The settings are clamped into uint16_t; SetTimeout raises anything below 100 ms.
    update.SetRetries(static_cast<uint16_t>(std::clamp(Setting().FlashRetries, 0, 0xFFFF)));
    update.SetTimeout(static_cast<uint16_t>(std::clamp(Setting().FlashTimeout, 0, 0xFFFF)));
    error_flag = final_flag = command_pending = false;
    error_code = 0;
    auto previousCancel = px.proto.CancelRequested;
    // For the length of the run, the link's cancel check asks the progress window; the previous
    // check is put back after the loop.
    px.proto.CancelRequested = [&d] { return d.ProgressCancelled(); };
    // Start sends the first line at once, so command_pending is set before the loop checks it.
    update.Start();
    const int n = update.GetImageSteps(1) + update.GetImageSteps(2);
    d.ProgressStart(0, n, tr("walkbeacon wird programmiert, bitte warten..."));
    int count = 0;
    bool cancelled = false, stuck = false;
    while (!error_flag && !final_flag) {
        if (d.ProgressCancelled()) {
            cancelled = true;
            break;
        }
        d.ProcessEvents();
        if (!command_pending) {
            // The handler answers every line with a command, the end or an
            // error: nothing pending means nothing will come.
            stuck = true;
            break;
        }
        command_pending = false;
        std::string line;
        const bool got = px.proto.ReceiveLine(line, Ttimeout(update.Timeout()));
        if (!got && d.ProgressCancelled()) {
            cancelled = true;
            break;
        }
        // No line in time: the handler repeats the command or gives up.
        update.PutAnswer(got ? line : std::string{});
        // Only received lines advance the bar, and repeats count too, so the position is held at
        // n.
        if (got) d.ProgressSetPosition(std::min(++count, n));
    }
    px.proto.CancelRequested = previousCancel;
    d.ProgressHide();
    if (final_flag) {
        Log("Tpx710_update.Update: " + file + " programmed");
        return true;
    }
    std::string text;
    if (cancelled) text = tr("Programmierung wurde abgebrochen.");
    else if (error_flag && !stuck) text = tr("OCX-Fehler :") + std::to_string(error_code) + " " + update.GetErrorText(error_code, 0);
    else text = tr("Unbekannter Fehler.");
    Log("Tpx710_update.Update: " + file + " not programmed: " + text);
    ShowMessageBox(text, tr("Hinweis"), MB_OK | MB_ICONERROR);
    return false;
}
