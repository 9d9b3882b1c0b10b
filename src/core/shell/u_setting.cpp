/*
 * Program settings live in public fields of tsetting. A static table ties each INI section and key
 * to a member pointer, so Load and Save walk one list instead of naming every field twice.
 * Construction fixes the folders and the INI path, then runs the first-run check: it writes
 * defaults to a fresh file, or writes them whenever the registry store holds FIRST RUN=1. The
 * constructor does not call Load. Load fills missing keys from an object built with only the
 * member initialisers, then corrects values that must keep a fixed form. One process-wide instance
 * sits behind a mutex and is made on first use or swapped in with SetSetting.
 */
#include "shell/u_setting.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <mutex>
#include <sys/stat.h>

#include "shell/u_inifile.h"
#include "shell/u_misc.h"
#include "shell/u_registry.h"

namespace {

constexpr const char* kIniName = "walkbeacon.ini";
constexpr const char* kGeneral = "Allgemein";
constexpr const char* kFlash = "Flash";
constexpr const char* kOffline = "Offline";
constexpr const char* kValidation = "Validation";
constexpr const char* kDev = "Dev";

// One key of the INI file and the field it fills. Exactly one field pointer is set.
struct Tkey {
    const char* section;
    const char* key;
    std::string tsetting::*text = nullptr;
    int tsetting::*number = nullptr;
    bool tsetting::*flag = nullptr;
    // False means Load reads the key but Save leaves it alone, so a value set by hand in the file
    // survives every save.
    bool written = true;
};

Tkey Text(const char* s, const char* k, std::string tsetting::*f, bool written = true) {
    return Tkey{s, k, f, nullptr, nullptr, written};
}
// Number keys are always written.
Tkey Number(const char* s, const char* k, int tsetting::*f) { return Tkey{s, k, nullptr, f, nullptr}; }
Tkey Flag(const char* s, const char* k, bool tsetting::*f, bool written = true) {
    return Tkey{s, k, nullptr, nullptr, f, written};
}

// In the order a fresh file lists them.
const std::vector<Tkey>& Keys() {
    using T = tsetting;
    // A function-local static, built once on first call. C++11 makes that first construction
    // thread-safe.
    static const std::vector<Tkey> keys = {
        Text(kGeneral, "lang", &T::Language),
        Number(kGeneral, "COM", &T::ComPort),
        Text(kGeneral, "Firmware", &T::LastFirmwareFile),
        Text(kGeneral, "Ton", &T::LastToneFile),
        Text(kGeneral, "Para", &T::LastParameterFile),
        Text(kGeneral, "Seq", &T::LastSequenceFile),
        Text(kGeneral, "Cfg", &T::LastConfigFile),
        Text(kGeneral, "Cfg-Neu", &T::LastConfigFileNew),
        Text(kGeneral, "Wave", &T::LastWaveFile),
        Text(kGeneral, "Export", &T::ExportFolder),
        Text(kGeneral, "PC-Access-Code", &T::PcAccessCode),
        Number(kGeneral, "Access", &T::Access),
        Number(kGeneral, "Parity", &T::Parity),
        Number(kFlash, "Timeout", &T::FlashTimeout),
        Number(kFlash, "Retries", &T::FlashRetries),
        Text(kOffline, "Main", &T::OfflineMain),
        Text(kOffline, "Co", &T::OfflineCo),
        Text(kOffline, "DSP", &T::OfflineDsp),
        Flag(kOffline, "PXP", &T::OfflinePlus),
        Flag(kValidation, "Inputs", &T::ValidateInputs),
        Number(kGeneral, "TopMain", &T::MainTop),
        Number(kGeneral, "LeftMain", &T::MainLeft),
        Number(kGeneral, "WidthMain", &T::MainWidth),
        Number(kGeneral, "HeightMain", &T::MainHeight),
        Number(kGeneral, "TopAudio", &T::AudioTop),
        Number(kGeneral, "LeftAudio", &T::AudioLeft),
        Number(kGeneral, "TopSystem", &T::SystemTop),
        Number(kGeneral, "LeftSystem", &T::SystemLeft),
        Number(kGeneral, "TopFrmParas", &T::ParasTop),
        Number(kGeneral, "LeftFrmParas", &T::ParasLeft),
        Number(kGeneral, "WidthFrmParas", &T::ParasWidth),
        Number(kGeneral, "HeightFrmParas", &T::ParasHeight),
        Number(kDev, "TimerLogErrors", &T::TimerLogErrors),
        // Switched on by hand in the file for service work; the program never writes it.
        Flag(kDev, "ShowErrorLogging", &T::ShowErrorLogging, false),
        Flag(kGeneral, "WriteOnChange", &T::WriteOnChange),
        Text(kGeneral, "VoltageSuffix", &T::VoltageSuffix),
        Text(kGeneral, "CommitGuard", &T::CommitGuard),
        // Set by hand for DSP boot loaders that expect another marker; the program never writes it.
        Text(kFlash, "DspMarker", &T::DspMarker, false),
        // Set by hand for modules with another PIN; the program never writes it.
        Text(kGeneral, "BluetoothPin", &T::BluetoothPin, false),
    };
    return keys;
}

constexpr const char* kDefaultCommitGuard = "5AA5C33C";
constexpr const char* kDefaultDspMarker = "A55A3C";

constexpr const char* kDefaultBluetoothPin = "1234";

// Exactly four ASCII digits: "0123" passes, "123" and "12a4" do not.
bool IsPin(const std::string& s) {
    return s.size() == 4 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool IsHexDigits(const std::string& s, size_t n) {
    // isxdigit accepts both cases, so "0a1b2c" passes for n = 6 just as "0A1B2C" does.
    return s.size() == n && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

bool IsHexGuard(const std::string& s) { return IsHexDigits(s, 8); }

// A text value must stay on its line, or a file name could plant keys.
std::string OneLine(std::string s) {
    // Replaces CR and LF with spaces one for one, so the length stays the same.
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // Any kind of entry counts, a folder included.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The installer writes the language of its own dialogue.
std::string LanguageCode(const std::string& installerLanguage) {
    // The match is exact. An unknown or differently cased name gives an empty code, and
    // SetToDefault then leaves Language empty.
    static const std::pair<const char*, const char*> map[] = {
        {"german", "de"}, {"english", "en"}, {"spanish", "es"}, {"polish", "pl"}};
    for (const auto& [name, code] : map)
        if (installerLanguage == name) return code;
    return std::string();
}

}  // namespace

tsetting::tsetting() { Init(DataFolderPath()); }

tsetting::tsetting(const std::string& dataFolder) { Init(dataFolder); }

void tsetting::Init(const std::string& dataFolder) {
    DataFolder = dataFolder;
    if (!DataFolder.empty() && DataFolder.back() != '/') DataFolder += '/';
    // Taken from the program data folder, whatever data folder was passed in.
    SoundFolder = ProgramDataFolder() + "sound/";
    // Without a data folder there is nowhere to keep the file: defaults only.
    iniPath = DataFolder.empty() ? std::string() : DataFolder + kIniName;
    FirstRunCheck();
}

const tsetting& tsetting::MissingKeyDefaults() {
    // The Tbare constructor skips Init, so this object never touches a file and holds exactly the
    // member initialisers. Those differ from SetToDefault: for example, a missing "Seq" key loads
    // as "-", while a fresh file gets an empty string.
    static const tsetting defaults{Tbare{}};
    return defaults;
}

void tsetting::FirstRunCheck() {
    std::string firstRun;
    // Defaults are written when the registry asks for it (FIRST RUN is exactly "1") or when there
    // is no INI file. With an existing file and no such registry value, nothing changes.
    bool requested = ReadRegistryString("FIRST RUN", firstRun) && firstRun == "1";
    if (!requested && FileExists(iniPath)) return;
    SetToDefault();
    // Fails without touching anything when the key does not exist.
    WriteRegistryString("FIRST RUN", "0");
    Save();
}

void tsetting::Load() {
    try {
        Tinifile ini;
        // The result is ignored. Any key that could not be read falls back to its default below.
        if (!iniPath.empty()) ini.Load(iniPath);  // a missing file gives all defaults
        const tsetting& d = MissingKeyDefaults();
        for (const Tkey& k : Keys()) {
            if (k.text) this->*k.text = ini.ReadString(k.section, k.key, d.*k.text);
            if (k.number) this->*k.number = ini.ReadInteger(k.section, k.key, d.*k.number);
            if (k.flag) this->*k.flag = ini.ReadBool(k.section, k.key, d.*k.flag);
        }
        // A garbled letter in the file must not turn ordinary passwords into voltage logins.
        VoltageSuffix = std::string(1, VoltageSuffixLetter());
        if (!IsHexGuard(CommitGuard)) CommitGuard = kDefaultCommitGuard;
        if (!IsHexDigits(DspMarker, 6)) DspMarker = kDefaultDspMarker;
        if (!IsPin(BluetoothPin)) BluetoothPin = kDefaultBluetoothPin;
    } catch (const std::exception& e) {
        // Fields read before the exception keep their new values, and the rest keep what they held
        // before.
        ReportException("tsetting.Load", e.what());
    }
}

bool tsetting::Save() {
    try {
        // MakeFolders runs before the merge so that the first save into a new data folder can
        // succeed.
        if (iniPath.empty() || !MakeFolders(DataFolder)) return false;
        // Keys and sections that this program does not know stay in the file.
        // A file that exists but cannot be read is not replaced by one without them.
        Tinifile ini;
        // If the load fails because the file is missing, the keys are written into an empty ini.
        // If the file exists but cannot be read, the save is refused.
        if (!ini.Load(iniPath) && FileExists(iniPath)) return false;
        for (const Tkey& k : Keys()) {
            // Skipped keys keep whatever value the loaded file already had.
            if (!k.written) continue;
            if (k.text) ini.WriteString(k.section, k.key, OneLine(this->*k.text));
            if (k.number) ini.WriteInteger(k.section, k.key, this->*k.number);
            if (k.flag) ini.WriteBool(k.section, k.key, this->*k.flag);
        }
        return ini.Save(iniPath);
    } catch (const std::exception& e) {
        ReportException("tsetting.Save", e.what());
        return false;
    }
}

// Fields not set here (none at present) would keep their current values. Every table key gets a
// value here, so a fresh file lists them all.
void tsetting::SetToDefault() {
    ComPort = 1;
    LastFirmwareFile.clear();
    LastToneFile.clear();
    LastParameterFile.clear();
    LastSequenceFile.clear();
    LastConfigFile.clear();
    LastConfigFileNew.clear();
    LastWaveFile.clear();
    ExportFolder.clear();
    PcAccessCode.clear();
    ShowErrorLogging = false;
    ValidateInputs = true;
    WriteOnChange = false;
    MainLeft = MainTop = 0;
    MainWidth = 1024;
    MainHeight = 768;
    AudioTop = AudioLeft = SystemTop = SystemLeft = ParasTop = ParasLeft = 0;
    ParasWidth = 964;
    ParasHeight = 690;
    TimerLogErrors = 1000;
    Language.clear();
    std::string installerLanguage;
    // When the registry store has no LANGUAGE value, Language stays empty.
    if (ReadRegistryString("LANGUAGE", installerLanguage)) Language = LanguageCode(installerLanguage);
    OfflineCo = OfflineMain = "01.10.00";
    OfflineDsp = "42";
    OfflinePlus = false;
    Access = 0;
    Parity = 2;
    FlashRetries = 3;
    FlashTimeout = 1000;
    VoltageSuffix = "V";
    CommitGuard = kDefaultCommitGuard;
    DspMarker = kDefaultDspMarker;
    BluetoothPin = kDefaultBluetoothPin;
}

char tsetting::VoltageSuffixLetter() const {
    // Only ASCII upper-case letters count: "Ä" or "v" give 'V'.
    const bool letter = VoltageSuffix.size() == 1 && VoltageSuffix[0] >= 'A' && VoltageSuffix[0] <= 'Z';
    return letter ? VoltageSuffix[0] : 'V';
}

std::array<uint8_t, 4> tsetting::CommitGuardBytes() const {
    const std::string text = IsHexGuard(CommitGuard) ? CommitGuard : kDefaultCommitGuard;
    std::array<uint8_t, 4> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

uint32_t tsetting::DspMarkerValue() const {
    // Six hex digits give at most 0xFFFFFF, so the value fits in 24 bits. The check before stoul
    // means it never meets a non-hex text.
    return static_cast<uint32_t>(std::stoul(IsHexDigits(DspMarker, 6) ? DspMarker : kDefaultDspMarker, nullptr, 16));
}

bool tsetting::ReadRegistryString(const std::string& name, std::string& value) const {
    try {
        Tregistry reg(DataFolder);
        // Without a data folder or a registry.ini file, the result is false and value is left as
        // it was.
        if (DataFolder.empty() || !reg.KeyExists()) return false;
        std::optional<std::string> v = reg.Read(name);
        if (!v) return false;
        value = *v;
        return true;
    } catch (const std::exception& e) {
        ReportException("tsetting.ReadRegistryString", e.what());
        return false;
    }
}

bool tsetting::WriteRegistryString(const std::string& name, const std::string& value) const {
    try {
        Tregistry reg(DataFolder);
        if (DataFolder.empty() || !reg.KeyExists()) return false;
        // Write also refuses names and values that would not stay on their own line in the file.
        return reg.Write(name, value);
    } catch (const std::exception& e) {
        ReportException("tsetting.WriteRegistryString", e.what());
        return false;
    }
}

namespace {
std::mutex& SettingMutex() {
    // Function-local statics are built on first use, so they are ready whatever the order in which
    // other static objects start.
    static std::mutex m;
    return m;
}
std::unique_ptr<tsetting>& SettingSlot() {
    static std::unique_ptr<tsetting> s;
    return s;
}
}  // namespace

tsetting& Setting() {
    std::lock_guard<std::mutex> l(SettingMutex());
    auto& s = SettingSlot();
    // The new object's constructor, first-run check included, runs while the lock is held. The
    // returned reference is used after the lock is released. The mutex guards only the slot, not
    // the fields.
    if (!s) s = std::make_unique<tsetting>();
    return *s;
}

std::unique_ptr<tsetting> SetSetting(tsetting* s) {
    std::lock_guard<std::mutex> l(SettingMutex());
    // Passing nullptr leaves the slot empty, so the next Setting() call builds a fresh object.
    std::unique_ptr<tsetting> previous = std::move(SettingSlot());
    SettingSlot().reset(s);
    return previous;
}
