#pragma once

// The window with what the metadata reader found in a picture: a summary and,
// on demand, every key and value grouped by where it came from.

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class TMetadata;
class TMultimedia;

// The group of a metadata key (0 Exif image ... 8 other) and the caption its
// line gets there.
int MetadataGroup(const QString &key, QString *caption = nullptr);
// The header of a group.
QString MetadataGroupHeader(int group);
// A GPS angle in degrees, minutes and whole seconds with its hemisphere letter.
QString GpsCoordinateText(double angle, QChar hemisphere);
// A metadata date ("2009:07:04 12:00:00") in the user's date format; empty when
// it has no year, month or day.
QString MetadataDateText(const QString &value);

class TMediumMetadataForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMediumMetadataForm(QWidget *parent = nullptr);

    void setFile(const QString &fileName);
    void setImagesize(int width, int height);
    // The metadata stays the caller's; it must outlive the window.
    void setMetadata(const TMetadata *metadata);

    QLabel *DateValue = nullptr;
    QLabel *FileValue = nullptr;
    QLabel *SizeValue = nullptr;
    QLabel *ImageSizeValue = nullptr;
    QLabel *AuthorValue = nullptr;
    QLabel *CopyrightValue = nullptr;
    QLabel *LatitudeValue = nullptr;
    QLabel *LongitudeValue = nullptr;
    QLabel *LocationValue = nullptr;
    QLabel *TitleValue = nullptr;
    QPushButton *DetailsButton = nullptr;
    QTreeWidget *ExifView = nullptr;

    // Shows the window instead of running it modally; tests set it.
    static std::function<void(TMediumMetadataForm *)> ExecHook;

protected:
    void showEvent(QShowEvent *event) override;

private:
    const TMetadata *FMetadata = nullptr;
    QString FFilename;
    int FWidth = 0;
    int FHeight = 0;
};

// Reads the metadata of the medium's picture file and shows it modally. A file
// that is missing or broken shows what could be read.
void ShowMediumMetadata(TMultimedia &medium, QWidget *parent);
