/*
 * Tests a key-value store kept as registry.ini in a data folder. Until CreateKey makes the file,
 * reads give nothing, writes fail and no file appears. After it, values written by one Tregistry
 * are read by another over the same folder. Names holding '=' or brackets, empty names and values
 * with line breaks are refused.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "test_support.h"
#include "shell/u_inifile.h"
#include "shell/u_registry.h"

namespace fs = std::filesystem;

namespace {

TEST(RegistryTest, WithoutKeyNothingIsReadOrWritten) {
    TempHome home;
    Tregistry reg(home.DataFolder());
    EXPECT_EQ(reg.Path(), home.DataFolder() + "registry.ini");
    EXPECT_FALSE(reg.KeyExists());
    EXPECT_EQ(reg.Read("pwd"), std::nullopt);
    EXPECT_FALSE(reg.Write("pwd", "x"));
    EXPECT_FALSE(fs::exists(reg.Path()));
}

TEST(RegistryTest, ValuesRoundTripAndKeepEachOther) {
    TempHome home;
    Tregistry reg(home.DataFolder());
    ASSERT_TRUE(reg.CreateKey());
    EXPECT_TRUE(reg.KeyExists());
    // CreateKey makes an empty file; the key exists as soon as the file does.
    EXPECT_EQ(fs::file_size(reg.Path()), 0u);
    EXPECT_EQ(reg.Read("pwd"), std::nullopt);

    const std::string base64 = "q83vASNFZ4mrze8BI0Vnidw=";  // '=' inside a value is text
    ASSERT_TRUE(reg.Write("pwd", base64));
    ASSERT_TRUE(reg.Write("checked", "1"));
    ASSERT_TRUE(reg.Write("FIRST RUN", "1"));
    // A second write to a name replaces its value.
    ASSERT_TRUE(reg.Write("FIRST RUN", "0"));
    ASSERT_TRUE(reg.Write("empty", ""));
    Tregistry other(home.DataFolder());  // a second reader sees the file, not a cache
    EXPECT_EQ(other.Read("pwd"), base64);
    EXPECT_EQ(other.Read("checked"), "1");
    EXPECT_EQ(other.Read("FIRST RUN"), "0");
    EXPECT_EQ(other.Read("empty"), "");
    EXPECT_EQ(other.Read("missing"), std::nullopt);
    // The file is not readable by others.
    EXPECT_EQ(fs::status(reg.Path()).permissions() & fs::perms::others_read, fs::perms::none);

    // Creating an existing key keeps its values.
    EXPECT_TRUE(reg.CreateKey());
    EXPECT_EQ(reg.Read("pwd"), base64);
}

TEST(RegistryTest, RejectsWhatWouldBreakTheFile) {
    TempHome home;
    Tregistry reg(home.DataFolder());
    ASSERT_TRUE(reg.CreateKey());
    ASSERT_TRUE(reg.Write("checked", "1"));
    // The embedded newline would otherwise add a second "checked" line.
    EXPECT_FALSE(reg.Write("pwd", "line1\nchecked=0"));
    EXPECT_FALSE(reg.Write("a=b", "1"));
    EXPECT_FALSE(reg.Write("[x]", "1"));
    EXPECT_FALSE(reg.Write("", "1"));
    // Refused writes leave earlier values as they were and add none.
    EXPECT_EQ(reg.Read("checked"), "1");
    EXPECT_EQ(reg.Read("pwd"), std::nullopt);
}

TEST(RegistryTest, CreateKeyMakesTheDataFolder) {
    TempHome home;
    // A folder two levels down that does not exist yet.
    std::string folder = home.Home() + "/fresh/ptConsole";  // trailing slash added
    Tregistry reg(folder);
    EXPECT_EQ(reg.Path(), folder + "/registry.ini");
    ASSERT_TRUE(reg.CreateKey());
    EXPECT_TRUE(reg.Write("LANGUAGE", "polish"));
    EXPECT_EQ(reg.Read("LANGUAGE"), "polish");
}

}  // namespace
