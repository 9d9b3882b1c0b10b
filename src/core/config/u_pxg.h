#pragma once
// The configuration file of the first-generation unit (".pxg"): the
// parameter file's lines, then (when the signals are included) the line
// "###SEQUENCE###" and the five-signal file, one "[END]" line and the nine
// version lines of the source:
//
//   1,5,15,40,0,0,0,0,0,        parameter lines, DSP items first
//   ###SEQUENCE###              only with signals
//   [Name0] ...                 the five-signal file, ending with "[END]"
//   [END]                       once (a parameters-only file gets it here)
//   SW_PTC=4.21.54.0            program, main and co-processor firmware,
//   SW_FW_MAIN=01.25.31         DSP version, five hardware versions
//   ...
//
// Windows-1252 text with CR LF lines on disk; the reader takes LF too.
#include <string>
#include <vector>

class Tpx710;
class Taudio_data;

constexpr const char* PXG_SEQUENCE_MARK = "###SEQUENCE###";
constexpr const char* PXG_END_LINE = "[END]";
// The firmware version text of a file without a "SW_FW_MAIN=" line.
constexpr const char* PXG_NO_VERSION = "-1";
// The part files in the data folder through which a transfer passes the parts.
constexpr const char* PXG_PARA_PART = "TEMP_PARA.px";
constexpr const char* PXG_SEQ_PART = "TEMP_SEQ.seq";

// The version trailer, UTF-8. A version that was not read is "?".
struct Tpxg_trailer {
    std::string program;       // SW_PTC: this program's file version
    std::string fw_main = "?"; // SW_FW_MAIN (CR characters are dropped when written)
    std::string fw_co = "?";   // SW_FW_CO (likewise)
    int dsp = 0;               // SW_DSP
    std::string hw_io = "?", hw_psu = "?", hw_dsp = "?", hw_mb = "?", hw_s = "?";
};

// This program's version and the versions of px: the connected unit's, or
// the offline ones when no unit is connected.
Tpxg_trailer PxgTrailerOf(const Tpx710& px);
// The nine trailer lines in their order, without line ends.
std::vector<std::string> PxgTrailerLines(const Tpxg_trailer& trailer);

// A configuration file taken apart. Texts are Windows-1252 with CR LF lines.
struct Tpxg {
    // The parameter lines (empty when the file has none).
    std::string params;
    bool HasParams() const { return !params.empty(); }
    // The file has a signal part ("###SEQUENCE###"): its five-signal text,
    // up to and with its "[END]" line.
    bool has_tones = false;
    std::string tones;
    // The lines after the "[END]" line (UTF-8, without line ends).
    std::vector<std::string> trailer;
    // The 8 characters after the "=" of the last "SW_FW_MAIN=" line (fewer
    // when the line is shorter), or "-1" without such a line.
    std::string fw_version = PXG_NO_VERSION;
};

// The file text from its parts. params, tones: the texts as the parameter
// file writer and the five-signal file writer make them, nullptr when the
// part is not included. Every line ends with CR LF.
std::string AssemblePxg(const std::string* params, const std::string* tones, const Tpxg_trailer& trailer);

// Takes a file text apart (CR LF or LF lines). Refused, with the reason in
// error and out unchanged, unless it is a configuration file: text without
// zero bytes, parameter lines only before the end line or the signal mark,
// a signal part that reads as a five-signal file, the "[END]" line, and
// "KEY=value" lines after it.
bool SplitPxg(const std::string& text, Tpxg& out, std::string* error = nullptr);
// SplitPxg on a file's content; a missing or unreadable file is refused too.
bool ReadPxgFile(const std::string& path, Tpxg& out, std::string* error = nullptr);

// Writes the parts of pxg into the part files (a path "" when that part is
// not wanted): each file is replaced whole, so a part the file does not
// carry leaves an empty part file and never the part of an earlier file.
// False (error says which) when one cannot be written.
bool WritePxgParts(const Tpxg& pxg, const std::string& paraPath, const std::string& seqPath,
                   std::string* error = nullptr);

// Writes a configuration file: the parameters of px (nullptr: not included)
// and the signals of audio (nullptr: not included) pass through the part
// files of partFolder, each emptied first and checked after its writer,
// and the file is written atomically. On any failure the target stays as
// it was and error says why.
bool SavePxgFile(const std::string& path, Tpx710* px, Taudio_data* audio, const Tpxg_trailer& trailer,
                 const std::string& partFolder, std::string* error = nullptr);
