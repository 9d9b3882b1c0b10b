// The delivered default parameter set: its blocks 7..11 are the ones every
// image takes (loaded once at start-up), its image starts offline
// parametrisation and its signals start offline audio work.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "plus/u_px710_plus.h"
#include "shell/u_dialog.h"
#include "shell/u_logger.h"
#include "shell/u_misc.h"
#include "shell/u_translate.h"

namespace {

constexpr const char* DEFAULT_SET_NAME = "default_para.px710p";
constexpr const char* TEMP_SET_NAME = "temp.px710p";

void DefaultSetFault(const std::string& path, const std::string& why) {
    Log("Tpx710_plus: default set " + path + ": " + why);
    ShowMessageBox(tr("Default-PX710P-Datei nicht gefunden oder fehlerhaft"), tr("Fehler"), MB_OK | MB_ICONERROR);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The default set into set; false (set as it was) with the reason when the
// file is missing or is no parameter-set file.
bool LoadDefaultSet(Tpara_set& set, const std::string& path, std::string& why) {
    if (!IsFile(path)) {
        why = "missing";
        return false;
    }
    return set.LoadFromFile(path, &why);
}

}  // namespace

std::string Tpx710_plus::DefaultSetPath() { return ProgramDataFolder() + DEFAULT_SET_NAME; }

std::string Tpx710_plus::TempSetPath() { return DataFolderPath() + TEMP_SET_NAME; }

bool Tpx710_plus::LoadDefaultBlocks() {
    const std::string path = DefaultSetPath();
    // A container of its own: the start-up takes only the image and leaves
    // the container (and the trailer of the last loaded set) to the file flows.
    Tpara_set set;
    std::string why;
    if (!LoadDefaultSet(set, path, why)) {
        DefaultSetFault(path, why);
        return false;
    }
    std::vector<uint8_t> image;
    if (!set.ReadRecord(PARA_REC_BLOCKS, 0, PLUS_IMAGE_SIZE, image)) {
        DefaultSetFault(path, "no parameter record of " + std::to_string(PLUS_IMAGE_SIZE) + " bytes");
        return false;
    }
    std::copy(image.begin(), image.end(), para.DefaultBlocks.begin());
    return true;
}

bool Tpx710_plus::LoadDefaultParameters() {
    const std::string path = DefaultSetPath();
    std::string why;
    // A refused file leaves the container as it was; its old record must not
    // be taken for the default one.
    if (!LoadDefaultSet(container, path, why)) {
        DefaultSetFault(path, why);
        return false;
    }
    if (!ApplyParameterRecord()) {
        DefaultSetFault(path, "no parameter record of " + std::to_string(PLUS_IMAGE_SIZE) + " bytes");
        return false;
    }
    return true;
}

bool Tpx710_plus::LoadDefaultSignals() {
    const std::string path = DefaultSetPath();
    std::string why;
    if (!LoadDefaultSet(container, path, why)) {
        DefaultSetFault(path, why);
        return false;
    }
    // The default set always carries its signals; a set without a whole
    // sequence table would leave the slots as they are and claim success.
    uint32_t length = 0;
    if (!container.FindRecord(PARA_REC_SEQ_TABLE, 0, &length) || length != PARA_SEQ_TABLE_BYTES) {
        DefaultSetFault(path, "no sequence table of " + std::to_string(PARA_SEQ_TABLE_BYTES) + " bytes");
        return false;
    }
    ApplySignalRecords();
    return true;
}
