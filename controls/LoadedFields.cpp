/*
 * Remembers the value each field showed at Take and compares it with the present one in Edited.
 * Both sides go through Value, so a field counts as edited only when that reading differs.
 */
#include "controls/LoadedFields.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

QVariant TLoadedFields::Value(const QWidget *field)
{
    if (!field) return {};
    if (const auto *e = qobject_cast<const QLineEdit *>(field)) return e->text();
    if (const auto *e = qobject_cast<const QPlainTextEdit *>(field)) return e->toPlainText();
    // A rich line (call name marks) differs in its marks as well as its text.
    if (const auto *e = qobject_cast<const QTextEdit *>(field)) return e->toHtml();
    // Row and text are both kept: an editable box can change its text without changing its row,
    // and two rows can share a text.
    if (const auto *c = qobject_cast<const QComboBox *>(field))
        return QVariantList{c->currentIndex(), c->currentText()};
    if (const auto *b = qobject_cast<const QAbstractButton *>(field)) return b->isChecked();
    if (const auto *s = qobject_cast<const QAbstractSlider *>(field)) return s->value();
    if (const auto *d = qobject_cast<const QDateTimeEdit *>(field)) return d->dateTime();
    // Must come before the QAbstractSpinBox test, which would match this class too; the same holds
    // for QDateTimeEdit above.
    if (const auto *s = qobject_cast<const QSpinBox *>(field)) return s->value();
    if (const auto *s = qobject_cast<const QAbstractSpinBox *>(field)) return s->text();
    // A taken field of another kind reads as an empty value both times and so never counts as
    // edited.
    return {};
}

void TLoadedFields::Take(QWidget *field)
{
    if (field) shown.insert(field, Value(field));
}

void TLoadedFields::Take(std::initializer_list<QWidget *> fields)
{
    for (QWidget *f : fields) Take(f);
}

bool TLoadedFields::Edited(const QWidget *field) const
{
    const auto it = shown.constFind(field);
    return it == shown.cend() || *it != Value(field);
}

bool TLoadedFields::Edited(std::initializer_list<const QWidget *> fields) const
{
    for (const QWidget *f : fields)
        if (Edited(f)) return true;
    return false;
}
