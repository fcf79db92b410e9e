#pragma once

// Old layouts: INI files of earlier versions, read report by report into a template
// for import, and the old built-in colour schemes, built from defaults without a file.

#include "templates/Layout.h"

#include <QHash>
#include <QString>

// Old layout files larger than this are refused before reading.
constexpr qint64 MaxIniLayoutBytes = 8 * 1024 * 1024;
// Item and sort-key counts of a file are clamped to this.
constexpr int MaxIniLayoutCount = 10000;

// An old layout file. Its text is Windows-1252; it is decoded once when read, so
// keys with characters beyond ASCII (an item like DEAT."†") are found and values
// come out as they were meant.
class TLayoutIni
{
public:
    // False with a reason for a file that is missing, too large or unreadable.
    bool Load(const QString &path, QString *error = nullptr);
    // The bytes of a file, in Windows-1252.
    void SetBytes(const QByteArray &bytes);

    bool HasSection(const QString &section) const
    {
        return sections.contains(section.toCaseFolded());
    }
    // The value; "" for a missing key.
    QString Value(const QString &section, const QString &key) const;
    // The default for a missing key or a value that is no integer.
    int Int(const QString &section, const QString &key, int def) const;
    double Float(const QString &section, const QString &key, double def) const;

private:
    const QString *find(const QString &section, const QString &key) const;
    // Names case-folded; the first of a name counts. Hashed: a report looks up
    // thousands of keys.
    QHash<QString, QHash<QString, QString>> sections;
};

// The old colour schemes that are built without a file.
bool IsIniLayoutScheme(const QString &layoutname);

// Reads report `section` of main section `mainsection` ("Trees" or "Lists") of the old
// layout `layoutname` into t, whose graphtype the caller has set. ini is the file to
// read, or nullptr to open the layout's file in the layout folder; the schemes read
// no file. A missing file or section reads as one without it: defaults throughout.
// False with a reason only for a layout name that is no plain file name or a file
// too large to read.
bool LoadFromIniFile(TRenderSettings &t, const QString &layoutname, const QString &mainsection,
                     const QString &section, const TLayoutIni *ini = nullptr,
                     QString *error = nullptr);

// The parts, exposed for the layout import.
void ReadIniFont(TRenderFont &font, const TLayoutIni &ini, const QString &section,
                 const QString &prefix);
// False when the frame is absent (its "margin.top" value is empty); the frame is then unchanged.
bool ReadIniFrame(TRenderFrame &frame, const TLayoutIni &ini, const QString &section,
                  const QString &prefix);
