/*
 * Reads and writes a tree's bookmarks as an XML document. Loading runs from the file through
 * LoadFromXML, which parses and checks before the list is touched, to the node readers; these find
 * persons in a lookup built from the current tree at each load. A book reads its sections first
 * and links index sections to earlier ones afterwards. Saving builds the whole text in memory,
 * then puts it in place through a sibling file. It can give persons new UIDs and so mark the tree
 * as modified, although the save methods are const.
 */
#include "output/Bookmarks.h"

#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "output/OutputEscape.h"
#include "platform/FileReplace.h"

#include <QFile>
#include <QLoggingCategory>

#include <pugixml.hpp>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcBookmarks, "zolt.bookmarks")

namespace
{

constexpr const char *Crlf = "\r\n";

// White-space-only text is kept so that a layout is written back as it was read.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

struct ByteWriter : pugi::xml_writer {
    QByteArray &out;
    explicit ByteWriter(QByteArray &o) : out(o) {}
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
};

// Gives the node with its own tags as UTF-8, whatever the encoding of the file. format_raw adds no
// indents or line breaks, so the white space kept by ParseOptions is not added to.
QByteArray RawXml(const pugi::xml_node &node)
{
    QByteArray out;
    ByteWriter w(out);
    node.print(w, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

bool IsElement(const pugi::xml_node &n, const char *name)
{
    return n.type() == pugi::node_element && qstrcmp(n.name(), name) == 0;
}

QString TextOf(const pugi::xml_node &n)
{
    return QString::fromUtf8(n.child_value());
}

QString TypeName(TGraphType t, const QString &asRead)
{
    return t == gtNone ? asRead : GraphTypeName(t);
}

} // namespace

// ---------------------------------------------------------------------------

bool IsValidHexUID(const QByteArray &text)
{
    // After the length and the digits, decoding and encoding again must give the same text, which
    // fails on a wrong checksum. Lower case passes, as the comparison is made in upper case.
    // isxdigit is undefined for negative values, hence the cast.
    if (text.size() != UIDHexLength) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return UIDToHex(HexToUID(text)) == text.toUpper();
}

TBookmarkReadContext TBookmarkReadContext::ForTree(const TFamTree *tree)
{
    TBookmarkReadContext ctx;
    // Without a tree the context stays empty and no person is found. The table holds plain
    // pointers, so it must not outlive the tree's persons.
    if (!tree) return ctx;
    for (TIndividual *indi : tree->INDIviduals) {
        if (!indi) continue;
        for (int i = 0; i < indi->UIDCount(); ++i)
            ctx.persons.insert(indi->GetUIDHex(i), indi); // the first person keeps a UID
    }
    return ctx;
}

TIndividual *TBookmarkReadContext::Find(const QByteArray &hexuid) const
{
    return persons.value(hexuid.toUpper(), nullptr);
}

void GiveBookmarkUIDs(const TIndividuals *persons)
{
    if (!persons) return;
    bool given = false;
    for (TIndividual *indi : *persons)
        if (indi && indi->UIDCount() == 0) {
            indi->CreateUID();
            given = true;
        }
    if (given) MarkTreeModified();
}

TGraphType BookmarkGraphType(const QString &name)
{
    return GraphTypeByName(name).value_or(gtNone);
}

bool IsBookSectionType(TGraphType t)
{
    // The range test depends on the order of the enum: a type inserted between gtAncestorsList and
    // gtUserDefinedPage becomes a section type by itself.
    return t == gtAncestorsPage || (t >= gtAncestorsList && t <= gtUserDefinedPage);
}

// ---------------------------------------------------------------------------

bool TGraphOutputBookmark::LoadFromXMLnode(const pugi::xml_node &node, const TBookmarkReadContext *ctx)
{
    indexto_secid.clear();
    indexto = -1;
    includeintoc = false;
    graphevents.reset();
    graphindis.reset();
    Layout.clear();
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (IsElement(c, "title")) {
            caption = TextOf(c);
        } else if (IsElement(c, "startindividuals")) {
            for (pugi::xml_node p = c.first_child(); p; p = p.next_sibling()) {
                if (IsElement(p, "indexedsection")) {
                    // Drops the '#', so "#sec2" is kept as "sec2". indexto stays -1 here, since
                    // the position is known only to the book, which resolves the id after reading
                    // its sections.
                    indexto_secid = QString::fromUtf8(p.attribute("href").value()).mid(1);
                } else if (IsElement(p, "individual")) {
                    const QByteArray uid = QByteArray(p.child_value()).trimmed();
                    if (!IsValidHexUID(uid)) {
                        qCInfo(lcBookmarks) << "Bookmark" << caption << ": invalid person UID skipped";
                        continue;
                    }
                    TIndividual *indi = ctx ? ctx->Find(uid) : nullptr;
                    if (!indi) continue;
                    if (!graphindis) graphindis = std::make_unique<TIndividuals>();
                    graphindis->append(indi);
                }
            }
        } else if (IsElement(c, "events")) {
            for (pugi::xml_node e = c.first_child(); e; e = e.next_sibling())
                if (IsElement(e, "event")) graphevents.set(EventCodeFromTag(QByteArray(e.child_value()).trimmed()));
        } else if (IsElement(c, "includeintoc")) {
            includeintoc = true;
        } else if (IsElement(c, "html")) {
            Layout = RawXml(c);
        }
    }
    return true;
}

bool TGraphOutputBookmark::SaveToXMLstream(QByteArray &out) const
{
    if (!caption.isEmpty()) out += "<title>" + XmlText(caption) + "</title>" + Crlf;
    // An index to another section wins: when both are set, the persons are not written. indexto
    // counts from 0 and the written ids from 1, so 0 becomes "#sec1".
    if (indexto >= 0) {
        out += QByteArray("<startindividuals>") + Crlf;
        out += "  <indexedsection href=\"#sec" + QByteArray::number(indexto + 1) + "\" />" + Crlf;
        out += QByteArray("</startindividuals>") + Crlf;
    } else if (graphindis && !graphindis->isEmpty()) {
        out += QByteArray("<startindividuals>") + Crlf;
        for (TIndividual *indi : *graphindis) {
            if (!indi) continue;
            // Has to be asked before NeedUIDHex, after which the person has a UID and the change
            // would go unnoticed.
            if (indi->UIDCount() == 0) MarkTreeModified(); // the UID is new
            out += "  <individual>" + indi->NeedUIDHex() + "</individual>" + Crlf;
        }
        out += QByteArray("</startindividuals>") + Crlf;
    }
    if (graphevents.any()) {
        out += QByteArray("<events>") + Crlf;
        for (int code = 0; code < EventCodeCount; ++code)
            if (graphevents.test(size_t(code)))
                out += "  <event>" + XmlText(QString::fromLatin1(EventTag(TEventCode(code)))) + "</event>" + Crlf;
        out += QByteArray("</events>") + Crlf;
    }
    if (includeintoc) out += QByteArray("<includeintoc/>") + Crlf;
    out += Layout + Crlf;
    return true;
}

bool TGraphBookBookmark::LoadFromXMLnode(const pugi::xml_node &node, const TBookmarkReadContext *ctx)
{
    // Runs parallel to items: ids[i] is the id of items[i]. This needs items to be empty at the
    // start; a section without an id adds "---" to keep step.
    QStringList ids;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (IsElement(c, "title")) {
            caption = TextOf(c);
        } else if (IsElement(c, "section")) {
            const QString typeName = QString::fromUtf8(c.attribute("type").value());
            const TGraphType t = BookmarkGraphType(typeName);
            // Sections are lists; a chart or book named as section is not made. A type
            // this version does not know is kept for the version that wrote it.
            if (t != gtNone && !IsBookSectionType(t)) {
                qCInfo(lcBookmarks) << "Book bookmark" << caption << ": section of type" << typeName << "skipped";
                continue;
            }
            auto section = std::make_unique<TGraphOutputBookmark>();
            section->graphtype = t;
            section->graphtypename = typeName;
            const pugi::xml_attribute id = c.attribute("id");
            ids.append(id ? QString::fromUtf8(id.value()) : QStringLiteral("---"));
            section->LoadFromXMLnode(c, ctx);
            items.push_back(std::move(section));
        }
    }
    // A section indexes an earlier one.
    for (size_t i = 0; i < items.size(); ++i) {
        TGraphOutputBookmark &s = *items[i];
        // Needs the ids of the whole book, hence a second pass. With sections sec1 and sec2, a
        // reference from the second to sec1 gives at = 0, below i = 1, and is kept. One from sec1
        // to sec2 gives 1, not below 0, and becomes -1, as does one to a skipped section.
        if (s.indexto_secid.isEmpty()) continue;
        const int at = int(ids.indexOf(s.indexto_secid));
        s.indexto = at >= 0 && at < int(i) ? at : -1;
    }
    return true;
}

bool TGraphBookBookmark::SaveToXMLstream(QByteArray &out) const
{
    if (!caption.isEmpty()) out += "<title>" + XmlText(caption) + "</title>" + Crlf;
    int n = 0;
    for (const auto &s : items) {
        if (!s) continue;
        // Ids are given anew from 1 in list order, whatever they were in the file. They match the
        // indexto + 1 written by the sections as long as items has no null entry before the
        // target.
        ++n;
        out += "<section id=\"sec" + QByteArray::number(n) + "\" type=\"" +
               XmlAttr(TypeName(s->graphtype, s->graphtypename)) + "\">" + Crlf;
        s->SaveToXMLstream(out);
        out += QByteArray("</section>") + Crlf;
    }
    return true;
}

// ---------------------------------------------------------------------------

TBookmarks::TBookmarks() = default;
TBookmarks::~TBookmarks() = default;

TBookmark *TBookmarks::Add(std::unique_ptr<TBookmark> bookmark)
{
    if (!bookmark) return nullptr;
    // The list owns the bookmark. The returned pointer stays good while the vector grows, as just
    // the unique_ptrs move. Nulls are kept out because FindCaption and SaveToXML do not test for
    // them.
    items.push_back(std::move(bookmark));
    return items.back().get();
}

int TBookmarks::IndexOf(const TBookmark *bookmark) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == bookmark) return int(i);
    return -1;
}

bool TBookmarks::Delete(TBookmark *bookmark)
{
    const int i = IndexOf(bookmark);
    if (i < 0) return false;
    items.erase(items.begin() + i);
    return true;
}

TBookmark *TBookmarks::FindCaption(const QString &caption) const
{
    for (const auto &b : items)
        if (b->caption == caption) return b.get();
    return nullptr;
}

void TBookmarks::Clear()
{
    // unread goes too; otherwise the next save would add the leftover of the earlier file.
    items.clear();
    unread.clear();
}

bool TBookmarks::LoadFromXMLnode(const pugi::xml_node &node, const TBookmarkReadContext &ctx)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        // The parser keeps white space between elements as text nodes. They have to be passed over
        // before the next test, which would take the first line break for a foreign element and
        // stop the reading.
        if (c.type() != pugi::node_element) continue;
        if (!IsElement(c, "bookmark")) {
            // Another version's part: kept as read, with everything after it.
            QByteArray rest;
            for (pugi::xml_node r = c; r; r = r.next_sibling())
                rest += RawXml(r);
            // Trimmed because SaveToXML adds its own line break; the white space before the
            // closing tag would otherwise grow by a line at each load and save.
            unread = rest.trimmed();
            qCInfo(lcBookmarks) << "Bookmarks: reading stopped at an element" << c.name() << "; kept as read";
            break;
        }
        const QString typeName = QString::fromUtf8(c.attribute("type").value());
        if (typeName == u"Book") {
            auto b = std::make_unique<TGraphBookBookmark>();
            b->LoadFromXMLnode(c, &ctx);
            items.push_back(std::move(b));
        } else {
            auto b = std::make_unique<TGraphOutputBookmark>();
            b->graphtype = BookmarkGraphType(typeName);
            b->graphtypename = typeName;
            b->LoadFromXMLnode(c, &ctx);
            items.push_back(std::move(b));
        }
    }
    return true;
}

bool TBookmarks::LoadFromXML(const QByteArray &data, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        qCWarning(lcBookmarks) << "Bookmarks not read:" << why;
        return false;
    };
    if (data.size() > MaxBookmarkFileBytes) return fail(QStringLiteral("the file is larger than 16 MB"));
    pugi::xml_document doc;
    const pugi::xml_parse_result r =
        doc.load_buffer(data.constData(), size_t(data.size()), ParseOptions, pugi::encoding_auto);
    if (!r)
        return fail(QStringLiteral("malformed XML at byte %1: %2").arg(r.offset).arg(QString::fromUtf8(r.description())));
    const pugi::xml_node root = doc.document_element();
    if (!IsElement(root, "bookmarks")) return fail(QStringLiteral("not a bookmarks file"));
    // The list is first touched here, after the checks that can fail. Persons missing from the
    // current tree are dropped and would not be in the next save, so it has to be the tree the
    // file belongs to.
    return LoadFromXMLnode(root, TBookmarkReadContext::ForTree(CurrentTree()));
}

bool TBookmarks::LoadFromXMLfile(const QString &AFilename, QString *error)
{
    QFile f(AFilename);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = AFilename + QStringLiteral(": ") + f.errorString();
        return false;
    }
    if (f.size() > MaxBookmarkFileBytes) {
        if (error) *error = AFilename + QStringLiteral(": the file is larger than 16 MB");
        qCWarning(lcBookmarks) << "Bookmarks not read:" << AFilename << "is larger than 16 MB";
        return false;
    }
    // The file may have grown since the size test. Reading at most 16777216 + 1 bytes bounds the
    // memory, and the one extra byte makes LoadFromXML refuse the data as too large.
    const QByteArray data = f.read(MaxBookmarkFileBytes + 1);
    QString why;
    if (!LoadFromXML(data, &why)) {
        if (error) *error = AFilename + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

QByteArray TBookmarks::SaveToXML() const
{
    QByteArray out;
    out += QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>") + Crlf;
    out += QByteArray("<bookmarks>") + Crlf;
    for (const auto &b : items) {
        QByteArray type;
        // A book keeps no type name of its own; the class decides, and "Book" makes
        // LoadFromXMLnode create the same class again.
        if (dynamic_cast<const TGraphBookBookmark *>(b.get()))
            type = "Book";
        else if (auto *o = dynamic_cast<const TGraphOutputBookmark *>(b.get()))
            type = XmlAttr(TypeName(o->graphtype, o->graphtypename));
        out += "<bookmark type=\"" + type + "\">" + Crlf;
        b->SaveToXMLstream(out);
        out += QByteArray("</bookmark>") + Crlf;
    }
    if (!unread.isEmpty()) out += unread + Crlf;
    out += QByteArray("</bookmarks>") + Crlf;
    return out;
}

bool TBookmarks::SaveToXMLfile(const QString &AFilename, QString *error) const
{
    const QByteArray data = SaveToXML();
    zolt::SiblingFile f;
    try {
        f = zolt::createSiblingFile(AFilename);
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        qCWarning(lcBookmarks) << "Bookmarks not saved:" << e.what();
        return false;
    }
    // For failures while the handle is still open. The code is passed in because closing and
    // removing the file could change the last error.
    auto fail = [&](int code) {
        zolt::fileClose(f.handle);
        zolt::fileRemove(f.path);
        const QString why = AFilename + QStringLiteral(": ") + zolt::systemErrorText(code);
        if (error) *error = why;
        qCWarning(lcBookmarks) << "Bookmarks not saved:" << why;
        return false;
    };
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = zolt::fileWrite(f.handle, data.constData() + done, data.size() - done);
        // A write may take fewer bytes than asked for, so the loop goes on from done. Zero counts
        // as a failure, or the loop might not end.
        if (n <= 0) return fail(zolt::lastFileError());
        done += n;
    }
    // The data has to be on the disk before the rename, or a crash could leave the new name with
    // incomplete contents.
    if (const int rc = zolt::fileSync(f.handle); rc != 0) return fail(rc);
    // fail is not used from here on, since it would close the handle a second time. The error code
    // is read before fileRemove can replace it.
    if (!zolt::fileClose(f.handle)) {
        const int rc = zolt::lastFileError();
        zolt::fileRemove(f.path);
        if (error) *error = AFilename + QStringLiteral(": ") + zolt::systemErrorText(rc);
        return false;
    }
    if (const int rc = zolt::replaceBySibling(f)) {
        zolt::fileRemove(f.path);
        if (error) *error = AFilename + QStringLiteral(": ") + zolt::systemErrorText(rc);
        qCWarning(lcBookmarks) << "Bookmarks not saved:" << AFilename;
        return false;
    }
    return true;
}
