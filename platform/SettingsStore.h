#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The two places the program keeps its settings between runs: the user's
// settings of the product (QSettings "Quor"/"Zolt", sections are groups) and,
// in portable mode, an INI file beside the executable. Which one is used is
// decided afresh on every call by whether the portable file exists, so
// creating it switches the program from its next call on. Nothing is cached.
namespace zolt::settings
{

// The executable whose name and folder decide the portable file; by default
// the running program. Tests point it into a temporary folder. mountRoot
// replaces the mount point of the executable's folder when not empty.
void setExecutablePath(const QString &path, const QString &mountRoot = {});
QString executablePath();

// The executable's path with its extension, if any, replaced by ".MobileSettings".
QString portableFilePath();
bool portableMode();
// Creates an empty portable file unless one exists; false with a reason when
// it cannot be created.
bool createPortableFile(QString *error = nullptr);

// Root of the file system the executable lies on; empty when that is "/".
QString portableDriveRoot();
// A path below the drive root R becomes "*:" and the rest; other paths stay.
QString encodePortablePath(const QString &path);
// "*:" and "*:\" read back as R, "*:" + rest as R + rest; others stay.
QString decodePortablePath(const QString &value);

// Reads; nothing when the value is missing or the place cannot be read. In the
// user's settings, a section (or the main key) that does not exist is read from
// the older product "Quor"/"Kindrel" instead.
std::optional<QString> readString(const QString &section, const QString &name);
// Nothing also when the stored value is no integer.
std::optional<int> readInteger(const QString &section, const QString &name);

// Writes at once; false with file and reason in *error when the write failed.
bool writeString(const QString &section, const QString &name, const QString &value,
                 QString *error = nullptr);
bool writeInteger(const QString &section, const QString &name, int value,
                  QString *error = nullptr);
// Removes an entry; a missing one is no error.
bool deleteKey(const QString &section, const QString &name, QString *error = nullptr);

// Many writes in one go: while a batch lives, writes and reads go to one
// open copy of the settings, which finish() (or the end of the batch) stores
// at once. The place is chosen when the batch starts. One batch at a time.
class WriteBatch
{
public:
    WriteBatch();
    ~WriteBatch();
    WriteBatch(const WriteBatch &) = delete;
    WriteBatch &operator=(const WriteBatch &) = delete;
    // Stores what was written; false with file and reason when a write or
    // the store failed. The batch ends.
    bool finish(QString *error = nullptr);
};

// Every entry of a section as name and text, in stored order (window
// positions are enumerated as a whole). No fallback to the older product.
QList<QPair<QString, QString>> sectionEntries(const QString &section);

} // namespace zolt::settings
