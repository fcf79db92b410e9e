#pragma once

// A book: several outputs (its sections) joined into one document with continuous page
// numbers, typically a title page, a table of contents, a main list and index lists.
// To the output window it is one output; book pages are translated into sections and
// pages within them. The book's own layout gives the page geometry of all sections.

#include "output/GraphOutput.h"

class TGraphBook : public TGraphBookBase
{
public:
    TGraphBook();
    ~TGraphBook() override;

    void Build() override;
    void PreparePage(int PreparePage) override;
    TGraphOutput *PageToSection(int pageno) override;
    void Throw() override;
    void ThrowDisplayLists() override;
    QString caption(int page) override;
    void Render(double zoom, bool showselection, bool hideshadows) override;
    void RenderSVG(QIODevice &outstream) override;
    void RenderHTML(QIODevice &outstream) override;
    void RenderTXT(QIODevice &outstream) override;
    void RenderRTF(QIODevice &outstream, const QStringList &fonts, const QStringList &colors) override;
    void RenderPDF(zolt::TPrintPDF &PDF, const QStringList &fonts) override;
    QStringList EnumFontNames(bool seperatestyles) override;
    QStringList EnumColors() const override;
    void SelectIndi(TIndividual *indi) override;
    TLayoutRep *RepAt(int pg, double x, double y) override;
    // A book offers no rectangle selection: the three lists come back empty.
    void RepsIn(int pg, double ax, double ay, double adx, double ady, QList<TLayoutRep *> &repl,
                QList<TRenderFont *> &fontl, QList<TRenderContents *> &fontcontentsl) override;
    std::unique_ptr<TBookmark> CreateBookmark() override;

    // The section (0-based) and the page within it of a book page; -1 and -1 for a page
    // outside the book and for a book without sections. Pages below 2 are page 1 of the
    // first section. Prepares the book up to the page first.
    void PageToSectionNumber(int pageno, int &sectionno, int &pageinsection);

private:
    void takeOverPage(TGraphOutput &section) const;
};

// Registers the creator of books with the factory.
void RegisterGraphBook();
