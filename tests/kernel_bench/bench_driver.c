/*
 * bench_driver.c - a stand-in for the scanner's kernel driver, for the test
 * bench only: it has no USB side. It registers the scanner's device
 * interface on a root device, exposes the pipe "PIPE00" below it and relays
 * every device-control call and bulk read on that pipe to a user-mode host
 * (the virtual scanner) through the bench's control device.
 *
 * Requests from the library are pended and kept in one list; the host takes
 * them with "next" requests that it keeps pending, and answers them by id.
 * A cancelled request leaves the list at once and the host is told.
 */
#include <ddk/wdm.h>

#include "bench_protocol.h"

/* Registered on the root device in addDevice. The link name that comes back becomes the object
   directory that holds PIPE00. */
static const GUID kScannerInterface = {
    0xA7E7BEB7, 0x8099, 0x11D2, {0xBE, 0xBB, 0x00, 0x80, 0xC8, 0x93, 0x8C, 0x65}};

#define CONTROL_DEVICE_NAME L"\\Device\\Kr4vKernelBench"
#define CONTROL_LINK_NAME L"\\DosDevices\\Kr4vKernelBench"
#define SCANNER_DEVICE_NAME L"\\Device\\Kr4vBenchScanner"
/* Cap on the queued cancel notes. Once 256 are waiting, ids of further sent-then-withdrawn
   requests are not recorded and the host hears nothing of them. */
#define MAX_CANCEL_NOTES 256

/* Told apart from the scanner device in dispatch by pointer comparison: only this device serves
   the host's calls. */
static PDEVICE_OBJECT controlDevice;
/* Set by the first addDevice, which turns later addDevice calls into no-ops. Cleared on remove. */
static PDEVICE_OBJECT scannerDevice;
/* The device below the scanner device, to which PnP requests are passed on. */
static PDEVICE_OBJECT lowerDevice;
/* Filled by IoRegisterDeviceInterface. It is used to switch the interface on and off and as the
   name of the pipe's directory. */
static UNICODE_STRING interfaceLink;
/* Kept open so the directory object lives until unload closes it. */
static HANDLE pipeDirectory;

/* Taken around every change to the two lists, the cancel notes, nextId, holdReads, unplugged and
   counts. */
static KSPIN_LOCK lock;
static LIST_ENTRY scannerRequests; /* the library's requests, waiting or at the host */
static LIST_ENTRY hostWaiters;     /* the host's pending "next" requests */
/* Used as a stack: dispatchToHost pops from the end, so the newest note goes out first. Plugging
   in clears it. */
static ULONG cancelNotes[MAX_CANCEL_NOTES];
static ULONG cancelNoteCount;
/* Incremented under the lock in relay, so each pended request gets a fresh id. */
static ULONG nextId = 1;
/* Set by PLUG with value 0. While it is set, relay and create fail with STATUS_NO_SUCH_DEVICE. */
static BOOLEAN unplugged;
/* While set, firstUnsent skips reads, so only control calls reach the host. Reads stay queued
   until HOLD 0 or a plug. */
static BOOLEAN holdReads;
static struct bench_counts counts;

/* Per request: DriverContext[0] its id, [1] nonzero once handed to the host. */
#define REQUEST_ID(irp) ((ULONG)(ULONG_PTR)(irp)->Tail.Overlay.DriverContext[0])
/* NULL until dispatchToHost hands the request out. It decides whether a cancel or an unplug must
   send the host a note. */
#define REQUEST_SENT(irp) ((irp)->Tail.Overlay.DriverContext[1])

/* Returns the status so dispatch paths can return it directly. The IRP must not be touched after
   this call. */
static NTSTATUS complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

/* Tries the buffered-I/O system buffer first, then maps the MDL, then falls back to the raw user
   buffer. */
static void *requestBuffer(PIRP irp) {
    if (irp->AssociatedIrp.SystemBuffer) return irp->AssociatedIrp.SystemBuffer;
    if (irp->MdlAddress) return MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority);
    return irp->UserBuffer;
}

/* Fills a host's "next" request with `irp` (or a cancel note when irp is
 * NULL). Returns the bytes written. */
static ULONG describe(PIRP waiter, PIRP irp, ULONG cancelledId) {
    PIO_STACK_LOCATION waiterStack = IoGetCurrentIrpStackLocation(waiter);
    /* controlDeviceCall only queues waiters with at least a header plus 64 bytes of room. */
    ULONG room = waiterStack->Parameters.DeviceIoControl.OutputBufferLength;
    struct bench_message *message = waiter->AssociatedIrp.SystemBuffer;
    ULONG length = sizeof(*message);
    /* Zeroed so that fields a kind does not use, such as code and in_len for reads, reach the host
       as 0. */
    RtlZeroMemory(message, sizeof(*message));
    if (!irp) {
        message->id = cancelledId;
        message->kind = BENCH_CANCEL;
        return length;
    }
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    message->id = REQUEST_ID(irp);
    if (stack->MajorFunction == IRP_MJ_READ) {
        message->kind = BENCH_READ;
        /* A read carries no input, only the number of bytes it wants. */
        message->out_len = stack->Parameters.Read.Length;
        return length;
    }
    message->kind = BENCH_CONTROL;
    message->code = stack->Parameters.DeviceIoControl.IoControlCode;
    message->in_len = stack->Parameters.DeviceIoControl.InputBufferLength;
    message->out_len = stack->Parameters.DeviceIoControl.OutputBufferLength;
    /* Input is cut to the room after the header. For example, with room = header + 64 and in_len
       100, only 64 bytes are sent and in_len says 64. */
    if (message->in_len > room - length) message->in_len = room - length;
    if (message->in_len) RtlCopyMemory(message + 1, irp->AssociatedIrp.SystemBuffer, message->in_len);
    return length + message->in_len;
}

/* Takes a host waiter out of its list; NULL when none is left. The lock is
 * held. A waiter whose cancel has begun is skipped (its routine ends it). */
static PIRP takeWaiter(void) {
    while (!IsListEmpty(&hostWaiters)) {
        PLIST_ENTRY entry = RemoveHeadList(&hostWaiters);
        PIRP waiter = CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry);
        /* Self-linked so that, if a cancel routine is already running for this waiter, its
           RemoveEntryList does no harm to the list. */
        InitializeListHead(&waiter->Tail.Overlay.ListEntry);
        /* A NULL return means the cancel routine already claimed the waiter, so the loop moves on
           to the next one. */
        if (IoSetCancelRoutine(waiter, NULL)) return waiter;
    }
    return NULL;
}

/* The first request not yet handed to the host, or NULL. The lock is held. */
static PIRP firstUnsent(void) {
    PLIST_ENTRY entry;
    /* Walks in arrival order, so the oldest unsent request goes to the host first. */
    for (entry = scannerRequests.Flink; entry != &scannerRequests; entry = entry->Flink) {
        PIRP irp = CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry);
        if (REQUEST_SENT(irp)) continue;
        if (holdReads && IoGetCurrentIrpStackLocation(irp)->MajorFunction == IRP_MJ_READ) continue;
        return irp;
    }
    return NULL;
}

/* Hands waiting requests and cancel notes to waiting host requests. */
static void dispatchToHost(void) {
    /* Each pass pairs one piece of work with one waiter. The loop stops when either runs out. */
    for (;;) {
        KIRQL irql;
        PIRP waiter, irp;
        ULONG length, cancelledId = 0;
        KeAcquireSpinLock(&lock, &irql);
        irp = firstUnsent();
        /* Work is checked before a waiter is taken, so no waiter leaves its list without something
           to carry. */
        if (!irp && cancelNoteCount == 0) {
            KeReleaseSpinLock(&lock, irql);
            return;
        }
        waiter = takeWaiter();
        if (!waiter) {
            KeReleaseSpinLock(&lock, irql);
            return;
        }
        /* Cancel notes go before requests. A request found above stays unsent and is picked up on
           a later pass. */
        if (cancelNoteCount) {
            irp = NULL;
            cancelledId = cancelNotes[--cancelNoteCount];
        }
        /* Marked while the lock is still held, so no concurrent pass can hand the same request out
           twice. */
        if (irp) REQUEST_SENT(irp) = (PVOID)1;
        length = describe(waiter, irp, cancelledId);
        KeReleaseSpinLock(&lock, irql);
        /* Completed after the lock is released, because completion must not run at the raised IRQL
           under our own lock. */
        complete(waiter, STATUS_SUCCESS, length);
    }
}

static VOID NTAPI cancelWaiter(PDEVICE_OBJECT device, PIRP irp) {
    KIRQL irql;
    (void)device;
    /* The system cancel lock is dropped first. Only our own lock guards the list unlink. */
    IoReleaseCancelSpinLock(irp->CancelIrql);
    KeAcquireSpinLock(&lock, &irql);
    RemoveEntryList(&irp->Tail.Overlay.ListEntry);
    KeReleaseSpinLock(&lock, irql);
    complete(irp, STATUS_CANCELLED, 0);
}

static VOID NTAPI cancelScannerRequest(PDEVICE_OBJECT device, PIRP irp) {
    KIRQL irql;
    (void)device;
    IoReleaseCancelSpinLock(irp->CancelIrql);
    KeAcquireSpinLock(&lock, &irql);
    RemoveEntryList(&irp->Tail.Overlay.ListEntry);
    counts.cancelled++;
    /* A request the host never saw needs no note. A sent one gets a note so the host can drop its
       work on that id. */
    if (REQUEST_SENT(irp) && cancelNoteCount < MAX_CANCEL_NOTES) cancelNotes[cancelNoteCount++] = REQUEST_ID(irp);
    KeReleaseSpinLock(&lock, irql);
    complete(irp, STATUS_CANCELLED, 0);
    /* Lets a waiting host request carry the new note at once. */
    dispatchToHost();
}

/* Pends a request of the library until the host answers it. */
static NTSTATUS relay(PIRP irp) {
    KIRQL irql;
    KeAcquireSpinLock(&lock, &irql);
    /* After an unplug, new requests fail immediately and count as failed. */
    if (unplugged) {
        counts.failed++;
        KeReleaseSpinLock(&lock, irql);
        return complete(irp, STATUS_NO_SUCH_DEVICE, 0);
    }
    irp->Tail.Overlay.DriverContext[0] = (PVOID)(ULONG_PTR)nextId++;
    REQUEST_SENT(irp) = NULL;
    /* Marked pending before it becomes visible in the list, because another thread may complete it
       as soon as the lock drops. */
    IoMarkIrpPending(irp);
    InsertTailList(&scannerRequests, &irp->Tail.Overlay.ListEntry);
    IoSetCancelRoutine(irp, cancelScannerRequest);
    /* If cancel was requested before the routine was set, and taking the routine back succeeds, no
       cancel routine will run, so the request is unlinked and completed here. If the routine was
       already gone, it is running and will unlink and complete the request itself. */
    if (irp->Cancel && IoSetCancelRoutine(irp, NULL)) {
        RemoveEntryList(&irp->Tail.Overlay.ListEntry);
        KeReleaseSpinLock(&lock, irql);
        complete(irp, STATUS_CANCELLED, 0);
        /* STATUS_PENDING is returned here as well, because the IRP was marked pending. */
        return STATUS_PENDING;
    }
    KeReleaseSpinLock(&lock, irql);
    dispatchToHost();
    return STATUS_PENDING;
}

/* The host's answer to request `id`: completes it with the answer's bytes. */
static NTSTATUS answer(PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const struct bench_answer *reply = irp->AssociatedIrp.SystemBuffer;
    ULONG inLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    PLIST_ENTRY entry;
    PIRP found = NULL;
    KIRQL irql;
    /* The header must fit, and count bytes must follow it. For example, inLength = header + 10
       with count 12 is rejected. */
    if (inLength < sizeof(*reply) || reply->count > inLength - sizeof(*reply))
        return complete(irp, STATUS_INVALID_PARAMETER, 0);
    KeAcquireSpinLock(&lock, &irql);
    for (entry = scannerRequests.Flink; entry != &scannerRequests; entry = entry->Flink) {
        PIRP candidate = CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry);
        if (REQUEST_ID(candidate) != reply->id) continue;
        /* If the cancel routine was already claimed, the request is being cancelled and is left to
           it. The answer is then dropped. */
        if (IoSetCancelRoutine(candidate, NULL)) {
            RemoveEntryList(entry);
            found = candidate;
        }
        break;
    }
    KeReleaseSpinLock(&lock, irql);
    if (found) {
        PIO_STACK_LOCATION target = IoGetCurrentIrpStackLocation(found);
        /* Room is the read length for reads and the output length for control calls. */
        ULONG room = target->MajorFunction == IRP_MJ_READ ? target->Parameters.Read.Length
                                                          : target->Parameters.DeviceIoControl.OutputBufferLength;
        /* The copy is clipped to the room. For example, an answer of 600 bytes to a 512-byte read
           copies 512. */
        ULONG count = reply->count < room ? reply->count : room;
        if (count) RtlCopyMemory(requestBuffer(found), reply + 1, count);
        /* A failed answer reports zero bytes even if data came with it. */
        complete(found, reply->ok ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL, reply->ok ? count : 0);
    }
    /* The host's answer call succeeds even when no request matched, such as a late answer to a
       cancelled id. */
    return complete(irp, STATUS_SUCCESS, 0);
}

/* Unplug: every waiting request fails, and every later one. */
static void failAll(void) {
    /* The scan restarts after each completion, because completion happens outside the lock and the
       list may change meanwhile. Requests whose cancel already began are left to their routine. */
    for (;;) {
        KIRQL irql;
        PIRP irp = NULL;
        PLIST_ENTRY entry;
        KeAcquireSpinLock(&lock, &irql);
        for (entry = scannerRequests.Flink; entry != &scannerRequests; entry = entry->Flink) {
            PIRP candidate = CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry);
            if (IoSetCancelRoutine(candidate, NULL)) {
                RemoveEntryList(entry);
                irp = candidate;
                counts.failed++;
                /* Notes are queued here, but the caller sends them by calling dispatchToHost
                   afterwards. */
                if (REQUEST_SENT(irp) && cancelNoteCount < MAX_CANCEL_NOTES)
                    cancelNotes[cancelNoteCount++] = REQUEST_ID(irp);
                break;
            }
        }
        KeReleaseSpinLock(&lock, irql);
        if (!irp) return;
        complete(irp, STATUS_NO_SUCH_DEVICE, 0);
    }
}

static NTSTATUS controlDeviceCall(PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
    ULONG inLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    ULONG outLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
    /* The first ULONG of the input, or 0 when the input is shorter. */
    ULONG value = inLength >= sizeof(ULONG) ? *(ULONG *)irp->AssociatedIrp.SystemBuffer : 0;
    KIRQL irql;
    switch (code) {
    case BENCH_IOCTL_NEXT:
        /* A waiter must hold a header plus at least 64 bytes of input. */
        if (outLength < sizeof(struct bench_message) + 64) return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
        KeAcquireSpinLock(&lock, &irql);
        IoMarkIrpPending(irp);
        InsertTailList(&hostWaiters, &irp->Tail.Overlay.ListEntry);
        IoSetCancelRoutine(irp, cancelWaiter);
        KeReleaseSpinLock(&lock, irql);
        /* May complete this very waiter before the routine returns, which is why it is marked
           pending first. */
        dispatchToHost();
        return STATUS_PENDING;
    case BENCH_IOCTL_ANSWER:
        return answer(irp);
    case BENCH_IOCTL_PLUG:
        KeAcquireSpinLock(&lock, &irql);
        /* Nonzero plugs the device in, drops any hold and forgets old notes. Zero unplugs it and
           fails every queued request. */
        unplugged = value ? FALSE : TRUE;
        if (value) {
            holdReads = FALSE;
            cancelNoteCount = 0;
        }
        KeReleaseSpinLock(&lock, irql);
        if (!value) failAll();
        /* Sends the notes queued by failAll, or requests that were held back. */
        dispatchToHost();
        return complete(irp, STATUS_SUCCESS, 0);
    case BENCH_IOCTL_HOLD:
        KeAcquireSpinLock(&lock, &irql);
        holdReads = value ? TRUE : FALSE;
        KeReleaseSpinLock(&lock, irql);
        /* Turning the hold off releases the held reads to waiting host requests. */
        dispatchToHost();
        return complete(irp, STATUS_SUCCESS, 0);
    case BENCH_IOCTL_COUNTS: {
        PLIST_ENTRY entry;
        ULONG pending = 0;
        if (outLength < sizeof(counts)) return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
        KeAcquireSpinLock(&lock, &irql);
        /* Pending is counted fresh on each call. It includes requests still unsent and those
           already at the host. */
        for (entry = scannerRequests.Flink; entry != &scannerRequests; entry = entry->Flink) pending++;
        counts.pending = pending;
        RtlCopyMemory(irp->AssociatedIrp.SystemBuffer, &counts, sizeof(counts));
        KeReleaseSpinLock(&lock, irql);
        return complete(irp, STATUS_SUCCESS, sizeof(counts));
    }
    default:
        return complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

/* Wine resolves no name below a device object, so the interface's link
 * becomes an object directory of the same name that holds the pipe's link. */
static void exposePipe(void) {
    static WCHAR pipePath[300];
    OBJECT_ATTRIBUTES attributes;
    UNICODE_STRING pipeName, target;
    NTSTATUS status;
    /* The interface's symbolic link is removed so the directory can take its name. */
    IoDeleteSymbolicLink(&interfaceLink);
    /* OBJ_OPENIF reopens a directory of that name if one already exists, for example after a
       restart. */
    InitializeObjectAttributes(&attributes, &interfaceLink, OBJ_CASE_INSENSITIVE | OBJ_OPENIF, NULL, NULL);
    status = ZwCreateDirectoryObject(&pipeDirectory, DIRECTORY_ALL_ACCESS, &attributes);
    DbgPrint("kr4v bench: pipe directory: %08lx\n", status);
    if (!NT_SUCCESS(status)) return;
    pipeName.Buffer = pipePath;
    pipeName.Length = 0;
    pipeName.MaximumLength = sizeof(pipePath);
    RtlAppendUnicodeStringToString(&pipeName, &interfaceLink);
    RtlAppendUnicodeToString(&pipeName, L"\\PIPE00");
    RtlInitUnicodeString(&target, SCANNER_DEVICE_NAME);
    /* Any old pipe link is deleted first, so the create below does not collide with it. */
    IoDeleteSymbolicLink(&pipeName);
    status = IoCreateSymbolicLink(&pipeName, &target);
    DbgPrint("kr4v bench: pipe link: %08lx\n", status);
}

static NTSTATUS pnp(PDEVICE_OBJECT device, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    NTSTATUS status;
    (void)device;
    switch (stack->MinorFunction) {
    /* Start is completed here without passing it down, after the interface is switched on and the
       pipe is exposed. */
    case IRP_MN_START_DEVICE:
        status = IoSetDeviceInterfaceState(&interfaceLink, TRUE);
        DbgPrint("kr4v bench: start, interface on: %08lx\n", status);
        exposePipe();
        return complete(irp, STATUS_SUCCESS, 0);
    case IRP_MN_SURPRISE_REMOVAL:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_STOP_DEVICE:
        /* These state changes are accepted and passed down to the lower device. */
        irp->IoStatus.Status = STATUS_SUCCESS;
        break;
    case IRP_MN_REMOVE_DEVICE:
        /* On remove, the request is passed down first and then the device is detached and deleted.
           Clearing scannerDevice lets a later addDevice create it again. */
        IoSetDeviceInterfaceState(&interfaceLink, FALSE);
        irp->IoStatus.Status = STATUS_SUCCESS;
        IoSkipCurrentIrpStackLocation(irp);
        status = IoCallDriver(lowerDevice, irp);
        IoDetachDevice(lowerDevice);
        IoDeleteDevice(scannerDevice);
        scannerDevice = NULL;
        return status;
    default:
        break;
    }
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(lowerDevice, irp);
}

/* One routine serves every major function of both devices. */
static NTSTATUS NTAPI dispatch(PDEVICE_OBJECT device, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (device == controlDevice) {
        /* On the control device only device-control calls do anything. Create, close and the rest
           just succeed. */
        if (stack->MajorFunction == IRP_MJ_DEVICE_CONTROL) return controlDeviceCall(irp);
        return complete(irp, STATUS_SUCCESS, 0);
    }
    switch (stack->MajorFunction) {
    case IRP_MJ_PNP:
        return pnp(device, irp);
    case IRP_MJ_CREATE:
        /* While unplugged, opening the pipe fails, so the library cannot reconnect. */
        return complete(irp, unplugged ? STATUS_NO_SUCH_DEVICE : STATUS_SUCCESS, 0);
    case IRP_MJ_CLOSE:
    case IRP_MJ_CLEANUP:
        return complete(irp, STATUS_SUCCESS, 0);
    case IRP_MJ_READ:
    case IRP_MJ_DEVICE_CONTROL:
        return relay(irp);
    default:
        return complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

static NTSTATUS NTAPI addDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT physical) {
    UNICODE_STRING name;
    NTSTATUS status;
    /* Only one scanner is served. A second physical device gets success without a device of its
       own. */
    if (scannerDevice) return STATUS_SUCCESS;
    RtlInitUnicodeString(&name, SCANNER_DEVICE_NAME);
    status = IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &scannerDevice);
    DbgPrint("kr4v bench: add device: %08lx\n", status);
    if (!NT_SUCCESS(status)) return status;
    /* Buffered I/O makes reads and control calls arrive in SystemBuffer, which describe and
       requestBuffer rely on. */
    scannerDevice->Flags |= DO_BUFFERED_IO;
    lowerDevice = IoAttachDeviceToDeviceStack(scannerDevice, physical);
    status = IoRegisterDeviceInterface(physical, &kScannerInterface, NULL, &interfaceLink);
    DbgPrint("kr4v bench: interface registered: %08lx\n", status);
    scannerDevice->Flags &= ~DO_DEVICE_INITIALIZING;
    /* Returns the interface registration's status, even though the device already exists and is
       attached. */
    return status;
}

static VOID NTAPI unload(PDRIVER_OBJECT driver) {
    UNICODE_STRING link;
    (void)driver;
    RtlInitUnicodeString(&link, CONTROL_LINK_NAME);
    /* Removes the host's link and device. The scanner device is removed only through PnP remove. */
    IoDeleteSymbolicLink(&link);
    if (controlDevice) IoDeleteDevice(controlDevice);
    if (pipeDirectory) ZwClose(pipeDirectory);
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
    UNICODE_STRING name, link;
    NTSTATUS status;
    int i;
    (void)registryPath;
    KeInitializeSpinLock(&lock);
    InitializeListHead(&scannerRequests);
    InitializeListHead(&hostWaiters);
    /* Every major function goes to dispatch, which sorts by device and function. */
    for (i = 0; i <= IRP_MJ_MAXIMUM_FUNCTION; ++i) driver->MajorFunction[i] = dispatch;
    driver->DriverExtension->AddDevice = addDevice;
    driver->DriverUnload = unload;
    RtlInitUnicodeString(&name, CONTROL_DEVICE_NAME);
    status = IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &controlDevice);
    if (!NT_SUCCESS(status)) return status;
    controlDevice->Flags |= DO_BUFFERED_IO;
    RtlInitUnicodeString(&link, CONTROL_LINK_NAME);
    /* A stale link from an earlier load is removed first. */
    IoDeleteSymbolicLink(&link);
    status = IoCreateSymbolicLink(&link, &name);
    controlDevice->Flags &= ~DO_DEVICE_INITIALIZING;
    DbgPrint("kr4v bench: loaded, control link %08lx\n", status);
    /* Success even if the link failed, which is only logged, so the host then fails to open the
       control device. */
    return STATUS_SUCCESS;
}
