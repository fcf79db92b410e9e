#pragma once

// The list of layout templates that fit a kind of output: the built-in ones and the
// user's files in the layout folder, each with its preview picture. The ribbon's
// layout gallery, the layout manager and the list wizard show it.

#include <QImage>
#include <QList>
#include <QString>

class QByteArray;

// One listed template: its name ("**Standard" and "*Color" for built-in ones, the
// file name without extension for the user's) and the index of its picture.
struct TLayoutListItem {
    QString name;
    int image = 0;
};
using TLayoutList = QList<TLayoutListItem>;

// A built-in template of the gallery.
struct TBuiltInLayoutEntry {
    const char *listname; // "**Standard", "*Color"
    const char *resource; // "Standard_ZoltChartLayout"
};
// The built-in templates of a kind ("ZoltChartLayout" or "ZoltReportLayout"), in
// gallery order; none for books and other extensions.
QList<TBuiltInLayoutEntry> BuiltInLayoutEntries(const QString &FileExtension);

// The list name without its one or two leading "*".
QString StripBuiltInMarks(const QString &listname);

// The resource of a built-in layout: blanks and dots as "_", then "_" and the kind.
QString BuiltInLayoutResourceName(const QString &LayoutName, const QString &FileExtension);

// The preview picture of a template document: the img "preview" + imageres (for
// example "preview48x48") inside a div of class "preview" in its body, when its src
// is a PNG data URI. A null image when there is none or it cannot be read.
QImage FindLayoutPreview(const QByteArray &xml, const QString &imageres);

// A picture for a template without a preview of its own, size x size pixels: a small
// tree of person boxes in the template's background, person, family and line styles,
// or for a report template a header over rows of person entries. A null image when the
// document is no template.
QImage LayoutSchematic(const QByteArray &xml, int size, bool report);

// Fills l with the templates of FileExtension ("ZoltChartLayout", "ZoltReportLayout"
// or "booklayout"): the built-in ones, then the files of folder with that extension;
// sorted without regard to case, so "**Standard" comes first. images keeps its first
// two pictures; every preview found is appended and its index given to its entry,
// defaultimg to a user's template without a preview (a built-in one without a preview
// gets its schematic). A resource or file that cannot be read as XML is left out.
void BuildListOfLayouts(const QString &FileExtension, TLayoutList &l, int defaultimg, const QString &imageres,
                        QList<QImage> &images, const QString &folder);
// The same over the user's layout folder.
void BuildListOfLayouts(const QString &FileExtension, TLayoutList &l, int defaultimg, const QString &imageres,
                        QList<QImage> &images);
