#include "designer/LayoutGallery.h"

#include "model/ShellSettings.h"
#include "templates/Layout.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>

namespace
{
constexpr TBuiltInLayoutEntry kReportLayouts[] = {
    {"**Standard", "Standard_ZoltReportLayout"},
    {"*Color", "Color_ZoltReportLayout"},
    {"*Hamburg by Night", "Hamburg_by_Night_ZoltReportLayout"},
    {"*Standard V1.0", "Standard_V1_0_ZoltReportLayout"},
};
constexpr TBuiltInLayoutEntry kChartLayouts[] = {
    {"**Standard", "Standard_ZoltChartLayout"},
    {"*Color", "Color_ZoltChartLayout"},
    {"*Condensed", "Condensed_ZoltChartLayout"},
    {"*Glow", "Glow_ZoltChartLayout"},
    {"*Hamburg by Night", "Hamburg_by_Night_ZoltChartLayout"},
    {"*Pinned", "Pinned_ZoltChartLayout"},
    {"*Quadra", "Quadra_ZoltChartLayout"},
    {"*Standard V1.0", "Standard_V1_0_ZoltChartLayout"},
    {"*Tahiti", "Tahiti_ZoltChartLayout"},
};

constexpr char kPngPrefix[] = "data:image/png;base64,";

// Parses a template; false for anything that is not well-formed XML.
bool parse(pugi::xml_document &doc, const QByteArray &xml)
{
    if (xml.size() > MaxTemplateBytes) return false;
    const pugi::xml_parse_result r =
        doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default, pugi::encoding_auto);
    return r && doc.document_element();
}

QImage previewOf(const pugi::xml_document &doc, const QString &imageres)
{
    const QByteArray id = "preview" + imageres.toLatin1();
    QImage found;
    for (pugi::xml_node n = doc.document_element().child("body").first_child(); n; n = n.next_sibling()) {
        if (std::strcmp(n.attribute("class").value(), "preview") != 0) continue;
        // Each preview div holds its pictures; the last one of the size wins.
        for (pugi::xml_node img = n.child("img"); img; img = img.next_sibling("img")) {
            if (id != img.attribute("id").value()) continue;
            const char *src = img.attribute("src").value();
            if (std::strncmp(src, kPngPrefix, sizeof kPngPrefix - 1) != 0) continue;
            const QByteArray png = QByteArray::fromBase64(QByteArray(src + sizeof kPngPrefix - 1));
            QImage picture;
            if (picture.loadFromData(png, "PNG")) found = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    return found;
}

// Adds the name with its preview; false when the document is no XML.
bool addWithPreview(const QString &name, const QByteArray &xml, TLayoutList &l, int defaultimg,
                    const QString &imageres, QList<QImage> &images)
{
    pugi::xml_document doc;
    if (!parse(doc, xml)) return false;
    TLayoutListItem item{name, defaultimg};
    const QImage preview = previewOf(doc, imageres);
    if (!preview.isNull()) {
        images.append(preview);
        item.image = int(images.size()) - 1;
    }
    l.append(item);
    return true;
}
} // namespace

QList<TBuiltInLayoutEntry> BuiltInLayoutEntries(const QString &FileExtension)
{
    if (FileExtension.compare(QLatin1String("ZoltReportLayout"), Qt::CaseInsensitive) == 0)
        return {std::begin(kReportLayouts), std::end(kReportLayouts)};
    if (FileExtension.compare(QLatin1String("ZoltChartLayout"), Qt::CaseInsensitive) == 0)
        return {std::begin(kChartLayouts), std::end(kChartLayouts)};
    return {};
}

QString StripBuiltInMarks(const QString &listname)
{
    QString name = listname;
    if (name.startsWith(u'*')) name.remove(0, 1);
    if (name.startsWith(u'*')) name.remove(0, 1);
    return name;
}

QString BuiltInLayoutResourceName(const QString &LayoutName, const QString &FileExtension)
{
    QString name = LayoutName;
    name.replace(u' ', u'_').replace(u'.', u'_');
    return name + u'_' + FileExtension;
}

QImage FindLayoutPreview(const QByteArray &xml, const QString &imageres)
{
    pugi::xml_document doc;
    if (!parse(doc, xml)) return {};
    return previewOf(doc, imageres);
}

void BuildListOfLayouts(const QString &FileExtension, TLayoutList &l, int defaultimg, const QString &imageres,
                        QList<QImage> &images, const QString &folder)
{
    l.clear();
    if (images.size() > 2) images.erase(images.begin() + 2, images.end());

    for (const TBuiltInLayoutEntry &b : BuiltInLayoutEntries(FileExtension)) {
        const std::optional<QByteArray> data = BuiltInLayoutData(QLatin1String(b.resource));
        if (data) addWithPreview(QLatin1String(b.listname), *data, l, defaultimg, imageres, images);
    }

    if (!folder.isEmpty() && !FileExtension.isEmpty()) {
        QDir dir(folder);
        const QFileInfoList files =
            dir.entryInfoList({QStringLiteral("*.") + FileExtension}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &fi : files) {
            QFile f(fi.filePath());
            if (fi.size() > MaxTemplateBytes || !f.open(QIODevice::ReadOnly)) continue;
            const QString name = fi.fileName().chopped(int(FileExtension.size()) + 1);
            addWithPreview(name, f.read(MaxTemplateBytes + 1), l, defaultimg, imageres, images);
        }
    }

    std::stable_sort(l.begin(), l.end(), [](const TLayoutListItem &a, const TLayoutListItem &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
}

void BuildListOfLayouts(const QString &FileExtension, TLayoutList &l, int defaultimg, const QString &imageres,
                        QList<QImage> &images)
{
    BuildListOfLayouts(FileExtension, l, defaultimg, imageres, images, LayoutFolder());
}
