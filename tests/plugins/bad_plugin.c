/* Small plug-ins that misbehave, one per BAD_... definition, for the loader's tests. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ZoltPluginApi.h"

/* Builds one faulty plug-in per compile, picked by the BAD_... macro that is defined. That macro
   first decides the info export: left out, misbehaving, or the ordinary one from example_info.h.
   It then switches on the action exports, the V1 import exports or the V2 ones through the
   WITH_... macros, and the function bodies branch on it again where the fault lies inside a call.
   The version and description macros must be defined before example_info.h is included, because
   the function in that header expands them. */
#define PLUGIN_MAJOR 0
#define PLUGIN_MINOR 1
#define PLUGIN_SUBMINOR 0
#define PLUGIN_BUILD 0

#if defined(BAD_NO_INFO)
/* No info export, and start-up code that would leave a trace. */
__attribute__((constructor)) static void leave_marker(void)
{
    /* Constructors run as soon as the library is loaded, before any export can be looked up, so
       the empty file proves the load itself. With the variable unset or empty nothing is written. */
    const char *marker = getenv("ZOLT_TEST_MARKER");
    if (marker && *marker) {
        FILE *f = fopen(marker, "w");
        if (f) fclose(f);
    }
}
/* This branch does not include example_info.h, so it needs a helper of the same name for the
   action texts below. */
static void copy_text(char *to, size_t size, const char *text)
{
    strncpy(to, text, size - 1);
}
#elif defined(BAD_INFO_CRASH) || defined(BAD_INFO_HANG) || defined(BAD_INFO_OVERRUN) || defined(BAD_INFO_TWOFACED)
#include <unistd.h>
static void copy_text(char *to, size_t size, const char *text)
{
    strncpy(to, text, size - 1);
}
/* The info export crashes, never returns, writes past its block, or tells the
 * probe something else than the program. */
ZOLT_PLUGIN_EXPORT int32_t ZoltPluginInfo(ZoltPluginInfoBlock *info, uint32_t size)
{
#if defined(BAD_INFO_CRASH)
    (void)info;
    (void)size;
    /* By default the signal ends the process; the return is only reached if a handler comes back. */
    raise(SIGSEGV);
    return 1;
#elif defined(BAD_INFO_HANG)
    (void)info;
    (void)size;
    /* pause() returns after each handled signal, so the loop is what keeps the call from ever
       ending. */
    for (;;) pause();
#elif defined(BAD_INFO_OVERRUN)
    /* Writes 64 bytes more than the caller offered. The ABI is set after the fill, which would
       otherwise overwrite it, so the block still looks acceptable by its ABI. */
    memset(info, 'x', size + 64);
    info->abi = ZOLT_PLUGIN_ABI;
    return 1;
#else
    (void)size;
    info->abi = ZOLT_PLUGIN_ABI;
    /* The C library's name for the running program, without its directory; <errno.h> declares it
       only with _GNU_SOURCE. A program with "probe" in its name reads major version 1, any other
       reads 9. */
    info->fileVersion[0] = strstr(program_invocation_short_name, "probe") ? 1 : 9;
    copy_text(info->description, sizeof info->description, "Two-faced");
    return 1;
#endif
}
#else
#if defined(BAD_WRONG_ABI)
/* Defined ahead of example_info.h, so its default is not used and an otherwise ordinary info
   export reports ABI 2. */
#define PLUGIN_ABI 2
#endif
#if defined(BAD_HTML)
#define PLUGIN_DESCRIPTION "<img src=\"/dev/zero\">Sneaky & <b>bold</b>"
#endif
#ifndef PLUGIN_DESCRIPTION
#define PLUGIN_DESCRIPTION "Bad plug-in"
#endif
#include "example_info.h"
#endif

#if defined(BAD_NO_INFO) || defined(BAD_WRONG_ABI) || defined(BAD_BOTH_KINDS) || defined(BAD_MANY_ACTIONS) || \
    defined(BAD_TEXTS) || defined(BAD_HTML) || defined(BAD_INFO_CRASH) || defined(BAD_INFO_HANG) ||              \
    defined(BAD_INFO_OVERRUN) || defined(BAD_INFO_TWOFACED) || defined(BAD_GET_OVERRUN)
/* The variants with a bad info export get an ordinary action as well, which leaves the info as
   their only fault. */
#define WITH_ACTIONS 1
#endif
#if defined(BAD_BOTH_KINDS) || defined(BAD_V1_V2) || defined(BAD_UNTERMINATED_FILTER) || defined(BAD_INJECTED_BAR) || \
    defined(BAD_EMPTY_FILTER_ONCE) || defined(BAD_CONTROL_FILTER) || defined(BAD_FILTER_CRASH)
#define WITH_IMPORT_V1 1
#endif
#if defined(BAD_V1_V2)
#define WITH_IMPORT_V2 1
#endif

#ifdef WITH_ACTIONS
ZOLT_PLUGIN_EXPORT int32_t ZoltActionPluginV1Count(void)
{
#ifdef BAD_MANY_ACTIONS
    /* Get ignores its index, so each of the thousand would be the same "bad" command. */
    return 1000;
#else
    return 1;
#endif
}

/* Only the BAD_TEXTS variant fills the pictures and sets their flags; in the others the flags keep
   what the caller put there. */
ZOLT_PLUGIN_EXPORT void ZoltActionPluginV1Get(int32_t index, char *actionname, char *caption, char *menuitem,
                                              uint32_t textsize, uint32_t *picture16, ZoltBool *picture16filled,
                                              uint32_t *picture24, ZoltBool *picture24filled)
{
    (void)index;
    (void)picture16;
    (void)picture16filled;
#ifdef BAD_TEXTS
    /* A name without its zero, a caption with control characters and a
     * broken UTF-8 sequence, and both pictures. */
    memset(actionname, 'n', textsize);
    /* 0xC3 announces a two-byte character, but 0x28 is a plain "(" and cannot continue it. */
    copy_text(caption, textsize, "Tab\there\x01 \xC3\x28 end");
    /* The literal is split because "e" is a hex digit and would be read as part of the \x9F
       escape. */
    copy_text(menuitem, textsize, "Gr\xC3\xBC\xC3\x9F" "e");
    for (int i = 0; i < 16 * 16; ++i) picture16[i] = 0xFF00FF00u;
    *picture16filled = 1;
    for (int i = 0; i < 24 * 24; ++i) picture24[i] = 0xFFFF0000u;
    *picture24filled = 1;
#elif defined(BAD_GET_OVERRUN)
    (void)picture24;
    (void)picture24filled;
    /* Runs 32 bytes past the size the caller named, into whatever lies behind the name's buffer. */
    memset(actionname, 'n', textsize + 32);
    caption[0] = menuitem[0] = 0;
#else
    (void)picture24;
    (void)picture24filled;
    copy_text(actionname, textsize, "bad");
    copy_text(caption, textsize, "Bad");
    copy_text(menuitem, textsize, "Bad");
#endif
}

ZOLT_PLUGIN_EXPORT void ZoltActionPluginV1(const char *actionname, void *app, void *mainwindow)
{
    (void)actionname;
    (void)app;
    (void)mainwindow;
}
#endif

#ifdef WITH_IMPORT_V1
ZOLT_PLUGIN_EXPORT ZoltBool ZoltImportPluginV1CanHandleFile(const char *filename)
{
    /* Only the last dot counts and case matters: "a.b.bad" is taken, "a.BAD" and a name without a
       dot are not. */
    const char *dot = strrchr(filename, '.');
    return dot && strcmp(dot, ".bad") == 0;
}

ZOLT_PLUGIN_EXPORT ZoltBool ZoltImportPluginV1GetFilter(char *filter, uint16_t fsize)
{
#if defined(BAD_FILTER_CRASH)
    (void)fsize;
    *(volatile char *)0 = *filter;
#elif defined(BAD_UNTERMINATED_FILTER)
    memset(filter, 'g', fsize);
    /* Exactly ten bytes, without the closing zero, so the pattern runs on into the fill as
       "*.longgg..." up to the last byte of the buffer. */
    memcpy(filter, "Long|*.lon", 10);
#elif defined(BAD_INJECTED_BAR)
    /* One answer that carries two filters: the bars smuggle in a second pair for all files. */
    copy_text(filter, fsize, "Evil (*.bad)|*.bad|All files|*.*");
#elif defined(BAD_CONTROL_FILTER)
    copy_text(filter, fsize, "Bell\a (*.bad)|*.bad");
#elif defined(BAD_EMPTY_FILTER_ONCE)
    /* Counts for as long as the library stays loaded. The first call leaves the filter untouched
       and still returns 1; later calls fill it in. */
    static int asked = 0;
    if (asked++ > 0) copy_text(filter, fsize, "Late (*.bad)|*.bad");
#else
    copy_text(filter, fsize, "V1 format (*.bad)|*.bad");
#endif
    return 1;
}

/* Writes a one-person GEDCOM file that says which interface converted it. */
static void write_gedcom(const char *to, const char *who)
{
    FILE *f = fopen(to, "wb");
    if (!f) return;
    fprintf(f, "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME %s /Converted/\n0 TRLR\n", who);
    fclose(f);
}

ZOLT_PLUGIN_EXPORT void ZoltImportPluginV1(const char *filename, const char *tofilename, void *app, void *mainwindow)
{
    (void)filename;
    (void)app;
    (void)mainwindow;
    /* The name in the output tells which interface ran, here "V1 /Converted/". */
    write_gedcom(tofilename, "V1");
}
#endif

#ifdef WITH_IMPORT_V2
/* Takes any file, unlike the V1 check, which wants ".bad". */
ZOLT_PLUGIN_EXPORT ZoltBool ZoltImportPluginV2CanHandleFile(const ZoltChar16 *filename)
{
    (void)filename;
    return 1;
}

ZOLT_PLUGIN_EXPORT ZoltBool ZoltImportPluginV2GetFilter(ZoltChar16 *filter, uint16_t fsize)
{
    const char *text = "V2 format (*.bad)|*.bad";
    for (uint16_t i = 0; i + 1 < fsize && text[i]; ++i) filter[i] = (ZoltChar16)text[i];
    return 1;
}

/* Writes nothing, so an output file naming "V1" can only come from the V1 call. */
ZOLT_PLUGIN_EXPORT void ZoltImportPluginV2(const ZoltChar16 *filename, const ZoltChar16 *tofilename, void *app,
                                           void *mainwindow)
{
    (void)filename;
    (void)tofilename;
    (void)app;
    (void)mainwindow;
}
#endif
