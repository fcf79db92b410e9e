/* The info export every test plug-in shares; each file sets its texts and version. */
#ifndef EXAMPLE_INFO_H
#define EXAMPLE_INFO_H

#include "ZoltPluginApi.h"

#include <string.h>

#ifndef PLUGIN_ABI
/* Supplies the info export and a bounded text copy, filled from PLUGIN_... macros set before the
   include; only the ABI and the flags have defaults. */
#define PLUGIN_ABI ZOLT_PLUGIN_ABI
#endif
#ifndef PLUGIN_FLAGS
#define PLUGIN_FLAGS 0
#endif

/* Cuts to size - 1 bytes and adds the zero: "hello" into 4 bytes gives "hel". The size must be at
   least 1. */
static void copy_text(char *to, size_t size, const char *text)
{
    size_t n = strlen(text);
    if (n >= size) n = size - 1;
    memcpy(to, text, n);
    to[n] = 0;
}

ZOLT_PLUGIN_EXPORT int32_t ZoltPluginInfo(ZoltPluginInfoBlock *info, uint32_t size)
{
    /* A block too small for all fields is refused before anything is written. */
    if (size < sizeof(ZoltPluginInfoBlock)) return 0;
    info->abi = PLUGIN_ABI;
    info->fileVersion[0] = PLUGIN_MAJOR;
    info->fileVersion[1] = PLUGIN_MINOR;
    info->fileVersion[2] = PLUGIN_SUBMINOR;
    info->fileVersion[3] = PLUGIN_BUILD;
    info->flags = PLUGIN_FLAGS;
    info->requiredVersion[0] = 0;
    info->requiredVersion[1] = 1;
    copy_text(info->company, sizeof info->company, "Zolt! tests");
    copy_text(info->description, sizeof info->description, PLUGIN_DESCRIPTION);
    return 1;
}

#endif
