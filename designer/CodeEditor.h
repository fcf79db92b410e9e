#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class TConditionEditorFrame;
class TParserObjects;
class TStringObjectList;

// The condition editor as a dialog. Enter and Escape both confirm, but not while the
// code page shows an error, so a caller never receives a condition that does not
// parse; only the close box discards the edit.
class TCodeEditorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCodeEditorForm(QWidget *parent = nullptr);
    ~TCodeEditorForm() override;

    TConditionEditorFrame *Frame = nullptr;
    QPushButton *Button1 = nullptr;
    // Set when the window's close box closed it.
    bool closedByBox = false;

    void done(int result) override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

// Edits code in the dialog; true and the new code on OK.
bool EditConditionCode(QString &code, TParserObjects *parserobjects,
                       TStringObjectList *storedquerylist);

// The dialog's hook for tests: called with the set-up form in place of running it
// modally; its result is taken as the dialog's.
#include <functional>
extern std::function<int(TCodeEditorForm *)> CodeEditorRunHook;
