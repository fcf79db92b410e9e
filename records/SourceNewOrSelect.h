#pragma once

// The small modal windows around sources: the source chooser, the repository
// chooser and the call-number dialog.

#include "controls/QuorListBox.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QComboBox;
class TRepository;
class TSource;

// Returns an existing source or a new one made from a typed title.
class TSourceNewOrSelectForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSourceNewOrSelectForm(QWidget *parent = nullptr);
    void SelectClick();
    void CreateClick();

    TSource *source = nullptr;
    TQuorListBox *List = nullptr;
    QLineEdit *TitleEdit = nullptr;
    QPushButton *SelectButton = nullptr;
    QPushButton *CreateButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
};

// Returns an existing repository or a new one made from a typed name.
class TRepoNewOrSelectForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRepoNewOrSelectForm(QWidget *parent = nullptr);
    void SelectClick();
    void CreateClick();

    TRepository *repository = nullptr;
    TQuorListBox *List = nullptr;
    QLineEdit *NameEdit = nullptr;
    QPushButton *SelectButton = nullptr;
    QPushButton *CreateButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
};

// The number and media type (0 .. 13) of one call number.
class TEditCallNumberForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditCallNumberForm(QWidget *parent = nullptr);
    QLineEdit *Title = nullptr;
    QComboBox *MediaType = nullptr;
    int mediaType() const;
    void setMediaType(int type);

protected:
    // Esc answers OK as the button does; only the close box cancels.
    void keyPressEvent(QKeyEvent *event) override;
};

// Tests answer the modal runs here; unset, the dialogs run.
extern std::function<int(QDialog *dialog)> SourceChooserRunHook;

// The dialogs run modally; none for Cancel.
TSource *SelectSourceDialog(QWidget *parent);
TRepository *SelectRepositoryDialog(QWidget *parent);
// True on OK, with number and type set.
bool EditCallNumberDialog(QWidget *parent, QString &number, int &type);
