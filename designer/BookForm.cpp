/*
 * Lets the user compose a book of several outputs: kinds of section are picked on the left, and
 * the book's sections are listed, ordered, indexed and edited on the right.
 * LayoutBookChaptersExecute starts it: it finds or makes the book, gives the composer the book and
 * the window behind, and shows the dialog. Edits change the book at once and set pendingchanges;
 * the costly rebuild waits until options or sorting need current pages, or until the dialog
 * closes. Removed sections are held in FRemoved until that rebuild is done. The section list is a
 * snapshot, so updatebook has to run after a change that alters what it shows.
 */
#include "designer/BookForm.h"
#include "designer/ListWizard.h"

#include "controls/DialogFonts.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "designer/Graph.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "output/GraphBook.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

TBookForm *BookForm = nullptr;
// Replaceable, so that the dialog can be driven without a modal loop. LayoutBookChaptersExecute
// deletes the form soon after this returns, so a replacement must be finished with it by then.
std::function<void(TBookForm &form)> TBookForm::ShowModal = [](TBookForm &form) { form.exec(); };

namespace
{
constexpr int EntryRole = Qt::UserRole + 1;  // available list: index into the kinds
constexpr int HtmlRole = Qt::UserRole + 2;   // section list: the line's HTML
constexpr int IconRole = Qt::UserRole + 3;   // section list: the image index

// Texts of the composer.
constexpr int txAddSection = 32300;
constexpr int txRemoveSection = 32301;
constexpr int txIncludeInTOC = 32302;
constexpr int txIndexOf = 32303;
constexpr int txIndexNone = 32304;
constexpr int txCaption = 32305;

// The layouts a newly made section starts with: the chart one for chart types, the report one for
// the rest and for the opening sections of a new book.
const QString StandardReport = QStringLiteral("Standard_ZoltReportLayout");
const QString StandardChart = QStringLiteral("Standard_ZoltChartLayout");

// Both ends of a range belong to it: {10, 11} matches 10 and 11.
bool inRanges(int t, std::initializer_list<std::pair<int, int>> ranges)
{
    for (const auto &[a, b] : ranges)
        if (t >= a && t <= b) return true;
    return false;
}

// Sections whose builders take an index target.
bool canIndex(TGraphType t)
{
    return t == gtIndiList || t == gtBirthdaylist || t == gtIndiPages || t == gtEvents || t == gtSources ||
           t == gtLocations;
}

// Turns a menu text into one for labels, tool tips and HTML, where & marks no shortcut. One & is
// removed and later ones stay: "&Sort" gives "Sort", "A && B" gives "A & B".
QString withoutFirstAmpersand(QString s)
{
    const qsizetype i = s.indexOf(u'&');
    if (i >= 0) s.remove(i, 1);
    return s;
}

// The main window's 32 x 32 picture of an index; the graph type pictures it lacks
// come from the icon set.
QPixmap imageOf(int index)
{
    if (MainWindow()) {
        const QIcon icon = MainWindow()->RibbonImage(index);
        if (!icon.isNull()) return icon.pixmap(32, 32);
    }
    const char *name = "x-office-spreadsheet";
    switch (index) {
    case 204: name = "x-office-drawing"; break;
    case 205: name = "x-office-address-book"; break;
    case 206: name = "internet-web-browser"; break;
    case 207: name = "document-properties"; break;
    case 208: name = "x-office-calendar"; break;
    case 209: name = "text-x-generic"; break;
    default: break;
    }
    QPixmap pm(QStringLiteral(":/icons/32/%1.png").arg(QLatin1String(name)));
    // An icon that cannot be loaded becomes a blank 32 x 32 square, so the text beside it keeps
    // its place.
    if (pm.isNull()) {
        pm = QPixmap(32, 32);
        pm.fill(Qt::transparent);
    }
    return pm;
}

// The available kinds: a heading band or a kind with its picture and bold caption.
class AvailableDelegate : public QStyledItemDelegate
{
public:
    // The rows carry just an index into this list, so the list and the rows filled by FormShow
    // must both come from BookSectionKinds, in the same order.
    AvailableDelegate(const QList<TGraphTypeEntry> &entries, QObject *parent)
        : QStyledItemDelegate(parent), FEntries(entries)
    {
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TGraphTypeEntry &e = FEntries[index.data(EntryRole).toInt()];
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        QFont bold = option.font;
        bold.setBold(true);
        const int th = QFontMetrics(option.font).height();
        p->save();
        // gtNone marks a heading; it has neither a picture nor a selected look, since
        // AvailableClick moves the selection off it.
        if (e.gtype == gtNone) {
            p->fillRect(r, QColor(0xDD, 0xE7, 0xEE));
            p->setPen(QColor(0xC5, 0xC5, 0xC5));
            p->drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
            p->setPen(QColor(0xFA, 0xFA, 0xFA));
            p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
            p->setFont(bold);
            p->setPen(option.palette.color(QPalette::Text));
            p->drawText(QRect(r.left() + 2, r.top(), r.width() - 2, r.height()), Qt::AlignVCenter, e.text);
        } else {
            p->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
            p->drawPixmap(r.left() + 2, r.top() + 2, imageOf(e.icon));
            p->setFont(bold);
            p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            // The picture covers 32 pixels from 2 on, so text at 44 leaves a gap of 10; the width
            // loses 46, which is those 44 and a margin of 2 on the right.
            p->drawText(QRect(r.left() + 44, r.top() + 2, r.width() - 46, th), Qt::AlignLeft | Qt::AlignTop, e.text);
            if (!selected && !e.longtext.isEmpty()) {
                p->setFont(option.font);
                p->setPen(QColor(0x80, 0x80, 0x80));
                p->drawText(QRect(r.left() + 44, r.top() + 2 + th, r.width() - 46, th), Qt::AlignLeft | Qt::AlignTop,
                            e.longtext);
            }
        }
        p->restore();
    }
    // With a font line of 15 pixels a heading gets 23 and a kind max(34, 36) = 36. From 17 pixels
    // on the two text lines decide: 2 * 17 + 4 = 38.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TGraphTypeEntry &e = FEntries[index.data(EntryRole).toInt()];
        const int th = QFontMetrics(option.font).height();
        // A kind has room for its 32 pixel picture.
        return {100, e.gtype == gtNone ? th + 8 : std::max(2 * th + 4, 36)};
    }

private:
    QList<TGraphTypeEntry> FEntries;
};

// The sections: each line a small HTML document with its picture and links.
void prepareDocument(QTextDocument &doc, const QModelIndex &index, const QFont &font, int width,
                     const QColor &selectedText = QColor())
{
    // A valid selectedText doubles as the sign that the row is selected. Measuring, painting and
    // the search for a link under the mouse all build their document here; if one of them did it
    // differently, clicks would miss the links that are drawn.
    const bool selected = selectedText.isValid();
    doc.setDefaultFont(font);
    doc.setDocumentMargin(2);
    const int icon = index.data(IconRole).toInt();
    // The HTML of a section names its picture by number, such as idx:204. Registering the pixmap
    // under that address lets the document find it without a file to load.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("idx:%1").arg(icon)), imageOf(icon));
    QString html = index.data(HtmlRole).toString();
    // Grey on the selection colour would not be readable.
    if (selected) {
        // This matches the font tag exactly as updatebook writes it. Spelling the attribute
        // differently there would leave the page range grey on the selection colour.
        html.replace(QStringLiteral(" color=\"#808080\""), QString());
        // Must come before setHtml, because a default style sheet does not affect content that is
        // already set.
        doc.setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(selectedText.name()));
    }
    doc.setHtml(html);
    doc.setTextWidth(width);
}

// Paints a section from its HtmlRole and IconRole alone. The links are mere text here; clicks on
// them are recognised by TBookForm::eventFilter.
class SectionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        TSafeTextDocument doc;
        prepareDocument(doc, index, option.font, option.rect.width(),
                        selected ? option.palette.color(QPalette::HighlightedText) : QColor());
        // The document draws from its own origin, so the painter is shifted to the row's corner;
        // restore undoes the shift for the next row.
        p->translate(option.rect.topLeft());
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette = option.palette;
        // This colour reaches text without a colour of its own. Links on a selected row take
        // theirs from the style sheet set in prepareDocument.
        ctx.palette.setColor(QPalette::Text,
                             option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        doc.documentLayout()->draw(p, ctx);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        TSafeTextDocument doc;
        // A list 320 pixels wide measures its sections at 296, and no width below 100 is used.
        // Rounding the height up keeps the last line from being cut.
        const int width = option.widget ? option.widget->width() - 24 : 300;
        prepareDocument(doc, index, option.font, std::max(width, 100));
        return {int(doc.idealWidth()), int(std::ceil(doc.size().height()))};
    }
};
} // namespace

// The position in this list identifies a kind: the rows, the delegate and SelectedKind all use it
// as an index. Row 0 is a heading and rows 1 to 4 its kinds, the next heading is row 5, and so on
// up to row 22.
QList<TGraphTypeEntry> BookSectionKinds()
{
    const struct {
        int heading;
        std::initializer_list<TGraphType> kinds;
    } groups[] = {
        {1301, {gtAncestorsList, gtAhnentafel, gtTopOfLineList, gtAncestorsPage}},
        {1302, {gtDescendantsOutline, gtDescendantsList, gtRegister}},
        {1303, {gtIndiList, gtIndiPages, gtFamilyList, gtFamilyGroupSheets, gtFamilyGrouplist}},
        {1305, {gtEvents, gtBirthdaylist, gtLocations, gtSources, gtTasks, gtTableOfContents, gtUserDefinedPage}},
    };
    QList<TGraphTypeEntry> list;
    for (const auto &g : groups) {
        list.append({-1, gtNone, QString(), withoutFirstAmpersand(GetText(g.heading))});
        for (TGraphType t : g.kinds)
            list.append({GraphTypeImageIndex(t), t, QString(), withoutFirstAmpersand(GraphTypeText(t))});
    }
    return list;
}

// The ranges are numeric values of TGraphType, so inserting a type in the middle of that enum
// shifts their meaning. From 10 to 32 all values can be sorted except 12 and 22.
bool BookSectionHasSort(TGraphType t)
{
    return inRanges(int(t), {{10, 11}, {13, 21}, {23, 32}});
}

// Numeric values again, independent of the sort ranges: 16 and 23 can be sorted but have no
// options, while 12 and 22 have options but no sort order.
bool BookSectionHasOptions(TGraphType t)
{
    return inRanges(int(t), {{2, 4}, {6, 15}, {17, 22}, {24, 25}, {27, 27}, {30, 33}});
}

// Gives one text for each count, which updatebook relies on when it indexes the result. The
// variable a is the first page of the next section, or -1 once that is unknown. Counts 1, 3, 0, 2
// give page 1, pages 2 - 4, "..." and "...": after a section without a page count the start of the
// later ones cannot be told.
QStringList BookSectionPageRanges(const QList<int> &pagecounts)
{
    QStringList out;
    int a = 1;
    for (int n : pagecounts) {
        if (n == 1 && a > 0) {
            out.append(GetText(5635) + u' ' + QString::number(a));
        } else if (n < 2 || a <= 0) {
            out.append(QStringLiteral("..."));
            a = -1;
        } else {
            out.append(GetText(5636) + u' ' + QString::number(a) + QStringLiteral(" - ") + QString::number(a + n - 1));
        }
        // Once a is -1 it has to stay so; adding a later count would bring back a positive but
        // wrong page number.
        if (a != -1) a += n;
    }
    return out;
}

// ------------------------------------------------------------------ the dialog

TBookForm::TBookForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BookForm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    const QList<TGraphTypeEntry> kinds = BookSectionKinds();
    AvailableOutput = new QListWidget(this);
    AvailableOutput->setObjectName(QStringLiteral("AvailableOutput"));
    AvailableOutput->setItemDelegate(new AvailableDelegate(kinds, AvailableOutput));
    AvailableOutput->setMinimumWidth(260);
    HTMListBox1 = new QListWidget(this);
    HTMListBox1->setObjectName(QStringLiteral("HTMListBox1"));
    HTMListBox1->setItemDelegate(new SectionDelegate(HTMListBox1));
    HTMListBox1->setMinimumWidth(320);
    HTMListBox1->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Mouse events of a list arrive at its viewport, so the filter sits there and not on the list.
    // Tracking makes moves arrive without a pressed button, which the hand cursor over links
    // needs.
    HTMListBox1->viewport()->installEventFilter(this);
    HTMListBox1->viewport()->setMouseTracking(true);

    auto makeAction = [this](QAction *&a, const char *name) {
        a = new QAction(this);
        a->setObjectName(QLatin1String(name));
    };
    makeAction(AddSection, "AddSection");
    makeAction(RemoveSection, "RemoveSection");
    makeAction(MoveUp, "MoveUp");
    makeAction(MoveDown, "MoveDown");
    makeAction(SectionOptions, "SectionOptions");
    makeAction(SectionSort, "SectionSort");
    makeAction(LoadLayout, "LoadLayout");
    makeAction(IncludeInTOC, "IncludeInTOC");
    IncludeInTOC->setCheckable(true);
    connect(AddSection, &QAction::triggered, this, &TBookForm::AddSectionExecute);
    connect(RemoveSection, &QAction::triggered, this, &TBookForm::RemoveSectionExecute);
    connect(MoveUp, &QAction::triggered, this, &TBookForm::MoveUpExecute);
    connect(MoveDown, &QAction::triggered, this, &TBookForm::MoveDownExecute);
    connect(SectionOptions, &QAction::triggered, this, &TBookForm::SectionOptionsExecute);
    connect(SectionSort, &QAction::triggered, this, &TBookForm::SectionSortExecute);
    connect(LoadLayout, &QAction::triggered, this, &TBookForm::LoadLayoutClick);
    // QAction::triggered comes from the user's choice and not from setChecked, so UpdateStates can
    // set the check mark without changing the book.
    connect(IncludeInTOC, &QAction::triggered, this, &TBookForm::IncludeInTOCExecute);

    auto button = [this](QPushButton *&b, const char *name, const char *icon, QAction *action) {
        b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(QIcon(QStringLiteral(":/icons/32/%1.png").arg(QLatin1String(icon))));
        b->setIconSize(QSize(24, 24));
        // The button works through its action, so button and menu entry share one slot. A disabled
        // action ignores trigger, and the changed signal below passes the action's enabled state
        // on to the button.
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    };
    button(AddButton, "AddButton", "go-next", AddSection);
    button(RemoveButton, "RemoveButton", "list-remove", RemoveSection);
    button(MoveUpButton, "MoveUpButton", "go-up", MoveUp);
    button(MoveDownButton, "MoveDownButton", "go-down", MoveDown);
    // go-up is not in the icon set: the down arrow turned over.
    MoveUpButton->setIcon(QIcon(QPixmap(QStringLiteral(":/icons/32/go-down.png")).transformed(QTransform().rotate(180))));
    Button4 = new QPushButton(this);
    Button4->setObjectName(QStringLiteral("Button4"));
    // accept ends in done, as do Escape and the window's close button, so FormClose runs for all
    // of them. No way of closing takes edits back.
    connect(Button4, &QPushButton::clicked, this, &QDialog::accept);

    PopupMenu = new QMenu(this);
    // Removing is left to its button: the menu's entry for it stays hidden.
    PopupMenu->addAction(MoveUp);
    PopupMenu->addAction(MoveDown);
    PopupMenu->addSeparator();
    PopupMenu->addAction(SectionOptions);
    PopupMenu->addAction(SectionSort);
    PopupMenu->addAction(LoadLayout);
    PopupMenu->addSeparator();
    PopupMenu->addAction(IncludeInTOC);
    // The title is set in FormShow; the entries depend on the selected section and are made by
    // fillIndexMenu just before the menu opens.
    IndexToMenu = PopupMenu->addMenu(QString());
    IndexToMenu->setObjectName(QStringLiteral("IndexToMenu"));

    auto *labelLeft = NewPlainLabel(this);
    labelLeft->setObjectName(QStringLiteral("Label1"));
    // The number of the label's text: FormShow looks for this property on the labels and sets
    // their texts from it. A label without it keeps its text.
    labelLeft->setProperty("Tag", 5628);
    auto *labelRight = NewPlainLabel(this);
    labelRight->setObjectName(QStringLiteral("Label2"));
    labelRight->setProperty("Tag", 5629);

    auto *left = new QVBoxLayout;
    left->addWidget(labelLeft);
    left->addWidget(AvailableOutput, 1);
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(AddButton);
    middle->addWidget(RemoveButton);
    middle->addStretch(1);
    auto *rightButtons = new QVBoxLayout;
    rightButtons->addStretch(1);
    rightButtons->addWidget(MoveUpButton);
    rightButtons->addWidget(MoveDownButton);
    rightButtons->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(labelRight);
    right->addWidget(HTMListBox1, 1);
    auto *lists = new QHBoxLayout;
    lists->addLayout(left, 2);
    lists->addLayout(middle);
    lists->addLayout(right, 3);
    lists->addLayout(rightButtons);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Button4);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(lists, 1);
    outer->addLayout(bottom);
    resize(760, 520);

    connect(AvailableOutput, &QListWidget::currentRowChanged, this, [this] { AvailableClick(); });
    connect(AvailableOutput, &QListWidget::itemDoubleClicked, this, [this] {
        if (SelectedKind() != gtNone) AddSectionExecute();
    });
    connect(HTMListBox1, &QListWidget::currentRowChanged, this, [this] { UpdateStates(); });
    HTMListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(HTMListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The menu acts on the current row, so the row under the mouse becomes current first. A
        // click below the last row keeps the selection as it is.
        if (QListWidgetItem *it = HTMListBox1->itemAt(pos)) HTMListBox1->setCurrentItem(it);
        UpdateStates();
        fillIndexMenu();
        PopupMenu->popup(HTMListBox1->viewport()->mapToGlobal(pos));
    });

    // The steps that need other dialogs are replaceable functions, set here to the main window's.
    // Without a main window this one returns false, which AddSectionExecute treats like Cancel.
    SelectOutputParameters = [](int graphType, QList<TIndividual *> &persons, TEventCodeSet &codes) {
        return MainWindow() && MainWindow()->SelectOutputParameters(graphType, persons, codes);
    };
    EditSortAndGroup = [](TGraphForm *g) {
        if (g) g->EditSortAndGroupExecute();
    };
    // A section's layout is chosen on the list wizard's layout page.
    SelectLayoutOnly = [](TGraphForm *g, TGraphOutput *section) {
        if (!section || !MainWindow()) return;
        TListWizardForm wizard(MainWindowListWizardServices());
        wizard.SelectLayoutOnly(g, section);
    };
}

TBookForm::~TBookForm()
{
    // Clears the global pointer so that it does not dangle, but leaves it alone when it belongs to
    // another form.
    if (BookForm == this) BookForm = nullptr;
}

std::unique_ptr<TGraphBookBase> TBookForm::newbook()
{
    // The caller gets ownership while the composer keeps a plain pointer, so the returned book
    // must live until the composer's book is set to something else.
    auto b = std::make_unique<TGraphBook>();
    book = b.get();
    return b;
}

void TBookForm::message(const QString &text)
{
    // A Message function, when set, takes precedence over the main window's message; the plain box
    // is the last resort without either.
    if (Message) Message(text);
    else if (MainWindow()) MainWindow()->Message(text, GetText(36602));
    else PlainMessageBox(this, QMessageBox::Warning, QStringLiteral("Zolt!"), text);
}

void TBookForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

bool TBookForm::event(QEvent *e)
{
    // The sections may have changed while another window was active, so the list is read from the
    // book again on return.
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

void TBookForm::FormShow()
{
    setFont(DialogFont());
    setWindowTitle(PlainWindowTitle(GetText(txCaption)));
    for (QLabel *l : findChildren<QLabel *>())
        if (const int tag = l->property("Tag").toInt()) l->setText(withoutFirstAmpersand(GetText(tag)));
    AddButton->setToolTip(PlainToolTip(GetText(txAddSection)));
    RemoveButton->setToolTip(PlainToolTip(GetText(txRemoveSection)));
    RemoveSection->setText(GetText(txRemoveSection));
    MoveUp->setText(GetText(1926));
    MoveDown->setText(GetText(1927));
    MoveUpButton->setToolTip(PlainToolTip(withoutFirstAmpersand(GetText(1926))));
    MoveDownButton->setToolTip(PlainToolTip(withoutFirstAmpersand(GetText(1927))));
    SectionOptions->setText(GetText(5649));
    SectionSort->setText(GetText(5693));
    LoadLayout->setText(GetText(36606));
    IncludeInTOC->setText(GetText(txIncludeInTOC));
    IndexToMenu->setTitle(GetText(txIndexOf));
    Button4->setText(GetText(3002));
    // Placing the window and filling the kinds happen at the first showing, so a later one keeps
    // the position and the kind the user chose. The texts above are renewed at every showing.
    if (!FShown) {
        FShown = true;
        if (QWidget *main = MainWindowWidget(); main && !parentWidget()) move(main->frameGeometry().center() - rect().center());
        AvailableOutput->clear();
        const QList<TGraphTypeEntry> kinds = BookSectionKinds();
        for (int i = 0; i < kinds.size(); ++i) {
            auto *it = new QListWidgetItem(AvailableOutput);
            it->setData(EntryRole, i);
            it->setData(Qt::DisplayRole, kinds[i].text);
            it->setData(Qt::AccessibleTextRole, kinds[i].text);
        }
        // Row 0 is a heading, so the first real kind is row 1.
        SelectKind(1);
    }
    updatebook();
    UpdateStates();
}

void TBookForm::FormActivate()
{
    // updatebook empties the list and with it the selection, so the row is noted first and set
    // again afterwards.
    const int keep = SelectedSection();
    updatebook();
    SelectSection(keep);
    UpdateStates();
}

void TBookForm::done(int r)
{
    FormClose();
    QDialog::done(r);
}

// Brings the window behind up to date with the edits. Calling it twice is harmless, as the second
// call finds pendingchanges false; LayoutBookChaptersExecute relies on this, for it calls it once
// more after a dialog that may already have gone through done.
void TBookForm::FormClose()
{
    // Keeps a call that arrives while the rebuild is running from starting a second one.
    if (FClosing) return;
    FClosing = true;
    if (pendingchanges) {
        if (graphform) graphform->RunBuilder(true);
        // The removed sections are freed after the rebuild and not before: until then the window
        // behind still has the pages made with them.
        FRemoved.clear();
        if (MainWindow()) MainWindow()->EnableMenus(true);
        pendingchanges = false;
    }
    FClosing = false;
}

// ------------------------------------------------------------------ available kinds

TGraphType TBookForm::SelectedKind() const
{
    // No current row, a heading and an index out of range all give gtNone, so callers need a
    // single test.
    const QListWidgetItem *it = AvailableOutput->currentItem();
    if (!it) return gtNone;
    // Built once and kept, texts included. That does no harm because nothing but gtype is read
    // from it, and the types and their order are fixed.
    static const QList<TGraphTypeEntry> kinds = BookSectionKinds();
    const int i = it->data(EntryRole).toInt();
    return i >= 0 && i < kinds.size() ? kinds[i].gtype : gtNone;
}

void TBookForm::SelectKind(int line)
{
    AvailableOutput->setCurrentRow(line);
}

void TBookForm::AvailableClick()
{
    // A heading passes the selection on to the first kind below it.
    int row = AvailableOutput->currentRow();
    while (row >= 0 && row < AvailableOutput->count() - 1 && SelectedKind() == gtNone) {
        ++row;
        // Without the block, setting the row would emit currentRowChanged and enter AvailableClick
        // again from within the loop. Choosing the heading in row 5 thus ends quietly on row 6,
        // followed by one UpdateStates.
        QSignalBlocker block(AvailableOutput);
        AvailableOutput->setCurrentRow(row);
    }
    UpdateStates();
}

// ------------------------------------------------------------------ sections

int TBookForm::SelectedSection() const
{
    // Returns -1 without a book, without a current row, or when the list still has more rows than
    // the book has sections, so a result of 0 or more can be passed to Section.
    const int row = HTMListBox1->currentRow();
    return book && row >= 0 && row < book->SectionCount() ? row : -1;
}

void TBookForm::SelectSection(int index)
{
    // An index of -1 leaves no section selected. Right after updatebook that changes nothing and
    // so emits no signal, which is why callers that may pass -1 call UpdateStates themselves.
    HTMListBox1->setCurrentRow(index);
}

QString TBookForm::SectionHtml(int index) const
{
    const QListWidgetItem *it = HTMListBox1->item(index);
    return it ? it->data(HtmlRole).toString() : QString();
}

void TBookForm::updatebook()
{
    // Clearing would otherwise emit currentRowChanged and run UpdateStates on a half-filled list.
    // No row is current afterwards, so callers restore the selection with SelectSection.
    QSignalBlocker block(HTMListBox1);
    HTMListBox1->clear();
    if (!book) return;
    QList<int> counts;
    for (int i = 0; i < book->SectionCount(); ++i) counts.append(book->Section(i)->numpages);
    const QStringList ranges = BookSectionPageRanges(counts);
    for (int i = 0; i < book->SectionCount(); ++i) {
        TGraphOutput *s = book->Section(i);
        const int icon = GraphTypeImageIndex(s->graphtype);
        QString html = QStringLiteral("<img src=\"idx:%1\" style=\"float: left\">").arg(icon);
        // A caption can hold < or &, which unescaped would be read as markup.
        html += QStringLiteral("<p><b>") + StripCallNameMarks(s->caption(0)).toHtmlEscaped() + QStringLiteral("</b></p>");
        html += QStringLiteral("<p style=\"margin-left:32px\">");
        // The link is left out under the same conditions that disable the sort action in
        // UpdateStates. Its target must match the text AnchorClick compares with.
        if (BookSectionHasSort(s->graphtype) && EditSortAndGroup)
            html += QStringLiteral("<a href=\"#sort\">") + withoutFirstAmpersand(GetText(5693)).toHtmlEscaped() +
                    QStringLiteral("</a> ");
        if (BookSectionHasOptions(s->graphtype))
            html += QStringLiteral("<a href=\"#options\">") + withoutFirstAmpersand(GetText(5649)).toHtmlEscaped() +
                    QStringLiteral("</a> ");
        html += QStringLiteral("</p>");
        html += QStringLiteral("<p style=\"margin-left:32px\"><font color=\"#808080\">") + ranges[i].toHtmlEscaped() +
                QStringLiteral("</font></p>");
        auto *it = new QListWidgetItem(HTMListBox1);
        it->setData(HtmlRole, html);
        it->setData(IconRole, icon);
        // The row has no display text, as it is painted from its HTML; the caption is given here
        // for screen readers.
        it->setData(Qt::AccessibleTextRole, StripCallNameMarks(s->caption(0)));
        it->setData(Qt::UserRole, QVariant::fromValue<void *>(s));
    }
}

bool TBookForm::canMoveUp(int i) const
{
    // An index must stay behind the section it indexes. If section 3 indexes section 2, then 3
    // cannot move up and 2 cannot move down. Looking at the neighbour is enough, since a move
    // exchanges two adjacent sections.
    return book && i > 0 && i < book->SectionCount() && book->Section(i)->indexto != book->Section(i - 1);
}

bool TBookForm::canMoveDown(int i) const
{
    // The same rule seen from the section above: the answer equals canMoveUp(i + 1).
    return book && i >= 0 && i < book->SectionCount() - 1 && book->Section(i + 1)->indexto != book->Section(i);
}

// Derives all states anew from the book and the two selections, so it has to run after a change of
// any of them. It is a matter of display: the slots check their conditions again themselves.
void TBookForm::UpdateStates()
{
    const int i = SelectedSection();
    const TGraphOutput *s = i >= 0 ? book->Section(i) : nullptr;
    AddSection->setEnabled(book && SelectedKind() != gtNone);
    RemoveSection->setEnabled(s);
    MoveUp->setEnabled(canMoveUp(i));
    MoveDown->setEnabled(canMoveDown(i));
    SectionSort->setEnabled(s && BookSectionHasSort(s->graphtype) && EditSortAndGroup);
    SectionOptions->setEnabled(s && BookSectionHasOptions(s->graphtype));
    LoadLayout->setEnabled(book != nullptr);
    IncludeInTOC->setEnabled(s && s->graphtype != gtTableOfContents);
    IncludeInTOC->setChecked(s && s->bookincludeintoc);
    // The first section has nothing before it that it could index.
    IndexToMenu->setEnabled(s && canIndex(s->graphtype) && i > 0);
    AddButton->setEnabled(AddSection->isEnabled());
    RemoveButton->setEnabled(RemoveSection->isEnabled());
    MoveUpButton->setEnabled(MoveUp->isEnabled());
    MoveDownButton->setEnabled(MoveDown->isEnabled());
}

void TBookForm::fillIndexMenu()
{
    IndexToMenu->clear();
    const int i = SelectedSection();
    if (i < 0) return;
    TGraphOutput *s = book->Section(i);
    auto entry = [&](const QString &text, int target, bool checked) {
        QAction *a = IndexToMenu->addAction(text);
        a->setCheckable(true);
        a->setChecked(checked);
        connect(a, &QAction::triggered, this, [this, target] { IndexToExecute(target); });
    };
    // Target -1 stands for no index. With section 3 selected the menu offers this entry and the
    // sections 0, 1 and 2.
    entry(GetText(txIndexNone), -1, s->indexto == nullptr);
    // An index follows what it indexes: only earlier sections.
    for (int k = 0; k < i; ++k)
        entry(StripCallNameMarks(book->Section(k)->caption(0)), k, s->indexto == book->Section(k));
}

void TBookForm::AddSectionExecute()
{
    if (!book) return;
    const TGraphType gt = SelectedKind();
    if (gt == gtNone) return;
    QList<TIndividual *> persons;
    TEventCodeSet codes;
    // Asked before anything is changed, so a cancelled choice leaves the book and pendingchanges
    // as they were.
    if (!SelectOutputParameters || !SelectOutputParameters(int(gt), persons, codes)) return;
    // Override cursors are stacked, so each way out from here on needs its own
    // restoreOverrideCursor; the failing one calls it before the message, so that the box does not
    // show the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TIndividuals list;
    for (TIndividual *p : persons) list.append(p);
    std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gt, &list, codes, nullptr);
    if (!out) {
        QApplication::restoreOverrideCursor();
        message(GetText(36605) + GraphTypeText(gt));
        return;
    }
    out->LoadLayoutFromXMLResource(IsChartGraphType(gt) ? StandardChart : StandardReport);
    out->LayoutName = QStringLiteral("Standard");
    book->AddSection(std::move(out));
    updatebook();
    SelectSection(book->SectionCount() - 1);
    // No pages are built here; several sections can be added in a row and cost one rebuild
    // together.
    pendingchanges = true;
    UpdateStates();
    QApplication::restoreOverrideCursor();
}

void TBookForm::RemoveSectionExecute()
{
    const int i = SelectedSection();
    if (i < 0) return;
    TGraphOutput *s = book->Section(i);
    // Windows showing the section itself go; the book frees it.
    if (MainWindow())
        for (TOutputWindowView *v : MainWindow()->OutputWindows())
            if (auto *g = dynamic_cast<TGraphForm *>(v); g && g != graphform && g->GraphOutput == s) {
                // Both are set before closing: the section still belongs to the book, and the
                // closing window must neither free it nor touch it.
                g->keepoutput = true;
                g->GraphOutput = nullptr;
                g->CloseWindow();
            }
    // The selection of the window behind may point into the section's layout.
    if (graphform) graphform->ClearSelection();
    // Ownership moves to FRemoved instead of the section being destroyed here, because the window
    // behind is not rebuilt yet.
    FRemoved.push_back(book->TakeSection(i));
    pendingchanges = true;
    updatebook();
    // The section that moved into the gap is selected, or the new last one: removing section 2 of
    // 0 to 2 selects 1, and removing the sole section gives -1, no selection.
    SelectSection(std::min(i, book->SectionCount() - 1));
    UpdateStates();
}

void TBookForm::MoveUpExecute()
{
    const int i = SelectedSection();
    if (!canMoveUp(i)) return;
    book->ExchangeSections(i, i - 1);
    updatebook();
    // The selection follows the moved section, so repeated clicks carry the same one further up.
    SelectSection(i - 1);
    UpdateStates();
    pendingchanges = true;
}

void TBookForm::MoveDownExecute()
{
    const int i = SelectedSection();
    if (!canMoveDown(i)) return;
    book->ExchangeSections(i, i + 1);
    updatebook();
    SelectSection(i + 1);
    UpdateStates();
    pendingchanges = true;
}

void TBookForm::IncludeInTOCExecute(bool on)
{
    const int i = SelectedSection();
    if (i < 0 || book->Section(i)->graphtype == gtTableOfContents) return;
    // An unchanged value returns early and so does not cause a rebuild.
    if (book->Section(i)->bookincludeintoc == on) return;
    book->Section(i)->bookincludeintoc = on;
    pendingchanges = true;
    UpdateStates();
}

void TBookForm::IndexToExecute(int target)
{
    const int i = SelectedSection();
    // Refusing a target at or after the section itself keeps the order that canMoveUp and
    // canMoveDown preserve.
    if (i < 0 || !canIndex(book->Section(i)->graphtype) || target >= i) return;
    // Stored as a pointer and not as a number, so the index keeps its target when sections are
    // exchanged.
    TGraphOutput *to = target >= 0 ? book->Section(target) : nullptr;
    if (book->Section(i)->indexto == to) return;
    book->Section(i)->indexto = to;
    pendingchanges = true;
    UpdateStates();
}

// Does the work of FormClose while the dialog stays open. It comes before a jump, since after
// adding or moving sections the window's pages still follow the old order.
void TBookForm::rebuildIfPending()
{
    if (!pendingchanges) return;
    if (graphform) graphform->RunBuilder(true);
    FRemoved.clear();
    pendingchanges = false;
}

void TBookForm::jumpToSelected()
{
    const int i = SelectedSection();
    if (graphform && i >= 0) graphform->JumpToSection(i);
}

void TBookForm::SectionOptionsExecute()
{
    const int i = SelectedSection();
    if (i < 0 || !BookSectionHasOptions(book->Section(i)->graphtype) || !graphform) return;
    rebuildIfPending();
    jumpToSelected();
    // This call names no section; the jump before it is what brings the selected one up in the
    // window. Hence the order: rebuild, jump, edit.
    graphform->EditGenerationLimitsExecute();
    const int keep = SelectedSection();
    updatebook();
    SelectSection(keep);
}

void TBookForm::SectionSortExecute()
{
    const int i = SelectedSection();
    // An empty std::function throws when called, so EditSortAndGroup is tested here along with the
    // section and the window.
    if (i < 0 || !BookSectionHasSort(book->Section(i)->graphtype) || !graphform || !EditSortAndGroup) return;
    rebuildIfPending();
    jumpToSelected();
    EditSortAndGroup(graphform);
    updatebook();
    SelectSection(i);
}

void TBookForm::LoadLayoutClick()
{
    if (!book) return;
    const int i = SelectedSection();
    // With no section selected a null pointer is passed, on which the default function returns
    // without opening the wizard.
    if (SelectLayoutOnly) SelectLayoutOnly(graphform, i >= 0 ? book->Section(i) : nullptr);
    jumpToSelected();
    updatebook();
    SelectSection(i);
}

void TBookForm::AnchorClick(const QString &anchor)
{
    if (anchor == u"#options") SectionOptionsExecute();
    else if (anchor == u"#sort") SectionSortExecute();
}

bool TBookForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == HTMListBox1->viewport() &&
        (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseMove)) {
        auto *me = static_cast<QMouseEvent *>(e);
        const QPoint pos = me->position().toPoint();
        QString anchor;
        if (QListWidgetItem *it = HTMListBox1->itemAt(pos)) {
            const QRect r = HTMListBox1->visualItemRect(it);
            TSafeTextDocument doc;
            // Lays the row out again as it was painted, at the row's width and in the list's font.
            // The selection colour can be left out, as it does not move any text.
            prepareDocument(doc, HTMListBox1->indexFromItem(it), HTMListBox1->font(), r.width());
            // The document counts from its own corner: with a row starting at y = 120, a click at
            // y = 130 is looked up at 10.
            anchor = doc.documentLayout()->anchorAt(QPointF(pos - r.topLeft()));
            if (e->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && !anchor.isEmpty()) {
                // The slots work on the selected section, so the row of the link must be current
                // before AnchorClick runs.
                HTMListBox1->setCurrentItem(it);
                UpdateStates();
                AnchorClick(anchor);
                // The item must not be used any more at this point, because the slots call
                // updatebook, which deletes the rows and makes new ones.
                return true;
            }
        }
        HTMListBox1->viewport()->setCursor(anchor.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
    return QDialog::eventFilter(watched, e);
}

// ------------------------------------------------------------------ the output window's command

void TGraphForm::LayoutBookChaptersExecute()
{
    // An output the window does not own cannot go into a book.
    if (!GraphOutput || keepoutput) return;
    // There is one composer at a time, reached through the global; it is made here and deleted at
    // the end of this method.
    if (!BookForm) BookForm = new TBookForm(nullptr);
    TBookForm *composer = BookForm;
    // An output that is already a book is edited in place. Any other is wrapped below into a new
    // book of title page, contents and then the output itself.
    if (auto *b = dynamic_cast<TGraphBookBase *>(GraphOutput)) {
        composer->book = b;
    } else {
        std::unique_ptr<TGraphBookBase> book = composer->newbook();
        // The book keeps the page of the output it is made of.
        const TRenderSettings &from = *GraphOutput->rendersettings;
        TRenderSettings &to = *book->rendersettings;
        to.PaperWidth = from.PaperWidth;
        to.PaperHeight = from.PaperHeight;
        to.LeftMargin = from.LeftMargin;
        to.RightMargin = from.RightMargin;
        to.TopMargin = from.TopMargin;
        to.BottomMargin = from.BottomMargin;
        to.AutoMinMargins = from.AutoMinMargins;
        for (TGraphType t : {gtUserDefinedPage, gtTableOfContents}) {
            std::unique_ptr<TGraphOutput> s = CreateGraphOutput(t, nullptr, {}, nullptr);
            // An opening section that cannot be made is left out; the book is still composed with
            // the rest.
            if (!s) continue;
            s->LoadLayoutFromXMLResource(StandardReport);
            s->LayoutName = QStringLiteral("Standard");
            // The title page is not listed in the contents.
            if (t == gtUserDefinedPage) s->bookincludeintoc = false;
            book->AddSection(std::move(s));
        }
        // The selection may point into the output's layout, so it goes before the output changes
        // its owner.
        ClearSelection();
        // The output moves into the book first, then the book becomes the window's output. The
        // book object itself stays where it is, so the pointer newbook left in the composer
        // remains valid.
        book->AddSection(std::move(FOwned));
        SetGraphOutput(std::move(book));
        // Built before the dialog opens, so that its list can show page numbers from the start.
        RunBuilder(true);
    }
    // Set before showing, because rebuilding, jumping to a section and its options all go through
    // this window.
    composer->graphform = this;
    TBookForm::ShowModal(*composer);
    // However the dialog ended, the window shows the book as it is now.
    composer->FormClose();
    auto *b = dynamic_cast<TGraphBookBase *>(GraphOutput);
    if (b && b->SectionCount() == 1) {
        // A book of one section is that output again.
        ClearSelection();
        // Taken out before the window gives up the book, so that the section outlives it. This
        // happens, for example, when the user removes the title page and the contents and leaves
        // the original output.
        std::unique_ptr<TGraphOutput> single = b->TakeSection(0);
        SetGraphOutput(std::move(single));
        RunBuilder(true);
        }
    // The book may already be gone here, so the composer lets go of its pointer before it is
    // destroyed.
    composer->book = nullptr;
    delete composer;
    BookForm = nullptr;
}
