#pragma once

#include <QLineEdit>
#include <QStringList>
#include <functional>

class QAction;

// An edit whose owner supplies suggestions for the typed text; the first
// suggestion completes what is typed, with the completed part selected so that
// further typing replaces it. Deleting never completes. Optional buttons sit at
// the left and right end of the field.
class TQuorSmartEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TQuorSmartEdit(QWidget *parent = nullptr);

    // Called when the typed text changed; the owner fills Items.
    std::function<void(TQuorSmartEdit *sender, const QString &search)> OnBuildItems;
    QStringList Items;
    bool AutoComplete = true;
    // Runs OnBuildItems for the current text unless it was the last one asked for.
    void BuildItems();

    // The buttons: shown with a picture and a tooltip; a null icon removes one.
    void SetLeftButton(const QIcon &icon, const QString &tooltip);
    void SetRightButton(const QIcon &icon, const QString &tooltip);
    QAction *LeftButton() const { return FLeftButton; }
    QAction *RightButton() const { return FRightButton; }
    std::function<void()> OnLeftButtonClick;
    std::function<void()> OnRightButtonClick;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TextEdited();
    void SetButton(QAction *&button, const QIcon &icon, const QString &tooltip, bool right);

    QString FLastSearchString;
    // The last key typed produced text (not Backspace, Delete or a movement).
    bool FLastKeyTyped = false;
    QAction *FLeftButton = nullptr;
    QAction *FRightButton = nullptr;
};
