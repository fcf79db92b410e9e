/*
 * Lets the user pick one manual out of several folders. Build fills two parallel lists, the
 * visible rows and the full paths in FFiles, and the row number is the sole link between them, so
 * they must be refilled together. Adding or deleting ends in a new Build, while accept and reject
 * leave the outcome in HelpFileName. The constructor leaves the list empty: Folders has to be set
 * first and Build called after it.
 */
#include "shell/HelpSelectFile.h"

#include "model/ShellServices.h"
#include "controls/DialogFonts.h"
#include "controls/PlainText.h"
#include "controls/SetupConfirm.h"
#include "model/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

THelpSelectFileForm::THelpSelectFileForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpSelectFileForm"));
    setWindowTitle(PlainWindowTitle(GetText(5998)));
    setModal(true);
    setFont(DialogFont());
    // DownloadManual gets no such default, so until one is set AddClick just lists the folders
    // again.
    ConfirmDelete = [] { return ConfirmDeleteManual(); };
    List = new QListWidget;
    List->setObjectName(QStringLiteral("List"));
    AddButton = new QToolButton;
    AddButton->setObjectName(QStringLiteral("AddButton"));
    AddButton->setText(QStringLiteral("+"));
    AddButton->setToolTip(PlainToolTip(GetText(1702)));
    DeleteButton = new QToolButton;
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    DeleteButton->setText(QStringLiteral("-"));
    OKButton = new QPushButton(GetText(3000));
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(GetText(3001));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto *side = new QVBoxLayout;
    side->addWidget(AddButton);
    side->addWidget(DeleteButton);
    side->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(List, 1);
    top->addLayout(side);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(OKButton);
    bottom->addWidget(CancelButton);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top, 1);
    v->addLayout(bottom);
    connect(OKButton, &QPushButton::clicked, this, &THelpSelectFileForm::accept);
    connect(CancelButton, &QPushButton::clicked, this, &THelpSelectFileForm::reject);
    connect(AddButton, &QToolButton::clicked, this, &THelpSelectFileForm::AddClick);
    connect(DeleteButton, &QToolButton::clicked, this, &THelpSelectFileForm::DeleteClick);
    connect(List, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(List, &QListWidget::currentRowChanged, this, [this](int row) {
        OKButton->setEnabled(row >= 0);
        DeleteButton->setEnabled(row >= 0);
    });
    resize(360, 300);
}

void THelpSelectFileForm::Build()
{
    FFiles.clear();
    QStringList names;
    for (const QString &folder : std::as_const(Folders)) {
        // QDir takes an empty path as the working directory, which would list manuals from there.
        if (folder.isEmpty()) continue;
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("zolt-*.pdf")}, QDir::Files, QDir::Name)) {
            if (names.contains(name)) continue;
            names.append(name);
            FFiles.append(dir.filePath(name));
        }
    }
    // Sorted by name across the folders.
    QList<int> order;
    // Sorting positions instead of names keeps each name with its path: for the names zolt-b.pdf,
    // zolt-a.pdf the order becomes 1, 0, and rows and paths are both read through it.
    for (int i = 0; i < names.size(); ++i) order.append(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return names[a] < names[b]; });
    QStringList files;
    List->clear();
    for (int i : order) {
        files.append(FFiles[i]);
        // Cuts the five characters of "zolt-" and the four of ".pdf": zolt-Deutsch.pdf is shown as
        // Deutsch.
        QString shown = names[i].mid(5);
        shown.chop(4);
        List->addItem(shown);
    }
    FFiles = files;
    List->setCurrentRow(FFiles.isEmpty() ? -1 : 0);
    // Set directly as well, because an empty list that had no current row sends no
    // currentRowChanged.
    OKButton->setEnabled(!FFiles.isEmpty());
    DeleteButton->setEnabled(!FFiles.isEmpty());
}

void THelpSelectFileForm::AddClick()
{
    if (DownloadManual) DownloadManual();
    Build();
}

void THelpSelectFileForm::DeleteClick()
{
    const int row = List->currentRow();
    if (row < 0 || row >= FFiles.size()) return;
    const TConfirmSubjectScope about(QDir::toNativeSeparators(FFiles[row]));
    if (ConfirmDelete && !ConfirmDelete()) return;
    if (!QFile::remove(FFiles[row]))
        PlainMessageBox(this, QMessageBox::Warning, GetText(36602),
                        QStringLiteral("Cannot delete ") + QDir::toNativeSeparators(FFiles[row]));
    // Runs after a failed removal too, so the rows follow what is on disk.
    Build();
}

// OK and a double click both end here; without a valid row the dialog stays open.
void THelpSelectFileForm::accept()
{
    const int row = List->currentRow();
    if (row < 0 || row >= FFiles.size()) return;
    HelpFileName = FFiles[row];
    QDialog::accept();
}

// Clearing the name keeps a choice from an earlier run of the same dialog from passing for a new
// one.
void THelpSelectFileForm::reject()
{
    HelpFileName.clear();
    QDialog::reject();
}
