#pragma once

// Saving the layout of an output as a template file of the user, with the two preview
// pictures the galleries and the layout manager show.

#include "templates/Layout.h"

#include <QDialog>
#include <QImage>
#include <QRect>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The file of a layout in a folder: ".ZoltChartLayout" for charts, ".ZoltReportLayout"
// for lists and reports; empty for other graph types.
QString LayoutFileName(const QString &folder, const QString &name, TGraphType graphtype);

// Empty when name may name a layout file, else why not (a UI text). Names are file names
// in the layout folder: no folder separators, no "..", no control characters.
QString LayoutNameProblem(const QString &name);

// The part of a size x size preview a picture of w x h pixels fills: the full width with
// bands above and below, or the full height with bands left and right.
QRect CalcRectangle(int w, int h, int size);

// The 48 x 48 and 96 x 96 previews of a bitmap of at most 192 x 192 pixels: 4 x 4 and
// 2 x 2 averages inside the picture's rectangle, transparent outside.
void CreatePreviewsFromBitmap(const QImage &bitmap, QImage &preview48, QImage &preview96);

// A 192-pixel bitmap of the first page (lists) or of a small sample family (charts),
// drawn with a copy of the template.
QImage RenderLayoutPreview(const TRenderSettings &rendersettings);

// The PNG file of a picture; empty for a null picture.
QByteArray PngBytes(const QImage &image);

class TSaveLayoutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSaveLayoutForm(QWidget *parent = nullptr);

    TRenderSettings *rendersettings = nullptr; // not owned
    QString layoutsection;                     // the graph type's name
    QString layoutname;                        // in: the output's; out: the saved one, empty after Cancel
    QImage preview48, preview96;
    QString folder; // empty: the layout folder of the settings

    QLineEdit *NameEdit = nullptr;
    QLabel *Image48x48 = nullptr;
    QLabel *Image96x96 = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // Messages; tests answer them. Unset: a message box.
    std::function<void(const QString &text)> Message;

    // OK is enabled for a name that is not blank and not one of the three built-in
    // names that cannot be replaced.
    static bool NameAcceptable(const QString &name);
    void MakePreviews();
    // Writes the template under the typed name; false after saying why.
    bool SaveLayout();

protected:
    void showEvent(QShowEvent *event) override;

public slots:
    void accept() override;
    void reject() override;

private:
    void NameEditChange();
    void message(const QString &text);
    bool FShown = false;
};

// Runs the dialog in place of exec() when set (tests); returns the dialog's result.
extern std::function<int(TSaveLayoutForm *)> SaveLayoutRunHook;
