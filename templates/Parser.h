#pragma once

#include "model/InfoVocabulary.h"
#include "model/InstanceCounts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QStandardItem;
class TParserTree;

// The operation of a parse-tree node. Ordinals are fixed: 0 to 15.
enum TParserOperator : quint8 {
    opNop,
    opConst,
    opIdentifier,
    opFunction,
    opAdd,
    opSubtract,
    opMultiply,
    opDivide,
    opExponent,
    opConcat,
    opIsEqual,
    opIsLess,
    opIsLessOrEqual,
    opIsGreater,
    opIsGreaterOrEqual,
    opIsNotEqual
};

// TValueType, the kind of a value, is shared with the record model.

// Binding strength of each operation, indexed by TParserOperator.
extern const int OperatorPriority[16];

// "+" -> opAdd ... "<>" -> opIsNotEqual; any other text is opNop.
TParserOperator OperatorFromText(const QString &text);
// The inverse; empty for opNop, opConst, opIdentifier and opFunction.
QString OperatorText(TParserOperator op);

// A text as an expression's string constant: in quotes, a quote doubled.
QString StringConstantCode(const QString &text);

// Numbers as expressions write them, whatever the locale: "." as separator, up to 15
// significant digits, fixed notation for magnitudes from 0.00001 below 1E15, else
// scientific as "1.5E-7" or "1E20".
QString GeneralNumberText(long double value);
// Reads a decimal number with "." as separator: blanks around it, an optional sign,
// fraction and exponent. False (value untouched) for any other text, including "".
bool TextToGeneralNumber(const QString &text, long double &value);
// base raised to a whole exponent by square-and-multiply; a negative exponent gives
// 1 over the positive power.
long double IntegerPower(long double base, long double wholeExponent);

// Where a parse error lies in the whole expression text: pos counts from 1.
struct TParserErrorObject {
    int pos = 0;
    int len = 0;
};

// One logged line and, for errors with a position, where the error lies.
struct TParserErrorLine {
    QString text;
    std::optional<TParserErrorObject> error;
};
using TParserErrorLines = QList<TParserErrorLine>;

// Where the messages of one parse go, given to the parse by whoever wants them (the
// condition editor). A line is logged only when the list is set and its kind is in the
// mask. The tree keeps it only while it parses, so evaluation reports nothing there.
struct TParserErrorSink {
    TParserErrorLines *ParserErrorList = nullptr;
    int ParserErrorMask = 0;
};
constexpr int ParserLogError = 1;

// One row of a condition dump: simple HTML and the node it stands for (nullptr for a
// row that only carries a leading text).
struct TParserRow {
    QString text;
    TParserTree *node = nullptr;
};
using TParserRows = QList<TParserRow>;

// Callbacks of an evaluation. The record behind the expression answers names (as text)
// and the function calls the evaluator does not know. The evaluator never hands a list
// of boxes to the callbacks, so callers bind their own.
using TGetInfoFunc = std::function<QString(const QString &identifier)>;
using TGetInfoXFunc = std::function<QString(const QString &identifier, void *context)>;
using TPerformFunc = std::function<void(TParserTree *call)>;
// Display text of a function name, identifier or operator key for the condition rows.
using TLocalizerFunc = std::function<QString(const QString &key)>;

// A built-in function works on its call node through the parameter operations.
using TBuiltinFunction = void (*)(TParserTree *call);
// Registers a built-in under its upper-case name (IF and IIF register the same function).
void RegisterBuiltinFunction(const QString &name, TBuiltinFunction impl);
TBuiltinFunction FindBuiltinFunction(const QString &name);

// Item data role under which DumpAsTree stores the node (as void *) of each tree item.
constexpr int ParserNodeRole = Qt::UserRole + 1;

ZOLT_COUNTED_NAME(TParserTree)

// One node of a parsed expression; a tree is its root node. Each node owns its operands
// and parameters; freeing a node detaches it from its parent.
class TParserTree
{
public:
    explicit TParserTree(const QString &s = QString(), int AErrorOffset = 0,
                         TParserErrorSink errors = {});
    ~TParserTree();
    TParserTree(const TParserTree &) = delete;
    TParserTree &operator=(const TParserTree &) = delete;

    static TParserTree *CreateIdentifier(const QString &name);
    static TParserTree *CreateString(const QString &text);
    static TParserTree *CreateNumeric(long double value);
    static TParserTree *CreateBoolean(bool value);
    // A call whose argument text starts at position offset + 1 of the whole expression.
    static TParserTree *CreateFunction(const QString &name, int offset, const QString &args);

    void Clear();

    // The expression text rebuilt from the tree, every line followed by CR LF.
    QString Code() const;
    // Parses text into this node in place; the parent link stays.
    void SetCode(const QString &text, TParserErrorSink errors = {});
    void DumpAsStrings(QStringList &s, int indent, int priority) const;
    void LinkParents();

    TParserOperator Operator() const { return op; }
    void SetOperator(TParserOperator o) { op = o; }
    QString identifier() const { return fidentifier; }
    void SetIdentifier(const QString &name);
    QString FunctionName() const { return func_name; }
    void SetFunctionName(const QString &name) { func_name = name; }
    long double NumericValue() const { return value_numeric; }
    void SetNumericValue(long double v);
    QString StringValue() const { return value_string; }
    void SetStringValue(const QString &v);
    bool BooleanValue() const { return value_boolean; }
    void SetBooleanValue(bool v);
    bool FunctionParametersOK() const { return func_parametersok; }

    void AddParameter(TParserTree *subtree);
    bool IsStringValue() const { return value_type == vtString; }
    bool IsFunction() const { return op == opFunction; }
    bool IsParameter() const;
    QString ParentFunction() const;
    int ParameterNo() const;
    int ParameterCount() const;
    TParserTree *GetNode(const QString &path);
    QString GetPath(const TParserTree *node) const;

    // Logs into the error sink of the parse running on this node, if any.
    void LogMessage(int kind, const QString &text,
                    std::optional<TParserErrorObject> error = std::nullopt) const;
    void SetError(const QString &message, int pos, int len);

    // Evaluation. Arithmetic failures inside an operator (a result that is not a finite
    // number) throw std::runtime_error; inside a function call they become its error.
    void Evaluate(const TGetInfoFunc &info = {}, const TPerformFunc &perform = {},
                  const TGetInfoXFunc &infox = {}, void *infocontext = nullptr);
    QString GetValueStr() const;
    static void ConvertValue(TParserTree *node, TValueType wanted);

    // Parameter operations for function implementations.
    int ParamCount() const { return func_parameters ? int(func_parameters->size()) : 0; }
    // Parameter node i; a parameter that does not exist throws std::runtime_error.
    TParserTree *Param(int i) const;
    TParserTree *P0() const { return Param(0); }
    TParserTree *P1() const { return Param(1); }
    TParserTree *P2() const { return Param(2); }
    TParserTree *P3() const { return Param(3); }
    void CheckParamCt(int numwantedparameters);
    void CheckParamCtMin(int minwantedparameters);
    void CheckParamCtMax(int maxwantedparameters);
    bool HasParam(int paramno) const { return paramno >= 0 && paramno < ParamCount(); }
    void CheckParam(int paramno);
    void CheckParamType(int paramno, TValueType wantedtype);

    // Condition rows for the condition editor.
    void DumpAsHTML(TParserRows &stringlist, const TLocalizerFunc &localizeIdentifier, int indent,
                    const QString &path, const QString &leadingtext);
    bool IsSimpleFind() const;
    // The same rows as child items of node (for example a model's invisibleRootItem()).
    void DumpAsTree(QStandardItem *node, const QString &path, const QString &leadingtext,
                    const TLocalizerFunc &localizeIdentifier);

    TParserOperator op = opNop;
    TParserTree *parent = nullptr;
    TParserTree *left = nullptr;
    TParserTree *right = nullptr;
    int ferroroffset = 0;
    QString fidentifier;
    TValueType value_type = vtNull;
    long double value_numeric = 0;
    QString value_string;
    bool value_boolean = false;
    QString func_name;
    // Present on function nodes only.
    std::unique_ptr<QList<TParserTree *>> func_parameters;
    bool func_parametersok = false;
    TGetInfoFunc evalinfofunc;
    TGetInfoXFunc evalinfofuncx;
    void *evalinfocontext = nullptr;
    TPerformFunc performfunc;

private:
    class TScanner;

    void ParseAt(const QString &text, TParserErrorSink errors, int nesting);
    // A node of the parse running on this one: same error sink, one level deeper.
    TParserTree *ParseSubtree(const QString &text, int offset) const;
    TParserTree *ParseFunction(const QString &name, int offset, const QString &args) const;
    void TakeOver(TParserTree *operand);
    void SetEvalError(const QString &message);
    void CopyValue(const TParserTree *from);
    void EvaluateIdentifier();
    void CallBuiltinFunction();
    void EvaluateOperator();
    QString LeafCode() const;

    // State of the parse running on this node, reset when it ends: where its errors go
    // and how deeply it is nested in the parse of the whole text.
    TParserErrorSink errorsink;
    int parsenesting = 0;

    zolt::TInstanceCounter<zolt::counted_name::TParserTree> counter_;
};
