/*
 * bench_protocol.h - the messages between the test bench's stand-in kernel
 * driver and its user-mode host, which runs the virtual scanner.
 *
 * The host keeps "next" requests pending on the bench's control device
 * (\\.\Kr4vKernelBench); the stand-in completes one with each request that
 * reaches the scanner's pipe and completes that request with the host's
 * "answer". Tests use the same control device to unplug the scanner or to
 * hold its bulk reads back.
 */
#ifndef KR4V_BENCH_PROTOCOL_H
#define KR4V_BENCH_PROTOCOL_H

#define BENCH_CONTROL_DOS_NAME "\\\\.\\Kr4vKernelBench"

/* Device type 0x22, buffered method, any access. */
#define BENCH_CODE(function) ((0x22u << 16) | ((function) << 2))
#define BENCH_IOCTL_NEXT BENCH_CODE(0x900)    /* out: bench_message + data */
#define BENCH_IOCTL_ANSWER BENCH_CODE(0x901)  /* in: bench_answer + data */
#define BENCH_IOCTL_PLUG BENCH_CODE(0x902)    /* in: ULONG 1 plug in, 0 unplug */
#define BENCH_IOCTL_HOLD BENCH_CODE(0x903)    /* in: ULONG 1 hold bulk reads back, 0 release */
#define BENCH_IOCTL_COUNTS BENCH_CODE(0x904)  /* out: bench_counts */

enum bench_kind {
    BENCH_CONTROL = 1, /* a device-control call: code, input bytes, output length */
    BENCH_READ = 2,    /* a bulk read of `out_len` bytes */
    BENCH_CANCEL = 3   /* the request `id` was cancelled by its caller */
};

struct bench_message {
    unsigned long id;
    unsigned long kind;
    unsigned long code;
    unsigned long in_len;
    unsigned long out_len;
    /* in_len bytes of input follow */
};

struct bench_answer {
    unsigned long id;
    unsigned long ok;
    unsigned long count;
    /* count bytes of output follow */
};

struct bench_counts {
    unsigned long pending;   /* scanner requests not yet answered */
    unsigned long cancelled; /* requests ended by their caller's cancel */
    unsigned long failed;    /* requests failed because the scanner is unplugged */
};

/* The largest request or answer body: a firmware block or a bulk chunk. */
#define BENCH_MAX_DATA 65536u

#endif
