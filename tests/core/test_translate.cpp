// The language switch reads catalogues compiled by msgfmt, whatever locale
// the process runs in, and falls back to the German ids on every fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support.h"
#include "shell/u_translate.h"

namespace {
namespace fs = std::filesystem;

// Each test gets its own locale folder in a temporary home, and the destructor switches back to
// German there, so the next test starts with the German ids however this one ended.
struct Translate : ::testing::Test {
    TempHome home;
    fs::path dir = fs::path(home.Home()) / "locale";
    ~Translate() override { SwitchLanguage("de", dir.string()); }

    // SwitchLanguage is given dir, and a language code's catalogue is looked up at
    // dir/code/LC_MESSAGES/ptconsole.mo; Compile and the tests write there.
    fs::path MoFile(const std::string& code) const { return dir / code / "LC_MESSAGES" / "ptconsole.mo"; }

    // A catalogue for code compiled from the given entries with the real tool.
    void Compile(const std::string& code, const std::string& entries) {
        fs::create_directories(MoFile(code).parent_path());
        const fs::path po = dir / (code + ".po");
        // The entry with the empty msgid is the catalogue header; declaring UTF-8 there lets
        // msgfmt take the umlaut ids byte for byte.
        std::ofstream(po) << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" << entries;
        // The single quotes keep the shell from splitting the temporary paths.
        const std::string cmd = "msgfmt -o '" + MoFile(code).string() + "' '" + po.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << " (msgfmt from gettext is needed)";
    }
};

// Besides plain texts, these entries hold the cases a reader must handle: CRLF inside an id, an
// empty translation, a fuzzy entry, and a plural entry whose id is its singular.
const char* const ENTRIES =
    "msgid \"Fehler\"\nmsgstr \"Error\"\n\n"
    "msgid \"Übernehmen\"\nmsgstr \"Apply\"\n\n"
    "msgid \"Zeile 1\\r\\nZeile 2\"\nmsgstr \"Line 1\\r\\nLine 2\"\n\n"
    "msgid \"OK\"\nmsgstr \"OK\"\n\n"
    "msgid \"Leer\"\nmsgstr \"\"\n\n"
    "#, fuzzy\nmsgid \"Unsicher\"\nmsgstr \"Unsure\"\n\n"
    "msgid \"Datei\"\nmsgid_plural \"Dateien\"\nmsgstr[0] \"File\"\nmsgstr[1] \"Files\"\n";

TEST_F(Translate, CatalogueTextsInTheChosenLanguageGermanForTheRest) {
    Compile("en", ENTRIES);
    SwitchLanguage("en", dir.string());
    struct Case { const char* id; const char* shown; bool inCatalogue; };
    const Case cases[] = {
        {"Fehler", "Error", true},
        {"Übernehmen", "Apply", true},                      // ids with umlauts match byte for byte
        {"Zeile 1\r\nZeile 2", "Line 1\r\nLine 2", true},
        {"OK", "OK", true},                                 // a translation equal to its id still counts
        {"Leer", "Leer", false},                            // an empty translation leaves the German
        {"Unsicher", "Unsicher", false},                    // a fuzzy one is not compiled
        {"Datei", "File", true},                            // the singular of a plural entry
        {"Nicht im Katalog", "Nicht im Katalog", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tr(c.id), c.shown) << c.id;
        EXPECT_EQ(InCatalogue(c.id), c.inCatalogue) << c.id;
    }
    // A compiled catalogue keys its header by the empty id, so this checks that the header text
    // never comes back as a translation.
    EXPECT_EQ(tr(""), "");

    SwitchLanguage("de", dir.string());
    EXPECT_EQ(tr("Fehler"), "Fehler");
    EXPECT_FALSE(InCatalogue("Fehler"));
}

TEST_F(Translate, SwitchingReplacesTheCatalogue) {
    Compile("en", "msgid \"Fehler\"\nmsgstr \"Error\"\n");
    // Only the Spanish catalogue has Hinweis, so after switching to English its German id proves
    // the old entries are gone.
    Compile("es", "msgid \"Fehler\"\nmsgstr \"Error (es)\"\n\nmsgid \"Hinweis\"\nmsgstr \"Aviso\"\n");
    SwitchLanguage("es", dir.string());
    EXPECT_EQ(tr("Hinweis"), "Aviso");
    SwitchLanguage("en", dir.string());
    EXPECT_EQ(tr("Fehler"), "Error");
    EXPECT_EQ(tr("Hinweis"), "Hinweis") << "nothing of the Spanish catalogue stays";
}

TEST_F(Translate, FaultyOrMissingCataloguesLeaveGerman) {
    Compile("en", ENTRIES);
    const fs::path good = MoFile("en");
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // More than 40 bytes means the 20-byte header slice and bytes 16 and 17 all lie inside a real
    // catalogue.
    ASSERT_GT(bytes.size(), 40u);

    struct Case { const char* what; std::string content; };
    std::string badOffset = bytes;
    badOffset[16] = '\xff';  // the translation table far beyond the end
    badOffset[17] = '\xff';
    const Case cases[] = {
        {"cut in the middle", bytes.substr(0, bytes.size() / 2)},
        {"cut in the header", bytes.substr(0, 20)},
        {"not a catalogue", "catalogue"},
        {"table offset outside the file", badOffset},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        // Every case first switches to a working English catalogue, so German afterwards comes
        // from refusing the bad file, not from a state left by the case before.
        Compile("en", ENTRIES);
        SwitchLanguage("en", dir.string());
        ASSERT_EQ(tr("Fehler"), "Error");
        fs::create_directories(MoFile("pl").parent_path());
        std::ofstream(MoFile("pl"), std::ios::binary | std::ios::trunc) << c.content;
        SwitchLanguage("pl", dir.string());
        EXPECT_EQ(tr("Fehler"), "Fehler") << c.what;
        EXPECT_FALSE(InCatalogue("Fehler")) << c.what;
    }
    SwitchLanguage("es", dir.string());  // no such catalogue
    EXPECT_EQ(tr("Fehler"), "Fehler");
    // A valid catalogue sits beside the locale folder, where "../evil" would reach it if the code
    // were joined as a path; German shows that the code was refused.
    fs::create_directories(dir.parent_path() / "evil" / "LC_MESSAGES");
    fs::copy_file(good, dir.parent_path() / "evil" / "LC_MESSAGES" / "ptconsole.mo");
    SwitchLanguage("../evil", dir.string());
    EXPECT_EQ(tr("Fehler"), "Fehler") << "a language code is never a path";
}

}  // namespace
