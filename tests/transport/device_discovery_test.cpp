/*
 * Tests scanner discovery and pipe opening against scripted devices. enumerateScanners copies each
 * usable interface's path into the transport slot numbered by the interface's member index, writes
 * those numbers to a caller list and returns how many it listed. openScannerPipe then opens
 * "PIPE00" under a slot chosen from that list. Each test constructs its ScriptedDevice objects
 * first, so they exist as interfaces when enumeration runs. Kinds 4 and 9 are the only ones
 * exercised as working; the other kinds tried return fixed results and touch no device.
 */
#include "transport/device_discovery.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_device.h"
#include "transport/transport_fields.h"
#include "transport_fixture.h"

namespace kr4v::testing {
namespace {

using platform::kInvalidHandle;

// Adds to the common transport fixture a reader for one path slot and a 128-entry list for
// enumeration to write slot numbers into; 128 is also the member cap checked below.
class DeviceDiscoveryTest : public TransportTest {
protected:
    std::string slot(uint32_t index) const { return transport.devicePaths[index].data(); }
    std::array<uint32_t, 128>& list() { return indexList_; }

private:
    std::array<uint32_t, 128> indexList_{};
};

TEST_F(DeviceDiscoveryTest, TwoScannersFillSlotsAndListAndEveryOpenTakesSlotZero) {
    for (const int32_t kind : {4, 9}) {
        ScriptedDevice first("first");
        ScriptedDevice second("second");
        EXPECT_EQ(enumerateScanners(transport, kind, list().data()), 2u) << "kind " << kind;
        EXPECT_EQ(transport.foundScanners, 2u);
        EXPECT_EQ(slot(0), first.path());
        EXPECT_EQ(slot(1), second.path());
        EXPECT_EQ(list()[0], 0u);
        EXPECT_EQ(list()[1], 1u);

        // The low byte of the first list entry is the slot number; here it is 0, so only the first
        // device sees a pipe open.
        const platform::Handle pipe = openScannerPipe(transport, kind, list()[0] & 0xFF, true);
        ASSERT_NE(pipe, kInvalidHandle);
        EXPECT_EQ(first.pipeOpens(), std::vector<std::string>{"PIPE00"});
        EXPECT_TRUE(second.pipeOpens().empty());
        // closeScanner returns 1 for the open pipe and 0 when the same handle is closed a second
        // time.
        EXPECT_EQ(closeScanner(pipe, kind), 1);
        EXPECT_FALSE(first.pipeIsOpen());
        EXPECT_EQ(closeScanner(pipe, kind), 0) << "a closed handle cannot be closed again";
    }
}

// Interfaces that cannot be enumerated, queried or opened leave their slot
// empty; the slot number stays the member index of the interface.
TEST_F(DeviceDiscoveryTest, UnusableInterfacesLeaveTheirSlotsEmpty) {
    enum class Fault { None, TestOpenRefused, EnumFails, DetailFails };
    struct Case {
        const char* name;
        std::array<Fault, 3> faults;
        std::vector<uint32_t> expectedList;
    };
    // Each expected list holds the member indices that survive: in the third case members 0 and 2
    // fail their detail query, which leaves only 1.
    const Case cases[] = {
        {"first refuses its test open", {Fault::TestOpenRefused, Fault::None, Fault::None}, {1, 2}},
        {"enumeration error skips one member", {Fault::None, Fault::EnumFails, Fault::None}, {0, 2}},
        {"detail query fails", {Fault::DetailFails, Fault::None, Fault::DetailFails}, {1}},
        {"nothing openable",
         {Fault::TestOpenRefused, Fault::EnumFails, Fault::DetailFails},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Devices are created in fault order, so devices[m] is member m; the vector keeps them
        // alive for the whole case.
        std::vector<std::unique_ptr<ScriptedDevice>> devices;
        for (const Fault fault : c.faults) {
            auto device = std::make_unique<ScriptedDevice>();
            device->refuseTestOpens(fault == Fault::TestOpenRefused);
            device->setEnumerationFaults(fault == Fault::EnumFails, fault == Fault::DetailFails);
            devices.push_back(std::move(device));
        }
        list().fill(0xEEEE);
        const uint32_t found = enumerateScanners(transport, 4, list().data());
        ASSERT_EQ(found, c.expectedList.size());
        EXPECT_EQ(std::vector<uint32_t>(list().begin(), list().begin() + found), c.expectedList);
        EXPECT_EQ(list()[found], 0xEEEEu) << "no entry past the count is written";
        for (uint32_t m = 0; m < 3; ++m) {
            const bool listed = std::find(c.expectedList.begin(), c.expectedList.end(), m) !=
                                c.expectedList.end();
            // A slot holds its device's path exactly when that member is listed, and is empty
            // otherwise.
            EXPECT_EQ(slot(m), listed ? devices[m]->path() : std::string()) << "slot " << m;
        }
    }
}

// The refused interface is member 0 and the openable one member 1, so the list names slot 1 and
// slot 0 stays empty.
TEST_F(DeviceDiscoveryTest, SlotOfARefusedInterfaceIsNeverOpened) {
    ScriptedDevice refused("refused");
    ScriptedDevice open("open");
    refused.refuseTestOpens(true);
    ASSERT_EQ(enumerateScanners(transport, 4, list().data()), 1u);
    ASSERT_EQ(list()[0], 1u);

    // The open sequence of _Open takes slot 0 and fails; the others take slot 1.
    auto testOpens = [&] { return refused.testOpens() + open.testOpens(); };
    uint32_t before = testOpens();
    // Opening slot 0 directly re-enumerates, costing one test open per device, and then opens no
    // pipe because that slot is empty.
    EXPECT_EQ(openPipeByIndex(transport, kScannerPipeName, 0, true), kInvalidHandle);
    EXPECT_EQ(testOpens() - before, 2u) << "only the two test opens of the re-enumeration";
    EXPECT_TRUE(refused.pipeOpens().empty());
    EXPECT_TRUE(open.pipeOpens().empty());

    const platform::Handle pipe = openScannerPipe(transport, 4, list()[0] & 0xFF, true);
    EXPECT_NE(pipe, kInvalidHandle);
    EXPECT_EQ(open.pipeOpens().size(), 1u);
    closeScanner(pipe, 4);

    before = testOpens();
    // Slot 200 lies past the 128-entry table; the re-enumeration still runs, but no pipe is
    // opened.
    EXPECT_EQ(openPipeByIndex(transport, kScannerPipeName, 200, true), kInvalidHandle)
        << "a slot number past the table names no interface";
    EXPECT_EQ(testOpens() - before, 2u);
    EXPECT_EQ(open.pipeOpens().size(), 1u);
}

TEST_F(DeviceDiscoveryTest, OnlyTheFirst128MembersAreExamined) {
    std::vector<std::unique_ptr<ScriptedDevice>> devices;
    for (int i = 0; i < 130; ++i) devices.push_back(std::make_unique<ScriptedDevice>());
    EXPECT_EQ(enumerateScanners(transport, 4, list().data()), 128u);
    for (uint32_t k = 0; k < 128; ++k) ASSERT_EQ(list()[k], k);
    EXPECT_EQ(slot(127), devices[127]->path());
    EXPECT_EQ(devices[128]->testOpens(), 0u);
    EXPECT_EQ(devices[129]->testOpens(), 0u);
}

TEST_F(DeviceDiscoveryTest, KindsWithoutTheDriverTouchNothing) {
    ScriptedDevice device;
    // A pipe that a close reaching the platform would end.
    const platform::Handle pipe = platform::openPath((device.path() + "\\PIPE00").c_str(), true);
    ASSERT_NE(pipe, kInvalidHandle);
    const uint32_t testOpensBefore = device.testOpens();
    transport.devicePaths[0][0] = 'x';
    transport.foundScanners = 7;
    list()[0] = 0xEEEE;
    for (const int32_t kind : {-1, 0, 1, 3, 5, 8, 10}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(enumerateScanners(transport, kind, list().data()), 1u);
        EXPECT_EQ(openScannerPipe(transport, kind, 0, true), kInvalidHandle);
        EXPECT_EQ(closeScanner(pipe, kind), 1);
        EXPECT_EQ(device.testOpens(), testOpensBefore) << "no enumeration";
        EXPECT_EQ(device.pipeOpens().size(), 1u) << "no pipe open";
        EXPECT_TRUE(device.pipeIsOpen()) << "no close";
        EXPECT_EQ(slot(0), "x");
        EXPECT_EQ(transport.foundScanners, 7u);
        EXPECT_EQ(list()[0], 0xEEEEu);
    }
    platform::closeHandle(pipe);
}

// The device refuses every pipe open, so the open runs out the default limit of 200 attempts; each
// attempt enumerates once, pauses once and tries one pipe open.
TEST_F(DeviceDiscoveryTest, OpenWithoutAScannerMakesEveryAttemptOnTheFakeClock) {
    ScriptedDevice device;
    device.refusePipeOpens(true);
    ASSERT_EQ(transport.pipeOpenRetries, 200u);
    EXPECT_EQ(openScannerPipe(transport, 4, 0, true), kInvalidHandle);
    EXPECT_EQ(fakeClock->sleepCalls(), 200u);
    // 1000 ms over 200 pauses is 5 ms a pause, all spent on the fake clock rather than in real
    // time.
    EXPECT_EQ(fakeClock->totalSleptMs(), 1000u);
    EXPECT_EQ(device.testOpens(), 200u) << "one enumeration per attempt";
    EXPECT_EQ(device.pipeOpens().size(), 200u);
}

TEST_F(DeviceDiscoveryTest, RetryLimitIsReadAndSetAndNeverZero) {
    int32_t atOpen = 1;
    // Set takes a signed value through the pointer; get writes the limit back as an unsigned
    // value.
    accessPipeRetryLimit(transport, kRetryLimitSet, &atOpen);
    uint32_t now = 0;
    accessPipeRetryLimit(transport, kRetryLimitGet, &now);
    EXPECT_EQ(now, 1u);

    ScriptedDevice device;
    device.refusePipeOpens(true);
    EXPECT_EQ(openScannerPipe(transport, 4, 0, true), kInvalidHandle);
    EXPECT_EQ(fakeClock->sleepCalls(), 1u) << "one attempt: one pause, one open";
    EXPECT_EQ(device.pipeOpens().size(), 1u);

    // After setting 0 and then -5 the limit still reads back 1, so it is not left at zero or
    // below.
    for (int32_t zero : {0, -5}) {
        accessPipeRetryLimit(transport, kRetryLimitSet, &zero);
        accessPipeRetryLimit(transport, kRetryLimitGet, &now);
        EXPECT_EQ(now, 1u);
    }
}

// The pipe path is the slot's path, a backslash and "PIPE00" in a 256-byte
// buffer: a path of 248 characters is the longest that fits.
TEST_F(DeviceDiscoveryTest, PathsTooLongForTheBuffersAreRefused) {
    // Interface path = fixed text around the name and the device id.
    auto overhead = [](const ScriptedDevice& d, size_t nameLength) {
        // Subtracting the name length and the decimal digits of the id leaves the fixed text the
        // device puts around them.
        return d.path().size() - nameLength - std::to_string(d.id()).size();
    };
    struct Case {
        size_t pathLength;
        bool listed;
        bool opens;
    };
    // 248 + 1 for the backslash + 6 for PIPE00 makes 255 characters plus the terminator, exactly
    // 256 bytes; lengths 249 to 255 are expected to be listed but not opened, and 256 or more not
    // listed at all.
    const Case cases[] = {{248, true, true}, {249, true, false}, {255, true, false},
                          {256, false, false}, {400, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathLength);
        size_t fixed = 0;
        int nextId = 0;
        {
            // A throwaway probe measures the fixed text; the next device is expected to get the
            // probe's id plus one, whose digit count goes into the name length.
            ScriptedDevice probe("p");
            fixed = overhead(probe, 1);
            nextId = probe.id() + 1;
        }
        const size_t nameLength = c.pathLength - fixed - std::to_string(nextId).size();
        ScriptedDevice device(std::string(nameLength, 'n'));
        ASSERT_EQ(device.path().size(), c.pathLength);

        EXPECT_EQ(enumerateScanners(transport, 4, list().data()), c.listed ? 1u : 0u);
        const platform::Handle pipe = openScannerPipe(transport, 4, 0, true);
        EXPECT_EQ(pipe != kInvalidHandle, c.opens);
        EXPECT_EQ(device.pipeOpens().size(), c.opens ? 1u : 0u);
        if (pipe != kInvalidHandle) closeScanner(pipe, 4);
    }
}

}  // namespace
}  // namespace kr4v::testing
