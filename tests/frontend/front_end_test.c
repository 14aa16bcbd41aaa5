/*
 * A front end's view of the driver: the library is loaded at run time, the
 * fifteen exports are looked up by their exact names, and every record is
 * laid out by hand as bytes (a pointer field takes the width of a pointer:
 * 4 bytes on 32-bit Windows, the historical layout). The virtual scanner,
 * attached through its own module, streams its deterministic pattern; every
 * mode is scanned and the rows are reduced to a digest that must equal the
 * one in the digest file, which the Linux and the Windows build share.
 *
 * Usage: front_end_test DIGEST-FILE SYSTEM-FOLDER
 * Without a scanner attached it first proves that _Open fails cleanly.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Any entry point, converted to its own type before it is called. */
typedef void (*AnyEntry)(void);

#ifdef _WIN32
#include <windows.h>
typedef HMODULE Module;
static Module loadModule(const char *name) { return LoadLibraryA(name); }
/* GetProcAddress returns a FARPROC, whose bytes are copied into the common entry type; each caller
   later casts it to its own signature. */
static AnyEntry findEntry(Module module, const char *name) {
    FARPROC found = GetProcAddress(module, name);
    AnyEntry entry;
    memcpy(&entry, &found, sizeof entry);
    return entry;
}
#define DRIVER_NAME "kr4vspi.dll"
#define VIRTUAL_NAME "kr4v_virtual.dll"
#define ENTRY_CALL __cdecl
#else
#include <dlfcn.h>
typedef void *Module;
/* RTLD_NOW resolves every symbol when the module loads, so a missing dependency fails here rather
   than at the first call. RTLD_GLOBAL makes the module's symbols visible to modules loaded after
   it. */
static Module loadModule(const char *name) { return dlopen(name, RTLD_NOW | RTLD_GLOBAL); }
/* ISO C has no conversion from the object pointer dlsym returns to a function pointer, so the bits
   are copied with memcpy. */
static AnyEntry findEntry(Module module, const char *name) {
    void *found = dlsym(module, name);
    AnyEntry entry;
    memcpy(&entry, &found, sizeof entry);
    return entry;
}
/* On Linux both file names come from build definitions. */
#define DRIVER_NAME KR4V_DRIVER_FILE
#define VIRTUAL_NAME KR4V_VIRTUAL_FILE
#define ENTRY_CALL
#endif

/* Record exports take one byte record and return 1 when the call succeeded, which the checks below
   compare against; _Open and _Close take nothing. */
typedef int32_t(ENTRY_CALL *RecordEntry)(void *record);
typedef int32_t(ENTRY_CALL *PlainEntry)(void);
typedef int32_t(ENTRY_CALL *TestEntryProc)(uint32_t request, void *data);
typedef int(ENTRY_CALL *AttachProc)(const char *options);
typedef int(ENTRY_CALL *DetachProc)(int id);
typedef void(ENTRY_CALL *FolderProc)(const char *folder);

/* Where a pointer field moves the fields after it. */
#define PTR_BYTES ((int)sizeof(void *))
/* PTR_EXTRA is 0 with 4-byte pointers and 4 with 8-byte pointers. Every field after a pointer
   shifts by it: the flags read at info[14 + PTR_EXTRA + 2] sit at offset 16 on 32-bit and 20 on
   64-bit. */
#define PTR_EXTRA (PTR_BYTES - 4)

/* The enum order must match exportNames so that entries[OPEN] holds "_Open" and so on. EXPORTS is
   the count, 15. */
enum {
    OPEN, CLOSE, VERSION, DEVICE_INFO, GAMMA_INFO, SET_PARAMETERS, GET_PARAMETERS, START_SCAN,
    READ_DATA, STOP_SCAN, CARRIAGE_HOME, POWER, DEVICE_STATUS, KEY_STATUS, TEST_ENTRY, EXPORTS
};
static const char *const exportNames[EXPORTS] = {
    "_Open", "_Close", "GetVersionInfo", "GetDeviceInfo", "GetGammaInfo", "SetParameters",
    "GetParameters", "StartScan", "ReadScannedData", "StopScan", "CarriageHome", "PowerControl",
    "GetDeviceStatus", "GetKeyStatus", "TestEntry"};
/* Filled once in main from exportNames; each call casts an entry back through recordEntry or
   plainEntry. */
static AnyEntry entries[EXPORTS];

static int failures = 0;
/* A failed CHECK prints its location and message and counts the failure but does not stop the run,
   so one run reports every failing check and main's exit code reflects them all. */
#define CHECK(cond, ...)                                      \
    do {                                                      \
        if (!(cond)) {                                        \
            fprintf(stderr, "%s:%d: ", __FILE__, __LINE__);   \
            fprintf(stderr, __VA_ARGS__);                     \
            fputc('\n', stderr);                              \
            ++failures;                                       \
        }                                                     \
    } while (0)

static RecordEntry recordEntry(int which) { return (RecordEntry)entries[which]; }
static PlainEntry plainEntry(int which) { return (PlainEntry)entries[which]; }

static void put16(uint8_t *at, uint16_t v) {
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
}
/* Little-endian readers that do not depend on the host's byte order, matching put16. */
static uint16_t get16(const uint8_t *at) { return (uint16_t)(at[0] | at[1] << 8); }
static uint32_t get32(const uint8_t *at) {
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}
/* Pointer fields hold the native pointer bytes, PTR_BYTES wide, so records are laid out as the
   driver's own build expects. */
static void putPointer(uint8_t *at, const void *p) { memcpy(at, &p, sizeof p); }
static const uint8_t *getPointer(const uint8_t *at) {
    const uint8_t *p;
    memcpy(&p, at, sizeof p);
    return p;
}

/* FNV-1a, 64 bits. */
static uint64_t digestBytes(uint64_t h, const uint8_t *bytes, size_t n) {
    size_t i;
    for (i = 0; i < n; ++i) {
        h ^= bytes[i];
        /* The 64-bit multiply wraps modulo 2^64, which the hash relies on. */
        h *= 0x100000001B3ull;
    }
    return h;
}

/* One line of the digest file: the scan and what it must give. */
typedef struct ScanCase {
    /* Fields are in the digest file's column order. digest holds 16 hex digits plus the
       terminator. */
    unsigned mode, left, top, right, bottom, resolution, threshold, stepGamma;
    unsigned long rowBytes, outputLines;
    char digest[17];
} ScanCase;

/* A caller's gamma table whose entries change only every 16 entries, so the
 * random low bits of an 8-bit grey lookup cannot change a row. */
static uint16_t stepGamma[3 * 4096];

/* Runs one case: SetParameters, then GetParameters for the geometry, then StartScan,
   ReadScannedData until every row has arrived, and StopScan. It then compares the rows' digest and
   prints the case in the digest file's own line format. */
static void scanOne(const ScanCase *c) {
    /* Each record is sized for the 32-bit layout plus 8 spare bytes, so a pointer field widened to
       8 bytes still fits. */
    uint8_t parameters[22 + 8];
    uint8_t report[14];
    uint8_t start[6 + 8];
    uint8_t read[12 + 8];
    uint8_t stop[2];
    uint8_t *rows;
    unsigned long rowBytes, outputLines, delivered = 0;
    uint64_t digest = 0xCBF29CE484222325ull;
    char text[17];
    const unsigned rowsPerCall = 37;

    memset(parameters, 0, sizeof parameters);
    /* Offset 0 is left for the status the driver writes back, which is checked after the call; the
       request fields start at offset 2. */
    put16(parameters + 2, (uint16_t)c->left);
    put16(parameters + 4, (uint16_t)c->top);
    put16(parameters + 6, (uint16_t)c->right);
    put16(parameters + 8, (uint16_t)c->bottom);
    put16(parameters + 10, (uint16_t)c->resolution);
    put16(parameters + 12, (uint16_t)c->mode);
    put16(parameters + 14, (uint16_t)c->threshold);
    parameters[16] = 0;
    parameters[17] = 0;
    /* Offset 18 points to the caller's stepped gamma table when the case asks for it, and is NULL
       otherwise. */
    putPointer(parameters + 18, c->stepGamma ? stepGamma : NULL);
    CHECK(recordEntry(SET_PARAMETERS)(parameters) == 1, "mode %u: SetParameters failed", c->mode);
    CHECK(get16(parameters) == 0, "mode %u: SetParameters status %u", c->mode, get16(parameters));

    /* Prefilling with 0xEE means any field the driver leaves unwritten shows up as 0xEE bytes
       rather than a plausible zero. */
    memset(report, 0xEE, sizeof report);
    CHECK(recordEntry(GET_PARAMETERS)(report) == 1, "mode %u: GetParameters failed", c->mode);
    /* Row bytes and output lines are 32-bit fields at offsets 6 and 10. */
    rowBytes = get32(report + 6);
    outputLines = get32(report + 10);
    CHECK(rowBytes == c->rowBytes && outputLines == c->outputLines,
          "mode %u: %lu rows of %lu bytes, expected %lu of %lu", c->mode, outputLines, rowBytes,
          c->outputLines, c->rowBytes);
    /* Zero or oversized geometry stops the case before malloc; a mismatch has already been counted
       by the check above. */
    if (rowBytes == 0 || rowBytes > 65536 || outputLines == 0 || outputLines > 65535) return;

    memset(start, 0, sizeof start);
    putPointer(start + 2, NULL);
    CHECK(recordEntry(START_SCAN)(start) == 1, "mode %u: StartScan failed", c->mode);

    /* The buffer holds one call's worth of rows; for example 300-byte rows need 300 × 37 = 11100
       bytes. */
    rows = (uint8_t *)malloc(rowBytes * rowsPerCall);
    if (!rows) {
        ++failures;
        return;
    }
    /* Each call asks for at most 37 rows, so 100 lines are requested as 37, 37 and 26. The count
       at offset 6 is what the driver delivered, and it drives both the digest and the tally. */
    while (delivered < outputLines) {
        unsigned wanted = rowsPerCall;
        if (outputLines - delivered < wanted) wanted = (unsigned)(outputLines - delivered);
        memset(read, 0, sizeof read);
        put16(read + 2, 0);
        put16(read + 4, (uint16_t)wanted);
        putPointer(read + 8, rows);
        recordEntry(READ_DATA)(read);
        digest = digestBytes(digest, rows, rowBytes * get16(read + 6));
        delivered += get16(read + 6);
        /* A non-zero status or a call that delivers no rows ends the loop, so a driver that stalls
           cannot keep the test spinning; the check below then reports the shortfall. */
        if (get16(read) != 0 || get16(read + 6) == 0) break;
    }
    free(rows);
    CHECK(delivered == outputLines, "mode %u: %lu of %lu rows delivered", c->mode, delivered,
          outputLines);
    memset(stop, 0xEE, sizeof stop);
    /* The stop result is not checked; only the rows are. */
    recordEntry(STOP_SCAN)(stop);

    /* The 64-bit digest is printed as two 8-digit halves, so only 32-bit unsigned long conversions
       are needed; e.g. the high half 0x0000ABCD prints as 0000abcd. */
    snprintf(text, sizeof text, "%08lx%08lx", (unsigned long)(digest >> 32),
             (unsigned long)(digest & 0xFFFFFFFFu));
    CHECK(strcmp(text, c->digest) == 0, "mode %u: rows digest %s, expected %s", c->mode, text,
          c->digest);
    printf("%u %u %u %u %u %u %u %u %lu %lu %s\n", c->mode, c->left, c->top, c->right, c->bottom,
           c->resolution, c->threshold, c->stepGamma, rowBytes, outputLines, text);
}

/* No scanner and no driver: _Open finds nothing and the status says the
 * connection is not open. */
static void openWithoutScanner(void) {
    /* Runs before the virtual module is loaded. _Open must return 0, and GetDeviceStatus must
       still succeed and report 37 at offset 0. */
    uint8_t status[6];
    CHECK(plainEntry(OPEN)() == 0, "_Open without a scanner did not fail");
    memset(status, 0xEE, sizeof status);
    CHECK(recordEntry(DEVICE_STATUS)(status) == 1, "GetDeviceStatus failed");
    CHECK(get16(status) == 37, "GetDeviceStatus reports %u without a scanner", get16(status));
}

/* The information exports through their raw records. */
static void informationRecords(void) {
    uint8_t version[4];
    uint8_t gamma[8];
    uint8_t info[22 + 8];
    uint8_t power[3];
    const uint8_t *block;
    memset(version, 0xEE, sizeof version);
    /* Bytes 2 and 3 of the version record must read 1 and 2. */
    CHECK(recordEntry(VERSION)(version) == 1 && version[2] == 1 && version[3] == 2,
          "GetVersionInfo gives %u.%u", version[2], version[3]);
    memset(gamma, 0, sizeof gamma);
    /* The mode is requested at offset 2; both answers, at offsets 4 and 6, must be 16 for mode 10. */
    put16(gamma + 2, 10);
    CHECK(recordEntry(GAMMA_INFO)(gamma) == 1 && get16(gamma + 4) == 16 && get16(gamma + 6) == 16,
          "GetGammaInfo for mode 10 gives %u/%u", get16(gamma + 4), get16(gamma + 6));
    memset(info, 0xEE, sizeof info);
    CHECK(recordEntry(DEVICE_INFO)(info) == 1, "GetDeviceInfo failed");
    CHECK(get16(info + 2) == 2 && get16(info + 8) == 96, "GetDeviceInfo fields %u, %u",
          get16(info + 2), get16(info + 8));
    CHECK(info[14 + PTR_EXTRA + 2] == 1 && info[14 + PTR_EXTRA + 3] == 8,
          "GetDeviceInfo flags after the block pointer");
    /* The block pointer sits at offset 10. A non-zero byte 32 in the block is what counts as
       firmware text. */
    block = getPointer(info + 10);
    CHECK(block != NULL && block[32] != 0, "the identification block holds no firmware text");
    memset(power, 0xEE, sizeof power);
    /* Byte 2 set to 0 asks for nothing; the call must still succeed with status 0. */
    power[2] = 0;
    CHECK(recordEntry(POWER)(power) == 1 && get16(power) == 0, "PowerControl without a request");
}

/* Reads up to `most` cases. Lines starting with '#' or a newline are skipped, and lines that do
   not give all 11 fields are dropped without a message. An unreadable file returns -1, which main
   treats like an empty file. */
static int readCases(const char *path, ScanCase *cases, int most) {
    char line[256];
    int n = 0;
    FILE *file = fopen(path, "r");
    if (!file) {
        fprintf(stderr, "cannot read %s\n", path);
        return -1;
    }
    while (n < most && fgets(line, sizeof line, file)) {
        ScanCase *c = &cases[n];
        if (line[0] == '#' || line[0] == '\n') continue;
        /* %16s keeps the digest within its 17-byte array, so a longer token is cut off and then
           fails the comparison. */
        if (sscanf(line, "%u %u %u %u %u %u %u %u %lu %lu %16s", &c->mode, &c->left, &c->top,
                   &c->right, &c->bottom, &c->resolution, &c->threshold, &c->stepGamma,
                   &c->rowBytes, &c->outputLines, c->digest) == 11)
            ++n;
    }
    fclose(file);
    return n;
}

int main(int argc, char **argv) {
    ScanCase cases[16];
    int caseCount, i, scanner;
    Module driver, scannerModule;
    AttachProc attach;
    DetachProc detach;
    FolderProc setSystemFolder;

    if (argc != 3) {
        fprintf(stderr, "usage: %s DIGEST-FILE SYSTEM-FOLDER\n", argv[0]);
        return 2;
    }
    caseCount = readCases(argv[1], cases, 16);
    if (caseCount <= 0) return 1;
    /* Each of the three 4096-entry channels maps entry i to (i % 4096) >> 4: entries 0–15 give 0,
       16–31 give 1, and 4095 gives 255. */
    for (i = 0; i < 3 * 4096; ++i) stepGamma[i] = (uint16_t)((i % 4096) >> 4);

    driver = loadModule(DRIVER_NAME);
    if (!driver) {
        fprintf(stderr, "cannot load %s\n", DRIVER_NAME);
        return 1;
    }
    for (i = 0; i < EXPORTS; ++i) {
        entries[i] = findEntry(driver, exportNames[i]);
        CHECK(entries[i] != NULL, "no export named %s", exportNames[i]);
    }
    /* This entry point is not one of the fifteen exports and is looked up separately. */
    setSystemFolder = (FolderProc)findEntry(driver, "kr4v_set_system_folder");
    CHECK(setSystemFolder != NULL, "no entry point kr4v_set_system_folder");
    /* Stops before any call when an export is missing, because calling a NULL entry would crash
       instead of failing a check. */
    if (failures) return 1;

    /* Runs before the virtual module is loaded, so no scanner exists for _Open to find. */
    openWithoutScanner();

    scannerModule = loadModule(VIRTUAL_NAME);
    if (!scannerModule) {
        fprintf(stderr, "cannot load %s\n", VIRTUAL_NAME);
        return 1;
    }
    attach = (AttachProc)findEntry(scannerModule, "kr4v_virtual_attach");
    detach = (DetachProc)findEntry(scannerModule, "kr4v_virtual_detach");
    if (!attach || !detach) return 1;
    /* The system folder is set before the scanner attaches and cleared with NULL at the end. */
    setSystemFolder(argv[2]);
    /* pattern=1 asks the virtual scanner for its deterministic pattern, which the stored digests
       depend on. */
    scanner = attach("pattern=1");
    CHECK(scanner >= 0, "the virtual scanner did not attach");

    CHECK(plainEntry(OPEN)() == 1, "_Open failed");
    informationRecords();
    for (i = 0; i < caseCount; ++i) scanOne(&cases[i]);
    {
        uint8_t home[2];
        memset(home, 0xEE, sizeof home);
        recordEntry(CARRIAGE_HOME)(home);
    }
    /* Teardown runs in reverse order of setup: close, detach, then clear the folder. */
    plainEntry(CLOSE)();
    detach(scanner);
    setSystemFolder(NULL);
    /* The modules stay loaded until the process ends, as a front end keeps
     * its driver. */
    if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
    return failures ? 1 : 0;
}
