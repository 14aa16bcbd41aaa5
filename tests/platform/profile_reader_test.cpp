// The driver's own profile reader against a table of awkward settings files.
// The expected values are those of the system's reader (GetPrivateProfileIntA
// under Wine); on Windows the table also holds the system's reader to them,
// so the two readers are proven to agree.
#include "platform/profile_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kr4v::platform {
namespace {

namespace fs = std::filesystem;

// One row of the table: a file's exact bytes and the value that both readers must give for key
// LEDSTOP in section ZQK with default 77.
struct ProfileCase {
    const char* name;
    std::string text;  // the file's bytes
    int32_t expected;  // section "ZQK", key "LEDSTOP", default 77
};

// Widens each ASCII character to two bytes after a byte order mark; little-endian puts the
// character first and big-endian puts the zero first, e.g. 'A' gives "A\0" or "\0A".
std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        bytes.push_back(bigEndian ? '\0' : c);
        bytes.push_back(bigEndian ? c : '\0');
    }
    return bytes;
}

// In the table, 77 means the reader fell back to the default, while 0 means the key was found but
// no number was parsed from it. Wrapping cases keep the low 32 bits: 99999999999 minus 23 times
// 4294967296 is 1215752191, 4294967295 read as a signed 32-bit value is -1, and 0x100000010 keeps
// 0x10, that is 16. Removing the byte order mark with substr(2) leaves UTF-16 bytes that are not
// recognised, giving the default.
const ProfileCase kCases[] = {
    // Names and layout.
    {"SectionAndKeyInAnyCase", "[zqk]\nledstop=700\n", 700},
    {"IndentedKey", "[ZQK]\n   LEDSTOP=700\n", 700},
    {"TabIndentedKey", "[ZQK]\n\tLEDSTOP=700\n", 700},
    {"IndentedSection", "  [ZQK]\nLEDSTOP=700\n", 700},
    {"SpacesAroundEquals", "[ZQK]\nLEDSTOP \t=  700  \n", 700},
    {"SpacesInsideBrackets", "[ ZQK ]\nLEDSTOP=700\n", 700},
    {"TextAfterTheBracket", "[ZQK] old\nLEDSTOP=700\n", 700},
    {"NameRunsToTheLastBracket", "[ZQK]x]\nLEDSTOP=700\n", 77},
    {"KeyBeforeAnySection", "LEDSTOP=5\n[ZQK]\n", 77},
    {"NoNewlineAtTheEnd", "[ZQK]\nLEDSTOP=700", 700},
    // Quotes.
    {"DoubleQuoted", "[ZQK]\nLEDSTOP=\"700\"\n", 700},
    {"SingleQuoted", "[ZQK]\nLEDSTOP='700'\n", 700},
    {"SpaceInsideQuotes", "[ZQK]\nLEDSTOP=\" 700\"\n", 700},
    {"UnbalancedQuote", "[ZQK]\nLEDSTOP=\"700\n", 0},
    {"TextAfterTheQuotes", "[ZQK]\nLEDSTOP=\"700\" x\n", 0},
    {"EmptyQuotes", "[ZQK]\nLEDSTOP=\"\"\n", 77},
    // Trailing text and the 29 characters kept of a value.
    {"TrailingLetters", "[ZQK]\nLEDSTOP=700abc\n", 700},
    {"TrailingComment", "[ZQK]\nLEDSTOP=700 ;note\n", 700},
    {"SpaceBetweenDigits", "[ZQK]\nLEDSTOP=7 00\n", 7},
    {"LettersOnly", "[ZQK]\nLEDSTOP=abc\n", 0},
    {"TwentyEightCharacters", "[ZQK]\nLEDSTOP=0000000000000000000000000700\n", 700},
    {"ThirtyFourCharacters", "[ZQK]\nLEDSTOP=0000000000000000000000000000000700\n", 0},
    {"LongQuotedValue", "[ZQK]\nLEDSTOP=\"0000000000000000000000000000700\"\n", 7},
    {"ControlCharacterInsideQuotes", "[ZQK]\nLEDSTOP=\"\x01" "700\"\n", 700},
    // Signs.
    {"Minus", "[ZQK]\nLEDSTOP=-5\n", -5},
    {"Plus", "[ZQK]\nLEDSTOP=+7\n", 7},
    {"SpaceAfterTheSign", "[ZQK]\nLEDSTOP=- 5\n", 0},
    {"TwoSigns", "[ZQK]\nLEDSTOP=+-5\n", 0},
    {"SignAlone", "[ZQK]\nLEDSTOP=-\n", 0},
    {"WrapsAt32Bits", "[ZQK]\nLEDSTOP=99999999999\n", 1215752191},
    {"LargestUnsigned", "[ZQK]\nLEDSTOP=4294967295\n", -1},
    // Comments.
    {"SemicolonComment", "[ZQK]\n;LEDSTOP=9\n", 77},
    {"IndentedSemicolon", "[ZQK]\n  ;LEDSTOP=9\nLEDSTOP=5\n", 5},
    {"HashIsPartOfTheName", "[ZQK]\n#LEDSTOP=9\n", 77},
    // Duplicates: the first section of a name and the first key count.
    {"DuplicateKey", "[ZQK]\nLEDSTOP=700\nLEDSTOP=800\n", 700},
    {"DuplicateKeyInOtherCase", "[ZQK]\nledstop=1\nLEDSTOP=2\n", 1},
    {"KeyOnlyInTheSecondSection", "[ZQK]\nA=1\n[X]\nLEDSTOP=3\n[ZQK]\nLEDSTOP=700\n", 77},
    {"KeyInBothSections", "[ZQK]\nLEDSTOP=700\n[ZQK]\nLEDSTOP=800\n", 700},
    // Line ends.
    {"CarriageReturnsOnly", "[ZQK]\rLEDSTOP=700\r", 700},
    {"CrLf", "[ZQK]\r\nLEDSTOP=700\r\n", 700},
    {"LfCr", "[ZQK]\n\rLEDSTOP=700\n\r", 700},
    // A header without "]" is no header.
    {"MissingBracket", "[ZQK\nLEDSTOP=700\n", 77},
    {"MissingBracketKeepsTheSection", "[ZQK]\n[OTHER\nLEDSTOP=700\n", 700},
    {"MissingBracketAfterAnotherSection", "[OTHER]\n[ZQK\nLEDSTOP=700\n", 77},
    // A key without "=" has no value: the default, and it hides later ones.
    {"KeyWithoutEquals", "[ZQK]\nLEDSTOP\n", 77},
    {"KeyWithoutEqualsComesFirst", "[ZQK]\nLEDSTOP\nLEDSTOP=700\n", 77},
    {"EmptyValue", "[ZQK]\nLEDSTOP=\n", 77},
    {"BlankValue", "[ZQK]\nLEDSTOP=   \n", 77},
    {"EqualsInTheValue", "[ZQK]\nLEDSTOP==700\n", 0},
    // Hexadecimal-looking values: lower-case prefixes only.
    {"Hexadecimal", "[ZQK]\nLEDSTOP=0x10\n", 16},
    {"HexadecimalUpperDigits", "[ZQK]\nLEDSTOP=0xFF\n", 255},
    {"UpperCaseX", "[ZQK]\nLEDSTOP=0X1F\n", 0},
    {"PrefixWithoutDigits", "[ZQK]\nLEDSTOP=0x\n", 0},
    {"NegativeHexadecimal", "[ZQK]\nLEDSTOP=-0x10\n", -16},
    {"HexadecimalWraps", "[ZQK]\nLEDSTOP=0x100000010\n", 16},
    {"LeadingZeroIsDecimal", "[ZQK]\nLEDSTOP=010\n", 10},
    {"OctalPrefix", "[ZQK]\nLEDSTOP=0o17\n", 15},
    {"BinaryPrefix", "[ZQK]\nLEDSTOP=0b101\n", 5},
    {"BinaryPrefixWrongDigit", "[ZQK]\nLEDSTOP=0b2\n", 0},
    // Encodings.
    {"Utf8ByteOrderMark", "\xEF\xBB\xBF[ZQK]\nLEDSTOP=700\n", 700},
    {"Utf16LittleEndian", utf16("[ZQK]\r\nLEDSTOP=700\r\n", false), 700},
    {"Utf16BigEndian", utf16("[ZQK]\r\nLEDSTOP=-0x10\r\n", true), -16},
    {"Utf16WithoutByteOrderMark", utf16("[ZQK]\r\nLEDSTOP=700\r\n", false).substr(2), 77},
};

// Each case gets its own temporary folder named after the case, so cases do not share a settings
// file.
class ProfileReaderTable : public ::testing::TestWithParam<ProfileCase> {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("kr4v_profile_" + std::string(GetParam().name));
        fs::create_directories(folder_);
        path_ = (folder_ / "zqkr4v.ini").string();
        // Written in binary mode so that carriage returns, byte order marks and zero bytes reach
        // the file unchanged. The temporary stream is flushed and closed at the end of the
        // statement, before the test reads the file.
        std::ofstream(path_, std::ios::binary) << GetParam().text;
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_;
    std::string path_;
};

TEST_P(ProfileReaderTable, GivesTheSystemReadersValue) {
    EXPECT_EQ(readProfileFileInt(path_, "ZQK", "LEDSTOP", 77), GetParam().expected);
#ifdef _WIN32
    // On Windows the same file goes through the system reader too, holding it to the same expected
    // value.
    EXPECT_EQ(readProfileInt(path_, "ZQK", "LEDSTOP", 77), GetParam().expected) << "system reader";
#endif
}

// The case name becomes the test name, so each name must stay a valid identifier and be unique in
// the table.
INSTANTIATE_TEST_SUITE_P(Files, ProfileReaderTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ProfileReader, MissingFileGivesTheDefault) {
    // This path is never created, so both readers must return the default of 77 for a file that
    // does not exist.
    const std::string absent = (fs::temp_directory_path() / "kr4v_profile_absent.ini").string();
    EXPECT_EQ(readProfileFileInt(absent, "ZQK", "LEDSTOP", 77), 77);
    EXPECT_EQ(readProfileInt(absent, "ZQK", "LEDSTOP", 77), 77);
}

}  // namespace
}  // namespace kr4v::platform
