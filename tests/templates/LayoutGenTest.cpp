#include "templates/Layout.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The built-in colour-scheme layouts are what the layout generator (tools/layoutgen)
// writes from the old schemes: run now, it writes every one of them byte for byte,
// and it reads each back as its scheme before it writes it. Only the Standard
// layouts are written by hand (LayoutIniTest compares them with Standard V1.0).
TEST(LayoutGenerator, WritesTheBuiltInLayouts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess generator;
    generator.start(QStringLiteral(ZOLT_LAYOUTGEN), {dir.path()});
    ASSERT_TRUE(generator.waitForFinished(240000)) << "the generator did not end";
    ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    QStringList written = QString::fromUtf8(generator.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QStringList generated;
    for (const TBuiltInLayout &b : BuiltInLayouts()) {
        const QString name = QString::fromLatin1(b.name), file = QFileInfo(QString::fromLatin1(b.path)).fileName();
        if (name.startsWith(QStringLiteral("Standard_Zolt"))) continue;
        generated << file;
        QFile made(dir.filePath(file));
        ASSERT_TRUE(made.open(QIODevice::ReadOnly)) << file.toStdString() << " was not written";
        const QList<QByteArray> now = made.readAll().split('\n'), was = BuiltInLayoutData(name).value().split('\n');
        qsizetype line = 0;
        while (line < now.size() && line < was.size() && now[line] == was[line]) ++line;
        EXPECT_TRUE(line == now.size() && line == was.size())
            << file.toStdString() << " is not the generator's output; line " << line + 1 << ":\n  built in:  "
            << was.value(line).trimmed().constData() << "\n  generated: " << now.value(line).trimmed().constData();
    }
    written.sort();
    generated.sort();
    EXPECT_EQ(written, generated) << "the generator writes layouts that are not built in";
}
