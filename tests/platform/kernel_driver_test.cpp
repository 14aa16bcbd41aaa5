// The kernel driver's side of the device port on a machine without the
// scanner's driver: nothing is found, nothing opens, and a read on no
// handle fails at once instead of waiting.
#include "platform/kernel_driver.h"

#include <gtest/gtest.h>

#include "platform/device_port.h"

namespace kr4v::platform {
namespace {

TEST(KernelDriverTest, WithoutTheDriverNoInterfaceIsFoundAndNothingOpens) {
    EXPECT_TRUE(kernel_driver::listInterfaces(kScannerInterfaceClass).empty());
    EXPECT_TRUE(kernel_driver::listInterfaces("not a class").empty());
    const char* path = "\\\\?\\root#image#0000#{a7e7beb7-8099-11d2-bebb-0080c8938c65}\\PIPE00";
    EXPECT_EQ(kernel_driver::open(path, true), kInvalidHandle);
    // Through the port: a path no attached device claims goes to the driver.
    EXPECT_EQ(openPath(path, true), kInvalidHandle);
}

TEST(KernelDriverTest, AReadThatCannotBeIssuedIsDoneAndFailed) {
    uint8_t buffer[64];
    kernel_driver::Read read;
    EXPECT_FALSE(read.start(kInvalidHandle, buffer, sizeof buffer));
    EXPECT_FALSE(read.inFlight());
    EXPECT_TRUE(read.wait(0));
    uint32_t transferred = 99;
    EXPECT_FALSE(read.result(&transferred));
    EXPECT_EQ(transferred, 0u);
    read.cancel();
}

}  // namespace
}  // namespace kr4v::platform
