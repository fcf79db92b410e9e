#pragma once

#include <QString>

namespace zolt
{

// The user's mail program, asked to start a new message with an attachment.
// Tests replace it.
class IMailClient
{
public:
    virtual ~IMailClient() = default;
    // False with the reason when the mail program could not be started or failed.
    virtual bool SendAttachment(const QString &fileName, QString *error) = 0;
};

// The desktop's mail program through "xdg-email --attach FILE".
class XdgMailClient : public IMailClient
{
public:
    bool SendAttachment(const QString &fileName, QString *error) override;
    // Seconds to wait for xdg-email, which returns once the mail program has it.
    int timeoutSeconds = 30;
};

// A copy of source named attachmentName in a new folder only this user can enter
// (below the user's temporary folder); the copy's path, or empty with the reason.
QString PrivateAttachmentCopy(const QString &source, const QString &attachmentName, QString *error);

} // namespace zolt
