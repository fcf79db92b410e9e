#include "shell/PluginLib.h"

void TZoltAction::Run(WId happ, WId hwnd)
{
    if (ownerplugin) ownerplugin->DLLRun(name, happ, hwnd);
}

bool TZoltAction::Enabled() const
{
    bool enabled = true, visible = true;
    if (ownerplugin) ownerplugin->DLLGetStatus(name, enabled, visible);
    return enabled;
}

bool TZoltAction::Visible() const
{
    bool enabled = true, visible = true;
    if (ownerplugin) ownerplugin->DLLGetStatus(name, enabled, visible);
    return visible;
}

TZoltAction *TZoltActionPlugin::AddAction(const QString &name, const QString &caption, const QString &menuitem)
{
    auto a = std::make_unique<TZoltAction>();
    a->ownerplugin = this;
    a->name = name;
    a->caption = caption;
    a->menuitem = menuitem;
    FActions.push_back(std::move(a));
    return FActions.back().get();
}

TZoltAction *TZoltActionPlugin::FindAction(const QString &name) const
{
    for (const auto &a : FActions)
        if (a->name.compare(name, Qt::CaseInsensitive) == 0) return a.get();
    return nullptr;
}

void TZoltActionPlugin::DLLGetStatus(const QString &, bool &enabled, bool &visible) const
{
    enabled = true;
    visible = true;
}

void TPlugIns::Initialize(const QString &folder)
{
    FDirectory = folder;
}

QList<TZoltActionPlugin *> TPlugIns::ActionPlugins() const
{
    QList<TZoltActionPlugin *> r;
    for (const auto &p : FItems)
        if (auto *a = dynamic_cast<TZoltActionPlugin *>(p.get())) r.append(a);
    return r;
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
