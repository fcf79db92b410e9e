// IPTC datasets, the XMP packet and its face regions.

#include "records/MediumMetadataReader.h"

#include "model/CodePages.h"

#include <QHash>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace
{

// Returns nullptr for a number without a name; ReadIptc then puts the number itself in the key, so
// dataset 200 becomes "IPTC.Code(200)".
const char *IptcName(int number)
{
    switch (number) {
    case 4: return "IntellectualGenre";
    case 5: return "Title";
    case 7: return "EditStatus";
    case 10: return "Urgency";
    case 12: return "SubjectCode";
    case 15: return "Category";
    case 20: return "SupplementalCategory";
    case 22: return "FixtureIdentifier";
    case 25: return "Keywords";
    case 27: return "ContentLocation";
    case 40: return "Instructions";
    case 55: return "DateCreated";
    case 60: return "TimeCreated";
    case 65: return "OriginatingProgram";
    case 70: return "ProgramVersion";
    case 80: return "Creator";
    case 85: return "AuthorsPosition";
    case 90: return "City";
    case 92: return "Location";
    case 95: return "State";
    case 100: return "CountryCode";
    case 101: return "Country";
    case 103: return "TransmissionReference";
    case 105: return "Headline";
    case 110: return "Credit";
    case 115: return "Source";
    case 116: return "Rights";
    case 118: return "ContactInfoDetails";
    case 120: return "Description";
    case 122: return "CaptionWriter";
    default: return nullptr;
    }
}

// UTF-8 when the bytes are valid UTF-8; older pictures often hold Windows-1252
// text without saying so.
QString IptcText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result becomes a QString, so hasError tells nothing
    // before this line has run.
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeCodePage(TCodePage::Windows1252, bytes.toByteArray());
}

// The XMP packet's own wrapper, which is no XML of its own.
constexpr QByteArrayView PacketStart("<?xpacket");
constexpr int MaxXmpDepth = 64;

// The two failures are kept apart because Numbers treats them differently: "abc" is NoNumber and
// throws, while "1e999" or "inf" is NotFinite and only ends the reading of regions.
enum class TNumber { Ok, NoNumber, NotFinite };

// A decimal number with "." as separator, blanks around it allowed.
TNumber ParseNumber(const QString &text, double &value)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // std::from_chars accepts a leading minus but no plus, so the plus is stepped over here:
    // "+0.5" reads as 0.5.
    if (begin != end && *begin == '+')
        ++begin;
    if (begin == end)
        return TNumber::NoNumber;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc::result_out_of_range)
        return TNumber::NotFinite;
    // The whole text must be used up. For "0,5" the conversion stops at the comma after reading 0,
    // so the text counts as no number.
    if (ec != std::errc() || ptr != end)
        return TNumber::NoNumber;
    return std::isfinite(value) ? TNumber::Ok : TNumber::NotFinite;
}

bool IsText(pugi::xml_node node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Nodes without a name of their own get a made-up one, because the name becomes part of the key
// and also decides whether siblings count as repeated.
QString NodeName(pugi::xml_node node)
{
    switch (node.type()) {
    case pugi::node_element:
        return QString::fromUtf8(node.name());
    case pugi::node_pcdata:
        return QStringLiteral("#text");
    case pugi::node_cdata:
        return QStringLiteral("#cdata-section");
    default:
        return QStringLiteral("#node");
    }
}

// The text of an element that holds only text.
bool TextOnly(pugi::xml_node node, QString &text)
{
    // False for an empty element and for one with several children, such as text followed by a
    // CDATA section; text is then left untouched.
    const pugi::xml_node first = node.first_child();
    if (!first || first.next_sibling() || !IsText(first))
        return false;
    text = QString::fromUtf8(first.value());
    return true;
}

} // namespace

// Turns the XML tree into lines of meta, then finds the face regions by looking up the keys those
// lines got. The region keys below therefore depend on how FlattenXmpNode builds a path; change
// both together. It holds a reference, so it must not outlive the TMetadata.
struct TXmpReader {
    TMetadata &meta;
    // Case-folded key to the value of its first line, made once the packet is flat.
    QHash<QString, QString> firstValues;

    // A missing key gives an empty string, which the region readers treat like an empty value. The
    // key is folded the same way as in the index, or lookups would miss.
    QString Value(const QString &key) const { return firstValues.value(key.toCaseFolded()); }

    // The order matters: the lines must all be added before the index is made, and the region
    // readers see nothing but the index.
    void ReadXmpRdf(pugi::xml_node rdf)
    {
        for (pugi::xml_node child : rdf.children("rdf:Description"))
            FlattenXmpNode(QStringLiteral("XMP"), child, 0);

        firstValues.clear();
        for (qsizetype i = 0; i < meta.Count(); ++i)
            firstValues.insert(meta.Names(i).toCaseFolded(), meta.ValueFromIndex(i));

        if (!Value(QStringLiteral("XMP.mwg-rs:Regions.mwg-rs:AppliedToDimensions.stDim:w")).isEmpty()) {
            // FlattenXmpNode numbers only repeated siblings. A bag with a single item has no index
            // in its key, so it is read with an empty suffix; several items are found under
            // "rdf:Bag[0].rdf:li", "rdf:Bag[1].rdf:li" and so on. The loop ends at the latest
            // after the last item, where the lookup of the name comes back empty.
            ReadMwgRegion(QString());
            for (int i = 0; ReadMwgRegion(u'[' + QString::number(i) + u']'); ++i) {
            }
        }
        // This schema needs no picture dimensions, so it is read whether or not the block above
        // ran; a picture that holds both schemas can give regions from both.
        ReadMsPhotoRegion(QString());
        for (int i = 0; ReadMsPhotoRegion(u'[' + QString::number(i) + u']'); ++i) {
        }
    }

    // Nesting deeper than MaxXmpDepth is left out: every level lengthens the key
    // of every line below it.
    void FlattenXmpNode(QString path, pugi::xml_node node, int depth)
    {
        if (depth >= MaxXmpDepth || meta.Full())
            return;
        const QString name = NodeName(node);
        // These two wrappers add nothing to the path. A property therefore gets the same key
        // whether or not an rdf:Description stands between it and its parent, and the region keys
        // rely on that.
        if (name != QStringLiteral("rdf:Description") && name != QStringLiteral("rdf:RDF"))
            path += u'.' + name;
        // An attribute gets the same key as a child element of that name: b="1" on element a and
        // an element b with the text 1 inside a both end in ".a.b".
        for (pugi::xml_attribute attr : node.attributes())
            meta.AddString(path + u'.' + QString::fromUtf8(attr.name()), QString::fromUtf8(attr.value()));

        const pugi::xml_node first = node.first_child();
        if (!first) {
            // Reached for text that has siblings, whose key then ends in "#text" or
            // "#cdata-section". An empty element adds no line besides those of its attributes.
            if (IsText(node))
                meta.AddString(path, QString::fromUtf8(node.value()));
            else if (node.type() != pugi::node_element)
                meta.AddString(path, QString());
            return;
        }
        if (!first.next_sibling()) {
            // A sole rdf:Seq or rdf:Alt becomes one line under the parent's key: a dc:creator
            // holding a sequence of A and B gives "XMP.dc:creator=A, B". An rdf:Bag is walked like
            // any other element, so its name stays in the key, where the region readers expect it.
            const QString childName = NodeName(first);
            if (childName == QStringLiteral("rdf:Seq"))
                meta.AddString(path, JoinSeqItems(first));
            else if (childName == QStringLiteral("rdf:Alt"))
                meta.AddString(path, JoinAltItems(first));
            else if (IsText(first))
                meta.AddString(path, QString::fromUtf8(first.value()));
            else
                FlattenXmpNode(path, first, depth + 1);
            return;
        }
        // Only the first child is compared with the others. If its name comes again, all children
        // are numbered by position, with the index on the parent: a, b, a give "[0].a", "[1].b",
        // "[2].a". For a, b, b there are no indexes, and both b share a key.
        bool repeated = false;
        for (pugi::xml_node child = first.next_sibling(); child && !repeated; child = child.next_sibling())
            repeated = child.type() == first.type() && NodeName(child) == NodeName(first);
        int i = 0;
        for (pugi::xml_node child : node.children()) {
            // Ends the walk over the remaining siblings as soon as a cap is reached.
            if (meta.Full())
                return;
            FlattenXmpNode(repeated ? path + u'[' + QString::number(i) + u']' : path, child, depth + 1);
            ++i;
        }
    }

    // Items that are empty or hold nested elements are left out, so the joined text has no gaps
    // for them.
    static QString JoinSeqItems(pugi::xml_node seq)
    {
        QStringList items;
        for (pugi::xml_node item : seq.children()) {
            QString text;
            if (item.type() == pugi::node_element && TextOnly(item, text))
                items.append(text);
        }
        return items.join(QStringLiteral(", "));
    }

    // Unlike in JoinSeqItems, an item without text stays as an empty entry, giving "A, , B".
    // Attributes of the items, such as the language, are not kept.
    static QString JoinAltItems(pugi::xml_node alt)
    {
        QStringList items;
        for (pugi::xml_node item : alt.children())
            items.append(IsText(item) ? QString::fromUtf8(item.value()) : QString::fromUtf8(item.child_value()));
        return items.join(QStringLiteral(", "));
    }

    // A number that is no number throws; one that is not finite ends the
    // enumeration of its schema quietly.
    static bool Numbers(const QString (&texts)[4], double (&values)[4])
    {
        // The values are complete only when the result is true; after a false one, later entries
        // are unset.
        for (int k = 0; k < 4; ++k) {
            switch (ParseNumber(texts[k], values[k])) {
            case TNumber::Ok:
                break;
            case TNumber::NotFinite:
                return false;
            case TNumber::NoNumber:
                throw std::runtime_error("XMP region: '" + texts[k].toStdString() + "' is no number");
            }
        }
        return true;
    }

    // Adds one region and returns true, or returns false and adds none. An item needs a name or
    // else a title, the type "face" in any letter case, and all four area values. A centre x of
    // 0.5 with a width of 0.2 gives a left edge of 0.5 - 0.1 = 0.4.
    bool ReadMwgRegion(const QString &suffix)
    {
        const QString b = QStringLiteral("XMP.mwg-rs:Regions.mwg-rs:RegionList.rdf:Bag") + suffix + QStringLiteral(".rdf:li.");
        QString name = Value(b + QStringLiteral("mwg-rs:Name"));
        if (name.isEmpty())
            name = Value(b + QStringLiteral("mwg-rs:Title"));
        if (name.isEmpty())
            return false;
        const QString texts[4] = {Value(b + QStringLiteral("mwg-rs:Area.stArea:x")), Value(b + QStringLiteral("mwg-rs:Area.stArea:y")),
                                  Value(b + QStringLiteral("mwg-rs:Area.stArea:w")), Value(b + QStringLiteral("mwg-rs:Area.stArea:h"))};
        if (Value(b + QStringLiteral("mwg-rs:Type")).toUpper() != QStringLiteral("FACE"))
            return false;
        // Tested before Numbers, which would throw on an empty text; a missing coordinate should
        // only end the loop.
        for (const QString &t : texts)
            if (t.isEmpty())
                return false;
        double v[4];
        if (!Numbers(texts, v))
            return false;
        // The schema gives the centre.
        meta.AddRegion(v[0] - v[2] / 2, v[1] - v[3] / 2, v[2], v[3], name);
        return true;
    }

    // The rectangle is one text, "left, top, width, height", already measured from the top-left
    // corner, so no centre has to be converted.
    bool ReadMsPhotoRegion(const QString &suffix)
    {
        const QString b = QStringLiteral("XMP.MP:RegionInfo.MPRI:Regions.rdf:Bag") + suffix + QStringLiteral(".rdf:li.");
        const QString name = Value(b + QStringLiteral("MPReg:PersonDisplayName"));
        const QString rectangle = Value(b + QStringLiteral("MPReg:Rectangle"));
        QString texts[4];
        qsizetype from = 0;
        // Three commas are required. A missing rectangle has none and returns false here, which
        // also ends the caller's loop.
        for (int k = 0; k < 3; ++k) {
            const qsizetype comma = rectangle.indexOf(u',', from);
            if (comma < 0)
                return false;
            texts[k] = rectangle.mid(from, comma - from).trimmed();
            from = comma + 1;
        }
        // Takes everything after the third comma. With a fifth number this text would be "0.4,
        // 0.5", which ParseNumber refuses, so Numbers throws.
        texts[3] = rectangle.mid(from).trimmed();
        if (name.isEmpty())
            return false;
        for (const QString &t : texts)
            if (t.isEmpty())
                return false;
        double v[4];
        if (!Numbers(texts, v))
            return false;
        meta.AddRegion(v[0], v[1], v[2], v[3], name);
        return true;
    }
};

void TMetadata::AddRegion(double x, double y, double dx, double dy, const QString &name)
{
    // Clipped to the picture in double precision, so that any finite numbers
    // give a region a viewer can draw.
    const double left = std::clamp(x, 0.0, 1.0);
    const double top = std::clamp(y, 0.0, 1.0);
    // The lower bound is left, so a negative width gives an empty region instead of a negative
    // one. With x = -0.1 and dx = 0.3, left is 0 and right is 0.2, so the width is 0.2. std::clamp
    // would let a NaN through; the callers pass only values that Numbers found finite.
    const double right = std::clamp(x + dx, left, 1.0);
    const double bottom = std::clamp(y + dy, top, 1.0);
    fregions.append(TRegion{float(left), float(top), float(right - left), float(bottom - top), name});
}

void TMetadata::ReadIptc(QByteArrayView data)
{
    const qint64 size = data.size();
    qint64 pos = 0;
    while (pos + 1 < size && !full) {
        // A dataset starts with 0x1C and the record number. Anything else is passed over byte by
        // byte, so stray bytes or other records don't end the reading.
        if (quint8(data[pos]) != 0x1C || quint8(data[pos + 1]) != 2) {
            ++pos;
            continue;
        }
        if (pos + 5 > size)
            return;
        const int number = quint8(data[pos + 2]);
        // The length is stored high byte first: 0x01 0x02 means 258.
        const qint64 length = quint16(quint8(data[pos + 3]) << 8 | quint8(data[pos + 4]));
        const qint64 start = pos + 5;
        // A length running past the block is cut to what is there. The check above guarantees that
        // start is not beyond size; pos may end up beyond it, which ends the loop.
        QByteArrayView value = data.sliced(start, std::min(length, size - start));
        pos = start + length;
        if (number == 0)
            continue;
        // Blanks and control bytes are trimmed at both ends. Without the cast, bytes from 0x80 on
        // would be negative where char is signed, and accented letters would be trimmed too.
        while (!value.isEmpty() && quint8(value.front()) <= 0x20)
            value = value.sliced(1);
        while (!value.isEmpty() && quint8(value.back()) <= 0x20)
            value.chop(1);
        if (value.isEmpty())
            continue;
        const char *name = IptcName(number);
        AddString(name ? QStringLiteral("IPTC.") + QLatin1String(name)
                       : QStringLiteral("IPTC.Code(") + QString::number(number) + u')',
                  IptcText(value));
    }
}

void TMetadata::ReadXmp(QByteArrayView packet)
{
    // Only an opening packet instruction is dropped; a packet may come without.
    QByteArrayView text = packet;
    // An opening instruction that is never closed leaves an empty text, which fails to parse below
    // and so throws.
    if (text.startsWith(PacketStart)) {
        const qsizetype end = text.indexOf("?>");
        text = end < 0 ? QByteArrayView() : text.sliced(end + 2);
    }
    // Cuts off the closing instruction and whatever follows it, so that bytes after the packet
    // can't make the parser fail.
    const qsizetype closing = text.indexOf(PacketStart);
    if (closing >= 0)
        text = text.first(closing);

    // The nodes handed to the reader point into this document, so it must live until the loop
    // below is done.
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(text.isEmpty() ? "" : text.data(), size_t(text.size()), pugi::parse_default,
                        pugi::encoding_utf8);
    if (!result)
        throw std::runtime_error(std::string("XMP packet is not well-formed: ") + result.description());

    TXmpReader reader{*this, {}};
    // pugixml doesn't resolve namespaces: the prefix must be literally "rdf", and only direct
    // children of the root element are looked at.
    for (pugi::xml_node child : doc.document_element().children("rdf:RDF"))
        reader.ReadXmpRdf(child);
}
