/*
 * bench_plug.c - the test bench's stand-in for the virtual scanner's module
 * (it is built as kr4v_virtual.dll in the bench's own folder). Attaching
 * does not put a scanner into the caller's process: it makes sure the
 * stand-in kernel driver runs (a demand-start kernel service and its root
 * device), starts the user-mode host with the attach options and plugs the
 * scanner in behind the driver. The library then reaches it only through
 * SetupDi, CreateFileA, DeviceIoControl and overlapped ReadFile.
 */
#include <windows.h>
#include <setupapi.h>
#include <stdio.h>
#include <string.h>

#include "bench_protocol.h"
#include "kr4v_bench.h"

/* HARDWARE_ID ends in an explicit "\0", so with the literal's own terminator it forms a
   double-null multi-string, and sizeof counts both nulls when it is written as SPDRP_HARDWAREID. */
#define SERVICE_NAME "kr4vbench"
#define DEVICE_ID "ROOT\\KR4VBENCH\\0000"
#define HARDWARE_ID "ROOT\\KR4VBENCH\0"

/* The "System" device set-up class. */
static const GUID kSystemClass = {0x4d36e97d, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

/* Valid only while hostRunning is 1; endHost closes both handles and clears the flag, so at most
   one host is tracked. */
static PROCESS_INFORMATION host;
/* Any object of this module, to find the module by. */
static const char moduleMark = 0;
static int hostRunning;

/* The folder of this module, with a trailing backslash. */
static void moduleFolder(char *folder, DWORD size) {
    /* Looks the module up from the address of moduleMark, so it finds this DLL and not the
       process's executable; the unchanged reference count means nothing needs releasing. */
    HMODULE self = NULL;
    char *slash;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       &moduleMark, &self);
    GetModuleFileNameA(self, folder, size);
    /* Cutting after the last backslash keeps it, e.g. "dir\kr4v_virtual.dll" becomes "dir\". */
    slash = strrchr(folder, '\\');
    if (slash) slash[1] = 0;
}

/* Returns 1 when the root device already exists or has just been created, registered and given its
   hardware id and its service name, so the system binds the device to the kernel service. Returns
   0 if any of these steps fails. */
static int rootDevice(void) {
    HDEVINFO set = SetupDiCreateDeviceInfoList(&kSystemClass, NULL);
    SP_DEVINFO_DATA device;
    int ok = 0;
    if (set == INVALID_HANDLE_VALUE) return 0;
    device.cbSize = sizeof(device);
    if (SetupDiOpenDeviceInfoA(set, DEVICE_ID, NULL, 0, &device)) {
        ok = 1;
    } else if (SetupDiCreateDeviceInfoA(set, DEVICE_ID, &kSystemClass, "kr4v test bench scanner", NULL, 0,
                                        &device) &&
               SetupDiRegisterDeviceInfo(set, &device, 0, NULL, NULL, NULL) &&
               SetupDiSetDeviceRegistryPropertyA(set, &device, SPDRP_HARDWAREID, (const BYTE *)HARDWARE_ID,
                                                 sizeof(HARDWARE_ID)) &&
               SetupDiSetDeviceRegistryPropertyA(set, &device, SPDRP_SERVICE, (const BYTE *)SERVICE_NAME,
                                                 sizeof(SERVICE_NAME))) {
        ok = 1;
    } else {
        fprintf(stderr, "bench: root device not made (%lu)\n", GetLastError());
    }
    SetupDiDestroyDeviceInfoList(set);
    return ok;
}

/* Opens the control device; this succeeds only once the driver is loaded and has made it, so the
   callers also use it as the test of whether the driver runs. */
static HANDLE openControl(void) {
    return CreateFileA(BENCH_CONTROL_DOS_NAME, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       NULL, OPEN_EXISTING, 0, NULL);
}

int KR4V_CALL kr4v_bench_start_driver(void) {
    char path[MAX_PATH];
    SC_HANDLE manager, service;
    HANDLE control;
    int i;
    /* Fast path: if the control device already opens, the driver is up and nothing is installed. */
    control = openControl();
    if (control != INVALID_HANDLE_VALUE) {
        CloseHandle(control);
        return 1;
    }
    moduleFolder(path, sizeof(path));
    /* The driver image is expected next to this module as kr4vbench.sys. */
    strncat(path, "kr4vbench.sys", sizeof(path) - strlen(path) - 1);
    manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (!manager) return 0;
    service = OpenServiceA(manager, SERVICE_NAME, SERVICE_ALL_ACCESS);
    if (!service)
        service = CreateServiceA(manager, SERVICE_NAME, SERVICE_NAME, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                 SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, path, NULL, NULL, NULL, NULL, NULL);
    if (!service) {
        fprintf(stderr, "bench: service not made (%lu)\n", GetLastError());
        CloseServiceHandle(manager);
        return 0;
    }
    if (!rootDevice()) return 0;
    /* A start failure is only logged: the control device is polled anyway, and an already running
       service is not treated as an error. */
    if (!StartServiceA(service, 0, NULL) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
        fprintf(stderr, "bench: service not started (%lu)\n", GetLastError());
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    /* Polls up to 200 times with 50 ms pauses, about 10 s, for the driver to create its control
       device. */
    for (i = 0; i < 200; ++i) {
        control = openControl();
        if (control != INVALID_HANDLE_VALUE) {
            CloseHandle(control);
            return 1;
        }
        Sleep(50);
    }
    fprintf(stderr, "bench: the stand-in driver did not come up\n");
    return 0;
}

/* Opens a fresh handle for each call and always sends value as a 4-byte input. Returns 1 only if
   DeviceIoControl succeeds. */
static int controlCall(DWORD code, ULONG value, void *out, DWORD outLength) {
    HANDLE control = openControl();
    DWORD returned = 0;
    BOOL ok;
    if (control == INVALID_HANDLE_VALUE) return 0;
    ok = DeviceIoControl(control, code, &value, sizeof(value), out, outLength, &returned, NULL);
    CloseHandle(control);
    return ok ? 1 : 0;
}

int KR4V_CALL kr4v_bench_plug(int plugged) { return controlCall(BENCH_IOCTL_PLUG, plugged ? 1 : 0, NULL, 0); }

int KR4V_CALL kr4v_bench_hold_reads(int hold) { return controlCall(BENCH_IOCTL_HOLD, hold ? 1 : 0, NULL, 0); }

int KR4V_CALL kr4v_bench_counts(unsigned long *pending, unsigned long *cancelled, unsigned long *failed) {
    struct bench_counts counts;
    /* Zeroed so that fields stay 0 when the driver returns fewer bytes; a null out-pointer skips
       that count. */
    memset(&counts, 0, sizeof(counts));
    if (!controlCall(BENCH_IOCTL_COUNTS, 0, &counts, sizeof(counts))) return 0;
    if (pending) *pending = counts.pending;
    if (cancelled) *cancelled = counts.cancelled;
    if (failed) *failed = counts.failed;
    return 1;
}

static void endHost(void) {
    if (!hostRunning) return;
    TerminateProcess(host.hProcess, 0);
    /* Waits up to 10 s for the terminated host to exit before its handles are closed. */
    WaitForSingleObject(host.hProcess, 10000);
    CloseHandle(host.hProcess);
    CloseHandle(host.hThread);
    hostRunning = 0;
}

int KR4V_CALL kr4v_virtual_attach(const char *options) {
    char command[1024], line[64];
    STARTUPINFOA startup;
    SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), NULL, TRUE};
    HANDLE readEnd, writeEnd;
    DWORD got = 0, total = 0;
    /* Only one host at a time; -1 is the failure id. */
    if (hostRunning || !kr4v_bench_start_driver()) return -1;
    /* Unplugged while the host starts, so no request reaches a scanner that is not yet served. */
    kr4v_bench_plug(0);
    /* The folder is limited to 64 bytes less than the buffer to leave room for the quote and the
       executable name; the memmove shifts it right by one so an opening quote can go in front. */
    moduleFolder(command, sizeof(command) - 64);
    memmove(command + 1, command, strlen(command) + 1);
    command[0] = '"';
    snprintf(command + strlen(command), sizeof(command) - strlen(command), "kr4v_bench_host.exe\" \"%s\"",
             options ? options : "");
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
    /* Only the write end is inherited; once the parent closes its own copy, ReadFile sees the end
       of the pipe when the host exits without writing. */
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    if (!CreateProcessA(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &host)) {
        fprintf(stderr, "bench: host not started (%lu)\n", GetLastError());
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return -1;
    }
    hostRunning = 1;
    CloseHandle(writeEnd);
    /* "ready", or the end of the pipe when the host gave up. */
    while (total < sizeof(line) - 1 && ReadFile(readEnd, line + total, 1, &got, NULL) && got == 1) {
        if (line[total] == '\n') break;
        ++total;
    }
    line[total] = 0;
    CloseHandle(readEnd);
    if (strncmp(line, "ready", 5) != 0) {
        endHost();
        return -1;
    }
    /* Plugs the scanner in only after the host has said "ready"; 0 is the single id this module
       hands out. */
    return kr4v_bench_plug(1) ? 0 : -1;
}

int KR4V_CALL kr4v_virtual_detach(int id) {
    /* Only id 0 with a running host is detached; anything else returns 0. */
    if (id != 0 || !hostRunning) return 0;
    /* Unplugged before the host is ended, so the driver fails requests instead of passing them to
       a host that is going away. */
    kr4v_bench_plug(0);
    endHost();
    return 1;
}
