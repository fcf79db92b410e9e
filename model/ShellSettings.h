#pragma once

#include "model/EventCodes.h"

#include <QString>
#include <QStringList>
#include <array>

// The settings the main window reads once at start and writes once at close;
// every window reads and changes these values in memory. Language, date
// display and the unknown-element choice live with their units (Language.h,
// DateDisplaySettings.h, ShellServices.h).

// The tree reopened at launch; written only when a named tree was open.
extern QString LastGedcomFile;

extern bool TaskAdvisor;      // the person editor checks the person it writes back
extern bool TasksCheckOnOpen; // all checks run after a file was opened
extern bool DontShowWelcomeForm;
extern int TasksSortOrder;
extern bool TasksShowDone;

// The never-ask-again choices of the confirmation questions (named after the
// settings dialog's boxes); a set flag answers its question Yes at once.
extern bool ConfirmIndividualDelete;
extern bool ConfirmMultipleIndiDelete;
extern bool ConfirmPartnerDelete;
extern bool ConfirmParentChildDelete;
extern bool ConfirmUnknownSexBox;
extern bool ConfirmSourceDelete;
extern bool ConfirmSourceCitDelete;
extern bool ConfirmRepositoryDelete;
extern bool ConfirmTaskDelete;

// Dates show in Date.OverrideFormat instead of the locale's short format.
extern bool DateOverrideSystemFormat;

extern bool ShowMediaIcons;
// Quick-entry event kinds of the person editor: eight for a person, four for a partnership.
extern std::array<TEventCode, 8> IndiQuickEvents;
extern std::array<TEventCode, 4> FamQuickEvents;

// The folder of the user's layout templates (setting LayoutDir; the
// installation's layout folder is Language.h's LayoutDir).
extern QString UserLayoutDir;
QString LayoutFolder();

extern QString DefaultReportLayout;
extern QString DefaultChartLayout;
extern int DefaultMapType;
// The web map's tile address template ({s}, {z}, {x}, {y}); empty for the
// street-map tiles.
extern QString MapTileTemplate;
extern bool LDSSupport;

extern int SlideshowDelay;     // seconds
extern int SlideshowTextDelay; // seconds
// Media kinds of the slide show: bit 0 pictures, 1 sound, 2 OLE documents, 3 video.
extern quint8 SlideshowMedia;

extern QStringList MRUmediaFolders; // most recent first, at most 10 stored
extern QStringList MRUfiles;        // most recent first, at most 20 stored

// Puts every value above back to its start value.
void ResetShellSettings();
