#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One bookmark: level 1 is a chapter, level 2 a section below the chapter before it.
struct TOutlineEntry
{
    int level = 1;
    QString title;
    int page = 0;     // from 0
    double top = 0;   // in PDF points from the page's foot
};

// Adds bookmarks to a PDF with a classic cross-reference table (as QPdfWriter
// writes it) as an incremental update, and has viewers show them. Returns an
// empty array and the reason if the file is not one it can read.
QByteArray AddPdfOutline(const QByteArray &pdf, const QList<TOutlineEntry> &entries, QString *error);
