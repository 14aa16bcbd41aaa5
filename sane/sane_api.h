/*
 * sane_api.h - the types and constants of the SANE application interface,
 * version 1, as the SANE standard defines them. A back end and a front end
 * meet only through these, so every value and layout here is the
 * standard's.
 *
 * The entry points are declared by sane_entry.cpp, which names them for the
 * library it is built into (sane_kr4v_* behind SANE's dll loader, or
 * sane_* in a library that stands in for libsane itself).
 */
#ifndef KR4V_SANE_SANE_API_H
#define KR4V_SANE_SANE_API_H

#ifdef __cplusplus
extern "C" {
#endif

#define SANE_CURRENT_MAJOR 1
#define SANE_CURRENT_MINOR 0
#define SANE_VERSION_CODE(major, minor, build)                                      \
    ((((SANE_Word)(major)&0xff) << 24) | (((SANE_Word)(minor)&0xff) << 16) | \
     (((SANE_Word)(build)&0xffff) << 0))
#define SANE_VERSION_MAJOR(code) ((((SANE_Word)(code)) >> 24) & 0xff)

#define SANE_FALSE 0
#define SANE_TRUE 1

typedef unsigned char SANE_Byte;
typedef int SANE_Word;
typedef SANE_Word SANE_Bool;
typedef SANE_Word SANE_Int;
typedef char SANE_Char;
typedef SANE_Char *SANE_String;
typedef const SANE_Char *SANE_String_Const;
typedef void *SANE_Handle;
/* Fixed point: 16 integral and 16 fractional bits. */
typedef SANE_Word SANE_Fixed;

#define SANE_FIXED_SCALE_SHIFT 16
#define SANE_FIX(v) ((SANE_Word)((v) * (1 << SANE_FIXED_SCALE_SHIFT)))
#define SANE_UNFIX(v) ((double)(v) / (1 << SANE_FIXED_SCALE_SHIFT))

typedef enum {
    SANE_STATUS_GOOD = 0,
    SANE_STATUS_UNSUPPORTED = 1,
    SANE_STATUS_CANCELLED = 2,
    SANE_STATUS_DEVICE_BUSY = 3,
    SANE_STATUS_INVAL = 4,
    SANE_STATUS_EOF = 5,
    SANE_STATUS_JAMMED = 6,
    SANE_STATUS_NO_DOCS = 7,
    SANE_STATUS_COVER_OPEN = 8,
    SANE_STATUS_IO_ERROR = 9,
    SANE_STATUS_NO_MEM = 10,
    SANE_STATUS_ACCESS_DENIED = 11
} SANE_Status;

typedef enum {
    SANE_TYPE_BOOL = 0,
    SANE_TYPE_INT = 1,
    SANE_TYPE_FIXED = 2,
    SANE_TYPE_STRING = 3,
    SANE_TYPE_BUTTON = 4,
    SANE_TYPE_GROUP = 5
} SANE_Value_Type;

typedef enum {
    SANE_UNIT_NONE = 0,
    SANE_UNIT_PIXEL = 1,
    SANE_UNIT_BIT = 2,
    SANE_UNIT_MM = 3,
    SANE_UNIT_DPI = 4,
    SANE_UNIT_PERCENT = 5,
    SANE_UNIT_MICROSECOND = 6
} SANE_Unit;

typedef struct {
    SANE_String_Const name;
    SANE_String_Const vendor;
    SANE_String_Const model;
    SANE_String_Const type;
} SANE_Device;

#define SANE_CAP_SOFT_SELECT (1 << 0)
#define SANE_CAP_HARD_SELECT (1 << 1)
#define SANE_CAP_SOFT_DETECT (1 << 2)
#define SANE_CAP_EMULATED (1 << 3)
#define SANE_CAP_AUTOMATIC (1 << 4)
#define SANE_CAP_INACTIVE (1 << 5)
#define SANE_CAP_ADVANCED (1 << 6)

#define SANE_OPTION_IS_ACTIVE(cap) (((cap)&SANE_CAP_INACTIVE) == 0)
#define SANE_OPTION_IS_SETTABLE(cap) (((cap)&SANE_CAP_SOFT_SELECT) != 0)

#define SANE_INFO_INEXACT (1 << 0)
#define SANE_INFO_RELOAD_OPTIONS (1 << 1)
#define SANE_INFO_RELOAD_PARAMS (1 << 2)

typedef enum {
    SANE_CONSTRAINT_NONE = 0,
    SANE_CONSTRAINT_RANGE = 1,
    SANE_CONSTRAINT_WORD_LIST = 2,
    SANE_CONSTRAINT_STRING_LIST = 3
} SANE_Constraint_Type;

typedef struct {
    SANE_Word min;
    SANE_Word max;
    SANE_Word quant; /* 0: any value in the range */
} SANE_Range;

typedef struct {
    SANE_String_Const name;  /* the command-line name */
    SANE_String_Const title; /* one line */
    SANE_String_Const desc;  /* may run over several lines */
    SANE_Value_Type type;
    SANE_Unit unit;
    SANE_Int size; /* bytes of the value */
    SANE_Int cap;
    SANE_Constraint_Type constraint_type;
    union {
        const SANE_String_Const *string_list; /* ends with NULL */
        const SANE_Word *word_list;           /* element 0 is the count */
        const SANE_Range *range;
    } constraint;
} SANE_Option_Descriptor;

typedef enum {
    SANE_ACTION_GET_VALUE = 0,
    SANE_ACTION_SET_VALUE = 1,
    SANE_ACTION_SET_AUTO = 2
} SANE_Action;

typedef enum {
    SANE_FRAME_GRAY = 0,
    SANE_FRAME_RGB = 1,
    SANE_FRAME_RED = 2,
    SANE_FRAME_GREEN = 3,
    SANE_FRAME_BLUE = 4
} SANE_Frame;

typedef struct {
    SANE_Frame format;
    SANE_Bool last_frame;
    SANE_Int bytes_per_line;
    SANE_Int pixels_per_line;
    SANE_Int lines; /* -1: not known in advance */
    SANE_Int depth;
} SANE_Parameters;

#define SANE_MAX_USERNAME_LEN 128
#define SANE_MAX_PASSWORD_LEN 128

typedef void (*SANE_Auth_Callback)(SANE_String_Const resource, SANE_Char *username,
                                   SANE_Char *password);

/* The well-known option names and values front ends look for. */
#define SANE_NAME_NUM_OPTIONS ""
#define SANE_NAME_PREVIEW "preview"
#define SANE_NAME_BIT_DEPTH "depth"
#define SANE_NAME_SCAN_MODE "mode"
#define SANE_NAME_SCAN_SOURCE "source"
#define SANE_NAME_SCAN_RESOLUTION "resolution"
#define SANE_NAME_SCAN_TL_X "tl-x"
#define SANE_NAME_SCAN_TL_Y "tl-y"
#define SANE_NAME_SCAN_BR_X "br-x"
#define SANE_NAME_SCAN_BR_Y "br-y"
#define SANE_NAME_THRESHOLD "threshold"
#define SANE_NAME_CUSTOM_GAMMA "custom-gamma"
#define SANE_NAME_GAMMA_VECTOR "gamma-vector"
#define SANE_NAME_GAMMA_VECTOR_R "gamma-vector-r"
#define SANE_NAME_GAMMA_VECTOR_G "gamma-vector-g"
#define SANE_NAME_GAMMA_VECTOR_B "gamma-vector-b"

#define SANE_VALUE_SCAN_MODE_LINEART "Lineart"
#define SANE_VALUE_SCAN_MODE_GRAY "Gray"
#define SANE_VALUE_SCAN_MODE_COLOR "Color"

#ifdef __cplusplus
}
#endif

#endif
