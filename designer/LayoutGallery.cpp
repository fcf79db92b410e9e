/*
 * Builds the list of layout templates for one file extension and pairs the entries with indexes
 * into a shared picture list. Built-in resources and the files of a folder take the same path: the
 * XML is parsed, an embedded preview of the wanted size is looked up, the picture is appended and
 * then the entry. A built-in template without a preview gets a drawn schematic, which a cache
 * keeps for the life of the process. The final sort moves only list entries, never pictures, so
 * the indexes given out before it stay right.
 */
#include "designer/LayoutGallery.h"

#include "model/ShellSettings.h"
#include "output/Canvas.h"
#include "templates/Layout.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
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
    // Oversized input is refused before any parsing and looks to the callers just like broken XML.
    if (xml.size() > MaxTemplateBytes) return false;
    const pugi::xml_parse_result r =
        doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default, pugi::encoding_auto);
    return r && doc.document_element();
}

QImage previewOf(const pugi::xml_document &doc, const QString &imageres)
{
    // pugixml hands out attribute values as char pointers, so the wanted id is built as bytes too.
    const QByteArray id = "preview" + imageres.toLatin1();
    QImage found;
    // A document without a body yields a null node here, the loop does not run and the result is a
    // null image. Missing attributes read as empty strings, so the comparisons below need no null
    // checks.
    for (pugi::xml_node n = doc.document_element().child("body").first_child(); n; n = n.next_sibling()) {
        if (std::strcmp(n.attribute("class").value(), "preview") != 0) continue;
        // Each preview div holds its pictures; the last one of the size wins.
        for (pugi::xml_node img = n.child("img"); img; img = img.next_sibling("img")) {
            if (id != img.attribute("id").value()) continue;
            const char *src = img.attribute("src").value();
            // sizeof counts the closing zero byte of the literal, hence the minus one: 22
            // characters are compared, and the same 22 are skipped to reach the base64 text.
            if (std::strncmp(src, kPngPrefix, sizeof kPngPrefix - 1) != 0) continue;
            const QByteArray png = QByteArray::fromBase64(QByteArray(src + sizeof kPngPrefix - 1));
            QImage picture;
            // A picture that does not decode leaves an earlier match in place.
            if (picture.loadFromData(png, "PNG")) found = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    return found;
}


// Fills and outlines a box in the style of a frame; a frame that draws nothing gets a
// thin grey outline so that the box still shows.
void paintBox(QPainter &p, const QRectF &box, const TRenderFrame *f, double scale)
{
    // The shadow comes first so that the fill drawn after it covers the overlapping part.
    if (f && f->shadow) {
        QColor sc = zolt::ToQColor(f->shadowcolor);
        // shadowalpha counts as transparency: 0.3 gives an opacity of 0.7, while 0.9 would give
        // 0.1 and is raised to 0.2 so that the shadow stays visible.
        sc.setAlphaF(std::clamp(1.0 - double(f->shadowalpha), 0.2, 1.0));
        // The shift is at least one pixel each way; at thumbnail scale a small offset would vanish
        // under the box, and a negative one also becomes 1.
        p.fillRect(box.translated(std::max(1.0, f->shadowxmm * scale), std::max(1.0, f->shadowymm * scale)), sc);
    }
    if (f && f->fill) {
        if (f->gradient) {
            // The angle is in degrees, and the sine is negated because y grows downwards in the
            // painter. For 90 degrees and a box 20 high, d is (0, -10): the gradient runs from the
            // bottom edge (fillcolor) to the top edge (gradientcolor).
            const double a = f->gradientangle * M_PI / 180.0;
            const QPointF c = box.center();
            const QPointF d(std::cos(a) * box.width() / 2, -std::sin(a) * box.height() / 2);
            QLinearGradient grad(c - d, c + d);
            grad.setColorAt(0, zolt::ToQColor(f->fillcolor));
            grad.setColorAt(1, zolt::ToQColor(f->gradientcolor));
            p.fillRect(box, grad);
        } else {
            p.fillRect(box, zolt::ToQColor(f->fillcolor));
        }
    }
    // A frame with a picture file counts as outlined, since the picture itself is not drawn here.
    // A frame that is active but has neither line nor picture gets no outline at all.
    const bool line = f && (f->line || !f->PicFile().isEmpty());
    if (line || !f || !f->active()) {
        p.setPen(QPen(line ? zolt::ToQColor(f->linecolor) : QColor(0xA0, 0xA0, 0xA0), line ? 1.5 : 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
    }
}
} // namespace

QImage LayoutSchematic(const QByteArray &xml, int size, bool report)
{
    TRenderSettings rs;
    rs.graphtype = report ? gtIndiList : gtAncestors;
    // Callers may pass 0 when the size text held no number; that ends here as a null image.
    if (size < 8 || !rs.LoadFromXML(xml)) return {};
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are in units of 1/48 of the side, so one drawing serves every size:
    // for 96 pixels u is 2 and the page is 80 x 88 pixels at (8, 4).
    const double u = size / 48.0;
    const QRectF page(4 * u, 2 * u, 40 * u, 44 * u);
    // The contents pointers can be null, and paintBox accepts a null frame, so a template that
    // lacks a part still gets a complete drawing.
    const TRenderFrame *bg = rs.BackgroundContents ? rs.BackgroundContents->basicframe.get() : nullptr;
    // A background picture shows as a dark page: the built-in ones are night scenes.
    const QColor paper = bg && bg->picture ? QColor(0x1E, 0x2A, 0x44)
                         : bg && bg->fill  ? zolt::ToQColor(bg->fillcolor)
                                           : QColor(Qt::white);
    p.fillRect(page, paper);
    // A plain background colour is already in paper; only a gradient needs the second pass.
    if (bg && bg->fill && bg->gradient && !bg->picture) paintBox(p, page, bg, u);
    p.setPen(QPen(QColor(0x88, 0x88, 0x88), 1));
    p.drawRect(page);
    const TRenderFrame *indi = rs.IndiContents ? rs.IndiContents->basicframe.get() : nullptr;
    if (report) {
        // A header over rows of person entries with their text lines.
        const TRenderFrame *header = rs.HeaderContents ? rs.HeaderContents->basicframe.get() : nullptr;
        paintBox(p, QRectF(7 * u, 5 * u, 34 * u, 6 * u), header && header->active() ? header : nullptr, u);
        // Lightness runs from 0 to 255; below 100 the page counts as dark and the text lines turn
        // light.
        const QColor text = paper.lightness() < 100 ? QColor(0xDD, 0xDD, 0xDD) : QColor(0x70, 0x70, 0x70);
        // The rows start at 14, 24.5 and 35 units; the last one ends at 43.5, above the page's
        // bottom edge at 46.
        for (int row = 0; row < 3; ++row) {
            const QRectF box(7 * u, (14 + row * 10.5) * u, 34 * u, 8.5 * u);
            paintBox(p, box, indi, u);
            // paintBox may leave its own outline pen in the painter, so the text pen is set again
            // for each row.
            p.setPen(QPen(text, std::max(1.0, u)));
            p.drawLine(QPointF(box.left() + 3 * u, box.top() + 3 * u), QPointF(box.left() + 20 * u, box.top() + 3 * u));
            p.drawLine(QPointF(box.left() + 3 * u, box.top() + 6 * u), QPointF(box.left() + 28 * u, box.top() + 6 * u));
        }
        return img;
    }
    const TRenderFrame *fam = rs.MarriageContents ? rs.MarriageContents->basicframe.get() : nullptr;
    const TColor line = rs.ConnectorStyle ? rs.ConnectorStyle->linecolorChild : 0;
    // Two parents over their family, and the child below.
    const QRectF father(7 * u, 7 * u, 15 * u, 9 * u), mother(26 * u, 7 * u, 15 * u, 9 * u);
    // Family and child are both centred on x = 24, midway between the parents' centres 14.5 and
    // 33.5, so the line to the child is vertical.
    const QRectF family(17 * u, 20 * u, 14 * u, 6 * u), child(16.5 * u, 32 * u, 15 * u, 9 * u);
    // The connectors run to the box centres and must be drawn before the boxes, whose fills then
    // hide the inner ends.
    p.setPen(QPen(zolt::ToQColor(line), std::max(1.0, u)));
    p.drawLine(father.center(), family.center());
    p.drawLine(mother.center(), family.center());
    p.drawLine(family.center(), QPointF(child.center().x(), child.top()));
    paintBox(p, family, fam && fam->active() ? fam : indi, u);
    for (const QRectF &box : {father, mother, child}) paintBox(p, box, indi, u);
    return img;
}

namespace
{
// Adds the name with its preview (a built-in one without: its schematic); false when
// the document is no XML.
bool addWithPreview(const QString &name, const QByteArray &xml, TLayoutList &l, int defaultimg,
                    const QString &imageres, QList<QImage> &images, bool builtIn, bool report)
{
    pugi::xml_document doc;
    if (!parse(doc, xml)) return false;
    TLayoutListItem item{name, defaultimg};
    QImage preview = previewOf(doc, imageres);
    if (preview.isNull() && builtIn) {
        // Drawn once per template and size.
        static QHash<QString, QImage> drawn;
        // The key joins a hash of the template text with the size, so a changed template or
        // another size is drawn anew.
        const QString key = QString::number(qHash(xml)) + u'|' + imageres;
        auto it = drawn.find(key);
        // "48x48" gives the size 48. A null schematic is cached as well, and its entry then keeps
        // defaultimg.
        if (it == drawn.end()) it = drawn.insert(key, LayoutSchematic(xml, imageres.section(u'x', 0, 0).toInt(), report));
        preview = *it;
    }
    if (!preview.isNull()) {
        images.append(preview);
        // The picture was appended just before, so after two kept pictures the first preview gets
        // index 2.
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
    // Two single steps rather than a loop: "**Standard" loses both stars, but a third one would
    // stay.
    if (name.startsWith(u'*')) name.remove(0, 1);
    if (name.startsWith(u'*')) name.remove(0, 1);
    return name;
}

QString BuiltInLayoutResourceName(const QString &LayoutName, const QString &FileExtension)
{
    // Expects a name already without its stars: "Standard V1.0" and "ZoltChartLayout" give
    // "Standard_V1_0_ZoltChartLayout".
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
    // Drops the previews of the previous run. Entries of an older list that point past the first
    // two pictures are invalid from here on.
    if (images.size() > 2) images.erase(images.begin() + 2, images.end());

    for (const TBuiltInLayoutEntry &b : BuiltInLayoutEntries(FileExtension)) {
        const std::optional<QByteArray> data = BuiltInLayoutData(QLatin1String(b.resource));
        if (data) addWithPreview(QLatin1String(b.listname), *data, l, defaultimg, imageres, images, true,
                           FileExtension.compare(QLatin1String("ZoltReportLayout"), Qt::CaseInsensitive) == 0);
    }

    if (!folder.isEmpty() && !FileExtension.isEmpty()) {
        QDir dir(folder);
        const QFileInfoList files =
            dir.entryInfoList({QStringLiteral("*.") + FileExtension}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &fi : files) {
            QFile f(fi.filePath());
            if (fi.size() > MaxTemplateBytes || !f.open(QIODevice::ReadOnly)) continue;
            // Cuts the extension and its dot: 15 + 1 characters for ZoltChartLayout, so
            // "My.ZoltChartLayout" is listed as "My".
            const QString name = fi.fileName().chopped(int(FileExtension.size()) + 1);
            // Reads one byte beyond the limit, so a file that has grown since the size check is
            // still refused by parse. The last argument has no effect here, because only built-in
            // templates get a schematic.
            addWithPreview(name, f.read(MaxTemplateBytes + 1), l, defaultimg, imageres, images, false, false);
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
