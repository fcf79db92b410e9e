#pragma once

// The info interface: layouts and expressions read records by path ("BIRT.DATE",
// "EVENTS[ALL].SOURCES[ALL].TEXT") instead of touching their fields. Every kind that
// answers paths derives from TInfoObject and adds only its own names.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <initializer_list>

class TParserObjects;
class TParserTree;
class TRep;

// The plain list of the representations of one output. Passed unchanged down a path;
// nullptr when the caller is not an output.
using TRepList = QList<TRep *>;

// Numbering and relation names that only some outputs can answer; a kind's schema
// offers them only when the caller's output asks for them.
enum TOptionalField : quint8 {
    ofGeneration,
    ofKekule,
    ofSaragossa,
    ofIndiNo,
    ofFamNo,
    ofLocNo,
    ofPartnership,
    ofParents,
    ofPartner,
    ofPartnerNo
};

class TOptionalFields
{
public:
    constexpr TOptionalFields() = default;
    constexpr TOptionalFields(std::initializer_list<TOptionalField> fields)
    {
        for (TOptionalField f : fields)
            bits |= quint16(1u << f);
    }
    constexpr bool contains(TOptionalField f) const { return bits & (1u << f); }
    constexpr TOptionalFields &operator<<(TOptionalField f)
    {
        bits |= quint16(1u << f);
        return *this;
    }
    constexpr bool operator==(const TOptionalFields &) const = default;

private:
    quint16 bits = 0;
};

// The path split at its first "." into head and rest; a path that starts with a double
// quote is all head. The text between "[" and "]" of the head is the index, and the
// head is cut before "[". index is empty when there is none.
void SplitInfoPath(const QString &path, QString &head, QString &index, QString &rest);

// One split step of a path.
struct TInfoPath {
    explicit TInfoPath(const QString &path);

    QString head;
    QString index;
    QString rest;

    bool IsNewline() const;
    // A quoted head: a literal, or an expression when it starts with '"='.
    bool IsQuoted() const;
    bool IsExpression() const;
    // The text between the first and the last character of a quoted head.
    QString QuotedText() const;
    // The expression text between '"=' and the closing quote.
    QString ExpressionText() const;

    bool IsAll() const { return index == u"ALL"; }
    // The index counting from 1; 1 when missing or not a number.
    int Number() const;
};

// Resolvers the expression evaluator calls back while it evaluates a path expression.
using TInfoResolver = std::function<QString(const QString &identifier)>;
using TInfoPerformer = std::function<void(TParserTree *call)>;

// What the record model needs from the expression language (which sits above it):
// evaluating a path expression and working on the call node of an info method.
// The expression layer installs its engine at start (InstallInfoExpressions() in
// templates/InfoExpressions.h); until then expressions answer empty text.
class TInfoExpressionEngine
{
public:
    virtual ~TInfoExpressionEngine() = default;

    // The value of the expression as text; a failing expression answers its error text.
    virtual QString Evaluate(const QString &expression, const TInfoResolver &info,
                             const TInfoPerformer &perform) = 0;

    virtual QString FunctionName(const TParserTree *call) const = 0;
    // The parameter tests of the evaluator: false (and the call keeps their error)
    // when the call does not have exactly count parameters of these kinds.
    virtual bool CheckNumericParameters(TParserTree *call, int count) = 0;
    virtual bool CheckStringParameters(TParserTree *call, int count) = 0;
    // The same for methods with optional parameters: mincount to maxcount texts. An
    // engine without it accepts only a fixed count.
    virtual bool CheckStringParameterRange(TParserTree *call, int mincount, int maxcount)
    {
        return mincount == maxcount && CheckStringParameters(call, mincount);
    }
    virtual long double NumericParameter(const TParserTree *call, int i) const = 0;
    virtual QString StringParameter(const TParserTree *call, int i) const = 0;
    virtual void SetStringValue(TParserTree *call, const QString &value) = 0;
    virtual void SetNumericValue(TParserTree *call, long double value) = 0;
    virtual void SetBooleanValue(TParserTree *call, bool value) = 0;
};

// nullptr until the expression layer is installed. Not owned.
TInfoExpressionEngine *InfoExpressionEngine();
void SetInfoExpressionEngine(TInfoExpressionEngine *engine);

// The base of everything that answers info paths.
//
// GetInfo handles what all kinds share, in this order: "<NEWLINE>" answers itself, a
// quoted head starting with '"=' is an expression evaluated with this object as context,
// another quoted head answers the text between the quotes; everything else goes to
// InfoValue with the path split once. Unknown names answer empty text and count 0;
// nothing is ever raised for a bad path.
class TInfoObject
{
public:
    TInfoObject() = default;
    virtual ~TInfoObject() = default;
    TInfoObject(const TInfoObject &) = delete;
    TInfoObject &operator=(const TInfoObject &) = delete;

    virtual QString GetInfo(const QString &Info, TRepList *parentlist = nullptr);
    virtual int GetInfoCount(const QString &Info);
    // Runs the info method the call names and sets the call's value; kinds without
    // methods leave the call alone.
    virtual void PerformMethod(TParserTree *p);

protected:
    // The kind's own names. The default knows none.
    virtual QString InfoValue(const TInfoPath &path, TRepList *parentlist);
    virtual int InfoCount(const TInfoPath &path);

    // The value of an expression with this object answering its names and methods.
    QString EvaluateExpression(const QString &expression, TRepList *parentlist);
    // The same with the names read through lookup, for kinds that answer in a context.
    QString EvaluateExpressionWith(const QString &expression,
                                   const std::function<QString(const QString &)> &lookup);

    // A sub-object answers the rest; empty when it is absent.
    static QString SubInfo(TInfoObject *object, const QString &rest, TRepList *parentlist);
    static int SubCount(TInfoObject *object, const QString &rest);

    // A list name: the element the index names (from 1; 1 when missing) answers the rest;
    // empty beyond the list. element(i) gives the element at 0-based i.
    static QString ListInfo(const TInfoPath &path, int count,
                            const std::function<TInfoObject *(int)> &element, TRepList *parentlist);
    // The count of a list name: the number of elements for "[ALL]" or no index; with a
    // numeric index the element's count of the rest (1 for no rest), 0 beyond the list.
    static int ListCount(const TInfoPath &path, int count,
                         const std::function<TInfoObject *(int)> &element);
    // Lines of text, each ended by CR LF.
    static QString LinesText(const QStringList &lines);
};

// The root object: answers the calls under the name ZOLT that are not about a record.
class TZoltObject : public TInfoObject
{
public:
    // One function: GENERATIONNAME(generation_number). The caller owns the result.
    static TParserObjects *getProperties();

    QString GetInfo(const QString &Info, TRepList *parentlist = nullptr) override;
    int GetInfoCount(const QString &Info) override;
    void PerformMethod(TParserTree *p) override;
    void PerformGenerationName(TParserTree *p);
};

// The process-wide root object.
TZoltObject *ZoltObject();

// "Parents", "Grand-Parents", "Generation 7", ... for n steps towards the ancestors
// (negative: the descendants; 0: the start person), in the current language.
QString GenerationName(int n);

// Every occurrence of placeholder replaced by value; replaced text is not searched again.
QString ReplaceAll(const QString &text, const QString &placeholder, const QString &value);
