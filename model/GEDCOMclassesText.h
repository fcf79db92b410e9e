#pragma once

#include <QList>
#include <QString>

// Text routines shared by the record kinds and their editors: call-name marks
// in first names, task text, padded numbers and coordinate texts.

// Inside a first-names text a pair of "_" encloses the call name, as in
// "Johann _Georg_ Friedrich".
QString StripCallNameMarks(const QString &s);
// The marks as alternating <u> and </u>; the rest of the text is escaped for HTML.
QString CallNameMarksToHTML(const QString &s);
// Every "_" becomes a blank, then the text is trimmed (last names joined with "_").
QString UnderscoresToBlanks(const QString &s);
// With an odd number of marks the last unmatched one becomes a blank.
QString BlankUnpairedCallNameMark(const QString &s);

// The widget-free core of showing call names underlined in a rich-text edit:
// the edit shows StripCallNameMarks(s) with these ranges underlined.
struct TCallNameRange {
    int start = 0; // in the stripped text
    int length = 0;
    bool operator==(const TCallNameRange &) const = default;
};
QList<TCallNameRange> CallNameUnderlines(const QString &s);
// Back from the edit: its text and its underlined ranges to a text with marks.
QString CallNameFromUnderlines(const QString &text, const QList<TCallNameRange> &underlined);

// A task's HTML-like text as plain text: "<br" tags become CR LF, other tags go.
QString HTMLToPlainText(const QString &s);
// Escapes "&", "<" and ">" so a record text can be put into HTML.
QString EscapeHTML(const QString &s);

// A place name as lists, hints and outputs show it: its comma-separated parts
// without the empty ones, so ", , , , Ireland" reads "Ireland" and
// "Boston, , Suffolk County" reads "Boston, Suffolk County". A name without an
// empty part is returned as it stands. The stored name (the key of the place
// record and what files hold) is never changed.
QString PlaceDisplayText(const QString &name);
// What a place field that shows PlaceDisplayText(stored) stands for: the stored
// name while the field still shows that text (its empty levels kept), else the
// text as typed.
QString PlaceFromDisplayText(const QString &shown, const QString &stored);

// n preceded by blanks to width characters; 0 gives blanks only.
QString PadLeft(int n, int width);

// Coordinates in degrees, north and east positive; -1000 means not set.
constexpr float LatLonNotSet = -1000.0f;
// "52° 30' 0\"" form; empty for -1000.
QString LatLonToDMS(float value);
// Reads the degrees-minutes-seconds form or a decimal number; -1000 when unreadable.
float StrToLatLon(const QString &s);

// Centre of a Maidenhead locator square of 4 or 6 characters; false, with
// lon and lat untouched, when the text is no locator.
bool LocatorToLatLon(const QString &locator, double &lon, double &lat);
