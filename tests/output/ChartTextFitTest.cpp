// Text stays inside the frame of its box: in the fan chart as drawn, box by box, at
// every angle of its rings; in every chart type as laid out.
#include "OutputTestSupport.h"
#include "model/TreeFixture.h"

#include "model/GEDCOMclasses.h"
#include "output/BlockRender.h"
#include "output/Canvas.h"
#include "output/GraphTree.h"
#include "output/OutputHost.h"
#include "output/OutputSteps.h"
#include "templates/Layout.h"

#include <QImage>
#include <QPainter>
#include <QSet>
#include <cmath>

using zolt::test::TreeTest;
using namespace zolt;

namespace
{

class QuietHost : public TOutputHost
{
public:
    void MessageBox(const QString &, const QString &) override {}
};

// The layouts of a padded frame and of one without paddings, whose text would
// otherwise run up to the border.
const char *const kLayouts[] = {"Standard_ZoltChartLayout", "Condensed_ZoltChartLayout"};

class ChartTextFitTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        SetOutputHost(&host);
    }
    void TearDown() override
    {
        SetOutputHost(nullptr);
        TreeTest::TearDown();
    }

    static TIndividual *person(const QString &name, TGender sex)
    {
        auto *p = new TIndividual;
        p->SetName(name);
        p->Fsex = sex;
        addEvent(p, sex == male ? evBIRT : evDEAT, 1850, 1, 2);
        return p;
    }
    // Four generations above the start person, every couple with children, names of
    // one script taken in turn: long and short lines in every ring.
    static TIndividual *pedigree(const QStringList &names, int generations)
    {
        int k = 0;
        auto next = [&](TGender sex) { return person(names[k++ % names.size()], sex); };
        TIndividual *start = next(male);
        QList<TIndividual *> level{start};
        for (int g = 1; g <= generations; ++g) {
            QList<TIndividual *> parents;
            for (TIndividual *c : level) {
                TIndividual *f = next(male), *m = next(female);
                TFamily *fam = addFamily(f, m);
                fam->Children->Add(c, csGenetic, csGenetic);
                c->AddParents(fam);
                parents << f << m;
            }
            level = parents;
        }
        return start;
    }
    static QStringList latin()
    {
        return {"Wilhelmina Maximiliane /Wolkenstein-Trostburg/", "Bartholomew /Higginbotham/",
                "Mmmm Wwwww /Wwwwwww/", "Ij /Lil/"};
    }
    static QStringList persian()
    {
        return {QStringLiteral("مُحَمَّدة /رضایی/"), QStringLiteral("فاطمه زهرا /حسینی‌نژاد/"),
                QStringLiteral("عبدالحسین /شیخ‌الاسلامی/"), QStringLiteral("ی /یی/")};
    }

    std::unique_ptr<TGraphOutput> chart(TGraphType gt, TIndividual *start, const char *layout)
    {
        TIndividuals persons;
        persons.append(start);
        if (gt == gtCousins) persons.append(start);
        auto out = CreateGraphOutput(gt, &persons, {}, nullptr);
        EXPECT_TRUE(out && out->LoadLayoutFromXMLResource(QString::fromLatin1(layout)));
        if (!out) return out;
        TRenderSettings &rs = *out->rendersettings;
        rs.PaperWidth = 210; // A4, as the printer gives it to paged charts
        rs.PaperHeight = 297;
        rs.PrintWidth = rs.PaperWidth - rs.LeftMargin - rs.RightMargin;
        rs.PrintHeight = rs.PaperHeight - rs.TopMargin - rs.BottomMargin;
        out->Build();
        LayoutOutput(*out, &probe, 300, 300);
        return out;
    }

    // Every person and partnership box of a tree chart.
    static QList<TLayoutRep *> boxes(TGraphOutput &out)
    {
        QList<TLayoutRep *> all;
        if (auto *tree = dynamic_cast<TGraphTree *>(&out)) {
            for (int g = tree->genmin; g <= tree->genmax; ++g)
                for (TRepList *l : {&tree->Generation(g), &tree->GenerationFam(g)})
                    for (TRep *r : *l) all << static_cast<TLayoutRep *>(r);
        } else if (const TRepList *reps = out.PagedReps()) {
            for (TRep *r : *reps)
                if (auto *rep = dynamic_cast<TLayoutRep *>(r)) all << rep;
        }
        return all;
    }

    // Half the border lies inside the box; nothing of the text may reach it.
    static double innerEdge(const TLayoutRep &rep)
    {
        const TRenderFrame *f = rep.contents ? rep.contents->Frame(const_cast<TLayoutRep *>(&rep)) : nullptr;
        return f && f->line ? f->linewidth / 10.0 / 2 : 0;
    }

    // The box's text drawn alone at dpi; the distances (mm) from the frame's inner edges
    // to the nearest dark pixel of it, in the box's own directions: left, right, top, bottom.
    static std::array<double, 4> inkClearance(TLayoutRep &rep, double dpi)
    {
        const double dpmm = dpi / 25.4, margin = 20;
        const int w = int((rep.MaxX() - rep.MinX()) * dpmm + 2 * margin);
        const int h = int((rep.MaxY() - rep.MinY()) * dpmm + 2 * margin);
        QImage im(w, h, QImage::Format_ARGB32_Premultiplied);
        im.fill(Qt::white);
        const int offx = int(std::lround(margin - rep.MinX() * dpmm));
        const int offy = int(std::lround(margin - rep.MinY() * dpmm));
        {
            QPainter p(&im);
            TPainterCanvas c(&p, dpi, dpi);
            RenderDisplayList(*rep.contents, c, dpmm, dpmm, 1, offx, offy, &rep, false, false, false, false);
        }
        const double a = rep.angledeg * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
        const double x0 = rep.posx * dpmm + offx, y0 = rep.posy * dpmm + offy;
        double umin = 1e9, umax = -1e9, vmin = 1e9, vmax = -1e9;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (qGray(im.pixel(x, y)) > 160) continue;
                // Pixel centre in the box's coordinates: u along its width, v down its height.
                const double px = x + 0.5 - x0, py = y + 0.5 - y0;
                const double u = px * ca - py * sa, v = px * sa + py * ca;
                umin = std::min(umin, u);
                umax = std::max(umax, u);
                vmin = std::min(vmin, v);
                vmax = std::max(vmax, v);
            }
        const double e = innerEdge(rep);
        if (umin > umax) return {1e9, 1e9, 1e9, 1e9}; // nothing drawn
        return {umin / dpmm - e, rep.dx - umax / dpmm - e, vmin / dpmm - e, rep.dy - vmax / dpmm - e};
    }

    QuietHost host;
    QImage probeImage{10, 10, QImage::Format_ARGB32_Premultiplied};
    QPainter probePainter{&probeImage};
    TPainterCanvas probe{&probePainter, 300, 300};
};

TEST_F(ChartTextFitTest, FanChartTextIsDrawnInsideEveryFrame)
{
    for (const bool rtl : {false, true})
        for (const char *layout : kLayouts) {
            auto fan = chart(gtAncestorsFan, pedigree(rtl ? persian() : latin(), 4), layout);
            ASSERT_TRUE(fan);
            const QList<TLayoutRep *> all = boxes(*fan);
            QSet<int> angles;
            for (TLayoutRep *rep : all) angles << int(std::lround(rep->angledeg * 8));
            ASSERT_GE(angles.size(), 16); // both halves of four rings, each at its own angles
            for (const double dpi : {150.0, 300.0}) {
                int measured = 0;
                for (TLayoutRep *rep : all) {
                    if (!rep->contents || !rep->displaylist) continue;
                    const auto gap = inkClearance(*rep, dpi);
                    if (gap[0] < 1e8) ++measured; // ink drawn
                    // Anti-aliasing may darken a pixel beyond the ink by half a pixel.
                    const double tolerance = 0.5 * 25.4 / dpi;
                    for (int side = 0; side < 4; ++side)
                        EXPECT_GT(gap[size_t(side)], -tolerance)
                            << layout << (rtl ? " Persian" : " Latin") << " at " << dpi << " dpi, box at "
                            << rep->angledeg << " degrees, side " << side << ": " << gap[size_t(side)] << " mm";
                }
                // Every person's box of the five generations drew its name.
                EXPECT_EQ(measured, (1 << 5) - 1) << layout << (rtl ? " Persian" : " Latin") << " at " << dpi << " dpi";
            }
        }
}

// The laid-out runs of every box lie within its frame's inner edges in every chart type
// (the fan chart's boxes take their ring's width and are broken again into it).
TEST_F(ChartTextFitTest, EveryChartTypeLaysItsTextOutInsideTheFrames)
{
    for (const bool rtl : {false, true})
        for (const char *layout : kLayouts)
            for (int gt = gtAncestors; gt <= gtAncestorsFan; ++gt) {
                auto out = chart(TGraphType(gt), pedigree(rtl ? persian() : latin(), 3), layout);
                ASSERT_TRUE(out);
                PrepareAllPages(*out);
                int checked = 0;
                for (TLayoutRep *rep : boxes(*out)) {
                    if (!rep->displaylist) continue;
                    const double e = innerEdge(*rep);
                    for (int i = 0; i < rep->displaylist->Count(); ++i) {
                        const TRenderListEntry *run = rep->displaylist->GetItem(i);
                        if (run->s.isEmpty() || run->wmm <= 0) continue;
                        ++checked;
                        const QString where = QStringLiteral("%1 %2 type %3: \"%4\" at %5 + %6 in %7 mm")
                                                  .arg(QLatin1String(layout), rtl ? QStringLiteral("Persian") : QStringLiteral("Latin"))
                                                  .arg(gt)
                                                  .arg(run->s)
                                                  .arg(run->xmm)
                                                  .arg(run->wmm)
                                                  .arg(rep->dx);
                        EXPECT_GT(run->xmm, e + 0.1) << where.toStdString();
                        EXPECT_LT(run->xmm + run->wmm, rep->dx - e - 0.1) << where.toStdString();
                        EXPECT_GT(run->ymm, e + 0.1) << where.toStdString();
                        EXPECT_LT(run->ymm + run->hmm, rep->dy - e + 0.1) << where.toStdString();
                    }
                }
                EXPECT_GT(checked, 3) << layout << " type " << gt;
            }
}

} // namespace
