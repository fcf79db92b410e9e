/*
 * Keeps a query condition as one expression tree and lets the user edit it as rows of links and
 * input fields or as plain code. Row commands find their node by its path, change the tree and
 * then write the code text anew; typing goes the other way and reaches the tree only after a trial
 * parse without errors. The flag writingCode is set around program writes of the text, so that the
 * two directions don't trigger each other. Setup supplies the tree, the catalogue of fields and
 * the list of stored queries, so it comes before any editing.
 */
#include "controls/ConditionEditor.h"

#include "model/ShellServices.h"
#include "controls/ConfirmForm.h"
#include "controls/PlainText.h"
#include "model/Language.h"
#include "templates/Parser.h"
#include "templates/ParserObjects.h"

#include <QAction>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QStyle>
#include <QCompleter>
#include <QStringListModel>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must not be used inside a namespace, so this stays at file level, outside the
// anonymous namespace below.
static void InitConditionIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace
{

// Each number serves three times: as the text id of the menu caption, as the data of the menu
// action and as the command in SetOperatorCommand. A change here needs the same change there and
// in localizeIdentifier.
constexpr int OpCaptionIds[] = {9600, 9601, 9602, 9603, 9604, 9605, 9606, 9607, 9608, 9609};

// A null node gives an empty string, so callers need no check of their own.
QString codeOf(const TParserTree *n)
{
    return n ? n->Code().trimmed() : QString();
}

// n takes over value, which must not be null and must not be part of the old right operand, since
// that is freed first. The parent link is set by hand because the assignment to right doesn't do
// it.
void replaceRight(TParserTree *n, TParserTree *value)
{
    delete n->right;
    n->right = value;
    value->parent = n;
}

// A contains-test back to "field = text".
void undoContains(TParserTree *n)
{
    // FIND holds the text first and the field second, so the order is turned round:
    // FIND("ab",NAME)>0 becomes NAME="ab". Other nodes stay as they are, which lets callers apply
    // this without asking first.
    if (!n->IsSimpleFind()) return;
    const QString code = codeOf(n->left->Param(1)) + QStringLiteral("=") + codeOf(n->left->Param(0));
    n->SetCode(code);
}


// Keywords bold, quoted text and numbers blue, delimiters teal.
class TConditionHighlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Runs per line of text and carries no state to the next one. Where matches overlap the later
    // format replaces the earlier, so quoted text comes last: an AND or a number inside quotes
    // ends up plain blue.
    void highlightBlock(const QString &text) override
    {
        // The lookahead demands the opening bracket of a call but leaves it out of the match, so
        // the bracket keeps its own colour. AND, OR and NOT count without a bracket too, in
        // capitals.
        static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_.]*(?=\\s*\\()|\\b(AND|OR|NOT)\\b"));
        static const QRegularExpression number(QStringLiteral("\\b\\d+(\\.\\d+)?\\b"));
        static const QRegularExpression delimiter(QStringLiteral("[(),\\[\\]]"));
        // A doubled quote stays inside the text, so "a""b" is one match. The closing quote is
        // optional, which colours a text that is still being typed up to the end of its line.
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]|\"\")*\"?"));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        QTextCharFormat blue;
        blue.setForeground(Qt::blue);
        QTextCharFormat teal;
        teal.setForeground(QColor(0, 128, 128));
        auto apply = [&](const QRegularExpression &re, const QTextCharFormat &f) {
            for (auto it = re.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                setFormat(int(m.capturedStart()), int(m.capturedLength()), f);
            }
        };
        apply(word, bold);
        apply(number, blue);
        apply(delimiter, teal);
        apply(quoted, blue);
    }
};

// The code page: a gutter that marks the line of the first parse error.
class TCodeMemo : public QPlainTextEdit
{
public:
    // The gutter is a plain QWidget; its painting, tooltips and clicks are handled by the frame's
    // eventFilter, which calls back into PaintGutter and LineAt. The left viewport margin of 22
    // must equal the gutter width in resizeEvent, or text and gutter overlap or leave a gap.
    explicit TCodeMemo(TConditionEditorFrame *frame) : frame(frame)
    {
        gutter = new QWidget(this);
        gutter->setMouseTracking(true);
        gutter->installEventFilter(frame);
        setViewportMargins(22, 0, 0, 0);
        // The edit emits updateRequest when its text scrolls or changes, so the error icon moves
        // along with its line.
        connect(this, &QPlainTextEdit::updateRequest, gutter, [this] { gutter->update(); });
    }
    QWidget *gutter;
    // Where the right margin line is drawn in the viewport.
    int RightMarginX() const
    {
        // Measures as many "x" as the margin has columns, which is exact only with a fixed-width
        // font like the one the frame sets. contentOffset moves the line along when the text is
        // scrolled sideways.
        const qreal column = QFontMetricsF(font()).horizontalAdvance(QString(CodeRightMargin, u'x'));
        return int(contentOffset().x() + document()->documentMargin() + column);
    }
    // The line of a gutter position, -1 outside the text.
    int LineAt(int y) const
    {
        return cursorForPosition(QPoint(0, y)).blockNumber();
    }
    // Draws at most one icon, beside errorline. The block's position is in document coordinates,
    // so contentOffset brings it to what is visible now; an icon scrolled out of view falls
    // outside the gutter and is clipped.
    void PaintGutter()
    {
        QPainter p(gutter);
        p.fillRect(gutter->rect(), palette().window());
        if (frame->errorline < 0) return;
        const QTextBlock block = document()->findBlockByNumber(frame->errorline);
        if (!block.isValid()) return;
        const QRectF r = blockBoundingGeometry(block).translated(contentOffset());
        const QIcon icon = gutter->style()->standardIcon(QStyle::SP_MessageBoxCritical);
        icon.paint(&p, QRect(3, int(r.top()) + 1, 16, 16));
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // The text is painted first and the margin line over it. The painter has to open on the
        // viewport, since that is the widget this paint event belongs to.
        QPlainTextEdit::paintEvent(e);
        QPainter p(viewport());
        p.setPen(QColor(192, 192, 192));
        const int x = RightMarginX();
        p.drawLine(x, 0, x, viewport()->height());
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QPlainTextEdit::resizeEvent(e);
        // A margin set with setViewportMargins is just empty space, so the gutter has to be fitted
        // into it by hand after each resize.
        const QRect cr = contentsRect();
        gutter->setGeometry(cr.left(), cr.top(), 22, cr.height());
    }

private:
    TConditionEditorFrame *frame;
};

} // namespace

// Builds the pages in the order rows, stored queries, code, then both menus and the connections.
// Captions taken here stay for the life of the frame, while those of the operator menu are filled
// in by Setup.
TConditionEditorFrame::TConditionEditorFrame(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    Rows = new QScrollArea;
    Rows->setWidgetResizable(true);
    RowsHost = new QWidget;
    RowsHost->setLayout(new QVBoxLayout);
    Rows->setWidget(RowsHost);
    Pages->addTab(Rows, GetText(5822));

    auto *stored = new QWidget;
    auto *sl = new QHBoxLayout(stored);
    ListStoredQueries = new QListWidget(stored);
    ListStoredQueries->setSortingEnabled(true);
    sl->addWidget(ListStoredQueries, 1);
    auto *buttons = new QVBoxLayout;
    SaveQuery = new QPushButton(GetText(5825), stored);
    LoadQuery = new QPushButton(stored);
    LoadQuery->setText(QStringLiteral(">"));
    DeleteQuery = new QPushButton(stored);
    DeleteQuery->setText(QStringLiteral("X"));
    // The resource must be registered before the first ":/icons" path is used, or the icons stay
    // empty.
    InitConditionIcons();
    SaveQuery->setIcon(QIcon(QStringLiteral(":/icons/16/document-save.png")));
    LoadQuery->setIcon(QIcon(QStringLiteral(":/icons/16/go-jump.png")));
    LoadQuery->setText(QString());
    LoadQuery->setToolTip(PlainToolTip(GetText(30904)));
    DeleteQuery->setIcon(QIcon(QStringLiteral(":/icons/16/edit-delete.png")));
    DeleteQuery->setText(QString());
    DeleteQuery->setToolTip(PlainToolTip(GetText(30905)));
    buttons->addWidget(SaveQuery);
    buttons->addStretch();
    buttons->addWidget(LoadQuery);
    buttons->addStretch();
    buttons->addWidget(DeleteQuery);
    sl->addLayout(buttons);
    // Must stay the second tab: Setup shows or hides it by index 1.
    Pages->addTab(stored, GetText(5823));

    Code = new TCodeMemo(this);
    new TConditionHighlighter(Code->document());
    // Needs Code to exist, because the completer and the key filter are attached to it.
    SetupCompletion();
    Code->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    Code->setFont(mono);
    Code->setStyleSheet(QStringLiteral("QPlainTextEdit { color: green; }"));
    Code->viewport()->setMouseTracking(true);
    // Tooltip events over the text arrive at the viewport and not at the edit itself, so the
    // viewport needs the filter as well as Code, which gets its own in SetupCompletion.
    Code->viewport()->installEventFilter(this);
    Pages->addTab(Code, GetText(5824));

    OPmenu = new QMenu(this);
    // The actions start without text and get it in Setup. When triggered they act on oppath, which
    // LinkClicked sets just before it opens the menu.
    for (int id : OpCaptionIds) {
        QAction *a = OPmenu->addAction(QString());
        a->setData(id);
        if (id == 9608) containsAction = a;
        connect(a, &QAction::triggered, this, [this, id] { SetOperatorCommand(oppath, id); });
    }
    SearchMenu = new QMenu(this);
    queryAND = SearchMenu->addAction(GetText(5835));
    queryOR = SearchMenu->addAction(GetText(5836));
    queryAND->setCheckable(true);
    queryOR->setCheckable(true);
    queryAND->setChecked(true);
    SearchMenu->addSeparator();
    QAction *save = SearchMenu->addAction(GetText(5825));
    connect(queryAND, &QAction::triggered, this, [this] { SetAndOr(true); });
    connect(queryOR, &QAction::triggered, this, [this] { SetAndOr(false); });
    auto askSave = [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, PlainWindowTitle(GetText(5825)), PlainAutoText(GetText(5851)),
                                                   QLineEdit::Normal, QString(), &ok);
        // Cancel leaves everything as it is; an empty name confirmed with OK is turned down by
        // SaveQueryAs.
        if (ok) SaveQueryAs(name);
    };
    connect(save, &QAction::triggered, this, askSave);
    connect(SaveQuery, &QPushButton::clicked, this, askSave);
    connect(LoadQuery, &QPushButton::clicked, this, &TConditionEditorFrame::LoadSelectedQuery);
    connect(ListStoredQueries, &QListWidget::itemDoubleClicked, this,
            &TConditionEditorFrame::LoadSelectedQuery);
    // The lambda drops the checked flag of clicked(bool). Connected directly, that flag would
    // arrive as the parameter confirmed, which decides whether the question is asked.
    connect(DeleteQuery, &QPushButton::clicked, this, [this] { DeleteSelectedQuery(); });
    connect(ListStoredQueries, &QListWidget::itemSelectionChanged, this,
            &TConditionEditorFrame::StoredSelectionChanged);
    connect(Code, &QPlainTextEdit::textChanged, this, [this] {
        // Text written by the program is skipped here; those places call CodeToTree themselves or
        // have taken the text from the tree already.
        if (!writingCode) CodeToTree();
    });
    connect(Pages, &QTabWidget::currentChanged, this, [this](int i) {
        if (Pages->widget(i) == Code) Code->setFocus();
    });
}

TConditionEditorFrame::~TConditionEditorFrame()
{
    Done();
}

// May be called again for another condition: the old tree is freed and replaced. objects and
// stored are kept as bare pointers and not freed here, so they have to outlive their use by the
// frame; both may be null.
void TConditionEditorFrame::Setup(const QString &code, TParserObjects *objects,
                                  TStringObjectList *stored)
{
    delete parser;
    parser = new TParserTree(code);
    parserobjects = objects;
    // Comes before any field menu can open, since the menu's actions remember a field by its tag
    // alone and ask TagPath for the name later.
    if (parserobjects) parserobjects->CalcTags();
    for (QAction *a : OPmenu->actions()) a->setText(GetText(a->data().toInt()));
    writingCode = true;
    // Shows the tree's own rendering of the condition and not the string passed in, unlike
    // SetConditionCode, which shows the string as it is.
    Code->setPlainText(codeOf(parser));
    writingCode = false;
    // Fills the rows and sets the error state. Valid text also emits Update from here, so
    // listeners hear of the condition during Setup already.
    CodeToTree();
    storedquerylist = stored;
    // Without a list of stored queries the whole page disappears, and the list box stays empty.
    Pages->setTabVisible(1, stored != nullptr);
    ListStoredQueries->clear();
    if (stored)
        for (int i = 0; i < stored->Count(); ++i) ListStoredQueries->addItem(stored->Strings(i));
    StoredSelectionChanged();
}

// Safe to repeat, as the pointer is cleared. The rows on screen remain, but their handlers look
// for the tree first and do nothing without one.
void TConditionEditorFrame::Done()
{
    delete parser;
    parser = nullptr;
    editpaths.clear();
}

void TConditionEditorFrame::SetConditionCode(const QString &code)
{
    // Through the code page, so that a damaged saved condition shows its error and
    // leaves the last valid one in force.
    writingCode = true;
    Code->setPlainText(code);
    writingCode = false;
    // The textChanged of the write above was muted, so the text is parsed exactly once, here.
    CodeToTree();
}

// Turns a name from the tree into display text. Tried in turn are operators, AND and OR,
// functions, then the fields of the catalogue, so a function wins over a field of the same name.
// When nothing matches, the upper-case name without its index is returned.
QString TConditionEditorFrame::localizeIdentifier(const QString &identifierIn) const
{
    QString id = identifierIn.toUpper();
    int n = -1;
    static const QRegularExpression indexed(QStringLiteral("^(.*)\\[([^\\]]*)\\]$"));
    const auto m = indexed.match(id);
    // Splits a trailing index off: "AND[1]" gives AND with n = 1, and a name without brackets
    // keeps n = -1.
    if (m.hasMatch()) {
        id = m.captured(1);
        bool ok = false;
        n = m.captured(2).toInt(&ok);
        if (!ok) n = -1;
    }
    static const QList<QPair<QString, int>> ops = {
        {QStringLiteral("="), 9600},       {QStringLiteral("<>"), 9601},
        {QStringLiteral("=\"\""), 9602},   {QStringLiteral("<>\"\""), 9603},
        {QStringLiteral("<"), 9604},       {QStringLiteral("<="), 9605},
        {QStringLiteral(">"), 9606},       {QStringLiteral(">="), 9607},
        {QStringLiteral("<SIMPLECONTAINS>"), 9608}, {QStringLiteral("<SIMPLEDOESNOTCONTAIN>"), 9609}};
    for (const auto &op : ops)
        if (op.first == id) return GetText(op.second);
    // The first condition of a group and the following ones have different texts: index 1 and up
    // takes 9511, while index 0 or none takes 9510. OR works the same way with 9521 and 9520.
    if (id == u"AND") return GetText(n > 0 ? 9511 : 9510);
    if (id == u"OR") return GetText(n > 0 ? 9521 : 9520);
    bool isfunction = false;
    TValueType vt = vtNull;
    if (ParserFunctions() && ParserFunctions()->Find(id)) {
        // Find was asked for the bare name, but Localize gets the full one with its index.
        const QString t = ParserFunctions()->Localize(identifierIn.toUpper(), QStringLiteral(" ► "),
                                                      isfunction, vt);
        if (!t.isEmpty()) return t;
    }
    if (parserobjects) {
        const QString t = parserobjects->Localize(identifierIn.toUpper(), QStringLiteral(" ► "),
                                                  isfunction, vt);
        if (!t.isEmpty()) return t;
    }
    return id;
}

// Throws all row widgets away and builds them from the current tree. Paths held by the old widgets
// may no longer fit after a change of structure, so changed and CodeToTree both end up here.
// Typing in a row's field must not lead here, since it would destroy the field being typed in.
void TConditionEditorFrame::RebuildTree()
{
    editpaths.clear();
    RowTexts.clear();
    TParserRows rows;
    if (parser)
        parser->DumpAsHTML(rows, [this](const QString &k) { return localizeIdentifier(k); }, 0,
                           QString(), QString());
    auto *layout = static_cast<QVBoxLayout *>(RowsHost->layout());
    // Takes from the end; once the layout is empty the index is -1, takeAt returns null and the
    // loop stops. The widgets of a row belong to RowsHost and not to the row's layout, so deleting
    // the layout alone would leave them on screen.
    while (QLayoutItem *item = layout->takeAt(layout->count() - 1)) {
        if (QLayout *l = item->layout()) {
            while (QLayoutItem *c = l->takeAt(0)) {
                delete c->widget();
                delete c;
            }
        }
        delete item->widget();
        delete item;
    }
    // Finds a constant that becomes an input field: group 1 is the path of its node, group 2 the
    // kind and group 3 the shown value. Links of other kinds don't match and stay clickable text.
    static const QRegularExpression linkRe(QStringLiteral("<a href=\"([^\"]*)#(string|numeric)\">(.*?)</a>"));
    TParserObjects *functions = ParserFunctions();
    auto addRow = [&](const QString &html, int rowIndex, TParserTree *node) {
        RowTexts.append(html);
        int blanks = 0;
        while (blanks < html.size() && html.at(blanks) == u' ') ++blanks;
        auto *row = new QHBoxLayout;
        // Leading blanks tell the depth of a row, five pixels for each: four blanks indent it by
        // 20.
        row->setContentsMargins(5 * blanks, 0, 0, 0);
        const auto m = linkRe.match(html);
        auto label = [&](const QString &text) {
            auto *l = new QLabel(ResolveSharedImages(text).trimmed(), RowsHost);
            l->setTextFormat(Qt::RichText);
            l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
            connect(l, &QLabel::linkActivated, this, &TConditionEditorFrame::LinkClicked);
            row->addWidget(l);
        };
        if (m.hasMatch()) {
            label(html.left(m.capturedStart()));
            auto *edit = new QLineEdit(RowsHost);
            // The value comes as HTML, so it goes through a text document to turn entities back:
            // &lt; is shown in the field as a plain "<".
            TSafeTextDocument unescape;
            unescape.setHtml(m.captured(3));
            edit->setText(unescape.toPlainText());
            const QString path = m.captured(1);
            editpaths.append(path);
            edit->setProperty("Tag", int(editpaths.size() - 1));
            if (m.captured(2) == u"numeric") edit->setMaximumWidth(80);
            // textEdited is emitted for input by the user but not for setText, so filling the
            // field never writes back to the tree. The path is copied into the lambda and stays
            // right while typing, because a new value doesn't change the structure.
            connect(edit, &QLineEdit::textEdited, this,
                    [this, path](const QString &t) { SetValue(path, t); });
            row->addWidget(edit, 1);
            label(html.mid(m.capturedEnd()));
        } else {
            label(html);
        }
        row->addStretch();
        if (node && node->IsParameter() && node->parent && functions) {
            const QString fn = node->ParentFunction();
            TParserObjects *f = functions->Find(fn);
            const int no = node->ParameterNo();
            // A parameter may be removed when the function can do without it, that is from number
            // RequiredParameters() on. In an AND or OR with two or more conditions any of them may
            // go, whatever its number.
            if (f && ((no >= f->RequiredParameters()) ||
                      ((fn == u"AND" || fn == u"OR") && node->parent->ParamCount() >= 2))) {
                auto *del = new QToolButton(RowsHost);
                del->setText(QStringLiteral("✕"));
                del->setAutoRaise(true);
                del->setFixedSize(22, 22);
                del->setProperty("Tag", rowIndex);
                // Keeps the path and not the node, since the node may be gone by the time the
                // queued call runs.
                const QString path = parser->GetPath(node);
                // Queued because DeleteParameter rebuilds the rows, which would delete this button
                // while its own clicked signal is still being delivered.
                connect(del, &QToolButton::clicked, this,
                        [this, path] { QMetaObject::invokeMethod(this, [this, path] { DeleteParameter(path); }, Qt::QueuedConnection); });
                row->addWidget(del);
            }
        }
        layout->addLayout(row);
    };
    for (int i = 0; i < rows.size(); ++i) addRow(rows[i].text, i, rows[i].node);
    // The closing row stands even when there is no tree, so a first condition can be added. Its
    // pictures are numbers that ResolveSharedImages replaces when the label is made.
    addRow(QStringLiteral("<a href=\"#addcond\"><img src=\"idx:16\">") + HtmlEscaped(GetText(5833)) +
               QStringLiteral("</a>   <a href=\"#menu\"><img src=\"idx:6\">") + HtmlEscaped(GetText(5834)) +
               QStringLiteral("</a>"),
           int(rows.size()), nullptr);
    layout->addStretch();
    // The menu marks follow the root of the tree. With any other root they keep the last choice,
    // which AddCondition uses when it has to create a group.
    if (parser && parser->IsFunction()) {
        if (parser->FunctionName() == u"OR") {
            queryOR->setChecked(true);
            queryAND->setChecked(false);
        } else if (parser->FunctionName() == u"AND") {
            queryAND->setChecked(true);
            queryOR->setChecked(false);
        }
    }
    if (!queryAND->isChecked() && !queryOR->isChecked()) queryAND->setChecked(true);
}

// Takes the code page over into the tree. The text is parsed into a throwaway tree first, so on an
// error the real one is untouched, the last valid condition stays in force and no Update is
// emitted.
void TConditionEditorFrame::CodeToTree()
{
    writingCode = true;
    TParserErrorLines errors;
    const QString text = Code->toPlainText();
    {
        TParserTree temp(text, 0, TParserErrorSink{&errors, ParserLogError});
    }
    Code->setExtraSelections({});
    if (errors.isEmpty()) {
        errorline = -1;
        errortext.clear();
        // There is no tree after Done, and the text can still be parsed then.
        if (!parser) parser = new TParserTree;
        parser->SetCode(TrimTrailingBlanks(text));
        emit Update();
    } else {
        errortext = errors.first().text;
        errorline = 0;
        errorstart = 0;
        errorlength = 0;
        if (errors.first().error) {
            // The parser counts from 1 and the document from 0. An error past the end is looked up
            // at the end of the text: in "A=1\nB=" an error at 7 gives pos 6, which lies in the
            // second line (starting at 4), so errorline is 1 and errorstart 2.
            const int pos = std::max(0, errors.first().error->pos - 1);
            const QTextBlock block = Code->document()->findBlock(std::min(pos, int(text.size())));
            errorline = block.blockNumber();
            errorstart = pos - block.position();
            errorlength = std::max(1, errors.first().error->len);
        }
        ShowError();
    }
    // Runs after an error too; the rows then show the last valid condition and not the text on the
    // code page.
    RebuildTree();
    writingCode = false;
}

// Tints the whole line and underlines the faulty part. Without a position from the parser the
// first line is tinted and nothing is underlined.
void TConditionEditorFrame::ShowError()
{
    const QTextBlock block = Code->document()->findBlockByNumber(errorline);
    if (!block.isValid()) return;
    QTextEdit::ExtraSelection sel;
    sel.cursor = QTextCursor(block);
    // A block's length includes its line end, so length - 1 is the last place a cursor may stand.
    // Both ends are held to it: in a line "B=" with errorstart 2 and errorlength 1, start and end
    // both come to 2, and the tint alone marks the line.
    sel.cursor.setPosition(block.position() + std::min(errorstart, block.length() - 1));
    sel.cursor.setPosition(std::min(sel.cursor.position() + errorlength,
                                    block.position() + block.length() - 1),
                           QTextCursor::KeepAnchor);
    sel.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    sel.format.setUnderlineColor(Qt::red);
    sel.format.setBackground(QColor(255, 220, 220));
    QTextEdit::ExtraSelection line;
    line.cursor = QTextCursor(block);
    // A full-width format works on a cursor without a selection, hence the second entry beside the
    // underlined one.
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.format.setBackground(QColor(255, 240, 240));
    Code->setExtraSelections({line, sel});
}

// Serves three watched widgets: the gutter, the code edit for keys, and its viewport for tooltips.
// Returning true keeps an event from the widget; keys are let through, so typing works as usual.
bool TConditionEditorFrame::eventFilter(QObject *watched, QEvent *event)
{
    auto *memo = static_cast<TCodeMemo *>(Code);
    if (watched == memo->gutter) {
        if (event->type() == QEvent::Paint) {
            memo->PaintGutter();
            return true;
        }
        // A click on the marked line shows the message as well, without the delay of a tooltip.
        if (event->type() == QEvent::ToolTip || event->type() == QEvent::MouseButtonPress) {
            const QPoint pos = event->type() == QEvent::ToolTip
                                   ? static_cast<QHelpEvent *>(event)->pos()
                                   : static_cast<QMouseEvent *>(event)->pos();
            const QPoint global = memo->gutter->mapToGlobal(pos);
            if (errorline >= 0 && memo->LineAt(pos.y()) == errorline)
                QToolTip::showText(global, PlainToolTip(errortext), memo->gutter);
            else
                QToolTip::hideText();
            return true;
        }
    }
    if (watched == Code && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (completer->popup()->isVisible()) {
            switch (key->key()) {
            case Qt::Key_Enter:
            case Qt::Key_Return:
            case Qt::Key_Escape:
            case Qt::Key_Tab:
                event->ignore();
                return false;
            default:
                break;
            }
        }
        // The filter sees the key before the edit has inserted it. The queued call runs afterwards
        // and finds the new character in front of the cursor; the parameter hint below depends on
        // the same delay.
        if (key->text() == u"." || key->text() == u"(") {
            QMetaObject::invokeMethod(this, [this] { OfferCompletion(); }, Qt::QueuedConnection);
        }
        if (key->text() == u"(" || key->text() == u",")
            QMetaObject::invokeMethod(this, [this] { OfferParameterHint(); }, Qt::QueuedConnection);
        else if (key->text() == u")")
            QToolTip::hideText();
    }
    if (watched == Code->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QTextCursor c = Code->cursorForPosition(help->pos());
        // The range reaches one place beyond the start of the error and includes its end: with
        // errorstart 4 and errorlength 1 the positions 3 to 5 show the message.
        const bool onError = errorline >= 0 && c.blockNumber() == errorline &&
                             c.positionInBlock() >= errorstart - 1 &&
                             c.positionInBlock() <= errorstart + errorlength;
        if (onError)
            QToolTip::showText(help->globalPos(), PlainToolTip(errortext), Code);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Writes the tree to the code page after a change made in the rows. Text left there with an error
// is replaced by this, and its marks go with it.
void TConditionEditorFrame::TreeToCode()
{
    if (!parser) return;
    const QString code = codeOf(parser);
    // Equal text is left alone, because setPlainText would reset the cursor and the undo history.
    if (Code->toPlainText() != code) {
        writingCode = true;
        Code->setPlainText(code);
        Code->setExtraSelections({});
        errorline = -1;
        errortext.clear();
        writingCode = false;
    }
    emit Update();
}

// The common end of commands that change the structure of the tree. SetValue doesn't use it and
// calls TreeToCode alone.
void TConditionEditorFrame::changed()
{
    RebuildTree();
    TreeToCode();
}

// A link reads path#kind; the path is empty for links that belong to no node, such as #addcond and
// #menu. A #func link does nothing, and an unknown one is shown as a message.
void TConditionEditorFrame::LinkClicked(const QString &target)
{
    const QString path = target.section(u'#', 0, 0);
    mousenode = nullptr;
    if (target.contains(u"#simpleop") || target.contains(u"#op")) {
        mousenode = parser ? parser->GetNode(path) : nullptr;
        oppath = path;
        // "Contains" is offered for simple comparisons and hidden for the others. The action is
        // shared by all rows, so it has to be set before each opening.
        containsAction->setVisible(target.contains(u"#simpleop"));
        OPmenu->popup(QCursor::pos());
    } else if (target.contains(u"#ident")) {
        mousenode = parser ? parser->GetNode(path) : nullptr;
        OpenFieldMenu(path);
    } else if (target.contains(u"#func")) {
    } else if (target.contains(u"#menu")) {
        SearchMenu->popup(QCursor::pos());
    } else if (target.contains(u"#addcond")) {
        AddCondition();
    } else {
        PlainMessageBox(this, QMessageBox::Information, QString(), target);
    }
}

void TConditionEditorFrame::OpenFieldMenu(const QString &path)
{
    auto *menu = new QMenu(this);
    // popup returns at once, so the menu can't live on the stack; it deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    std::function<void(QMenu *, TParserObjects *)> fill = [&](QMenu *m, TParserObjects *level) {
        for (int i = 0; level && i < level->Count(); ++i) {
            TParserObjects *e = level->GetItem(i);
            // Functions are left out, as a condition's field is chosen here. Text and number
            // fields become entries, and typeless nodes with children become submenus, filled by
            // the same routine.
            if (!e || e->isfunction) continue;
            const QString caption = e->lngid ? GetText(e->lngid) : e->name;
            if (e->propertytype == vtNumeric || e->propertytype == vtString) {
                QAction *a = m->addAction(caption);
                const int tag = e->tag;
                // Runs after this method has returned, so path and tag are copied. The catalogue
                // is checked again, and the tag is turned into the full dotted name only now.
                connect(a, &QAction::triggered, this, [this, path, tag] {
                    if (parserobjects) SetField(path, parserobjects->TagPath(tag));
                });
            } else if (e->propertytype == vtNull && e->Count() > 0) {
                fill(m->addMenu(caption), e);
            }
        }
    };
    fill(menu, parserobjects);
    menu->popup(QCursor::pos());
}

// An empty tree becomes the new condition itself, and an AND or OR at the root gets it as a
// further parameter. Any other root is wrapped: NAME="x" with queryAND checked becomes an AND of
// NAME="x" and FIELD="?".
void TConditionEditorFrame::AddCondition()
{
    const QString fresh = QStringLiteral("FIELD=\"?\"");
    if (!parser) parser = new TParserTree;
    if (parser->Operator() == opNop) {
        parser->SetCode(fresh);
    } else if (parser->IsFunction() &&
               (parser->FunctionName() == u"AND" || parser->FunctionName() == u"OR")) {
        parser->AddParameter(new TParserTree(fresh));
    } else {
        auto *root = new TParserTree(queryAND->isChecked() ? QStringLiteral("AND()") : QStringLiteral("OR()"));
        // The old root moves into the new one as its first parameter, so it must not be deleted
        // when parser is pointed at the new root.
        root->AddParameter(parser);
        root->AddParameter(new TParserTree(fresh));
        parser = root;
    }
    changed();
}

// command is one of OpCaptionIds. The node must be a comparison with both operands; anything else,
// or a path that leads nowhere, is ignored.
void TConditionEditorFrame::SetOperatorCommand(const QString &path, int command)
{
    TParserTree *n = parser ? parser->GetNode(path) : nullptr;
    if (!n || !n->left || !n->right) return;
    // A contains-test is undone first, so the operator applies to the field and its text and not
    // to the result of FIND: FIND("ab",NAME)>0 with command 9604 turns into NAME<"ab".
    auto setOp = [&](TParserOperator op) {
        undoContains(n);
        n->SetOperator(op);
    };
    auto isEmptyText = [](const TParserTree *r) {
        return r && r->op == opConst && r->value_type == vtString && r->value_string.isEmpty();
    };
    switch (command) {
    case 9600:
    case 9601:
        setOp(command == 9600 ? opIsEqual : opIsNotEqual);
        // A comparison with "" is the emptiness test of 9602 and 9603, so going back to plain
        // equality needs a value that isn't empty. n->right is read after setOp, which may have
        // replaced the operand.
        if (isEmptyText(n->right)) n->right->SetStringValue(QStringLiteral("?"));
        break;
    case 9602:
    case 9603:
        setOp(command == 9602 ? opIsEqual : opIsNotEqual);
        replaceRight(n, TParserTree::CreateString(QString()));
        break;
    case 9604: setOp(opIsLess); break;
    case 9605: setOp(opIsLessOrEqual); break;
    case 9606: setOp(opIsGreater); break;
    case 9607: setOp(opIsGreaterOrEqual); break;
    case 9608:
    case 9609:
        // An existing contains-test just switches between >0 and =0. Otherwise NAME="ab" is
        // rewritten as FIND("ab",NAME)>0 for 9608 and with =0 for 9609, the reverse of
        // undoContains.
        if (n->IsSimpleFind()) {
            n->SetOperator(command == 9608 ? opIsGreater : opIsEqual);
        } else {
            // Built from the operands' own code, so quotes in values stay escaped.
            n->SetCode(QStringLiteral("FIND(") + codeOf(n->right) + QStringLiteral(",") + codeOf(n->left) +
                       (command == 9608 ? QStringLiteral(")>0") : QStringLiteral(")=0")));
        }
        break;
    default:
        return;
    }
    changed();
}

// An empty name, as when nothing was found for a tag, leaves the condition unchanged.
void TConditionEditorFrame::SetField(const QString &path, const QString &dottedName)
{
    TParserTree *n = parser ? parser->GetNode(path) : nullptr;
    if (!n || dottedName.isEmpty()) return;
    n->SetIdentifier(dottedName);
    changed();
}

// Called at every keystroke in a row's field, so the rows are not rebuilt and the field keeps its
// focus and cursor. Nodes that aren't constants are ignored.
void TConditionEditorFrame::SetValue(const QString &path, const QString &text)
{
    TParserTree *n = parser ? parser->GetNode(path) : nullptr;
    if (!n || n->op != opConst) return;
    if (n->value_type == vtNumeric) {
        bool ok = false;
        const double v = text.toDouble(&ok);
        // Input that is no number yet, such as "" or "-", counts as 0 for the condition while the
        // field keeps what was typed.
        n->SetNumericValue(ok ? v : 0);
    } else {
        n->SetStringValue(text);
    }
    TreeToCode();
}

void TConditionEditorFrame::DeleteParameter(const QString &path)
{
    if (!parser || path.isEmpty()) return;
    // Looked up afresh, because this runs queued after the click and the tree may have changed in
    // between.
    TParserTree *n = parser->GetNode(path);
    if (!n || !n->IsParameter()) return;
    delete n;
    changed();
}

// Renames the function at the root and leaves nested groups alone. With another root nothing is
// renamed, and the choice is just kept for the next AddCondition.
void TConditionEditorFrame::SetAndOr(bool useAnd)
{
    if (parser && parser->IsFunction()) {
        if (useAnd && parser->FunctionName() == u"OR")
            parser->SetFunctionName(QStringLiteral("AND"));
        else if (!useAnd && parser->FunctionName() == u"AND")
            parser->SetFunctionName(QStringLiteral("OR"));
    }
    // The two actions are in no exclusive group, so both marks are set by hand.
    queryAND->setChecked(useAnd);
    queryOR->setChecked(!useAnd);
    changed();
}

// A query of the same name is replaced, both in the list of the caller and in the list box. What
// gets stored is the code of the tree, that is the last valid condition, even while the code page
// holds an error.
void TConditionEditorFrame::SaveQueryAs(const QString &name)
{
    if (name.isEmpty() || !parser || !storedquerylist) return;
    // Counts down, so a deletion doesn't shift the entries still to be checked.
    for (int i = storedquerylist->Count() - 1; i >= 0; --i)
        if (storedquerylist->Strings(i) == name) storedquerylist->Delete(i);
    for (QListWidgetItem *item : ListStoredQueries->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive))
        delete item;
    auto *obj = new TStringObject;
    obj->Astring = codeOf(parser);
    storedquerylist->AddObject(name, obj);
    ListStoredQueries->addItem(name);
}

void TConditionEditorFrame::LoadSelectedQuery()
{
    QListWidgetItem *item = ListStoredQueries->currentItem();
    if (!item || !storedquerylist) return;
    // Looked up by name, since the list box is sorted and its row numbers need not match those of
    // the stored list.
    const int i = storedquerylist->IndexOf(item->text());
    if (i < 0 || !storedquerylist->Objects(i)) return;
    SetConditionCode(storedquerylist->Objects(i)->Astring);
    // Comes in addition to the Update that CodeToTree emits for valid text, and also when the
    // stored code has an error and the old condition stays.
    emit UpdateNow();
}

// With confirmed set the question is skipped. A declined question leaves both lists as they were.
void TConditionEditorFrame::DeleteSelectedQuery(bool confirmed)
{
    QListWidgetItem *item = ListStoredQueries->currentItem();
    if (!item || !storedquerylist) return;
    const TConfirmSubjectScope about(item->text());
    if (!confirmed && !AskYesNo(8528)) return;
    const QString name = item->text();
    for (int i = storedquerylist->Count() - 1; i >= 0; --i)
        if (storedquerylist->Strings(i) == name) storedquerylist->Delete(i);
    delete item;
    StoredSelectionChanged();
}

void TConditionEditorFrame::StoredSelectionChanged()
{
    // A list box can have a current item that isn't selected, so both are asked.
    const bool any = ListStoredQueries->currentItem() && ListStoredQueries->currentItem()->isSelected();
    SaveQuery->setEnabled(storedquerylist != nullptr);
    LoadQuery->setEnabled(any);
    DeleteQuery->setEnabled(any);
}

// Lists what may follow the last dot. For "AND(PERSON.BIRTH." the token stops at the bracket,
// PERSON.BIRTH is looked up in the catalogue and its entries are returned; a lone "." gives the
// top level. Without a dot or a catalogue, or with an unknown level, the result is empty.
QStringList TConditionEditorFrame::CompletionsAt(const QString &textBeforeCursor) const
{
    // The token before the cursor, up to its last ".", names a level of the catalogue.
    static const QRegularExpression token(QStringLiteral("([A-Za-z0-9_.\\[\\]]*)$"));
    const QString word = token.match(textBeforeCursor).captured(1);
    const qsizetype dot = word.lastIndexOf(u'.');
    if (dot < 0 || !parserobjects) return {};
    const QString prefix = word.left(dot).toUpper();
    TParserObjects *level = prefix.isEmpty() ? parserobjects : parserobjects->Find(prefix);
    QStringList entries;
    std::function<void(TParserObjects *)> add = [&](TParserObjects *l) {
        for (int i = 0; l && i < l->Count(); ++i) {
            TParserObjects *e = l->GetItem(i);
            if (!e) continue;
            // An entry without a name can't be typed, so its children are listed in its place.
            if (e->name.isEmpty()) {
                add(e);
                continue;
            }
            // The part before " | " is the name to insert; SetupCompletion cuts the entry at the
            // same separator, so the two must stay alike.
            entries << e->name + QStringLiteral(" | ") + e->DisplayText();
        }
    };
    add(level);
    entries.sort(Qt::CaseInsensitive);
    return entries;
}

void TConditionEditorFrame::SetupCompletion()
{
    completer = new QCompleter(new QStringListModel(this), this);
    completer->setWidget(Code);
    // Unfiltered, since CompletionsAt has already narrowed the list to the right level.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    Code->installEventFilter(this);
    connect(completer, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &entry) { Code->insertPlainText(entry.section(QStringLiteral(" | "), 0, 0)); });
}

void TConditionEditorFrame::OfferCompletion()
{
    QTextCursor c = Code->textCursor();
    // Looks at the current line alone, up to the cursor; the list is offered directly after a dot
    // and not in the middle of a name.
    const QString before = c.block().text().left(c.positionInBlock());
    const QStringList entries = before.endsWith(u'.') ? CompletionsAt(before) : QStringList();
    if (entries.isEmpty()) return;
    static_cast<QStringListModel *>(completer->model())->setStringList(entries);
    QRect r = Code->cursorRect();
    // The cursor rectangle is hardly wider than a line, and the popup takes its width from the
    // rectangle passed to it.
    r.setWidth(300);
    completer->complete(r);
}

// Replaces numbered pictures by those of the resource, so a label can load them. A number that
// isn't in the table loses its picture and the text around it stays.
QString ResolveSharedImages(const QString &html)
{
    // Also registered here, so that the function works before any frame has been built.
    InitConditionIcons();
    static const QHash<int, QString> pictures = {
        {6, QStringLiteral(":/icons/16/preferences-system.png")},
        {16, QStringLiteral(":/icons/16/list-add.png")},
    };
    static const QRegularExpression imgRe(QStringLiteral("<img src=\"idx:(\\d+)\">"));
    QString out;
    qsizetype from = 0;
    for (auto it = imgRe.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(html).mid(from, m.capturedStart() - from);
        const QString picture = pictures.value(m.captured(1).toInt());
        if (!picture.isEmpty())
            out += QStringLiteral("<img src=\"") + picture + QStringLiteral("\" width=\"16\" height=\"16\">&nbsp;");
        from = m.capturedEnd();
    }
    out += QStringView(html).mid(from);
    return out;
}

// Strips blanks, tabs and carriage returns at the end of each line: "A \t\r\nB" becomes "A\nB".
// Indentation and empty lines remain, so the number of lines is unchanged.
QString TrimTrailingBlanks(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        qsizetype end = line.size();
        while (end > 0 && (line.at(end - 1) == u' ' || line.at(end - 1) == u'\t' || line.at(end - 1) == u'\r'))
            --end;
        line.truncate(end);
    }
    return lines.join(u'\n');
}

// The text as it stands on the code page, even when it has an error and the tree still holds an
// earlier condition.
QString TConditionEditorFrame::CodeText() const
{
    return TrimTrailingBlanks(Code->toPlainText());
}

// Finds the function whose parameters are being typed. In IF(LEFT(A), the inner bracket is closed,
// so the hint is for IF; in IF(LEFT("a(", the quoted bracket doesn't count and the hint is for
// LEFT.
QString TConditionEditorFrame::ParameterHintAt(const QString &textBeforeCursor) const
{
    // The innermost bracket still open before the cursor, outside quoted text.
    QList<qsizetype> open;
    bool quoted = false;
    for (qsizetype i = 0; i < textBeforeCursor.size(); ++i) {
        const QChar c = textBeforeCursor.at(i);
        // A doubled quote inside a text flips the flag twice, so the text goes on as quoted.
        if (c == u'"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == u'(') open.append(i);
        else if (c == u')' && !open.isEmpty()) open.removeLast();
    }
    if (open.isEmpty()) return {};
    static const QRegularExpression name(QStringLiteral("([A-Za-z_][A-Za-z0-9_.\\[\\]]*)\\s*$"));
    // The name must stand right before the bracket, apart from blanks. A bracket that merely
    // groups, as the second one in AND((A, has none and gives no hint.
    const auto m = name.match(textBeforeCursor.left(open.last()));
    if (!m.hasMatch()) return {};
    const QString function = m.captured(1).toUpper();
    if (TParserObjects *functions = ParserFunctions()) {
        const QString hint = functions->LocalizedFunctionHint(function);
        if (!hint.isEmpty()) return hint;
    }
    return parserobjects ? parserobjects->LocalizedFunctionHint(function) : QString();
}

void TConditionEditorFrame::OfferParameterHint()
{
    const QTextCursor c = Code->textCursor();
    // Takes the whole text up to the cursor and not just the line, as a call may be spread over
    // several lines. Each line end counts as one character in both, so the cursor position fits
    // the string.
    const QString before = Code->toPlainText().left(c.position());
    const QString hint = ParameterHintAt(before);
    if (hint.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    const QRect r = Code->cursorRect();
    QToolTip::showText(Code->viewport()->mapToGlobal(r.bottomLeft()), PlainToolTip(hint), Code);
}
