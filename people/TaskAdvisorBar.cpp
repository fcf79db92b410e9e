/*
 * Fills a bar with the first task the automatic checks return for a person, unless it is done, and
 * carries out the commands of its menu. CheckTasks drives it: it re-runs the check behind the
 * remembered task, asks FirstTask for the current one, then shows or hides the bar. The commands
 * act on the remembered task. Hiding the bar keeps that task, so it does not pop up again;
 * forgetting it lets the next CheckTasks show it anew.
 */
#include "people/TaskAdvisorBar.h"

#include "controls/DialogFonts.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "people/EditTask.h"
#include "people/Indi.h"
#include "people/TaskClasses.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace
{
// The bar's icon without a main window: a small note with a tick.
QPixmap drawnTaskIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 100, 40), 1));
    p.setBrush(QColor(255, 230, 120));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    p.setPen(QPen(QColor(40, 120, 40), 2));
    p.drawLine(QPointF(4, 8), QPointF(7, 11));
    p.drawLine(QPointF(7, 11), QPointF(12, 4));
    return pm;
}
} // namespace

TTaskAdvisorBar::TTaskAdvisorBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("InfoBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    {
        QPalette pal = palette();
        // A child widget paints this colour only with autoFillBackground set, as above. Setting
        // the text colour too keeps it dark on the pale ground in any theme.
        pal.setColor(QPalette::Window, QColor(255, 248, 214));
        pal.setColor(QPalette::WindowText, QColor(40, 40, 40));
        setPalette(pal);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 3, 3);
    row->setSpacing(6);
    InfobarIcon = new QLabel(this);
    InfobarIcon->setObjectName(QStringLiteral("InfobarIcon"));
    const QIcon icon = MainWindow() ? MainWindow()->RibbonImage(127) : QIcon();
    InfobarIcon->setPixmap(icon.isNull() ? drawnTaskIcon() : icon.pixmap(16, 16));
    Caption = NewRichLabel(QString(), this);
    Caption->setObjectName(QStringLiteral("InfoBarCaption"));
    Caption->setWordWrap(true);
    Caption->setFont(DialogFont());
    Caption->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // With this off, a click emits linkActivated instead of opening the address.
    Caption->setOpenExternalLinks(false);
    connect(Caption, &QLabel::linkActivated, this, &TTaskAdvisorBar::InfoBarAnchorClick);

    TaskCommand = new QToolButton(this);
    TaskCommand->setObjectName(QStringLiteral("TaskCommand"));
    TaskCommand->setPopupMode(QToolButton::InstantPopup);
    TaskCommand->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TaskMenu = new QMenu(TaskCommand);
    TaskMenu->setObjectName(QStringLiteral("TaskMenu"));
    EditTaskAction = TaskMenu->addAction(QString(), this, &TTaskAdvisorBar::EditTaskClick);
    HideAction = TaskMenu->addAction(QString(), this, &TTaskAdvisorBar::InfoBarClose);
    IgnoreAction = TaskMenu->addAction(QString(), this, &TTaskAdvisorBar::IgnoreTaskClick);
    TaskMenu->addSeparator();
    RulesAction = TaskMenu->addAction(QString(), this, &TTaskAdvisorBar::SetupTaskAdvisorClick);
    EditTaskAction->setObjectName(QStringLiteral("EditTask"));
    HideAction->setObjectName(QStringLiteral("HideTask"));
    IgnoreAction->setObjectName(QStringLiteral("IgnoreTask"));
    RulesAction->setObjectName(QStringLiteral("SetupTaskAdvisor"));
    TaskCommand->setMenu(TaskMenu);

    CloseButton = new QToolButton(this);
    CloseButton->setObjectName(QStringLiteral("InfoBarClose"));
    CloseButton->setAutoRaise(true);
    CloseButton->setText(QStringLiteral("\u00d7"));
    connect(CloseButton, &QToolButton::clicked, this, &TTaskAdvisorBar::InfoBarClose);

    row->addWidget(InfobarIcon, 0, Qt::AlignTop);
    row->addWidget(Caption, 1);
    row->addWidget(TaskCommand, 0, Qt::AlignVCenter);
    row->addWidget(CloseButton, 0, Qt::AlignTop);
    Retranslate();
    // Hidden explicitly, or showing the parent window would show the bar too.
    hide();
}

void TTaskAdvisorBar::Retranslate()
{
    TaskCommand->setText(GetText(4351) + QStringLiteral(" \u25be"));
    EditTaskAction->setText(GetText(4351));
    HideAction->setText(GetText(3354));
    IgnoreAction->setText(GetText(3353));
    RulesAction->setText(GetText(1161));
    CloseButton->setToolTip(PlainToolTip(GetText(3354)));
    Caption->setFont(DialogFont());
}

QString TTaskAdvisorBar::CaptionHtml(const TTask &task)
{
    // The description is one text, as the task window shows it; only its links
    // and simple marks stay markup.
    return QStringLiteral("<b>") + HtmlEscaped(task.title) + QStringLiteral("</b><br>") +
           SafeMiniHtml(task.Description.join(u' '));
}

// Not a mere look-up: a check that fails on a person may add a new task to the tree. Every loop
// stops at the first task found.
TTask *TTaskAdvisorBar::FirstTask(TIndividual *person)
{
    TTaskCheckList *checks = TaskChecks();
    if (!person || !checks) return nullptr;
    TTask *t = checks->RunForIndividual(person);
    for (int i = 0; !t && i < person->ChildOfFamilies.Count(); ++i)
        if (TFamily *f = person->ChildOfFamilies.GetItem(i)) t = checks->RunForFamily(f);
    for (int i = 0; !t && i < person->MarriageCount(); ++i)
        if (TFamily *f = person->GetMarriage(i)) t = checks->RunForFamily(f);
    for (int i = 0; !t && i < person->MarriageCount(); ++i) {
        const TFamily *f = person->GetMarriage(i);
        if (!f || !f->Children) continue;
        for (int c = 0; !t && c < f->Children->count(); ++c)
            if (TIndividual *child = f->Children->GetIndi(c)) t = checks->RunForIndividual(child);
    }
    // A finished task is returned by its check like an open one. It ends the search, so persons
    // later in the order are not tried.
    if (t && t->progress == 100) return nullptr;
    return t;
}

void TTaskAdvisorBar::CheckTasks(TIndividual *person, bool closing)
{
    // Re-run before the search: when the check no longer fails, RunAgain marks the task done and
    // may free it. FShown is therefore read afresh below instead of using shown.
    if (TTask *shown = FShown.get())
        if (TTaskCheckList *checks = TaskChecks()) checks->RunAgain(shown, true);
    TTask *t = FirstTask(person);
    // The task already remembered changes nothing here, so a bar the user closed stays closed.
    // With closing set neither branch runs.
    if (t && t != FShown.get() && !closing) {
        Caption->setText(CaptionHtml(*t));
        show();
        setShown(t);
    } else if (!t && Shown() && !closing) {
        hide();
        setShown(nullptr);
    }
}

void TTaskAdvisorBar::EditTaskClick()
{
    TTask *t = FShown.get();
    if (t && !TaskEditorSuppressed) OpenTaskEditor(t);
}

// Hidden, but remembered: the same task stays hidden while it is the first one found.
void TTaskAdvisorBar::InfoBarClose()
{
    hide();
}

void TTaskAdvisorBar::IgnoreTaskClick()
{
    TTask *t = FShown.get();
    if (!t) return;
    if (t->progress != 100) {
        // Marked done rather than deleted: while the check still fails, the next run finds this
        // task again and FirstTask returns nil for it. Without it the check would create a new
        // one.
        t->progress = 100;
        t->Touch();
        MarkTreeModified(t->Tree());
    }
    hide();
    setShown(nullptr);
}

void TTaskAdvisorBar::SetupTaskAdvisorClick()
{
    const TTask *t = FShown.get();
    // The number of the check is passed for an automatic task, otherwise 0.
    if (MainWindow()) MainWindow()->ShowTaskCheckSettings(t && t->automatic ? t->autochecknum : 0);
}

void TTaskAdvisorBar::InfoBarAnchorClick(const QString &anchor)
{
    // UID42 asks for the record 42; an anchor without this prefix is ignored.
    if (!anchor.startsWith(QLatin1String("UID")) || !MainWindow()) return;
    MainWindow()->ShowObjectByUID(anchor.mid(3).toLatin1());
}

void TTaskAdvisorBar::RecordEnding(const void *record)
{
    if (!record || record != FShownKey) return;
    hide();
    setShown(nullptr);
}

void TTaskAdvisorBar::Forget()
{
    // The bar's visibility is left as it is; the next task found counts as new.
    setShown(nullptr);
}

void TTaskAdvisorBar::setShown(TTask *task)
{
    FShown.reset(task);
    // Taken while the task is alive, because finding a key reads the object.
    FShownKey = RecordKey(task);
}

// In milliseconds: up to 100 characters give 40000, 150 give 4 * (10000 + 40 * 50) = 48000.
int LongHintDuration(const QString &text)
{
    // Qt's own rule for a hint's time, four times over.
    return 4 * (10000 + 40 * std::max(0, int(text.size()) - 100));
}
