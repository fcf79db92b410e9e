#pragma once

// Stand-in outputs for the tests of boxes and the factory: they answer captions, keep
// their boxes in one list and remember how their layout was loaded.

#include "output/GraphOutput.h"
#include "output/GraphReps.h"

#include <QStringList>

namespace zolt::test
{

class FakeOutput : public TGraphOutput
{
public:
    explicit FakeOutput(TGraphType t = gtIndiList) { graphtype = t; }
    ~FakeOutput() override { FreeReps(reps); }

    QString caption(int page) override { return QStringLiteral("Caption %1").arg(page); }
    const TRepList *PagedReps() const override { return pagedList ? &reps : nullptr; }
    TLayoutRep *RepAt(int pg, double x, double y) override
    {
        for (TRep *r : reps)
            if (auto *lr = dynamic_cast<TLayoutRep *>(r); lr && lr->PtInRep(pg, x, y)) return lr;
        return nullptr;
    }
    bool LoadLayoutFromXML(const QByteArray &xml) override
    {
        loads << QStringLiteral("xml");
        return TGraphOutput::LoadLayoutFromXML(xml);
    }
    bool LoadLayoutFromXMLResource(const QString &name) override
    {
        loads << QStringLiteral("resource:") + name;
        return TGraphOutput::LoadLayoutFromXMLResource(name);
    }

    TRepList reps;
    bool pagedList = true;
    QStringList loads;
    TGraphOutputArgs args; // what the factory handed over
};

class FakeBook : public TGraphBookBase
{
};

} // namespace zolt::test
