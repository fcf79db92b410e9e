#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of a long operation on the user-interface thread. Its
// user sets the range, position and text, repaints it after each step, and
// frees it. Made cancellable, it has a Cancel button (Escape does the same) and
// the operation asks CancelPressed between its steps; otherwise it has no buttons.
class TProgressForm : public QDialog
{
    Q_OBJECT
public:
    explicit TProgressForm(QWidget *parent = nullptr, bool cancellable = false);

    QLabel *LabelProgress;
    QProgressBar *ProgressBar;
    QPushButton *ButtonCancel = nullptr;
    bool CancelPressed = false;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// Sets a progress bar's value and leaves its painting to the window's next update. A
// bar otherwise repaints on the spot whenever the change shows, and in a step of a
// long job that runs between events the paint would lengthen that step.
void SetProgressLater(QProgressBar *bar, int value);

// The progress window being shown: set by the code that shows one, cleared before it is freed.
extern TProgressForm *CurrentProgressForm;
