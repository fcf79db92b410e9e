/*
 * Writes a PDF file as numbered objects. BeginDoc opens a sibling file, drawing methods append
 * operators to m_canvas, NewPage turns that into a content stream, and EndDoc adds fonts,
 * shadings, resources, page tree and cross-reference table before the sibling replaces the target.
 * Streams may still be compressing on the pool; m_pending holds them so that objects reach the
 * file in number order. PageWriter makes a writer that draws one page apart from the document;
 * TakePage accepts its canvas or returns false, and then the page must be drawn on the document
 * itself.
 */
#include "output/PrintPDF.h"

#include "model/CodePages.h"
#include "output/FontFuncs.h"
#include "output/ParallelFor.h"
#include "output/TextShaping.h"
#include "platform/Clock.h"
#include "platform/FileReplace.h"
#include "platform/ThreadPools.h"

#include <QFile>
#include <QThreadPool>

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zolt
{

namespace
{

// Bytes gathered in m_out before they go to the file, 1 MiB.
constexpr qsizetype kOutBuffer = 1 << 20;
// Characters per text operator; longer texts become several runs.
constexpr int kMaxRunChars = 4095;

QByteArray twoDigits(int v)
{
    return QByteArray::number(v).rightJustified(2, '0');
}

} // namespace

QByteArray PDFDeflate(const QByteArray &data)
{
    // One compressor per thread, reset for each stream: a reset compressor writes the
    // bytes of a fresh one, without allocating and clearing its few hundred kilobytes
    // of state for every page.
    struct Deflater {
        z_stream z{};
        bool ready = false;
        ~Deflater()
        {
            if (ready) deflateEnd(&z);
        }
    };
    thread_local Deflater d;
    if (!d.ready) {
        // ready is still false when this fails, so the next call on the thread starts afresh and
        // the destructor frees nothing.
        if (deflateInit(&d.z, Z_DEFAULT_COMPRESSION) != Z_OK)
            throw std::runtime_error("PDF stream compression failed");
        d.ready = true;
    } else if (deflateReset(&d.z) != Z_OK) {
        throw std::runtime_error("PDF stream compression failed");
    }
    const uLong size = uLong(data.size());
    // uLong has 32 bits on some platforms, and the cast would silently cut a larger size.
    if (qsizetype(size) != data.size())
        throw std::runtime_error("PDF stream too large");
    // With room for compressBound bytes a single deflate call with Z_FINISH can complete the
    // stream, so no loop is needed.
    uLongf len = compressBound(size);
    QByteArray out(qsizetype(len), Qt::Uninitialized);
    d.z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    d.z.avail_in = uInt(size);
    d.z.next_out = reinterpret_cast<Bytef *>(out.data());
    d.z.avail_out = uInt(len);
    // avail_in and avail_out are 32-bit fields; comparing them with the full sizes catches values
    // they could not hold.
    if (uLong(d.z.avail_in) != size || uLong(d.z.avail_out) != len || deflate(&d.z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("PDF stream compression failed");
    out.truncate(qsizetype(d.z.total_out));
    return out;
}

TPrintPDF::TPrintPDF() = default;

TPrintPDF::~TPrintPDF()
{
    discardFile();
}

// Styles other than bold and italic do not enter the key. FaceFromPDFName takes such a key to find
// the face again.
QString TPrintPDF::FontKey(const QString &family, TFontStyles style)
{
    const bool bold = style & fsBold, italic = style & fsItalic;
    if (bold && italic)
        return family + QStringLiteral("-BoldItalic");
    if (bold)
        return family + QStringLiteral("-Bold");
    if (italic)
        return family + QStringLiteral("-Italic");
    return family;
}

void TPrintPDF::SetFontsList(const QStringList &keys)
{
    FFontsList.clear();
    // m_textFontBase is a position in the list just cleared, so TextOut must look its font up
    // anew.
    m_textFontBase = 0;
    for (const QString &k : keys)
        FFontsList.append({k, nullptr, nullptr});
}

void TPrintPDF::fail(const QString &what)
{
    // Read first, since building the message could run calls that overwrite the last error.
    const int err = lastFileError();
    throw std::runtime_error(QStringLiteral("%1 %2: %3").arg(what, FileName, systemErrorText(err)).toStdString());
}

// Gives up the document: called by the destructor, by BeginDoc for whatever is left over, and by
// EndDoc on failure. After a successful EndDoc the handle and path are already cleared, so nothing
// is removed.
void TPrintPDF::discardFile()
{
    // Streams still compressing finish on their own; nothing waits for them.
    m_pending.clear();
    // Closed before the removal, because some platforms refuse to delete an open file.
    if (m_file.isValid())
        fileClose(m_file);
    m_file = FileHandle();
    if (!m_tempPath.isEmpty())
        fileRemove(m_tempPath);
    m_tempPath.clear();
    m_open = false;
    m_out.clear();
}

void TPrintPDF::flushOut()
{
    if (m_out.isEmpty())
        return;
    if (!m_file.isValid())
        throw std::runtime_error("PDF document is not open");
    const qint64 n = fileWrite(m_file, m_out.constData(), m_out.size());
    // A short write counts as a failure as well, since the offsets already recorded assume that
    // all bytes arrive.
    if (n != m_out.size())
        fail(QStringLiteral("cannot write"));
    m_out.truncate(0); // the buffer stays for what follows
}

void TPrintPDF::write(const QByteArray &bytes)
{
    if (!m_open)
        throw std::runtime_error("PDF document is not open");
    m_out.append(bytes);
    // Counts bytes when they are handed over, not when they are flushed, so that m_written is the
    // file offset of the next byte even while m_out still holds data.
    m_written += bytes.size();
    if (m_out.size() >= kOutBuffer)
        flushOut();
}

void TPrintPDF::AppendObject(int number, const QByteArray &bytes)
{
    // Objects reach the file in the order of their numbers: page streams still being
    // compressed go first.
    if (!m_pending.empty() && m_pending.front().number < number)
        flushPendingStreams(number);
    // Entry i of m_offsets belongs to object i + 1, which is how EndDoc prints the table. After
    // objects 1 to 4 only number 5 is accepted.
    if (number != int(m_offsets.size()) + 1)
        throw std::runtime_error("PDF objects out of order");
    m_offsets.push_back(m_written);
    write(bytes);
}

// Takes the number at once but collects the text in m_object until EndObject. There is one such
// buffer, so an object must be ended before the next one starts.
int TPrintPDF::StartObject(TPdfObjectType type)
{
    m_objectNum = NextObjectNumber();
    m_objectType = type;
    m_object = QByteArray::number(m_objectNum) + " 0 obj\r\n";
    if (type == TPdfObjectType::poDictionary)
        m_object.append("<<\r\n");
    else if (type == TPdfObjectType::poArray)
        m_object.append("[\r\n");
    return m_objectNum;
}

void TPrintPDF::EndObject()
{
    if (m_objectType == TPdfObjectType::poDictionary)
        m_object.append(">>\r\n");
    else if (m_objectType == TPdfObjectType::poArray)
        m_object.append("]\r\n");
    m_object.append("endobj\r\n");
    QByteArray bytes;
    // The swap empties m_object for the next object without copying the text.
    bytes.swap(m_object);
    AppendObject(m_objectNum, bytes);
}

void TPrintPDF::BeginDoc()
{
    // Clears up a document that was begun but never ended, including its temporary file.
    discardFile();
    if (FileName.isEmpty())
        throw std::runtime_error("no PDF file name");
    // A PDF sent to a device or FIFO goes straight into it.
    SiblingFile f = createSiblingFile(FileName, SpecialTarget::WriteInto);
    m_file = f.handle;
    m_tempPath = f.path;
    m_target = f.target;
    m_open = true;
    m_written = 0;
    m_offsets.clear();
    CurrentObjectNum = 0;
    PageStreams.clear();
    FontObjectList.clear();
    ShadingObjectList.clear();
    FShadingList.clear();
    m_images.clear();
    m_numberOfImages = 0;
    ErrorList.clear();
    // Entries of characters sets made by an earlier document go; the keys stay.
    FFontsList.erase(std::remove_if(FFontsList.begin(), FFontsList.end(),
                                    [](const TPDFFontEntry &e) { return e.set || e.glyphs; }),
                     FFontsList.end());
    // The erase above shifts positions, so the remembered one may point at another font.
    m_textFontBase = 0;
    m_fallbackKeys.clear();
    m_canvas.clear();
    FPageNumber = 1;
    m_gs = {};
    m_gsStack.clear();

    // The /UserUnit entry that EndDoc may write into pages belongs to PDF 1.6.
    write("%PDF-1.6\r\n");
    const QDateTime now = Clock::nowDateTime();
    // This has to stay the first object of the document: the trailer in EndDoc refers to it as
    // "/Info 1 0 R".
    TPDFobject info(this, TPdfObjectType::poDictionary);
    info.WriteLn("/Producer (" + PDFTextString(DocumentInformation.Producer) + ")");
    info.WriteLn("/Author (" + PDFTextString(DocumentInformation.Author) + ")");
    info.WriteLn("/CreationDate (D:" + QByteArray::number(now.date().year()).rightJustified(4, '0') +
                 twoDigits(now.date().month()) + twoDigits(now.date().day()) + twoDigits(now.time().hour()) +
                 twoDigits(now.time().minute()) + twoDigits(now.time().second()) + ")");
    info.WriteLn("/Creator (" + PDFTextString(DocumentInformation.Creator) + ")");
    info.WriteLn("/Keywords (" + PDFTextString(DocumentInformation.Keywords) + ")");
    info.WriteLn("/Subject (" + PDFTextString(DocumentInformation.Subject) + ")");
    info.WriteLn("/Title (" + PDFTextString(DocumentInformation.Title) + ")");
    info.WriteLn("/ModDate ()");
    info.Flush();
}

// Writes two objects: the stream n and its length n + 1, both numbers reserved by writePageStream.
// Stream 7 says "/Length 8 0 R", and object 8 holds the byte count of data alone, without the line
// end added before "endstream".
void TPrintPDF::writeStreamObjects(int n, const QByteArray &data)
{
    QByteArray obj = QByteArray::number(n) + " 0 obj\r\n<<\r\n/Length " + QByteArray::number(n + 1) + " 0 R\r\n";
    if (Compress)
        obj.append("/Filter [/FlateDecode]\r\n");
    obj.append(">>\r\nstream\r\n");
    // The data goes straight after the head, not through a copy of the whole object.
    AppendObject(n, obj);
    write(data);
    // Uncompressed content ends with its last line end; compressed data gets one.
    write(Compress && !data.isEmpty() ? QByteArrayLiteral("\r\nendstream\r\nendobj\r\n")
                                      : QByteArrayLiteral("endstream\r\nendobj\r\n"));
    AppendObject(n + 1, QByteArray::number(n + 1) + " 0 obj\r\n" + QByteArray::number(data.size()) + "\r\nendobj\r\n");
}

void TPrintPDF::flushPendingStreams(int beforeNumber)
{
    while (!m_pending.empty() && m_pending.front().number < beforeNumber) {
        PendingStream p = std::move(m_pending.front());
        // Taken off the queue before it is written: writeStreamObjects calls AppendObject, which
        // looks at the front of the queue again.
        m_pending.pop_front();
        // get() waits until the page is compressed and rethrows here what PDFDeflate threw on the
        // pool.
        writeStreamObjects(p.number, p.data.get());
    }
}

void TPrintPDF::writePageStream()
{
    // Both numbers are reserved now although the data may follow much later, so objects made in
    // the meantime get higher ones. PageStreams thereby lists the contents in page order.
    const int n = NextObjectNumber();
    NextObjectNumber(); // its length
    PageStreams.append(n);
    if (!Compress) {
        flushPendingStreams(n);
        writeStreamObjects(n, m_canvas);
        m_canvas.clear();
        return;
    }
    if (m_canvasCompressed) {
        // FinishPage has already compressed this page. It still joins the queue, as a finished
        // result, because earlier pages may not be written yet.
        std::promise<QByteArray> done;
        done.set_value(std::move(m_canvas));
        m_canvas = QByteArray();
        m_canvasCompressed = false;
        m_pending.push_back({n, done.get_future().share()});
    } else {
        // The pool's lambda holds the shared task, which therefore outlives this call. The content
        // moves into the task, leaving m_canvas free for the next page at once.
        auto job = std::make_shared<std::packaged_task<QByteArray()>>(
            [content = std::move(m_canvas)] { return PDFDeflate(content); });
        m_canvas = QByteArray();
        m_pending.push_back({n, job->get_future().share()});
        StartOnPool(zolt::WorkPool(), [job] { (*job)(); });
    }
    // A few pages per thread in flight keep the workers busy without holding the document.
    const size_t most = size_t(std::max(2, zolt::WorkPool()->maxThreadCount()) * 2);
    if (m_pending.size() > most)
        flushPendingStreams(m_pending.front().number + 1);
}

// Makes a writer for one page that can be drawn on another thread. It gets its own copies of what
// drawing reads, and the state it started from, which TakePage compares later. Call it on the
// document's thread, as it fills m_keyFaces.
std::unique_ptr<TPrintPDF> TPrintPDF::PageWriter(int page)
{
    for (const TPDFFontEntry &e : std::as_const(FFontsList))
        if (!e.set && !e.glyphs && !m_keyFaces.contains(e.key))
            m_keyFaces.insert(e.key, FaceFromPDFName(e.key));
    auto w = std::make_unique<TPrintPDF>();
    w->m_pageOnly = true;
    w->FileName = FileName;
    w->PageWidth = PageWidth;
    w->PageHeight = PageHeight;
    w->PageUserUnit = PageUserUnit;
    w->LineWidth = LineWidth;
    w->Compress = Compress;
    w->Font = Font;
    // The sets of special characters grow here while the page is drawn there.
    w->FFontsList = FFontsList;
    for (TPDFFontEntry &e : w->FFontsList) {
        // Copying the list copies just the shared pointers, so the sets themselves have to be
        // duplicated.
        if (e.set)
            e.set = std::make_shared<TPDFSetOfEncodedCharacters>(*e.set);
        if (e.glyphs)
            e.glyphs = std::make_shared<TPDFGlyphSet>(*e.glyphs);
    }
    w->FShadingList = FShadingList;
    w->m_fallbackKeys = m_fallbackKeys;
    w->m_keyFaces = m_keyFaces;
    w->m_stateVersion = m_stateVersion;
    w->FPageNumber = page;
    w->m_startLineWidth = LineWidth;
    w->m_startFont = Font;
    return w;
}

// Compresses the finished page on the thread that drew it. A page that needs the document's writer
// is left alone, as TakePage will refuse it.
void TPrintPDF::FinishPage()
{
    if (m_needsSerial || !Compress)
        return;
    m_canvas = PDFDeflate(m_canvas);
    m_canvasCompressed = true;
}

// Takes over a page drawn by a PageWriter writer. False leaves the document as it was, and the
// caller has to draw the page on it instead.
bool TPrintPDF::TakePage(TPrintPDF &page)
{
    // The page was drawn on the assumption of this line width and font. If an earlier page left
    // others behind, its operators would differ from those of drawing in sequence.
    const bool sameStart = page.m_startLineWidth == LineWidth && page.m_startFont.Name == Font.Name &&
                           page.m_startFont.Size == Font.Size && page.m_startFont.Style == Font.Style;
    // A changed m_stateVersion means that the document's entries are no longer those the page
    // copied, so its font numbers may not fit. A canvas with content would be overwritten.
    if (page.m_needsSerial || page.m_stateVersion != m_stateVersion || page.Compress != Compress ||
        !m_canvas.isEmpty() || !sameStart)
        return false;
    m_canvas = std::move(page.m_canvas);
    m_canvasCompressed = page.m_canvasCompressed;
    // Whatever the page left set, as drawing it here would have.
    LineWidth = page.LineWidth;
    Font = page.Font;
    return true;
}

void TPrintPDF::NewPage()
{
    writePageStream();
    ++FPageNumber;
    // A new content stream starts with the default matrix and no clip, so the tracked state starts
    // over too.
    m_gs = {};
    m_gsStack.clear();
}

// Finishes the document; there must be no NewPage after the last page, since the canvas is written
// here and would otherwise add an empty one. All pages get their MediaBox from PageWidth and
// PageHeight as they stand now, so these must not change between pages.
void TPrintPDF::EndDoc()
{
    try {
        writePageStream();
        flushPendingStreams(CurrentObjectNum + 1);
        // Coordinates are divided by the same unit while drawing. A width of 20000 with unit 2
        // gives a MediaBox 10000 wide and "/UserUnit 2".
        const float u = PageUserUnit > 0 && std::isfinite(PageUserUnit) ? PageUserUnit : 1;

        TPDFobject outlines(this, TPdfObjectType::poDictionary);
        outlines.WriteLn("/Type /Outlines");
        outlines.WriteLn("/Count 0");
        const int outlinesNum = outlines.Flush();

        // Fonts come after all the pages because their character and glyph sets grow until the
        // last text is drawn.
        for (int i = 0; i < FFontsList.size(); ++i)
            WritePDFFontObjects(*this, i);

        for (const QString &pair : FShadingList) {
            const QByteArray key = pair.toLatin1();
            // DrawGradient joined the two colours with " - ": what stands before the dash is the
            // colour at 0, what follows it the colour at 1.
            const qsizetype dash = key.indexOf('-');
            TPDFobject func(this, TPdfObjectType::poDictionary);
            func.WriteLn("/FunctionType 2");
            func.WriteLn("/Domain [0.0 1.0]");
            func.WriteLn("/C0 [" + key.left(dash) + "]");
            func.WriteLn("/C1 [" + key.mid(dash + 1) + "]");
            func.WriteLn("/N 1.0");
            const int f = func.Flush();
            TPDFobject sh(this, TPdfObjectType::poDictionary);
            sh.WriteLn("/Extend[false false]");
            sh.WriteLn("/ColorSpace/DeviceRGB");
            sh.WriteLn("/Function " + QByteArray::number(f) + " 0 R");
            // The axis runs from 0 to 1 along x for every shading; the matrix DrawGradient writes
            // stretches and turns it into the rectangle.
            sh.WriteLn("/Coords[0 0 1 0]");
            sh.WriteLn("/ShadingType 2");
            ShadingObjectList.append(sh.Flush());
        }

        // One resource dictionary serves all pages, so names such as /F2 or /Sh1 mean the same
        // throughout the document.
        TPDFobject res(this, TPdfObjectType::poDictionary);
        res.WriteLn("/ProcSet [ /PDF /Text /ImageC]");
        res.WriteLn("/XObject << ");
        for (const TPDFImage &img : m_images)
            res.WriteLn("/Im" + QByteArray::number(img.ImageListID) + " " + QByteArray::number(img.objreferenceid) +
                        " 0 R");
        res.WriteLn(">>");
        res.WriteLn("/Font << ");
        for (int i = 0; i < FontObjectList.size(); ++i)
            res.WriteLn("/F" + QByteArray::number(FontObjectList[i].FontID) + " " +
                        QByteArray::number(FontObjectList[i].FontObj) + " 0 R ");
        res.WriteLn(">>");
        res.WriteLn("/Shading << ");
        for (int i = 0; i < ShadingObjectList.size(); ++i)
            res.WriteLn("/Sh" + QByteArray::number(i + 1) + " " + QByteArray::number(ShadingObjectList[i]) + " 0 R ");
        res.WriteLn(">>");
        const int resNum = res.Flush();

        // The tree lists its pages before they exist, so their numbers are predicted: with tree 20
        // and three pages they are 21, 22 and 23. No other object may be made between the tree and
        // the last page.
        const int treeNum = CurrentObjectNum + 1;
        TPDFobject tree(this, TPdfObjectType::poDictionary);
        tree.WriteLn("/Type /Pages");
        tree.WriteLn("/Kids [");
        for (int k = 1; k <= PageStreams.size(); ++k)
            tree.WriteLn(QByteArray::number(treeNum + k) + " 0 R");
        tree.WriteLn("]");
        tree.WriteLn("/Count " + QByteArray::number(PageStreams.size()));
        tree.Flush();
        for (int content : PageStreams) {
            TPDFobject page(this, TPdfObjectType::poDictionary);
            page.WriteLn("/Type /Page");
            page.WriteLn("/Parent " + QByteArray::number(treeNum) + " 0 R");
            if (u != 1)
                page.WriteLn("/UserUnit " + PDFNumber(u));
            page.WriteLn("/MediaBox [ 0 0 " + PDFNumber(PageWidth / u) + " " + PDFNumber(PageHeight / u) + "]");
            page.WriteLn("/Contents " + QByteArray::number(content) + " 0 R");
            page.WriteLn("/Resources " + QByteArray::number(resNum) + " 0 R");
            page.Flush();
        }
        TPDFobject catalog(this, TPdfObjectType::poDictionary);
        catalog.WriteLn("/Type /Catalog");
        catalog.WriteLn("/Pages " + QByteArray::number(treeNum) + " 0 R");
        catalog.WriteLn("/Outlines " + QByteArray::number(outlinesNum) + " 0 R");
        const int catalogNum = catalog.Flush();

        // Taken before the tail is written, so it is the offset at which "xref" begins.
        const qint64 xref = m_written;
        // One more than the objects written, as the table also counts the free entry 0.
        const QByteArray size = QByteArray::number(qint64(m_offsets.size()) + 1);
        QByteArray tail = "xref\r\n0 " + size + "\r\n0000000000 65535 f\r\n";
        char line[32];
        for (qint64 off : m_offsets) {
            // Each entry must be exactly 20 bytes long, line end included, because readers compute
            // an entry's place from its number.
            std::snprintf(line, sizeof line, "%010lld 00000 n\r\n", static_cast<long long>(off));
            tail.append(line);
        }
        tail.append("trailer\r\n<< /Size " + size + "\r\n/Root " + QByteArray::number(catalogNum) +
                    " 0 R\r\n/Info 1 0 R\r\n>>\r\nstartxref\r\n" + QByteArray::number(xref) + "\r\n%%EOF\r\n");
        write(tail);
        flushOut();
        // The data has to be on the disk before the sibling takes the target's place; otherwise a
        // crash could leave a damaged file under the final name.
        if (fileSync(m_file) != 0)
            fail(QStringLiteral("cannot write"));
        const bool closed = fileClose(m_file);
        // Reset before the result is looked at, so that discardFile does not close the handle a
        // second time.
        m_file = FileHandle();
        if (!closed)
            fail(QStringLiteral("cannot close"));
        if (const int err = replaceBySibling({m_tempPath, FileHandle(), m_target}))
            throw std::runtime_error(
                QStringLiteral("cannot replace %1: %2").arg(FileName, systemErrorText(err)).toStdString());
        // The path now belongs to nobody; left set, the next discardFile would try to remove it.
        m_tempPath.clear();
        m_open = false;
    } catch (...) {
        discardFile();
        throw;
    }
}

// Writes an operand with the space that parts it from the next; numEnd leaves the space out for
// callers that supply their own separator.
void TPrintPDF::num(double v)
{
    AppendPDFNumber(m_canvas, v);
    m_canvas.append(' ');
}

void TPrintPDF::numEnd(double v)
{
    AppendPDFNumber(m_canvas, v);
}

// Returns the number used in "/F", which is the position plus one. Entries with a character set or
// glyph set are passed over, since their codes are not plain code page bytes.
int TPrintPDF::fontEntry(const QString &key)
{
    for (int i = 0; i < FFontsList.size(); ++i)
        if (FFontsList[i].key == key && !FFontsList[i].set && !FFontsList[i].glyphs)
            return i + 1;
    if (!addsToDocument()) return 1;
    FFontsList.append({key, nullptr, nullptr});
    return int(FFontsList.size());
}

// Returns the key under which another face can be named, or nullptr when it has none. The answer
// is kept per face, an empty string meaning none. A page writer may not work out a new one and
// asks for serial drawing instead. Use the pointer before the next call, which may insert.
const QString *TPrintPDF::fallbackKey(const TFontFace *face)
{
    auto it = m_fallbackKeys.find(face);
    if (it == m_fallbackKeys.end() && m_pageOnly) {
        m_needsSerial = true;
        return nullptr;
    }
    if (it == m_fallbackKeys.end()) {
        // The key must lead back to the same face; a family with a dash or one named
        // like a standard font would not, and keeps the character in the text's font.
        QString key = FontKey(face->family(), face->style() & (fsBold | fsItalic));
        const TFontFace *back = face->family().contains(u'-') ? nullptr : FaceFromPDFName(key);
        const bool same = back && back->family() == face->family() && back->file().path == face->file().path &&
                          back->file().index == face->file().index && back->unitsPerEm() == face->unitsPerEm();
        if (face->family().isEmpty() || !same || !StandardPDFFont(key).isEmpty())
            key.clear();
        it = m_fallbackKeys.insert(face, key);
    }
    return it->isEmpty() ? nullptr : &*it;
}

// Sets byte and font to the code and entry that stand for c, adding them if needed. On false
// nothing was encoded and the caller must drop its operation.
bool TPrintPDF::encodeSpecial(const QString &key, char32_t c, int &byte, int &font)
{
    quint8 code = 0;
    if (!FindPDFSpecialChar(*this, key, c, code, font)) {
        // A character coded anew changes the entries every later page relies on.
        if (!addsToDocument()) return false;
        EncodePDFSpecialChar(*this, key, c, code, font);
    }
    byte = code;
    return true;
}

// X and Y count from the top left, while PDF counts y from the bottom: with height 842 and unit 1,
// Y 100 becomes 742. Simple text is written here byte by byte; text that needs shaping gets the
// same head and goes on in shapedTextOut.
void TPrintPDF::TextOut(float X, float Y, const QString &Text, TColor color)
{
    if (Text.isEmpty())
        return;
    const double u = PageUserUnit > 0 ? PageUserUnit : 1;
    const QByteArray rgb = PDFColor(color);
    // The text's start: "BT", its place and colour.
    auto writeHead = [&](char *p) {
        auto number = [&p](double v) {
            const int n = FormatPDFNumber(p, v);
            // A value that yields no digits is written as zero, since Td needs both of its
            // operands.
            if (n == 0) {
                memcpy(p, "0.0000", 6);
                p += 6;
            } else {
                p += n;
            }
            *p++ = ' ';
        };
        memcpy(p, "BT\r\n", 4);
        p += 4;
        number(X / u);
        number((PageHeight - Y) / u);
        memcpy(p, "Td\r\n", 4);
        p += 4;
        memcpy(p, rgb.constData(), size_t(rgb.size()));
        p += rgb.size();
        memcpy(p, " rg\r\n", 5);
        return p + 5;
    };
    // The most writeHead can write: "BT" and its line end, two numbers with a space each, "Td",
    // the colour and " rg". Both callers reserve this much before they pass a raw pointer.
    const qsizetype headMost = 4 + 2 * (kPDFNumberMax + 1) + 4 + rgb.size() + 5;
    int base = -1;
    // Consecutive texts mostly share a font, and this spares building the key and searching the
    // list. The key at the remembered position is compared as well, in case the list has changed.
    if (m_textFontBase > 0 && m_textFontBase <= FFontsList.size() && Font.Style == m_textFontStyle &&
        Font.Name == m_textFontName && FFontsList[m_textFontBase - 1].key == m_textFontKey) {
        base = m_textFontBase;
    } else {
        const QString key = FontKey(Font.Name, Font.Style);
        base = fontEntry(key);
        m_textFontName = Font.Name;
        m_textFontStyle = Font.Style;
        m_textFontKey = key;
        m_textFontBase = base;
        m_textFaceKnown = false;
    }
    const QString &key = m_textFontKey;
    if (!m_textFaceKnown) {
        if (m_pageOnly) {
            auto f = m_keyFaces.constFind(key);
            if (f == m_keyFaces.constEnd()) {
                m_needsSerial = true;
                return;
            }
            m_textFace = *f;
        } else {
            m_textFace = FaceFromPDFName(key);
        }
        const QString standard = StandardPDFFont(key);
        // Symbol fonts have encodings of their own, so only the other standard fonts may skip the
        // glyph lookup for Latin characters below.
        m_textStandardLatin = !standard.isEmpty() && standard != u"Symbol" && standard != u"ZapfDingBats";
        m_textFaceKnown = true;
    }
    if (m_textFace && NeedsShaping(Text)) {
        // Shaping belongs to the document's thread, and so do the glyph entries.
        if (m_pageOnly) {
            m_needsSerial = true;
            return;
        }
        const qsizetype at = m_canvas.size();
        // Grown to the worst case and then cut back to what writeHead really used.
        m_canvas.resize(at + headMost);
        m_canvas.truncate(writeHead(m_canvas.data() + at) - m_canvas.constData());
        shapedTextOut(Text, key, X / u, (PageHeight - Y) / u);
        appendCanvas("ET\r\n");
        return;
    }
    // The formatted size is reused until the font size or the unit changes, because each run
    // writes it again.
    if (Font.Size != m_sizeOf || u != m_sizeUnit) {
        m_sizeLength = FormatPDFNumber(m_sizeText, Font.Size / u);
        if (m_sizeLength == 0) {
            memcpy(m_sizeText, "0.0000", 6);
            m_sizeLength = 6;
        }
        m_sizeOf = Font.Size;
        m_sizeUnit = u;
    }
    // The whole operation is written in place: room for the head, for every character a
    // run of its own at worst (font selection, escaped byte, end), and "ET".
    const qsizetype n = Text.size();
    // In order: the end of the previous run, "/F", the font number, a space, the size, " Tf" with
    // the opening bracket, and an escaped byte. Adding to what the loop writes per character means
    // raising this too, as nothing checks the bounds.
    constexpr qsizetype kPerChar = 6 + 2 + 11 + 1 + kPDFNumberMax + 6 + 4;
    const qsizetype at = m_canvas.size();
    m_canvas.resize(at + headMost + n * kPerChar + 4);
    // From here on p points into m_canvas, which must not be resized until the final truncate.
    char *p = writeHead(m_canvas.data() + at);
    // A character that needs the document's writer drops the operation (the page is
    // drawn there again).
    auto drop = [&] { m_canvas.truncate(at); };
    qsizetype runLength = 0; // of the open run, at most kMaxRunChars
    int runFont = -1;
    auto closeRun = [&] {
        memcpy(p, ") Tj\r\n", 6);
        p += 6;
    };
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = Text[i].unicode();
        // Two surrogates form one character and consume two units of the text; an unpaired one
        // goes on as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < n && Text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), Text[i + 1].unicode());
            ++i;
        }
        int font = base;
        int byte = c <= 0xFFFF ? CodePageByte(TCodePage::Windows1252, char16_t(c)) : -1;
        // Characters the font cannot show go to the face that draws them on the screen.
        const QString *drawKey = nullptr;
        if (m_textFace) {
            const TFontFace *draw = nullptr;
            // A standard Latin font is looked into only for characters beyond both the code page
            // and the standard Latin set; with other fonts every character is checked.
            const bool need = !m_textStandardLatin || (byte < 0 && !IsStandardLatinChar(c));
            const TFontFace *g = nullptr;
            if (need && m_pageOnly) {
                // Peeking does not load a glyph, which a page writer leaves to the document. No
                // result therefore means the page has to be drawn there.
                const TFontFace::Glyph *peek = m_textFace->peekGlyph(c);
                if (!peek) {
                    m_needsSerial = true;
                    drop();
                    return;
                }
                g = peek->face;
            } else if (need) {
                g = m_textFace->glyph(c).face;
            }
            // For a standard font the face that was found is taken even if it is m_textFace; for
            // other fonts only a different face counts as a fallback.
            if (m_textStandardLatin) {
                if (need)
                    draw = g;
            } else if (g != m_textFace) {
                draw = g;
            }
            if (draw)
                drawKey = fallbackKey(draw);
        }
        if (drawKey) {
            // A character with a code page byte uses the plain entry of the fallback font; others
            // need an entry with codes made for them.
            if (byte >= 0) {
                font = fontEntry(*drawKey);
            } else {
                if (!encodeSpecial(*drawKey, c, byte, font)) {
                    drop();
                    return;
                }
            }
        } else if (byte < 0) {
            if (!encodeSpecial(key, c, byte, font)) {
                drop();
                return;
            }
        }
        // A run holds one font and at most kMaxRunChars bytes: 5000 characters of one font become
        // runs of 4095 and 905.
        if (runFont >= 0 && (font != runFont || runLength >= kMaxRunChars)) {
            closeRun();
            runFont = -1;
        }
        if (runFont < 0) {
            // "/F" number, the size, "Tf" and the string's start.
            memcpy(p, "/F", 2);
            p = std::to_chars(p + 2, p + 13, font).ptr;
            *p++ = ' ';
            memcpy(p, m_sizeText, size_t(m_sizeLength));
            p += m_sizeLength;
            memcpy(p, " Tf\r\n(", 6);
            p += 6;
            runFont = font;
            runLength = 0;
        }
        ++runLength;
        const quint8 b = quint8(byte);
        // Control bytes are written in octal, since readers would change a raw line end inside a
        // string. Byte 10 becomes "\012".
        if (b < 32) {
            *p++ = '\\';
            *p++ = char('0' + (b >> 6));
            *p++ = char('0' + ((b >> 3) & 7));
            *p++ = char('0' + (b & 7));
        } else if (b == '(' || b == ')' || b == '\\') {
            *p++ = '\\';
            *p++ = char(b);
        } else {
            *p++ = char(b);
        }
    }
    if (runFont >= 0)
        closeRun();
    memcpy(p, "ET\r\n", 4);
    p += 4;
    m_canvas.truncate(p - m_canvas.constData());
}

// Returns the number of an entry of this face that still has room for glyphs, and appends one if
// there is none.
int TPrintPDF::glyphEntry(const TFontFace *face, const QString &key)
{
    // The last entry of the face: earlier ones are full.
    for (qsizetype i = FFontsList.size() - 1; i >= 0; --i)
        if (FFontsList[i].glyphs && FFontsList[i].glyphs->face() == face &&
            FFontsList[i].glyphs->Count() < TPDFGlyphSet::kMaxCount)
            return int(i + 1);
    // Page writers made before this hold a list without the new entry; the raised version makes
    // TakePage refuse their pages.
    ++m_stateVersion;
    FFontsList.append({key, nullptr, std::make_shared<TPDFGlyphSet>(face)});
    return int(FFontsList.size());
}

namespace
{
// The text a cluster's first glyph stands for. Readers take the glyphs of a right-to-
// left run as drawn, from the left, and turn the run round: the text goes in
// backwards, so that a ligature or a letter with its marks comes out right.
QString clusterText(const QString &text, const TShapedGlyph &g)
{
    QString t = text.mid(g.cluster, g.clusterEnd - g.cluster);
    if (g.rightToLeft && t.size() > 1) {
        // Reversed by code points, because turning UTF-16 units round would break surrogate pairs.
        QList<uint> points = t.toUcs4();
        std::reverse(points.begin(), points.end());
        t = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
    }
    return t;
}
} // namespace

// Keeps up to 32 shaped texts, the newest in front; the one made longest ago leaves first, however
// often it was used. The reference is good until later calls push the entry out.
const TPrintPDF::ShapedRun &TPrintPDF::shapedRun(const QString &text, const TFontFace *face)
{
    // Texts are compared by address and length, not by content. The entry's own copy shares the
    // data and keeps it alive, so the address cannot pass to another text meanwhile.
    for (const ShapedRun &r : m_shapedRuns)
        if (r.face == face && r.text.constData() == text.constData() && r.text.size() == text.size()) return r;
    if (m_shapedRuns.size() >= 32) m_shapedRuns.pop_back();
    ShapedRun &r = m_shapedRuns.emplace_front();
    r.text = text;
    r.face = face;
    r.glyphs = ShapeText(*face, text);
    // Running sums of the advances in design units, with the total at the end: advances 500 and
    // 600 give 0, 500, 1100.
    r.starts.resize(size_t(r.glyphs.size()) + 1);
    double sum = 0;
    for (qsizetype i = 0; i < r.glyphs.size(); ++i) {
        const TShapedGlyph &g = r.glyphs[i];
        r.starts[size_t(i)] = sum;
        // A negative advance would leave starts unsorted, and the binary searches in shapedTextOut
        // depend on its order.
        r.forward = r.forward && g.advance >= 0;
        r.xOffsets = std::max(r.xOffsets, std::abs(g.xOffset));
        r.yOffsets = std::max(r.yOffsets, std::abs(g.yOffset));
        sum += g.advance;
    }
    r.starts.back() = sum;
    r.forward = r.forward && std::isfinite(sum + r.xOffsets + r.yOffsets);
    return r;
}

// Writes shaped glyphs between the "BT" and "ET" of TextOut, starting from the position set there.
// Neighbouring glyphs share one TJ array until the font or the rise changes.
void TPrintPDF::shapedTextOut(const QString &text, const QString &key, double x, double y)
{
    const double u = PageUserUnit > 0 ? PageUserUnit : 1;
    const double size = Font.Size / u;
    // At size 10 with 1000 units per em this is 0.01, so an advance of 500 moves the pen by 5.
    const double perUnit = size / m_textFace->unitsPerEm(); // text space per design unit
    // A long text may be drawn on many pages, each showing a part of it.
    constexpr qsizetype kLong = 64;
    QList<TShapedGlyph> shortGlyphs;
    const ShapedRun *run = text.size() >= kLong ? &shapedRun(text, m_textFace) : nullptr;
    if (!run) shortGlyphs = ShapeText(*m_textFace, text);
    const QList<TShapedGlyph> &glyphs = run ? run->glyphs : shortGlyphs;
    // Only the glyphs near the clip: whole clusters, a few ems to spare for what
    // reaches beyond a glyph's advance.
    qsizetype first = 0, last = glyphs.size();
    double pen = 0;
    if (double cx0, cy0, cx1, cy1; run && run->forward && perUnit > 0 && clipInUserSpace(cx0, cy0, cx1, cy1)) {
        const double spare = 3 * size;
        const double across = spare + run->xOffsets * perUnit, up = spare + run->yOffsets * perUnit;
        const std::vector<double> &starts = run->starts;
        // The whole line lies above or below the clip, so no glyph is drawn.
        if (y + up < cy0 || y - up > cy1) {
            last = 0;
        } else {
            // Glyph i covers starts[i] .. starts[i + 1] from x on.
            const double from = (cx0 - across - x) / perUnit, to = (cx1 + across - x) / perUnit;
            // Finds the first glyph that ends at or after from. With starts 0, 500, 1100 and from
            // 600, the end 1100 is found at index 2, which makes first 1.
            first = std::lower_bound(starts.begin() + 1, starts.end(), from) - starts.begin() - 1;
            // The total is left out of this search, so last is at most the number of glyphs; it
            // points one past the last glyph that begins at or before to.
            last = std::upper_bound(starts.begin(), starts.end() - 1, to) - starts.begin();
            while (first > 0 && first < glyphs.size() && glyphs[first - 1].cluster == glyphs[first].cluster) --first;
            while (last > 0 && last < glyphs.size() && glyphs[last].cluster == glyphs[last - 1].cluster) ++last;
            // The skipped glyphs still count as width, so the visible part stays where it would be
            // in the full text.
            if (first < last) pen = starts[size_t(first)] * perUnit;
        }
    }
    if (first >= last) return;
    int entry = -1;
    double at = 0, rise = 0; // where the glyph goes (pen), where the text position is
    bool open = false;                 // a TJ array, and in it a hex string
    bool inHex = false;
    auto closeArray = [&] {
        if (inHex)
            appendCanvas(">");
        if (open)
            appendCanvas("] TJ\r\n");
        open = inHex = false;
    };
    qsizetype lastCluster = -1;
    // Copy and search take the run whole, from a marked-content span: glyph by glyph,
    // readers take the marks drawn back over their letters for breaks between words,
    // and the name comes apart at every mark. Its text is that of the clusters in the
    // order they are drawn (those of this page), as the glyphs' own texts give it.
    QString whole;
    // Glyphs of one cluster stand next to each other, so its text is taken once, at its first
    // glyph.
    for (qsizetype k = first; k < last; ++k)
        if (const TShapedGlyph &g = glyphs[k]; g.cluster != lastCluster) {
            whole += clusterText(text, g);
            lastCluster = g.cluster;
        }
    lastCluster = -1;
    appendCanvas("/Span <</ActualText (");
    m_canvas.append(PDFTextString(whole));
    appendCanvas(")>> BDC\r\n");
    for (qsizetype k = first; k < last; ++k) {
        const TShapedGlyph &g = glyphs[k];
        const double advance = g.advance * perUnit;
        // Such a glyph cannot be coded in the 16 bits used below. Its advance is kept, so that the
        // rest does not move.
        if (!g.face || g.index > 0xFFFF) {
            pen += advance;
            continue;
        }
        // The first glyph of a cluster stands for its text.
        const QString glyphText = g.cluster != lastCluster ? clusterText(text, g) : QString();
        lastCluster = g.cluster;
        const QString name = g.face == m_textFace ? key : FontKey(g.face->family(), g.face->style());
        int e = glyphEntry(g.face, name);
        int code = FFontsList[e - 1].glyphs->code(quint16(g.index), glyphText);
        if (code < 0) { // that entry is full now
            // glyphEntry passes over full entries, so it returns or appends one with room, and the
            // second attempt gets a code there.
            e = glyphEntry(g.face, name);
            code = FFontsList[e - 1].glyphs->code(quint16(g.index), glyphText);
        }
        if (e != entry) {
            // Tf cannot stand inside a TJ array, so the open one ends before the font changes.
            closeArray();
            entry = e;
            appendCanvas("/F");
            m_canvas.append(QByteArray::number(e));
            appendCanvas(" ");
            num(size);
            appendCanvas("Tf\r\n");
        }
        const double y = g.yOffset * perUnit;
        if (std::abs(y - rise) > 1e-6) {
            closeArray();
            numEnd(y);
            appendCanvas(" Ts\r\n");
            rise = y;
        }
        if (!open) {
            appendCanvas("[");
            open = true;
        }
        const double want = pen + g.xOffset * perUnit;
        if (std::abs(want - at) > 1e-6 && size > 0) {
            if (inHex)
                appendCanvas(">");
            inHex = false;
            // TJ numbers are thousandths of the font size and are subtracted from the position,
            // hence the minus: moving 2 to the right at size 10 gives -200.
            numEnd(-(want - at) * 1000 / size);
            at = want;
        }
        if (!inHex) {
            appendCanvas("<");
            inHex = true;
        }
        // Codes take two bytes, so each has four hex digits: 27 becomes "001B".
        m_canvas.append(QByteArray::number(code, 16).toUpper().rightJustified(4, '0'));
        // Readers advance by the width stored for the glyph, not by the shaped advance. at follows
        // the reader and pen the shaping, and their difference becomes the next TJ number.
        at += PDFGlyphWidth(*g.face, g.index) / 1000.0 * size;
        pen += advance;
    }
    closeArray();
    appendCanvas("EMC\r\n");
    // The rise outlives "ET" and would shift the texts that follow.
    if (rise != 0)
        appendCanvas("0 Ts\r\n");
}

void TPrintPDF::DrawLine(float x1, float y1, float x2, float y2, TColor color)
{
    const double u = PageUserUnit > 0 ? PageUserUnit : 1;
    num(LineWidth / u);
    appendCanvas("w\r\n");
    m_canvas.append(PDFColor(color));
    appendCanvas(" RG\r\n");
    num(x1 / u);
    num((PageHeight - y1) / u);
    appendCanvas("m\r\n");
    num(x2 / u);
    num((PageHeight - y2) / u);
    appendCanvas("l\r\nS\r\n");
}

// Draws one cubic Bézier curve from (x1, y1) to (x2, y2) through the two control points, stroked
// and not filled. All y values are turned from top-down to bottom-up.
void TPrintPDF::DrawArc(float x1, float y1, float x2, float y2, float xcontrol1, float ycontrol1, float xcontrol2,
                        float ycontrol2, TColor color)
{
    const double u = PageUserUnit > 0 ? PageUserUnit : 1;
    num(LineWidth / u);
    appendCanvas("w\r\n");
    m_canvas.append(PDFColor(color));
    appendCanvas(" RG\r\n");
    num(x1 / u);
    num((PageHeight - y1) / u);
    appendCanvas("m\r\n");
    num(xcontrol1 / u);
    num((PageHeight - ycontrol1) / u);
    num(xcontrol2 / u);
    num((PageHeight - ycontrol2) / u);
    num(x2 / u);
    num((PageHeight - y2) / u);
    appendCanvas("c\r\nS\r\n");
}

void TPrintPDF::DrawCircle(float x1, float y1, float r, TColor color)
{
    // Four curves run from the left over the top, right and bottom. For centre (50, 50) and radius
    // 10 the first goes from (40, 50) to (50, 40) with control points (40, 45) and (45, 40).
    const float h = r / 2;
    DrawArc(x1 - r, y1, x1, y1 - r, x1 - r, y1 - h, x1 - h, y1 - r, color);
    DrawArc(x1, y1 - r, x1 + r, y1, x1 + h, y1 - r, x1 + r, y1 - h, color);
    DrawArc(x1 + r, y1, x1, y1 + r, x1 + r, y1 + h, x1 + h, y1 + r, color);
    DrawArc(x1, y1 + r, x1 - r, y1, x1 - h, y1 + r, x1 - r, y1 + h, color);
}

void TPrintPDF::DrawRectangle(float x1, float y1, float x2, float y2, TColor linecolor, TColor fillcolor)
{
    const bool fill = fillcolor != clNone;
    // A PDF line width of 0 still draws the thinnest line the device has, so no width must mean no
    // stroke at all.
    const bool stroke = linecolor != clNone && LineWidth > 0;
    if (!fill && !stroke)
        return;
    const double u = PageUserUnit > 0 ? PageUserUnit : 1;
    num(LineWidth / u);
    appendCanvas("w\r\n");
    if (stroke) {
        m_canvas.append(PDFColor(linecolor));
        appendCanvas(" RG\r\n");
    }
    if (fill) {
        m_canvas.append(PDFColor(fillcolor));
        appendCanvas(" rg\r\n");
    }
    num(x1 / u);
    num((PageHeight - y1) / u);
    num((x2 - x1) / u);
    // Negative for y2 below y1, as the rectangle starts at its upper edge and extends downwards in
    // PDF coordinates.
    num((y1 - y2) / u);
    appendCanvas("re\r\n");
    appendCanvas(!fill ? "S\r\n" : (!stroke ? "f\r\n" : "B\r\n"));
}

void TPrintPDF::DrawGradient(float x1, float y1, float x2, float y2, TColor fillcolor, TColor gradientcolor,
                             float angle)
{
    const double u = PageUserUnit > 0 ? PageUserUnit : 1;
    const QString key = QString::fromLatin1(PDFColor(fillcolor) + " - " + PDFColor(gradientcolor));
    // Gradients with the same two colours share one shading, whatever their angle or size, since
    // those are only in the matrix.
    qsizetype idx = FShadingList.indexOf(key);
    if (idx < 0) {
        if (!addsToDocument()) return;
        FShadingList.append(key);
        idx = FShadingList.size() - 1;
    }
    appendCanvas("q\r\n");
    num(x1 / u);
    num((PageHeight - y1) / u);
    num((x2 - x1) / u);
    num((y1 - y2) / u);
    // The shading would otherwise cover everything its axis reaches; the clip confines it to the
    // rectangle, and "Q" below lifts clip and matrix again.
    appendCanvas("re\r\nW n\r\n");
    const double w = x2 - x1, h = y2 - y1;
    // Angle 0 gives a gradient from top to bottom, and 270 makes d zero, so that it runs from left
    // to right.
    const double d = (270.0 - angle) * M_PI / 180.0;
    const double cd = std::cos(d), sd = std::sin(d);
    // The extent of the rectangle along the gradient's direction, so the end colours fall on its
    // outermost edges or corners. For angle 270 it is simply the width.
    const double g = std::fabs(w * cd) + std::fabs(h * sd);
    num(g * cd / u);
    num(g * sd / u);
    num(-g * sd / u);
    num(g * cd / u);
    // The shift puts the middle of the unit square on the middle of the rectangle, whatever the
    // angle.
    num(((x1 + x2) / 2.0 - g * cd / 2 + g * sd / 2) / u);
    num((PageHeight - (y1 + y2) / 2.0 - g * sd / 2 - g * cd / 2) / u);
    appendCanvas("cm\r\n/Sh");
    m_canvas.append(QByteArray::number(idx + 1));
    appendCanvas(" sh\r\nQ\r\n");
}

// m_gs mirrors the matrix and clip that the "q" operator saves in the reader. Both have to change
// together, or shapedTextOut would leave out the wrong glyphs.
void TPrintPDF::PushStack()
{
    appendCanvas("q\r\n");
    m_gsStack.push_back(m_gs);
}

void TPrintPDF::PopStack()
{
    appendCanvas("Q\r\n");
    if (!m_gsStack.empty()) {
        m_gs = m_gsStack.back();
        m_gsStack.pop_back();
    } else {
        m_gs = {};
    }
}

void TPrintPDF::ClipRectangle(float x1, float y1, float x2, float y2)
{
    const double u = PageUserUnit > 0 ? PageUserUnit : 1;
    const double x = x1 / u, y = (PageHeight - y2) / u, w = (x2 - x1) / u, h = (y2 - y1) / u;
    num(x);
    num(y);
    num(w);
    num(h);
    appendCanvas("re W n\r\n");
    // The corners in default space; their box holds the clip.
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (const double px : {x, x + w})
        for (const double py : {y, y + h}) {
            // Under a rotation this box is larger than the real clip. That only keeps a few glyphs
            // too many and never loses a visible one.
            const double dx = m_gs.a * px + m_gs.c * py + m_gs.e, dy = m_gs.b * px + m_gs.d * py + m_gs.f;
            lo[0] = std::min(lo[0], dx), hi[0] = std::max(hi[0], dx);
            lo[1] = std::min(lo[1], dy), hi[1] = std::max(hi[1], dy);
        }
    if (!std::isfinite(lo[0] + lo[1] + hi[0] + hi[1])) return;
    // A new clip can only narrow the one in force, so the two boxes are intersected.
    if (m_gs.clipped) {
        lo[0] = std::max(lo[0], m_gs.x0), lo[1] = std::max(lo[1], m_gs.y0);
        hi[0] = std::min(hi[0], m_gs.x1), hi[1] = std::min(hi[1], m_gs.y1);
    }
    m_gs.clipped = true;
    m_gs.x0 = lo[0], m_gs.y0 = lo[1], m_gs.x1 = hi[0], m_gs.y1 = hi[1];
}

// The arguments are the PDF operands a to f in their order. Only the shift is divided by the unit,
// and y is not turned round here, so callers give it in PDF's upward direction.
void TPrintPDF::CurrentTransformationMatrix(float r1c1, float r2c1, float r1c2, float r2c2, float r1c3, float r2c3)
{
    const double u = PageUserUnit > 0 ? PageUserUnit : 1;
    num(r1c1);
    num(r2c1);
    num(r1c2);
    num(r2c2);
    num(r1c3 / u);
    num(r2c3 / u);
    appendCanvas("cm\r\n");
    // The new matrix goes before the one in force.
    const TextClipState o = m_gs;
    const double a = r1c1, b = r2c1, c = r1c2, d = r2c2, e = r1c3 / u, f = r2c3 / u;
    // With a scale of 2 in force, a new shift of 10 along x adds 20 to e, because it is measured
    // in the scaled space.
    m_gs.a = a * o.a + b * o.c;
    m_gs.b = a * o.b + b * o.d;
    m_gs.c = c * o.a + d * o.c;
    m_gs.d = c * o.b + d * o.d;
    m_gs.e = e * o.a + f * o.c + o.e;
    m_gs.f = e * o.b + f * o.d + o.f;
}

// Carries the clip box back through the inverse matrix into the coordinates texts are placed in,
// and returns the box around the result. On false shapedTextOut writes all the glyphs.
bool TPrintPDF::clipInUserSpace(double &x0, double &y0, double &x1, double &y1) const
{
    if (!m_gs.clipped) return false;
    const double det = m_gs.a * m_gs.d - m_gs.b * m_gs.c;
    // A matrix that flattens everything has no inverse, and dividing by its determinant would give
    // useless bounds.
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return false;
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (const double px : {m_gs.x0, m_gs.x1})
        for (const double py : {m_gs.y0, m_gs.y1}) {
            const double rx = px - m_gs.e, ry = py - m_gs.f;
            const double ux = (m_gs.d * rx - m_gs.c * ry) / det, uy = (-m_gs.b * rx + m_gs.a * ry) / det;
            lo[0] = std::min(lo[0], ux), hi[0] = std::max(hi[0], ux);
            lo[1] = std::min(lo[1], uy), hi[1] = std::max(hi[1], uy);
        }
    if (!std::isfinite(lo[0] + lo[1] + hi[0] + hi[1])) return false;
    x0 = lo[0], y0 = lo[1], x1 = hi[0], y1 = hi[1];
    return true;
}

} // namespace zolt
