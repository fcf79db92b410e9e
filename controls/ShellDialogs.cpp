#include "controls/ShellDialogs.h"

#include "controls/PlainText.h"
#include "controls/RegistryFuncs.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>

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
// The masks of each type of a "desc|masks|desc|masks" filter.
QList<QStringList> filterMasks(const QString &barFilter)
{
    const QStringList parts = barFilter.split(QLatin1Char('|'));
    QList<QStringList> out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &m : masks) m = m.trimmed();
        out.append(masks);
    }
    return out;
}

// "bmp" of "*.bmp"; empty for masks such as "*" or "*.*".
QString maskSuffix(const QString &mask)
{
    if (!mask.startsWith(QStringLiteral("*.")) || mask.size() < 3) return QString();
    const QString suffix = mask.mid(2);
    return suffix.contains(u'*') || suffix.contains(u'?') ? QString() : suffix;
}
} // namespace

QString SaveNameWithType(const QString &name, const QString &barFilter, int chosen, const QString &fallbackSuffix)
{
    const QList<QStringList> types = filterMasks(barFilter);
    const QString fileName = QFileInfo(name).fileName();
    if (fileName.isEmpty()) return name;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString typed = dot < 0 ? QString() : fileName.mid(dot + 1);
    if (!typed.isEmpty())
        for (const QStringList &masks : types)
            for (const QString &m : masks)
                if (maskSuffix(m).compare(typed, Qt::CaseInsensitive) == 0) return name;
    QString suffix;
    if (chosen >= 1 && chosen <= types.size() && !types[chosen - 1].isEmpty())
        suffix = maskSuffix(types[chosen - 1].first());
    if (suffix.isEmpty()) suffix = fallbackSuffix;
    if (suffix.isEmpty()) return name;
    return (name.endsWith(u'.') ? name : name + u'.') + suffix;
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

const QString kFolderSection = QStringLiteral("Folders");

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isAbsolute() && QFileInfo(path).isDir();
}

int filterNumber(const QString &qtFilter, const QString &selected)
{
    const int at = int(qtFilter.split(QStringLiteral(";;")).indexOf(selected));
    return at < 0 ? 1 : at + 1;
}
} // namespace

QString DialogStartFolder(const QString &kind)
{
    const QString last = ReadSettingPath(kFolderSection, kind, QString());
    if (isFolder(last)) return QDir::cleanPath(last);
    if (const TFamTree *tree = CurrentTree()) {
        const QString file = tree->GEDfilename;
        if (!file.startsWith(QLatin1Char('\\')) && QFileInfo(file).isAbsolute()) {
            const QString folder = QFileInfo(file).absolutePath();
            if (isFolder(folder)) return folder;
        }
    }
    if (isFolder(PersonalDir)) return QDir::cleanPath(PersonalDir);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isFolder(documents)) return documents;
    return QDir::homePath();
}

void RememberDialogFolder(const QString &kind, const QString &chosen)
{
    if (chosen.isEmpty()) return;
    const QFileInfo info(chosen);
    if (!info.isAbsolute()) return;
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (isFolder(folder)) WriteSettingPath(kFolderSection, kind, QDir::cleanPath(folder));
}

std::optional<TFileChoice> TQtFileDialogs::Open(QWidget *parent, const QString &filter, const QString &folder)
{
    const QString qt = QtFileFilter(filter);
    QString selected;
    const QString name = QFileDialog::getOpenFileName(parent, QString(), existingFolder(folder), qt, &selected);
    if (name.isEmpty()) return std::nullopt;
    return TFileChoice{name, filterNumber(qt, selected)};
}

namespace
{
// A save dialog in which the chosen type completes the typed name before the
// dialog checks it, so that the question whether to replace a file asks about the
// file that is written.
class TTypedSaveDialog : public QFileDialog
{
public:
    TTypedSaveDialog(QWidget *parent, const QString &folder, const QString &barFilter, const QString &fallback)
        : QFileDialog(parent, QString(), folder, QtFileFilter(barFilter)), m_barFilter(barFilter), m_fallback(fallback)
    {
        setAcceptMode(QFileDialog::AcceptSave);
    }
    int chosenType() const { return filterNumber(QtFileFilter(m_barFilter), selectedNameFilter()); }
    QString completed(const QString &name) const { return SaveNameWithType(name, m_barFilter, chosenType(), m_fallback); }

    void accept() override
    {
        // Qt's own dialog: the name field is ours to complete. A platform dialog
        // has none; its answer is completed after it closed.
        auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QStringList files = selectedFiles();
        if (edit && files.size() == 1 && !QFileInfo(files.first()).isDir()) {
            const QString name = completed(files.first());
            if (name != files.first()) edit->setText(name);
        }
        QFileDialog::accept();
    }

private:
    QString m_barFilter, m_fallback;
};
} // namespace

std::optional<TFileChoice> TQtFileDialogs::Save(QWidget *parent, const QString &filter, const QString &folder,
                                                const QString &defaultSuffix)
{
    TTypedSaveDialog dialog(parent, existingFolder(folder), filter, defaultSuffix);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const QString chosen = dialog.selectedFiles().first();
        const QString name = dialog.completed(chosen);
        // A platform dialog asked about the name as typed: a completed name that
        // exists is shown again, for the dialog to ask about it.
        if (name != chosen && QFileInfo::exists(name)) {
            dialog.selectFile(name);
            continue;
        }
        return TFileChoice{name, dialog.chosenType()};
    }
}

namespace
{
// How long the opener's end is waited for. Openers that hand the file to a
// running desktop end within a second; one still running after this shows it.
constexpr int kOpenerWatchMs = 15000;
} // namespace

bool LaunchWithDesktop(const QUrl &url, std::function<void()> failed)
{
    const auto fail = [&failed] {
        if (failed) failed();
        return false;
    };
    if (!url.isValid() || url.isEmpty()) return fail();
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // No opener of the free desktops: the platform's own way, which tells
        // only whether it could start.
        return QDesktopServices::openUrl(url) || fail();
    }
    // Without a parent: the opener (and a viewer it became) outlives the window,
    // and nothing kills it when the program ends first.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto watched = std::make_shared<bool>(true);
    // Told from the event loop: the caller's message box is not shown inside the
    // process's signal.
    const auto report = [watched, failed] {
        if (!*watched) return;
        *watched = false;
        if (failed) QMetaObject::invokeMethod(qApp, failed, Qt::QueuedConnection);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, watched, report](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) report();
                         *watched = false;
                         process->deleteLater();
                     });
    process->start();
    if (!process->waitForStarted(5000)) {
        qWarning("the desktop's opener did not start: %s", qPrintable(process->errorString()));
        *watched = false;
        // One still starting is deleted when it ends.
        if (process->state() == QProcess::NotRunning) delete process;
        return fail();
    }
    QTimer::singleShot(kOpenerWatchMs, process, [watched] { *watched = false; });
    return true;
}

bool LaunchWithDesktopOrTell(const QUrl &url, QWidget *parent)
{
    return LaunchWithDesktop(url, [owner = QPointer<QWidget>(parent), url] {
        // A folder is named as a path, an address as it was given.
        QString text = GetText(url.isLocalFile() ? 30912 : 30920);
        text.replace(QStringLiteral("%s"), url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile())
                                                             : url.toDisplayString());
        PlainMessageBox(owner, QMessageBox::Warning, QStringLiteral("Zolt!"), text);
    });
}

bool TQtDesktopOpener::OpenFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || info.isExecutable()) return false;
    return LaunchWithDesktop(QUrl::fromLocalFile(info.absoluteFilePath()), {});
}

void TQtDesktopOpener::Open(const QString &fileName, std::function<void()> failed)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || info.isExecutable()) {
        if (failed) failed();
        return;
    }
    LaunchWithDesktop(QUrl::fromLocalFile(info.absoluteFilePath()), std::move(failed));
}
