#pragma once

#include <QWidget>

class QTimer;

// A turning ring of dots that shows a worker is busy. Hidden while stopped, so
// that a finished step does not look as if it still worked.
class TBusyAnimation : public QWidget
{
    Q_OBJECT
public:
    explicit TBusyAnimation(QWidget *parent = nullptr);
    void Start();
    void Stop();
    bool Running() const;
    // The dot drawn strongest, advanced by every frame.
    int Frame() const { return FFrame; }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *FTimer;
    int FFrame = 0;
};
