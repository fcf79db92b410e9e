#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

namespace zolt::test {

// Path of a public GEDCOM sample; the test fails loudly when the folder is missing.
inline QString gedcomSample(const QString &relative)
{
    const QString path = QDir(QStringLiteral(ZOLT_TESTDATA_DIR)).filePath(relative);
    EXPECT_TRUE(QFileInfo::exists(path)) << "missing test data: " << path.toStdString();
    return path;
}

// Path of a small fixture made for the tests (tests/data).
inline QString fixture(const QString &relative)
{
    return QDir(QStringLiteral(ZOLT_TEST_FIXTURES)).filePath(relative);
}

} // namespace zolt::test
