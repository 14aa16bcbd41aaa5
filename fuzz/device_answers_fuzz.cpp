// The driver against a scanner that answers anything: the control frames
// and the bulk stream come from the input, served through a scripted device
// port on the fake clock, while a front end opens, scans a small window,
// reads every row, stops, asks the keys and closes.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "interface/scanner.h"
#include "kr4vspi/kr4v_host.h"
#include "kr4vspi/kr4vspi.h"
#include "support/fake_clock.h"
#include "support/scripted_device.h"

namespace {

// A system folder with a firmware image, made once.
void useSystemFolder() {
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("kr4v-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "system32" / "drivers");
        std::ofstream(path / "system32" / "drivers" / "du4raz.aro", std::ios::binary) << std::string(1000, '\x5A');
        return path;
    }();
    kr4v_set_system_folder(folder.c_str());
}

// The response frames, taken in turn; zeros (accepted) once they run out.
class Answers {
public:
    explicit Answers(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool next(kr4v::testing::ScriptedDevice::Frame& frame) {
        std::lock_guard guard(lock_);
        if (at_ >= bytes_.size()) return true;
        // The first byte of each answer also decides whether the call fails.
        const bool fail = bytes_[at_] == 0xFF;
        const size_t n = std::min<size_t>(frame.size(), bytes_.size() - at_);
        std::memcpy(frame.data(), bytes_.data() + at_, n);
        at_ += n;
        return !fail;
    }

private:
    std::mutex lock_;
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    useSystemFolder();
    FuzzedDataProvider in(data, size);
    constexpr uint16_t kModes[] = {0, 1, 2, 9, 10};
    const uint16_t mode = kModes[in.ConsumeIntegralInRange<size_t>(0, 4)];
    const auto dpi = in.ConsumeIntegralInRange<uint16_t>(50, 150);
    const auto width = in.ConsumeIntegralInRange<uint16_t>(1, 64);
    const auto height = in.ConsumeIntegralInRange<uint16_t>(1, 16);
    const auto skipShading = in.ConsumeIntegralInRange<uint16_t>(0, 2);
    Answers answers(in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096)));

    kr4v::testing::ScopedFakeClock clock;
    kr4v::testing::ScriptedDevice device("fuzz");
    device.setResponder([&answers](const kr4v::testing::ScriptedDevice::ControlCall&,
                                   kr4v::testing::ScriptedDevice::Frame& frame) { return answers.next(frame); });
    device.setStream(in.ConsumeRemainingBytes<uint8_t>());

    {
        kr4v::Scanner scanner;
        scanner.open();
        if (skipShading != 0) scanner.testEntry(30, const_cast<uint16_t*>(&skipShading));
        ScanParameters p{};
        p.left = 300;
        p.top = 300;
        p.right = static_cast<uint16_t>(300 + width);
        p.bottom = static_cast<uint16_t>(300 + height);
        p.resolution = dpi;
        p.scanMode = mode;
        p.lineArtThreshold = 128;
        if (scanner.setParameters(&p) == 1) {
            ParameterReport report{};
            scanner.getParameters(&report);
            StartScanRecord start{0, nullptr};
            if (scanner.startScan(&start) == 1) {
                std::vector<uint8_t> image(size_t{report.rowBytes} * report.outputLines);
                ReadDataRecord read{0, 0, static_cast<uint16_t>(report.outputLines), 0, image.data()};
                scanner.readScannedData(&read);
            }
            StatusRecord stop{};
            scanner.stopScan(&stop);
        }
        uint8_t key = 0;
        scanner.getKeyStatus(&key);
        scanner.close();
    }
    return 0;
}
