/*
 * Shows one place record for editing and puts the changes into the tree. SetLocation loads the
 * record into the widgets and into maplong and maplat; leaving a coordinate field parses it into
 * these parts. The name waits for Store, which runs when the window closes, and the coordinates
 * wait for Store or the map button, while the postcode goes into the record as it is typed. Writes
 * to the record are preceded by LocationAlive, because the record can go away with its tree. A new
 * name is also carried into the events of persons and families, which hold the place by its name.
 */
#include "records/EditLocation.h"

#include "controls/AttachmentLists.h"
#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/QuorSmartEdit.h"
#include "controls/RecordFollower.h"
#include "controls/SetupConfirm.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "platform/ZoltEvents.h"
#include "records/EditEvent.h"
#include "records/Locations.h"
#include "records/Map.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

// Set by the constructor and cleared in closeEvent, before the window itself is deleted, so that
// another editor can be opened in between.
TEditLocationForm *EditLocationForm = nullptr;
std::function<bool()> EditLocationConfirmDeleteNote = ConfirmDeleteNote;

namespace
{
// Stands for a missing coordinate. It lies off the globe, so inRange rejects it as well, and it is
// exact in float as in double, so it survives the conversion in Store.
constexpr double kNotSet = -1000.0;

bool notSet(double v)
{
    return v == kNotSet;
}

// Whether a value in degrees lies on the globe.
bool inRange(double v, bool longitude)
{
    return std::fabs(v) <= (longitude ? 180.0 : 90.0);
}

// False removes the style sheet, which gives the field its normal look back.
void paint(QLineEdit *e, bool bad)
{
    e->setStyleSheet(bad ? QStringLiteral("QLineEdit { background: #ff8080; }") : QString());
}

// Gives 0 for zero, so in SetValue a value that rounds to zero is nudged to neither side and takes
// sign 1.
int sgn(double v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
} // namespace

// ------------------------------------------------------------------ coordinates

double TMapCoordinate::Value() const
{
    if (!IsSet()) return kNotSet;
    // The size comes from the parts and the side from sign alone, since deg may itself be negative
    // after SetValue: -10, 30 and 0 with sign -1 give (10 + 0.5) * -1 = -10.5.
    return (std::abs(deg) + min / 60.0 + sec / 3600.0) * sign;
}

// Splits a value into sign and parts. For example -10.5 is -37800 seconds; half a second further
// out makes about -10.500139, from which the truncations take -10 degrees, 630 % 60 = 30 minutes
// and 37800 % 60 = 0 seconds. NaN and infinity count as not set.
void TMapCoordinate::SetValue(double v)
{
    if (notSet(v) || !std::isfinite(v)) {
        sign = 1;
        deg = -1000;
        min = sec = 0;
        return;
    }
    // Whole seconds of arc, then half a second towards the sign so that the
    // truncations below give exact parts.
    const double s = std::nearbyint(v * 3600.0);
    const double c = s / 3600.0;
    // Without the half second, a quotient held a hair below a whole number would lose a second, a
    // minute or a degree when it is truncated.
    const double x = c + sgn(c) / 7200.0;
    sign = x < 0 ? -1 : 1;
    const double a = std::fabs(x);
    deg = int(std::trunc(a)) * sign;
    min = int(std::trunc(a * 60.0)) % 60;
    sec = int(std::trunc(a * 3600.0)) % 60;
}

// Compares the names exactly, with case and spaces, and touches each event it changes. The old
// name comes by reference, so the caller must leave that string alone until the call returns. No
// tree gives 0, and null entries in the lists are skipped.
int RenamePlaceInEvents(TFamTree *tree, const QString &old, const QString &name)
{
    if (!tree) return 0;
    int n = 0;
    auto rename = [&](TRecordWithEvents *rec) {
        for (int e = 0; e < rec->EventCount(); ++e)
            if (TEvent *ev = rec->Event(e); ev && ev->place.name == old) {
                ev->place.name = name;
                ev->Touch();
                ++n;
            }
    };
    for (TIndividual *p : tree->INDIviduals)
        if (p) rename(p);
    for (TFamily *f : tree->FAMilies)
        if (f) rename(f);
    return n;
}

// ------------------------------------------------------------------ the window

TEditLocationForm::TEditLocationForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("EditLocationForm"));
    // Closing also deletes the window, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    follower = new TRecordFollower(this);
    follower->Orphaned = [this] { return location.Lost(); };
    // Its lists show the place's notes, citations and media.
    follower->LetGo = [](const void *) { return true; };
    follower->Refresh = [this] { Rebuild(rbAll); };
    setWindowTitle(PlainWindowTitle(GetText(5101)));
    setFont(DialogFont());
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // In pixels for the screen at hand: 420 by 300 at 96 dots per inch.
    setMinimumSize(int(std::lround(dpi * 4.375)), int(std::lround(dpi * 3.125)));

    auto *outer = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    auto *data = new QWidget;
    auto *grid = new QGridLayout(data);
    auto label = [data](int text) {
        auto *l = NewPlainLabel(GetText(text), data);
        return l;
    };
    auto edit = [data](const char *name, int width = 0) {
        auto *e = new QLineEdit(data);
        e->setObjectName(QLatin1String(name));
        if (width) e->setMaximumWidth(width);
        return e;
    };
    Edit1 = edit("Edit1");
    Edit1->setMaxLength(248);
    EditPLZ = edit("EditPLZ", 140);
    EditPLZ->setMaxLength(60);
    NameLabel = label(5101);
    ZipLabel = label(5124);
    grid->addWidget(NameLabel, 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 8);
    grid->addWidget(ZipLabel, 1, 0);
    grid->addWidget(EditPLZ, 1, 1, 1, 8, Qt::AlignLeft);

    // Builds one line of coordinate input. The widget pointers come in by reference, so the same
    // code fills the members for longitude and for latitude, and the flag copied into the handlers
    // tells them which of the two they serve.
    auto coordinateRow = [&](int row, int text, const char *deg, const char *min, const char *sec,
                             QLabel *&caption, QLineEdit *&d, QLineEdit *&m, QLineEdit *&s, QToolButton *&button, QMenu *&menu,
                             const char *buttonName, const char *menuName, int posText, int negText,
                             const char *posName, const char *negName, bool longitude) {
        caption = label(text);
        grid->addWidget(caption, row, 0);
        d = edit(deg, 60);
        m = edit(min, 40);
        s = edit(sec, 40);
        grid->addWidget(d, row, 1);
        grid->addWidget(NewPlainLabel(QStringLiteral("\u00b0"), data), row, 2);
        grid->addWidget(m, row, 3);
        grid->addWidget(NewPlainLabel(QStringLiteral("'"), data), row, 4);
        grid->addWidget(s, row, 5);
        grid->addWidget(NewPlainLabel(QStringLiteral("\""), data), row, 6);
        button = new QToolButton(data);
        button->setObjectName(QLatin1String(buttonName));
        button->setText(GetText(posText));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMinimumWidth(36);
        menu = new QMenu(button);
        menu->setObjectName(QLatin1String(menuName));
        // The positive direction goes in first, because ApplyTexts relabels the two actions by
        // their index.
        QAction *pos = menu->addAction(GetText(posText));
        QAction *neg = menu->addAction(GetText(negText));
        pos->setObjectName(QLatin1String(posName));
        neg->setObjectName(QLatin1String(negName));
        connect(pos, &QAction::triggered, this, [this, longitude] { SetHemisphere(longitude, true); });
        connect(neg, &QAction::triggered, this, [this, longitude] { SetHemisphere(longitude, false); });
        button->setMenu(menu);
        grid->addWidget(button, row, 7);
        connect(d, &QLineEdit::editingFinished, this, longitude ? &TEditLocationForm::LongDegExit
                                                              : &TEditLocationForm::LatDegExit);
        for (QLineEdit *e : {m, s})
            connect(e, &QLineEdit::editingFinished, this, [this, e] { MinSecExit(e); });
    };
    coordinateRow(2, 5110, "EditLongDeg", "EditLongMin", "EditLongSec", LongLabel, EditLongDeg, EditLongMin, EditLongSec,
                  ButtonEastWest, EastWestMenu, "ButtonEastWest", "EastWestMenu", 5120, 5121, "East1", "West1", true);
    coordinateRow(3, 5111, "EditLatDeg", "EditLatMin", "EditLatSec", LatLabel, EditLatDeg, EditLatMin, EditLatSec,
                  ButtonNorthSouth, NorthSouthMenu, "ButtonNorthSouth", "NorthSouthMenu", 5122, 5123, "North1",
                  "South1", false);

    MapButton = new QToolButton(data);
    MapButton->setObjectName(QStringLiteral("MapButton"));
    MapButton->setText(GetText(1135));
    connect(MapButton, &QToolButton::clicked, this, &TEditLocationForm::MapButtonClick);
    grid->addWidget(MapButton, 2, 8, 2, 1);

    ConvertButton = new QPushButton(GetText(3318), data);
    ConvertButton->setObjectName(QStringLiteral("ConvertButton"));
    grid->addWidget(ConvertButton, 4, 1, 1, 5, Qt::AlignLeft);
    ConvertGroup = new QGroupBox(GetText(5112), data);
    ConvertGroup->setObjectName(QStringLiteral("ConvertGroup"));
    {
        auto *h = new QHBoxLayout(ConvertGroup);
        auto *l = LocatorLabel = NewPlainLabel(GetText(5113), ConvertGroup);
        l->setTextFormat(Qt::PlainText);
        Edit2 = new QLineEdit(ConvertGroup);
        Edit2->setObjectName(QStringLiteral("Edit2"));
        Edit2->setMaxLength(6);
        MaidenConvert = new QToolButton(ConvertGroup);
        MaidenConvert->setObjectName(QStringLiteral("MaidenConvert"));
        MaidenConvert->setText(QStringLiteral("\u2192"));
        h->addWidget(l);
        h->addWidget(Edit2, 1);
        h->addWidget(MaidenConvert);
    }
    ConvertGroup->hide();
    grid->addWidget(ConvertGroup, 5, 0, 1, 9);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(8, 1);
    Pages->addTab(data, GetText(5040));

    SourceCits = new TCitationList(Pages);
    Notes = new TNoteList(Pages);
    Documents = new TMediaList(Pages);
    // The record is looked up at the time of each call, and the answer is null as soon as the
    // place has left the current tree.
    SourceCits->holder = [this]() -> TRecordWithMMandNotesAndSources * { return LocationAlive() ? location : nullptr; };
    Notes->holder = [this]() -> TRecordWithNotes * { return LocationAlive() ? location : nullptr; };
    Documents->holder = [this]() -> TRecordWithMMandNotes * { return LocationAlive() ? location : nullptr; };
    // Reads the global when it is called, so a replacement set later still takes effect. An empty
    // function counts as a refusal.
    Notes->confirmDelete = [] { return EditLocationConfirmDeleteNote && EditLocationConfirmDeleteNote(); };
    for (TAttachmentList *l : std::initializer_list<TAttachmentList *>{SourceCits, Notes, Documents}) {
        l->host.caption = [this] { return windowTitle(); };
        // The name field's exit is what writes the place: it runs at close.
        l->host.writeBack = [](bool) {};
    }
    Pages->addTab(SourceCits, GetText(5150));
    Pages->addTab(Notes, GetText(5200));
    Pages->addTab(Documents, GetText(5300));
    AcceptAttachmentDrops(this, {SourceCits, Notes, Documents});
    outer->addWidget(Pages, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    ButtonOK = new QPushButton(GetText(33400), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    bottom->addWidget(ButtonOK);
    outer->addLayout(bottom);

    connect(EditPLZ, &QLineEdit::textEdited, this, &TEditLocationForm::ZipChanged);
    connect(ConvertButton, &QPushButton::clicked, this, &TEditLocationForm::ConvertButtonClick);
    connect(MaidenConvert, &QToolButton::clicked, this, &TEditLocationForm::MaidenConvertClick);
    connect(Edit2, &QLineEdit::returnPressed, this, &TEditLocationForm::MaidenConvertClick);
    connect(ButtonOK, &QPushButton::clicked, this, &TEditLocationForm::OKButtonClick);
    // Esc closes as OK does: there is no Cancel.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &TEditLocationForm::OKButtonClick);

    // A size to start with, set first so that remembered dimensions can replace it.
    resize(minimumSize().expandedTo(QSize(460, 320)));
    RestoreFormDimensions(QStringLiteral("EditLocation"), this);
    EditLocationForm = this;
}

TEditLocationForm::~TEditLocationForm()
{
    // The deletion follows some time after the closing, and a new editor may have taken the global
    // by then. Its entry must stay.
    if (EditLocationForm == this) EditLocationForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
}

void TEditLocationForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, for instance after minimising, and
    // leave the focus where it was.
    if (!e->spontaneous()) {
        Edit1->setFocus();
        Edit1->deselect();
    }
}

// The record counts as present only while its tree is the current one and still lists it. The
// tests run from left to right, so a null place or tree is not followed.
bool TEditLocationForm::LocationAlive() const
{
    return location && tree && CurrentTree() == tree &&
           tree->Locations.indexOf(location.get()) >= 0;
}

TRecord *TEditLocationForm::EditedRecord() const
{
    return LocationAlive() ? location : nullptr;
}

void TEditLocationForm::ShowRecord(TRecord *rec, TRecord *selected)
{
    Q_UNUSED(selected);
    if (auto *loc = dynamic_cast<TLocation *>(rec)) SetLocation(loc);
}

// Refreshes the attachment lists that the bit mask names and nothing else: the name, postcode and
// coordinate fields keep what the user has typed so far.
void TEditLocationForm::Rebuild(unsigned parts)
{
    if (!LocationAlive()) return;
    if (parts & (rbAll | rbNotes)) BuildNotes();
    if (parts & (rbAll | rbSources | rbCitations)) BuildSourceCits();
    if (parts & (rbAll | rbMedia)) BuildMedia();
}

// Loads a place, or empties the fields for null. The order matters: setupLongLat rounds to whole
// seconds, and loadedLong and loadedLat are then taken from the rounded parts, not from the
// record, so that rounding alone does not count as a change in Store. The name is likewise noted
// after it has been put into Edit1.
void TEditLocationForm::SetLocation(TLocation *loc)
{
    // Keeps ZipChanged from writing to the record while the fields are being filled.
    setup = true;
    location = loc;
    tree = loc ? loc->Tree() : nullptr;
    follower->Follow(tree);
    stored = false;
    locationname = loc ? loc->name : QString();
    Edit1->setText(locationname);
    EditPLZ->setText(loc ? loc->zipcode : QString());
    setupLongLat(loc ? loc->longitude : kNotSet, loc ? loc->latitude : kNotSet);
    fields.Clear();
    fields.Take(Edit1);
    loadedLong = maplong.Value();
    loadedLat = maplat.Value();
    BuildSourceCits();
    BuildNotes();
    BuildMedia();
    setup = false;
}

void TEditLocationForm::ShowCoordinate(bool longitude)
{
    const TMapCoordinate &c = longitude ? maplong : maplat;
    QLineEdit *d = longitude ? EditLongDeg : EditLatDeg;
    QLineEdit *m = longitude ? EditLongMin : EditLatMin;
    QLineEdit *s = longitude ? EditLongSec : EditLatSec;
    if (!c.IsSet()) {
        // The degree field is left alone here, so that DegExit can keep a wrong entry on view in
        // red. A caller that wants it empty clears it itself, as setupLongLat does.
        m->clear();
        s->clear();
        return;
    }
    d->setText(QString::number(std::abs(c.deg)));
    m->setText(QString::number(c.min));
    s->setText(QString::number(c.sec));
    paint(d, !inRange(c.Value(), longitude));
    ShowHemisphere(longitude, c.sign < 0);
}

void TEditLocationForm::setupLongLat(double longitude, double latitude)
{
    for (const bool lon : {true, false}) {
        const double v = lon ? longitude : latitude;
        TMapCoordinate &c = lon ? maplong : maplat;
        QLineEdit *d = lon ? EditLongDeg : EditLatDeg;
        // A value such as -0.0001 is -0.36 seconds, which rounds to zero and gets sign 1 here. The
        // button still has to show west or south for it, which the call after ShowCoordinate sees
        // to.
        c.SetValue(v);
        paint(d, false);
        if (!c.IsSet()) {
            d->clear();
            ShowCoordinate(lon);
            continue;
        }
        ShowCoordinate(lon);
        // The hemisphere follows the value itself: a value that rounds to zero
        // keeps its side.
        ShowHemisphere(lon, v < 0);
    }
    UpdateMapButton();
}

void TEditLocationForm::UpdateMapButton()
{
    // Asks only whether both coordinates are set. MapButtonClick tests their range itself.
    MapButton->setEnabled(maplong.IsSet() && maplat.IsSet());
}

void TEditLocationForm::LongDegExit()
{
    DegExit(true);
}

void TEditLocationForm::LatDegExit()
{
    DegExit(false);
}

// Reads the degree field. Blank text clears the coordinate; text that cannot be read or a value
// off the globe clears it too but stays on view in red. A whole number replaces the degrees alone,
// and a fraction replaces all three parts: 7.51 is 27036 seconds and becomes 7, 30 and 36.
void TEditLocationForm::DegExit(bool longitude)
{
    TMapCoordinate &c = longitude ? maplong : maplat;
    QLineEdit *d = longitude ? EditLongDeg : EditLatDeg;
    const QString text = d->text().trimmed();
    paint(d, false);
    if (text.isEmpty()) {
        c.deg = -1000;
        c.min = c.sec = 0;
        ShowCoordinate(longitude);
        UpdateMapButton();
        return;
    }
    const double v = StrToLatLon(text);
    c.sign = (longitude ? westShown : southShown) ? -1 : 1;
    // A value off the globe is not read, like a text that is no number.
    if (notSet(v) || !inRange(v, longitude)) {
        c.deg = -1000;
        c.min = c.sec = 0;
        ShowCoordinate(longitude);
        paint(d, true);
        UpdateMapButton();
        return;
    }
    // A typed minus turns the side shown on the button around, so -5 while west is shown becomes 5
    // east.
    if (v < 0) c.sign = -c.sign;
    // Leaving the field without a change comes through here as well, so a whole number must not
    // reset the minutes and seconds.
    if (v == std::trunc(v)) {
        c.deg = int(v);
    } else {
        const qint64 s = qint64(std::nearbyint(std::fabs(v) * 3600.0));
        c.deg = int(s / 3600);
        c.min = int(s / 60 % 60);
        c.sec = int(s % 60);
    }
    ShowCoordinate(longitude);
    UpdateMapButton();
}

// Takes a minute or second field; text that is no number and values outside 0 to 59 count as 0.
// The part is stored even while the degrees are missing. The field is emptied then, but a whole
// degree typed next brings the stored part back.
void TEditLocationForm::MinSecExit(QLineEdit *field)
{
    const bool longitude = field == EditLongMin || field == EditLongSec;
    const bool minute = field == EditLongMin || field == EditLatMin;
    TMapCoordinate &c = longitude ? maplong : maplat;
    bool ok = false;
    int v = field->text().trimmed().toInt(&ok);
    // Neither a minute nor a second has more than 59.
    if (!ok || v < 0 || v > 59) v = 0;
    (minute ? c.min : c.sec) = v;
    if (!c.IsSet()) {
        field->clear();
    } else {
        field->setText(QString::number(v));
        // The range is tested again with the small parts included: 90 degrees of latitude are
        // allowed, 90 degrees and 1 second are not.
        paint(longitude ? EditLongDeg : EditLatDeg, !inRange(c.Value(), longitude));
    }
    UpdateMapButton();
}

// Changes the side and keeps the parts. ShowHemisphere also remembers the choice, from which
// DegExit takes the sign for degrees typed later.
void TEditLocationForm::SetHemisphere(bool longitude, bool positive)
{
    TMapCoordinate &c = longitude ? maplong : maplat;
    ShowHemisphere(longitude, !positive);
    c.sign = positive ? 1 : -1;
}

void TEditLocationForm::ShowHemisphere(bool longitude, bool negative)
{
    (longitude ? westShown : southShown) = negative;
    QToolButton *b = longitude ? ButtonEastWest : ButtonNorthSouth;
    b->setText(GetText(longitude ? (negative ? 5121 : 5120) : (negative ? 5123 : 5122)));
}

void TEditLocationForm::ApplyTexts()
{
    setWindowTitle(PlainWindowTitle(GetText(5101)));
    for (auto [label, text] : std::initializer_list<std::pair<QLabel *, int>>{
             {NameLabel, 5101}, {ZipLabel, 5124}, {LongLabel, 5110}, {LatLabel, 5111}, {LocatorLabel, 5113}})
        label->setText(GetText(text));
    ShowHemisphere(true, westShown);
    ShowHemisphere(false, southShown);
    if (QMenu *m = EastWestMenu) {
        m->actions().at(0)->setText(GetText(5120));
        m->actions().at(1)->setText(GetText(5121));
    }
    if (QMenu *m = NorthSouthMenu) {
        m->actions().at(0)->setText(GetText(5122));
        m->actions().at(1)->setText(GetText(5123));
    }
    MapButton->setText(GetText(1135));
    ConvertButton->setText(GetText(3318));
    ConvertGroup->setTitle(GetText(5112));
    // In the order of the addTab calls in the constructor.
    const int tabs[] = {5040, 5150, 5200, 5300};
    for (int i = 0; i < Pages->count() && i < 4; ++i) Pages->setTabText(i, GetText(tabs[i]));
    ButtonOK->setText(GetText(33400));
}

bool TEditLocationForm::event(QEvent *e)
{
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        ApplyTexts();
        return true;
    }
    return QWidget::event(e);
}

// Connected to textEdited, which typing sends and setText does not. The record follows at each
// keystroke, so Store has nothing left to do for the postcode.
void TEditLocationForm::ZipChanged()
{
    if (setup || !LocationAlive()) return;
    location->zipcode = EditPLZ->text().trimmed();
    MarkTreeModified(tree);
}

void TEditLocationForm::ConvertButtonClick()
{
    ConvertButton->hide();
    Edit2->clear();
    paint(Edit2, false);
    ConvertGroup->show();
    Edit2->setFocus();
}

// Replaces the coordinates in the fields and leaves the record alone until Store or
// MapButtonClick. Text that is not a locator turns the field red and keeps the former coordinates.
void TEditLocationForm::MaidenConvertClick()
{
    double lon = 0, lat = 0;
    if (!LocatorToLatLon(Edit2->text(), lon, lat)) {
        paint(Edit2, true);
        return;
    }
    paint(Edit2, false);
    setupLongLat(lon, lat);
}

void TEditLocationForm::BuildNotes()
{
    Notes->Build();
}

void TEditLocationForm::BuildSourceCits()
{
    SourceCits->Build();
}

void TEditLocationForm::BuildMedia()
{
    Documents->Build();
}

// Esc and Enter arrive here without moving the focus, so the text being edited would otherwise not
// yet have been read when Store runs.
void TEditLocationForm::OKButtonClick()
{
    // Leaving the field in work runs its exit handler first.
    ButtonOK->setFocus();
    close();
}

// Writes what differs from the loaded state and tells the other windows only when something did
// change. The flag stored blocks a second run until WriteBack or SetLocation resets it.
void TEditLocationForm::Store()
{
    if (stored || !LocationAlive()) return;
    stored = true;
    bool changed = false;
    const QString name = Edit1->text().trimmed();
    // An emptied name field would take the place from every event that names
    // it; the place keeps its name then.
    if (!name.isEmpty() && fields.Edited(Edit1) && name != locationname) {
        // The person editor writes back before the events are renamed and reloads afterwards, so
        // that it does not go on with the former name.
        if (IShellWindow *editor = ShellWindow(TShellWindowKind::PersonEditor)) editor->WriteBack();
        RenamePlaceInEvents(tree, locationname, name);
        if (IShellWindow *editor = ShellWindow(TShellWindowKind::PersonEditor)) editor->Reload();
        if (EditEventForm && EditEventForm->Location->text() == locationname) EditEventForm->Location->setText(name);
        // The name changes only after the steps above, which still need the old one to find the
        // events and the open event window.
        location->name = name;
        locationname = name;
        changed = true;
    }
    fields.Take(Edit1);
    double lon = maplong.Value(), lat = maplat.Value();
    const bool moved = lon != loadedLong || lat != loadedLat;
    loadedLong = lon;
    loadedLat = lat;
    // A sum beyond the limit, such as 180 degrees and 30 minutes, is stored as not set.
    if (!inRange(lon, true)) lon = kNotSet;
    if (!inRange(lat, false)) lat = kNotSet;
    // Both sides are compared as float, since 10.1 as a double differs from 10.1 as a float and
    // would look like a change.
    if (moved && (float(lon) != location->longitude || float(lat) != location->latitude)) {
        location->longitude = float(lon);
        location->latitude = float(lat);
        changed = true;
    }
    UpdateMapButton();
    if (changed) {
        if (LocationsForm) LocationsForm->dorebuild = true;
        MarkTreeModified(tree);
        if (MapForm) MapForm->PlaceChanged(location);
        if (MainWindow()) MainWindow()->DataChangedForLayout();
    }
}

void TEditLocationForm::WriteBack()
{
    // Stores once for the closing; an editor that stays open stores again later.
    if (stored) return;
    Store();
    stored = false;
}

void TEditLocationForm::MapButtonClick()
{
    if (!LocationAlive() || !maplat.IsSet() || !maplong.IsSet()) return;
    const double lat = maplat.Value(), lon = maplong.Value();
    if (!inRange(lat, false) || !inRange(lon, true)) return;
    if (float(lat) != location->latitude || float(lon) != location->longitude) {
        location->latitude = float(lat);
        location->longitude = float(lon);
        // Stored here, the coordinates no longer differ when the editor closes:
        // the tree is marked now.
        MarkTreeModified(tree);
        if (MapForm && MapForm->isVisible()) MapForm->NeedRebuild = true;
    }
    // The map gets a frame of 3 degrees to each side: for 10 east and 50 north it runs from 7, 47
    // to 13, 53.
    if (TMapForm *map = ShowMapWindow()) map->zoomto(lon - 3, lat - 3, lon + 3, lat + 3);
}

// Stores first, then gives up the global, so that ShowLocationEditor gets a new window right after
// its call to close, although this one is deleted later.
void TEditLocationForm::closeEvent(QCloseEvent *e)
{
    Store();
    SaveFormDimensions(QStringLiteral("EditLocation"), this);
    if (EditLocationForm == this) EditLocationForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(e);
}

TEditLocationForm *OpenEditLocationForm()
{
    // The constructor enters the new window into EditLocationForm itself, so the result of new
    // needs no assignment.
    if (!EditLocationForm) new TEditLocationForm(MainWindowWidget());
    return EditLocationForm;
}

void ShowLocationEditor(TLocation *place)
{
    if (!place) return;
    // With a main window, the choice of the window to use is left to it; the rest of the function
    // serves a program part that runs without one.
    if (MainWindow()) return MainWindow()->ShowObject(place);
    if (EditLocationForm) EditLocationForm->close();
    TEditLocationForm *form = OpenEditLocationForm();
    form->SetLocation(place);
    form->show();
    form->raise();
}
