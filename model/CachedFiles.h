#pragma once

#include "platform/FileHandle.h"

#include <QString>
#include <memory>

// File streams that keep one block of the file in memory, so that writing a large
// file line by line costs one system call per block. Refused system calls throw
// std::runtime_error with a text like "Cannot create /x/y.ged.  Permission denied".

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// Switches a stream's read cache off while DisableReadCache calls outnumber
// EnableReadCache calls.
class IStreamReadCacheSwitch
{
public:
    virtual void DisableReadCache() = 0;
    virtual void EnableReadCache() = 0;

protected:
    ~IStreamReadCacheSwitch() = default;
};

class TBaseCachedFileStream
{
public:
    static constexpr int DefaultCacheSize = 0x4000;
    // LastError after a read that met the end of the file.
    static constexpr quint32 EndOfFileError = 38;

    TBaseCachedFileStream(const TBaseCachedFileStream &) = delete;
    TBaseCachedFileStream &operator=(const TBaseCachedFileStream &) = delete;
    // Closes the handle when the stream opened it.
    virtual ~TBaseCachedFileStream();

    virtual qint64 Read(void *buffer, qint64 count);
    virtual qint64 Write(const void *buffer, qint64 count);
    // Only moves the position; positions before 0 or behind the end are accepted.
    virtual qint64 Seek(qint64 offset, TSeekOrigin origin);
    // Moves the position to newSize and makes newSize the end of the file; cached
    // bytes beyond it are dropped.
    virtual void SetSize(qint64 newSize);
    // The size of the file as the stream sees it.
    virtual qint64 GetFileSize();

    qint64 Position() const { return FPosition; }
    int CacheSize() const { return FCacheSize; }
    const QString &FileName() const { return FFileName; }
    // System error code of the last raw read or write; 0 after success.
    quint32 LastError() const { return FLastError; }

protected:
    // Adopts handle (not owned) when it is valid; otherwise the derived constructor
    // opens the file with OpenOwnHandle.
    TBaseCachedFileStream(const QString &fileName, int cacheSize, zolt::FileHandle handle);
    virtual zolt::FileHandle CreateHandle() = 0;
    void OpenOwnHandle();

    qint64 RawRead(void *buffer, qint64 count);
    qint64 RawWrite(const void *buffer, qint64 count);
    void RawSeek(qint64 offset);
    qint64 SystemFileSize();
    // Throws the message for text (holding one %s for the file name) and the
    // system's text for the last error.
    [[noreturn]] void RaiseError(const char *text) const;
    // Keeps the cached bytes below end only.
    void DropCacheFrom(qint64 end);

    zolt::FileHandle FHandle;
    bool FOwnsHandle = false;
    std::unique_ptr<char[]> FCache;
    int FCacheSize;
    qint64 FPosition = 0;
    qint64 FCacheStart = 0;
    qint64 FCacheEnd = 0;
    QString FFileName;
    quint32 FLastError = 0;
};

// Reads a window of an existing file; position 0 is the window's start.
class TReadOnlyCachedFileStream : public TBaseCachedFileStream, public IStreamReadCacheSwitch
{
public:
    explicit TReadOnlyCachedFileStream(const QString &fileName, int cacheSize = 0,
                                       zolt::FileHandle handle = {});

    qint64 Read(void *buffer, qint64 count) override;
    void SetSize(qint64 newSize) override;
    qint64 GetFileSize() override { return FViewLength; }

    // The window must lie inside the file; resets the position and the cache.
    void SetViewWindow(qint64 viewStart, qint64 viewLength);
    qint64 ViewStart() const { return FViewStart; }
    qint64 ViewLength() const { return FViewLength; }

    // Cache blocks start at multiples of the cache size.
    bool UseAlignedCache() const { return FUseAlignedCache; }
    void SetUseAlignedCache(bool on) { FUseAlignedCache = on; }
    // Forgets the cached bytes (the file changed underneath).
    void ClearCache() { FCacheStart = FCacheEnd = 0; }

    void DisableReadCache() override { ++FDisableStreamReadCacheRefCount; }
    void EnableReadCache() override { --FDisableStreamReadCacheRefCount; }

protected:
    zolt::FileHandle CreateHandle() override;

private:
    bool FUseAlignedCache = false;
    qint64 FViewStart = 0;
    qint64 FViewLength = 0;
    int FDisableStreamReadCacheRefCount = 0;
};

// Creates a file anew (an existing one is replaced) and writes it through the cache.
// Close() writes out the cache and reports a failure; the destructor only tries, as
// it cannot report anything.
class TWriteCachedFileStream : public TBaseCachedFileStream, public IStreamReadCacheSwitch
{
public:
    explicit TWriteCachedFileStream(const QString &fileName, int cacheSize = 0,
                                    int readStreamCacheSize = 0,
                                    bool readStreamUseAlignedCache = false);
    // Writes through a handle the caller owns.
    TWriteCachedFileStream(const QString &fileName, int cacheSize, zolt::FileHandle handle);
    ~TWriteCachedFileStream() override;

    qint64 Write(const void *buffer, qint64 count) override;
    // Reads back what was written, the cached bytes included.
    qint64 Read(void *buffer, qint64 count) override;
    void SetSize(qint64 newSize) override;
    qint64 GetFileSize() override { return FFileSize; }

    // Writes out the cache and closes the file; throws when either fails. Later calls
    // do nothing.
    void Close();

    void DisableReadCache() override;
    void EnableReadCache() override;

protected:
    zolt::FileHandle CreateHandle() override;

private:
    void WriteOutCache();
    TReadOnlyCachedFileStream &ReadStream();

    qint64 FFileSize = 0;
    std::unique_ptr<TReadOnlyCachedFileStream> FReadStream;
    int FReadStreamCacheSize = 0;
    bool FReadStreamUseAlignedCache = false;
    bool FClosed = false;
};
