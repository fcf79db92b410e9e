#pragma once

// The repository editor: name, postal address, phones, e-mail, web address and
// notes of one repository, written into the record when the window is
// deactivated or closed. Several may be open, one per repository.

#include "controls/LoadedFields.h"
#include "controls/ShellWindows.h"
#include "model/RecordWatch.h"

#include <QWidget>
#include <array>
#include <functional>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QUrl;
class TFamTree;
class TNoteList;
class TRecordFollower;
class TRepository;

class TEditRepositoryForm : public QWidget, public IShellWindow
{
    Q_OBJECT
public:
    explicit TEditRepositoryForm(QWidget *parent = nullptr);
    ~TEditRepositoryForm() override;

    // The shell's view of the editor.
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned parts) override;
    void Close() override { close(); }
    QWidget *Widget() override { return this; }
    void ShowRecord(TRecord *rec, TRecord *selected = nullptr) override;
    TRecord *EditedRecord() const override;
    void WriteBack() override { Save(); }

    void Build();
    void BuildNotes();
    void Save();

    // Handlers, public for the tests.
    void EMailClick();
    void WebClick();

    // Guarded: the editor closes without writing when its repository goes.
    TRecordRef<TRepository> repo;
    QLineEdit *Name = nullptr;
    QPlainTextEdit *Address = nullptr;
    std::array<QLineEdit *, 3> Phones{};
    QLineEdit *eMail = nullptr;
    QToolButton *EMailButton = nullptr;
    QLineEdit *WebURL = nullptr;
    QToolButton *WebButton = nullptr;
    QTabWidget *Pages = nullptr;
    TNoteList *Notes = nullptr;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool RepositoryAlive() const;
    TFamTree *tree = nullptr;
    TRecordFollower *follower = nullptr;
    bool loaded = false;
    // The fields as loaded: only those the user changed are written back.
    TLoadedFields fields;
    bool closing = false;
};

// A new editor without repository; the repository is made at the first write-back.
TEditRepositoryForm *NewRepository();
// Brings the editors of repository to the front, or opens one.
void ShowRepository(TRepository *repository);
// Closes the editors of repository, clears it as the repository of every source
// and task, takes it out of the tree, announces it and frees it; the sources
// window follows.
void DeleteRepository(TRepository *repository);

// Opens e-mail and web addresses; tests replace it. Defaults to the main window's opener.
extern std::function<bool(const QUrl &url)> RepositoryOpenUrl;
