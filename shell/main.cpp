#include "platform/HugePages.h"
#include "shell/ZoltApplication.h"

int main(int argc, char **argv)
{
    // Before anything is allocated: the process may start again with the setting.
    zolt::RequestHugePageHeap(argv);
    TZoltApplication app(argc, argv);
    return RunZoltProgram();
}
