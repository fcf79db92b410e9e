#pragma once

#include <QLineEdit>
#include <QStringList>
#include <functional>

class QCompleter;
class QStringListModel;

// An edit with a suggestion list that its owner fills for the typed text.
class TQuorSmartEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TQuorSmartEdit(QWidget *parent = nullptr);

    // Called on each edit by the user; the owner fills Items.
    std::function<void(TQuorSmartEdit *sender, const QString &search)> OnBuildItems;
    QStringList Items;
    // Runs OnBuildItems for the current text and shows the list when it has entries.
    void BuildItems();

private:
    QCompleter *FCompleter = nullptr;
    QStringListModel *FModel = nullptr;
};
