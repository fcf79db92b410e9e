#pragma once

// A small tree with places for the tests of the places window and editor.

#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"
#include "records/EditEvent.h"
#include "records/EditLocation.h"
#include "records/Locations.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace zolt::test
{

// Hans and Anna marry in Bonn; Anna's birth place differs from Hans's only in
// case; her residence has no place. Otto lives apart.
inline const char *kPlacesGed = "0 HEAD\n1 CHAR UTF-8\n"
                                "0 @I1@ INDI\n1 NAME Hans /Meier/\n1 SEX M\n"
                                "1 BIRT\n2 DATE 1600\n2 PLAC München\n"
                                "1 DEAT\n2 DATE 1660\n2 PLAC Neumünster\n1 FAMS @F1@\n"
                                "0 @I2@ INDI\n1 NAME Anna /Roth/\n1 SEX F\n"
                                "1 BIRT\n2 DATE 1605\n2 PLAC münchen\n"
                                "1 RESI\n2 DATE 1650\n1 FAMS @F1@\n"
                                "0 @I3@ INDI\n1 NAME Otto /Zorn/\n1 SEX M\n"
                                "1 BIRT\n2 PLAC Berlin\n1 CHR\n2 PLAC Bernau\n1 BURI\n2 PLAC Łódź\n"
                                "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1625\n2 PLAC Bonn\n"
                                "0 TRLR\n";

class PlacesTest : public TreeTest
{
protected:
    EnglishTexts english;

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
    }
    void TearDown() override
    {
        for (QWidget *w : {static_cast<QWidget *>(EditLocationForm), static_cast<QWidget *>(LocationsForm),
                           static_cast<QWidget *>(EditEventForm), static_cast<QWidget *>(IndiForm)})
            if (w) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TreeTest::TearDown();
    }
    void read(const char *ged = kPlacesGed)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.ged"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ged);
        f.close();
        ASSERT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr));
        tree->ClearModified();
    }
    TIndividual *person(int i) { return tree->INDIviduals.GetItem(i); }
    TFamily *family() { return tree->FAMilies.GetItem(0); }
    static QString placeOf(TRecordWithEvents *rec, TEventCode code)
    {
        TEvent *ev = rec->FindPrimary(code);
        return ev ? ev->place.name : QStringLiteral("<none>");
    }
    // A place record with a name and other names, as the reader would make it.
    TLocation *place(const QString &name, const QStringList &more = {})
    {
        TLocation *l = tree->Locations.GetItemByName(name, tree);
        l->morenames = more;
        return l;
    }
};

} // namespace zolt::test
