// Whether a scanner is attached is known at once, without _Open's ten
// tries: a missing scanner must not hold the tool up.

#include <gtest/gtest.h>
#include <kr4vspi/kr4vspi.h>

#include "emulator/virtual_scanner.h"
#include "scanner_connection.h"

namespace kr4v::tool {
namespace {

TEST(ScannerProbe, SeesAnAttachedScannerAndAnswersAtOnceWithoutOne) {
    EXPECT_FALSE(scannerAttached());
    {
        virt::AttachedScanner scanner;
        ASSERT_TRUE(scanner.attached());
        EXPECT_TRUE(scannerAttached());
        kr4v_close();
    }
    EXPECT_FALSE(scannerAttached()) << "unplugged";
}

}  // namespace
}  // namespace kr4v::tool
