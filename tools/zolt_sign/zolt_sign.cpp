// Signs files for the update feed.
//
//   zolt_sign keygen SECRET-KEY-FILE        writes a new secret key (mode 0600) and
//                                           prints the public key for ZOLT_UPDATE_PUBLIC_KEY
//   zolt_sign sign SECRET-KEY-FILE CATEGORY VERSION FILE
//                                           prints the item's <updateinfo:signature> text
//
// The name signed is FILE's own name, as the feed's enclosure address must end;
// VERSION is the item's version text exactly as the feed writes it.
// Keep the secret key out of the repository.
#include "platform/DownloadSignature.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

static int usage()
{
    std::fprintf(stderr, "usage: zolt_sign keygen SECRET-KEY-FILE\n"
                         "       zolt_sign sign SECRET-KEY-FILE CATEGORY VERSION FILE\n");
    return 2;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"keygen") {
        QByteArray pub, sec;
        if (!zolt::signature::generateKeyPair(&pub, &sec)) return 1;
        QFile f(args[2]);
        if (f.exists()) {
            std::fprintf(stderr, "%s exists: not overwritten\n", qPrintable(args[2]));
            return 1;
        }
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || f.write(sec + '\n') < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
            return 1;
        }
        std::printf("%s\n", pub.constData());
        return 0;
    }
    if (args.size() == 6 && args[1] == u"sign") {
        QFile key(args[2]);
        if (!key.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(args[2]));
            return 1;
        }
        const QFileInfo file(args[5]);
        const QByteArray digest = zolt::signature::blake2bFile(file.filePath());
        if (digest.isEmpty()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(args[5]));
            return 1;
        }
        const QByteArray message =
            zolt::signature::downloadMessage(args[3], file.fileName(), args[4], file.size(), digest);
        const QByteArray sig = zolt::signature::sign(message, key.readAll().trimmed());
        if (sig.isEmpty()) {
            std::fprintf(stderr, "the secret key is not valid\n");
            return 1;
        }
        std::printf("%s\n", sig.constData());
        return 0;
    }
    return usage();
}
