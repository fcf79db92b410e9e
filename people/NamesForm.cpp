/*
 * Lists the distinct values of one kind found in the family tree (names, attributes, event types,
 * roles, marriage types, or groups of connected persons) and lets the user change them across the
 * tree. Free functions do the work on the tree: CollectValueList gathers values, carries tells
 * whether a person has one, and walkIsland finds the groups. TNamesForm shows the values in the
 * upper list and the persons behind the selected value in the lower one. The commands write back
 * the person editor, change the records, then call Notify and Rebuild, which reads the lists
 * afresh from the tree. The mode chosen in SetMode steers nearly every step, and NamesForms holds
 * one window per mode.
 */
#include "people/NamesForm.h"

#include "model/ShellServices.h"
#include "controls/ConfirmForm.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "controls/QuorListBox.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/RecordDrag.h"
#include "controls/RecordFollower.h"
#include "controls/SetupConfirm.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/StringTools.h"
#include "people/EditEventType.h"
#include "people/Indi.h"
#include "platform/ZoltEvents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>

// One slot per mode. OpenNamesForm fills it; closeEvent and the destructor empty it, but only
// while it still points at the window concerned.
std::array<TNamesForm *, EditModeCount> NamesForms{};
// When set, this answers in place of the QueryText dialog. An empty optional counts as cancelled.
std::function<std::optional<QString>(int promptId, const QString &value)> NamesQueryTextHook;

namespace
{
// Marks a value that comes from a built-in code. It keeps a built-in event type apart from a
// user-defined type with the same name: "Census|S" and "Census" are two entries in the collector.
const QString kStandardSuffix = QStringLiteral("|S");
// Stands for a marriage without a type, because TValueCollector drops empty texts.
// ReplaceInfoForPerson turns it back into an empty string before comparing.
const QString kEmptyType = QStringLiteral("<empty>");

// RoleValue and RoleObject belong to the value list: the raw text, and its code or index into
// islands. RolePerson belongs to the person list and holds the record pointer. The raw text is
// kept apart from the display text because the two can differ.
enum : int { RoleValue = Qt::UserRole, RoleObject = Qt::UserRole + 1, RolePerson = Qt::UserRole + 2 };

// The value list hands its values to other windows (the person editor) as a
// record drag of the kind in its "Tag" (6 names, 7 event values) with the mode.
class TValueListWidget : public TQuorListBox
{
public:
    // The mode comes as a function, not a number, because the widget is built before SetMode has
    // chosen the mode.
    TValueListWidget(QWidget *parent, std::function<int()> mode) : TQuorListBox(parent), FMode(std::move(mode)) {}

protected:
    QStringList mimeTypes() const override { return {QLatin1String(kRecordDragMimeType)}; }
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        // SetMode stores the tag: 6 for names, 7 for attributes, 0 otherwise. With 0 the result is
        // null and the view starts no drag.
        const int kind = property("Tag").toInt();
        if (items.isEmpty() || (kind != dkName && kind != dkEventValue)) return nullptr;
        return NewRecordDragData(kind, nullptr, nullptr, FMode(), items.first()->data(RoleValue).toString());
    }

private:
    std::function<int()> FMode;
};

// Empty-list texts of the kinds that have none of their own.
int emptyTextId(TEditMode mode)
{
    // The default case counts from 5529 by the mode's number, so a mode with value 1 gets text
    // 5530. Reordering TEditMode would shift these texts, as it would those in EditModeTitleId.
    switch (mode) {
    case emDeathCauses: return 33101;
    case emEventTypes: return 33102;
    case emWitnessRoles: return 33103;
    case emMarriageTypes: return 33104;
    default: return 5529 + int(mode);
    }
}

// Codes that families carry as well as persons.
bool familyCode(int code)
{
    // The comparison by range relies on the order of TEventCode: a code inserted between evANUL
    // and evMARS becomes a family code here. carries uses the answer to skip the families for
    // codes they do not have.
    return code == evEVEN || code == evCENS || code == evRESI || (code >= evANUL && code <= evMARS) ||
           code == evSLGS;
}

// Person codes whose events may be re-tagged.
bool retaggable(int code)
{
    // These ranges also depend on the order of TEventCode. EditClick opens the event type dialog
    // only for codes accepted here.
    return (code >= evADOP && code <= evRELI) || code == evSSN || code == evTITL ||
           (code >= evBAPL && code <= evSLGC);
}

// One bit per sex, so that a mask can admit several. EditClick uses 1 for female, 6 (2 + 4) for
// male or anything else, and 7 for everyone.
unsigned sexBit(const TIndividual *indi)
{
    switch (indi->sex_code()) {
    case female: return 1;
    case male: return 2;
    default: return 4;
    }
}

// The role value of an attendance entry, with its code.
TValueListEntry roleValue(const TWitnessRecord *rec)
{
    // Godparents give two values under one code, split by the attendee's sex. A missing attendee
    // or one not recorded as female falls under "|SM", which is why EditClick pairs that suffix
    // with mask 6. Other roles use their free text without a suffix.
    switch (rec->code) {
    case wiGodParent:
        if (rec->indi && rec->indi->sex_code() == female) return {GetText(9202) + QStringLiteral("|SF"), wiGodParent};
        return {GetText(9201) + QStringLiteral("|SM"), wiGodParent};
    case wiMarriageWitness: return {GetText(9203) + kStandardSuffix, wiMarriageWitness};
    default: return {rec->witnesstype, int(rec->code)};
    }
}

// The collecting and the matching of marriage types both go through here, so that an untyped
// marriage gets the same text in both.
QString marriageTypeValue(const TEvent *ev)
{
    return ev->eventtype.isEmpty() ? kEmptyType : ev->eventtype;
}

// Values kept in ordinal order, each once; the first object given stays.
class TValueCollector
{
public:
    void add(const QString &text, int object)
    {
        // try_emplace leaves an existing entry untouched, so the first object given for a text
        // wins.
        if (!text.isEmpty()) map.try_emplace(text, object);
    }
    QList<TValueListEntry> values() const
    {
        // The map is walked in key order, which is ordinal. Rebuild sorts again for the user's
        // locale.
        QList<TValueListEntry> out;
        out.reserve(qsizetype(map.size()));
        for (const auto &[text, object] : map) out.append(TValueListEntry{text, object});
        return out;
    }

private:
    std::map<QString, int> map;
};

// Calls f for the partnerships of indi and passes over empty slots, so callers need no null check
// of their own.
template <class F> void forFamilies(const TIndividual *indi, F f)
{
    for (int i = 0; i < indi->MarriageCount(); ++i)
        if (TFamily *fam = indi->GetMarriage(i)) f(fam);
}

// Must stay in step with CollectValueList: a value listed there has to be recognised here by the
// same rule, or its person list would miss people.
bool carries(TIndividual *indi, TEditMode mode, const TValueListEntry &value)
{
    const QString &text = value.text;
    switch (mode) {
    case emLastnames:
    case emFirstnames:
        // A person can have several names, and one match among them is enough. The comparison is
        // exact, including case and call-name marks.
        for (int i = 0; i < indi->NameCount(); ++i) {
            const TName *n = indi->NameGet(i);
            if ((mode == emLastnames ? n->Lastname() : n->Firstname()) == text) return true;
        }
        return false;
    case emOccupations:
    case emReligions:
    case emNationalities:
    case emEducation:
    case emTitle: {
        const TEventCode code = EditModeEventCode(mode);
        for (const TEvent *ev : indi->Events())
            if (ev->code == code && ev->eventtype == text) return true;
        return false;
    }
    case emDeathCauses:
        for (const TEvent *ev : indi->Events())
            if (ev->code == evDEAT && ev->Cause() == text) return true;
        return false;
    case emEventTypes: {
        // A built-in value is matched by its code alone and its text is ignored. A user-defined
        // one must be an evEVEN event whose type equals the text.
        const bool builtIn = text.endsWith(kStandardSuffix);
        const int code = builtIn ? value.object : int(evEVEN);
        auto matches = [&](const TEvent *ev) {
            return ev->code == code && (builtIn || ev->eventtype == text);
        };
        for (const TEvent *ev : indi->Events())
            if (matches(ev)) return true;
        // Families are searched only for codes they can carry, which spares the walk for purely
        // personal events.
        if (!familyCode(code)) return false;
        bool found = false;
        forFamilies(indi, [&](TFamily *fam) {
            // The lambda cannot return from carries, so the result is gathered in found; once it
            // is true, matches is no longer called.
            for (const TEvent *ev : fam->Events()) found = found || matches(ev);
        });
        return found;
    }
    case emWitnessRoles:
        for (const TEvent *ev : indi->Events()) {
            if (ev->code != evWITN) continue;
            const TWitnessRecord *rec = ev->FindWitnessRec();
            // Text and code must both agree, since a free-text role could read the same as one
            // with another code.
            if (rec && roleValue(rec).text == text && roleValue(rec).object == value.object) return true;
        }
        return false;
    case emMarriageTypes: {
        bool found = false;
        forFamilies(indi, [&](TFamily *fam) {
            for (const TEvent *ev : fam->Events())
                found = found || (ev->code == evMARR && marriageTypeValue(ev) == text);
        });
        return found;
    }
    default: return false;
    }
}

// The persons and families directly linked to p, pushed for the walk.
void pushNeighbours(TIndividual *p, QList<TIndividual *> &stack)
{
    // Attendees may be null here. walkIsland discards null entries, so nothing is checked when
    // pushing.
    auto attendees = [&](const TEvent *ev) {
        if (!ev->attendants()) return;
        for (const TWitnessRecord *w : *ev->attendants()) stack.append(w->indi);
    };
    // The parents of p. A child can belong to more than one family, and both parents of each are
    // pushed.
    for (TFamily *fam : p->ChildOfFamilies) {
        if (!fam) continue;
        stack.append(fam->Husband);
        stack.append(fam->wife);
    }
    // Pushes both partners, p among them, then the children and those who attended the family's
    // events. p is already marked, so its own entry is dropped when it comes off the stack.
    forFamilies(p, [&](TFamily *fam) {
        stack.append(fam->Husband);
        stack.append(fam->wife);
        if (fam->Children)
            for (int i = 0; i < fam->Children->count(); ++i) stack.append(fam->Children->GetIndi(i));
        for (const TEvent *ev : fam->Events()) attendees(ev);
    });
    // Attendance links are followed in both directions: a witness entry leads to the person or
    // couple attended, and other events lead to their attendees. Otherwise the group found could
    // depend on which member the walk began with.
    for (const TEvent *ev : p->Events()) {
        if (ev->code == evWITN) {
            const TWitnessRecord *rec = ev->FindWitnessRec();
            // The attended record can be a person or a family, told apart by dynamic_cast. A null
            // record fails both casts and pushes nothing.
            TRecord *attended = rec ? rec->witnessedrec : nullptr;
            if (auto *indi = dynamic_cast<TIndividual *>(attended)) {
                stack.append(indi);
            } else if (auto *fam = dynamic_cast<TFamily *>(attended)) {
                stack.append(fam->Husband);
                stack.append(fam->wife);
            }
        } else {
            attendees(ev);
        }
    }
}

// Walks the group of start with an explicit stack: large trees are deep.
int walkIsland(TIndividual *start, QSet<TIndividual *> &marked, QList<TIndividual *> *members)
{
    // The caller owns marked and may share it between walks, as CollectIslands does, so that
    // nobody is counted in two groups. The return value counts the persons newly marked by this
    // walk.
    int count = 0;
    QList<TIndividual *> stack{start};
    while (!stack.isEmpty()) {
        TIndividual *p = stack.takeLast();
        // A person can be pushed many times through different relatives. Testing when taken off
        // the stack counts everyone once and ends the walk even though the links run in circles.
        if (!p || marked.contains(p)) continue;
        marked.insert(p);
        ++count;
        // CollectIslands passes null since it needs just the size; IslandMembers passes a list to
        // fill.
        if (members) members->append(p);
        pushNeighbours(p, stack);
    }
    return count;
}

// Sorts items case-insensitively in the user's locale by text(item), each text made
// once; equal texts keep their order, texts differing in case only stand together.
template <class T, class F> void sortByText(QList<T> &items, F text)
{
    // The keys are made before sorting because the text function may be costly and a sort compares
    // the same item many times.
    struct Keyed {
        QString lower, text;
        T item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(items.size()));
    for (const T &item : items) {
        const QString t = text(item);
        keyed.push_back(Keyed{t.toLower(), t, item});
    }
    // The lower-case forms decide first, and the original text breaks a tie. "de Boer" and "De
    // Boer" are equal in lower case, so ordinal order puts "De Boer" first, "D" being 68 and "d"
    // 100.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        const int c = QString::localeAwareCompare(a.lower, b.lower);
        return c != 0 ? c < 0 : a.text < b.text;
    });
    for (size_t i = 0; i < keyed.size(); ++i) items[qsizetype(i)] = keyed[i].item;
}

void sortPersons(QList<TIndividual *> &persons)
{
    sortByText(persons, [](TIndividual *p) { return p->name(); });
}

QString convert(const QString &s, TConvertMode how)
{
    // Only upper and lower case are named; cmToMixed arrives at the default.
    switch (how) {
    case cmToUpper: return UpperCaseLatin1(s);
    case cmToLower: return LowerCaseLatin1(s);
    default: return ProperCaseLatin1(s);
    }
}

std::optional<QString> queryText(int promptId, const QString &value)
{
    // An empty optional means cancelled, whereas an empty string is an answer the user confirmed.
    // Callers treat the two differently.
    if (NamesQueryTextHook) return NamesQueryTextHook(promptId, value);
    QString text = value;
    if (!QueryText(promptId, text)) return std::nullopt;
    return text;
}

// First names without call-name marks; event types without their suffix and with
// "Standard" or "User-Defined" on the right in silver.
class TValueDelegate : public QStyledItemDelegate
{
public:
    // The mode is fixed when the delegate is made, so SetMode has to create it after choosing the
    // mode.
    TValueDelegate(TEditMode mode, QObject *parent) : QStyledItemDelegate(parent), mode(mode) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // Works from the raw value, because the "|S" suffix in it decides which label goes on the
        // right.
        const QString value = index.data(RoleValue).toString();
        QString right;
        if (mode == emFirstnames) {
            opt.text = StripCallNameMarks(value);
        } else if (mode == emEventTypes) {
            const bool builtIn = value.endsWith(kStandardSuffix);
            // Cuts the two characters of the suffix: "Census|S" has 8, so the first 6 are drawn
            // and text 33105 goes on the right. Without the suffix the value is drawn whole, with
            // text 33106.
            opt.text = builtIn ? value.left(value.size() - kStandardSuffix.size()) : value;
            right = GetText(builtIn ? 33105 : 33106);
        }
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        if (!right.isEmpty()) {
            // save and restore keep the silver pen from carrying over to whatever the view paints
            // next.
            painter->save();
            painter->setPen(QColor(192, 192, 192));
            painter->drawText(opt.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, right);
            painter->restore();
        }
    }

private:
    TEditMode mode;
};

} // namespace

// ------------------------------------------------------------------ values

TEventCode EditModeEventCode(TEditMode mode)
{
    // The five attribute kinds are events whose eventtype holds the value. evNONE tells callers
    // that the mode is not one of them, and they then leave the person unchanged.
    switch (mode) {
    case emOccupations: return evOCCU;
    case emReligions: return evRELI;
    case emNationalities: return evNATI;
    case emEducation: return evEDUC;
    case emTitle: return evTITL;
    default: return evNONE;
    }
}

// The same id serves as window title, as prompt when typing a value, and as caption when choosing
// persons.
int EditModeTitleId(TEditMode mode)
{
    switch (mode) {
    case emDeathCauses: return 33100;
    case emEventTypes: return 5400;
    case emWitnessRoles: return 5500;
    case emMarriageTypes: return 5045;
    case emUnknown: return 0;
    default: return 1139 + int(mode);
    }
}

// Gathers each value once, with the code needed to find it again. Person records are read first;
// families are added for the kinds stored there.
QList<TValueListEntry> CollectValueList(TFamTree *tree, TEditMode mode)
{
    TValueCollector c;
    if (!tree || mode == emIslands || mode == emUnknown) return {};
    // Used by the default case only. The cases above it pick their own codes.
    const TEventCode attr = EditModeEventCode(mode);
    for (const TIndividual *indi : tree->INDIviduals) {
        switch (mode) {
        case emLastnames:
        case emFirstnames:
            for (int i = 0; i < indi->NameCount(); ++i) {
                const TName *n = indi->NameGet(i);
                c.add(mode == emLastnames ? n->Lastname() : n->Firstname(), 0);
            }
            break;
        case emDeathCauses:
            for (const TEvent *ev : indi->Events())
                if (ev->code == evDEAT) c.add(ev->Cause(), 0);
            break;
        case emEventTypes:
            for (const TEvent *ev : indi->Events()) {
                // Witness entries are the attendee's side of someone else's event and have their
                // own mode, so they are not listed as event types.
                if (ev->code == evWITN || ev->code == evNONE) continue;
                c.add(EventTypeName(ev->code) + kStandardSuffix, ev->code);
                // An evEVEN event yields two values: its built-in name with the suffix and its own
                // type text. An empty type adds nothing.
                if (ev->code == evEVEN) c.add(ev->eventtype, evEVEN);
            }
            break;
        case emWitnessRoles:
            for (const TEvent *ev : indi->Events())
                if (ev->code == evWITN)
                    if (const TWitnessRecord *rec = ev->FindWitnessRec()) {
                        const TValueListEntry v = roleValue(rec);
                        c.add(v.text, v.object);
                    }
            break;
        // Marriages hang on families and are read in the loop below.
        case emMarriageTypes: break;
        default:
            for (const TEvent *ev : indi->Events())
                if (ev->code == attr) c.add(ev->eventtype, 0);
            break;
        }
    }
    // Goes through the families of the tree, not through the partners, so a couple's events are
    // read once. A code found on persons and families gives the same text and merges into one
    // entry.
    if (mode == emEventTypes || mode == emMarriageTypes)
        for (const TFamily *fam : tree->FAMilies)
            for (const TEvent *ev : fam->Events()) {
                if (mode == emMarriageTypes) {
                    if (ev->code == evMARR) c.add(marriageTypeValue(ev), 0);
                } else if (ev->code != evWITN && ev->code != evNONE) {
                    c.add(EventTypeName(ev->code) + kStandardSuffix, ev->code);
                    if (ev->code == evEVEN) c.add(ev->eventtype, evEVEN);
                }
            }
    return c.values();
}

// Persons come in tree order and appear once even when several of their names or events match.
QList<TIndividual *> PersonsWithValue(TFamTree *tree, TEditMode mode, const TValueListEntry &value)
{
    QList<TIndividual *> persons;
    if (!tree) return persons;
    for (TIndividual *indi : tree->INDIviduals)
        if (carries(indi, mode, value)) persons.append(indi);
    return persons;
}

// Splits the tree into groups with no link between them. The first unmarked person in tree order
// becomes the starting person of a group, and the walk marks the rest of it.
QList<TIsland> CollectIslands(TFamTree *tree)
{
    QList<TIsland> groups, singles;
    if (!tree) return groups;
    QSet<TIndividual *> marked;
    marked.reserve(tree->INDIviduals.size());
    for (TIndividual *indi : tree->INDIviduals) {
        if (marked.contains(indi)) continue;
        const TIsland island{indi, walkIsland(indi, marked, nullptr)};
        (island.count > 1 ? groups : singles).append(island);
    }
    // Largest group first, with equal sizes in tree order. Groups of 3, 1 and 40 persons come out
    // as 40, 3, 1, the singles following as a block sorted by name and dates.
    std::stable_sort(groups.begin(), groups.end(), [](const TIsland &a, const TIsland &b) { return a.count > b.count; });
    sortByText(singles, [](const TIsland &i) { return i.startingindi->nameanddates(); });
    return groups + singles;
}

// Walks again with a fresh set of marks, so islands need to keep just one person per group. A null
// start gives an empty list.
QList<TIndividual *> IslandMembers(TIndividual *start)
{
    QSet<TIndividual *> marked;
    QList<TIndividual *> members;
    walkIsland(start, marked, &members);
    return members;
}

// Changes the events held by persons and returns how many were changed. Events held by families
// are not visited.
int RetagEvents(TFamTree *tree, TEventCode from, TEventCode to, const QString &newtype)
{
    int changed = 0;
    // Turning a code into itself changes nothing, except for evEVEN, where newtype may still
    // replace the type text.
    if (!tree || (from == to && from != evEVEN)) return 0;
    for (TIndividual *indi : tree->INDIviduals)
        for (TEvent *ev : indi->Events()) {
            if (ev->code != from) continue;
            ev->code = to;
            // The type text is kept for evEVEN alone; events moved to another code end up with an
            // empty one.
            ev->eventtype = to == evEVEN ? newtype : QString();
            ev->Touch();
            indi->Touch();
            ++changed;
        }
    return changed;
}

// Runs through every name of every person, not just the first or the selected one.
void ConvertNames(TFamTree *tree, bool lastNames, TConvertMode how)
{
    if (!tree) return;
    for (TIndividual *indi : tree->INDIviduals)
        for (int i = 0; i < indi->NameCount(); ++i) {
            TName *n = indi->NameGet(i);
            if (lastNames)
                n->SetLastname(convert(n->Lastname(), how));
            else
                n->SetFirstname(convert(n->Firstname(), how));
        }
}

// ------------------------------------------------------------------ the window

TNamesForm::TNamesForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    // The window frees itself after closing, so NamesForms has to be cleared or it would keep a
    // dangling pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    follower = new TRecordFollower(this);
    follower->Follow(CurrentTree());
    follower->CloseWithTree = false;
    // The island list holds raw person pointers. LetGo blanks them when a record goes away, and
    // Rebuild fetches fresh ones.
    follower->LetGo = [this](const void *record) { return LetGo(record); };
    follower->Refresh = [this] { Rebuild(); };
    auto *top = new QVBoxLayout(this);
    Splitter = new QSplitter(Qt::Vertical, this);
    top->addWidget(Splitter);

    auto *upper = new QWidget(Splitter);
    auto *upperLayout = new QHBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    auto *valueColumn = new QVBoxLayout;
    // The lambda reads mode when a drag begins, long after this constructor has ended.
    ValueList = new TValueListWidget(upper, [this] { return int(mode); });
    ValueList->setObjectName(QStringLiteral("ValueList"));
    valueColumn->addWidget(ValueList, 1);
    upperLayout->addLayout(valueColumn, 1);
    auto *valueButtons = new QVBoxLayout;
    // Makes a button without a caption; SetTexts supplies it, so that a language change can use
    // the same route.
    auto button = [&](QWidget *owner, QVBoxLayout *layout, const char *name) {
        auto *b = new QPushButton(owner);
        b->setObjectName(QLatin1String(name));
        layout->addWidget(b);
        return b;
    };
    ButtonAdd = button(upper, valueButtons, "ButtonAdd");
    ButtonDelete = button(upper, valueButtons, "ButtonDelete");
    ButtonEdit = button(upper, valueButtons, "ButtonEdit");
    ButtonConvert = button(upper, valueButtons, "ButtonConvert");
    valueButtons->addStretch(1);
    upperLayout->addLayout(valueButtons);

    auto *lower = new QWidget(Splitter);
    auto *lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    PersonList = new QListWidget(lower);
    follower->HideRowsIn(PersonList, RolePerson);
    PersonList->setObjectName(QStringLiteral("PersonList"));
    lowerLayout->addWidget(PersonList, 1);
    auto *personButtons = new QVBoxLayout;
    ButtonGoto = button(lower, personButtons, "ButtonGoto");
    ButtonAddPerson = button(lower, personButtons, "ButtonAddPerson");
    ButtonRemovePerson = button(lower, personButtons, "ButtonRemovePerson");
    personButtons->addStretch(1);
    lowerLayout->addLayout(personButtons);

    // The order of the three actions matters: SetTexts labels them by position with texts 1940,
    // 1941 and 1942.
    ConvertMenu = new QMenu(this);
    ConvertMenu->addAction(QString(), this, [this] { ConvertClick(cmToUpper); });
    ConvertMenu->addAction(QString(), this, [this] { ConvertClick(cmToLower); });
    ConvertMenu->addAction(QString(), this, [this] { ConvertClick(cmToMixed); });
    SetTexts();

    connect(ButtonAdd, &QPushButton::clicked, this, &TNamesForm::AddValueClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &TNamesForm::DeleteValueClick);
    connect(ButtonEdit, &QPushButton::clicked, this, &TNamesForm::EditClick);
    // Opens the menu at the lower left corner of the button.
    connect(ButtonConvert, &QPushButton::clicked, this,
            [this] { ConvertMenu->popup(ButtonConvert->mapToGlobal(QPoint(0, ButtonConvert->height()))); });
    connect(ButtonGoto, &QPushButton::clicked, this, &TNamesForm::GotoClick);
    connect(ButtonAddPerson, &QPushButton::clicked, this, &TNamesForm::AddPersonClick);
    connect(ButtonRemovePerson, &QPushButton::clicked, this, &TNamesForm::RemovePersonClick);
    // These signals serve changes made by the user. Rebuild and RebuildPersons block them while
    // filling the lists and call the follow-up methods themselves.
    connect(ValueList, &QListWidget::currentRowChanged, this, [this] { ValueSelected(); });
    connect(ValueList, &QListWidget::itemDoubleClicked, this, [this] { EditClick(); });
    connect(PersonList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(PersonList, &QListWidget::itemDoubleClicked, this, [this] { GotoClick(); });
}

TNamesForm::~TNamesForm()
{
    // A new window for the same mode may have taken the slot since this one closed, hence the
    // comparison with this. The range check guards the array index.
    if (mode < EditModeCount && NamesForms[mode] == this) NamesForms[mode] = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
}

QString TNamesForm::PlacementName() const
{
    // The key under which size and position are stored. emDeathCauses has none, so that window
    // opens at the default size and stores nothing.
    switch (mode) {
    case emLastnames: return QStringLiteral("LastNames");
    case emFirstnames: return QStringLiteral("FirstNames");
    case emOccupations: return QStringLiteral("Occupations");
    case emReligions: return QStringLiteral("Religions");
    case emNationalities: return QStringLiteral("Nationalities");
    case emEducation: return QStringLiteral("Educations");
    case emTitle: return QStringLiteral("Titles");
    case emIslands: return QStringLiteral("Islands");
    case emEventTypes: return QStringLiteral("EventTypes");
    case emWitnessRoles: return QStringLiteral("WitnessRoles");
    case emMarriageTypes: return QStringLiteral("MarriageTypes");
    default: return {};
    }
}

void TNamesForm::SetTexts()
{
    ButtonAdd->setText(GetText(33111));
    ButtonDelete->setText(GetText(33112));
    ButtonEdit->setText(GetText(33115));
    ButtonConvert->setText(GetText(3490));
    ButtonGoto->setText(GetText(33116));
    ButtonAddPerson->setText(GetText(33113));
    ButtonRemovePerson->setText(GetText(33114));
    // Relies on the order in which the constructor added the actions.
    const QList<QAction *> convert = ConvertMenu->actions();
    for (int i = 0; i < convert.size(); ++i) convert[i]->setText(GetText(1940 + i));
    // Title and empty-list text depend on the mode, which is chosen in SetMode after the
    // constructor has already called this method.
    if (mode == emUnknown) return;
    setWindowTitle(PlainWindowTitle(GetText(EditModeTitleId(mode))));
    ValueList->SetNoItemsTag(emptyTextId(mode));
}

bool TNamesForm::event(QEvent *e)
{
    // The lists are rebuilt too, since built-in event types and roles take their names from the
    // language texts.
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        SetTexts();
        Rebuild();
        return true;
    }
    return QWidget::event(e);
}

// Completes the window after construction. The mode must be set first, because captions, visible
// buttons, drag kind, delegate and list contents all follow from it.
void TNamesForm::SetMode(TEditMode AEditMode)
{
    mode = AEditMode;
    SetTexts();
    const bool nameKind = mode == emLastnames || mode == emFirstnames;
    // Relies on the attribute kinds standing together in TEditMode, from emOccupations to emTitle.
    const bool attrKind = mode >= emOccupations && mode <= emTitle;
    ValueList->setProperty("Tag", nameKind ? 6 : attrKind ? 7 : 0);
    ValueList->setDragEnabled(nameKind || attrKind);
    for (QPushButton *b : {ButtonAdd, ButtonDelete, ButtonAddPerson, ButtonRemovePerson})
        b->setVisible(HasValueCommands());
    ButtonEdit->setVisible(HasValueCommands() || mode == emEventTypes || mode == emWitnessRoles ||
                           mode == emMarriageTypes);
    ButtonConvert->setVisible(nameKind);
    // The view does not take ownership of a delegate, so ValueList is also made its parent and
    // frees it.
    if (mode == emFirstnames || mode == emEventTypes) ValueList->setItemDelegate(new TValueDelegate(mode, ValueList));
    const QString placement = PlacementName();
    // Falls back to 420 by 520 when the mode has no placement name or no stored size can be
    // restored.
    if (placement.isEmpty() || !RestoreFormDimensions(placement, this)) resize(420, 520);
    Rebuild();
    show();
    ValueList->setFocus();
}

// Drops the pointers to a record, or to all records when record is null, and reports whether one
// was held.
bool TNamesForm::LetGo(const void *record)
{
    const QSignalBlocker block(ValueList);
    bool held = false;
    for (qsizetype i = 0; i < islands.size(); ++i)
        if (islands[i].startingindi && (!record || RecordKey(islands[i].startingindi) == record)) {
            // The entry is blanked and its row hidden, not removed, because the rows refer to
            // islands by index and a removal would shift the later ones.
            islands[i].startingindi = nullptr;
            for (int row = 0; row < ValueList->count(); ++row)
                if (ValueList->item(row)->data(RoleObject).toInt() == int(i))
                    ValueList->item(row)->setHidden(true);
            held = true;
        }
    return held;
}

void TNamesForm::Rebuild()
{
    TFamTree *tree = CurrentTree();
    follower->Follow(tree);
    // Taken before the list is cleared, as a copy of text and code, so that the same value can be
    // selected again afterwards.
    const std::optional<TValueListEntry> previous = SelectedValue();
    // Clearing and selecting would otherwise fire ValueSelected several times, each time searching
    // the whole tree for persons.
    const QSignalBlocker block(ValueList);
    ValueList->clear();
    islands.clear();
    if (mode == emIslands) {
        islands = CollectIslands(tree);
        for (qsizetype i = 0; i < islands.size(); ++i) {
            const TIsland &is = islands[i];
            auto *item = new QListWidgetItem(is.count > 1 ? QString::number(is.count) + u' ' + GetText(5821)
                                                          : is.startingindi->nameanddates(),
                                             ValueList);
            item->setData(RoleValue, item->text());
            // The index into islands, by which RebuildPersons and LetGo find the group of a row.
            item->setData(RoleObject, int(i));
        }
    } else {
        QList<TValueListEntry> values = CollectValueList(tree, mode);
        // The collected values are in ordinal order, which would put "Zeeman" before "de Boer";
        // the list should follow the user's locale.
        sortByText(values, [](const TValueListEntry &v) { return v.text; });
        for (const TValueListEntry &v : values) {
            // Roles show their name without the code suffix.
            QString shown = v.text;
            if (mode == emWitnessRoles && shown.contains(u'|')) shown.truncate(shown.indexOf(u'|'));
            auto *item = new QListWidgetItem(shown, ValueList);
            item->setData(RoleValue, v.text);
            item->setData(RoleObject, v.object);
        }
    }
    int row = ValueList->count() > 0 ? 0 : -1;
    // Looks for the earlier value by text and code. For islands the index is left out because it
    // may have shifted, so of two groups with the same label the first is selected. If nothing
    // matches, the first row stays chosen.
    if (previous)
        for (int i = 0; i < ValueList->count(); ++i)
            if (ValueList->item(i)->data(RoleValue).toString() == previous->text &&
                (mode == emIslands || ValueList->item(i)->data(RoleObject).toInt() == previous->object)) {
                row = i;
                break;
            }
    ValueList->setCurrentRow(row);
    // Called directly, since the blocked signal did not reach ValueSelected.
    RebuildPersons();
}

std::optional<TValueListEntry> TNamesForm::SelectedValue() const
{
    // The value is copied out of the item, so callers can keep it while the list is cleared and
    // filled again.
    const QListWidgetItem *item = ValueList->currentItem();
    if (!item) return std::nullopt;
    return TValueListEntry{item->data(RoleValue).toString(), item->data(RoleObject).toInt()};
}

TIndividual *TNamesForm::SelectedPerson() const
{
    const QListWidgetItem *item = PersonList->currentItem();
    // The pointer travels as void pointer in the item data, so it must be read back as exactly the
    // type RebuildPersons stored.
    return item ? static_cast<TIndividual *>(item->data(RolePerson).value<void *>()) : nullptr;
}

QList<TIndividual *> TNamesForm::ListedPersons() const
{
    QList<TIndividual *> persons;
    for (int i = 0; i < PersonList->count(); ++i)
        if (auto *p =
                static_cast<TIndividual *>(PersonList->item(i)->data(RolePerson).value<void *>()))
            persons.append(p);
    return persons;
}

void TNamesForm::ValueSelected()
{
    RebuildPersons();
}

void TNamesForm::RebuildPersons()
{
    // Used only for comparing addresses with the new persons and not followed, so it does no harm
    // if the person is gone by now.
    TIndividual *previous = SelectedPerson();
    const QSignalBlocker block(PersonList);
    PersonList->clear();
    QList<TIndividual *> persons;
    if (const std::optional<TValueListEntry> v = SelectedValue()) {
        if (mode == emIslands) {
            // LetGo may have blanked the starting person, and the index is checked against the
            // current size of islands.
            if (v->object >= 0 && v->object < islands.size() && islands[v->object].startingindi)
                persons = IslandMembers(islands[v->object].startingindi);
        } else {
            persons = PersonsWithValue(CurrentTree(), mode, *v);
        }
    }
    sortPersons(persons);
    int row = persons.isEmpty() ? -1 : 0;
    for (qsizetype i = 0; i < persons.size(); ++i) {
        auto *item = new QListWidgetItem(persons[i]->name(), PersonList);
        item->setData(RolePerson, QVariant::fromValue<void *>(persons[i]));
        item->setToolTip(PlainToolTip(persons[i]->InfoTip()));
        // Keeps the selected person when the new list still contains them; otherwise the first row
        // is taken, or none if the list is empty.
        if (persons[i] == previous) row = int(i);
    }
    PersonList->setCurrentRow(row);
    UpdateButtons();
}

void TNamesForm::UpdateButtons()
{
    const bool value = ValueList->currentItem() != nullptr;
    const bool person = PersonList->currentItem() != nullptr;
    // A group of persons has no text that could be edited.
    ButtonEdit->setEnabled(value && mode != emIslands);
    ButtonDelete->setEnabled(value);
    ButtonAddPerson->setEnabled(value);
    ButtonGoto->setEnabled(person);
    ButtonRemovePerson->setEnabled(person && value);
}

void TNamesForm::Notify()
{
    // Loads the changed record into the person editor again. Input still pending there must have
    // been stored first, which is what writeBackPersonEditor is for.
    if (IndiForm && IndiForm->currentindi) IndiForm->ReloadIndividual();
    if (MainWindow()) MainWindow()->DataChangedForLayout();
}

namespace
{
void writeBackPersonEditor()
{
    // The commands call this before changing records: it stores what stands in the person editor,
    // so that the reload in Notify does not replace it with older data.
    if (IndiForm && IndiForm->currentindi) IndiForm->GetIndividual();
}
} // namespace

// ------------------------------------------------------------------ per-person operations

void TNamesForm::AddInfoToPerson(TIndividual *indi, const QString &info)
{
    if (!indi || info.isEmpty()) return;
    if (mode == emLastnames) return indi->AddLastName(info);
    if (mode == emFirstnames) return indi->AddFirstName(info);
    const TEventCode code = EditModeEventCode(mode);
    if (code == evNONE) return;
    // A person who already has the value is left alone, so adding twice creates no duplicate
    // event.
    for (const TEvent *ev : indi->Events())
        if (ev->code == code && ev->eventtype == info) return;
    auto *ev = new TEvent(CurrentTree());
    ev->code = code;
    ev->eventtype = info;
    indi->AddEvent(ev);
}

void TNamesForm::RemoveInfoFromPerson(TIndividual *indi, const QString &info)
{
    if (!indi) return;
    if (mode == emLastnames) return indi->RemoveLastName(info);
    if (mode == emFirstnames) return indi->RemoveFirstName(info);
    const TEventCode code = EditModeEventCode(mode);
    if (code == evNONE) return;
    // The events are collected first, because removing them inside the loop would change the list
    // being walked.
    QList<TEvent *> gone;
    for (TEvent *ev : indi->Events())
        if (ev->code == code && ev->eventtype == info) gone.append(ev);
    for (TEvent *ev : gone) {
        // RemoveEvent detaches the event from the person, and the delete after it frees it; the
        // order must not be swapped.
        indi->RemoveEvent(ev);
        delete ev;
    }
}

void TNamesForm::ReplaceInfoForPerson(TIndividual *indi, const QString &oldinfo, const QString &newinfo)
{
    if (!indi) return;
    switch (mode) {
    case emLastnames:
    case emFirstnames:
        // Replaces the value in all names that match exactly, as one person may carry it more than
        // once.
        for (int i = 0; i < indi->NameCount(); ++i) {
            TName *n = indi->NameGet(i);
            if (mode == emLastnames && n->Lastname() == oldinfo) n->SetLastname(newinfo);
            if (mode == emFirstnames && n->Firstname() == oldinfo) n->SetFirstname(newinfo);
        }
        break;
    case emDeathCauses:
        for (TEvent *ev : indi->Events())
            if (ev->code == evDEAT && ev->Cause() == oldinfo) {
                ev->SetCause(newinfo);
                ev->Touch();
            }
        break;
    case emWitnessRoles:
        for (TEvent *ev : indi->Events()) {
            if (ev->code != evWITN) continue;
            TWitnessRecord *rec = ev->FindWitnessRec();
            // oldwicode, oldwisex and newwicode are members that EditClick sets beforehand; this
            // case depends on them as well as on the arguments.
            if (!rec || rec->code != oldwicode) continue;
            // Built-in roles match by the attendee's sex, the others by their text.
            const bool builtIn = oldwicode == wiGodParent || oldwicode == wiMarriageWitness;
            if (builtIn ? !(oldwisex & sexBit(indi)) : rec->witnesstype != oldinfo) continue;
            // EditClick sets the new code to wiOther, so a renamed built-in role becomes a
            // free-text role.
            rec->code = newwicode;
            rec->witnesstype = newinfo;
            ev->Touch();
            // The role also belongs to the event of the person or family attended, so that record
            // is touched as well.
            if (rec->witnessedrec) rec->witnessedrec->Touch();
        }
        break;
    case emMarriageTypes: {
        // The list shows a placeholder for marriages without a type, while the events themselves
        // hold an empty string.
        const QString from = oldinfo == kEmptyType ? QString() : oldinfo;
        // A family is reached once through each partner. The second visit normally finds nothing,
        // as the old type is already replaced.
        forFamilies(indi, [&](TFamily *fam) {
            for (TEvent *ev : fam->Events())
                if (ev->code == evMARR && ev->eventtype == from) {
                    ev->eventtype = newinfo;
                    ev->Touch();
                    fam->Touch();
                }
        });
        break;
    }
    default: {
        const TEventCode code = EditModeEventCode(mode);
        // Modes without an attribute code, such as emEventTypes, have nothing to replace here.
        if (code == evNONE) break;
        for (TEvent *ev : indi->Events())
            if (ev->code == code && ev->eventtype == oldinfo) {
                ev->eventtype = newinfo;
                ev->Touch();
                indi->Touch();
            }
        break;
    }
    }
}

// ------------------------------------------------------------------ commands

void TNamesForm::AddValueClick()
{
    if (!HasValueCommands() || !CurrentTree()) return;
    const std::optional<QString> text = queryText(EditModeTitleId(mode), QString());
    if (!text || text->isEmpty()) return;
    // A value that is already listed is selected, and nothing is added.
    for (int i = 0; i < ValueList->count(); ++i)
        if (ValueList->item(i)->data(RoleValue).toString() == *text) {
            ValueList->setCurrentRow(i);
            return;
        }
    writeBackPersonEditor();
    // A value exists only through the persons who carry it, so the new text is stored by giving it
    // to the persons chosen here. The unique_ptr frees the returned list, not the persons.
    std::unique_ptr<TIndividuals> chosen(SelectIndividuals(modeBoth, *text, genderDontCare,
                                                           mode == emLastnames ? *text : QString(), nullptr));
    if (!chosen) return;
    for (TIndividual *indi : *chosen) {
        AddInfoToPerson(indi, *text);
        Notify();
        Rebuild();
    }
    // Rebuild restores the earlier selection, so the new value has to be selected explicitly. The
    // signals are live here, and the person list follows.
    for (int i = 0; i < ValueList->count(); ++i)
        if (ValueList->item(i)->data(RoleValue).toString() == *text) ValueList->setCurrentRow(i);
}

void TNamesForm::AddPersonClick()
{
    // A copy is needed: returning from the dialog activates this window, and changeEvent then
    // rebuilds the list.
    const std::optional<TValueListEntry> v = SelectedValue();
    if (!HasValueCommands() || !v) return;
    writeBackPersonEditor();
    std::unique_ptr<TIndividuals> chosen(
        SelectIndividuals(modeSelect, GetText(EditModeTitleId(mode)), genderDontCare, QString(), nullptr));
    if (!chosen || chosen->isEmpty()) return;
    // Everyone is handled before the lists are refreshed, so Notify and Rebuild run once.
    for (TIndividual *indi : *chosen) AddInfoToPerson(indi, v->text);
    Notify();
    Rebuild();
}

void TNamesForm::RemovePersonClick()
{
    // Value and person are both read before anything changes, since Rebuild replaces the rows they
    // come from.
    const std::optional<TValueListEntry> v = SelectedValue();
    TIndividual *indi = SelectedPerson();
    if (!HasValueCommands() || !v || !indi) return;
    writeBackPersonEditor();
    RemoveInfoFromPerson(indi, v->text);
    Notify();
    Rebuild();
}

void TNamesForm::DeleteValueClick()
{
    const std::optional<TValueListEntry> v = SelectedValue();
    if (!HasValueCommands() || !v) return;
    // Supplies the value to the confirmation that follows and must stay in scope while the
    // question is shown.
    const TConfirmSubjectScope about(v->text);
    if (!ConfirmDeleteMassInfo()) return;
    writeBackPersonEditor();
    // PersonsWithValue returns a finished list, so removing values during the loop does not affect
    // which persons are visited.
    for (TIndividual *indi : PersonsWithValue(CurrentTree(), mode, *v)) RemoveInfoFromPerson(indi, v->text);
    Notify();
    Rebuild();
}

void TNamesForm::EditClick()
{
    const std::optional<TValueListEntry> v = SelectedValue();
    TFamTree *tree = CurrentTree();
    if (!v || !tree || mode == emIslands || mode == emUnknown) return;
    if (mode == emEventTypes) {
        // User-defined types and codes that retaggable refuses cannot be edited, and a double
        // click on them does nothing.
        if (!v->text.endsWith(kStandardSuffix) || !retaggable(v->object)) return;
        TEditEventTypeForm dialog(TEventCode(v->object), this);
        // The hook can stand in for running the dialog; the result is judged in the same way.
        const int result = EditEventTypeRunHook ? EditEventTypeRunHook(&dialog) : dialog.exec();
        if (result != QDialog::Accepted) return;
        if (dialog.evcode == TEventCode(v->object)) return;
        writeBackPersonEditor();
        RetagEvents(tree, TEventCode(v->object), dialog.evcode, dialog.evtype);
        Rebuild();
        Notify();
        return;
    }
    QString old = v->text;
    if (mode == emWitnessRoles) {
        oldwicode = TWitnessCode(v->object);
        oldwisex = 7;
        // Derives the sex mask from the suffix: "|SF" gives 1, and "|SM" gives 6, male or unknown.
        // This mirrors roleValue, which files everyone not recorded as female under "|SM".
        if (oldwicode == wiGodParent) oldwisex = old.endsWith(QStringLiteral("|SF")) ? 1 : 6;
        // The user edits the plain name without its suffix; "Witness|S" is offered as "Witness".
        if (old.contains(u'|')) old.truncate(old.indexOf(u'|'));
        newwicode = wiOther;
    }
    const std::optional<QString> text = queryText(EditModeTitleId(mode), old);
    // Cancelling or confirming the unchanged text ends the command before a record is touched.
    if (!text || *text == old) return;
    writeBackPersonEditor();
    for (TIndividual *indi : tree->INDIviduals) ReplaceInfoForPerson(indi, mode == emWitnessRoles ? old : v->text, *text);
    Rebuild();
    Notify();
}

void TNamesForm::ConvertClick(TConvertMode how)
{
    // The button is hidden in other modes. The check also matters because ConvertNames would take
    // every mode but emLastnames for first names.
    if (mode != emLastnames && mode != emFirstnames) return;
    writeBackPersonEditor();
    ConvertNames(CurrentTree(), mode == emLastnames, how);
    Rebuild();
    Notify();
}

void TNamesForm::GotoClick()
{
    if (TIndividual *indi = SelectedPerson(); indi && MainWindow()) MainWindow()->ShowObject(indi);
}

// ------------------------------------------------------------------ window events

void TNamesForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // oldheight is 0 until the first showing, so the even split is made once and the user's later
    // position of the splitter survives. A height of 501 gives 250 and 251.
    if (oldheight == 0) {
        const int h = Splitter->height();
        Splitter->setSizes({h / 2, h - h / 2});
        oldheight = height();
    }
}

void TNamesForm::changeEvent(QEvent *event)
{
    // Data may have changed in other windows meanwhile, so the lists are read again whenever this
    // window becomes active. Rebuild keeps the selection where it can.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Rebuild();
    QWidget::changeEvent(event);
}

void TNamesForm::keyPressEvent(QKeyEvent *event)
{
    // The key works in every mode, even where the button is hidden, because AddValueClick checks
    // HasValueCommands itself; EditClick likewise checks the mode for F2.
    if (event->key() == Qt::Key_Insert) {
        AddValueClick();
        return;
    }
    if (event->key() == Qt::Key_F2) {
        EditClick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TNamesForm::closeEvent(QCloseEvent *event)
{
    // The window lives on for a moment after closing, so the lists and the person pointers in them
    // are dropped now.
    ValueList->clear();
    PersonList->clear();
    islands.clear();
    if (mode != emDeathCauses && !PlacementName().isEmpty()) SaveFormDimensions(PlacementName(), this);
    // Emptied here and not just in the destructor, so that OpenNamesForm makes a new window
    // instead of returning one that is about to be freed.
    if (mode < EditModeCount && NamesForms[mode] == this) NamesForms[mode] = nullptr;
    // Freed later; the main window must not hand it out meanwhile.
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(event);
}

TNamesForm *OpenNamesForm(TEditMode mode)
{
    // Rejects emUnknown and numbers outside the range before they are used as an array index.
    if (mode <= emUnknown || mode >= EditModeCount) return nullptr;
    if (!NamesForms[mode]) {
        auto *form = new TNamesForm;
        // The slot is filled before SetMode, which shows the window, so a call arriving meanwhile
        // finds this window and does not create a second one.
        NamesForms[mode] = form;
        form->SetMode(mode);
    }
    return NamesForms[mode];
}
