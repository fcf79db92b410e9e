#include "gedcom/GEDCOMfileLog.h"

#include "gedcom/GEDCOMfileCharsets.h"
#include "gedcom/GEDCOMfileLines.h"
#include "model/GEDCOMclassesNote.h"
#include "model/ShellServices.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

quint8 UnknownDataAnswer = 0;
int SkippedLineCount = 0;

namespace
{

constexpr int kUnknownDataQuestion = 8530;

void writeLogLine(TGedReadContext &context, const QString &text)
{
    if (!context.importLog) return;
    QByteArray bytes = text.toLocal8Bit();
    bytes += "\r\n";
    if (context.importLog->write(bytes) != bytes.size())
        throw std::runtime_error(QStringLiteral("Cannot write the import log: %1")
                                     .arg(context.importLog->errorString())
                                     .toStdString());
}

TNote *newUnknownDataNote(TRecordWithNotes *record, const QString &firstLine)
{
    auto *note = new TNote;
    note->Text.append(firstLine);
    if (record) record->AddNote(note);
    return note;
}

} // namespace

QString GEDCOMTagText(const TGedReadContext &context, QByteArrayView tag)
{
    return DecodeGEDCOMText(context.encoding, tag);
}

void WriteImportLog(int severity, const QString &message, const QString &tag, const QString &value,
                    TGedReadContext &context, TRecordWithNotes *record, bool skip)
{
    QString line;
    if (context.GEDCOMLineNumber > 0)
        line = QStringLiteral("Line #%1:").arg(context.GEDCOMLineNumber);
    line += message + u' ' + tag + u' ' + value;
    writeLogLine(context, line);

    if (severity >= 1 && UnknownDataAnswer == 0 && record) AskConvertUnknownToNotes();

    TNote *note = nullptr;
    if (UnknownDataAnswer == 1 && record && (!tag.isEmpty() || !value.isEmpty()))
        note = newUnknownDataNote(record, tag.trimmed() + u' ' + value.trimmed());

    if (skip) SkipUnknownGEDCOMStructure(context, record, note);
}

void WriteImportLog(int severity, const QString &message, const TGEDCOMLine &line,
                    TGedReadContext &context, TRecordWithNotes *record, bool skip)
{
    // Copies: skipping reads further lines into the buffers the line points into.
    WriteImportLog(severity, message, GEDCOMTagText(context, line.tag), line.value.toString(),
                   context, record, skip);
}

namespace
{

void skipStructure(TGedReadContext &context, TRecordWithNotes *record, TNote *note, bool keep)
{
    PushBackGEDCOMLine(context);
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int level = first.level;
    const QString tag = GEDCOMTagText(context, first.tag);
    const QString value = first.value.toString();

    int skipped = 0;
    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (line.level <= level) break;
        if (skipped == 0 && keep) {
            if (UnknownDataAnswer == 0) AskConvertUnknownToNotes();
            if (UnknownDataAnswer == 1 && !note)
                note = newUnknownDataNote(record, tag + u' ' + value);
        }
        ++skipped;
        if (note)
            note->Text.append(GEDCOMTagText(context, line.tag) + u' ' + line.value.toString());
    }
    PushBackGEDCOMLine(context);
    SkippedLineCount += skipped;
}

} // namespace

void SkipUnknownGEDCOMStructure(TGedReadContext &context, TRecordWithNotes *record, TNote *note)
{
    skipStructure(context, record, note, true);
}

void SkipGEDCOMStructure(TGedReadContext &context)
{
    skipStructure(context, nullptr, nullptr, false);
}

void AskConvertUnknownToNotes()
{
    if (ExceptionsToNotes == 2)
        UnknownDataAnswer = 2;
    else if (ExceptionsToNotes == 1)
        UnknownDataAnswer = 1;
    if (UnknownDataAnswer == 0) UnknownDataAnswer = ConfirmYesNo(kUnknownDataQuestion) ? 1 : 2;
}

QString ImportLogFileName(const QString &fileName)
{
    return GetTempDir() + QFileInfo(fileName).completeBaseName() + QStringLiteral("-import.log");
}

std::unique_ptr<QFile> CreateImportLog(const QString &logFileName, QString *error)
{
    auto file = std::make_unique<QFile>(logFileName);
    // The folder is private to the user. Removing takes away a link itself, never
    // its target, and NewOnly creates exclusively, so the log is always a fresh
    // file of ours.
    QFile::remove(logFileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error) *error = file->errorString();
        return nullptr;
    }
    return file;
}
