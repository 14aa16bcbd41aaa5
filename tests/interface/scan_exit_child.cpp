// A front end that ends its process in the middle of a scan: after a few
// rows it returns from main ("return") or calls exit ("exit"), the scan and
// its reader still running. The driver must end them without aborting the
// process. Exit statuses below 10 say which step failed. With a second
// argument "paced", the virtual scanner paces its lines and is still
// attached, its pacer running, when the process ends.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kr4vspi/kr4v_host.h"
#include "kr4vspi/kr4v_virtual.h"
#include "kr4vspi/kr4vspi.h"

namespace {

constexpr int kReturned = 17;
constexpr int kExited = 19;

}  // namespace

int main(int argc, char** argv) {
    const std::string how = argc > 1 ? argv[1] : "return";
    kr4v_set_system_folder(KR4V_BUILD_SYSTEM_FOLDER);
    const bool paced = argc > 2 && std::string(argv[2]) == "paced";
    if (kr4v_virtual_attach(paced ? "document=chart,paced=1" : "document=chart") < 0) return 2;
    if (kr4v_open() != 1) return 3;
    // A whole page of grey: far more rows than the reader's ring holds.
    ScanParameters parameters{};
    parameters.right = 2400;
    parameters.bottom = 3000;
    parameters.resolution = 150;
    parameters.scanMode = scanModeGray8;
    if (SetParameters(&parameters) != 1) return 4;
    ParameterReport report{};
    GetParameters(&report);
    StartScanRecord start{0, nullptr};
    if (StartScan(&start) != 1) return 5;
    std::vector<uint8_t> rows(size_t{report.rowBytes} * 5);
    ReadDataRecord read{0, 0, 5, 0, rows.data()};
    if (ReadScannedData(&read) != 1 || read.rowsDelivered != 5) return 6;
    if (how == "exit") std::exit(kExited);
    return kReturned;
}
