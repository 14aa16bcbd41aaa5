// Where kr4v-scan writes, and how it ends on a signal: the built tool run
// as a user runs it, on the virtual scanner. An ordinary file (or a link to
// one) is replaced only by a finished image; a device, a FIFO or standard
// output is written in place and never replaced; every signal that ends a
// scan stops it, parks the carriage and leaves no file.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "decoded_image.h"
#include "tool_runner.h"

namespace kr4v::tool {
namespace {

using testing::DecodedImage;
using testing::ScratchFolder;
using testing::ToolResult;

// A 20 x 10 mm grey strip at 50 dpi: 39 x 19 pixels, quick to scan.
const std::vector<std::string> kSmallScan = {"--virtual", "--mode", "gray", "--resolution", "50",
                                             "-x",        "20",     "-y",   "10"};
constexpr uint32_t kSmallWidth = 39;
constexpr uint32_t kSmallHeight = 19;

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool isSmallScan(const std::string& path) {
    DecodedImage image;
    std::string error;
    return testing::decodeImage(path, image, error) && image.width == kSmallWidth && image.height == kSmallHeight;
}

mode_t fileType(const std::string& path, bool follow) {
    struct stat status {};
    const int result = follow ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
    return result == 0 ? (status.st_mode & S_IFMT) : 0;
}

// What a case keeps open while the tool runs: the read end of a FIFO.
struct Held {
    int descriptor = -1;
    ~Held() {
        if (descriptor >= 0) close(descriptor);
    }
};

// Everything a check can look at after the run.
struct RunResult {
    const ScratchFolder& folder;
    const ToolResult& result;
    const std::string& standardOutput;
    Held& held;
};

// One kind of output: what is there before, what -o names, and what must
// hold afterwards.
struct OutputCase {
    const char* name;
    std::function<std::string(const ScratchFolder&, Held&)> prepare;  // returns the -o argument
    int status;
    std::function<void(const RunResult&)> check;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class ScanToolOutputs : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ScanToolOutputs, WriteInPlaceOrReplaceOnlyWhenDone) {
    const OutputCase& c = GetParam();
    ScratchFolder folder;
    Held held;
    const std::string target = c.prepare(folder, held);
    const std::string standardOutput = folder.path() + ".stdout";
    std::vector<std::string> args = kSmallScan;
    args.insert(args.end(), {"-o", target});
    const ToolResult result = testing::runTool(args, standardOutput);
    EXPECT_EQ(result.exitStatus, c.status) << result.errorText;
    c.check(RunResult{folder, result, standardOutput, held});
    std::remove(standardOutput.c_str());
}

const OutputCase kOutputs[] = {
    {"ExistingFileKeepsItsPermissions",
     [](const ScratchFolder& f, Held&) {
         std::ofstream(f.file("page.pnm")) << "earlier";
         chmod(f.file("page.pnm").c_str(), 0640);
         return f.file("page.pnm");
     },
     0,
     [](const RunResult& run) {
         EXPECT_TRUE(isSmallScan(run.folder.file("page.pnm")));
         struct stat status {};
         ASSERT_EQ(stat(run.folder.file("page.pnm").c_str(), &status), 0);
         EXPECT_EQ(status.st_mode & 07777, 0640u);
         EXPECT_EQ(run.folder.entries(), std::vector<std::string>{"page.pnm"});
     }},
    {"SymbolicLinkIsFollowed",
     [](const ScratchFolder& f, Held&) {
         mkdir(f.file("real").c_str(), 0755);
         std::ofstream(f.file("real/page.pnm")) << "earlier";
         symlink("real/page.pnm", f.file("out.pnm").c_str());
         return f.file("out.pnm");
     },
     0,
     [](const RunResult& run) {
         EXPECT_EQ(fileType(run.folder.file("out.pnm"), false), S_IFLNK) << "the link stays a link";
         EXPECT_TRUE(isSmallScan(run.folder.file("real/page.pnm")));
         EXPECT_EQ(run.folder.entries(), (std::vector<std::string>{"out.pnm", "real"}));
     }},
    {"FifoIsWrittenInPlace",
     [](const ScratchFolder& f, Held& held) {
         mkfifo(f.file("pipe").c_str(), 0644);
         // A reader holds the FIFO open; the small image fits its buffer.
         held.descriptor = open(f.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
         return f.file("pipe");
     },
     0,
     [](const RunResult& run) {
         EXPECT_EQ(fileType(run.folder.file("pipe"), false), S_IFIFO) << "not replaced by a file";
         std::string image;
         char buffer[4096];
         for (ssize_t got = read(run.held.descriptor, buffer, sizeof buffer); got > 0;
              got = read(run.held.descriptor, buffer, sizeof buffer)) {
             image.append(buffer, static_cast<size_t>(got));
         }
         std::ofstream(run.standardOutput, std::ios::binary) << image;
         EXPECT_TRUE(isSmallScan(run.standardOutput)) << "the image came through the FIFO";
         EXPECT_EQ(run.folder.entries(), std::vector<std::string>{"pipe"});
     }},
    {"DevNullStaysADevice",
     [](const ScratchFolder&, Held&) { return std::string("/dev/null"); },
     0,
     [](const RunResult& run) {
         EXPECT_EQ(fileType("/dev/null", false), S_IFCHR);
         EXPECT_TRUE(run.folder.entries().empty());
     }},
    {"DevFullFailsNamingIt",
     [](const ScratchFolder&, Held&) { return std::string("/dev/full"); },
     7,
     [](const RunResult& run) {
         EXPECT_EQ(fileType("/dev/full", false), S_IFCHR);
         EXPECT_NE(run.result.errorText.find("cannot write /dev/full"), std::string::npos) << run.result.errorText;
         EXPECT_TRUE(run.folder.entries().empty());
     }},
    {"DevStdoutIsTheStandardOutput",
     [](const ScratchFolder&, Held&) { return std::string("/dev/stdout"); },
     0,
     [](const RunResult& run) {
         EXPECT_EQ(fileType(run.standardOutput, false), S_IFREG);
         EXPECT_TRUE(isSmallScan(run.standardOutput));
     }},
    {"DashIsTheStandardOutput",
     [](const ScratchFolder&, Held&) { return std::string("-"); },
     0,
     [](const RunResult& run) {
         EXPECT_TRUE(isSmallScan(run.standardOutput));
         EXPECT_TRUE(run.folder.entries().empty());
     }},
};

INSTANTIATE_TEST_SUITE_P(EachKind, ScanToolOutputs, ::testing::ValuesIn(kOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Signals ----------------------------------------------------------------

enum class When { calibrating, writingRows };

struct SignalCase {
    const char* name;
    int signal;
    When when;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

// Waits up to a minute for `ready`.
bool waitFor(const std::function<bool()>& ready) {
    for (int i = 0; i < 1200; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::vector<std::string> journalLines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

class ScanToolSignals : public ::testing::TestWithParam<SignalCase> {};

// The scan is stopped (a stop block after the signal) and the carriage
// parked (a park after that), the temporary file is gone and the status is
// 128 + the signal.
TEST_P(ScanToolSignals, StopTheScanParkAndLeaveNoFile) {
    const SignalCase& c = GetParam();
    ScratchFolder folder;
    const std::string errors = folder.path() + ".stderr";
    const std::string journal = folder.path() + ".journal";
    const pid_t pid = testing::startTool({"--virtual=journal=" + journal, "--mode", "color", "--resolution", "150",
                                          "-p", "-o", folder.file("page.png")},
                                         "", errors);
    ASSERT_GT(pid, 0);
    if (c.when == When::calibrating) {
        // The scan's size is said just before StartScan calibrates.
        ASSERT_TRUE(waitFor([&] { return contents(errors).find("scanning ") != std::string::npos; }));
    } else {
        ASSERT_TRUE(waitFor([&] {
            for (const std::string& name : folder.entries()) {
                struct stat status {};
                if (stat(folder.file(name).c_str(), &status) == 0 && status.st_size > 20000) return true;
            }
            return false;
        }));
    }
    const size_t linesBefore = journalLines(journal).size();
    kill(pid, c.signal);
    const ToolResult result = testing::waitForTool(pid, errors);
    EXPECT_EQ(result.exitStatus, 128 + c.signal) << result.errorText;
    EXPECT_NE(result.errorText.find("scan cancelled"), std::string::npos) << result.errorText;
    EXPECT_NE(result.errorText.find("calibrating the scanner"), std::string::npos) << "said on the progress line";
    if (c.signal != SIGHUP && c.signal != SIGPIPE) {
        // A closed terminal or pipe has nobody to read the note.
        EXPECT_NE(result.errorText.find("cancelling"), std::string::npos) << result.errorText;
    }
    EXPECT_TRUE(folder.entries().empty()) << "no file, no temporary file";

    const std::vector<std::string> lines = journalLines(journal);
    std::remove(journal.c_str());
    ASSERT_GT(lines.size(), linesBefore);
    size_t stop = lines.size();
    for (size_t i = linesBefore; i < lines.size() && stop == lines.size(); ++i) {
        if (lines[i].rfind("1 41 ", 0) == 0) stop = i;
    }
    ASSERT_LT(stop, lines.size()) << "a stop block after the signal";
    EXPECT_EQ(lines.back(), "0 24 00") << "the carriage parked last";
}

INSTANTIATE_TEST_SUITE_P(Each, ScanToolSignals,
                         ::testing::Values(SignalCase{"Hangup", SIGHUP, When::writingRows},
                                           SignalCase{"Quit", SIGQUIT, When::writingRows},
                                           SignalCase{"BrokenPipe", SIGPIPE, When::writingRows},
                                           SignalCase{"Interrupt", SIGINT, When::writingRows},
                                           SignalCase{"Terminate", SIGTERM, When::writingRows},
                                           SignalCase{"InterruptWhileCalibrating", SIGINT, When::calibrating}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kr4v::tool
