/*
 * Builds and runs one modal dialog that serves as a yes/no question, a text prompt and a text
 * display. Each free function creates a form on the stack, calls SetQuestion, shows or hides the
 * optional parts and runs exec. showEvent then reads which parts are hidden to choose captions,
 * default button and label width, so they must be set before exec. The widgets outlive exec, so
 * results are read from them afterwards. The AppMessageBox functions use a plain QMessageBox
 * instead.
 */
#include "controls/ConfirmForm.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "model/Language.h"
#include "model/ShellServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// Questions come from the text tables and language files: plain text, whose
// line breaks the label keeps.
QString questionText(const QString &text)
{
    QString plain = text;
    return plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Works from the size hint, so the layout must already hold its final texts and widths. The frame
// is not counted, and without a screen the window stays where it is.
void centreOnScreen(QWidget *w)
{
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect r(QPoint(), w->sizeHint());
    r.moveCenter(screen->availableGeometry().center());
    w->move(r.topLeft());
}

} // namespace

TConfirmForm::TConfirmForm(QWidget *parent) : QDialog(parent)
{
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked for, so
    // the dialog is left through its own buttons or the keyboard.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setObjectName(QStringLiteral("ConfirmForm"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->hide();
    Label1 = NewPlainLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->hide();
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setProperty("Tag", 5775);
    CheckBox1->hide();

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    PanelBottom->setAutoFillBackground(true);
    // The panel needs its own palette and background fill; otherwise the dialog's white would show
    // through.
    QPalette grey = PanelBottom->palette();
    grey.setColor(QPalette::Window, QColor(0xF1, 0xF1, 0xF1));
    PanelBottom->setPalette(grey);
    PanelBottom->setMinimumHeight(41);
    Button1 = new QPushButton(GetText(3003), PanelBottom);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setProperty("Tag", 3003);
    Button1->setDefault(true);
    Button2 = new QPushButton(GetText(3004), PanelBottom);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setProperty("Tag", 3004);
    // Push buttons in a dialog are auto-default, so one with the focus takes Enter. With this off,
    // Enter still goes to Button1 while Button2 has the focus.
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout(PanelBottom);
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    // The question starts near the top; the box sits 16 pixels below it but
    // never higher than 84 pixels from the top, also for a one-line question.
    auto *content = new QVBoxLayout;
    content->setContentsMargins(21, 21, 21, 5);
    content->setSpacing(0);
    // The top margin of 21, this minimum of 47 and the two spacings of 8 put the box at 84. The
    // hidden Edit1 takes no room.
    Label1->setMinimumHeight(84 - 21 - 16);
    auto *question = new QHBoxLayout;
    question->setSpacing(12);
    question->addWidget(Image1, 0, Qt::AlignTop);
    question->addWidget(Label1, 1);
    content->addLayout(question);
    content->addSpacing(8);
    content->addWidget(Edit1);
    content->addSpacing(8);
    content->addWidget(CheckBox1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(content);
    outer->addWidget(PanelBottom);
    // The dialog follows its layout's size hint and cannot be resized by hand, so a change of
    // label width changes the window as well.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    Label1->setFixedWidth(379 - 42);
}

// An empty subject falls back to ConfirmSubject(); if that is blank too, only the question is
// shown.
void TConfirmForm::SetQuestion(int textId, const QString &subject)
{
    QString text = questionText(GetText(textId));
    // The thing asked about, below the question; a long note or many names are cut
    // short, so that the dialog stays on the screen.
    QString about = (subject.isEmpty() ? ConfirmSubject() : subject).trimmed();
    // Done before the split, so that no line keeps a carriage return.
    about.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    constexpr qsizetype maxLines = 8, maxChars = 400;
    if (QStringList lines = about.split(u'\n'); lines.size() > maxLines) {
        lines.resize(maxLines);
        about = lines.join(u'\n') + QStringLiteral("\n...");
    }
    // Runs after the line cut, so both can apply: eight lines of 399 characters in all become 403
    // with the dots, are cut back to 399 and get " ..." instead. If the 400th character is the
    // first half of a surrogate pair, the cut falls one earlier to keep the pair whole.
    if (about.size() > maxChars)
        about = about.left(about.at(maxChars - 1).isHighSurrogate() ? maxChars - 1 : maxChars).trimmed() +
                QStringLiteral(" ...");
    if (!about.isEmpty()) text += QStringLiteral("\n\n") + about;
    Label1->setText(text);
}

void TConfirmForm::ShowQuestionIcon()
{
    Image1->setPixmap(QuestionIconPixmap(32));
    Image1->setFixedSize(32, 32);
    Image1->show();
}

QPixmap QuestionIconPixmap(int size)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    const QIcon themed = QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion);
    if (!themed.isNull()) {
        const QPixmap pm = themed.pixmap(QSize(size, size), dpr);
        // A theme without the icon gives an empty or fully transparent picture.
        if (!pm.isNull()) {
            const QImage image = pm.toImage();
            // Returns at the first pixel that is not fully transparent; if there is none, the
            // drawing below is used.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 0) return pm;
        }
    }
    // The program's own: a white question mark on a blue disc.
    QPixmap pm(QSize(size, size) * dpr);
    // From here the painter works in logical units: size 32 at a ratio of 2 fills 64 by 64 pixels.
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1C, 0x4E, 0x9C), 1));
    p.setBrush(QColor(0x34, 0x6F, 0xC8));
    // The half-pixel inset keeps the one-pixel outline inside the picture.
    p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    QFont f = QApplication::font();
    f.setBold(true);
    // Size 32 gives 21 pixels; below size 12 the minimum of 8 applies.
    f.setPixelSize(std::max(8, size * 2 / 3));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("?"));
    return pm;
}

void TConfirmForm::showEvent(QShowEvent *event)
{
    TranslateForm(this);
    setFont(DialogFont());
    // Follows TranslateForm, so that the captions set here are the ones that remain. isHidden
    // tells what the caller chose, whether or not the dialog is on screen yet.
    if (!Edit1->isHidden()) {
        Edit1->setFocus();
        if (!Button1->isHidden()) {
            Button1->setText(GetText(3000));
            Button2->setText(GetText(3001));
        } else {
            Button2->setText(GetText(3000));
        }
    }
    if (Button1->isHidden()) Button2->setDefault(true);
    // The question wraps at the dialog's width, which a long box text widens.
    // The question sign takes its room from the text's.
    const int iconRoom = Image1->isHidden() ? 0 : Image1->width() + 12;
    // 379 less the two margins of 21 is 337, or 293 beside the 32-pixel sign and its spacing of
    // 12. A box 400 wide with the sign gives 356.
    Label1->setFixedWidth(
        std::max(379 - 42, CheckBox1->isHidden() ? 0 : CheckBox1->sizeHint().width()) - iconRoom);
    adjustSize();
    centreOnScreen(this);
    QDialog::showEvent(event);
}

bool AskYesNo(int textId)
{
    return ConfirmYesNoRemember(textId, nullptr);
}

bool ConfirmYesNoRemember(int textId, bool *neverAsk, const QString &subject)
{
    // A set flag counts as Yes, and no window appears.
    if (neverAsk && *neverAsk) return true;
    TConfirmForm form(QApplication::activeWindow());
    form.setWindowTitle(PlainWindowTitle(GetText(8500)));
    form.SetQuestion(textId, subject);
    form.ShowQuestionIcon();
    form.CheckBox1->setVisible(neverAsk != nullptr);
    const bool yes = form.exec() == QDialog::Accepted;
    if (neverAsk && form.CheckBox1->isChecked()) *neverAsk = true;
    return yes;
}

bool QueryText(int textId, QString &text)
{
    TConfirmForm form(QApplication::activeWindow());
    form.setWindowTitle(PlainWindowTitle(GetText(8570)));
    form.SetQuestion(textId);
    form.Edit1->setText(text);
    form.Edit1->show();
    if (form.exec() != QDialog::Accepted) return false;
    text = form.Edit1->text();
    return true;
}

void ShowTextForCopy(int textId, QString &text)
{
    TConfirmForm form(QApplication::activeWindow());
    form.setWindowTitle(PlainWindowTitle(GetText(8570)));
    form.SetQuestion(textId);
    form.Edit1->setText(text);
    form.Edit1->show();
    // Leaves Button2 as the single button. It rejects the dialog, so the result of exec is ignored
    // and the text is read back however the dialog was closed.
    form.Button1->hide();
    form.exec();
    text = form.Edit1->text();
}

void InstallConfirmDialogs()
{
    // AskYesNo passes no flag, so questions asked through this handler have no box and are put
    // every time.
    SetConfirmYesNoHandler(&AskYesNo);
}

QMessageBox::StandardButton AppMessageBox(const QString &text, const QString &caption,
                                          QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    // Markup in the text is shown literally instead of being interpreted.
    box.setTextFormat(Qt::PlainText);
    box.setFont(DialogFont());
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton AppMessageBoxById(int textId, int captionId,
                                              QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    return AppMessageBox(GetText(textId), GetText(captionId), buttons, icon);
}
