#pragma once

#include <QWidget>

class QToolButton;

// The back/forward pair of the wizards: two tool buttons side by side.
class TWizardButtons : public QWidget
{
    Q_OBJECT
public:
    explicit TWizardButtons(QWidget *parent = nullptr);
    bool BackEnabled() const;
    bool ForwardEnabled() const;
    void SetBackEnabled(bool on);
    void SetForwardEnabled(bool on);
    QToolButton *BackButton() const { return back; }
    QToolButton *ForwardButton() const { return forward; }

signals:
    void BackClick();
    void ForwardClick();

private:
    QToolButton *back = nullptr;
    QToolButton *forward = nullptr;
};
