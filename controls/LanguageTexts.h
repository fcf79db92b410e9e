#pragma once

#include <QList>
#include <QString>

// Filter strings of the file dialogs ("description|mask" pairs joined with
// "|") and small text routines shared by the windows.

QString GEDCOMFileFilter();
QString GEDCOMSaveFilter();
QString KMLFileFilter();
QString ChartExportFilter(bool textReport);
QString PictureFileFilter();

// What an import plug-in offers to the open dialog.
struct TImportFilter {
    QString filter; // "description|mask"
    QString mask;   // "*.ext"
};
QString ImportFileFilter(const QList<TImportFilter> &plugins = {});

// "2000 Bytes", "2 kB", "2 MB", "3 GB"; halves round to even.
QString FileSizeText(qint64 size);
// Breaks a text at blanks into lines of at most 60 characters where it can (CRLF).
QString WrapText60(const QString &text);
// The first old becomes new; without one, " " and new are appended.
void ReplaceFirst(QString &dest, const QString &old, const QString &replacement);
// Every "%...%" (and a lone "%") becomes value; a value holding "%" is taken as it is.
QString ReplacePercentPlaceholders(const QString &text, const QString &value);
QString StripAmpersand(const QString &text);
QString StripEllipsis(const QString &text);
