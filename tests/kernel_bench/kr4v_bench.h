/*
 * kr4v_bench.h - the test bench's module: kr4v_virtual_attach and
 * kr4v_virtual_detach as in kr4v_virtual.h, but the scanner runs behind the
 * stand-in kernel driver; and the bench's own controls.
 */
#ifndef KR4V_BENCH_H
#define KR4V_BENCH_H

#include "kr4vspi/kr4v_virtual.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Installs and starts the stand-in driver where needed; 1 when it runs. */
int KR4V_CALL kr4v_bench_start_driver(void);
/* 0 unplugs the scanner (every request fails), 1 plugs it back in. */
int KR4V_CALL kr4v_bench_plug(int plugged);
/* 1 keeps new bulk reads pending in the driver, 0 lets them through. */
int KR4V_CALL kr4v_bench_hold_reads(int hold);
/* The driver's counts of pending, cancelled and failed scanner requests. */
int KR4V_CALL kr4v_bench_counts(unsigned long *pending, unsigned long *cancelled, unsigned long *failed);

#ifdef __cplusplus
}
#endif

#endif
