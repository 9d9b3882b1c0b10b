/*
 * Reads, checks and writes first-generation configuration text. A file has a parameter part of
 * comma-separated number lines, then an optional signal part opened by PXG_SEQUENCE_MARK and
 * closed by the end line, then key=value version lines. ReadPxgFile limits the size and reads the
 * text. SplitPxg sorts the lines with a three-state walk and checks the signal part through
 * Tcontainer; WritePxgParts then puts the parts into work files. SavePxgFile goes the other way:
 * it empties the work files, lets the parameter and signal writers fill them, reads them back and
 * joins them with AssemblePxg and the PxgTrailerOf versions.
 */
#include "config/u_pxg.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "audio/u_audio_data.h"
#include "audio/u_container.h"
#include "audio/u_sigfile.h"
#include "params/u_px710.h"
#include "pt_version.h"
#include "shell/u_cp1252.h"
#include "shell/u_inifile.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"

namespace {

constexpr const char* CRLF = "\r\n";
constexpr const char* FW_MAIN_KEY = "SW_FW_MAIN=";
// Characters of the main firmware version after its key: "NN.NN.NN".
constexpr size_t FW_VERSION_CHARS = 8;
// A parameter line holds at least group, item, rights and four value bytes.
constexpr size_t MIN_PARA_NUMBERS = 7;
// Five full signal slots written as text ("255," per byte) and room for the rest.
constexpr uintmax_t PXG_MAX_BYTES = 5ull * 2 * SIGNAL_CAPACITY * 4 + (16u << 20);

// The section keys of a five-signal file; each is followed by the slot digit.
constexpr std::initializer_list<const char*> SEQ_KEYS = {
    "Name", "Seq-No", "Länge in ms", "Samples", "Adresse", "Anhebung", "Pause", "Typ",
    "Amplitude", "Frequenz", "Matrix", "Wave"};

// Removes every carriage return, not just a trailing one, so a version string cannot break its
// trailer line.
std::string WithoutCr(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

// An empty line counts as blank too, since all_of holds on an empty range.
bool IsBlank(const std::string& line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

bool IsEndLine(const std::string& line) { return Trim(line) == PXG_END_LINE; }

// At least seven numbers, each followed by a comma; nothing but blanks after the last comma.
bool IsParameterLine(const std::string& line) {
    // "1,2,3,4,5,6,7," gives seven numbers and an empty rest, so it passes. "1,2,3,4,5,6,7" gives
    // six numbers and the rest "7", so it fails.
    size_t numbers = 0, pos = 0;
    for (size_t comma; (comma = line.find(',', pos)) != std::string::npos; pos = comma + 1) {
        int n = 0;
        if (!TryStrToInt(line.substr(pos, comma - pos), n)) return false;
        ++numbers;
    }
    return numbers >= MIN_PARA_NUMBERS && IsBlank(line.substr(pos));
}

// Every section is a key of slot 0..4 or the end mark.
bool IsSignalSet(const Tcontainer& c, std::string& why) {
    // A name matches only as a key plus one digit below '0' + SIGNAL_SLOTS, e.g. "Wave3"; "Wave"
    // or "Wave10" fail on the size test.
    for (size_t i = 0; i < c.Count(); ++i) {
        const std::string& name = c.Item(i).name;
        if (name == "END") continue;
        const bool known = std::any_of(SEQ_KEYS.begin(), SEQ_KEYS.end(), [&](const char* key) {
            const std::string k = key;
            return name.size() == k.size() + 1 && name.compare(0, k.size(), k) == 0 && name.back() >= '0' &&
                   name.back() < static_cast<char>('0' + SIGNAL_SLOTS);
        });
        if (!known) {
            why = "the signal part has a section \"" + name + "\"";
            return false;
        }
    }
    return true;
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Gives each line a CRLF end and remembers the last line, so AssemblePxg can tell whether the part
// already closed with the end line.
void AppendLines(std::string& out, const std::string& part, std::string& last) {
    for (std::string line : SplitText(part, '\n', false, false)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += line + CRLF;
        last = line;
    }
}

// The lines of a text without their line ends; a last line without one counts.
std::vector<std::string> Lines(const std::string& text) {
    // "a\n\nb" gives "a", "", "b". A text ending in "\n" gets no empty last line, because the loop
    // stops once start reaches the size.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace

// The main firmware field comes from GetFirmwareVersion(1) and the co firmware field from (0). The
// five hardware fields come from GetHardwareInfo at 0, 4, 8, 12 and 16.
Tpxg_trailer PxgTrailerOf(const Tpx710& px) {
    Tpxg_trailer t;
    t.program = PT_VERSION_STRING;
    t.fw_main = px.proto.GetFirmwareVersion(1);
    t.fw_co = px.proto.GetFirmwareVersion(0);
    t.dsp = px.GetDspVersion();
    t.hw_io = px.proto.GetHardwareInfo(0);
    t.hw_psu = px.proto.GetHardwareInfo(4);
    t.hw_dsp = px.proto.GetHardwareInfo(8);
    t.hw_mb = px.proto.GetHardwareInfo(12);
    t.hw_s = px.proto.GetHardwareInfo(16);
    return t;
}

// The trailer lines appear in the file in this order.
std::vector<std::string> PxgTrailerLines(const Tpxg_trailer& t) {
    return {"SW_PTC=" + t.program,          std::string(FW_MAIN_KEY) + WithoutCr(t.fw_main),
            "SW_FW_CO=" + WithoutCr(t.fw_co), "SW_DSP=" + std::to_string(t.dsp),
            "HW_IO=" + t.hw_io,             "HW_PSU=" + t.hw_psu,
            "HW_DSP=" + t.hw_dsp,           "HW_MB=" + t.hw_mb,
            "HW_S=" + t.hw_s};
}

// A null part is left out; with params null and tones given, the file starts with the sequence
// mark.
std::string AssemblePxg(const std::string* params, const std::string* tones, const Tpxg_trailer& trailer) {
    std::string out, last;
    if (params) AppendLines(out, *params, last);
    if (tones) {
        out += std::string(PXG_SEQUENCE_MARK) + CRLF;
        // Seeding last with the mark means an empty signal part still gets the end line below.
        last = PXG_SEQUENCE_MARK;
        AppendLines(out, *tones, last);
    }
    // The signal part ends with its own end line; only a file without one gets it here.
    if (last != PXG_END_LINE) out += std::string(PXG_END_LINE) + CRLF;
    // The trailer goes out in CP-1252, the counterpart of the ToUtf8 that SplitPxg applies when
    // reading.
    for (const std::string& line : PxgTrailerLines(trailer)) out += cp1252::FromUtf8(line) + CRLF;
    return out;
}

bool SplitPxg(const std::string& text, Tpxg& out, std::string* error) {
    if (text.empty()) return Fail(error, "the file is empty");
    if (text.find('\0') != std::string::npos) return Fail(error, "the file is no text (it holds zero bytes)");
    // Before the mark or the end line, a line must be a parameter line or blank. The signal part
    // is copied as it stands, up to and including its end line. After the end line, only blank
    // lines or lines holding '=' may follow.
    enum class Tin { params, tones, trailer } in = Tin::params;
    Tpxg p;
    int line_no = 0;
    for (const std::string& line : Lines(text)) {
        ++line_no;
        switch (in) {
        case Tin::params:
            // Any line that contains the mark switches state, and the mark line itself is not kept
            // in tones.
            if (line.find(PXG_SEQUENCE_MARK) != std::string::npos) {
                in = Tin::tones;
                p.has_tones = true;
            } else if (IsEndLine(line)) {
                in = Tin::trailer;
            } else if (IsParameterLine(line)) {
                // Kept lines get CRLF ends, whatever ends the file used.
                p.params += line + CRLF;
            } else if (!IsBlank(line)) {
                return Fail(error, "line " + std::to_string(line_no) + " is no parameter line");
            }
            break;
        case Tin::tones:
            p.tones += line + CRLF;
            // The end line is stored in tones as well, so the text handed to Tcontainer ends with
            // it.
            if (IsEndLine(line)) in = Tin::trailer;
            break;
        case Tin::trailer:
            if (IsBlank(line)) break;
            if (line.find('=') == std::string::npos)
                return Fail(error, "line " + std::to_string(line_no) + " is no version line");
            p.trailer.push_back(cp1252::ToUtf8(line));
            // fw_version takes up to eight characters after the line's first '='; a later
            // SW_FW_MAIN line overwrites an earlier one.
            if (const size_t key = line.find(FW_MAIN_KEY); key != std::string::npos)
                p.fw_version = cp1252::ToUtf8(line.substr(line.find('=') + 1, FW_VERSION_CHARS));
            break;
        }
    }
    // Reaching this point in any other state means no end line was seen, e.g. a file of parameter
    // lines only.
    if (in != Tin::trailer) return Fail(error, p.has_tones ? "the signal part has no end line" : "the end line is missing");
    if (p.has_tones) {
        Tcontainer c;
        std::string why;
        if (!c.Parse(p.tones, &why) || !IsSignalSet(c, why)) return Fail(error, "the signal part is damaged: " + why);
    }
    // out is set only here, so any failure leaves the caller's Tpxg unchanged.
    out = std::move(p);
    return true;
}

bool ReadPxgFile(const std::string& path, Tpxg& out, std::string* error) {
    std::error_code ec;
    // The size is checked before the whole text is read into memory; PXG_MAX_BYTES leaves room for
    // five full slots written as text.
    if (!std::filesystem::is_regular_file(path, ec)) return Fail(error, path + ": no such file");
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > PXG_MAX_BYTES) return Fail(error, path + ": too large for a configuration file");
    std::string text;
    if (!ReadWholeFile(path, text)) return Fail(error, path + ": cannot be read");
    std::string why;
    if (!SplitPxg(text, out, &why)) return Fail(error, path + ": not a configuration file: " + why);
    return true;
}

bool WritePxgParts(const Tpxg& pxg, const std::string& paraPath, const std::string& seqPath, std::string* error) {
    // An empty path skips that part. Without a signal part, the signal work file is written empty.
    if (!paraPath.empty() && !WriteFileAtomic(paraPath, pxg.params)) return Fail(error, paraPath + " cannot be written");
    if (!seqPath.empty() && !WriteFileAtomic(seqPath, pxg.has_tones ? pxg.tones : std::string()))
        return Fail(error, seqPath + " cannot be written");
    return true;
}

bool SavePxgFile(const std::string& path, Tpx710* px, Taudio_data* audio, const Tpxg_trailer& trailer,
                 const std::string& partFolder, std::string* error) {
    const std::string paraPath = partFolder + PXG_PARA_PART, seqPath = partFolder + PXG_SEQ_PART;
    // Emptied before their writers run: what a failed writer leaves can never
    // be the part of an earlier transfer.
    if (!MakeFolders(partFolder) || !WritePxgParts(Tpxg{}, paraPath, seqPath, error)) {
        // A failed part write has already set error; only a failed MakeFolders reaches here with
        // it empty.
        if (error && error->empty()) *error = partFolder + " cannot be created";
        return false;
    }
    std::string params, tones;
    // Each writer fills its work file, and the text is read back from there. A null px or audio
    // leaves that part out of the assembled file.
    if (px && (!px->ParaSaveToFile(paraPath) || !ReadWholeFile(paraPath, params)))
        return Fail(error, "the parameter part could not be written to " + paraPath);
    std::string why;
    if (audio && (!SaveSeqFile(*audio, seqPath, TIME_SLOTS, &why) || !ReadWholeFile(seqPath, tones)))
        return Fail(error, "the signal part could not be written to " + seqPath + (why.empty() ? "" : ": " + why));
    // The target file gets parameters, signal part, end line and trailer in that order, and only
    // this failure is logged.
    if (!WriteFileIfChanged(path, AssemblePxg(px ? &params : nullptr, audio ? &tones : nullptr, trailer))) {
        Log("SavePxgFile: " + path + " cannot be written");
        return Fail(error, path + " cannot be written");
    }
    return true;
}
