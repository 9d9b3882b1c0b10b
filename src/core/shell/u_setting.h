#pragma once
// Program settings: the INI file "walkbeacon.ini" in the data folder plus the
// first-run rule that consults the registry store.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

class tsetting {
public:
    // Creates the object for the data folder of this user and runs the
    // first-run check (defaults written to a fresh file).
    tsetting();
    // For tests and tools: work in an explicit data folder.
    explicit tsetting(const std::string& dataFolder);

    void Load();
    bool Save();
    void SetToDefault();

    bool ReadRegistryString(const std::string& name, std::string& value) const;
    bool WriteRegistryString(const std::string& name, const std::string& value) const;

    void SetLanguage(const std::string& v) { Language = v; }
    void SetOfflineCo(const std::string& v) { OfflineCo = v; }
    void SetOfflineMain(const std::string& v) { OfflineMain = v; }
    void SetOfflineDsp(const std::string& v) { OfflineDsp = v; }

    const std::string& IniPath() const { return iniPath; }
    // VoltageSuffix when it is one upper-case letter, else 'V'.
    char VoltageSuffixLetter() const;
    // CommitGuard as bytes, first byte from the first two digits; the default
    // guard when the text is not exactly 8 hex digits.
    std::array<uint8_t, 4> CommitGuardBytes() const;
    // DspMarker as a 24-bit number; the default when the text is not exactly
    // 6 hex digits.
    uint32_t DspMarkerValue() const;

    std::string Language = "en";
    int ComPort = 1;
    std::string LastFirmwareFile = "-";
    std::string LastToneFile = "-";
    std::string LastParameterFile = "-";
    std::string LastSequenceFile = "-";
    std::string LastConfigFile = "-";
    std::string LastConfigFileNew = "-";
    std::string LastWaveFile = "-";
    std::string ExportFolder;
    std::string PcAccessCode = "0";
    int Access = 0;
    int Parity = 2;
    int FlashTimeout = 1000;
    int FlashRetries = 3;
    std::string OfflineMain = "01.10.00";
    std::string OfflineCo = "01.10.00";
    std::string OfflineDsp = "42";
    bool OfflinePlus = false;
    bool ValidateInputs = true;
    int MainTop = 0, MainLeft = 0;
    int MainWidth = 1024, MainHeight = 768;
    int AudioTop = 0, AudioLeft = 0;
    int SystemTop = 0, SystemLeft = 0;
    int ParasTop = 0, ParasLeft = 0;
    int ParasWidth = 964, ParasHeight = 690;
    int TimerLogErrors = 1000;
    bool ShowErrorLogging = false;
    bool WriteOnChange = false;
    // Letter that, typed after a password, unlocks the individual voltage
    // ranges of the second generation. One upper-case letter A..Z.
    std::string VoltageSuffix = "V";
    // The four guard bytes of the controller's commit command, as 8 hex
    // digits; the controller takes the commit only with the bytes it expects.
    std::string CommitGuard = "5AA5C33C";
    // The mark a PX710's DSP boot loader looks for before it starts a newly
    // programmed application, as 6 hex digits ("Flash", "DspMarker"; read,
    // never written).
    std::string DspMarker = "A55A3C";
    // The pairing PIN of the units' radio modules: four digits, set in the
    // file for modules with another PIN. Never logged or shown.
    std::string BluetoothPin = "1234";
    std::string SoundFolder;  // not stored: program data folder + "sound/"
    std::string DataFolder;   // not stored: data folder of this user, with trailing slash

private:
    // Only the member initialisers: the values Load gives a missing key.
    struct Tbare {};
    explicit tsetting(Tbare) {}
    static const tsetting& MissingKeyDefaults();
    void Init(const std::string& dataFolder);
    void FirstRunCheck();
    std::string iniPath;
};

// The process-wide settings object. Created on first use.
tsetting& Setting();
// Replaces the process-wide object (tests, the CLI with --data-home). Takes
// ownership, and hands back the object it replaced (empty when none was made
// yet), so that a test can put it back.
std::unique_ptr<tsetting> SetSetting(tsetting* s);
