// The settings file: where it is, how its integers are read, and the values
// a calibration run derives from it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "calibration/calibration_settings.h"
#include "platform/profile_reader.h"
#include "calibration/settings_file.h"

namespace kr4v {
namespace {

namespace fs = std::filesystem;

// A scratch folder of its own per test, removed afterwards.
class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder name joins the suite and test names, so each test gets a folder of its own
        // under the system temp directory.
        folder_ = fs::temp_directory_path() /
                  (std::string("kr4v_settings_") + info->test_suite_name() + "_" + info->name());
        // A folder left over from an interrupted run is removed first; the error_code overload
        // keeps a missing folder from throwing.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // Errors are ignored here too, so a test that already removed files does not fail at
        // teardown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Overwrites any existing file of that name and returns its full path; the default name is the
    // settings file name the library looks for.
    std::string write(const std::string& text, const std::string& name = "zqkr4v.ini") {
        const fs::path path = folder_ / name;
        // Binary mode keeps the "\r\n" endings of the text as written on every host; the temporary
        // stream is closed at the end of the statement, so the file is complete before the path is
        // returned.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    fs::path folder_;
};

// Outside Windows the backslashes of the folder become slashes, so "\opt\scanner" gives
// "/opt/scanner/zqkr4v.ini".
TEST(SettingsPath, JoinsTheFileNameOntoTheFolderInHostSyntax) {
#ifdef _WIN32
    EXPECT_EQ(settingsPathIn("C:\\scanner", kSettingsFileName), "C:\\scanner\\zqkr4v.ini");
    EXPECT_EQ(settingsPathIn("C:\\scanner", kGammaSettingsFileName), "C:\\scanner\\pvwm.ini");
    const std::string separator = "\\";
#else
    EXPECT_EQ(settingsPathIn("\\opt\\scanner", kSettingsFileName), "/opt/scanner/zqkr4v.ini");
    EXPECT_EQ(settingsPathIn("\\opt\\scanner", kGammaSettingsFileName), "/opt/scanner/pvwm.ini");
    const std::string separator = "/";
#endif
    // Beside the library itself.
    EXPECT_NE(locateSettingsFile().find(separator + "zqkr4v.ini"), std::string::npos);
}

TEST_F(SettingsFolder, MissingFileSectionOrKeyGivesTheDefault) {
    // Three ways to miss a value: no file, the key only under another section, and the key absent;
    // FACTOR under [ZQK] is the one value read.
    EXPECT_EQ(readSetting((folder_ / "absent.ini").string(), "LEDSTOP", 6000), 6000);
    const std::string path = write("[OTHER]\nLEDSTOP=700\n[ZQK]\nFACTOR=90\n");
    EXPECT_EQ(readSetting(path, "LEDSTOP", 6000), 6000);
    EXPECT_EQ(readSetting(path, "FACTOR", 100), 90);
}

// Only a regular file is read: a FIFO (which would block the open until a
// writer comes) or a directory (which cannot be read) gives the defaults,
// as a missing file does.
TEST_F(SettingsFolder, SomethingOtherThanAFileGivesTheDefaults) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& path);
    };
    const Case cases[] = {
#ifndef _WIN32  // Windows has no FIFO in its file system
        {"fifo", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
#endif
        {"directory", [](const fs::path& path) { fs::create_directory(path); }},
    };
    for (const Case& c : cases) {
        const fs::path path = folder_ / c.what;
        c.make(path);
        // Both readSetting and the profile reader return the default here, just as for a missing
        // file.
        EXPECT_EQ(readSetting(path.string(), "LEDSTOP", 6000), 6000) << c.what;
        EXPECT_EQ(platform::readProfileInt(path.string(), "Default Setting", "GammaDefault", 22), 22) << c.what;
    }
}

// Key and section match without regard to case; spaces, quotes, a sign, a 0x prefix, trailing text
// and a ";" comment are tolerated. Note that "KEY=abc" gives 0 while "KEY=" gives the default 77,
// and a commented-out line or the longer key "KEYS" also gives 77.
TEST_F(SettingsFolder, ReadsIntegersAsTheProfileReaderDoes) {
    struct Case {
        const char* line;
        int32_t expected;
    };
    const Case cases[] = {
        {"KEY=12", 12},          {"KEY = 12 ", 12},   {"key=12", 12},        {"KEY=12abc", 12},
        {"KEY=abc", 0},          {"KEY=-3", -3},      {"KEY=+7", 7},         {"KEY=\"42\"", 42},
        {"KEY=", 77},            {"KEY=0x10", 16},     {"KEY=12 ;note", 12},  {"  KEY=5", 5},
        {";KEY=9", 77},          {"KEYS=9", 77},
    };
    for (const Case& c : cases) {
        // The lowercase "[zqk]" header and CRLF endings are part of every case; each case rewrites
        // the same file.
        const std::string path = write(std::string("[zqk]\r\n") + c.line + "\r\n");
        EXPECT_EQ(platform::readProfileInt(path, "ZQK", "KEY", 77), c.expected) << c.line;
    }
}

TEST_F(SettingsFolder, FirstOccurrenceWins) {
    const std::string path = write(
        "[ZQK]\nLEDSTOP=700\nLEDSTOP=800\n[Other]\nFACTOR=5\n[ZQK]\nLEDSTOP=900\nFACTOR=60\n");
    // Of the two LEDSTOP lines in the first [ZQK], 700 is taken, and the 900 in the second [ZQK]
    // is never reached.
    EXPECT_EQ(readSetting(path, "LEDSTOP", 6000), 700);
    // Only the first section of a name counts.
    EXPECT_EQ(readSetting(path, "FACTOR", 100), 100);
}

// readSetting keeps only the low 16 bits: 65536 gives 0, 65537 gives 1, -1 gives 65535 and 70000
// gives 4464; readSetting32 returns 70000 whole.
TEST_F(SettingsFolder, KeepsTheLow16BitsExceptForAdjExposure) {
    const std::string path =
        write("[ZQK]\nA=65536\nB=65537\nC=-1\nD=70000\nADJEXPOSURE=70000\n");
    EXPECT_EQ(readSetting(path, "A", 1), 0);
    EXPECT_EQ(readSetting(path, "B", 1), 1);
    EXPECT_EQ(readSetting(path, "C", 1), 65535);
    EXPECT_EQ(readSetting(path, "D", 1), 70000 - 65536);
    EXPECT_EQ(readSetting32(path, "ADJEXPOSURE", 1), 70000u);
}

TEST_F(SettingsFolder, WorksInAFolderFarLongerThanAHundredCharacters) {
    // On Windows the path stays within the 260 characters of its ANSI file
    // calls.
#ifdef _WIN32
    constexpr int kLevels = 3;
#else
    // Six levels of 40 characters add 246 characters to the temp folder; Windows gets three, 123.
    constexpr int kLevels = 6;
#endif
    fs::path deep = folder_;
    for (int i = 0; i < kLevels; ++i) deep /= std::string(40, static_cast<char>('a' + i));
    fs::create_directories(deep);
    std::ofstream(deep / "zqkr4v.ini") << "[ZQK]\nLEDSTOP=1300\n";
    std::string driverFolder = deep.string();
    // Slashes become backslashes, so the folder is handed over in the backslash form
    // settingsPathIn takes, as in the SettingsPath test.
    for (char& c : driverFolder) c = c == '/' ? '\\' : c;
    const std::string path = settingsPathIn(driverFolder, kSettingsFileName);
    // Guards that the path really is long before the read is checked.
    ASSERT_GT(path.size(), 200u);
    EXPECT_EQ(readSetting(path, "LEDSTOP", 6000), 1300);
}

// Nothing is cached between calls: each readCalibrationSettings reads the file anew, and once the
// file is gone the green white minimum falls back to 225.
TEST_F(SettingsFolder, AChangedFileTakesEffectAtTheNextRead) {
    const std::string path = write("[ZQK]\nL1_G_W_MIN=200\n");
    EXPECT_EQ(readCalibrationSettings(path).channels[1].whiteLow, 200);
    write("[ZQK]\nL1_G_W_MIN=210\n");
    EXPECT_EQ(readCalibrationSettings(path).channels[1].whiteLow, 210);
    fs::remove(path);
    EXPECT_EQ(readCalibrationSettings(path).channels[1].whiteLow, 225);
}

TEST_F(SettingsFolder, WithoutAFileEveryKeyHasItsDefault) {
    const CalibrationSettings s = readCalibrationSettings((folder_ / "none.ini").string());
    EXPECT_EQ(s.blackShading, 1);
    EXPECT_EQ(s.rawData, 0);
    EXPECT_EQ(s.factor, 100);
    // 343 and 191 match the DerivedSettings cases for an LED stop of 6000 and a CIS vsat of 15.
    EXPECT_EQ(startExposure(s), 343);
    EXPECT_EQ(coarseTarget(s), 191);
    for (const ChannelTargets& t : s.channels) {
        EXPECT_EQ(t.whiteLow, 225);
        EXPECT_EQ(t.whiteHigh, 235);
        EXPECT_EQ(t.darkLow, 15);
        EXPECT_EQ(t.darkHigh, 25);
        EXPECT_EQ(t.centringGain, 2);
    }
    const PositionSettings p = readPositionSettings((folder_ / "none.ini").string());
    EXPECT_EQ(p.topAdd, 120);
    EXPECT_EQ(p.taLeftAdd, 1700);
    EXPECT_EQ(p.taTopAdd, 900);
    EXPECT_EQ(p.taKStartY, 2600);
}

// R, G and B are channels 0, 1 and 2; W_MIN, W_MAX, D_MIN and D_MAX set whiteLow, whiteHigh,
// darkLow and darkHigh. BGAIN_INIT sets only the blue centring gain, so green keeps 2.
TEST_F(SettingsFolder, EveryChannelReadsItsOwnKeys) {
    const std::string path = write(
        "[ZQK]\nL1_R_W_MAX=201\nL1_G_W_MIN=202\nL1_B_D_MAX=33\nL1_R_D_MIN=11\nBGAIN_INIT=5\n"
        "KSTARTY=40\nTAKSTARTY=2500\n");
    const CalibrationSettings s = readCalibrationSettings(path);
    EXPECT_EQ(s.channels[0].whiteHigh, 201);
    EXPECT_EQ(s.channels[1].whiteLow, 202);
    EXPECT_EQ(s.channels[2].darkHigh, 33);
    EXPECT_EQ(s.channels[0].darkLow, 11);
    EXPECT_EQ(s.channels[2].centringGain, 5);
    EXPECT_EQ(s.channels[1].centringGain, 2);
    const PositionSettings p = readPositionSettings(path);
    EXPECT_EQ(p.kStartY, 40);
    EXPECT_EQ(p.taKStartY, 2500);
}

TEST(DerivedSettings, StartExposureAndCoarseTarget) {
    struct Case {
        uint16_t ledStop;
        uint16_t start;
    };
    // Every case fits (ledStop - 500) / 16 rounded down, with 0 for anything below 516: 6000 gives
    // 5500 / 16 = 343.75, so 343.
    for (const Case c : {Case{6000, 343}, Case{500, 0}, Case{515, 0}, Case{516, 1},
                         Case{8000, 468}, Case{499, 0}, Case{0, 0}}) {
        CalibrationSettings s;
        s.ledStop = c.ledStop;
        EXPECT_EQ(startExposure(s), c.start) << c.ledStop;
    }
    struct Target {
        uint16_t cisVsat;
        uint16_t target;
    };
    // Every case fits cisVsat * 255 / 20 rounded down and capped at 240: 15 gives 191.25, so 191,
    // while 19 gives 242.25, capped to 240.
    for (const Target t : {Target{15, 191}, Target{18, 229}, Target{19, 240}, Target{20, 240},
                           Target{0, 0}}) {
        CalibrationSettings s;
        s.cisVsat = t.cisVsat;
        EXPECT_EQ(coarseTarget(s), t.target) << t.cisVsat;
    }
}

}  // namespace
}  // namespace kr4v
