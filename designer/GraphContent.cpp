/*
 * Runs the dialog that edits either the content items of a box or the sort keys of a list;
 * SortMode() decides which in almost every method. BuildList makes a property catalogue and shows
 * it as a tree filled level by level, and the info string stored in a tree node is what becomes a
 * new item or key. The list on the right mirrors the contents or sort list row by row, so row
 * numbers serve as indexes into the data. Edits change the data directly, then call changed() to
 * apply them and rebuild the list, and usually restore the selection with SelectRows. The selected
 * rows are also kept in step with the fonts selected in the graph window. The setup flag holds
 * back handlers while code, not the user, alters the widgets.
 */
#include "designer/GraphContent.h"

#include "controls/ConfirmForm.h"
#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "controls/RegistryFuncs.h"
#include "designer/CodeEditor.h"
#include "designer/Graph.h"
#include "designer/SymbolPicker.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "output/GraphList.h"
#include "output/GraphReps.h"
#include "templates/Parser.h"
#include "templates/ParserObjects.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// When set, this is called in place of the modal exec(), and its return value becomes the dialog's
// result.
std::function<int(TGraphContentForm *)> GraphContentRunHook;

namespace
{
constexpr int txtAdd = 32800, txtRemove = 32801, txtShowUnused = 32802, txtSize = 32803, txtX = 32804,
              txtGlue = 32805, txtGlueToPrevious = 32806, txtAvailable = 32807, txtCaption = 32808,
              txtBadFormula = 32809;

// The kind images of tree nodes and list rows.
enum TKind { kText = 72, kGroup = 73, kGroupOpen = 74, kNewline = 75, kUser = 76, kPicture = 77, kNumber = 78,
             kExpression = 223 };

// The info string that adding this node would insert. Group nodes hold an empty one, which is how
// the Add button and the double click know to ignore them.
constexpr int InfoRole = Qt::UserRole;
constexpr int KindRole = Qt::UserRole + 1;
constexpr int PrefixRole = Qt::UserRole + 2; // a group node's path

const QString kArrow = QStringLiteral(" \u25BA ");

QIcon kindIcon(int kind)
{
    // Icons are created once per kind and kept for the life of the program, since painting asks
    // for one on nearly every row.
    static QHash<int, QIcon> icons;
    if (auto it = icons.constFind(kind); it != icons.constEnd()) return *it;
    const char *file = nullptr;
    switch (kind) {
    case kGroup: file = "folder"; break;
    case kGroupOpen: file = "folder-open"; break;
    case kNewline: file = "format-justify-left"; break;
    case kUser: file = "accessories-text-editor"; break;
    case kPicture: file = "image-x-generic"; break;
    case kNumber: file = "x-office-spreadsheet"; break;
    case kExpression: file = "preferences-system"; break;
    default: file = "text-x-generic"; break;
    }
    QIcon icon(QStringLiteral(":/icons/16/%1.png").arg(QLatin1String(file)));
    icons.insert(kind, icon);
    return icon;
}

bool isPicture(const TRenderContent *c) { return c->infostr.endsWith(QLatin1String("PICTURE")); }
bool isLineBreak(const TRenderContent *c) { return c->newline; }
bool isPlainNewline(const TRenderContent *c)
{
    return c->newline && (c->infostr.isEmpty() || c->infostr == u"<NEWLINE>");
}
bool hasText(const TRenderContent *c) { return !isPicture(c) && !isLineBreak(c); }

// Visits the basic font and the fonts of the conditional styles. Either part may be absent, so
// code that selects or deselects an item's fonts goes through here to miss none.
template <typename F> void forFonts(TRenderContent &c, F f)
{
    if (c.basicfont) f(c.basicfont.get());
    if (c.conditionalfonts)
        for (int i = 0; i < c.conditionalfonts->Count(); ++i) f(c.conditionalfonts->GetItem(i)->renderfont.get());
}

int kindOf(const TRenderContent *c)
{
    // Expressions must be tested first: their marker contains a quote, so they would pass as user
    // text too.
    if (IsExpressionInfo(c->infostr)) return kExpression;
    if (c->newline) return kNewline;
    if (IsUserTextInfo(c->infostr)) return kUser;
    if (isPicture(c)) return kPicture;
    return kText;
}

// Draws the rows of the item list: loop brackets, kind image, grey prefix and suffix.
class TContentDelegate : public QStyledItemDelegate
{
public:
    TContentDelegate(TGraphContentForm *form) : QStyledItemDelegate(form), form(form) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // At least 16 pixels high, the size of the kind image that paint() draws.
        const int h = std::max(16, QFontMetrics(option.font).boundingRect(QStringLiteral("Xg")).height() + 2);
        return QSize(s.width() + 40, h);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // Sort keys have no content item to draw from. The row check matters while contents are
        // being changed: items may already be deleted although the list still has its old rows.
        if (form->SortMode() || !form->contents || index.row() >= form->contents->Count()) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const TRenderContent *c = form->contents->GetItem(index.row());
        p->save();
        const bool sel = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, sel ? option.palette.highlight() : option.palette.base());
        const QColor fg = sel ? option.palette.highlightedText().color() : option.palette.text().color();
        QRect r = option.rect.adjusted(2, 0, -2, 0);
        // A bracket for each repeat level: where a run of the same loop begins and ends.
        const int loops = c->LoopCount();
        // Levels are drawn from the outside in, and each one shifts the rest of the row 8 pixels
        // to the right. If three rows have the loops A, A and B at level 1, the first opens a
        // bracket, the second closes it, and the third gets a bracket of its own, closed at both
        // ends.
        for (int d = 1; d <= loops; ++d) {
            const QString loop = c->LoopInfoStr(d);
            // A neighbour continues the bracket only if it exists, is nested at least d deep and
            // has the same loop text at that level. Rows before the first and after the last fail
            // the test, so brackets close at the ends of the list.
            auto same = [&](int row) {
                return row >= 0 && row < form->contents->Count() && form->contents->GetItem(row)->LoopCount() >= d &&
                       form->contents->GetItem(row)->LoopInfoStr(d) == loop;
            };
            const int x = r.left() + 3;
            p->setPen(QColor(0x80, 0x80, 0xC0));
            // A continuing line runs over the full row height so that it joins the next row's
            // line; at an end it stops 3 pixels short, leaving a gap between adjacent brackets.
            const int top = same(index.row() - 1) ? option.rect.top() : option.rect.top() + 3;
            const int bottom = same(index.row() + 1) ? option.rect.bottom() : option.rect.bottom() - 3;
            p->drawLine(x, top, x, bottom);
            if (!same(index.row() - 1)) p->drawLine(x, top, x + 4, top);
            if (!same(index.row() + 1)) p->drawLine(x, bottom, x + 4, bottom);
            r.setLeft(r.left() + 8);
        }
        // A bare line break is shown as a caption between two rules, without image, prefix or
        // suffix. It returns early and so needs its own restore() to match the save() above.
        if (isPlainNewline(c)) {
            const QString t = GetText(5625);
            const int w = option.fontMetrics.horizontalAdvance(t);
            const int y = r.center().y();
            p->setPen(QColor(0xA0, 0xA0, 0xA0));
            p->drawLine(r.left(), y, r.center().x() - w / 2 - 4, y);
            p->drawLine(r.center().x() + w / 2 + 4, y, r.right(), y);
            p->setPen(sel ? fg : QColor(0x60, 0x60, 0x60));
            p->drawText(r, Qt::AlignCenter, t);
            p->restore();
            return;
        }
        kindIcon(kindOf(c)).paint(p, QRect(r.left(), r.center().y() - 8, 16, 16));
        r.setLeft(r.left() + 20);
        // Each call draws at the left edge of r and then moves that edge past the text, so the
        // order of the calls is the order on screen. Once no width is left, further parts are
        // dropped.
        auto part = [&](const QString &text, const QFont &font, const QColor &color) {
            if (text.isEmpty() || r.width() <= 0) return;
            p->setFont(font);
            p->setPen(color);
            p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, text);
            r.setLeft(r.left() + QFontMetrics(font).horizontalAdvance(text) + 2);
        };
        auto prefixFont = [&](const TRenderPrefix &pre) {
            QFont f = option.font;
            if (!pre.fontname.isEmpty()) f.setFamily(pre.fontname);
            return f;
        };
        const QColor grey = sel ? fg : QColor(0x80, 0x80, 0x80);
        if (c->prefix.enabled) part(c->prefix.str, prefixFont(c->prefix), grey);
        QFont textFont = option.font;
        const QString fontName = c->basicfont ? c->basicfont->name : QString();
        // Text typed by the user would appear as pictograms in these symbol fonts, so the list
        // shows it in Arial to keep it readable. Only the row is affected, not the item's font.
        if (IsUserTextInfo(c->infostr) && !IsExpressionInfo(c->infostr) &&
            (fontName == u"Wingdings" || fontName == u"Webdings" || fontName == u"Symbol"))
            textFont.setFamily(QStringLiteral("Arial"));
        QString text = index.data(Qt::DisplayRole).toString();
        if (isPicture(c) && c->frame)
            text += QStringLiteral(" (%1 x %2 mm)").arg(c->frame->WidthSetup).arg(c->frame->HeightSetup);
        part(text, textFont, fg);
        if (c->postfix.enabled) part(c->postfix.str, prefixFont(c->postfix), grey);
        p->restore();
    }

private:
    TGraphContentForm *form;
};
} // namespace

// ------------------------------------------------------------------ info strings

bool IsExpressionInfo(const QString &infostr) { return infostr.contains(QLatin1String("\"=")); }
// True for expressions as well, because their marker begins with a quote. Where the two differ,
// test IsExpressionInfo first.
bool IsUserTextInfo(const QString &infostr) { return infostr.contains(u'"'); }

QString InfoQuoted(const QString &infostr)
{
    // Taking the first and the last quote lets the text contain quotes itself: A."say "hi"" gives
    // say "hi".
    const qsizetype first = infostr.indexOf(u'"'), last = infostr.lastIndexOf(u'"');
    // Fewer than two quotes gives an empty string, the same result as an empty quoted text.
    if (first < 0 || last <= first) return QString();
    QString inner = infostr.mid(first + 1, last - first - 1);
    // The equals sign belongs to the marker and not to the formula: A."=1+2" gives 1+2.
    if (IsExpressionInfo(infostr) && inner.startsWith(u'=')) inner.remove(0, 1);
    return inner;
}

// The counterpart of InfoQuoted: it keeps the path before the first quote and whatever follows the
// last one. For A."=1+2" and the value 3, the parts are A. then "= then 3 then the closing quote,
// giving A."=3". A string without a pair of quotes comes back unchanged.
QString WithInfoQuoted(const QString &infostr, const QString &value)
{
    const qsizetype first = infostr.indexOf(u'"'), last = infostr.lastIndexOf(u'"');
    if (first < 0 || last <= first) return infostr;
    const QString lead = IsExpressionInfo(infostr) ? QStringLiteral("\"=") : QStringLiteral("\"");
    return infostr.left(first) + lead + value + infostr.mid(last);
}

const QList<TPredefinedSymbol> &PredefinedSymbols()
{
    // Symbols of one font must stay next to each other, because buildMenu starts a new header
    // whenever the font changes from one entry to the next.
    static const QList<TPredefinedSymbol> symbols = {
        {QChar(0x002A), ""},          {QChar(0x2020), ""},          {QChar(0x0078), ""},
        {QChar(0x007E), ""},          {QChar(0x2642), ""},          {QChar(0x2640), ""},
        {QChar(0x2248), ""},          {QChar(0x00AC), "Wingdings"}, {QChar(0x0055), "Wingdings"},
        {QChar(0x0056), "Wingdings"}, {QChar(0x0057), "Wingdings"}, {QChar(0x00F9), "Wingdings"},
        {QChar(0x006F), "Wingdings"}, {QChar(0x00D8), "Wingdings"}, {QChar(0x00E0), "Wingdings"},
        {QChar(0x26AD), "Segoe UI Symbol"}, {QChar(0x26AE), "Segoe UI Symbol"},
        {QChar(0x26AF), "Segoe UI Symbol"}, {QChar(0x2694), "Segoe UI Symbol"},
    };
    return symbols;
}

// ------------------------------------------------------------------ the dialog

TGraphContentForm::TGraphContentForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GraphContentForm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(DialogFont());
    setProperty("Tag", txtCaption);
    setWindowTitle(PlainWindowTitle(GetText(txtCaption)));

    // The questions and messages go through replaceable function members, so the dialog can be
    // driven without opening further windows. The code that uses them tests for an empty function
    // first; an empty question counts as cancelled.
    AskText = [](int textId, QString &text) { return QueryText(textId, text); };
    AskCode = [](QString &code, TParserObjects *catalogue, TStringObjectList *saved) {
        return EditConditionCode(code, catalogue, saved);
    };
    AskSymbol = [this](TRenderPrefix &setting) { return RunSymbolPicker(this, setting); };
    Message = [this](const QString &text) {
        AppMessageBox(text, windowTitle(), QMessageBox::Ok, QMessageBox::Warning);
    };

    // The text number is stored with the button as well as used for its caption, so the caption
    // can be looked up again later.
    auto button = [this](QPushButton *&b, const char *name, int tag) {
        b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setProperty("Tag", tag);
        b->setText(GetText(tag));
    };
    LabelTree = NewPlainLabel(GetText(txtAvailable), this);
    LabelTree->setProperty("Tag", txtAvailable);
    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setRootIsDecorated(false);
    TreeView->setIndentation(14);
    // Sorting applies to nodes as they are inserted, so the order in which treeAddProperties
    // creates them is not the order shown.
    TreeView->setSortingEnabled(true);
    TreeView->sortByColumn(0, Qt::AscendingOrder);
    TreeView->setMinimumWidth(260);
    ShowUnused = new QCheckBox(GetText(txtShowUnused), this);
    ShowUnused->setObjectName(QStringLiteral("ShowUnused"));
    ShowUnused->setProperty("Tag", txtShowUnused);

    LabelFrame = NewPlainLabel(this);
    ContentList = new QListWidget(this);
    ContentList->setObjectName(QStringLiteral("ContentList"));
    // Several rows may be selected at once, which is why the handlers loop over SelectedRows()
    // instead of using a current row.
    ContentList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ContentList->setItemDelegate(new TContentDelegate(this));
    ContentList->setMinimumWidth(320);

    button(AddButton, "AddButton", txtAdd);
    button(RemoveButton, "RemoveButton", txtRemove);
    button(MoveUpButton, "MoveUpButton", 1926);
    button(MoveDownButton, "MoveDownButton", 1927);
    button(ContentEditButton, "ContentEditButton", 3124);
    button(PrefixButton, "PrefixButton", 5071);
    button(SuffixButton, "SuffixButton", 5073);
    button(CloseButton, "CloseButton", 3002);
    CloseButton->setDefault(true);
    CheckBoxDescending = new QCheckBox(GetText(5694), this);
    CheckBoxDescending->setObjectName(QStringLiteral("CheckBoxDescending"));
    CheckBoxDescending->setProperty("Tag", 5694);
    LabelSize = NewPlainLabel(GetText(txtSize), this);
    LabelSize->setProperty("Tag", txtSize);
    LabelX = NewPlainLabel(GetText(txtX), this);
    LabelX->setProperty("Tag", txtX);
    for (QSpinBox **s : {&WidthSetup, &HeightSetup}) {
        *s = new QSpinBox(this);
        (*s)->setRange(0, 100);
        (*s)->setKeyboardTracking(false);
    }
    WidthSetup->setObjectName(QStringLiteral("WidthSetup"));
    HeightSetup->setObjectName(QStringLiteral("HeightSetup"));

    PrefixMenu = new QMenu(this);
    PrefixMenu->setObjectName(QStringLiteral("PrefixMenu"));
    SuffixMenu = new QMenu(this);
    SuffixMenu->setObjectName(QStringLiteral("SuffixMenu"));
    // The menus are built once here. Only the prefix menu creates GlueToPreviousItem, which
    // ContentListClick later enables and checks.
    buildMenu(PrefixMenu, false);
    buildMenu(SuffixMenu, true);

    // Layout: tree | add | list with its buttons.
    auto *left = new QVBoxLayout;
    left->addWidget(LabelTree);
    left->addWidget(TreeView, 1);
    left->addWidget(ShowUnused);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(AddButton);
    middle->addStretch();
    auto *tools = new QHBoxLayout;
    tools->addWidget(MoveUpButton);
    tools->addWidget(MoveDownButton);
    tools->addWidget(RemoveButton);
    tools->addWidget(ContentEditButton);
    tools->addStretch();
    auto *tools2 = new QHBoxLayout;
    tools2->addWidget(PrefixButton);
    tools2->addWidget(SuffixButton);
    tools2->addWidget(LabelSize);
    tools2->addWidget(WidthSetup);
    tools2->addWidget(LabelX);
    tools2->addWidget(HeightSetup);
    tools2->addWidget(CheckBoxDescending);
    tools2->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(LabelFrame);
    right->addWidget(ContentList, 1);
    right->addLayout(tools);
    right->addLayout(tools2);
    auto *top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(middle);
    top->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(CloseButton);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(bottom);
    resize(760, 520);

    connect(TreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *n) {
        // The children are created at the moment of opening; for a node already filled this does
        // nothing.
        expandNode(n);
        if (n->data(0, KindRole).toInt() == kGroup) n->setIcon(0, kindIcon(kGroupOpen));
    });
    connect(TreeView, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem *n) {
        if (n->data(0, KindRole).toInt() == kGroup) n->setIcon(0, kindIcon(kGroup));
    });
    connect(TreeView, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem *n) {
        // Root decoration is off, so a click on the node itself opens or closes it. This works for
        // unfilled groups because their placeholder counts as a child.
        if (n->childCount() > 0) n->setExpanded(!n->isExpanded());
    });
    connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *n) {
        if (!n->data(0, InfoRole).toString().isEmpty()) AddButtonClick();
    });
    // The Add button depends on the current tree node, so a change there runs the same update as a
    // change of rows.
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { ContentListClick(); });
    // clicked comes only from the user, so setting the box from code does not rebuild the tree.
    connect(ShowUnused, &QCheckBox::clicked, this, [this] { BuildList(); });
    connect(AddButton, &QPushButton::clicked, this, &TGraphContentForm::AddButtonClick);
    connect(RemoveButton, &QPushButton::clicked, this, &TGraphContentForm::RemoveButtonClick);
    connect(MoveUpButton, &QPushButton::clicked, this, &TGraphContentForm::ContentMoveUp);
    connect(MoveDownButton, &QPushButton::clicked, this, &TGraphContentForm::ContentMoveDown);
    connect(ContentEditButton, &QPushButton::clicked, this, &TGraphContentForm::ContentEditButtonClick);
    connect(ContentList, &QListWidget::itemDoubleClicked, this, [this] { ContentEditButtonClick(); });
    connect(ContentList, &QListWidget::itemSelectionChanged, this, [this] {
        // Filling or reselecting the list in code would otherwise run the handler in half-finished
        // states and alter the graph window's selection.
        if (!setup) ContentListClick();
    });
    connect(PrefixButton, &QPushButton::clicked, this,
            [this] { PrefixMenu->popup(PrefixButton->mapToGlobal(QPoint(0, PrefixButton->height()))); });
    connect(SuffixButton, &QPushButton::clicked, this,
            [this] { SuffixMenu->popup(SuffixButton->mapToGlobal(QPoint(0, SuffixButton->height()))); });
    // Unlike clicked, valueChanged also fires on setValue(), so both handlers check the setup flag
    // before writing to the items.
    connect(WidthSetup, &QSpinBox::valueChanged, this, &TGraphContentForm::WidthChange);
    connect(HeightSetup, &QSpinBox::valueChanged, this, &TGraphContentForm::HeightChange);
    connect(CheckBoxDescending, &QCheckBox::clicked, this, &TGraphContentForm::CheckBoxDescendingClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

TGraphContentForm::~TGraphContentForm()
{
    // The tree's pending nodes point into the catalogue: drop them first.
    pending.clear();
    TreeView->clear();
}

void TGraphContentForm::buildMenu(QMenu *menu, bool suffix)
{
    // One builder serves both menus: each entry captures suffix by value and passes it on when
    // triggered, long after this method has returned.
    auto add = [&](const QString &caption, const QString &hint, const QString &font, std::function<void()> run) {
        QAction *a = AddHintMenuItem(menu, caption, hint, font);
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    // A default TRenderPrefix stands for no prefix; ApplyPrefix then only clears the enabled mark.
    add(GetText(8223), QString(), QString(), [this, suffix] { ApplyPrefix(suffix, TRenderPrefix{}); })
        ->setObjectName(suffix ? QStringLiteral("NoSuffix") : QStringLiteral("NoPrefix"));
    add(GetText(8218), QString(), QString(), [this, suffix] { UserDefinedPrefix(suffix); })
        ->setObjectName(suffix ? QStringLiteral("UserDefinedSuffix") : QStringLiteral("UserDefinedPrefix"));
    menu->addSeparator();
    // No font has this name, so the first symbol is sure to differ from it and gets a header.
    QString lastFont = QStringLiteral("-");
    for (const TPredefinedSymbol &s : PredefinedSymbols()) {
        const QString font = QLatin1String(s.font);
        if (font != lastFont) {
            QString header = font.isEmpty() ? GetText(5620) : font;
            if (font == u"Segoe UI Symbol") header += QStringLiteral(" (Win7+)");
            AddHintMenuHeader(menu, header);
            lastFont = font;
        }
        TRenderPrefix p;
        p.enabled = true;
        p.str = QString(s.ch);
        p.fontname = font;
        // p is captured by value because it exists only for this turn of the loop.
        add(QString(s.ch), QString(), font, [this, suffix, p] { ApplyPrefix(suffix, p); });
    }
    // Glue ties an item to the one before it, so it is offered with the prefixes only.
    if (!suffix) {
        AddHintMenuHeader(menu, GetText(txtGlue));
        GlueToPreviousItem = AddHintMenuItem(menu, GetText(txtGlueToPrevious), QString(), QString());
        GlueToPreviousItem->setObjectName(QStringLiteral("GlueToPreviousItem"));
        GlueToPreviousItem->setCheckable(true);
        connect(GlueToPreviousItem, &QAction::triggered, this, &TGraphContentForm::GlueToPreviousClick);
    }
}

int RunGraphContentForm(TGraphContentForm &form)
{
    TranslateForm(&form);
    form.setFont(DialogFont());
    // The order matters: BuildContents turns paths into captions through the catalogue that
    // BuildList creates, and ContentListClick needs the finished rows to set the buttons.
    form.BuildList();
    form.BuildContents();
    form.ContentListClick();
    return GraphContentRunHook ? GraphContentRunHook(&form) : form.exec();
}

void TGraphContentForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Covers a dialog that is shown without RunGraphContentForm. After BuildList has run once,
    // showing it again does not rebuild anything here.
    if (!built) {
        BuildList();
        BuildContents();
        ContentListClick();
    }
}

// ------------------------------------------------------------------ the tree

void TGraphContentForm::fillEventSets()
{
    // Start from empty, because the scan below only adds codes and results from an earlier call
    // would remain.
    IndiSingleEvents.reset();
    IndiMultipleEvents.reset();
    FamSingleEvents.reset();
    FamMultipleEvents.reset();
    if (ShowUnused->isChecked()) {
        // Offers the whole range of codes for single and repeated use, without looking at the
        // tree. The loop relies on the codes from evEVEN to evTITL being consecutive.
        for (int c = evEVEN; c <= evTITL; ++c) {
            IndiSingleEvents.set(size_t(c));
            IndiMultipleEvents.set(size_t(c));
        }
        // These three codes are offered for families in addition to the range from evANUL to
        // evMARS.
        for (int c : {int(evEVEN), int(evCENS), int(evRESI)}) {
            FamSingleEvents.set(size_t(c));
            FamMultipleEvents.set(size_t(c));
        }
        for (int c = evANUL; c <= evMARS; ++c) {
            FamSingleEvents.set(size_t(c));
            FamMultipleEvents.set(size_t(c));
        }
    } else if (TFamTree *tree = CurrentTree()) {
        // seen is new for each record, so a code counts as repeated only if one record has it
        // twice. A record with codes 3, 5 and 5 adds 3 and 5 to single and 5 to multiple; two
        // people with one event 5 each add nothing to multiple.
        auto scan = [](const TRecordWithEvents &r, TEventCodeSet &single, TEventCodeSet &multiple) {
            TEventCodeSet seen;
            for (int i = 0; i < r.EventCount(); ++i) {
                const size_t c = size_t(r.Event(i)->code);
                // Codes outside the set are passed over, since test() and set() throw on them. A
                // negative code becomes a very large number in the cast and is caught here too.
                if (c >= seen.size()) continue;
                if (seen.test(c)) multiple.set(c);
                seen.set(c);
                single.set(c);
            }
        };
        for (int i = 0; i < tree->INDIviduals.Count(); ++i)
            scan(*tree->INDIviduals.GetItem(i), IndiSingleEvents, IndiMultipleEvents);
        for (int i = 0; i < tree->FAMilies.Count(); ++i)
            scan(*tree->FAMilies.GetItem(i), FamSingleEvents, FamMultipleEvents);
    }
    // Done after both branches, so evWITN is left out for persons whether the codes came from the
    // range or from the tree.
    IndiSingleEvents.reset(size_t(evWITN));
    IndiMultipleEvents.reset(size_t(evWITN));
    // Sort keys are not taken from repeated values, so the repeated events go; makeCatalogue and
    // the tree leave out arrays in the same mode.
    if (SortMode()) {
        IndiMultipleEvents.reset();
        FamMultipleEvents.reset();
    }
}

TParserObjects *TGraphContentForm::makeCatalogue()
{
    const bool arrays = !SortMode();
    // Codes given from outside take precedence. Only when there are none are they derived from the
    // graph being edited.
    TEventCodeSet codes = eventcodes;
    if (codes.none()) {
        TGraphOutput *go = graphform ? graphform->LayoutSection() : nullptr;
        const TGraphType gt = go ? go->graphtype : gtNone;
        if (gt == gtEvents) {
            // The start codes exist only in TGraphList, so the cast is checked; if it fails, the
            // set stays empty for the fallback below.
            if (auto *list = dynamic_cast<TGraphList *>(go)) codes = list->startcodes();
        } else if (gt == gtLocations) {
            for (int c = evEVEN; c <= evTITL; ++c) codes.set(size_t(c));
        }
        // The event catalogue is never asked for with an empty set.
        if (codes.none()) codes.set(size_t(evOCCU));
    }
    switch (contentsmode) {
    case cmIndi:
        return TIndividual::getProperties(optionalfields, IndiSingleEvents, IndiMultipleEvents, FamSingleEvents,
                                          FamMultipleEvents, arrays, true, arrays);
    case cmFam:
        return TFamily::getProperties(optionalfields, IndiSingleEvents, IndiMultipleEvents, FamSingleEvents,
                                      FamMultipleEvents, arrays, arrays);
    case cmEvent: return TEvent::getProperties(codes, true, IndiSingleEvents, IndiMultipleEvents, arrays, arrays);
    case cmSource: return TSource::getProperties();
    case cmLocation: return TLocation::getProperties(optionalfields);
    case cmTask: return TTask::getProperties();
    case cmSubheader: return TSubHeaderRep::getProperties();
    case cmBackground: return TOutputRep::getProperties();
    case cmTOC: return TTableOfContentsRep::getProperties();
    case cmUserDef: return TFreeRep::getProperties();
    }
    // Reached when contentsmode matches no case. BuildList then leaves the tree empty.
    return nullptr;
}

void TGraphContentForm::BuildList()
{
    setup = true;
    ShowUnused->setVisible(contentsmode == cmIndi || contentsmode == cmFam || contentsmode == cmEvent);
    fillEventSets();
    // Pending entries and tree nodes refer to the old catalogue, so both are emptied before
    // reset() deletes it. reset() also takes ownership of the new one.
    pending.clear();
    TreeView->clear();
    properties.reset(makeCatalogue());
    if (properties) {
        TExpandTree top;
        top.parserobjects = properties.get();
        // Line breaks, user text and expressions make sense as items of a box but not as sort
        // keys.
        top.shownewlineanduserstring = !SortMode();
        top.allowarrays = !SortMode();
        treeAddProperties(nullptr, top);
    }
    // Tells showEvent that the dialog has been filled.
    built = true;
    setup = false;
}

void TGraphContentForm::treeAddProperties(QTreeWidgetItem *parent, const TExpandTree &data)
{
    // Without a parent the node goes to the top level of the tree.
    auto node = [&](const QString &caption, const QString &info, int kind) {
        auto *n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
        n->setText(0, caption);
        n->setData(0, InfoRole, info);
        n->setData(0, KindRole, kind);
        n->setIcon(0, kindIcon(kind));
        return n;
    };
    const QString pre = data.prefix;
    // Children are joined to the path with a dot. With the prefix A[ALL] and an entry named B the
    // path becomes A[ALL].B; at the top level it is just B.
    const QString dotted = pre.isEmpty() ? QString() : pre + u'.';
    // The words in angle brackets are placeholders. insertContent asks for the text or formula and
    // replaces them, keeping the path in front, so that an item added from inside a repeating
    // group carries that group's path.
    if (data.shownewlineanduserstring) {
        node(GetText(8217), dotted + QStringLiteral("<NEWLINE>"), kNewline);
        node(GetText(8218), dotted + QStringLiteral("<USER>"), kUser);
        node(GetText(8236), dotted + QStringLiteral("<EXPRESSION>"), kExpression);
    }
    if (!data.parserobjects) return;
    for (int i = 0; i < data.parserobjects->Count(); ++i) {
        TParserObjects *e = data.parserobjects->GetItem(i);
        // Functions cannot stand as items of their own, so the tree leaves them out.
        if (!e || e->isfunction || e->name == u"ZOLT") continue;
        const bool repeating = e->propertytype == vtArray;
        if (repeating && !data.allowarrays) continue;
        // An entry without a name adds nothing to the path: its children are addressed as if they
        // belonged to the level above.
        QString path = e->name.isEmpty() ? pre : dotted + e->name;
        // Marks that the path runs over every element of the array. For a repeating entry B under
        // A the result is A.B[ALL].
        if (repeating) path += QStringLiteral("[ALL]");
        // Groups are only containers: their info string is empty, and the path goes into
        // PrefixRole for FindNode.
        if (e->Count() > 0) {
            QTreeWidgetItem *g = node(e->DisplayText(), QString(), kGroup);
            g->setData(0, PrefixRole, path);
            TExpandTree sub;
            sub.prefix = path;
            sub.parserobjects = e;
            sub.allowarrays = data.allowarrays;
            sub.shownewlineanduserstring = data.allowarrays;
            // Only the work still to do is recorded. Building the levels on demand keeps the tree
            // small, and the stored pointer to e remains valid as long as the catalogue does.
            pending.insert(g, sub);
            new QTreeWidgetItem(g); // a placeholder until the node is opened
        } else if (e->propertytype == vtNumeric) {
            node(e->DisplayText(), path, kNumber);
        } else if (e->name == u"PICTURE") {
            node(e->DisplayText(), path, kPicture);
        } else {
            node(e->DisplayText(), path, kText);
        }
    }
}

void TGraphContentForm::expandNode(QTreeWidgetItem *n)
{
    // A node without a pending entry was filled before or never had children, so repeated calls
    // are harmless.
    auto it = pending.find(n);
    if (it == pending.end()) return;
    // The entry is copied before it is erased, because the iterator and what it refers to are gone
    // afterwards. treeAddProperties also inserts new entries into pending.
    const TExpandTree data = *it;
    pending.erase(it);
    // Removes the placeholder; takeChildren() hands over ownership, so the items must be deleted
    // here.
    qDeleteAll(n->takeChildren());
    treeAddProperties(n, data);
    n->sortChildren(0, Qt::AscendingOrder);
}

QTreeWidgetItem *TGraphContentForm::FindNode(const QString &infostr)
{
    // Searches in depth and fills groups on the way, so nodes may be created even when nothing is
    // found. The match must be exact.
    std::function<QTreeWidgetItem *(QTreeWidgetItem *)> look = [&](QTreeWidgetItem *n) -> QTreeWidgetItem * {
        if (n->data(0, InfoRole).toString() == infostr) return n;
        if (n->data(0, KindRole).toInt() != kGroup) return nullptr;
        const QString p = n->data(0, PrefixRole).toString();
        // Skips groups that cannot hold the path, which avoids building the whole tree. The dot is
        // part of the test so that the group A is not entered for AB.C. Groups without a path
        // cannot be ruled out and are searched.
        if (!p.isEmpty() && !infostr.startsWith(p + u'.')) return nullptr;
        expandNode(n);
        for (int i = 0; i < n->childCount(); ++i)
            if (QTreeWidgetItem *f = look(n->child(i))) return f;
        return nullptr;
    };
    for (int i = 0; i < TreeView->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *f = look(TreeView->topLevelItem(i))) return f;
    return nullptr;
}

// ------------------------------------------------------------------ the item list

QString TGraphContentForm::rowText(int row) const
{
    auto localize = [this](const QString &path) {
        // With no catalogue the raw path serves as the caption.
        if (!properties || path.isEmpty()) return path;
        bool fn = false;
        TValueType vt = vtNull;
        return properties->Localize(path, kArrow, fn, vt);
    };
    if (SortMode()) {
        const TSortEntry *e = sortlist->GetItem(row);
        QString t = localize(e->infostr);
        if (t.isEmpty()) t = e->infostr;
        if (!e->ascending) t += QStringLiteral(" (") + GetText(5694) + u')';
        return t;
    }
    const TRenderContent *c = contents->GetItem(row);
    QString info = c->infostr;
    // The part before the first quote is a path that can be translated; the rest is the user's own
    // text and is shown as it is. A.B."hi" becomes the caption of A.B, the arrow, and hi. An
    // expression keeps an equals sign in front to tell it from plain text.
    const qsizetype quote = info.indexOf(u'"');
    QString path = quote >= 0 ? info.left(quote) : info;
    QString tail;
    if (quote >= 0) tail = IsExpressionInfo(info) ? u'=' + InfoQuoted(info) : InfoQuoted(info);
    if (path.endsWith(QLatin1String("<NEWLINE>"))) {
        // Nine is the length of the <NEWLINE> marker, which has a caption of its own.
        path.chop(9);
        tail = GetText(8217);
    }
    // The dot only joined the path to the removed part, and the catalogue would not find a path
    // that ends in one.
    if (path.endsWith(u'.')) path.chop(1);
    QString t = localize(path);
    if (!tail.isEmpty()) t = t.isEmpty() ? tail : t + kArrow + tail;
    // If nothing could be translated the raw info string is shown, so the row is not blank.
    return t.isEmpty() ? info : t;
}

void TGraphContentForm::BuildContents()
{
    setup = true;
    // Clearing the list resets its scroll position, so the value is kept and set again once the
    // rows are back.
    const int firstVisible = ContentList->verticalScrollBar()->value();
    ContentList->clear();
    if (SortMode()) {
        LabelFrame->setText(GetText(5693));
        for (int i = 0; i < sortlist->Count(); ++i) ContentList->addItem(rowText(i));
    } else if (contents) {
        LabelFrame->setText(GetText(5639) + QStringLiteral(": ") + contents->caption);
        for (int i = 0; i < contents->Count(); ++i) {
            auto *item = new QListWidgetItem(rowText(i), ContentList);
            TRenderContent *c = contents->GetItem(i);
            // The selection comes from the fonts selected in the graph window, not from the former
            // rows. Sort keys have no such source and come back unselected, so callers that want
            // to keep rows must use SelectRows afterwards.
            item->setSelected(graphform && c->basicfont && graphform->sel_fonts.contains(c->basicfont.get()));
        }
    }
    ContentList->verticalScrollBar()->setValue(firstVisible);
    setup = false;
}

QList<int> TGraphContentForm::SelectedRows() const
{
    // The rows are in ascending order. Others depend on that: first() is the topmost row, and
    // deletion runs from the back.
    QList<int> rows;
    for (int i = 0; i < ContentList->count(); ++i)
        if (ContentList->item(i)->isSelected()) rows.append(i);
    return rows;
}

void TGraphContentForm::SelectRows(const QList<int> &rows)
{
    // The flag keeps the handler from running once for each changed row; it is called a single
    // time at the end. Row numbers outside the list have no effect.
    setup = true;
    for (int i = 0; i < ContentList->count(); ++i) ContentList->item(i)->setSelected(rows.contains(i));
    setup = false;
    ContentListClick();
}

void TGraphContentForm::selectFontsOf(TRenderContent *c, bool on)
{
    if (!graphform) return;
    // Conditional fonts are switched together with the basic one, so a style change in the graph
    // window reaches the variants as well.
    forFonts(*c, [&](TRenderFont *f) { graphform->SelectFont(f, c, on ? tmOn : tmOff); });
}

void TGraphContentForm::changed(bool rebuildList)
{
    // Loop styles depend on which items stand next to each other, so they are brought up to date
    // before the layout is applied.
    if (contents) contents->UpdateLoopStyles();
    if (graphform) {
        // The section being laid out and the output as a whole are both marked before ApplyChanges
        // runs.
        if (TGraphOutput *go = graphform->LayoutSection()) go->LayoutModified = true;
        if (graphform->GraphOutput) graphform->GraphOutput->LayoutModified = true;
        graphform->ApplyChanges();
    }
    // Comes last, because the rows take their selection from the graph window as it is after the
    // changes.
    if (rebuildList) BuildContents();
}

void TGraphContentForm::ContentListClick()
{
    const QList<int> rows = SelectedRows();
    bool anyText = false, allGlued = true, onlyPictures = !rows.isEmpty(), anyEditable = false, anySort = false;
    int width = -1, height = -1;
    bool widthDiffers = false, heightDiffers = false;
    if (!SortMode() && contents) {
        // Carries the row selection over to the graph window: fonts of selected rows are switched
        // on and those of the others off. SetPanels is called only after that, so it works with
        // the complete selection.
        for (int i = 0; i < contents->Count(); ++i) selectFontsOf(contents->GetItem(i), rows.contains(i));
        for (int r : rows) {
            const TRenderContent *c = contents->GetItem(r);
            if (hasText(c)) anyText = true;
            // allGlued starts as true and falls with the first row that is not glued, so the menu
            // item is checked only if the whole selection is.
            if (!c->gluetoprevious) allGlued = false;
            if (!isPicture(c)) onlyPictures = false;
            if (IsUserTextInfo(c->infostr)) anyEditable = true;
            if (isPicture(c) && c->frame) {
                // -1 means no picture has been met yet. With widths 40 and 60 the second differs
                // from the first and the box shows 0, its sign for mixed sizes; a third width
                // cannot undo that.
                if (width >= 0 && width != c->frame->WidthSetup) widthDiffers = true;
                if (height >= 0 && height != c->frame->HeightSetup) heightDiffers = true;
                width = c->frame->WidthSetup;
                height = c->frame->HeightSetup;
            }
        }
        if (graphform) graphform->SetPanels();
    } else {
        anySort = !rows.isEmpty();
        onlyPictures = false;
    }
    const bool contentsMode = !SortMode();
    PrefixButton->setVisible(contentsMode && !onlyPictures);
    SuffixButton->setVisible(contentsMode && !onlyPictures);
    PrefixButton->setEnabled(anyText);
    SuffixButton->setEnabled(anyText);
    if (GlueToPreviousItem) {
        GlueToPreviousItem->setEnabled(anyText);
        GlueToPreviousItem->setChecked(anyText && allGlued);
    }
    // The size boxes take the place of the prefix and suffix buttons, and appear only if the
    // selection is not empty and holds nothing but pictures.
    for (QWidget *w : std::initializer_list<QWidget *>{LabelSize, WidthSetup, LabelX, HeightSetup})
        w->setVisible(contentsMode && onlyPictures);
    if (onlyPictures) {
        // Without the flag, showing 0 for mixed sizes would make WidthChange write 0 into the
        // selected pictures.
        setup = true;
        WidthSetup->setValue(widthDiffers || width < 0 ? 0 : width);
        HeightSetup->setValue(heightDiffers || height < 0 ? 0 : height);
        setup = false;
    }
    const int n = ContentList->count();
    // The buttons are disabled as soon as one selected row touches the end, even if others could
    // still move.
    MoveUpButton->setEnabled(!rows.isEmpty() && !rows.contains(0));
    MoveDownButton->setEnabled(!rows.isEmpty() && !rows.contains(n - 1));
    RemoveButton->setEnabled(!rows.isEmpty());
    ContentEditButton->setVisible(contentsMode);
    ContentEditButton->setEnabled(anyEditable);
    CheckBoxDescending->setVisible(anySort);
    // With several keys selected, the box shows the direction of the topmost one.
    if (anySort) CheckBoxDescending->setChecked(!sortlist->GetItem(rows.first())->ascending);
    QTreeWidgetItem *node = TreeView->currentItem();
    AddButton->setEnabled(node && !node->data(0, InfoRole).toString().isEmpty());
}

// ------------------------------------------------------------------ adding

void TGraphContentForm::AddButtonClick()
{
    QTreeWidgetItem *node = TreeView->currentItem();
    const QString info = node ? node->data(0, InfoRole).toString() : QString();
    if (info.isEmpty()) return;
    const QList<int> rows = SelectedRows();
    // New entries go in front of the first selected row, or to the very top if none is selected.
    const int at = rows.isEmpty() ? 0 : rows.first();
    if (SortMode()) {
        insertSortKey(at, info);
    } else if (contents) {
        // A cancelled question or a faulty formula leaves the contents as they were, so nothing
        // needs applying.
        if (!insertContent(at, info)) return;
    } else {
        return;
    }
    changed(true);
    ContentListClick();
}

bool TGraphContentForm::insertContent(int at, const QString &infostr)
{
    QString info = infostr;
    std::unique_ptr<TRenderContent> c;
    // The first item of an empty list is a line break, whichever node was chosen.
    if (contents->Count() == 0 || info == u"<NEWLINE>") {
        c = TRenderContent::CreateNewline();
    } else {
        if (info.endsWith(QLatin1String("<USER>"))) {
            QString text;
            if (!AskText || !AskText(8573, text)) return false;
            // Six is the length of <USER>. A.<USER> with the text hi becomes A."hi".
            info.chop(6);
            info += u'"' + text + u'"';
        } else if (info.endsWith(QLatin1String("<EXPRESSION>"))) {
            QString code;
            if (!AskCode || !AskCode(code, properties.get(), &SavedQueries(qlIndi))) return false;
            TParserErrorLines errors;
            // This tree is built only to collect syntax errors and is then dropped; what the item
            // stores is the source text.
            TParserTree check(code, 0, TParserErrorSink{&errors, ParserLogError});
            if (!errors.isEmpty()) {
                if (Message) Message(GetText(txtBadFormula).replace(QStringLiteral("%s"), errors.first().text));
                return false;
            }
            // Twelve is the length of <EXPRESSION>. A.<EXPRESSION> with the formula 1+2 becomes
            // A."=1+2".
            info.chop(12);
            info += QStringLiteral("\"=") + code.trimmed() + u'"';
        }
        c = std::make_unique<TRenderContent>(info, alignment);
        c->basicfont->name.clear();
        if (info.endsWith(QLatin1String("PICTURE"))) {
            // Pictures get a frame of fixed size, 40 by 40 mm, at once. The size boxes act only on
            // pictures that have a frame.
            c->frame = std::make_unique<TRenderFrame>();
            c->frame->WidthMode = smConstant;
            c->frame->HeightMode = smConstant;
            c->frame->WidthSetup = 40;
            c->frame->HeightSetup = 40;
        }
    }
    contents->Insert(at, std::move(c));
    return true;
}

namespace
{
// The sort keys as copies, in order; TSortList keeps its entries to itself.
std::vector<TSortEntry> sortEntries(const TSortList &l)
{
    std::vector<TSortEntry> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(*l.GetItem(i));
    return v;
}
void setSortEntries(TSortList &l, const std::vector<TSortEntry> &v)
{
    // v must hold copies, as Clear() drops the entries of the list. The assignment after AddSort
    // carries over the fields that are not passed as arguments, such as ascending and
    // subheadernum.
    l.Clear();
    for (const TSortEntry &e : v) *l.AddSort(e.infostr, e.nullhandling, e.createsubheader) = e;
}
// The sub-header setting belongs to the first place, whichever key is there.
void keepSubheaderFirst(std::vector<TSortEntry> &v, const QString &formerFirst)
{
    // If the same key is still in front there is nothing to hand over; keys are compared by info
    // string.
    if (v.empty() || v.front().infostr == formerFirst) return;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i].createsubheader) {
            // If X led with sub-header number 2 and the order is now Y, X, then Y receives the
            // mark and the 2, while X is reset. The mark thus stays with the place and not with
            // the key.
            v.front().createsubheader = true;
            v.front().subheadernum = v[i].subheadernum;
            v[i].createsubheader = false;
            v[i].subheadernum = 0;
        }
}
} // namespace

void TGraphContentForm::insertSortKey(int at, const QString &infostr)
{
    std::vector<TSortEntry> v = sortEntries(*sortlist);
    TSortEntry e;
    e.infostr = infostr;
    e.nullhandling = sortnullslast;
    e.ascending = true;
    e.createsubheader = false;
    // Clamping allows a position one past the last key, which appends, and makes begin() + at
    // valid for an empty list.
    at = std::clamp(at, 0, int(v.size()));
    // Noted before the insertion, because keepSubheaderFirst needs to know who was in front until
    // now. Only an insertion at 0 can change that.
    const QString first = v.empty() ? QString() : v.front().infostr;
    v.insert(v.begin() + at, e);
    if (at == 0) keepSubheaderFirst(v, first);
    setSortEntries(*sortlist, v);
}

// ------------------------------------------------------------------ removing and moving

void TGraphContentForm::RemoveButtonClick()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) return;
    if (SortMode()) {
        std::vector<TSortEntry> v = sortEntries(*sortlist);
        // From the back to the front, so that the row numbers still to come remain right: for rows
        // 1 and 3, erasing 3 first leaves 1 where it was.
        for (int k = int(rows.size()) - 1; k >= 0; --k) v.erase(v.begin() + rows[k]);
        setSortEntries(*sortlist, v);
    } else if (contents) {
        for (int k = int(rows.size()) - 1; k >= 0; --k) {
            TRenderContent *c = contents->GetItem(rows[k]);
            // Must happen before Delete(): the graph window keeps pointers to selected fonts and
            // frames, which would otherwise outlive the item.
            selectFontsOf(c, false);
            if (graphform && c->frame) graphform->SelectFrame(c->frame.get(), contents, tmOff);
            contents->Delete(rows[k]);
        }
        // When removal has emptied the selection, the box's own frame and its conditional frames
        // are selected instead, so the box remains the one being edited.
        if (graphform && graphform->sel_fonts.isEmpty() && graphform->sel_frames.isEmpty()) {
            graphform->SelectFrame(contents->basicframe.get(), contents, tmOn);
            if (contents->conditionalframes)
                for (int i = 0; i < contents->conditionalframes->Count(); ++i)
                    graphform->SelectFrame(contents->conditionalframes->GetItem(i)->renderframe.get(), contents, tmOn);
        }
    }
    changed(true);
    ContentListClick();
}

namespace
{
// The new order after moving the selected rows one place; a row blocked by the end or
// by a blocked selected neighbour stays.
QList<int> movedOrder(int n, const QList<int> &rows, bool up, QList<int> &newRows)
{
    // order[i] is the old index of the row that now stands at place i. Moving rows 1 and 2 of 4 up
    // gives the order 1, 2, 0, 3 and the new rows 0 and 1.
    QList<int> order;
    for (int i = 0; i < n; ++i) order.append(i);
    QList<bool> sel(n, false);
    for (int r : rows) sel[r] = true;
    if (up) {
        // Going down from the top lets a block move as one: its first row makes way for the next.
        // With rows 0 and 1 selected nothing moves, because 0 has no place above it and 1 finds a
        // selected neighbour.
        for (int i = 1; i < n; ++i)
            if (sel[i] && !sel[i - 1]) {
                std::swap(order[i], order[i - 1]);
                std::swap(sel[i], sel[i - 1]);
            }
    } else {
        // The mirror image, starting at the bottom so that the last row of a block moves first.
        for (int i = n - 2; i >= 0; --i)
            if (sel[i] && !sel[i + 1]) {
                std::swap(order[i], order[i + 1]);
                std::swap(sel[i], sel[i + 1]);
            }
    }
    newRows.clear();
    for (int i = 0; i < n; ++i)
        if (sel[i]) newRows.append(i);
    return order;
}
} // namespace

static void moveRows(TGraphContentForm &f, bool up)
{
    const QList<int> rows = f.SelectedRows();
    if (rows.isEmpty()) return;
    QList<int> newRows;
    if (f.SortMode()) {
        const QList<int> order = movedOrder(f.sortlist->Count(), rows, up, newRows);
        std::vector<TSortEntry> v = sortEntries(*f.sortlist), w;
        for (int i : order) w.push_back(v[size_t(i)]);
        // v still has the old order, so its front is the former first key. It cannot be empty
        // here, since at least one row is selected.
        keepSubheaderFirst(w, v.front().infostr);
        setSortEntries(*f.sortlist, w);
    } else if (f.contents) {
        TRenderContents *b = f.contents;
        const QList<int> order = movedOrder(b->Count(), rows, up, newRows);
        // Items are copied into their new places; the old ones leave the selection first.
        std::vector<std::unique_ptr<TRenderContent>> copies;
        for (int i : order) {
            TRenderContent *old = b->GetItem(i);
            if (f.graphform) {
                // The old fonts and frames are about to be deleted, so the graph window has to let
                // go of them now.
                forFonts(*old, [&](TRenderFont *font) { f.graphform->SelectFont(font, old, tmOff); });
                if (old->frame) f.graphform->SelectFrame(old->frame.get(), b, tmOff);
            }
            auto c = std::make_unique<TRenderContent>();
            c->Assign(*old);
            // The copies are not in the graph window's selection lists, so a selected mark taken
            // over from the original would be untrue.
            forFonts(*c, [](TRenderFont *font) { font->selected = false; });
            if (c->frame) c->frame->selected = false;
            copies.push_back(std::move(c));
        }
        while (b->Count() > 0) b->Delete(b->Count() - 1);
        for (auto &c : copies) b->Add(std::move(c));
    }
    f.changed(true);
    // The copies start unselected, so the rebuilt list shows no selection; this marks the rows at
    // their new places and selects their new fonts.
    f.SelectRows(newRows);
}

void TGraphContentForm::ContentMoveUp() { moveRows(*this, true); }
void TGraphContentForm::ContentMoveDown() { moveRows(*this, false); }

// ------------------------------------------------------------------ editing

void TGraphContentForm::ContentEditButtonClick()
{
    if (SortMode() || !contents) return;
    const QList<int> rows = SelectedRows();
    bool any = false;
    for (int r : rows) {
        TRenderContent *c = contents->GetItem(r);
        if (IsExpressionInfo(c->infostr)) {
            QString code = InfoQuoted(c->infostr);
            // Cancelling skips this row only; the questions for the remaining rows still follow.
            if (!AskCode || !AskCode(code, properties.get(), &SavedQueries(qlIndi))) continue;
            TParserErrorLines errors;
            TParserTree check(code, 0, TParserErrorSink{&errors, ParserLogError});
            if (!errors.isEmpty()) {
                if (Message) Message(GetText(txtBadFormula).replace(QStringLiteral("%s"), errors.first().text));
                // The item keeps its former formula, and the next selected row is taken.
                continue;
            }
            // Only the quoted part is exchanged, so the path in front, and with it the loop, stays
            // the same.
            c->infostr = WithInfoQuoted(c->infostr, code.trimmed());
            any = true;
        } else if (IsUserTextInfo(c->infostr)) {
            QString text = InfoQuoted(c->infostr);
            if (!AskText || !AskText(8573, text)) continue;
            c->infostr = WithInfoQuoted(c->infostr, text);
            any = true;
        }
    }
    if (!any) return;
    changed(true);
    SelectRows(rows);
}

// ------------------------------------------------------------------ prefix, suffix, glue, sizes

void TGraphContentForm::ApplyPrefix(bool suffix, const TRenderPrefix &setting)
{
    if (SortMode() || !contents) return;
    bool any = false;
    for (int r : SelectedRows()) {
        TRenderContent *c = contents->GetItem(r);
        if (!hasText(c)) continue;
        TRenderPrefix &p = suffix ? c->postfix : c->prefix;
        // Switching off clears just the mark, so the text and font of the former prefix remain
        // stored in the item.
        if (setting.enabled) p = setting;
        else p.enabled = false;
        any = true;
    }
    if (!any) return;
    // The rows are read before changed(), since rebuilding the list discards the row selection.
    const QList<int> rows = SelectedRows();
    changed(true);
    SelectRows(rows);
}

void TGraphContentForm::UserDefinedPrefix(bool suffix)
{
    TRenderPrefix p;
    if (!AskSymbol || !AskSymbol(p)) return;
    // The mark is set here whatever the picker left in it; otherwise ApplyPrefix would take the
    // symbol as a request to remove the prefix.
    p.enabled = true;
    ApplyPrefix(suffix, p);
}

void TGraphContentForm::GlueToPreviousClick(bool checked)
{
    if (SortMode() || !contents) return;
    const QList<int> rows = SelectedRows();
    for (int r : rows) contents->GetItem(r)->gluetoprevious = checked;
    changed(true);
    SelectRows(rows);
}

void TGraphContentForm::WidthChange(int mm)
{
    // The guard stops values that ContentListClick puts into the box from being written back to
    // the pictures.
    if (setup || SortMode() || !contents) return;
    const QList<int> rows = SelectedRows();
    // The one value goes to the selected pictures with a frame, which evens out sizes that
    // differed before.
    for (int r : rows)
        if (TRenderContent *c = contents->GetItem(r); isPicture(c) && c->frame) c->frame->WidthSetup = mm;
    changed(true);
    SelectRows(rows);
}

void TGraphContentForm::HeightChange(int mm)
{
    // The same guard as for the width: only a value entered by the user counts.
    if (setup || SortMode() || !contents) return;
    const QList<int> rows = SelectedRows();
    for (int r : rows)
        if (TRenderContent *c = contents->GetItem(r); isPicture(c) && c->frame) c->frame->HeightSetup = mm;
    changed(true);
    SelectRows(rows);
}

void TGraphContentForm::CheckBoxDescendingClick(bool checked)
{
    if (!SortMode()) return;
    const QList<int> rows = SelectedRows();
    // Checked means descending, so the stored ascending mark is its opposite. Selected keys that
    // differed before end up with the same direction.
    for (int r : rows) sortlist->GetItem(r)->ascending = !checked;
    changed(true);
    SelectRows(rows);
}
