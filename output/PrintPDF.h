#pragma once

#include "output/Canvas.h"
#include "output/FontMetrics.h"
#include "output/PdfFonts.h"
#include "output/PdfImages.h"
#include "output/PdfObjects.h"
#include "output/TextShaping.h"
#include "platform/FileHandle.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <future>
#include <memory>
#include <vector>

namespace zolt
{

class TPicture;

struct TPDFFont {
    QString Name = QStringLiteral("Courier New");
    TFontStyles Style = 0;
    int Size = 12; // points
};

struct TPDFDocumentInformation {
    QString Title, Author, Creator, Keywords, Subject, Producer;
};

// One entry of the font list: a font key and, for characters outside
// Windows-1252, the set of characters this entry's font codes; or, for shaped
// text, the glyphs of a face by their numbers (the key then only names it).
struct TPDFFontEntry {
    QString key;
    std::shared_ptr<TPDFSetOfEncodedCharacters> set;
    std::shared_ptr<TPDFGlyphSet> glyphs;
};

// The program's own PDF writer. Drawing takes points from the page's top-left
// corner, y down. The document goes to a new file beside the target and replaces
// it at EndDoc; a failed write or close throws std::runtime_error and leaves no
// file behind.
class TPrintPDF
{
public:
    TPrintPDF();
    ~TPrintPDF();
    TPrintPDF(const TPrintPDF &) = delete;
    TPrintPDF &operator=(const TPrintPDF &) = delete;

    // Setup
    QString FileName;
    float PageWidth = 612;
    float PageHeight = 792;
    float PageUserUnit = 1;
    float LineWidth = 1;
    bool Compress = true;
    TPDFFont Font;
    TPDFDocumentInformation DocumentInformation;
    QStringList ErrorList;

    // The font keys of the template; entry i is "/F" i + 1.
    void SetFontsList(const QStringList &keys);
    const QList<TPDFFontEntry> &FontsList() const { return FFontsList; }
    int PageNumber() const { return FPageNumber; }

    void BeginDoc();
    void NewPage();
    void EndDoc();

    // Drawing
    void TextOut(float X, float Y, const QString &Text, TColor color);
    void DrawLine(float x1, float y1, float x2, float y2, TColor color);
    void DrawArc(float x1, float y1, float x2, float y2, float xcontrol1, float ycontrol1, float xcontrol2,
                 float ycontrol2, TColor color);
    void DrawCircle(float x1, float y1, float r, TColor color);
    void DrawRectangle(float x1, float y1, float x2, float y2, TColor linecolor, TColor fillcolor);
    void DrawGradient(float x1, float y1, float x2, float y2, TColor fillcolor, TColor gradientcolor, float angle);
    void DrawGraphic(float X, float Y, float dx, float dy, const TPicture &AGraphic, const QString &objectname,
                     bool colorize = false, TColor red = 0, TColor green = 0, TColor blue = 0);
    // AGraphic: 8-bit grey (Grayscale8 or Indexed8 with a grey palette); 0 covers fully.
    void DrawMaskedRectangle(float X, float Y, float dx, float dy, const QImage &AGraphic, const QString &objectname,
                             TColor fillcolor, float Alpha);
    void PushStack();
    void PopStack();
    // Limits what is drawn after it (until the PopStack of the state around it) to the
    // rectangle; points as for drawing.
    void ClipRectangle(float x1, float y1, float x2, float y2);
    void CurrentTransformationMatrix(float r1c1, float r2c1, float r1c2, float r2c2, float r1c3, float r2c3);

    // The font key of a family and style: "-Bold", "-BoldItalic" or "-Italic" appended.
    static QString FontKey(const QString &family, TFontStyles style);

    // Page contents drawn on another thread. PageWriter gives a writer that only draws
    // one page, with a copy of what this one knows of fonts and shadings; it draws
    // nothing that would change them (a new font entry, a special character, a new
    // shading, an image) and marks itself instead. TakePage then uses its content
    // only when it drew everything and nothing changed here since the copy, so the
    // bytes are those this writer would have drawn; otherwise the page is drawn here.
    std::unique_ptr<TPrintPDF> PageWriter(int page);
    // On the page writer's thread, once its page is drawn: compresses the content.
    void FinishPage();
    bool TakePage(TPrintPDF &page);
    bool IsPageWriter() const { return m_pageOnly; }
    // A page writer met something only the document's writer may draw.
    void NeedsDocumentWriter() { m_needsSerial = true; }

    // Object machinery for the font and image writers.
    int NextObjectNumber() { return ++CurrentObjectNum; }
    int CurrentObject() const { return CurrentObjectNum; }
    void AppendObject(int number, const QByteArray &bytes);
    int StartObject(TPdfObjectType type);
    void WriteToObject(const QByteArray &bytes) { m_object.append(bytes); }
    void EndObject();
    // Writes one image object; returns its object number.
    int WriteImage(const QImage &bitmap, bool maskflag, int maskobject, float alpha, int softmaskobject);
    int AddGraphic(const TPicture &graphic, int maskobject, float alpha, int softmaskobject, bool colorize,
                   TColor red, TColor green, TColor blue, float dx, float dy);

    const TPDFImageList &ImageObjectList() const { return m_images; }
    int NumberofImages() const { return m_numberOfImages; }
    QList<TPDFFontEntry> &FontsListForWriting() { return FFontsList; }
    TPDFFontObjectList FontObjectList;

private:
    void write(const QByteArray &bytes);
    void flushOut();
    void writePageStream();
    // Page contents are compressed on worker threads while the next pages are drawn; the
    // finished streams go into the file in the order of their numbers, before any later
    // object.
    void writeStreamObjects(int n, const QByteArray &data);
    void flushPendingStreams(int beforeNumber);
    void writeStream(const QByteArray &data, QByteArray dictionaryExtra, bool lengthAsObject);
    void appendCanvas(const char *text) { m_canvas.append(text); }
    void num(double v);        // a number and a blank
    void numEnd(double v);     // a number without the blank
    void fail(const QString &what);
    // The number of the plain entry of a key, appended when missing.
    int fontEntry(const QString &key);
    // The font key that names a face, or nullptr when none leads back to it.
    const QString *fallbackKey(const TFontFace *face);
    void discardFile();
    // Before anything every later page relies on is added (a font entry, a special
    // character, a shading, an image): false for a page writer, which then needs the
    // document's writer; the document's writer counts the change.
    bool addsToDocument()
    {
        if (m_pageOnly) {
            m_needsSerial = true;
            return false;
        }
        ++m_stateVersion;
        return true;
    }
    // Codes a character outside Windows-1252 under key; false (a page writer) when
    // coding it needs the document's writer.
    bool encodeSpecial(const QString &key, char32_t c, int &byte, int &font);
    // Text in right-to-left and joining scripts: its shaped glyphs in visual order,
    // inside BT .. ET, marked with the logical text for copying. x, y: where the text
    // starts in user space.
    void shapedTextOut(const QString &text, const QString &key, double x, double y);
    // The number of the glyph entry of a face, appended when missing.
    int glyphEntry(const TFontFace *face, const QString &key);

    // Of the graphics state, what tells where a page shows its content: the
    // transformation (a b c d e f, as "cm" takes them) and the clip, a rectangle in
    // the page's default space; kept with PushStack and PopStack. A long text is
    // drawn on each page of a chart cut onto paper: only its glyphs near the clip are
    // written.
    struct TextClipState {
        double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
        bool clipped = false;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    TextClipState m_gs;
    std::vector<TextClipState> m_gsStack;
    // The part of user space the clip leaves, as a box; false when nothing limits it.
    bool clipInUserSpace(double &x0, double &y0, double &x1, double &y1) const;
    // A long shaped text with where each glyph's advance starts (design units from the
    // text's start), made once for the pages it is drawn on and known again by the
    // text's own buffer, which it holds. The latest few are kept.
    struct ShapedRun {
        QString text;
        const TFontFace *face = nullptr;
        QList<TShapedGlyph> glyphs;
        std::vector<double> starts; // one more than glyphs
        double xOffsets = 0, yOffsets = 0; // the largest, design units
        bool forward = true;               // no advance goes back
    };
    std::deque<ShapedRun> m_shapedRuns;
    const ShapedRun &shapedRun(const QString &text, const TFontFace *face);

    QList<TPDFFontEntry> FFontsList;
    // The font entry of the last text, so that runs in one font skip building its key.
    // Only appends keep it; whatever else changes the list drops it.
    QString m_textFontName, m_textFontKey;
    TFontStyles m_textFontStyle = 0;
    int m_textFontBase = 0;
    const TFontFace *m_textFace = nullptr;
    bool m_textFaceKnown = false;
    bool m_textStandardLatin = false; // one of the twelve Latin standard fonts
    // The size text of the last text, for its font size and user unit.
    int m_sizeOf = -1;
    double m_sizeUnit = 0;
    int m_sizeLength = 0;
    char m_sizeText[kPDFNumberMax] = {};
    QHash<const TFontFace *, QString> m_fallbackKeys;
    QStringList FShadingList;
    QList<int> ShadingObjectList;
    QList<int> PageStreams;
    TPDFImageList m_images;
    int m_numberOfImages = 0;
    int CurrentObjectNum = 0;
    int FPageNumber = 0;
    std::vector<qint64> m_offsets; // of objects 1, 2, ...
    QByteArray m_canvas;           // the current page's content
    struct PendingStream {
        int number; // of the stream; its length is the next object
        std::shared_future<QByteArray> data;
    };
    std::deque<PendingStream> m_pending;
    QByteArray m_object;           // the streamed object open now
    int m_objectNum = -1;
    TPdfObjectType m_objectType = TPdfObjectType::poNodelimiter;

    // What a page writer may rely on: changed whenever fonts, special characters,
    // shadings or images are added.
    quint64 m_stateVersion = 0;
    bool m_pageOnly = false;
    bool m_needsSerial = false;
    float m_startLineWidth = 1; // of a page writer: the settings it started from
    TPDFFont m_startFont;
    bool m_canvasCompressed = false; // m_canvas holds a page writer's compressed content
    QHash<QString, const TFontFace *> m_keyFaces; // faces of the font keys, for page writers

    FileHandle m_file;
    QString m_tempPath;
    QString m_target; // the file the new one replaces, its links followed
    QByteArray m_out;  // written, not yet in the file
    qint64 m_written = 0;
    bool m_open = false;
};

} // namespace zolt
