/*
 * Streams that serve reads and writes from a single block in memory, covering positions
 * FCacheStart up to but not including FCacheEnd. The reader refills the block when the position
 * leaves it; the writer collects bytes in it and writes it out when it is full, when the position
 * jumps away, or before reading back. The writer reads through an inner reader on the same handle,
 * so its own block must reach the file first, and the reader's block must be forgotten after a raw
 * write.
 */
#include "model/CachedFiles.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <stdexcept>

using zolt::FileHandle;

// ------------------------------------------------------- TBaseCachedFileStream

TBaseCachedFileStream::TBaseCachedFileStream(const QString &fileName, int cacheSize,
                                             FileHandle handle)
    : FHandle(handle), FCacheSize(cacheSize > 0 ? cacheSize : DefaultCacheSize), FFileName(fileName)
{
    // A size of 0 or less has become DefaultCacheSize (16384 bytes) by now, so the modulo in the
    // reader cannot divide by zero.
    FCache = std::make_unique<char[]>(size_t(FCacheSize));
}

TBaseCachedFileStream::~TBaseCachedFileStream()
{
    if (FOwnsHandle && FHandle.isValid()) zolt::fileClose(FHandle);
}

// Called from the derived constructors, because CreateHandle is pure virtual here and cannot be
// dispatched from the base constructor. An adopted handle returns early and leaves FOwnsHandle
// false, so closing it remains the caller's duty.
void TBaseCachedFileStream::OpenOwnHandle()
{
    if (FHandle.isValid()) return;
    FHandle = CreateHandle();
    FOwnsHandle = true;
}

qint64 TBaseCachedFileStream::Read(void *, qint64)
{
    return 0;
}

// The read-only stream does not override this, so a write to it stores nothing and returns 0.
qint64 TBaseCachedFileStream::Write(const void *, qint64)
{
    return 0;
}

qint64 TBaseCachedFileStream::Seek(qint64 offset, TSeekOrigin origin)
{
    switch (origin) {
    case TSeekOrigin::soBeginning:
        FPosition = offset;
        break;
    case TSeekOrigin::soCurrent:
        FPosition += offset;
        break;
    case TSeekOrigin::soEnd:
        // GetFileSize is virtual: the end is that of the reader's window, or of the writer's data
        // with cached bytes counted. Offset -10 in a window of 100 bytes gives position 90.
        FPosition = GetFileSize() + offset;
        break;
    }
    return FPosition;
}

void TBaseCachedFileStream::SetSize(qint64 newSize)
{
    if (!zolt::fileTruncate(FHandle, newSize)) RaiseError("SetEndOfFile for %s.");
    FPosition = newSize;
    DropCacheFrom(newSize);
}

qint64 TBaseCachedFileStream::GetFileSize()
{
    return SystemFileSize();
}

qint64 TBaseCachedFileStream::SystemFileSize()
{
    const qint64 size = zolt::fileSize(FHandle);
    if (size < 0) RaiseError("GetFileSizeEx failed for %s.");
    return size;
}

qint64 TBaseCachedFileStream::RawRead(void *buffer, qint64 count)
{
    const qint64 n = zolt::fileRead(FHandle, buffer, count);
    FLastError = n < 0 ? quint32(zolt::lastFileError()) : 0;
    return n;
}

qint64 TBaseCachedFileStream::RawWrite(const void *buffer, qint64 count)
{
    const qint64 n = zolt::fileWrite(FHandle, buffer, count);
    // A short write counts as an error, whereas RawRead takes only a negative result as one, since
    // fewer bytes are normal at the end of a file.
    FLastError = n < count ? quint32(zolt::lastFileError()) : 0;
    return n;
}

void TBaseCachedFileStream::RawSeek(qint64 offset)
{
    if (zolt::fileSeek(FHandle, offset) < 0) RaiseError("SetFilePointerEx failed for %s.");
}

void TBaseCachedFileStream::RaiseError(const char *text) const
{
    // The error code is fetched here, so call this right after the failed system call, before
    // another one can replace it.
    const QString message = QString::fromLatin1(text).replace(QLatin1String("%s"), FFileName) +
                            QLatin1String("  ") + zolt::systemErrorText(zolt::lastFileError());
    throw std::runtime_error(message.trimmed().toStdString());
}

void TBaseCachedFileStream::DropCacheFrom(qint64 end)
{
    // With bytes 100 to 200 cached, an end of 150 keeps 100 to 150; an end of 50 leaves an empty
    // block at 100 rather than a negative length.
    if (FCacheEnd > end) FCacheEnd = std::max(FCacheStart, end);
}

// --------------------------------------------------- TReadOnlyCachedFileStream

TReadOnlyCachedFileStream::TReadOnlyCachedFileStream(const QString &fileName, int cacheSize,
                                                     FileHandle handle)
    : TBaseCachedFileStream(fileName, cacheSize, handle)
{
    OpenOwnHandle();
    SetViewWindow(0, SystemFileSize());
}

FileHandle TReadOnlyCachedFileStream::CreateHandle()
{
    const FileHandle h = zolt::fileOpenRead(FFileName);
    if (!h.isValid()) RaiseError("Cannot open %s.");
    return h;
}

void TReadOnlyCachedFileStream::SetViewWindow(qint64 viewStart, qint64 viewLength)
{
    FViewStart = viewStart;
    FViewLength = viewLength;
    FPosition = 0;
    ClearCache();
}

qint64 TReadOnlyCachedFileStream::Read(void *buffer, qint64 count)
{
    // Reads stay inside the window.
    if (count <= 0) return 0;
    // A read that merely runs into the end is shortened instead: in a window of 100 bytes, reading
    // 20 at position 90 returns 10, and the next read returns 0 with this code.
    if (FPosition < 0 || FPosition >= FViewLength) {
        FLastError = EndOfFileError;
        return 0;
    }
    count = std::min(count, FViewLength - FPosition);

    if (FDisableStreamReadCacheRefCount > 0) {
        RawSeek(FViewStart + FPosition);
        // A failed read returns 0 and leaves the position alone; the system's code stays in
        // FLastError.
        const qint64 n = std::max<qint64>(RawRead(buffer, count), 0);
        FPosition += n;
        return n;
    }

    auto *out = static_cast<char *>(buffer);
    qint64 copied = 0;
    while (copied < count) {
        if (FPosition < FCacheStart || FPosition >= FCacheEnd) {
            // With aligned blocks of 16384 bytes, position 20000 loads from 16384, and the wanted
            // byte lies 3616 bytes into the block.
            FCacheStart = FUseAlignedCache ? FPosition - FPosition % FCacheSize : FPosition;
            FCacheEnd = FCacheStart; // nothing valid until the read succeeds
            RawSeek(FViewStart + FCacheStart);
            // Bytes behind the window's end must not enter the cache.
            const qint64 want = std::min<qint64>(FCacheSize, FViewLength - FCacheStart);
            const qint64 n = RawRead(FCache.get(), want);
            // Bytes copied from earlier blocks still count, so a failure here gives a short read
            // with its code in FLastError.
            if (n < 0) break;
            if (n == 0) {
                FLastError = EndOfFileError;
                break;
            }
            FCacheEnd = FCacheStart + n;
        }
        const qint64 k = std::min(count - copied, FCacheEnd - FPosition);
        std::memcpy(out + copied, FCache.get() + (FPosition - FCacheStart), size_t(k));
        FPosition += k;
        copied += k;
    }
    return copied;
}

void TReadOnlyCachedFileStream::SetSize(qint64 newSize)
{
    // newSize counts from the window's start: with a window at 100, a size of 50 cuts the file at
    // 150.
    if (!zolt::fileTruncate(FHandle, FViewStart + newSize)) RaiseError("SetEndOfFile for %s.");
    FPosition = newSize;
    FViewLength = newSize;
    DropCacheFrom(newSize);
}

// ------------------------------------------------------ TWriteCachedFileStream

TWriteCachedFileStream::TWriteCachedFileStream(const QString &fileName, int cacheSize,
                                               int readStreamCacheSize,
                                               bool readStreamUseAlignedCache)
    : TBaseCachedFileStream(fileName, cacheSize, FileHandle{}),
      FReadStreamCacheSize(readStreamCacheSize),
      FReadStreamUseAlignedCache(readStreamUseAlignedCache)
{
    OpenOwnHandle();
}

TWriteCachedFileStream::TWriteCachedFileStream(const QString &fileName, int cacheSize,
                                               FileHandle handle)
    : TBaseCachedFileStream(fileName, cacheSize, handle)
{
    OpenOwnHandle();
}

TWriteCachedFileStream::~TWriteCachedFileStream()
{
    if (FClosed) return;
    try {
        WriteOutCache();
    } catch (const std::exception &e) {
        // Callers that need to know use Close().
        qWarning("%s", e.what());
    }
    // The inner reader borrows FHandle, so it goes before the base destructor closes the handle.
    FReadStream.reset();
}

FileHandle TWriteCachedFileStream::CreateHandle()
{
    const FileHandle h = zolt::fileCreate(FFileName);
    if (!h.isValid()) RaiseError("Cannot create %s.");
    return h;
}

void TWriteCachedFileStream::Close()
{
    if (FClosed) return;
    // Set before anything can throw, so that the destructor does not try the write again after a
    // failed Close.
    FClosed = true;
    FReadStream.reset();
    try {
        WriteOutCache();
    } catch (...) {
        if (FOwnsHandle) zolt::fileClose(FHandle);
        // An invalid handle keeps the base destructor from closing it a second time.
        FHandle = {};
        throw;
    }
    if (FOwnsHandle) {
        const bool closed = zolt::fileClose(FHandle);
        FHandle = {};
        // The system may report a failed write only now.
        if (!closed) RaiseError("FileWrite failed for %s.");
    }
}

void TWriteCachedFileStream::WriteOutCache()
{
    const qint64 length = FCacheEnd - FCacheStart;
    if (length > 0) {
        // The inner reader moves the same handle's file offset, so it has to be set before the
        // write.
        RawSeek(FCacheStart);
        if (RawWrite(FCache.get(), length) < length) RaiseError("FileWrite failed for %s.");
        // The reader may hold the old content of the bytes just overwritten, and Read keeps its
        // window when the size is unchanged.
        if (FReadStream) FReadStream->ClearCache();
    }
    // Done even when nothing was cached, as Write relies on it to move the empty block to the
    // current position.
    FCacheStart = FCacheEnd = FPosition;
}

qint64 TWriteCachedFileStream::Write(const void *buffer, qint64 count)
{
    if (count <= 0) return 0;
    const auto *in = static_cast<const char *>(buffer);
    qint64 remaining = count;
    while (remaining > 0) {
        // Writing inside the block or directly at its end needs no system call. With blocks of
        // 16384 bytes, 20000 bytes written from position 0 fill one block, write it out and leave
        // 3616 bytes cached.
        if (FPosition < FCacheStart || FPosition > FCacheEnd ||
            FPosition - FCacheStart == FCacheSize)
            WriteOutCache();
        const qint64 n = std::min<qint64>(remaining, FCacheSize - (FPosition - FCacheStart));
        std::memcpy(FCache.get() + (FPosition - FCacheStart), in, size_t(n));
        in += n;
        remaining -= n;
        FPosition += n;
        // Overwriting earlier bytes of the block must not shorten it.
        FCacheEnd = std::max(FCacheEnd, FPosition);
    }
    FFileSize = std::max(FFileSize, FPosition);
    return count;
}

TReadOnlyCachedFileStream &TWriteCachedFileStream::ReadStream()
{
    if (!FReadStream) {
        FReadStream =
            std::make_unique<TReadOnlyCachedFileStream>(FFileName, FReadStreamCacheSize, FHandle);
        FReadStream->SetUseAlignedCache(FReadStreamUseAlignedCache);
    }
    return *FReadStream;
}

qint64 TWriteCachedFileStream::Read(void *buffer, qint64 count)
{
    WriteOutCache();
    TReadOnlyCachedFileStream &reader = ReadStream();
    // Setting the window also resets the reader's position, so the seek has to follow.
    if (reader.ViewLength() != FFileSize) reader.SetViewWindow(0, FFileSize);
    reader.Seek(FPosition, TSeekOrigin::soBeginning);
    const qint64 n = reader.Read(buffer, count);
    FLastError = reader.LastError();
    FPosition += n;
    return n;
}

void TWriteCachedFileStream::SetSize(qint64 newSize)
{
    if (!zolt::fileTruncate(FHandle, newSize)) RaiseError("SetEndOfFile for %s.");
    // Cached bytes beyond the new end must not be written out later.
    DropCacheFrom(newSize);
    FPosition = newSize;
    FFileSize = newSize;
    if (FReadStream) FReadStream->ClearCache();
}

void TWriteCachedFileStream::DisableReadCache()
{
    // The count lives in the inner reader, which is created here if need be.
    ReadStream().DisableReadCache();
}

void TWriteCachedFileStream::EnableReadCache()
{
    ReadStream().EnableReadCache();
}
