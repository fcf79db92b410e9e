#include "controls/ProgressForm.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "model/Language.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TProgressForm *CurrentProgressForm = nullptr;

TProgressForm::TProgressForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setProperty("Tag", 5910);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    LabelProgress = NewPlainLabel(GetText(5910) + u':', this);
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setMinimumWidth(300);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelProgress);
    layout->addWidget(ProgressBar);
}

void TProgressForm::showEvent(QShowEvent *event)
{
    TranslateForm(this);
    setFont(DialogFont());
    QDialog::showEvent(event);
}

void TProgressForm::keyPressEvent(QKeyEvent *event)
{
    // Escape would close the window while its operation still runs.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}
