#pragma once

#include "model/DateDisplaySettings.h"
#include "platform/Clock.h"
#include "platform/CurrentDirectory.h"
#include "platform/MemoryStatus.h"
#include "platform/Random.h"
#include "templates/Parser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QLocale>
#include <initializer_list>

// Shared by the tests of the built-in functions: evaluation of a code text and tables of
// code and expected value text.

struct FunctionCase {
    const char *code;
    const char *expected;
};

inline QString valueOf(const QString &code, const TGetInfoFunc &info = {})
{
    TParserTree t(code);
    t.Evaluate(info);
    return t.GetValueStr();
}

inline void expectValues(std::initializer_list<FunctionCase> cases, const TGetInfoFunc &info = {})
{
    for (const FunctionCase &c : cases)
        EXPECT_EQ(valueOf(QString::fromUtf8(c.code), info).toStdString(), c.expected) << c.code;
}

inline QString failed(const char *name)
{
    return QStringLiteral("#ERROR function ") + QLatin1String(name) +
           QStringLiteral("() could not be calculated.");
}

inline TGetInfoFunc names(const QHash<QString, QString> &values)
{
    return [values](const QString &id) { return values.value(id); };
}

// Pins what the functions read from the system: locale, clock, random numbers, memory
// and the current directory; everything returns to the system's afterwards.
class PinnedSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zolt::setUserLocale(QLocale(QStringLiteral("en_US")));
        zolt::Clock::setSource([] { return QDateTime(QDate(2006, 1, 2), QTime(15, 4, 5)); });
        zolt::Random::setSource([this] { return random; });
        zolt::MemoryStatus::setSource([] { return zolt::TMemoryStatus{8000, 3000}; });
        zolt::CurrentDirectory::setSource([] { return QStringLiteral("/home/zolt/trees"); });
    }
    void TearDown() override
    {
        zolt::setUserLocale(std::nullopt);
        zolt::Clock::setSource({});
        zolt::Random::setSource({});
        zolt::MemoryStatus::setSource({});
        zolt::CurrentDirectory::setSource({});
    }
    static void useLocale(const char *name) { zolt::setUserLocale(QLocale(QLatin1String(name))); }

    double random = 0.5;
};
