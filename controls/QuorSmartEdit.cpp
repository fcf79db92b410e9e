#include "controls/QuorSmartEdit.h"

#include <QCompleter>
#include <QStringListModel>

TQuorSmartEdit::TQuorSmartEdit(QWidget *parent) : QLineEdit(parent)
{
    FModel = new QStringListModel(this);
    FCompleter = new QCompleter(FModel, this);
    FCompleter->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    FCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    setCompleter(FCompleter);
    connect(this, &QLineEdit::textEdited, this, [this] { BuildItems(); });
}

void TQuorSmartEdit::BuildItems()
{
    Items.clear();
    if (OnBuildItems) OnBuildItems(this, text());
    FModel->setStringList(Items);
    if (!Items.isEmpty() && hasFocus()) FCompleter->complete();
}
