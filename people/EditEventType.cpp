/*
 * Lets the user choose the event code, and for evEVEN a type text, that is to replace an old code.
 * The result stands in evcode and evtype, which the handlers keep current, so it can be read once
 * the dialog has ended. Changes of code or type end in UpdateNewTag, which shows the resulting
 * tag.
 */
#include "people/EditEventType.h"

#include "controls/PlainText.h"
#include "model/Language.h"
#include "model/ShellSettings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

std::function<int(TEditEventTypeForm *)> EditEventTypeRunHook;

TEditEventTypeForm::TEditEventTypeForm(TEventCode code, QWidget *parent) : QDialog(parent), evcode(code)
{
    setWindowTitle(PlainWindowTitle(GetText(33107)));
    auto *grid = new QGridLayout(this);
    grid->addWidget(NewPlainLabel(GetText(33108), this), 0, 0);
    LabelOld = NewPlainLabel(this);
    LabelOld->setText(EventTypeName(code) + QStringLiteral(" (") + QLatin1String(EventTag(code)) + u')');
    grid->addWidget(LabelOld, 0, 1);
    grid->addWidget(NewPlainLabel(GetText(33109), this), 1, 0);
    EventList = new QComboBox(this);
    EventList->setObjectName(QStringLiteral("EventList"));
    grid->addWidget(EventList, 1, 1);
    grid->addWidget(NewPlainLabel(GetText(33110), this), 2, 0);
    TypeEdit = new QLineEdit(this);
    TypeEdit->setObjectName(QStringLiteral("TypeEdit"));
    TypeEdit->setMaxLength(240);
    grid->addWidget(TypeEdit, 2, 1);
    LabelNew = NewPlainLabel(this);
    grid->addWidget(LabelNew, 3, 1);
    ButtonOK = new QPushButton(GetText(3000), this);
    ButtonOK->setDefault(true);
    grid->addWidget(ButtonOK, 4, 1, Qt::AlignRight);

    // evEVEN and evCENS by their own names, then codes 3 to 36, the LDS ordinances
    // when wanted; sorted by name.
    QList<QPair<QString, int>> entries{{GetText(9101), evEVEN}, {GetText(9102), evCENS}};
    for (int c = evADOP; c <= evTITL; ++c) entries.append({EventTypeName(TEventCode(c)), c});
    // With LDSSupport off, an ordinance is listed only if it is the code being changed, so that
    // SelectCode can find it.
    for (int c = evBAPL; c <= evSLGC; ++c)
        if (LDSSupport || c == code) entries.append({EventTypeName(TEventCode(c)), c});
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    for (const auto &e : entries) EventList->addItem(e.first, e.second);
    SelectCode(code);

    // The activated signal comes from a choice by the user only; SelectCode moves the list itself
    // and sets evcode on its own.
    connect(EventList, &QComboBox::activated, this, [this] {
        evcode = TEventCode(EventList->currentData().toInt());
        UpdateNewTag();
    });
    connect(TypeEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        evtype = t;
        UpdateNewTag();
    });
    connect(TypeEdit, &QLineEdit::editingFinished, this, [this] {
        evtype = TypeEdit->text();
        UpdateNewTag();
    });
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TEditEventTypeForm::SelectCode(TEventCode code)
{
    const int i = EventList->findData(int(code));
    // A code the list lacks leaves the selection alone, yet evcode still takes it.
    if (i >= 0) EventList->setCurrentIndex(i);
    evcode = code;
    UpdateNewTag();
}

void TEditEventTypeForm::SetType(const QString &type)
{
    TypeEdit->setText(type.left(240));
    evtype = TypeEdit->text();
    UpdateNewTag();
}

void TEditEventTypeForm::UpdateNewTag()
{
    // evtype is kept while TypeEdit is hidden, so it reappears on a return to evEVEN; for other
    // codes it is no part of the tag.
    const bool even = evcode == evEVEN;
    TypeEdit->setVisible(even);
    QString tag = QLatin1String(EventTag(evcode));
    if (even) tag += u' ' + evtype;
    LabelNew->setText(tag);
}

// The only button is OK; Escape confirms too.
void TEditEventTypeForm::reject()
{
    // QDialog sends the title bar's close button here too, so closing counts as OK; an untouched
    // dialog yields the code it was opened with.
    accept();
}
