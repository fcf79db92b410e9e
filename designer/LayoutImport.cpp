/*
 * Converts old INI layout files into XML templates and runs the wizard around that work.
 * ImportOldLayout collects the section names of a file, maps each to a graph type, loads the
 * settings of that section and writes one template per report, returning a log line. The dialog
 * switches between a panel with the tickable files and a panel with progress and log: NextClick
 * moves forward and converts, BackClick returns. Whether PanelProgress is visible is the state by
 * which the handlers know the current page.
 */
#include "designer/LayoutImport.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "controls/WizardButtons.h"
#include "designer/Graph.h"
#include "designer/SaveLayout.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "templates/Layout.h"
#include "templates/LayoutIni.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

// When set, the layouts dialog calls this with the finished wizard instead of exec() and ignores
// the result.
std::function<int(TLayoutImportForm *)> LayoutImportRunHook;

namespace
{
// The report sections of an old file in file order, without the shared "Trees" and "Lists".
QStringList reportSections(const QString &path)
{
    QStringList names;
    QFile f(path);
    // A missing file has size 0 and then fails to open, so it gives an empty list like an
    // oversized one.
    if (f.size() > MaxIniLayoutBytes || !f.open(QIODevice::ReadOnly)) return names;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        // Trimming also removes the "\r" that Windows line ends leave after the split.
        const QByteArray line = raw.trimmed();
        // The shortest header that can hold a name is "[x]", three characters.
        if (line.size() < 3 || !line.startsWith('[') || !line.endsWith(']')) continue;
        const QString name = QString::fromLatin1(line.mid(1, line.size() - 2)).trimmed();
        if (name.compare(u"Trees", Qt::CaseInsensitive) == 0 || name.compare(u"Lists", Qt::CaseInsensitive) == 0)
            continue;
        // A section repeated in another case counts once, with its first spelling, so a report is
        // not converted twice.
        if (!names.contains(name, Qt::CaseInsensitive)) names << name;
    }
    return names;
}

TGraphType sectionType(QString name)
{
    // Only this copy is respelled for the lookup; convert still gets the section name as it stands
    // in the file, because the INI is read by it.
    name.replace(QStringLiteral("Descendent"), QStringLiteral("Descendant"));
    const std::optional<TGraphType> t = GraphTypeByName(name);
    // Books hold no template of their own: neither a chart nor a list template takes them.
    return t && (IsChartGraphType(*t) || IsListGraphType(*t)) ? *t : gtNone;
}

QString typeTitle(TGraphType t)
{
    // A textid of 0 means there is no text, and the type's own name is used.
    const int id = GraphTypeTable[t].textid;
    QString title = id ? GetText(id) : GraphTypeName(t);
    // The title becomes part of a file name, where the "&" of a menu shortcut has no place.
    title.remove(u'&');
    return title;
}

// One report of the old file into the template file target (without extension).
bool convert(const TLayoutIni &ini, const QString &oldname, const QString &section, TGraphType type,
             const QString &folder, const QString &target)
{
    // The target may include a title from the language texts, so the name is checked before any
    // work is done.
    if (!LayoutNameProblem(target).isEmpty()) return false;
    TRenderSettings t;
    t.graphtype = type;
    const bool chart = IsChartGraphType(type);
    // Settings come from two sections: the shared one, chosen by chart or list, and the report's
    // own.
    if (!LoadFromIniFile(t, oldname, chart ? QStringLiteral("Trees") : QStringLiteral("Lists"), section, &ini))
        return false;
    // The XML is first built in memory, so an exception while it is produced leaves the target
    // file alone. Exceptions end here as false and the caller goes on with the next report.
    try {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        t.SaveToXMLstream(b, false);
        WriteFileReplacing(LayoutFileName(folder, target, type), b.data());
    } catch (const std::exception &) {
        return false;
    }
    return true;
}
} // namespace

QString ImportOldLayout(const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name + QStringLiteral(".layout"));
    QString log = name;
    TLayoutIni ini;
    if (!ini.Load(path)) return log + QStringLiteral(" failed.");
    const QStringList sections = reportSections(path);
    // A file with a single report keeps its plain name; with several, each template gets the type
    // title appended, or they would all share one file name.
    if (sections.size() == 1) {
        const TGraphType t = sectionType(sections[0]);
        const bool ok = t != gtNone && convert(ini, name, sections[0], t, folder, name);
        return log + (ok ? QStringLiteral(" done.") : QStringLiteral(" failed."));
    }
    // For a file "Old" with three reports of which the second fails, the log reads "Old. failed..
    // done."
    for (const QString &s : sections) {
        const TGraphType t = sectionType(s);
        const bool ok = t != gtNone && convert(ini, name, s, t, folder, name + u' ' + typeTitle(t));
        log += ok ? QStringLiteral(".") : QStringLiteral(" failed.");
    }
    return log + QStringLiteral(" done.");
}

TLayoutImportForm::TLayoutImportForm(QWidget *parent, const QString &folder)
    : QDialog(parent), FFolder(folder.isEmpty() ? LayoutFolder() : folder)
{
    setObjectName(QStringLiteral("LayoutImportForm"));
    setProperty("Tag", 5698);
    setWindowTitle(PlainWindowTitle(GetText(5698)));
    auto *main = new QVBoxLayout(this);
    PanelLayouts = new QWidget(this);
    PanelLayouts->setObjectName(QStringLiteral("PanelLayouts"));
    auto *v1 = new QVBoxLayout(PanelLayouts);
    v1->setContentsMargins(0, 0, 0, 0);
    ListOldLayouts = new QListWidget(PanelLayouts);
    ListOldLayouts->setObjectName(QStringLiteral("ListOldLayouts"));
    SelectAll = new QLabel(PanelLayouts);
    SelectAll->setObjectName(QStringLiteral("SelectAll"));
    SelectAll->setTextFormat(Qt::RichText);
    v1->addWidget(ListOldLayouts, 1);
    v1->addWidget(SelectAll);
    PanelProgress = new QWidget(this);
    PanelProgress->setObjectName(QStringLiteral("PanelProgress"));
    auto *v2 = new QVBoxLayout(PanelProgress);
    v2->setContentsMargins(0, 0, 0, 0);
    auto *title = NewPlainLabel(GetText(5910), PanelProgress);
    title->setProperty("Tag", 5910);
    title->setFont(DialogHeadingFont());
    ProgressBar1 = new QProgressBar(PanelProgress);
    CopyList = new QListWidget(PanelProgress);
    CopyList->setObjectName(QStringLiteral("CopyList"));
    v2->addWidget(title);
    v2->addWidget(ProgressBar1);
    v2->addWidget(CopyList, 1);
    PanelProgress->hide();
    main->addWidget(PanelLayouts, 1);
    main->addWidget(PanelProgress, 1);
    auto *buttons = new QHBoxLayout;
    WizardButton = new TWizardButtons(this);
    WizardButton->SetBackEnabled(false);
    WizardButton->SetForwardEnabled(false);
    buttons->addWidget(WizardButton);
    buttons->addStretch();
    // Appends to the button row, so the order of the calls below is the order on screen.
    auto button = [&](int tag) {
        auto *b = new QPushButton(GetText(tag), this);
        b->setProperty("Tag", tag);
        buttons->addWidget(b);
        return b;
    };
    Next = button(3026);
    Done = button(3025);
    Cancel = button(3001);
    Next->hide();
    Done->hide();
    main->addLayout(buttons);
    connect(Next, &QPushButton::clicked, this, &TLayoutImportForm::NextClick);
    connect(Done, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(WizardButton, &TWizardButtons::ForwardClick, this, &TLayoutImportForm::NextClick);
    connect(WizardButton, &TWizardButtons::BackClick, this, &TLayoutImportForm::BackClick);
    connect(SelectAll, &QLabel::linkActivated, this, &TLayoutImportForm::SelectAllClick);
    // ticked() uses Next, WizardButton and PanelProgress, and filling the list below already
    // triggers it, so all three must exist before this point.
    connect(ListOldLayouts, &QListWidget::itemChanged, this, [this] { ticked(); });

    QStringList names;
    const QString suffix = QStringLiteral(".layout");
    // The name filter of QDir ignores case, while the endsWith test does not: "A.LAYOUT" is left
    // out, because ImportOldLayout appends the suffix in lower case.
    for (const QString &file : QDir(FFolder).entryList({u'*' + suffix}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (file.endsWith(suffix)) names << file.chopped(suffix.size());
    for (const QString &n : names) {
        auto *item = new QListWidgetItem(n, ListOldLayouts);
        // Without ItemIsSelectable a row can only be ticked, and the tick alone decides what is
        // converted.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    resize(380, 360);
}

void TLayoutImportForm::showEvent(QShowEvent *event)
{
    setFont(DialogFont());
    TranslateForm(this);
    // Set after TranslateForm because the text needs its link markup; it is escaped since the
    // label shows rich text.
    SelectAll->setText(QStringLiteral("<a href=\"#\">") + GetText(1914).remove(u'&').toHtmlEscaped() +
                       QStringLiteral("</a>"));
    QDialog::showEvent(event);
}

void TLayoutImportForm::ticked()
{
    if (PanelProgress->isVisible()) return;
    bool any = false;
    for (int i = 0; i < ListOldLayouts->count(); ++i) any = any || ListOldLayouts->item(i)->checkState() == Qt::Checked;
    Next->setVisible(any);
    WizardButton->SetForwardEnabled(any);
}

void TLayoutImportForm::SelectAllClick()
{
    // Each tick that changes already runs ticked() through itemChanged.
    for (int i = 0; i < ListOldLayouts->count(); ++i) ListOldLayouts->item(i)->setCheckState(Qt::Checked);
    ticked();
}

void TLayoutImportForm::NextClick()
{
    // Both Next and the forward arrow lead here; this keeps a second run from starting on the
    // progress page.
    if (PanelProgress->isVisible()) return;
    WizardButton->SetForwardEnabled(false);
    PanelLayouts->hide();
    PanelProgress->show();
    Next->hide();
    Done->hide();
    SelectAll->hide();
    CopyList->clear();
    CopyList->setEnabled(false);
    ProgressBar1->show();
    // The bar counts list positions, not ticked files: with the second and fourth of five ticked
    // it shows 1, then 3. It is hidden at the end, so it need not reach the maximum.
    ProgressBar1->setMaximum(ListOldLayouts->count());
    for (int i = 0; i < ListOldLayouts->count(); ++i) {
        QListWidgetItem *entry = ListOldLayouts->item(i);
        if (entry->checkState() != Qt::Checked) continue;
        ProgressBar1->setValue(i);
        auto *line = new QListWidgetItem(entry->text(), CopyList);
        // Lets the new line and the bar be painted before the slow conversion. User input is held
        // back, so nobody can press a button or close the dialog in the middle of the loop.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        line->setText(ImportOldLayout(FFolder, entry->text()));
    }
    CopyList->setEnabled(true);
    ProgressBar1->hide();
    Done->show();
    WizardButton->SetBackEnabled(true);
}

void TLayoutImportForm::BackClick()
{
    if (!PanelProgress->isVisible()) return;
    PanelProgress->hide();
    PanelLayouts->show();
    SelectAll->show();
    Done->hide();
    WizardButton->SetBackEnabled(false);
    // Must follow the hiding of PanelProgress, as ticked() returns at once while that is visible.
    // The ticks are still set, so Next and the forward arrow come back.
    ticked();
}
