/*
 * Layout of the caller records as a front end sees them: every offset and
 * size, for 32-bit targets (the historical tables) and 64-bit targets (each
 * pointer field 8 bytes wide, the fields after it 4 bytes further on).
 * Checked at compile time and again at run time, from plain C.
 */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "kr4vspi/kr4vspi.h"

#define WIDE (sizeof(void *) == 8 ? 4u : 0u)

struct field_case {
    const char *name;
    size_t actual;
    size_t expected;
};

#define AT(rec, field, off) {#rec "." #field, offsetof(rec, field), (off)}
#define SIZE(rec, bytes) {"sizeof " #rec, sizeof(rec), (bytes)}

_Static_assert(offsetof(ScanParameters, gammaTable) == 18, "gamma pointer");
_Static_assert(sizeof(ScanParameters) == 22 + (sizeof(void *) - 4), "ScanParameters size");
_Static_assert(offsetof(DeviceInfoRecord, flags) == 14 + (sizeof(void *) - 4), "device info flags");
_Static_assert(offsetof(ReadDataRecord, buffer) == 8, "read buffer pointer");
_Static_assert(offsetof(StartScanRecord, progressCallback) == 2, "callback pointer");

int main(void) {
    const struct field_case cases[] = {
        SIZE(VersionInfoRecord, 4),
        AT(VersionInfoRecord, major, 2),
        AT(VersionInfoRecord, minor, 3),
        SIZE(GammaInfoRecord, 8),
        AT(GammaInfoRecord, scanMode, 2),
        AT(GammaInfoRecord, inputBits, 4),
        AT(GammaInfoRecord, outputBits, 6),
        SIZE(DeviceStatusRecord, 6),
        AT(DeviceStatusRecord, reserved, 2),
        SIZE(DeviceInfoRecord, 22 + WIDE),
        AT(DeviceInfoRecord, kind, 2),
        AT(DeviceInfoRecord, reserved1, 4),
        AT(DeviceInfoRecord, reserved2, 6),
        AT(DeviceInfoRecord, blockLength, 8),
        AT(DeviceInfoRecord, infoBlock, 10),
        AT(DeviceInfoRecord, flags, 14 + WIDE),
        SIZE(PowerRecord, 3),
        AT(PowerRecord, request, 2),
        SIZE(ScanParameters, 22 + WIDE),
        AT(ScanParameters, left, 2),
        AT(ScanParameters, top, 4),
        AT(ScanParameters, right, 6),
        AT(ScanParameters, bottom, 8),
        AT(ScanParameters, resolution, 10),
        AT(ScanParameters, scanMode, 12),
        AT(ScanParameters, lineArtThreshold, 14),
        AT(ScanParameters, scanOption, 16),
        AT(ScanParameters, lightSource, 17),
        AT(ScanParameters, gammaTable, 18),
        SIZE(ParameterReport, 14),
        AT(ParameterReport, xResolution, 2),
        AT(ParameterReport, yResolution, 4),
        AT(ParameterReport, rowBytes, 6),
        AT(ParameterReport, outputLines, 10),
        SIZE(StartScanRecord, 6 + WIDE),
        AT(StartScanRecord, progressCallback, 2),
        SIZE(ReadDataRecord, 12 + WIDE),
        AT(ReadDataRecord, colourOrder, 2),
        AT(ReadDataRecord, rowsWanted, 4),
        AT(ReadDataRecord, rowsDelivered, 6),
        AT(ReadDataRecord, buffer, 8),
        SIZE(StatusRecord, 2),
    };
    int failures = 0;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        if (cases[i].actual != cases[i].expected) {
            fprintf(stderr, "%s: %zu, expected %zu\n", cases[i].name, cases[i].actual, cases[i].expected);
            ++failures;
        }
    }

    /* A record laid into a byte image lands where a front end put it: the
     * pointer sits unaligned right after the two bytes of options. */
    unsigned char image[sizeof(ScanParameters)];
    memset(image, 0, sizeof image);
    image[10] = 0x2C; /* 300 dpi, little-endian */
    image[11] = 0x01;
    image[17] = 2;
    ScanParameters params;
    memcpy(&params, image, sizeof params);
    if (params.resolution != 300 || params.lightSource != 2 || params.gammaTable != NULL) {
        fprintf(stderr, "ScanParameters image not read back\n");
        ++failures;
    }

    /* The status codes a front end compares with. */
    const int codes[] = {statusOk, statusNoScanner, statusScanEnded, statusNotOpen, statusCancelled,
                         statusScanStarted};
    const int expected[] = {0, 17, 29, 37, 42, 43};
    for (size_t i = 0; i < 6; ++i) {
        if (codes[i] != expected[i]) {
            fprintf(stderr, "status code %zu: %d, expected %d\n", i, codes[i], expected[i]);
            ++failures;
        }
    }
    printf("%d-bit record layout: %s\n", (int)(sizeof(void *) * 8), failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
