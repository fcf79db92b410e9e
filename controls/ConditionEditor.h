#pragma once

// Edits one condition of the expression language in two views kept in step: rows
// of comparisons with menus and value boxes, and the code with its parse errors.
// A third page holds the caller's saved conditions.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QAction;
class QCompleter;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class TParserObjects;
class TParserTree;
class TStringObjectList;

// Row HTML with its "idx:N" images of the shared 16-pixel list made into
// picture resources; an index without a picture loses its image tag.
QString ResolveSharedImages(const QString &html);
// The text with the blanks and tabs at the end of every line removed.
QString TrimTrailingBlanks(const QString &text);
// The column of the code page's right margin line.
constexpr int CodeRightMargin = 80;

class TConditionEditorFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TConditionEditorFrame(QWidget *parent = nullptr);
    ~TConditionEditorFrame() override;

    void Setup(const QString &code, TParserObjects *parserobjects, TStringObjectList *storedquerylist);
    void Done();
    // Re-parses the code page; a text that does not parse leaves parser as it was.
    void CodeToTree();
    // Writes parser's code into the code page when it differs, then signals Update.
    void TreeToCode();
    void RebuildTree();
    // Replaces the condition and its code page, as a caller resetting the search does.
    void SetConditionCode(const QString &code);
    QString localizeIdentifier(const QString &identifier) const;
    bool HasError() const { return errorline >= 0; }

    // Row actions, also for the tests. path addresses a node from the root.
    void AddCondition();
    // Commands of the operator menu by their caption ids 9600..9609.
    void SetOperatorCommand(const QString &path, int command);
    void SetField(const QString &path, const QString &dottedName);
    void SetValue(const QString &path, const QString &text);
    void DeleteParameter(const QString &path);
    void SetAndOr(bool useAnd);
    // Completion entries ("NAME | text") for the code before the cursor.
    QStringList CompletionsAt(const QString &textBeforeCursor) const;
    // The parameter hint of the function whose brackets the cursor is in; empty
    // when none or the function is unknown.
    QString ParameterHintAt(const QString &textBeforeCursor) const;
    // The code page's text as a caller keeps it.
    QString CodeText() const;
    void SaveQueryAs(const QString &name);
    void LoadSelectedQuery();
    // Asks first unless confirmed.
    void DeleteSelectedQuery(bool confirmed = false);

    TParserTree *parser = nullptr; // owned
    TParserObjects *parserobjects = nullptr;
    TStringObjectList *storedquerylist = nullptr;
    TParserTree *mousenode = nullptr;
    QStringList editpaths;
    int errorline = -1;
    int errorstart = 0;
    int errorlength = 0;
    QString errortext;

    QTabWidget *Pages = nullptr;
    QScrollArea *Rows = nullptr;
    QWidget *RowsHost = nullptr;
    QPlainTextEdit *Code = nullptr;
    QListWidget *ListStoredQueries = nullptr;
    QPushButton *SaveQuery = nullptr;
    QPushButton *LoadQuery = nullptr;
    QPushButton *DeleteQuery = nullptr;
    QMenu *OPmenu = nullptr;
    QMenu *SearchMenu = nullptr;
    QAction *queryAND = nullptr;
    QAction *queryOR = nullptr;
    QAction *containsAction = nullptr;
    // Row texts as last built (for the tests).
    QStringList RowTexts;

signals:
    void Update();
    void UpdateNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LinkClicked(const QString &target);
    void OpenFieldMenu(const QString &path);
    void ShowError();
    void SetupCompletion();
    void OfferCompletion();
    void OfferParameterHint();
    void StoredSelectionChanged();
    void changed();

    QString oppath;
    QCompleter *completer = nullptr;
    bool writingCode = false;
};
