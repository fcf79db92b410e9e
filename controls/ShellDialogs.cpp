#include "controls/ShellDialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

QString QtFileFilter(const QString &barFilter)
{
    const QStringList parts = barFilter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        QStringList masks = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &m : masks) {
            m = m.trimmed();
            if (m == QLatin1String("*.*")) m = QStringLiteral("*");
        }
        // A description such as "all files (*.*)" carries its masks already:
        // Qt reads the last brackets as the masks, so they are replaced.
        const qsizetype open = desc.lastIndexOf(QStringLiteral("(*"));
        if (open > 0 && desc.indexOf(QLatin1Char(')'), open) == desc.size() - 1) desc = desc.left(open).trimmed();
        else if (open > 0) desc.remove(open, desc.indexOf(QLatin1Char(')'), open) + 1 - open), desc = desc.simplified();
        out.append(QStringLiteral("%1 (%2)").arg(desc, masks.join(QLatin1Char(' '))));
    }
    return out.join(QStringLiteral(";;"));
}

namespace
{
// A folder that does not exist (yet) would show as the file name: its
// nearest existing parent is taken instead.
QString existingFolder(QString folder)
{
    while (!folder.isEmpty() && !QDir(folder).exists()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) return QString();
        folder = parent;
    }
    return folder;
}

int filterNumber(const QString &qtFilter, const QString &selected)
{
    const int at = int(qtFilter.split(QStringLiteral(";;")).indexOf(selected));
    return at < 0 ? 1 : at + 1;
}
} // namespace

std::optional<TFileChoice> TQtFileDialogs::Open(QWidget *parent, const QString &filter, const QString &folder)
{
    const QString qt = QtFileFilter(filter);
    QString selected;
    const QString name = QFileDialog::getOpenFileName(parent, QString(), existingFolder(folder), qt, &selected);
    if (name.isEmpty()) return std::nullopt;
    return TFileChoice{name, filterNumber(qt, selected)};
}

std::optional<TFileChoice> TQtFileDialogs::Save(QWidget *parent, const QString &filter, const QString &folder,
                                                const QString &defaultSuffix)
{
    const QString qt = QtFileFilter(filter);
    QFileDialog dialog(parent, QString(), existingFolder(folder), qt);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return TFileChoice{dialog.selectedFiles().first(), filterNumber(qt, dialog.selectedNameFilter())};
}

bool TQtDesktopOpener::OpenFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || info.isExecutable()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}
