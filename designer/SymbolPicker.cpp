#include "designer/SymbolPicker.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "model/Language.h"

#include <QAction>
#include <QCheckBox>
#include <QFontDatabase>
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
            f.setPixelSize(std::max(6, option.rect.height() - 1));
            o.font = f;
        }
        QStyledItemDelegate::paint(p, o, index);
    }
};
} // namespace

QList<TSymbolFontFamily> SymbolFontFamilies()
{
    QList<TSymbolFontFamily> list;
    QStringList seen;
    for (const QString &family : QFontDatabase::families()) {
        if (seen.contains(family, Qt::CaseInsensitive)) continue;
        seen.append(family);
        const QList<QFontDatabase::WritingSystem> ws = QFontDatabase::writingSystems(family);
        const bool symbol = !ws.isEmpty() && !ws.contains(QFontDatabase::Latin) &&
                            ws.contains(QFontDatabase::Symbol);
        list.append({family, symbol});
    }
    std::sort(list.begin(), list.end(), [](const TSymbolFontFamily &a, const TSymbolFontFamily &b) {
        return a.family.compare(b.family, Qt::CaseInsensitive) < 0;
    });
    return list;
}

TGraphSymbolForm::TGraphSymbolForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GraphSymbolForm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty("Tag", 5621);
    setWindowTitle(GetText(5621));
    auto *label = new QLabel(GetText(5621), this);
    label->setProperty("Tag", 5621);
    TextEdit = new QLineEdit(this);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    DifferentFont = new QCheckBox(GetText(3620), this);
    DifferentFont->setObjectName(QStringLiteral("DifferentFont"));
    DifferentFont->setProperty("Tag", 3620);
    FontName = new QListWidget(this);
    FontName->setObjectName(QStringLiteral("FontName"));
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

    connect(DifferentFont, &QCheckBox::toggled, this, &TGraphSymbolForm::UpdateLook);
    connect(FontName, &QListWidget::currentRowChanged, this, &TGraphSymbolForm::UpdateLook);
    connect(Button1, &QPushButton::clicked, this, &TGraphSymbolForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TGraphSymbolForm::FormShow()
{
    TranslateForm(this);
    setFont(DialogFont());
    if (FontName->count() == 0)
        for (const TSymbolFontFamily &f : SymbolFontFamilies()) {
            auto *item = new QListWidgetItem(f.family, FontName);
            item->setData(SymbolRole, f.symbol);
        }
    TextEdit->setText(setting.str);
    DifferentFont->setChecked(!setting.fontname.isEmpty());
    const auto found = FontName->findItems(setting.fontname, Qt::MatchFixedString);
    if (!found.isEmpty()) FontName->setCurrentItem(found.first());
    UpdateLook();
}

void TGraphSymbolForm::UpdateLook()
{
    const bool own = DifferentFont->isChecked();
    QFont f = TextEdit->font();
    f.setFamily(own && FontName->currentItem() ? FontName->currentItem()->text() : QStringLiteral("Arial"));
    TextEdit->setFont(f);
    FontName->setEnabled(own);
    QPalette pal = FontName->palette();
    pal.setColor(QPalette::Base, palette().color(own ? QPalette::Base : QPalette::Button));
    FontName->setPalette(pal);
}

void TGraphSymbolForm::Button1Click()
{
    setting.fontname = DifferentFont->isChecked() && FontName->currentItem() ? FontName->currentItem()->text() : QString();
    setting.str = TextEdit->text();
    accept();
}

bool RunSymbolPicker(QWidget *parent, TRenderPrefix &setting)
{
    TGraphSymbolForm form(parent);
    form.setting = setting;
    form.FormShow();
    const int result = SymbolPickerRunHook ? SymbolPickerRunHook(&form) : form.exec();
    if (result != QDialog::Accepted) return false;
    setting.str = form.setting.str;
    setting.fontname = form.setting.fontname;
    return true;
}

QAction *AddHintMenuItem(QMenu *menu, const QString &caption, const QString &hint, const QString &font)
{
    auto *a = new QAction(caption, menu);
    QFont f = menu->font();
    if (!font.isEmpty()) {
        f.setFamily(font);
        f.setPointSizeF(f.pointSizeF() * 1.3);
    }
    f.setBold(font.isEmpty());
    a->setFont(f);
    if (!hint.isEmpty()) {
        a->setToolTip(hint);
        menu->setToolTipsVisible(true);
    }
    menu->addAction(a);
    return a;
}

void AddHintMenuHeader(QMenu *menu, const QString &text) { menu->addSection(text); }
