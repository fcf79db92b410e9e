#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The one small question dialog: a question (a UI text, simple HTML), an
// optional line of text, an optional never-ask-again box, and two buttons.
// Enter answers Yes (OK), Escape No (Cancel).
class TConfirmForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConfirmForm(QWidget *parent = nullptr);

    QLabel *Image1; // the question sign, shown for questions only
    QLabel *Label1;
    QLineEdit *Edit1;
    QCheckBox *CheckBox1;
    QWidget *PanelBottom;
    QPushButton *Button1; // Yes / OK
    QPushButton *Button2; // No / Cancel

    // Puts the text of id into Label1, and below it the thing asked about: subject,
    // or the one ConfirmYesNo names.
    void SetQuestion(int textId, const QString &subject = QString());
    // Shows the question sign beside the text.
    void ShowQuestionIcon();

protected:
    void showEvent(QShowEvent *event) override;
};

// Makes the record model's ConfirmYesNo ask in this dialog.
void InstallConfirmDialogs();

// The dialog's yes/no question; true for Yes.
bool AskYesNo(int textId);
// True at once when *neverAsk is set; otherwise asks with the never-ask-again
// box (shown only when neverAsk is given), whose tick sets *neverAsk whatever
// the answer. True for Yes.
bool ConfirmYesNoRemember(int textId, bool *neverAsk, const QString &subject = QString());
// The question sign of the platform's theme, or the program's own where the theme
// has none.
QPixmap QuestionIconPixmap(int size);
// Asks for one line of text; true and the new text on OK, false with the text unchanged.
bool QueryText(int textId, QString &text);
// Shows a text for copying with a single OK button; the field's content comes back.
void ShowTextForCopy(int textId, QString &text);

// The application's message box, over the active window; texts are shown whole.
QMessageBox::StandardButton AppMessageBox(const QString &text, const QString &caption,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::Icon icon = QMessageBox::NoIcon);
QMessageBox::StandardButton AppMessageBoxById(int textId, int captionId,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::Icon icon = QMessageBox::NoIcon);
