/*
 * Edits one event of a person or a family in a window that has no Cancel. ShowEventEditor closes
 * the previous window, which saves it, and Load fills the fields; SaveData writes back what was
 * changed, on closing or when an attachment page asks for it. Places and attendees are stored
 * sooner, as soon as they are entered. Dialogs and other windows can remove records meanwhile, so
 * the methods ask EventAlive or OwnerAlive again before they go on. A new event stays with the
 * window until SaveData hands it to its owner.
 */
#include "records/EditEvent.h"

#include "controls/AttachmentLists.h"
#include "controls/DialogFonts.h"
#include "controls/EditDate.h"
#include "controls/RecordDrag.h"
#include "controls/EventCompletion.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/QuorSmartEdit.h"
#include "controls/RecordFollower.h"
#include "controls/ShellDialogs.h"
#include "model/CodePages.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/GEDCOMclassesDate.h"
#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "controls/QuorSmartEdit.h"
#include "controls/ReadableColors.h"
#include "model/CodePages.h"
#include "model/GEDCOMclassesAge.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "model/StringTools.h"
#include "model/TempleFile.h"
#include "platform/Clock.h"
#include "platform/ZoltEvents.h"
#include "records/EditLocation.h"
#include "records/Locations.h"
#include "model/PlaceNames.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

// ------------------------------------------------------------------ the window

TEditEventForm *EditEventForm = nullptr;
// When set, it opens links in place of the main window and the desktop, and its result is passed
// on.
std::function<bool(const QUrl &url)> EditEventOpenUrl;
// When set, it receives the warnings in place of a message box, so that no modal box waits for an
// answer.
std::function<void(const QString &text)> EditEventMessage;

namespace
{
// Length limit of the one-line fields that name no other; dropEvent cuts a dropped place to it as
// well.
constexpr int kMaxText = 240;

// Runs f with the tree's change tracking paused: an event made for the editor and
// freed again unused is no change to the tree.
template <typename F> void quietly(TFamTree *tree, F f)
{
    // The earlier value is put back rather than false, so that a call made while the tree is
    // already loading does not switch tracking on too early. Without a tree, f simply runs.
    const bool was = tree && tree->isloading;
    if (tree) tree->isloading = true;
    f();
    if (tree) tree->isloading = was;
}

bool isLDS(TEventCode c)
{
    // Relies on the enumerators from evBAPL to evSLGS standing together in TEventCode: a code
    // inserted between them would show the temple and hide cause, agency and address.
    return c >= evBAPL && c <= evSLGS;
}

QString codeText(TEventCode c)
{
    // The text number is 9100 plus the code: code 7 looks up 9107 and, when that is empty, shows
    // as #7. evNONE is shown as a number whatever its text, so the caption and the kind list never
    // get a blank name.
    QString t = GetText(9100 + int(c));
    if (t.isEmpty() || c == evNONE) t = QStringLiteral("#%1").arg(int(c));
    return t;
}

// A typed age number: a non-negative integer that fits, else 0.
int ageNumber(const QString &text)
{
    // toInt clears ok for empty text, stray letters and numbers too large for an int. So " 12 "
    // gives 12, while "12a", "-3" and an empty field give 0.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v >= 0 ? v : 0;
}

QString ageField(int v)
{
    // Counterpart of ageNumber: 0 shows as an empty field, and an empty field is read as 0. A part
    // that is missing and a part stored as 0 look alike.
    return v ? QString::number(v) : QString();
}

void message(const QString &text)
{
    if (EditEventMessage)
        EditEventMessage(text);
    else
        PlainMessageBox(EditEventForm, QMessageBox::Warning, QString(), text);
}

bool openUrl(const QUrl &url)
{
    // The order counts: the hook comes first, then the main window, and the desktop is asked
    // directly when neither is there.
    if (EditEventOpenUrl) return EditEventOpenUrl(url);
    if (MainWindow()) return MainWindow()->OpenUrl(url);
    return LaunchWithDesktopOrTell(url, EditEventForm);
}

QLineEdit *lineEdit(QWidget *parent, const QString &name, int maxLength = kMaxText)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = NewPlainLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Replaces the first n entries of list by the non-empty texts; entries beyond the
// first n that the editor does not show are kept.
bool replaceLeading(QStringList &list, const QStringList &texts, int n)
{
    // With the list a, b, c, d, the texts blank, x, blank and n 3, the result is x, d: blanks are
    // dropped and the rest closes up, while d lies beyond the fields and is kept. The result is
    // compared before it is stored, so that the caller touches the event for a real change and not
    // for a rewrite of the same values.
    QStringList result;
    for (const QString &t : texts)
        if (!t.isEmpty()) result.append(t);
    for (int i = n; i < list.size(); ++i) result.append(list[i]);
    if (result == list) return false;
    list = result;
    return true;
}

// The picture of the place field's button: "..." as the button had before.
QIcon ellipsisIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(QApplication::palette().color(QPalette::ButtonText));
    for (int x : {3, 7, 11}) p.drawEllipse(QRectF(x - 0.5, 10, 2.5, 2.5));
    // The painter has to end before the pixmap goes into the icon, as a pixmap must not be copied
    // while it is being painted on.
    p.end();
    return QIcon(pm);
}
} // namespace

QUrl EventWebUrl(const QString &text)
{
    // Text that brings its own scheme is taken as it stands, so that WebClick can judge that
    // scheme; a bare host name gets http in front. Tolerant mode lets QUrl mend small slips such
    // as blanks in the text.
    const QString t = text.trimmed();
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(t).hasMatch()) return QUrl(t, QUrl::TolerantMode);
    return QUrl(QStringLiteral("http://") + t, QUrl::TolerantMode);
}

// Builds the widgets once; Load fills them. The line edits report through textEdited, which Qt
// sends for typing but not for setText, so filling them does not look like a change. In turn, code
// that sets a text on the user's behalf has to call Changed itself.
TEditEventForm::TEditEventForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("EditEventForm"));
    // Closing also frees the window, which is why the delayed call in DateExit holds it by
    // QPointer and the destructor resets EditEventForm.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(DialogFont());
    follower = new TRecordFollower(this);
    // Either loss is enough: without the event or without its owner the window has nothing left to
    // edit.
    follower->Orphaned = [this] { return currentEvent.Lost() || addto.Lost(); };
    auto *outer = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    EventCode = new QComboBox(this);
    EventCode->setObjectName(QStringLiteral("EventCode"));
    EventCode->setMaxVisibleItems(11);
    EventCode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes for a choice made by the user, not for setCurrentIndex, so rebuilding the
    // list does not run the handler.
    connect(EventCode, &QComboBox::activated, this, [this] { EventCodeActivated(); });
    EventTypeLabel = label(this, QStringLiteral("EventTypeLabel"), GetText(31201));
    EventType = new TQuorSmartEdit(this);
    EventType->setObjectName(QStringLiteral("EventType"));
    EventType->setMaxLength(kMaxText);
    // The suggestions are gathered from the live tree for the kind chosen at that moment. Once the
    // owner has left the tree nothing is gathered, and Items keeps what it had.
    EventType->OnBuildItems = [this](TQuorSmartEdit *e, const QString &s) {
        if (OwnerAlive()) e->Items = CollectEventTypes(evcode, addto, s, tree);
    };
    // The type can be part of the window title, so typing goes through ApplyLayout. That also
    // copies the text into evtype, which is what SaveData stores.
    connect(EventType, &QLineEdit::textEdited, this, [this] { ApplyLayout(); });
    GoToPerson = new QToolButton(this);
    GoToPerson->setObjectName(QStringLiteral("GoToPerson"));
    GoToPerson->setText(QStringLiteral("\u2191"));
    GoToPerson->setToolTip(PlainToolTip(GetText(31202)));
    connect(GoToPerson, &QToolButton::clicked, this, &TEditEventForm::GoToPersonClick);
    top->addWidget(EventCode);
    top->addWidget(EventTypeLabel);
    top->addWidget(EventType, 1);
    top->addWidget(GoToPerson);
    outer->addLayout(top);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    DataPage = new QWidget(Pages);
    DataPage->setObjectName(QStringLiteral("DataPage"));
    FonWebPage = new QWidget(Pages);
    FonWebPage->setObjectName(QStringLiteral("FonWebPage"));
    Pages->addTab(DataPage, GetText(5040));
    Pages->addTab(FonWebPage, QStringLiteral("Fon+Web"));
    outer->addWidget(Pages, 1);
    BuildAttachmentPages();

    auto *grid = new QGridLayout(DataPage);
    // Date row.
    grid->addWidget(label(DataPage, QStringLiteral("DateLabel"), GetText(5410)), 0, 0);
    {
        auto *w = new QWidget(DataPage);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        Date = lineEdit(w, QStringLiteral("Date"), 200);
        Date->setToolTip(PlainToolTip(GetText(5411)));
        DateButton = new QToolButton(w);
        DateButton->setObjectName(QStringLiteral("DateButton"));
        DateButton->setText(QStringLiteral("..."));
        h->addWidget(Date, 1);
        h->addWidget(DateButton);
        grid->addWidget(w, 0, 1);
        connect(DateButton, &QToolButton::clicked, this, &TEditEventForm::DateButtonClick);
        connect(Date, &QLineEdit::textEdited, this, &TEditEventForm::Changed);
        connect(Date, &QLineEdit::editingFinished, this, &TEditEventForm::DateExit);
    }
    // Age rows.
    for (int which = 1; which <= 2; ++which) {
        TAgeRow &r = AgeRow(which);
        const QString n = QString::number(which);
        r.Label = new QToolButton(DataPage);
        r.Label->setObjectName(QStringLiteral("Age%1Label").arg(n));
        r.Label->setPopupMode(QToolButton::InstantPopup);
        r.Label->setToolButtonStyle(Qt::ToolButtonTextOnly);
        r.Label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *menu = new QMenu(r.Label);
        // Filled just before it opens, because the entries depend on the kind of owner and on
        // evcode, and both can differ from what they were when the window was built.
        connect(menu, &QMenu::aboutToShow, this, [this, which, menu] {
            menu->clear();
            for (QAction *a : BuildAgeMenu(which)->actions()) menu->addAction(a);
        });
        r.Label->setMenu(menu);
        r.Row = new QWidget(DataPage);
        auto *h = new QHBoxLayout(r.Row);
        h->setContentsMargins(0, 0, 0, 0);
        // The fields, names and units run in step with k: years, months, days. Row 1 and row 2
        // differ just in names and in the number passed to the handlers.
        QLineEdit **fields[3] = {&r.Y, &r.M, &r.D};
        const char *names[3] = {which == 1 ? "Age1Y" : "age2y", which == 1 ? "Age1M" : "age2m",
                                which == 1 ? "Age1D" : "age2d"};
        const int units[3] = {8099, 8098, 8097};
        // Nine digits at most give 999999999, which is below the int limit of 2147483647, so
        // ageNumber can take any number that fits into the field.
        for (int k = 0; k < 3; ++k) {
            *fields[k] = lineEdit(r.Row, QString::fromLatin1(names[k]), 9);
            (*fields[k])->setMaximumWidth(60);
            r.Units[size_t(k)] = label(r.Row, QString::fromLatin1(names[k]) + QStringLiteral("Unit"), GetText(units[k]));
            h->addWidget(*fields[k]);
            h->addWidget(r.Units[size_t(k)]);
            connect(*fields[k], &QLineEdit::textEdited, this, &TEditEventForm::Changed);
        }
        h->addStretch(1);
        r.DateToAge = new QToolButton(r.Row);
        r.DateToAge->setObjectName(QStringLiteral("DateToAge%1").arg(n));
        r.DateToAge->setText(QStringLiteral("\u2192"));
        r.DateToAge->setToolTip(PlainToolTip(GetText(31203)));
        r.AgeToDate = new QToolButton(r.Row);
        r.AgeToDate->setObjectName(QStringLiteral("Age%1ToDate").arg(n));
        r.AgeToDate->setText(QStringLiteral("\u2190"));
        r.AgeToDate->setToolTip(PlainToolTip(GetText(31204)));
        h->addWidget(r.DateToAge);
        h->addWidget(r.AgeToDate);
        connect(r.DateToAge, &QToolButton::clicked, this, [this, which] { DateToAgeClick(which); });
        connect(r.AgeToDate, &QToolButton::clicked, this, [this, which] { AgeToDateClick(which); });
        grid->addWidget(r.Label, which, 0);
        grid->addWidget(r.Row, which, 1);
    }
    // Temple.
    LDSTempleLabel = label(DataPage, QStringLiteral("LDSTempleLabel"), GetText(31205));
    LDSTemple = new QComboBox(DataPage);
    LDSTemple->setObjectName(QStringLiteral("LDSTemple"));
    grid->addWidget(LDSTempleLabel, 3, 0);
    grid->addWidget(LDSTemple, 3, 1);
    connect(LDSTemple, &QComboBox::activated, this, &TEditEventForm::Changed);
    // Place.
    LocationLabel = label(DataPage, QStringLiteral("LocationLabel"), GetText(31206));
    {
        Location = new TQuorSmartEdit(DataPage);
        Location->setObjectName(QStringLiteral("Location"));
        Location->setMaxLength(kMaxText);
        Location->SetRightButton(ellipsisIcon(), PlainToolTip(GetText(5101)));
        LocationButton = Location->RightButton();
        LocationButton->setObjectName(QStringLiteral("LocationButton"));
        Location->OnBuildItems = [this](TQuorSmartEdit *e, const QString &s) {
            e->Items = OwnerAlive() ? EditorPlaceNames().Complete(tree, s) : QStringList();
        };
        // The place is looked up by the event's own name, not by the text in the field, because
        // LocationExit may have mapped what was typed to a stored name. The tree is checked again
        // after it, since other windows may have run their code in between.
        Location->OnRightButtonClick = [this] {
            // What was typed is stored first.
            LocationExit();
            if (!Location->text().isEmpty() && tree && CurrentTree() == tree && EventAlive())
                ShowLocationEditor(tree->Locations.GetItemByName(currentEvent->place.name, tree));
        };
        grid->addWidget(LocationLabel, 4, 0);
        grid->addWidget(Location, 4, 1);
        connect(Location, &QLineEdit::textEdited, this, &TEditEventForm::Changed);
        connect(Location, &QLineEdit::editingFinished, this, &TEditEventForm::LocationExit);
    }
    AgencyLabel = label(DataPage, QStringLiteral("AgencyLabel"), GetText(5420));
    Agency = lineEdit(DataPage, QStringLiteral("Agency"));
    grid->addWidget(AgencyLabel, 5, 0);
    grid->addWidget(Agency, 5, 1);
    connect(Agency, &QLineEdit::textEdited, this, &TEditEventForm::Changed);
    CauseLabel = label(DataPage, QStringLiteral("CauseLabel"), GetText(5430));
    Cause = new TQuorSmartEdit(DataPage);
    Cause->setObjectName(QStringLiteral("Cause"));
    Cause->setMaxLength(kMaxText);
    Cause->OnBuildItems = [this](TQuorSmartEdit *e, const QString &s) {
        if (OwnerAlive()) e->Items = CollectEventCauses(evcode, addto, s, tree);
    };
    connect(Cause, &QLineEdit::textEdited, this, &TEditEventForm::Changed);
    grid->addWidget(CauseLabel, 6, 0);
    grid->addWidget(Cause, 6, 1);
    AddressLabel = label(DataPage, QStringLiteral("AddressLabel"), GetText(5440));
    AddressLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Address = new QPlainTextEdit(DataPage);
    Address->setObjectName(QStringLiteral("Address"));
    Address->setTabChangesFocus(true);
    // QPlainTextEdit has no textEdited, and textChanged also comes when Load fills the field. The
    // focus tells typing from filling.
    connect(Address, &QPlainTextEdit::textChanged, this, [this] {
        if (Address->hasFocus()) Changed();
    });
    grid->addWidget(AddressLabel, 7, 0);
    grid->addWidget(Address, 7, 1);
    grid->setRowStretch(7, 1);
    Confidential = new QCheckBox(GetText(5450), DataPage);
    Confidential->setObjectName(QStringLiteral("Confidential"));
    grid->addWidget(Confidential, 8, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *fon = new QGridLayout(FonWebPage);
    for (int i = 0; i < 3; ++i) {
        Phones[size_t(i)] = lineEdit(FonWebPage, QStringLiteral("Phone%1").arg(i + 1));
        fon->addWidget(label(FonWebPage, QStringLiteral("Phone%1Label").arg(i + 1), GetText(5853)), i, 0);
        fon->addWidget(Phones[size_t(i)], i, 1);
        connect(Phones[size_t(i)], &QLineEdit::textEdited, this, &TEditEventForm::Changed);
    }
    eMail = lineEdit(FonWebPage, QStringLiteral("eMail"));
    EMailButton = new QToolButton(FonWebPage);
    EMailButton->setObjectName(QStringLiteral("EMailButton"));
    EMailButton->setText(QStringLiteral("@"));
    WebURL = lineEdit(FonWebPage, QStringLiteral("WebURL"), 2000);
    WebButton = new QToolButton(FonWebPage);
    WebButton->setObjectName(QStringLiteral("WebButton"));
    WebButton->setText(QStringLiteral("www"));
    fon->addWidget(label(FonWebPage, QStringLiteral("eMailLabel"), GetText(5855)), 3, 0);
    fon->addWidget(eMail, 3, 1);
    fon->addWidget(EMailButton, 3, 2);
    fon->addWidget(label(FonWebPage, QStringLiteral("WebURLLabel"), GetText(5856)), 4, 0);
    fon->addWidget(WebURL, 4, 1);
    fon->addWidget(WebButton, 4, 2);
    fon->setRowStretch(5, 1);
    connect(eMail, &QLineEdit::textEdited, this, &TEditEventForm::Changed);
    connect(WebURL, &QLineEdit::textEdited, this, &TEditEventForm::Changed);
    connect(EMailButton, &QToolButton::clicked, this, &TEditEventForm::EMailClick);
    connect(WebButton, &QToolButton::clicked, this, &TEditEventForm::WebClick);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OKButton = new QPushButton(GetText(31207), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    // OK merely closes; closeEvent does the saving. Closing by the window frame therefore stores
    // the same as OK.
    connect(OKButton, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(OKButton);
    outer->addLayout(bottom);
    // Esc closes as OK does: there is no Cancel.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);

    // The items hold pointers into TempleList, so the list has to outlive the window. The blank
    // item 0 stands for no temple, which is why Load begins its search at item 1.
    if (!TempleList) LoadTempleCodes();
    LDSTemple->addItem(QString());
    if (TempleList) {
        QList<TLDSTemple *> sorted(TempleList->begin(), TempleList->end());
        std::stable_sort(sorted.begin(), sorted.end(), [](const TLDSTemple *a, const TLDSTemple *b) {
            return QString::localeAwareCompare(a->name, b->name) < 0;
        });
        for (TLDSTemple *t : sorted)
            if (t) LDSTemple->addItem(t->name, QVariant::fromValue<void *>(t));
    }
    resize(520, 460);
    RestoreFormDimensions(QStringLiteral("Event"), this);
}

TEditEventForm::~TEditEventForm()
{
    // The same two steps as in closeEvent, needed here for a window that is destroyed without
    // being closed, as by its parent.
    if (EditEventForm == this) EditEventForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
}

void TEditEventForm::Rebuild(unsigned parts)
{
    // Once closing has begun, notices are ignored, since the lists are no longer needed. The
    // fields of the data page are not refilled here at all, so a change elsewhere does not wipe
    // out what is being typed. Attendees are rebuilt for rbAll alone, the other lists also for
    // their own bits.
    if (saved) return;
    if (parts & rbAll) BuildWitnesses();
    if (parts & (rbAll | rbNotes)) BuildNotes();
    if (parts & (rbAll | rbMedia)) BuildMedia();
    if (parts & (rbAll | rbSources | rbCitations)) BuildSourceCits();
}

TRecord *TEditEventForm::EditedRecord() const
{
    return OwnerAlive() ? ownerRec : nullptr;
}

bool TEditEventForm::IsPersonOwner() const
{
    // Tells the two kinds of owner apart. Where this is false, the kind list, the layout and the
    // age rows treat the event as a family's.
    return ownerIndi != nullptr;
}

bool TEditEventForm::OwnerAlive() const
{
    // The order is needed: tree is compared with CurrentTree before it is looked into, so that a
    // tree that is no longer the current one is not read.
    if (!addto || !tree || CurrentTree() != tree) return false;
    // The owner is guarded; it may still have left the tree without being freed.
    if (ownerIndi) return tree->INDIviduals.indexOf(ownerIndi.get()) >= 0;
    if (ownerFam) return tree->FAMilies.indexOf(ownerFam.get()) >= 0;
    return false;
}

bool TEditEventForm::EventAlive() const
{
    if (!currentEvent || !OwnerAlive()) return false;
    // A new event is not in the owner's list until SaveData adds it, so it counts as alive as long
    // as its owner does. After that it has to be found in the list. The answer holds for the
    // moment: ask again after a dialog or after another window has written its fields.
    if (add) return true;
    return ownerRec && ownerRec->Events().indexOf(currentEvent.get()) >= 0;
}

bool TEditEventForm::FonWebShown() const
{
    return evcode == evRESI;
}
bool TEditEventForm::TempleShown() const
{
    return isLDS(evcode);
}
bool TEditEventForm::CauseShown() const
{
    // ApplyLayout uses this for the address too, so cause and address come and go together.
    return !isLDS(evcode);
}

void TEditEventForm::BuildKindList()
{
    // The kinds are gathered in groups and sorted by their text at the end, so the order of the
    // offers has no effect on the list, except between equal texts.
    QList<QPair<QString, int>> items;
    auto offer = [&](TEventCode c) { items.append({codeText(c), int(c)}); };
    offer(evEVEN);
    offer(evCENS);
    if (IsPersonOwner()) {
        // Runs through the enumerator values from evADOP to evTITL, so the order in TEventCode
        // decides which kinds a person is offered. The family branch does the same from evANUL to
        // evMARS.
        for (int c = evADOP; c <= evTITL; ++c) offer(TEventCode(c));
        // With LDSSupport off these kinds are left out, but the one the event already has stays in
        // the list.
        for (TEventCode c : {evBAPL, evCONL, evENDL, evSLGC})
            if (LDSSupport || evcode == c) offer(c);
    } else {
        offer(evRESI);
        for (int c = evANUL; c <= evMARS; ++c) offer(TEventCode(c));
        if (LDSSupport || evcode == evSLGS) offer(evSLGS);
    }
    // A code not offered for this owner still gets its item, so that it is shown
    // and saved unchanged.
    if (std::none_of(items.begin(), items.end(), [this](const auto &i) { return i.second == int(evcode); }))
        offer(evcode);
    std::stable_sort(items.begin(), items.end(),
                     [](const auto &a, const auto &b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    // The sort by translated text moves the items, so the current one is found again by the code
    // in its data. evcode has an item by now, because it was added above if no group offered it.
    const QSignalBlocker block(EventCode);
    EventCode->clear();
    for (const auto &i : items) EventCode->addItem(i.first, i.second);
    EventCode->setCurrentIndex(EventCode->findData(int(evcode)));
}

// Fills the window from an event, which must not be null. The order matters: the owner pointers
// come before BuildKindList, which asks for the kind of owner; evcode and the type text come
// before ApplyLayout, which reads both; and TakeFields follows when the fields are full. With
// isNew the event is not yet in its owner, and the window is answerable for it.
void TEditEventForm::Load(TEvent *event, bool allowCodeChange, const QString &caption, TRecord *owner, bool isNew)
{
    currentEvent = event;
    evcode = event->code;
    add = isNew;
    addto = owner;
    cap = caption;
    tree = owner ? owner->Tree() : nullptr;
    follower->Follow(tree);
    GatherEditorPlaceNamesAhead(tree);
    // Casts that do not fit, and a null owner, give null. ownerIndi and ownerFam tell the kind of
    // owner; ownerRec serves both kinds for Events, AddEvent and Touch.
    ownerIndi = dynamic_cast<TIndividual *>(owner);
    ownerFam = dynamic_cast<TFamily *>(owner);
    ownerRec = dynamic_cast<TRecordWithEvents *>(owner);
    BuildKindList();
    EventCode->setEnabled(allowCodeChange);
    EventType->setText(event->eventtype);
    ApplyLayout();
    ShowDate();
    Confidential->setChecked(event->restriction == resConfidential);
    for (QLineEdit *e : Phones) e->clear();
    eMail->clear();
    WebURL->clear();
    // The page has room for three phone numbers, one mail address and one web address. Further
    // ones are not shown, and replaceLeading keeps them when the fields are saved.
    if (const TAddress *a = event->address()) {
        for (int i = 0; i < 3 && i < a->phones.size(); ++i) Phones[size_t(i)]->setText(a->phones[i]);
        if (!a->eMail.isEmpty()) eMail->setText(a->eMail.first());
        if (!a->WebURL.isEmpty()) WebURL->setText(a->WebURL.first());
    }
    LDSTemple->setCurrentIndex(-1);
    if (!event->temple().isEmpty()) {
        // The event holds the code as Windows-1252 bytes, while the temples hold their
        // abbreviation as a string, so it is decoded before the comparison.
        const QString code = DecodeCodePage(TCodePage::Windows1252, event->temple());
        int found = -1;
        for (int i = 1; i < LDSTemple->count() && found < 0; ++i)
            if (auto *t = static_cast<TLDSTemple *>(LDSTemple->itemData(i).value<void *>()); t && t->abbr == code)
                found = i;
        if (found < 0) {
            // A code that no listed temple has gets an item of its own. It carries no temple
            // pointer, by which SaveData knows that the item's text is the code itself.
            LDSTemple->addItem(code);
            found = LDSTemple->count() - 1;
        }
        LDSTemple->setCurrentIndex(found);
    }
    Location->setText(PlaceDisplayText(event->place.name));
    Agency->setText(event->Agency());
    Cause->setText(event->Cause());
    Address->setPlainText(event->address() ? event->address()->postal.join(u'\n') : QString());
    // Relations and fields are reset first, because fill returns at once for an age the event does
    // not have and would leave the previous content standing.
    age1relation = age2relation = rel_exact;
    for (TAgeRow *r : {&Age1, &Age2})
        for (QLineEdit *e : {r->Y, r->M, r->D}) e->clear();
    auto fill = [this](int which, const TAge *age) {
        if (!age) return;
        TAgeRow &r = AgeRow(which);
        (which == 2 ? age2relation : age1relation) = age->relation;
        r.Y->setText(ageField(age->years));
        r.M->setText(ageField(age->months));
        r.D->setText(ageField(age->days));
    };
    // Row 1 holds the age of the person or of the husband, row 2 that of the wife. For a person's
    // event row 2 stays empty and hidden.
    if (IsPersonOwner()) {
        fill(1, event->Age());
    } else {
        fill(1, event->HusbAge());
        fill(2, event->WifeAge());
    }
    // Changed sets haschanged, so the flag is cleared after it. TakeFields has to come when the
    // fields hold their loaded values; taken earlier, the loading itself would count as an edit.
    Changed();
    haschanged = false;
    TakeFields();
    BuildWitnesses();
    BuildNotes();
    BuildMedia();
    BuildSourceCits();
}

void TEditEventForm::TakeFields()
{
    // Records the present content as what fields.Edited compares with. The age relations are shown
    // on buttons and not in fields, so they are remembered separately. The date and the kind are
    // left out on purpose of this list: SaveData compares the date with loadedDate and the kind
    // with the event's own code.
    fields.Clear();
    fields.Take({EventType, Confidential, eMail, WebURL, LDSTemple, Location, Agency, Cause, Address});
    for (QLineEdit *e : Phones) fields.Take(e);
    for (TAgeRow *r : {&Age1, &Age2}) fields.Take({r->Y, r->M, r->D});
    loadedAge1relation = age1relation;
    loadedAge2relation = age2relation;
}

void TEditEventForm::ShowDate()
{
    if (!currentEvent) return;
    // loadedDate marks an untouched date: DateExit, SaveData and the language handling compare the
    // field with it. The cursor goes to the front so that a long text shows its beginning.
    loadedDate = currentEvent->date()->Str();
    Date->setText(loadedDate);
    Date->setCursorPosition(0);
    ShowDateCheck();
}

void TEditEventForm::ShowDateCheck()
{
    TDate scratch;
    // The text is read into a scratch date, so that checking it does not change the event. The
    // scratch date takes the event's calendar before the text is read.
    scratch.notreetouch = true;
    if (currentEvent && EventAlive()) scratch.calendar = currentEvent->date()->calendar;
    scratch.SetStrAndCheck(Date->text());
    QPalette pal = Date->palette();
    // The normal colour comes from the window's palette and not from the field's own, which may
    // still be red from the check before.
    pal.setColor(QPalette::Base, scratch.Check() ? palette().color(QPalette::Base) : QColor(Qt::red));
    Date->setPalette(pal);
}

void TEditEventForm::EventCodeActivated()
{
    haschanged = true;
    ApplyLayout();
}

void TEditEventForm::ApplyLayout()
{
    // With no current item evcode stays as it was. The type text is taken along, since the title
    // and SaveData use evtype and not the field.
    if (EventCode->currentIndex() >= 0) evcode = TEventCode(EventCode->currentData().toInt());
    evtype = EventType->text();
    const bool person = IsPersonOwner();
    Pages->setTabVisible(Pages->indexOf(FonWebPage), FonWebShown());
    // Goes back to the data page, so that the window does not stay on a page whose tab has just
    // been hidden.
    Pages->setCurrentWidget(DataPage);
    // A type can be entered for evEVEN, for evMARR and for the codes from evCAST to evTITL, which
    // again rests on the order of TEventCode.
    const bool typed = evcode == evEVEN || (evcode >= evCAST && evcode <= evTITL) || evcode == evMARR;
    EventType->setVisible(typed);
    EventTypeLabel->setVisible(typed);
    setWindowTitle(PlainWindowTitle(EventEditorCaption(evcode, evtype, cap)));
    // A marriage of a family shows both age rows, a person's death the first one only, a person's
    // birth neither. evRESI shows none for either kind of owner.
    const bool age1 = evcode != evBIRT && evcode != evRESI;
    const bool age2 = !person && evcode != evRESI;
    Age1.Label->setVisible(age1);
    Age1.Row->setVisible(age1);
    Age2.Label->setVisible(age2);
    Age2.Row->setVisible(age2);
    LDSTempleLabel->setVisible(TempleShown());
    LDSTemple->setVisible(TempleShown());
    const bool agency = evcode != evRESI && !isLDS(evcode);
    AgencyLabel->setVisible(agency);
    Agency->setVisible(agency);
    CauseLabel->setVisible(CauseShown());
    Cause->setVisible(CauseShown());
    AddressLabel->setVisible(CauseShown());
    Address->setVisible(CauseShown());
    BuildWitnesses();
    Changed();
}

void TEditEventForm::UpdateButtons()
{
    // Both buttons need a usable text and the page they stand on. The test for @ is a rough one,
    // and EMailClick makes it again on the trimmed text.
    EMailButton->setEnabled(eMail->text().contains(u'@') && FonWebShown());
    WebButton->setEnabled(!WebURL->text().trimmed().isEmpty() && FonWebShown());
    LocationButton->setEnabled(!Location->text().isEmpty());
}

void TEditEventForm::Changed()
{
    const bool person = IsPersonOwner();
    // The texts are numbered by relation: 8160 on for a person, 8170 on for the first partner and
    // 8180 on for the second. BuildAgeMenu uses the same bases, so the button shows the entry that
    // was picked.
    Age1.Label->setText(GetText((person ? 8160 : 8170) + int(age1relation)));
    Age2.Label->setText(GetText(8180 + int(age2relation)));
    for (int which = 1; which <= 2; ++which) {
        TAgeRow &r = AgeRow(which);
        const TAgeRelation rel = which == 2 ? age2relation : age1relation;
        // Only these three relations go with numbers. For the others the fields are locked but
        // keep their text, so that switching back brings the numbers up again; makeAge leaves them
        // out.
        const bool numbers = rel == rel_exact || rel == rel_more || rel == rel_less;
        for (QLineEdit *e : {r.Y, r.M, r.D}) e->setEnabled(numbers);
        for (QLabel *l : r.Units) l->setEnabled(numbers);
    }
    UpdateButtons();
    haschanged = true;
    CalcAgeHints();
}

TDate *TEditEventForm::ReferenceDate(int which) const
{
    // Gives the birth date an age is counted from: the person's own for row 1, or the husband's
    // for row 1 and the wife's for row 2. The result is null when the owner is gone, the partner
    // is missing or row 2 is asked for a person. The date belongs to the record, so callers fetch
    // it anew instead of keeping it.
    if (!OwnerAlive()) return nullptr;
    if (TIndividual *p = ownerIndi) return which == 1 ? p->GetPrimaryDate(evBIRT) : nullptr;
    if (TFamily *f = ownerFam) {
        TIndividual *partner = which == 1 ? f->Husband : f->wife;
        return partner ? partner->GetPrimaryDate(evBIRT) : nullptr;
    }
    return nullptr;
}

void TEditEventForm::CalcAgeHints()
{
    // The arrows start disabled and are switched on further down where there is something to
    // calculate with.
    for (TAgeRow *r : {&Age1, &Age2}) {
        r->DateToAge->setEnabled(false);
        r->AgeToDate->setEnabled(false);
    }
    TDate scratch;
    scratch.notreetouch = true;
    if (currentEvent && EventAlive()) scratch.calendar = currentEvent->date()->calendar;
    scratch.SetStrAndCheck(Date->text());
    for (int which = 1; which <= 2; ++which) {
        TAgeRow &r = AgeRow(which);
        const TDate *ref = ReferenceDate(which);
        TAge diff;
        // Without a birth date diff stays as constructed, and the emptiness test below then keeps
        // arrow and hints off.
        if (ref) diff.CalcDiff(*ref, scratch);
        r.DateToAge->setEnabled(!diff.isempty());
        // A difference of 30 years, 2 months and 5 days shows as 30, 2 and 5 in the empty fields.
        // Beyond 200 years the hint is left out, while the arrow stays enabled and still fills in
        // the numbers.
        const bool hint = !diff.isempty() && diff.years <= 200;
        r.Y->setPlaceholderText(hint ? QString::number(diff.years) : QString());
        r.M->setPlaceholderText(hint ? QString::number(diff.months) : QString());
        r.D->setPlaceholderText(hint ? QString::number(diff.days) : QString());
        const bool typed = !r.Y->text().trimmed().isEmpty() || !r.M->text().trimmed().isEmpty() ||
                           !r.D->text().trimmed().isEmpty();
        // The way back needs at least one typed number and a birth date that has content; a date
        // object alone is not enough.
        r.AgeToDate->setEnabled(typed && ref && !ref->GetGEDstr().isEmpty());
    }
}

void TEditEventForm::DateToAgeClick(int which)
{
    const TDate *ref = ReferenceDate(which);
    if (!ref) return;
    TDate scratch;
    scratch.notreetouch = true;
    scratch.SetStrAndCheck(Date->text());
    // Calculated afresh instead of read from the placeholders, which CalcAgeHints leaves blank
    // beyond 200 years.
    TAge diff;
    diff.CalcDiff(*ref, scratch);
    if (diff.isempty()) return;
    TAgeRow &r = AgeRow(which);
    r.Y->setText(QString::number(diff.years));
    r.M->setText(QString::number(diff.months));
    r.D->setText(QString::number(diff.days));
    // Setting the texts by code sends no textEdited, so the buttons and hints are refreshed by
    // hand.
    Changed();
}

void TEditEventForm::AgeToDateClick(int which)
{
    const TDate *ref = ReferenceDate(which);
    if (!ref) return;
    TAgeRow &r = AgeRow(which);
    // Works on a copy made from the GEDCOM text, so that adding the age does not move the birth
    // date itself.
    TDate d;
    d.notreetouch = true;
    d.SetGEDstrQuietly(ref->GetGEDstr());
    TAge age;
    // Puts the fields together as one GEDCOM age: 30, 2 and 5 give "30Y 2M 5D". A blank field
    // leaves its letter without a number, so 30, blank and 5 give "30Y M 5D".
    age.SetGEDstrQuietly((r.Y->text().trimmed() + QStringLiteral("Y ") + r.M->text().trimmed() +
                          QStringLiteral("M ") + r.D->text().trimmed() + QStringLiteral("D"))
                             .toLatin1());
    age.AddToDate(d);
    // The relation is set before Str makes the text, so that the date is marked as worked out and
    // not as given. The event itself gets the date later, from the field.
    d.relation = rel_calculated;
    Date->setText(d.Str());
    Changed();
}

void TEditEventForm::SetAgeRelation(int which, TAgeRelation relation)
{
    (which == 2 ? age2relation : age1relation) = relation;
    Changed();
}

QMenu *TEditEventForm::BuildAgeMenu(int which)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool person = IsPersonOwner();
    const int base = which == 2 ? 8180 : person ? 8160 : 8170;
    // Relies on the order of TAgeRelation: the entries from rel_child on are for persons, so a
    // family's menu ends before them, and rel_stillborn comes last and is offered for evDEAT
    // alone. The value of k is copied into the handler because the loop has moved on when an entry
    // is picked.
    for (int k = rel_exact; k <= rel_stillborn; ++k) {
        if (k >= rel_child && !person) break;
        if (k == rel_stillborn && evcode != evDEAT) break;
        QAction *a = menu->addAction(GetText(base + k));
        a->setData(k);
        connect(a, &QAction::triggered, this, [this, which, k] { SetAgeRelation(which, TAgeRelation(k)); });
    }
    return menu;
}

void TEditEventForm::DateButtonClick()
{
    // The dialog starts from the text as typed and leaves its answer in EditDateResult, which is
    // read when it returns 1. Any other return keeps the field. The event is not written here.
    const TDateCalendar cal = currentEvent && EventAlive() ? currentEvent->date()->calendar : calGregorian;
    if (EditDateDialog(Date->text(), cal) == 1) {
        Date->setText(EditDateResult);
        Changed();
    }
}

void TEditEventForm::DateExit()
{
    // Runs when the field loses the focus or Return is pressed, and has three outcomes: an
    // untouched text is left alone, an understood one may be put into the program's own wording,
    // and another one opens the date dialog. The calendar is set before the text is read. The
    // event is not changed here; SaveData stores the date.
    const TDateCalendar cal = currentEvent && EventAlive() ? currentEvent->date()->calendar : calGregorian;
    TDate scratch;
    scratch.notreetouch = true;
    scratch.calendar = cal;
    if (Date->text() == loadedDate) {
        // Untouched: leave the text as it came, a date phrase included.
    } else if (scratch.SetStrAndCheck(Date->text())) {
        // A date with the words it was given in shows only its date: the text stays
        // as typed, so that the words are stored.
        if (scratch.Str() != Date->text() && scratch.phrase.isEmpty()) Date->setText(scratch.Str());
    } else {
        // Not understood: the date dialog, once the focus change is over. It reads
        // the text as typed, so that it can say when it swapped day and month.
        const QString typed = Date->text();
        QPointer<TEditEventForm> self(this);
        QTimer::singleShot(0, this, [self, typed, cal] {
            if (!self) return;
            // Cancel leaves the text as typed: the event keeps it as a date phrase.
            if (EditDateDialog(typed, cal) == 1)
                self->Date->setText(EditDateResult);
            else
                self->Date->setFocus();
            self->Changed();
            self->ShowDateCheck();
        });
        // Skips the two calls below. The delayed function makes up for them after the dialog,
        // through Changed, which runs CalcAgeHints, and ShowDateCheck.
        return;
    }
    CalcAgeHints();
    ShowDateCheck();
}

namespace
{
// The person editor when it shows owner, or a partner of the family owner.
IShellWindow *personEditorOf(TIndividual *indi, TFamily *f)
{
    // The editor matters because it holds its own copy of the fields: callers let it write first
    // and reload it afterwards. Null means that no person editor is open or that it shows somebody
    // else. For a family's event either partner counts.
    IShellWindow *editor = ShellWindow(TShellWindowKind::PersonEditor);
    TIndividual *shown = editor ? editor->Individual() : nullptr;
    if (!shown) return nullptr;
    if (indi && indi == shown) return editor;
    if (f && (f->Husband == shown || f->wife == shown)) return editor;
    return nullptr;
}
} // namespace

QString TEditEventForm::TypedPlace(const QString &stored) const
{
    // An unchanged place returns before the name list is asked. Otherwise the call has a lasting
    // effect even though the method is const: the name goes into the list that completion draws
    // on.
    const QString place = PlaceFromDisplayText(Location->text(), stored);
    if (place == stored) return place;
    // A name picked from the completion names the place it was offered for; a new
    // one is offered from now on.
    const QString name = EditorPlaceNames().StoredName(tree, place);
    EditorPlaceNames().AddName(tree, name);
    return name;
}

void TEditEventForm::LocationExit()
{
    UpdateButtons();
    // Unlike most fields, the place is stored as soon as the field is left. An unchanged place
    // returns here, so that merely passing through the field neither touches the event nor makes
    // other windows rebuild.
    if (!EventAlive() || TypedPlace(currentEvent->place.name) == currentEvent->place.name)
        return;
    // The person editor writes its own fields first, so that its older place does
    // not overwrite this one.
    IShellWindow *indi = personEditorOf(ownerIndi, ownerFam);
    if (indi) indi->WriteBack();
    // Asked a second time, because WriteBack runs the other editor's code and the event may be
    // gone after it. TypedPlace is worked out again for the same reason, against the place the
    // event has now.
    if (!EventAlive()) return;
    currentEvent->place.name = TypedPlace(currentEvent->place.name);
    currentEvent->Touch();
    // The pointer was taken before WriteBack, so it is used only if it is still the person editor
    // that is open.
    if (indi && ShellWindow(TShellWindowKind::PersonEditor) == indi) indi->Reload();
    if (LocationsForm) LocationsForm->Rebuild();
}

void TEditEventForm::SaveData(bool createifempty)
{
    // Stores the window in the event. The person editor writes first, so that its older values do
    // not overwrite these; then the event is checked, and the editor reloads at the end. With
    // createifempty a new event is added to its owner even when it is empty, which is needed
    // before an attendee can be linked to it. touch gathers the changes, so that one Touch at the
    // end stands for them.
    IShellWindow *indi = OwnerAlive() ? personEditorOf(ownerIndi, ownerFam) : nullptr;
    if (indi) indi->WriteBack();
    if (!EventAlive()) return;
    TEvent *ev = currentEvent;
    bool touch = false;

    if (ev->code != evcode) {
        ev->code = evcode;
        touch = true;
    }
    // Only fields the user changed are written: what a field cannot show (a cause
    // of an event that shows none, spaces, further address lines) stays.
    if (fields.Edited(Agency)) ev->SetAgency(Agency->text());
    if (fields.Edited(EventType) && ev->eventtype != evtype) {
        ev->eventtype = evtype;
        touch = true;
    }
    if (Date->text() != loadedDate) {
        // The GEDCOM text before and after is compared, so that another spelling of the same date
        // does not count as a change. loadedDate then takes the stored date's own text.
        const QByteArray before = ev->date()->GetGEDstr();
        ev->date()->SetStrQuietly(Date->text());
        if (ev->date()->GetGEDstr() != before) touch = true;
        loadedDate = ev->date()->Str();
    }

    // Ages.
    auto makeAge = [](const TAgeRow &r, TAgeRelation rel) -> TAge * {
        const bool typed = !r.Y->text().trimmed().isEmpty() || !r.M->text().trimmed().isEmpty() ||
                           !r.D->text().trimmed().isEmpty();
        // Null means that there is no age to store. A relation other than rel_exact is kept even
        // without numbers, as it says something by itself. With rel_more and 30, blank, blank the
        // age gets 30 years, 0 months and 0 days. The caller owns the result.
        if (!typed && rel == rel_exact) return nullptr;
        auto *a = new TAge;
        a->relation = rel;
        if (rel == rel_exact || rel == rel_more || rel == rel_less) {
            a->years = ageNumber(r.Y->text());
            a->months = ageNumber(r.M->text());
            a->days = ageNumber(r.D->text());
        }
        return a;
    };
    auto storeAge = [&touch, ev](TAge *(TEvent::*get)() const, void (TEvent::*set)(TAge *),
                                 TAge *made) {
        // The member pointers choose the slot, so that one routine serves the ages of person,
        // husband and wife. It takes over made: an equal age is freed and the stored one stays,
        // otherwise the event receives it. had is compared as well, because a missing age and one
        // with an empty text would look the same by text alone.
        const TAge *slot = (ev->*get)();
        const QByteArray before = slot ? slot->GetGEDstr() : QByteArray();
        const bool had = slot != nullptr;
        const QByteArray after = made ? made->GetGEDstr() : QByteArray();
        if (had == (made != nullptr) && before == after) {
            delete made;
            return;
        }
        (ev->*set)(made); // frees the age it replaces
        touch = true;
    };
    const bool person = IsPersonOwner();
    // The relation is compared separately, so that choosing another one stores the age even when
    // no number was edited.
    if (fields.Edited({Age1.Y, Age1.M, Age1.D}) || age1relation != loadedAge1relation)
        storeAge(person ? &TEvent::Age : &TEvent::HusbAge, person ? &TEvent::SetAge : &TEvent::SetHusbAge,
                 makeAge(Age1, age1relation));
    if (!person && (fields.Edited({Age2.Y, Age2.M, Age2.D}) || age2relation != loadedAge2relation))
        storeAge(&TEvent::WifeAge, &TEvent::SetWifeAge, makeAge(Age2, age2relation));

    // LocationExit has stored the place already if the field was left. This catches a place that
    // is still being typed when the window is saved.
    if (const QString place = TypedPlace(ev->place.name); fields.Edited(Location) && ev->place.name != place) {
        ev->place.name = place;
        touch = true;
    }
    if (TempleShown() && fields.Edited(LDSTemple)) {
        QByteArray code;
        // No choice and the blank item 0 both leave code empty, which clears the temple. A listed
        // temple is stored by its abbreviation, an item added by Load for an unlisted code by its
        // text.
        if (const int i = LDSTemple->currentIndex(); i > 0 || (i == 0 && !LDSTemple->itemText(0).isEmpty())) {
            const auto *t = static_cast<const TLDSTemple *>(LDSTemple->itemData(i).value<void *>());
            code = EncodeCodePage(TCodePage::Windows1252, t ? t->abbr : LDSTemple->itemText(i));
        }
        if (ev->temple() != code) {
            ev->SetTemple(code);
            touch = true;
        }
    }
    // An edited cause is cleared when the kind now chosen shows none; an unedited one stays in the
    // event unseen.
    if (fields.Edited(Cause)) ev->SetCause(CauseShown() ? Cause->text() : QString());

    const QString memo = Address->toPlainText();
    if (!fields.Edited(Address)) {
    } else if (memo.isEmpty()) {
        // An emptied field clears the postal lines but keeps the address object, because phone
        // numbers, mail and web addresses live in it as well.
        if (ev->address() && !ev->address()->postal.isEmpty()) {
            ev->address()->postal.clear();
            touch = true;
        }
    } else {
        // The address object is made when there is text for it, and has to exist before the lines
        // are compared and stored.
        if (!ev->address()) ev->SetAddress(new TAddress);
        const QStringList lines = memo.split(u'\n');
        if (ev->address()->postal != lines) {
            ev->address()->postal = lines;
            touch = true;
        }
    }
    // An edit in one of the five fields writes them together, since replaceLeading treats the
    // three numbers as a group.
    if (FonWebShown() && fields.Edited({Phones[0], Phones[1], Phones[2], eMail, WebURL})) {
        QStringList phones;
        for (QLineEdit *e : Phones) phones.append(e->text());
        const bool any = std::any_of(phones.begin(), phones.end(), [](const QString &t) { return !t.isEmpty(); }) ||
                         !eMail->text().isEmpty() || !WebURL->text().isEmpty();
        // Blank fields do not create an address, so that typing something and taking it out again
        // leaves the event without one.
        if (any && !ev->address()) ev->SetAddress(new TAddress);
        if (TAddress *a = ev->address()) {
            // The calls stand to the right of |= and not behind ||, which would skip the later
            // lists as soon as touch is true.
            touch |= replaceLeading(a->phones, phones, 3);
            touch |= replaceLeading(a->eMail, {eMail->text()}, 1);
            touch |= replaceLeading(a->WebURL, {WebURL->text()}, 1);
        }
    }
    // Unticking takes back resConfidential alone, and an unedited box changes nothing, so another
    // restriction survives. Ticking the box replaces whatever restriction there was.
    if (!fields.Edited(Confidential)) {
    } else if (Confidential->isChecked() && ev->restriction != resConfidential) {
        ev->restriction = resConfidential;
        touch = true;
    } else if (!Confidential->isChecked() && ev->restriction == resConfidential) {
        ev->restriction = resNone;
        touch = true;
    }
    if (touch) ev->Touch();
    // What is written is what the fields were given from now on.
    TakeFields();

    // Here a new event passes from the window to its owner. Clearing add keeps closeEvent from
    // freeing it and makes EventAlive look for it in the owner's list from now on. One that is
    // still empty stays with the window unless createifempty asks for it.
    if (add && (!ev->Empty() || createifempty)) {
        if (TRecordWithEvents *owner = ownerRec) {
            owner->AddEvent(ev);
            add = false;
            // The record changed with the event it gained.
            owner->Touch();
        }
    }
    // Comes last, so that the editor shows the event as just written, a newly added one included.
    if (indi && ShellWindow(TShellWindowKind::PersonEditor) == indi) indi->Reload();
}

bool TEditEventForm::event(QEvent *e)
{
    if (e->type() == zolt::eventType(zolt::ZoltEvent::BeforeTranslate)) {
        // The typed date is stored before the language changes, because ShowDate refills the field
        // from the event afterwards and a text not yet stored would be lost. The other texts the
        // user types are not refilled then.
        if (EventAlive() && Date->text() != loadedDate) {
            currentEvent->date()->SetStrQuietly(Date->text());
            currentEvent->Touch();
        }
        return true;
    }
    if (e->type() == QEvent::WindowActivate) {
        // The note editor, the source editor and the media windows change what the
        // pages show; coming back here shows it.
        BuildSourceCits();
        BuildNotes();
        BuildMedia();
    }
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        LocationButton->setToolTip(PlainToolTip(GetText(5101)));
        // The kind names are translated, so the list is built and sorted anew; evcode carries the
        // choice over. ApplyLayout then renews the title and, through Changed, the age labels.
        BuildKindList();
        ApplyLayout();
        if (EventAlive()) ShowDate();
        return true;
    }
    // Activation comes here too after its rebuild, as the base class has its own part in it. The
    // two language events have returned before.
    return QWidget::event(e);
}

void TEditEventForm::closeEvent(QCloseEvent *e)
{
    if (!saved) {
        // Set before SaveData runs, so that change notices caused by the saving are ignored by
        // Rebuild and a second close does not save again.
        saved = true;
        SaveData(false);
        // A new event that stayed empty was never added: nobody else owns it.
        // When its tree went away it cannot be freed safely and is left.
        if (add && currentEvent && tree && CurrentTree() == tree) {
            TEvent *ev = currentEvent;
            quietly(tree, [ev] { delete ev; });
        }
        // From here on EventAlive is false, so nothing reaches the event while the window waits to
        // be destroyed.
        currentEvent = nullptr;
        add = false;
        SaveFormDimensions(QStringLiteral("Event"), this);
    }
    // Deletion on close happens after this method, so the global pointer is cleared now and not
    // left to the destructor.
    if (EditEventForm == this) EditEventForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(e);
}

void TEditEventForm::EMailClick()
{
    const QString address = eMail->text().trimmed();
    if (!address.contains(u'@')) return;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The address goes in as the path, since a mailto link has no host part.
    url.setPath(address);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    openUrl(url);
    QApplication::restoreOverrideCursor();
}

void TEditEventForm::WebClick()
{
    const QUrl url = EventWebUrl(WebURL->text());
    // Another scheme, such as file, is answered with a message and not handed on to be opened.
    // QUrl turns the scheme into lower case, so HTTP in capitals passes too.
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
        message(GetText(31208));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    openUrl(url);
    QApplication::restoreOverrideCursor();
}

void TEditEventForm::GoToPersonClick()
{
    if (!OwnerAlive()) return;
    IShellWindow *editor = MainWindow() ? MainWindow()->OpenWindow(TShellWindowKind::PersonEditor) : nullptr;
    if (!editor) return;
    if (TIndividual *p = ownerIndi) {
        editor->ShowRecord(p, nullptr);
    } else if (TFamily *fam = ownerFam) {
        // For a family the husband is shown, or the wife when there is no husband, and the family
        // is passed along. A family with neither leaves the editor as it opened.
        TIndividual *p = fam->Husband ? fam->Husband : fam->wife;
        if (!p) return;
        editor->ShowRecord(p, fam);
    }
}

QString EventEditorCaption(TEventCode code, const QString &type, const QString &owner)
{
    // An event of no given type (a new one, before its type is typed) is
    // named by its kind rather than by a blank.
    QString kind = code == evEVEN ? type.trimmed() : QString();
    // So evEVEN with the type Graduation is headed Graduation, while evBIRT is named by its kind
    // even if it has a type.
    if (kind.isEmpty()) kind = codeText(code);
    return kind + QLatin1Char(' ') + GetText(8200) + QLatin1Char(' ') + owner;
}

void ShowEventEditor(TEvent *event, bool allowCodeChange, const QString &caption, TRecord *owner, bool isNew)
{
    // There is one editor at a time: closing the old one saves its event before the new one is
    // loaded. A null event returns first, so it leaves an open editor alone. With isNew the window
    // takes charge of the event, which ends up with its owner or is given up on closing.
    if (!event) return;
    if (EditEventForm) {
        TEditEventForm *old = EditEventForm;
        old->close();
        EditEventForm = nullptr;
    }
    // The main window keeps the editor with its other windows, so that its
    // change notices reach it.
    TEditEventForm *form = nullptr;
    if (MainWindow())
        form = dynamic_cast<TEditEventForm *>(MainWindow()->OpenWindow(TShellWindowKind::EventEditor));
    // Needed when there is no main window, or when it gives back nothing or a window of another
    // class.
    if (!form) form = new TEditEventForm(MainWindowWidget());
    EditEventForm = form;
    // An error in Load is logged and goes no further; the window is shown with what was filled in
    // up to then.
    try {
        form->Load(event, allowCodeChange, caption, owner, isNew);
    } catch (const std::exception &ex) {
        qWarning("event editor: %s", ex.what());
    }
    form->show();
}

// ------------------------------------------------------------------ attachment pages

namespace
{
// The mini-HTML of an attendee row.
constexpr int WitnessHtmlRole = Qt::UserRole + 2;

// Attendee rows drawn as mini-HTML; those whose dates do not fit the event's are
// red, maroon when selected.
class TWitnessDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString html = index.data(WitnessHtmlRole).toString();
        // A row without HTML, such as one that carries no attendee, is left to the base class.
        if (html.isEmpty()) return QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The text is emptied so that the style draws background, selection and focus without it;
        // the document is then painted over them in the text area.
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor ink = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        TSafeTextDocument doc;
        doc.setDefaultFont(opt.font);
        doc.setDocumentMargin(1);
        // A selected row has the colours inside its HTML adapted to the highlight behind them.
        // Otherwise the surrounding span gives the row's text colour to whatever the HTML leaves
        // uncoloured.
        doc.setHtml(selected ? HtmlReadableOn(html, ink, opt.palette.color(QPalette::Highlight))
                             : QStringLiteral("<span style=\"color:%1\">").arg(ink.name()) + html + QStringLiteral("</span>"));
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        painter->save();
        // The clip is set before the shift, while the coordinates are still those of the list, and
        // keeps long text out of the neighbouring area. The shift centres the document: in a text
        // area 20 high a document 16 high starts 2 lower.
        painter->setClipRect(text);
        painter->translate(text.left(), text.top() + (text.height() - doc.size().height()) / 2);
        doc.drawContents(painter, QRectF(0, 0, text.width(), text.height()));
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // BuildWitnesses sets this flag along with the red background. Selection covers that
        // background, so the highlight colour has to carry the warning.
        if (!index.data(Qt::UserRole + 1).toBool()) return;
        option->palette.setColor(QPalette::Highlight, QColor(128, 0, 0));
        option->palette.setColor(QPalette::HighlightedText, Qt::white);
    }
};
} // namespace

void TEditEventForm::BuildAttachmentPages()
{
    // Called by the constructor after the first two tabs were added, so these pages come behind
    // them.
    WitnessPage = new QWidget(Pages);
    WitnessPage->setObjectName(QStringLiteral("WitnessPage"));
    auto *row = new QHBoxLayout(WitnessPage);
    Witnesses = new TEmptyTextList(WitnessPage);
    Witnesses->setObjectName(QStringLiteral("Witnesses"));
    Witnesses->SetNoItemsTag(5509);
    Witnesses->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list does not take ownership of its delegate; being its child is what frees it.
    Witnesses->setItemDelegate(new TWitnessDelegate(Witnesses));
    row->addWidget(Witnesses, 1);
    auto *buttons = new QVBoxLayout;
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QToolButton(WitnessPage);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        return b;
    };
    AddWitness = button("AddWitness", QStringLiteral("+"));
    EditWitness = button("EditWitness", QStringLiteral("..."));
    DeleteWitness = button("DeleteWitness", QStringLiteral("\u2212"));
    for (QToolButton *b : {AddWitness, EditWitness, DeleteWitness}) buttons->addWidget(b);
    buttons->addStretch(1);
    row->addLayout(buttons);
    connect(AddWitness, &QToolButton::clicked, this, &TEditEventForm::AddWitnessClick);
    connect(EditWitness, &QToolButton::clicked, this, &TEditEventForm::EditWitnessClick);
    connect(DeleteWitness, &QToolButton::clicked, this, &TEditEventForm::DeleteWitnessClick);
    connect(Witnesses, &QListWidget::itemDoubleClicked, this, &TEditEventForm::EditWitnessClick);
    connect(Witnesses, &QListWidget::currentRowChanged, this, &TEditEventForm::UpdateWitnessButtons);
    connect(Witnesses, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The row under the mouse becomes current first, because the menu acts on CurrentWitness.
        // A click beside the rows keeps the selection.
        if (QListWidgetItem *item = Witnesses->itemAt(pos)) Witnesses->setCurrentItem(item);
        BuildWitnessMenu()->popup(Witnesses->viewport()->mapToGlobal(pos));
    });
    // With WidgetShortcut the keys act while the list itself has the focus, so Delete and Return
    // keep their usual meaning in the text fields.
    auto *keys = new QShortcut(QKeySequence(Qt::Key_Insert), Witnesses, nullptr, nullptr, Qt::WidgetShortcut);
    connect(keys, &QShortcut::activated, this, &TEditEventForm::AddWitnessClick);
    keys = new QShortcut(QKeySequence(Qt::Key_Delete), Witnesses, nullptr, nullptr, Qt::WidgetShortcut);
    connect(keys, &QShortcut::activated, this, &TEditEventForm::DeleteWitnessClick);
    keys = new QShortcut(QKeySequence(Qt::Key_Return), Witnesses, nullptr, nullptr, Qt::WidgetShortcut);
    connect(keys, &QShortcut::activated, this, &TEditEventForm::EditWitnessClick);

    SourceCits = new TCitationList(Pages);
    Notes = new TNoteList(Pages);
    Media = new TMediaList(Pages);
    // The lists ask for the event when they need it instead of keeping a pointer, and get null
    // once it is gone. Through writeBack they have the window saved, with create true also adding
    // an empty new event to its owner.
    SourceCits->holder = [this] { return EventAlive() ? currentEvent : nullptr; };
    Notes->holder = [this]() -> TRecordWithNotes * { return EventAlive() ? currentEvent : nullptr; };
    Media->holder = [this]() -> TRecordWithMMandNotes * { return EventAlive() ? currentEvent : nullptr; };
    for (TAttachmentList *l : std::initializer_list<TAttachmentList *>{SourceCits, Notes, Media}) {
        l->host.caption = [this] { return windowTitle(); };
        l->host.writeBack = [this](bool create) { SaveData(create); };
    }
    Pages->addTab(WitnessPage, GetText(5500));
    Pages->addTab(SourceCits, GetText(5150));
    Pages->addTab(Notes, GetText(5200));
    Pages->addTab(Media, GetText(5300));
    AcceptAttachmentDrops(this, {SourceCits, Notes, Media});
    UpdateWitnessButtons();
}

void TEditEventForm::UpdateWitnessButtons()
{
    const bool selected = Witnesses->currentRow() >= 0;
    EditWitness->setEnabled(selected);
    DeleteWitness->setEnabled(selected);
    AddWitness->setEnabled(EventAlive());
}

void TEditEventForm::BuildSourceCits()
{
    if (SourceCits) SourceCits->Build();
}

void TEditEventForm::BuildNotes()
{
    if (Notes) Notes->Build();
}

void TEditEventForm::BuildMedia()
{
    if (Media) Media->Build();
}

QString TEditEventForm::WitnessRowText(const TWitnessRecord *w)
{
    // Plain form of a row, used as the item's text and as sort key. Text 8100 stands in where the
    // attendee has no person, and without a role the name stands alone.
    const QString name = w->indi ? w->indi->name() : GetText(8100);
    const QString role = w->RoleText();
    return role.isEmpty() ? name : role + QStringLiteral(": ") + name;
}

QString TEditEventForm::WitnessRowHtml(const TWitnessRecord *w)
{
    // The role and a plain name are escaped, so that a < in them shows as typed. The result of
    // nameanddateshtml is HTML already and must not be escaped again.
    QString person = w->indi ? w->indi->nameanddateshtml() : QString();
    if (person.isEmpty()) person = HtmlEscaped(w->indi ? w->indi->name() : GetText(8100));
    const QString role = w->RoleText();
    return role.isEmpty() ? person : HtmlEscaped(role + QStringLiteral(": ")) + person;
}

bool TEditEventForm::WitnessDatesConflict(const TWitnessRecord *w) const
{
    if (!w->indi || !EventAlive()) return false;
    // Only a date that is understood counts.
    TDate when;
    when.notreetouch = true;
    if (!when.SetStrAndCheck(Date->text()) || Date->text().trimmed().isEmpty()) return false;
    // The event has to lie between birth and death: one in 1850 fails the first test for a person
    // born in 1900. The date comes from the field and not from the event, so a typed date counts
    // before it is stored.
    return !DatesInOrder(w->indi->GetPrimaryDate(evBIRT), &when) ||
           !DatesInOrder(&when, w->indi->GetPrimaryDate(evDEAT));
}

void TEditEventForm::BuildWitnesses()
{
    if (!Witnesses) return;
    // clear destroys the items, so the selected attendee is remembered by the address in its data.
    // The address is compared and not followed, since the record may be gone by now. If no row
    // matches, the first one is selected.
    const QVariant was = Witnesses->currentItem() ? Witnesses->currentItem()->data(Qt::UserRole) : QVariant();
    Witnesses->clear();
    if (EventAlive() && currentEvent->attendants()) {
        QList<std::pair<QString, TWitnessRecord *>> rows;
        for (TWitnessRecord *w : std::as_const(*currentEvent->attendants()))
            if (w) rows.append({WitnessRowText(w), w});
        // The role stands in front of the name in the sort text, so attendees with the same role
        // come together, ordered by name.
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            return QString::localeAwareCompare(a.first, b.first) < 0;
        });
        for (const auto &[text, w] : rows) {
            auto *item = new QListWidgetItem(text, Witnesses);
            item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(w)));
            item->setData(WitnessHtmlRole, WitnessRowHtml(w));
            const QString dates = w->indi ? w->indi->nameanddates() : GetText(8100);
            item->setToolTip(PlainToolTip(dates));
            if (WitnessDatesConflict(w)) {
                item->setBackground(QColor(Qt::red));
                item->setData(Qt::UserRole + 1, true);
            }
        }
    }
    int row = 0;
    for (int i = 0; i < Witnesses->count(); ++i)
        if (Witnesses->item(i)->data(Qt::UserRole) == was) row = i;
    if (Witnesses->count() > 0) Witnesses->setCurrentRow(row);
    UpdateWitnessButtons();
}

TWitnessRecord *TEditEventForm::CurrentWitness() const
{
    const QListWidgetItem *item = Witnesses ? Witnesses->currentItem() : nullptr;
    if (!item || !EventAlive() || !currentEvent->attendants()) return nullptr;
    // The address kept in the row is only compared with the attendees the event has now. A row
    // left over from a removed attendee therefore gives null and not a pointer to freed memory.
    const quintptr key = item->data(Qt::UserRole).value<quintptr>();
    for (TWitnessRecord *w : std::as_const(*currentEvent->attendants()))
        if (reinterpret_cast<quintptr>(w) == key) return w;
    return nullptr;
}

IShellWindow *TEditEventForm::PersonEditorBefore()
{
    // An editor that shows the event's owner or a partner is taken first, otherwise whichever
    // person editor is open, as it may show the attendee, whose events change too. WriteBack runs
    // before the pointer is returned, so callers must look up event and attendee again.
    IShellWindow *indi = OwnerAlive() ? personEditorOf(ownerIndi, ownerFam) : nullptr;
    if (!indi) indi = ShellWindow(TShellWindowKind::PersonEditor);
    if (indi) indi->WriteBack();
    return indi;
}

void TEditEventForm::PersonEditorAfter(IShellWindow *editor)
{
    // The editor may have been closed since PersonEditorBefore, so the pointer is compared before
    // it is used.
    if (editor && ShellWindow(TShellWindowKind::PersonEditor) == editor) editor->Reload();
}

void TEditEventForm::AddWitnessClick()
{
    // Choosing a person and editing the attendance come first; saving and linking follow when both
    // dialogs are through. Cancelling either one therefore leaves the event as it was.
    if (!EventAlive() || !MainWindow()) return;
    TChooserRequest request;
    request.mode = TChooserMode::Select;
    request.caption = GetText(8204) + QLatin1Char(' ') + windowTitle();
    const auto chosen = MainWindow()->SelectIndividual(request);
    if (!chosen || chosen->isEmpty() || !EventAlive()) return;
    TIndividual *person = chosen->first();
    // The first person chosen is taken, and has to be in this tree.
    if (!person || tree->INDIviduals.indexOf(person) < 0) return;
    // A family's event may be attended by its partners; a person's not by itself.
    if (static_cast<TRecord *>(person) == addto) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Zolt!"), GetText(5089), QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        if (EditEventMessage)
            EditEventMessage(GetText(5089));
        else
            box.exec();
        return;
    }
    // Held by unique_ptr so that the early returns below free it; release hands it to the event's
    // list at the end.
    auto w = std::make_unique<TWitnessRecord>();
    w->indi = person;
    w->code = wiNone;
    if (!MainWindow()->EditWitness(w.get(), evcode, windowTitle())) return;
    // The dialog may have run the event loop: everything is looked at again.
    if (!EventAlive() || tree->INDIviduals.indexOf(person) < 0 || w->indi != person) return;
    IShellWindow *indi = PersonEditorBefore();
    // true puts a new event into its owner even when it is empty, because the attendee is about to
    // refer to it.
    SaveData(true);
    if (!EventAlive()) return;
    // An attendance is stored on both sides: as a record in the event's list and as an evWITN
    // event of the person that points back. The links are set before either side is added, and
    // DeleteWitnessClick depends on witnessevent to find the other half.
    auto *mirror = new TEvent(tree);
    mirror->code = evWITN;
    mirror->SetWitnessed(currentEvent);
    w->witnessedrec = addto;
    w->witnessevent = mirror;
    currentEvent->AttendantsAlloc();
    TWitnessRecord *added = w.release();
    currentEvent->attendants()->append(added);
    person->AddEvent(mirror);
    currentEvent->Touch();
    person->Touch();
    MarkTreeModified(tree);
    BuildWitnesses();
    // The rows are sorted, so the place of the new one is not known and it is looked for by its
    // address.
    for (int i = 0; i < Witnesses->count(); ++i)
        if (Witnesses->item(i)->data(Qt::UserRole).value<quintptr>() == reinterpret_cast<quintptr>(added))
            Witnesses->setCurrentRow(i);
    PersonEditorAfter(indi);
}

void TEditEventForm::EditWitnessClick()
{
    TWitnessRecord *w = CurrentWitness();
    if (!w || !MainWindow()) return;
    IShellWindow *indi = PersonEditorBefore();
    // The dialog edits a copy: the attendee may go while it is open.
    TWitnessRecord copy;
    copy.indi = w->indi;
    copy.code = w->code;
    copy.witnesstype = w->witnesstype;
    const bool ok = MainWindow()->EditWitness(&copy, evcode, windowTitle());
    // Looked up again after the dialog. If the attendee went meanwhile, the answer is dropped and
    // the list is just rebuilt.
    w = CurrentWitness();
    if (ok && w) {
        // Only the code and the type are taken over from the copy, and the event is touched only
        // if one of them differs.
        if (w->code != copy.code || w->witnesstype != copy.witnesstype) {
            w->code = copy.code;
            w->witnesstype = copy.witnesstype;
            currentEvent->Touch();
            MarkTreeModified(tree);
        }
        PersonEditorAfter(indi);
    }
    BuildWitnesses();
}

void TEditEventForm::DeleteWitnessClick()
{
    TWitnessRecord *w = CurrentWitness();
    if (!w) return;
    IShellWindow *indi = PersonEditorBefore();
    // The person editor's WriteBack may have changed the attendees, so the row is resolved anew.
    // If it is gone, refreshing the list is all that is left to do.
    w = CurrentWitness();
    if (!w) return BuildWitnesses();
    // Both pointers are read out first, because w must not be used after the mirror event is
    // freed.
    TEvent *mirror = w->witnessevent;
    TIndividual *person = w->indi;
    if (mirror && person) {
        // Freeing the witness event takes the attendee out of the event too.
        person->RemoveEvent(mirror);
        person->Touch();
        delete mirror;
    } else {
        // Without the counterpart at a person nothing else cleans up, so the record is taken out
        // of the list and freed by hand.
        currentEvent->attendants()->RemoveItem(w);
        delete w;
    }
    currentEvent->Touch();
    MarkTreeModified(tree);
    PersonEditorAfter(indi);
    BuildWitnesses();
}

QMenu *TEditEventForm::BuildWitnessMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    TWitnessRecord *w = CurrentWitness();
    const bool person = w && w->indi;
    // popup returns at once and the entry is picked later, so the handlers look up the attendee
    // then and do not keep the pointer found while the menu was built.
    QAction *go = menu->addAction(GetText(4200), this, [this] {
        TWitnessRecord *w = CurrentWitness();
        if (!w || !w->indi || !MainWindow()) return;
        if (IShellWindow *editor = MainWindow()->OpenWindow(TShellWindowKind::PersonEditor)) {
            editor->ShowRecord(w->indi, nullptr);
            if (QWidget *widget = editor->Widget()) {
                widget->show();
                widget->raise();
                widget->activateWindow();
            }
        }
    });
    // The side that is not filled is passed as null: left gives the person as first record, right
    // as second.
    auto merge = [this](bool left) {
        TWitnessRecord *w = CurrentWitness();
        if (!w || !w->indi || !MainWindow()) return;
        if (IShellWindow *m = MainWindow()->OpenWindow(TShellWindowKind::MergeManual))
            left ? m->ShowRecord(w->indi, nullptr) : m->ShowRecord(nullptr, w->indi);
    };
    QAction *left = menu->addAction(GetText(3400), this, [merge] { merge(true); });
    QAction *right = menu->addAction(GetText(3401), this, [merge] { merge(false); });
    // Without a person behind the row the entries stay in the menu, but disabled.
    for (QAction *a : {go, left, right}) a->setEnabled(person);
    return menu;
}

void TEditEventForm::dragEnterEvent(QDragEnterEvent *e)
{
    // Other drags go to the base class, and so do places once the event is gone.
    if (IsRecordDrag(e->mimeData(), dkPlace) && EventAlive())
        e->acceptProposedAction();
    else
        QWidget::dragEnterEvent(e);
}

void TEditEventForm::dropEvent(QDropEvent *e)
{
    const auto drag = ReadRecordDrag(e->mimeData());
    if (!drag || drag->kind != dkPlace || !EventAlive()) return QWidget::dropEvent(e);
    e->acceptProposedAction();
    Pages->setCurrentWidget(DataPage);
    // Setting the text by code sends neither textEdited nor editingFinished, so Changed and
    // LocationExit are called by hand. The dropped place is thus stored at once, without waiting
    // for the field to lose the focus.
    Location->setText(drag->text.left(kMaxText));
    Changed();
    LocationExit();
}
