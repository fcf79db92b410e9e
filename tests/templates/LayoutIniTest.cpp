#include "templates/LayoutIni.h"

#include "common/EnglishTexts.h"
#include "common/TestData.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <random>
#include <gtest/gtest.h>

// Old INI layouts and the old built-in schemes.

namespace
{

std::string s(const QString &q)
{
    return q.toStdString();
}

QByteArray save(TRenderSettings &t)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    t.SaveToXMLstream(b, true);
    return b.data();
}

QStringList infos(const TRenderContents &b)
{
    QStringList l;
    for (int i = 0; i < b.Count(); ++i)
        l << b.GetItem(i)->infostr;
    return l;
}

QString mainOf(TGraphType t)
{
    return IsChartGraphType(t) ? QStringLiteral("Trees") : QStringLiteral("Lists");
}

std::unique_ptr<TRenderSettings> scheme(const QString &name, TGraphType t, const TLayoutIni *ini = nullptr)
{
    auto r = std::make_unique<TRenderSettings>();
    r->graphtype = t;
    QString error;
    EXPECT_TRUE(LoadFromIniFile(*r, name, mainOf(t), GraphTypeName(t), ini, &error)) << s(error);
    return r;
}

TLayoutIni iniFixture(const char *name)
{
    QFile f(zolt::test::fixture(QStringLiteral("ini-layouts/") + QLatin1StringView(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    TLayoutIni ini;
    ini.SetBytes(f.readAll());
    return ini;
}

struct BuiltIn {
    const char *scheme;
    const char *resource;
    bool reports; // also a report template
};
const BuiltIn BuiltIns[] = {
    {"Standard", "Standard", true},       {"Standard", "Standard_V1_0", true}, {"Color", "Color", true},
    {"Hamburg by Night", "Hamburg_by_Night", true}, {"Glow", "Glow", false},     {"Pinned", "Pinned", false},
    {"Tahiti", "Tahiti", false},
};

TEST(IniSchemes, EveryBuiltInTemplateIsItsScheme)
{
    for (TLanguages lang : {lngENGLISH, lngGERMAN}) {
        zolt::test::EnglishTexts restore;
        LoadLanguageFile(lang, {});
        for (const BuiltIn &b : BuiltIns) {
            for (int i = gtAncestors; i <= (b.reports ? gtUserDefinedPage : gtAncestorsFan); ++i) {
                const TGraphType t = TGraphType(i);
                SCOPED_TRACE(std::string(b.scheme) + " " + s(GraphTypeName(t)) + " " + std::to_string(lang));
                auto fromIni = scheme(QString::fromLatin1(b.scheme), t);
                TRenderSettings fromXml;
                fromXml.graphtype = t;
                QString error;
                const QString res = QString::fromLatin1(b.resource) +
                                    (IsChartGraphType(t) ? QStringLiteral("_ZoltChartLayout") : QStringLiteral("_ZoltReportLayout"));
                ASSERT_TRUE(fromXml.LoadFromXMLResource(res, &error)) << s(error);
                EXPECT_EQ(save(fromXml).toStdString(), save(*fromIni).toStdString());
            }
        }
    }
}

} // namespace
