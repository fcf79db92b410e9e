#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;

// The printers of the system and the settings of the current one, as the page
// set-up, the ribbon's paper menu and printing use them. Paper numbers are the
// customary paper codes (A4 = 9, Letter = 1); a paper size without one is the
// user-defined size 256. Orientation 1 is portrait, 2 landscape. Lengths in mm.

struct TPaperEntry {
    QString name;
    int number = 0;
};

struct TBinEntry {
    QString name;
    int number = 0;
};

// The physical paper and the edges the printer cannot print on.
struct TPrinterArea {
    double paperWidth = 0;
    double paperHeight = 0;
    double minLeft = 0;
    double minTop = 0;
    double minRight = 0;
    double minBottom = 0;
};

constexpr int UserDefinedPaper = 256;

class TPrinterService
{
public:
    virtual ~TPrinterService() = default;

    // The printers in the system's order; false when they cannot be listed.
    virtual bool PrinterNames(QStringList &names) = 0;
    // The current printer's index, -1 when there is none.
    virtual int PrinterIndex() = 0;
    // Makes a printer current with its driver's default settings; false on failure.
    virtual bool SetPrinterIndex(int index) = 0;
    virtual QString DeviceName() = 0;

    // The current printer's settings; without a printer there are none.
    virtual bool HasSettings() = 0;
    virtual int PaperNumber() = 0;
    virtual void SetPaperNumber(int number) = 0;
    virtual int Orientation() = 0;
    virtual void SetOrientation(int orientation) = 0;
    virtual int PaperSource() = 0;
    virtual void SetPaperSource(int bin) = 0;

    // The papers and paper sources the current printer offers, in its order.
    virtual QList<TPaperEntry> Papers() = 0;
    virtual QList<TBinEntry> Bins() = 0;
    // The current paper in the current orientation; false when it cannot be read.
    virtual bool PrintableArea(TPrinterArea &area) = 0;

    // The driver's own settings dialog; true when the user confirmed.
    virtual bool ShowDriverDialog(QWidget *parent) = 0;

    // A printer set up for a job on the current printer, or null without one.
    virtual std::unique_ptr<QPrinter> CreateJobPrinter() = 0;
};

// The process-wide service (the system's printers unless replaced).
TPrinterService &Printers();
// Replaces the service, e.g. by a test's fake; returns the one it replaced.
std::unique_ptr<TPrinterService> SetPrinters(std::unique_ptr<TPrinterService> service);

// The system's printers through Qt.
std::unique_ptr<TPrinterService> CreateSystemPrinterService();

// One print job: pages drawn with a painter in device pixels, the paper's
// top-left corner at (0, 0).
class TPrintJob
{
public:
    explicit TPrintJob(std::unique_ptr<QPrinter> printer);
    ~TPrintJob();
    TPrintJob(const TPrintJob &) = delete;
    TPrintJob &operator=(const TPrintJob &) = delete;

    bool Begin(const QString &title, int copies = 1, bool collate = false);
    bool NewPage();
    void End();
    QPainter *Canvas() const { return m_painter.get(); }
    QPrinter *Printer() const { return m_printer.get(); }
    double HorzDpmm() const;
    double VertDpmm() const;

private:
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
};
