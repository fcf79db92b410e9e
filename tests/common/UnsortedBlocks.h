#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// How many freed blocks the main arena holds unsorted, from glibc's own report. The
// report goes to a file whose buffer exists already and is read back into memory
// taken beforehand: a request made here would sort the list it is to count.
class TUnsortedCount
{
public:
    TUnsortedCount() : FOut(std::tmpfile()), FInfo(1 << 20, '\0')
    {
        if (FOut) std::fputs("-", FOut); // makes the buffer
    }
    ~TUnsortedCount()
    {
        if (FOut) std::fclose(FOut);
    }
    int operator()()
    {
        if (!FOut) return -1;
        std::rewind(FOut);
        if (ftruncate(fileno(FOut), 0) != 0) return -1;
        malloc_info(0, FOut);
        std::fflush(FOut);
        std::rewind(FOut);
        const std::string_view info(FInfo.data(),
                                    std::fread(FInfo.data(), 1, FInfo.size() - 1, FOut));
        const size_t heap = info.find("<heap nr=\"0\">");
        const size_t end = info.find("</heap>", heap);
        const size_t unsorted = info.find("<unsorted ", heap);
        if (heap == std::string_view::npos || unsorted == std::string_view::npos || unsorted > end)
            return 0;
        const size_t count = info.find("count=\"", unsorted);
        return count == std::string_view::npos ? -1 : std::atoi(info.data() + count + 7);
    }

private:
    FILE *FOut;
    std::string FInfo;
};

// Blocks freed between blocks still in use, too large for the per-thread caches:
// glibc keeps them unsorted. The blocks in use go with the object.
class TUnsortedBlocks
{
public:
    explicit TUnsortedBlocks(int freed)
    {
        FBlocks.reserve(size_t(freed) * 2);
        for (int i = 0; i < freed * 2; ++i)
            FBlocks.push_back(std::malloc(1100 + size_t(i % 20) * 16));
        for (size_t i = 0; i < FBlocks.size(); i += 2)
            std::free(FBlocks[i]);
    }
    ~TUnsortedBlocks()
    {
        for (size_t i = 1; i < FBlocks.size(); i += 2)
            std::free(FBlocks[i]);
    }
    TUnsortedBlocks(const TUnsortedBlocks &) = delete;
    TUnsortedBlocks &operator=(const TUnsortedBlocks &) = delete;

private:
    std::vector<void *> FBlocks;
};
