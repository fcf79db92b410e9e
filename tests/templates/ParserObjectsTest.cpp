/*
 * Builds small vocabularies by hand and checks what can be asked of them: entries by dotted name,
 * joined display texts, function hints, and numbered tags with their paths. A vocabulary is a tree
 * of entries, some of them nameless groups that lookups pass through. Most lookup tests share
 * personVocabulary, while the list of built-in functions is examined through its single shared
 * instance. Tags exist only after CalcTags has run over the finished tree. Expected display texts
 * come from GetText, so they hold for whichever language is active.
 */
#include "templates/ParserObjects.h"

#include "model/Language.h"

#include <gtest/gtest.h>

#include <memory>

// Vocabularies: building, lookups by dotted names, display texts, hints and tags.

namespace
{

// Separator handed to Localize; the expected texts are joined with the same string.
const QString arrow = QStringLiteral(" \u25BA ");

// A small person-like vocabulary:
//   NAME; (group) AGE; EVENTS[] (DATE, SOURCES[] (TEXT)); NAMEMATCH(name);
//   OBJECT ((group 111) PROPERTY)
std::unique_ptr<TParserObjects> personVocabulary()
{
    // Sub-entries are filled before they are passed to AddItem, because AddItem takes over the
    // contents and frees the list object. Neither group, citation, event, inner nor object may be
    // used after that call. The text numbers 101 to 112 are all different, so a mixed-up entry
    // shows in the display texts.
    auto v = std::make_unique<TParserObjects>();
    v->AddItem(QStringLiteral("NAME"), vtString, 101);
    auto *group = new TParserObjects;
    group->AddItem(QStringLiteral("AGE"), vtNumeric, 103);
    v->AddItem(QString(), vtNull, 102, group);
    auto *citation = new TParserObjects;
    citation->AddItem(QStringLiteral("TEXT"), vtString, 107);
    auto *event = new TParserObjects;
    event->AddItem(QStringLiteral("DATE"), vtString, 105);
    event->AddItem(QStringLiteral("SOURCES"), vtArray, 106, citation);
    v->AddItem(QStringLiteral("EVENTS"), vtArray, 104, event);
    // AddFunction returns the new entry, which stays owned by the vocabulary; parameters are added
    // to it in place.
    TParserObjects *match = v->AddFunction(QStringLiteral("NAMEMATCH"), vtBoolean, 108);
    match->AddParameter(QStringLiteral("name"), vtString, 109);
    auto *inner = new TParserObjects;
    inner->AddItem(QStringLiteral("PROPERTY"), vtString, 112);
    auto *object = new TParserObjects;
    object->AddItem(QString(), vtNull, 111, inner);
    v->AddItem(QStringLiteral("OBJECT"), vtNull, 110, object);
    return v;
}

} // namespace

// Find ignores list indexes such as [ALL] or [2] and goes by the names alone, descending one level
// for each dot. The result points into the vocabulary, so it is valid only while v lives.
TEST(ParserObjectsTest, FindByDottedName)
{
    const auto v = personVocabulary();
    const struct {
        const char *identifier;
        const char *found; // name of the entry, nullptr for none
    } cases[] = {
        {"EVENTS[ALL].SOURCES[ALL].TEXT", "TEXT"},
        {"EVENTS[2].DATE", "DATE"},
        {"EVENTS", "EVENTS"},
        {"AGE", "AGE"}, // inside a nameless group, found without the group
        {"OBJECT.PROPERTY", "PROPERTY"},
        {"NOPE", nullptr},
        {"NAME.X", nullptr}, // NAME has no sub-entries
        {"name", nullptr},   // letter case counts
        {"EVENTS.NOPE", nullptr},
    };
    for (const auto &c : cases) {
        const TParserObjects *hit = v->Find(QString::fromLatin1(c.identifier));
        EXPECT_EQ(hit ? hit->name.toStdString() : "-", c.found ? c.found : "-") << c.identifier;
    }
}

TEST(ParserObjectsTest, LocalizeJoinsDisplayTexts)
{
    // [ALL] adds nothing to the display text, while a number adds " #n". On a function the
    // brackets mean a parameter counted from 0; one past the last gives an empty text but keeps
    // the function's type. An identifier that does not match comes back unchanged with vtNull.
    const auto v = personVocabulary();
    const struct {
        const char *identifier;
        QString text;
        bool isfunction;
        TValueType type;
    } cases[] = {
        {"EVENTS[ALL].DATE", GetText(104) + arrow + GetText(105), false, vtString},
        {"EVENTS[2].DATE", GetText(104) + QStringLiteral(" #2") + arrow + GetText(105), false,
         vtString},
        {"EVENTS[ALL].SOURCES[1].TEXT",
         GetText(104) + arrow + GetText(106) + QStringLiteral(" #1") + arrow + GetText(107), false,
         vtString},
        {"AGE", GetText(103), false, vtNumeric},
        {"NAMEMATCH", GetText(108), true, vtBoolean},
        {"NAMEMATCH[0]", GetText(109), true, vtBoolean},
        {"NAMEMATCH[1]", QString(), true, vtBoolean},
        {"NAME[ALL]", QStringLiteral("NAME[ALL]"), false, vtNull}, // not a list: no match
        {"UNKNOWN.X", QStringLiteral("UNKNOWN.X"), false, vtNull},
        {"NAME.X", QStringLiteral("NAME.X"), false, vtNull},
    };
    for (const auto &c : cases) {
        // Both outputs start with values the row does not expect, so a call that leaves one of
        // them unset is noticed.
        bool isfunction = !c.isfunction;
        TValueType type = vtError;
        EXPECT_EQ(v->Localize(QString::fromLatin1(c.identifier), arrow, isfunction, type), c.text)
            << c.identifier;
        EXPECT_EQ(isfunction, c.isfunction) << c.identifier;
        EXPECT_EQ(type, c.type) << c.identifier;
    }
}

TEST(ParserObjectsTest, BuiltInFunctionVocabulary)
{
    TParserObjects *f = ParserFunctions();
    ASSERT_NE(f, nullptr);
    // Two calls must give the same object, so callers share one vocabulary and must not free or
    // change it.
    EXPECT_EQ(f, ParserFunctions());
    // The count and the last index go together: adding a built-in function means raising 99, and
    // 98 in the check for YEAR.
    EXPECT_EQ(f->Count(), 99);
    EXPECT_EQ(f->GetItem(0)->name, QStringLiteral("ABS"));
    EXPECT_EQ(f->GetItem(98)->name, QStringLiteral("YEAR"));
    EXPECT_EQ(f->Find(QStringLiteral("IIF")), nullptr);
    ASSERT_NE(f->Find(QStringLiteral("WEEKNUM")), nullptr);
    for (int i = 0; i < f->Count(); ++i)
        EXPECT_TRUE(f->GetItem(i)->isfunction && f->GetItem(i)->lngid == 0) << i;

    // Hints put optional parameters in brackets and mark repeatable ones with "...". The required
    // count leaves the bracketed ones out, so FIND shows three parameters but needs 2.
    const struct {
        const char *name;
        const char *hint;
        int required;
        TValueType result;
    } cases[] = {
        {"FIND", "FIND(find_text, within_text, [start_num])", 2, vtNumeric},
        {"AND", "AND(logical, [logical], ...)", 1, vtBoolean},
        {"NOW", "NOW()", 0, vtNumeric},
        {"ABS", "ABS(number)", 1, vtNumeric},
        {"FIXED", "FIXED(number, [decimals], [no_commas])", 1, vtString},
        {"REPLACE", "REPLACE(old_text, start_num, num_chars, new_text)", 4, vtString},
        {"T", "T(value, [value], ...)", 1, vtString},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(f->LocalizedFunctionHint(name), QString::fromLatin1(c.hint));
        const TParserObjects *entry = f->Find(name);
        // The entry is dereferenced in the next checks, so a missing name must end the test here.
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->RequiredParameters(), c.required) << c.name;
        EXPECT_EQ(entry->propertytype, c.result) << c.name;
    }
    EXPECT_EQ(f->LocalizedFunctionHint(QStringLiteral("NOPE")), QString());
    EXPECT_EQ(f->Find(QStringLiteral("FIXED"))->GetItem(2)->propertytype, vtBoolean);

    bool isfunction = false;
    TValueType type = vtNull;
    // Parameter numbers start at 0. ABS has one parameter, so [0] is "number" and [3] lies past
    // the end and gives an empty text.
    EXPECT_EQ(f->Localize(QStringLiteral("ABS[3]"), arrow, isfunction, type), QString());
    EXPECT_EQ(f->Localize(QStringLiteral("ABS[0]"), arrow, isfunction, type),
              QStringLiteral("number"));
    EXPECT_EQ(f->Localize(QStringLiteral("ATAN2[1]"), arrow, isfunction, type),
              QStringLiteral("y_num"));
}

TEST(ParserObjectsTest, HintsOfParameterForms)
{
    TParserObjects v;
    TParserObjects *fn = v.AddFunction(QStringLiteral("F"), vtNumeric, 0);
    fn->AddParameter(QStringLiteral("a"), vtNumeric, 0);
    // The two flags make b optional and repeatable, which the hint shows as "[b], ...".
    fn->AddParameter(QStringLiteral("b"), vtString, 0, true, true);
    // With a text number, the hint shows GetText(120) in place of the name c; a and b have the
    // number 0 and appear by name.
    fn->AddParameter(QStringLiteral("c"), vtString, 120);
    auto *group = new TParserObjects;
    group->AddFunction(QStringLiteral("G"), vtNull, 0);
    auto *inner = new TParserObjects;
    inner->AddFunction(QStringLiteral("H"), vtNull, 0)
        ->AddParameter(QStringLiteral("x"), vtNull, 0);
    group->AddItem(QStringLiteral("OBJ"), vtNull, 0, inner);
    v.AddItem(QString(), vtNull, 0, group);

    EXPECT_EQ(v.LocalizedFunctionHint(QStringLiteral("F")),
              QStringLiteral("F(a, [b], ..., ") + GetText(120) + u')');
    EXPECT_EQ(v.LocalizedFunctionHint(QStringLiteral("G")), QStringLiteral("G()"));
    // The path leads through the nameless group and OBJ, but the hint shows the function's own
    // name without the path.
    EXPECT_EQ(v.LocalizedFunctionHint(QStringLiteral("OBJ.H")), QStringLiteral("H(x)"));
    // The parameters a and c count as required, although c follows the optional b.
    EXPECT_EQ(fn->RequiredParameters(), 2);
}

TEST(ParserObjectsTest, BuildingEntries)
{
    TParserObjects v;
    TParserObjects *property = v.AddItem(QStringLiteral("P"), vtString, 0);
    // A plain entry takes no parameters: the call returns null and adds nothing, as the count of 0
    // confirms.
    EXPECT_EQ(property->AddParameter(QStringLiteral("x"), vtNull, 0), nullptr);
    EXPECT_EQ(property->Count(), 0);

    auto *subs = new TParserObjects;
    subs->AddItem(QStringLiteral("A"), vtString, 0);
    subs->AddItem(QStringLiteral("B"), vtString, 0);
    TParserObjects *object = v.AddItem(QStringLiteral("O"), vtNull, 0, subs); // subs is freed
    ASSERT_EQ(object->Count(), 2);
    EXPECT_EQ(object->GetItem(1)->name, QStringLiteral("B"));
    EXPECT_EQ(object->GetItem(2), nullptr);
    EXPECT_FALSE(object->isfunction);

    // SetItem does not free what it replaces, so the first entry is saved before its place is
    // overwritten. Between the two calls B stands in both places; the swap has to be completed
    // before v is cleared, or one entry would be owned twice and the other lost.
    TParserObjects *moved = object->GetItem(0);
    object->SetItem(0, object->GetItem(1)); // replaces without freeing
    object->SetItem(1, moved);
    EXPECT_EQ(object->GetItem(0)->name, QStringLiteral("B"));
    v.Clear();
    EXPECT_EQ(v.Count(), 0);
}

TEST(ParserObjectsTest, TagsAndTagPaths)
{
    const auto v = personVocabulary();
    // Numbers tags depth first. Nameless groups and parameters take a number too, which is why AGE
    // is 3 and not 2.
    v->CalcTags();
    // Pre-order from 1: NAME, (group), AGE, EVENTS, DATE, SOURCES, TEXT, NAMEMATCH, name,
    // OBJECT, (group), PROPERTY.
    EXPECT_EQ(v->FindTag(1)->name, QStringLiteral("NAME"));
    EXPECT_EQ(v->FindTag(3)->name, QStringLiteral("AGE"));
    EXPECT_EQ(v->FindTag(7)->name, QStringLiteral("TEXT"));
    EXPECT_EQ(v->FindTag(12)->name, QStringLiteral("PROPERTY"));
    EXPECT_EQ(v->FindTag(99), nullptr);

    // Paths leave out nameless groups and list brackets, so they join only the names down to the
    // entry. An unknown tag gives an empty path.
    EXPECT_EQ(v->TagPath(3), QStringLiteral("AGE"));
    EXPECT_EQ(v->TagPath(7), QStringLiteral("EVENTS.SOURCES.TEXT"));
    EXPECT_EQ(v->TagPath(12), QStringLiteral("OBJECT.PROPERTY"));
    EXPECT_EQ(v->TagPath(99), QString());
}

TEST(ParserObjectsTest, SortByDisplayTextIgnoringCase)
{
    TParserObjects v;
    for (const char *name : {"b", "C", "a", "B"})
        v.AddItem(QString::fromLatin1(name), vtString, 0);
    v.Sort();
    QStringList order;
    for (int i = 0; i < v.Count(); ++i)
        order << v.GetItem(i)->name;
    // "b" and "B" are equal when case is ignored, and the expected order leaves them as they were
    // added.
    EXPECT_EQ(order, (QStringList{"a", "b", "B", "C"}));
}

TEST(ParserObjectsTest, StringObjectListOwnsItsObjects)
{
    TStringObjectList list;
    auto *query = new TStringObject;
    query->Astring = QStringLiteral("AGE > 50");
    EXPECT_EQ(list.AddObject(QStringLiteral("old"), query), 0);
    EXPECT_EQ(list.AddObject(QStringLiteral("none"), nullptr), 1);
    list.AddObject(QStringLiteral("young"), new TStringObject);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOf(QStringLiteral("young")), 2);
    EXPECT_EQ(list.Objects(0)->Astring, QStringLiteral("AGE > 50"));
    list.Delete(0);
    // An index outside the list is ignored. The first Delete moved "none" from 1 to 0 and left two
    // lines, which this call must not change.
    list.Delete(7);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Strings(0), QStringLiteral("none"));
    EXPECT_EQ(list.IndexOf(QStringLiteral("old")), -1);
}
