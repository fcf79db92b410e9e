#pragma once

// The small dialog of a prefix or suffix text with an optional font of its own, and
// the menu items of the prefix and suffix menus.

#include "templates/Layout.h"

#include <QDialog>
#include <QSize>
#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPainter;
class QPushButton;

class TGraphSymbolForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGraphSymbolForm(QWidget *parent = nullptr);

    // The caller sets setting.str before showing and reads str and fontname after OK.
    TRenderPrefix setting;

    QLineEdit *TextEdit = nullptr;
    QCheckBox *DifferentFont = nullptr;
    QListWidget *FontName = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    // Fills the controls from setting (the font list on first use).
    void FormShow();
    // Shows the text in the chosen font, or in Arial without a font of its own.
    void UpdateLook();
    void Button1Click();
};

// The font families offered: each once, sorted; a family that only has symbol glyphs
// is marked so the list draws it in the list's own font.
struct TSymbolFontFamily {
    QString family;
    bool symbol = false;
};
QList<TSymbolFontFamily> SymbolFontFamilies();

// Shows the picker on setting; true and the new text and font on OK.
bool RunSymbolPicker(QWidget *parent, TRenderPrefix &setting);
extern std::function<int(TGraphSymbolForm *)> SymbolPickerRunHook;

// Menu items drawn with a bold caption and a hint text below it. A group header is a
// separator with a hint. A symbol item shows its caption in the symbol's font.
struct THintMenuItem {
    QString caption;
    QString hint;
    QString shortcut;
    QString symbolfont; // the caption's own font; empty: the menu's font in bold
    bool separator = false;
    bool checkable = false, checked = false, enabled = true, selected = false;
    QSize image;  // the item's image; empty for none
    QSize bitmap; // a picture below the hint; empty for none
};
// The item's size; imageColumn: some item of the menu has an image or a tick.
QSize MeasureHintMenuItem(const THintMenuItem &item, const QFont &menuFont, bool imageColumn);
void DrawHintMenuItem(QPainter &p, const QRect &rect, const THintMenuItem &item, const QFont &menuFont,
                      bool imageColumn);

// Adds an item (an action the menu shows through such a drawing) or a group header.
QAction *AddHintMenuItem(QMenu *menu, const QString &caption, const QString &hint, const QString &font);
void AddHintMenuHeader(QMenu *menu, const QString &text);
