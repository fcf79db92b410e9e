/*
 * Builds the program's one setup dialog and keeps its controls in step with the global settings.
 * Controls write to those globals as the user changes them, so the OK button has no values of its
 * own to apply. Each show refills the controls from the globals, with Setup set so that handlers
 * which test it stay quiet. A change that alters texts in other windows is announced by
 * PreLanguage followed by PostLanguage, and the dialog hears that announcement itself through
 * event(). Edits to task checks only set RunTaskChecks; the checks run when the dialog is hidden.
 */
#include "shell/SetupForm.h"

#include "controls/ConfirmForm.h"
#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/LanguageTexts.h"
#include "controls/PlainText.h"
#include "model/DateDisplaySettings.h"
#include "model/EventCodes.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"
#include "model/TempleFile.h"
#include "output/Canvas.h"
#include "output/HTMLdisplay.h"
#include "people/TaskClasses.h"
#include "platform/SettingsStore.h"
#include "platform/ZoltEvents.h"
#include "shell/MainForm.h"
#include "shell/Install.h"
#include "shell/PluginLib.h"
#include "shell/Updater.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QSysInfo>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// A QPointer turns null by itself when the dialog is destroyed, for example together with its
// parent window. SetupForm() then makes a new dialog instead of handing out a dangling pointer.
QPointer<TSetupForm> g_setupForm;

// Holds the entry's index in the language list. FillLanguageCombo writes it and
// TLanguageDelegate::info reads it back, so a combo must be refilled whenever its list is rebuilt.
constexpr int kLanguageRole = Qt::UserRole + 1;

QIcon icon16(const char *name)
{
    return QIcon(QStringLiteral(":/icons/16/%1.png").arg(QLatin1String(name)));
}

// Hands the same widget back with its own type, so that creating, tagging and assigning it fit
// into one expression. The number is the one its text is fetched with through GetText.
template <class W> W *tagged(W *w, int tag)
{
    w->setProperty("Tag", tag);
    return w;
}

QLabel *heading(int tag)
{
    auto *l = new QLabel();
    // Rich text is set explicitly because a QLabel otherwise guesses from the content whether to
    // read it as markup.
    l->setTextFormat(Qt::RichText);
    l->setProperty("GradientTopLine", true);
    l->setProperty("Tag", tag);
    l->setFrameShape(QFrame::NoFrame);
    return l;
}

QFrame *divider()
{
    auto *f = new QFrame;
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

int sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// The canvas font of a widget font.
zolt::TCanvasFont canvasFont(const QFont &font, double dpi)
{
    zolt::TCanvasFont f;
    f.name = font.family();
    // QFont reports -1 points when its size was set in pixels, and the pixels are then converted:
    // 16 pixels at 96 dpi give 16 * 72 / 96 = 12 points. The lower limit of 1 keeps a tiny font
    // from rounding to size 0.
    f.size = font.pointSize() > 0 ? font.pointSize() : std::max(1, int(std::lround(font.pixelSize() * 72.0 / dpi)));
    return f;
}

// Painting, finding the link under the mouse and placing the time span field all use these two
// margins. A margin changed in only one of those places would shift the links away from where they
// are drawn.
constexpr int kTaskMarginX = 3;
constexpr int kTaskMarginY = 3;

// Event kinds of the person editor's columns.
QList<TEventCode> indiColumnCodes()
{
    // The loops walk ranges of the TEventCode enumeration, so its order matters: a code inserted
    // between evEVEN and evTITL appears in the person columns without any change here. The second
    // range joins only while LDSSupport is on, which is why the lists are rebuilt when that
    // setting changes.
    QList<TEventCode> codes;
    for (int c = evEVEN; c <= evTITL; ++c) codes.append(TEventCode(c));
    if (LDSSupport)
        for (int c = evBAPL; c <= evSLGC; ++c) codes.append(TEventCode(c));
    return codes;
}

QList<TEventCode> famColumnCodes()
{
    // Three single codes come first, then the range evANUL to evMARS. The order in this list does
    // not reach the user, since fillEventCombo sorts by name.
    QList<TEventCode> codes{evEVEN, evCENS, evRESI};
    for (int c = evANUL; c <= evMARS; ++c) codes.append(TEventCode(c));
    if (LDSSupport) codes.append(evSLGS);
    return codes;
}

void fillEventCombo(QComboBox *combo, QList<TEventCode> codes, TEventCode selected)
{
    // Sorting uses the names in the current language, so the row of an event can change with the
    // language. The event code is therefore stored as item data, and readers must use currentData
    // rather than the row number.
    std::sort(codes.begin(), codes.end(), [](TEventCode a, TEventCode b) {
        return QString::localeAwareCompare(EventTypeName(a), EventTypeName(b)) < 0;
    });
    combo->clear();
    combo->addItem(QStringLiteral("-----"), int(evNONE));
    for (TEventCode c : codes) combo->addItem(EventTypeName(c), int(c));
    // A code that is not on offer, such as one from the LDS range while LDSSupport is off, gives
    // -1 and shows the dashes of row 0. The stored setting is not touched by that, so the choice
    // comes back once the code is listed again.
    const int at = combo->findData(int(selected));
    combo->setCurrentIndex(at < 0 ? 0 : at);
}

// A temple code must survive the temple file: no key separators, comments,
// section brackets or line breaks, no blanks at its ends.
bool validTempleCode(const QString &code)
{
    // Comparing with the trimmed text refuses blanks at either end: " AB" trims to "AB" and fails,
    // while "A B" passes.
    if (code.isEmpty() || code.trimmed() != code) return false;
    for (QChar c : code)
        if (c == u'=' || c == u'[' || c == u']' || c == u';' || c == u'\r' || c == u'\n' || c == u'#')
            return false;
    return true;
}

} // namespace

QImage MakeFlagBitmap(const QString &pixels)
{
    static const QRgb vga[16] = {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                                 qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
                                 qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                                 qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    // One character per pixel, 15 columns by 9 rows. Any other length, an empty text included,
    // gives a null image, which TLanguageDelegate::paint tests for before it draws a flag.
    if (pixels.size() != 135) return {};
    QImage image(15, 9, QImage::Format_ARGB32);
    for (int i = 0; i < 135; ++i) {
        const QChar c = pixels[i];
        // Pixels run row by row: i = 17 is column 2 of row 1. A character outside 0-9 and A-F,
        // lowercase letters included, keeps the value 0 and is drawn black.
        int v = 0;
        if (c >= u'0' && c <= u'9') v = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F') v = c.unicode() - u'A' + 10;
        // Fuchsia is the transparent colour of the flags.
        image.setPixel(i % 15, i / 15, v == 13 ? qRgba(0, 0, 0, 0) : vga[v]);
    }
    return image;
}

// Draws the entries of the task-check list with their links.
class TSetupForm::TTaskCheckDelegate : public QStyledItemDelegate
{
public:
    // The form is the QObject parent as well as the target of m_form, so the delegate is deleted
    // with the form. QAbstractItemView does not take ownership of a delegate itself.
    explicit TTaskCheckDelegate(TSetupForm *form) : QStyledItemDelegate(form), m_form(form) {}

    double dpi() const { return m_form->TaskChecksListbox->viewport()->logicalDpiY(); }
    // A canvas that measures like the list's painter.
    std::unique_ptr<zolt::TCanvas> measurer() const
    {
        // Heights and link positions are needed outside paint events, when there is no QPainter to
        // measure with. A recording canvas with the list's resolution and font takes its place; if
        // its font differed from the one paint() sets, rows would get the wrong height and clicks
        // would miss the links.
        auto canvas = std::make_unique<zolt::TRecordingCanvas>(dpi(), dpi());
        canvas->setFont(canvasFont(m_form->TaskChecksListbox->font(), dpi()));
        return canvas;
    }
    int textWidth() const
    {
        const QListWidget *list = m_form->TaskChecksListbox;
        // The width comes from the list itself, less the scroll bar, both frames and both margins:
        // 600 wide with a bar of 16 and a frame of 1 leaves 600 - 16 - 2 - 6 = 576. This relies on
        // the vertical bar being switched on permanently in BuildTasks.
        const int scroll = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        return std::max(40, list->width() - scroll - 2 * list->frameWidth() - 2 * kTaskMarginX);
    }
    // Text 8400 is the one TaskCheckText puts at the start of each entry, so the indent follows
    // its width in the current language.
    static int indent(zolt::TCanvas &canvas) { return canvas.textExtent(GetText(8400)).width() + 6; }
    static int lineHeight(zolt::TCanvas &canvas) { return canvas.textExtent(QStringLiteral("Xg")).height(); }
    int textHeight(const QString &text) const
    {
        const auto canvas = measurer();
        // Measuring is done in the normal style, drawing starts bold and adds a
        // pixel per piece: measured that much narrower, no drawn line falls
        // below the entry.
        zolt::TCanvasFont bold = canvas->font();
        bold.style = zolt::fsBold;
        const int normalWidth = canvas->textExtent(GetText(8400)).width();
        canvas->setFont(bold);
        // With a normal width of 60 and a bold width of 66 the slack is 66 - 60 + 16 = 22, so a
        // text width of 576 is measured as 554.
        const int slack = canvas->textExtent(GetText(8400)).width() - normalWidth + 16;
        // The normal font must be put back before the height is taken, because the canvas is still
        // set to bold from measuring the slack.
        canvas->setFont(canvasFont(m_form->TaskChecksListbox->font(), dpi()));
        return zolt::HTMLTextHeight(*canvas, QRect(0, 0, std::max(20, textWidth() - slack), 1), indent(*canvas),
                                    {text});
    }
    // The rectangle the text of an entry is drawn in.
    QRect textRect(const QRect &item, const QString &text) const
    {
        return QRect(item.left() + kTaskMarginX, item.top() + kTaskMarginY, textWidth(), textHeight(text) + 4);
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // The 7 extra pixels are the top margin of 3 plus the 4 that textRect adds to the text
        // height, so the text rectangle ends exactly at the bottom of the entry. Change the three
        // numbers together.
        return {textWidth(), textHeight(index.data().toString()) + 7};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        zolt::TPainterCanvas canvas(painter, dpi(), dpi());
        canvas.setFont(canvasFont(m_form->TaskChecksListbox->font(), dpi()));
        zolt::TLinks links;
        const QString text = index.data().toString();
        zolt::DrawHTMLText(canvas, links, selected ? zolt::TOwnerDrawState(zolt::odSelected) : 0u, {text}, indent(canvas),
                           textRect(option.rect, text));
        painter->setPen(option.palette.mid().color());
        // The line takes the last pixel row inside the entry, so it separates neighbours without
        // needing room between them.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

    // The links of an entry as drawn, relative to its text rectangle.
    zolt::TLinks links(int row) const
    {
        const auto canvas = measurer();
        const QString text = m_form->TaskCheckText(row);
        zolt::TLinks links;
        // The text is drawn on the recording canvas just to collect its links. Font, indent and
        // text rectangle must be made the same way as in paint(), or the positions no longer match
        // what the user sees.
        zolt::DrawHTMLText(*canvas, links, 0, {text}, indent(*canvas), textRect(QRect(0, 0, 1, 1), text));
        return links;
    }

    TSetupForm *m_form;
};

// The language list's entries: flag, name, and version and author of files.
class TSetupForm::TLanguageDelegate : public QStyledItemDelegate
{
public:
    explicit TLanguageDelegate(TSetupForm *form) : QStyledItemDelegate(form), m_form(form) {}

    const TLanguageInfo *info(const QModelIndex &index) const
    {
        // A row without the role leaves ok false, and an index beyond the list is refused, so both
        // give nullptr and callers have to test for it. The range check also matters while
        // BuildLanguageCombo has already replaced FLanguages but the combo still holds its old
        // rows. The returned entry belongs to FLanguages.
        bool ok = false;
        const int i = index.data(kLanguageRole).toInt(&ok);
        return ok && i >= 0 && i < int(m_form->FLanguages.size()) ? m_form->FLanguages[i].get() : nullptr;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFontMetrics fm(option.font);
        // An entry whose text is a single dash is a gap: it is 5 pixels high here and paint()
        // draws nothing for it.
        if (index.data().toString() == u"-") return {10, 5};
        // The 200 extra pixels give room for the flag on the left and for the version and author
        // that paint() sets at the right edge.
        return {fm.horizontalAdvance(index.data().toString()) + 200, fm.boundingRect(QStringLiteral("Xg")).height() + 4};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.data().toString() == u"-") return;
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        painter->save();
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        const TLanguageInfo *l = info(index);
        if (l && !l->bitmap.isNull()) painter->drawImage(option.rect.topLeft() + QPoint(2, 4), l->bitmap);
        // A flag from MakeFlagBitmap is 15 pixels wide and starts at 2, so it ends at 17 and the
        // name can begin at 21.
        const QRect textRect = option.rect.adjusted(21, 0, -4, 0);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
        // Version and author where the entry has them; the row that fetches the
        // list of languages has neither.
        if (l && !l->internal && !l->noInfo && (!l->version.isEmpty() || !l->author.isEmpty())) {
            if (!selected) painter->setPen(option.palette.placeholderText().color());
            // With both values the result reads like "V1.2 by Name". With an author alone the text
            // starts with the blank before "by", which trimmed() removes when it is drawn.
            QString details = l->version.isEmpty() ? QString() : QStringLiteral("V") + l->version;
            if (!l->author.isEmpty()) details += QStringLiteral(" by ") + l->author;
            painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignRight, details.trimmed());
        }
        painter->restore();
    }

    TSetupForm *m_form;
};

TSetupForm::TSetupForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetupForm"));
    setProperty("Tag", 5700);
    setWindowTitle(PlainWindowTitle(GetText(5700)));
    setModal(true);
    // Menus and the folder dialog are opened through these two function members and not directly,
    // so another function can be put in their place. Popup() copes with an empty PopupMenu by
    // returning nullptr.
    PopupMenu = [](QMenu *menu, const QPoint &pos) { return menu->exec(pos); };
    ChooseFolder = [this](const QString &title, const QString &folder) {
        return QFileDialog::getExistingDirectory(this, title, folder);
    };
    BuildPages();
    // FormCreate: the first page, and the boxes from the loaded settings.
    Pages->setCurrentIndex(0);
    // Has to follow BuildPages, which creates the check boxes and fills FConfirmBoxes.
    SetupConfirmSheet();
    resize(700, 560);
}

TSetupForm::~TSetupForm() = default;

void TSetupForm::BuildPages()
{
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // The order here is the order of the tabs, and the assignments below pick the pages by the
    // same index. A page inserted in the middle means renumbering those lines too. The elements of
    // a braced list are evaluated from left to right, so the pages are also built in this order.
    const std::pair<QWidget *, int> pages[] = {{BuildAppearance(), 5720}, {BuildFolders(), 5721},
                                               {BuildPerson(), 5722},     {BuildTasks(), 5350},
                                               {BuildSlideshow(), 3135},  {BuildAbout(), 1810}};
    for (const auto &[page, tag] : pages) {
        page->setProperty("Tag", tag);
        Pages->addTab(page, GetText(tag));
    }
    PageAppearance = pages[0].first;
    PageFolders = pages[1].first;
    PagePerson = pages[2].first;
    PageTasks = pages[3].first;
    PageSlideshow = pages[4].first;
    PageAbout = pages[5].first;

    ButtonOK = tagged(new QPushButton(GetText(3000)), 3000);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ButtonOK);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Pages);
    outer->addLayout(bottom);
}

QWidget *TSetupForm::BuildAppearance()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->addWidget(heading(5701));
    v->addWidget(divider());
    LangList = new QComboBox;
    LangList->setObjectName(QStringLiteral("LangList"));
    // setItemDelegate leaves ownership with the caller; the form given to the constructor is the
    // parent that deletes it.
    LangList->setItemDelegate(new TLanguageDelegate(this));
    LangList->setMaxVisibleItems(20);
    // The signal activated comes only from a choice by the user. With currentIndexChanged each
    // refill of the combo would count as a choice and start a change of language.
    connect(LangList, &QComboBox::activated, this, &TSetupForm::LangListClick);
    v->addWidget(LangList);
    LanguageProgress = new QProgressBar;
    LanguageProgress->hide();
    v->addWidget(LanguageProgress);
    v->addSpacing(12);
    v->addWidget(heading(30800));
    v->addWidget(divider());
    // This table, the names below and the flags in SetupConfirmSheet and GetConfirmSheet are tied
    // together by nothing but their position. A new confirmation must be put at the same place in
    // all four, and their count of 9 changed with it.
    const std::pair<QCheckBox **, int> boxes[] = {
        {&ConfirmIndividualDelete, 5782}, {&ConfirmMultipleIndiDelete, 5783}, {&ConfirmPartnerDelete, 5784},
        {&ConfirmParentChildDelete, 5785}, {&ConfirmUnknownSexBox, 5786},     {&ConfirmSourceDelete, 5787},
        {&ConfirmSourceCitDelete, 5788},   {&ConfirmRepositoryDelete, 5789},  {&ConfirmTaskDelete, 5779}};
    static const char *const names[] = {"ConfirmIndividualDelete", "ConfirmMultipleIndiDelete",
                                        "ConfirmPartnerDelete",    "ConfirmParentChildDelete",
                                        "ConfirmUnknownSexBox",    "ConfirmSourceDelete",
                                        "ConfirmSourceCitDelete",  "ConfirmRepositoryDelete",
                                        "ConfirmTaskDelete"};
    auto *grid = new QGridLayout;
    for (int i = 0; i < 9; ++i) {
        auto *box = tagged(new QCheckBox(GetText(boxes[i].second)), boxes[i].second);
        box->setObjectName(QLatin1String(names[i]));
        *boxes[i].first = box;
        FConfirmBoxes[i] = box;
        // One handler serves all the boxes: it copies the whole set back to the globals, so it
        // need not know which box was clicked.
        connect(box, &QCheckBox::clicked, this, [this] { GetConfirmSheet(); });
        // Five boxes go into a column: box 6 lands in row 1 of column 1.
        grid->addWidget(box, i % 5, i / 5);
    }
    v->addLayout(grid);
    v->addStretch();
    return page;
}

QWidget *TSetupForm::BuildFolders()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    // The edit and button parameters are references to pointer members, which the lambda fills in.
    // The connected lambdas outlive this call, so they take personal by value and do not touch the
    // parameters.
    const auto folderRow = [&](int tag, QLineEdit *&edit, QToolButton *&button, const char *name, bool personal) {
        v->addWidget(heading(tag));
        v->addWidget(divider());
        edit = new QLineEdit;
        edit->setObjectName(QLatin1String(name));
        button = new QToolButton;
        button->setText(QStringLiteral("..."));
        connect(button, &QToolButton::clicked, this, [this, personal] { ChooseFolderClick(personal); });
        // Each keystroke goes straight into the global as typed, without a check that the folder
        // exists. Text set by the program does not emit textEdited, so ChooseFolderClick has to
        // store its result itself.
        connect(edit, &QLineEdit::textEdited, this, [personal](const QString &text) {
            (personal ? PersonalDir : UserLayoutDir) = text;
        });
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(button);
        v->addLayout(row);
        v->addSpacing(12);
    };
    folderRow(5709, EditPersonalFolder, ButtonPersonalFolder, "EditPersonalFolder", true);
    folderRow(5705, EditLayoutFolder, ButtonLayoutFolder, "EditLayoutFolder", false);
    v->addWidget(heading(5717));
    v->addWidget(divider());
    ComboExceptionsToNotes = new QComboBox;
    ComboExceptionsToNotes->setObjectName(QStringLiteral("ComboExceptionsToNotes"));
    ComboExceptionsToNotes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(ComboExceptionsToNotes, &QComboBox::activated, this,
            [](int index) { ExceptionsToNotes = quint8(std::clamp(index, 0, 2)); });
    auto *row = new QHBoxLayout;
    auto *label = tagged(NewPlainLabel(GetText(5718)), 5718);
    row->addWidget(label);
    row->addWidget(ComboExceptionsToNotes);
    row->addStretch();
    v->addLayout(row);
    v->addSpacing(12);
    auto *assoc = new QHBoxLayout;
    ButtonInstallFileExtension = tagged(new QPushButton(GetText(3700)), 3700);
    ButtonInstallFileExtension->setObjectName(QStringLiteral("ButtonInstallFileExtension"));
    connect(ButtonInstallFileExtension, &QPushButton::clicked, this, &TSetupForm::ButtonInstallFileExtensionClick);
    LabelFileExtension = NewPlainLabel();
    LabelFileExtension->setObjectName(QStringLiteral("LabelFileExtension"));
    LabelFileExtension->setWordWrap(true);
    assoc->addWidget(ButtonInstallFileExtension);
    assoc->addWidget(LabelFileExtension, 1);
    v->addLayout(assoc);
    v->addStretch();
    return page;
}

QWidget *TSetupForm::BuildPerson()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->addWidget(heading(5730));
    v->addWidget(divider());

    // The event columns must be added first and the temple panel second, because index 0 is used
    // elsewhere to go back to the columns.
    EventArea = new QStackedWidget;
    auto *columns = new QWidget;
    auto *grid = new QGridLayout(columns);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(tagged(NewPlainLabel(GetText(5010)), 5010), 0, 0);
    grid->addWidget(tagged(NewPlainLabel(GetText(5020)), 5020), 0, 1);
    // The index i is the slot in IndiQuickEvents, the object name counts from 1, and the grid row
    // is i + 1 because row 0 holds the column headings. The lambda takes i by value, so each box
    // keeps its own slot.
    for (int i = 0; i < 8; ++i) {
        auto *combo = new QComboBox;
        combo->setObjectName(QStringLiteral("IndiEventCode%1").arg(i + 1));
        IndiEventCode[i] = combo;
        connect(combo, &QComboBox::activated, this, [this, combo, i] { EventCodeChange(combo, false, i); });
        grid->addWidget(combo, i + 1, 0);
    }
    for (int i = 0; i < 4; ++i) {
        auto *combo = new QComboBox;
        combo->setObjectName(QStringLiteral("FamEventCode%1").arg(i + 1));
        FamEventCode[i] = combo;
        connect(combo, &QComboBox::activated, this, [this, combo, i] { EventCodeChange(combo, true, i); });
        grid->addWidget(combo, i + 1, 1);
    }
    // Row 9 lies below the eight person boxes in rows 1 to 8 and takes up spare height, so the
    // boxes stay together at the top.
    grid->setRowStretch(9, 1);
    EventArea->addWidget(columns);

    // The temple panel, shown over the event columns.
    LDSPanel = new QWidget;
    LDSPanel->setObjectName(QStringLiteral("LDSPanel"));
    auto *pv = new QVBoxLayout(LDSPanel);
    pv->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    head->addWidget(heading(30802), 1);
    LDSPanelClose = new QToolButton;
    LDSPanelClose->setIcon(icon16("edit-clear"));
    LDSPanelClose->setAutoRaise(true);
    connect(LDSPanelClose, &QToolButton::clicked, this, [this] { EventArea->setCurrentIndex(0); });
    head->addWidget(LDSPanelClose);
    pv->addLayout(head);
    auto *body = new QHBoxLayout;
    LDSTempleList = new QListWidget;
    LDSTempleList->setObjectName(QStringLiteral("LDSTempleList"));
    connect(LDSTempleList, &QListWidget::currentRowChanged, this, [this] { LDSTempleSelect(); });
    body->addWidget(LDSTempleList, 1);
    auto *fields = new QGridLayout;
    auto *nameLabel = tagged(NewPlainLabel(GetText(30803)), 30803);
    auto *codeLabel = tagged(NewPlainLabel(GetText(30804)), 30804);
    LDSTempleName = new QLineEdit;
    LDSTempleName->setObjectName(QStringLiteral("LDSTempleName"));
    LDStempleAbbr = new QLineEdit;
    LDStempleAbbr->setObjectName(QStringLiteral("LDStempleAbbr"));
    nameLabel->setBuddy(LDSTempleName);
    codeLabel->setBuddy(LDStempleAbbr);
    // Typing and leaving the field are handled separately: textEdited updates the temple in memory
    // and in the list, and editingFinished writes the file, so the file is not written for each
    // letter.
    connect(LDSTempleName, &QLineEdit::textEdited, this, &TSetupForm::LDSTempleNameEdited);
    connect(LDSTempleName, &QLineEdit::editingFinished, this, &TSetupForm::LDSTempleNameExit);
    connect(LDStempleAbbr, &QLineEdit::editingFinished, this, &TSetupForm::LDStempleAbbrExit);
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(LDSTempleName, 0, 1);
    fields->addWidget(codeLabel, 1, 0);
    fields->addWidget(LDStempleAbbr, 1, 1);
    auto *buttons = new QHBoxLayout;
    LDSTempleAdd = new QToolButton;
    LDSTempleAdd->setIcon(icon16("list-add"));
    LDSTempleAdd->setToolTip(PlainToolTip(GetText(30805)));
    LDSTempleDelete = new QToolButton;
    LDSTempleDelete->setIcon(icon16("list-remove"));
    LDSTempleDelete->setToolTip(PlainToolTip(GetText(30806)));
    connect(LDSTempleAdd, &QToolButton::clicked, this, &TSetupForm::LDSTempleAddClick);
    connect(LDSTempleDelete, &QToolButton::clicked, this, &TSetupForm::LDSTempleDeleteClick);
    buttons->addWidget(LDSTempleAdd);
    buttons->addWidget(LDSTempleDelete);
    buttons->addStretch();
    fields->addLayout(buttons, 2, 1);
    fields->setRowStretch(3, 1);
    body->addLayout(fields, 1);
    pv->addLayout(body);
    EventArea->addWidget(LDSPanel);
    v->addWidget(EventArea, 1);

    v->addSpacing(8);
    auto *dateRow = new QHBoxLayout;
    OverrideSystemDateF = tagged(new QCheckBox(GetText(5727)), 5727);
    OverrideSystemDateF->setObjectName(QStringLiteral("OverrideSystemDateF"));
    EditDateFormat = new QLineEdit;
    EditDateFormat->setObjectName(QStringLiteral("EditDateFormat"));
    EditDateFormat->setMaximumWidth(160);
    connect(OverrideSystemDateF, &QCheckBox::clicked, this, [this](bool on) {
        // The format text itself is kept when the box is switched off; only the field is disabled,
        // so switching it on again shows the same format.
        DateOverrideSystemFormat = on;
        EditDateFormat->setEnabled(on);
    });
    connect(EditDateFormat, &QLineEdit::editingFinished, this, &TSetupForm::EditDateFormatExit);
    dateRow->addWidget(OverrideSystemDateF);
    dateRow->addWidget(EditDateFormat);
    dateRow->addStretch();
    v->addLayout(dateRow);
    TwoDigitYearConvert = tagged(new QCheckBox(GetText(5728)), 5728);
    TwoDigitYearConvert->setObjectName(QStringLiteral("TwoDigitYearConvert"));
    connect(TwoDigitYearConvert, &QCheckBox::clicked, this, [](bool on) { DateDisplaySettings.YearConvert = on; });
    v->addWidget(TwoDigitYearConvert);

    auto *ldsRow = new QHBoxLayout;
    checkLDSsupport = tagged(new QCheckBox(GetText(3750)), 3750);
    checkLDSsupport->setObjectName(QStringLiteral("checkLDSsupport"));
    connect(checkLDSsupport, &QCheckBox::clicked, this, &TSetupForm::checkLDSsupportClick);
    EditLDStemples = tagged(new QPushButton(GetText(30801)), 30801);
    EditLDStemples->setObjectName(QStringLiteral("EditLDStemples"));
    connect(EditLDStemples, &QPushButton::clicked, this, &TSetupForm::EditLDStemplesClick);
    ldsRow->addWidget(checkLDSsupport);
    ldsRow->addWidget(EditLDStemples);
    ldsRow->addStretch();
    v->addLayout(ldsRow);
    auto *explanation = tagged(NewPlainLabel(GetText(4750)), 4750);
    explanation->setWordWrap(true);
    v->addWidget(explanation);
    return page;
}

QWidget *TSetupForm::BuildTasks()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    cbUseTaskAdvisor = tagged(new QCheckBox(GetText(5762)), 5762);
    cbUseTaskAdvisor->setObjectName(QStringLiteral("cbUseTaskAdvisor"));
    cbCheckTasksOnOpen = tagged(new QCheckBox(GetText(5760)), 5760);
    cbCheckTasksOnOpen->setObjectName(QStringLiteral("cbCheckTasksOnOpen"));
    // Both boxes end by calling UpdateTaskCheckNow, because whether the button is shown depends on
    // the two settings together.
    connect(cbUseTaskAdvisor, &QCheckBox::clicked, this, [this](bool on) {
        TaskAdvisor = on;
        UpdateTaskCheckNow();
    });
    connect(cbCheckTasksOnOpen, &QCheckBox::clicked, this, [this](bool on) {
        TasksCheckOnOpen = on;
        UpdateTaskCheckNow();
    });
    TaskCheckNow = tagged(new QPushButton(GetText(30808)), 30808);
    TaskCheckNow->setObjectName(QStringLiteral("TaskCheckNow"));
    connect(TaskCheckNow, &QPushButton::clicked, this, [] {
        if (MainForm) MainForm->EditTaskCheckNowExecute();
    });
    row->addWidget(cbUseTaskAdvisor);
    row->addWidget(cbCheckTasksOnOpen);
    row->addStretch();
    row->addWidget(TaskCheckNow);
    v->addLayout(row);

    TaskChecksListbox = new QListWidget;
    TaskChecksListbox->setObjectName(QStringLiteral("TaskChecksListbox"));
    TaskChecksListbox->setItemDelegate(new TTaskCheckDelegate(this));
    TaskChecksListbox->setResizeMode(QListView::Adjust);
    // The bar stays on so that the width left for the text is constant. If it came and went, the
    // entries would wrap differently and their measured heights would no longer fit.
    TaskChecksListbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TaskChecksListbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Entries can take several lines, so scrolling by whole entries would jump by uneven
    // distances.
    TaskChecksListbox->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, Qt sends mouse moves only while a button is held, and the hand cursor over
    // links would not appear. The events arrive at the viewport and not at the list, hence the
    // filter there.
    TaskChecksListbox->setMouseTracking(true);
    TaskChecksListbox->viewport()->installEventFilter(this);
    v->addWidget(TaskChecksListbox, 1);

    auto *buttons = new QHBoxLayout;
    TaskCheckAdd = new QToolButton;
    TaskCheckAdd->setObjectName(QStringLiteral("TaskCheckAdd"));
    TaskCheckAdd->setIcon(icon16("list-add"));
    TaskCheckAdd->setToolTip(PlainToolTip(GetText(30805)));
    TaskCheckDelete = new QToolButton;
    TaskCheckDelete->setObjectName(QStringLiteral("TaskCheckDelete"));
    TaskCheckDelete->setIcon(icon16("list-remove"));
    TaskCheckDelete->setToolTip(PlainToolTip(GetText(30806)));
    TaskCheckReset = tagged(new QPushButton(GetText(3760)), 3760);
    TaskCheckReset->setObjectName(QStringLiteral("TaskCheckReset"));
    connect(TaskCheckAdd, &QToolButton::clicked, this, &TSetupForm::TaskCheckAddClick);
    connect(TaskCheckDelete, &QToolButton::clicked, this, &TSetupForm::TaskCheckDeleteClick);
    connect(TaskCheckReset, &QPushButton::clicked, this, &TSetupForm::TaskCheckResetClick);
    buttons->addWidget(TaskCheckAdd);
    buttons->addWidget(TaskCheckDelete);
    buttons->addStretch();
    buttons->addWidget(TaskCheckReset);
    v->addLayout(buttons);
    return page;
}

QWidget *TSetupForm::BuildSlideshow()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->addWidget(heading(3796));
    v->addWidget(divider());
    // The last number is the box's bit in SlideshowMedia. The rows are not in bit order, as video
    // is 8 and stands before OLE with 4, and FillControls reads the same bits, so the two places
    // must agree.
    const std::tuple<QCheckBox **, int, const char *, int> media[] = {
        {&SlidePictures, 3791, "SlidePictures", 1},
        {&SlideSound, 3792, "SlideSound", 2},
        {&SlideVideo, 3793, "SlideVideo", 8},
        {&SlideOLE, 3794, "SlideOLE", 4}};
    for (const auto &[box, tag, name, flag] : media) {
        *box = tagged(new QCheckBox(GetText(tag)), tag);
        (*box)->setObjectName(QLatin1String(name));
        // A structured binding cannot be captured by a lambda before C++20, so the value is first
        // copied into a plain variable.
        const int bit = flag;
        connect(*box, &QCheckBox::clicked, this, [bit](bool on) {
            // Only the box's own bit changes: with media at 3, switching off sound (2) leaves 1,
            // and switching on video (8) then gives 9. The cast is needed because the bit
            // operators work on int.
            SlideshowMedia = on ? quint8(SlideshowMedia | bit) : quint8(SlideshowMedia & ~bit);
        });
        v->addWidget(*box);
    }
    v->addSpacing(12);
    v->addWidget(heading(3795));
    v->addWidget(divider());
    auto *grid = new QGridLayout;
    SlideShowDelay = new QSpinBox;
    SlideShowDelay->setObjectName(QStringLiteral("SlideShowDelay"));
    // The delay may go one higher than the title time. SlideShowTitleChange sets the delay to the
    // title time plus one, and at 999 the result of 1000 is still within this range.
    SlideShowDelay->setRange(1, 1000);
    SlideShowShowTitle = tagged(new QCheckBox(GetText(3790)), 3790);
    SlideShowShowTitle->setObjectName(QStringLiteral("SlideShowShowTitle"));
    SlideShowTitleDisplayTime = new QSpinBox;
    SlideShowTitleDisplayTime->setObjectName(QStringLiteral("SlideShowTitleDisplayTime"));
    // The delay must stay above the title time.
    SlideShowTitleDisplayTime->setRange(1, 999);
    connect(SlideShowDelay, &QSpinBox::valueChanged, this, &TSetupForm::SlideShowDelayChange);
    connect(SlideShowTitleDisplayTime, &QSpinBox::valueChanged, this, &TSetupForm::SlideShowTitleChange);
    connect(SlideShowShowTitle, &QCheckBox::clicked, this, &TSetupForm::SlideShowShowTitleClick);
    grid->addWidget(tagged(NewPlainLabel(GetText(5791)), 5791), 0, 0);
    grid->addWidget(SlideShowDelay, 0, 1);
    grid->addWidget(tagged(NewPlainLabel(GetText(5792)), 5792), 0, 2);
    grid->addWidget(SlideShowShowTitle, 1, 0);
    grid->addWidget(SlideShowTitleDisplayTime, 1, 1);
    grid->addWidget(tagged(NewPlainLabel(GetText(5792)), 5792), 1, 2);
    grid->setColumnStretch(3, 1);
    v->addLayout(grid);
    v->addStretch();
    return page;
}

QWidget *TSetupForm::BuildAbout()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    AboutText = new QLabel();
    AboutText->setObjectName(QStringLiteral("AboutText"));
    AboutText->setTextFormat(Qt::RichText);
    AboutText->setWordWrap(true);
    AboutText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    AboutText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(AboutText, 1);
    InstallButton = tagged(new QPushButton(GetText(3029)), 3029);
    InstallButton->setObjectName(QStringLiteral("InstallButton"));
    connect(InstallButton, &QPushButton::clicked, this, [this] {
        // The dialog is closed first, which hides it and runs what hideEvent does, and only then
        // is the installer opened. OpenInstaller may be unset, so it is tested.
        accept();
        if (OpenInstaller) OpenInstaller();
    });
    auto *row = new QHBoxLayout;
    row->addWidget(InstallButton);
    row->addStretch(1);
    v->addLayout(row);
    return page;
}

// ------------------------------------------------------------------ showing

void TSetupForm::ShowSetup()
{
    exec();
}

void TSetupForm::ShowSetupSlideshow()
{
    Pages->setCurrentWidget(PageSlideshow);
    exec();
}

void TSetupForm::ShowSetupPlugins()
{
    Pages->setCurrentWidget(PageAbout);
    exec();
}

void TSetupForm::ShowSetupTasks(int id)
{
    Pages->setCurrentWidget(PageTasks);
    // An id of 0 or less only opens the page. An id that no check has leaves the list without a
    // selection made here.
    if (id > 0) {
        // Filled now, so the check can be selected before the dialog shows.
        BuildTaskList();
        if (TTaskCheckList *checks = TaskChecks())
            for (int i = 0; i < checks->Count(); ++i)
                if (checks->Item(i)->id == id) {
                    TaskChecksListbox->setCurrentRow(i);
                    TaskChecksListbox->scrollToItem(TaskChecksListbox->item(i));
                }
        // FormShow runs during exec and would rebuild the list, which loses the selection.
        // FillControls reads this mark, skips the rebuild once and clears the mark.
        setProperty("keepTaskSelection", true);
    }
    exec();
}

int TSetupForm::exec()
{
    // Restored before the dialog opens, so that it does not appear in one size and jump to
    // another. The key must be the same as in done().
    RestoreFormDimensions(QStringLiteral("Setup"), this);
    return QDialog::exec();
}

void TSetupForm::done(int r)
{
    // Accepting and rejecting a QDialog both end in done(), so the dimensions are stored however
    // the user closes it.
    SaveFormDimensions(QStringLiteral("Setup"), this);
    QDialog::done(r);
}

void TSetupForm::showEvent(QShowEvent *e)
{
    // The controls are filled before the base class handles the event, and again at each show,
    // since the settings can change while the dialog is hidden.
    FormShow();
    QDialog::showEvent(e);
}

void TSetupForm::FormShow()
{
    // While Setup is true the spin box handlers return at once and checkLDSsupportClick does not
    // retranslate the windows. It must be reset at the end, or those handlers would stay dead
    // while the user works.
    Setup = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setFont(DialogFont());
    // Page colours from the palette of the main window's pages.
    setPalette(MainForm ? MainForm->palette() : QApplication::palette());
    TranslateForm(this);
    BuildLanguageCombo(LangList);
    ShowFileExtensionStatus();
    FillControls();
    QApplication::restoreOverrideCursor();
    Setup = false;
}

void TSetupForm::FillControls()
{
    // Most controls can be filled without side effects, because setChecked does not emit clicked,
    // setText does not emit textEdited and setCurrentIndex does not emit activated. A new control
    // connected to a signal that also fires from code needs a guard like the one for the spin
    // boxes below.
    SetupConfirmSheet();
    EditPersonalFolder->setText(PersonalDir);
    EditLayoutFolder->setText(UserLayoutDir);
    BuildExceptionsCombo();
    BuildEventLists();
    OverrideSystemDateF->setChecked(DateOverrideSystemFormat);
    EditDateFormat->setEnabled(DateOverrideSystemFormat);
    ShowDateFormat();
    TwoDigitYearConvert->setChecked(DateDisplaySettings.YearConvert);
    checkLDSsupport->setChecked(LDSSupport);
    EditLDStemples->setVisible(LDSSupport);
    EditLDStemples->setEnabled(LDSSupport);
    EventArea->setCurrentIndex(0);
    cbUseTaskAdvisor->setChecked(TaskAdvisor);
    cbCheckTasksOnOpen->setChecked(TasksCheckOnOpen);
    UpdateTaskCheckNow();
    if (!property("keepTaskSelection").toBool()) BuildTaskList();
    setProperty("keepTaskSelection", false);
    SlidePictures->setChecked(SlideshowMedia & 1);
    SlideSound->setChecked(SlideshowMedia & 2);
    SlideOLE->setChecked(SlideshowMedia & 4);
    SlideVideo->setChecked(SlideshowMedia & 8);
    // setValue emits valueChanged also when called from code. The guard keeps the two handlers
    // from correcting one box against the old value of the other before both are filled.
    FAdjusting = true;
    SlideShowDelay->setValue(SlideshowDelay);
    // A stored title time of 0 means that no title is shown. The box then offers 3 as a starting
    // value while it is disabled, and the setting stays 0.
    SlideShowTitleDisplayTime->setValue(SlideshowTextDelay > 0 ? SlideshowTextDelay : 3);
    FAdjusting = false;
    SlideShowShowTitle->setChecked(SlideshowTextDelay > 0);
    SlideShowTitleDisplayTime->setEnabled(SlideshowTextDelay > 0);
    BuildAboutText();
}

void TSetupForm::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    // A time span still being typed is stored first, because storing it may set RunTaskChecks,
    // which is tested further down.
    if (FTimeSpanEdit) StoreTimeSpan();
    // The combo is emptied before the list, since its rows refer to entries of FLanguages by
    // index.
    LangList->clear();
    FLanguages.clear();
    if (RunTaskChecks) {
        // The flag is cleared before the checks start, so one set of edits leads to one run even
        // if the run should hide or show windows.
        RunTaskChecks = false;
        if (MainForm) MainForm->EditTaskCheckNowExecute();
    }
}

bool TSetupForm::event(QEvent *e)
{
    // PostLanguage sends this message to the windows once the new texts are loaded. Returning true
    // marks the event as handled, and QDialog does not see it.
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        AfterLanguageChange();
        return true;
    }
    if (e->type() == zolt::eventType(zolt::ZoltEvent::BeforeTranslate)) {
        // A field being typed in is stored before the texts change.
        if (FTimeSpanEdit) StoreTimeSpan();
        return true;
    }
    return QDialog::event(e);
}

void TSetupForm::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::LocaleChange || e->type() == QEvent::ThemeChange) ScheduleRetranslate();
}

// The system's settings changed: every window is translated again, once.
void TSetupForm::ScheduleRetranslate()
{
    // Several change events can arrive in a row for one change of the system settings. The first
    // one starts the timer and the others return here until it has run.
    if (FRetranslatePending) return;
    FRetranslatePending = true;
    // With a time of 0 the call waits for the event loop, so the translation does not run inside
    // the change event. Passing this as context drops the call if the dialog is destroyed before.
    QTimer::singleShot(0, this, [this] {
        // Reset before translating, so that a change event raised during the work can still ask
        // for another round.
        FRetranslatePending = false;
        PreLanguage();
        PostLanguage(CurrentLanguage, LanguageFileName);
    });
}

void TSetupForm::AfterLanguageChange()
{
    // The earlier value is kept and put back, because this can run while Setup is already true and
    // must not clear it for that caller.
    const bool wasSetup = Setup;
    Setup = true;
    BuildEventLists();
    BuildExceptionsCombo();
    ShowDateFormat();
    RefreshTaskList();
    // The text is rebuilt at each show in any case, so a hidden dialog can skip it.
    if (isVisible()) BuildAboutText();
    Setup = wasSetup;
}

// ------------------------------------------------------------------ language

namespace
{
// Windows without a parent window; the others are translated with their parent.
QWidgetList rootWindows()
{
    // TranslateChildren reaches child windows through their parent. If they were listed here as
    // well, they would be translated and notified twice.
    QWidgetList roots;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parentWidget()) roots.append(w);
    return roots;
}
} // namespace

void TSetupForm::PreLanguage()
{
    // The wait cursor is pushed here and taken off in PostLanguage. The two functions therefore
    // belong together: a PreLanguage without its PostLanguage would leave the wait cursor
    // standing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QWidget *w : rootWindows()) zolt::sendMessage(w, zolt::ZoltEvent::BeforeTranslate);
}

void TSetupForm::PostLanguage(TLanguages language, const QString &languageFile)
{
    // When loading fails, the language settings keep their values and no window is translated. The
    // cursor is put back before the message box, so the user does not answer it with a wait
    // cursor.
    if (!LoadLanguageFile(language, languageFile)) {
        if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        AppMessageBox(GetText(30835).replace(QStringLiteral("%s"), languageFile), GetText(8500), QMessageBox::Ok,
                      QMessageBox::Warning);
        return;
    }
    CurrentLanguage = language;
    // A file name is kept only for an external language; for the built-in ones it is cleared, so
    // no stale name is left next to them.
    LanguageFileName = language == lngEXTERNAL ? languageFile : QString();
    // Windows inside a window (this dialog in the main window) hear both
    // messages while their parent is translated.
    const QWidgetList windows = rootWindows();
    // All windows are translated before the first one gets its message. A handler that reads texts
    // from another window thus finds them in the new language already.
    for (QWidget *w : windows) TranslateChildren(w);
    for (qsizetype i = windows.size() - 1; i >= 0; --i)
        zolt::sendMessage(windows[i], zolt::ZoltEvent::PostLanguageChange);
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

std::vector<std::unique_ptr<TLanguageInfo>> BuildLanguageList()
{
    // The order of the result is the order in the combo: the two built-in languages, then the
    // language files by name, then either the languages on offer for download or a single row that
    // fetches them.
    std::vector<std::unique_ptr<TLanguageInfo>> list;
    for (int l = 0; l < 2; ++l) {
        auto info = std::make_unique<TLanguageInfo>();
        info->name = l == 0 ? QStringLiteral("Deutsch") : QStringLiteral("English");
        info->internal = true;
        info->isactive = CurrentLanguage == (l == 0 ? lngGERMAN : lngENGLISH);
        info->bitmap = MakeFlagBitmap(QLatin1String(LanguageFlags[l]));
        list.push_back(std::move(info));
    }
    // Language files beside the program, then in the user's data folder.
    QStringList folders{QCoreApplication::applicationDirPath()};
    folders += QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    // File names already met are skipped without regard to case. The program's folder is searched
    // first, so its file wins over one with the same name in the user's data folder.
    QStringList seen;
    std::vector<std::unique_ptr<TLanguageInfo>> files;
    for (const QString &folder : std::as_const(folders)) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name)) {
            if (seen.contains(name, Qt::CaseInsensitive)) continue;
            seen.append(name);
            TLanguageFileHeader header;
            ReadLanguageFileHeader(dir.filePath(name), header);
            auto info = std::make_unique<TLanguageInfo>();
            info->name = header.name;
            info->author = header.author;
            info->version = header.version;
            info->filename = name;
            info->bitmap = MakeFlagBitmap(header.flag);
            // Only the file name is compared, since LanguageFileName may carry a folder. The test
            // on CurrentLanguage comes first, so no file counts as active while a built-in
            // language is in use.
            info->isactive = CurrentLanguage == lngEXTERNAL &&
                             QFileInfo(LanguageFileName).fileName().compare(name, Qt::CaseInsensitive) == 0;
            files.push_back(std::move(info));
        }
    }
    // Only the files are sorted, in a list of their own, which keeps the built-in languages at the
    // top. Being stable, the sort leaves files with equal names in the order they were found.
    std::stable_sort(files.begin(), files.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a->name, b->name) < 0;
    });
    for (auto &f : files) list.push_back(std::move(f));
    if (UpdateInfoLoaded) {
        // What the feed offers and is not here yet.
        for (int i = 0; i < DownloadableItems.Count(); ++i) {
            TDownloadableItem *item = DownloadableItems.GetItem(i);
            if (item->category != u"language") continue;
            // An offered language counts as present when its title equals the name of an entry;
            // file names play no part in this test.
            const bool known = std::any_of(list.begin(), list.end(), [&](const auto &l) { return l->name == item->title; });
            if (known) continue;
            auto info = std::make_unique<TLanguageInfo>();
            info->name = item->title;
            info->filename = item->filename;
            info->bitmap = item->GetIconBitmap();
            info->author = item->author;
            info->version = item->Version();
            // The entry only points to the item in DownloadableItems, so that item must still
            // exist when the user picks the row. Rebuild the list after the feed has been loaded
            // again.
            info->downloadableitem = item;
            list.push_back(std::move(info));
        }
    } else if (UpdaterConfigured()) {
        // Without an update server there is nowhere to fetch more languages from.
        auto info = std::make_unique<TLanguageInfo>();
        // The row shows one text before the first attempt and another after a failed one. Its
        // noInfo mark makes ChooseLanguageEntry fetch the feed instead of changing the language.
        info->name = GetText(UpdateInfoFailed ? 5746 : 5745);
        info->noInfo = true;
        list.push_back(std::move(info));
    }
    return list;
}

void FillLanguageCombo(QComboBox *combo, const std::vector<std::unique_ptr<TLanguageInfo>> &list)
{
    combo->clear();
    // Without an active entry the first row is shown, and an empty list selects nothing.
    int active = 0;
    for (int i = 0; i < int(list.size()); ++i) {
        const TLanguageInfo &l = *list[i];
        combo->addItem(QIcon(QPixmap::fromImage(l.bitmap)), l.name);
        combo->setItemData(i, i, kLanguageRole);
        if (l.isactive) active = i;
    }
    combo->setCurrentIndex(list.empty() ? -1 : active);
}

bool ChooseLanguageEntry(const TLanguageInfo &l, QProgressBar *bar)
{
    // The return value says whether the language was changed. The row that fetches the list
    // therefore returns false even when the fetch succeeds, and the caller has to rebuild its
    // combo to show the result.
    if (l.noInfo) {
        if (!UpdaterConfigured()) {
            UpdaterMessage()(GetText(36743), QStringLiteral("Zolt!"));
            return false;
        }
        if (bar) {
            // A range of 0 to 0 turns a QProgressBar into a busy indicator without a percentage.
            bar->setRange(0, 0);
            bar->show();
        }
        FetchUpdateInfoNow(GetText(6), QStringLiteral("zolt"), ProgramVersion);
        if (bar) bar->hide();
        if (MainForm && MainForm->isVisible()) MainForm->UpdaterNotify();
        return false;
    }
    // A language on offer is downloaded before anything else happens. If that fails, the function
    // ends here and the current language stays.
    if (l.downloadableitem && !DownloadAndInstallItem(*l.downloadableitem, bar)) return false;
    // The built-in languages are told apart by the name that BuildLanguageList gives them, so a
    // change to "Deutsch" there has to be made here too.
    const TLanguages language = l.internal ? (l.name == u"Deutsch" ? lngGERMAN : lngENGLISH) : lngEXTERNAL;
    const QString file = l.internal ? QString() : l.filename;
    TSetupForm::PreLanguage();
    TSetupForm::PostLanguage(language, file);
    return true;
}

void TSetupForm::BuildLanguageCombo(QComboBox *combo)
{
    FLanguages = BuildLanguageList();
    FillLanguageCombo(combo, FLanguages);
}

void TSetupForm::LangListClick(int index)
{
    if (index < 0 || index >= int(FLanguages.size())) return;
    // Read before the combo is rebuilt, because BuildLanguageCombo replaces FLanguages and
    // destroys the entry this value comes from.
    const bool fetch = FLanguages[index]->noInfo;
    ChooseLanguageEntry(*FLanguages[index], LanguageProgress);
    BuildLanguageCombo(LangList);
    BuildAboutText();
    // After a successful fetch the list is opened again, so the user can choose among the new rows
    // at once. After a failed one it stays closed and shows the other text.
    if (fetch && isVisible() && UpdateInfoLoaded) LangList->showPopup();
}

void TSetupForm::ShowFileExtensionStatus()
{
    const TAssociation a = FileAssociationStatus();
    // Text 5702 stands for no association and 5703 for this program's own; any other result falls
    // to 5704.
    LabelFileExtension->setText(GetText(a == TAssociation::None ? 5702 : a == TAssociation::Ours ? 5703 : 5704));
}

void TSetupForm::ButtonInstallFileExtensionClick()
{
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = RegisterFileExtension(&error);
    // Put back before a possible message box, so that the wait cursor does not cover it. The
    // status is then read anew whether or not the registration worked.
    QApplication::restoreOverrideCursor();
    if (!ok)
        PlainMessageBox(this, QMessageBox::Warning, QStringLiteral("Zolt!"),
                        QStringLiteral("Registration of file extension failed.") + u'\n' + error);
    ShowFileExtensionStatus();
}

// ------------------------------------------------------------------ confirmations

void TSetupForm::SetupConfirmSheet()
{
    // The members of this class have the same names as the global settings. The leading :: picks
    // the global bool and not the check box pointer.
    bool *const flags[9] = {&::ConfirmIndividualDelete, &::ConfirmMultipleIndiDelete, &::ConfirmPartnerDelete,
                            &::ConfirmParentChildDelete, &::ConfirmUnknownSexBox,     &::ConfirmSourceDelete,
                            &::ConfirmSourceCitDelete,   &::ConfirmRepositoryDelete,  &::ConfirmTaskDelete};
    for (int i = 0; i < 9; ++i) FConfirmBoxes[i]->setChecked(*flags[i]);
}

void TSetupForm::GetConfirmSheet()
{
    bool *const flags[9] = {&::ConfirmIndividualDelete, &::ConfirmMultipleIndiDelete, &::ConfirmPartnerDelete,
                            &::ConfirmParentChildDelete, &::ConfirmUnknownSexBox,     &::ConfirmSourceDelete,
                            &::ConfirmSourceCitDelete,   &::ConfirmRepositoryDelete,  &::ConfirmTaskDelete};
    // All nine values are copied at each click. That is harmless because SetupConfirmSheet has
    // brought the boxes in line with the settings before.
    for (int i = 0; i < 9; ++i) *flags[i] = FConfirmBoxes[i]->isChecked();
}

QString TSetupForm::LayoutFolder() const
{
    // The :: is essential: without it the method would call itself without end.
    return ::LayoutFolder();
}

// ------------------------------------------------------------------ folders

void TSetupForm::ChooseFolderClick(bool personal)
{
    // A reference to the global setting, so the assignment below changes the setting itself. The
    // same text goes into the field afterwards.
    QString &value = personal ? PersonalDir : UserLayoutDir;
    const QString chosen = ChooseFolder(GetText(personal ? 5709 : 5705), value);
    // An empty result means that the user cancelled, and the old folder stays.
    if (chosen.isEmpty()) return;
    value = QDir::toNativeSeparators(chosen);
    (personal ? EditPersonalFolder : EditLayoutFolder)->setText(value);
}

void TSetupForm::BuildExceptionsCombo()
{
    ComboExceptionsToNotes->clear();
    for (int id : {8700, 8701, 8702}) ComboExceptionsToNotes->addItem(GetText(id));
    // A stored value above 2 has no row and is shown as the last one. The setting itself is not
    // corrected here.
    ComboExceptionsToNotes->setCurrentIndex(std::min<int>(ExceptionsToNotes, 2));
}

// ------------------------------------------------------------------ person editor page

void TSetupForm::BuildEventLists()
{
    // Called again after each change of language, since names and sorting change, and this is also
    // how the codes that depend on LDSSupport come and go.
    for (int i = 0; i < 8; ++i) fillEventCombo(IndiEventCode[i], indiColumnCodes(), IndiQuickEvents[i]);
    for (int i = 0; i < 4; ++i) fillEventCombo(FamEventCode[i], famColumnCodes(), FamQuickEvents[i]);
}

void TSetupForm::EventCodeChange(QComboBox *combo, bool family, int column)
{
    // The code is read from the item data, as the row depends on the sorting. Row 0 with the
    // dashes stores evNONE, which leaves the column without an event.
    const auto code = TEventCode(combo->currentData().toInt());
    if (family)
        FamQuickEvents[column] = code;
    else
        IndiQuickEvents[column] = code;
    // The person editor rebuilds its columns when the windows are translated.
    PreLanguage();
    PostLanguage(CurrentLanguage, LanguageFileName);
}

void TSetupForm::ShowDateFormat()
{
    EditDateFormat->setText(DateDisplaySettings.Show);
}

void TSetupForm::EditDateFormatExit()
{
    // Takes the first letter of a translated text as the letter users type for day, month or year.
    // An empty text gives a null character, which same() never matches.
    const auto letter = [](int id) {
        const QString t = GetText(id).trimmed();
        return t.isEmpty() ? QChar() : t.front();
    };
    const QChar day = letter(8097), month = letter(8098), year = letter(8099);
    const auto same = [](QChar a, QChar b) { return !b.isNull() && a.toUpper() == b.toUpper(); };
    QString format = EditDateFormat->text();
    // With the letters T, M and J, "TT.MM.JJJJ" becomes "dd.MM.yyyy". Each character is replaced
    // at most once, and others, such as separators or letters already in the internal form, stay
    // as they are. If two words began with the same letter, the day would win over the month and
    // the month over the year.
    for (QChar &c : format) {
        if (same(c, day)) c = u'd';
        else if (same(c, month)) c = u'M';
        else if (same(c, year)) c = u'y';
    }
    // Without a day, a month or a year dates could no longer be typed or read.
    if (!format.contains(u'd') || !format.contains(u'M') || !format.contains(u'y')) {
        // The field goes back to the format in use, so a refused entry does not stay on screen as
        // if it were accepted.
        ShowDateFormat();
        return;
    }
    const QString before = DateDisplaySettings.Show;
    SetDateFormat(format);
    ShowDateFormat();
    // The comparison uses what is stored after SetDateFormat and not what was typed. Leaving the
    // field without a change therefore does not translate all windows again.
    if (DateDisplaySettings.Show != before) {
        PreLanguage();
        PostLanguage(CurrentLanguage, LanguageFileName);
    }
}

void TSetupForm::checkLDSsupportClick(bool on)
{
    LDSSupport = on;
    // Goes back to the event columns, because the button that opens the temple panel is about to
    // disappear. The translation below then leads to BuildEventLists, which adds or removes the
    // LDS codes.
    EventArea->setCurrentIndex(0);
    EditLDStemples->setVisible(on);
    EditLDStemples->setEnabled(on);
    if (!Setup) {
        PreLanguage();
        PostLanguage(CurrentLanguage, LanguageFileName);
    }
}

void TSetupForm::ReportTempleFailure(const QString &error)
{
    AppMessageBox(GetText(30807).replace(QStringLiteral("%s"), error), GetText(8500), QMessageBox::Ok,
                  QMessageBox::Warning);
}

void TSetupForm::EditLDStemplesClick()
{
    if (!TempleList) LoadTempleCodes();
    QString error;
    // The codes are written once before any editing, so a file that cannot be written is reported
    // as soon as the panel opens. The panel is shown all the same.
    if (!SaveTempleCodes(&error)) ReportTempleFailure(error);
    EventArea->setCurrentWidget(LDSPanel);
    FillTempleList(nullptr, true);
}

void TSetupForm::FillTempleList(TLDSTemple *select, bool fields)
{
    // A copy of the pointers is sorted, so the order in TempleList stays as it is. TempleList must
    // have been loaded before, as it is used here without a test.
    QList<TLDSTemple *> temples(TempleList->begin(), TempleList->end());
    std::stable_sort(temples.begin(), temples.end(), [](const TLDSTemple *a, const TLDSTemple *b) {
        return QString::localeAwareCompare(a->name, b->name) < 0;
    });
    // Without the blocker, clearing and selecting would emit currentRowChanged and run
    // LDSTempleSelect, which rewrites the very field the user is typing in. That is done on
    // purpose at the end, and only when fields is true.
    const QSignalBlocker block(LDSTempleList);
    LDSTempleList->clear();
    int row = 0;
    for (int i = 0; i < temples.size(); ++i) {
        auto *item = new QListWidgetItem(temples[i]->name, LDSTempleList);
        // The temple's address is stored with the row, because sorting moves rows about and names
        // need not be unique. The list has to be refilled after a temple is deleted, or a row
        // would keep a dangling pointer.
        item->setData(Qt::UserRole, QVariant::fromValue<void *>(temples[i]));
        if (temples[i] == select) row = i;
    }
    LDSTempleList->setCurrentRow(temples.isEmpty() ? -1 : row);
    if (fields) LDSTempleSelect();
}

TLDSTemple *TSetupForm::SelectedTemple() const
{
    const QListWidgetItem *item = LDSTempleList->currentItem();
    return item ? static_cast<TLDSTemple *>(item->data(Qt::UserRole).value<void *>()) : nullptr;
}

void TSetupForm::LDSTempleSelect()
{
    if (FTempleNameChanged) LDSTempleNameExit();
    const TLDSTemple *t = SelectedTemple();
    LDSTempleName->setText(t ? t->name : QString());
    LDStempleAbbr->setText(t ? t->abbr : QString());
    // The pointer serves as a truth value: without a selected temple the fields are empty and
    // disabled, and so is the delete button.
    LDSTempleName->setEnabled(t);
    LDStempleAbbr->setEnabled(t);
    LDSTempleDelete->setEnabled(t);
}

void TSetupForm::LDSTempleNameEdited(const QString &text)
{
    TLDSTemple *t = SelectedTemple();
    if (!t) return;
    // The list shows the new name at once, sorted, with the temple selected;
    // the file hears of it when the field is left.
    t->name = text;
    FTempleNameChanged = true;
    FillTempleList(t, false);
}

void TSetupForm::LDSTempleNameExit()
{
    if (!FTempleNameChanged) return;
    // Cleared before the file is written, since a message box about a failure can take the focus
    // and bring editingFinished a second time. The same guard covers Enter followed by leaving the
    // field.
    FTempleNameChanged = false;
    const TLDSTemple *t = SelectedTemple();
    if (!t) return;
    QString error;
    // Passing the same code as old and new changes just the name stored under it.
    if (!SetTempleCode(t->abbr, t->abbr, t->name, &error)) ReportTempleFailure(error);
}

void TSetupForm::LDStempleAbbrExit()
{
    TLDSTemple *t = SelectedTemple();
    if (!t) return;
    const QString code = LDStempleAbbr->text();
    // An unchanged code ends here, which also covers a second editingFinished after the code has
    // been stored.
    if (code == t->abbr) return;
    // The temple itself is left out of the search for duplicates. A code that is taken or cannot
    // be stored is put back without a message.
    const bool taken = std::any_of(TempleList->begin(), TempleList->end(),
                                   [&](const TLDSTemple *o) { return o != t && o->abbr == code; });
    if (taken || !validTempleCode(code)) {
        LDStempleAbbr->setText(t->abbr);
        return;
    }
    QString error;
    // The file comes first and the temple in memory second, so after a failure both still hold the
    // old code and the field shows it again.
    if (!SetTempleCode(t->abbr, code, t->name, &error)) {
        ReportTempleFailure(error);
        LDStempleAbbr->setText(t->abbr);
        return;
    }
    t->abbr = code;
}

void TSetupForm::LDSTempleAddClick()
{
    if (!TempleList) LoadTempleCodes();
    QString code;
    // Looks for the lowest free number: with TEMP1 and TEMP3 in use the new code is TEMP2. The
    // loop ends because the list is finite.
    for (int n = 1;; ++n) {
        code = QStringLiteral("TEMP%1").arg(n);
        if (std::none_of(TempleList->begin(), TempleList->end(),
                         [&](const TLDSTemple *t) { return t->abbr == code; }))
            break;
    }
    QString error;
    // An empty old code means that there is no entry to replace. If writing fails, the failure is
    // reported and the temple is still added to the list in memory.
    if (!SetTempleCode(QString(), code, QString(), &error)) ReportTempleFailure(error);
    auto *t = new TLDSTemple(code, QString());
    TempleList->append(t);
    FillTempleList(t, true);
    LDSTempleName->setFocus();
}

void TSetupForm::LDSTempleDeleteClick()
{
    TLDSTemple *t = SelectedTemple();
    if (!t) return;
    // The row is noted before the list is refilled, so the selection can stay near the same place.
    const int row = LDSTempleList->currentRow();
    QString error;
    if (!DeleteTempleCode(t->abbr, &error)) ReportTempleFailure(error);
    // The temple is taken out of TempleList before it is deleted, and the refill then drops the
    // row that still carries its address. Keep this order, and do not use t after the delete.
    TempleList->removeOne(t);
    delete t;
    FillTempleList(nullptr, true);
    // The row that moved up gets selected; after deleting the last of five rows, row 4 becomes
    // min(4, 3) = 3.
    if (LDSTempleList->count() > 0) LDSTempleList->setCurrentRow(std::min(row, LDSTempleList->count() - 1));
    LDSTempleSelect();
}

// ------------------------------------------------------------------ task checks

QString TSetupForm::TaskCheckText(int index) const
{
    const TTaskCheckList *checks = TaskChecks();
    if (!checks || index < 0 || index >= checks->Count()) return {};
    // The link at the front opens the menu for the kind of check. Its name, like those in the
    // check's own text, is what TaskCheckLinkClick compares with, so spelling and case must agree.
    // An index without a check gives an empty text.
    return QStringLiteral("<A HREF=\"COMPARISON\">") + GetText(8400) + QStringLiteral("</A>: ") +
           checks->Item(index)->GetText(true);
}

QList<TTaskCheckLink> TSetupForm::TaskCheckLinks(int index) const
{
    // The cast relies on BuildTasks having installed a TTaskCheckDelegate. The links are copied
    // into the form's own type, so callers need not know the drawing code's.
    auto *delegate = static_cast<TTaskCheckDelegate *>(TaskChecksListbox->itemDelegate());
    QList<TTaskCheckLink> links;
    for (const zolt::TLink &l : delegate->links(index)) links.append({l.startline, l.startx, l.endline, l.endx, l.href});
    return links;
}

void TSetupForm::BuildTaskList()
{
    // Row i of the list is check i, and clicks, deletion and the time span field all count on it.
    // Neither side may be sorted or filtered alone.
    TaskChecksListbox->clear();
    if (const TTaskCheckList *checks = TaskChecks())
        for (int i = 0; i < checks->Count(); ++i) TaskChecksListbox->addItem(TaskCheckText(i));
}

void TSetupForm::RefreshTaskList()
{
    const int row = TaskChecksListbox->currentRow();
    const int scroll = TaskChecksListbox->verticalScrollBar()->value();
    BuildTaskList();
    if (row >= 0 && row < TaskChecksListbox->count()) TaskChecksListbox->setCurrentRow(row);
    // Rows are normally laid out later, and until then the scroll bar's range does not fit the new
    // content. Doing it now keeps setValue from being cut to a range that is too small.
    TaskChecksListbox->doItemsLayout();
    TaskChecksListbox->verticalScrollBar()->setValue(scroll);
}

void TSetupForm::TaskChecksChanged()
{
    // The order matters little, but all three steps are needed after an edit: the mark on the
    // list, the request to run the checks when the dialog is hidden, and new rows with the changed
    // texts.
    if (TTaskCheckList *checks = TaskChecks()) checks->modified = true;
    RunTaskChecks = true;
    RefreshTaskList();
}

void TSetupForm::UpdateTaskCheckNow()
{
    // The button is hidden only when both settings are on; with either one off the user can start
    // the checks by hand.
    TaskCheckNow->setVisible(!(TaskAdvisor && TasksCheckOnOpen));
}

void TSetupForm::TaskCheckAddClick()
{
    TTaskCheckList *checks = TaskChecks();
    if (!checks) return;
    // Starting from 1999 makes 2000 the lowest number given to an added check. If the highest
    // number present is 2004, the new check gets 2005.
    int highest = 1999;
    for (int i = 0; i < checks->Count(); ++i) highest = std::max(highest, checks->Item(i)->id);
    TTaskCheck *c = checks->AddCheck();
    c->id = highest + 1;
    TaskChecksChanged();
    TaskChecksListbox->setCurrentRow(checks->Count() - 1);
    TaskChecksListbox->scrollToBottom();
}

void TSetupForm::TaskCheckDeleteClick()
{
    TTaskCheckList *checks = TaskChecks();
    const int row = TaskChecksListbox->currentRow();
    // Without a selected row the list reports -1, and nothing is deleted.
    if (!checks || row < 0 || row >= checks->Count()) return;
    checks->Remove(checks->Item(row));
    TaskChecksChanged();
}

void TSetupForm::TaskCheckResetClick()
{
    TTaskCheckList *checks = TaskChecks();
    if (!checks) return;
    // All checks are dropped, those added or changed by the user included, before the defaults are
    // loaded into the same list.
    checks->Clear();
    checks->LoadDefaults();
    TaskChecksChanged();
}

bool TSetupForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == TaskChecksListbox->viewport()) {
        if (e->type() == QEvent::MouseMove)
            TaskListMouse(static_cast<QMouseEvent *>(e)->position().toPoint(), false);
        else if (e->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
            TaskListMouse(static_cast<QMouseEvent *>(e)->position().toPoint(), true);
    }
    // The events are only watched and then passed on, so the list still selects rows and scrolls
    // as usual.
    return QDialog::eventFilter(watched, e);
}

void TSetupForm::TaskListMouse(const QPoint &pos, bool click)
{
    const QModelIndex index = TaskChecksListbox->indexAt(pos);
    QString href;
    TTaskCheckLink hit;
    if (index.isValid()) {
        auto *delegate = static_cast<TTaskCheckDelegate *>(TaskChecksListbox->itemDelegate());
        const QRect rect = TaskChecksListbox->visualRect(index);
        const auto canvas = delegate->measurer();
        const zolt::TLinks links = delegate->links(index.row());
        // Links are measured from the corner of the text, so the entry's corner and the margins
        // are taken off: a click at y = 120 in an entry starting at 100 becomes 120 - 100 - 3 =
        // 17.
        if (const zolt::TLink *l = zolt::LinkAtPos(*canvas, links, pos.x() - rect.left() - kTaskMarginX,
                                                   pos.y() - rect.top() - kTaskMarginY)) {
            href = l->href;
            hit = {l->startline, l->startx, l->endline, l->endx, l->href};
        }
    }
    // The cursor is set on each move, so the hand turns back into an arrow as soon as the mouse
    // leaves a link or the entries.
    TaskChecksListbox->viewport()->setCursor(href.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (!click || href.isEmpty()) return;
    // Kept in screen coordinates, as QMenu::exec expects them; Popup() opens the menu here.
    FMousePos = TaskChecksListbox->viewport()->mapToGlobal(pos);
    if (href == u"TIMESPAN")
        OpenTimeSpanEdit(index.row(), hit);
    else
        TaskCheckLinkClick(index.row(), href);
}

QAction *TSetupForm::Popup(QMenu *menu)
{
    // Before any link has been clicked FMousePos is null and the menu opens at the mouse cursor.
    // The result is nullptr when nothing was chosen.
    return PopupMenu ? PopupMenu(menu, FMousePos.isNull() ? QCursor::pos() : FMousePos) : nullptr;
}

QMenu *TSetupForm::DateMenu()
{
    // The menu is made once and then reused; the dialog is its parent and deletes it.
    if (FDateMenu) return FDateMenu;
    FDateMenu = new QMenu(this);
    FDateMenu->setObjectName(QStringLiteral("DateMenu"));
    const auto item = [this](QMenu *menu, int tag, int kind, TEventCode code) {
        QAction *a = menu->addAction(GetText(tag));
        a->setProperty("Tag", tag);
        // Each entry carries the kind of date and an event code. TaskCheckLinkClick reads the two
        // by position, so the order in this list must not change.
        a->setData(QList<QVariant>{kind, int(code)});
        return a;
    };
    item(FDateMenu, 5041, cdIndiBirth, evNONE);
    item(FDateMenu, 5043, cdIndiDeath, evNONE);
    item(FDateMenu, 8308, cdIndiFirstKnownDate, evNONE);
    item(FDateMenu, 8309, cdWitnessedEvent, evNONE);
    FEventsMenu = FDateMenu->addMenu(GetText(30809));
    FEventsMenu->setObjectName(QStringLiteral("EventsMenu"));
    FEventsMenu->setProperty("Tag", 30809);
    // The event kinds are added on first use.
    connect(FEventsMenu, &QMenu::aboutToShow, this, [this] {
        // Filled once only, so it does no harm that the signal is both sent by hand in
        // TaskCheckLinkClick and raised by Qt when the submenu opens.
        if (!FEventsMenu->isEmpty()) return;
        QList<TEventCode> codes{evCENS, evADOP};
        for (int c = evBLES; c <= evCREM; ++c) codes.append(TEventCode(c));
        for (int c = evEMIG; c <= evTITL; ++c) codes.append(TEventCode(c));
        std::sort(codes.begin(), codes.end(), [](TEventCode a, TEventCode b) {
            return QString::localeAwareCompare(EventTypeName(a), EventTypeName(b)) < 0;
        });
        for (TEventCode c : codes) {
            QAction *a = FEventsMenu->addAction(EventTypeName(c));
            a->setData(QList<QVariant>{int(cdIndiEvent), int(c)});
        }
    });
    FDateMenu->addSeparator();
    item(FDateMenu, 8300, cdMothersBirth, evNONE);
    item(FDateMenu, 8301, cdMothersDeath, evNONE);
    FDateMenu->addSeparator();
    item(FDateMenu, 8302, cdFathersBirth, evNONE);
    item(FDateMenu, 8303, cdFathersDeath, evNONE);
    FDateMenu->addSeparator();
    item(FDateMenu, 8310, cdOlderSiblingBirth, evNONE);
    return FDateMenu;
}

void TSetupForm::TaskCheckLinkClick(int index, const QString &href)
{
    TTaskCheckList *checks = TaskChecks();
    // The index can come from a caller and not just from a click, so it is tested before the check
    // is used.
    if (!checks || index < 0 || index >= checks->Count()) return;
    TaskChecksListbox->setCurrentRow(index);
    TTaskCheck *c = checks->Item(index);

    if (href == u"DATE1" || href == u"DATE2") {
        QMenu *menu = DateMenu();
        // Texts of a language chosen since the menu was made.
        for (QAction *a : menu->actions())
            if (a->property("Tag").toInt() > 0 && a->property("Tag").toInt() != 30809)
                a->setText(GetText(a->property("Tag").toInt()));
        // Fills the events submenu before the menu is shown, so its entries exist whatever
        // function PopupMenu holds.
        emit FEventsMenu->aboutToShow();
        QAction *chosen = Popup(menu);
        // A cancelled menu gives no action, and an action without data carries no date. Both leave
        // the check as it is.
        if (!chosen || !chosen->data().isValid()) return;
        const QList<QVariant> v = chosen->data().toList();
        const auto kind = TTaskCheckdate(v.value(0).toInt());
        const auto code = TEventCode(v.value(1).toInt());
        if (href == u"DATE1") {
            c->date1 = kind;
            c->date1eventcode = code;
        } else {
            c->date2 = kind;
            c->date2eventcode = code;
        }
        TaskChecksChanged();
        return;
    }

    if (href == u"COMPARISON") {
        // A choice sets three things at once: the type of check, its severity, and the direction
        // of the time offset as -1, 0 or 1. A tag of 0 marks a separator.
        struct Choice {
            int tag;
            TTaskCheckType kind;
            bool severe;
            int sign;
        };
        static const Choice choices[] = {
            {8410, ctDateCompare, true, 0},      {8411, ctDateCompare, false, 0},
            {8412, ctDateCompare, true, -1},     {8413, ctDateCompare, false, -1},
            {8414, ctDateCompare, true, 1},      {8415, ctDateCompare, false, 1},
            {0, ctDateCompare, false, 0},        {8417, ctDateExists, false, 0},
            {8408, ctMultipleEventOccurrance, false, 0}, {8416, ctAgeCompare, false, 0},
            {8418, ctBiologicalFatherIsMale, true, 0},   {8419, ctBiologicalMotherIsFemale, true, 0},
            {8409, ctSameNameSibling, false, 0}};
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("ComparisonMenu"));
        for (int i = 0; i < int(std::size(choices)); ++i) {
            if (choices[i].tag == 0) {
                menu.addSeparator();
                continue;
            }
            QAction *a = menu.addAction(ReplacePercentPlaceholders(GetText(choices[i].tag), QStringLiteral("(...)")));
            a->setProperty("Tag", choices[i].tag);
            // The data is the index into the table, with the separator counted, so it can be used
            // directly to find the choice.
            a->setData(i);
        }
        QAction *chosen = Popup(&menu);
        if (!chosen || !chosen->data().isValid()) return;
        const Choice &ch = choices[chosen->data().toInt()];
        c->checktype = ch.kind;
        c->severe = ch.severe;
        TTaskCheckOffset &add = c->date2add;
        // A direction needs an offset to act on. If there is none, it starts as one year: a choice
        // with sign -1 gives -1 year, and one with sign 0 leaves it empty.
        if (add.years + add.months + add.days == 0) {
            add = {};
            add.years = ch.sign;
        }
        // An offset in the wrong direction is turned round, so 14 days become -14 for sign -1. For
        // sign 0 it is cleared, which also happens when a type without an offset is chosen.
        if (sign(add.years + add.months + add.days) != ch.sign) {
            if (ch.sign == 0)
                add = {};
            else
                add = {-add.years, -add.months, -add.days};
        }
        TaskChecksChanged();
        return;
    }

    if (href == u"TIMEUNITS") {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("UnitsMenu"));
        for (int tag : {5925, 5924, 5923}) {
            QAction *a = menu.addAction(GetText(tag));
            a->setProperty("Tag", tag);
            a->setData(tag);
        }
        QAction *chosen = Popup(&menu);
        if (!chosen || !chosen->data().isValid()) return;
        TTaskCheckOffset &add = c->date2add;
        // The number keeps its value and sign and just changes its unit, without conversion: -5
        // years become -5 months. An empty offset starts with 1.
        const int amount = add.days != 0 ? add.days : add.months != 0 ? add.months : add.years != 0 ? add.years : 1;
        add = {};
        switch (chosen->data().toInt()) {
        case 5925: add.days = amount; break;
        case 5924: add.months = amount; break;
        default: add.years = amount; break;
        }
        TaskChecksChanged();
        return;
    }

    if (href == u"TIMESPAN") {
        // When this is called without a click, the place of the link has to be looked up first so
        // that the field can be put over it.
        for (const TTaskCheckLink &l : TaskCheckLinks(index))
            if (l.href == href) {
                OpenTimeSpanEdit(index, l);
                return;
            }
        OpenTimeSpanEdit(index, {});
    }
}

QLineEdit *TSetupForm::TimeSpanEdit() const
{
    return FTimeSpanEdit;
}

void TSetupForm::OpenTimeSpanEdit(int index, const TTaskCheckLink &link)
{
    TTaskCheckList *checks = TaskChecks();
    if (!checks || index < 0 || index >= checks->Count()) return;
    // An open field is stored first, because that rebuilds the list; the position of the new field
    // is worked out afterwards from the new layout.
    if (FTimeSpanEdit) StoreTimeSpan();
    const TTaskCheckOffset &add = checks->Item(index)->date2add;
    const int amount = add.years != 0 ? add.years : add.months != 0 ? add.months : add.days;
    FTimeSpanIndex = index;
    FTimeSpanEdit = new QLineEdit(TaskChecksListbox->viewport());
    FTimeSpanEdit->setObjectName(QStringLiteral("TimeSpanEdit"));
    // The sign is not shown, since the direction belongs to the choice of comparison.
    // StoreTimeSpan puts it back.
    FTimeSpanEdit->setText(QString::number(std::abs(amount)));
    const QRect item = TaskChecksListbox->visualRect(TaskChecksListbox->model()->index(index, 0));
    auto *delegate = static_cast<TTaskCheckDelegate *>(TaskChecksListbox->itemDelegate());
    const int lh = TTaskCheckDelegate::lineHeight(*delegate->measurer());
    FTimeSpanEdit->setGeometry(item.left() + kTaskMarginX + link.startx - 2, item.top() + kTaskMarginY + link.startline * lh - 2,
                               std::max(40, link.endx - link.startx + 24), lh + 4);
    connect(FTimeSpanEdit, &QLineEdit::editingFinished, this, &TSetupForm::StoreTimeSpan);
    FTimeSpanEdit->show();
    FTimeSpanEdit->setFocus();
    FTimeSpanEdit->selectAll();
}

void TSetupForm::StoreTimeSpan()
{
    QPointer<QLineEdit> edit = FTimeSpanEdit;
    if (!edit) return;
    // The member is cleared before anything else, because hiding the field takes its focus away
    // and emits editingFinished again. The second call then finds no field and returns.
    FTimeSpanEdit = nullptr;
    TTaskCheckList *checks = TaskChecks();
    if (checks && FTimeSpanIndex >= 0 && FTimeSpanIndex < checks->Count()) {
        bool ok = false;
        // A typed minus sign is dropped, text that is not a number counts as 1, and the value
        // stops at 9999.
        int n = std::abs(edit->text().trimmed().toInt(&ok));
        if (!ok) n = 1;
        n = std::min(n, 9999);
        TTaskCheckOffset &add = checks->Item(FTimeSpanIndex)->date2add;
        // An empty span takes the number as years.
        int *target = add.years != 0 ? &add.years : add.months != 0 ? &add.months : add.days != 0 ? &add.days
                                                                                               : &add.years;
        *target = *target < 0 ? -n : n;
        edit->hide();
        // This can run inside a signal of the field itself, so the field must not be deleted on
        // the spot; deleteLater waits for the event loop.
        edit->deleteLater();
        TaskChecksChanged();
        return;
    }
    edit->hide();
    edit->deleteLater();
}

// ------------------------------------------------------------------ slide show

void TSetupForm::SlideShowDelayChange(int value)
{
    if (Setup || FAdjusting) return;
    SlideshowDelay = value;
    // The title time has to stay below the delay. There is nothing to do while no title is shown
    // or the delay is still larger.
    if (!SlideShowShowTitle->isChecked() || value > SlideShowTitleDisplayTime->value()) return;
    FAdjusting = true;
    // A delay of 1 leaves no room for a shorter title time, so the title is switched off.
    // Otherwise the title time follows: a delay lowered to 3 with a title time of 4 gives 2.
    if (SlideShowTitleDisplayTime->value() < 2 || value < 2) {
        SlideShowShowTitle->setChecked(false);
        SlideShowTitleDisplayTime->setEnabled(false);
        SlideshowTextDelay = 0;
    } else {
        SlideShowTitleDisplayTime->setValue(value - 1);
        SlideshowTextDelay = value - 1;
    }
    FAdjusting = false;
}

void TSetupForm::SlideShowTitleChange(int value)
{
    if (Setup || FAdjusting) return;
    // Stored only while titles are on, because 0 in the setting is what marks them as off.
    if (SlideShowShowTitle->isChecked()) SlideshowTextDelay = value;
    if (value < SlideShowDelay->value()) return;
    // The delay gives way here, the reverse of SlideShowDelayChange: a title time of 7 with a
    // delay of 5 raises the delay to 8. The guard stops that handler, so the setting is assigned
    // by hand.
    FAdjusting = true;
    SlideShowDelay->setValue(value + 1);
    SlideshowDelay = value + 1;
    FAdjusting = false;
}

void TSetupForm::SlideShowShowTitleClick(bool on)
{
    SlideShowTitleDisplayTime->setEnabled(on);
    if (!on) {
        SlideshowTextDelay = 0;
        return;
    }
    // The box kept its value while disabled, and the delay may have been lowered since. With a
    // title time of 3 and a delay of 2 the delay is raised to 4.
    SlideshowTextDelay = SlideShowTitleDisplayTime->value();
    if (SlideshowTextDelay >= SlideShowDelay->value()) {
        FAdjusting = true;
        SlideShowDelay->setValue(SlideshowTextDelay + 1);
        SlideshowDelay = SlideshowTextDelay + 1;
        FAdjusting = false;
    }
}

// ------------------------------------------------------------------ about

void TSetupForm::BuildAboutText()
{
    QString html = QStringLiteral("<b>V") + ProgramVersion.toHtmlEscaped();
    if (zolt::settings::portableMode()) html += u' ' + GetText(3714).toHtmlEscaped();
    // The text is escaped first and its line breaks replaced second; the other way round the <br>
    // marks would be escaped and shown as text.
    html += QStringLiteral("</b><br><br>") + GetText(30810).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    // Plug-in texts come from other people's libraries: escaped like every other.
    if (const TPlugIns *plugins = TPlugIns::Current())
        for (int i = 0; i < plugins->Count(); ++i)
            html += QStringLiteral("<br>") + plugins->GetPlugin(i)->AboutLine().toHtmlEscaped();
    html += QStringLiteral("<br><br>") + GetText(30811).toHtmlEscaped() + QStringLiteral(": ") +
            QSysInfo::prettyProductName().toHtmlEscaped() + QStringLiteral(" (") +
            QSysInfo::kernelType().toHtmlEscaped() + u' ' + QSysInfo::kernelVersion().toHtmlEscaped() +
            QStringLiteral(")");
    AboutText->setText(html);
    // The button to install is offered only in portable mode.
    InstallButton->setVisible(zolt::settings::portableMode());
}

// ------------------------------------------------------------------ the one dialog

TSetupForm *SetupForm()
{
    // The dialog is made on first use, so callers can rely on getting one.
    if (!g_setupForm) CreateSetupForm();
    return g_setupForm;
}

void CreateSetupForm()
{
    // A second call keeps the existing dialog. The main window becomes the parent, so it deletes
    // the dialog and passes translations on to it.
    if (g_setupForm) return;
    g_setupForm = new TSetupForm(MainForm);
}

void ShowSetupTasks(int id)
{
    SetupForm()->ShowSetupTasks(id);
}
