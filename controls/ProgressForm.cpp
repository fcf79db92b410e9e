/*
 * Builds a progress dialog from a label, a bar and, if asked for, a Cancel button, and can move a
 * bar without an immediate paint. The button and Escape both merely set CancelPressed; nothing
 * here clears it again or closes the window.
 */
#include "controls/ProgressForm.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "model/Language.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TProgressForm *CurrentProgressForm = nullptr;

void SetProgressLater(QProgressBar *bar, int value)
{
    if (!bar || bar->value() == value) return;
    // With updates already off, the bar is left that way: turning them on here would undo the
    // caller's choice.
    if (!bar->updatesEnabled()) {
        bar->setValue(value);
        return;
    }
    // Enabling updates again asks for the paint.
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);
}

TProgressForm::TProgressForm(QWidget *parent, bool cancellable) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setProperty("Tag", 5910);
    // CustomizeWindowHint with only the title hint leaves out the close button, so the window
    // cannot be closed from its title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    LabelProgress = NewPlainLabel(GetText(5910) + u':', this);
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setMinimumWidth(300);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelProgress);
    layout->addWidget(ProgressBar);
    if (cancellable) {
        ButtonCancel = new QPushButton(GetText(3001), this);
        ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
        ButtonCancel->setProperty("Tag", 3001);
        connect(ButtonCancel, &QPushButton::clicked, this, [this] { CancelPressed = true; });
        layout->addWidget(ButtonCancel, 0, Qt::AlignRight);
    }
}

void TProgressForm::showEvent(QShowEvent *event)
{
    TranslateForm(this);
    setFont(DialogFont());
    QDialog::showEvent(event);
}

void TProgressForm::keyPressEvent(QKeyEvent *event)
{
    // Escape would close the window while its operation still runs; with a Cancel
    // button it asks the operation to stop instead.
    if (event->key() == Qt::Key_Escape) {
        // ButtonCancel stays null unless the form was made cancellable; Escape is then swallowed
        // without effect.
        if (ButtonCancel) CancelPressed = true;
        return;
    }
    QDialog::keyPressEvent(event);
}
