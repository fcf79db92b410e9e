/*
 * Exercises the printer service and the tiled printing path end to end. The first test asks the
 * system service and branches on whether the machine has printers, so it can run on both kinds.
 * The second prints through a fake whose job printer writes a PDF: it renders one sheet four
 * times, each time with another offset, and has the external qpdf tool judge the file. Order
 * matters there: the PDF path is set before the job printer is created, and the job is ended
 * before qpdf reads the file.
 */
#include "FakePrinters.h"
#include "controls/PrintDocument.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Without printers (the usual headless machine) the system service offers none
// and no job; with printers it names a current one.
TEST(Printers, SystemServiceWithOrWithoutPrinters)
{
    auto service = CreateSystemPrinterService();
    QStringList names;
    // Finding no printers is not a failure: the call must still return true and leave the list
    // empty.
    ASSERT_TRUE(service->PrinterNames(names));
    if (names.isEmpty()) {
        EXPECT_EQ(service->PrinterIndex(), -1);
        EXPECT_FALSE(service->HasSettings());
        EXPECT_FALSE(service->SetPrinterIndex(0));
        EXPECT_TRUE(service->Papers().isEmpty());
        TPrinterArea area;
        EXPECT_FALSE(service->PrintableArea(area));
        EXPECT_EQ(service->CreateJobPrinter(), nullptr);
    } else {
        EXPECT_GE(service->PrinterIndex(), 0);
        EXPECT_FALSE(service->DeviceName().isEmpty());
    }
}

// A 2 x 2 tiled sheet printed tile by tile through the service into a PDF.
TEST(Printers, TiledSheetIntoPdf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakePrintersScope scope;
    scope.fake->pdfFile = dir.filePath(QStringLiteral("tiles.pdf"));

    TQuorPrintDocument doc;
    doc.SetWidth(380);
    doc.SetHeight(560);
    doc.SetPaperWidth(210);
    doc.SetPaperHeight(297);
    doc.SetPageOverlap(5);
    doc.SetLeftMargin(10);
    doc.SetRightMargin(10);
    doc.SetTopMargin(10);
    doc.SetBottomMargin(10);
    doc.SetNumPages(1);
    ASSERT_EQ(doc.PagesWide(), 2);
    ASSERT_EQ(doc.PagesHigh(), 2);

    // The sheet: a 20 mm grid with the sheet's outline and a cross through it.
    int renders = 0;
    doc.OnRender = [&](QObject *, QPainter *c, int, QPoint offset, double hd, double vd, double zoom) {
        ++renders;
        // Turns sheet millimetres into device pixels; the tile's offset is already in pixels, so
        // it is added unscaled.
        auto at = [&](double x, double y) { return QPointF(offset.x() + x * hd * zoom, offset.y() + y * vd * zoom); };
        c->setPen(QPen(Qt::lightGray, 0));
        for (double x = 0; x <= 380; x += 20) c->drawLine(at(x, 0), at(x, 560));
        for (double y = 0; y <= 560; y += 20) c->drawLine(at(0, y), at(380, y));
        c->setPen(QPen(Qt::black, 3));
        c->drawRect(QRectF(at(0, 0), at(380, 560)));
        c->drawLine(at(0, 0), at(380, 560));
        c->drawLine(at(380, 0), at(0, 560));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(int(20 * vd * zoom));
        c->setFont(f);
        c->drawText(at(170, 250), QStringLiteral("ZOLT"));
    };

    TPrintJob job(Printers().CreateJobPrinter());
    ASSERT_TRUE(job.Begin(QStringLiteral("Tiles")));
    const double hd = job.HorzDpmm(), vd = job.VertDpmm();
    const int tiles = doc.PagesWide() * doc.PagesHigh();
    for (int n = 1; n <= tiles; ++n) {
        // Begin has already opened the first page, so only tiles 2 to 4 ask for a new one.
        if (n > 1) ASSERT_TRUE(job.NewPage());
        // Tiles run row by row: n = 3 gives column 0, row 1.
        const int column = (n - 1) % doc.PagesWide(), row = (n - 1) / doc.PagesWide();
        QPainter *c = job.Canvas();
        c->save();
        // The tile's part of the sheet comes into the paper's print area.
        const QRectF area(doc.LeftMargin() * hd, doc.TopMargin() * vd,
                          (doc.PaperWidth() - doc.LeftMargin() - doc.RightMargin()) * hd,
                          (doc.PaperHeight() - doc.TopMargin() - doc.BottomMargin()) * vd);
        c->setClipRect(area);
        // Moves the tile's start onto the margin corner: a sheet point at x = TileStartX(column)
        // lands at LeftMargin * hd. The clip set above keeps the rest of the sheet out of the
        // margins.
        const QPoint offset(qRound((doc.LeftMargin() - doc.TileStartX(column)) * hd),
                            qRound((doc.TopMargin() - doc.TileStartY(row)) * vd));
        doc.Render(nullptr, c, 1, offset, hd, vd, 1);
        c->restore();
    }
    job.End();
    EXPECT_EQ(renders, 4);

    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), scope.fake->pdfFile});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    QProcess pages;
    pages.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), scope.fake->pdfFile});
    ASSERT_TRUE(pages.waitForFinished(30000));
    EXPECT_EQ(pages.readAllStandardOutput().trimmed(), QByteArray("4"));
    // The temporary directory is deleted when the test ends, so this is the way to keep the PDF;
    // QFile::copy does not overwrite an existing file.
    if (qEnvironmentVariableIsSet("ZOLT_KEEP_PDF"))
        QFile::copy(scope.fake->pdfFile, qEnvironmentVariable("ZOLT_KEEP_PDF"));
}
