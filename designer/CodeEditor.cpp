/*
 * Runs the condition editor frame as a modal dialog and hands the edited text back to the caller.
 * EditConditionCode fills the frame, runs the form or the hook, and reads the text before it calls
 * the frame's Done. Button and keys end in the done override, which checks for errors, while the
 * close box goes past it to QDialog::done.
 */
#include "designer/CodeEditor.h"

#include "controls/ConditionEditor.h"
#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "model/Language.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

std::function<int(TCodeEditorForm *)> CodeEditorRunHook;

TCodeEditorForm::TCodeEditorForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CodeEditorForm"));
    setFont(DialogFont());
    setMinimumSize(500, 300);
    auto *layout = new QVBoxLayout(this);
    Frame = new TConditionEditorFrame(this);
    layout->addWidget(Frame, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    Button1 = new QPushButton(GetText(3000), this);
    Button1->setDefault(true);
    row->addWidget(Button1);
    layout->addLayout(row);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

TCodeEditorForm::~TCodeEditorForm() = default;

void TCodeEditorForm::done(int result)
{
    // Past this point the result passed in is not looked at: the dialog either stays open or ends
    // as Accepted.
    if (closedByBox) {
        QDialog::done(Rejected);
        return;
    }
    // OK with a code page that does not parse would hand back a broken condition.
    if (Frame->HasError()) {
        Frame->Pages->setCurrentWidget(Frame->Code);
        QApplication::beep();
        return;
    }
    QDialog::done(Accepted);
}

void TCodeEditorForm::reject()
{
    // Escape confirms like Enter.
    done(Accepted);
}

void TCodeEditorForm::closeEvent(QCloseEvent *event)
{
    // The base class would call reject() here, which in this form confirms the edit.
    closedByBox = true;
    QDialog::done(Rejected);
    event->accept();
}

void TCodeEditorForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    TranslateForm(this);
}

bool EditConditionCode(QString &code, TParserObjects *parserobjects,
                       TStringObjectList *storedquerylist)
{
    TCodeEditorForm form(QApplication::activeWindow());
    form.setWindowTitle(PlainWindowTitle(GetText(8570)));
    form.Frame->Setup(code, parserobjects, storedquerylist);
    const int result = CodeEditorRunHook ? CodeEditorRunHook(&form) : form.exec();
    // A hook can answer Accepted without passing through done(), so the error check is repeated;
    // code is left as it was unless both hold.
    const bool ok = result == QDialog::Accepted && !form.Frame->HasError();
    if (ok) code = form.Frame->CodeText();
    form.Frame->Done();
    return ok;
}
