/*
 * Fills the event rows' captions and tooltips and computes by hand where the editor's panels,
 * rows, names and buttons go. SetRowTexts leaves three results behind: the two row counts and
 * LabelColumnWidth. DoAlign turns the counts into panel heights, activates the Qt layouts, and
 * then has AlignRows and AlignNames place the fields inside the sizes that result. So after a
 * change of texts or row codes, SetRowTexts has to run before DoAlign, or the rows are placed by
 * the old counts and column width.
 */
#include "people/Indi.h"

#include "controls/DialogFonts.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/QuorSmartEdit.h"
#include "controls/RichEditLine.h"
#include "model/DateDisplaySettings.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "people/PortraitLoader.h"

#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>

// The person editor's layout: the rows' texts and places after a translation,
// the panels on every resize.

int TIndiForm::EventRowTextId(TEventCode code, int kind)
{
    // One line per event code, in the order of k below, and one column per kind: evDEAT with kind
    // 2 gives 6053.
    static const int fixed[6][4] = {{5041, 6041, 6051, 3290}, {5042, 6042, 6052, 3291}, {5043, 6043, 6053, 3292},
                                    {5044, 6044, 6054, 3293}, {5045, 6045, 6055, 3294}, {5046, 6046, 6056, 3295}};
    // Keeps kind a valid index for both tables; 0 stands for no text.
    if (kind < 0 || kind > 3) return 0;
    int k = -1;
    switch (code) {
    case evBIRT: k = 0; break;
    case evCHR: k = 1; break;
    case evDEAT: k = 2; break;
    case evBURI: k = 3; break;
    case evMARR: k = 4; break;
    case evDIV: k = 5; break;
    default: break;
    }
    if (k >= 0) return fixed[k][kind];
    // Codes without a line of their own share one date text and one place text, while label and
    // detail ids are a base plus the code.
    static const int other[4] = {9100, 5411, 5101, 8100};
    return kind == 0 || kind == 3 ? other[kind] + int(code) : other[kind];
}

// Row texts and the label column: a label wider than its column gets the small
// font and wraps; the column is as wide as the widest label of the used rows.
void TIndiForm::SetRowTexts()
{
    // The person side starts at 4, so its height never drops below four rows; the family side
    // counts from 0.
    NumIndiEventEditors = 4;
    NumFamEventEditors = 0;
    const QFont font = DialogFont();
    QFont small = font;
    small.setPointSize(7);
    // 58 pixels at 96 dpi, scaled to the screen: 87 at 144 dpi.
    const int w0 = int(std::nearbyint(logicalDpiX() * 58 / 96.0));
    int w = w0;
    for (int indifam = 1; indifam <= 2; ++indifam) {
        const int n = indifam == 1 ? 8 : 4;
        for (int num = 1; num <= n; ++num) {
            TEventEditorRow &row = indifam == 1 ? IndiEventEditors[size_t(num - 1)] : FamEventEditors[size_t(num - 1)];
            const TEventCode c = RowCode(indifam, num);
            QLabel *label = row.Caption;
            // Undoes the small font and wrapping of an earlier translation; otherwise the width
            // test below would measure the wrapped label, not the text on one line.
            label->setFont(font);
            label->setWordWrap(false);
            if (c == evNONE) {
                label->clear();
                row.Date->setToolTip(QString());
                row.Place->setToolTip(QString());
                row.Detail->setToolTip(QString());
                continue;
            }
            int &count = indifam == 1 ? NumIndiEventEditors : NumFamEventEditors;
            // The highest used row number, not how many are used: with only rows 1 and 3 in use
            // the count is 3, so the gap keeps its place.
            count = std::max(count, num);
            const QString text = (GetText(EventRowTextId(c, 0)) + u':').trimmed();
            label->setText(text);
            if (label->sizeHint().width() > w0) {
                label->setFont(small);
                label->setWordWrap(true);
                // The label becomes as wide as its longest word, so it breaks only between words.
                // The column therefore grows beyond w0 only for a single word that is wider than
                // it.
                int widest = w0;
                const QFontMetrics fm(small);
                for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
                    widest = std::max(widest, fm.horizontalAdvance(word) + 2);
                label->resize(widest, label->heightForWidth(widest));
            } else {
                label->resize(label->sizeHint());
            }
            w = std::max(w, label->width());
            // The date fields' texts carry the date pattern themselves.
            row.Date->setToolTip(PlainToolTip(GetText(EventRowTextId(c, 1))));
            row.Place->setToolTip(PlainToolTip(GetText(EventRowTextId(c, 2))));
            // The tooltip id lies 1000 above the button's text id: 3290 gives 4290. For codes
            // outside the fixed table, 8100 plus the code becomes 9100 plus the code, which is the
            // label's own text.
            row.Detail->setToolTip(PlainToolTip(GetText(EventRowTextId(c, 3) + 1000)));
        }
    }
    LabelColumnWidth = w;
}

void TIndiForm::SetButtonPictures()
{
    IMainWindow *main = MainWindow();
    if (!main) return;
    const auto picture = [main](QToolButton *b, int index) {
        const QIcon icon = main->RibbonImage(index);
        // A missing picture leaves the button as it was, rather than switching it to icon only
        // with nothing to show.
        if (icon.isNull()) return;
        b->setIcon(icon);
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    };
    for (QToolButton *b : {ButtonAddMarriage, ButtonAddChild, AddParents}) picture(b, 16);
    for (QToolButton *b : {ButtonDeleteMarriage, ButtonDeleteChild, DeleteParents}) picture(b, 17);
    for (const TEventEditorRow &row : IndiEventEditors) picture(row.Detail, 20);
    for (const TEventEditorRow &row : FamEventEditors) picture(row.Detail, 20);
    picture(EditMainNameButton, namesImage);
    picture(ButtonGotoMarried, 14);
    picture(ButtonGotoChild, 15);
}

int TIndiForm::RowPitch() const
{
    // Family rows use this pitch too, so both sides keep the same spacing.
    return IndiEventEditors[0].Date->sizeHint().height() + 4;
}

void TIndiForm::AlignRows(bool family)
{
    QWidget *sheet = family ? SheetMDates : SheetData;
    if (!sheet) return;
    const int n = family ? 4 : 8;
    const int left = 4, top = 4, pitch = RowPitch();
    for (int i = 0; i < n; ++i) {
        TEventEditorRow &row = family ? FamEventEditors[size_t(i)] : IndiEventEditors[size_t(i)];
        const int y = top + i * pitch;
        const int editH = row.Date->sizeHint().height();
        const QSize detail = row.Detail->sizeHint();
        const int detailLeft = sheet->width() - 4 - detail.width();
        row.Detail->setGeometry(detailLeft, y + (editH - detail.height()) / 2, detail.width(), detail.height());
        const int dateLeft = left + LabelColumnWidth;
        const int inW = row.In->sizeHint().width() + 6;
        // Date and place share what the label column, the "in" label and the detail button leave,
        // about 80 to 123. With detailLeft 376, dateLeft 62 and inW 20 there are 286 pixels: the
        // date gets 113 and the place the remaining 173.
        const int dateW = std::max(0, int(std::nearbyint((detailLeft - inW - dateLeft - 8) * 80.0 / 203.0)));
        row.Date->setGeometry(dateLeft, y, dateW, editH);
        row.In->setGeometry(dateLeft + dateW, y, inW, editH);
        const int placeLeft = dateLeft + dateW + inW;
        row.Place->setGeometry(placeLeft, y, std::max(0, detailLeft - 8 - placeLeft), editH);
        // Type covers the span of date, "in" label and place together; only geometry is set here,
        // not which of them is visible.
        row.Type->setGeometry(dateLeft, y, std::max(0, detailLeft - 8 - dateLeft), editH);
        row.Caption->move(left, y + (editH - row.Caption->height()) / 2);
    }
    if (family && LabelMarriageStatus && MarriageStatus) {
        // The status row takes the slot after the highest used family row; DoAlign reserves it
        // with its count plus one.
        const int y = top + NumFamEventEditors * pitch;
        const int editH = FamEventEditors[0].Date->sizeHint().height();
        LabelMarriageStatus->resize(LabelMarriageStatus->sizeHint());
        LabelMarriageStatus->move(left, y + (editH - LabelMarriageStatus->height()) / 2);
        MarriageStatus->resize(MarriageStatus->sizeHint());
        const int x = std::max(left + LabelColumnWidth, LabelMarriageStatus->geometry().right() + 6);
        MarriageStatus->move(x, y + (editH - MarriageStatus->height()) / 2);
    }
}

void TIndiForm::AlignNames()
{
    const int h = NamesBox->minimumHeight();
    const int y = (NamesBox->height() - h) / 2;
    // Rounding down and right-aligning the second field puts an odd pixel into the gap: a width of
    // 301 gives two fields of 147 with 7 between them.
    const int w = std::max(0, (NamesBox->width() - 6) / 2);
    Lastname->setGeometry(0, y, w, h);
    FirstName->setGeometry(NamesBox->width() - w, y, w, h);
}

void TIndiForm::DoAlign()
{
    // Resizing the panels can lead back here. The nested call only leaves a request, and the
    // running one answers it with another pass.
    if (aligning) {
        alignAgain = true;
        return;
    }
    // Qt paints the moved parts together once this returns: nothing to lock, and a
    // lock would repaint the whole window when lifted.
    aligning = true;
    // At most three passes, so sizes that keep changing each other cannot loop forever.
    for (int pass = 0; pass < 3; ++pass) {
        alignAgain = false;
        const int W = Panel1->width();
        const int personW = std::max(0, (W - 16) / 2);
        const int pitch = RowPitch();
        const int h = int(std::nearbyint(logicalDpiY() * 125 / 96.0 + pitch * NumIndiEventEditors));
        for (QWidget *p : {PersonPanel, MarriagePanel}) p->setFixedSize(personW, h);
        // Half the person panel, but at least 211: a panel of 500 gives 250, one of 400 gives 211.
        const int parentW = std::max(personW / 2, 211);
        FatherPanel->setFixedWidth(parentW);
        MotherPanel->setFixedWidth(parentW);
        // The family pager holds its rows and the status row.
        const int tabs = MarriagePageControl->tabBar()->sizeHint().height();
        MarriagePageControl->setFixedHeight(tabs + 16 + (NumFamEventEditors + 1) * pitch);
        // The list items: 4 pixels more than the font is high.
        const int itemHeight = 4 + std::max(1, QFontInfo(DialogFont()).pixelSize());
        for (QListWidget *l : std::initializer_list<QListWidget *>{Marriages, Children}) {
            // The height last used is kept on the list itself, so a plain resize does not lay out
            // all items again.
            if (l->property("itemHeight").toInt() == itemHeight) continue;
            l->setProperty("itemHeight", itemHeight);
            l->doItemsLayout();
        }
        // Applies the new fixed sizes now: the position of ChildrenPanel and the sheet widths read
        // below would otherwise still be the old ones.
        if (QLayout *l = layout()) l->activate();
        if (QLayout *l = Panel1->layout()) l->activate();
        // Both pagers show all their tabs: the window is never narrower than that.
        const int tabWidth = std::max(IndiPageControl->tabBar()->sizeHint().width(),
                                      MarriagePageControl->tabBar()->sizeHint().width()) + 8;
        // The reverse of personW above: a tabWidth of 400 gives 816, and (816 - 16) / 2 is 400
        // again.
        const int minW = std::max(780, 2 * tabWidth + 16);
        const int minH = ChildrenPanel->mapTo(this, QPoint(0, 0)).y() + 150;
        if (minimumWidth() != minW || minimumHeight() != minH) setMinimumSize(minW, minH);
        AlignRows(false);
        AlignRows(true);
        AlignNames();
        if (!alignAgain) break;
    }
    // Still under the aligning flag, so a call back into DoAlign from here starts no new pass.
    UpdatePortrait();
    aligning = false;
}
