#pragma once

// A panel that shows one topic: a title line and a body of rich text with
// links, read from and written to a small HTML-like markup by the panel's own
// reader. The reader knows a handful of tags (B, I, SMALL, CENTER, LI,
// DIV ALIGN=RIGHT, H1, A, BR, FOCUS and topic numbers); every other tag is
// text. It never loads a resource or a file, and links act only through the
// panel's link list, never through the document.

#include <QFrame>
#include <QTextCursor>
#include <QTextEdit>

#include <functional>

class QLabel;
class QLineEdit;
class QTextDocument;
class QToolButton;
class THelpPanel;

// The panel's own links; the model and the outputs have classes of these names.
namespace helppanel
{
// One link: a range of the body's text (document positions, a paragraph break
// counting one) and its target.
struct TLink {
    int start = 0;
    int length = 0;
    QString href;
    bool operator==(const TLink &) const = default;
};

class TLinkList
{
public:
    QList<TLink> FList;

    void Add(int AStart, int ALength, const QString &ARef) { FList.append({AStart, ALength, ARef}); }
    void Clear() { FList.clear(); }
    // The target of the first link with start <= p < start + length; empty for none.
    QString GetRefFromPos(int p) const;
    // ALength characters were inserted at AStart: a link that begins before and
    // ends after AStart grows, one at or after it moves.
    void Change(int AStart, int ALength);
    // ACount characters were removed at AStart: links shrink by what they lost,
    // later ones move back, and a link that lost all its text goes.
    void Remove(int AStart, int ACount);
};
} // namespace helppanel

// The markup read into a document (which is emptied first) with the base
// font; links go to links. caption answers topic-number tags (nil: the number
// itself is shown).
using TTopicCaption = std::function<QString(int id, const QString &initial)>;
void LoadMiniHTML(QTextDocument *doc, const QString &markup, const QFont &font, const QColor &color,
                  helppanel::TLinkList &links, const TTopicCaption &caption = {});
// The document as markup: bold, italic, links (not to topic numbers, and not
// on text that begins with "http://" or "mailto:"), bullets, centred and
// right-aligned paragraphs joined by "<br>". "<", ">" and "&" of the text are
// written as entities.
QString SaveMiniHTML(const QTextDocument *doc, const helppanel::TLinkList &links);
// The document as RTF: bold, italic, underline, paragraphs and alignment.
QByteArray DocumentToRtf(const QTextDocument *doc);

class THelpRichEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit THelpRichEdit(QWidget *parent = nullptr);

    helppanel::TLinkList *LinkList() { return &FLinkList; }
    const helppanel::TLinkList *LinkList() const { return &FLinkList; }
    // The link target at a point of the viewport; empty for none.
    QString HrefAt(const QPoint &viewportPos) const;

    std::function<void(QObject *sender, const QString &hyperlink)> OnMouseOverLink;
    std::function<void(QObject *sender, const QString &hyperlink)> OnHyperlink;
    // Drops are taken and change nothing.
    bool SwallowDrops = false;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    helppanel::TLinkList FLinkList;
    QString FMouseOverHREF;
    QString FPressedHREF;
};

enum TBrowserMode { bmBrowseOnly, bmReadOnly, bmEditTitle, bmEditText, bmEditBoth };
enum TEditMode { emNotEditing, emEditTitle, emEditText };

class THelpPanel : public QFrame
{
    Q_OBJECT
public:
    explicit THelpPanel(QWidget *parent = nullptr);

    // Saves a touched topic, then asks for the new one and shows it.
    void SetTopicID(int AId);
    int TopicID() const { return FTopicID; }
    void SetTopicFont(const QFont &AFont);
    QFont TopicFont() const { return FTopicFont; }
    // The font of the panel and of the body.
    void SetPanelFont(const QFont &AFont);
    void SetColor(const QColor &AColor);
    QColor GetColor() const;

    QString GetCaption() const;
    // The body as markup.
    QString GetText() const;
    void InsertText(const QString &s);
    void InsertLink(const QString &s, const QString &href);
    void InsertTitle(const QString &s);
    void MarkMatches(const QString &searchfor);
    void SetEditMode(TEditMode AEditMode);
    TEditMode EditMode() const { return FEditmode; }
    void SetBrowserMode(TBrowserMode mode);
    TBrowserMode BrowserMode() const { return FBrowserMode; }
    // True while the Insert key's toggle is as it was when the panel was made.
    // Setting the other value, while the body has the focus, presses Insert there
    // once, which also switches the body between inserting and overtyping.
    bool GetInsertMode() const;
    void SetInsertMode(bool AMode);
    bool GetOLEDrop() const { return FOLEdrop; }
    void SetOLEDrop(bool on);
    void SetShowCloseButton(bool on);
    bool ShowCloseButton() const { return FCloseButton != nullptr; }
    // Writes the body as rich text (RTF); the old file stays when writing fails.
    bool SaveToFile(const QString &Filename) const;
    // Marks the topic changed.
    void Touch() { FTouched = true; }
    bool Touched() const { return FTouched; }

    // The text attributes of the body's selection and the paragraph attributes
    // where the caret is.
    QTextCharFormat GetSelAttributes() const { return FRichEdit->currentCharFormat(); }
    QTextBlockFormat Paragraph() const { return FRichEdit->textCursor().blockFormat(); }

    THelpRichEdit *RichEdit() const { return FRichEdit; }
    QLineEdit *TopicEdit() const { return FTopicEdit; }
    QLabel *TopicLabel() const { return FTopicLabel; }
    const helppanel::TLinkList &Links() const { return *FRichEdit->LinkList(); }

    // caption and text start as "<Topic " id ">" and "<Text " id ">".
    std::function<void(THelpPanel *sender, int ID, QString &caption, QString &text)> OnTopicRequest;
    std::function<void(THelpPanel *sender, int ID, const QString &caption, const QString &text)> OnTopicSave;
    std::function<void(QObject *sender, const QString &hyperlink)> OnHyperlink;
    std::function<void(QObject *sender, const QString &hyperlink)> OnMouseOverLink;
    std::function<void(QObject *sender)> OnTitleChange;
    std::function<void(QObject *sender)> OnTextChange;
    std::function<void(QObject *sender)> OnSelectionChange;
    std::function<void(THelpPanel *sender, TEditMode mode)> OnEditing;
    // Opens a link target that is no topic number (http, https and mailto only);
    // the main window's opener when nil.
    std::function<void(const QString &target)> OpenTarget;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LayoutControls();
    void HyperlinkClicked(const QString &target);
    void BodyChanged();
    void BodySelectionChanged();
    void TitleChanged();
    void SaveTopic();
    void LoadTopic(const QString &text);

    QFont FTopicFont;
    QLabel *FTopicLabel = nullptr;
    QLineEdit *FTopicEdit = nullptr;
    QFrame *FBevel = nullptr;
    QToolButton *FCloseButton = nullptr;
    int FTopicID = 0;
    THelpRichEdit *FRichEdit = nullptr;
    TBrowserMode FBrowserMode = bmReadOnly;
    bool FTouched = false;
    bool FMarked = false;
    int FSelStart = 0;
    int FSelLength = 0;
    QString FOldText;
    TEditMode FEditmode = emNotEditing;
    bool FInitialInsertState = false;
    bool FOLEdrop = false;
    bool FLoading = false;
};
