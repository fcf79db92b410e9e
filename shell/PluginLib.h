#pragma once

#include "controls/LanguageTexts.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLibrary;
class TPlugIns;
class TZoltActionPlugin;
struct ZoltPluginInfoBlock;
namespace zolt
{
struct TElfSymbols;
}

// One command of an action plug-in.
class TZoltAction
{
public:
    TZoltActionPlugin *ownerplugin = nullptr;
    QString name;
    QString caption;
    QString menuitem;
    QPixmap bmp16x16; // either may be null
    QPixmap bmp24x24;

    // Runs the command; app and mainwindow reach the plug-in as opaque pointers.
    void Run(void *app, void *mainwindow);
    // Without a status export a command is enabled and visible.
    bool Enabled() const;
    bool Visible() const;
};

// One loaded plug-in library.
class TZoltPlugin
{
public:
    explicit TZoltPlugin(const QString &fileName, TPlugIns *owner = nullptr);
    virtual ~TZoltPlugin();
    TZoltPlugin(const TZoltPlugin &) = delete;
    TZoltPlugin &operator=(const TZoltPlugin &) = delete;

    bool FLoaded = false;
    quint16 FVerMajor = 0, FVerMinor = 0, FVerSubMinor = 0, FVerSubMinor2 = 0;
    quint16 FVerFlags = 0; // 2 pre-release, 8 private build
    quint16 FRequiredMajor = 0, FRequiredMinor = 0, FRequiredSubMinor = 0, FRequiredSubMinor2 = 0;
    QString FDLLFileName; // the original file, never the private copy that was loaded
    QString FCompanyName;
    QString FFileDescription;

    QString Description() const { return FFileDescription; }
    int MajorVersion() const { return FVerMajor; }
    int MinorVersion() const { return FVerMinor; }
    int SubMinorVersion() const { return FVerSubMinor; }
    QString ReleaseComment() const;
    QString DLLname() const { return FDLLFileName; }
    // "Description 2.15 Beta 7" as the About page lists it.
    QString AboutLine() const;

    // Loads the checked bytes of the file (through a private copy) and asks
    // for the info block; false with FLastError set when refused. The copy is
    // probed in a helper process first (see TPlugIns::FProbeTimeoutMs).
    virtual bool Initialize(const QByteArray &bytes, const QString &cacheRoot);
    // Leaves the list and releases the library.
    virtual void Unload();
    QString FLastError;
    // Refused for what the library itself did: it crashed, hung or broke its
    // contract when probed, or told the program other things than the probe.
    bool FProbeRefused = false;

protected:
    // What the helper is told to call: "import", "action" or "info".
    virtual const char *ProbeKind() const { return "info"; }
    void *Resolve(const char *symbol) const;
    bool Refuse(const QString &why);
    TPlugIns *FOwner;
    std::unique_ptr<QLibrary> FDLLHandle;
};

class TZoltImportPlugin : public TZoltPlugin
{
public:
    using TZoltPlugin::TZoltPlugin;
    bool Initialize(const QByteArray &bytes, const QString &cacheRoot) override;
    const char *ProbeKind() const override { return "import"; }

    // "description|mask", asked again while it is empty; a text that would
    // break the open dialogs' filter list counts as empty.
    QString filter();
    QString filterName();
    QString filterMask();
    bool Canhandle(const QString &fileName);
    // Converts into toFileName, which the caller has created empty.
    void Convert(const QString &fileName, const QString &toFileName, void *app, void *mainwindow);

    QString FFilter;
    void *DLLGetFilterV1 = nullptr, *DLLGetFilterV2 = nullptr;
    void *ConvertV1 = nullptr, *ConvertV2 = nullptr;
    void *CanhandleV1 = nullptr, *CanhandleV2 = nullptr;

private:
    // The raw text and whether it may go into a filter list.
    QString AskFilter(bool *valid);
};

class TZoltActionPlugin : public TZoltPlugin
{
public:
    using TZoltPlugin::TZoltPlugin;
    bool Initialize(const QByteArray &bytes, const QString &cacheRoot) override;
    const char *ProbeKind() const override { return "action"; }
    void Unload() override;

    // Asks the plug-in for its commands again; false (and no commands) when
    // it answers more than 256.
    bool GetActions();
    TZoltAction *FindAction(const QString &name) const;

    std::vector<std::unique_ptr<TZoltAction>> FActions;
    void *DLLRun = nullptr, *DLLCount = nullptr, *DLLGet = nullptr, *DLLGetStatus = nullptr, *DLLFree = nullptr;
};

// The plug-ins, in load order.
class TPlugIns
{
public:
    TPlugIns();
    ~TPlugIns();
    TPlugIns(const TPlugIns &) = delete;
    TPlugIns &operator=(const TPlugIns &) = delete;

    // Loads the *.so files of folder and then of userFolder (either may be
    // empty); the user's file wins over one of the same name in folder. Files
    // go in name order; dot files are skipped.
    void Initialize(const QString &folder, const QString &userFolder = {});
    void Unload();
    void ReLoad();
    void RefreshActions();
    int Count() const { return int(FItems.size()); }
    TZoltPlugin *GetPlugin(int index) const { return FItems.at(size_t(index)).get(); }
    QList<TZoltImportPlugin *> ImportPlugins() const;
    QList<TZoltActionPlugin *> ActionPlugins() const;
    TZoltImportPlugin *FindImportPlugin(const QString &fileName) const;
    TZoltActionPlugin *FindActionPlugin(const QString &actionname) const;
    TZoltAction *FindAction(const QString &actionname) const;
    TZoltPlugin *FindDLL(const QString &fileName) const;
    // What the open dialogs offer for the import plug-ins.
    QList<TImportFilter> ImportFilters() const;
    // The original files of the loaded plug-ins.
    QStringList DLLFileNames() const;
    QString Directory() const { return FDirectory; }
    QString UserDirectory() const { return FUserDirectory; }

    // Where private copies are made (the user's cache folder by default).
    QString FCacheDirectory;
    // Why files were skipped, one line each (also logged).
    QStringList FLog;
    // How long a probe may take before the library counts as hanging, and how
    // many probes ran (a library refused before is not probed again until its
    // size, time or contents change).
    int FProbeTimeoutMs = 10000;
    int FProbesRun = 0;
    // Where the libraries refused by their probe are remembered.
    QString RefusedFile() const { return FCacheDirectory + QStringLiteral("-refused.json"); }

    // The process-wide list the main window loads (none before that).
    static TPlugIns *Current();
    static void SetCurrent(TPlugIns *list);

    // Called by a plug-in's Unload.
    void Remove(TZoltPlugin *plugin);
    void Add(std::unique_ptr<TZoltPlugin> plugin) { FItems.push_back(std::move(plugin)); }

private:
    void ProbeDLL(const QString &folder, const QString &name);
    void Skip(const QString &file, const QString &why);
    struct TRefused {
        qint64 size = 0;
        qint64 mtime = 0;
        QByteArray sha256;
        QString reason;
    };
    void LoadRefused();
    void SaveRefused();
    QMap<QString, TRefused> FRefused;
    QString FRefusedLoadedFrom;
    QString FDirectory;
    QString FUserDirectory;
    std::vector<std::unique_ptr<TZoltPlugin>> FItems;
    std::vector<std::unique_ptr<TZoltPlugin>> FUnloaded;
};

// Largest plug-in file that is read; at most 256 commands per plug-in.
inline constexpr qint64 kMaxPluginFileSize = 64 * 1024 * 1024;
inline constexpr int kMaxPluginActions = 256;

// The outcome of probing one library in the helper process: ok, or a reason
// and whether the library itself is to blame (it crashed, hung or lied).
struct TPluginProbe {
    bool ok = false;
    bool libraryFault = false;
    QString reason;
    int answer = 0;        // of the info export
    QByteArray infoBlock;  // as the library filled it
};
TPluginProbe ProbePluginFile(const QString &file, const char *kind, int timeoutMs);

// A plug-in text as the program shows it: up to the first zero (the last
// element counts as zero), invalid sequences replaced, control characters dropped.
QString PluginText(const char *buffer, qsizetype size, bool *terminated = nullptr);
QString PluginText16(const char16_t *buffer, qsizetype size, bool *terminated = nullptr);
// "description|mask" with one bar, both parts non-empty, no control characters.
bool ValidPluginFilter(const QString &filter);
