/*
 * kr4v_port.h - the device port of the kr4vspi driver library.
 *
 * The driver reaches its scanner through a device port: a table of
 * operations per attached device, in the place where a kernel driver sits on
 * other hosts. A back end (the virtual scanner, or a user-space USB back end)
 * fills a kr4v_device_ops table and attaches it at run time; detaching it is
 * an unplug: every handle on it fails from then on and every bulk read still
 * in flight is cancelled and completed before kr4v_port_detach_device returns.
 *
 * Plain C; every entry point is safe to call from any thread.
 */
#ifndef KR4VSPI_KR4V_PORT_H
#define KR4VSPI_KR4V_PORT_H

#include <stdint.h>

/* On Windows the library's module-definition file names what it exports;
 * elsewhere every other symbol is hidden. Every entry point uses the C
 * calling convention (__cdecl on 32-bit Windows). */
#if defined(_WIN32)
#define KR4V_EXPORT
#define KR4V_CALL __cdecl
#elif defined(__GNUC__)
#define KR4V_EXPORT __attribute__((visibility("default")))
#define KR4V_CALL
#else
#define KR4V_EXPORT
#define KR4V_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One asynchronous bulk read of exactly `length` bytes into `buffer`.
 * The port owns the record; the back end may only fill `buffer` and must
 * finish every submitted read exactly once with kr4v_port_complete_read. */
struct kr4v_bulk_read {
    uint8_t *buffer;
    uint32_t length;
    void *port_private; /* the port's own bookkeeping; do not touch */
};

struct kr4v_device_ops {
    /* Answer to a test open of the interface path: 1 opens, 0 refuses. */
    int (*test_open)(void *ctx);
    /* The pipe `pipe_name` ("PIPE00") below the interface is opened (return
     * 1 to accept) or closed. */
    int (*open_pipe)(void *ctx, const char *pipe_name);
    void (*close_pipe)(void *ctx);
    /* Synchronous device-control call with a 32-bit control code. Returns 1
     * on success and stores the bytes written to `out` in *returned. */
    int (*control)(void *ctx, uint32_t code, const uint8_t *in, uint32_t in_len,
                   uint8_t *out, uint32_t out_len, uint32_t *returned);
    /* Queue a bulk read. The back end completes it now or later, from any
     * thread, with kr4v_port_complete_read. Return 0 to refuse it (the port
     * then completes it as failed). */
    int (*submit_read)(void *ctx, struct kr4v_bulk_read *read);
    /* Ask for a queued read to end early; the back end must complete it (with
     * whatever it has, usually ok = 0) promptly. */
    void (*cancel_read)(void *ctx, struct kr4v_bulk_read *read);
};

/* Attach a device. `name` becomes part of its interface path. Returns the
 * device id (>= 0) or -1. The ops table and ctx must outlive the device. */
KR4V_EXPORT int kr4v_port_attach_device(const struct kr4v_device_ops *ops, void *ctx,
                                        const char *name);
/* Detach (unplug) a device: cancels and completes its outstanding reads,
 * invalidates its handles. Returns 1, or 0 for an unknown id. After it
 * returns the port makes no further calls into the device. */
KR4V_EXPORT int kr4v_port_detach_device(int id);
/* Finish a submitted read: ok = 1 when the transfer succeeded,
 * `transferred` = bytes placed in the buffer. */
KR4V_EXPORT void kr4v_port_complete_read(struct kr4v_bulk_read *read, int ok,
                                         uint32_t transferred);
/* The driver's monotonic clock in milliseconds and its sleep; back ends use
 * them so that a test's fake clock drives the device as well. */
KR4V_EXPORT uint64_t kr4v_port_now_ms(void);
KR4V_EXPORT void kr4v_port_sleep_ms(uint32_t ms);

#ifdef __cplusplus
}
#endif

#endif
