#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The progress window of a long operation on the user-interface thread. Its
// user sets the range, position and text, repaints it after each step, and
// frees it; it has no buttons and cannot be cancelled.
class TProgressForm : public QDialog
{
    Q_OBJECT
public:
    explicit TProgressForm(QWidget *parent = nullptr);

    QLabel *LabelProgress;
    QProgressBar *ProgressBar;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The progress window being shown: set by the code that shows one, cleared before it is freed.
extern TProgressForm *CurrentProgressForm;
