#pragma once

// The box content editor: what one kind of box of an output shows, or by which keys a
// list is sorted. The left tree offers everything the record kind has, the right list
// holds the chosen items in order. Every change goes straight into the output's
// template and the output is rebuilt, so there is nothing to cancel.

#include "model/EventCodes.h"
#include "model/GEDCOMclassesInfo.h"
#include "templates/Layout.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TGraphForm;
class TParserObjects;
class TStringObjectList;

// A tree node whose children are added when it is first opened.
struct TExpandTree {
    QString prefix;
    TParserObjects *parserobjects = nullptr; // part of the dialog's catalogue
    bool shownewlineanduserstring = false;
    bool allowarrays = false;
};

// The predefined prefix and suffix symbols: character and font ("" for the box's own).
struct TPredefinedSymbol {
    QChar ch;
    const char *font;
};
const QList<TPredefinedSymbol> &PredefinedSymbols();

class TGraphContentForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGraphContentForm(QWidget *parent = nullptr);
    ~TGraphContentForm() override;

    // Set by the caller before showing; exactly one of contents and sortlist.
    TRenderContents *contents = nullptr;
    TSortList *sortlist = nullptr;
    TDataMode contentsmode = cmIndi;
    TOptionalFields optionalfields;
    TGraphForm *graphform = nullptr;
    TRenderAlignment alignment = raLeft;
    // The event codes event blocks offer; none: by the output's graph type.
    TEventCodeSet eventcodes;

    std::unique_ptr<TParserObjects> properties;
    TEventCodeSet IndiSingleEvents, IndiMultipleEvents, FamSingleEvents, FamMultipleEvents;
    bool setup = false;
    bool SortMode() const { return sortlist != nullptr; }

    // Answers; tests replace them.
    std::function<bool(int textId, QString &text)> AskText;
    std::function<bool(QString &code, TParserObjects *catalogue, TStringObjectList *saved)> AskCode;
    // The symbol picker on a prefix; false for Cancel.
    std::function<bool(TRenderPrefix &setting)> AskSymbol;
    std::function<void(const QString &text)> Message;

    void BuildList();
    void BuildContents();
    // The tree node that adds infostr, opening the nodes on its way; nullptr for none.
    QTreeWidgetItem *FindNode(const QString &infostr);
    // The list's selected rows, in order.
    QList<int> SelectedRows() const;
    void SelectRows(const QList<int> &rows);

    void AddButtonClick();
    void RemoveButtonClick();
    void ContentMoveUp();
    void ContentMoveDown();
    void ContentEditButtonClick();
    void ContentListClick();
    // A prefix (or suffix) for every selected text item; "none" is a disabled setting.
    void ApplyPrefix(bool suffix, const TRenderPrefix &setting);
    void UserDefinedPrefix(bool suffix);
    void GlueToPreviousClick(bool checked);
    void WidthChange(int mm);
    void HeightChange(int mm);
    void CheckBoxDescendingClick(bool checked);
    // Marks the layout modified, rebuilds the output and, when asked, the list.
    void changed(bool rebuildList);

    QLabel *LabelTree = nullptr;
    QTreeWidget *TreeView = nullptr;
    QCheckBox *ShowUnused = nullptr;
    QLabel *LabelFrame = nullptr;
    QListWidget *ContentList = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *RemoveButton = nullptr;
    QPushButton *MoveUpButton = nullptr;
    QPushButton *MoveDownButton = nullptr;
    QPushButton *ContentEditButton = nullptr;
    QPushButton *PrefixButton = nullptr;
    QPushButton *SuffixButton = nullptr;
    QCheckBox *CheckBoxDescending = nullptr;
    QLabel *LabelSize = nullptr;
    QLabel *LabelX = nullptr;
    QSpinBox *WidthSetup = nullptr;
    QSpinBox *HeightSetup = nullptr;
    QPushButton *CloseButton = nullptr;
    QMenu *PrefixMenu = nullptr;
    QMenu *SuffixMenu = nullptr;
    QAction *GlueToPreviousItem = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillEventSets();
    TParserObjects *makeCatalogue();
    void treeAddProperties(QTreeWidgetItem *parent, const TExpandTree &data);
    void expandNode(QTreeWidgetItem *node);
    void buildMenu(QMenu *menu, bool suffix);
    bool insertContent(int at, const QString &infostr);
    void insertSortKey(int at, const QString &infostr);
    QString rowText(int row) const;
    void selectFontsOf(TRenderContent *c, bool on);

    QHash<QTreeWidgetItem *, TExpandTree> pending;
    bool built = false;
};

// Shows the editor: modally, or through the hook tests set.
int RunGraphContentForm(TGraphContentForm &form);
extern std::function<int(TGraphContentForm *)> GraphContentRunHook;

// Has the info string an expression ("=..." in double quotes) or a user text?
bool IsExpressionInfo(const QString &infostr);
bool IsUserTextInfo(const QString &infostr);
// The expression's code or the user text between the quotes; replaces them.
QString InfoQuoted(const QString &infostr);
QString WithInfoQuoted(const QString &infostr, const QString &value);
