#include "people/Indi.h"

#include "controls/DialogFonts.h"
#include "controls/EditDate.h"
#include "controls/EventCompletion.h"
#include "controls/EventNewOrSelect.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/QuorSmartEdit.h"
#include "controls/RichEditLine.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "platform/ZoltEvents.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TIndiForm *IndiForm = nullptr;

namespace
{
// Attributes: CAST .. TITL; RESI among them has a date and a place.
bool isAttribute(TEventCode c)
{
    return c >= evCAST && c <= evTITL;
}

QString changeDateText(double t)
{
    if (t == 0) return {};
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return QLocale().toString(base.addMSecs(qint64(t * 86400000.0)), QLocale::ShortFormat);
}

// Separators of the words of a first-names text.
bool isSeparator(QChar c)
{
    return c == u' ' || c == u'(' || c == u')' || c == u',' || c == u'-' || c == u'[' || c == u']';
}
} // namespace

// ------------------------------------------------------------------ creation

TIndiForm::TIndiForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("IndiForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(780, 450);

    auto *top = new QVBoxLayout(this);
    // Names, sex picture and the buttons beside them.
    auto *names = new QHBoxLayout;
    PersonButton = new QToolButton(this);
    PersonButton->setObjectName(QStringLiteral("PersonButton"));
    PersonButton->setIconSize(QSize(32, 32));
    PersonButton->setPopupMode(QToolButton::InstantPopup);
    PersonMenu = new QMenu(PersonButton);
    QAction *male = PersonMenu->addAction(GetText(3207));
    QAction *female = PersonMenu->addAction(GetText(3208));
    QAction *unknown = PersonMenu->addAction(GetText(3209));
    PersonMenu->addSeparator();
    QAction *home = PersonMenu->addAction(GetText(5880));
    male->setObjectName(QStringLiteral("Male1"));
    female->setObjectName(QStringLiteral("Female1"));
    unknown->setObjectName(QStringLiteral("Unknown1"));
    home->setObjectName(QStringLiteral("SetasHomePerson1"));
    connect(male, &QAction::triggered, this, &TIndiForm::MaleClick);
    connect(female, &QAction::triggered, this, &TIndiForm::FemaleClick);
    connect(unknown, &QAction::triggered, this, &TIndiForm::UnknownClick);
    connect(home, &QAction::triggered, this, &TIndiForm::SetasHomePerson1Click);
    PersonButton->setMenu(PersonMenu);
    Lastname = new TQuorSmartEdit(this);
    Lastname->setObjectName(QStringLiteral("Lastname"));
    Lastname->OnBuildItems = [](TQuorSmartEdit *e, const QString &s) {
        e->Items = BuildLastNameSuggestions(CurrentTree(), s);
    };
    FirstName = new TRichEditLine(this);
    FirstName->setObjectName(QStringLiteral("FirstName"));
    ButtonUnderlineName = new QToolButton(this);
    ButtonUnderlineName->setObjectName(QStringLiteral("ButtonUnderlineName"));
    ButtonUnderlineName->setText(QStringLiteral("U"));
    ButtonUnderlineName->setFocusPolicy(Qt::NoFocus);
    {
        QFont f = ButtonUnderlineName->font();
        f.setUnderline(true);
        ButtonUnderlineName->setFont(f);
    }
    EditMainNameButton = new QToolButton(this);
    EditMainNameButton->setObjectName(QStringLiteral("EditMainNameButton"));
    EditMainNameButton->hide(); // the name editor is not part of this version yet
    names->addWidget(PersonButton);
    names->addWidget(Lastname, 2);
    names->addWidget(FirstName, 3);
    names->addWidget(ButtonUnderlineName);
    names->addWidget(EditMainNameButton);
    top->addLayout(names);

    connect(Lastname, &QLineEdit::editingFinished, this, &TIndiForm::LastnameExit);
    connect(FirstName, &TRichEditLine::editingFinished, this, &TIndiForm::FirstNameExit);
    connect(FirstName, &QTextEdit::textChanged, this, [this] { firstnamechanged = true; });
    connect(ButtonUnderlineName, &QToolButton::clicked, this, &TIndiForm::ButtonUnderlineNameClick);

    // Parents (labels only for now).
    auto *parents = new QHBoxLayout;
    FatherLabel = NewPlainLabel(this);
    MotherLabel = NewPlainLabel(this);
    parents->addWidget(FatherLabel, 1);
    parents->addWidget(MotherLabel, 1);
    top->addLayout(parents);

    auto *body = new QHBoxLayout;
    IndiPageControl = new QTabWidget(this);
    IndiPageControl->setObjectName(QStringLiteral("IndiPageControl"));
    auto *sheetData = new QWidget;
    BuildRows(sheetData, false);
    IndiPageControl->addTab(sheetData, GetText(5040));
    IndiEvents = new QListWidget;
    IndiEvents->setObjectName(QStringLiteral("IndiEvents"));
    IndiPageControl->addTab(IndiEvents, GetText(5050));
    for (int tag : {5150, 5200, 5300}) IndiPageControl->addTab(new QWidget, GetText(tag));
    body->addWidget(IndiPageControl, 3);

    auto *right = new QVBoxLayout;
    Marriages = new QListWidget(this);
    Marriages->setObjectName(QStringLiteral("Marriages"));
    Marriages->setMaximumHeight(90);
    connect(Marriages, &QListWidget::itemActivated, this, [this] { SetMarriage(); });
    connect(Marriages, &QListWidget::itemClicked, this, [this] { SetMarriage(); });
    right->addWidget(Marriages);
    MarriagePageControl = new QTabWidget(this);
    auto *sheetMDates = new QWidget;
    BuildRows(sheetMDates, true);
    MarriagePageControl->addTab(sheetMDates, GetText(5040));
    for (int tag : {5050, 5150, 5200, 5300}) MarriagePageControl->addTab(new QWidget, GetText(tag));
    right->addWidget(MarriagePageControl);
    Children = new QListWidget(this);
    Children->setObjectName(QStringLiteral("Children"));
    right->addWidget(Children, 1);
    body->addLayout(right, 2);
    top->addLayout(body, 1);

    LabelChangeDate = NewPlainLabel(this);
    {
        QPalette p = LabelChangeDate->palette();
        p.setColor(QPalette::WindowText, QColor(128, 128, 128));
        LabelChangeDate->setPalette(p);
    }
    top->addWidget(LabelChangeDate, 0, Qt::AlignRight);

    // The field menu of every name, date, place and type field.
    MenuDateEdit = new QMenu(this);
    for (QLineEdit *e : {static_cast<QLineEdit *>(Lastname)}) {
        e->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(e, &QWidget::customContextMenuRequested, this,
                [this, e](const QPoint &p) { ShowFieldMenu(e, e->mapToGlobal(p)); });
    }
    for (auto *rows : {&IndiEventEditors[0], &FamEventEditors[0]}) {
        const int n = rows == &IndiEventEditors[0] ? 8 : 4;
        for (int i = 0; i < n; ++i)
            for (QLineEdit *e : {rows[i].Date, static_cast<QLineEdit *>(rows[i].Place),
                                 static_cast<QLineEdit *>(rows[i].Type)}) {
                e->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(e, &QWidget::customContextMenuRequested, this,
                        [this, e](const QPoint &p) { ShowFieldMenu(e, e->mapToGlobal(p)); });
            }
    }
    IndiForm = this;
}

TIndiForm::~TIndiForm()
{
    if (IndiForm == this) IndiForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
}

void TIndiForm::BuildRows(QWidget *page, bool family)
{
    auto *grid = new QGridLayout(page);
    const int n = family ? 4 : 8;
    for (int i = 0; i < n; ++i) {
        TEventEditorRow &row = family ? FamEventEditors[size_t(i)] : IndiEventEditors[size_t(i)];
        const QString num = QString::number(i + 1);
        const QString prefix = family ? QStringLiteral("FamEvent") : QStringLiteral("IndiEvent");
        row.Caption = NewPlainLabel(page);
        row.Caption->setObjectName((family ? QStringLiteral("LabelFamEvent") : QStringLiteral("LabelIndiEvent")) + num);
        row.Date = new QLineEdit(page);
        row.Date->setObjectName(prefix + num + QStringLiteral("Date"));
        row.Date->setMaxLength(200);
        row.In = NewPlainLabel(GetText(5049), page);
        row.In->setObjectName((family ? QStringLiteral("LabelInM") : QStringLiteral("LabelIn")) + num);
        row.Place = new TQuorSmartEdit(page);
        row.Place->setObjectName(prefix + num + QStringLiteral("Field2"));
        row.Type = new TQuorSmartEdit(page);
        row.Type->setObjectName(prefix + num + QStringLiteral("Type"));
        row.Detail = new QToolButton(page);
        row.Detail->setObjectName(prefix + num + QStringLiteral("Detail"));
        row.Detail->setText(QStringLiteral("..."));
        connect(row.Detail, &QToolButton::clicked, this, [this, family, i] {
            if (family)
                EditFirstMarriageEvent(RowCode(2, i + 1));
            else
                EditFirstEvent(RowCode(1, i + 1));
        });
        grid->addWidget(row.Caption, i, 0);
        grid->addWidget(row.Date, i, 1);
        grid->addWidget(row.In, i, 2);
        grid->addWidget(row.Place, i, 3);
        grid->addWidget(row.Type, i, 4);
        grid->addWidget(row.Detail, i, 5);
        QLineEdit *date = row.Date;
        connect(date, &QLineEdit::editingFinished, this, [this, date] { DayExit(date); });
        connect(row.Place, &QLineEdit::editingFinished, this, &TIndiForm::LocationExit);
        if (!family) {
            row.Type->OnBuildItems = [this, i](TQuorSmartEdit *e, const QString &s) {
                if (s.size() >= 3 && currentindi)
                    e->Items = CollectEventTypes(RowCode(1, i + 1), currentindi, s, currenttree);
            };
        }
    }
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 3);
    grid->setColumnStretch(4, 2);
    grid->setRowStretch(n, 1);
}

TIndiForm *OpenIndiForm()
{
    if (!IndiForm) new TIndiForm;
    return IndiForm;
}

// ------------------------------------------------------------------ helpers

TEventCode TIndiForm::RowCode(int indifam, int num) const
{
    if (indifam == 1 && num >= 1 && num <= 8) return IndiQuickEvents[size_t(num - 1)];
    if (indifam == 2 && num >= 1 && num <= 4) return FamQuickEvents[size_t(num - 1)];
    return evNONE;
}

TRecordWithEvents *TIndiForm::RowRecord(int indifam) const
{
    return indifam == 1 ? static_cast<TRecordWithEvents *>(currentindi)
                        : static_cast<TRecordWithEvents *>(currentMarr());
}

// A person deleted behind the editor's back is never written to.
bool TIndiForm::StillInTree() const
{
    if (!currentindi || !currenttree || CurrentTree() != currenttree) return false;
    return currenttree->INDIviduals.indexOf(currentindi) >= 0;
}

TRecord *TIndiForm::EditedRecord() const
{
    return currentindi;
}

void TIndiForm::ShowRecord(TRecord *rec, TRecord *selected)
{
    auto *indi = dynamic_cast<TIndividual *>(rec);
    if (!indi) return;
    auto *fam = dynamic_cast<TFamily *>(selected);
    SetIndividual(indi, fam);
    if (fam) SetMarriages(fam);
    show();
    raise();
    activateWindow();
}

TFamily *TIndiForm::currentMarr() const
{
    if (!currentindi) return nullptr;
    QListWidgetItem *item = Marriages->currentItem();
    if (!item) return nullptr;
    auto *fam = static_cast<TFamily *>(item->data(Qt::UserRole).value<void *>());
    // Only a family the person still belongs to.
    for (int i = 0; i < currentindi->MarriageCount(); ++i)
        if (currentindi->GetMarriage(i) == fam) return fam;
    return nullptr;
}

int TIndiForm::PersonImageIndex() const
{
    return personImage;
}

int TIndiForm::NamesButtonImageIndex() const
{
    return namesImage;
}

// ------------------------------------------------------------------ loading

void TIndiForm::SetIndividual(TIndividual *indi, TFamily *selectfamily)
{
    if (currentindi) GetIndividual();
    if (FirstName->hasFocus()) Lastname->setFocus();
    ++loadSerial;
    currentindi = indi;
    currenttree = indi ? indi->Tree() : nullptr;
    if (!indi) {
        hide();
        setWindowTitle(QString());
        Lastname->clear();
        FirstName->SetCallNameText(QString());
        FatherLabel->clear();
        MotherLabel->clear();
        Marriages->clear();
        Children->clear();
        for (TEventEditorRow &row : IndiEventEditors) {
            row.Date->clear();
            row.Place->clear();
        }
        IndiEvents->clear();
        return;
    }

    indi->SortEventsByDate();
    setWindowTitle(PlainWindowTitle(indi->Fullname()));
    Lastname->setText(indi->GetLastName());
    Lastname->setCursorPosition(0);
    SetRichEditCallName(FirstName, indi->GetFirstName());
    firstnamechanged = false;

    namesImage = indi->NameCount() > 1 ? 21 : 20;
    const QString sex = indi->sex();
    personImage = sex == u"M" ? 141 : sex == u"F" ? 142 : 143;
    {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        const QColor c = personImage == 141 ? QColor(70, 110, 200) : personImage == 142 ? QColor(200, 80, 120)
                                                                                         : QColor(140, 140, 140);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(10, 3, 12, 12));
        p.drawRoundedRect(QRect(5, 16, 22, 14), 6, 6);
        if (indi->Tree() && indi->Tree()->HomeIndividual == indi) {
            p.setBrush(QColor(230, 170, 20));
            p.drawRect(QRect(16, 18, 14, 12));
        }
        PersonButton->setIcon(QIcon(pm));
    }
    PersonButton->setProperty("imageIndex", personImage);

    for (int n = 1; n <= 8; ++n) SetupEventEditor(1, n);
    FillEventList();

    for (int i = 0; i < indi->ChildOfFamilies.Count(); ++i)
        if (TFamily *f = indi->ChildOfFamilies.GetItem(i)) f->Check();
    const TIndividual *father = indi->father();
    const TIndividual *mother = indi->mother();
    FatherLabel->setText(father ? father->nameanddates() : GetText(8100));
    MotherLabel->setText(mother ? mother->nameanddates() : GetText(8100));

    SetMarriages(selectfamily);
    if (MainWindow()) MainWindow()->CurrentIndiChanged();
    UpdateChangeDate();
}

void TIndiForm::FillEventList()
{
    IndiEvents->clear();
    if (!currentindi) return;
    currentindi->Primarycheck();
    for (int i = 0; i < currentindi->EventCount(); ++i) {
        TEvent *ev = currentindi->Event(i);
        auto *item = new QListWidgetItem(ev->Description(), IndiEvents);
        item->setData(Qt::UserRole, QVariant::fromValue<void *>(ev));
    }
}

void TIndiForm::UpdateChangeDate()
{
    LabelChangeDate->setText(currentindi ? changeDateText(currentindi->Modification()) : QString());
}

void TIndiForm::SetupEventEditor(int indifam, int num)
{
    TEventEditorRow &row = indifam == 1 ? IndiEventEditors[size_t(num - 1)] : FamEventEditors[size_t(num - 1)];
    const TEventCode c = RowCode(indifam, num);
    const bool attr = isAttribute(c);
    row.Caption->setVisible(c != evNONE);
    row.Detail->setVisible(c != evNONE);
    row.In->setVisible((c != evNONE && !attr) || c == evRESI);
    const bool dated = (c != evNONE && c != evEVEN && !attr) || c == evRESI;
    row.Date->setVisible(dated);
    row.Place->setVisible(dated);
    row.Type->setVisible(c == evEVEN || (attr && c != evRESI));
    row.Caption->setText(c != evNONE ? EventTypeName(c) : QString());
    const TRecordWithEvents *r = RowRecord(indifam);
    if (r && c != evNONE) {
        row.Date->setText(r->GetPrimaryDateStr(c));
        row.Place->setText(r->GetPrimaryLocation(c));
        row.Type->setText(r->GetPrimaryEventType(c));
    } else {
        row.Date->clear();
        row.Place->clear();
        row.Type->clear();
    }
    row.Date->setCursorPosition(0);
    row.Place->setCursorPosition(0);
}

void TIndiForm::SetMarriages(TFamily *selectfamily)
{
    const QSignalBlocker b(Marriages);
    Marriages->clear();
    if (!currentindi) return;
    int select = -1;
    for (int i = 0; i < currentindi->MarriageCount(); ++i) {
        TFamily *fam = currentindi->GetMarriage(i);
        if (!fam) continue;
        const TIndividual *partner = currentindi->married_to(i);
        auto *item = new QListWidgetItem(partner ? partner->nameanddates() : GetText(8100), Marriages);
        item->setData(Qt::UserRole, QVariant::fromValue<void *>(fam));
        if (fam == selectfamily) select = Marriages->count() - 1;
    }
    if (select < 0 && Marriages->count() > 0) select = 0;
    Marriages->setCurrentRow(select);
    SetMarriage();
}

void TIndiForm::SetMarriage()
{
    TFamily *fam = currentMarr();
    MarriagePageControl->setEnabled(fam != nullptr);
    for (int n = 1; n <= 4; ++n) SetupEventEditor(2, n);
    Children->clear();
    if (!fam || !fam->Children) return;
    for (int i = 0; i < fam->Children->count(); ++i)
        if (const TIndividual *child = fam->Children->GetIndi(i)) Children->addItem(child->nameanddates());
}

// ------------------------------------------------------------------ writing back

void TIndiForm::GetIndividual()
{
    if (!currentindi) return;
    if (!StillInTree()) {
        // The person went away while shown: let go of it.
        currentindi = nullptr;
        currenttree = nullptr;
        return;
    }
    TFamily *fam = currentMarr();

    currentindi->SetLastName(Lastname->text());
    if (Lastname->text() != currentindi->GetLastName()) Lastname->setText(currentindi->GetLastName());
    if (firstnamechanged) {
        currentindi->SetFirstName(GetRichEditCallName(FirstName));
        const QString stored = currentindi->GetFirstName();
        if (GetRichEditCallName(FirstName) != stored) SetRichEditCallName(FirstName, stored);
    }
    firstnamechanged = false;

    for (int n = 1; n <= 8; ++n) {
        const TEventCode c = RowCode(1, n);
        if (c == evNONE) continue;
        const TEventEditorRow &row = IndiEventEditors[size_t(n - 1)];
        currentindi->SetPrimaryDateStr(c, row.Date->text());
        currentindi->SetPrimaryLocation(c, row.Place->text());
        currentindi->SetPrimaryEventType(c, row.Type->text());
    }
    if (fam) {
        for (int n = 1; n <= 4; ++n) {
            const TEventCode c = RowCode(2, n);
            if (c == evNONE) continue;
            const TEventEditorRow &row = FamEventEditors[size_t(n - 1)];
            fam->SetPrimaryDateStr(c, row.Date->text());
            fam->SetPrimaryLocation(c, row.Place->text());
            fam->SetPrimaryEventType(c, row.Type->text());
        }
    }
    for (int i = 0; i < currentindi->ChildOfFamilies.Count(); ++i)
        if (TFamily *f = currentindi->ChildOfFamilies.GetItem(i); f && f->Children) f->Children->SortByDate();

    UpdateChangeDate();
    if (MainWindow()) MainWindow()->SetTitle();
}

void TIndiForm::LastnameExit()
{
    GetIndividual();
}

void TIndiForm::FirstNameExit()
{
    GetIndividual();
}

void TIndiForm::DayExit(QLineEdit *sender)
{
    if (!sender || !currentindi) return;
    // The calendar of the row's event, so that a Julian date stays Julian.
    TDateCalendar cal = calGregorian;
    for (int indifam = 1; indifam <= 2; ++indifam) {
        const int n = indifam == 1 ? 8 : 4;
        for (int i = 0; i < n; ++i) {
            const TEventEditorRow &row = indifam == 1 ? IndiEventEditors[size_t(i)] : FamEventEditors[size_t(i)];
            if (row.Date != sender) continue;
            if (const TRecordWithEvents *r = RowRecord(indifam))
                if (const TDate *d = r->GetPrimaryDate(RowCode(indifam, i + 1))) cal = d->calendar;
        }
    }
    TDate scratch;
    scratch.notreetouch = true;
    scratch.calendar = cal;
    if (scratch.SetStrAndCheck(sender->text())) {
        // A date with the words it was given in ("INT 1850 (census)") shows only its
        // date: the text stays as typed, so that the words are stored.
        const QString shown = scratch.GetStr();
        if (shown != sender->text() && scratch.phrase.isEmpty()) sender->setText(shown);
        GetIndividual();
        return;
    }
    // Not understood: the date dialog, started once the focus change is over.
    const QString understood = scratch.GetStr();
    const quint64 serial = loadSerial;
    QPointer<QLineEdit> field(sender);
    QTimer::singleShot(0, this, [this, field, understood, cal, serial] {
        if (!field || serial != loadSerial || !currentindi) return;
        if (EditDateDialog(understood, cal) == 1) {
            field->setText(EditDateResult);
        } else {
            field->setFocus();
        }
        if (serial == loadSerial) GetIndividual();
    });
}

void TIndiForm::LocationExit()
{
    if (!currentindi) return;
    bool changed = false;
    for (int n = 1; n <= 8 && !changed; ++n) {
        const TEventCode c = RowCode(1, n);
        if (c != evNONE && IndiEventEditors[size_t(n - 1)].Place->text() != currentindi->GetPrimaryLocation(c))
            changed = true;
    }
    if (TFamily *fam = currentMarr())
        for (int n = 1; n <= 4 && !changed; ++n) {
            const TEventCode c = RowCode(2, n);
            if (c != evNONE && FamEventEditors[size_t(n - 1)].Place->text() != fam->GetPrimaryLocation(c))
                changed = true;
        }
    if (!changed) return;
    GetIndividual();
    if (currentindi) SetIndividual(currentindi, currentMarr());
}

// ------------------------------------------------------------------ commands

void TIndiForm::SetSex(const QString &sex)
{
    GetIndividual();
    if (!currentindi) return;
    currentindi->SetSex(sex);
    SetIndividual(currentindi, currentMarr());
}

void TIndiForm::MaleClick()
{
    SetSex(QStringLiteral("M"));
}

void TIndiForm::FemaleClick()
{
    SetSex(QStringLiteral("F"));
}

void TIndiForm::UnknownClick()
{
    SetSex(QStringLiteral("?"));
}

void TIndiForm::SetasHomePerson1Click()
{
    if (!currentindi || !currenttree || currenttree->HomeIndividual == currentindi) return;
    GetIndividual();
    if (!currentindi) return;
    SetHomePerson(currenttree, currentindi);
    SetIndividual(currentindi, currentMarr());
}

void ToggleCallNameUnderline(TRichEditLine *edit)
{
    if (!edit) return;
    const QString text = edit->Text();
    QTextCursor c = edit->textCursor();
    int pos = c.position();
    if (text.isEmpty() || pos >= text.size()) return;
    int start = c.selectionStart(), end = c.selectionEnd();
    if (start == end) {
        if (isSeparator(text[pos])) ++pos;
        start = end = pos;
    }
    while (start > 0 && !isSeparator(text[start - 1]))
        --start;
    if (end > start && end <= text.size() && isSeparator(text[end - 1])) --end;
    while (end < text.size() && !isSeparator(text[end]))
        ++end;
    if (end <= start) return;
    edit->SetUnderline(start, end - start, !edit->IsUnderlined(start, end - start));
}

void TIndiForm::ButtonUnderlineNameClick()
{
    ToggleCallNameUnderline(FirstName);
    FirstName->setFocus();
    firstnamechanged = true;
}

void TIndiForm::DateEditorClick(QLineEdit *field)
{
    if (!field) return;
    TDateCalendar cal = calGregorian;
    for (int i = 0; i < 8; ++i)
        if (IndiEventEditors[size_t(i)].Date == field && currentindi)
            if (const TDate *d = currentindi->GetPrimaryDate(RowCode(1, i + 1))) cal = d->calendar;
    if (EditDateDialog(field->text(), cal) == 1) field->setText(EditDateResult);
}

// Only a place that exists is shown; the text alone never makes one.
void TIndiForm::LocationDetailsClick(QLineEdit *field)
{
    if (!field || !currenttree || !MainWindow()) return;
    if (TLocation *loc = currenttree->Locations.Find(field->text().trimmed())) MainWindow()->ShowObject(loc);
}

void TIndiForm::ShowFieldMenu(QLineEdit *field, const QPoint &globalPos)
{
    field->setFocus();
    MenuDateEdit->clear();
    bool isDate = false, isPlace = false;
    for (const TEventEditorRow &row : IndiEventEditors) {
        isDate |= row.Date == field;
        isPlace |= row.Place == field;
    }
    for (const TEventEditorRow &row : FamEventEditors) {
        isDate |= row.Date == field;
        isPlace |= row.Place == field;
    }
    if (isDate) {
        QAction *a = MenuDateEdit->addAction(GetText(1921));
        connect(a, &QAction::triggered, this, [this, field] { DateEditorClick(field); });
    }
    // The details entry acts as the row's detail button.
    for (int indifam = 1; indifam <= 2; ++indifam) {
        const int n = indifam == 1 ? 8 : 4;
        for (int i = 0; i < n; ++i) {
            const TEventEditorRow &row = indifam == 1 ? IndiEventEditors[size_t(i)] : FamEventEditors[size_t(i)];
            if (row.Date != field && row.Place != field && row.Type != field) continue;
            QAction *a = MenuDateEdit->addAction(GetText(1922));
            connect(a, &QAction::triggered, row.Detail, &QToolButton::click);
            indifam = 3;
            break;
        }
    }
    if (isPlace && !field->text().trimmed().isEmpty() && currenttree &&
        currenttree->Locations.Find(field->text().trimmed())) {
        QAction *a = MenuDateEdit->addAction(GetText(1924));
        connect(a, &QAction::triggered, this, [this, field] { LocationDetailsClick(field); });
    }
    if (!MenuDateEdit->isEmpty()) MenuDateEdit->addSeparator();
    QAction *undo = MenuDateEdit->addAction(GetText(30400), field, &QLineEdit::undo);
    undo->setEnabled(field->isUndoAvailable());
    MenuDateEdit->addSeparator();
    QAction *cut = MenuDateEdit->addAction(GetText(30401), field, &QLineEdit::cut);
    QAction *copy = MenuDateEdit->addAction(GetText(30402), field, &QLineEdit::copy);
    QAction *paste = MenuDateEdit->addAction(GetText(30403), field, &QLineEdit::paste);
    QAction *del = MenuDateEdit->addAction(GetText(30404), field, &QLineEdit::del);
    const bool sel = field->hasSelectedText();
    cut->setEnabled(sel);
    copy->setEnabled(sel);
    del->setEnabled(sel);
    paste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    MenuDateEdit->addSeparator();
    QAction *all = MenuDateEdit->addAction(GetText(30405), field, &QLineEdit::selectAll);
    all->setEnabled(field->selectedText() != field->text() || field->text().isEmpty());
    MenuDateEdit->popup(globalPos);
}

// ------------------------------------------------------------------ event editor


void TIndiForm::ReloadIndividual()
{
    if (!currentindi || !StillInTree()) return;
    TIndividual *p = currentindi;
    TFamily *fam = currentMarr();
    currentindi = nullptr;
    SetIndividual(p, fam);
}

void TIndiForm::EditFirstEvent(TEventCode code)
{
    GetIndividual();
    IMainWindow *main = MainWindow();
    if (!currentindi || code == evNONE || !main) return;
    if (TEvent *ev = currentindi->FindPrimary(code))
        main->ShowEventEditor(ev, false, currentindi->namefirstlast(), currentindi, false);
    else
        main->ShowEventEditor(NewEventOf(currentindi, code), false, currentindi->namefirstlast(), currentindi, true);
}

void TIndiForm::EditFirstMarriageEvent(TEventCode code)
{
    GetIndividual();
    TFamily *fam = currentindi ? currentMarr() : nullptr;
    IMainWindow *main = MainWindow();
    if (!fam || code == evNONE || !main) return;
    if (TEvent *ev = fam->FindPrimary(code))
        main->ShowEventEditor(ev, false, fam->Names(), fam, false);
    else
        main->ShowEventEditor(NewEventOf(fam, code), false, fam->Names(), fam, true);
}

// ------------------------------------------------------------------ window life

void TIndiForm::Rebuild(unsigned parts)
{
    Q_UNUSED(parts);
    if (currentindi && StillInTree()) FillEventList();
}

void TIndiForm::PreLanguageChange()
{
    if (currentindi) GetIndividual();
}

void TIndiForm::PostLanguageChange()
{
    for (int n = 1; n <= 8; ++n)
        IndiEventEditors[size_t(n - 1)].Caption->setText(RowCode(1, n) != evNONE ? EventTypeName(RowCode(1, n)) : QString());
    for (int n = 1; n <= 4; ++n)
        FamEventEditors[size_t(n - 1)].Caption->setText(RowCode(2, n) != evNONE ? EventTypeName(RowCode(2, n)) : QString());
    for (TEventEditorRow &row : IndiEventEditors) row.In->setText(GetText(5049));
    for (TEventEditorRow &row : FamEventEditors) row.In->setText(GetText(5049));
    static const int indiTabs[] = {5040, 5050, 5150, 5200, 5300};
    for (int i = 0; i < IndiPageControl->count() && i < 5; ++i) IndiPageControl->setTabText(i, GetText(indiTabs[i]));
    for (int i = 0; i < MarriagePageControl->count() && i < 5; ++i)
        MarriagePageControl->setTabText(i, GetText(indiTabs[i]));
    const QList<QAction *> sexActions = PersonMenu->actions();
    static const int sexTexts[] = {3207, 3208, 3209, 0, 5880};
    for (int i = 0; i < sexActions.size() && i < 5; ++i)
        if (sexTexts[i]) sexActions[i]->setText(GetText(sexTexts[i]));
}

bool TIndiForm::event(QEvent *e)
{
    if (e->type() == zolt::eventType(zolt::ZoltEvent::BeforeTranslate)) {
        PreLanguageChange();
        return true;
    }
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        PostLanguageChange();
        return true;
    }
    return QWidget::event(e);
}

void TIndiForm::showEvent(QShowEvent *e)
{
    closing = false;
    setFont(DialogFont());
    if (!property("restored").toBool()) {
        setProperty("restored", true);
        RestoreFormDimensions(QStringLiteral("Indi"), this);
        TranslateForm(this);
        Lastname->setFocus();
    }
    QWidget::showEvent(e);
}

void TIndiForm::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && !closing && currentindi) {
        GetIndividual();
        if (MainWindow()) MainWindow()->DataChangedForLayout();
    }
    QWidget::changeEvent(e);
}

void TIndiForm::closeEvent(QCloseEvent *e)
{
    closing = true;
    GetIndividual();
    currentindi = nullptr;
    currenttree = nullptr;
    IndiEvents->clear();
    SaveFormDimensions(QStringLiteral("Indi"), this);
    if (IndiForm == this) IndiForm = nullptr;
    // The form is freed later; the main window must not hand it out again meanwhile.
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(e);
}

void TIndiForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TIndiForm::eventFilter(QObject *watched, QEvent *e)
{
    return QWidget::eventFilter(watched, e);
}
