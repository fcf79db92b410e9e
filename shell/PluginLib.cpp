/*
 * Finds, checks, loads and runs the plug-in libraries of two folders. For each file, TPlugIns
 * reads the bytes once, looks at the exported symbols, consults the record of refused files and
 * then lets the plug-in initialise itself: a private copy is probed in a helper process, loaded,
 * and asked for its description. The import and action classes add their own functions on top and
 * can still refuse. TPlugIns owns the plug-ins, and these own their actions, so pointers handed
 * out last only until the next unload or, for actions, the next refresh.
 */
#include "shell/PluginLib.h"

#include "platform/ElfSymbols.h"
#include "platform/HelperProgram.h"
#include "platform/PluginFiles.h"
#include "shell/ZoltPluginApi.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <exception>

Q_LOGGING_CATEGORY(lcPlugins, "zolt.plugins")

namespace
{
// Not owned: SetCurrent only stores the pointer, and the destructor of TPlugIns clears it if it
// still points to the dying list.
TPlugIns *g_current = nullptr;

// Covers the codes below 0x20, which include tab and line break, as well as 0x7F to 0x9F.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

QString dropControls(const QString &text)
{
    QString r;
    r.reserve(text.size());
    for (QChar c : text)
        if (!isControl(c.unicode())) r.append(c);
    return r;
}

// Text up to the first zero, the last element standing in for a missing one.
QString decodeUtf8(const char *buffer, qsizetype size, bool *terminated)
{
    // An empty buffer counts as terminated, so that no warning about a cut text follows.
    if (size <= 0) {
        if (terminated) *terminated = true;
        return {};
    }
    const void *zero = std::memchr(buffer, 0, size_t(size));
    if (terminated) *terminated = zero != nullptr;
    // Without a zero the last byte is given up, as if the zero had belonged there: four bytes
    // "abcd" give "abc" and terminated becomes false.
    const qsizetype len = zero ? static_cast<const char *>(zero) - buffer : size - 1;
    return QString::fromUtf8(buffer, len); // invalid sequences become U+FFFD
}

// The same rule as decodeUtf8, counted in units of 16 bits. Surrogates are checked by hand because
// a QString would keep a lone one as it is.
QString decodeUtf16(const char16_t *buffer, qsizetype size, bool *terminated)
{
    qsizetype len = 0;
    while (len < size && buffer[len] != 0) ++len;
    if (terminated) *terminated = len < size;
    if (len == size) len = qMax<qsizetype>(0, size - 1);
    QString r;
    r.reserve(len);
    for (qsizetype i = 0; i < len; ++i) {
        const char16_t c = buffer[i];
        // The second half must lie within len as well: a pair split by the cut at the end of the
        // buffer turns into one replacement character instead of half a character.
        if (QChar::isHighSurrogate(c) && i + 1 < len && QChar::isLowSurrogate(buffer[i + 1])) {
            r.append(QChar(c));
            // The increment inside the index steps over the second half, so the loop does not meet
            // it again as a lone surrogate.
            r.append(QChar(buffer[++i]));
        } else if (QChar::isSurrogate(c)) {
            r.append(QChar(QChar::ReplacementCharacter));
        } else {
            r.append(QChar(c));
        }
    }
    return r;
}

// The copy has its own storage and a closing zero, so a caller that keeps it in a local can pass
// c_str() for the length of the library call.
std::u16string utf16z(const QString &s)
{
    return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
}

// Expects side * side pixels, row by row without gaps, in the layout of Format_ARGB32. Rows are
// copied singly so that the image's own line length does not matter.
QPixmap pictureOf(const quint32 *pixels, int side)
{
    QImage img(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) std::memcpy(img.scanLine(y), pixels + y * side, size_t(side) * 4);
    return QPixmap::fromImage(img);
}
} // namespace

// Control characters are dropped after decoding, not before: in UTF-8 the codes 0x80 to 0x9F take
// two bytes, and removing single bytes of that range would damage other characters.
QString PluginText(const char *buffer, qsizetype size, bool *terminated)
{
    return dropControls(decodeUtf8(buffer, size, terminated));
}

QString PluginText16(const char16_t *buffer, qsizetype size, bool *terminated)
{
    return dropControls(decodeUtf16(buffer, size, terminated));
}

// Exactly one bar with visible text on both sides: "Family file|*.fam" passes, while "|*.fam",
// "Family file|" and "a|b|c" fail. A missing bar gives -1 and fails with the first test.
bool ValidPluginFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(u'|');
    if (bar <= 0 || bar == filter.size() - 1 || filter.indexOf(u'|', bar + 1) >= 0) return false;
    if (filter.mid(bar + 1).trimmed().isEmpty() || filter.left(bar).trimmed().isEmpty()) return false;
    return std::none_of(filter.cbegin(), filter.cend(), [](QChar c) { return isControl(c.unicode()); });
}

// ------------------------------------------------------------------ probe

namespace
{
const char *const kProbeHelper = "zolt-pluginprobe";
// The helper writes a few short lines; more is not a report.
constexpr qint64 kMaxProbeOutput = 64 * 1024;
// The kept record of refused libraries has at most this many entries.
constexpr int kMaxRefused = 1000;

// The step is the last one the helper reported before it ended. An unknown or missing step gives
// the general wording.
QString crashedAt(const QByteArray &step)
{
    if (step == "load") return QStringLiteral("crashed while being loaded");
    if (step == "info") return QStringLiteral("crashed in ZoltPluginInfo");
    if (step == "filter") return QStringLiteral("crashed while giving its filter");
    if (step == "actions") return QStringLiteral("crashed while listing its actions");
    return QStringLiteral("crashed");
}
} // namespace

// Runs the helper on the file and turns its exit code and output lines into a verdict. Two kinds
// of failure are kept apart: libraryFault means the file itself misbehaved and may be recorded as
// refused, while a missing helper or an absent dependency leaves it unset, so the file gets
// another chance.
TPluginProbe ProbePluginFile(const QString &file, const char *kind, int timeoutMs)
{
    TPluginProbe r;
    const QString helper = zolt::FindHelperProgram(QLatin1String(kProbeHelper));
    if (helper.isEmpty()) {
        r.reason = QStringLiteral("the plug-in checker %1 is missing beside the program").arg(QLatin1String(kProbeHelper));
        return r;
    }
    QProcess process;
    // Error output and input go to the null device: whatever a library prints there is dropped,
    // and one that reads input meets the end at once instead of waiting for the user.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(helper, {file, QLatin1String(kind)});
    // A helper that does not start says nothing about the library, so this returns without blaming
    // it.
    if (!process.waitForStarted(timeoutMs)) {
        r.reason = QStringLiteral("the plug-in checker did not start: ") + process.errorString();
        return r;
    }
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        // The process must have ended before the QProcess object goes away. The output it left is
        // still read below, since the last step tells where the library hung.
        process.kill();
        process.waitForFinished(1000);
    }
    const QByteArray out = process.read(kMaxProbeOutput);
    QByteArray lastStep, refused, unloadable;
    bool ok = false;
    // Lines that are not recognised are ignored, so output of the library itself between the
    // reports does not matter. Where a word comes more than once, the last line counts.
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("step ")) lastStep = line.mid(5);
        else if (line.startsWith("refused ")) refused = line.mid(8);
        else if (line.startsWith("unloadable ")) unloadable = line.mid(11);
        else if (line == "ok") ok = true;
        else if (line.startsWith("info ")) {
            // Three parts: the word, the number ZoltPluginInfo returned, and its block in
            // hexadecimal. A damaged block shows later by its size.
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3) {
                r.answer = parts[1].toInt();
                r.infoBlock = QByteArray::fromHex(parts[2]);
            }
        }
    }
    if (!finished) {
        r.libraryFault = true;
        r.reason = QStringLiteral("did not answer within %1 s when probed (step %2)")
                       .arg(timeoutMs / 1000.0)
                       .arg(QString::fromLatin1(lastStep));
        return r;
    }
    const bool clean = process.exitStatus() == QProcess::NormalExit;
    // Both the exit code and the matching line are required; code 3 without a reason falls through
    // and counts against the library.
    if (clean && process.exitCode() == 3 && !unloadable.isEmpty()) {
        // Not a fault the file alone decides (a library it needs may come later).
        r.reason = QStringLiteral("cannot be loaded: ") + QString::fromUtf8(unloadable);
        return r;
    }
    // From here the library is blamed until every test has passed; only the last branch takes this
    // back.
    r.libraryFault = true;
    if (clean && process.exitCode() == 2 && !refused.isEmpty()) {
        r.reason = QString::fromUtf8(refused);
    } else if (!clean || process.exitCode() != 0 || !ok) {
        r.reason = crashedAt(lastStep) + QStringLiteral(" when probed");
    } else if (r.infoBlock.size() != qsizetype(sizeof(ZoltPluginInfoBlock))) {
        r.reason = QStringLiteral("gave no readable report when probed");
    } else {
        // Reached only after a normal exit with code 0, an "ok" line and a block of the expected
        // size, which allows Initialize to compare the block byte by byte.
        r.ok = true;
        r.libraryFault = false;
    }
    return r;
}

// ------------------------------------------------------------------ TZoltAction

void TZoltAction::Run(void *app, void *mainwindow)
{
    // Once the plug-in is unloaded its function pointers are null, so a late call does nothing.
    if (!ownerplugin || !ownerplugin->DLLRun) return;
    const QByteArray n = name.toUtf8();
    reinterpret_cast<TZoltActionPluginV1>(ownerplugin->DLLRun)(n.constData(), app, mainwindow);
}

bool TZoltAction::Enabled() const
{
    // The status function is optional; without it an action is enabled, and likewise visible.
    if (!ownerplugin || !ownerplugin->DLLGetStatus) return true;
    // Both values start as 1, so a library that leaves them alone keeps the action usable. The
    // answer is not stored: each question goes to the library again and can change from call to
    // call.
    ZoltBool enabled = 1, visible = 1;
    const std::u16string n = utf16z(name);
    reinterpret_cast<TZoltActionPluginGetStatus>(ownerplugin->DLLGetStatus)(
        reinterpret_cast<const ZoltChar16 *>(n.c_str()), &enabled, &visible);
    return enabled != 0;
}

bool TZoltAction::Visible() const
{
    if (!ownerplugin || !ownerplugin->DLLGetStatus) return true;
    // The same library call as in Enabled, with the other result used.
    ZoltBool enabled = 1, visible = 1;
    const std::u16string n = utf16z(name);
    reinterpret_cast<TZoltActionPluginGetStatus>(ownerplugin->DLLGetStatus)(
        reinterpret_cast<const ZoltChar16 *>(n.c_str()), &enabled, &visible);
    return visible != 0;
}

// ------------------------------------------------------------------ TZoltPlugin

TZoltPlugin::TZoltPlugin(const QString &fileName, TPlugIns *owner) : FDLLFileName(fileName), FOwner(owner) {}

// Unload() resets the handle, so this only acts on a plug-in that goes away without it, such as
// one that ProbeDLL discards.
TZoltPlugin::~TZoltPlugin()
{
    if (FDLLHandle) FDLLHandle->unload();
}

// Both flags can be set, and both then show the fourth version number: a 3 gives "Beta 3 private
// build 3". The trim removes the leading blank.
QString TZoltPlugin::ReleaseComment() const
{
    QString r;
    if (FVerFlags & ZOLT_PLUGIN_FLAG_PRERELEASE) r += QStringLiteral(" Beta ") + QString::number(FVerSubMinor2);
    if (FVerFlags & ZOLT_PLUGIN_FLAG_PRIVATE_BUILD)
        r += QStringLiteral(" private build ") + QString::number(FVerSubMinor2);
    return r.trimmed();
}

QString TZoltPlugin::AboutLine() const
{
    if (FFileDescription.isEmpty()) return QFileInfo(FDLLFileName).fileName();
    // Minor and sub-minor number stand together without a dot, so 2, 1, 3 reads "2.13". The trim
    // removes the blank left by an empty release comment.
    return (FFileDescription + u' ' + QString::number(MajorVersion()) + u'.' + QString::number(MinorVersion()) +
            QString::number(SubMinorVersion()) + u' ' + ReleaseComment())
        .trimmed();
}

void *TZoltPlugin::Resolve(const char *symbol) const
{
    return FDLLHandle ? reinterpret_cast<void *>(FDLLHandle->resolve(symbol)) : nullptr;
}

// The common way out of a failed start. It returns false so that callers can return its result
// directly. The library is unloaded here, so function pointers resolved before are void
// afterwards. The reason may be FLastError itself, as the action plug-in passes it, which the
// assignment tolerates.
bool TZoltPlugin::Refuse(const QString &why)
{
    FLastError = why;
    FLoaded = false;
    if (FDLLHandle) {
        FDLLHandle->unload();
        FDLLHandle.reset();
    }
    return false;
}

// On failure the handle is empty and FLastError holds the reason. FProbeRefused tells ProbeDLL
// whether the refusal should be remembered. Derived classes call this first, because Resolve finds
// nothing before the library is loaded.
bool TZoltPlugin::Initialize(const QByteArray &bytes, const QString &cacheRoot)
{
    FLoaded = false;
    FProbeRefused = false;
    QString why;
    // The bytes that were checked are the bytes that are probed and loaded: a
    // private copy that nobody else can swap, removed as soon as it is mapped.
    const QString copy = zolt::WritePrivateCopy(cacheRoot, QFileInfo(FDLLFileName).fileName(), bytes, &why);
    if (copy.isEmpty()) return Refuse(why);
    // A library that crashes the loader or its first call would take the
    // program with it, at every start: it runs in a helper process first.
    if (FOwner) ++FOwner->FProbesRun;
    // Without an owning list the limit is ten seconds.
    const TPluginProbe probe = ProbePluginFile(copy, ProbeKind(), FOwner ? FOwner->FProbeTimeoutMs : 10000);
    if (!probe.ok) {
        zolt::RemovePrivateCopy(copy);
        FProbeRefused = probe.libraryFault;
        return Refuse(probe.reason);
    }
    FDLLHandle = std::make_unique<QLibrary>(copy);
    // Every symbol the library needs is looked up now, so a missing one makes load() fail here and
    // not some later call.
    FDLLHandle->setLoadHints(QLibrary::ResolveAllSymbolsHint); // now, and local
    const bool loaded = FDLLHandle->load();
    const QString loadError = FDLLHandle->errorString();
    // Removed before the result is examined, so the copy goes away after a failed load too. The
    // error text was fetched beforehand.
    zolt::RemovePrivateCopy(copy);
    if (!loaded) return Refuse(QStringLiteral("cannot be loaded: ") + loadError);

    auto info = reinterpret_cast<TZoltPluginInfo>(Resolve(ZOLT_EXPORT_INFO));
    if (!info) return Refuse(QStringLiteral("no ZoltPluginInfo"));
    ZoltPluginInfoBlock block;
    // The whole block is compared with memcmp below. Bytes that the library does not fill, padding
    // included, need a fixed value or the comparison would fail by chance.
    std::memset(&block, 0, sizeof block);
    int32_t answer = 0;
    // This catches C++ exceptions only; crashes and endless loops are what the probe is for.
    try {
        answer = info(&block, sizeof block);
    } catch (...) {
        return Refuse(QStringLiteral("ZoltPluginInfo failed"));
    }
    // A library that describes itself differently in the program than in the helper may also
    // behave differently, which makes the probe's result worthless. It is treated like a failed
    // probe and remembered.
    if (answer != probe.answer ||
        std::memcmp(&block, probe.infoBlock.constData(), sizeof block) != 0) {
        FProbeRefused = true;
        return Refuse(QStringLiteral("ZoltPluginInfo answers otherwise when loaded than when probed"));
    }
    // These two refusals leave FProbeRefused unset, so the file is examined again at the next
    // start.
    if (answer != 1) return Refuse(QStringLiteral("ZoltPluginInfo answered %1").arg(answer));
    if (block.abi != ZOLT_PLUGIN_ABI) return Refuse(QStringLiteral("made for plug-in interface %1").arg(block.abi));
    FVerMajor = block.fileVersion[0];
    FVerMinor = block.fileVersion[1];
    FVerSubMinor = block.fileVersion[2];
    FVerSubMinor2 = block.fileVersion[3];
    FVerFlags = block.flags;
    FRequiredMajor = block.requiredVersion[0];
    FRequiredMinor = block.requiredVersion[1];
    FRequiredSubMinor = block.requiredVersion[2];
    FRequiredSubMinor2 = block.requiredVersion[3];
    // The text fields have fixed sizes and may lack a closing zero, so they are read through
    // PluginText with their size.
    FCompanyName = PluginText(block.company, sizeof block.company);
    FFileDescription = PluginText(block.description, sizeof block.description);
    // Set last, when every field is filled. A derived class can still take it back through Refuse.
    FLoaded = true;
    return true;
}

// Remove moves the ownership to the list's FUnloaded, so this object survives its own call.
// Clearing FOwner afterwards makes a second call harmless to the list.
void TZoltPlugin::Unload()
{
    if (FOwner) FOwner->Remove(this);
    FOwner = nullptr;
    if (FDLLHandle) {
        FDLLHandle->unload();
        FDLLHandle.reset();
    }
    FLoaded = false;
}

// ------------------------------------------------------------------ import plug-ins

bool TZoltImportPlugin::Initialize(const QByteArray &bytes, const QString &cacheRoot)
{
    if (!TZoltPlugin::Initialize(bytes, cacheRoot)) return false;
    ConvertV1 = Resolve(ZOLT_EXPORT_IMPORT_V1);
    CanhandleV1 = Resolve(ZOLT_EXPORT_IMPORT_V1_CANHANDLE);
    DLLGetFilterV1 = Resolve(ZOLT_EXPORT_IMPORT_V1_GETFILTER);
    ConvertV2 = Resolve(ZOLT_EXPORT_IMPORT_V2);
    CanhandleV2 = Resolve(ZOLT_EXPORT_IMPORT_V2_CANHANDLE);
    DLLGetFilterV2 = Resolve(ZOLT_EXPORT_IMPORT_V2_GETFILTER);
    // An interface counts only with all three functions; one complete set is enough, and leftovers
    // of the other do not matter.
    const bool v1 = ConvertV1 && CanhandleV1 && DLLGetFilterV1;
    const bool v2 = ConvertV2 && CanhandleV2 && DLLGetFilterV2;
    if (!v1 && !v2) return Refuse(QStringLiteral("neither a complete V1 nor a complete V2 import interface"));
    bool valid = true;
    try {
        const QString text = AskFilter(&valid);
        // An empty answer is asked again later; a text that would break the
        // filter list of every open dialog refuses the plug-in.
        if (!text.isEmpty() && !valid) return Refuse(QStringLiteral("unusable filter \"%1\"").arg(dropControls(text)));
        FFilter = text;
    } catch (...) {
        return Refuse(QStringLiteral("GetFilter failed"));
    }
    return true;
}

// Prefers V1 when both versions offer a filter. The text is decoded without dropping control
// characters, because ValidPluginFilter has to see them in order to reject it.
QString TZoltImportPlugin::AskFilter(bool *valid)
{
    QString text;
    bool terminated = true;
    if (DLLGetFilterV1) {
        // Filled with zeros, so a library that writes nothing yields an empty text, which filter()
        // asks for again later.
        char buffer[ZOLT_PLUGIN_TEXT_SIZE] = {};
        reinterpret_cast<TZoltImportPluginV1GetFilter>(DLLGetFilterV1)(buffer, ZOLT_PLUGIN_TEXT_SIZE);
        text = decodeUtf8(buffer, sizeof buffer, &terminated);
    } else if (DLLGetFilterV2) {
        char16_t buffer[ZOLT_PLUGIN_TEXT_SIZE] = {};
        reinterpret_cast<TZoltImportPluginV2GetFilter>(DLLGetFilterV2)(reinterpret_cast<ZoltChar16 *>(buffer),
                                                                        ZOLT_PLUGIN_TEXT_SIZE);
        text = decodeUtf16(buffer, ZOLT_PLUGIN_TEXT_SIZE, &terminated);
    }
    if (!terminated)
        qCWarning(lcPlugins).noquote() << FDLLFileName << "gave an unterminated filter; it was cut at"
                                       << ZOLT_PLUGIN_TEXT_SIZE - 1 << "characters";
    *valid = ValidPluginFilter(text);
    return text;
}

// Serves the stored filter and asks the library only while that is empty. An invalid answer or an
// exception leaves it empty, so the next call tries again.
QString TZoltImportPlugin::filter()
{
    if (FFilter.isEmpty() && FDLLHandle) {
        bool valid = false;
        try {
            const QString text = AskFilter(&valid);
            if (valid) FFilter = text;
        } catch (...) {
        }
    }
    return FFilter;
}

// For "Family file|*.fam" this gives "Family file" and filterMask gives "*.fam". Since only valid
// filters are stored, a missing bar means the filter is empty.
QString TZoltImportPlugin::filterName()
{
    const QString f = filter();
    const qsizetype bar = f.indexOf(u'|');
    return bar < 0 ? f : f.left(bar);
}

QString TZoltImportPlugin::filterMask()
{
    const QString f = filter();
    const qsizetype bar = f.indexOf(u'|');
    return bar < 0 ? f : f.mid(bar + 1);
}

// V1 alone decides when it exists; its refusal is final and V2 is not asked. The name goes as
// UTF-8 to V1 and as UTF-16 to V2.
bool TZoltImportPlugin::Canhandle(const QString &fileName)
{
    if (CanhandleV1) {
        const QByteArray n = fileName.toUtf8();
        return reinterpret_cast<TZoltImportPluginV1CanHandleFile>(CanhandleV1)(n.constData()) != 0;
    }
    if (CanhandleV2) {
        const std::u16string n = utf16z(fileName);
        return reinterpret_cast<TZoltImportPluginV2CanHandleFile>(CanhandleV2)(
                   reinterpret_cast<const ZoltChar16 *>(n.c_str())) != 0;
    }
    return false;
}

// Makes the same choice between V1 and V2 as Canhandle. The converted names are kept in locals
// because the library receives bare pointers into them. The call reports no result.
void TZoltImportPlugin::Convert(const QString &fileName, const QString &toFileName, void *app, void *mainwindow)
{
    if (ConvertV1) {
        const QByteArray from = fileName.toUtf8(), to = toFileName.toUtf8();
        reinterpret_cast<TZoltImportPluginV1>(ConvertV1)(from.constData(), to.constData(), app, mainwindow);
    } else if (ConvertV2) {
        const std::u16string from = utf16z(fileName), to = utf16z(toFileName);
        reinterpret_cast<TZoltImportPluginV2>(ConvertV2)(reinterpret_cast<const ZoltChar16 *>(from.c_str()),
                                                         reinterpret_cast<const ZoltChar16 *>(to.c_str()), app,
                                                         mainwindow);
    }
}

// ------------------------------------------------------------------ action plug-ins

bool TZoltActionPlugin::Initialize(const QByteArray &bytes, const QString &cacheRoot)
{
    if (!TZoltPlugin::Initialize(bytes, cacheRoot)) return false;
    DLLRun = Resolve(ZOLT_EXPORT_ACTION_RUN);
    DLLCount = Resolve(ZOLT_EXPORT_ACTION_COUNT);
    DLLGet = Resolve(ZOLT_EXPORT_ACTION_GET);
    DLLGetStatus = Resolve(ZOLT_EXPORT_ACTION_GETSTATUS);
    DLLFree = Resolve(ZOLT_EXPORT_ACTION_FREE);
    // GetStatus and Free are optional and are tested where they are used.
    if (!DLLRun || !DLLCount || !DLLGet) return Refuse(QStringLiteral("lacks Run, Count or Get"));
    try {
        if (!GetActions()) return Refuse(FLastError);
    } catch (...) {
        return Refuse(QStringLiteral("asking for its actions failed"));
    }
    return true;
}

// Asks the library for its whole list anew and replaces the old one, so TZoltAction pointers
// obtained earlier are invalid afterwards, even if the call fails.
bool TZoltActionPlugin::GetActions()
{
    FActions.clear();
    if (!DLLCount || !DLLGet) return false;
    const int32_t n = reinterpret_cast<TZoltActionPluginCount>(DLLCount)();
    // Checked before the first action is fetched. A count of zero or less skips the loop and
    // succeeds with an empty list.
    if (n > kMaxPluginActions) {
        FLastError = QStringLiteral("offers %1 actions, more than %2").arg(n).arg(kMaxPluginActions);
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        // Fresh zeroed buffers for each action: a text or picture flag the library leaves out
        // stays empty and does not inherit that of the action before.
        char name[ZOLT_PLUGIN_TEXT_SIZE] = {}, caption[ZOLT_PLUGIN_TEXT_SIZE] = {}, menu[ZOLT_PLUGIN_TEXT_SIZE] = {};
        quint32 pic16[16 * 16] = {}, pic24[24 * 24] = {};
        ZoltBool has16 = 0, has24 = 0;
        reinterpret_cast<TZoltActionPluginGet>(DLLGet)(i, name, caption, menu, ZOLT_PLUGIN_TEXT_SIZE, pic16, &has16,
                                                       pic24, &has24);
        auto a = std::make_unique<TZoltAction>();
        a->ownerplugin = this;
        a->name = PluginText(name, sizeof name);
        a->caption = PluginText(caption, sizeof caption);
        a->menuitem = PluginText(menu, sizeof menu);
        if (has16) a->bmp16x16 = pictureOf(pic16, 16);
        if (has24) {
            a->bmp24x24 = pictureOf(pic24, 24);
        } else if (has16) {
            // A small picture alone is centred on a transparent square: (24 - 16) / 2 leaves 4
            // pixels on every side. Without any picture both pixmaps stay null.
            QPixmap big(24, 24);
            big.fill(Qt::transparent);
            QPainter p(&big);
            p.drawPixmap(4, 4, a->bmp16x16);
            // The painter has to let go of the pixmap before it is copied into the action.
            p.end();
            a->bmp24x24 = big;
        }
        FActions.push_back(std::move(a));
    }
    return true;
}

// Case is ignored, and among equal names the first one listed is found.
TZoltAction *TZoltActionPlugin::FindAction(const QString &name) const
{
    for (const auto &a : FActions)
        if (a->name.compare(name, Qt::CaseInsensitive) == 0) return a.get();
    return nullptr;
}

// The order matters: Free runs while the library is still mapped, then the actions go, and the
// base class unmaps the code last. Exceptions from Free are swallowed so that the rest still
// happens.
void TZoltActionPlugin::Unload()
{
    if (DLLFree && FDLLHandle) {
        try {
            reinterpret_cast<TZoltActionPluginFree>(DLLFree)();
        } catch (...) {
        }
    }
    FActions.clear();
    // The object can live on in the list's FUnloaded, so no pointer into the unmapped library may
    // remain.
    DLLRun = DLLCount = DLLGet = DLLGetStatus = DLLFree = nullptr;
    TZoltPlugin::Unload();
}

// ------------------------------------------------------------------ TPlugIns

TPlugIns::TPlugIns()
{
    FCacheDirectory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Where the system names no cache folder, the temporary folder takes its place.
    if (FCacheDirectory.isEmpty()) FCacheDirectory = QDir::tempPath() + QStringLiteral("/zolt-cache");
    FCacheDirectory += QStringLiteral("/plugins");
}

TPlugIns::~TPlugIns()
{
    // Done here while the list still exists, so that each plug-in gets its Free call and can reach
    // its owner.
    Unload();
    if (g_current == this) g_current = nullptr;
}

TPlugIns *TPlugIns::Current()
{
    return g_current;
}

void TPlugIns::SetCurrent(TPlugIns *list)
{
    g_current = list;
}

// Records the reason in the log kept in memory and in the logging category. It returns nothing,
// which lets ProbeDLL leave with it in one statement.
void TPlugIns::Skip(const QString &file, const QString &why)
{
    const QString line = QStringLiteral("Plug-in %1 skipped: %2").arg(file, why);
    FLog.append(line);
    qCWarning(lcPlugins).noquote() << line;
}

void TPlugIns::Initialize(const QString &folder, const QString &userFolder)
{
    FDirectory = folder;
    FUserDirectory = userFolder;
    // Plug-ins that unloaded themselves were parked here; by now none of their own methods should
    // be running, so they can be freed.
    FUnloaded.clear();
    // Name -> folder; the user's folder comes second and so wins.
    QMap<QString, QString> files;
    for (const QString &dir : {folder, userFolder}) {
        if (dir.isEmpty()) continue;
        const QStringList names =
            QDir(dir).entryList({QStringLiteral("*.so")}, QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &n : names)
            if (!n.startsWith(u'.')) files.insert(n, dir);
    }
    // The map is sorted by file name, so the load order does not depend on the folder. It decides
    // which plug-in is asked first when several could open a file.
    for (auto it = files.cbegin(); it != files.cend(); ++it) ProbeDLL(it.value(), it.key());
}

// Goes from cheap checks to costly ones, and each failure logs its reason and ends the attempt.
// The bytes are read once and then used for the symbols, the hash and the private copy, so a file
// replaced meanwhile cannot mix two contents.
void TPlugIns::ProbeDLL(const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    QByteArray bytes;
    QString why;
    if (!zolt::ReadCheckedFile(folder, name, kMaxPluginFileSize, bytes, &why)) return Skip(path, why);
    zolt::TElfSymbols symbols;
    if (!zolt::ReadElfSymbols(bytes, symbols, &why)) return Skip(path, why);
    // Only a library that says it is a plug-in is ever loaded (its start-up code runs then).
    if (!symbols.Exports(ZOLT_EXPORT_INFO)) return Skip(path, QStringLiteral("no ZoltPluginInfo export"));
    std::unique_ptr<TZoltPlugin> plugin;
    // A library that exports both kinds is taken as an import plug-in.
    if (symbols.Exports(ZOLT_EXPORT_IMPORT_V1) || symbols.Exports(ZOLT_EXPORT_IMPORT_V2))
        plugin = std::make_unique<TZoltImportPlugin>(path, this);
    else if (symbols.Exports(ZOLT_EXPORT_ACTION_RUN))
        plugin = std::make_unique<TZoltActionPlugin>(path, this);
    else
        return Skip(path, QStringLiteral("no import or action export"));
    // A library its probe refused stays refused until the file changes.
    LoadRefused();
    // The file's identity for the record: size, time of change and hash must all agree. A file
    // merely saved again with the same content therefore gets a new trial.
    TRefused now;
    now.size = bytes.size();
    now.mtime = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    now.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    const auto known = FRefused.constFind(path);
    if (known != FRefused.cend() && known->size == now.size && known->mtime == now.mtime && known->sha256 == now.sha256)
        return Skip(path, known->reason + QStringLiteral(" (refused before; not tried again until the file changes)"));
    if (!plugin->Initialize(bytes, FCacheDirectory) || !plugin->FLoaded) {
        // Only faults found by the probe are remembered. Refusals such as a wrong interface
        // version are cheap to repeat and are tested again each time.
        if (plugin->FProbeRefused) {
            now.reason = plugin->FLastError;
            FRefused.insert(path, now);
            SaveRefused();
        }
        return Skip(path, plugin->FLastError);
    }
    // A file that works now loses its old entry; the record is written only if there was one.
    if (FRefused.remove(path)) SaveRefused();
    FItems.push_back(std::move(plugin));
}

void TPlugIns::LoadRefused()
{
    const QString file = RefusedFile();
    // Reads the record once per file name, so calling this for each library costs nothing. A
    // changed cache folder leads to another name and a new read.
    if (file == FRefusedLoadedFrom) return;
    FRefusedLoadedFrom = file;
    FRefused.clear();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return;
    // At most 4 MiB are read. Text that does not parse gives an empty document and so an empty
    // record: refused files are then simply probed again.
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(4 * 1024 * 1024));
    const QJsonArray entries = doc.object().value(QStringLiteral("refused")).toArray();
    for (const QJsonValue &v : entries) {
        if (FRefused.size() >= kMaxRefused) break;
        const QJsonObject o = v.toObject();
        const QString path = o.value(QStringLiteral("path")).toString();
        if (path.isEmpty()) continue;
        TRefused r;
        // Numbers in JSON are doubles, which hold whole numbers exactly up to 2 to the power of
        // 53, far more than a file size or a time in milliseconds needs.
        r.size = qint64(o.value(QStringLiteral("size")).toDouble());
        r.mtime = qint64(o.value(QStringLiteral("mtime")).toDouble());
        r.sha256 = o.value(QStringLiteral("sha256")).toString().toLatin1();
        r.reason = o.value(QStringLiteral("reason")).toString().left(1000);
        FRefused.insert(path, r);
    }
}

void TPlugIns::SaveRefused()
{
    while (FRefused.size() > kMaxRefused) FRefused.erase(FRefused.begin());
    QJsonArray entries;
    for (auto it = FRefused.cbegin(); it != FRefused.cend(); ++it)
        entries.append(QJsonObject{{QStringLiteral("path"), it.key()},
                                   {QStringLiteral("size"), double(it->size)},
                                   {QStringLiteral("mtime"), double(it->mtime)},
                                   {QStringLiteral("sha256"), QString::fromLatin1(it->sha256)},
                                   {QStringLiteral("reason"), it->reason}});
    const QString file = RefusedFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile replaces the old record only on commit, so a failed write leaves the previous one
    // intact. A failure is logged and has no further effect, since the record only saves repeated
    // probes.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("refused"), entries}}).toJson()) < 0 || !f.commit())
        qCWarning(lcPlugins).noquote() << "Cannot write" << file << f.errorString();
}

// Does nothing if the plug-in is not in the list, which is the case when TPlugIns::Unload has
// already taken it out.
void TPlugIns::Remove(TZoltPlugin *plugin)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->get() == plugin) {
            // Freed with the list or at its next Initialize, never from inside its own Unload.
            FUnloaded.push_back(std::move(*it));
            // Erasing invalidates the iterator, so the loop has to end here.
            FItems.erase(it);
            return;
        }
}

void TPlugIns::Unload()
{
    while (!FItems.empty()) {
        // The last one loaded goes first. It leaves the list before its Unload, so Remove finds
        // nothing to move and the object is freed at the end of this pass.
        std::unique_ptr<TZoltPlugin> last = std::move(FItems.back());
        FItems.pop_back();
        last->Unload();
    }
}

// Pointers to plug-ins and actions held elsewhere are invalid after this. Files changed, added or
// removed meanwhile are noticed.
void TPlugIns::ReLoad()
{
    Unload();
    Initialize(FDirectory, FUserDirectory);
}

// A plug-in that now offers too many actions ends up with none but stays loaded.
void TPlugIns::RefreshActions()
{
    for (TZoltActionPlugin *p : ActionPlugins())
        if (!p->GetActions()) qCWarning(lcPlugins).noquote() << p->DLLname() << p->FLastError;
}

// The pointers are borrowed from the list and come in load order.
QList<TZoltImportPlugin *> TPlugIns::ImportPlugins() const
{
    QList<TZoltImportPlugin *> r;
    for (const auto &p : FItems)
        if (auto *i = dynamic_cast<TZoltImportPlugin *>(p.get())) r.append(i);
    return r;
}

QList<TZoltActionPlugin *> TPlugIns::ActionPlugins() const
{
    QList<TZoltActionPlugin *> r;
    for (const auto &p : FItems)
        if (auto *a = dynamic_cast<TZoltActionPlugin *>(p.get())) r.append(a);
    return r;
}

// The first plug-in in load order that accepts the file wins; null if none does. Each one is asked
// through its library.
TZoltImportPlugin *TPlugIns::FindImportPlugin(const QString &fileName) const
{
    for (TZoltImportPlugin *p : ImportPlugins())
        if (p->Canhandle(fileName)) return p;
    return nullptr;
}

TZoltActionPlugin *TPlugIns::FindActionPlugin(const QString &actionname) const
{
    for (TZoltActionPlugin *p : ActionPlugins())
        if (p->FindAction(actionname)) return p;
    return nullptr;
}

TZoltAction *TPlugIns::FindAction(const QString &actionname) const
{
    TZoltActionPlugin *p = FindActionPlugin(actionname);
    return p ? p->FindAction(actionname) : nullptr;
}

// Compares the bare file name without its folder and ignores case.
TZoltPlugin *TPlugIns::FindDLL(const QString &fileName) const
{
    for (const auto &p : FItems)
        if (QFileInfo(p->DLLname()).fileName().compare(fileName, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

// filter() may ask the library again here. A plug-in that still has no valid filter is left out,
// so it adds no empty entry to the dialogs.
QList<TImportFilter> TPlugIns::ImportFilters() const
{
    QList<TImportFilter> r;
    for (TZoltImportPlugin *p : ImportPlugins()) {
        const QString f = p->filter();
        if (!f.isEmpty()) r.append({f, p->filterMask()});
    }
    return r;
}

QStringList TPlugIns::DLLFileNames() const
{
    QStringList r;
    for (const auto &p : FItems) r.append(p->DLLname());
    return r;
}
