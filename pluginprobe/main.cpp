// zolt-pluginprobe FILE KIND: loads the plug-in library FILE and makes the calls
// the program makes when it loads a plug-in of KIND ("import", "action" or
// "info"): the
// info export, then the filter or the list of actions. Every buffer it passes
// is followed by a guard that the library must leave alone.
//
// It writes one line per step to stdout, flushed before the step runs, so that
// the caller can tell where a crash happened:
//   step load | step info | step filter | step actions
//   info ANSWER HEX       the answer and the info block as the library filled it
//   unloadable REASON     the system's loader refused it (exit status 3)
//   refused REASON        the library broke its contract (exit status 2)
//   ok                    every call returned (exit status 0)
// A crash ends the process by its signal; the caller limits the time.
#include "ZoltPluginApi.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <dlfcn.h>

namespace
{

constexpr unsigned char kGuardByte = 0xA5;
constexpr size_t kGuardSize = 4096;
constexpr int32_t kMaxActions = 256;

void step(const char *what)
{
    std::printf("step %s\n", what);
    std::fflush(stdout);
}

[[noreturn]] void refuse(const std::string &why)
{
    std::printf("refused %s\n", why.c_str());
    std::fflush(stdout);
    std::_Exit(2);
}

// A buffer of size bytes, zero-filled, followed by a guard.
struct Guarded {
    explicit Guarded(size_t size) : size(size), bytes(size + kGuardSize, '\0')
    {
        std::memset(&bytes[size], kGuardByte, kGuardSize);
    }
    void *data() { return &bytes[0]; }
    bool intact() const
    {
        for (size_t i = size; i < bytes.size(); ++i)
            if (static_cast<unsigned char>(bytes[i]) != kGuardByte) return false;
        return true;
    }
    size_t size;
    std::string bytes;
};

void *need(void *lib, const char *name)
{
    void *f = dlsym(lib, name);
    if (!f) refuse(std::string("lists ") + name + " but does not export it");
    return f;
}

void probeImport(void *lib)
{
    void *v1 = dlsym(lib, ZOLT_EXPORT_IMPORT_V1_GETFILTER);
    void *v2 = dlsym(lib, ZOLT_EXPORT_IMPORT_V2_GETFILTER);
    if (!v1 && !v2) return; // the program refuses it on its own
    step("filter");
    if (v1) {
        Guarded buffer(ZOLT_PLUGIN_TEXT_SIZE);
        reinterpret_cast<TZoltImportPluginV1GetFilter>(v1)(static_cast<char *>(buffer.data()), ZOLT_PLUGIN_TEXT_SIZE);
        if (!buffer.intact()) refuse(std::string(ZOLT_EXPORT_IMPORT_V1_GETFILTER) + " wrote past its buffer");
    } else {
        Guarded buffer(ZOLT_PLUGIN_TEXT_SIZE * sizeof(ZoltChar16));
        reinterpret_cast<TZoltImportPluginV2GetFilter>(v2)(static_cast<ZoltChar16 *>(buffer.data()),
                                                           ZOLT_PLUGIN_TEXT_SIZE);
        if (!buffer.intact()) refuse(std::string(ZOLT_EXPORT_IMPORT_V2_GETFILTER) + " wrote past its buffer");
    }
}

void probeActions(void *lib)
{
    auto count = reinterpret_cast<TZoltActionPluginCount>(need(lib, ZOLT_EXPORT_ACTION_COUNT));
    auto get = reinterpret_cast<TZoltActionPluginGet>(need(lib, ZOLT_EXPORT_ACTION_GET));
    step("actions");
    const int32_t n = count();
    if (n > kMaxActions) return; // the program refuses it on its own
    for (int32_t i = 0; i < n; ++i) {
        Guarded name(ZOLT_PLUGIN_TEXT_SIZE), caption(ZOLT_PLUGIN_TEXT_SIZE), menu(ZOLT_PLUGIN_TEXT_SIZE);
        Guarded pic16(16 * 16 * 4), pic24(24 * 24 * 4), has16(sizeof(ZoltBool)), has24(sizeof(ZoltBool));
        get(i, static_cast<char *>(name.data()), static_cast<char *>(caption.data()), static_cast<char *>(menu.data()),
            ZOLT_PLUGIN_TEXT_SIZE, static_cast<uint32_t *>(pic16.data()), static_cast<ZoltBool *>(has16.data()),
            static_cast<uint32_t *>(pic24.data()), static_cast<ZoltBool *>(has24.data()));
        for (const Guarded *g : {&name, &caption, &menu, &pic16, &pic24, &has16, &has24})
            if (!g->intact()) refuse(std::string(ZOLT_EXPORT_ACTION_GET) + " wrote past a buffer");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zolt-pluginprobe FILE import|action|info\n");
        return 64;
    }
    const std::string kind = argv[2];
    if (kind != "import" && kind != "action" && kind != "info") {
        std::fprintf(stderr, "zolt-pluginprobe: unknown kind %s\n", argv[2]);
        return 64;
    }
    step("load");
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        // Not the library's fault alone: one it needs may be missing.
        const char *why = dlerror();
        std::printf("unloadable %s\n", why ? why : "unknown reason");
        std::fflush(stdout);
        std::_Exit(3);
    }
    auto info = reinterpret_cast<TZoltPluginInfo>(need(lib, ZOLT_EXPORT_INFO));
    step("info");
    Guarded block(sizeof(ZoltPluginInfoBlock));
    const int32_t answer = info(static_cast<ZoltPluginInfoBlock *>(block.data()), sizeof(ZoltPluginInfoBlock));
    if (!block.intact()) refuse(std::string(ZOLT_EXPORT_INFO) + " wrote past its block");
    std::printf("info %d ", int(answer));
    for (size_t i = 0; i < sizeof(ZoltPluginInfoBlock); ++i)
        std::printf("%02x", static_cast<unsigned char>(block.bytes[i]));
    std::printf("\n");
    std::fflush(stdout);
    ZoltPluginInfoBlock filled;
    std::memcpy(&filled, block.data(), sizeof filled);
    // The program stops here too when the answer or the interface is wrong.
    if (answer == 1 && filled.abi == ZOLT_PLUGIN_ABI) {
        if (kind == "import") probeImport(lib);
        else if (kind == "action") probeActions(lib);
    }
    std::printf("ok\n");
    std::fflush(stdout);
    // No dlclose: a library's destructors are not the program's concern here.
    std::_Exit(0);
}
