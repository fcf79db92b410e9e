// Every graph type the factory knows, with the standard layout, on the public sample
// trees: built for start persons chosen as the shell chooses them, laid out page by
// page and written in every format the type has. PDF files go through qpdf, SVG and
// HTML through xmllint.
#include "OutputTestSupport.h"

#include "common/TestData.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclasses.h"
#include "model/GEDCOMclassesText.h"
#include "model/TreeFixture.h"
#include "output/Canvas.h"
#include "output/GraphBook.h"
#include "output/GraphOutput.h"
#include "output/InstallOutput.h"
#include "output/OutputHost.h"
#include "output/OutputSteps.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <deque>

using namespace zolt;

namespace
{

class RecordingHost : public TOutputHost
{
public:
    void MessageBox(const QString &caption, const QString &text) override { messages << caption + QStringLiteral(": ") + text; }
    QStringList messages;
};

// Which persons a graph type asks the shell for.
enum class Persons { None, One, Two, Several };

Persons personsOf(TGraphType gt)
{
    if (gt == gtCousins) return Persons::Two;
    if ((gt >= gtPreview && gt <= gtRegister) || (gt >= gtTopOfLineList && gt <= gtMothersLineList) ||
        gt == gtRelativesList || gt == gtBookOfAncestors || gt == gtBookOfDescendants)
        return Persons::One;
    if ((gt >= gtIndiPages && gt <= gtFamilyGrouplist) || gt == gtBookOfPersons || gt == gtAddressList ||
        gt == gtEvents)
        return Persons::Several;
    return Persons::None;
}

bool balancedRtf(const QByteArray &doc)
{
    int depth = 0;
    for (qsizetype i = 0; i < doc.size(); ++i) {
        if (doc[i] == '\\') {
            ++i; // an escaped brace or backslash
            continue;
        }
        if (doc[i] == '{') ++depth;
        if (doc[i] == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

void a4(TRenderSettings &rs)
{
    rs.PaperWidth = 210;
    rs.PaperHeight = 297;
    rs.PrintWidth = rs.PaperWidth - rs.LeftMargin - rs.RightMargin;
    rs.PrintHeight = rs.PaperHeight - rs.TopMargin - rs.BottomMargin;
}

class SampleOutputsTest : public zolt::test::TreeTest, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // Other fixtures of this program replace the creators.
        InstallOutput();
        SetOutputHost(&host);
        painter = std::make_unique<QPainter>(&image);
        canvas = std::make_unique<TPainterCanvas>(painter.get(), 96, 96);
    }
    void TearDown() override
    {
        canvas.reset();
        painter.reset();
        SetOutputHost(nullptr);
        TreeTest::TearDown();
    }

    void read(const QString &relative)
    {
        // A copy, so that the import log goes into the test's own folder.
        const QString copy = dir.filePath(QFileInfo(relative).fileName());
        ASSERT_TRUE(QFile::copy(zolt::test::gedcomSample(relative), copy));
        QString error;
        ASSERT_TRUE(ReadGEDCOMFile(copy, nullptr, nullptr, false, nullptr, &error)) << error.toStdString();
        ASSERT_GT(tree->INDIviduals.Count(), 0);
    }

    // The shell's choice (the home person, which the chooser preselects, else the
    // first), and two more from the middle and the end of the file.
    QList<TIndividual *> startPersons() const
    {
        QList<TIndividual *> out;
        auto add = [&](TIndividual *p) {
            if (p && !out.contains(p)) out << p;
        };
        add(tree->HomeIndividual);
        add(tree->INDIviduals.GetItem(0));
        add(tree->INDIviduals.GetItem(tree->INDIviduals.Count() / 2));
        add(tree->INDIviduals.GetItem(tree->INDIviduals.Count() - 1));
        while (out.size() > 3) out.removeLast();
        return out;
    }

    // Runs the file checks beside the next outputs, at most a few at a time; each
    // failure names the output its file came from.
    void check(const QString &tool, const QStringList &args, const QStringList &files, const std::string &what)
    {
        for (const QString &file : files)
            if (QFileInfo(file).size() <= 0) {
                ADD_FAILURE() << what << ": " << file.toStdString() << " is missing or empty";
                return;
            }
        while (running.size() >= 4) finishOne();
        const QString exe = zolt::test::requireTool(tool);
        if (exe.isEmpty()) return;
        auto p = std::make_unique<QProcess>();
        p->start(exe, args + files);
        running.push_back({std::move(p), what + " (" + tool.toStdString() + ")", files});
    }
    void finishOne()
    {
        Check c = std::move(running.front());
        running.pop_front();
        const bool done = c.process->waitForFinished(120000);
        const QByteArray err = c.process->readAllStandardError(), out = c.process->readAllStandardOutput();
        EXPECT_TRUE(done && c.process->exitStatus() == QProcess::NormalExit && c.process->exitCode() == 0 &&
                    err.trimmed().isEmpty())
            << c.what << ":\n" << out.left(2000).toStdString() << err.left(2000).toStdString();
        for (const QString &f : std::as_const(c.files)) QFile::remove(f);
    }
    void finishAll()
    {
        for (qsizetype i = 0; i < lintFiles.size(); i += 100)
            check(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet")},
                  lintFiles.mid(i, 100), "SVG and HTML files");
        lintFiles.clear();
        while (!running.empty()) finishOne();
    }

    // Builds, lays out and writes one output; what went wrong goes into the test.
    void produce(TGraphType gt, TIndividuals *persons, const std::string &what)
    {
        SCOPED_TRACE(what);
        TEventCodeSet events;
        if (gt == gtEvents) {
            events.set(evBIRT);
            events.set(evOCCU);
        }
        std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gt, persons, events, nullptr);
        if (!out) { // the factory does not know the type
            unbuilt.insert(int(gt));
            return;
        }
        ++made;
        ASSERT_TRUE(out->LoadLayout(QStringLiteral("Standard"), QString()));
        // The paper the output window gives an output without a printer.
        a4(*out->rendersettings);
        if (auto *book = dynamic_cast<TGraphBookBase *>(out.get()))
            for (int i = 0; i < book->SectionCount(); ++i) a4(*book->Section(i)->rendersettings);
        out->Build();
        LayoutOutput(*out, canvas.get(), 96, 96);
        PrepareAllPages(*out);
        ASSERT_GE(out->numpages, 1);

        const QString name = QStringLiteral("out%1").arg(made);
        const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
        EXPECT_TRUE(SaveAsPDF(*out, pdf)) << host.messages.join(u'\n').toStdString();
        check(QStringLiteral("qpdf"), {QStringLiteral("--check")}, {pdf}, what);

        auto render = [&](const std::function<void(QIODevice &)> &f) {
            QBuffer b;
            b.open(QIODevice::WriteOnly);
            f(b);
            return b.data();
        };
        auto lint = [&](const QString &file, const QByteArray &bytes) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            lintFiles.append(file); // checked together at the end: one xmllint for many files
        };
        if (out->hasRTF) {
            const QStringList fonts = out->EnumFontNames(false);
            const QByteArray rtf = render([&](QIODevice &d) { out->RenderRTF(d, fonts, out->EnumColors()); });
            EXPECT_TRUE(balancedRtf("{\\rtf1" + rtf + "}"));
            const QByteArray txt = render([&](QIODevice &d) { out->RenderTXT(d); });
            EXPECT_FALSE(txt.isEmpty());
        }
        // Lists have no SVG, charts no RTF; HTML is there where the type writes it.
        const QByteArray svg = render([&](QIODevice &d) { out->RenderSVG(d); });
        if (IsChartGraphType(gt)) EXPECT_FALSE(svg.isEmpty());
        if (!svg.isEmpty()) lint(dir.filePath(name + QStringLiteral(".svg")), svg);
        const QByteArray html = render([&](QIODevice &d) { out->RenderHTML(d); });
        if (!html.isEmpty()) lint(dir.filePath(name + QStringLiteral(".html")), "<html><body>" + html + "</body></html>");
        for (const QString &m : std::as_const(host.messages))
            EXPECT_FALSE(m.startsWith(QStringLiteral("PDF Error"))) << m.toStdString();
        host.messages.clear();
    }

    void run(const QString &relative)
    {
        read(relative);
        if (HasFatalFailure()) return;
        const QList<TIndividual *> starts = startPersons();
        // Lists of several persons get the start persons and up to 20 more.
        TIndividuals several;
        for (TIndividual *p : starts) several.append(p);
        for (int i = 0; i < tree->INDIviduals.Count() && several.Count() < 23; i += 7)
            if (!several.contains(tree->INDIviduals.GetItem(i))) several.append(tree->INDIviduals.GetItem(i));
        QElapsedTimer timer;
        timer.start();
        for (int g = 0; g < GraphTypeCount; ++g) {
            const auto gt = TGraphType(g);
            const std::string type = GraphTypeName(gt).toStdString();
            switch (personsOf(gt)) {
            case Persons::None:
                produce(gt, nullptr, type);
                break;
            case Persons::Several:
                produce(gt, &several, type);
                break;
            case Persons::One:
            case Persons::Two:
                for (qsizetype i = 0; i < starts.size(); ++i) {
                    TIndividuals one;
                    one.append(starts[i]);
                    if (personsOf(gt) == Persons::Two) one.append(starts[(i + 1) % starts.size()]);
                    produce(gt, &one, type + " from " + starts[i]->name().toStdString());
                }
                break;
            }
            if (HasFatalFailure()) break;
        }
        finishAll();
        EXPECT_GE(made, 30);
        // Every type but "none" has an output: none is passed over unnoticed.
        for (int g : std::as_const(unbuilt))
            EXPECT_EQ(g, int(gtNone)) << GraphTypeName(TGraphType(g)).toStdString() << " was not made";
        EXPECT_TRUE(unbuilt.contains(int(gtNone)));
        std::printf("%s: %d outputs in %lld ms\n", qPrintable(relative), made, timer.elapsed());
    }

    struct Check {
        std::unique_ptr<QProcess> process;
        std::string what;
        QStringList files;
    };
    QStringList lintFiles;
    std::deque<Check> running;
    QTemporaryDir dir;
    RecordingHost host;
    QImage image{10, 10, QImage::Format_ARGB32_Premultiplied};
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<TPainterCanvas> canvas;
    int made = 0;
    QSet<int> unbuilt;
};

} // namespace

TEST_P(SampleOutputsTest, EveryGraphTypeInEveryFormat)
{
    run(QString::fromLatin1(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleOutputsTest,
                         ::testing::Values("samples/kennedy.ged", "samples/royal92.ged", "samples/pres2020.ged",
                                           "samples/allged.ged", "torture/TGC55C.ged", "torture/TGC55CLF.ged"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return QFileInfo(QString::fromLatin1(info.param)).completeBaseName().toStdString();
                         });

namespace
{
class SampleTitlesTest : public SampleOutputsTest
{
};
} // namespace

// A title names its person with the name's suffix: "Jr." tells a son from a father
// of the same name.
TEST_F(SampleTitlesTest, TitlesNameThePersonWithTheSuffix)
{
    read(QStringLiteral("samples/kennedy.ged"));
    if (HasFatalFailure()) return;
    QList<TIndividual *> juniors;
    for (int i = 0; i < tree->INDIviduals.Count(); ++i)
        if (TIndividual *p = tree->INDIviduals.GetItem(i); p->NameGet(0) && p->NameGet(0)->NameSuffix() == u"Jr.")
            juniors.append(p);
    ASSERT_GE(juniors.size(), 2);
    int named = 0;
    for (int g = 0; g < GraphTypeCount; ++g) {
        const auto gt = TGraphType(g);
        if (personsOf(gt) != Persons::One && personsOf(gt) != Persons::Two) continue;
        TIndividuals persons;
        persons.append(juniors[0]);
        if (personsOf(gt) == Persons::Two) persons.append(juniors[1]);
        std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gt, &persons, TEventCodeSet{}, nullptr);
        if (!out) continue;
        ASSERT_TRUE(out->LoadLayout(QStringLiteral("Standard"), QString()));
        out->Build();
        const QString title = out->caption(0);
        if (!title.contains(juniors[0]->GetLastName())) continue; // a title without the person
        ++named;
        EXPECT_TRUE(title.contains(StripCallNameMarks(juniors[0]->GetFirstName()) + u' ' + juniors[0]->GetLastName() +
                                   QStringLiteral(" Jr.")))
            << GraphTypeName(gt).toStdString() << ": " << title.toStdString();
    }
    EXPECT_GE(named, 8);
}
