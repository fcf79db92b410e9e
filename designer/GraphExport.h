#pragma once

// Asks the resolution before a page is saved as a picture, and shows what it means in
// pixels and bytes. The caller sets the page size and the file name, and takes dpi
// after OK.

#include "output/OutputSteps.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TGraphExportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGraphExportForm(QWidget *parent = nullptr);

    double widthmm = 0, heightmm = 0;
    QString filename;
    double dpi = 96;
    int w = 0, h = 0;

    QComboBox *ComboDPI = nullptr;
    QLineEdit *EditPixWidth = nullptr, *EditPixHeight = nullptr;
    QLabel *SizeLabel = nullptr, *FreeCaption = nullptr, *FreeLabel = nullptr;
    QPushButton *OKButton = nullptr, *CancelButton = nullptr;

    // The resolution typed or chosen.
    void ComboDPIChange();
    // A pixel width or height typed.
    void EditPixWidthChange();
    void EditPixHeightChange();
    // Keeps dpi within the picture limits and computes w and h.
    void Calc();

    // dpi within 32767 pixels a side and 64,000,000 bytes at 4 bytes a pixel, reduced to
    // three decimals where it had to be.
    static double LimitDpi(double widthmm, double heightmm, double dpi);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showPixels();
    bool m_setting = false;
};

// Replaces exec() in tests; returns the dialog's result.
extern std::function<int(TGraphExportForm *)> GraphExportRunHook;

// Asks how a chart larger than a PDF page may be is written: on pages of paper as it is
// printed, at its own size or a smaller scale, and says how many pages that gives. The
// caller sets the sheet's size and the paper; after OK, tiles holds the scale chosen.
class TGraphPdfTilesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGraphPdfTilesForm(QWidget *parent = nullptr);

    double widthmm = 0, heightmm = 0;
    zolt::TPDFTiles tiles; // the paper in, the tiles at the scale chosen out

    QLabel *InfoLabel = nullptr, *PagesLabel = nullptr;
    QComboBox *ComboScale = nullptr; // per cent of the chart's own size
    QPushButton *OKButton = nullptr, *CancelButton = nullptr;

    // The scale typed or chosen: 1 to 100 per cent; the pages it gives.
    void ComboScaleChange();

protected:
    void showEvent(QShowEvent *event) override;
};

// Replaces exec() in tests; returns the dialog's result.
extern std::function<int(TGraphPdfTilesForm *)> GraphPdfTilesRunHook;
