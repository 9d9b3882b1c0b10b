// ptconsole-cli events against the simulated PX710-PLUS: the list, the file
// the user names (and no other), the delete with its question, and the
// refusals before anything is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli_run.h"
#include "sim_fixture.h"
#include "test_support.h"
#include "shell/u_inifile.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Port number shared by the simulator and the command line. Run builds "--port 7" from it, but the
// two delete runs below spell "--port 7" out, so a change here must be made there too.
constexpr int COM = 7;

bool Contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Gives 0 when the simulator never counted the key, so an unseen command reads as zero instead of
// indexing a missing member of the const dump.
uint64_t Received(const json& dump, const std::string& key) {
    return dump["received"].contains(key) ? dump["received"][key].get<uint64_t>() : 0;
}

struct CliEvents : ::testing::Test {
    TempHome home;
    std::unique_ptr<SimProcess> sim;

    // Every unit started here is second generation because "--gen 2" is put in front of the
    // caller's options. The first-generation case builds its SimProcess directly.
    void Unit(std::vector<std::string> args) {
        args.insert(args.begin(), {"--gen", "2"});
        sim = std::make_unique<SimProcess>(args, COM, home.Home());
        ASSERT_TRUE(sim->Started());
    }
    CliResult Run(const std::string& args) const {
        return RunCli(home.Home(), "--port " + std::to_string(COM) + " " + args, false);
    }
    std::string File(const std::string& name) const { return home.Home() + "/out/" + name; }
    // The tests write their exports into this folder. A path under a subfolder of it that is never
    // created, such as "missing/x.xlsx", cannot be written.
    void SetUp() override { fs::create_directories(home.Home() + "/out"); }
    // Gives only the bare file names in the folder, in directory order, which is why callers sort
    // before comparing.
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(home.Home() + "/out")) names.push_back(e.path().filename().string());
        return names;
    }
};

}  // namespace

TEST_F(CliEvents, ListsNewestFirstAndWritesExactlyTheNamedFile) {
    Unit({"--events", "12"});
    CliResult r = Run("events");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "12 events stored")) << r.out;
    // Numbers are right-aligned to five places, so the row for event 12 must start earlier in the
    // output than the row for event 1 (newest first).
    EXPECT_LT(r.out.find("\n   12  "), r.out.find("\n    1  ")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Geräte-Reset")) << r.out;

    // No extension is added to the name given.
    r = Run("events --xlsx '" + File("liste") + "'");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "12 events written to " + File("liste"))) << r.out;
    r = Run("events --csv '" + File("liste.csv") + "'");
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<std::string> names = Written();
    std::sort(names.begin(), names.end());
    // Exactly the two names given exist: "liste" got no ".xlsx" and no other file appeared.
    EXPECT_EQ(names, (std::vector<std::string>{"liste", "liste.csv"}));
    std::string csv;
    ASSERT_TRUE(ReadWholeFile(File("liste.csv"), csv));
    // rfind at position 0 is a starts-with test: the CRLF header and then a first row for event
    // 12, the newest.
    EXPECT_EQ(csv.rfind("Nr;Fehler;Datum;Uhrzeit\r\n12;", 0), 0u) << csv;
    // 13 line ends: one header plus one row for each of the 12 events.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 13);
    const std::string sheet = [&] {
        std::string out;
        // Pulls the shared-strings part out of the xlsx archive with unzip. If popen fails, the
        // text stays empty and the title check below fails.
        FILE* p = popen(("unzip -p '" + File("liste") + "' xl/sharedStrings.xml").c_str(), "r");
        char buf[4096];
        size_t n;
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        if (p) pclose(p);
        return out;
    }();
    EXPECT_TRUE(Contains(sheet, "PX710-PLUS Fehler-Liste vom ")) << sheet;
    const json dump = sim->StopAndDump();
    EXPECT_EQ(dump["dsp1"]["events"]["list"].size(), 12u) << "reading and exporting delete nothing";
    // Reading and both exports sent no bin:52 frame at all.
    EXPECT_EQ(Received(dump, "bin:52"), 0u);
}

TEST_F(CliEvents, EmptyMemoryWritesTheHeaderOnly) {
    Unit({});
    const CliResult r = Run("events --csv '" + File("leer.csv") + "'");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "0 events stored")) << r.out;
    std::string csv;
    ASSERT_TRUE(ReadWholeFile(File("leer.csv"), csv));
    // With no events stored, the file holds the CRLF header and nothing else.
    EXPECT_EQ(csv, "Nr;Fehler;Datum;Uhrzeit\r\n");
}

TEST_F(CliEvents, DeleteOnlyWithYesAndOnlyAfterTheFileWasWritten) {
    Unit({"--events", "5"});
    // Without --yes the question is answered with its default, No.
    CliResult r = Run("events --delete");
    // Declining the question is a failure exit (1), not a usage error.
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Frage: Alle Ereignisse im Gerät löschen?")) << r.out;
    EXPECT_TRUE(Contains(r.out, "nothing was deleted")) << r.out;
    // A file that cannot be written stops the delete before it is asked.
    r = RunCli(home.Home(), "--port 7 --yes events --delete --xlsx '" + File("missing/x.xlsx") + "'", false);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_FALSE(Contains(r.out, "Alle Ereignisse")) << r.out;
    r = RunCli(home.Home(), "--port 7 --yes events --delete --xlsx '" + File("vorher.xlsx") + "'", false);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "all events deleted")) << r.out;
    EXPECT_TRUE(fs::exists(File("vorher.xlsx")));
    // Memory is empty now: exit 0 with no delete. The deletes counter of 1 below shows this run
    // did not delete a second time.
    r = Run("events --delete");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "nothing to delete")) << r.out;
    const json dump = sim->StopAndDump();
    EXPECT_TRUE(dump["dsp1"]["events"]["list"].empty());
    EXPECT_EQ(dump["dsp1"]["events"]["deletes"].get<int>(), 1);
    EXPECT_EQ(dump["dsp1"]["eventCount"].get<int>(), 0);
}

TEST_F(CliEvents, RefusesBadUsageAndAFirstGenerationUnit) {
    // Both formats at once, a format without a path, an unknown option and a repeated option are
    // each usage errors (exit 2).
    const char* bad[] = {"events --xlsx a.xlsx --csv b.csv", "events --xlsx", "events --what", "events --csv a --csv b"};
    for (const char* args : bad) {
        const CliResult r = Run(args);
        EXPECT_EQ(r.code, 2) << args << "\n" << r.out;
    }
    CliResult r = RunCli(home.Home(), "--offline events", false);
    EXPECT_EQ(r.code, 2) << r.out;
    // Unit was never called in this test, so this is the only simulator, and it is first
    // generation.
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--gen", "1"}, COM, home.Home());
    ASSERT_TRUE(sim->Started());
    r = Run("events --csv '" + File("x.csv") + "'");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "belongs to a PX710-PLUS")) << r.out;
    // The first-generation refusal comes before any file is created in "out".
    EXPECT_TRUE(Written().empty());
}
