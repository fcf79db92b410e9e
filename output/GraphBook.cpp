/*
 * Joins the pages of several outputs into one run of page numbers and passes each request on to
 * the section concerned. Page requests go through PageToSectionNumber, which first prepares the
 * book far enough and then counts the sections' pages off the book page. PreparePage hands each
 * section the book's paper and its page offset before laying it out, and lays sections out a
 * second time when they showed page numbers too early. Whole-document writers instead run through
 * the sections in order.
 */
#include "output/GraphBook.h"

#include "output/OutputSteps.h"
#include "output/PrintPDF.h"

#include <QIODevice>

#include <limits>

namespace
{
constexpr int AllPages = std::numeric_limits<int>::max();

// Pages a section has so far: its count when known, else what it has prepared.
int sectionPages(const TGraphOutput &s)
{
    return s.numpages >= 0 ? s.numpages : s.preparedpages;
}

// Keeps the order of first appearance. It matters for colours, since the RTF writer refers to a
// colour by its place in the list.
void addUnique(QStringList &to, const QStringList &from)
{
    for (const QString &s : from)
        if (!to.contains(s)) to.append(s);
}
} // namespace

TGraphBook::TGraphBook()
{
    graphtype = gtNone;
}

TGraphBook::~TGraphBook() = default;

void TGraphBook::Build()
{
    for (auto &s : sections) s->Build();
    // New content makes the old count void: -1 stands for a count not yet known, and the next
    // PreparePage starts again from the first section.
    numpages = -1;
    preparedpages = 0;
}

void TGraphBook::Throw()
{
    numpages = -1;
    preparedpages = 0;
    for (auto &s : sections) s->Throw();
}

void TGraphBook::ThrowDisplayLists()
{
    for (auto &s : sections) {
        s->ThrowDisplayLists();
        // Offsets and the remembered count belong to the old lay-out; PreparePage sets them
        // afresh.
        s->bookpageoffset = 0;
        s->relayoutnumpages = -1;
    }
    numpages = -1;
    preparedpages = 0;
    relayout = false;
}

// Gives the section the book's canvas, resolution, paper and margins. It has to run before the
// section prepares pages, because these values decide where its pages break.
void TGraphBook::takeOverPage(TGraphOutput &s) const
{
    s.destcanvas = destcanvas;
    s.destHorzDpmm = destHorzDpmm;
    s.destVertDpmm = destVertDpmm;
    s.paperwidth = paperwidth;
    s.paperheight = paperheight;
    s.printwidth = printwidth;
    s.printheight = printheight;
    const TRenderSettings &rs = *rendersettings;
    TRenderSettings &t = *s.rendersettings;
    t.LeftMargin = rs.LeftMargin;
    t.RightMargin = rs.RightMargin;
    t.TopMargin = rs.TopMargin;
    t.BottomMargin = rs.BottomMargin;
}

void TGraphBook::PreparePage(int n)
{
    // While the loop runs, n is the number of pages still wanted from section i on, and sum the
    // pages of the sections before it. With n = 5 and a first section that turns out to have 3
    // pages, that section is visited twice: once to prepare it, once to count it, leaving sum = 3
    // and n = 2 for the second section, whose offset becomes 3.
    if (preparedpages >= n || numpages >= 0) return;
    width = paperwidth;
    height = paperheight;
    int sum = 0;
    size_t i = 0;
    while (i < sections.size() && n > 0) {
        TGraphOutput &s = *sections[i];
        if (s.numpages >= 0) {
            sum += s.numpages;
            preparedpages = std::max(preparedpages, sum);
            n -= s.numpages;
            ++i;
            continue;
        }
        s.bookpageoffset = sum;
        takeOverPage(s);
        if (n != 1) s.PreparePage(1);
        if (s.numpages < 0) s.PreparePage(n);
        // A page number was shown before it was known: the whole book must be
        // prepared before this section is laid out again.
        if (s.relayout) n = AllPages;
        preparedpages = sum + s.preparedpages;
        if (s.numpages < 0) {
            numpages = -1;
            return;
        }
        // Visited again as a section of known count, which counts its pages off n.
    }
    // The wanted page lies in the sections counted so far, so the total stays unknown.
    if (i < sections.size()) return;

    // The whole book is prepared and every offset known: the sections that showed a
    // page number too early are laid out again.
    for (auto &sp : sections) {
        TGraphOutput &s = *sp;
        if (!s.relayout) continue;
        const int before = s.numpages;
        s.ThrowDisplayLists();
        takeOverPage(s);
        // The section's earlier page count is at hand while it is laid out again, and is withdrawn
        // afterwards.
        s.relayoutnumpages = before;
        s.PreparePage(1);
        zolt::PrepareAllPages(s);
        s.relayoutnumpages = -1;
    }
    // Counted anew, as a second lay-out may give a section another number of pages.
    int total = 0;
    for (auto &s : sections) total += sectionPages(*s);
    preparedpages = total;
    numpages = preparedpages;
}

void TGraphBook::PageToSectionNumber(int pageno, int &sectionno, int &pageinsection)
{
    PreparePage(pageno);
    sectionno = -1;
    pageinsection = -1;
    if (sections.empty()) return;
    if (pageno < 2) {
        sectionno = 0;
        pageinsection = 1;
        return;
    }
    int page = pageno;
    size_t i = 0;
    // With sections of 3 and 4 pages, book page 5 passes the first section and becomes page 2 of
    // the second.
    while (i < sections.size() && page > sectionPages(*sections[i])) {
        page -= sectionPages(*sections[i]);
        ++i;
    }
    if (i >= sections.size()) return;
    sectionno = int(i);
    pageinsection = page;
}

TGraphOutput *TGraphBook::PageToSection(int pageno)
{
    int s = -1, p = -1;
    PageToSectionNumber(pageno, s, p);
    return s >= 0 ? sections[size_t(s)].get() : nullptr;
}

QString TGraphBook::caption(int page)
{
    if (page < 1) {
        // The book's own title: that of its main part, the first section the contents
        // list that is not a page of the book's own; else the name of the book's kind.
        for (const auto &s : sections)
            if (s->bookincludeintoc && s->graphtype != gtTableOfContents && s->graphtype != gtUserDefinedPage)
                if (const QString title = s->caption(0).trimmed(); !title.isEmpty()) return title;
        return IsBookGraphType(graphtype) ? GraphTypeText(graphtype) : QString();
    }
    int s = -1, p = -1;
    PageToSectionNumber(page, s, p);
    return s >= 0 ? sections[size_t(s)]->caption(p) : QString();
}

void TGraphBook::Render(double zoom, bool showselection, bool hideshadows)
{
    int s = -1, p = -1;
    PageToSectionNumber(destpage, s, p);
    if (s < 0) return;
    TGraphOutput &sec = *sections[size_t(s)];
    // The section draws on the book's canvas with the book's clip values and offsets; only the
    // page number is translated.
    sec.destpage = p;
    sec.destcanvas = destcanvas;
    sec.destHorzDpmm = destHorzDpmm;
    sec.destVertDpmm = destVertDpmm;
    sec.minx = minx;
    sec.maxx = maxx;
    sec.miny = miny;
    sec.maxy = maxy;
    sec.offx = offx;
    sec.offy = offy;
    sec.Render(zoom, showselection, hideshadows);
}

void TGraphBook::RenderPDF(zolt::TPrintPDF &PDF, const QStringList &fonts)
{
    int s = -1, p = -1;
    PageToSectionNumber(destpage, s, p);
    if (s < 0) {
        // A page that cannot be found is reported in the PDF's error list, not left out silently.
        PDF.ErrorList.append(PageNotDrawnText(destpage));
        return;
    }
    TGraphOutput &sec = *sections[size_t(s)];
    sec.destcanvas = destcanvas;
    sec.destpage = p;
    sec.RenderPDF(PDF, fonts);
}

void TGraphBook::RenderSVG(QIODevice &out)
{
    for (auto &s : sections) s->RenderSVG(out);
}

void TGraphBook::RenderHTML(QIODevice &out)
{
    // The sections laid out as the book lays them out (its paper, their page offsets),
    // not each on its own.
    zolt::PrepareAllPages(*this);
    for (auto &s : sections) s->RenderHTML(out);
}

void TGraphBook::RenderTXT(QIODevice &out)
{
    for (auto &s : sections) s->RenderTXT(out);
}

void TGraphBook::RenderRTF(QIODevice &out, const QStringList &fonts, const QStringList &colors)
{
    for (size_t i = 0; i < sections.size(); ++i) {
        // Stands between sections only, so the last one is not followed by an empty section.
        if (i > 0) out.write("\\sect");
        sections[i]->RenderRTF(out, fonts, colors);
    }
}

QStringList TGraphBook::EnumFontNames(bool seperatestyles)
{
    QStringList all;
    for (auto &s : sections) addUnique(all, s->EnumFontNames(seperatestyles));
    return all;
}

QStringList TGraphBook::EnumColors() const
{
    QStringList all;
    for (const auto &s : sections) addUnique(all, s->EnumColors());
    return all;
}

void TGraphBook::SelectIndi(TIndividual *indi)
{
    selectedindi = indi;
    for (auto &s : sections) s->SelectIndi(indi);
}

TLayoutRep *TGraphBook::RepAt(int pg, double x, double y)
{
    int s = -1, p = -1;
    PageToSectionNumber(pg, s, p);
    return s >= 0 ? sections[size_t(s)]->RepAt(p, x, y) : nullptr;
}

void TGraphBook::RepsIn(int, double, double, double, double, QList<TLayoutRep *> &repl,
                        QList<TRenderFont *> &fontl, QList<TRenderContents *> &fontcontentsl)
{
    repl.clear();
    fontl.clear();
    fontcontentsl.clear();
}

std::unique_ptr<TBookmark> TGraphBook::CreateBookmark()
{
    auto bm = std::make_unique<TGraphBookBookmark>();
    // Positions among the sections that give a bookmark, which is what indexto counts.
    std::vector<int> position(sections.size(), -1);
    for (size_t i = 0; i < sections.size(); ++i) {
        std::unique_ptr<TBookmark> made = sections[i]->CreateBookmark();
        auto *item = dynamic_cast<TGraphOutputBookmark *>(made.get());
        if (!item) continue;
        // Released only after the cast has succeeded; a bookmark of another kind is still owned by
        // made and freed there.
        made.release();
        position[i] = int(bm->items.size());
        bm->items.emplace_back(item);
    }
    // A second pass, because an index may refer to a section that comes later. If the middle one
    // of three sections gives no bookmark, position is 0, -1, 1, and an index to the third section
    // gets 1. An index to a section without a bookmark gets -1.
    for (size_t i = 0; i < sections.size(); ++i) {
        if (position[i] < 0 || !sections[i]->indexto) continue;
        for (size_t k = 0; k < sections.size(); ++k)
            if (sections[k].get() == sections[i]->indexto) {
                bm->items[size_t(position[i])]->indexto = position[k];
                break;
            }
    }
    return bm;
}

void RegisterGraphBook()
{
    SetGraphBookCreator([] { return std::unique_ptr<TGraphBookBase>(new TGraphBook); });
}
