/*
 * Tests tsetting, which keeps program settings in walkbeacon.ini under a data folder. Rows lists
 * each stored key with its section, first-run value, missing-key default and a getter rendering
 * the field as file text, so most tests loop over it. Constructing a tsetting writes the first-run
 * file when none exists or the registry's "FIRST RUN" is "1". Load then reads key by key, each
 * falling back to its own default. Save merges the known keys into the file and keeps unknown
 * ones.
 */
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "test_support.h"
#include "shell/u_inifile.h"
#include "shell/u_misc.h"
#include "shell/u_registry.h"
#include "shell/u_setting.h"

namespace fs = std::filesystem;

namespace {

// The ReadWholeFile result is ignored, so an unreadable file reads as empty text.
std::string FileText(const std::string& path) {
    std::string s;
    ReadWholeFile(path, s);
    return s;
}

void PutFile(const std::string& path, const std::string& text) { ASSERT_TRUE(WriteFileAtomic(path, text)); }

// Booleans appear in the file as "1" and "0".
std::string B(bool v) { return v ? "1" : "0"; }
std::string I(int v) { return std::to_string(v); }

// Every stored key: its section, its value in a first-run file, the value a
// missing key gives, and the field as file text.
struct Row {
    const char* section;
    const char* key;
    const char* firstRun;
    const char* missing;
    std::function<std::string(const tsetting&)> get;
};

// Built once on first call; the order here is not the file's order.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"Allgemein", "lang", "", "en", [](const tsetting& s) { return s.Language; }},
        {"Allgemein", "COM", "1", "1", [](const tsetting& s) { return I(s.ComPort); }},
        {"Allgemein", "Firmware", "", "-", [](const tsetting& s) { return s.LastFirmwareFile; }},
        {"Allgemein", "Ton", "", "-", [](const tsetting& s) { return s.LastToneFile; }},
        {"Allgemein", "Para", "", "-", [](const tsetting& s) { return s.LastParameterFile; }},
        {"Allgemein", "Seq", "", "-", [](const tsetting& s) { return s.LastSequenceFile; }},
        {"Allgemein", "Cfg", "", "-", [](const tsetting& s) { return s.LastConfigFile; }},
        {"Allgemein", "Cfg-Neu", "", "-", [](const tsetting& s) { return s.LastConfigFileNew; }},
        {"Allgemein", "Wave", "", "-", [](const tsetting& s) { return s.LastWaveFile; }},
        {"Allgemein", "Export", "", "", [](const tsetting& s) { return s.ExportFolder; }},
        {"Allgemein", "PC-Access-Code", "", "0", [](const tsetting& s) { return s.PcAccessCode; }},
        {"Allgemein", "Access", "0", "0", [](const tsetting& s) { return I(s.Access); }},
        {"Allgemein", "Parity", "2", "2", [](const tsetting& s) { return I(s.Parity); }},
        {"Flash", "Timeout", "1000", "1000", [](const tsetting& s) { return I(s.FlashTimeout); }},
        {"Flash", "Retries", "3", "3", [](const tsetting& s) { return I(s.FlashRetries); }},
        {"Offline", "Main", "01.10.00", "01.10.00", [](const tsetting& s) { return s.OfflineMain; }},
        {"Offline", "Co", "01.10.00", "01.10.00", [](const tsetting& s) { return s.OfflineCo; }},
        {"Offline", "DSP", "42", "42", [](const tsetting& s) { return s.OfflineDsp; }},
        {"Offline", "PXP", "0", "0", [](const tsetting& s) { return B(s.OfflinePlus); }},
        {"Validation", "Inputs", "1", "1", [](const tsetting& s) { return B(s.ValidateInputs); }},
        {"Allgemein", "TopMain", "0", "0", [](const tsetting& s) { return I(s.MainTop); }},
        {"Allgemein", "LeftMain", "0", "0", [](const tsetting& s) { return I(s.MainLeft); }},
        {"Allgemein", "WidthMain", "1024", "1024", [](const tsetting& s) { return I(s.MainWidth); }},
        {"Allgemein", "HeightMain", "768", "768", [](const tsetting& s) { return I(s.MainHeight); }},
        {"Allgemein", "TopAudio", "0", "0", [](const tsetting& s) { return I(s.AudioTop); }},
        {"Allgemein", "LeftAudio", "0", "0", [](const tsetting& s) { return I(s.AudioLeft); }},
        {"Allgemein", "TopSystem", "0", "0", [](const tsetting& s) { return I(s.SystemTop); }},
        {"Allgemein", "LeftSystem", "0", "0", [](const tsetting& s) { return I(s.SystemLeft); }},
        {"Allgemein", "TopFrmParas", "0", "0", [](const tsetting& s) { return I(s.ParasTop); }},
        {"Allgemein", "LeftFrmParas", "0", "0", [](const tsetting& s) { return I(s.ParasLeft); }},
        {"Allgemein", "WidthFrmParas", "964", "964", [](const tsetting& s) { return I(s.ParasWidth); }},
        {"Allgemein", "HeightFrmParas", "690", "690", [](const tsetting& s) { return I(s.ParasHeight); }},
        {"Dev", "TimerLogErrors", "1000", "1000", [](const tsetting& s) { return I(s.TimerLogErrors); }},
        {"Allgemein", "WriteOnChange", "0", "0", [](const tsetting& s) { return B(s.WriteOnChange); }},
        {"Allgemein", "VoltageSuffix", "V", "V", [](const tsetting& s) { return s.VoltageSuffix; }},
        {"Allgemein", "CommitGuard", "5AA5C33C", "5AA5C33C", [](const tsetting& s) { return s.CommitGuard; }},
    };
    return rows;
}

// The file a first start writes, byte for byte.
const char* kFirstRunFile =
    "[Allgemein]\r\nlang=\r\nCOM=1\r\nFirmware=\r\nTon=\r\nPara=\r\nSeq=\r\nCfg=\r\nCfg-Neu=\r\n"
    "Wave=\r\nExport=\r\nPC-Access-Code=\r\nAccess=0\r\nParity=2\r\nTopMain=0\r\nLeftMain=0\r\n"
    "WidthMain=1024\r\nHeightMain=768\r\nTopAudio=0\r\nLeftAudio=0\r\nTopSystem=0\r\nLeftSystem=0\r\n"
    "TopFrmParas=0\r\nLeftFrmParas=0\r\nWidthFrmParas=964\r\nHeightFrmParas=690\r\nWriteOnChange=0\r\n"
    "VoltageSuffix=V\r\nCommitGuard=5AA5C33C\r\n\r\n"
    "[Flash]\r\nTimeout=1000\r\nRetries=3\r\n\r\n"
    "[Offline]\r\nMain=01.10.00\r\nCo=01.10.00\r\nDSP=42\r\nPXP=0\r\n\r\n"
    "[Validation]\r\nInputs=1\r\n\r\n"
    "[Dev]\r\nTimerLogErrors=1000\r\n\r\n";

// The file text without the line of one key (every key name is unique in the file).
std::string WithoutKey(const std::string& text, const std::string& key) {
    // Walks the text line by line with each line's '\n' kept. A line is dropped when it starts
    // with key plus '=', so "Cfg" removes "Cfg=" but not "Cfg-Neu=".
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(pos, end - pos);
        if (line.rfind(key + "=", 0) != 0) out += line;
        pos = end;
    }
    return out;
}

class SettingTest : public ::testing::Test {
protected:
    TempHome home;
    std::string ini() const { return home.DataFolder() + "walkbeacon.ini"; }
    // The file exists before the constructor runs, so only Load decides the values.
    tsetting Loaded(const std::string& text) {
        PutFile(ini(), text);
        tsetting s(home.DataFolder());
        s.Load();
        return s;
    }
};

TEST_F(SettingTest, FirstStartWritesEveryKeyButShowErrorLogging) {
    EXPECT_EQ(FileText(ini()), kFirstRunFile);
    const tsetting& s = Setting();
    EXPECT_EQ(s.DataFolder, home.DataFolder());
    EXPECT_EQ(s.IniPath(), ini());
    EXPECT_EQ(s.SoundFolder, ProgramDataFolder() + "sound/");
    // The object TempHome installed reflects the first-run file.
    for (const Row& r : Rows()) EXPECT_EQ(r.get(s), r.firstRun) << r.key;
}

TEST_F(SettingTest, MissingKeyGivesItsDefaultAndLeavesTheOthers) {
    for (const Row& r : Rows()) {
        SCOPED_TRACE(r.key);
        std::string text = WithoutKey(kFirstRunFile, r.key);
        // Proves the key's line was present to be removed.
        ASSERT_NE(text, kFirstRunFile);
        tsetting s = Loaded(text);
        // Only the removed key switches to its missing-key default; every other key keeps its
        // first-run value.
        for (const Row& other : Rows()) EXPECT_EQ(other.get(s), &other == &r ? other.missing : other.firstRun) << other.key;
    }
}

TEST_F(SettingTest, MissingFileGivesAllMissingKeyDefaults) {
    tsetting s(home.DataFolder());
    // Removed after construction. Language and ShowErrorLogging, set beforehand, show that Load
    // resets every field, not only those it finds.
    fs::remove(ini());
    s.Language = "de";
    s.ShowErrorLogging = true;
    s.Load();
    for (const Row& r : Rows()) EXPECT_EQ(r.get(s), r.missing) << r.key;
    EXPECT_FALSE(s.ShowErrorLogging);
}

TEST_F(SettingTest, EmptyLanguageIsKeptMissingLanguageIsEnglish) {
    // An empty "lang=" is a value in its own right, unlike an absent key.
    EXPECT_EQ(Loaded("[Allgemein]\r\nlang=\r\nCOM=4\r\n").Language, "");
    EXPECT_EQ(Loaded("[Allgemein]\r\nCOM=4\r\n").Language, "en");
    EXPECT_EQ(Loaded("[allgemein]\nLANG=es\n").Language, "es");  // names are not case-sensitive
}

TEST_F(SettingTest, GarbledFileGivesDefaultsKeyByKey) {
    std::string junk;
    ASSERT_TRUE(ReadWholeFile(std::string(PT_FIXTURES_DIR) + "/shell/garbled_walkbeacon.ini", junk));
    tsetting s = Loaded(junk);
    EXPECT_EQ(s.Language, "pl");
    // The first COM entry, "abc", is not a number, so the default 1 applies. The later duplicate
    // does not override it, so the first occurrence decides.
    EXPECT_EQ(s.ComPort, 1);           // "abc"; the duplicate "7" below does not count
    EXPECT_EQ(s.LastFirmwareFile, "/srv/fw/main.hex");
    EXPECT_EQ(s.LastToneFile, "-");
    EXPECT_EQ(s.MainWidth, 1024);      // "12abc"
    EXPECT_EQ(s.MainHeight, 768);      // empty
    EXPECT_EQ(s.MainTop, -5);
    EXPECT_TRUE(s.WriteOnChange);
    EXPECT_EQ(s.FlashTimeout, 1000);   // "1e3"
    EXPECT_EQ(s.FlashRetries, 3);      // control characters
    EXPECT_EQ(s.OfflineMain, "01.10.00");  // under a broken section header
    EXPECT_FALSE(s.OfflinePlus);       // "yes"
    EXPECT_EQ(s.OfflineDsp, "43");
    EXPECT_FALSE(s.ValidateInputs);
    // A number too large for 32 bits is refused, not truncated.
    EXPECT_EQ(s.TimerLogErrors, 1000); // beyond 32 bits
}

TEST_F(SettingTest, CommitGuardIsEightHexDigitsOrTheDefault) {
    // The eight digits are read as four bytes, first digits first: "a1b2c3d4" gives A1 B2 C3 D4.
    // Any other length, a non-hex char or a leading space gives the bytes of the default text.
    const std::pair<const char*, std::array<uint8_t, 4>> cases[] = {
        {"01020304", {0x01, 0x02, 0x03, 0x04}},
        {"a1b2c3d4", {0xA1, 0xB2, 0xC3, 0xD4}},
        {"5AA5C33", {0x5A, 0xA5, 0xC3, 0x3C}},    // seven digits
        {"5AA5C33C0", {0x5A, 0xA5, 0xC3, 0x3C}},  // nine
        {"5AA5C3XY", {0x5A, 0xA5, 0xC3, 0x3C}},
        {" 5AA5C33", {0x5A, 0xA5, 0xC3, 0x3C}},
        {"", {0x5A, 0xA5, 0xC3, 0x3C}},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text);
        tsetting s = Loaded(std::string("[Allgemein]\r\nCommitGuard=") + text + "\r\n");
        EXPECT_EQ(s.CommitGuardBytes(), bytes);
        // CommitGuardBytes parses the field as it is now, not a result kept from Load.
        s.CommitGuard = text;  // set by code, not loaded: the bytes still fall back
        EXPECT_EQ(s.CommitGuardBytes(), bytes);
    }
}

// The DSP boot loader's marker: six hex digits from the file, else the
// default; the program never writes the key.
TEST_F(SettingTest, DspMarkerIsSixHexDigitsOrTheDefault) {
    // Exactly six hex digits, either case, are taken ("12ab34" gives 0x12AB34). Five, seven, a 'G'
    // or nothing give the default 0xA55A3C.
    const std::pair<const char*, uint32_t> cases[] = {
        {"12ab34", 0x12AB34}, {"A55A3C", 0xA55A3C}, {"12AB3", 0xA55A3C}, {"12AB345", 0xA55A3C}, {"12AB3G", 0xA55A3C}, {"", 0xA55A3C},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        tsetting s = Loaded(std::string("[Flash]\r\nDspMarker=") + text + "\r\n");
        EXPECT_EQ(s.DspMarkerValue(), value);
        s.DspMarker = text;
        EXPECT_EQ(s.DspMarkerValue(), value);
    }
}

TEST_F(SettingTest, SaveKeepsWhatItDoesNotKnow) {
    // The hand-written comment, MyKey, [Custom] and [Dev] are unknown to Save and must survive it.
    tsetting s = Loaded(
        "; written by hand\r\n[Allgemein]\r\nlang=de\r\nMyKey=keep me\r\n"
        "[Custom]\r\nx=1\r\n[Dev]\r\nShowErrorLogging=1\r\n");
    EXPECT_TRUE(s.ShowErrorLogging);
    s.ComPort = 5;
    s.ShowErrorLogging = false;  // read only: never written back
    // The newlines in the name must not add a [Dev] line of their own. TimerLogErrors keeps the
    // 1000 that Load gave when the key was absent.
    s.LastToneFile = "/tmp/a\n[Dev]\nTimerLogErrors=1";
    ASSERT_TRUE(s.Save());
    Tinifile file;
    ASSERT_TRUE(file.Load(ini()));
    EXPECT_EQ(file.ReadString("Allgemein", "MyKey", ""), "keep me");
    EXPECT_EQ(file.ReadString("Custom", "x", ""), "1");
    EXPECT_EQ(file.ReadString("Dev", "ShowErrorLogging", ""), "1");
    EXPECT_EQ(file.ReadString("Allgemein", "COM", ""), "5");
    EXPECT_EQ(file.ReadString("Allgemein", "lang", ""), "de");
    // A file name cannot plant keys of its own.
    EXPECT_EQ(file.ReadString("Dev", "TimerLogErrors", ""), "1000");
    // Save writes every table key, including those the loaded file lacked.
    for (const Row& r : Rows()) EXPECT_TRUE(file.HasKey(r.section, r.key)) << r.key;
}

TEST_F(SettingTest, SaveCreatesTheFolderWithItsParents) {
    std::string folder = home.Home() + "/a/b/c";  // no trailing slash: added
    tsetting s(folder);
    EXPECT_EQ(s.DataFolder, folder + "/");
    // The constructor alone created a/b/c and wrote the first-run file there.
    EXPECT_EQ(FileText(folder + "/walkbeacon.ini"), kFirstRunFile);
}

TEST_F(SettingTest, NoRegistryKeyIsNeverCreated) {
    Tregistry reg(home.DataFolder());
    fs::remove(ini());
    tsetting s(home.DataFolder());
    std::string v;
    // With no registry key both calls fail, and the write does not create the key.
    EXPECT_FALSE(s.ReadRegistryString("FIRST RUN", v));
    EXPECT_FALSE(s.WriteRegistryString("FIRST RUN", "0"));
    EXPECT_FALSE(reg.KeyExists());
    EXPECT_TRUE(fs::exists(ini()));  // the file test alone decided the first run
}

TEST_F(SettingTest, FirstRunRequestedByTheRegistry) {
    Tregistry reg(home.DataFolder());
    ASSERT_TRUE(reg.CreateKey());
    ASSERT_TRUE(reg.Write("FIRST RUN", "1"));
    PutFile(ini(), "[Allgemein]\r\nlang=de\r\nCOM=7\r\nMyKey=keep\r\n");
    tsetting s(home.DataFolder());
    // The constructor answered "FIRST RUN" = 1 by resetting it to "0" and writing first-run values
    // over COM and lang, keeping MyKey.
    EXPECT_EQ(reg.Read("FIRST RUN"), "0");
    EXPECT_EQ(s.ComPort, 1);
    s.Load();
    // Load reads the same values back, so they were written to the file, not only set in memory.
    EXPECT_EQ(s.ComPort, 1);
    EXPECT_EQ(s.Language, "");
    Tinifile file;
    ASSERT_TRUE(file.Load(ini()));
    EXPECT_EQ(file.ReadString("Allgemein", "MyKey", ""), "keep");

    // "0": an existing file is left exactly as it is.
    PutFile(ini(), "[Allgemein]\r\nCOM=7\r\n");
    tsetting again(home.DataFolder());
    // With "0" the constructor leaves an existing file byte for byte.
    EXPECT_EQ(FileText(ini()), "[Allgemein]\r\nCOM=7\r\n");
    again.Load();
    EXPECT_EQ(again.ComPort, 7);
}

TEST_F(SettingTest, MissingFileWithKeyButNoFirstRunValueWritesZero) {
    Tregistry reg(home.DataFolder());
    ASSERT_TRUE(reg.CreateKey());
    fs::remove(ini());
    tsetting s(home.DataFolder());
    // A key without a "FIRST RUN" value plus a missing file gives a first run, recorded as "0".
    EXPECT_EQ(reg.Read("FIRST RUN"), "0");
    EXPECT_EQ(FileText(ini()), kFirstRunFile);
}

TEST_F(SettingTest, InstallerLanguageDecidesTheFirstRunLanguage) {
    // Only these exact lowercase installer names map to a code; anything else, an empty name
    // included, gives an empty language.
    const std::pair<const char*, const char*> cases[] = {
        {"german", "de"}, {"english", "en"}, {"spanish", "es"}, {"polish", "pl"},
        {"french", ""}, {"German", ""}, {"", ""},
    };
    Tregistry reg(home.DataFolder());
    ASSERT_TRUE(reg.CreateKey());
    for (const auto& [installer, code] : cases) {
        SCOPED_TRACE(installer);
        ASSERT_TRUE(reg.Write("LANGUAGE", installer));
        ASSERT_TRUE(reg.Write("FIRST RUN", "1"));
        tsetting s(home.DataFolder());
        EXPECT_EQ(s.Language, code);
        // Overwritten in memory, then reloaded: the code comes back only if the first run saved it
        // to the file.
        s.Language = "xx";
        s.Load();
        EXPECT_EQ(s.Language, code);  // saved by the first run
    }
}

TEST_F(SettingTest, SetSettingReplacesTheProcessWideObject) {
    tsetting* before = &Setting();
    auto* mine = new tsetting(home.DataFolder());
    // SetSetting hands back the object it replaces; the unique_ptr here deletes it at the end of
    // the test.
    const std::unique_ptr<tsetting> replaced = SetSetting(mine);
    EXPECT_EQ(replaced.get(), before) << "the replaced object is handed back";
    EXPECT_EQ(&Setting(), mine);
    Setting().ComPort = 9;
    EXPECT_TRUE(Setting().Save());
    // A separate object loading the same folder sees 9, so Save wrote that folder's file.
    tsetting fresh(home.DataFolder());
    fresh.Load();
    EXPECT_EQ(fresh.ComPort, 9);
}

}  // namespace
