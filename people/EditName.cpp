/*
 * Edits the names of one person: a list of names and variants at the left, the fields, sources and
 * notes of the selected name at the right. EditPersonNames opens the window and Load binds it to a
 * person; BuildNames refills the list, NameListClick copies the selected name into the fields, and
 * AnyChange writes edits into the record as they are typed, so OK has nothing left to save. The
 * setup flag keeps filling the fields from counting as typing. Names can vanish meanwhile, so rows
 * hold only keys, which RowName looks up among the person's present names.
 */
#include "people/EditName.h"

#include "model/ShellServices.h"
#include "controls/AttachmentLists.h"
#include "controls/DialogFonts.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/QuorSmartEdit.h"
#include "controls/RecordDrag.h"
#include "controls/RecordFollower.h"
#include "controls/RichEditLine.h"
#include "controls/SetupConfirm.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/StringTools.h"
#include "people/EditNote.h"
#include "people/Indi.h"
#include "platform/ZoltEvents.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// The editor now open, set by EditPersonNames. The window clears it on closing and in its
// destructor, but only while it still points to that window, so the end of an old editor cannot
// wipe out the pointer to a newer one.
TEditNameForm *EditNameForm = nullptr;

namespace
{
// The line edits enforce this limit themselves through setMaxLength; Firstname is cut to it by
// hand in its textChanged handler.
constexpr int kMaxText = 120;
// Besides shifting the text, an indent above 0 marks a row as a variant: the walks up to the base
// name test for it, so this must not become 0.
constexpr int kIndent = 25;
// The main window's pictures: delete a name, sources, notes.
constexpr int kDeletePicture = 233;
constexpr int kSourcePicture = 43;
constexpr int kNotePicture = 49;

// The address serves as an identity only. Keys are compared with those of existing names and not
// turned back into pointers, so a row may outlive its name.
quintptr keyOf(const TName *n)
{
    return reinterpret_cast<quintptr>(n);
}

// A name piece as stored: a slash would end the surname of the GEDCOM name
// line, so it becomes a blank as in the person editor; trimmed.
QString cleanPiece(QString s)
{
    s.replace(u'/', u' ');
    // Trimming comes after the replacement, so that a slash at either end leaves no blank behind:
    // "/Berg/" is stored as "Berg".
    return s.trimmed();
}

// One pass only halves a run of blanks, hence the loop: four become two, then one.
// UpdateNameDisplay needs this because an empty name piece leaves the blanks on its two sides next
// to each other.
QString singleBlanks(QString s)
{
    while (s.contains(QLatin1String("  "))) s.replace(QLatin1String("  "), QLatin1String(" "));
    return s.trimmed();
}

QIcon picture(int index)
{
    return MainWindow() ? MainWindow()->RibbonImage(index) : QIcon();
}

// Draws a picture, or a glyph in its place when the main window has none.
void drawPicture(QPainter *p, const QRect &r, int index, const QString &glyph, const QColor &ink)
{
    const QIcon icon = picture(index);
    if (!icon.isNull()) {
        icon.paint(p, r);
        return;
    }
    p->save();
    p->setPen(ink);
    p->drawText(r, Qt::AlignCenter, glyph);
    p->restore();
}

// A row of the name list: caption, below it the type, indented for a variant;
// at the right the delete picture and marks for sources and notes.
class TNameItemDelegate : public QStyledItemDelegate
{
public:
    // The name list becomes the delegate's parent and owner, so form->NameList has to exist before
    // the delegate is made.
    TNameItemDelegate(TEditNameForm *form) : QStyledItemDelegate(form->NameList), form(form) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const QFontMetrics fm(option.font);
        // Room for two text lines and 8 pixels, but at least 36: a font height of 15 gives 38, one
        // of 13 gives 34 and so 36. The index plays no part, which suits the list's setting that
        // its rows share one size.
        return {120, std::max(36, 2 * fm.height() + 8)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // Text and icon are emptied so that the style paints only the background, selection and
        // focus; the two text lines and the pictures are then drawn by hand on top.
        opt.text.clear();
        opt.icon = QIcon();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor ink = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QColor grey = selected ? ink : opt.palette.color(QPalette::Disabled, QPalette::Text);
        const QRect r = opt.rect;
        const int indent = index.data(NameItemIndentRole).toInt();
        // The 70 pixels at the right stay free for the pictures, the leftmost of which starts 64
        // pixels from the edge. A variant in a row 230 wide gets 230 - 4 - 25 - 70 = 131 pixels of
        // text; in a very narrow list the width stops at 0 instead of going negative.
        const QRect text(r.left() + 4 + indent, r.top() + 3, std::max(0, r.width() - 4 - indent - 70), r.height() - 6);
        const QFontMetrics fm(opt.font);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(ink);
        const QString caption = index.data(Qt::DisplayRole).toString();
        painter->drawText(QRect(text.left(), text.top(), text.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(caption, Qt::ElideRight, text.width()));
        QFont small = opt.font;
        // A font set in pixels reports a point size of -1, which the lower limit of 6 turns into a
        // usable size; a 10 point font gives 8.5.
        small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
        painter->setFont(small);
        painter->setPen(grey);
        const QFontMetrics sm(small);
        painter->drawText(QRect(text.left(), text.top() + fm.height() + 1, text.width(), sm.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          sm.elidedText(index.data(NameItemInfoRole).toString(), Qt::ElideRight, text.width()));
        // Back to the full size, because drawPicture may draw a glyph with the painter's font.
        painter->setFont(opt.font);
        if (index.data(NameItemSourcesRole).toBool())
            drawPicture(painter, QRect(r.right() - 64, r.top() + 10, 16, 16), kSourcePicture, QStringLiteral("\u00a7"),
                        ink);
        if (index.data(NameItemNotesRole).toBool())
            drawPicture(painter, QRect(r.right() - 48, r.top() + 10, 16, 16), kNotePicture, QStringLiteral("\u270e"),
                        ink);
        // The place comes from DeletePictureRect, which eventFilter asks as well, so the picture
        // and the area that reacts to a click cannot drift apart.
        if (index.data(NameItemDeleteRole).toBool())
            drawPicture(painter, form->DeletePictureRect(index.row()), kDeletePicture, QStringLiteral("\u2715"), ink);
        painter->restore();
    }

private:
    TEditNameForm *form;
};

// The name editor's sources and notes pages: the attachment lists of the other
// editors, with a name for holder (a name is no record).
class TNameCitationList : public TAttachmentList
{
public:
    explicit TNameCitationList(QWidget *parent) : TAttachmentList(parent, QStringLiteral("NameSources"), 5159)
    {
        SetPagePictures(43, 51);
        UpdateButtons();
    }
    // A callback instead of a stored pointer: the selected name may change or be deleted between
    // two operations, so the name is asked for anew. It yields null when there is none. touched,
    // also set by the form, marks the person as changed.
    std::function<TName *()> holder;
    std::function<void()> touched;

    TName *Holder() const { return holder ? holder() : nullptr; }

    // Finds the selected row's citation by comparing its key with the citations the name has now.
    // Null means no name, no selected row, or a citation that has gone since the list was built.
    TSourceCit *CurrentCitation() const
    {
        TName *n = Holder();
        const quintptr key = CurrentKey();
        if (!n || !key) return nullptr;
        for (TSourceCit *c : n->SourceCits())
            if (reinterpret_cast<quintptr>(RecordKey(c)) == key) return c;
        return nullptr;
    }

    void Build() override
    {
        // Clearing the list loses the selection, so the key is kept from before and the row chosen
        // again by it at the end.
        const quintptr was = CurrentKey();
        List->clear();
        if (TName *n = Holder(); n && n->HasSources()) {
            QList<std::pair<QString, TSourceCit *>> rows;
            for (TSourceCit *c : n->SourceCits())
                if (c) rows.append({c->shorttext(), c});
            // Rows are gathered and sorted before they go into the list; citations with equal
            // texts keep the order they have in the name.
            std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
                return QString::localeAwareCompare(a.first, b.first) < 0;
            });
            for (const auto &[text, c] : rows) AddRow(text, RecordKey(c));
        }
        SelectRow(was);
    }

    TSourceCit *AddCitation(TSource *source)
    {
        TName *n = Holder();
        // Source and name have to belong to the same tree, or the new citation would tie two trees
        // together. Null tells the caller that nothing was added.
        if (!n || !source || source->Tree() != n->Tree()) return nullptr;
        auto *c = new TSourceCit(n->Tree());
        c->SetSource(source);
        n->AddSourceCit(c);
        if (touched) touched();
        Build();
        // Build chooses the row that was current before, so the new citation is selected after it.
        SelectRow(reinterpret_cast<quintptr>(RecordKey(c)));
        Changed();
        return c;
    }

    void AddClick() override
    {
        if (!Holder() || !MainWindow()) return;
        TSource *source = MainWindow()->ChooseSource(window());
        // The chooser ran the event loop: the name may have gone meanwhile.
        if (TSourceCit *c = source ? AddCitation(source) : nullptr) MainWindow()->ShowSource(source, c);
    }

    void EditClick() override
    {
        TSourceCit *c = CurrentCitation();
        if (c && c->source() && MainWindow()) MainWindow()->ShowSource(c->source(), c);
    }

    void DeleteClick() override
    {
        TName *n = Holder();
        TSourceCit *c = CurrentCitation();
        // A selection without a matching citation means the list is out of date; it is rebuilt and
        // nothing is deleted. DeleteClick of the notes page does the same.
        if (!n || !c) return Build();
        // Taken before the drop: SourceChanged needs the source at the end, when the citation is
        // no longer used.
        TSource *source = c->source();
        n->DropSourceCit(c);
        MarkTreeModified(n->Tree());
        if (touched) touched();
        Build();
        Changed();
        if (source && MainWindow()) MainWindow()->SourceChanged(source);
    }

    bool Accepts(const TRecordDrag &drag) const override { return drag.kind == dkSource && Holder(); }

    bool Drop(const TRecordDrag &drag) override
    {
        TSource *source = DraggedSource(drag);
        if (!source || !Holder()) return false;
        ShowPage();
        // Accepts looks only at the kind of drag and at whether there is a name; a source from
        // another tree is turned down here, by AddCitation, and the drop then counts as not taken.
        if (!AddCitation(source)) return false;
        if (MainWindow()) MainWindow()->SourceChanged(source);
        return true;
    }
};

class TNameNoteList : public TAttachmentList
{
public:
    explicit TNameNoteList(QWidget *parent) : TAttachmentList(parent, QStringLiteral("NameNotes"), 5209)
    {
        SetPagePictures(3, 49);
        AddButton->setToolTip(PlainToolTip(GetText(4270)));
        List->setDragEnabled(true);
        // The item passed in is ignored: the current row, looked up again through CurrentNote,
        // decides which note is dragged, and without one there is no drag data.
        List->DragData = [this](QListWidgetItem *) -> QMimeData * {
            TNote *n = CurrentNote();
            return n ? NewRecordDragData(dkNote, n) : nullptr;
        };
        UpdateButtons();
    }
    std::function<TName *()> holder;
    std::function<void()> touched;

    TName *Holder() const { return holder ? holder() : nullptr; }

    TNote *CurrentNote() const
    {
        TName *n = Holder();
        const quintptr key = CurrentKey();
        if (!n || !key) return nullptr;
        for (TNote *note : n->Notes())
            if (reinterpret_cast<quintptr>(RecordKey(note)) == key) return note;
        return nullptr;
    }

    void Build() override
    {
        const quintptr was = CurrentKey();
        List->clear();
        if (TName *n = Holder(); n && n->HasNotes()) {
            // The whole text, on one line.
            QList<std::pair<QString, TNote *>> rows;
            for (TNote *note : n->Notes())
                if (note) rows.append({note->Text.join(u' ').simplified(), note});
            // Sorted by the joined text, so the order is that of the rows as shown. Two lines
            // "Called  Bob" and " at sea" appear as "Called Bob at sea".
            std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
                return QString::localeAwareCompare(a.first, b.first) < 0;
            });
            for (const auto &[text, note] : rows) AddRow(text, RecordKey(note));
        }
        SelectRow(was);
    }

    // The list is the context object of the connection, so Qt drops it if the list is destroyed
    // before the editor. A null editor is ignored.
    void Follow(QWidget *editor)
    {
        // The list shows what the note editor did once it is gone.
        if (editor) connect(editor, &QObject::destroyed, this, [this] {
            Build();
            Changed();
        });
    }

    void AddClick() override
    {
        if (TName *n = Holder()) Follow(AddNewNote(nullptr, QString(), n));
    }

    void EditClick() override
    {
        if (TNote *note = CurrentNote()) Follow(EditExistingNote(note, QString()));
    }

    void DeleteClick() override
    {
        TName *n = Holder();
        TNote *note = CurrentNote();
        if (!n || !note) return Build();
        // A name can hold the same note more than once, so its own links are counted and compared
        // with the note's usage. With usage 3 and one link here, others still need the note and it
        // is only unlinked; with usage 1 and one link, or 2 and two, nothing else uses it and it
        // is deleted after a question.
        const int here = int(std::count(n->Notes().begin(), n->Notes().end(), note));
        if (note->data.usage > here) {
            n->DropNote(note);
        } else {
            const TConfirmSubjectScope about(note->shorttext());
            const bool yes = AttachmentConfirmDeleteNote ? AttachmentConfirmDeleteNote() : ConfirmDeleteNote();
            if (!yes) return;
            // The question ran the event loop.
            n = Holder();
            // The current note is looked up anew and compared by address only, so the old pointer
            // is not read before it is known to be valid still. If name or note changed during the
            // question, nothing is deleted.
            if (!n || CurrentNote() != note) return Build();
            // Unlinked before it is deleted, so that the name is not left with a pointer to a dead
            // note.
            n->DropNote(note);
            delete note;
        }
        MarkTreeModified(n->Tree());
        if (touched) touched();
        // The list of all notes is rebuilt as well, since the note is gone or has lost a link.
        if (IShellWindow *w = ShellWindow(TShellWindowKind::NotesList)) w->Rebuild(rbAll);
        Build();
        Changed();
    }

    bool Accepts(const TRecordDrag &drag) const override { return drag.kind == dkNote && Holder(); }

    bool Drop(const TRecordDrag &drag) override
    {
        TNote *note = DraggedNote(drag);
        TName *n = Holder();
        if (!note || !n || note->Tree() != n->Tree()) return false;
        ShowPage();
        // A note the name already has is not linked a second time, but the drop still counts as
        // taken.
        if (!n->HasNote(note)) {
            n->AddNote(note);
            if (touched) touched();
            if (IShellWindow *w = ShellWindow(TShellWindowKind::NotesList)) w->Rebuild(rbAll);
        }
        Build();
        Changed();
        return true;
    }
};

QLabel *fieldLabel(QWidget *parent, int tag, QWidget *buddy)
{
    auto *l = NewPlainLabel(GetText(tag), parent);
    l->setProperty("Tag", tag);
    l->setBuddy(buddy);
    return l;
}

TQuorSmartEdit *pieceEdit(QWidget *parent, const QString &name)
{
    auto *e = new TQuorSmartEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(kMaxText);
    return e;
}
} // namespace

// ------------------------------------------------------------------ suggestions

QStringList BuildNamePieceSuggestions(TFamTree *tree, const QString &text, QString (TName::*piece)() const)
{
    // Shorter text would match too much to be of use, so the search through the whole tree starts
    // at three characters.
    if (!tree || text.size() < 3) return {};
    const QString up = UpperCaseLatin1(text);
    QStringList found;
    for (int i = 0; i < tree->INDIviduals.Count() && found.size() <= 20; ++i) {
        const TIndividual *p = tree->INDIviduals.GetItem(i);
        if (!p) continue;
        for (int k = 0; k < p->NameCount() && found.size() <= 20; ++k) {
            const TName *n = p->NameGet(k);
            // Most names have no pieces: nothing to decode then.
            if (!n || !n->extension) continue;
            const QString value = (n->*piece)();
            // The typed text has to be the start of the value, whatever the case: "von" finds "Von
            // der". The length is tested first, so that a shorter value is passed over without
            // being converted.
            if (value.size() < up.size() || UpperCaseLatin1(value.left(up.size())) != up) continue;
            // Values that differ only in case count as one; the spelling met first is offered.
            if (!found.contains(value, Qt::CaseInsensitive)) found.append(value);
        }
    }
    // Only 1 to 19 different values are offered. From 20 on the result is thrown away, which is
    // why both loops may stop as soon as they hold more than 20 instead of reading the rest of the
    // tree.
    if (found.isEmpty() || found.size() >= 20) return {};
    found.sort(Qt::CaseInsensitive);
    return found;
}

// ------------------------------------------------------------------ the window

TEditNameForm::TEditNameForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("EditNameForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", 5370);
    setWindowTitle(GetText(5370));
    setFont(DialogFont());
    follower = new TRecordFollower(this);
    follower->Orphaned = [this] { return indi.Lost(); };
    // A name of the list that went (the person editor or a merge took it): shown again.
    follower->LetGo = [this](const void *record) {
        if (!record) return false;
        // The record may be on its way out, so it is only compared by address with the keys of the
        // rows and not read. A match asks for a new list; records not shown here are of no
        // concern.
        for (int i = 0; i < NameList->count(); ++i)
            if (NameList->item(i)->data(NameItemKeyRole).value<quintptr>() == reinterpret_cast<quintptr>(record))
                return true;
        return false;
    };
    follower->Refresh = [this] {
        if (PersonAlive()) BuildNames();
    };

    auto *outer = new QVBoxLayout(this);
    auto *main = new QHBoxLayout;
    outer->addLayout(main, 1);

    // The names at the left.
    auto *left = new QVBoxLayout;
    NameList = new TQuorListBox(this);
    NameList->setObjectName(QStringLiteral("NameList"));
    NameList->setItemDelegate(new TNameItemDelegate(this));
    NameList->setMinimumWidth(230);
    NameList->setUniformItemSizes(true);
    // Mouse presses on the list arrive at its viewport, not at the list widget itself. The filter
    // has to sit there to catch a click on a delete picture before the list treats it as a
    // selection.
    NameList->viewport()->installEventFilter(this);
    NameList->viewport()->setMouseTracking(true);
    left->addWidget(NameList, 1);
    ButtonAddName = new QPushButton(GetText(3204), this);
    ButtonAddName->setObjectName(QStringLiteral("ButtonAddName"));
    ButtonAddName->setProperty("Tag", 3204);
    left->addWidget(ButtonAddName);
    main->addLayout(left);
    connect(NameList, &QListWidget::currentRowChanged, this, [this] { NameListClick(); });
    connect(ButtonAddName, &QPushButton::clicked, this, &TEditNameForm::ButtonAddNameClick);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    main->addWidget(PageControl1, 1);
    DataPage = new QWidget(PageControl1);
    DataPage->setObjectName(QStringLiteral("DataPage"));
    DataPage->setProperty("Tag", 5040);
    PageControl1->addTab(DataPage, GetText(5040));

    auto *grid = new QGridLayout(DataPage);
    ComboBox1 = new QComboBox(DataPage);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    grid->addWidget(ComboBox1, 0, 1, 1, 2);
    // activated is sent only when the user picks an entry, so filling the box or setting its index
    // in code does not write a type into the name.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });

    Lastname = pieceEdit(DataPage, QStringLiteral("Lastname"));
    Lastname->OnBuildItems = [this](TQuorSmartEdit *e, const QString &s) {
        e->Items = PersonAlive() ? BuildLastNameSuggestions(tree, s) : QStringList();
    };
    grid->addWidget(fieldLabel(DataPage, 5013, Lastname), 1, 0);
    grid->addWidget(Lastname, 1, 1, 1, 2);

    Firstname = new TRichEditLine(DataPage);
    Firstname->setObjectName(QStringLiteral("Firstname"));
    Firstname->setContextMenuPolicy(Qt::CustomContextMenu);
    ButtonUnderlineName = new QToolButton(DataPage);
    ButtonUnderlineName->setObjectName(QStringLiteral("ButtonUnderlineName"));
    ButtonUnderlineName->setText(QStringLiteral("U"));
    // Without focus of its own the button leaves the cursor and focus in Firstname, the field
    // whose underline it toggles.
    ButtonUnderlineName->setFocusPolicy(Qt::NoFocus);
    {
        QFont f = ButtonUnderlineName->font();
        f.setUnderline(true);
        ButtonUnderlineName->setFont(f);
    }
    grid->addWidget(fieldLabel(DataPage, 5012, Firstname), 2, 0);
    grid->addWidget(Firstname, 2, 1);
    grid->addWidget(ButtonUnderlineName, 2, 2);
    connect(ButtonUnderlineName, &QToolButton::clicked, this, &TEditNameForm::ButtonUnderlineNameClick);
    connect(Firstname, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { ShowFirstnameMenu(Firstname->mapToGlobal(pos)); });

    // Name pieces with an example each.
    auto *pieces = new QGroupBox(GetText(5060), DataPage);
    pieces->setObjectName(QStringLiteral("GroupPieces"));
    pieces->setProperty("Tag", 5060);
    auto *pg = new QGridLayout(pieces);
    NPFX = pieceEdit(pieces, QStringLiteral("NPFX"));
    SPFX = pieceEdit(pieces, QStringLiteral("SPFX"));
    NSFX = pieceEdit(pieces, QStringLiteral("NSFX"));
    const struct {
        TQuorSmartEdit *edit;
        int tag;
        QString (TName::*piece)() const;
    } rows[] = {{NPFX, 5061, &TName::NamePrefix}, {SPFX, 5062, &TName::SurnamePrefix}, {NSFX, 5063, &TName::NameSuffix}};
    int r = 0;
    for (const auto &row : rows) {
        // The lambda runs long after this loop, when the local array is gone, so the member
        // pointer is copied into it instead of being read through row.
        auto getter = row.piece;
        row.edit->OnBuildItems = [this, getter](TQuorSmartEdit *e, const QString &s) {
            e->Items = PersonAlive() ? BuildNamePieceSuggestions(tree, s, getter) : QStringList();
        };
        pg->addWidget(fieldLabel(pieces, row.tag, row.edit), r, 0);
        pg->addWidget(row.edit, r, 1);
        auto *example = NewRichLabel(QString(), pieces);
        // PostLanguageChange finds these labels again by their names, Example1 to Example3, and
        // relies on the order of the rows above.
        example->setObjectName(QStringLiteral("Example%1").arg(r + 1));
        pg->addWidget(example, r, 2);
        ++r;
    }
    pg->setColumnStretch(1, 1);
    grid->addWidget(pieces, 3, 0, 1, 3);

    // Order and the two previews.
    auto *order = new QGroupBox(GetText(5064), DataPage);
    order->setObjectName(QStringLiteral("GroupOrder"));
    order->setProperty("Tag", 5064);
    auto *og = new QGridLayout(order);
    SurnameLastOrder = new QRadioButton(GetText(5065), order);
    SurnameLastOrder->setObjectName(QStringLiteral("SurnameLastOrder"));
    SurnameLastOrder->setProperty("Tag", 5065);
    SurnameLastOrder->setChecked(true);
    SurnameFirstOrder = new QRadioButton(GetText(5066), order);
    SurnameFirstOrder->setObjectName(QStringLiteral("SurnameFirstOrder"));
    SurnameFirstOrder->setProperty("Tag", 5066);
    SurnameLastDisplay = NewRichLabel(QString(), order);
    SurnameLastDisplay->setObjectName(QStringLiteral("SurnameLastDisplay"));
    SurnameFirstDisplay = NewRichLabel(QString(), order);
    SurnameFirstDisplay->setObjectName(QStringLiteral("SurnameFirstDisplay"));
    og->addWidget(SurnameLastOrder, 0, 0);
    og->addWidget(SurnameLastDisplay, 0, 1);
    og->addWidget(SurnameFirstOrder, 1, 0);
    og->addWidget(SurnameFirstDisplay, 1, 1);
    og->setColumnStretch(1, 1);
    grid->addWidget(order, 4, 0, 1, 3);
    // clicked, unlike toggled, is not sent by setChecked, so showing the stored order of a name
    // does not count as a change.
    connect(SurnameLastOrder, &QRadioButton::clicked, this, &TEditNameForm::AnyChange);
    connect(SurnameFirstOrder, &QRadioButton::clicked, this, &TEditNameForm::AnyChange);

    auto *links = new QHBoxLayout;
    AddPhoneticName = NewRichLabel(QString(), DataPage);
    AddPhoneticName->setObjectName(QStringLiteral("AddPhoneticName"));
    AddRomanizedName = NewRichLabel(QString(), DataPage);
    AddRomanizedName->setObjectName(QStringLiteral("AddRomanizedName"));
    for (QLabel *l : {AddPhoneticName, AddRomanizedName}) {
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        links->addWidget(l);
    }
    links->addStretch(1);
    grid->addLayout(links, 5, 0, 1, 3);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(1, 1);
    connect(AddPhoneticName, &QLabel::linkActivated, this, [this] { ButtonAddPhoneticClick(); });
    connect(AddRomanizedName, &QLabel::linkActivated, this, [this] { ButtonAddRomanClick(); });

    // textChanged is also sent by setText, so code that fills these fields has to raise setup
    // first; AnyChange returns at once while it is set.
    for (TQuorSmartEdit *e : {Lastname, NPFX, SPFX, NSFX})
        connect(e, &QLineEdit::textChanged, this, &TEditNameForm::AnyChange);
    connect(Firstname, &QTextEdit::textChanged, this, [this] {
        if (setup) return;
        // At most as long as the other fields; the underline stays where it was.
        const int extra = int(Firstname->toPlainText().size()) - kMaxText;
        // A QTextEdit has no maximum length, so what goes beyond is removed from the end: 130
        // characters pasted into the empty field lose the last 10. Text inserted in the middle of
        // a full field pushes out its end.
        if (extra > 0) {
            // The removal changes the text again; blocked signals keep this handler from calling
            // itself.
            const QSignalBlocker block(Firstname);
            QTextCursor c(Firstname->document());
            c.setPosition(kMaxText);
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        AnyChange();
    });

    // Sources and notes of the selected name.
    auto *cits = new TNameCitationList(PageControl1);
    auto *notes = new TNameNoteList(PageControl1);
    // Asked on each use by both lists. It gives null once the person has left the tree, so the
    // lists then show nothing and refuse to add or drop.
    const auto holder = [this]() -> TName * { return PersonAlive() ? currentName.get() : nullptr; };
    const auto touched = [this] {
        if (PersonAlive()) indi->Touch();
    };
    cits->holder = holder;
    notes->holder = holder;
    cits->touched = touched;
    notes->touched = touched;
    NameSources = cits;
    NameNotes = notes;
    for (TAttachmentList *l : {NameSources, NameNotes}) {
        l->host.caption = [] { return QString(); };
        // The marks of the name list follow.
        l->host.changed = [this] {
            if (QListWidgetItem *item = NameList->currentItem(); item && currentName) {
                item->setData(NameItemSourcesRole, currentName->HasSources());
                item->setData(NameItemNotesRole, currentName->HasNotes());
            }
        };
    }
    NameSources->setProperty("Tag", 5150);
    NameNotes->setProperty("Tag", 5200);
    PageControl1->addTab(NameSources, GetText(5150));
    PageControl1->addTab(NameNotes, GetText(5200));
    AcceptAttachmentDrops(this, {NameSources, NameNotes});

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OKbutton = new QPushButton(GetText(3000), this);
    OKbutton->setObjectName(QStringLiteral("OKbutton"));
    OKbutton->setProperty("Tag", 3000);
    OKbutton->setDefault(true);
    bottom->addWidget(OKbutton);
    outer->addLayout(bottom);
    connect(OKbutton, &QPushButton::clicked, this, &TEditNameForm::OKbuttonClick);
    // Enter and Escape act as OK, which is default and cancel button at once.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
        auto *s = new QShortcut(QKeySequence(key), this);
        connect(s, &QShortcut::activated, this, [this, key] {
            // Enter in a source or note list opens its row, as in the other editors.
            if (key != Qt::Key_Escape)
                for (TAttachmentList *l : {NameSources, NameNotes})
                    if (QApplication::focusWidget() == l->List && l->List->currentRow() >= 0) return l->EditClick();
            // The shortcuts bypass the button, so its state is asked here: while first and last
            // name are both blank, Enter and Escape do nothing.
            if (OKbutton->isEnabled()) OKbuttonClick();
        });
    }

    resize(680, 460);
    // Reaches for the two attachment lists, the link labels, the type box and the example labels,
    // so it can run only now that they exist.
    PostLanguageChange();
    // No name is loaded yet; NameListClick enables the pages once a row with a name is selected.
    PageControl1->setEnabled(false);
    RestoreFormDimensions(QStringLiteral("EditName"), this);
}

TEditNameForm::~TEditNameForm()
{
    // A window destroyed without being closed gets no closeEvent, so its clean-up is repeated
    // here. After a normal close WindowClosed is therefore called twice.
    if (EditNameForm == this) EditNameForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
}

bool TEditNameForm::PersonAlive() const
{
    // The order of the tests matters: the tree is compared with the current one before it is used,
    // so a tree that has been closed is not touched. The last test catches a person who still
    // exists but is no longer listed in the tree.
    return indi && tree && CurrentTree() == tree && tree->INDIviduals.indexOf(indi.get()) >= 0;
}

TRecord *TEditNameForm::EditedRecord() const
{
    return PersonAlive() ? indi.get() : nullptr;
}

void TEditNameForm::ShowRecord(TRecord *rec, TRecord *)
{
    // Null, or a record that is no person, leaves the editor as it is.
    if (auto *p = dynamic_cast<TIndividual *>(rec)) Load(p);
}

void TEditNameForm::Rebuild(unsigned parts)
{
    if (finished) return;
    // BuildNames ends in NameListClick, which rebuilds sources and notes too, so nothing else is
    // left to do.
    if (parts & rbAll) return BuildNames();
    if (parts & rbNotes) BuildNotes();
    if (parts & (rbSources | rbCitations)) BuildSources();
}

// With no current name BuildNames selects the first row, the primary name. For a null person
// PersonAlive is false, so the list stays empty and the pages are disabled.
void TEditNameForm::Load(TIndividual *person)
{
    indi = person;
    tree = person ? person->Tree() : nullptr;
    follower->Follow(tree);
    currentName = nullptr;
    currentBaseName = nullptr;
    BuildNames();
}

// ------------------------------------------------------------------ the list

TName *TEditNameForm::RowName(int row) const
{
    const QListWidgetItem *item = NameList->item(row);
    if (!item || !PersonAlive()) return nullptr;
    // The key is searched among the names the person has now, each followed by its romanized and
    // phonetic variants. A name deleted since the list was built gives null here instead of a dead
    // pointer, so callers have to test the result.
    const quintptr key = item->data(NameItemKeyRole).value<quintptr>();
    for (int i = 0; i < indi->NameCount(); ++i) {
        TName *n = indi->NameGet(i);
        if (!n) continue;
        if (keyOf(n) == key) return n;
        if (!n->extension) continue;
        for (TName *v : n->Romanized())
            if (keyOf(v) == key) return v;
        for (TName *v : n->Phonetic())
            if (keyOf(v) == key) return v;
    }
    return nullptr;
}

QString TEditNameForm::NameTypeText(const TName *name)
{
    if (!name) return {};
    // Indexed by the name code, so it depends on the order of TNameCode. An entry of 0, like a
    // code past the end of the table, gives no text.
    static constexpr int ids[] = {9210, 9211, 9212, 9213, 0, 9231, 9232, 9233, 9230, 9221, 9222, 9220};
    const int id = name->code() < std::size(ids) ? ids[name->code()] : 0;
    return id ? GetText(id) : QString();
}

// Puts the state of the names into one string, a line per name, with its address, its level (0 for
// a name, 1 romanized, 2 phonetic), its code, order and pieces and the counts of sources and
// notes. The window compares it with builtSignature when activated, to notice changes made
// elsewhere. The address also reveals a name replaced by another with the same text.
QString TEditNameForm::Signature() const
{
    QString s;
    if (!PersonAlive()) return s;
    const auto add = [&s](const TName *n, int level) {
        s += QString::number(keyOf(n), 16) + u'|' + QString::number(level) + u'|' + QString::number(n->code()) + u'|' +
             QString::number(n->CulturalOrder()) + u'|' + n->Firstname() + u'|' + n->Lastname() + u'|' +
             n->NamePrefix() + u'|' + n->SurnamePrefix() + u'|' + n->NameSuffix() + u'|' +
             QString::number(n->SourceCitsCount()) + u'|' + QString::number(n->NoteCount()) + u'\n';
    };
    for (int i = 0; i < indi->NameCount(); ++i) {
        const TName *n = indi->NameGet(i);
        if (!n) continue;
        add(n, 0);
        if (!n->extension) continue;
        for (const TName *v : n->extension->FRomanized) add(v, 1);
        for (const TName *v : n->extension->FPhonetic) add(v, 2);
    }
    return s;
}

QRect TEditNameForm::DeletePictureRect(int row) const
{
    const QListWidgetItem *item = NameList->item(row);
    if (!item) return {};
    const QRect r = NameList->visualItemRect(item);
    // Centred in the height of the row: one 38 high puts the picture (38 - 16) / 2 = 11 pixels
    // below its top. The coordinates are those of the viewport, as are the painter's and the
    // mouse's. For a missing row the empty rectangle contains no point.
    return {r.right() - 22, r.top() + (r.height() - 16) / 2, 16, 16};
}

// Refills the list from the person and selects the current name again, so a caller who wants a
// certain name shown sets currentName first. It then loads that name into the fields, which makes
// it the way to refresh the whole window.
void TEditNameForm::BuildNames()
{
    setup = true;
    int select = -1;
    {
        // Without the block, clearing the list would run NameListClick, which resets currentName,
        // and the row to select again could not be found.
        const QSignalBlocker block(NameList);
        NameList->clear();
        const auto add = [this, &select](TName *n, int indent) {
            // Made with the list as parent, the item is in the list at once and count() includes
            // it: the first row sees 1 and gets no delete picture, and the index of the row just
            // added is count() - 1.
            auto *item = new QListWidgetItem(n->FullnamePlain(), NameList);
            item->setData(NameItemKeyRole, QVariant::fromValue(keyOf(n)));
            item->setData(NameItemInfoRole, NameTypeText(n));
            item->setData(NameItemIndentRole, indent);
            // The primary name cannot be deleted.
            item->setData(NameItemDeleteRole, NameList->count() > 1);
            item->setData(NameItemSourcesRole, n->HasSources());
            item->setData(NameItemNotesRole, n->HasNotes());
            // Record texts are never markup.
            item->setToolTip(PlainToolTip(n->FullnamePlain()));
            if (n == currentName.get()) select = NameList->count() - 1;
        };
        if (PersonAlive())
            for (int i = 0; i < indi->NameCount(); ++i) {
                TName *n = indi->NameGet(i);
                if (!n) continue;
                add(n, 0);
                if (!n->extension) continue;
                for (TName *v : n->Romanized()) add(v, kIndent);
                for (TName *v : n->Phonetic()) add(v, kIndent);
            }
        // If the current name is gone, the first row takes its place; an empty list keeps -1, no
        // row.
        if (select < 0 && NameList->count() > 0) select = 0;
        NameList->setCurrentRow(select);
    }
    builtSignature = Signature();
    setup = false;
    // The blocked signals reported no new row, so the fields are loaded by a direct call.
    NameListClick();
}

void TEditNameForm::NameListClick()
{
    // The calls to setText below send textChanged; with setup raised AnyChange ignores them and
    // does not write half-loaded fields into the name.
    setup = true;
    currentName = nullptr;
    currentBaseName = nullptr;
    const int row = NameList->currentRow();
    TName *n = row >= 0 ? RowName(row) : nullptr;
    PageControl1->setEnabled(n != nullptr);
    AddPhoneticName->setEnabled(n != nullptr);
    AddRomanizedName->setEnabled(n != nullptr);
    if (!n) {
        for (QLineEdit *e : std::initializer_list<QLineEdit *>{Lastname, NPFX, SPFX, NSFX}) e->clear();
        SetRichEditCallName(Firstname, QString());
        ComboBox1->clear();
        SurnameLastDisplay->clear();
        SurnameFirstDisplay->clear();
        setup = false;
        // With no name to edit, OK stays enabled so that the window can still be closed by it.
        OKbutton->setEnabled(true);
        // Called after currentName was reset, so both pages come up empty.
        BuildSources();
        BuildNotes();
        return;
    }
    currentName = n;
    // A variant's base is the nearest name above it that is no variant.
    int base = row;
    while (base > 0 && NameList->item(base)->data(NameItemIndentRole).toInt() > 0) --base;
    // With rows 0 (name), 1 and 2 (variants) and 3 (name), row 2 leads back to row 0, while row 3
    // is its own base.
    currentBaseName = RowName(base);
    FillTypeCombo();
    Lastname->setText(n->Lastname());
    SetRichEditCallName(Firstname, n->Firstname());
    NPFX->setText(n->NamePrefix());
    SPFX->setText(n->SurnamePrefix());
    NSFX->setText(n->NameSuffix());
    if (n->CulturalOrder() == namLastFirst)
        SurnameFirstOrder->setChecked(true);
    else
        SurnameLastOrder->setChecked(true);
    // The state of the fields is recorded once they are all filled; AnyChange later asks for the
    // differences from it. Taken earlier, it would make the fields filled afterwards look edited.
    fields.Clear();
    fields.Take({ComboBox1, Firstname, Lastname, NPFX, NSFX, SPFX, SurnameFirstOrder, SurnameLastOrder});
    setup = false;
    UpdateFirstnameEnabled();
    OKbutton->setEnabled(!(Lastname->text().trimmed().isEmpty() && Firstname->Text().trimmed().isEmpty()));
    UpdateNameDisplay();
    BuildSources();
    BuildNotes();
}

void TEditNameForm::FillTypeCombo()
{
    // Filling is no choice by the user, so the box stays silent. Each entry carries its code as
    // data, and the code is read from there, not from the position or the text.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    const TName *n = currentName;
    if (!n) return;
    // Variants and names draw on different sets of types, and a name whose base is itself is no
    // variant.
    const bool variant = n != currentBaseName.get();
    QList<std::pair<int, TNameCode>> entries;
    if (variant && n->IsPhonetic())
        entries = {{9221, phonHangul}, {9222, phonKana}, {9223, phonOther}};
    else if (variant)
        entries = {{9231, romanPinyin}, {9232, romanRomaji}, {9233, romanWadegiles}, {9234, romanOther}};
    else
        entries = {{9210, namCalled},
                   {9211, namAlias},
                   {9212, namMarried},
                   {9213, namWrittenVersion},
                   {9214, namUnspecified}};
    for (const auto &[id, code] : entries) ComboBox1->addItem(GetText(id), int(code));
    // A code the list does not offer selects nothing and is kept.
    ComboBox1->setCurrentIndex(ComboBox1->findData(int(n->code())));
}

void TEditNameForm::UpdateFirstnameEnabled()
{
    // A married name changes the surname only.
    const bool married = currentName && currentName.get() == currentBaseName.get() &&
                         ComboBox1->currentIndex() >= 0 && ComboBox1->currentData().toInt() == namMarried;
    Firstname->setEnabled(!married);
    ButtonUnderlineName->setEnabled(!married);
    QPalette pal = Firstname->palette();
    // Both colours are read from the form's palette, not from the field's own, so the normal
    // background comes back when the type is no longer namMarried.
    pal.setColor(QPalette::Base, married ? palette().color(QPalette::Window) : palette().color(QPalette::Base));
    Firstname->setPalette(pal);
}

void TEditNameForm::ComboBox1Change()
{
    UpdateFirstnameEnabled();
    AnyChange();
}

void TEditNameForm::AnyChange()
{
    if (setup) return;
    // Blank first and last names together disable OK but do not stop the edit, which is stored
    // below all the same.
    OKbutton->setEnabled(!(Lastname->text().trimmed().isEmpty() && Firstname->Text().trimmed().isEmpty()));
    TName *n = PersonAlive() ? currentName.get() : nullptr;
    if (!n) return;
    // Only the fields the user changed are written: the others keep what they
    // cannot show (spaces a piece is stored with, an order the buttons lack).
    bool changed = false;
    if (ComboBox1->currentIndex() >= 0 && fields.Edited(ComboBox1)) {
        const auto code = TNameCode(ComboBox1->currentData().toInt());
        if (code != n->code()) {
            n->SetCode(code);
            changed = true;
        }
    }
    // Writes a piece only if its field was edited and the cleaned text differs from the stored
    // one. A blank typed after "Anna" is cleaned away again, so nothing is written and the person
    // is not marked as changed.
    const auto store = [this, &changed](const QWidget *field, const QString &now, const QString &typed, auto set) {
        if (!fields.Edited(field) || typed == now) return;
        set(typed);
        changed = true;
    };
    store(Firstname, n->Firstname(), cleanPiece(GetRichEditCallName(Firstname)), [n](const QString &s) { n->SetFirstname(s); });
    store(Lastname, n->Lastname(), cleanPiece(Lastname->text()), [n](const QString &s) { n->SetLastname(s); });
    store(NPFX, n->NamePrefix(), cleanPiece(NPFX->text()), [n](const QString &s) { n->SetNamePrefix(s); });
    store(NSFX, n->NameSuffix(), cleanPiece(NSFX->text()), [n](const QString &s) { n->SetNameSuffix(s); });
    store(SPFX, n->SurnamePrefix(), cleanPiece(SPFX->text()), [n](const QString &s) { n->SetSurnamePrefix(s); });
    const TNameCulturalOrder order = SurnameFirstOrder->isChecked() ? namLastFirst : namFirstLast;
    // The choice shows in either of two buttons, so both are asked for an edit. An untouched pair
    // leaves the stored order alone, even one that neither button stands for.
    if (fields.Edited({SurnameFirstOrder, SurnameLastOrder}) && order != n->CulturalOrder()) {
        n->SetCulturalOrder(order);
        changed = true;
    }
    // What is written is what the fields were given from now on.
    fields.Take({ComboBox1, Firstname, Lastname, NPFX, NSFX, SPFX, SurnameFirstOrder, SurnameLastOrder});
    // One call for the whole pass, and only after a real change, so that moving through names
    // leaves the person unmarked.
    if (changed) indi->Touch();
    UpdateNameDisplay();
}

void TEditNameForm::UpdateNameDisplay()
{
    const TName *n = PersonAlive() ? currentName.get() : nullptr;
    if (!n) return;
    // The previews are rich text, so the other pieces are escaped, or a "<" in a surname would be
    // read as markup. The first name becomes HTML through CallNameMarksToHTML instead. Dr., Anna,
    // de and Vries give "Dr. Anna de Vries" and "Dr. de Vries Anna", with "de Vries" in bold.
    const QString f = CallNameMarksToHTML(n->Firstname());
    const QString s = HtmlEscaped((n->SurnamePrefix() + u' ' + n->Lastname()).trimmed());
    const QString npfx = HtmlEscaped(n->NamePrefix());
    const QString nsfx = HtmlEscaped(n->NameSuffix());
    SurnameLastDisplay->setText(
        singleBlanks(npfx + u' ' + f + QStringLiteral(" <b>") + s + QStringLiteral("</b> ") + nsfx));
    SurnameFirstDisplay->setText(
        singleBlanks(npfx + QStringLiteral(" <b>") + s + QStringLiteral("</b> ") + f + u' ' + nsfx));
    // The row is changed in place. BuildNames would load the fields anew and disturb the typing
    // that led here.
    if (QListWidgetItem *item = NameList->currentItem()) {
        item->setText(n->FullnamePlain());
        item->setToolTip(PlainToolTip(n->FullnamePlain()));
        item->setData(NameItemInfoRole, NameTypeText(n));
    }
    // Takes the window's own edit into the signature, so that the next activation does not mistake
    // it for a change from outside.
    builtSignature = Signature();
}

// ------------------------------------------------------------------ commands

void TEditNameForm::ButtonAddNameClick()
{
    if (!PersonAlive()) return;
    TName *n = indi->NameAdd(namUnspecified, QString());
    // Set before BuildNames, which selects the row of currentName, so the new name comes up ready
    // for typing.
    currentName = n;
    currentBaseName = n;
    BuildNames();
    Lastname->setFocus();
}

void TEditNameForm::ButtonAddPhoneticClick()
{
    // The variant goes to the base name, not to the selected row: with a variant selected, the new
    // one becomes its sibling. It starts with the base's order of first name and surname.
    TName *base = PersonAlive() ? currentBaseName.get() : nullptr;
    if (!base || !currentName) return;
    auto *n = new TName(tree);
    n->FCode = phonOther;
    n->FCulturalOrder = base->CulturalOrder();
    base->Phonetic().append(n);
    indi->Touch();
    currentName = n;
    BuildNames();
    Lastname->setFocus();
}

void TEditNameForm::ButtonAddRomanClick()
{
    // Takes the same steps as ButtonAddPhoneticClick, but with the romanized list and romanOther;
    // a change to one usually belongs in the other.
    TName *base = PersonAlive() ? currentBaseName.get() : nullptr;
    if (!base || !currentName) return;
    auto *n = new TName(tree);
    n->FCode = romanOther;
    n->FCulturalOrder = base->CulturalOrder();
    base->Romanized().append(n);
    indi->Touch();
    currentName = n;
    BuildNames();
    Lastname->setFocus();
}

void TEditNameForm::NameListItemImageClick(int row)
{
    // The first row, the primary name, has no delete picture.
    TName *n = row > 0 ? RowName(row) : nullptr;
    if (!n) return;
    int base = row;
    while (base > 0 && NameList->item(base)->data(NameItemIndentRole).toInt() > 0) --base;
    // A row that is its own base is a full name and is removed through the person. Otherwise the
    // row is a variant, which only the lists of its base name hold.
    if (base == row) {
        indi->NameRemove(n);
    } else if (TName *owner = RowName(base)) {
        // The variant stands in one of the two lists, so both are asked to let go of it, and it is
        // deleted only when neither holds it.
        owner->Romanized().RemoveItem(n);
        owner->Phonetic().RemoveItem(n);
        delete n;
        indi->Touch();
    }
    // The guards of the current name and base are cleared by the name's end.
    BuildNames();
}

void TEditNameForm::ButtonUnderlineNameClick()
{
    if (!Firstname->isEnabled()) return;
    ToggleCallNameUnderline(Firstname);
    Firstname->setFocus();
    AnyChange();
}

void TEditNameForm::ShowFirstnameMenu(const QPoint &globalPos)
{
    Firstname->setFocus();
    auto *menu = new QMenu(this);
    // popup returns at once while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AddEditActions(menu, Firstname);
    menu->popup(globalPos);
}

void TEditNameForm::BuildSources()
{
    if (NameSources) NameSources->Build();
    // Besides the page, the mark in the name's own row is brought up to date, since this is also
    // called when sources change elsewhere.
    if (QListWidgetItem *item = NameList->currentItem(); item && currentName) {
        item->setData(NameItemSourcesRole, currentName->HasSources());
        NameList->viewport()->update();
    }
}

void TEditNameForm::BuildNotes()
{
    if (NameNotes) NameNotes->Build();
    if (QListWidgetItem *item = NameList->currentItem(); item && currentName) {
        item->setData(NameItemNotesRole, currentName->HasNotes());
        NameList->viewport()->update();
    }
}

void TEditNameForm::ReloadPersonEditor()
{
    if (IndiForm && IndiForm->currentindi) IndiForm->ReloadIndividual();
}

void TEditNameForm::OKbuttonClick()
{
    if (finished) return;
    // Set before close(), whose closeEvent would otherwise reload the person editor a second time.
    // From here on Rebuild and the activation handling leave the window alone too.
    finished = true;
    // What was typed is in the records already; the person editor shows it.
    ReloadPersonEditor();
    close();
}

// ------------------------------------------------------------------ window events

void TEditNameForm::PostLanguageChange()
{
    setFont(DialogFont());
    NameSources->List->SetNoItemsTag(5159);
    NameNotes->List->SetNoItemsTag(5209);
    // The text is wrapped in a link because linkActivated is sent only for links; the target is
    // not used by the handlers. The caption is escaped, as the label is rich text.
    AddPhoneticName->setText(QStringLiteral("<a href=\"#\">") + HtmlEscaped(GetText(5067)) + QStringLiteral("</a>"));
    AddRomanizedName->setText(QStringLiteral("<a href=\"#\">") + HtmlEscaped(GetText(5068)) + QStringLiteral("</a>"));
    // In the order of the name piece rows made by the constructor: prefix, surname prefix, suffix.
    const int examples[] = {6061, 6062, 6063};
    for (int i = 0; i < 3; ++i)
        if (auto *l = findChild<QLabel *>(QStringLiteral("Example%1").arg(i + 1)))
            l->setText(MarkedUpText(GetText(examples[i])));
    // The type texts, keeping the selection.
    const int code = ComboBox1->currentIndex() >= 0 ? ComboBox1->currentData().toInt() : -1;
    FillTypeCombo();
    // FillTypeCombo selects the code stored in the name; the one shown before is put back over it.
    if (code >= 0) ComboBox1->setCurrentIndex(ComboBox1->findData(code));
    for (int i = 0; i < NameList->count(); ++i)
        if (TName *n = RowName(i)) NameList->item(i)->setData(NameItemInfoRole, NameTypeText(n));
}

bool TEditNameForm::event(QEvent *e)
{
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        PostLanguageChange();
        return true;
    }
    if (e->type() == zolt::eventType(zolt::ZoltEvent::BeforeTranslate)) return true; // nothing is pending
    // Comparing signatures first avoids a needless rebuild, which would load the fields anew each
    // time the user comes back to the window.
    if (e->type() == QEvent::WindowActivate && !finished) {
        // Another window may have changed the names meanwhile.
        if (PersonAlive() && Signature() != builtSignature) BuildNames();
        NameList->setFocus();
    }
    if (e->type() == QEvent::WindowDeactivate && !finished && PersonAlive() && IndiForm &&
        IndiForm->currentindi == indi.get())
        // The person editor writes its fields back when it is left: it must not
        // write names from before the changes made here.
        IndiForm->ReloadIndividual();
    return QWidget::event(e);
}

void TEditNameForm::showEvent(QShowEvent *e)
{
    // A window can be shown more than once, but its texts are translated only the first time.
    // setup is raised meanwhile so that changed texts do not count as typing, and BuildNames then
    // fills list and fields again.
    if (!shownOnce) {
        shownOnce = true;
        setup = true;
        TranslateForm(this);
        setup = false;
        BuildNames();
    }
    QWidget::showEvent(e);
}

void TEditNameForm::closeEvent(QCloseEvent *e)
{
    // Closing by the title bar does not pass through OKbuttonClick, so the person editor is
    // reloaded here. After OK, finished is already set and this is skipped.
    if (!finished) {
        finished = true;
        ReloadPersonEditor();
    }
    SaveFormDimensions(QStringLiteral("EditName"), this);
    // Cleared now, because the window itself is destroyed only later, from the event loop, and
    // must not be found as the open editor until then.
    if (EditNameForm == this) EditNameForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(e);
}

bool TEditNameForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == NameList->viewport() && e->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent *>(e)->position().toPoint();
        QListWidgetItem *item = NameList->itemAt(pos);
        const int row = item ? NameList->row(item) : -1;
        if (item && item->data(NameItemDeleteRole).toBool() && DeletePictureRect(row).contains(pos)) {
            // The row number is passed on, since the rebuild that follows destroys the item.
            // Returning true swallows the press, so the list does not also select a row at that
            // place.
            NameListItemImageClick(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// ------------------------------------------------------------------ opening

void EditPersonNames(TIndividual *Aindi)
{
    if (!Aindi) return;
    if (EditNameForm) {
        TEditNameForm *old = EditNameForm;
        // Ends the old editor the way OK does, so that only one is open at a time. The pointer is
        // cleared by hand as well, because the call returns early if that window was finished
        // already.
        old->OKbuttonClick();
        EditNameForm = nullptr;
    }
    // The main window keeps the editor with its other windows, so that its
    // change notices reach it.
    TEditNameForm *form = nullptr;
    if (MainWindow()) form = dynamic_cast<TEditNameForm *>(MainWindow()->OpenWindow(TShellWindowKind::NameEditor));
    // Without a main window, or if it supplies no name editor, the form is created here.
    if (!form) form = new TEditNameForm(MainWindowWidget());
    EditNameForm = form;
    // Loaded before it is shown, so that the first showEvent already finds the person when it
    // builds the list again.
    form->Load(Aindi);
    form->show();
    form->raise();
    form->activateWindow();
}
