#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QProgressBar;

// One entry of the update feed.
class TDownloadableItem
{
public:
    QString category; // update, upgrade, manual, language, plugin (remote_desktop is not offered)
    QString title;
    QString description; // mini-HTML from the server
    QString link;
    QString icon; // 135 colour digits
    QString author;
    QString filename; // the file name part of enclosure_url
    QString language;
    QString enclosure_url;
    qint32 enclosure_length = 0;
    QString signature; // base64 Ed25519 signature of the download
    QString versionText; // the version as the feed writes it (what is signed)
    int MajorVersion = 0, MinorVersion = 0, SubMinorVersion = 0, SubMinor2Version = 0;

    QString Version() const;
    void SetVersion(const QString &text);

    bool IsValid() const;
    // Both also set filename.
    bool IsAlreadyInstalled();
    bool IsUpdate();
    QImage GetIconBitmap() const;
};

class TDownloadableList
{
public:
    int Count() const { return int(FItems.size()); }
    TDownloadableItem *GetItem(int i) const { return FItems.at(size_t(i)).get(); }
    TDownloadableItem *FindByCategory(const QString &category) const;
    void Add(std::unique_ptr<TDownloadableItem> item) { FItems.push_back(std::move(item)); }
    void Remove(TDownloadableItem *item);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TDownloadableItem>> FItems;
};

// The result of the last successful fetch, and whether a fetch succeeded or failed.
extern TDownloadableList DownloadableItems;
extern bool UpdateInfoLoaded;
extern bool UpdateInfoFailed;

// Where the updater asks and what it trusts. The base address is the setting
// "UpdateURL" (default from the build); the key comes from the build.
struct TUpdaterConfig {
    QString baseUrl;
    QByteArray publicKey; // base64
    int timeoutMs = 30000;
    QString downloadFolder; // where verified files go: the user's data folder
    QString programFolder;  // where the program's own files lie
};
TUpdaterConfig &UpdaterConfig();
// Reads the setting and the build's values into UpdaterConfig().
void LoadUpdaterConfig();
// A server and its key are set.
bool UpdaterConfigured();

// https anywhere; http only to this machine (loopback).
bool UpdateUrlAllowed(const QUrl &url);
// The file name of a download: [A-Za-z0-9][A-Za-z0-9._-]{0,63} with the
// category's extension; empty when the address gives none.
QString DownloadFileName(const QString &category, const QString &url);
// The extension files of a category must have ("" for none known).
QString CategoryExtension(const QString &category);

// Fills list from a feed (at most 1 MB, 1,000 items); false when it is no XML.
// A root other than "rss" adds nothing and is no failure.
bool ParseFeed(const QByteArray &xml, TDownloadableList &list);

// The feed address for a language code, product and version.
QUrl FeedUrl(const QString &langcode, const QString &product, const QString &version);

// Starts a fetch unless one runs; notify runs when it has ended.
void StartUpdateCheck(const QString &langcode, const QString &product, const QString &version,
                      const std::function<void()> &notify);
// Starts a fetch unless one runs and waits for it, user input blocked.
void FetchUpdateInfoNow(const QString &langcode, const QString &product, const QString &version);
bool UpdateCheckRunning();

// Downloads the item into a private file, checks its length, name and
// signature, then installs it by category. Any failure shows "Update failed"
// with the reason and gives false; nothing is written or run then.
bool DownloadAndInstallItem(TDownloadableItem &item, QProgressBar *bar);
bool DownloadRunning();

// The message box the updater reports through; tests replace it.
std::function<void(const QString &text, const QString &caption)> &UpdaterMessage();
