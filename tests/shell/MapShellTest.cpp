// The map as a new user meets it: the Start page's map button opens the map in
// the work area with its ribbon page; a place dragged from the places window
// lands on it; the page's commands follow the window.

#include "shell/MainForm.h"

#include "SettingsFixture.h"
#include "controls/QuorListBox.h"
#include "controls/QuorRibbon.h"
#include "controls/QuorRibbonGallery.h"
#include "controls/RecordDrag.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "records/EditLocation.h"
#include "records/GISclasses.h"
#include "records/Locations.h"
#include "records/Map.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTest>
#include <QTimer>

namespace
{

// Bonn is the only place in the tree and comes without coordinates, so the first row of the places
// list is Bonn and its latitude is still unset before the drop.
const QByteArray kGed = "0 HEAD\n1 CHAR UTF-8\n"
                        "0 @I1@ INDI\n1 NAME Hans /Meier/\n1 SEX M\n1 BIRT\n2 PLAC Bonn\n"
                        "0 TRLR\n";

// Runs the whole main window on a small GEDCOM file. The form is made in SetUp and taken down by
// hand in TearDown, since windows, tree, settings and language are reached through globals that
// outlive a single test.
class MapShellTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        const QString path = m_dir.filePath(QStringLiteral("map.ged"));
        // The file has to exist before the form is made, because its path goes in as a program
        // argument.
        writeFile(path, kGed);
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), path});
        form->resize(1400, 900);
        form->show();
        // Loading finishes from the event loop, after show(). qWaitFor keeps events running until
        // firstrun is cleared or 5 seconds pass; only then is the tree worth asking for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        ASSERT_NE(CurrentTree(), nullptr);
    }
    void TearDown() override
    {
        // Windows that were closed with deleteLater die here, while the main window still exists.
        // The second call below takes those queued by the form's own destruction.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UnlockGEDCOMFile();
        // The tree goes after the form, whose windows may still point into it, and the global is
        // cleared at once so that nothing finds the deleted tree.
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        LoadLanguageFile(lngENGLISH, QString());
        SettingsFixture::TearDown();
    }
    bool enabled(const char *name) { return form->Action(QLatin1String(name))->isEnabled(); }

    // Reset in TearDown and not left to the fixture's destructor, which runs only after the tree
    // is gone.
    std::unique_ptr<TMainForm> form;
};

TEST_F(MapShellTest, TheMapButtonOpensTheMapWithItsPageAndCommands)
{
    EXPECT_TRUE(enabled("EditMap"));
    EXPECT_FALSE(enabled("MapZoomIn")) << "no map window yet";
    EXPECT_FALSE(enabled("MapExportToFile"));
    form->Action(QStringLiteral("EditMap"))->trigger();
    ASSERT_NE(MapForm, nullptr);
    // An MDI child's parent widget is its QMdiSubWindow. Had the map opened as a window of its
    // own, the cast would give null.
    auto *sub = qobject_cast<QMdiSubWindow *>(MapForm->parentWidget());
    ASSERT_NE(sub, nullptr) << "a sub-window of the work area";
    EXPECT_EQ(sub->mdiArea(), form->MdiArea);
    EXPECT_TRUE(MapForm->isVisible());
    EXPECT_TRUE(form->Ribbon1->HasTab(form->PageMap));
    EXPECT_EQ(form->Ribbon1->ActivePage(), form->PageMap);
    for (const char *on : {"MapStandard", "MapStandardPlusGrid", "MapZoomFit", "MapZoomIn", "MapZoomOut",
                           "MapExportToFile"})
        EXPECT_TRUE(enabled(on)) << on;
    // The expected value comes from the map form itself, so the test holds in builds with and
    // without the web map.
    EXPECT_EQ(enabled("MapOSM"), TMapForm::WebMapAvailable()) << "the web map, when built";

    form->Action(QStringLiteral("MapStandardPlusGrid"))->trigger();
    EXPECT_EQ(MapForm->maptypeid, 1);
    // The grid is a layer kept in GIS(), so the command has to change two things: the form's map
    // type and that layer's visibility.
    EXPECT_TRUE(GIS().Layers().FindByName(QStringLiteral("Grid"))->visible);
    form->Action(QStringLiteral("MapStandard"))->trigger();
    EXPECT_EQ(MapForm->maptypeid, 0);

    // A copy, because the zoom changes newzoom itself. Zooming in has to narrow the span of
    // longitudes; by how much is left open.
    const TLatLonRect before = MapForm->newzoom;
    form->Action(QStringLiteral("MapZoomIn"))->trigger();
    EXPECT_LT(MapForm->newzoom.lonmax - MapForm->newzoom.lonmin, before.lonmax - before.lonmin);

    // Closing the map hides its page and disables its commands again.
    MapForm->Close();
    // No event loop runs between the lines of a test, so the deferred deletion is carried out
    // here; the checks below need the window to be really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MapForm, nullptr);
    EXPECT_FALSE(form->Ribbon1->HasTab(form->PageMap));
    EXPECT_FALSE(enabled("MapZoomIn"));
}

TEST_F(MapShellTest, APlaceDraggedFromThePlacesWindowLandsOnTheMap)
{
    form->Action(QStringLiteral("EditLocations"))->trigger();
    ASSERT_NE(LocationsForm, nullptr);
    // Called directly so that the rows are there before the model is asked for its first one.
    LocationsForm->Rebuild();
    form->Action(QStringLiteral("EditMap"))->trigger();
    ASSERT_NE(MapForm, nullptr);
    while (MapForm->Timer1->isActive()) MapForm->Timer1Timer();
    // grab() paints the widget at once. With the timer run out before it, the map is drawn in its
    // final position when the drop turns a pixel into coordinates.
    MapForm->PaintBox1->grab();
    // What the places list puts on the drag of its first row.
    QAbstractItemModel *model = LocationsForm->Listbox->model();
    ASSERT_GT(model->rowCount(), 0);
    // mimeData() hands its result to the caller. Both events below keep only the plain pointer, so
    // the data has to outlive them.
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(0, 0)}));
    ASSERT_TRUE(IsRecordDrag(data.get(), dkPlace));
    const QPoint at(MapForm->PaintBox1->width() / 2, MapForm->PaintBox1->height() / 2);
    // Qt delivers a drop only to a widget that accepted the drag on entering. sendEvent goes round
    // that rule, so the acceptance is checked by hand before the drop is sent.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(MapForm->PaintBox1, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(MapForm->PaintBox1, &drop);
    TLocation *bonn = CurrentTree()->Locations.Find(QStringLiteral("Bonn"));
    ASSERT_NE(bonn, nullptr);
    EXPECT_NE(bonn->latitude, TLocation::NotSet);
    EXPECT_TRUE(CurrentTree()->Touched());

    // Its marker, hovered and clicked, opens the place editor.
    int X, Y;
    // Turns the coordinates the drop stored back into a pixel. Click() takes no position, so
    // HoverAt has to come first to choose the marker.
    MapForm->view.project(bonn->longitude, bonn->latitude, X, Y);
    MapForm->HoverAt(QPoint(X, Y));
    MapForm->Click();
    ASSERT_NE(EditLocationForm, nullptr);
    EXPECT_EQ(EditLocationForm->location.get(), bonn);
    EditLocationForm->close();
}

} // namespace
