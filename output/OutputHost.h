#pragma once

// What output generation needs from the window that drives it: a progress display,
// a way to let pending events run during long exports, and a message box. The shell
// installs the real host; until then (and in tests without a fake) nothing happens.
// The host must keep user input away from the output while pending events run: an
// edit during an export would free boxes that are being written.

#include <QElapsedTimer>
#include <QString>

namespace zolt
{

class TOutputHost
{
public:
    virtual ~TOutputHost() = default;
    virtual void ShowProgress(const QString &caption) { (void)caption; }
    // percent 0..100; label: the step, e.g. the generation.
    virtual void UpdateProgress(int percent, const QString &label)
    {
        (void)percent;
        (void)label;
    }
    virtual void HideProgress() {}
    // Runs pending events with user input excluded.
    virtual void ProcessPendingEvents() {}
    virtual void MessageBox(const QString &caption, const QString &text)
    {
        (void)caption;
        (void)text;
    }
    // True once the user asked to stop the running operation; asked after pending
    // events ran.
    virtual bool Cancelled() { return false; }
};

// Paces a long step on the user-interface thread (building or laying out a large chart):
// the step calls Tick often, and at most every SliceMs the host hears the progress, lets
// pending events run and is asked whether the user cancelled.
class TProgressPacer
{
public:
    static constexpr int SliceMs = 25;
    int sliceMs = SliceMs; // tests shorten it

    // A new step under this label; the first report comes after one slice.
    void Start(const QString &label);
    void SetLabel(const QString &label) { text = label; }
    // True when the user cancelled, now or before. Cheap enough to call per box.
    bool Tick(int percent)
    {
        if (stopped) return true;
        if ((++calls & 15) != 0) return false;
        return report(percent);
    }
    // The same for coarse steps: looks at the clock at every call.
    bool Step(int percent) { return stopped || report(percent); }
    bool Cancelled() const { return stopped; }
    // Forgets a cancel, for the next operation.
    void Reset() { stopped = false; }

private:
    bool report(int percent);
    QElapsedTimer clock;
    qint64 next = 0;
    QString text;
    unsigned calls = 0;
    bool stopped = false;
};

// The installed host (never nullptr: a do-nothing host by default).
TOutputHost &OutputHost();
// Not owned; nullptr restores the default.
void SetOutputHost(TOutputHost *host);

} // namespace zolt
