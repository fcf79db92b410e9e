// zolt-metafile: reads one EMF or WMF picture from stdin and writes it as SVG to
// stdout. Exit status 0 on success, 1 for pictures it cannot convert. The caller
// limits its time and output; the helper limits its own memory, since a few bytes
// of a damaged picture can make a converter allocate without end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

#ifdef ZOLT_HAVE_EMF2SVG
#include <emf2svg.h>
#endif
#ifdef ZOLT_HAVE_LIBWMF
#include <libwmf/api.h>
#include <libwmf/svg.h>
#endif

namespace
{

constexpr size_t kMaxInput = 64u * 1024 * 1024;

uint32_t le32(const std::vector<unsigned char> &d, size_t at)
{
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

bool isEmf(const std::vector<unsigned char> &d)
{
    // The header record (type 1) carries the signature " EMF" at offset 40.
    return d.size() >= 88 && le32(d, 0) == 1 && le32(d, 40) == 0x464D4520;
}

bool isWmf(const std::vector<unsigned char> &d)
{
    if (d.size() >= 22 && le32(d, 0) == 0x9AC6CDD7)
        return true;
    // The plain header: type 1 or 2, a header of nine words.
    return d.size() >= 18 && (d[0] == 1 || d[0] == 2) && d[1] == 0 && d[2] == 9 && d[3] == 0;
}

// The address space the helper may use: room for the libraries and converter
// tables (a small picture converts within 16 MB), and a generous multiple of the
// picture for the SVG text it becomes.
rlim_t memoryLimit(size_t inputSize)
{
    return (rlim_t(128) << 20) + rlim_t(inputSize) * 32;
}

void limitResources(size_t inputSize)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory needs far more address space than any limit here.
    (void)inputSize;
#else
    rlimit rl{};
    if (getrlimit(RLIMIT_AS, &rl) == 0) {
        const rlim_t want = memoryLimit(inputSize);
        if (rl.rlim_max == RLIM_INFINITY || want < rl.rlim_max) {
            rl.rlim_cur = want;
            setrlimit(RLIMIT_AS, &rl);
        }
    }
#endif
    // A backstop should the caller not be there to stop it.
    rlimit cpu{};
    if (getrlimit(RLIMIT_CPU, &cpu) == 0 && (cpu.rlim_max == RLIM_INFINITY || cpu.rlim_max > 30)) {
        cpu.rlim_cur = 30;
        setrlimit(RLIMIT_CPU, &cpu);
    }
}

bool writeAll(const char *data, size_t size)
{
    return std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0;
}

#ifdef ZOLT_HAVE_EMF2SVG
int convertEmf(std::vector<unsigned char> &d)
{
    generatorOptions options;
    std::memset(&options, 0, sizeof options);
    options.nameSpace = const_cast<char *>("");
    options.svgDelimiter = true;
    options.emfplus = true;
    char *out = nullptr;
    size_t outLength = 0;
    const int ok = emf2svg(reinterpret_cast<char *>(d.data()), d.size(), &out, &outLength, &options);
    const bool written = ok && out && outLength > 0 && writeAll(out, outLength);
    std::free(out);
    return written ? 0 : 1;
}
#endif

#ifdef ZOLT_HAVE_LIBWMF
int convertWmf(std::vector<unsigned char> &d)
{
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_svg_function;
    wmfAPI *api = nullptr;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None)
        return 1;
    int result = 1;
    wmfD_Rect bbox;
    if (wmf_mem_open(api, d.data(), long(d.size())) == wmf_E_None && wmf_scan(api, 0, &bbox) == wmf_E_None) {
        wmf_svg_t *svg = WMF_SVG_GetData(api);
        unsigned int width = 0, height = 0;
        if (wmf_display_size(api, &width, &height, 72, 72) == wmf_E_None && width > 0 && height > 0 &&
            width <= 20000 && height <= 20000) {
            svg->out = wmf_stream_create(api, nullptr);
            svg->Description = const_cast<char *>("");
            svg->bbox = bbox;
            svg->width = width;
            svg->height = height;
            if (wmf_play(api, 0, &bbox) == wmf_E_None) {
                char *buffer = nullptr;
                unsigned long length = 0;
                wmf_stream_destroy(api, svg->out, &buffer, &length);
                svg->out = nullptr;
                if (buffer && length > 0 && writeAll(buffer, length))
                    result = 0;
            }
        }
    }
    wmf_api_destroy(api);
    return result;
}
#endif

} // namespace

int main()
{
    std::vector<unsigned char> data;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
        if (data.size() + n > kMaxInput)
            return 1;
        data.insert(data.end(), chunk, chunk + n);
    }
    limitResources(data.size());
#ifdef ZOLT_HAVE_EMF2SVG
    if (isEmf(data))
        return convertEmf(data);
#endif
#ifdef ZOLT_HAVE_LIBWMF
    if (isWmf(data))
        return convertWmf(data);
#endif
    (void)isEmf;
    (void)isWmf;
    return 1;
}
