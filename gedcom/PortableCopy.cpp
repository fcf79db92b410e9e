/*
 * Builds a copy of the program, a tree and its media that runs from a folder on a movable drive.
 * WritePortableCopy writes the GEDCOM and settings files itself and lists everything else as copy
 * steps in the plan it returns; CopyPortableFiles then carries out such a list. Names taken in the
 * target folder are tracked in lower case throughout, so that no two files of the copy meet under
 * one name. Planning failures are thrown, whereas a failed copy step is recorded in the result and
 * the next step goes on.
 */
#include "gedcom/PortableCopy.h"

#include "gedcom/GEDCOMfileWrite.h"
#include "model/DateDisplaySettings.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"
#include "platform/FileReplace.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>

#include <stdexcept>

namespace
{

// Ends the planning with an exception whose message is the text in UTF-8.
[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// Both separators count, since stored names may come from another system: "pics\anna.jpg" gives
// "anna.jpg". With no separator cut is -1 and the whole name comes back; a name ending in one
// gives an empty string.
QString cutFolder(const QString &name)
{
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(cut + 1);
}

// "anna.jpg", "anna (2).jpg", ... ; compared without case, as FAT sticks do.
QString uniqueName(const QString &name, QSet<QString> &taken)
{
    QString candidate = name;
    const QFileInfo fi(name);
    // Just the last suffix is split off, so the number goes before it: "a.tar.gz" becomes "a.tar
    // (2).gz".
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix();
    for (int n = 2; taken.contains(candidate.toLower()); ++n)
        candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    taken.insert(candidate.toLower());
    return candidate;
}

// An empty quick event slot is stored as "----" instead of a tag.
QString eventTagForSettings(TEventCode code)
{
    return code == evNONE ? QStringLiteral("----") : QLatin1String(EventTag(code));
}

} // namespace

TPortableSources RunningProgramSources(const QStringList &pluginFiles)
{
    TPortableSources s;
    s.programFile = QCoreApplication::applicationFilePath();
    s.pluginFiles = pluginFiles;
    // The program's own folder comes first: when both folders hold a file of the same name,
    // WritePortableCopy keeps the one found first.
    s.dataFolders.append(QCoreApplication::applicationDirPath());
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty()) s.dataFolders.append(data);
    return s;
}

// Answers -1 when the volume can't be determined; WritePortableCopy takes a negative number as
// unknown and goes on without the check.
qint64 FreeSpaceOf(const QString &path)
{
    const QStorageInfo info(path);
    return info.isValid() ? info.bytesAvailable() : -1;
}

QString PortableSettingsFileName(const QString &programFile)
{
    const QFileInfo fi(programFile);
    QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at the very start is part of the name, not the start of a suffix: "zolt.exe" gives
    // "zolt.MobileSettings", ".zolt" gives ".zolt.MobileSettings".
    if (dot > 0) name.truncate(dot);
    return name + QStringLiteral(".MobileSettings");
}

// Collects the current global settings as the text of the copy's settings file. The file name is
// appended to subFolder with nothing between them, so subFolder has to bring its own closing
// slash.
QByteArray PortableSettingsText(const QString &gedcomName, const QString &subFolder)
{
    static const char *const kLanguageValues[3] = {"Deutsch", "English", "<extern>"};
    const QString zolt = QStringLiteral("Zolt");
    const QString folder = QStringLiteral("*:/") + subFolder;
    zolt::IniFile ini;
    ini.setBytes("[Zolt]\r\n");
    const auto str = [&](const char *key, const QString &v) { ini.setValue(zolt, QLatin1String(key), v); };
    const auto num = [&](const char *key, int v) { ini.setIntValue(zolt, QLatin1String(key), v); };
    // The drive-relative form reads back as the copy's folder wherever the stick is mounted.
    str("LastGedcomFile", folder + gedcomName);
    // Language numbers from 2 up share the last entry, which keeps the index inside the array; the
    // file of an external language is named further below.
    str("Language", QLatin1String(kLanguageValues[std::min<int>(CurrentLanguage, 2)]));
    str("LayoutDir", folder);
    str("PersonalDir", folder);
    for (int i = 0; i < 8; ++i)
        ini.setValue(zolt, QStringLiteral("indi.event%1").arg(i + 1), eventTagForSettings(IndiQuickEvents[i]));
    for (int i = 0; i < 4; ++i)
        ini.setValue(zolt, QStringLiteral("fam.event%1").arg(i + 1), eventTagForSettings(FamQuickEvents[i]));
    num("LDS Support", LDSSupport);
    num("ShowMediaIcons", ShowMediaIcons);
    num("TaskAdvisor", TaskAdvisor);
    // The task list opens with the checks run at opening; there is no separate setting.
    num("TasksShowOnOpen", TasksCheckOnOpen);
    num("TasksCheckOnOpen", TasksCheckOnOpen);
    num("TasksSortOrder", TasksSortOrder);
    num("TasksShowDone", TasksShowDone);
    num("DontShowWelcomeForm", DontShowWelcomeForm);
    num("ExceptionsToNotes", ExceptionsToNotes);
    num("ConfirmIndividualDelete", ConfirmIndividualDelete);
    num("ConfirmMultipleIndividualDelete", ConfirmMultipleIndiDelete);
    num("ConfirmPartnerDelete", ConfirmPartnerDelete);
    num("ConfirmParentChildDelete", ConfirmParentChildDelete);
    num("ConfirmIndividualUnkownSex", ConfirmUnknownSexBox);
    num("ConfirmDeleteSource", ConfirmSourceDelete);
    num("ConfirmDeleteSourceCitation", ConfirmSourceCitDelete);
    num("ConfirmDeleteRepository", ConfirmRepositoryDelete);
    num("ConfirmDeleteTask", ConfirmTaskDelete);
    num("Date.OverrideSystemFormat", DateOverrideSystemFormat);
    str("Date.OverrideFormat", DateDisplaySettings.Setting);
    num("Date.TwoDigitYearConvert", DateDisplaySettings.YearConvert);
    num("SlideshowDelay", SlideshowDelay);
    num("SlideshowTextDelay", SlideshowTextDelay);
    // Bits of SlideshowMedia: 0 pictures, 1 sound, 2 OLE documents, 3 video.
    num("Slideshow.Images", SlideshowMedia & 1);
    // Each bit is shifted down to give 0 or 1: a value of 9 (binary 1001) writes Images 1, Video
    // 1, Sound 0 and Ole 0.
    num("Slideshow.Video", (SlideshowMedia >> 3) & 1);
    num("Slideshow.Sound", (SlideshowMedia >> 1) & 1);
    num("Slideshow.Ole", (SlideshowMedia >> 2) & 1);
    if (CurrentLanguage == lngEXTERNAL) str("LanguageFile", LanguageFileName);

    // Without a storage, or with one that reports no modification, the copy gets no TaskCheck
    // section.
    if (TTaskCheckStorage *storage = TaskCheckStorage(); storage && storage->Modified()) {
        const QString tc = QStringLiteral("TaskCheck");
        const QList<TTaskCheckSetting> checks = storage->Settings();
        ini.setIntValue(tc, QStringLiteral("Count"), int(checks.size()));
        for (int k = 0; k < checks.size(); ++k) {
            const TTaskCheckSetting &c = checks[k];
            // The keys are numbered from 0 with two upper-case hex digits: check 10 gets the
            // prefix "0A.", check 26 "1A.".
            const QString p = QStringLiteral("%1.").arg(k, 2, 16, QLatin1Char('0')).toUpper();
            VisitTaskCheckValues(
                c, [&](const char *name, int v) { ini.setIntValue(tc, p + QLatin1String(name), v); },
                [&](const char *name, const QString &tag) {
                    // An empty tag writes no key at all, rather than a key with an empty value.
                    if (!tag.isEmpty()) ini.setValue(tc, p + QLatin1String(name), tag);
                });
        }
    }
    return ini.bytes();
}

// Sets exportfilename in the tree's media marked for export and returns the copies this calls for;
// media without the mark are left untouched. The reserved names count as taken from the start.
// Nothing is copied here.
QList<TCopyStep> AssignMediaExportNames(TFamTree &tree, const QString &folder, QStringList *log,
                                        const QStringList &reserved)
{
    QList<TCopyStep> steps;
    QSet<QString> taken;
    for (const QString &name : reserved)
        taken.insert(name.toLower());
    // A tree with this marker as its name has no folder, so relative media names can't be resolved
    // against one and stay relative.
    const bool named = tree.GEDfilename != u"\\unnamed";
    const QString treeFolder = named ? QFileInfo(tree.GEDfilename).absolutePath() : QString();
    for (TMultimedia *m : std::as_const(tree.Multimedias)) {
        if (!m->export_tag) continue;
        // A web link has no file to copy and keeps its address.
        if (m->format.compare(u"URL", Qt::CaseInsensitive) == 0) {
            m->exportfilename = m->filename;
            continue;
        }
        const QString name = cutFolder(m->filename);
        if (name.isEmpty() || name == u"." || name == u"..") {
            // Nothing to copy under a name of its own: the link stays as stored.
            m->exportfilename = m->filename;
            if (log) log->append(QStringLiteral("not copied: %1").arg(m->filename));
            continue;
        }
        // Media from different folders may share a file name: "a/anna.jpg" and "b/Anna.JPG" become
        // "anna.jpg" and "Anna (2).JPG". A file used by two media is copied once for each.
        m->exportfilename = uniqueName(name, taken);
        // Backslashes are turned first, because Qt's path functions expect "/" on every platform.
        QString source = QString(m->filename).replace(u'\\', u'/');
        if (QFileInfo(source).isRelative() && named) source = QDir(treeFolder).filePath(source);
        steps.append({source, QDir(folder).filePath(m->exportfilename), false});
    }
    return steps;
}

// Checks the target, writes the GEDCOM and settings files and returns the steps still to be
// copied. Throws std::runtime_error when the drive, the folder, the space or the settings file
// fails.
TPortablePlan WritePortableCopy(TFamTree &tree, const QString &root, const QString &subFolder,
                                const TExportOptions &o, const TPortableSources &sources,
                                const TFreeSpaceFunc &freeSpace)
{
    TPortablePlan plan;
    // Has to come before mkpath, which would create a missing root along with the folder.
    if (!QFileInfo(root).isDir()) fail(QStringLiteral("The drive %1 is not there.").arg(root));
    const bool wasModified = tree.Touched();
    // Preparing the export must not make an unchanged tree look edited. The destructor also runs
    // when a later step throws; a tree that was already modified keeps its mark.
    struct RestoreModified {
        TFamTree &tree;
        bool was;
        ~RestoreModified()
        {
            if (!was) tree.ClearModified();
        }
    } restore{tree, wasModified};

    plan.folder = QDir(root).filePath(subFolder);
    if (!plan.folder.endsWith(u'/')) plan.folder += u'/';
    if (!QDir().mkpath(plan.folder)) fail(QStringLiteral("The folder %1 cannot be created.").arg(plan.folder));
    {
        // QSaveFile writes to a temporary file until it is committed, so this tests for write
        // access without leaving a file behind.
        QSaveFile probe(plan.folder + QStringLiteral(".zolt-write-test"));
        if (!probe.open(QIODevice::WriteOnly))
            fail(QStringLiteral("%1 cannot be written: %2").arg(plan.folder, probe.errorString()));
        probe.cancelWriting();
    }

    const QString gedcomName = TreeBaseName(tree) + QStringLiteral(" To Go.ged");
    const QString settingsName = PortableSettingsFileName(
        sources.programFile.isEmpty() ? QStringLiteral("zolt") : sources.programFile);
    PrepareSelectionForExport(tree, o);

    // Every name the copy writes itself, compared without case as on FAT sticks:
    // the first file of a name stays, a medium never takes one of these names.
    QStringList written = {gedcomName, settingsName};
    // Holds the same names as written, in lower case for the lookup; addStep keeps the two in
    // line.
    QSet<QString> taken = {gedcomName.toLower(), settingsName.toLower()};
    const auto addStep = [&](const QString &source, const QString &name, bool executable) {
        if (taken.contains(name.toLower())) return; // the program's own file comes first
        taken.insert(name.toLower());
        written.append(name);
        plan.steps.append({source, plan.folder + name, executable});
    };
    // The program and its companions, then the media.
    if (!sources.programFile.isEmpty())
        addStep(sources.programFile, QFileInfo(sources.programFile).fileName(), true);
    for (const QString &plugin : sources.pluginFiles)
        addStep(plugin, QFileInfo(plugin).fileName(), false);
    for (const QString &folder : sources.dataFolders) {
        const QDir dir(folder);
        for (const QString &f : dir.entryList(
                 {QStringLiteral("*.lng"), QStringLiteral("zolt-*.pdf")}, QDir::Files, QDir::Name))
            addStep(dir.filePath(f), f, false);
    }
    // The names in written are reserved, so a picture called like the program's file gets a number
    // instead of replacing it.
    if (o.OptionsINcludeMedia)
        plan.steps += AssignMediaExportNames(tree, plan.folder, &plan.log, written);

    // A tree of 1,000,000 bytes with one picture of 500,000 needs 1,565,536. Sources that don't
    // exist add 0; their copy step reports them later.
    qint64 needed = std::max<qint64>(tree.GEDfilesize, 0) + 64 * 1024;
    for (const TCopyStep &s : std::as_const(plan.steps)) needed += std::max<qint64>(QFileInfo(s.source).size(), 0);
    // The caller may supply its own measure of free space. The check comes before the first
    // lasting file is written, though the folder may already have been created.
    const qint64 free = freeSpace ? freeSpace(plan.folder) : FreeSpaceOf(plan.folder);
    if (free >= 0 && free < needed)
        fail(QStringLiteral("%1 has %2 bytes free, the copy needs about %3.")
                 .arg(root)
                 .arg(free)
                 .arg(needed));

    plan.gedcomFile = plan.folder + gedcomName;
    plan.log.append(QStringLiteral("creating... ") + gedcomName);
    const TExportPrivacy privacy = ExportPrivacy(o.OptionsLiving);
    WriteGEDCOMFile(tree, plan.gedcomFile, nullptr, nullptr, false, privacy.PrivacyForLiving,
                    privacy.KeepPrivateNames, o.OptionsINcludeMedia, false, TCharacterSet::UTF8);

    plan.log.append(QStringLiteral("creating... ") + settingsName);
    zolt::IniFile settings;
    settings.setBytes(PortableSettingsText(gedcomName, subFolder));
    QString error;
    if (!settings.save(plan.folder + settingsName, &error)) fail(error);
    return plan;
}

// Copies through a temporary file that takes the target's name at commit, so a failed copy leaves
// an earlier target as it was. Each failure fills error, if given.
bool CopyFileLogged(const TCopyStep &step, QString *error)
{
    QFile in(step.source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = in.errorString();
        return false;
    }
    // A new file would take the place of a device or FIFO.
    if (zolt::isSpecialFile(step.target)) {
        if (error) *error = step.target + QStringLiteral(": not a file");
        return false;
    }
    QSaveFile out(step.target);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error) *error = out.errorString();
        return false;
    }
    QByteArray buffer;
    while (!in.atEnd()) {
        // Reading 1 MiB at a time keeps memory use small for large videos.
        buffer = in.read(1 << 20);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError) break;
        // A short write just leaves the loop: QSaveFile remembers the error, and commit() below
        // then fails and reports it.
        if (out.write(buffer) != buffer.size()) break;
    }
    if (in.error() != QFileDevice::NoError) {
        if (error) *error = in.errorString();
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    // Adds the execute bits to the permissions the new file has, as the content copy doesn't carry
    // them over from the source.
    if (step.executable)
        QFile::setPermissions(step.target, QFile::permissions(step.target) | QFileDevice::ExeOwner |
                                               QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return true;
}

// Runs the steps in order; progress gets the index of the step, counted from 0, and a second call
// if it fails.
TCopyResult CopyPortableFiles(const QList<TCopyStep> &steps,
                              const std::function<void(int, const QString &)> &progress,
                              const std::atomic_bool *cancel)
{
    TCopyResult result;
    for (int i = 0; i < steps.size(); ++i) {
        // Cancelling takes effect between files, so the current one is finished first. Steps not
        // reached count neither as copied nor as failures.
        if (cancel && cancel->load()) {
            result.cancelled = true;
            break;
        }
        const TCopyStep &s = steps[i];
        if (progress) progress(i, QStringLiteral("copying... ") + QFileInfo(s.target).fileName());
        QString error;
        if (CopyFileLogged(s, &error)) {
            ++result.copied;
        } else {
            result.failures.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(s.source), error));
            if (progress) progress(i, QStringLiteral("... failed (%1)").arg(error));
        }
    }
    return result;
}
