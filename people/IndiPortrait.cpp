/*
 * Finds the picture file for the person shown, has it loaded in the background and puts the result
 * on the image button. Two names hold the state: neededportraitfilename is what is wanted,
 * PortraitFileName what is there, with "*broken" added if it cannot be had. StartPortrait sets the
 * first and sends the request, PortraitDecoded takes in the answer, and both draw through
 * UpdatePortrait. The task methods pass on to InfoBar.
 */
#include "people/Indi.h"

#include "controls/MainWindow.h"
#include "model/GEDCOMclassesIndividual.h"
#include "people/PortraitLoader.h"
#include "people/TaskAdvisorBar.h"

#include <QToolButton>

// ------------------------------------------------------------------ portrait

void TIndiForm::StartPortrait()
{
    const TMultimedia *medium = currentindi ? PortraitMediumOf(currentindi) : nullptr;
    neededportraitfilename = PortraitFileOf(medium);
    // A link is never fetched: it shows as a picture that cannot be had.
    const bool link = PortraitIsLink(medium);
    if (link) PortraitFileName = neededportraitfilename + QStringLiteral("*broken");
    // Drawn before the request, so the button does not wait for the loader to show the new state.
    UpdatePortrait();
    if (!link && !neededportraitfilename.isEmpty() && neededportraitfilename != PortraitFileName)
        if (TPortraitLoader *loader = PortraitLoader()) loader->Request(neededportraitfilename);
}

void TIndiForm::PortraitDecoded(const QString &path, const QImage &image)
{
    // A later request won: the result is not wanted any more.
    if (path.isEmpty() || path != neededportraitfilename) return;
    if (image.isNull()) {
        PortraitFileName = path + QStringLiteral("*broken");
    } else {
        Portrait = image;
        PortraitFileName = path;
    }
    UpdatePortrait();
}

void TIndiForm::UpdatePortrait()
{
    if (!MainImageButton) return;
    MainImageButton->setEnabled(true);
    const QPixmap glyph = PortraitGlyph(MainImageButton->size(), neededportraitfilename, PortraitFileName, Portrait);
    MainImageButton->setProperty("portraitState", int(PortraitStateOf(neededportraitfilename, PortraitFileName)));
    if (glyph.isNull()) {
        MainImageButton->setIcon(QIcon());
        return;
    }
    MainImageButton->setIconSize(glyph.size());
    MainImageButton->setIcon(QIcon(glyph));
}

void TIndiForm::MainImageButtonClick()
{
    GetIndividual();
    IMainWindow *main = MainWindow();
    if (!currentindi || !main) return;
    if (TMultimedia *medium = PortraitMediumOf(currentindi)) {
        main->OpenMedium(medium, this);
        return;
    }
    // The form may show someone else by the time the wizard ends; the reload is then left out.
    TIndividual *person = currentindi;
    const QList<TMultimedia *> added = main->AddMediumWithWizard(person, this);
    if (!added.isEmpty() && currentindi == person) ReloadIndividual();
}

// ------------------------------------------------------------------ task bar

void TIndiForm::CheckTasks()
{
    // A person outside the tree is passed as null.
    InfoBar->CheckTasks(currentindi && StillInTree() ? currentindi : nullptr, closing);
}

TTask *TIndiForm::RecentlyShownTask() const
{
    return InfoBar->RecentlyShownTask();
}
