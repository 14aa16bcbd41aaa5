/*
 * kr4v_host.h - services a host program may set for the kr4vspi driver.
 */
#ifndef KR4VSPI_KR4V_HOST_H
#define KR4VSPI_KR4V_HOST_H

#include "kr4v_port.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Receives the driver's message boxes (owner window, text, caption). With no
 * sink set, messages go to standard error. NULL restores that default. */
typedef void (*kr4v_message_sink)(void *ctx, void *owner, const char *text,
                                  const char *caption);
KR4V_EXPORT void kr4v_set_message_sink(kr4v_message_sink sink, void *ctx);

/* The host's stand-in for the system folder, below which the firmware image
 * is looked up as system32/drivers/du4raz.aro. NULL restores the build-time
 * default. */
KR4V_EXPORT void kr4v_set_system_folder(const char *folder);

#ifdef __cplusplus
}
#endif

#endif
