/*
 * Answers questions about the system's printers through Qt and runs print jobs on them. Most calls
 * of the system service first go through PrinterIndex, which reads the printer list anew and may
 * switch to another printer, so even a getter can change the current one. A single QPrinter keeps
 * the chosen layout and paper source; CreateJobPrinter copies both into a fresh QPrinter, which a
 * TPrintJob then owns. A job runs Begin, drawing on Canvas with NewPage between pages, then End.
 */
#include "controls/Printers.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace
{

// Sizes without a positive code all become 256, so several entries of Papers can share that
// number.
int paperNumberOf(const QPageSize &size)
{
    const int id = size.windowsId();
    return id > 0 ? id : UserDefinedPaper;
}

class TSystemPrinterService final : public TPrinterService
{
public:
    bool PrinterNames(QStringList &names) override
    {
        names = QPrinterInfo::availablePrinterNames();
        return true;
    }

    // The current printer is remembered by name, so changes in the list don't shift the choice.
    // With B current in A, B, C, removing B while C is the default selects C and returns 1.
    int PrinterIndex() override
    {
        const QStringList names = QPrinterInfo::availablePrinterNames();
        if (names.isEmpty()) return -1;
        if (m_name.isEmpty() || !names.contains(m_name)) {
            // The first use, or the printer went away: the system's default.
            const QString def = QPrinterInfo::defaultPrinterName();
            select(names.contains(def) ? def : names.first());
        }
        return int(names.indexOf(m_name));
    }

    bool SetPrinterIndex(int index) override
    {
        const QStringList names = QPrinterInfo::availablePrinterNames();
        if (index < 0 || index >= names.size()) return false;
        const QPrinterInfo info = QPrinterInfo::printerInfo(names[index]);
        // A printer that vanished since the list was read leaves the current one and its settings
        // as they were.
        if (info.isNull()) return false;
        select(names[index]);
        return true;
    }

    QString DeviceName() override { return PrinterIndex() >= 0 ? m_name : QString(); }

    // PrinterIndex has to run first: on first use it is what creates m_printer.
    bool HasSettings() override { return PrinterIndex() >= 0 && m_printer; }
    int PaperNumber() override { return HasSettings() ? paperNumberOf(m_printer->pageLayout().pageSize()) : 0; }
    void SetPaperNumber(int number) override
    {
        if (!HasSettings()) return;
        // The printer's own sizes come first; for 256 this takes the first one without a code.
        for (const QPageSize &size : QPrinterInfo::printerInfo(m_name).supportedPageSizes())
            if (paperNumberOf(size) == number) {
                m_printer->setPageSize(size);
                return;
            }
        // A number Qt doesn't know either gives an invalid size, and the paper stays unchanged.
        const QPageSize size(QPageSize::id(number));
        if (size.isValid()) m_printer->setPageSize(size);
    }
    int Orientation() override
    {
        if (!HasSettings()) return 1;
        return m_printer->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    }
    void SetOrientation(int orientation) override
    {
        if (HasSettings())
            m_printer->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    int PaperSource() override { return HasSettings() ? int(m_printer->paperSource()) : 0; }
    void SetPaperSource(int bin) override
    {
        if (HasSettings()) m_printer->setPaperSource(QPrinter::PaperSource(bin));
    }

    QList<TPaperEntry> Papers() override
    {
        QList<TPaperEntry> list;
        if (PrinterIndex() < 0) return list;
        for (const QPageSize &size : QPrinterInfo::printerInfo(m_name).supportedPageSizes())
            list.append({size.name().left(64), paperNumberOf(size)});
        return list;
    }

    QList<TBinEntry> Bins() override
    {
        QList<TBinEntry> list;
        if (!HasSettings()) return list;
        // Qt names only the source in use; the list is not shown anyway.
        const QPrinter::PaperSource s = m_printer->paperSource();
        list.append({binName(s), int(s)});
        return list;
    }

    bool PrintableArea(TPrinterArea &area) override
    {
        if (!HasSettings()) return false;
        QPageLayout layout = m_printer->pageLayout();
        // Changes a local copy, so that minimumMargins comes back in millimetres; the printer's
        // own layout keeps its units.
        layout.setUnits(QPageLayout::Millimeter);
        // The full rectangle follows the orientation: A4 in landscape gives 297 x 210.
        const QRectF full = layout.fullRect(QPageLayout::Millimeter);
        if (full.width() <= 0 || full.height() <= 0) return false;
        // The smallest margins the driver allows are the unprintable edges.
        const QMarginsF min = layout.minimumMargins();
        const double mm = 1.0;
        area.paperWidth = full.width();
        area.paperHeight = full.height();
        area.minLeft = min.left() * mm;
        area.minTop = min.top() * mm;
        area.minRight = min.right() * mm;
        area.minBottom = min.bottom() * mm;
        return true;
    }

    bool ShowDriverDialog(QWidget *parent) override
    {
        if (!HasSettings()) return false;
        // The dialog works on m_printer itself, so a changed layout reaches later jobs through
        // CreateJobPrinter.
        QPageSetupDialog dialog(m_printer.get(), parent);
        return dialog.exec() == QDialog::Accepted;
    }

    std::unique_ptr<QPrinter> CreateJobPrinter() override
    {
        if (!HasSettings()) return nullptr;
        // A separate printer keeps the job's title, copies and full-page mode out of the stored
        // settings.
        auto printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(m_name), QPrinter::HighResolution);
        printer->setPageLayout(m_printer->pageLayout());
        printer->setPaperSource(m_printer->paperSource());
        return printer;
    }

private:
    // Name and printer change together; the new QPrinter drops the settings made on the previous
    // one, even when the name is the same.
    void select(const QString &name)
    {
        m_name = name;
        m_printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name));
    }

    static QString binName(QPrinter::PaperSource s)
    {
        switch (s) {
        case QPrinter::Auto: return QStringLiteral("Auto");
        case QPrinter::Cassette: return QStringLiteral("Cassette");
        case QPrinter::Envelope: return QStringLiteral("Envelope");
        case QPrinter::EnvelopeManual: return QStringLiteral("Envelope manual");
        case QPrinter::FormSource: return QStringLiteral("Form source");
        case QPrinter::LargeCapacity: return QStringLiteral("Large capacity");
        case QPrinter::LargeFormat: return QStringLiteral("Large format");
        case QPrinter::Lower: return QStringLiteral("Lower");
        case QPrinter::MaxPageSource: return QStringLiteral("Max");
        case QPrinter::Middle: return QStringLiteral("Middle");
        case QPrinter::Manual: return QStringLiteral("Manual");
        case QPrinter::Tractor: return QStringLiteral("Tractor");
        case QPrinter::SmallFormat: return QStringLiteral("Small format");
        default: return QStringLiteral("Source %1").arg(int(s));
        }
    }

    QString m_name;
    std::unique_ptr<QPrinter> m_printer;
};

// The function-local static is built on the first call, so callers don't depend on the order in
// which globals are initialised.
std::unique_ptr<TPrinterService> &service()
{
    static std::unique_ptr<TPrinterService> s;
    return s;
}

} // namespace

TPrinterService &Printers()
{
    // Also applies after SetPrinters was given null: the next call creates the system service
    // again.
    if (!service()) service() = CreateSystemPrinterService();
    return *service();
}

// Returns null if no service existed yet. References obtained earlier from Printers() still point
// to the old service and dangle once the returned pointer is dropped.
std::unique_ptr<TPrinterService> SetPrinters(std::unique_ptr<TPrinterService> s)
{
    std::unique_ptr<TPrinterService> old = std::move(service());
    service() = std::move(s);
    return old;
}

std::unique_ptr<TPrinterService> CreateSystemPrinterService()
{
    return std::make_unique<TSystemPrinterService>();
}

TPrintJob::TPrintJob(std::unique_ptr<QPrinter> printer) : m_printer(std::move(printer)) {}

TPrintJob::~TPrintJob() { End(); }

bool TPrintJob::Begin(const QString &title, int copies, bool collate)
{
    // Refuses a missing printer and a job that is already running.
    if (!m_printer || m_painter) return false;
    m_printer->setDocName(title);
    // Zero or negative counts print one copy.
    m_printer->setCopyCount(std::max(1, copies));
    m_printer->setCollateCopies(collate);
    // Page coordinates start at the paper's corner, not at the printable area.
    m_printer->setFullPage(true);
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        // Leaves Canvas() null after a failure, so Begin can be tried again.
        m_painter.reset();
        return false;
    }
    return true;
}

// Begin already opens the first page, so three pages need two calls.
bool TPrintJob::NewPage() { return m_painter && m_printer->newPage(); }

// A second call finds no painter and does nothing, which lets the destructor call it after an
// explicit End.
void TPrintJob::End()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

// Pixels per millimetre, at 25.4 mm to the inch: 600 dpi gives about 23.62. Without a printer it
// is 0, so check before dividing by it.
double TPrintJob::HorzDpmm() const { return m_printer ? m_printer->logicalDpiX() / 25.4 : 0; }
double TPrintJob::VertDpmm() const { return m_printer ? m_printer->logicalDpiY() / 25.4 : 0; }
