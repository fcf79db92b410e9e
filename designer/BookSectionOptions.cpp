/*
 * Lets the user choose what a book section is based on: all persons, selected persons, or an
 * earlier person-based section of the same book. SelectBookSection drives it: Setup fills the
 * list, the dialog runs, and the current row is turned into indexto and allpersons. Each row
 * carries its kind and section pointer in item data, which the delegate, the OK button and the
 * final result all read. Only sections ahead of the edited one are offered, so a section can't be
 * based on itself or a later one.
 */
#include "designer/BookSectionOptions.h"

#include "controls/DialogFonts.h"
#include "controls/PlainText.h"
#include "designer/GraphGenerationLimits.h"
#include "model/GEDCOMclassesText.h"
#include "model/Language.h"
#include "output/GraphOutput.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

// When set, it runs in place of exec() on the filled form and returns the dialog result; the
// chosen row is read the same way afterwards.
std::function<int(TBookSectionOptionsForm *)> BookSectionRunHook;

namespace
{
constexpr int txtBookSectionCaption = 32102;
constexpr int KindRole = Qt::UserRole;
constexpr int SectionRole = Qt::UserRole + 1;

// Headers are a tinted band between two rules; entries are tall enough for their icon.
class TSectionRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // With a font height of 20 a header is 24 high and an entry 44; with 14 the entry would be 32,
    // so the minimum of 36 applies and leaves room for the 32 pixel icon.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int h = option.fontMetrics.height();
        const bool header = index.data(KindRole).toInt() == TBookSectionOptionsForm::rkHeader;
        return {QStyledItemDelegate::sizeHint(option, index).width(),
                header ? h + 4 : std::max(2 * h + 4, 36)};
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (index.data(KindRole).toInt() != TBookSectionOptionsForm::rkHeader) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const QRect r = option.rect;
        QColor band = option.palette.color(QPalette::Highlight);
        band.setAlpha(40);
        p->fillRect(r, band);
        p->setPen(option.palette.color(QPalette::Mid));
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->setPen(option.palette.color(QPalette::Text));
        QFont f = option.font;
        f.setBold(true);
        p->setFont(f);
        p->drawText(r.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    index.data().toString());
    }
};

// Relies on the order of TGraphType: values from gtBookOfAncestors up get the book, values up to
// gtAncestorsFan the chart, those between the PNG. The PNG also stands in for a missing SVG;
// without it the icon is null.
QIcon graphTypeIcon(TGraphType gt)
{
    const QString svg = gt >= gtBookOfAncestors ? QStringLiteral(":/icons/svg/book.svg")
                        : gt <= gtAncestorsFan  ? QStringLiteral(":/icons/svg/chart.svg")
                                                : QString();
    if (!svg.isEmpty() && QFile::exists(svg)) return QIcon(svg);
    const QString png = QStringLiteral(":/icons/32/x-office-spreadsheet.png");
    return QFile::exists(png) ? QIcon(png) : QIcon();
}

// Compares by pointer and gives -1 for a section not in the book; book must not be null.
int sectionIndex(TGraphBookBase *book, TGraphOutput *section)
{
    for (int i = 0; i < book->SectionCount(); ++i)
        if (book->Section(i) == section) return i;
    return -1;
}
} // namespace

// A null section, or one not in the book yet, counts as standing at the end, so the whole book is
// searched. For the section at index 0 the range is empty and the answer is false.
bool HasEarlierPersonSection(TGraphBookBase *book, TGraphOutput *section)
{
    if (!book) return false;
    const int own = section ? sectionIndex(book, section) : book->SectionCount();
    const int end = own < 0 ? book->SectionCount() : own;
    for (int i = 0; i < end; ++i)
        if (TGraphOutput *s = book->Section(i); s && IsPersonBasedType(s->graphtype)) return true;
    return false;
}

TBookSectionOptionsForm::TBookSectionOptionsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BookSectionOptionsForm"));
    setFont(DialogFont());
    setWindowTitle(PlainWindowTitle(GetText(txtBookSectionCaption)));
    auto *layout = new QVBoxLayout(this);
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setItemDelegate(new TSectionRowDelegate(ListBox));
    ListBox->setIconSize(QSize(32, 32));
    layout->addWidget(ListBox, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKButton = new QPushButton(GetText(3000), this);
    OKButton->setDefault(true);
    OKButton->setEnabled(false);
    CancelButton = new QPushButton(GetText(3001), this);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    resize(380, 360);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { SelectRow(ListBox->row(item)); });
    connect(ListBox, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        SelectRow(ListBox->row(item));
        if (OKButton->isEnabled()) accept();
    });
    // Follows every change of the current row, including the preselection made in Setup; row is -1
    // when nothing is current.
    connect(ListBox, &QListWidget::currentRowChanged, this,
            [this](int row) { OKButton->setEnabled(row >= 0 && RowKind(row) != rkHeader); });
}

// The type argument counts only when section is null; otherwise the section's own type decides
// whether the two person rows appear.
void TBookSectionOptionsForm::Setup(TGraphBookBase *book, TGraphOutput *section,
                                    TGraphOutput *indexto, TGraphType type)
{
    ListBox->clear();
    auto add = [this](const QString &text, TRowKind kind, TGraphOutput *s = nullptr) {
        auto *item = new QListWidgetItem(text, ListBox);
        item->setData(KindRole, int(kind));
        // The list doesn't own the section, so it must outlive the dialog. RowSection casts the
        // void pointer back to this same type.
        item->setData(SectionRole, QVariant::fromValue<void *>(s));
        // Enabled but not selectable: the header isn't greyed and still reports clicks, which
        // SelectRow passes on to the row below.
        if (kind == rkHeader) item->setFlags(Qt::ItemIsEnabled);
        return item;
    };
    if (IsPersonListType(section ? section->graphtype : type)) {
        add(GetText(5890), rkAllPersons);
        add(GetText(5829), rkSelectPersons);
    }
    add(GetText(5627), rkHeader);
    if (book) {
        const int own = section ? sectionIndex(book, section) : -1;
        // A section at index 2 is offered sections 0 and 1; a new one is offered the whole book.
        const int end = own < 0 ? book->SectionCount() : own;
        for (int i = 0; i < end; ++i) {
            TGraphOutput *s = book->Section(i);
            if (!s || !IsPersonBasedType(s->graphtype)) continue;
            QListWidgetItem *item = add(StripCallNameMarks(s->caption(1)), rkSection, s);
            item->setIcon(graphTypeIcon(s->graphtype));
            if (s == indexto) ListBox->setCurrentItem(item);
        }
    }
}

// A row outside the list reads as a header, so callers treat it as no choice.
TBookSectionOptionsForm::TRowKind TBookSectionOptionsForm::RowKind(int row) const
{
    const QListWidgetItem *item = ListBox->item(row);
    return item ? TRowKind(item->data(KindRole).toInt()) : rkHeader;
}

TGraphOutput *TBookSectionOptionsForm::RowSection(int row) const
{
    const QListWidgetItem *item = ListBox->item(row);
    return item ? static_cast<TGraphOutput *>(item->data(SectionRole).value<void *>()) : nullptr;
}

// Moves down from a header to the next entry. With two person rows, a header at 2 and a section at
// 3, row 2 selects 3; without that section the row runs off the end and the current row stays.
void TBookSectionOptionsForm::SelectRow(int row)
{
    // The count check ends the loop, since RowKind answers rkHeader past the last row too.
    while (row >= 0 && row < ListBox->count() && RowKind(row) == rkHeader)
        ++row;
    if (row < 0 || row >= ListBox->count()) return;
    ListBox->setCurrentRow(row);
}

// On entry indexto names the row to preselect. Both references are written only when true is
// returned; on cancel they keep their values.
bool SelectBookSection(TGraphBookBase *book, TGraphOutput *section, TGraphOutput *&indexto,
                       bool &allpersons, TGraphType type)
{
    TBookSectionOptionsForm form(QApplication::activeWindow());
    form.Setup(book, section, indexto, type);
    const int result = BookSectionRunHook ? BookSectionRunHook(&form) : form.exec();
    const int row = form.ListBox->currentRow();
    // The row is checked again because a hook can return Accepted without going through the OK
    // button.
    if (result != QDialog::Accepted || row < 0 ||
        form.RowKind(row) == TBookSectionOptionsForm::rkHeader)
        return false;
    switch (form.RowKind(row)) {
    case TBookSectionOptionsForm::rkAllPersons:
        indexto = nullptr;
        allpersons = true;
        break;
    case TBookSectionOptionsForm::rkSelectPersons:
        indexto = nullptr;
        allpersons = false;
        break;
    default:
        indexto = form.RowSection(row);
        allpersons = false;
        break;
    }
    return true;
}
