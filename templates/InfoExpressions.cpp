/*
 * Evaluates one expression text by building a parser tree for it, running the tree with the
 * caller's resolver and performer, and reading the result back as text. The remaining methods
 * serve a single function call node: they check its parameters, read them, and store the result in
 * it. The engine has no fields of its own; both the verdict of the checks and the value live in
 * the call node.
 */
#include "templates/InfoExpressions.h"

#include "model/GEDCOMclassesInfo.h"
#include "templates/Parser.h"

#include <exception>

namespace
{

class TParserInfoEngine final : public TInfoExpressionEngine
{
public:
    QString Evaluate(const QString &expression, const TInfoResolver &info,
                     const TInfoPerformer &perform) override
    {
        // The tree lives for this one call, so the same text is parsed again each time it is asked
        // for.
        TParserTree tree(expression);
        try {
            tree.Evaluate(info, perform);
        } catch (const std::exception &e) {
            // An arithmetic failure outside a function call: answered like any error.
            return QStringLiteral("#ERROR ") + QString::fromUtf8(e.what());
        }
        return tree.GetValueStr();
    }

    QString FunctionName(const TParserTree *call) const override { return call->FunctionName(); }

    bool CheckNumericParameters(TParserTree *call, int count) override
    {
        return checkParameters(call, count, vtNumeric);
    }

    bool CheckStringParameters(TParserTree *call, int count) override
    {
        return checkParameters(call, count, vtString);
    }

    // The verdict builds up in the call node, and the return value reads it back from there.
    bool CheckStringParameterRange(TParserTree *call, int mincount, int maxcount) override
    {
        if (mincount == maxcount) return checkParameters(call, mincount, vtString);
        call->CheckParamCtMin(mincount);
        // The maximum check starts from a clean state: it may run only after a passed minimum.
        if (call->FunctionParametersOK()) call->CheckParamCtMax(maxcount);
        // The number of parameters varies here, so the ones actually present are checked, up to
        // the first failure.
        for (int i = 0; i < call->ParamCount() && call->FunctionParametersOK(); ++i)
            call->CheckParamType(i, vtString);
        return call->FunctionParametersOK();
    }

    // A parameter the call does not have reads as 0, so optional ones need no separate test.
    long double NumericParameter(const TParserTree *call, int i) const override
    {
        return call->HasParam(i) ? call->Param(i)->NumericValue() : 0;
    }

    // A missing parameter reads as an empty string.
    QString StringParameter(const TParserTree *call, int i) const override
    {
        return call->HasParam(i) ? call->Param(i)->GetValueStr() : QString();
    }

    void SetStringValue(TParserTree *call, const QString &value) override
    {
        call->SetStringValue(value);
    }
    void SetNumericValue(TParserTree *call, long double value) override
    {
        call->SetNumericValue(value);
    }
    void SetBooleanValue(TParserTree *call, bool value) override { call->SetBooleanValue(value); }

private:
    static bool checkParameters(TParserTree *call, int count, TValueType kind)
    {
        call->CheckParamCt(count);
        for (int i = 0; i < count; ++i)
            call->CheckParamType(i, kind);
        return call->FunctionParametersOK();
    }
};

} // namespace

void InstallInfoExpressions()
{
    // The engine is registered by address, so it is static and outlives this function. A second
    // call registers the same object again.
    static TParserInfoEngine engine;
    SetInfoExpressionEngine(&engine);
}
