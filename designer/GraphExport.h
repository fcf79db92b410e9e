#pragma once

// Asks the resolution before a page is saved as a picture, and shows what it means in
// pixels and bytes. The caller sets the page size and the file name, and takes dpi
// after OK.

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
