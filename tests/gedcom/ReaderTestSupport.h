#pragma once

// A GEDCOM read in miniature for the reader tests: the current tree with its id
// tries, a read context into it over a text or a fixture file with the first line
// current, an import log in memory and a counted confirmation dialog.

#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileNotes.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileTags.h"
#include "model/GEDCOMclassesImport.h"
#include "model/ShellServices.h"
#include "model/TreeFixture.h"

#include "common/TestData.h"

#include <QBuffer>
#include <QFile>

#include <ostream>

// Readable strings in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace zolt::test
{

class ReaderTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        PrepareImportTries(*tree);
        ExceptionsToNotes = 2;
        questions = 0;
        SetConfirmYesNoHandler([this](int id) {
            ++questions;
            lastQuestion = id;
            return answerYes;
        });
        logBuffer.open(QIODevice::WriteOnly);
    }
    void TearDown() override
    {
        FreeNoteSourceLinks(context);
        FreeImportTries(*tree);
        SetConfirmYesNoHandler({});
        ExceptionsToNotes = 0;
        TreeTest::TearDown();
    }

    // Starts reading text (lines joined by "\n"); its first line is current.
    const TGEDCOMLine &open(const QByteArray &text)
    {
        data.close();
        data.setData(text);
        data.open(QIODevice::ReadOnly);
        return begin(&data);
    }
    // The same with a fixture of tests/data/gedcom.
    const TGEDCOMLine &openFixture(const QString &name)
    {
        file.close();
        file.setFileName(fixture(QStringLiteral("gedcom/") + name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return begin(&file);
    }
    // The same with the lines of a public sample up to its first record after HEAD.
    const TGEDCOMLine &openSample(const QString &relative)
    {
        file.close();
        file.setFileName(gedcomSample(relative));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        return begin(&file);
    }

    const TGEDCOMLine &next() { return ReadGEDCOMLine(context); }

    // Reads a fixture, a text or a public sample to its trailer, handing every line
    // to dispatch: a reader called there reads the line's structure, and the walk
    // goes on after it.
    void readFixture(const QString &name) { readAll(openFixture(name)); }
    void readText(const QByteArray &text) { readAll(open(text)); }
    void readSample(const QString &relative) { readAll(openSample(relative)); }

    // Ends the read so far (its citations in notes freed) and starts another into
    // the current tree, as a new file read would.
    void newRead()
    {
        FreeNoteSourceLinks(context);
        context = TGedReadContext();
    }

    QStringList logLines() const
    {
        QStringList lines = QString::fromLocal8Bit(logBuffer.data()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }

    TGedReadContext context;
    QBuffer data;
    QFile file;
    QBuffer logBuffer;
    int questions = 0;
    int lastQuestion = 0;
    bool answerYes = true;

protected:
    // A line of the walk of readFixture, readText and readSample.
    virtual void dispatch(const TGEDCOMLine &) {}

private:
    void readAll(const TGEDCOMLine &first)
    {
        for (const TGEDCOMLine *line = &first; line->tagCode != tagTRLR; line = &next())
            dispatch(*line);
    }

    const TGEDCOMLine &begin(QIODevice *device)
    {
        context.tree = tree;
        BeginGEDCOMRead(context, device);
        context.importLog = &logBuffer;
        return ReadGEDCOMLine(context);
    }
};

} // namespace zolt::test
