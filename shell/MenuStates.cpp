/*
 * Turns a snapshot of the program into the ribbon's complete state, without touching any window.
 * ComputeMenuStates first settles the commands that depend on the tree, the map, the medium and
 * the updates, and returns early when there is no output window. With one, it goes on to the
 * layout commands, the frame selection, the font and paragraph commands and the box galleries. The
 * small functions before it turn values into gallery positions, with -1 for no match, and the
 * preset table serves to recognise the current frame's look. Actions are found by name, so a name
 * written here has to match the one the window looks up.
 */
#include "shell/MenuStates.h"

#include <cmath>

namespace
{
// Red lands in the lowest byte and blue in the third, so rgb(0x4F, 0x81, 0xBD) gives 0xBD814F.
// Nothing is masked: each part has to be within 0 to 255, or it spills into its neighbour.
quint32 rgb(int r, int g, int b)
{
    return quint32(r) | (quint32(g) << 8) | (quint32(b) << 16);
}

// Both ends of a range belong to it, so {9, 9} stands for the single value 9. The ranges used
// below start at 1 or higher, which keeps graph type 0 (no output) out of all of them.
bool inList(int v, std::initializer_list<std::pair<int, int>> ranges)
{
    for (auto [lo, hi] : ranges)
        if (v >= lo && v <= hi) return true;
    return false;
}

// The tolerance is absolute, which suits the small offsets, blurs and opacities compared here;
// exact equality could miss a value that went through float, as the presets' shadow values may.
bool same(double a, double b)
{
    return std::fabs(a - b) < 1e-6;
}
} // namespace

// The position in the list is the meaning: preset row * 7 + column, so index 31 is row 4, column
// 3. ComputeMenuStates hands this index out as boxPreset, so reordering rows or columns changes
// which gallery entry is marked. The list is built at the first call and the reference stays valid
// afterwards.
const QList<TFrameStylePreset> &FrameStylePresets()
{
    static const QList<TFrameStylePreset> presets = [] {
        const quint32 white = rgb(255, 255, 255);
        const quint32 columns[7] = {0,
                                    rgb(0x4F, 0x81, 0xBD),
                                    rgb(0xC0, 0x50, 0x4D),
                                    rgb(0x9B, 0xBB, 0x59),
                                    rgb(0x80, 0x64, 0xA2),
                                    rgb(0x4B, 0xAC, 0xC6),
                                    rgb(0xF7, 0x96, 0x46)};
        QList<TFrameStylePreset> list;
        for (int row = 0; row < 13; ++row)
            for (int col = 0; col < 7; ++col) {
                const quint32 c = columns[col];
                TFrameStylePreset p;
                // Fields a row does not set keep the defaults of TFrameStylePreset. The matching
                // in ComputeMenuStates reads them too: a gradient makes it a gradient preset,
                // otherwise a picture name makes it a picture preset, otherwise it counts as a
                // solid fill.
                switch (row) {
                case 0: p.fill = c; break;
                case 1: p.fill = white; p.border = c; p.borderwidth = 2; break;
                case 2: p.fill = c; p.gradient = white; p.gradientangle = 180; p.border = c; p.borderwidth = 1; break;
                case 3: p.fill = c; p.gradient = white; p.gradientangle = 135; p.border = c; p.borderwidth = 1; break;
                // The one row with a shadow. Its fill and border equal those of row 1, so only the
                // shadow tells presets 28 to 34 from 7 to 13.
                case 4:
                    p.fill = white; p.border = c; p.borderwidth = 2;
                    p.shadowcolor = 0; p.shadowx = 1; p.shadowy = 1; p.shadowgauss = 0; p.shadowalpha = 0.5f;
                    break;
                // Row 10 follows the same picture numbering as the default case (10 - 5 = 05) but
                // is filled with the column's colour instead of white, so it needs its own case.
                case 10: p.fill = c; p.colorizedpic = QStringLiteral("*CFRAME05"); p.border = c; break;
                // Rows 5 to 9, 11 and 12. The number is padded to two digits: row 5 gives
                // *CFRAME00 and row 12 gives *CFRAME07.
                default:
                    p.fill = white;
                    p.border = c;
                    p.colorizedpic = QStringLiteral("*CFRAME%1").arg(row - 5, 2, 10, QLatin1Char('0'));
                    break;
                }
                list.append(p);
            }
        return list;
    }();
    return presets;
}

int UpdateCaptionId(int importantUpdates)
{
    return importantUpdates == 0 ? 5793 : importantUpdates == 1 ? 5794 : 5795;
}

// The entries form a grid of three by three, counted row by row. Index 4, the centre, has no
// direction and so no angle. Only the listed angles match: 180 gives 7, while -180 gives -1.
int GradientGalleryIndex(int angle)
{
    switch (angle) {
    case -45: return 0;
    case 0: return 1;
    case 45: return 2;
    case -90: return 3;
    case 90: return 5;
    case -135: return 6;
    case 180: return 7;
    case 135: return 8;
    default: return -1;
    }
}

// The same grid of three by three, by the direction of the offset: index = (y / 2 + 1) * 3 + (x /
// 2 + 1). The offset (2, 0) gives 1 * 3 + 2 = 5. No offset at all would be the centre, 4, which is
// not in the table and gives -1.
int ShadowGalleryIndex(double x, double y)
{
    static const struct {
        int x, y, index;
    } table[] = {{-2, -2, 0}, {0, -2, 1}, {2, -2, 2}, {-2, 0, 3}, {2, 0, 5}, {-2, 2, 6}, {0, 2, 7}, {2, 2, 8}};
    for (const auto &e : table)
        if (same(x, e.x) && same(y, e.y)) return e.index;
    return -1;
}

TMenuStates ComputeMenuStates(const TMenuInputs &in)
{
    TMenuStates s;
    // A later call for the same name replaces the whole entry, including visibility and check
    // mark, so the order of the calls counts where a name is set twice.
    auto set = [&](const QString &name, bool enabled, bool visible = true, bool checked = false) {
        s.actions.insert(name, TActionState{enabled, visible, checked});
    };
    // A tree without a file name counts as absent. The second condition builds on the first, so
    // commands that need persons are off whenever those that need a tree are.
    const bool present = in.treeExists && !in.fileName.isEmpty();
    const bool persons = present && in.persons > 0;

    for (const char *n : {"FileSave", "FileSaveAs", "FileStatus", "FileMerge"}) set(QLatin1String(n), present);
    for (const char *n : {"FileExportGedcom", "FileExportToMail", "FileExportToGo"}) set(QLatin1String(n), persons);
    set(QStringLiteral("EditNewIndi"), present);
    set(QStringLiteral("EditMap"), present);
    for (const char *n : {"EditEditIndi", "EditDeleteIndi", "EditMergeDuplicates", "EditFindDuplicates", "EditLocations",
                          "EditNotes", "EditMedia", "EditSources", "EditTasks", "EditmoreData"})
        set(QLatin1String(n), persons);
    set(QStringLiteral("MapExportToFile"), in.mapVisible);

    const TOutputMenuState *g = in.output;
    s.pages.insert(QStringLiteral("Map"), in.mapVisible);
    s.pages.insert(QStringLiteral("Medium"), in.mediumWithMedium);
    s.pages.insert(QStringLiteral("Layout"), g != nullptr);
    // The Format page needs a selected block as well as an output window; the test of g comes
    // first because it may be null.
    s.pages.insert(QStringLiteral("Format"), g && !g->selected.isEmpty());
    s.pages.insert(QStringLiteral("Tools"), false);

    const TMapMenuState *map = in.map;
    // This guards each use of map below: the window can be visible in the inputs while the pointer
    // is null. The grid command is enabled by visibility alone and needs the pointer just for its
    // check mark.
    const bool mapOn = in.mapVisible && map;
    set(QStringLiteral("MapZoomIn"), mapOn && map->zoomIn);
    set(QStringLiteral("MapZoomOut"), mapOn && map->zoomOut);
    set(QStringLiteral("MapZoomFit"), mapOn && map->zoomFit);
    set(QStringLiteral("MapZoomGrid"), in.mapVisible, true, mapOn && map->grid);
    // Taken from an existing map window even when it is not visible; otherwise mapType keeps -1
    // and the gallery is left as it is.
    if (map) s.mapType = map->mapType;

    const TMediumMenuState *m = in.medium;
    // Pairs each action with the field that holds its state, so one loop serves them all and a new
    // medium command needs only a row here.
    static const std::pair<const char *, TOutputActionState TMediumMenuState::*> media[] = {
        {"MediaSlidePrev", &TMediumMenuState::slidePrev},
        {"MediaSlideNext", &TMediumMenuState::slideNext},
        {"MediaSlidePlay", &TMediumMenuState::slidePlay},
        {"MediaSlideFullscreen", &TMediumMenuState::slideFullscreen},
        {"MediaPlay", &TMediumMenuState::play},
        {"MediaPause", &TMediumMenuState::pause},
        {"MediaStop", &TMediumMenuState::stop},
        {"MediaEditMedium", &TMediumMenuState::edit},
        {"MediaMetadata", &TMediumMenuState::metadata},
        {"MediatoMap", &TMediumMenuState::toMap},
        {"MediaShowPersons", &TMediumMenuState::showPersons}};
    for (const auto &[n, field] : media) {
        const QString name = QLatin1String(n);
        // Only these two commands show a check mark; a checked flag in the other fields is
        // ignored.
        const bool checkable = name == QLatin1String("MediaSlidePlay") || name == QLatin1String("MediaShowPersons");
        set(name, m && (m->*field).enabled, true, m && checkable && (m->*field).checked);
    }
    s.mediumPlayVisible = m && m->hasMedium && (m->kind == 1 || m->kind == 3);
    s.mediumPlayGroupIndex = s.mediumPlayVisible ? 1 : 99;
    for (const char *n : {"EditLastNames", "EditFirstNames", "EditOccupations", "EditReligions", "EditNationalities",
                          "EditEducation", "EditTitles", "EditIslands", "EditEventTypes"})
        set(QLatin1String(n), persons);

    set(QStringLiteral("HelpUpdate2"), in.importantUpdates > 0, in.importantUpdates > 0);
    // The string carries the number of a text, not the text itself: three important updates give
    // "5795". Before the updates are fetched it stays empty, which leaves the caption alone.
    if (in.updatesFetched) s.updateCaption = QString::number(UpdateCaptionId(in.importantUpdates));

    for (const char *n : {"OutputChart", "OutputChartWizard", "OutputList", "OutputListWizard", "OutputBook",
                          "OutputBookWizard"})
        set(QLatin1String(n), persons);
    // The commands of the output galleries, and the two kept beside them.
    for (const char *n : {"ChartAncestors", "ChartAncestorsPage", "ChartAncestorsFan", "ChartDescendants",
                          "ChartHourglass", "ChartHourglassSingleFamily", "ChartHourglassAllRelatives", "ChartCousins",
                          "ReportAncestors", "ReportAhnentafel", "ReportAncestorsTOL", "ReportDescendants",
                          "ReportDescendantsOutline", "ReportRegister", "ReportListOfPersons",
                          "ReportPersonalRecordSheet", "ReportListOfFamilies", "ReportFamilyGroupSheets",
                          "ReportFamilyBook", "ReportListOfRelatives", "ReportEvents", "ReportBirthdays",
                          "ReportLocations", "ReportSources", "ReportTasks", "BookOfAncestors", "BookOfDescendants",
                          "BookOfPersons"})
        set(QLatin1String(n), persons);

    // Frame selection and content presets act on the current output window.
    for (const char *n : {"FrameSelectIndi", "FrameSelectIndi2", "FrameSelectFam", "FrameSelectHeader",
                          "FrameSelectFooter", "FrameSelectBackground", "FrameSelectSubheaders", "FrameSelectEvent",
                          "FrameSelectSource", "FrameSelectLocation", "FrameSelectTask", "FrameSelectTOCentry",
                          "FrameSelectUserDefined", "FrameSelectNone", "FrameContents"})
        set(QLatin1String(n), g != nullptr);

    // Everything after this block may use g without a test. The actions not set on this path are
    // missing from the hash, and state() then answers with the default: disabled, visible,
    // unchecked.
    if (!g) {
        for (const char *n : {"LayoutNavigation", "LayoutPrint", "LayoutExportToWord", "LayoutExportToPDF",
                              "LayoutExportToFile", "LayoutPagePortrait", "LayoutPageLandscape", "LayoutBorders"})
            set(QLatin1String(n), false);
        return s;
    }

    // Takes over the enabled and checked flags but not a visibility: such commands stay visible
    // and are only greyed out.
    auto from = [&](const char *n, const TOutputActionState &a) { set(QLatin1String(n), a.enabled, true, a.checked); };
    from("LayoutNavigation", g->handTool);
    // Printing and the exports are plain commands, so their checked flag is replaced by false
    // instead of being passed on.
    from("LayoutPrint", TOutputActionState{g->print.enabled, false});
    from("LayoutExportToWord", TOutputActionState{g->saveToWord.enabled, false});
    from("LayoutExportToPDF", TOutputActionState{g->saveToPDF.enabled, false});
    from("LayoutExportToFile", TOutputActionState{g->savePrintout.enabled, false});
    from("LayoutPagePortrait", g->portrait);
    from("LayoutPageLandscape", g->landscape);
    from("LayoutBordersShow", g->showBorders);
    from("LayoutBordersMinimize", g->minimiseBorders);
    set(QStringLiteral("LayoutBorders"), true);
    set(QStringLiteral("LayoutGenerationHeaders"), g->generationHeaders.enabled, g->generationHeaders.enabled,
        g->generationHeaders.checked);
    set(QStringLiteral("LayoutSortHeaders"), g->sortHeaders.enabled, g->sortHeaders.enabled, g->sortHeaders.checked);
    set(QStringLiteral("LayoutFamFrames"), g->famFrames.enabled, g->famFrames.enabled, g->famFrames.checked);

    // Without an output the type is not read and 0 stands in, which switches off every command
    // below that goes by ranges of types.
    const int t = g->hasOutput ? g->graphType : 0;
    // These commands disappear where they do not apply, instead of being greyed out.
    auto both = [&](const char *n, bool on) { set(QLatin1String(n), on, on); };
    both("LayoutBookConvert", g->hasOutput && !g->isBook && !g->isTree);
    both("LayoutBookChapters", g->isBook);
    // Types 12 and 22 are left out, as are the charts 1 to 9. The gaps in the ranges here and
    // below are deliberate cases: distances, for example, leave out type 8 while lines include it.
    both("LayoutSortAndGroup", inList(t, {{10, 11}, {13, 21}, {23, 32}}));
    both("LayoutDistances", inList(t, {{2, 7}, {9, 9}}));
    both("LayoutLines", inList(t, {{2, 9}}));
    both("LayoutOptions", inList(t, {{2, 4}, {6, 15}, {17, 22}, {24, 25}, {27, 27}, {30, 33}}));
    set(QStringLiteral("LayoutPageOrientationAuto"), true, g->isTree, g->autoOrientation);
    // The gallery offers the templates of the output in view: charts 1 to 9, lists 10 to 34.
    if (inList(t, {{1, 9}})) s.layoutSection = QStringLiteral("ZoltChartLayout");
    else if (inList(t, {{10, 34}})) s.layoutSection = QStringLiteral("ZoltReportLayout");
    // A layout changed since it was chosen no longer equals its template, so no entry is selected
    // then, nor when the output has no gallery.
    if (!s.layoutSection.isEmpty() && !g->layoutModified) s.layoutSelect = g->layoutName;

    // Frame selection: kind, action.
    static const std::pair<const char *, const char *> frames[] = {
        {"indi", "FrameSelectIndi"},         {"indi2", "FrameSelectIndi2"},        {"family", "FrameSelectFam"},
        {"header", "FrameSelectHeader"},     {"footer", "FrameSelectFooter"},      {"background", "FrameSelectBackground"},
        {"subheader", "FrameSelectSubheaders"}, {"event", "FrameSelectEvent"},     {"source", "FrameSelectSource"},
        {"location", "FrameSelectLocation"}, {"task", "FrameSelectTask"},          {"toc", "FrameSelectTOCentry"},
        {"user", "FrameSelectUserDefined"}};
    int selectedCount = 0;
    for (const auto &[kind, action] : frames) {
        const QString k = QLatin1String(kind);
        // A kind is offered when the output contains it. Families and sub-headers have a second
        // source, a selector of their own, which can offer them even if the contents do not list
        // them.
        bool has = g->contents.contains(k);
        if (k == QLatin1String("family")) has = has || g->ownFamilySelector;
        if (k == QLatin1String("subheader")) has = has || g->ownSubheaderSelector;
        bool isSelected = g->selected.contains(k);
        // The general sub-header command stands for all four levels. Level 1 has the plain name,
        // already tested above, so the loop starts at 2: a selected "subheader3" checks it too.
        if (k == QLatin1String("subheader"))
            for (int level = 2; level <= 4; ++level)
                isSelected = isSelected || g->selected.contains(QStringLiteral("subheader%1").arg(level));
        // While the hand tool's navigation is on, no frame command is shown as checked, even
        // though the selection itself is kept.
        const bool checked = has && isSelected && !g->navigation;
        set(QLatin1String(action), has, has, checked);
        if (checked) {
            // The first checked kind supplies the action for the Format page; the count goes on so
            // that a second kind can revoke it below.
            if (++selectedCount == 1) s.formatAction = QLatin1String(action);
        }
    }
    // Kinds are counted, not frames: "indi" together with "indi2" makes two and gives the caption
    // for several, while sub-headers of levels 2 and 3 make one and keep formatAction.
    if (selectedCount > 1) {
        s.formatAction.clear();
        s.formatCaptionId = 5689;
    }
    // Level 1 is irregular: its block is "subheader" and its edit command has no digit, yet its
    // selection command is FrameSelectSubheader1. For level 2 all three names carry the 2.
    for (int k = 1; k <= 4; ++k) {
        const bool on = g->contents.contains(k == 1 ? QStringLiteral("subheader") : QStringLiteral("subheader%1").arg(k));
        const QString block = k == 1 ? QStringLiteral("subheader") : QStringLiteral("subheader%1").arg(k);
        set(QStringLiteral("FrameSelectSubheader%1").arg(k), on, on, on && !g->navigation && g->selected.contains(block));
        set(k == 1 ? QStringLiteral("FormatContentsSubheaderEdit") : QStringLiteral("FormatContentsSubheader%1Edit").arg(k),
            on, on);
    }
    set(QStringLiteral("FrameSelectNone"), !g->selected.isEmpty(), !g->navigation && !g->selected.isEmpty());
    s.blockCaptions = g->captions;
    set(QStringLiteral("FormatContentsSubheaderGenerationname"), true, inList(t, {{2, 9}}));
    set(QStringLiteral("FormatContentsSubheaderStandard"), true, !inList(t, {{2, 9}}));

    from("FormatFontBold", g->bold);
    from("FormatFontItalic", g->italic);
    from("FormatFontUnderline", g->underline);
    from("FormatFontSuperscript", g->superscript);
    from("FormatFontSubscript", g->subscript);
    from("FormatFontCaseNormal", g->caseNormal);
    from("FormatFontUppercase", g->uppercase);
    from("FormatFontSmallCaps", g->smallCaps);
    set(QStringLiteral("FormatFontCase"), g->caseNormal.enabled || g->uppercase.enabled || g->smallCaps.enabled);
    set(QStringLiteral("FormatFontConditional"), g->bold.enabled);
    set(QStringLiteral("FormatFontColor"), g->bold.enabled);
    from("FormatParagraphAlignLeft", g->alignLeft);
    from("FormatParagraphAlignCenter", g->alignCenter);
    from("FormatParagraphAlignRight", g->alignRight);

    // Either kind of person block is enough for the commands that format by sex or by living;
    // those by lineage also need hasKekule.
    const bool person = g->selected.contains(QStringLiteral("indi")) || g->selected.contains(QStringLiteral("indi2"));
    for (const char *n : {"FormatConditionalBySexTextColor", "FormatConditionalBySexFillColor",
                          "FormatConditionalBySexBorderStyle", "FormatConditionalByLivingTextStyle",
                          "FormatConditionalByLivingFillColor", "FormatConditionalByLivingBorderStyle"})
        set(QLatin1String(n), person);
    for (const char *n : {"FormatConditionalByLineage2", "FormatConditionalByLineage4", "FormatConditionalByLineage8"})
        set(QLatin1String(n), person && g->hasKekule);

    set(QStringLiteral("BoxDesign"), true);
    set(QStringLiteral("BoxTransparent"), true, true, g->fillMode == TOutputMenuState::csmTransparent);
    const quint32 white = 0xFFFFFF;
    // The two gradient galleries exclude each other, by a second colour of white or black. The
    // angle is rounded first, so 44.8 becomes 45 and marks entry 2. Any other second colour leaves
    // both at -1.
    if (g->gradientColor == white) s.lightGradient = GradientGalleryIndex(int(std::lround(g->gradientAngle)));
    else if (g->gradientColor == 0) s.darkGradient = GradientGalleryIndex(int(std::lround(g->gradientAngle)));

    set(QStringLiteral("BoxBorder"), true);
    set(QStringLiteral("BoxBorderNone"), true, true, g->lineWidth == 0);
    static const std::pair<const char *, double> borders[] = {
        {"BoxBorder1f4pt", 0.846667},   {"BoxBorder1f2pt", 1.728611},   {"BoxBorder3f4pt", 2.610556},
        {"BoxBorder1pt", 3.4925},       {"BoxBorder1p1f2pt", 5.256389}, {"BoxBorder2p1f4pt", 7.902222},
        {"BoxBorder3pt", 10.548056},    {"BoxBorder4p1f2pt", 15.839722}, {"BoxBorder6pt", 21.131389}};
    for (const auto &[n, w] : borders) set(QLatin1String(n), true, true, g->lineWidth > w);

    set(QStringLiteral("BoxShadow"), true);
    // Hard and soft shadows share half opacity and black and differ only in the blur, 0 or 0.5. At
    // most one gallery gets an entry; a shadow with other values marks neither.
    if (same(g->shadowGauss, 0) && same(g->shadowAlpha, 0.5) && g->shadowColor == 0)
        s.hardShadow = ShadowGalleryIndex(g->shadowX, g->shadowY);
    else if (same(g->shadowGauss, 0.5) && same(g->shadowAlpha, 0.5) && g->shadowColor == 0)
        s.softShadow = ShadowGalleryIndex(g->shadowX, g->shadowY);
    set(QStringLiteral("BoxShadowOff"), true, true, g->shadowColor == clNone);

    // A frame is compared with the presets only if its border is consistent: no colour with width
    // 0, or a colour with a width that is not negative. The width itself is not compared, so a
    // thicker border can still match its preset.
    if (g->fillMode != TOutputMenuState::csmNone &&
        ((g->lineWidth == 0 && g->borderColor == clNone) || (g->lineWidth >= 0 && g->borderColor != clNone))) {
        const QList<TFrameStylePreset> &presets = FrameStylePresets();
        for (int i = 0; i < presets.size(); ++i) {
            const TFrameStylePreset &p = presets[i];
            bool match;
            // The kind of preset decides which fields count, in this order: gradient, picture,
            // solid. Fill mode is part of each test, so a solid frame cannot match a gradient
            // preset through its colours alone.
            if (p.gradient != clNone)
                match = g->fillMode == TOutputMenuState::csmGradient && g->fillColor == p.fill &&
                        g->gradientColor == p.gradient && g->gradientAngle == p.gradientangle &&
                        g->borderColor == p.border;
            else if (!p.colorizedpic.isEmpty())
                match = g->fillMode == TOutputMenuState::csmColorizeImage && g->borderColor == p.border &&
                        g->fillColor == p.fill && g->picture == p.colorizedpic;
            else
                match = g->fillMode == TOutputMenuState::csmSolid && g->fillColor == p.fill && g->borderColor == p.border;
            // The shadow test below assigns match anew, so a frame that already failed has to
            // leave here or it could match by its shadow alone.
            if (!match) continue;
            // A preset without a shadow demands a frame without one; a shadowed preset demands the
            // same colour, offset, blur and opacity.
            if (p.shadowcolor == clNone)
                match = g->shadowColor == clNone;
            else
                match = g->shadowColor == p.shadowcolor && same(g->shadowX, p.shadowx) && same(g->shadowY, p.shadowy) &&
                        same(g->shadowGauss, p.shadowgauss) && same(g->shadowAlpha, p.shadowalpha);
            if (match) s.boxPreset = i;
        }
    }
    return s;
}
