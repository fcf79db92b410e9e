#include "model/GEDCOMclassesInfo.h"

#include "model/InfoVocabulary.h"
#include "model/Language.h"

#include <QtDebug>
#include <climits>
#include <cmath>
#include <array>
#include <unordered_map>

using namespace Qt::StringLiterals;

// Paths

void SplitInfoPath(const QString &path, QString &head, QString &index, QString &rest)
{
    const bool quoted = path.startsWith(u'"');
    const qsizetype dot = quoted ? -1 : path.indexOf(u'.');
    head = dot < 0 ? path : path.left(dot);
    rest = dot < 0 ? QString() : path.mid(dot + 1);
    index.clear();
    if (quoted) return;
    const qsizetype open = head.indexOf(u'[');
    if (open < 0) return;
    const qsizetype close = head.indexOf(u']', open);
    index = head.mid(open + 1, close < 0 ? -1 : close - open - 1);
    head.truncate(open);
}

// Boxes ask the same few paths for every person: each is split once per thread and
// the parts are shared from then on, so the rests handed on are the cached strings too.
// Entries are found by the text, so that the paths a loop spells anew for every box
// ("MARR[1].DATE") are found as well; the key shares the text's buffer and keeps it
// alive. Texts over static or borrowed buffers are split every time.
TInfoPath::TInfoPath(const QString &path)
{
    struct Split {
        QString head, index, rest;
    };
    struct Hash {
        size_t operator()(const QString &s) const noexcept { return qHash(s); }
    };
    thread_local std::unordered_map<QString, Split, Hash> splits;
    constexpr qsizetype kMaxCachedPath = 256;
    constexpr size_t kMaxCachedPaths = 4096;
    if (path.size() > kMaxCachedPath || !path.data_ptr().isMutable()) {
        SplitInfoPath(path, head, index, rest);
        return;
    }
    // Most paths are the very texts of a block's items, asked again at every box: they
    // are found by their buffer first, without hashing the text. The key holds the buffer,
    // so while it is here no other text can take its place, and a shared buffer is
    // copied before anyone changes it.
    // Two places per buffer, the one used last kept: a text made anew at every box
    // (a path with a line break appended) then only takes the other.
    struct Recent {
        QString key;
        Split parts;
    };
    struct Set {
        Recent way[2];
        int last = 0;
    };
    thread_local std::array<Set, 128> recent;
    const quint64 mix = quint64(quintptr(path.constData())) * 0x9E3779B97F4A7C15ULL;
    Set &set = recent[size_t(mix >> 57)];
    for (int w = 0; w < 2; ++w) {
        const Recent &r = set.way[w];
        if (r.key.constData() == path.constData() && r.key.size() == path.size()) {
            head = r.parts.head;
            index = r.parts.index;
            rest = r.parts.rest;
            set.last = w;
            return;
        }
    }
    auto remember = [&set, &path](const Split &parts) {
        const int w = 1 - set.last;
        set.way[w].key = path;
        set.way[w].parts = parts;
        set.last = w;
    };
    if (auto it = splits.find(path); it != splits.end()) {
        head = it->second.head;
        index = it->second.index;
        rest = it->second.rest;
        remember(it->second);
        return;
    }
    SplitInfoPath(path, head, index, rest);
    if (splits.size() >= kMaxCachedPaths) splits.clear(); // many different paths must not pile up
    // The parts kept are copies of this thread's own: a part may share the text's
    // buffer, which the block's item hands to every thread, and the references that
    // threads counted on it at every box would all meet on one cache line.
    auto own = [](const QString &s) { return QString(s.constData(), s.size()); };
    const Split parts{own(head), own(index), own(rest)};
    splits.emplace(path, parts);
    remember(parts);
}

bool TInfoPath::IsNewline() const
{
    return head == "<NEWLINE>"_L1;
}

bool TInfoPath::IsQuoted() const
{
    return head.startsWith(u'"');
}

bool TInfoPath::IsExpression() const
{
    return head.startsWith(u"\"=");
}

QString TInfoPath::QuotedText() const
{
    return head.size() < 2 ? QString() : head.mid(1, head.size() - 2);
}

QString TInfoPath::ExpressionText() const
{
    return head.size() < 3 ? QString() : head.mid(2, head.size() - 3);
}

int TInfoPath::Number() const
{
    if (index.isEmpty()) return 1; // most paths have no index: spare the number parser
    bool ok = false;
    const int n = index.toInt(&ok);
    return ok ? n : 1;
}

// The expression engine

namespace
{
TInfoExpressionEngine *expressionEngine = nullptr;
}

TInfoExpressionEngine *InfoExpressionEngine()
{
    return expressionEngine;
}

void SetInfoExpressionEngine(TInfoExpressionEngine *engine)
{
    expressionEngine = engine;
}

// TInfoObject

QString TInfoObject::GetInfo(const QString &Info, TRepList *parentlist)
{
    const TInfoPath path(Info);
    if (path.IsNewline()) return path.head;
    if (path.IsExpression()) return EvaluateExpression(path.ExpressionText(), parentlist);
    if (path.IsQuoted()) return path.QuotedText();
    return InfoValue(path, parentlist);
}

int TInfoObject::GetInfoCount(const QString &Info)
{
    const TInfoPath path(Info);
    // A marker, a literal and an expression are one value each.
    if (path.IsNewline() || path.IsQuoted()) return 1;
    return InfoCount(path);
}

void TInfoObject::PerformMethod(TParserTree *) {}

QString TInfoObject::InfoValue(const TInfoPath &, TRepList *)
{
    return QString();
}

int TInfoObject::InfoCount(const TInfoPath &)
{
    return 0;
}

QString TInfoObject::EvaluateExpression(const QString &expression, TRepList *parentlist)
{
    return EvaluateExpressionWith(expression, [this, parentlist](const QString &identifier) {
        return GetInfo(identifier, parentlist);
    });
}

QString TInfoObject::EvaluateExpressionWith(const QString &expression,
                                            const std::function<QString(const QString &)> &lookup)
{
    TInfoExpressionEngine *engine = InfoExpressionEngine();
    if (!engine) {
        qWarning("Info path expression ignored: no expression engine installed");
        return QString();
    }
    return engine->Evaluate(expression, lookup, [this](TParserTree *call) { PerformMethod(call); });
}

QString TInfoObject::SubInfo(TInfoObject *object, const QString &rest, TRepList *parentlist)
{
    return object ? object->GetInfo(rest, parentlist) : QString();
}

int TInfoObject::SubCount(TInfoObject *object, const QString &rest)
{
    return object ? object->GetInfoCount(rest) : 0;
}

QString TInfoObject::ListInfo(const TInfoPath &path, int count,
                              const std::function<TInfoObject *(int)> &element,
                              TRepList *parentlist)
{
    const int n = path.Number();
    if (n < 1 || n > count) return QString();
    return SubInfo(element(n - 1), path.rest, parentlist);
}

int TInfoObject::ListCount(const TInfoPath &path, int count,
                           const std::function<TInfoObject *(int)> &element)
{
    if (path.index.isEmpty() || path.IsAll()) return count;
    const int n = path.Number();
    if (n < 1 || n > count) return 0;
    if (path.rest.isEmpty()) return 1;
    return SubCount(element(n - 1), path.rest);
}

QString TInfoObject::LinesText(const QStringList &lines)
{
    QString out;
    for (const QString &line : lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

// TZoltObject

TParserObjects *TZoltObject::getProperties()
{
    auto *v = new TParserObjects;
    TParserObjects *f = v->AddFunction(QStringLiteral("GENERATIONNAME"), vtNull, 9540);
    f->AddParameter(QStringLiteral("generation_number"), vtNumeric, 0);
    return v;
}

QString TZoltObject::GetInfo(const QString &, TRepList *)
{
    return QString();
}

int TZoltObject::GetInfoCount(const QString &)
{
    return 0;
}

void TZoltObject::PerformMethod(TParserTree *p)
{
    TInfoExpressionEngine *engine = InfoExpressionEngine();
    if (!p || !engine) return;
    if (engine->FunctionName(p) == "ZOLT.GENERATIONNAME"_L1) PerformGenerationName(p);
}

void TZoltObject::PerformGenerationName(TParserTree *p)
{
    TInfoExpressionEngine *engine = InfoExpressionEngine();
    if (!p || !engine || !engine->CheckNumericParameters(p, 1)) return;
    // Halves to even; a value beyond int is held at its edge rather than overflowing.
    const long double r = std::nearbyint(engine->NumericParameter(p, 0));
    int n = 0;
    if (r >= INT_MAX)
        n = INT_MAX;
    else if (r <= -INT_MAX)
        n = -INT_MAX;
    else if (!std::isnan(r))
        n = int(r);
    engine->SetStringValue(p, GenerationName(n));
}

TZoltObject *ZoltObject()
{
    static TZoltObject root;
    return &root;
}

QString GenerationName(int n)
{
    if (n >= -5 && n <= 5) {
        const QString named = GetText(9005 + n);
        if (!named.isEmpty()) return named;
    }
    if (n < 0) return ReplaceAll(GetText(9040), QStringLiteral("%i"), QString::number(-qint64(n)));
    if (n > 0) return ReplaceAll(GetText(9041), QStringLiteral("%i"), QString::number(n));
    return QString();
}

QString ReplaceAll(const QString &text, const QString &placeholder, const QString &value)
{
    if (placeholder.isEmpty()) return text;
    QString out = text;
    // QString::replace does not search the inserted text again, and carries the whole
    // rest of the text over, however long.
    return out.replace(placeholder, value);
}
