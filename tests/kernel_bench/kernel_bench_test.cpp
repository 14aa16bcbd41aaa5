// The Windows device back end against a kernel driver: the bench's stand-in
// driver, loaded by the system, serves the virtual scanner from the bench's
// host program. Everything here goes through the system's set-up
// enumeration, CreateFileA, DeviceIoControl and overlapped ReadFile.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kr4v_bench.h"
#include "platform/kernel_driver.h"

namespace {

namespace kd = kr4v::platform::kernel_driver;

constexpr const char* kScannerClass = "{A7E7BEB7-8099-11D2-BEBB-0080C8938C65}";

struct SubChannel {
    uint32_t write;
    uint32_t read;
};
constexpr SubChannel kCommands{0x228040, 0x228044};
constexpr SubChannel kDriverFlag{0x228050, 0x228054};
constexpr SubChannel kBlocks{0x228048, 0x22804C};
constexpr uint32_t kFirmwareBank0 = 0x228024;

// One scanner behind the stand-in driver for the life of a test.
class KernelBench : public ::testing::Test {
protected:
    void plugIn(const char* options) {
        ASSERT_TRUE(kr4v_bench_start_driver());
        scanner_ = kr4v_virtual_attach(options);
        ASSERT_GE(scanner_, 0) << options;
    }
    void TearDown() override {
        if (pipe_ != kr4v::platform::kInvalidHandle) kd::close(pipe_);
        if (scanner_ >= 0) kr4v_virtual_detach(scanner_);
    }

    std::string onlyPath() {
        const auto list = kd::listInterfaces(kScannerClass);
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? std::string() : list[0].path;
    }
    void openPipe() {
        const std::string path = onlyPath() + "\\PIPE00";
        pipe_ = kd::open(path.c_str(), true);
        ASSERT_NE(pipe_, kr4v::platform::kInvalidHandle) << path;
    }

    // One request/response pair; the response frame, or an empty one when a
    // call failed.
    std::vector<uint8_t> exchange(SubChannel channel, std::vector<uint8_t> request) {
        request.resize(64, 0);
        uint32_t count = 0;
        if (!kd::control(pipe_, channel.write, request.data(), 64, nullptr, 0, &count)) return {};
        std::vector<uint8_t> response(64, 0xEE);
        if (!kd::control(pipe_, channel.read, nullptr, 0, response.data(), 64, &count) || count != 64) return {};
        return response;
    }

    int scanner_ = -1;
    kr4v::platform::Handle pipe_ = kr4v::platform::kInvalidHandle;
};

TEST_F(KernelBench, EnumerationFindsTheInterfaceAndItsPipe) {
    plugIn("pattern=1");
    const std::string path = onlyPath();
    EXPECT_EQ(path.rfind("\\\\?\\", 0), 0u) << path;
    EXPECT_NE(path.find("{a7e7beb7-8099-11d2-bebb-0080c8938c65}"), std::string::npos) << path;
    openPipe();
}

TEST_F(KernelBench, ControlCallsReachTheScannerWithTheirFrames) {
    plugIn("pattern=1,firmware=1");
    openPipe();
    const auto id = exchange(kCommands, {0x2E, 1});
    ASSERT_EQ(id.size(), 64u);
    EXPECT_EQ(id[0], 0);
    const std::array<uint8_t, 12> expected{0x03, 0x00, 0x52, 0x4B, 0x20, 0x01, 0x01, 0x00, 0x00, 0x06, 0x00, 0x00};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), id.begin() + 2));

    const auto stored = exchange(kDriverFlag, {0x01, 1, 0x55});
    ASSERT_EQ(stored.size(), 64u);
    EXPECT_EQ(stored[0], 0);
    const auto flag = exchange(kDriverFlag, {0x00, 1});
    ASSERT_EQ(flag.size(), 64u);
    EXPECT_EQ(flag[1], 0x55);
    const auto running = exchange(kBlocks, {0x70, 1});
    ASSERT_EQ(running.size(), 64u);
    EXPECT_EQ(running[2], 0xFF);
}

TEST_F(KernelBench, FirmwareBlockStartsTheLoader) {
    plugIn("pattern=1");
    openPipe();
    std::ifstream file(KR4V_BENCH_FIRMWARE, std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), {}};
    ASSERT_EQ(image.size(), 3000u);
    EXPECT_EQ(exchange(kBlocks, {0x70, 1}).at(2), 0);
    uint32_t count = 0;
    ASSERT_TRUE(kd::control(pipe_, kFirmwareBank0, image.data(), static_cast<uint32_t>(image.size()), nullptr, 0,
                            &count));
    const auto size = exchange(kCommands, {0x69, 1, 0xB8, 0x0B, 0, 0});
    ASSERT_EQ(size.size(), 64u);
    EXPECT_EQ(size[0], 0);
    EXPECT_EQ(exchange(kBlocks, {0x70, 1}).at(2), 0xFF);
}

// A scan window's stream arrives through pended overlapped reads of fixed
// size, in order and with exactly the bytes of the pattern.
TEST_F(KernelBench, BulkReadsDeliverTheStreamInOrder) {
    plugIn("pattern=1,firmware=1");
    openPipe();
    constexpr uint32_t kSamples = 240, kRows = 32, kChunk = 7680;
    std::vector<uint8_t> window(26, 0);
    window[0] = 0x20;
    window[1] = 1;
    window[8] = kSamples & 0xFF;  // sensor pixels
    window[10] = 0x04;            // 8-bit samples, three planes per row
    window[12] = 600 & 0xFF;      // x resolution
    window[13] = 600 >> 8;
    window[16] = kSamples & 0xFF;  // bytes of one plane line
    window[18] = kRows;            // rows
    window[22] = 600 & 0xFF;       // y resolution
    window[23] = 600 >> 8;
    window[24] = 1;  // an image scan
    ASSERT_EQ(exchange(kCommands, window).at(0), 0);
    ASSERT_EQ(exchange(kCommands, {0x43, 1}).at(0), 0);
    ASSERT_EQ(exchange(kCommands, {0x35, 1}).at(0), 0);

    std::vector<uint8_t> stream(kSamples * 3 * kRows);
    ASSERT_EQ(stream.size() % kChunk, 0u);
    std::vector<std::unique_ptr<kd::Read>> reads;
    for (uint32_t offset = 0; offset < stream.size(); offset += kChunk) {
        reads.push_back(std::make_unique<kd::Read>());
        ASSERT_TRUE(reads.back()->start(pipe_, stream.data() + offset, kChunk));
    }
    for (auto& read : reads) {
        ASSERT_TRUE(read->wait(10000));
        uint32_t transferred = 0;
        EXPECT_TRUE(read->result(&transferred));
        EXPECT_EQ(transferred, kChunk);
    }
    const int planeColour[3] = {2, 1, 0};  // blue, green, red
    size_t mismatches = 0;
    for (uint32_t row = 0; row < kRows; ++row)
        for (int plane = 0; plane < 3; ++plane)
            for (uint32_t k = 0; k < kSamples; ++k) {
                const uint8_t expected = static_cast<uint8_t>(k + 3 * row + 85 * planeColour[plane]);
                if (stream[(row * 3 + plane) * kSamples + k] != expected) ++mismatches;
            }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(exchange(kBlocks, {0x41, 1}).at(0), 0);
}

// Busy answers and refusals come back as the scanner gave them.
TEST_F(KernelBench, BusyAndRefusedAnswersPassThrough) {
    plugIn("pattern=1,firmware=1,busy=2,refuse=0x17");
    openPipe();
    EXPECT_EQ(exchange(kCommands, {0x2E, 1}).at(0), 1);
    EXPECT_EQ(exchange(kCommands, {0x2E, 1}).at(0), 1);
    EXPECT_EQ(exchange(kCommands, {0x2E, 1}).at(0), 0);
    EXPECT_EQ(exchange(kCommands, {0x17, 1}).at(0), 2);
}

// With no stream the read stays pending in the driver until it is
// cancelled; the caller sees it end as failed, promptly.
TEST_F(KernelBench, PendingReadEndsWhenCancelled) {
    plugIn("pattern=1,firmware=1");
    openPipe();
    unsigned long pending = 0, cancelledBefore = 0, cancelledAfter = 0;
    ASSERT_TRUE(kr4v_bench_counts(nullptr, &cancelledBefore, nullptr));
    std::vector<uint8_t> buffer(30720, 0xEE);
    kd::Read read;
    ASSERT_TRUE(read.start(pipe_, buffer.data(), static_cast<uint32_t>(buffer.size())));
    EXPECT_FALSE(read.wait(300));
    EXPECT_TRUE(read.inFlight());
    const DWORD begun = GetTickCount();
    read.cancel();
    EXPECT_LT(GetTickCount() - begun, 2000u);
    uint32_t transferred = 1;
    EXPECT_FALSE(read.result(&transferred));
    EXPECT_EQ(transferred, 0u);
    EXPECT_EQ(buffer[0], 0xEE);
    ASSERT_TRUE(kr4v_bench_counts(&pending, &cancelledAfter, nullptr));
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(cancelledAfter, cancelledBefore + 1);
    // The pipe still answers after the cancel.
    EXPECT_EQ(exchange(kCommands, {0x2E, 1}).at(0), 0);
}

// What a caller of the system sees of the cancel: the read ends with
// ERROR_OPERATION_ABORTED.
TEST_F(KernelBench, CancelledReadReportsOperationAborted) {
    plugIn("pattern=1,firmware=1");
    openPipe();
    const HANDLE file = reinterpret_cast<HANDLE>(pipe_);
    std::vector<uint8_t> buffer(1024);
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_FALSE(ReadFile(file, buffer.data(), 1024, nullptr, &overlapped));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    ASSERT_TRUE(CancelIoEx(file, &overlapped));
    DWORD count = 1;
    EXPECT_FALSE(GetOverlappedResult(file, &overlapped, &count, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(count, 0u);
    CloseHandle(overlapped.hEvent);
}

// A read held back by the driver is bounded by its caller's wait alone.
TEST_F(KernelBench, HeldReadStaysPendingUntilReleased) {
    plugIn("pattern=1,firmware=1");
    openPipe();
    ASSERT_TRUE(kr4v_bench_hold_reads(1));
    std::vector<uint8_t> buffer(64);
    kd::Read read;
    ASSERT_TRUE(read.start(pipe_, buffer.data(), 64));
    EXPECT_FALSE(read.wait(300));
    ASSERT_TRUE(kr4v_bench_hold_reads(0));
    EXPECT_FALSE(read.wait(300));  // released to the scanner, which has no stream
    read.cancel();
    EXPECT_FALSE(read.inFlight());
}

// Unplugged: a pending read ends failed and every later call fails, also on
// a handle opened afterwards (the system hands out the handle whatever the
// driver answers to the open).
TEST_F(KernelBench, UnplugFailsPendingAndLaterRequests) {
    plugIn("pattern=1,firmware=1");
    openPipe();
    std::vector<uint8_t> buffer(1024);
    kd::Read read;
    ASSERT_TRUE(read.start(pipe_, buffer.data(), 1024));
    EXPECT_FALSE(read.wait(200));
    ASSERT_TRUE(kr4v_bench_plug(0));
    ASSERT_TRUE(read.wait(2000));
    uint32_t transferred = 1;
    EXPECT_FALSE(read.result(&transferred));
    EXPECT_TRUE(exchange(kCommands, {0x2E, 1}).empty());
    kd::Read later;
    if (later.start(pipe_, buffer.data(), 1024)) {
        EXPECT_TRUE(later.wait(2000));
        EXPECT_FALSE(later.result(&transferred));
    }
    kd::close(pipe_);
    pipe_ = kd::open((onlyPath() + "\\PIPE00").c_str(), true);
    if (pipe_ != kr4v::platform::kInvalidHandle) {
        EXPECT_TRUE(exchange(kCommands, {0x2E, 1}).empty());
    }
}

}  // namespace
