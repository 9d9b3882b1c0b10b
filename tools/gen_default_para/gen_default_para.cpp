// Makes the delivered default parameter set of the second generation from a
// readable table (default_para.txt beside this file, which explains every
// value):
//
//   gen_default_para <table> <sound folder> <output file>
//   e.g. gen_default_para tools/gen_default_para/default_para.txt data/sound data/default_para.px710p
//
// The file holds the parameter image (record 3), the sequence table with the
// release and orientation signals (record 2) and their samples at 23438 per
// second (records 4), and a trailer with a fixed program version, so that the
// output stays byte for byte the same from one program release to the next.
// The output is checked in; the test GenDefaultPara.MatchesDelivered runs this
// program and compares.
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "audio/u_default_signals.h"
#include "audio/u_descriptor.h"
#include "audio/u_resample.h"
#include "audio/u_seq.h"
#include "audio/u_wav_read.h"
#include "audio/u_wave.h"
#include "plus/u_para_plus.h"
#include "plus/u_para_set.h"
#include "plus/u_plus_encoding.h"

namespace {

// The version written into the trailer: the release the set was made for.
// Fixed, so that a new program release does not change the delivered file.
constexpr Tprogram_version SET_VERSION{4, 21, 54};
// Gain of a default signal: index 20, 0 dB (as the audio window imports it).
constexpr int SIGNAL_GAIN_INDEX = 20;

// Data bytes of blocks 1..16 as the unit expects them; block 16 ends every
// write. The test of the delivered file checks them against the image's own
// SetStandardLengths.
constexpr std::array<uint16_t, 16> STANDARD_LENGTHS = {56, 56, 56, 56, 56, 56, 20, 18, 20, 20, 18, 62, 16, 36, 24, 0};

struct Tfault {
    int line = 0;
    std::string text;
};

// The words of one line: double-quoted texts (quotes removed, marked) and bare words.
struct Ttoken {
    std::string text;
    bool quoted = false;
};

bool Tokenize(const std::string& line, std::vector<Ttoken>& out, std::string& error) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                error = "a quote is not closed";
                return false;
            }
            out.push_back({line.substr(i + 1, end - i - 1), true});
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '#' &&
               line[end] != '"')
            ++end;
        out.push_back({line.substr(i, end - i), false});
        i = end;
    }
    return true;
}

std::optional<long> Integer(const Ttoken& t) {
    if (t.quoted || t.text.empty()) return std::nullopt;
    size_t used = 0;
    try {
        const long v = std::stol(t.text, &used, 10);
        if (used != t.text.size()) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

// The position of text in list, or -1.
int Position(Tplus_list list, const std::string& text) {
    const auto& texts = OptionTexts(list);
    for (size_t p = 0; p < texts.size(); ++p)
        if (texts[p] == text) return static_cast<int>(p);
    return -1;
}

// What a word of the table means. The signal blocks share one layout: words
// that the program edits only in block 1 are read the same way in blocks 2
// and 5 (the networking output, word 27, belongs to block 1 alone).
const Tplus_param* Meaning(int block, int index) {
    if (const Tplus_param* p = FindPlusParam(block, index)) return p;
    if ((block == PB_GREEN || block == PB_QS) && index != 27) return FindPlusParam(PB_FS, index);
    return nullptr;
}

class Tbuilder {
public:
    Tplus_image image{};
    std::map<int, int> speakerPositions;  // signal block -> position of its speaker text
    struct Tsignal_line {
        int line;
        int type;
        std::string button;
    };
    std::vector<Tsignal_line> signals;

    bool Parse(std::istream& in, Tfault& fault) {
        std::string text;
        int block = 0;
        int n = 0;
        std::vector<Ttoken> t;
        while (std::getline(in, text)) {
            ++n;
            std::string error;
            if (!Tokenize(text, t, error)) return Fail(fault, n, error);
            if (t.empty()) continue;
            if (!t[0].quoted && t[0].text == "block") {
                const auto b = t.size() == 2 ? Integer(t[1]) : std::nullopt;
                if (!b || *b < 1 || *b > PLUS_SENT_BLOCKS) return Fail(fault, n, "block 1..15 expected");
                if (!blocksSeen.insert(static_cast<int>(*b)).second) return Fail(fault, n, "block given twice");
                block = static_cast<int>(*b);
                continue;
            }
            if (!t[0].quoted && t[0].text == "signal") {
                const auto type = t.size() == 3 ? Integer(t[1]) : std::nullopt;
                if (!type || t[2].quoted) return Fail(fault, n, "signal <type> <button> expected");
                signals.push_back({n, static_cast<int>(*type), t[2].text});
                continue;
            }
            if (block == 0) return Fail(fault, n, "a word before the first block");
            if (!Word(block, t, error)) return Fail(fault, n, error);
        }
        return Finish(fault);
    }

private:
    std::set<int> blocksSeen;
    std::set<std::pair<int, int>> given;

    static bool Fail(Tfault& fault, int line, const std::string& text) {
        fault = {line, text};
        return false;
    }

    void Put(int block, int index, uint16_t word) {
        const size_t at = static_cast<size_t>(block - 1) * PLUS_BLOCK_SIZE + 2 * static_cast<size_t>(index);
        image[at] = static_cast<uint8_t>(word);
        image[at + 1] = static_cast<uint8_t>(word >> 8);
    }
    uint16_t Get(int block, int index) const {
        const size_t at = static_cast<size_t>(block - 1) * PLUS_BLOCK_SIZE + 2 * static_cast<size_t>(index);
        return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
    }

    bool Word(int block, const std::vector<Ttoken>& t, std::string& error) {
        const auto index = Integer(t[0]);
        const int words = STANDARD_LENGTHS[static_cast<size_t>(block - 1)] / 2;
        if (!index || *index < 1 || *index > words) {
            error = "block " + std::to_string(block) + " has words 1.." + std::to_string(words);
            return false;
        }
        const int i = static_cast<int>(*index);
        if (!given.insert({block, i}).second) {
            error = "word given twice";
            return false;
        }
        if (t.size() < 2) {
            error = "a value is missing";
            return false;
        }
        const Tplus_param* p = Meaning(block, i);
        uint16_t word = 0;
        if (!Value(p, block, std::vector<Ttoken>(t.begin() + 1, t.end()), word, error)) return false;
        Put(block, i, word);
        return true;
    }

    bool Value(const Tplus_param* p, int block, const std::vector<Ttoken>& v, uint16_t& word, std::string& error) {
        const bool single = v.size() == 1;
        if (!p) {
            const auto x = single ? Integer(v[0]) : std::nullopt;
            if (!x || *x < -32768 || *x > 65535) {
                error = "the program gives this word no meaning: a plain number -32768..65535 expected";
                return false;
            }
            word = static_cast<uint16_t>(*x);
            return true;
        }
        switch (p->kind) {
        case Tplus_kind::Option: {
            const int pos = single && v[0].quoted ? Position(p->list, v[0].text) : -1;
            if (pos < 0) {
                error = std::string(p->meaning) + ": one option text in quotes expected";
                return false;
            }
            if (p->list == Tplus_list::Speaker) speakerPositions[block] = pos;
            word = static_cast<uint16_t>(OptionValue(p->list, pos));
            return true;
        }
        case Tplus_kind::Clock: {
            int h = 0, m = 0;
            char colon = 0;
            std::istringstream s(single ? v[0].text : std::string());
            if (!single || v[0].quoted || !(s >> h >> colon >> m) || colon != ':' || !s.eof() || h < 0 || h > 23 ||
                m < 0 || m > 59) {
                error = std::string(p->meaning) + ": a clock time hh:mm expected";
                return false;
            }
            word = ClockWord(h, m);
            return true;
        }
        case Tplus_kind::Flag: {
            const auto x = single ? Integer(v[0]) : std::nullopt;
            if (!x || (*x != 0 && *x != 1)) {
                error = std::string(p->meaning) + ": 0 or 1 expected";
                return false;
            }
            word = static_cast<uint16_t>(*x);
            return true;
        }
        case Tplus_kind::Voltage1: {
            const int pos = single && v[0].quoted ? Position(Tplus_list::VoltageRange, v[0].text) : -1;
            if (pos < 0) {
                error = std::string(p->meaning) + ": one range text in quotes expected";
                return false;
            }
            word = static_cast<uint16_t>(pos);
            return true;
        }
        case Tplus_kind::Voltages: {
            if (single && Integer(v[0]) == 0L) {
                word = 0;
                return true;
            }
            if (v.size() != VOLTAGE_INPUTS - 1) {
                error = std::string(p->meaning) + ": 0 or five range texts in quotes expected";
                return false;
            }
            unsigned packed = VOLTAGE_PACKED;
            for (size_t k = 0; k < v.size(); ++k) {
                const int pos = v[k].quoted ? Position(Tplus_list::VoltageRange, v[k].text) : -1;
                if (pos < 0) {
                    error = std::string(p->meaning) + ": range texts in quotes expected";
                    return false;
                }
                packed |= static_cast<unsigned>(pos) << (3 * k);
            }
            word = static_cast<uint16_t>(packed);
            return true;
        }
        }
        error = "unknown kind of value";
        return false;
    }

    bool Finish(Tfault& fault) {
        for (const Tplus_param& p : PlusCatalogue())
            if (!given.count({p.block, p.index}))
                return Fail(fault, 0, "block " + std::to_string(p.block) + " word " + std::to_string(p.index) + " (" +
                                          p.meaning + ") is not given");
        // The two shared switched-output flags of block 12 are what the speaker
        // texts set together (as the configuration window stores them), and
        // each text is what the image shows with them on a read-back.
        const bool internal = Get(PB_OUTPUTS, PW_SWITCHED_INTERNAL) == 1;
        const bool sidewalk = Get(PB_OUTPUTS, PW_SWITCHED_SIDEWALK) == 1;
        bool wantInternal = false, wantSidewalk = false;
        for (int b : PLUS_SIGNAL_BLOCKS) {
            wantInternal = wantInternal || SpeakerChoice(speakerPositions[b]).internal;
            wantSidewalk = wantSidewalk || SpeakerChoice(speakerPositions[b]).sidewalk;
        }
        if (wantInternal != internal || wantSidewalk != sidewalk)
            return Fail(fault, 0, std::string("block 12 words 22/23 must be ") + (wantInternal ? "1" : "0") + "/" +
                                      (wantSidewalk ? "1" : "0") + " for the speaker texts of blocks 1, 3, 4 and 5");
        for (int b : PLUS_SIGNAL_BLOCKS) {
            const int shown = SpeakerPosition(static_cast<int16_t>(Get(b, PW_SPEAKER)), internal, sidewalk);
            if (shown != speakerPositions[b])
                return Fail(fault, 0, "block " + std::to_string(b) + ": the speaker text needs other flags in block 12 "
                                      "words 22/23 (it would read back as \"" +
                                          OptionTexts(Tplus_list::Speaker)[static_cast<size_t>(shown)] + "\")");
        }
        // The acknowledgement signal has no minimum level of its own.
        if (Get(PB_QS, PW_MIN_LEVEL) != Get(PB_QS, PW_MAX_LEVEL))
            return Fail(fault, 0, "block 5: word 10 must equal word 11");
        for (int b = 1; b <= PLUS_BLOCKS; ++b)
            Put(b, 0, b <= static_cast<int>(STANDARD_LENGTHS.size()) ? STANDARD_LENGTHS[static_cast<size_t>(b - 1)] : 0);
        return true;
    }
};

// One default signal as the audio window would import it: the button's wave
// file resampled to 23438 per second, its pause, 0 dB.
struct Tsignal_record {
    Tdesc2 desc{};
    std::vector<int16_t> samples;
};

bool MakeSignal(const std::string& folder, int type, const std::string& button, Tsignal_record& out,
                std::string& error) {
    const Tdefault_signal* entry = FindDefaultSignal(true, button);
    if (!entry) {
        error = "no default-signal button " + button;
        return false;
    }
    if (entry->slot + 1 != type) {
        error = button + " fills the slot of descriptor type " + std::to_string(entry->slot + 1);
        return false;
    }
    if (!IsWaveEntry(*entry)) {
        error = button + " names a tone file; only wave files are taken";
        return false;
    }
    // Read as the import reads it (first channel, 16 bits), without its message box.
    Twave_plus work;
    const std::string path = folder + "/" + entry->file;
    Twav_header header;
    const Twav_result r = LoadWav(path, work.Capacity(), header, work.samples);
    if (r != Twav_result::ok || work.samples.empty() || header.rate < 1) {
        error = "cannot read the wave file " + path +
                (r == Twav_result::ok ? std::string(": no samples") : ": " + WavFaultText(r, header, path));
        return false;
    }
    work.rate = static_cast<int>(header.rate);
    uint16_t low = 0, high = 0;
    SeqIdRange(type, low, high);
    Tdesc2_fields f;
    f.id = high;  // the first ID the unit's free-ID search hands out for the type
    f.type = static_cast<uint8_t>(type);
    f.active = 1;
    f.gain = GainIndexToTenths(SIGNAL_GAIN_INDEX);
    f.pause = PauseMsToSamples2(static_cast<uint16_t>(entry->pause));
    f.name = entry->file;
    out.samples = ResampleLinear(work.samples, work.rate, RATE_GEN2, work.Capacity());
    f.samples = static_cast<uint32_t>(out.samples.size());
    out.desc = EncodeDesc2(f);
    return true;
}

int Make(const std::string& tablePath, const std::string& soundFolder, const std::string& outPath) {
    std::ifstream in(tablePath);
    if (!in) {
        std::fprintf(stderr, "gen_default_para: cannot read %s\n", tablePath.c_str());
        return 1;
    }
    Tbuilder b;
    Tfault fault;
    if (!b.Parse(in, fault)) {
        const std::string where = fault.line > 0 ? tablePath + ":" + std::to_string(fault.line) : tablePath;
        std::fprintf(stderr, "gen_default_para: %s: %s\n", where.c_str(), fault.text.c_str());
        return 1;
    }
    if (b.signals.empty() || b.signals.size() > DESC2_COUNT) {
        std::fprintf(stderr, "gen_default_para: %s: 1 to %zu signals expected\n", tablePath.c_str(), DESC2_COUNT);
        return 1;
    }
    std::vector<Tsignal_record> signals(b.signals.size());
    std::array<uint8_t, PARA_SEQ_TABLE_BYTES> table{};
    std::set<int> types;
    for (size_t k = 0; k < b.signals.size(); ++k) {
        const auto& s = b.signals[k];
        std::string error;
        if (!types.insert(s.type).second) error = "a second signal of descriptor type " + std::to_string(s.type);
        if (error.empty()) MakeSignal(soundFolder, s.type, s.button, signals[k], error);
        if (!error.empty()) {
            std::fprintf(stderr, "gen_default_para: %s:%d: %s\n", tablePath.c_str(), s.line, error.c_str());
            return 1;
        }
        std::copy(signals[k].desc.begin(), signals[k].desc.end(), table.begin() + static_cast<long>(k * DESC2_SIZE));
    }

    // Records in the order every parameter set has them: image, table, samples.
    Tpara_set set;
    bool ok = set.BeginRecord(PARA_REC_BLOCKS, 0) && set.WriteData(b.image);
    ok = ok && set.BeginRecord(PARA_REC_SEQ_TABLE, 0) && set.WriteData(table);
    for (const Tsignal_record& s : signals) ok = ok && set.WriteSamples(DecodeDesc2(s.desc).id, s.samples);
    std::string error;
    if (!ok || !set.SaveToFile(outPath, false, &error, SET_VERSION)) {
        std::fprintf(stderr, "gen_default_para: cannot write %s: %s\n", outPath.c_str(),
                     ok ? error.c_str() : "a record does not fit");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen_default_para <table> <sound folder> <output file>\n");
        return 2;
    }
    return Make(argv[1], argv[2], argv[3]);
}
