/* Zolt! plug-in interface, ABI 1.
 *
 * A plug-in is a shared library (.so) that exports the functions below with C
 * linkage. The program looks for plug-ins in its own folder and in the user's
 * data folder ("<data>/plugins"); a file is used only when it is a regular
 * file (no symbolic link) owned by the user (or by root), writable by nobody
 * else, in a folder that nobody else can write to, and at most 64 MB.
 *
 * Before loading, the program reads the library's ELF header and dynamic
 * symbols: it must be a shared object for the program's own machine that
 * exports ZoltPluginInfo and one kind export (ZoltImportPluginV1,
 * ZoltImportPluginV2 or ZoltActionPluginV1). A library that fails the check
 * is never loaded. A library that passes is loaded, so its constructors run.
 *
 * Texts are UTF-8 unless noted; UTF-16 texts are arrays of ZoltChar16.
 * Every text buffer the program passes is zero-filled and of the stated size;
 * the program forces its last element to zero, replaces invalid UTF-8 and
 * drops control characters. No memory changes owner across the interface.
 * All calls come from the program's user-interface thread.
 *
 * This header needs a C99 compiler and nothing else.
 */
#ifndef ZOLT_PLUGIN_API_H
#define ZOLT_PLUGIN_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define ZOLT_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define ZOLT_PLUGIN_EXPORT
#endif

#define ZOLT_PLUGIN_ABI 1
#define ZOLT_PLUGIN_TEXT_SIZE 256   /* bytes (UTF-8) or ZoltChar16 units (UTF-16) */
#define ZOLT_PLUGIN_FLAG_PRERELEASE 2
#define ZOLT_PLUGIN_FLAG_PRIVATE_BUILD 8

typedef unsigned char ZoltBool; /* 0 false, anything else true */
typedef uint16_t ZoltChar16;

/* What ZoltPluginInfo fills in. The program passes a zero-filled block and its
 * size; a plug-in writes no more than that size. */
typedef struct ZoltPluginInfoBlock {
    uint32_t abi;                    /* ZOLT_PLUGIN_ABI */
    uint16_t fileVersion[4];         /* major, minor, sub-minor, build */
    uint16_t flags;                  /* ZOLT_PLUGIN_FLAG_... */
    uint16_t requiredVersion[4];     /* the program version the plug-in was made for */
    char company[ZOLT_PLUGIN_TEXT_SIZE];
    char description[ZOLT_PLUGIN_TEXT_SIZE];
} ZoltPluginInfoBlock;

/* The first export the program calls. Answer 1 when the block was filled. */
typedef int32_t (*TZoltPluginInfo)(ZoltPluginInfoBlock *info, uint32_t size);

/* Import plug-ins: convert a file of another format into a GEDCOM file.
 * tofilename names an empty file the program has already created; the
 * conversion counts as done when that file is no longer empty afterwards.
 * app and mainwindow identify the program's application and main window
 * (opaque; a plug-in built with the same toolkit may use them as owners). */
typedef void (*TZoltImportPluginV1)(const char *filename, const char *tofilename, void *app, void *mainwindow);
typedef ZoltBool (*TZoltImportPluginV1CanHandleFile)(const char *filename);
/* Writes "description|mask" (one bar, a non-empty mask such as "*.abc;*.abd",
 * no control characters) into the buffer of fsize bytes; the result is unused. */
typedef ZoltBool (*TZoltImportPluginV1GetFilter)(char *filter, uint16_t fsize);

typedef void (*TZoltImportPluginV2)(const ZoltChar16 *filename, const ZoltChar16 *tofilename, void *app, void *mainwindow);
typedef ZoltBool (*TZoltImportPluginV2CanHandleFile)(const ZoltChar16 *filename);
typedef ZoltBool (*TZoltImportPluginV2GetFilter)(ZoltChar16 *filter, uint16_t fsize);

/* Action plug-ins: commands on the program's ribbon. */
typedef void (*TZoltActionPluginV1)(const char *actionname, void *app, void *mainwindow);
/* 0 to 256 actions. */
typedef int32_t (*TZoltActionPluginCount)(void);
/* Fills the three texts (textsize bytes each) and, when the action has them,
 * a 16x16 and a 24x24 picture (ARGB32 pixels, row by row, premultiplied alpha
 * not required) whose "filled" flag it sets. An action captioned "-" gives an
 * empty button. */
typedef void (*TZoltActionPluginGet)(int32_t index, char *actionname, char *caption, char *menuitem, uint32_t textsize,
                                     uint32_t *picture16, ZoltBool *picture16filled, uint32_t *picture24,
                                     ZoltBool *picture24filled);
/* Optional: the action's current state. Without it an action is enabled and visible. */
typedef void (*TZoltActionPluginGetStatus)(const ZoltChar16 *actionname, ZoltBool *enabled, ZoltBool *visible);
/* Optional: called before the library is unloaded. */
typedef void (*TZoltActionPluginFree)(void);

/* Export names. */
#define ZOLT_EXPORT_INFO "ZoltPluginInfo"
#define ZOLT_EXPORT_IMPORT_V1 "ZoltImportPluginV1"
#define ZOLT_EXPORT_IMPORT_V1_CANHANDLE "ZoltImportPluginV1CanHandleFile"
#define ZOLT_EXPORT_IMPORT_V1_GETFILTER "ZoltImportPluginV1GetFilter"
#define ZOLT_EXPORT_IMPORT_V2 "ZoltImportPluginV2"
#define ZOLT_EXPORT_IMPORT_V2_CANHANDLE "ZoltImportPluginV2CanHandleFile"
#define ZOLT_EXPORT_IMPORT_V2_GETFILTER "ZoltImportPluginV2GetFilter"
#define ZOLT_EXPORT_ACTION_RUN "ZoltActionPluginV1"
#define ZOLT_EXPORT_ACTION_COUNT "ZoltActionPluginV1Count"
#define ZOLT_EXPORT_ACTION_GET "ZoltActionPluginV1Get"
#define ZOLT_EXPORT_ACTION_GETSTATUS "ZoltActionPluginV1GetStatus"
#define ZOLT_EXPORT_ACTION_FREE "ZoltActionPluginV1Free"

#ifdef __cplusplus
}
#endif

#endif /* ZOLT_PLUGIN_API_H */
