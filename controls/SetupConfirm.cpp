/*
 * Each yes/no question is a message number handed to a box, with a name where one is given. The
 * remembered kind also passes the address of its flag, so that the box can read and set the
 * choice. The functions hold no state of their own; callers act on the returned answer.
 */
#include "controls/SetupConfirm.h"

#include "controls/ConfirmForm.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"

bool ConfirmDeleteIndividual(const QString &name)
{
    return ConfirmYesNoRemember(8507, &ConfirmIndividualDelete, name);
}
bool ConfirmDeleteIndiMulti(int)
{
    return ConfirmYesNoRemember(8511, &ConfirmMultipleIndiDelete);
}
// The questions for father, mother, parents and child share ConfirmParentChildDelete, so turning
// off one turns off all four.
bool ConfirmDeleteFather()
{
    return ConfirmYesNoRemember(8501, &ConfirmParentChildDelete);
}
bool ConfirmDeleteMother()
{
    return ConfirmYesNoRemember(8502, &ConfirmParentChildDelete);
}
bool ConfirmDeleteParents()
{
    return ConfirmYesNoRemember(8503, &ConfirmParentChildDelete);
}
bool ConfirmDeleteChild()
{
    return ConfirmYesNoRemember(8504, &ConfirmParentChildDelete);
}
bool ConfirmDeletePartner()
{
    return ConfirmYesNoRemember(8505, &ConfirmPartnerDelete);
}
bool ConfirmUnknownSex()
{
    return ConfirmYesNoRemember(8512, &ConfirmUnknownSexBox);
}
bool ConfirmDeleteSource()
{
    return ConfirmYesNoRemember(8513, &ConfirmSourceDelete);
}
bool ConfirmDeleteSourceCit()
{
    return ConfirmYesNoRemember(8514, &ConfirmSourceCitDelete);
}
bool ConfirmDeleteRepository()
{
    return ConfirmYesNoRemember(8515, &ConfirmRepositoryDelete);
}
bool ConfirmDeleteTask()
{
    return ConfirmYesNoRemember(8516, &ConfirmTaskDelete);
}
// The yes/no questions from here on pass no flag, so they cannot be turned off.
bool ConfirmDeleteNote()
{
    return ConfirmYesNo(8506);
}
bool ConfirmDeleteMedia()
{
    return ConfirmYesNo(8525);
}
bool ConfirmDeleteMassInfo()
{
    return ConfirmYesNo(8517);
}
bool ConfirmMergeIndividuals()
{
    return ConfirmYesNo(8508);
}
bool ConfirmMergeMulti()
{
    return ConfirmYesNo(8509);
}
bool ConfirmEventChange()
{
    return ConfirmYesNo(8510);
}
bool ConfirmLocationChange(const QString &name)
{
    return ConfirmYesNo(8526, name);
}
bool ConfirmDeleteLayout()
{
    return ConfirmYesNo(8518);
}
bool ConfirmOverwriteLayout()
{
    return ConfirmYesNo(8519);
}
bool ConfirmDeleteBookmark()
{
    return ConfirmYesNo(8529);
}
// Uses the same message as ConfirmOverwriteLayout, so a change to text 8519 shows in both.
bool ConfirmOverwriteBookmark()
{
    return ConfirmYesNo(8519);
}
bool ConfirmDeleteManual()
{
    return ConfirmYesNo(8541);
}
bool ConfirmManualDownload()
{
    return ConfirmYesNo(8540);
}
// Callers can treat this like the other questions and go ahead at once.
bool ConfirmDeleteName()
{
    return true;
}
// Only OK is offered and the box's answer is not looked at, so the result is true however it is
// closed.
bool ConfirmDone()
{
    AppMessageBoxById(8521, 8522, QMessageBox::Ok, QMessageBox::Information);
    return true;
}
