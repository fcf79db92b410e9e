#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zolt
{

// An INI file that keeps its lines: order, comments, blank lines, spelling and
// line endings survive, and a file saved without changes is byte for byte the
// one that was read. Section and key names compare without regard to case; a
// line is split at its first "="; blanks around names and values and one pair
// of quotes around a value are removed. Values are bytes; the QString accessors
// read and write them as UTF-8. Where a name occurs twice, the first one counts.
class IniFile
{
public:
    IniFile() = default;

    // Reads a file; false with the reason in *error when it cannot be read.
    // The object is emptied first either way.
    [[nodiscard]] bool load(const QString &path, QString *error = nullptr);
    // Takes the text of a file held in memory.
    void setBytes(const QByteArray &bytes);
    // The text as it would be written.
    QByteArray bytes() const;

    // Writes through a temporary file in the same folder that then replaces the
    // target, so a failed write leaves the old file whole. False with the system's
    // reason in *error when anything fails.
    [[nodiscard]] bool save(const QString &path, QString *error = nullptr) const;

    bool isModified() const { return m_modified; }

    QStringList sectionNames() const;
    bool hasSection(const QString &section) const;
    // Key names of a section in line order (a name that repeats is listed each time).
    QStringList keyNames(const QString &section) const;
    // Every key line of a section in order, as name and raw value.
    QList<QPair<QString, QByteArray>> sectionValues(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;

    QByteArray rawValue(const QString &section, const QString &key,
                        const QByteArray &defaultValue = {}) const;
    QString value(const QString &section, const QString &key,
                  const QString &defaultValue = {}) const;
    // An integer value; the default when the key is missing or holds no integer.
    int intValue(const QString &section, const QString &key, int defaultValue = 0) const;

    // Replaces the first line of the key or adds one at the end of the section,
    // adding the section at the end of the file when it is missing.
    void setRawValue(const QString &section, const QString &key, const QByteArray &value);
    void setValue(const QString &section, const QString &key, const QString &value);
    void setIntValue(const QString &section, const QString &key, int value);
    // Removes every line of the key from the section.
    void removeKey(const QString &section, const QString &key);
    // Removes the section header and all lines up to the next section.
    void removeSection(const QString &section);

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QByteArray raw; // the line's text without its ending
        QByteArray eol; // "\r\n", "\n" or empty for a last line without ending
        Kind kind = Kind::Other;
        QString name;     // section or key name
        QByteArray value; // key value, unquoted
    };

    static Line parseLine(const QByteArray &raw, const QByteArray &eol);
    int findSection(const QString &section) const;
    int sectionEnd(int headerIndex) const;
    int findKey(int headerIndex, const QString &key) const;
    QByteArray newline() const;

    QList<Line> m_lines;
    bool m_modified = false;
};

} // namespace zolt
