/*
 * Turns an expression tree into editor rows, either as a flat list of indented HTML lines or as
 * nested model items. DumpAsHTML and DumpAsTree recurse through the tree and extend the path on
 * the way down: /L and /R for operands, /P0, /P1 and so on for parameters. A link joins that path
 * to a # suffix for the kind of edit. Both forms take their wording from operatorRow and leafText.
 * Rows and items hold plain node pointers, so the tree must live as long as these are used.
 */
#include "templates/Parser.h"

#include <QStandardItem>
#include <QVariant>

// Condition rows for the condition editor: simple HTML whose links name the node (by
// path) and the kind of edit. Every text that comes from the expression or the localizer
// is escaped; only our own tags are markup.

namespace
{

const QString threeBlanks = QStringLiteral("   ");

// Escapes the target but not the text: callers must pass text that is escaped already, since
// escaping it twice would show entity codes on screen.
QString link(const QString &target, const QString &text)
{
    return QStringLiteral("<a href=\"") + target.toHtmlEscaped() + QStringLiteral("\">") + text +
           QStringLiteral("</a>");
}

// Display text of a key, escaped; without a localizer the key itself.
QString localized(const TLocalizerFunc &loc, const QString &key)
{
    return (loc ? loc(key) : key).toHtmlEscaped();
}

// Leading text of parameter j of a function with several parameters.
QString parameterLead(const TLocalizerFunc &loc, const QString &function, int j)
{
    // The key is the function name with the zero-based index, such as IF[0] for the first
    // parameter.
    if (!loc) return QString();
    QString t = loc(function + QLatin1Char('[') + QString::number(j) + QLatin1Char(']'));
    return t.isEmpty() ? t : t.toHtmlEscaped() + QStringLiteral("  ");
}

bool isLeaf(const TParserTree *n)
{
    return n->op == opNop || n->op == opConst || n->op == opIdentifier;
}

// Gives the link for one operand, its suffix naming the kind of value to edit. Other nodes, such
// as the function on the left of the FIND form, give an empty string.
QString leafText(const TParserTree *n, const QString &path, const TLocalizerFunc &loc)
{
    if (!n) return QString();
    if (n->op == opIdentifier)
        return link(path + QStringLiteral("#ident"),
                    (loc ? loc(n->fidentifier) : n->fidentifier).toHtmlEscaped());
    if (n->op != opConst) return QString();
    switch (n->value_type) {
    case vtNumeric:
        return link(path + QStringLiteral("#numeric"), n->GetValueStr().toHtmlEscaped());
    case vtString:
        return link(path + QStringLiteral("#string"), n->GetValueStr().toHtmlEscaped());
    case vtBoolean:
        return link(path + QStringLiteral("#boolean"), n->GetValueStr().toHtmlEscaped());
    default:
        return QString();
    }
}

// The right operand is the empty text constant: "is empty" and "is not empty" forms.
bool isEmptyTextConstant(const TParserTree *n)
{
    return n && n->op == opConst && n->value_type == vtString && n->value_string.isEmpty();
}

// The row text of a comparison, concatenation or arithmetic node. contains: recognise
// the FIND forms; blankAfterConcat: three blanks after the concatenation link.
QString operatorRow(const TParserTree *n, const QString &path, const QString &kind,
                    const QString &leftText, const QString &rightText, const TLocalizerFunc &loc,
                    bool contains, bool blankAfterConcat)
{
    // For age > 50 at the root the path is empty, so the row holds the targets /L#ident, #simpleop
    // and /R#numeric.
    const QString target = path + kind;
    // Reads field, link, text, so the second FIND parameter comes first. The parameters are used
    // unchecked, which relies on IsSimpleFind having returned true.
    auto containsRow = [&](const char *key) {
        const TParserTree *find = n->left;
        return leafText(find->func_parameters->at(1), path + QStringLiteral("/L/P1"), loc) +
               threeBlanks + link(target, localized(loc, QString::fromLatin1(key))) + threeBlanks +
               leafText(find->func_parameters->at(0), path + QStringLiteral("/L/P0"), loc);
    };
    switch (n->op) {
    case opAdd:
    case opSubtract:
    case opMultiply:
    case opDivide:
    case opExponent:
        return leftText + OperatorText(n->op).toHtmlEscaped() + rightText;
    case opConcat:
        return link(target, QStringLiteral("concatenate")) +
               (blankAfterConcat ? threeBlanks : QString()) + leftText + QStringLiteral(" and ") +
               rightText;
    case opIsEqual:
        // Has to come before the plain comparison: the left operand is a function here, for which
        // leftText holds nothing but blanks.
        if (contains && n->IsSimpleFind()) return containsRow("<SIMPLEDOESNOTCONTAIN>");
        if (isEmptyTextConstant(n->right))
            return leftText + link(target, localized(loc, QStringLiteral("=\"\"")));
        return leftText + link(target, localized(loc, QStringLiteral("="))) + rightText;
    case opIsNotEqual:
        if (isEmptyTextConstant(n->right))
            return leftText + link(target, localized(loc, QStringLiteral("<>\"\"")));
        return leftText + link(target, localized(loc, QStringLiteral("<>"))) + rightText;
    case opIsGreater:
        if (contains && n->IsSimpleFind()) return containsRow("<SIMPLECONTAINS>");
        return leftText + link(target, localized(loc, QStringLiteral(">"))) + rightText;
    case opIsLess:
    case opIsLessOrEqual:
    case opIsGreaterOrEqual:
        return leftText + link(target, localized(loc, OperatorText(n->op))) + rightText;
    default:
        return QString();
    }
}

// The parent owns the new item, so the returned pointer must not be deleted by the caller. The
// node is stored as a void pointer, and readers of ParserNodeRole must cast it back.
QStandardItem *addItem(QStandardItem *parent, const QString &text, TParserTree *node)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(QVariant::fromValue(static_cast<void *>(node)), ParserNodeRole);
    parent->appendRow(item);
    return item;
}

} // namespace

// True for FIND(constant text, identifier) compared with 0 by = or >. The checks run from the
// outside in, as each makes the next access valid: the parameters are read only after the node is
// known to be a function with two of them.
bool TParserTree::IsSimpleFind() const
{
    if (op != opIsEqual && op != opIsGreater) return false;
    if (!right || right->op != opConst || right->value_type != vtNumeric ||
        right->value_numeric != 0)
        return false;
    if (!left || left->op != opFunction || left->func_name != u"FIND" || left->ParamCount() != 2)
        return false;
    const TParserTree *text = left->func_parameters->at(0);
    const TParserTree *field = left->func_parameters->at(1);
    return text->op == opConst && text->value_type == vtString && field->op == opIdentifier;
}

void TParserTree::DumpAsHTML(TParserRows &stringlist, const TLocalizerFunc &localizeIdentifier,
                             int indent, const QString &path, const QString &leadingtext)
{
    const TLocalizerFunc &loc = localizeIdentifier;
    QString kind = QStringLiteral("#op");
    // A simple node fits on one row with its operands. The FIND form counts as simple although its
    // left side is a function, which keeps that function from being dumped as a branch.
    const bool simple = (left && right && isLeaf(left) && isLeaf(right)) || IsSimpleFind();
    QString leftText, rightText;
    if (simple) {
        leftText = leafText(left, path + QStringLiteral("/L"), loc) + threeBlanks;
        rightText = threeBlanks + leafText(right, path + QStringLiteral("/R"), loc);
        kind = QStringLiteral("#simpleop");
    }
    // Only the written blanks stop at 40; indent itself goes on growing by two per level.
    const QString indentation(std::min(indent, 40), u' ');
    QString lead = indentation + leadingtext;

    // Rows follow reading order: left branch, operator, right branch. The leading text gets a row
    // of its own without a node and is then dropped, so the operator row does not repeat it.
    if (left && !simple) {
        stringlist.append({lead, nullptr});
        lead = indentation;
        left->DumpAsHTML(stringlist, loc, indent + 2, path + QStringLiteral("/L"), QString());
    }

    switch (op) {
    case opConst:
    case opIdentifier:
        stringlist.append({lead + leafText(this, path, loc), this});
        break;
    case opNop:
        break;
    case opFunction: {
        const QString name = localized(loc, func_name);
        const int count = ParamCount();
        if (count == 0) {
            stringlist.append(
                {lead + QStringLiteral("<b>") + name + QStringLiteral("()</b>"), this});
        } else if (count == 1) {
            // The function name travels down as leading text and lands on the first row the
            // parameter writes. That row is then assigned to the function instead. An empty
            // parameter writes no row, hence the size check.
            const qsizetype first = stringlist.size();
            func_parameters->at(0)->DumpAsHTML(
                stringlist, loc, indent, path + QStringLiteral("/P0"),
                leadingtext + QStringLiteral("<b>") + name + QStringLiteral("</b>") + threeBlanks);
            if (stringlist.size() > first) stringlist[first].node = this;
        } else {
            if (!name.isEmpty())
                stringlist.append(
                    {lead + QStringLiteral("<b>") + name + QStringLiteral("</b>"), this});
            // Only an AND or OR at the root keeps its parameters at its own indentation; a nested
            // one indents them by two.
            const bool flat = path.isEmpty() && (func_name == u"AND" || func_name == u"OR");
            for (int j = 0; j < count; ++j)
                func_parameters->at(j)->DumpAsHTML(stringlist, loc, flat ? indent : indent + 2,
                                                   path + QStringLiteral("/P") + QString::number(j),
                                                   parameterLead(loc, func_name, j));
        }
        break;
    }
    default:
        stringlist.append(
            {lead + operatorRow(this, path, kind, leftText, rightText, loc, true, true), this});
        break;
    }

    if (right && !simple)
        right->DumpAsHTML(stringlist, loc, indent + 2, path + QStringLiteral("/R"), QString());
}

void TParserTree::DumpAsTree(QStandardItem *node, const QString &path, const QString &leadingtext,
                             const TLocalizerFunc &localizeIdentifier)
{
    if (!node) return;
    const TLocalizerFunc &loc = localizeIdentifier;
    // The tree form knows no contains form: only two leaf operands make a node simple.
    const bool simple = left && right && isLeaf(left) && isLeaf(right);
    QString leftText, rightText;
    QString kind = QStringLiteral("#op");
    if (simple) {
        leftText = leafText(left, path + QStringLiteral("/L"), loc) + threeBlanks;
        rightText = threeBlanks + leafText(right, path + QStringLiteral("/R"), loc);
        kind = QStringLiteral("#simpleop");
    }

    switch (op) {
    case opConst:
    case opIdentifier:
        addItem(node, leadingtext + leafText(this, path, loc), this);
        break;
    case opNop:
        break;
    case opFunction: {
        const int count = ParamCount();
        if (count == 0) {
            addItem(node, leadingtext + func_name.toHtmlEscaped() + QStringLiteral("()"), this);
            break;
        }
        // An AND or OR at the root gets no item, and its parameters hang directly below the given
        // node. A nested one needs its own item, or its parameters would mix with its siblings.
        QStandardItem *target = node;
        if (!(path.isEmpty() && (func_name == u"AND" || func_name == u"OR")))
            target = addItem(node,
                             leadingtext + QStringLiteral("<b>") + localized(loc, func_name) +
                                 QStringLiteral("</b>"),
                             this);
        for (int j = 0; j < count; ++j)
            func_parameters->at(j)->DumpAsTree(target,
                                               path + QStringLiteral("/P") + QString::number(j),
                                               parameterLead(loc, func_name, j), loc);
        break;
    }
    default: {
        QStandardItem *item = addItem(
            node,
            leadingtext + operatorRow(this, path, kind, leftText, rightText, loc, false, false),
            this);
        // The operands of a simple node are already in the item's text; as children they would
        // show twice.
        if (!simple) {
            if (left) left->DumpAsTree(item, path + QStringLiteral("/L"), QString(), loc);
            if (right) right->DumpAsTree(item, path + QStringLiteral("/R"), QString(), loc);
        }
        break;
    }
    }
}
