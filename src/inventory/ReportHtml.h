#pragma once

#include <QString>
#include <QStringList>

// The pieces every report page is made of. Text read from the database goes
// into a page only through escape() or href(), so a name such as "</td>" or
// "<img src=...>" shows as typed and leaves the page structure alone.
// Stateless; safe on any thread.
namespace ReportHtml {

// Text for element content or a quoted attribute value: &, <, >, " and '
// become entities.
QString escape(const QString &text);

// A link as the value of an href attribute: characters outside the URL set
// are percent-encoded, so the value can neither end the attribute nor the tag.
QString href(const QString &link);

// Replaces %1 to %9 in the pattern by the values, in one pass: a value that
// itself holds "%1" is not substituted again. The values are put in as given;
// escape them first where they come from outside.
QString compose(const QString &pattern, const QStringList &values);

// A cell number: 'g' format, default precision (at most six significant
// digits, no trailing zeros). Not finite (a division by a zero weight) gives
// an empty text.
QString number(double value);

} // namespace ReportHtml
