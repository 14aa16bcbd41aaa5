// The command line: values reach the options, bad ones end with the
// bad-option status and one line.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "exit_status.h"
#include "scan_area.h"
#include "scan_options.h"

namespace kr4v::tool {
namespace {

// An empty `exit` means the program goes on to scan; a set value is the status to stop with. `out`
// and `err` hold whatever the parser printed.
struct Parsed {
    std::optional<int> exit;
    ScanOptions options;
    std::string out;
    std::string err;
};

// Puts the program name in front as argv[0], so each test passes only the options. Both output
// streams are captured.
Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kr4v-scan");
    Parsed parsed;
    std::ostringstream out, err;
    parsed.exit = parseScanOptions(static_cast<int>(args.size()), args.data(), parsed.options, out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

// With no options: 8-bit colour at 300 dpi over a 216 by 297 mm area, output to standard output,
// and the device chosen automatically.
TEST(ScanOptions, DefaultsScanTheWholeGlassInColourAt300Dpi) {
    const Parsed parsed = parse({});
    ASSERT_FALSE(parsed.exit);
    EXPECT_EQ(parsed.options.mode, ColourMode::color);
    EXPECT_EQ(parsed.options.depth, 8);
    EXPECT_EQ(parsed.options.resolution, 300u);
    EXPECT_DOUBLE_EQ(parsed.options.area.width, 216);
    EXPECT_DOUBLE_EQ(parsed.options.area.height, 297);
    EXPECT_FALSE(parsed.options.transparency);
    EXPECT_TRUE(parsed.options.toStandardOutput());
    EXPECT_EQ(parsed.options.device, DeviceChoice::automatic);
}

TEST(ScanOptions, ValuesReachTheOptions) {
    // -l, -t, -x and -y set left, top, width and height. --virtual=... gives its value in the
    // joined form.
    const Parsed parsed = parse({"--mode", "gray", "--depth", "16", "--resolution", "1200", "-l", "10", "-t",
                                 "20", "-x", "30.5", "-y", "40", "--source", "transparency", "--gamma", "2.2",
                                 "--format", "tiff", "-o", "out.img", "--virtual=pattern=1", "--document",
                                 "chart", "-q"});
    ASSERT_FALSE(parsed.exit) << parsed.err;
    const ScanOptions& o = parsed.options;
    EXPECT_EQ(o.mode, ColourMode::gray);
    EXPECT_EQ(o.depth, 16);
    EXPECT_TRUE(o.depthGiven);
    EXPECT_EQ(o.resolution, 1200u);
    EXPECT_DOUBLE_EQ(o.area.left, 10);
    EXPECT_DOUBLE_EQ(o.area.top, 20);
    EXPECT_DOUBLE_EQ(o.area.width, 30.5);
    EXPECT_DOUBLE_EQ(o.area.height, 40);
    EXPECT_TRUE(o.transparency);
    ASSERT_TRUE(o.gamma);
    EXPECT_DOUBLE_EQ(*o.gamma, 2.2);
    EXPECT_EQ(o.format, ImageFormat::tiff);
    EXPECT_EQ(o.output, "out.img");
    EXPECT_TRUE(o.virtualGiven);
    EXPECT_EQ(o.virtualOptions, "pattern=1");
    EXPECT_EQ(o.document, "chart");
    EXPECT_TRUE(o.quiet);
}

// Bare --virtual takes no value, so the -o that follows is parsed as its own option rather than
// swallowed.
TEST(ScanOptions, VirtualWithoutOptionsIsAFlag) {
    const Parsed parsed = parse({"--virtual", "-o", "x.png"});
    ASSERT_FALSE(parsed.exit) << parsed.err;
    EXPECT_TRUE(parsed.options.virtualGiven);
    EXPECT_EQ(parsed.options.virtualOptions, "");
    EXPECT_EQ(parsed.options.output, "x.png");
}

TEST(ScanOptions, BadValuesEndWithTheBadOptionStatusAndOneLine) {
    // Resolutions of 0 and 2400 lie outside the 1 to 1200 dpi allowed, and a depth of 12 is
    // refused. The last case gives --gamma and a --gamma-table file together.
    const std::vector<std::vector<const char*>> cases = {
        {"--mode", "sepia"},         {"--depth", "12"},         {"--resolution", "0"},
        {"--resolution", "2400"},    {"-x", "0"},               {"-l", "-1"},
        {"--source", "slide"},       {"--threshold", "256"},    {"--format", "gif"},
        {"--gamma", "0"},            {"--gamma-table", "/nonexistent/table"},
        {"--device", "usb"},         {"--no-such-option"},      {"--gamma", "2", "--gamma-table", "/etc/hostname"},
    };
    for (const auto& args : cases) {
        const Parsed parsed = parse(args);
        ASSERT_TRUE(parsed.exit) << args[0];
        EXPECT_EQ(*parsed.exit, exitCode(ExitStatus::badOption)) << args[0];
        // rfind from position 0 checks that the message starts with the program's prefix.
        EXPECT_EQ(parsed.err.rfind("kr4v-scan: ", 0), 0u) << parsed.err;
        // Exactly one newline, so the whole complaint is a single line.
        EXPECT_EQ(std::count(parsed.err.begin(), parsed.err.end(), '\n'), 1) << parsed.err;
    }
}

// A captureless lambda converts to this plain function pointer, which lets each case carry its own
// check in an array.
struct SpellingCase {
    std::vector<const char*> args;
    bool (*holds)(const ScanOptions&);
};

// What a scanimage user types means what it means there.
TEST(ScanOptions, ScanimageSpellingsAreTakenWithTheirMeaning) {
    // Mode words are matched without regard to case, and grey and colour are accepted too. Any
    // batch option, including --batch-count and --batch-start alone, turns batch mode on.
    const SpellingCase cases[] = {
        {{"-p"}, [](const ScanOptions& o) { return o.progress; }},
        {{"--progress"}, [](const ScanOptions& o) { return o.progress; }},
        {{"-L"}, [](const ScanOptions& o) { return o.list; }},
        {{"--list-devices"}, [](const ScanOptions& o) { return o.list; }},
        {{"-V"}, [](const ScanOptions& o) { return o.version; }},
        {{"--version"}, [](const ScanOptions& o) { return o.version; }},
        {{"-d", "virtual"}, [](const ScanOptions& o) { return o.device == DeviceChoice::virtualScanner; }},
        {{"--device-name", "kr4v:scanner"}, [](const ScanOptions& o) { return o.device == DeviceChoice::scanner; }},
        {{"--output-file", "a.png"}, [](const ScanOptions& o) { return o.outputGiven && o.output == "a.png"; }},
        {{"--mode", "Lineart"}, [](const ScanOptions& o) { return o.mode == ColourMode::lineArt; }},
        {{"--mode", "LINEART"}, [](const ScanOptions& o) { return o.mode == ColourMode::lineArt; }},
        {{"--mode", "Gray"}, [](const ScanOptions& o) { return o.mode == ColourMode::gray; }},
        {{"--mode", "grey"}, [](const ScanOptions& o) { return o.mode == ColourMode::gray; }},
        {{"--mode", "Color"}, [](const ScanOptions& o) { return o.mode == ColourMode::color; }},
        {{"--mode", "colour"}, [](const ScanOptions& o) { return o.mode == ColourMode::color; }},
        {{"--batch"}, [](const ScanOptions& o) { return o.batch.enabled && o.batch.pattern.empty(); }},
        {{"--batch=p%03d.png"}, [](const ScanOptions& o) { return o.batch.enabled && o.batch.pattern == "p%03d.png"; }},
        {{"--batch-count", "3", "--batch-start", "7"},
         [](const ScanOptions& o) { return o.batch.enabled && o.batch.count == 3 && o.batch.start == 7; }},
        {{"--batch-prompt"}, [](const ScanOptions& o) { return o.batch.enabled && o.batch.prompt; }},
    };
    for (const SpellingCase& c : cases) {
        const Parsed parsed = parse(c.args);
        ASSERT_FALSE(parsed.exit) << c.args[0] << ": " << parsed.err;
        EXPECT_TRUE(c.holds(parsed.options)) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
    }
}

// A parser message names the option and the rule, never internal numbers.
TEST(ScanOptions, MessagesSpeakPlainly) {
    // Each message is compared whole, including the "(see --help)" hint and the trailing newline.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"-x", "0"}, "kr4v-scan: -x must be more than 0 mm (see --help)\n"},
        {{"-t", "-2"}, "kr4v-scan: -t must be at least 0 mm (see --help)\n"},
        {{"--mode", "sepia"}, "kr4v-scan: --mode takes Lineart, Gray or Color, not \"sepia\" (see --help)\n"},
        {{"--resolution", "2400"}, "kr4v-scan: --resolution must be 1 to 1200 dpi (see --help)\n"},
    };
    for (const auto& [args, message] : cases) EXPECT_EQ(parse(args).err, message);
}

TEST(ScanOptions, HelpListsTheExitStatuses) {
    // --help stops the program with status 0 and writes to standard output, which must name every
    // meaning in exitStatusTable.
    const Parsed parsed = parse({"--help"});
    ASSERT_TRUE(parsed.exit);
    EXPECT_EQ(*parsed.exit, 0);
    for (const ExitStatusInfo& info : exitStatusTable()) {
        EXPECT_NE(parsed.out.find(std::string(info.meaning)), std::string::npos) << info.meaning;
    }
}

// An area in millimetres, whether it is accepted, and the expected window in 300ths of an inch.
struct AreaCase {
    AreaMm area;
    bool ok;
    Window300 window;
};

TEST(ScanArea, MillimetresBecome300thsOfAnInchWithinTheGlass) {
    // 25.4 mm is one inch, or 300 units. So the third case gives left 300, top 600, right (25.4 +
    // 25.4 mm) 600 and bottom (50.8 + 2.54 mm) 630. 216 mm would be 2551.2 units, yet it is
    // accepted as 2550, while 217 mm (2563) is refused. 0.01 mm is about 0.12 units, under one, so
    // it is refused.
    const AreaCase cases[] = {
        {{0, 0, 216, 297}, true, {0, 0, 2550, 3508}},       // default: the whole glass
        {{0, 0, 215.9, 297.18}, true, {0, 0, 2550, 3510}},  // the glass exactly
        {{25.4, 50.8, 25.4, 2.54}, true, {300, 600, 600, 630}},
        {{0, 0, 217, 100}, false, {}},                      // wider than the glass
        {{100, 0, 120, 100}, false, {}},                    // reaches past the right edge
        {{0, 200, 100, 100}, false, {}},                    // reaches past the bottom
        {{0, 0, 0.01, 10}, false, {}},                      // under one unit wide
    };
    for (const AreaCase& c : cases) {
        Window300 window;
        std::string error;
        ASSERT_EQ(windowFromArea(c.area, window, error), c.ok) << c.area.left << " " << c.area.width;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(window.left, c.window.left);
        EXPECT_EQ(window.top, c.window.top);
        EXPECT_EQ(window.right, c.window.right);
        EXPECT_EQ(window.bottom, c.window.bottom);
    }
}

}  // namespace
}  // namespace kr4v::tool
