/*
 * Stands in for the printer service with state that tests set directly through public fields.
 * Selecting a printer decides whether there are settings, papers, a printable area and a job
 * printer; paper and orientation then shape the area and the PDF page alike. FakePrintersScope
 * puts such a fake in place of the installed service and puts the former one back when it ends.
 */
#pragma once

#include "controls/Printers.h"

#include <QPageSize>
#include <QPrinter>

// Two printers with their own paper lists and a 4.2 mm unprintable edge; jobs
// go into a PDF file.
class FakePrinters : public TPrinterService
{
public:
    struct Printer {
        QString name;
        QList<TPaperEntry> papers;
    };
    QList<Printer> printers{
        {QStringLiteral("Zeta Laser"),
         {{QStringLiteral("A4"), 9}, {QStringLiteral("Letter"), 1}, {QStringLiteral("Custom"), 256}}},
        {QStringLiteral("Alpha Inkjet"),
         {{QStringLiteral("A4"), 9}, {QStringLiteral("A3"), 8}, {QStringLiteral("Legal"), 5},
          {QStringLiteral("Banner"), 1200}}},
    };
    // Index into printers; -1 stands for no usable printer, and the methods that depend on
    // HasSettings then return empty results.
    int current = 0;
    int paper = 9;
    int orientation = 1;
    int source = 7;
    double edge = 4.2;
    // A switch to this index is refused. The default -1 blocks no real printer.
    int failingIndex = -1;
    bool listFails = false;
    // Read when the job printer is created, so a test sets it before that.
    QString pdfFile;

    bool PrinterNames(QStringList &names) override
    {
        names.clear();
        if (listFails) return false;
        for (const Printer &p : printers) names.append(p.name);
        return true;
    }
    // Checked against the list on each call, so a test that shortens printers gets -1 instead of
    // an index past the end.
    int PrinterIndex() override { return current < printers.size() ? current : -1; }
    bool SetPrinterIndex(int index) override
    {
        if (index == failingIndex || index < 0 || index >= printers.size()) {
            current = -1; // a failed switch leaves no usable printer
            return false;
        }
        current = index;
        // A switch brings back A4 upright and drops what was chosen for the previous printer; the
        // paper source is kept.
        paper = 9;
        orientation = 1;
        return true;
    }
    QString DeviceName() override { return PrinterIndex() >= 0 ? printers[current].name : QString(); }
    bool HasSettings() override { return PrinterIndex() >= 0; }
    int PaperNumber() override { return paper; }
    void SetPaperNumber(int number) override { paper = number; }
    int Orientation() override { return orientation; }
    void SetOrientation(int o) override { orientation = o; }
    int PaperSource() override { return source; }
    void SetPaperSource(int bin) override { source = bin; }
    QList<TPaperEntry> Papers() override { return HasSettings() ? printers[current].papers : QList<TPaperEntry>{}; }
    QList<TBinEntry> Bins() override
    {
        return {{QStringLiteral("Automatically select"), 7}, {QStringLiteral("Tray 1"), 1}};
    }
    bool PrintableArea(TPrinterArea &area) override
    {
        if (!HasSettings()) return false;
        QSizeF size = pageSize().size(QPageSize::Millimeter);
        // Orientation 2 swaps the sides: A4 becomes 297 by 210 mm. The edge stays the same on all
        // four sides.
        if (orientation == 2) size.transpose();
        area = {size.width(), size.height(), edge, edge, edge, edge};
        return true;
    }
    bool ShowDriverDialog(QWidget *) override { return false; }
    std::unique_ptr<QPrinter> CreateJobPrinter() override
    {
        if (!HasSettings()) return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfFile);
        printer->setPageSize(pageSize());
        printer->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
        return printer;
    }

private:
    QPageSize pageSize() const
    {
        // Qt maps the Windows paper number to a page size, 9 to A4 and 1 to Letter. Numbers
        // without a size in Qt, such as Custom 256 or Banner 1200, are laid out as A4.
        const QPageSize size(QPageSize::id(paper));
        return size.isValid() ? size : QPageSize(QPageSize::A4);
    }
};

// Installs a fake for the life of a test.
struct FakePrintersScope {
    // Not owned here: the installed service owns the object, so the pointer is good only while the
    // scope lives. It is declared before saved because the initializer of saved already uses it.
    FakePrinters *fake;
    std::unique_ptr<TPrinterService> saved;
    FakePrintersScope() : fake(new FakePrinters), saved(SetPrinters(std::unique_ptr<TPrinterService>(fake))) {}
    ~FakePrintersScope() { SetPrinters(std::move(saved)); }
};
