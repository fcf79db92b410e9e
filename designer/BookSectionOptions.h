#pragma once

// Where a book section takes its persons from: all persons, persons chosen by hand, or
// the persons of an earlier section of the same book.

#include <QDialog>
#include <functional>

class QListWidget;
class QPushButton;
class TGraphBookBase;
class TGraphOutput;
#include "templates/Layout.h"

class TBookSectionOptionsForm : public QDialog
{
    Q_OBJECT
public:
    // Row kinds, kept in the item's user data.
    enum TRowKind { rkHeader, rkAllPersons, rkSelectPersons, rkSection };

    explicit TBookSectionOptionsForm(QWidget *parent = nullptr);
    // The rows for a section of the book (none: all sections are offered; type then
    // stands for the section's graph type), with indexto preselected.
    void Setup(TGraphBookBase *book, TGraphOutput *section, TGraphOutput *indexto,
               TGraphType type = gtNone);
    // Selects a row; a header selects the row below it.
    void SelectRow(int row);
    TRowKind RowKind(int row) const;
    TGraphOutput *RowSection(int row) const;

    QListWidget *ListBox = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
};

// Offers the choice; false when cancelled (indexto and allpersons stay as they were).
// Else "all persons" gives no indexto and allpersons true, "Select Persons" no indexto
// and false, a section that section and false.
// type: the graph type of a section not made yet (section none).
bool SelectBookSection(TGraphBookBase *book, TGraphOutput *section, TGraphOutput *&indexto,
                       bool &allpersons, TGraphType type = gtNone);
// True when the book has a section of a person-based type before the given one.
bool HasEarlierPersonSection(TGraphBookBase *book, TGraphOutput *section);

// Runs the dialog modally, or hands it to this hook (tests) which answers in its place.
extern std::function<int(TBookSectionOptionsForm *)> BookSectionRunHook;
