// The back end through its SANE entry points, in this process, on the
// virtual scanner: the devices and the one-open rule, parameters that hold
// from before the scan to its last byte in every mode, and the ways a scan
// ends early (cancel, close, exit, a scanner that goes away), each leaving
// the scan stopped and the carriage parked in the virtual scanner's record.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/virtual_scanner.h"
#include "kr4vspi/kr4v_virtual.h"
#include "sane/sane_api.h"
#include "virtual_record.h"

extern "C" {
SANE_Status sane_kr4v_init(SANE_Int* version, SANE_Auth_Callback authorize);
void sane_kr4v_exit(void);
SANE_Status sane_kr4v_get_devices(const SANE_Device*** list, SANE_Bool localOnly);
SANE_Status sane_kr4v_open(SANE_String_Const name, SANE_Handle* handle);
void sane_kr4v_close(SANE_Handle handle);
const SANE_Option_Descriptor* sane_kr4v_get_option_descriptor(SANE_Handle handle, SANE_Int option);
SANE_Status sane_kr4v_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                                     SANE_Int* info);
SANE_Status sane_kr4v_get_parameters(SANE_Handle handle, SANE_Parameters* parameters);
SANE_Status sane_kr4v_start(SANE_Handle handle);
SANE_Status sane_kr4v_read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length);
void sane_kr4v_cancel(SANE_Handle handle);
SANE_Status sane_kr4v_set_io_mode(SANE_Handle handle, SANE_Bool nonBlocking);

// The id of the virtual scanner the back end attached last.
int __real_kr4v_virtual_attach(const char* options);
int __wrap_kr4v_virtual_attach(const char* options);
}

namespace {
std::atomic<int> lastAttached{-1};
}  // namespace

int __wrap_kr4v_virtual_attach(const char* options) {
    const int id = __real_kr4v_virtual_attach(options);
    lastAttached.store(id);
    return id;
}

namespace kr4v::sane {
namespace {

using testing::clearVirtualRecord;
using testing::lastVirtualRecord;
using testing::VirtualRecord;

constexpr uint8_t kStartCommand = 0x43;
constexpr uint8_t kParkCommand = 0x24;
constexpr uint8_t kStopBlock = 0x41;

// The scan was stopped and the carriage parked after the last scan began.
void expectStoppedAndParked(const std::vector<uint8_t>& commands, const std::vector<uint8_t>& blockCommands,
                            double carriageLine) {
    const auto lastStart = std::find(commands.rbegin(), commands.rend(), kStartCommand);
    ASSERT_NE(lastStart, commands.rend()) << "a scan was started";
    EXPECT_NE(std::find(commands.rbegin(), lastStart, kParkCommand), lastStart) << "parked after the last start";
    EXPECT_NE(std::find(blockCommands.begin(), blockCommands.end(), kStopBlock), blockCommands.end())
        << "the stop block was sent";
    EXPECT_EQ(carriageLine, 0) << "the carriage is home";
}

void expectStoppedAndParked(const VirtualRecord& record) {
    ASSERT_TRUE(record.taken) << "the virtual scanner was unplugged";
    EXPECT_FALSE(record.scanStarted);
    EXPECT_FALSE(record.streaming);
    expectStoppedAndParked(record.commands, record.blockCommands, record.carriageLine);
}

class SaneBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folderTemplate[] = "/tmp/kr4v-sane-XXXXXX";
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        folder_ = folderTemplate;
        std::ofstream(folder_ + "/kr4v.conf") << "# test devices\n"
                                              << "virtual document=chart,warmup-ms=0,park-ms=0\n"
                                              << "virtual refuse=0x69\n"
                                              << "system-folder " << KR4V_BUILD_SYSTEM_FOLDER << "\n";
        setenv("SANE_CONFIG_DIR", folder_.c_str(), 1);
        clearVirtualRecord();
        SANE_Int version = 0;
        ASSERT_EQ(sane_kr4v_init(&version, nullptr), SANE_STATUS_GOOD);
        EXPECT_EQ(SANE_VERSION_MAJOR(version), 1);
    }
    void TearDown() override {
        sane_kr4v_exit();
        unsetenv("SANE_CONFIG_DIR");
        std::filesystem::remove_all(folder_);
    }

    static SANE_Handle open(const char* name = "virtual") {
        SANE_Handle handle = nullptr;
        EXPECT_EQ(sane_kr4v_open(name, &handle), SANE_STATUS_GOOD) << name;
        return handle;
    }
    static void setString(SANE_Handle h, int option, const char* value) {
        std::string text = value;
        ASSERT_EQ(sane_kr4v_control_option(h, option, SANE_ACTION_SET_VALUE, text.data(), nullptr), SANE_STATUS_GOOD)
            << value;
    }
    static void setWord(SANE_Handle h, int option, SANE_Word value) {
        ASSERT_EQ(sane_kr4v_control_option(h, option, SANE_ACTION_SET_VALUE, &value, nullptr), SANE_STATUS_GOOD);
    }
    // An area in mm, by option name order tl-x, tl-y, br-x, br-y.
    static void setArea(SANE_Handle h, double left, double top, double right, double bottom) {
        setWord(h, optionIndex(h, "tl-x"), SANE_FIX(left));
        setWord(h, optionIndex(h, "tl-y"), SANE_FIX(top));
        setWord(h, optionIndex(h, "br-x"), SANE_FIX(right));
        setWord(h, optionIndex(h, "br-y"), SANE_FIX(bottom));
    }
    // Starts a 300-dpi scan of a square of `sizeMm` at the glass origin and
    // reads its first 4096 bytes into `buffer`.
    static void startAndReadSome(SANE_Handle h, double sizeMm, std::vector<uint8_t>& buffer) {
        setWord(h, optionIndex(h, "resolution"), 300);
        setArea(h, 0, 0, sizeMm, sizeMm);
        ASSERT_EQ(sane_kr4v_start(h), SANE_STATUS_GOOD);
        buffer.assign(4096, 0);
        SANE_Int length = 0;
        ASSERT_EQ(sane_kr4v_read(h, buffer.data(), 4096, &length), SANE_STATUS_GOOD);
    }
    // Front ends find options by name.
    static int optionIndex(SANE_Handle h, const char* name) {
        SANE_Int count = 0;
        sane_kr4v_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
        for (int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor* d = sane_kr4v_get_option_descriptor(h, i);
            if (d != nullptr && d->name != nullptr && std::strcmp(d->name, name) == 0) return i;
        }
        ADD_FAILURE() << "no option " << name;
        return -1;
    }
    // Reads until the scan ends; the status that ended it.
    static SANE_Status readAll(SANE_Handle h, std::vector<uint8_t>& image, SANE_Int chunk = 1000) {
        std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
        for (;;) {
            SANE_Int length = -1;
            const SANE_Status status = sane_kr4v_read(h, buffer.data(), chunk, &length);
            if (status != SANE_STATUS_GOOD) {
                EXPECT_EQ(length, 0);
                return status;
            }
            EXPECT_GT(length, 0);
            image.insert(image.end(), buffer.begin(), buffer.begin() + length);
        }
    }
    static virt::VirtualScanner& attachedScanner() {
        virt::VirtualScanner* scanner = virt::VirtualScanner::find(lastAttached.load());
        EXPECT_NE(scanner, nullptr);
        return *scanner;
    }

    std::string folder_;
};

TEST_F(SaneBackendTest, ListsTheConfiguredScannersAndOpensOneAtATime) {
    const SANE_Device** devices = nullptr;
    ASSERT_EQ(sane_kr4v_get_devices(&devices, SANE_FALSE), SANE_STATUS_GOOD);
    std::vector<std::string> names;
    for (const SANE_Device** d = devices; *d != nullptr; ++d) {
        names.emplace_back((*d)->name);
        EXPECT_STREQ((*d)->vendor, "KR4V");
        EXPECT_STREQ((*d)->model, "virtual scanner");
        EXPECT_STREQ((*d)->type, "flatbed scanner");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"virtual", "virtual-2"})) << "no scanner is attached";

    SANE_Handle handle = nullptr;
    EXPECT_EQ(sane_kr4v_open("flatbed", &handle), SANE_STATUS_INVAL) << "an unknown name";
    EXPECT_EQ(sane_kr4v_open("virtual-2", &handle), SANE_STATUS_IO_ERROR) << "its firmware is refused";
    SANE_Handle first = open("kr4v:virtual");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sane_kr4v_open("virtual", &handle), SANE_STATUS_DEVICE_BUSY) << "the driver has one connection";
    EXPECT_EQ(sane_kr4v_set_io_mode(first, SANE_TRUE), SANE_STATUS_UNSUPPORTED);
    EXPECT_EQ(sane_kr4v_set_io_mode(first, SANE_FALSE), SANE_STATUS_GOOD);
    sane_kr4v_close(first);
    SANE_Handle second = open("");  // the first device
    EXPECT_NE(second, nullptr);
    sane_kr4v_close(second);
}

struct ModeCase {
    const char* name;
    const char* mode;
    int depth;  // 0: not set (line art)
    int resolution;
    double left, top, right, bottom;  // mm
    SANE_Frame format;
    int pixels, lines, bytesPerLine;
};

// Areas of plain paper above the chart's grey steps (x 100-120 mm, y 2-6 mm).
// 100 mm is 1181 units, 103 mm 1217, 2 mm 24, 3 mm 35.
constexpr ModeCase kModes[] = {
    {"lineart_75", "Lineart", 0, 75, 100, 2, 120, 6, SANE_FRAME_GRAY, 59, 11, 8},
    {"gray16_50", "Gray", 16, 50, 100, 2, 120, 6, SANE_FRAME_GRAY, 39, 7, 78},
    {"color8_1200", "Color", 8, 1200, 100, 2, 103, 3, SANE_FRAME_RGB, 144, 44, 432},
    {"lineart_1200", "Lineart", 0, 1200, 100, 2, 103, 3, SANE_FRAME_GRAY, 144, 44, 18},
};

// One open scanner runs every case (it calibrates once): the parameters
// before sane_start are the ones after it, and exactly that many bytes
// arrive before EOF. Paper comes out white in line art (no black padding
// column) and bright in 16-bit host-order samples.
TEST_F(SaneBackendTest, ParametersHoldFromBeforeTheScanToItsLastByte) {
    SANE_Handle h = open();
    ASSERT_NE(h, nullptr);
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(c.name);
        setString(h, optionIndex(h, "mode"), c.mode);
        if (c.depth != 0) setWord(h, optionIndex(h, "depth"), c.depth);
        setWord(h, optionIndex(h, "resolution"), c.resolution);
        setArea(h, c.left, c.top, c.right, c.bottom);
        SANE_Parameters before{};
        ASSERT_EQ(sane_kr4v_get_parameters(h, &before), SANE_STATUS_GOOD);
        EXPECT_EQ(before.format, c.format);
        EXPECT_EQ(before.pixels_per_line, c.pixels);
        EXPECT_EQ(before.lines, c.lines);
        EXPECT_EQ(before.bytes_per_line, c.bytesPerLine);
        ASSERT_EQ(sane_kr4v_start(h), SANE_STATUS_GOOD);
        SANE_Parameters after{};
        ASSERT_EQ(sane_kr4v_get_parameters(h, &after), SANE_STATUS_GOOD);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
        std::vector<uint8_t> image;
        EXPECT_EQ(readAll(h, image, 777), SANE_STATUS_EOF);
        ASSERT_EQ(image.size(), size_t(c.bytesPerLine) * c.lines);
        std::vector<uint8_t> more(16);
        SANE_Int length = -1;
        EXPECT_EQ(sane_kr4v_read(h, more.data(), 16, &length), SANE_STATUS_EOF);
        if (before.depth == 1) {
            EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](uint8_t b) { return b == 0; }))
                << "white paper, all the way to the right edge";
        } else if (before.depth == 16) {
            std::vector<uint16_t> samples(image.size() / 2);
            std::memcpy(samples.data(), image.data(), image.size());
            for (uint16_t s : samples) ASSERT_GT(s, 0xB000) << "bright paper in host order";
        } else {
            for (uint8_t s : image) ASSERT_GT(s, 0xB0) << "bright paper";
        }
    }
    sane_kr4v_close(h);
}

// sane_cancel only raises a flag (it may run in a signal handler); the next
// read ends the scan with CANCELLED, and by then it is stopped and parked.
TEST_F(SaneBackendTest, CancelEndsTheScanAndParks) {
    SANE_Handle h = open();
    std::vector<uint8_t> buffer;
    ASSERT_NO_FATAL_FAILURE(startAndReadSome(h, 100, buffer));
    SANE_Int length = 0;
    sane_kr4v_cancel(h);
    EXPECT_EQ(sane_kr4v_read(h, buffer.data(), 4096, &length), SANE_STATUS_CANCELLED);
    EXPECT_EQ(length, 0);
    {
        virt::VirtualScanner& scanner = attachedScanner();
        EXPECT_FALSE(scanner.snapshot().scanStarted);
        const auto commands = scanner.commandCodes(virt::SubChannel::Commands);
        EXPECT_EQ(commands.back(), kParkCommand);
    }
    EXPECT_EQ(sane_kr4v_read(h, buffer.data(), 4096, &length), SANE_STATUS_CANCELLED);
    sane_kr4v_close(h);
    expectStoppedAndParked(lastVirtualRecord());
    // A new scan starts afresh after a cancel.
    h = open();
    setWord(h, optionIndex(h, "resolution"), 50);
    setArea(h, 0, 0, 10, 10);
    ASSERT_EQ(sane_kr4v_start(h), SANE_STATUS_GOOD);
    std::vector<uint8_t> image;
    EXPECT_EQ(readAll(h, image), SANE_STATUS_EOF);
    sane_kr4v_close(h);
}

struct EarlyEnd {
    const char* name;
    void (*end)(SANE_Handle);
};

void PrintTo(const EarlyEnd& c, std::ostream* out) { *out << c.name; }

class SaneEarlyEndTest : public SaneBackendTest, public ::testing::WithParamInterface<EarlyEnd> {};

// Closing the handle or leaving the back end in the middle of a scan stops
// the scan and parks the carriage before the scanner is let go.
TEST_P(SaneEarlyEndTest, StopsTheScanAndParks) {
    SANE_Handle h = open();
    std::vector<uint8_t> buffer;
    ASSERT_NO_FATAL_FAILURE(startAndReadSome(h, 100, buffer));
    GetParam().end(h);
    expectStoppedAndParked(lastVirtualRecord());
}

INSTANTIATE_TEST_SUITE_P(Ends, SaneEarlyEndTest,
                         ::testing::Values(EarlyEnd{"close", [](SANE_Handle h) { sane_kr4v_close(h); }},
                                           EarlyEnd{"exit", [](SANE_Handle) { sane_kr4v_exit(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A scanner unplugged in the middle of a scan: the read fails with
// IO_ERROR (and keeps failing), and closing afterwards is clean.
TEST_F(SaneBackendTest, AScannerThatGoesAwayGivesIoError) {
    SANE_Handle h = open();
    std::vector<uint8_t> buffer;
    ASSERT_NO_FATAL_FAILURE(startAndReadSome(h, 200, buffer));
    SANE_Int length = 0;
    ASSERT_EQ(kr4v_virtual_detach(lastAttached.load()), 1);
    std::vector<uint8_t> image;
    EXPECT_EQ(readAll(h, image, 65536), SANE_STATUS_IO_ERROR);
    EXPECT_EQ(sane_kr4v_read(h, buffer.data(), 4096, &length), SANE_STATUS_IO_ERROR);
    EXPECT_EQ(sane_kr4v_start(h), SANE_STATUS_IO_ERROR) << "the scanner is gone";
    sane_kr4v_close(h);
}

}  // namespace
}  // namespace kr4v::sane
