// The output window as a map of the tree: in navigation mode (the hand tool) person
// boxes and the circles of cross-links are buttons; a click opens the person or scrolls
// to the other end of the link. Double clicks open records in either mode, and the main
// preview's context menu offers the go-to commands for the box under the mouse.
#include "designer/Graph.h"

#include "controls/MainWindow.h"
#include "controls/PrintPreview.h"
#include "model/Language.h"
#include "output/AncPage.h"
#include "output/BlockRender.h"
#include "output/Canvas.h"
#include "output/Connector.h"
#include "output/GraphBook.h"
#include "output/GraphReps.h"
#include "output/GraphTree.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <cmath>

using namespace zolt;

namespace
{
// A click that moves less than this many pixels is no drag.
constexpr int kClickSlop = 4;

// The owner both deletes the action and carries it in its action list. Nothing is connected here;
// that is left to the caller.
QAction *makeAction(QWidget *owner, const char *name, int textId, bool checkable = false)
{
    auto *a = new QAction(GetText(textId), owner);
    a->setObjectName(QLatin1String(name));
    a->setProperty("Tag", textId);
    a->setCheckable(checkable);
    owner->addAction(a);
    return a;
}

// The themed push-button face over r; hot when the mouse is on it, pressed while it is
// pushed as well.
void drawButtonFace(QPainter &p, const QRect &r, bool pushed, bool hot, QWidget *widget)
{
    QStyleOptionButton opt;
    opt.rect = r;
    opt.palette = widget ? widget->palette() : QApplication::palette();
    opt.state = QStyle::State_Enabled;
    if (hot) opt.state |= QStyle::State_MouseOver;
    opt.state |= pushed && hot ? QStyle::State_Sunken : QStyle::State_Raised;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, widget);
    if (hot) {
        // Styles mark hovering faintly; the hot box must stand out on a page full of buttons.
        p.save();
        p.setPen(QPen(opt.palette.color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        // The two-pixel pen reaches one pixel to either side of its path, so insetting by one
        // keeps the frame inside r.
        p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 2, 2);
        p.restore();
    }
}
} // namespace

// ------------------------------------------------------------------ set-up

void TGraphForm::CreateNavigationTools()
{
    // The handlers hang on triggered, which setChecked does not emit. Checking the arrow here
    // therefore sets the initial state without running PreviewToolArrowExecute.
    PreviewToolHand = makeAction(this, "PreviewToolHand", 3169, true);
    PreviewToolArrow = makeAction(this, "PreviewToolArrow", 3163, true);
    PreviewToolArrow->setChecked(true);
    connect(PreviewToolHand, &QAction::triggered, this, &TGraphForm::PreviewToolHandExecute);
    connect(PreviewToolArrow, &QAction::triggered, this, &TGraphForm::PreviewToolArrowExecute);

    GotoPerson = makeAction(this, "GotoPerson", 4200);
    GotoLocation = makeAction(this, "GotoLocation", 1924);
    GotoSource = makeAction(this, "GotoSource", 4321);
    GotoTask = makeAction(this, "GotoTask", 4351);
    mark1 = makeAction(this, "mark1", 3400);
    mark2 = makeAction(this, "mark2", 3401);
    connect(GotoPerson, &QAction::triggered, this, &TGraphForm::GotoPersonExecute);
    connect(GotoLocation, &QAction::triggered, this, &TGraphForm::GotoLocationExecute);
    connect(GotoSource, &QAction::triggered, this, &TGraphForm::GotoSourceExecute);
    connect(GotoTask, &QAction::triggered, this, &TGraphForm::GotoTaskExecute);
    connect(mark1, &QAction::triggered, this, [this] { MarkForMergeExecute(true); });
    connect(mark2, &QAction::triggered, this, [this] { MarkForMergeExecute(false); });

    AdvPopupMenu1 = new QMenu(this);
    AdvPopupMenu1->setObjectName(QStringLiteral("AdvPopupMenu1"));
    AdvPopupMenu1->addAction(GotoPerson);
    AdvPopupMenu1->setDefaultAction(GotoPerson);
    AdvPopupMenu1->addAction(GotoLocation);
    AdvPopupMenu1->addAction(GotoSource);
    AdvPopupMenu1->addAction(GotoTask);
    // The main window's content editor, between separators.
    AdvPopupMenu1->addSeparator();
    // The editor action belongs to the main window and is merely shown here as well. Without it
    // the two separators meet, and QMenu by default draws neighbouring separators as one.
    if (MainWindow())
        if (QAction *edit = MainWindow()->Action(QStringLiteral("FormatContentsEdit"))) AdvPopupMenu1->addAction(edit);
    AdvPopupMenu1->addSeparator();
    AdvPopupMenu1->addAction(mark1);
    AdvPopupMenu1->addAction(mark2);
    // The menu's box counts only while the menu is open; its command runs before this.
    connect(AdvPopupMenu1, &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, this, [this] {
            // If the menu has been opened again before the timer fires, menu_rep already belongs
            // to the new opening and has to stay.
            if (!AdvPopupMenu1->isVisible()) menu_rep = nullptr;
        });
    });
}

void TGraphForm::PreviewToolHandExecute()
{
    // Toggles, so running the command a second time leaves navigation mode. The hot link and the
    // press are dropped with it: downmode 0 keeps a release that is still to come from counting as
    // a click.
    HandMode = !HandMode;
    hotlinkrep = nullptr;
    hotlinkpushed = false;
    downmode = 0;
    QuorPrintPreview1->SetTrackGrab(true);
    SetPanels();
    QuorPrintPreview1->update();
}

void TGraphForm::PreviewToolArrowExecute()
{
    HandMode = false;
    hotlinkrep = nullptr;
    hotlinkpushed = false;
    QuorPrintPreview1->SetTrackGrab(false);
    // Tracking may have left the pointing hand as grab cursor, so the open hand is put back.
    QuorPrintPreview1->SetGrabCursor1(QCursor(Qt::OpenHandCursor));
    SetPanels();
    QuorPrintPreview1->update();
}

// ------------------------------------------------------------------ buttons

void TGraphForm::RenderButtons(TCanvas *canvas, int render_page, TGraphOutput *AGraphOutput, QPoint offset,
                               double horzdpmm, double vertdpmm, double zoom, int minx, int miny, int maxx, int maxy)
{
    // Written as negated comparisons so that NaN is refused along with zero and negative values;
    // RenderButton divides by resolution and zoom.
    if (!canvas || !AGraphOutput || !(horzdpmm > 0) || !(vertdpmm > 0) || !(zoom > 0)) return;
    auto button = [&](TRep *r) {
        RenderButton(canvas, static_cast<TLayoutRep *>(r), offset, horzdpmm, vertdpmm, zoom, minx, miny, maxx, maxy);
    };
    // A tree is drawn whole, so render_page plays no part. The connectors come in a second pass,
    // which puts the circles of cross-links over person boxes they touch. Ordinary connectors are
    // no buttons and are skipped.
    if (auto *tree = dynamic_cast<TGraphTree *>(AGraphOutput)) {
        for (int g = tree->genmin; g <= tree->genmax; ++g)
            for (TRep *r : tree->Generation(g))
                if (dynamic_cast<TIndiRep *>(r)) button(r);
        for (int g = tree->genmin; g <= tree->genmax; ++g)
            for (TRep *r : tree->Connectors(g))
                if (auto *c = dynamic_cast<TConnectorRep *>(r); c && c->unusual) button(c);
        return;
    }
    if (auto *book = dynamic_cast<TGraphBook *>(AGraphOutput)) {
        int section = -1, page = -1;
        // Turns the book's page into a section and a page within that section, then starts over
        // with the section's own output. If no section is found, the index stays -1 and nothing is
        // drawn.
        book->PageToSectionNumber(render_page, section, page);
        if (section >= 0 && section < book->SectionCount())
            RenderButtons(canvas, page, book->Section(section), offset, horzdpmm, vertdpmm, zoom, minx, miny, maxx,
                          maxy);
        return;
    }
    if (auto *pages = dynamic_cast<TAncPage *>(AGraphOutput)) {
        for (TLayoutRep *r : pages->PageReps(render_page))
            if (dynamic_cast<TIndiRep *>(r)) button(r);
        return;
    }
    // Other paged outputs keep the reps of all pages in one list, so each person box is matched
    // against the page being drawn. A null list means there are no buttons.
    if (const TRepList *reps = AGraphOutput->PagedReps())
        for (TRep *r : *reps)
            if (auto *ir = dynamic_cast<TIndiRep *>(r); ir && ir->page == render_page) button(ir);
}

void TGraphForm::RenderButton(TCanvas *canvas, TLayoutRep *rep, QPoint offset, double horzdpmm, double vertdpmm,
                              double zoom, int minx, int miny, int maxx, int maxy)
{
    // Button faces need a QPainter, so any other kind of canvas is left untouched. A face covers
    // what was on the page, which is why both branches below draw the connector or box contents
    // again on top of it.
    auto *pc = dynamic_cast<TPainterCanvas *>(canvas);
    if (!rep || !pc || !pc->painter()) return;
    QPainter &p = *pc->painter();
    const double kx = horzdpmm * zoom, ky = vertdpmm * zoom;
    const QRect clip(QPoint(minx, miny), QPoint(maxx, maxy));

    if (auto *c = dynamic_cast<TConnectorRep *>(rep)) {
        if (!c->style) return;
        for (const TConnectorPoint &pt : c->pointlist) {
            if (!pt.xrefstart && !pt.xrefend) continue;
            // Covers 2 mm around the point plus two pixels, rounded outwards. With 4 pixels per
            // mm, no offset and x = 10, it runs from 32 - 2 = 30 to 48 + 2 = 50.
            const QRect r(QPoint(int(std::floor((pt.x - 2) * kx)) + offset.x() - 2,
                                 int(std::floor((pt.y - 2) * ky)) + offset.y() - 2),
                          QPoint(int(std::ceil((pt.x + 2) * kx)) + offset.x() + 2,
                                 int(std::ceil((pt.y + 2) * ky)) + offset.y() + 2));
            if (!r.intersects(clip)) continue;
            // Both ends belong to the same rep, so the end has to match too; otherwise both
            // circles would light up together.
            const bool hot = hotlinkrep == c && pt.xrefstart == hotlinkxrefstart;
            drawButtonFace(p, r, hot && hotlinkpushed, hot, QuorPrintPreview1);
        }
        // Once for the whole connector and after all faces, so no face hides a part of the line.
        zolt::Render(*c->style, *canvas, horzdpmm, vertdpmm, zoom, offset.x(), offset.y(), *c, true, false, false);
        return;
    }

    // A margin of two pixels turned into mm: at 4 pixels per mm and zoom 2 it is 0.25 mm, which
    // times kx = 8 gives 2 pixels again.
    if (!rep->contents || !(rep->dx > 0) || !(rep->dy > 0)) return;
    // Two screen pixels around the box.
    const double m = 2 / horzdpmm / zoom;
    // Used only for the clip test, with the box's outer limits on the page. The face itself is
    // built further down from dx and dy in the turned coordinates.
    const QRect bounds(QPoint(int(std::floor((rep->MinX() - m) * kx)) + offset.x(),
                              int(std::floor((rep->MinY() - m) * ky)) + offset.y()),
                       QPoint(int(std::ceil((rep->MaxX() + m) * kx)) + offset.x(),
                              int(std::ceil((rep->MaxY() + m) * ky)) + offset.y()));
    if (!bounds.intersects(clip)) return;
    const bool hot = hotlinkrep == rep;
    p.save();
    // Turned about the box's corner as the box is; the page's y axis points down.
    p.translate(rep->posx * kx + offset.x(), rep->posy * ky + offset.y());
    if (rep->angledeg != 0) {
        p.setRenderHint(QPainter::Antialiasing, true);
        // QPainter turns clockwise for positive angles on screen, so a positive angledeg turns the
        // face counter-clockwise.
        p.rotate(-rep->angledeg);
    }
    const QRectF face(-m * kx, -m * ky, (rep->dx + 2 * m) * kx, (rep->dy + 2 * m) * ky);
    drawButtonFace(p, face.toAlignedRect(), hot && hotlinkpushed, hot, QuorPrintPreview1);
    // The shift and rotation must be gone before the contents are drawn: RenderDisplayList gets
    // the plain page offset and the rep itself.
    p.restore();
    RenderDisplayList(*rep->contents, *canvas, horzdpmm, vertdpmm, zoom, offset.x(), offset.y(), rep, false, false,
                      false, false);
}

// ------------------------------------------------------------------ mouse

namespace
{
bool isHot(TLayoutRep *rep)
{
    // Matches what RenderButtons draws for a tree, person boxes and unusual connectors, so what
    // looks like a button also reacts. A null rep fails both casts and is not hot.
    if (dynamic_cast<TIndiRep *>(rep)) return true;
    auto *c = dynamic_cast<TConnectorRep *>(rep);
    return c && c->unusual;
}
} // namespace

bool TGraphForm::NavigationMouseEvent(QEvent *event)
{
    TQuorPrintPreview *pv = QuorPrintPreview1;
    // True tells the caller that the event is used up, false leaves it to the preview as well.
    // Double clicks and the context menu are handled in either mode, the rest in hand mode only.
    // Past the first switch the event is cast to QMouseEvent before its type is looked at, so only
    // mouse events may be passed in.
    if (setup || !GraphOutput) return false;
    // The box under a point, with the point in mm for the cross-link circles.
    auto hit = [&](QPoint pos, double &mx, double &my, int &page) {
        // The lambda hands back only page and position; the box under the point is read from
        // mouse_rep after the call.
        bool out = true;
        pv->ScreenToPageMM(pos.x(), pos.y(), page, mx, my, out);
        if (IsTreeGraph()) page = 1;
        MouseHitTest(pos.x(), pos.y());
    };
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton) return false;
        double mx = 0, my = 0;
        int page = 0;
        hit(e->position().toPoint(), mx, my, page);
        // QuorPrintPreview1DblClick reads this flag to choose the end to scroll to, so it has to
        // be set first.
        if (auto *c = dynamic_cast<TConnectorRep *>(mouse_rep)) hotlinkxrefstart = c->PtInXrefStart(page, mx, my);
        QuorPrintPreview1DblClick();
        return true;
    }
    case QEvent::ContextMenu: {
        auto *e = static_cast<QContextMenuEvent *>(event);
        double mx = 0, my = 0;
        int page = 0;
        hit(e->pos(), mx, my, page);
        // Kept for menuRep, which looks up the box at this point again when a command runs.
        // popup() returns at once, so the chart can change while the menu is open.
        menu_page = page;
        menu_x = mx;
        menu_y = my;
        PopupMenu1Popup();
        AdvPopupMenu1->popup(e->globalPos());
        return true;
    }
    default: break;
    }
    if (!HandMode) return false;

    auto *e = static_cast<QMouseEvent *>(event);
    const QPoint pos = e->position().toPoint();
    // Hot link tracking: a person box, or a circle of a cross-link.
    auto track = [&] {
        double mx = 0, my = 0;
        int page = 0;
        hit(pos, mx, my, page);
        TLayoutRep *hot = isHot(mouse_rep) ? mouse_rep : nullptr;
        bool start = false;
        if (auto *c = dynamic_cast<TConnectorRep *>(hot)) start = c->PtInXrefStart(page, mx, my);
        // Moving from one circle of a connector to its other one keeps the rep but changes the
        // end. The old link is then dropped here and the block below takes up the new one in the
        // same call.
        if (hotlinkrep && (hotlinkrep != hot || (hot && start != hotlinkxrefstart))) {
            hotlinkrep = nullptr;
            hotlinkpushed = false;
            pv->update();
        }
        if (hot && hot != hotlinkrep) {
            hotlinkrep = hot;
            hotlinkxrefstart = start;
            pv->update();
        }
        // The preview sets its grab cursor on the move that follows.
        pv->SetGrabCursor1(QCursor(hotlinkrep ? Qt::PointingHandCursor : Qt::OpenHandCursor));
    };
    switch (event->type()) {
    case QEvent::MouseMove:
        // No tracking while the left button is down, so the pressed box stays the hot one
        // throughout a drag.
        if (!(e->buttons() & Qt::LeftButton)) track();
        return false;
    case QEvent::MouseButtonPress:
        if (e->button() != Qt::LeftButton) return false;
        // A press can come without a move before it, for instance after the page has scrolled
        // under the mouse, so the hot link is brought up to date first.
        track();
        downx = pos.x();
        downy = pos.y();
        downmode = 1;
        if (hotlinkrep && !hotlinkpushed) {
            hotlinkpushed = true;
            pv->update();
        }
        return false; // the preview pans a drag
    case QEvent::MouseButtonRelease: {
        if (e->button() != Qt::LeftButton) return false;
        // Both directions have to stay below the limit: a shift of 3 by 3 pixels is a click, 4 by
        // 0 is a drag. The press must also still be on record; opening the context menu or
        // switching tools clears downmode.
        const bool click = downmode == 1 && std::abs(pos.x() - downx) < kClickSlop &&
                           std::abs(pos.y() - downy) < kClickSlop;
        downmode = 0;
        downx = downy = -1;
        if (click && hotlinkrep) {
            // Still the box that was pressed: a click opens it as a double click does.
            const bool start = hotlinkxrefstart;
            double mx = 0, my = 0;
            int page = 0;
            hit(pos, mx, my, page);
            if (mouse_rep == hotlinkrep) {
                hotlinkxrefstart = start;
                QuorPrintPreview1DblClick();
            }
        }
        // Also reached after a drag or a release elsewhere, so the face never stays pressed.
        if (hotlinkpushed) {
            hotlinkpushed = false;
            pv->update();
        }
        return false;
    }
    default: return false;
    }
}

void TGraphForm::QuorPrintPreview1DblClick()
{
    // Works on state its callers leave behind: mouse_rep from the last hit test and, for a
    // connector, hotlinkxrefstart.
    TLayoutRep *rep = mouse_rep;
    if (!rep) return;
    if (auto *c = dynamic_cast<TConnectorRep *>(rep)) {
        // The other end of the cross-link; the last fitting point counts.
        const TConnectorPoint *target = nullptr;
        for (const TConnectorPoint &pt : c->pointlist)
            if (hotlinkxrefstart ? pt.xrefend : pt.xrefstart) target = &pt;
        // Page 1 is the number the hit test uses for tree graphs too. If the start was clicked,
        // the view moves to the last point marked xrefend; without such a point it stays put.
        if (target) QuorPrintPreview1->MoveTo(1, target->x, target->y);
    } else {
        ShowRepRecord(rep);
    }
}
