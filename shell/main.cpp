#include "platform/HugePages.h"
#include "shell/ZoltApplication.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Qt ends with an abort when it finds no display; a user without one is told how
// to start the program instead.
bool displayMissing(int argc, char **argv)
{
    for (const char *var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char *value = std::getenv(var); value && *value) return false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (displayMissing(argc, argv)) {
        std::fprintf(stderr, "Zolt! needs a display to show its windows, and there is none (DISPLAY is not set).\n"
                             "Without one, start it on a virtual display: xvfb-run -a ./run.sh [FILE.ged]\n");
        return 1;
    }
    // Before anything is allocated: the process may start again with the setting.
    zolt::RequestHugePageHeap(argv);
    TZoltApplication app(argc, argv);
    return RunZoltProgram();
}
