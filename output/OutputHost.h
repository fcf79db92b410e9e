#pragma once

// What output generation needs from the window that drives it: a progress display,
// a way to let pending events run during long exports, and a message box. The shell
// installs the real host; until then (and in tests without a fake) nothing happens.
// The host must keep user input away from the output while pending events run: an
// edit during an export would free boxes that are being written.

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
};

// The installed host (never nullptr: a do-nothing host by default).
TOutputHost &OutputHost();
// Not owned; nullptr restores the default.
void SetOutputHost(TOutputHost *host);

} // namespace zolt
