// Building PX710-PLUS flash images and firmware files from Intel HEX files.
#include <algorithm>
#include <string_view>

#include "firmware/u_hex.h"
#include "firmware/u_pic_flash.h"
#include "plus/u_para_set.h"
#include "shell/u_inifile.h"

namespace {
// Two HEX bytes fill one word, so the limit is 2728 × 128 × 2 = 698368 bytes.
constexpr uint64_t PIC_BYTE_LIMIT = uint64_t{PIC_PROGRAM_ROW_END} * PIC_ROW_WORDS * 2;

bool LineError(std::string& error, size_t line, const std::string& what) {
    // i counts lines from 0; messages count them from 1.
    error = "line " + std::to_string(line + 1) + ": " + what;
    return false;
}
}  // namespace

bool LoadPicImage(const Thex_file& file, Tpic_image& image, std::string& error) {
    image = Tpic_image{};
    if (!file.ok) {
        // badLine is already counted from 1.
        error = file.badLine > 0 ? "line " + std::to_string(file.badLine) + ": " + file.error : file.error;
        return false;
    }
    uint64_t base = 0;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        if (file.kinds[i] == Thex_line::Section) return LineError(error, i, "a section mark has no place in a processor image");
        if (file.kinds[i] != Thex_line::Record) continue;
        const Thex_record& r = file.records[i];
        if (r.type == HEX_LINEAR || r.type == HEX_SEGMENT) {
            // Linear 0x0001 gives base 0x10000, and segment 0x1000 gives the same base 0x10000.
            // The two data bytes are assured by the line check.
            const uint32_t value = static_cast<uint32_t>(r.data[0]) << 8 | r.data[1];
            base = r.type == HEX_LINEAR ? uint64_t{value} << 16 : uint64_t{value} << 4;
            continue;
        }
        // Start address and end records carry no image bytes.
        if (r.type != HEX_DATA) continue;
        const uint64_t start = base + r.address;
        // The whole record is checked before any of its bytes are stored, but records before it
        // are already in the image. At 698360, 16 bytes are refused while 8 fit.
        if (start + r.data.size() > PIC_BYTE_LIMIT)
            return LineError(error, i, "data past the programmable area (row 2728 on)");
        for (size_t b = 0; b < r.data.size(); ++b) {
            const uint64_t at = start + b;
            const int word = static_cast<int>(at / 2);
            // A word not yet used starts from 0, not 0xFFFF, so a word given only its low byte
            // gets a high byte of 0.
            uint16_t value = image.used[static_cast<size_t>(word)] ? image.words[static_cast<size_t>(word)] : 0;
            // Address 0x101 is odd, so it fills the high byte of word 0x80.
            value = at % 2 == 0 ? static_cast<uint16_t>((value & 0xFF00) | r.data[b])
                                : static_cast<uint16_t>((value & 0x00FF) | r.data[b] << 8);
            PicSetWord(image, word, value);
        }
    }
    // PicSetWord leaves the counters alone, so they are counted here from the flags.
    image.usedRows = static_cast<uint32_t>(std::count(image.rowUsed.begin(), image.rowUsed.end(), 1));
    image.usedSectors = static_cast<uint32_t>(std::count(image.sectorUsed.begin(), image.sectorUsed.end(), 1));
    return true;
}

bool MakePlusFirmware(const std::string& hex1, const std::string& hex2, const std::string& out, std::string& error) {
    Tpara_set set;
    uint16_t id = 0;
    // hex1 becomes record (1, 0) and hex2 record (1, 1). The first refused file ends the run
    // before anything is written.
    for (const std::string& name : {hex1, hex2}) {
        Tpic_image image;
        if (!LoadPicImage(ReadHexFile(name), image, error)) {
            error = name + ": " + error;
            return false;
        }
        const std::vector<uint8_t> record = PicImageRecord(image);
        if (!set.BeginRecord(PARA_REC_FIRMWARE, id++) || !set.WriteData(record)) {
            error = name + ": the image does not fit the file";
            return false;
        }
    }
    const std::vector<uint8_t>& bytes = set.Stream();
    // The output file is only written after both images are in the set.
    if (!WriteFileIfChanged(out, std::string(bytes.begin(), bytes.end()))) {
        error = out + ": cannot be written";
        return false;
    }
    return true;
}

bool CheckPlusFirmware(const std::string& path, std::string& error) {
    Tpara_set set;
    // LoadFromFile supplies its own error text.
    if (!set.LoadFromFile(path, &error)) return false;
    for (uint16_t id : {uint16_t{0}, uint16_t{1}}) {
        const std::string dsp = "DSP " + std::to_string(id + 1);
        std::vector<uint8_t> record;
        if (!set.ReadRecord(PARA_REC_FIRMWARE, id, PIC_IMAGE_BYTES, record)) {
            error = dsp + ": no flash image of " + std::to_string(PIC_IMAGE_BYTES) + " bytes";
            return false;
        }
        Tpic_image image;
        if (!ParsePicImage(record, image, error)) {
            error = dsp + ": " + error;
            return false;
        }
    }
    return true;
}
