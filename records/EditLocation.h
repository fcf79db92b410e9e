#pragma once

// The place editor: one place record, edited in place. Renaming the place
// renames it in every event that names it; coordinates are entered as degrees,
// minutes and seconds with a hemisphere button, as decimal or degree text, or
// from a Maidenhead locator. There is no Cancel: the window writes back when it
// closes.

#include "controls/LoadedFields.h"
#include "controls/ShellWindows.h"
#include "model/RecordWatch.h"

#include <QString>
#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class TCitationList;
class TFamTree;
class TMediaList;
class TNoteList;
class TLocation;
class TRecordFollower;

// A coordinate as entered: deg -1000 means not set; the value is
// (|deg| + min / 60 + sec / 3600) * sign.
struct TMapCoordinate {
    int sign = 1;
    int deg = -1000;
    int min = 0;
    int sec = 0;

    bool IsSet() const { return deg != -1000; }
    // The value in degrees, or -1000.
    double Value() const;
    // Fills the parts from a value in degrees (-1000 clears them), to the
    // nearest second of arc.
    void SetValue(double v);
};

class TEditLocationForm : public QWidget, public IShellWindow
{
    Q_OBJECT
public:
    explicit TEditLocationForm(QWidget *parent = nullptr);
    ~TEditLocationForm() override;

    void SetLocation(TLocation *loc);
    // Fills the coordinate fields; -1000 clears one.
    void setupLongLat(double longitude, double latitude);
    void BuildNotes();
    void BuildSourceCits();
    void BuildMedia();

    // The shell's view of the editor.
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned parts) override;
    void Close() override { close(); }
    QWidget *Widget() override { return this; }
    void WriteBack() override;
    void ShowRecord(TRecord *rec, TRecord *selected = nullptr) override;
    TRecord *EditedRecord() const override;

    // Handlers, public for the tests.
    void LongDegExit();
    void LatDegExit();
    void MinSecExit(QLineEdit *field);
    void ZipChanged();
    void SetHemisphere(bool longitude, bool positive);
    void ConvertButtonClick();
    void MaidenConvertClick();
    // Shows the place on the map, storing the coordinates as entered.
    void MapButtonClick();
    void OKButtonClick();

    // Guarded: the editor closes without writing when its place goes.
    TRecordRef<TLocation> location;
    QString locationname;
    TMapCoordinate maplong;
    TMapCoordinate maplat;
    // The name field and the coordinates as loaded: only what the user changed is
    // written back (a name with spaces, coordinates the fields round, stay).
    TLoadedFields fields;
    double loadedLong = 0, loadedLat = 0;

    QLineEdit *Edit1 = nullptr;
    QLineEdit *EditPLZ = nullptr;
    QLineEdit *EditLongDeg = nullptr;
    QLineEdit *EditLongMin = nullptr;
    QLineEdit *EditLongSec = nullptr;
    QLineEdit *EditLatDeg = nullptr;
    QLineEdit *EditLatMin = nullptr;
    QLineEdit *EditLatSec = nullptr;
    QToolButton *ButtonEastWest = nullptr;
    QToolButton *ButtonNorthSouth = nullptr;
    QMenu *EastWestMenu = nullptr;
    QMenu *NorthSouthMenu = nullptr;
    QToolButton *MapButton = nullptr;
    QPushButton *ConvertButton = nullptr;
    QGroupBox *ConvertGroup = nullptr;
    QLineEdit *Edit2 = nullptr;
    QToolButton *MaidenConvert = nullptr;
    QTabWidget *Pages = nullptr;
    TCitationList *SourceCits = nullptr;
    TNoteList *Notes = nullptr;
    TMediaList *Documents = nullptr;
    QPushButton *ButtonOK = nullptr;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ApplyTexts();
    // The hemisphere button's caption; the sign typed values get comes from it.
    void ShowHemisphere(bool longitude, bool negative);
    QLabel *NameLabel = nullptr;
    QLabel *ZipLabel = nullptr;
    QLabel *LongLabel = nullptr;
    QLabel *LatLabel = nullptr;
    QLabel *LocatorLabel = nullptr;
    bool westShown = false;
    bool southShown = false;
    void DegExit(bool longitude);
    void ShowCoordinate(bool longitude);
    void UpdateMapButton();
    bool LocationAlive() const;
    void Store();
    TFamTree *tree = nullptr;
    TRecordFollower *follower = nullptr;
    bool setup = false;
    bool stored = false;
};

// Asks before a note that only this place has is deleted; tests replace it.
extern std::function<bool()> EditLocationConfirmDeleteNote;

// The one place editor, nil when none is open.
extern TEditLocationForm *EditLocationForm;
// The editor, made when missing.
TEditLocationForm *OpenEditLocationForm();
// Opens place in a new editor, closing an open one first (which stores its place).
void ShowLocationEditor(TLocation *place);
// Renames the place name old to name in every event of every person and family
// that names it exactly; the number of events renamed.
int RenamePlaceInEvents(TFamTree *tree, const QString &old, const QString &name);
