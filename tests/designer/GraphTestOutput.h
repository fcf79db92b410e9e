#pragma once

#include "output/GraphOutput.h"
#include "output/OutputEscape.h"

#include <QIODevice>
#include <QStringList>

#include <algorithm>

// A paged list of a few names: one name a page, a text and an RTF form.
class TTestList : public TGraphOutput
{
public:
    explicit TTestList(QStringList names) : names(std::move(names))
    {
        graphtype = gtIndiList;
        hasRTF = true;
        LayoutName = QStringLiteral("Standard");
        rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout"));
        rendersettings->IndiContents->basicframe->line = true;
        rendersettings->IndiContents->basicframe->linecolor = 0x0080FF; // FF8000 as red, green, blue
    }
    void Build() override { ++builds; }
    void Throw() override {}
    void ThrowDisplayLists() override {}
    void RenderPDF(zolt::TPrintPDF &, const QStringList &) override {}
    void PreparePage(int n) override
    {
        width = paperwidth;
        height = paperheight;
        const int before = preparedpages;
        preparedpages = int(std::min<qint64>(std::max(n, 0), names.size()));
        if (journal && preparedpages > before) journal->append(tag);
        if (preparedpages >= names.size()) numpages = int(names.size());
    }
    QString caption(int) override { return QStringLiteral("List of _Persons_"); }
    void Render(double, bool, bool) override
    {
        ++renders;
        renderedPages.append(destpage);
    }
    void RenderTXT(QIODevice &s) override
    {
        for (const QString &n : names) s.write(n.toUtf8() + "\r\n");
    }
    void RenderRTF(QIODevice &s, const QStringList &, const QStringList &) override
    {
        for (const QString &n : names) s.write("{\\f0\\cf1 " + RtfText(n) + "\\par}\r\n");
    }
    QStringList names;
    int builds = 0, renders = 0;
    QList<int> renderedPages; // the page of each render, in turn
    QStringList *journal = nullptr; // the tag once for every call that prepared pages
    QString tag;
};


