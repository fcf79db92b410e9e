#pragma once

#include <QPixmap>

class TQuorPrintDocument;

// The paper settings of an output's layout template that the page set-up edits.
struct TPrintRenderSettings {
    double LeftMargin = 10;
    double TopMargin = 10;
    double RightMargin = 10;
    double BottomMargin = 10;
    double Overlap = 5;
    bool AutoOrientation = false;
    bool AutoMinMargins = false;
};

// What the page set-up needs of the output window that opened it.
class TPrintLayoutHost
{
public:
    virtual ~TPrintLayoutHost() = default;
    virtual TPrintRenderSettings RenderSettings() const = 0;
    virtual void SetRenderSettings(const TPrintRenderSettings &settings) = 0;
    // The output is one sheet larger than the paper, printed in tiles.
    virtual bool IsTreeGraph() const = 0;
    // 1 portrait, 2 landscape.
    virtual void SetPageOrientation(int orientation) = 0;
    // Lays the output out again after a change of printer or template.
    virtual void ApplyChanges() = 0;
    // Pages of the output prepared so far (0 while none is known).
    virtual int PageCount() const = 0;
    virtual TQuorPrintDocument *PrintDocument() = 0;
    virtual QPixmap OrientationPicture(bool landscape) const = 0;
};
