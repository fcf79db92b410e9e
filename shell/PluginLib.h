#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QtGui/qwindowdefs.h>

#include <memory>
#include <vector>

class TZoltActionPlugin;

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

    // Runs the command with the program's window handles.
    void Run(WId happ, WId hwnd);
    bool Enabled() const;
    bool Visible() const;
};

// A loaded plug-in.
class TZoltPlugin
{
public:
    virtual ~TZoltPlugin() = default;
    QString DLLname;
    QString Description;
};

// A plug-in that adds commands to the ribbon. The entry points are virtual so
// that the library behind them can be swapped (and faked in tests).
class TZoltActionPlugin : public TZoltPlugin
{
public:
    // The commands in the plug-in's order.
    std::vector<std::unique_ptr<TZoltAction>> FActions;
    TZoltAction *AddAction(const QString &name, const QString &caption, const QString &menuitem = {});
    TZoltAction *FindAction(const QString &name) const;

    virtual void DLLRun(const QString &actionname, WId happ, WId hwnd) = 0;
    // The command's state; a plug-in without a status entry leaves both on.
    virtual void DLLGetStatus(const QString &actionname, bool &enabled, bool &visible) const;
};

// The plug-ins of the program folder, in load order.
class TPlugIns
{
public:
    // Loading plug-in libraries is not part of this version: the folder is
    // remembered and the list stays as it is.
    void Initialize(const QString &folder);
    void Unload() { FItems.clear(); }
    void Add(std::unique_ptr<TZoltPlugin> plugin) { FItems.push_back(std::move(plugin)); }
    int Count() const { return int(FItems.size()); }
    TZoltPlugin *GetPlugin(int index) const { return FItems.at(size_t(index)).get(); }
    QList<TZoltActionPlugin *> ActionPlugins() const;
    // The first action plug-in with a command of that name (case ignored).
    TZoltActionPlugin *FindActionPlugin(const QString &actionname) const;
    TZoltAction *FindAction(const QString &actionname) const;
    QString Directory() const { return FDirectory; }

private:
    QString FDirectory;
    std::vector<std::unique_ptr<TZoltPlugin>> FItems;
};
