#include "config/u_convert.h"

#include <algorithm>
#include <filesystem>

#include "audio/u_container.h"
#include "audio/u_descriptor.h"
#include "audio/u_proto_dsp.h"
#include "audio/u_resample.h"
#include "audio/u_sigfile.h"
#include "audio/u_synth.h"
#include "config/u_pxg.h"
#include "params/u_px710.h"
#include "plus/u_para_set.h"
#include "plus/u_px710_plus.h"
#include "shell/u_access.h"
#include "shell/u_inifile.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"

namespace {

bool Fail(std::string* error, const std::string& why) {
    Log("ConvertConfiguration: " + why);
    if (error) *error = why;
    return false;
}

// The samples of a signal slot at 21930 per second: a tone sequence that
// came without its samples is synthesized over its sample count (or its
// length when the count is missing); otherwise at most the count the slot
// claims and never more than its data holds.
bool SlotWave(Tsignal& slot, bool hasWave, std::vector<int16_t>& wave) {
    if (slot.seq.typ == TYP_TONE && !hasWave) {
        if (slot.seq.samples == 0)
            slot.seq.samples = static_cast<uint32_t>(std::min<uint64_t>(MsToSamples(slot.seq.length, RATE_GEN1), SIGNAL_CAPACITY));
        if (!SynthesizeSignal(slot, TIME_SLOTS)) return false;
    }
    const size_t n = std::min({static_cast<size_t>(slot.seq.samples), slot.wave.size(), static_cast<size_t>(SIGNAL_CAPACITY)});
    wave.assign(slot.wave.begin(), slot.wave.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
}

// Records (2, 0) and (4, id) of the present slots, in slot order from
// descriptor 0 on; the pause is converted truncated.
bool AddSignals(Taudio_data& audio, const Tcontainer& part, Tpara_set& set, std::string* error) {
    Tdesc2_table table{};
    std::vector<std::pair<uint16_t, std::vector<int16_t>>> records;
    size_t next = 0;
    for (int k = 0; k < SIGNAL_SLOTS; ++k) {
        Tsignal& slot = audio.slot[static_cast<size_t>(k)];
        if (!slot.Present()) continue;
        std::vector<int16_t> wave;
        if (!SlotWave(slot, part.Find("Wave" + std::to_string(k)) >= 0, wave))
            return Fail(error, "the tone sequence of slot " + std::to_string(k + 1) + " gives no samples");
        Tdesc2_fields f;
        f.id = OfflineSequenceId(k);
        f.type = static_cast<uint8_t>(k + 1);
        f.active = 1;
        f.name = slot.seq.name;
        f.gain = GainIndexToTenths(slot.seq.gain);
        std::vector<int16_t> samples = ResampleLinear(wave, RATE_GEN1, RATE_GEN2, SIGNAL_CAPACITY);
        f.samples = static_cast<uint32_t>(samples.size());
        f.pause = static_cast<uint32_t>(uint64_t{RATE_GEN2} * slot.seq.pause / 1000);
        table[next++] = EncodeDesc2(f, DESC2_NAME_BYTES);
        records.emplace_back(f.id, std::move(samples));
    }
    std::vector<uint8_t> raw;
    for (const Tdesc2& d : table) raw.insert(raw.end(), d.begin(), d.end());
    if (!set.BeginRecord(PARA_REC_SEQ_TABLE, 0) || !set.WriteData(raw))
        return Fail(error, "the sequence table does not fit into the set");
    for (const auto& [id, samples] : records)
        if (!set.WriteSamples(id, samples)) return Fail(error, "the samples of sequence " + std::to_string(id) + " do not fit into the set");
    return true;
}

}  // namespace

bool ConvertConfiguration(const std::string& source, const std::string& destination, const Tplus_image& base,
                          std::string* error) {
    // The whole source is read and checked before anything changes.
    Tpxg pxg;
    std::string why;
    if (!ReadPxgFile(source, pxg, &why)) return Fail(error, why);
    std::error_code ec;
    if (std::filesystem::equivalent(source, destination, ec))
        return Fail(error, destination + " is the source itself");
    const std::string folder = DataFolderPath();
    const std::string paraPath = folder + CONVERT_PARA_PART, seqPath = folder + CONVERT_SEQ_PART;
    if (!MakeFolders(folder) || !WritePxgParts(pxg, paraPath, seqPath, &why))
        return Fail(error, why.empty() ? folder + " cannot be created" : why);

    // Catalogues, slots and image of the conversion's own; the protocol
    // object of these catalogues is never opened.
    Tpx710 gen1;
    if (gen1.dsp.para.group_count == 0 || gen1.lic.para.group_count == 0)
        return Fail(error, "no parameter definitions in " + ParaDatPath());
    Tproto_dsp noUnit(gen1.proto, false);
    Tpara_plus image(noUnit);
    image.Blocks = base;
    Tpara_set set;
    if (pxg.HasParams()) {
        if (gen1.LoadParameterFile(paraPath, pxg.fw_version) != TparaLoad::Ok)
            return Fail(error, "the parameters of " + source + " cannot be loaded");
        MapConfiguration(gen1, image);
        image.SetStandardLengths();
        if (!set.BeginRecord(PARA_REC_BLOCKS, 0) || !set.WriteData(image.Blocks))
            return Fail(error, "the parameter record cannot be made");
    }
    if (pxg.has_tones) {
        Taudio_data audio;
        Tcontainer part;
        if (!part.Load(seqPath, &why)) return Fail(error, seqPath + ": " + why);
        ApplySeqContainer(part, audio);
        if (!AddSignals(audio, part, set, error)) return false;
    }

    // Converted again unchanged: the set stays as it is.
    const std::vector<uint8_t> bytes = set.ToBytes(Access().VoltageEditing);
    if (FileHolds(destination, std::string(bytes.begin(), bytes.end()))) return true;
    // No earlier set may stay behind under the destination's name.
    std::filesystem::remove(destination, ec);
    if (ec) return Fail(error, destination + " cannot be replaced: " + ec.message());
    if (!set.SaveToFile(destination, Access().VoltageEditing, &why)) return Fail(error, destination + ": " + why);
    return true;
}
