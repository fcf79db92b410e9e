/*
 * Hands a file to the desktop's mail program by running xdg-email and waiting for its exit, and
 * makes private copies of files under a chosen attachment name. The two parts do not call each
 * other; both report failure through their return value and fill *error only when it is given.
 */
#include "platform/MailClient.h"

#include "platform/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace zolt
{

bool XdgMailClient::SendAttachment(const QString &fileName, QString *error)
{
    QProcess p;
    // An argument list, never a command line: the file name may hold anything.
    p.start(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), fileName});
    if (!p.waitForStarted(5000)) {
        if (error) *error = p.errorString();
        return false;
    }
    // This blocks the caller for up to timeoutSeconds. After that the process is killed and waited
    // for briefly, so that p is not destroyed while it still runs.
    if (!p.waitForFinished(timeoutSeconds * 1000)) {
        if (error) *error = QStringLiteral("xdg-email did not finish");
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error) {
            const QString stderrText = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            *error = stderrText.isEmpty() ? QStringLiteral("xdg-email ended with code %1").arg(p.exitCode())
                                          : stderrText;
        }
        return false;
    }
    return true;
}

QString PrivateAttachmentCopy(const QString &source, const QString &attachmentName, QString *error)
{
    QString base;
    try {
        base = userTempDir();
    } catch (const std::exception &e) {
        if (error) *error = QString::fromStdString(e.what());
        return {};
    }
    // QTemporaryDir makes the folder with mode 0700 under a fresh name.
    QTemporaryDir folder(base + QStringLiteral("mail-XXXXXX"));
    if (!folder.isValid()) {
        if (error) *error = folder.errorString();
        return {};
    }
    folder.setAutoRemove(false); // the mail program reads it after we return
    const QString target = folder.filePath(attachmentName);
    QFile in(source);
    if (!in.copy(target)) {
        if (error) *error = in.errorString();
        // Automatic removal is already off here, so a failed copy has to clear its folder itself.
        QDir(folder.path()).removeRecursively();
        return {};
    }
    // The folder stays on disk after success; nothing here deletes it.
    return target;
}

} // namespace zolt
