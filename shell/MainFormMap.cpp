// The map commands: the Start page's map button, the Map page and the
// medium's "to map".
#include "records/EditMultimedia.h"
#include "records/Map.h"
#include "shell/MainForm.h"

#include "model/GEDCOMclassesTree.h"

#include <QAction>

void TMainForm::EditMapExecute()
{
    // The map window is opened only for a loaded tree; without one the command ends silently.
    if (!CurrentTree()) return;
    ShowMapWindow();
}

void TMainForm::ConnectMapCommands()
{
    // An action that Action() does not find is skipped, so a missing name costs only its own
    // connection.
    const auto on = [this](const char *name, auto handler) {
        if (QAction *a = Action(QLatin1String(name))) connect(a, &QAction::triggered, this, handler);
    };
    on("EditMap", [this] { EditMapExecute(); });
    on("MapStandard", [this] { MapSetTypeExecute(0); });
    on("MapStandardPlusGrid", [this] { MapSetTypeExecute(1); });
    // CreateActions uses the same test: when it fails, MapOSM is connected to NotAvailable
    // instead, so the action has one handler in either case.
    if (TMapForm::WebMapAvailable()) on("MapOSM", [this] { MapSetTypeExecute(2); });
    on("MapZoomFit", [this] { MapZoomExecute(&TMapForm::ZoomFitExecute); });
    on("MapZoomIn", [this] { MapZoomExecute(&TMapForm::ZoomInExecute); });
    on("MapZoomOut", [this] { MapZoomExecute(&TMapForm::ZoomOutExecute); });
    on("MapExportToFile", [this] {
        if (MapForm) MapForm->ExportToFileExecute();
        EnableMenus(false);
    });
    on("MediatoMap", [this] { MediatoMapExecute(); });
}

void TMainForm::MapSetTypeExecute(int type)
{
    if (MapForm) MapForm->SetMapType(type);
    EnableMenus(false);
}

void TMainForm::MapZoomExecute(void (TMapForm::*zoom)())
{
    if (MapForm) (MapForm->*zoom)();
}

void TMainForm::MediatoMapExecute()
{
    // The viewer's own ShowMap action decides: a medium whose ShowMap is disabled is left alone,
    // even if the ribbon button could be pressed.
    if (TEditMultimediaForm *viewer = CurrentMedium(); viewer && viewer->ShowMap->isEnabled()) viewer->ShowMapExecute();
    EnableMenus(false);
}
