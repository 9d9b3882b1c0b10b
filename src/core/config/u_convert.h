#pragma once
// The conversion of a first-generation configuration file (".pxg") into a
// parameter set of the second generation (".px710p"): the parameters are
// loaded into first-generation catalogues of the conversion's own (with the
// defaults for parameters newer than the file's firmware) and mapped value
// by value onto a copy of a PLUS image; the signals are brought from 21930
// to 23438 samples per second and become the set's sequence table and
// sample records. Nothing the program holds otherwise changes and no unit
// is asked anything.
#include <string>
#include <vector>

#include "plus/u_para_plus.h"

class Tpx710;

// The work files of the conversion in the data folder.
constexpr const char* CONVERT_PARA_PART = "temp_para.px";
constexpr const char* CONVERT_SEQ_PART = "temp_seq.seq";

// Converts source into destination. base: the image the mapping starts
// from; every value the mapping does not set keeps its content there. A
// part the source does not carry gives no record: a file without
// parameters has no parameter record, one without a signal part no
// sequence table. False, with the reason in error, when the source is
// missing or is no configuration file (the destination is then untouched),
// or when a work file or the destination cannot be written (the destination
// is removed before it is written, so that no earlier set remains there).
bool ConvertConfiguration(const std::string& source, const std::string& destination, const Tplus_image& base,
                          std::string* error = nullptr);

// ---- the parameter mapping

enum class Tconv_side { lic, dsp };

// Value byte 0 (or a word, a time) of item `item` in slot `slot` of one catalogue.
struct Tconv_source {
    Tconv_side side = Tconv_side::lic;
    int slot = 0;
    int item = 0;
};

enum class Tconv_kind {
    constant,  // value
    copy,      // byte 0 * factor
    copy_signed,  // byte 0 as a signed byte * factor
    lookup,    // by the pairs (source value, target value); other values leave the target
    is_zero,   // 1 when byte 0 is 0, else 0
    word,      // bytes 0 and 1 as a 16-bit word
    time_lo,   // bytes 0, 1 as BCD hours and minutes: hours * 100 + minutes
    time_hi,   // bytes 2, 3 likewise
};

enum class Tconv_test { equal, not_equal };

// A rule applies only when every guard holds on byte 0 of its item.
struct Tconv_guard {
    Tconv_source source;
    Tconv_test test = Tconv_test::equal;
    int value = 0;
};

struct Tconv_rule {
    int step = 0;  // the step the rule belongs to; steps run in order
    int block = 0, index = 0;
    Tconv_kind kind = Tconv_kind::constant;
    Tconv_source source;
    int value = 0;   // constant
    int factor = 1;  // copy, copy_signed
    std::vector<std::pair<int, int>> pairs;  // lookup
    std::vector<Tconv_guard> guards;
};

// The mapping in the order the rules run: a later rule overwrites what an
// earlier one set.
const std::vector<Tconv_rule>& ConversionRules();

// Applies the rules to image. A rule whose source item or guard item the
// catalogues do not hold (not valid) leaves its target unchanged.
void MapConfiguration(const Tpx710& gen1, Tpara_plus& image);
