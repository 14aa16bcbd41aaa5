/*
 * kr4v_virtual.h - the virtual scanner (library kr4v_virtual).
 *
 * A model of the scanner's firmware, sensor, analogue front end, LEDs,
 * carriage and a document on the glass, attached behind the driver's device
 * port. Host programs and tests link kr4v_virtual beside kr4vspi.
 */
#ifndef KR4VSPI_KR4V_VIRTUAL_H
#define KR4VSPI_KR4V_VIRTUAL_H

#include "kr4v_port.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Attach a virtual scanner. `options` is a comma-separated list of
 * key=value settings (NULL or "" for the defaults; see emulator/README.md).
 * Returns the device id (>= 0) or -1 when the options are invalid. */
KR4V_EXPORT int KR4V_CALL kr4v_virtual_attach(const char *options);
/* Unplug a virtual scanner attached by kr4v_virtual_attach. Returns 1, or 0
 * for an unknown id. */
KR4V_EXPORT int KR4V_CALL kr4v_virtual_detach(int id);

#ifdef __cplusplus
}
#endif

#endif
