// Gamma tables the tool hands the driver: shape, end points, file loading.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "gamma_table.h"

namespace kr4v::tool {
namespace {

// For both depths the table is three sections of gammaSectionEntries(bits) entries, each running
// from 0 to the depth's top value. With gamma 2.2 the middle entry of the first section must land
// above half of that top.
TEST(GammaTable, BuiltTablesHaveTheDriversShapeAndEndPoints) {
    for (int bits : {8, 16}) {
        const std::vector<uint16_t> table = buildGammaTable(2.2, bits);
        const size_t n = gammaSectionEntries(bits);
        const uint16_t top = bits == 16 ? 65535 : 255;
        ASSERT_EQ(table.size(), 3 * n);
        for (size_t section = 0; section < 3; ++section) {
            EXPECT_EQ(table[section * n], 0);
            EXPECT_EQ(table[section * n + n - 1], top);
        }
        EXPECT_GT(table[n / 2], top / 2) << "gamma above 1 brightens the middle";
    }
    const std::vector<uint16_t> linear = buildGammaTable(1.0, 8);
    EXPECT_EQ(linear[2048], 128);  // 2048 / 4095 * 255 = 127.53
}

// Each write overwrites the same temporary path, so a second write in one test replaces the file's
// contents. TearDown deletes the file once the test is done.
class GammaFile : public ::testing::Test {
protected:
    std::string write(const std::string& text) {
        path_ = ::testing::TempDir() + "kr4v_gamma_table.txt";
        std::ofstream(path_) << text;
        return path_;
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

// Builds `count` copies of `value` as decimal text, 16 to a line, so the loader must accept both
// spaces and newlines as separators. For example, 4096 values make 256 lines.
std::string numbers(size_t count, unsigned value) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += std::to_string(value) + (i % 16 == 15 ? "\n" : " ");
    return text;
}

TEST_F(GammaFile, OneSectionServesAllColoursAndThreeAreTakenAsTheyStand) {
    std::vector<uint16_t> table;
    std::string error;
    // A file holding one 4096-entry section fills all three sections. Index 2 * 4096 + 5 lies in
    // the third section and still reads 7.
    ASSERT_TRUE(loadGammaTable(write(numbers(4096, 7)), 8, table, error)) << error;
    ASSERT_EQ(table.size(), 3 * 4096u);
    EXPECT_EQ(table[2 * 4096 + 5], 7);

    // Three sections are copied in order. Index 8191 + 4096 = 12287 is the last entry of the third
    // section.
    const std::string three = numbers(4096, 1) + numbers(4096, 2) + numbers(4096, 3);
    ASSERT_TRUE(loadGammaTable(write(three), 8, table, error)) << error;
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[4096], 2);
    EXPECT_EQ(table[8191 + 4096], 3);
}

TEST_F(GammaFile, WrongCountsValuesAndTextAreRefused) {
    // A file is judged against the depth it is loaded for. Only exactly one or exactly three full
    // sections are accepted, and the values must fit that depth and parse as non-negative numbers.
    const std::pair<std::string, int> bad[] = {
        {numbers(4095, 1), 8},           // one short
        {numbers(4096 * 3 + 1, 1), 8},   // one too many
        {numbers(4096, 256), 8},         // above 8 bits
        {numbers(4096, 1), 16},          // an 8-bit table for 16-bit samples
        {"1 2 three", 8},
        {"-1 " + numbers(4095, 1), 8},
    };
    for (const auto& [text, bits] : bad) {
        std::vector<uint16_t> table;
        std::string error;
        // Only the first 20 characters of a failing case are printed, because the text can run to
        // tens of kilobytes.
        EXPECT_FALSE(loadGammaTable(write(text), bits, table, error)) << text.substr(0, 20);
        // Every refusal must also explain itself in `error`.
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace kr4v::tool
