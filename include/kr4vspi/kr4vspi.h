/*
 * kr4vspi.h - the exports of the kr4vspi scanner driver library.
 *
 * A front end drives the scanner through fifteen functions. The call order:
 * _Open; any of GetVersionInfo, GetDeviceInfo, GetGammaInfo, GetDeviceStatus;
 * then per scan SetParameters, GetParameters, StartScan, ReadScannedData
 * until every row is delivered or a nonzero status comes back, StopScan,
 * optionally CarriageHome; finally _Close. PowerControl and GetKeyStatus are
 * used between scans; TestEntry is a service entry.
 *
 * Every export returns a 32-bit result: the information exports return 1,
 * the exports that talk to the scanner return the 1/0 result of the last
 * device operation they recorded. Records are owned by the caller, passed by
 * pointer and byte-packed (no gaps, little-endian). A pointer field is
 * pointer-sized: on 32-bit targets each record has exactly its historical
 * layout; on 64-bit targets a pointer field takes 8 bytes and every field
 * after it moves by 4. A null record pointer makes an export return 0.
 *
 * The exports must not be called concurrently.
 *
 * Calling convention: the exports and the progress callback use the C
 * convention, __cdecl on 32-bit Windows (the caller removes the arguments),
 * and carry undecorated names there ("_Open", "GetVersionInfo", ...), as
 * the library's module-definition file exports them.
 *
 * Plain C; usable from C and C++.
 */
#ifndef KR4VSPI_KR4VSPI_H
#define KR4VSPI_KR4VSPI_H

#include <stddef.h>
#include <stdint.h>

#include "kr4v_port.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes written into the status field (offset 0) of a record. */
enum kr4v_status {
    statusOk = 0,
    /* SetParameters: the scanner lost its firmware and no scanner was found. */
    statusNoScanner = 17,
    /* ReadScannedData: the scan has failed or ended. */
    statusScanEnded = 29,
    /* GetDeviceStatus: no connection is open. */
    statusNotOpen = 37,
    /* ReadScannedData: the progress callback returned 0. */
    statusCancelled = 42,
    /* StartScan: written at entry and left in place. */
    statusScanStarted = 43
};

/* Image types (ScanParameters.scanMode). */
enum kr4v_scan_mode {
    scanModeLineArt = 0,
    scanModeGray8 = 1,
    scanModeColor24 = 2,
    scanModeGray16 = 9,
    scanModeColor48 = 10
};

/* Called by ReadScannedData with the rows delivered so far in the current
 * call (1, 101, 201, ...); nonzero continues, 0 cancels. */
typedef int32_t(KR4V_CALL *ProgressCallback)(uint32_t rowsDelivered);

#pragma pack(push, 1)

/* GetVersionInfo */
typedef struct VersionInfoRecord {
    uint16_t status; /* not written */
    uint8_t major;   /* 1 */
    uint8_t minor;   /* 2 */
} VersionInfoRecord;

/* GetGammaInfo: the gamma-table shape for a ScanMode. */
typedef struct GammaInfoRecord {
    uint16_t status;
    uint16_t scanMode;   /* in */
    uint16_t inputBits;  /* out: 12 (modes 0-2), 16 (9, 10), else 8 */
    uint16_t outputBits; /* out: 8 (modes 0-2), 16 (9, 10), else 8 */
} GammaInfoRecord;

/* GetDeviceStatus */
typedef struct DeviceStatusRecord {
    uint16_t status; /* statusNotOpen when no connection is open */
    uint8_t reserved[4];
} DeviceStatusRecord;

/* GetDeviceInfo */
typedef struct DeviceInfoRecord {
    uint16_t status;
    uint16_t kind;        /* 2 */
    uint16_t reserved1;   /* 0 */
    uint16_t reserved2;   /* 0 */
    uint16_t blockLength; /* 96 */
    /* 96-byte identification block owned by the library (never free it);
     * bytes 32-35 hold the firmware identification as lower-case hex text. */
    const uint8_t *infoBlock;
    uint8_t flags[8]; /* 0, 0, 1, 8, 8, 0, 0, 0 */
} DeviceInfoRecord;

/* PowerControl */
typedef struct PowerRecord {
    uint16_t status;
    uint8_t request; /* 1 = send the power command */
} PowerRecord;

/* SetParameters. The window is in 1/300 inch. */
typedef struct ScanParameters {
    uint16_t status; /* out: statusOk or statusNoScanner */
    uint16_t left;
    uint16_t top;
    uint16_t right;
    uint16_t bottom;
    uint16_t resolution; /* in: dpi asked; out: horizontal dpi chosen */
    uint16_t scanMode;   /* enum kr4v_scan_mode */
    uint16_t lineArtThreshold;
    uint8_t scanOption;
    uint8_t lightSource; /* 1 or 2 = transparency adapter, else reflective */
    /* Three tables (red, green, blue) of 4096 entries (modes 1, 2) or 65536
     * entries (modes 9, 10), or NULL for the library's default. Owned by the
     * caller; must stay valid until StopScan. */
    const uint16_t *gammaTable;
} ScanParameters;

/* GetParameters */
typedef struct ParameterReport {
    uint16_t status;
    uint16_t xResolution;
    uint16_t yResolution;
    uint32_t rowBytes;
    uint32_t outputLines;
} ParameterReport;

/* StartScan */
typedef struct StartScanRecord {
    uint16_t status; /* statusScanStarted */
    ProgressCallback progressCallback; /* or NULL */
} StartScanRecord;

/* ReadScannedData */
typedef struct ReadDataRecord {
    uint16_t status;      /* out: statusOk, statusScanEnded or statusCancelled */
    uint16_t colourOrder; /* in: 0 = red, green, blue; else blue, green, red */
    uint16_t rowsWanted;  /* in */
    uint16_t rowsDelivered; /* out */
    uint8_t *buffer;      /* in: rowsWanted rows of rowBytes each */
} ReadDataRecord;

/* StopScan, CarriageHome */
typedef struct StatusRecord {
    uint16_t status;
} StatusRecord;

#pragma pack(pop)

/* Record layout, proven at compile time for both pointer widths. */
#ifdef __cplusplus
#define KR4V_LAYOUT(cond, what) static_assert(cond, what)
#else
#define KR4V_LAYOUT(cond, what) _Static_assert(cond, what)
#endif
#define KR4V_PTR_EXTRA (sizeof(void *) - 4)

KR4V_LAYOUT(sizeof(void *) == 4 || sizeof(void *) == 8, "pointer width");
KR4V_LAYOUT(sizeof(VersionInfoRecord) == 4 && offsetof(VersionInfoRecord, minor) == 3,
            "VersionInfoRecord");
KR4V_LAYOUT(sizeof(GammaInfoRecord) == 8 && offsetof(GammaInfoRecord, outputBits) == 6,
            "GammaInfoRecord");
KR4V_LAYOUT(sizeof(DeviceStatusRecord) == 6, "DeviceStatusRecord");
KR4V_LAYOUT(offsetof(DeviceInfoRecord, blockLength) == 8 &&
                offsetof(DeviceInfoRecord, infoBlock) == 10 &&
                offsetof(DeviceInfoRecord, flags) == 14 + KR4V_PTR_EXTRA &&
                sizeof(DeviceInfoRecord) == 22 + KR4V_PTR_EXTRA,
            "DeviceInfoRecord");
KR4V_LAYOUT(sizeof(PowerRecord) == 3 && offsetof(PowerRecord, request) == 2, "PowerRecord");
KR4V_LAYOUT(offsetof(ScanParameters, resolution) == 10 &&
                offsetof(ScanParameters, scanOption) == 16 &&
                offsetof(ScanParameters, lightSource) == 17 &&
                offsetof(ScanParameters, gammaTable) == 18 &&
                sizeof(ScanParameters) == 22 + KR4V_PTR_EXTRA,
            "ScanParameters");
KR4V_LAYOUT(offsetof(ParameterReport, rowBytes) == 6 &&
                offsetof(ParameterReport, outputLines) == 10 && sizeof(ParameterReport) == 14,
            "ParameterReport");
KR4V_LAYOUT(offsetof(StartScanRecord, progressCallback) == 2 &&
                sizeof(StartScanRecord) == 6 + KR4V_PTR_EXTRA,
            "StartScanRecord");
KR4V_LAYOUT(offsetof(ReadDataRecord, rowsWanted) == 4 &&
                offsetof(ReadDataRecord, rowsDelivered) == 6 &&
                offsetof(ReadDataRecord, buffer) == 8 &&
                sizeof(ReadDataRecord) == 12 + KR4V_PTR_EXTRA,
            "ReadDataRecord");
KR4V_LAYOUT(sizeof(StatusRecord) == 2, "StatusRecord");

/* _Open opens the scanner and loads its firmware when it has none (1 / 0);
 * _Close closes the connection, releases the pixel maps and returns the last
 * device result. They carry their historical symbol names; the C names
 * kr4v_open and kr4v_close avoid spelling a reserved identifier in source. */
#if defined(__GNUC__)
/* The assembler name carries the target's prefix of C symbols ("_" on
 * 32-bit Windows), so the C names are exactly "_Open" and "_Close". */
#define KR4V_STRINGIFY(x) #x
#define KR4V_SYMBOL(prefix, name) KR4V_STRINGIFY(prefix) name
KR4V_EXPORT int32_t KR4V_CALL kr4v_open(void) __asm__(KR4V_SYMBOL(__USER_LABEL_PREFIX__, "_Open"));
KR4V_EXPORT int32_t KR4V_CALL kr4v_close(void) __asm__(KR4V_SYMBOL(__USER_LABEL_PREFIX__, "_Close"));
#else
KR4V_EXPORT int32_t KR4V_CALL _Open(void);
KR4V_EXPORT int32_t KR4V_CALL _Close(void);
#define kr4v_open _Open
#define kr4v_close _Close
#endif

KR4V_EXPORT int32_t KR4V_CALL GetVersionInfo(VersionInfoRecord *record);
KR4V_EXPORT int32_t KR4V_CALL GetDeviceInfo(DeviceInfoRecord *record);
KR4V_EXPORT int32_t KR4V_CALL GetGammaInfo(GammaInfoRecord *record);
KR4V_EXPORT int32_t KR4V_CALL SetParameters(ScanParameters *record);
KR4V_EXPORT int32_t KR4V_CALL GetParameters(ParameterReport *record);
KR4V_EXPORT int32_t KR4V_CALL StartScan(StartScanRecord *record);
KR4V_EXPORT int32_t KR4V_CALL ReadScannedData(ReadDataRecord *record);
KR4V_EXPORT int32_t KR4V_CALL StopScan(StatusRecord *record);
KR4V_EXPORT int32_t KR4V_CALL CarriageHome(StatusRecord *record);
KR4V_EXPORT int32_t KR4V_CALL PowerControl(PowerRecord *record);
KR4V_EXPORT int32_t KR4V_CALL GetDeviceStatus(DeviceStatusRecord *record);
/* Writes the front-panel key code (16, 4, 2, 8, 1 or 0) to *keyCode. */
KR4V_EXPORT int32_t KR4V_CALL GetKeyStatus(uint8_t *keyCode);
/* Service requests; the low 16 bits of `request` are used. */
KR4V_EXPORT int32_t KR4V_CALL TestEntry(uint32_t request, void *data);

#ifdef __cplusplus
}
#endif

#endif
