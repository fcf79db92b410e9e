/*
 * Fills an editor window from one repository record, writes the user's changes back, and opens or
 * deletes repositories for other windows. ShowRecord and Build load the record and remember the
 * texts in fields as a baseline; Save writes what differs from it and then takes a new one. Losing
 * focus, closing and switching records run Save, while regaining focus runs Build. A new editor
 * has no record until Save finds some text or the note list asks for one. A window whose tree is
 * no longer the current one writes nothing.
 */
#include "records/EditRepository.h"

#include "controls/AttachmentLists.h"
#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/RecordFollower.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "records/EditEvent.h"
#include "records/EditSource.h"
#include "records/SourcesForm.h"

#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

std::function<bool(const QUrl &url)> RepositoryOpenUrl;

namespace
{
constexpr int RecordRole = Qt::UserRole + 1;

// Without a replacement function and without a main window nothing is opened and the result is
// false.
bool openUrl(const QUrl &url)
{
    if (RepositoryOpenUrl) return RepositoryOpenUrl(url);
    return MainWindow() ? MainWindow()->OpenUrl(url) : false;
}

// An empty list gives an empty string, so Save sees no difference between a missing address and an
// empty field.
QString first(const QStringList &l)
{
    return l.isEmpty() ? QString() : l.first();
}

} // namespace

// ------------------------------------------------------------------ opening and deleting

TEditRepositoryForm *NewRepository()
{
    auto *f = new TEditRepositoryForm;
    if (MainWindow()) MainWindow()->AddRepositoryEditor(f);
    // Build also sets loaded; without it Save would return at once and typed text would never
    // become a record.
    f->Build();
    f->show();
    return f;
}

void ShowRepository(TRepository *repository)
{
    if (!repository) return;
    if (MainWindow()) return MainWindow()->ShowObject(repository);
    auto *f = new TEditRepositoryForm;
    f->ShowRecord(repository);
}

void DeleteRepository(TRepository *repository)
{
    if (!repository) return;
    // Editors close while the record still exists, because closing writes their last edits into
    // it.
    if (MainWindow())
        for (IShellWindow *w : MainWindow()->RepositoryEditors())
            if (w->EditedRecord() == repository) w->Close();
    // Read before the record is freed, since the tree is still needed after the delete.
    TFamTree *tree = repository->Tree();
    if (tree) {
        for (TSource *s : std::as_const(tree->SOURces))
            if (s->Repository == repository) s->Repository = nullptr;
        for (TTask *t : std::as_const(tree->TASKs))
            if (t->Repository == repository) t->Repository = nullptr;
        tree->REPOsitories.RemoveItem(repository);
    }
    // Announced after the record has left the tree but before it is freed, so listeners still get
    // a valid pointer.
    if (MainWindow()) MainWindow()->RepositoryChanged(repository);
    delete repository;
    MarkTreeModified(tree);
    if (SourcesForm) SourcesForm->BuildSources();
}

// ------------------------------------------------------------------ creation

TEditRepositoryForm::TEditRepositoryForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("EditRepositoryForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(PlainWindowTitle(GetText(5131)));
    resize(440, 380);
    tree = CurrentTree();
    follower = new TRecordFollower(this);
    follower->Follow(tree);
    // Lost tells a record that was freed from an editor that never had one; a new editor must not
    // count as orphaned.
    follower->Orphaned = [this] { return repo.Lost(); };
    // Refreshes the notes alone, so text being typed in the other fields stays.
    follower->Refresh = [this] { Rebuild(rbNotes); };

    auto *top = new QVBoxLayout(this);
    auto *nameRow = new QFormLayout;
    Name = new QLineEdit;
    Name->setObjectName(QStringLiteral("Name"));
    nameRow->addRow(NewPlainLabel(GetText(5134)), Name);
    top->addLayout(nameRow);

    Pages = new QTabWidget;
    Pages->setObjectName(QStringLiteral("Pages"));
    auto *data = new QWidget;
    auto *form = new QFormLayout(data);
    Address = new QPlainTextEdit;
    Address->setObjectName(QStringLiteral("Address"));
    form->addRow(NewPlainLabel(GetText(33320)), Address);
    for (size_t i = 0; i < Phones.size(); ++i) {
        Phones[i] = new QLineEdit;
        Phones[i]->setObjectName(QStringLiteral("Phone%1").arg(i + 1));
        form->addRow(NewPlainLabel(GetText(33321) + QStringLiteral(" %1").arg(i + 1)), Phones[i]);
    }
    auto *mailRow = new QHBoxLayout;
    eMail = new QLineEdit;
    eMail->setObjectName(QStringLiteral("eMail"));
    EMailButton = new QToolButton;
    EMailButton->setText(QStringLiteral("@"));
    mailRow->addWidget(eMail, 1);
    mailRow->addWidget(EMailButton);
    form->addRow(NewPlainLabel(GetText(33322)), mailRow);
    auto *webRow = new QHBoxLayout;
    WebURL = new QLineEdit;
    WebURL->setObjectName(QStringLiteral("WebURL"));
    WebButton = new QToolButton;
    WebButton->setText(QStringLiteral("www"));
    webRow->addWidget(WebURL, 1);
    webRow->addWidget(WebButton);
    form->addRow(NewPlainLabel(GetText(33323)), webRow);
    Pages->addTab(data, GetText(5040));

    Notes = new TNoteList;
    // The note list asks for its holder each time, so it gets null as soon as the repository
    // leaves the current tree.
    Notes->holder = [this]() -> TRecordWithNotes * { return RepositoryAlive() ? repo : nullptr; };
    Notes->confirmDelete = [] { return AskSourcesQuestion(8506); };
    Notes->host.caption = [this] { return windowTitle(); };
    Notes->host.writeBack = [this](bool create) {
        // Save may already make the record from typed text; the block below is for an editor whose
        // fields are all empty.
        Save();
        // A note needs its repository, even a nameless one.
        if (create && !repo && loaded && CurrentTree()) {
            tree = CurrentTree();
            repo = new TRepository(tree);
            MarkTreeModified(tree);
            if (MainWindow()) MainWindow()->RepositoryChanged(repo);
        }
    };
    Notes->host.changed = [this] {
        if (MainWindow() && RepositoryAlive()) MainWindow()->NoteChanged(repo);
    };
    AcceptAttachmentDrops(this, {Notes});
    Pages->addTab(Notes, GetText(5200));
    top->addWidget(Pages, 1);

    connect(EMailButton, &QToolButton::clicked, this, &TEditRepositoryForm::EMailClick);
    connect(WebButton, &QToolButton::clicked, this, &TEditRepositoryForm::WebClick);
}

TEditRepositoryForm::~TEditRepositoryForm()
{
    // Covers a window destroyed without a close event; after a normal close this is the second
    // call for the same window.
    if (MainWindow()) MainWindow()->WindowClosed(this);
}

TRecord *TEditRepositoryForm::EditedRecord() const
{
    // Null in a new editor until its record is made.
    return repo;
}

bool TEditRepositoryForm::RepositoryAlive() const
{
    // The order matters: tree is compared with the current tree before it is dereferenced, as the
    // stored pointer may be stale.
    return repo && tree && CurrentTree() == tree && tree->REPOsitories.contains(repo.get());
}

void TEditRepositoryForm::ShowRecord(TRecord *rec, TRecord *selected)
{
    Q_UNUSED(selected);
    // Writes the edits of the record shown so far, before repo is replaced.
    Save();
    // Blocks Save until Build has filled the fields, so the old record's texts cannot reach the
    // new one.
    loaded = false;
    repo = dynamic_cast<TRepository *>(rec);
    tree = CurrentTree();
    follower->Follow(tree);
    // Build does not fill Name, so it is set here, before Build takes the baseline. A record of
    // another type leaves repo null and the name empty.
    Name->setText(repo ? repo->name : QString());
    Build();
    show();
}

void TEditRepositoryForm::Rebuild(unsigned parts)
{
    if (closing) return;
    // The notes bit wins: a mask that holds it together with other bits still rebuilds just the
    // notes.
    if (parts & rbNotes)
        BuildNotes();
    else
        Build();
}

// ------------------------------------------------------------------ filling and writing back

void TEditRepositoryForm::Build()
{
    // A record no longer in the current tree is dropped, which leaves the fields below empty.
    if (repo && !RepositoryAlive()) repo = nullptr;
    BuildNotes();
    Address->setPlainText(QString());
    for (QLineEdit *e : Phones)
        e->clear();
    eMail->clear();
    WebURL->clear();
    if (repo && repo->address) {
        const TAddress *a = repo->address;
        Address->setPlainText(a->postal.join(QLatin1Char('\n')));
        // value() gives an empty string past the end of the list, so two stored phones leave the
        // third field empty.
        for (size_t i = 0; i < Phones.size(); ++i)
            Phones[i]->setText(a->phones.value(qsizetype(i)));
        eMail->setText(first(a->eMail));
        WebURL->setText(first(a->WebURL));
    }
    // The baseline is taken after all texts are set; otherwise the loaded values would count as
    // edits by the user.
    fields.Clear();
    fields.Take({Name, Address, eMail, WebURL});
    for (QLineEdit *e : Phones) fields.Take(e);
    loaded = true;
}

void TEditRepositoryForm::BuildNotes()
{
    Notes->Build();
}

void TEditRepositoryForm::Save()
{
    // A repository freed elsewhere is neither written nor made anew.
    if (!loaded || repo.Lost() || (repo && !RepositoryAlive()) || (tree && CurrentTree() != tree))
        return;
    // Empty phone fields are skipped and the rest move up: "1", "", "3" becomes the list 1, 3.
    QStringList phones;
    for (QLineEdit *e : Phones)
        if (!e->text().isEmpty()) phones.append(e->text());
    // Splitting an empty text would give one empty line instead of none, and an empty editor would
    // then make a record.
    const QStringList postal = Address->toPlainText().isEmpty()
                                   ? QStringList()
                                   : Address->toPlainText().split(QLatin1Char('\n'));
    const QStringList mails = eMail->text().isEmpty() ? QStringList() : QStringList{eMail->text()};
    const QStringList webs = WebURL->text().isEmpty() ? QStringList() : QStringList{WebURL->text()};
    if (!repo) {
        // A new editor left empty makes no record.
        if (Name->text().isEmpty() && postal.isEmpty() && phones.isEmpty() && mails.isEmpty() &&
            webs.isEmpty())
            return;
        tree = CurrentTree();
        follower->Follow(tree);
        repo = new TRepository(tree);
    }
    // Only fields the user changed are written: a field showing what it was given
    // leaves its value as it is (empty phone lines, blank address lines).
    bool changed = false;
    if (fields.Edited(Name) && repo->name != Name->text()) {
        repo->name = Name->text();
        changed = true;
    }
    // Stands in for a missing address, so the comparisons need no null checks and a TAddress is
    // allocated only when there is something to store.
    const TAddress empty;
    const TAddress *a = repo->address ? repo->address : &empty;
    // Only the first e-mail and web address are shown; the others are kept.
    QStringList allMails = a->eMail, allWebs = a->WebURL;
    // Clearing the field removes just the first entry: from a, b remains b, which the next Build
    // shows.
    if (fields.Edited(eMail) && first(allMails) != eMail->text()) {
        if (allMails.isEmpty())
            allMails = mails;
        else if (eMail->text().isEmpty())
            allMails.removeFirst();
        else
            allMails[0] = eMail->text();
    }
    if (fields.Edited(WebURL) && first(allWebs) != WebURL->text()) {
        if (allWebs.isEmpty())
            allWebs = webs;
        else if (WebURL->text().isEmpty())
            allWebs.removeFirst();
        else
            allWebs[0] = WebURL->text();
    }
    // Phones beyond the third are kept behind the three fields.
    const bool phonesEdited = std::any_of(Phones.begin(), Phones.end(), [this](QLineEdit *e) { return fields.Edited(e); });
    // With 1, 2, 3, 4 stored and the second field cleared, phones is 1, 3 and mid(3) is 4, giving
    // 1, 3, 4. The fourth number then appears in the third field at the next Build.
    const QStringList allPhones = phonesEdited ? phones + a->phones.mid(3) : a->phones;
    const QStringList allPostal = fields.Edited(Address) ? postal : a->postal;
    if (a->postal != allPostal || a->phones != allPhones || a->eMail != allMails ||
        a->WebURL != allWebs) {
        if (!repo->address) repo->address = new TAddress;
        repo->address->postal = allPostal;
        repo->address->phones = allPhones;
        repo->address->eMail = allMails;
        repo->address->WebURL = allWebs;
        changed = true;
    }
    // A new baseline keeps a second Save from repeating the edit. Without it, a cleared e-mail
    // field would remove the next stored address too when the window is deactivated and then
    // closed.
    fields.Clear();
    fields.Take({Name, Address, eMail, WebURL});
    for (QLineEdit *e : Phones) fields.Take(e);
    if (changed) {
        MarkTreeModified(tree);
        if (MainWindow()) MainWindow()->RepositoryChanged(repo);
        if (SourcesForm) SourcesForm->BuildSources();
    }
}

// ------------------------------------------------------------------ commands

void TEditRepositoryForm::EMailClick()
{
    const QString address = eMail->text().trimmed();
    // Text without an @ is ignored; the address comes from the field as it stands, saved or not.
    if (!address.contains(u'@')) return;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    openUrl(url);
    QApplication::restoreOverrideCursor();
}

void TEditRepositoryForm::WebClick()
{
    const QUrl url = EventWebUrl(WebURL->text());
    // Other schemes, such as file or mailto, do nothing here.
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) return;
    // Override cursors are stacked, so each set needs its restore, whatever openUrl returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    openUrl(url);
    QApplication::restoreOverrideCursor();
}

// ------------------------------------------------------------------ window

void TEditRepositoryForm::showEvent(QShowEvent *e)
{
    closing = false;
    // The property marks the first show; font and translation are applied once per window, not at
    // every show.
    if (!property("restored").toBool()) {
        setProperty("restored", true);
        setFont(DialogFont());
        TranslateForm(this);
    }
    QWidget::showEvent(e);
}

void TEditRepositoryForm::changeEvent(QEvent *e)
{
    // Deactivation saves and activation reloads, picking up changes made elsewhere meanwhile. A
    // new editor without a record is not reloaded. Once closing is set, focus changes do neither.
    if (e->type() == QEvent::ActivationChange && !closing) {
        if (!isActiveWindow())
            Save();
        else if (RepositoryAlive())
            Build();
    }
    QWidget::changeEvent(e);
}

void TEditRepositoryForm::keyPressEvent(QKeyEvent *e)
{
    // Escape does not discard: close() leads to closeEvent, which saves.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TEditRepositoryForm::closeEvent(QCloseEvent *e)
{
    // Saves before the main window is told that the editor is gone. The closing flag then keeps
    // Rebuild and focus changes from refilling a window that is about to be deleted.
    Save();
    closing = true;
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(e);
}
