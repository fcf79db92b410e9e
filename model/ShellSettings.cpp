/*
 * Defines the shell's settings as plain globals with their start values, and puts them all back on
 * request. Each start value stands twice, in its definition and in ResetShellSettings, so a
 * changed default or a new setting must be entered in both places. The reset changes memory only.
 */
#include "model/ShellSettings.h"

QString LastGedcomFile;
bool TaskAdvisor = true;
bool TasksCheckOnOpen = true;
bool DontShowWelcomeForm = false;
int TasksSortOrder = 0;
bool TasksShowDone = false;

bool ConfirmIndividualDelete = false;
bool ConfirmMultipleIndiDelete = false;
bool ConfirmPartnerDelete = false;
bool ConfirmParentChildDelete = false;
bool ConfirmUnknownSexBox = false;
bool ConfirmSourceDelete = false;
bool ConfirmSourceCitDelete = false;
bool ConfirmRepositoryDelete = false;
bool ConfirmTaskDelete = false;

bool DateOverrideSystemFormat = false;
bool ShowMediaIcons = false;
// The array has a fixed length, so evNONE fills the entries without an event.
std::array<TEventCode, 8> IndiQuickEvents{evBIRT, evCHR, evDEAT, evBURI,
                                          evNONE, evNONE, evNONE, evNONE};
std::array<TEventCode, 4> FamQuickEvents{evMARR, evDIV, evNONE, evNONE};

QString UserLayoutDir;
QString DefaultReportLayout = QStringLiteral("Standard");
QString DefaultChartLayout = QStringLiteral("Standard");
int DefaultMapType = 0;
QString MapTileTemplate;
bool LDSSupport = false;
int SlideshowDelay = 5;
int SlideshowTextDelay = 3;
// Binary 1011 sets bits 0, 1 and 3: pictures, sound and video are on, OLE documents (bit 2) are
// off.
quint8 SlideshowMedia = 0b1011;
QStringList MRUmediaFolders;
QStringList MRUfiles;

QString LayoutFolder()
{
    return UserLayoutDir;
}

void ResetShellSettings()
{
    LastGedcomFile.clear();
    TaskAdvisor = TasksCheckOnOpen = true;
    DontShowWelcomeForm = TasksShowDone = false;
    TasksSortOrder = 0;
    // The list holds addresses so that the loop writes to the globals themselves; a list of the
    // values would only change copies.
    for (bool *flag : {&ConfirmIndividualDelete, &ConfirmMultipleIndiDelete, &ConfirmPartnerDelete,
                       &ConfirmParentChildDelete, &ConfirmUnknownSexBox, &ConfirmSourceDelete,
                       &ConfirmSourceCitDelete, &ConfirmRepositoryDelete, &ConfirmTaskDelete})
        *flag = false;
    DateOverrideSystemFormat = false;
    ShowMediaIcons = false;
    IndiQuickEvents = {evBIRT, evCHR, evDEAT, evBURI, evNONE, evNONE, evNONE, evNONE};
    FamQuickEvents = {evMARR, evDIV, evNONE, evNONE};
    UserLayoutDir.clear();
    DefaultReportLayout = DefaultChartLayout = QStringLiteral("Standard");
    DefaultMapType = 0;
    MapTileTemplate.clear();
    LDSSupport = false;
    SlideshowDelay = 5;
    SlideshowTextDelay = 3;
    SlideshowMedia = 0b1011;
    MRUmediaFolders.clear();
    MRUfiles.clear();
}
