#pragma once

// The small dialog of a prefix or suffix text with an optional font of its own, and
// the menu items of the prefix and suffix menus.

#include "templates/Layout.h"

#include <QDialog>
#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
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

// A menu item with a bold caption (in font, when given: a symbol in its own font) and
// a hint as its tool tip; a group header.
QAction *AddHintMenuItem(QMenu *menu, const QString &caption, const QString &hint, const QString &font);
void AddHintMenuHeader(QMenu *menu, const QString &text);
