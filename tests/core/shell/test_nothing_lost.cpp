// Every file the program saves, with the disk failing under it at each step
// of the atomic write: the save says it failed, and the file it would have
// replaced is still there byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pt_version.h"
#include "scoped_env.h"
#include "test_support.h"
#include "audio/u_audio_data.h"
#include "audio/u_container.h"
#include "audio/u_sigfile.h"
#include "audio/u_wav_write.h"
#include "audio/u_wave.h"
#include "link/u_ports.h"
#include "params/u_px710.h"
#include "params/u_para_addresses.h"
#include "plus/u_para_set.h"
#include "plus/u_px710_plus.h"
#include "session/u_offline_mode.h"
#include "session/u_seq_manager.h"
#include "shell/u_access.h"
#include "shell/u_inifile.h"
#include "shell/u_login.h"
#include "shell/u_password.h"
#include "shell/u_registry.h"
#include "shell/u_setting.h"

namespace fs = std::filesystem;

namespace {

// These are the atomic writer's steps in order; Check runs every save once with each of them
// failing.
constexpr TwriteStep kSteps[] = {TwriteStep::Create, TwriteStep::Write, TwriteStep::Sync, TwriteStep::Rename};

// The name is for the trace; the return after the switch covers values outside the four steps.
const char* StepName(TwriteStep s) {
    switch (s) {
    case TwriteStep::Create: return "create";
    case TwriteStep::Write: return "write";
    case TwriteStep::Sync: return "fsync";
    case TwriteStep::Rename: return "rename";
    }
    return "?";
}

// A failed read is recorded as a test failure and returns whatever was read, so the byte
// comparison fails too.
std::string FileBytes(const std::string& path) {
    std::string s;
    EXPECT_TRUE(ReadWholeFile(path, s)) << path;
    return s;
}

// Temporaries of the atomic writer that a failed save left beside path.
std::vector<std::string> LeftBeside(const std::string& path) {
    std::vector<std::string> out;
    const fs::path p(path);
    // Temporaries are named file name + .tmp. + a suffix in the file's own directory, so this
    // prefix picks out the writer's leftovers for this file.
    const std::string prefix = p.filename().string() + ".tmp.";
    for (const auto& e : fs::directory_iterator(p.parent_path())) {
        const std::string n = e.path().filename().string();
        if (n.rfind(prefix, 0) == 0) out.push_back(n);
    }
    return out;
}

// Builds a wave signal with count samples already loaded. Sample i is seed + 7 * i cut to 16 bits,
// so seed 100 gives 100, 107, 114. The length in ms comes from the count at RATE_GEN1.
Tsignal WaveSlot(uint8_t seqNo, uint32_t count, int16_t seed) {
    Tsignal s(seqNo);
    s.seq.name = "Welle " + std::to_string(seqNo);
    s.seq.typ = TYP_WAVE;
    s.seq.present = 1;
    s.seq.gain = 20;
    s.seq.pause = 770;
    s.seq.samples = count;
    s.seq.length = static_cast<uint16_t>(SamplesToMs(count, RATE_GEN1));
    s.wave.resize(count);
    for (uint32_t i = 0; i < count; ++i) s.wave[i] = static_cast<int16_t>(seed + static_cast<int16_t>(i * 7));
    s.samples_loaded = true;
    return s;
}

// One kind of save. prepare writes the previous file through the program's
// own save and returns its path; save tries to replace it with other content
// and returns what the program reports; told checks that the failure reached
// the caller in the form this save uses (an error text, a log line), when it
// has one beyond its result.
struct Save {
    const char* what;
    std::function<std::string()> prepare;
    std::function<bool()> save;
    std::function<void()> told;
    std::function<void()> unchangedInMemory;
};

struct NothingLost : ::testing::Test {
    TempHome home;
    ScriptedDialog dialog;
    LogCapture log;
    // Holds the reason from saves that report one through a pointer; it is cleared, as is the log,
    // before each step.
    std::string why;

    std::string In(const std::string& name) const { return home.Home() + "/" + name; }

    // Runs one save under every failing step.
    void Check(const Save& s) {
        for (TwriteStep step : kSteps) {
            SCOPED_TRACE(std::string(s.what) + ", failing at " + StepName(step));
            why.clear();
            log.Clear();
            // prepare runs again for every step, so each failing step starts from a freshly
            // written previous file and in-memory changes that differ from it.
            const std::string path = s.prepare();
            ASSERT_FALSE(path.empty());
            const std::string before = FileBytes(path);
            // An empty previous file would make the byte comparison prove nothing.
            ASSERT_FALSE(before.empty());
            {
                // The fault lives only inside this block, so the read-back below uses the real
                // disk. At least one failure shows the save went through the atomic writer.
                TwriteFault fault(step);
                EXPECT_FALSE(s.save()) << "a save that did not happen reported success";
                EXPECT_GE(fault.Failures(), 1) << "the save did not go through the atomic writer";
            }
            EXPECT_EQ(FileBytes(path), before) << "the previous file changed";
            EXPECT_TRUE(LeftBeside(path).empty()) << "left behind: " << LeftBeside(path).front();
            // told and unchangedInMemory are optional; saves without them report failure only
            // through their result.
            if (s.told) s.told();
            if (s.unchangedInMemory) s.unchangedInMemory();
        }
    }
};

TEST_F(NothingLost, SettingsRegistryPortsAndPasswordTable) {
    tsetting& st = Setting();
    const std::string portsIni = home.PortsIni();
    const Tregistry reg(home.DataFolder());
    TpasswordTable table;
    const std::string tablePath = In("passwords.dat");

    // Each prepare saves once and then changes the data in memory, so the save under test would
    // write different bytes.
    const std::vector<Save> saves = {
        {"walkbeacon.ini",
         [&] {
             // Port 3 is on disk, while port 7 exists only in memory.
             st.ComPort = 3;
             EXPECT_TRUE(st.Save());
             st.ComPort = 7;
             return st.IniPath();
         },
         [&] { return st.Save(); }, nullptr, nullptr},
        {"registry.ini",
         [&] {
             EXPECT_TRUE(reg.CreateKey());
             EXPECT_TRUE(reg.Write("LANGUAGE", "de"));
             return reg.Path();
         },
         [&] { return reg.Write("LANGUAGE", "pl"); }, nullptr, nullptr},
        {"ports.ini, a new entry",
         [&] {
             EXPECT_TRUE(RegisterPort(portsIni, 3, "/dev/serial/by-id/usb-one", "One"));
             return portsIni;
         },
         [&] { return RegisterPort(portsIni, 4, "/dev/serial/by-id/usb-two", "Two"); }, nullptr, nullptr},
        {"ports.ini, an entry removed",
         [&] {
             EXPECT_TRUE(RegisterPort(portsIni, 3, "/dev/serial/by-id/usb-one", "One"));
             return portsIni;
         },
         [&] { return UnregisterPort(portsIni, 3); }, nullptr, nullptr},
        {"password table",
         [&] {
             EXPECT_TRUE(table.SetPassword(1, "monteur", TpasswordTable::MIN_ITERATIONS));
             EXPECT_TRUE(table.Save(tablePath));
             EXPECT_TRUE(table.SetPassword(1, "anders", TpasswordTable::MIN_ITERATIONS));
             return tablePath;
         },
         [&] { return table.Save(tablePath); }, nullptr, nullptr},
    };
    for (const Save& s : saves) Check(s);
}

// The login stores the remembered password and the box state in registry.ini.
// The login itself succeeds; the failed store is reported, and the value
// remembered before stays.
TEST_F(NothingLost, LoginKeepsTheRememberedPasswordWhenTheRegistryCannotBeWritten) {
    // The passwords file is copied into a private program-data folder, and PTCONSOLE_DATA_DIR
    // points there for this test. Access() is kept because logins change it, and it is restored at
    // the end.
    const std::string programData = In("program-data/");
    fs::create_directories(programData);
    fs::copy_file(PT_SOURCE_DATA_DIR "/passwords.dat", programData + "passwords.dat");
    ScopedEnv dataDir("PTCONSOLE_DATA_DIR", programData);
    const Taccess saved = Access();
    const Tregistry reg(home.DataFolder());
    Tlogin_logic login;
    // This login remembers its password, which writes registry.ini. Its bytes are what every
    // failed store must leave.
    ASSERT_TRUE(login.Check("monteur", true));
    const std::string before = FileBytes(reg.Path());
    for (TwriteStep step : kSteps) {
        SCOPED_TRACE(StepName(step));
        testing::internal::CaptureStderr();
        {
            TwriteFault fault(step);
            EXPECT_TRUE(login.Check("sachbearbeiter", false));
            // The second login stores two values, so with the writer failing at any step the count
            // is 2.
            EXPECT_EQ(fault.Failures(), 2) << "pwd and checked";
        }
        const std::string err = testing::internal::GetCapturedStderr();
        // The failed store reaches the caller only as an exception line on stderr naming the
        // registry path.
        EXPECT_NE(err.find("EXCEPTION in Tlogin_form.SavePwToRegistry(): cannot write " + reg.Path()), std::string::npos)
            << err;
        EXPECT_EQ(FileBytes(reg.Path()), before);
        EXPECT_TRUE(LeftBeside(reg.Path()).empty());
    }
    std::string password;
    bool checked = false;
    login.LoadRemembered(password, checked);
    // After all four failures, the remembered password and box state are still those of the first
    // login.
    EXPECT_EQ(password, "monteur");
    EXPECT_TRUE(checked);
    Access() = saved;
}

TEST_F(NothingLost, PlusParameterSetFile) {
    Tpara_set set;
    const std::string file = In("unit.px710p");
    // The first save writes two bytes and the one under test three, so the files differ.
    const uint8_t first[] = {0xAA, 0xBB}, second[] = {0x11, 0x22, 0x33};
    Check({"PLUS parameter-set file",
           [&] {
               set.Clear();
               EXPECT_TRUE(set.BeginRecord(PARA_REC_BLOCKS, 0));
               EXPECT_TRUE(set.WriteData(first, sizeof first));
               EXPECT_TRUE(set.SaveToFile(file, false, &why)) << why;
               set.Clear();
               EXPECT_TRUE(set.BeginRecord(PARA_REC_BLOCKS, 0));
               EXPECT_TRUE(set.WriteData(second, sizeof second));
               return file;
           },
           [&] { return set.SaveToFile(file, false, &why); },
           [&] { EXPECT_NE(why.find("cannot write " + file), std::string::npos) << why; }, nullptr});
}

TEST_F(NothingLost, ParameterFileAndOfflineChoice) {
    std::unique_ptr<Tpx710> px;
    {
        ScopedEnv data("PTCONSOLE_DATA_DIR", std::string(PT_FIXTURES_DIR) + "/params");
        // The data directory points at the fixtures' params folder only while the object is built;
        // ScopedEnv ends with the block.
        px = std::make_unique<Tpx710>();
    }
    Tvalue v{};
    v[0] = 0x34;
    px->dsp.para.insert_para(6, 4, v, 7);
    v[0] = 0;  // maintenance; a saved set says normal operation
    // Maintenance is 0 in memory, while the note above says a saved set holds normal operation, so
    // the save writes another value for this item.
    px->lic.para.insert_para(LIC_MAINTENANCE.slot, LIC_MAINTENANCE.item, v, 15);
    Tpara_item& maintenance = *px->lic.para.Item(LIC_MAINTENANCE.slot, LIC_MAINTENANCE.item);
    const std::string pxFile = In("unit.px");
    tsetting& st = Setting();

    const std::vector<Save> saves = {
        {".px parameter file",
         [&] {
             EXPECT_TRUE(px->ParaSaveToFile(pxFile));
             // Other values for the second save; maintenance back to what a read gave.
             px->dsp.para.Item(6, 4)->value[0] = 0x35;
             maintenance.value[0] = 0;
             return pxFile;
         },
         [&] { return px->ParaSaveToFile(pxFile); },
         [&] { EXPECT_TRUE(log.Contains("Tpx710.ParaSaveToFile: cannot write " + pxFile)); },
         [&] {
             // The value a save puts in for the unit must not stay in memory after a failure; the
             // maintenance item must still read 0.
             EXPECT_EQ(maintenance.value[0], 0) << "a failed save forced normal operation into the values for the unit";
         }},
        {"offline choice in walkbeacon.ini",
         [&] {
             // The second choice has other versions and its last flag set, so its ini differs from
             // the prepared one.
             EXPECT_TRUE(ApplyOfflineChoice(*px, st, {"01.10.00", "01.10.00", "42", false}));
             return st.IniPath();
         },
         [&] { return ApplyOfflineChoice(*px, st, {"01.35.05", "01.22.03", "43", true}); }, nullptr, nullptr},
    };
    for (const Save& s : saves) Check(s);
}

TEST_F(NothingLost, SignalFilesWaveAndContainer) {
    Taudio_data audio;
    audio.slot[SIG_OS] = WaveSlot(SIG_OS, 600, 100);
    Tsignal sig = WaveSlot(1, 400, -50);
    const std::string seq = In("set.seq"), sigFile = In("one.sig"), wav = In("one.wav"), box = In("box.cfg");
    std::vector<int16_t> samples(300, 5);
    Tcontainer c;

    const std::vector<Save> saves = {
        {".seq signal set",
         [&] {
             EXPECT_TRUE(SaveSeqFile(audio, seq));
             audio.slot[SIG_OS].seq.pause = 500;
             return seq;
         },
         [&] { return SaveSeqFile(audio, seq, TIME_SLOTS, &why); },
         [&] { EXPECT_NE(why.find("cannot write " + seq), std::string::npos) << why; }, nullptr},
        {".sig signal",
         [&] {
             EXPECT_TRUE(SaveSigFile(sig, sigFile, "01.35.05a"));
             sig.seq.gain = 12;
             return sigFile;
         },
         [&] { return SaveSigFile(sig, sigFile, "01.35.05a", TIME_SLOTS, &why); },
         [&] { EXPECT_NE(why.find("cannot write " + sigFile), std::string::npos) << why; }, nullptr},
        {"WAV file",
         [&] {
             EXPECT_TRUE(WriteWavFile(wav, samples, RATE_GEN1));
             // 300 samples of 5 are on disk; 900 samples of -7 are to be written.
             samples.assign(900, -7);
             return wav;
         },
         [&] { return WriteWavFile(wav, samples, RATE_GEN1); }, nullptr, nullptr},
        {"bracket-section container",
         [&] {
             c.Clear();
             EXPECT_TRUE(c.AddString("Name", "vorher"));
             EXPECT_TRUE(c.Save(box));
             c.Clear();
             EXPECT_TRUE(c.AddString("Name", "nachher"));
             return box;
         },
         [&] { return c.Save(box, &why); },
         [&] {
             // The reason is the disk's, not that of the clean-up after it.
             EXPECT_TRUE(why.find(std::strerror(ENOSPC)) != std::string::npos ||
                         why.find(std::strerror(EIO)) != std::string::npos ||
                         why.find(std::strerror(EBUSY)) != std::string::npos)
                 << why;
         },
         nullptr},
    };
    for (const Save& s : saves) Check(s);
}

// The audio window's "download all into a file" offline: only the save is left, and its failure is the flow's.
TEST_F(NothingLost, AudioWindowSignalSetDownload) {
    Tpx710 px;
    Tpx710_plus plus(px.proto);
    Twave_plus work;
    Taudio_data audio;
    Tseq_manager m(px, plus, audio, work);
    // Opened offline, so downloading all has no device to read and comes down to saving the file.
    ASSERT_TRUE(m.Open(false));
    audio.slot[SIG_OS] = WaveSlot(SIG_OS, 500, 3);
    const std::string file = In("download.seq");
    Check({"download all into a file",
           [&] {
               EXPECT_TRUE(m.DownloadAll(file));
               audio.slot[SIG_OS].seq.gain = 11;
               return file;
           },
           [&] { return m.DownloadAll(file, &why); },
           [&] { EXPECT_NE(why.find("cannot write " + file), std::string::npos) << why; }, nullptr});
}

}  // namespace
