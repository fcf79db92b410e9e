/*
 * Checks how ComputeMenuStates turns a plain description of the application's situation into the
 * state of its menu: which commands are enabled, checked or visible, which pages show and which
 * gallery entry is marked. newTree() and output() build a basic input, a test changes the fields
 * it is about, and the result is compared by command or page name. The output, map and medium
 * descriptions are attached by pointer, so they must outlive the calls that use them, and a later
 * change to them counts at the next call without attaching them again.
 */
#include "shell/MenuStates.h"

#include <gtest/gtest.h>

namespace
{
// The file name has to be set along with treeExists, because an empty one counts as no tree even
// when there are persons. No output, map or medium is attached; a test that needs one sets the
// pointer itself.
TMenuInputs newTree(int persons = 0)
{
    TMenuInputs in;
    in.treeExists = true;
    in.fileName = QStringLiteral("\\unnamed");
    in.persons = persons;
    return in;
}

// Starts from a chart with one of its three kinds of frame selected and a solid white fill. In
// each test the names in selected also occur in contents.
TOutputMenuState output()
{
    TOutputMenuState g;
    g.graphType = 2;
    g.isTree = true;
    g.contents = {QStringLiteral("indi"), QStringLiteral("family"), QStringLiteral("header")};
    g.selected = {QStringLiteral("indi")};
    g.fillMode = TOutputMenuState::csmSolid;
    g.fillColor = 0xFFFFFF;
    return g;
}
} // namespace

// With no persons the tree can still be saved, merged and given a new person, while commands that
// need persons to work on, such as the exports and the outputs, are off.
TEST(MenuStates, NewUnsavedTreeWithoutPersons)
{
    const TMenuStates s = ComputeMenuStates(newTree());
    for (const char *on : {"EditNewIndi", "FileSave", "FileSaveAs", "FileStatus", "FileMerge", "EditMap"})
        EXPECT_TRUE(s.state(QLatin1String(on)).enabled) << on;
    for (const char *off : {"FileExportGedcom", "FileExportToMail", "FileExportToGo", "EditEditIndi", "EditDeleteIndi",
                            "OutputChart", "OutputList", "OutputBook", "OutputChartWizard", "EditLastNames",
                            "LayoutPrint", "LayoutNavigation"})
        EXPECT_FALSE(s.state(QLatin1String(off)).enabled) << off;
    for (const char *page : {"Map", "Medium", "Layout", "Format", "Tools"})
        EXPECT_FALSE(s.pages.value(QLatin1String(page))) << page;
}

TEST(MenuStates, PersonsAndNoTree)
{
    EXPECT_TRUE(ComputeMenuStates(newTree(3)).state(QStringLiteral("OutputChart")).enabled);
    EXPECT_TRUE(ComputeMenuStates(newTree(3)).state(QStringLiteral("FileExportGedcom")).enabled);
    // The output galleries' commands follow the output buttons.
    for (const char *n : {"ChartAncestors", "ChartCousins", "ReportTasks", "ReportListOfRelatives", "BookOfPersons"}) {
        EXPECT_TRUE(ComputeMenuStates(newTree(3)).state(QLatin1String(n)).enabled) << n;
        // The entry must be present as well as disabled, so that the next check speaks of a
        // command that is off and not of a name that is absent.
        EXPECT_TRUE(ComputeMenuStates(newTree()).actions.contains(QLatin1String(n))) << n;
        EXPECT_FALSE(ComputeMenuStates(newTree()).state(QLatin1String(n)).enabled) << n;
    }
    // A default input, with no field set, already stands for having no tree.
    TMenuInputs none;
    EXPECT_FALSE(ComputeMenuStates(none).state(QStringLiteral("EditNewIndi")).enabled);
    // A tree whose file name was emptied (a failed read) counts as no tree.
    TMenuInputs failed = newTree(3);
    failed.fileName.clear();
    EXPECT_FALSE(ComputeMenuStates(failed).state(QStringLiteral("FileSave")).enabled);
}

TEST(MenuStates, UpdateCaptions)
{
    // The caption number depends on the count: 0 gives 5793, 1 gives 5794 and 3, as an example of
    // several, gives 5795.
    EXPECT_EQ(UpdateCaptionId(0), 5793);
    EXPECT_EQ(UpdateCaptionId(1), 5794);
    EXPECT_EQ(UpdateCaptionId(3), 5795);
    TMenuInputs in = newTree();
    in.importantUpdates = 2;
    EXPECT_TRUE(ComputeMenuStates(in).state(QStringLiteral("HelpUpdate2")).visible);
    EXPECT_FALSE(ComputeMenuStates(newTree()).state(QStringLiteral("HelpUpdate2")).visible);
}

TEST(MenuStates, OutputWindowShowsLayoutAndFormatPages)
{
    TOutputMenuState g = output();
    // The first value of such a pair is whether the action is enabled, the second whether it is
    // checked. The check of handTool comes back as the check of LayoutNavigation.
    g.handTool = {true, true};
    TMenuInputs in = newTree(3);
    in.output = &g;
    TMenuStates s = ComputeMenuStates(in);
    EXPECT_TRUE(s.pages.value(QStringLiteral("Layout")));
    EXPECT_TRUE(s.pages.value(QStringLiteral("Format")));
    EXPECT_TRUE(s.state(QStringLiteral("LayoutNavigation")).checked);
    EXPECT_TRUE(s.state(QStringLiteral("LayoutDistances")).visible);
    EXPECT_FALSE(s.state(QStringLiteral("LayoutSortAndGroup")).visible);
    // The ancestors page has lines but no distances to set; the fan chart has both.
    for (const auto &[type, distances] : {std::pair{8, false}, std::pair{9, true}, std::pair{7, true}}) {
        // in.output points at g, so the new type takes effect in the next call. The result goes
        // into t, which leaves s as computed for type 2.
        g.graphType = type;
        const TMenuStates t = ComputeMenuStates(in);
        EXPECT_EQ(t.state(QStringLiteral("LayoutDistances")).enabled, distances) << type;
        EXPECT_EQ(t.state(QStringLiteral("LayoutDistances")).visible, distances) << type;
        EXPECT_TRUE(t.state(QStringLiteral("LayoutLines")).enabled) << type;
    }
    g.graphType = 2;
    // s still holds the result for type 2 with only "indi" selected. One selected kind of frame
    // gives the format button that kind's own command; "footer" is not in contents, so its command
    // is hidden.
    EXPECT_EQ(s.formatAction, QStringLiteral("FrameSelectIndi"));
    EXPECT_FALSE(s.state(QStringLiteral("FrameSelectFooter")).visible);

    // With two kinds selected no single command fits, so the action is empty and a general caption
    // takes its place.
    g.selected = {QStringLiteral("indi"), QStringLiteral("header")};
    s = ComputeMenuStates(in);
    EXPECT_EQ(s.formatCaptionId, 5689); // "Multiple Frames"
    EXPECT_TRUE(s.formatAction.isEmpty());

    // With nothing selected the Format page goes away, and the caption number falls back to 0
    // instead of keeping the one for several frames.
    g.selected.clear();
    s = ComputeMenuStates(in);
    EXPECT_FALSE(s.pages.value(QStringLiteral("Format")));
    EXPECT_TRUE(s.formatAction.isEmpty());
    EXPECT_EQ(s.formatCaptionId, 0);
}

TEST(MenuStates, SubheaderLevelsAndTheClearCommand)
{
    TOutputMenuState g = output();
    g.graphType = 10;
    g.isTree = false;
    g.contents = {QStringLiteral("indi"), QStringLiteral("subheader"), QStringLiteral("subheader2"),
                  QStringLiteral("subheader3")};
    g.selected = {QStringLiteral("subheader3")};
    g.captions.insert(QStringLiteral("subheader3"), QStringLiteral("Place"));
    TMenuInputs in = newTree(3);
    in.output = &g;
    TMenuStates s = ComputeMenuStates(in);
    EXPECT_TRUE(s.state(QStringLiteral("FrameSelectSubheaders")).checked) << "any level ticks the group's command";
    EXPECT_EQ(s.formatAction, QStringLiteral("FrameSelectSubheaders"));
    EXPECT_TRUE(s.state(QStringLiteral("FrameSelectSubheader3")).checked);
    EXPECT_FALSE(s.state(QStringLiteral("FrameSelectSubheader2")).checked);
    // Contents stops at the third level, so the command for the fourth is hidden, while the second
    // level is there but not selected and is just unchecked.
    EXPECT_FALSE(s.state(QStringLiteral("FrameSelectSubheader4")).visible);
    EXPECT_TRUE(s.state(QStringLiteral("FrameSelectNone")).visible);
    EXPECT_EQ(s.blockCaptions.value(QStringLiteral("subheader3")), QStringLiteral("Place"));

    // In navigation mode nothing shows as selected.
    g.navigation = true;
    s = ComputeMenuStates(in);
    EXPECT_FALSE(s.state(QStringLiteral("FrameSelectSubheaders")).checked);
    EXPECT_FALSE(s.state(QStringLiteral("FrameSelectNone")).visible);
    g.navigation = false;
    // Outside navigation mode an empty selection disables the command that clears it, as there is
    // nothing left to clear.
    g.selected.clear();
    EXPECT_FALSE(ComputeMenuStates(in).state(QStringLiteral("FrameSelectNone")).enabled);
}

TEST(MenuStates, LayoutGalleryKindAndEntryFollowTheOutputInView)
{
    // section tells which kind of layout gallery is expected and select which entry is marked in
    // it; empty strings mean no gallery and no entry.
    struct Case {
        int graphType;
        bool modified;
        const char *section, *select;
    };
    const Case cases[] = {
        {2, false, "ZoltChartLayout", "Glow"}, {9, false, "ZoltChartLayout", "Glow"},
        {10, false, "ZoltReportLayout", "Glow"}, {34, false, "ZoltReportLayout", "Glow"},
        {15, true, "ZoltReportLayout", ""},     {0, false, "", ""}, // an empty book
        {36, false, "", ""},
    };
    for (const Case &c : cases) {
        TOutputMenuState g = output();
        // isTree stays true from output() in all cases, yet types 10, 34 and 15 expect the report
        // section, so the section has to follow graphType.
        g.graphType = c.graphType;
        g.layoutName = QStringLiteral("Glow");
        // A modified layout keeps its section but marks no entry, although layoutName is still
        // "Glow": type 15 expects "ZoltReportLayout" with an empty selection.
        g.layoutModified = c.modified;
        TMenuInputs in = newTree(3);
        in.output = &g;
        const TMenuStates s = ComputeMenuStates(in);
        EXPECT_EQ(s.layoutSection, QLatin1String(c.section)) << c.graphType;
        EXPECT_EQ(s.layoutSelect, QLatin1String(c.select)) << c.graphType;
    }
}

TEST(MenuStates, GradientGalleries)
{
    // An expected -1 means no entry of that gallery is marked. White is looked up in the light
    // gallery and black in the dark one; any angle without an entry, such as 30, and a colour that
    // is neither, such as 0x0000FF, mark nothing.
    struct Case {
        quint32 colour;
        int angle;
        int light, dark;
    } cases[] = {{0xFFFFFF, -45, 0, -1}, {0xFFFFFF, 30, -1, -1}, {0xFFFFFF, 135, 8, -1},
                 {0x000000, 90, -1, 5},  {0x0000FF, 0, -1, -1}};
    for (const Case &c : cases) {
        TOutputMenuState g = output();
        // The fill mode stays csmSolid from output(), so the match here rests on the colour and
        // the angle.
        g.gradientColor = c.colour;
        g.gradientAngle = c.angle;
        TMenuInputs in = newTree(1);
        in.output = &g;
        const TMenuStates s = ComputeMenuStates(in);
        EXPECT_EQ(s.lightGradient, c.light) << c.angle;
        EXPECT_EQ(s.darkGradient, c.dark) << c.angle;
    }
}

TEST(MenuStates, BorderEntriesUpToTheWidthAreChecked)
{
    TOutputMenuState g = output();
    // A point is 25.4 / 72 = 0.35278 mm. The entries from 1/4 up to and including 1 point are
    // therefore checked, while 1 1/2 points, about 5.29 in this unit, is already too wide. The
    // entry for no border stays off once there is a width.
    g.lineWidth = 3.5278; // 1 point in tenths of a millimetre
    TMenuInputs in = newTree(1);
    in.output = &g;
    const TMenuStates s = ComputeMenuStates(in);
    for (const char *n : {"BoxBorder1f4pt", "BoxBorder1f2pt", "BoxBorder3f4pt", "BoxBorder1pt"})
        EXPECT_TRUE(s.state(QLatin1String(n)).checked) << n;
    for (const char *n : {"BoxBorder1p1f2pt", "BoxBorder6pt", "BoxBorderNone"})
        EXPECT_FALSE(s.state(QLatin1String(n)).checked) << n;
}

TEST(MenuStates, ShadowGalleries)
{
    // Gauss 0 is looked up in the hard gallery and 0.5 in the soft one; 0.3 fits neither. Both
    // expected indexes fit a grid of three by three counted by rows: offset (2, 2) is row 2,
    // column 2, so 2 * 3 + 2 = 8, and (-2, 0) is row 1, column 0, so 3. A zero offset or another
    // colour marks nothing.
    struct Case {
        double gauss, alpha, x, y;
        quint32 colour;
        int hard, soft;
    } cases[] = {{0, 0.5, 2, 2, 0, 8, -1},   {0.5, 0.5, -2, 0, 0, -1, 3}, {0, 0.5, 0, 0, 0, -1, -1},
                 {0, 0.5, 2, 2, 0xFF, -1, -1}, {0.3, 0.5, 2, 2, 0, -1, -1}};
    for (const Case &c : cases) {
        TOutputMenuState g = output();
        g.shadowGauss = c.gauss;
        g.shadowAlpha = c.alpha;
        g.shadowX = c.x;
        g.shadowY = c.y;
        g.shadowColor = c.colour;
        TMenuInputs in = newTree(1);
        in.output = &g;
        const TMenuStates s = ComputeMenuStates(in);
        EXPECT_EQ(s.hardShadow, c.hard) << c.x << "," << c.y;
        EXPECT_EQ(s.softShadow, c.soft) << c.x << "," << c.y;
    }
}

TEST(MenuStates, BoxPresets)
{
    const QList<TFrameStylePreset> &p = FrameStylePresets();
    // The presets form 13 rows of 7, and an index is row * 7 + column, so the last is 12 * 7 + 6 =
    // 90. ASSERT stops the test here if the size differs, before the fixed indexes below could run
    // past the end.
    ASSERT_EQ(p.size(), 91);
    EXPECT_EQ(p[5 * 7].colorizedpic, QStringLiteral("*CFRAME00"));
    EXPECT_EQ(p[12 * 7 + 6].colorizedpic, QStringLiteral("*CFRAME07"));
    // Read from the low byte up, the value is red 0x4F, green 0x81 and blue 0xBD.
    EXPECT_EQ(p[10 * 7 + 1].fill, 0xBD814Fu); // red in the low byte

    // Builds the output a user would have after applying the preset, so that looking it up must
    // lead back to the same index.
    auto selectionOf = [](const TFrameStylePreset &preset) {
        TOutputMenuState g = output();
        g.fillColor = preset.fill;
        g.borderColor = preset.border;
        g.lineWidth = preset.borderwidth;
        // A gradient is taken before a picture, and a preset with neither keeps the csmSolid that
        // output() has set.
        if (preset.gradient != clNone) {
            g.fillMode = TOutputMenuState::csmGradient;
            g.gradientColor = preset.gradient;
            g.gradientAngle = preset.gradientangle;
        } else if (!preset.colorizedpic.isEmpty()) {
            g.fillMode = TOutputMenuState::csmColorizeImage;
            g.picture = preset.colorizedpic;
        }
        g.shadowColor = preset.shadowcolor;
        g.shadowX = preset.shadowx;
        g.shadowY = preset.shadowy;
        g.shadowGauss = preset.shadowgauss;
        g.shadowAlpha = preset.shadowalpha;
        return g;
    };
    // The samples are spread over several rows; 30 and 9 share column 2 and are the pair told
    // apart by the shadow below.
    for (int i : {1, 9, 16, 24, 30, 41, 72, 90}) {
        TOutputMenuState g = selectionOf(p[i]);
        TMenuInputs in = newTree(1);
        in.output = &g;
        EXPECT_EQ(ComputeMenuStates(in).boxPreset, i) << i;
    }
    // The shadow must agree too: row 1 without its shadow is not row 4.
    TOutputMenuState g = selectionOf(p[4 * 7 + 2]);
    // Only the colour is cleared; offsets, blur and alpha remain from preset 30. That must be
    // enough to be recognised as preset 9.
    g.shadowColor = clNone;
    TMenuInputs in = newTree(1);
    in.output = &g;
    EXPECT_EQ(ComputeMenuStates(in).boxPreset, 1 * 7 + 2);
    // No fill mode: nothing is compared.
    g.fillMode = TOutputMenuState::csmNone;
    EXPECT_EQ(ComputeMenuStates(in).boxPreset, -1);
}

TEST(MenuStates, MapWindowStates)
{
    TMapMenuState map;
    map.zoomIn = true;
    map.zoomFit = true;
    map.grid = true;
    map.mapType = 2;
    TMenuInputs in = newTree(1);
    in.map = &map;
    in.mapVisible = true;
    TMenuStates s = ComputeMenuStates(in);
    EXPECT_TRUE(s.pages.value(QStringLiteral("Map")));
    EXPECT_TRUE(s.state(QStringLiteral("MapZoomIn")).enabled);
    EXPECT_FALSE(s.state(QStringLiteral("MapZoomOut")).enabled); // the map's own action is off
    EXPECT_TRUE(s.state(QStringLiteral("MapZoomFit")).enabled);
    EXPECT_TRUE(s.state(QStringLiteral("MapZoomGrid")).checked);
    // No flag is set for the export in this test; it is on while the map window is visible and off
    // once it is hidden.
    EXPECT_TRUE(s.state(QStringLiteral("MapExportToFile")).enabled);
    EXPECT_EQ(s.mapType, 2);

    // A hidden map window: no zoom, no grid, but its map type still shows in the gallery.
    in.mapVisible = false;
    s = ComputeMenuStates(in);
    EXPECT_FALSE(s.pages.value(QStringLiteral("Map")));
    for (const char *n : {"MapZoomIn", "MapZoomFit", "MapZoomGrid", "MapExportToFile"})
        EXPECT_FALSE(s.state(QLatin1String(n)).enabled) << n;
    EXPECT_FALSE(s.state(QStringLiteral("MapZoomGrid")).checked);
    EXPECT_EQ(s.mapType, 2);
    // Without any map attached there is no type to mark, which is reported as -1.
    EXPECT_EQ(ComputeMenuStates(newTree(1)).mapType, -1);
}

TEST(MenuStates, MediumViewerStates)
{
    TMediumMenuState m;
    m.hasMedium = true;
    m.slidePlay = {true, true};
    m.showPersons = {true, true};
    m.edit = {true, true}; // not a checkable action: the check is not taken over
    m.play = {true, false};
    TMenuInputs in = newTree(1);
    in.medium = &m;
    in.mediumWithMedium = true;

    struct Case {
        int kind;
        bool playVisible;
        int groupIndex;
    };
    // Kinds 1 and 3 show the play group and give it group index 1; the other kinds hide it and use
    // 99.
    for (const Case c : {Case{0, false, 99}, Case{1, true, 1}, Case{2, false, 99}, Case{3, true, 1}, Case{4, false, 99}}) {
        m.kind = c.kind;
        const TMenuStates s = ComputeMenuStates(in);
        EXPECT_EQ(s.mediumPlayVisible, c.playVisible) << c.kind;
        EXPECT_EQ(s.mediumPlayGroupIndex, c.groupIndex) << c.kind;
    }
    // m.kind is still 4 from the loop, a kind with the play group hidden. MediaPlay is enabled all
    // the same, because that comes from m.play and not from the kind.
    const TMenuStates s = ComputeMenuStates(in);
    EXPECT_TRUE(s.pages.value(QStringLiteral("Medium")));
    EXPECT_TRUE(s.state(QStringLiteral("MediaSlidePlay")).checked);
    EXPECT_TRUE(s.state(QStringLiteral("MediaShowPersons")).checked);
    EXPECT_TRUE(s.state(QStringLiteral("MediaEditMedium")).enabled);
    EXPECT_FALSE(s.state(QStringLiteral("MediaEditMedium")).checked);
    EXPECT_TRUE(s.state(QStringLiteral("MediaPlay")).enabled);
    EXPECT_FALSE(s.state(QStringLiteral("MediaStop")).enabled);

    // Without a viewer everything is off and unchecked.
    const TMenuStates none = ComputeMenuStates(newTree(1));
    for (const char *n : {"MediaSlidePlay", "MediaShowPersons", "MediaPlay", "MediaEditMedium"}) {
        EXPECT_FALSE(none.state(QLatin1String(n)).enabled) << n;
        EXPECT_FALSE(none.state(QLatin1String(n)).checked) << n;
    }
    EXPECT_FALSE(none.mediumPlayVisible);
    // A viewer without a medium hides the play group.
    m.hasMedium = false;
    // Kind 1 showed the group in the loop above, so hiding it now is due to hasMedium alone;
    // in.mediumWithMedium is still true.
    m.kind = 1;
    EXPECT_FALSE(ComputeMenuStates(in).mediumPlayVisible);
}
