#include "shell/ZoltApplication.h"

int main(int argc, char **argv)
{
    TZoltApplication app(argc, argv);
    return RunZoltProgram();
}
