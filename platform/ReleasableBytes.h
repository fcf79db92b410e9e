#pragma once

#include <QByteArray>

namespace zolt
{

// A run of bytes in memory of its own (not from the heap) whose front can be handed
// back to the system while the rest is still in use: a file read whole for other
// threads to split, whose passed pages go back while the records built from them grow.
class TReleasableBytes
{
public:
    // Throws std::bad_alloc when the memory cannot be had.
    explicit TReleasableBytes(qint64 size);
    ~TReleasableBytes();
    TReleasableBytes(const TReleasableBytes &) = delete;
    TReleasableBytes &operator=(const TReleasableBytes &) = delete;

    char *data() { return base; }
    qint64 size() const { return length; }
    // The bytes, not copied; valid while this lives.
    const QByteArray &bytes() const { return view; }
    // Hands pages wholly before offset back once they make up a few megabytes, and
    // all bytes for an offset at the end; they read as zeros afterwards. Only the
    // thread that owns the order of reading calls it.
    void ReleaseBefore(qint64 offset);

private:
    char *mapping = nullptr; // base lies in it, aligned to a large page
    char *base = nullptr;
    qint64 length = 0;
    qint64 mapped = 0;
    qint64 released = 0;
    QByteArray view;
};

} // namespace zolt
