/*
 * Builds small trees from generated GEDCOM text, chooses persons for export and checks the written
 * file or the portable folder. The choice is kept as marks in the tree: the Add...ToExport
 * functions and SelectAllForExport set them, ExportedIndividuals reads them back, and a finished
 * write clears them, so a test that writes again has to choose again. A portable copy takes two
 * calls: WritePortableCopy checks the target and returns a plan, and CopyPortableFiles then
 * carries out its steps. The fixtures work in a temporary folder and load their text through a
 * real file, because export rules depend on the name and folder of the tree.
 */
#include "gedcom/ExportSelection.h"
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "gedcom/PortableCopy.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"
#include "model/GEDCOMclassesAge.h"
#include "model/TreeFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

namespace
{

using zolt::test::TreeTest;

// A missing file gives an empty array, just as an empty file does, so callers compare with content
// they know.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns nothing because the ASSERT macros can only be used in void functions. A failure ends
// this helper, not the test that called it. The file is closed when f goes out of scope, so it can
// be read right after the call.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Records of a small GEDCOM text: "I1 Name /Sur/ [M|F] [dead]" persons and
// "F1 HUSB WIFE CHILD..." families ("-" for no partner), in the order given.
QByteArray gedcom(const QStringList &indis, const QStringList &fams, const QByteArray &extra = {})
{
    QByteArray text = "0 HEAD\n1 CHAR UTF-8\n";
    // The lines that link persons to families, collected first because persons are written before
    // the families. "F1 F M C" gives F and M the line "1 FAMS @F1@" and C the line "1 FAMC @F1@";
    // the FAM record below repeats the links from its side.
    QHash<QString, QStringList> links;
    for (const QString &f : fams) {
        // The parts are split at single blanks and the first three are used unchecked, so a family
        // needs an id and two partners, with "-" for one who is missing. Whatever follows is a
        // child.
        const QStringList p = f.split(u' ');
        if (p[1] != u"-") links[p[1]] << "1 FAMS @" + p[0] + "@";
        if (p[2] != u"-") links[p[2]] << "1 FAMS @" + p[0] + "@";
        for (int i = 3; i < p.size(); ++i) links[p[i]] << "1 FAMC @" + p[0] + "@";
    }
    for (const QString &i : indis) {
        const QStringList p = i.split(u' ');
        text += "0 @" + p[0].toUtf8() + "@ INDI\n1 NAME " + p[1].toUtf8() + ' ' + p[2].toUtf8() + '\n';
        // Parts count by position: the fourth is the sex, and a fifth, whatever its text, makes
        // the person dead. A dead person therefore needs a sex as well.
        if (p.size() > 3) text += "1 SEX " + p[3].toUtf8() + '\n';
        if (p.size() > 4) text += "1 DEAT Y\n";
        for (const QString &l : links.value(p[0])) text += l.toUtf8() + '\n';
    }
    for (const QString &f : fams) {
        const QStringList p = f.split(u' ');
        text += "0 @" + p[0].toUtf8() + "@ FAM\n";
        if (p[1] != u"-") text += "1 HUSB @" + p[1].toUtf8() + "@\n";
        if (p[2] != u"-") text += "1 WIFE @" + p[2].toUtf8() + "@\n";
        for (int i = 3; i < p.size(); ++i) text += "1 CHIL @" + p[i].toUtf8() + "@\n";
    }
    // Additional records have to come before the trailer, which ends a GEDCOM file.
    return text + extra + "0 TRLR\n";
}

// Gives each test an empty temporary folder beside the tree of the base class. The folder is a
// member, so it outlives TearDown() and goes with the fixture object.
class ExportTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // Done while the tree is still there, before the base class takes it down.
        UnlockGEDCOMFile();
        TreeTest::TearDown();
    }
    // Reads into the tree the fixture holds at the moment, so a test that wants a fresh one has to
    // replace it before calling this.
    void load(const QByteArray &text, const QString &name = QStringLiteral("family.ged"))
    {
        const QString path = dir.filePath(name);
        writeAll(path, text);
        QString error;
        ASSERT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr, &error)) << error.toStdString();
        // Other checks build on this name: it is the file an export may not overwrite, its folder
        // is where relative media names start, and its stem goes into names such as "family To
        // Go.ged".
        tree->GEDfilename = path; // as the shell names a tree it opened
    }
    // Takes the first match, so given names in a test have to be unique. An unknown name marks the
    // test as failed but does not stop it, and the caller gets null.
    TIndividual *person(const QString &givenName) const
    {
        for (TIndividual *i : tree->INDIviduals)
            if (i->GetFirstName() == givenName) return i;
        ADD_FAILURE() << givenName.toStdString();
        return nullptr;
    }
    // Sorted, so that tests compare who was chosen and not the order in the tree.
    QStringList selected() const
    {
        QStringList names;
        for (TIndividual *i : ExportedIndividuals(*tree)) names << i->GetFirstName();
        names.sort();
        return names;
    }
    // Exported lines end in CR LF. Splitting there gives bare lines, so contains() matches a whole
    // line and not a part of one. Each call writes the same file again and uses up the current
    // choice of persons.
    QStringList exportLines(const TExportOptions &o)
    {
        const QString out = dir.filePath(QStringLiteral("out.ged"));
        WriteExportFile(*tree, out, o);
        return QString::fromUtf8(readAll(out)).split(QStringLiteral("\r\n"));
    }
    QTemporaryDir dir;
};

TEST_F(ExportTest, DescendantsStopAtDepth100WithoutThePartnersThere)
{
    QStringList indis, fams;
    // Generations 0 to 102, each a man G with his wife P. Families exist only for 0 to 101, as
    // each needs a child in the next generation: for g = 4 the text is "F4 I4 W4 I5". The line
    // thus goes on two generations beyond the limit.
    for (int g = 0; g <= 102; ++g) {
        indis << QStringLiteral("I%1 G%1 /Line/ M").arg(g) << QStringLiteral("W%1 P%1 /Wife/ F").arg(g);
        if (g < 102) fams << QStringLiteral("F%1 I%1 W%1 I%2").arg(g).arg(g + 1);
    }
    load(gedcom(indis, fams));
    AddDescendantsToExport(person(QStringLiteral("G0")));
    const QStringList s = selected();
    EXPECT_TRUE(s.contains(u"G100"_qs));
    EXPECT_TRUE(s.contains(u"P99"_qs));
    EXPECT_FALSE(s.contains(u"P100"_qs));
    EXPECT_FALSE(s.contains(u"G101"_qs));
    // G0 to G100 are 101 persons and their wives P0 to P99 another 100. At depth 100 the
    // descendant still counts, but the partner does not.
    EXPECT_EQ(s.size(), 101 + 100);
}

TEST_F(ExportTest, AncestorsFollowBothParentsAndNotSiblings)
{
    // Dad is a child in F2 and a partner in F1, so the search has to climb two families to reach
    // Grandpa, who has no partner there. Sib shares F1 with Child and must stay out.
    load(gedcom({"C Child /A/", "S Sib /A/", "F Dad /A/ M", "M Mum /B/ F", "G Grandpa /A/ M"},
                {"F1 F M C S", "F2 G - F"}));
    AddAncestorsToExport(person(QStringLiteral("Child")));
    // The inner parentheses are needed: the preprocessor would otherwise split the braced list at
    // its commas into several macro arguments.
    EXPECT_EQ(selected(), (QStringList{"Child", "Dad", "Grandpa", "Mum"}));
}

TEST_F(ExportTest, ManyGenerationsOfAncestorsNeedNoDeepStack)
{
    QStringList indis, fams;
    // A single line of fathers: in family g the husband is I(g) and the child I(g-1), so G0 is the
    // youngest. A search that called itself once for each generation would be 20000 calls deep at
    // the end.
    for (int g = 0; g < 20000; ++g) {
        indis << QStringLiteral("I%1 G%1 /Line/ M").arg(g);
        if (g > 0) fams << QStringLiteral("F%1 I%1 - I%2").arg(g).arg(g - 1);
    }
    load(gedcom(indis, fams));
    AddAncestorsToExport(person(QStringLiteral("G0")));
    EXPECT_EQ(ExportedIndividuals(*tree).size(), 20000);
}

// A partner reached through a descendant brings its children of another
// partnership only when it stands later in the list than the one who reached it.
TEST_F(ExportTest, RelativesExpandPartnersLaterInTheList)
{
    struct Case {
        QStringList order;
        bool otherChildIn;
    };
    // Both cases have the same persons and families and differ only in order. Child reaches Spouse
    // through F3. In the first list Spouse stands after Child, so her other family F4 is followed
    // and brings Other and Stepkid. In the second she stands before Child and comes in alone.
    const Case cases[] = {
        {{"C Child /A/ M", "F Dad /A/ M", "M Mum /B/ F", "H Half /C/", "Q Mumsnew /C/ M", "S Spouse /S/ F",
          "O Other /O/ M", "X Stepkid /O/"},
         true},
        {{"S Spouse /S/ F", "O Other /O/ M", "X Stepkid /O/", "C Child /A/ M", "F Dad /A/ M", "M Mum /B/ F",
          "H Half /C/", "Q Mumsnew /C/ M"},
         false},
    };
    for (const Case &c : cases) {
        tree->ClearAllTagsForExport();
        // Each case needs an empty tree, or the persons of the case before would still be in it.
        // The current tree is set again at once, because the pointer set before refers to the
        // deleted one.
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        load(gedcom(c.order, {"F1 F M C", "F2 Q M H", "F3 C S", "F4 O S X"}));
        AddRelativesToExport(*tree, person(QStringLiteral("Child")));
        const QStringList s = selected();
        // These six must be found whatever the order: the parents, the mother's other partner with
        // the half sibling, and the person's own spouse.
        for (const char *in : {"Child", "Dad", "Mum", "Half", "Mumsnew", "Spouse"})
            EXPECT_TRUE(s.contains(QLatin1String(in))) << in;
        EXPECT_EQ(s.contains(u"Stepkid"_qs), c.otherChildIn) << s.join(u',').toStdString();
        EXPECT_EQ(s.contains(u"Other"_qs), c.otherChildIn);
        tree->ClearAllTagsForExport();
    }
}

TEST_F(ExportTest, OptionsShapeTheWrittenFile)
{
    load(gedcom({"A Alive /Smith/ M", "D Gone /Smith/ F dead"}, {"F1 A D"},
                "0 @M1@ OBJE\n1 FILE pic.jpg\n2 FORM jpg\n"));
    // The OBJE record in the text is linked to nobody, so the medium is given to the person here.
    person(QStringLiteral("Alive"))->AddMedium(tree->Multimedias.GetItem(0));

    TExportOptions o;
    o.OptionsWithMedia = meoNone;
    // Needed again before each export below, as the write before it has cleared the choice.
    SelectAllForExport(*tree);
    QStringList lines = exportLines(o);
    EXPECT_TRUE(lines.contains(u"1 CHAR UTF-8"_qs));
    EXPECT_FALSE(lines.join(u'\n').contains(u"OBJE"_qs));

    // Back to the defaults, so that only the option set next can explain the result.
    o = {};
    o.OptionsLiving = olRemoveDataAndName;
    SelectAllForExport(*tree);
    lines = exportLines(o);
    const QString text = lines.join(u'\n');
    EXPECT_FALSE(text.contains(u"Alive"_qs));
    EXPECT_TRUE(text.contains(u"Gone"_qs));
    // Alive is the only man and Gone the only woman, so these two counts show whose data were
    // dropped: the living person's go, the dead one's stay.
    EXPECT_EQ(lines.count(u"1 SEX M"_qs), 0);
    EXPECT_EQ(lines.count(u"1 SEX F"_qs), 1);

    o = {};
    o.OptionsLiving = olRemoveIndi;
    SelectAllForExport(*tree);
    lines = exportLines(o);
    // The blank before INDI keeps the count to record lines. When the living person is left out,
    // the family must lose its HUSB line too, or it would point to a record that is not in the
    // file.
    EXPECT_EQ(lines.filter(u" INDI"_qs).size(), 1);
    EXPECT_EQ(lines.filter(u"HUSB"_qs).size(), 0);
    EXPECT_FALSE(lines.join(u'\n').contains(u"Alive"_qs));

    // Nothing filtered, everybody chosen: the whole tree, media and all.
    o = {};
    o.OptionsWithConfidentialData = true;
    SelectAllForExport(*tree);
    lines = exportLines(o);
    EXPECT_EQ(lines.filter(u" INDI"_qs).size(), 2);
    EXPECT_TRUE(lines.contains(u"1 FILE pic.jpg"_qs));
    EXPECT_TRUE(ExportedIndividuals(*tree).isEmpty()) << "a write ends the export modes";
}

TEST_F(ExportTest, AnExportOntoTheTreesOwnFileIsRefused)
{
    load(gedcom({"A Anna /Smith/ F"}, {}));
    const QString own = dir.filePath(QStringLiteral("family.ged"));
    const QByteArray before = readAll(own);
    SelectAllForExport(*tree);
    // Another spelling of the tree's own path: "/./" and "/sub/.." cancel out, so comparing the
    // two texts would not show that they name one file. The folder sub has to exist for the path
    // to resolve, which is why it is made before the write.
    const QString viaDots = dir.path() + QStringLiteral("/./sub/../family.ged");
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    EXPECT_THROW(WriteExportFile(*tree, viaDots, TExportOptions{}), std::runtime_error);
    // The refusal has to come before the file is opened for writing, which would already have
    // emptied it.
    EXPECT_EQ(readAll(own), before);
    EXPECT_EQ(tree->INDIviduals.Count(), 1);
    // The refused write did not run to its end, so the choice is taken back here.
    tree->ClearAllTagsForExport();
}

TEST_F(ExportTest, MailRecipientsAndFileName)
{
    load(gedcom({"A Anna /Zorn/ F", "B Bert /Adler/ M", "C Carl /None/ M"}, {}), u"My \"Tree\".ged"_qs);
    TEvent *resi = addEvent(person(QStringLiteral("Anna")), evRESI);
    resi->SetAddress(new TAddress);
    // Anna's addresses stand in the opposite order of the expected result and have an empty one
    // between them. The list must give one entry for each address, skip the empty one and be
    // sorted. Carl has no address and does not appear.
    resi->address()->eMail = {"anna@example.org", "", "a2@example.org"};
    TEvent *resi2 = addEvent(person(QStringLiteral("Bert")), evRESI);
    resi2->SetAddress(new TAddress);
    resi2->address()->eMail = {"bert@example.org"};
    EXPECT_EQ(FillMailRecipients(*tree), (QStringList{"Anna Zorn (a2@example.org)", "Anna Zorn (anna@example.org)",
                                                      "Bert Adler (bert@example.org)"}));
    EXPECT_EQ(MailExportFileName(*tree, u"/tmp/x"_qs), u"/tmp/x/My \"Tree\"-export.ged"_qs);
    // A tree that was never given a file name still needs a usable name for the export.
    TFamTree unnamed;
    EXPECT_EQ(QFileInfo(MailExportFileName(unnamed, u"/tmp/x"_qs)).fileName(), u"unnamed-export.ged"_qs);
}

// Sets up a complete source for a portable copy: a program folder, a data folder, a plug-in and
// media, with a subfolder in the place of the stick. The contents differ where names are equal, so
// a test can tell which file was copied.
class PortableCopyTest : public ExportTest
{
public:
    void SetUp() override
    {
        ExportTest::SetUp();
        drive = dir.filePath(QStringLiteral("stick"));
        QDir().mkpath(drive);
        sources.programFile = dir.filePath(QStringLiteral("bin/zolt"));
        writeAll(sources.programFile, "program");
        writeAll(dir.filePath(QStringLiteral("bin/polish.lng")), "lng");
        writeAll(dir.filePath(QStringLiteral("bin/zolt-en.pdf")), "pdf");
        // Lies beside the manual but does not carry the program's name, so it must not be copied.
        writeAll(dir.filePath(QStringLiteral("bin/other.pdf")), "not a manual");
        writeAll(dir.filePath(QStringLiteral("data/polish.lng")), "user copy");
        writeAll(dir.filePath(QStringLiteral("data/russian.lng")), "lng");
        writeAll(dir.filePath(QStringLiteral("plug/libmaps.so")), "so");
        // The order decides: both folders hold a polish.lng, and the one from bin, named first,
        // has to win.
        sources.dataFolders = {dir.filePath(QStringLiteral("bin")), dir.filePath(QStringLiteral("data"))};
        sources.pluginFiles = {dir.filePath(QStringLiteral("plug/libmaps.so"))};
        writeAll(dir.filePath(QStringLiteral("pics/anna.jpg")), "first");
        writeAll(dir.filePath(QStringLiteral("pics/old/anna.jpg")), "second");
        // Four media, one for each way a name is handled: M1 is relative to the tree's folder, M2
        // is absolute and has the same file name as M1, M3 is a web address and stays as it is,
        // and M4 has nothing left but dots once its folders are cut.
        load(gedcom({"A Anna /Smith/ F dead"}, {},
                    "0 @M1@ OBJE\n1 FILE pics/anna.jpg\n2 FORM jpg\n"
                    "0 @M2@ OBJE\n1 FILE " + dir.filePath(QStringLiteral("pics/old/anna.jpg")).toUtf8() +
                        "\n2 FORM jpg\n0 @M3@ OBJE\n1 FILE https://example.org/a.jpg\n2 FORM URL\n"
                        "0 @M4@ OBJE\n1 FILE ..\\..\\..\n2 FORM jpg\n"));
        for (TMultimedia *m : tree->Multimedias) person(QStringLiteral("Anna"))->AddMedium(m);
        SelectAllForExport(*tree);
        options.OptionsINcludeMedia = true;
    }
    QString drive;
    TPortableSources sources;
    TExportOptions options;
};

TEST_F(PortableCopyTest, CopiesProgramCompanionsMediaAndSettings)
{
    // Cleared first, so that a later change mark could only come from the copy, which writes new
    // media names into the file but must leave the tree alone.
    tree->ClearModified();
    const TPortablePlan plan = WritePortableCopy(*tree, drive, u"ZoltToGo/"_qs, options, sources);
    const TCopyResult r = CopyPortableFiles(plan.steps, {});
    EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join(u'\n').toStdString();
    EXPECT_FALSE(tree->Touched());
    const QString t = drive + u"/ZoltToGo/"_qs;
    // The complete folder, so surplus files fail as well. The second anna.jpg gets a number before
    // its suffix, and other.pdf is missing.
    EXPECT_EQ(QDir(t).entryList(QDir::Files, QDir::Name),
              (QStringList{"anna (2).jpg", "anna.jpg", "family To Go.ged", "libmaps.so", "polish.lng",
                           "russian.lng", "zolt", "zolt-en.pdf", "zolt.MobileSettings"}));
    // writeAll() creates the program file without execute permission, so the copy must have added
    // it.
    EXPECT_TRUE(QFileInfo(t + u"zolt"_qs).isExecutable());
    EXPECT_EQ(readAll(t + u"polish.lng"_qs), "lng") << "the program's own file comes first";
    EXPECT_EQ(readAll(t + u"anna.jpg"_qs), "first") << "relative names are taken from the tree's folder";
    EXPECT_EQ(readAll(t + u"anna (2).jpg"_qs), "second");
    const QStringList ged = QString::fromUtf8(readAll(t + u"family To Go.ged"_qs)).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(ged.contains(u"1 FILE anna.jpg"_qs));
    EXPECT_TRUE(ged.contains(u"1 FILE anna (2).jpg"_qs));
    EXPECT_TRUE(ged.contains(u"1 FILE https://example.org/a.jpg"_qs));
    EXPECT_TRUE(ged.contains(u"1 CHAR UTF-8"_qs));
    // A stored name that is only ".." after its folders are cut is not copied anywhere.
    EXPECT_EQ(plan.log.filter(u"not copied"_qs).size(), 1);
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.jpg"}, QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(t + u"autorun.inf"_qs));
}

// Media named like the files the copy writes itself get names of their own, in any
// case: the program, the tree, the settings, a plug-in and a language file on the
// stick are the copy's own.
TEST_F(PortableCopyTest, MediaNeverTakeTheNamesOfTheCopysOwnFiles)
{
    // Each medium has the name of one of the copy's own files, some in other case. Their contents
    // start with "picture ", which none of the copy's own files do.
    QByteArray media;
    int n = 10;
    for (const char *name : {"zolt", "ZOLT.MobileSettings", "Family To Go.GED", "libmaps.so",
                             "Polish.lng", "zolt-en.pdf"}) {
        writeAll(dir.filePath(u"pics/"_qs + QLatin1StringView(name)),
                 QByteArray("picture ") + name);
        media +=
            "0 @M" + QByteArray::number(++n) + "@ OBJE\n1 FILE pics/" + name + "\n2 FORM jpg\n";
    }
    // Replaces the tree SetUp() loaded, so that its four media do not mix with these six. The
    // sources and options stay as they were.
    delete tree;
    tree = new TFamTree;
    SetCurrentTree(tree);
    load(gedcom({"A Anna /Smith/ F dead"}, {}, media));
    for (TMultimedia *m : tree->Multimedias)
        person(QStringLiteral("Anna"))->AddMedium(m);
    SelectAllForExport(*tree);

    const TPortablePlan plan = WritePortableCopy(*tree, drive, u"ZoltToGo/"_qs, options, sources);
    const TCopyResult r = CopyPortableFiles(plan.steps, {});
    EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join(u'\n').toStdString();
    const QString t = drive + u"/ZoltToGo/"_qs;
    EXPECT_EQ(readAll(t + u"zolt"_qs), "program");
    EXPECT_EQ(readAll(t + u"libmaps.so"_qs), "so");
    EXPECT_EQ(readAll(t + u"polish.lng"_qs), "lng");
    EXPECT_EQ(readAll(t + u"zolt-en.pdf"_qs), "pdf");
    EXPECT_TRUE(readAll(t + u"zolt.MobileSettings"_qs).startsWith("[Zolt]"));
    const QStringList ged =
        QString::fromUtf8(readAll(t + u"family To Go.ged"_qs)).split(u"\r\n"_qs);
    // The trailer shows that the file was written to its end, so the counts below speak for the
    // whole of it.
    ASSERT_TRUE(ged.contains(u"0 TRLR"_qs));
    // Each medium went to a file of its own, which the tree names; no two names differ
    // only in case.
    QSet<QString> lower;
    // File systems common on sticks ignore case, so two names that differ only there would be one
    // file and the later copy would replace the earlier.
    for (const QString &f : QDir(t).entryList(QDir::Files)) {
        EXPECT_FALSE(lower.contains(f.toLower())) << f.toStdString();
        lower.insert(f.toLower());
    }
    QStringList files = ged.filter(QRegularExpression(u"^1 FILE "_qs));
    // Six media and the header's own FILE line, which stands first and is taken off before the
    // loop.
    ASSERT_EQ(files.size(), 7);
    EXPECT_EQ(files.takeFirst(), u"1 FILE family To Go.ged"_qs); // the header's
    for (const QString &line : files) {
        // "1 FILE " has seven characters; the rest of the line is the name as it stands in the
        // folder.
        const QString name = line.mid(7);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(readAll(t + name).startsWith("picture "));
    }
}

TEST_F(PortableCopyTest, SettingsKeysInOrder)
{
    // Language and file name are global, so they are set back after the text is made and do not
    // reach other tests.
    CurrentLanguage = lngEXTERNAL;
    LanguageFileName = u"polish.lng"_qs;
    // A storage with a single check in it, enough to see how one is written out.
    struct Storage : TTaskCheckStorage {
        bool Modified() const override { return true; }
        QList<TTaskCheckSetting> Settings() const override
        {
            TTaskCheckSetting c;
            c.ID = 7;
            c.Date1event = evBIRT;
            c.Date2event = evWITN;
            c.Severe = true;
            return {c};
        }
        void LoadSettings(const QList<TTaskCheckSetting> &) override {}
    } storage;
    SetTaskCheckStorage(&storage);
    const QByteArray text = PortableSettingsText(u"family To Go.ged"_qs, u"ZoltToGo/"_qs);
    // The storage is a local object, so it has to be deregistered before the test ends, or the
    // global pointer would outlive it.
    SetTaskCheckStorage(nullptr);
    CurrentLanguage = lngENGLISH;
    LanguageFileName.clear();
    EXPECT_TRUE(text.startsWith("[Zolt]\r\nLastGedcomFile=*:/ZoltToGo/family To Go.ged\r\nLanguage=<extern>\r\n"
                                "LayoutDir=*:/ZoltToGo/\r\nPersonalDir=*:/ZoltToGo/\r\nindi.event1=BIRT\r\n"))
        << text.constData();
    QStringList keys;
    // trimmed() removes the CR left by splitting at LF. A section line has no equals sign and
    // stays whole, so "[TaskCheck]" can be looked up like a key.
    for (const QByteArray &line : text.split('\n')) keys << QString::fromUtf8(line.trimmed().split('=').first());
    const qsizetype lds = keys.indexOf(u"LDS Support"_qs);
    // indexOf() gives -1 for a key that is not there; the test stops then instead of taking five
    // keys from a wrong place.
    ASSERT_GT(lds, 0);
    EXPECT_EQ(keys.mid(lds, 5),
              (QStringList{"LDS Support", "ShowMediaIcons", "TaskAdvisor", "TasksShowOnOpen", "TasksCheckOnOpen"}));
    EXPECT_LT(keys.indexOf(u"Slideshow.Ole"_qs), keys.indexOf(u"LanguageFile"_qs));
    EXPECT_LT(keys.indexOf(u"LanguageFile"_qs), keys.indexOf(u"[TaskCheck]"_qs));
    // The prefix 00 is not the ID, which is 7. Events are written by their tag, as _WTN shows for
    // evWITN.
    EXPECT_TRUE(text.contains("00.Date1event=BIRT\r\n00.Date2=0\r\n00.Date2event=_WTN\r\n"));
    EXPECT_TRUE(text.endsWith("00.Severe=1\r\n"));
}

TEST_F(PortableCopyTest, ATargetThatCannotTakeTheCopyIsReportedBeforeWriting)
{
    // One refused attempt: it must throw and leave the tree marked as modified, since nothing was
    // saved. The persons are chosen again afterwards, so that the next attempt starts from the
    // same state.
    const auto copyFails = [&](const QString &root, const TFreeSpaceFunc &free) {
        tree->MarkModified();
        EXPECT_THROW(WritePortableCopy(*tree, root, u"ZoltToGo/"_qs, options, sources, free), std::runtime_error);
        EXPECT_TRUE(tree->Touched());
        SelectAllForExport(*tree);
    };
    // Reports 1000 free bytes, too little for this copy. The empty folder checked next shows that
    // the space is compared before the first file is written.
    copyFails(drive, [](const QString &) { return qint64(1000); });
    EXPECT_TRUE(QDir(drive + u"/ZoltToGo"_qs).entryList(QDir::Files).isEmpty());
    copyFails(dir.filePath(u"gone"_qs), {});
    // A plain file has the name the target folder needs, so the folder cannot be made.
    writeAll(dir.filePath(u"blocked/ZoltToGo"_qs), "a file in the way");
    copyFails(dir.filePath(u"blocked"_qs), {});
    tree->ClearAllTagsForExport();
}

TEST_F(PortableCopyTest, AReadOnlyTargetIsReportedBeforeWriting)
{
    // Permission bits do not stop root, so under root the write would succeed and the test would
    // fail for no reason.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    QDir().mkpath(dir.filePath(u"ro"_qs));
    // Read and execute let the folder be listed and entered; only creating files in it is
    // forbidden.
    QFile::setPermissions(dir.filePath(u"ro"_qs), QFile::ReadOwner | QFile::ExeOwner);
    tree->MarkModified();
    EXPECT_THROW(WritePortableCopy(*tree, dir.filePath(u"ro"_qs), u"ZoltToGo/"_qs, options, sources, {}),
                 std::runtime_error);
    EXPECT_TRUE(tree->Touched());
    EXPECT_TRUE(QDir(dir.filePath(u"ro"_qs)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // The folder gets its write permission back before the fixture clears up.
    QFile::setPermissions(dir.filePath(u"ro"_qs), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tree->ClearAllTagsForExport();
}

TEST_F(PortableCopyTest, FailedCopiesAreListedAndTheRestGoesOn)
{
    const TPortablePlan plan = WritePortableCopy(*tree, drive, u"ZoltToGo/"_qs, options, sources);
    // The stick is pulled out: a target folder that is no longer there.
    QList<TCopyStep> steps = plan.steps;
    // Both bad steps go in near the front, one with a target folder that does not exist and one
    // with a source that does not, so that good steps follow them and show that the copying goes
    // on.
    steps.insert(1, TCopyStep{sources.programFile, dir.filePath(u"pulled/zolt"_qs)});
    steps.insert(2, TCopyStep{dir.filePath(u"missing.jpg"_qs), plan.folder + u"missing.jpg"_qs});
    QStringList lines;
    const TCopyResult r = CopyPortableFiles(steps, [&](int, const QString &l) { lines << l; });
    EXPECT_EQ(r.failures.size(), 2);
    // Every step is either copied or listed as failed, so with two failures all the others must
    // have been copied.
    EXPECT_EQ(r.copied, steps.size() - 2);
    EXPECT_EQ(lines.filter(u"... failed"_qs).size(), 2);
    // Set before the call, so the run has to notice it without any signal from outside. It is
    // atomic because it is meant to be changed while a copy is running.
    std::atomic_bool cancel = true;
    EXPECT_TRUE(CopyPortableFiles(steps, {}, &cancel).cancelled);
}

} // namespace
