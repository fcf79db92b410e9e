/* An action plug-in with two commands: "hello" with only a 16x16 picture, and
 * a gap captioned "-". Running "hello" appends a line to the file named by
 * ZOLT_EXAMPLE_ACTION_LOG when that is set, and says hello on stderr. */
#include <stdio.h>
#include <stdlib.h>

#ifndef PLUGIN_DESCRIPTION
#define PLUGIN_DESCRIPTION "Example actions"
#endif
#ifndef PLUGIN_MAJOR
#define PLUGIN_MAJOR 1
#define PLUGIN_MINOR 2
#define PLUGIN_SUBMINOR 3
#define PLUGIN_BUILD 4
#endif
#include "example_info.h"

ZOLT_PLUGIN_EXPORT int32_t ZoltActionPluginV1Count(void)
{
    return 2;
}

ZOLT_PLUGIN_EXPORT void ZoltActionPluginV1Get(int32_t index, char *actionname, char *caption, char *menuitem,
                                              uint32_t textsize, uint32_t *picture16, ZoltBool *picture16filled,
                                              uint32_t *picture24, ZoltBool *picture24filled)
{
    (void)picture24;
    *picture24filled = 0;
    if (index == 0) {
        copy_text(actionname, textsize, "hello");
        copy_text(caption, textsize, "Say hello");
        copy_text(menuitem, textsize, "Say hello");
        /* An opaque blue square with a white frame. */
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                picture16[y * 16 + x] = (x == 0 || y == 0 || x == 15 || y == 15) ? 0xFFFFFFFFu : 0xFF2060C0u;
        *picture16filled = 1;
    } else {
        copy_text(actionname, textsize, "gap");
        copy_text(caption, textsize, "-");
        *picture16filled = 0;
    }
}

ZOLT_PLUGIN_EXPORT void ZoltActionPluginV1(const char *actionname, void *app, void *mainwindow)
{
    (void)app;
    (void)mainwindow;
    const char *log = getenv("ZOLT_EXAMPLE_ACTION_LOG");
    if (log && *log) {
        FILE *f = fopen(log, "a");
        if (f) {
            fprintf(f, "%s %s\n", PLUGIN_DESCRIPTION, actionname);
            fclose(f);
        }
    }
    fprintf(stderr, "%s: %s\n", PLUGIN_DESCRIPTION, actionname);
}

#ifdef PLUGIN_WITH_STATUS
/* This variant hides nothing but disables "hello". */
ZOLT_PLUGIN_EXPORT void ZoltActionPluginV1GetStatus(const ZoltChar16 *actionname, ZoltBool *enabled, ZoltBool *visible)
{
    *enabled = !(actionname[0] == 'h' && actionname[1] == 'e');
    *visible = 1;
}
#endif
