#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace zolt
{

// A scanner or camera the system offers.
struct ScanDevice {
    QString name;   // the system's name, passed back to Scan
    QString vendor; // may be empty
    QString model;
};

// What a scan brought: the pictures are handed over one by one while it runs.
struct ScanResult {
    int pictures = 0;
    bool cancelled = false;
    QString error; // empty when the device did what was asked
};

// Scanning devices. Scan runs on a worker thread; the calls of one object never
// run at the same time (the implementation serialises them).
class IScanner
{
public:
    virtual ~IScanner() = default;
    // The devices now attached; empty with a reason in *error when the system failed.
    virtual QList<ScanDevice> Devices(QString *error) = 0;
    // Whether the device has a document feeder that can deliver a batch.
    virtual bool HasFeeder(const QString &device) = 0;
    // One picture, or with batch every page of the feeder. picture is called for
    // each (on the scanning thread) and may return false to stop. cancel is tested
    // between blocks of data.
    virtual ScanResult Scan(const QString &device, bool batch, const std::function<bool(const QImage &)> &picture,
                            const std::atomic<bool> &cancel) = 0;
};

// The system's scanners unless a test put another in place.
IScanner &Scanner();
std::unique_ptr<IScanner> ReplaceScanner(std::unique_ptr<IScanner> scanner);

} // namespace zolt
