// The user-mode half of the test bench: runs one virtual scanner and serves
// the stand-in kernel driver's requests with it. The virtual scanner reaches
// this program's own device port (below) instead of the driver library's,
// so nothing of the library runs here.
//
//   kr4v_bench_host OPTIONS     (the virtual scanner's attach options)
//
// Prints "ready" once the scanner is attached and requests are taken; runs
// until it is ended.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "bench_protocol.h"
#include "kr4vspi/kr4v_port.h"
#include "kr4vspi/kr4v_virtual.h"

namespace {

HANDLE answerHandle = INVALID_HANDLE_VALUE;

// The one attached device: its operations and context.
const kr4v_device_ops* deviceOps = nullptr;
void* deviceCtx = nullptr;

// A bulk read handed to the virtual scanner. Records live until the program
// ends (a late cancel may still name one); buffers go with completion.
struct Read {
    kr4v_bulk_read record{};
    unsigned long id = 0;
    std::vector<uint8_t> buffer;
    bool done = false;
};
std::mutex readsLock;
std::map<unsigned long, std::unique_ptr<Read>> reads;

void sendAnswer(unsigned long id, bool ok, const uint8_t* data, uint32_t count) {
    std::vector<uint8_t> message(sizeof(bench_answer) + count);
    bench_answer header{id, ok ? 1ul : 0ul, count};
    std::memcpy(message.data(), &header, sizeof(header));
    if (count) std::memcpy(message.data() + sizeof(header), data, count);
    DWORD returned = 0;
    if (!DeviceIoControl(answerHandle, BENCH_IOCTL_ANSWER, message.data(), static_cast<DWORD>(message.size()),
                         nullptr, 0, &returned, nullptr))
        std::fprintf(stderr, "bench host: answer %lu failed (%lu)\n", id, GetLastError());
}

void serveControl(const bench_message& message, const uint8_t* input) {
    uint8_t out[BENCH_MAX_DATA];
    uint32_t returned = 0;
    const uint32_t outLength = message.out_len < sizeof(out) ? message.out_len : sizeof(out);
    const int ok = deviceOps->control(deviceCtx, message.code, input, message.in_len, out, outLength, &returned);
    sendAnswer(message.id, ok != 0, out, ok ? returned : 0);
}

void serveRead(const bench_message& message) {
    auto read = std::make_unique<Read>();
    read->id = message.id;
    read->buffer.assign(message.out_len ? message.out_len : 1, 0);
    read->record.buffer = read->buffer.data();
    read->record.length = message.out_len;
    read->record.port_private = read.get();
    kr4v_bulk_read* record = &read->record;
    {
        std::lock_guard guard(readsLock);
        reads[message.id] = std::move(read);
    }
    if (!deviceOps->submit_read(deviceCtx, record)) kr4v_port_complete_read(record, 0, 0);
}

void serveCancel(unsigned long id) {
    kr4v_bulk_read* record = nullptr;
    {
        std::lock_guard guard(readsLock);
        auto found = reads.find(id);
        if (found == reads.end() || found->second->done) return;
        record = &found->second->record;
    }
    deviceOps->cancel_read(deviceCtx, record);
}

}  // namespace

// The device port as this program offers it to the virtual scanner.
extern "C" {

int kr4v_port_attach_device(const kr4v_device_ops* ops, void* ctx, const char*) {
    if (deviceOps) return -1;
    deviceOps = ops;
    deviceCtx = ctx;
    return 0;
}

int kr4v_port_detach_device(int id) { return id == 0 ? 1 : 0; }

void kr4v_port_complete_read(kr4v_bulk_read* record, int ok, uint32_t transferred) {
    Read* read = static_cast<Read*>(record->port_private);
    std::vector<uint8_t> buffer;
    {
        std::lock_guard guard(readsLock);
        if (read->done) return;
        read->done = true;
        buffer.swap(read->buffer);
    }
    if (transferred > buffer.size()) transferred = static_cast<uint32_t>(buffer.size());
    sendAnswer(read->id, ok != 0, buffer.data(), ok ? transferred : 0);
}

uint64_t kr4v_port_now_ms(void) { return GetTickCount64(); }

void kr4v_port_sleep_ms(uint32_t ms) { Sleep(ms); }

}  // extern "C"

int main(int argc, char** argv) {
    const char* options = argc > 1 ? argv[1] : "pattern=1";
    HANDLE requests = CreateFileA(BENCH_CONTROL_DOS_NAME, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    answerHandle = CreateFileA(BENCH_CONTROL_DOS_NAME, GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (requests == INVALID_HANDLE_VALUE || answerHandle == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "bench host: no control device (%lu)\n", GetLastError());
        return 2;
    }
    if (kr4v_virtual_attach(options) < 0 || !deviceOps) {
        std::fprintf(stderr, "bench host: the virtual scanner did not attach with \"%s\"\n", options);
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::vector<uint8_t> buffer(sizeof(bench_message) + BENCH_MAX_DATA);
    for (;;) {
        DWORD length = 0;
        if (!DeviceIoControl(requests, BENCH_IOCTL_NEXT, nullptr, 0, buffer.data(),
                             static_cast<DWORD>(buffer.size()), &length, nullptr)) {
            std::fprintf(stderr, "bench host: next request failed (%lu)\n", GetLastError());
            return 1;
        }
        if (length < sizeof(bench_message)) continue;
        bench_message message;
        std::memcpy(&message, buffer.data(), sizeof(message));
        switch (message.kind) {
        case BENCH_CONTROL: serveControl(message, buffer.data() + sizeof(message)); break;
        case BENCH_READ: serveRead(message); break;
        case BENCH_CANCEL: serveCancel(message.id); break;
        default: break;
        }
    }
}
