/*
 * Lets the user edit a short text with an optional font of its own, and builds menu entries that
 * carry a hint below their caption. For the dialog, RunSymbolPicker copies the caller's setting
 * into a form, FormShow moves it into the controls, UpdateLook keeps the preview in step, and
 * Button1Click moves the result back; the caller's setting changes only after OK. For the menus, a
 * widget action creates a widget that merges the stored item with the live state of the action.
 * That widget takes its size from MeasureHintMenuItem and its picture from DrawHintMenuItem, so
 * margins and column width must stay equal in both.
 */
#include "designer/SymbolPicker.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "model/Language.h"

#include <QAction>
#include <QCheckBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QWidgetAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

std::function<int(TGraphSymbolForm *)> SymbolPickerRunHook;

namespace
{
// Holds the symbol flag of the family beside its name: FormShow writes it, the delegate reads it.
constexpr int SymbolRole = Qt::UserRole;

// Each family in its own face; a symbol family in the list's font with " (Symbol)".
class TFontRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString family = index.data(Qt::DisplayRole).toString();
        if (index.data(SymbolRole).toBool()) {
            o.text = family + QStringLiteral(" (Symbol)");
        } else {
            QFont f(family);
            // The face follows the row height, so a row of 17 pixels gets a 16-pixel font; the
            // floor of 6 keeps the size positive in very low rows.
            f.setPixelSize(std::max(6, option.rect.height() - 1));
            o.font = f;
        }
        QStyledItemDelegate::paint(p, o, index);
    }
};
} // namespace

// The first spelling of a family wins: names that differ only in case count as one, and the sort
// compares in the same way.
QList<TSymbolFontFamily> SymbolFontFamilies()
{
    QList<TSymbolFontFamily> list;
    QStringList seen;
    for (const QString &family : QFontDatabase::families()) {
        if (seen.contains(family, Qt::CaseInsensitive)) continue;
        seen.append(family);
        const QList<QFontDatabase::WritingSystem> ws = QFontDatabase::writingSystems(family);
        // A family that reports no writing systems, or Latin beside Symbol, counts as an ordinary
        // one and is drawn in its own face.
        const bool symbol = !ws.isEmpty() && !ws.contains(QFontDatabase::Latin) &&
                            ws.contains(QFontDatabase::Symbol);
        list.append({family, symbol});
    }
    std::sort(list.begin(), list.end(), [](const TSymbolFontFamily &a, const TSymbolFontFamily &b) {
        return a.family.compare(b.family, Qt::CaseInsensitive) < 0;
    });
    return list;
}

// Only builds the controls; the font list stays empty until FormShow. Each Tag repeats the number
// its text was fetched with, so change the two together.
TGraphSymbolForm::TGraphSymbolForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GraphSymbolForm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty("Tag", 5621);
    setWindowTitle(PlainWindowTitle(GetText(5621)));
    auto *label = NewPlainLabel(GetText(5621), this);
    label->setProperty("Tag", 5621);
    TextEdit = new QLineEdit(this);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    DifferentFont = new QCheckBox(GetText(3620), this);
    DifferentFont->setObjectName(QStringLiteral("DifferentFont"));
    DifferentFont->setProperty("Tag", 3620);
    FontName = new QListWidget(this);
    FontName->setObjectName(QStringLiteral("FontName"));
    // The list does not take ownership of a delegate, so the delegate gets the list as its parent
    // to be deleted with it.
    FontName->setItemDelegate(new TFontRowDelegate(FontName));
    FontName->setMinimumHeight(180);
    Button1 = new QPushButton(GetText(3000), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setProperty("Tag", 3000);
    Button1->setDefault(true);
    Button2 = new QPushButton(GetText(3001), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setProperty("Tag", 3001);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *all = new QVBoxLayout(this);
    all->addWidget(label);
    all->addWidget(TextEdit);
    all->addWidget(DifferentFont);
    all->addWidget(FontName, 1);
    all->addLayout(buttons);
    resize(320, 380);

    // Connected last, because UpdateLook reads TextEdit, DifferentFont and FontName and needs them
    // all to exist.
    connect(DifferentFont, &QCheckBox::toggled, this, &TGraphSymbolForm::UpdateLook);
    connect(FontName, &QListWidget::currentRowChanged, this, &TGraphSymbolForm::UpdateLook);
    connect(Button1, &QPushButton::clicked, this, &TGraphSymbolForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// Call it after setting is filled and before the dialog runs; the constructor does not do it.
void TGraphSymbolForm::FormShow()
{
    TranslateForm(this);
    setFont(DialogFont());
    // A second call keeps the rows of the first, so families are not listed twice.
    if (FontName->count() == 0)
        for (const TSymbolFontFamily &f : SymbolFontFamilies()) {
            auto *item = new QListWidgetItem(f.family, FontName);
            item->setData(SymbolRole, f.symbol);
        }
    TextEdit->setText(setting.str);
    DifferentFont->setChecked(!setting.fontname.isEmpty());
    // The whole name must match, without regard to case. A font that is not in the list leaves the
    // current row as it was.
    const auto found = FontName->findItems(setting.fontname, Qt::MatchFixedString);
    if (!found.isEmpty()) FontName->setCurrentItem(found.first());
    // The signals above fire only when a state really changes, for example not when the box was
    // already unticked, so the look is set once explicitly.
    UpdateLook();
}

void TGraphSymbolForm::UpdateLook()
{
    const bool own = DifferentFont->isChecked();
    // Starting from the edit's present font keeps its size and style; only the family is
    // exchanged.
    QFont f = TextEdit->font();
    f.setFamily(own && FontName->currentItem() ? FontName->currentItem()->text() : QStringLiteral("Arial"));
    TextEdit->setFont(f);
    FontName->setEnabled(own);
    QPalette pal = FontName->palette();
    // The colour comes from the dialog's palette and not from the list's, whose Base this method
    // overwrites; that way ticking the box again brings the normal background back.
    pal.setColor(QPalette::Base, palette().color(own ? QPalette::Base : QPalette::Button));
    FontName->setPalette(pal);
}

void TGraphSymbolForm::Button1Click()
{
    // An empty name means no font of its own. It is stored when the box is unticked, and also when
    // it is ticked without a current row.
    setting.fontname = DifferentFont->isChecked() && FontName->currentItem() ? FontName->currentItem()->text() : QString();
    setting.str = TextEdit->text();
    // Comes after both assignments, since RunSymbolPicker reads form.setting as soon as the dialog
    // returns.
    accept();
}

// Works on a copy, so Cancel leaves the caller's setting untouched. After OK only str and fontname
// are copied back; other members of the setting keep their values.
bool RunSymbolPicker(QWidget *parent, TRenderPrefix &setting)
{
    TGraphSymbolForm form(parent);
    form.setting = setting;
    // Runs before the hook too, so a test finds the controls already filled.
    form.FormShow();
    const int result = SymbolPickerRunHook ? SymbolPickerRunHook(&form) : form.exec();
    if (result != QDialog::Accepted) return false;
    setting.str = form.setting.str;
    setting.fontname = form.setting.fontname;
    return true;
}

// ------------------------------------------------------------------ hint menu items

namespace
{
// The width in pixels beyond which a hint wraps. Measuring and drawing share it; different values
// would break lines at different places and cut off text.
constexpr int HintWrap = 300;
const QColor kDarkBlue(0x1F, 0x3A, 0x70);

// A symbol font is used at normal weight and upright, whatever the menu font is. Measuring and
// drawing both take the caption font from here, so widths agree.
QFont captionFont(const THintMenuItem &item, const QFont &menuFont)
{
    QFont f = menuFont;
    if (!item.symbolfont.isEmpty()) {
        f.setFamily(item.symbolfont);
        f.setBold(false);
        f.setItalic(false);
    } else {
        f.setBold(true);
    }
    return f;
}

// The space a hint takes: 220 pixels of text stay on one line, 420 pixels wrap within 300 and grow
// in height. An empty hint gives an empty rectangle that adds nothing to the item.
QRect hintRect(const QString &hint, const QFont &font)
{
    if (hint.isEmpty()) return {};
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(hint);
    if (w <= HintWrap) return QRect(0, 0, w, fm.height());
    // The height of 100000 is only a bound no hint reaches; the result has the height of the
    // wrapped lines.
    return fm.boundingRect(QRect(0, 0, HintWrap, 100000), Qt::TextWordWrap, hint);
}
} // namespace

// Computes the size from the same fonts and the same column formula that DrawHintMenuItem uses.
QSize MeasureHintMenuItem(const THintMenuItem &item, const QFont &menuFont, bool imageColumn)
{
    if (item.separator) {
        if (item.hint.isEmpty()) return QSize(10, 4);
        QFont bold = menuFont;
        bold.setBold(true);
        const QFontMetrics fm(bold);
        // The 14 pixels cover the left indent of up to 10 that the drawing uses, with 4 to spare
        // on the right.
        return QSize(fm.horizontalAdvance(item.hint) + 14, fm.height() + 8);
    }
    const QFontMetrics cm(captionFont(item, menuFont));
    int captionW = cm.horizontalAdvance(item.caption);
    int captionH = cm.height();
    // The shortcut shares the caption's line, drawn at its right end, so its width is added with a
    // gap of 8.
    if (!item.shortcut.isEmpty()) captionW += QFontMetrics(menuFont).horizontalAdvance(item.shortcut) + 8;
    if (!item.image.isEmpty()) captionH = std::max(captionH, item.image.height());
    const QRect hint = hintRect(item.hint, menuFont);
    // A caption of 16 and a hint of 32 pixels without a bitmap give 16 + 32 + 0 + 8 = 56. A
    // default QSize has a height of -1, which the max turns into 0.
    const int height = captionH + hint.height() + std::max(0, item.bitmap.height()) + 8;
    int width = std::max({captionW, hint.width(), item.bitmap.width() - 15}) + 8;
    // Without an image the column is 16 + 10 = 26 pixels wide, the same as in DrawHintMenuItem.
    if (imageColumn) width += std::max(item.image.width(), 16) + 10;
    return QSize(width, height);
}

// Paints from back to front: background, column strip, highlight, tick box, then the texts. Each
// later step relies on the earlier ones being below it. The painter's state is saved first and
// restored on both ways out.
void DrawHintMenuItem(QPainter &p, const QRect &rect, const THintMenuItem &item, const QFont &menuFont,
                      bool imageColumn)
{
    p.save();
    const int column = imageColumn ? std::max(item.image.width(), 16) + 10 : 0;
    if (item.separator) {
        if (item.hint.isEmpty()) {
            if (column) p.fillRect(QRect(rect.left(), rect.top(), column, rect.height()), QColor(0xE8, 0xEC, 0xF4));
        } else {
            p.fillRect(rect, QColor(0xE4, 0xE9, 0xF2));
            p.setPen(QColor(0xC5, 0xCD, 0xDD));
            p.drawLine(rect.left(), rect.bottom() - 1, rect.right(), rect.bottom() - 1);
            p.setPen(Qt::white);
            p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
            QFont bold = menuFont;
            bold.setBold(true);
            p.setFont(bold);
            p.setPen(kDarkBlue);
            // The bottom 2 pixels are left out because the two separator lines occupy them.
            p.drawText(rect.adjusted(column ? 10 : 4, 0, 0, -2), Qt::AlignVCenter | Qt::AlignLeft, item.hint);
        }
        p.restore();
        return;
    }
    p.fillRect(rect, QColor(0xFC, 0xFC, 0xFC));
    if (column) {
        p.fillRect(QRect(rect.left(), rect.top(), column, rect.height()), QColor(0xE8, 0xEC, 0xF4));
        p.setPen(QColor(0xC5, 0xCD, 0xDD));
        p.drawLine(rect.left() + column, rect.top(), rect.left() + column, rect.bottom());
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPalette pal;
    // The highlight takes precedence over the look of a checked item. A checked item with an image
    // shows its state by a background, one without an image by the tick box below.
    if (item.selected && item.enabled) {
        p.setPen(pal.color(QPalette::Highlight).darker(110));
        p.setBrush(pal.color(QPalette::Highlight));
        p.drawRoundedRect(QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    } else if (item.checked && !item.image.isEmpty()) {
        p.setPen(pal.color(QPalette::ToolTipBase).darker(130));
        p.setBrush(pal.color(QPalette::ToolTipBase));
        p.drawRoundedRect(QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    }
    // Antialiasing serves only the rounded corners; off again, the thin box outline stays sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (item.checkable && item.image.isEmpty()) {
        // A small box with the tick when ticked.
        const int sz = 12;
        // In a column of 26 pixels the box of 12 starts (26 - 12) / 2 = 7 pixels from the left
        // edge.
        const QRect box(rect.left() + (column ? (column - sz) / 2 : 4), rect.top() + 5, sz, sz);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.setBrush(Qt::white);
        p.drawRect(box);
        if (item.checked) {
            p.setPen(QPen(kDarkBlue, 2));
            p.drawLine(box.left() + 2, box.center().y(), box.center().x() - 1, box.bottom() - 3);
            p.drawLine(box.center().x() - 1, box.bottom() - 3, box.right() - 2, box.top() + 2);
        }
    }
    QRect text = rect.adjusted(column + 4, 4, -4, -4);
    // Disabled is tested first, so a disabled caption stays grey even when the item is selected.
    const QColor captionColor = !item.enabled ? QColor(0x90, 0x90, 0x90)
                                : item.selected ? pal.color(QPalette::HighlightedText)
                                                : kDarkBlue;
    const QFont cf = captionFont(item, menuFont);
    const QFontMetrics cm(cf);
    p.setFont(cf);
    p.setPen(captionColor);
    p.drawText(QRect(text.left(), text.top(), text.width(), cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               item.caption);
    if (!item.shortcut.isEmpty()) {
        p.setFont(menuFont);
        p.drawText(QRect(text.left(), text.top(), text.width(), cm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   item.shortcut);
    }
    int y = text.top() + cm.height();
    if (!item.hint.isEmpty()) {
        p.setFont(menuFont);
        p.setPen(item.selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
        const QRect h = hintRect(item.hint, menuFont);
        // At least the full wrap width is given, so a short hint measured as one line cannot break
        // here, and a long one breaks as hintRect measured it.
        p.drawText(QRect(text.left(), y, std::max(h.width(), HintWrap), h.height()), Qt::TextWordWrap, item.hint);
        y += h.height();
    }
    p.restore();
}

namespace
{
// The widget that shows one item of a menu and triggers its action.
class THintMenuItemWidget : public QWidget
{
public:
    THintMenuItemWidget(QAction *action, THintMenuItem item, QWidget *parent)
        : QWidget(parent), action(action), item(std::move(item))
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover, true);
        // The parameter of the same name hides the member and has already been moved from, hence
        // this->item.
        setFocusPolicy(this->item.separator ? Qt::NoFocus : Qt::StrongFocus);
    }
    // Goes through current(), so a caption changed on the action counts for the size.
    QSize sizeHint() const override { return MeasureHintMenuItem(current(), font(), imageColumn()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        DrawHintMenuItem(p, rect(), current(), font(), imageColumn());
    }
    // The hover flag feeds the selected state in current(); the update makes the change visible,
    // as it does for focus.
    void enterEvent(QEnterEvent *) override
    {
        hovered = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        hovered = false;
        update();
    }
    void focusInEvent(QFocusEvent *) override { update(); }
    void focusOutEvent(QFocusEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *) override { fire(); }
    // Other keys go to the base class, which leaves them unaccepted, so the menu can still handle
    // its own navigation.
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) fire();
        else QWidget::keyPressEvent(e);
    }

private:
    // The action is the authority for caption and state, so a caller may change text, tick or
    // enabled state after adding the item. Header items keep their stored values, since their
    // action has no text.
    THintMenuItem current() const
    {
        THintMenuItem i = item;
        if (!i.separator && action) {
            i.caption = action->text();
            i.enabled = action->isEnabled();
            i.checkable = action->isCheckable();
            i.checked = action->isChecked();
            i.selected = hovered || hasFocus();
        }
        return i;
    }
    // A tick column when some item of the menu ticks.
    bool imageColumn() const
    {
        if (auto *menu = qobject_cast<QMenu *>(parentWidget()))
            for (QAction *a : menu->actions())
                if (a->isCheckable()) return true;
        return false;
    }
    void fire()
    {
        if (item.separator || !action || !action->isEnabled()) return;
        // The nearest menu above is closed before the action is triggered, so a slot that opens a
        // dialog does not run under an open menu.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (auto *menu = qobject_cast<QMenu *>(w)) {
                menu->close();
                break;
            }
        action->trigger();
    }

    QAction *action;
    THintMenuItem item;
    bool hovered = false;
};

class THintWidgetAction : public QWidgetAction
{
public:
    THintWidgetAction(THintMenuItem item, QObject *parent) : QWidgetAction(parent), item(std::move(item)) {}

protected:
    // The widget gets a copy of the item and the container as its parent; inside a menu that
    // parent is what imageColumn() and fire() look for.
    QWidget *createWidget(QWidget *parent) override { return new THintMenuItemWidget(this, item, parent); }

private:
    THintMenuItem item;
};
} // namespace

// The menu owns the returned action; the caller connects it and may make it checkable.
QAction *AddHintMenuItem(QMenu *menu, const QString &caption, const QString &hint, const QString &font)
{
    THintMenuItem item;
    item.caption = caption;
    item.hint = hint;
    item.symbolfont = font;
    auto *a = new THintWidgetAction(item, menu);
    // Needed although item.caption is set: current() replaces the stored caption by the action's
    // text.
    a->setText(caption);
    menu->addAction(a);
    return a;
}

// The header text travels as the hint of a separator item, the form both drawing functions treat
// as a header.
void AddHintMenuHeader(QMenu *menu, const QString &text)
{
    THintMenuItem item;
    item.separator = true;
    item.hint = text;
    auto *a = new THintWidgetAction(item, menu);
    a->setEnabled(false);
    menu->addAction(a);
}
