#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// Conversions between the program's values and the texts that PostgreSQL and
// the roast-log files use. Stateless; safe on any thread.

// Reads a one-dimensional PostgreSQL array text ("{a,"b,c",NULL}") into its
// elements, each a text. Quoted elements keep their commas, quotes and braces;
// NULL becomes a null text. An array without elements, and the empty text,
// give one empty element. Text that is not a well-formed array is logged and
// split at every comma after dropping its first and last character.
QList<QVariant> sqlArrayToList(const QString &text);

// As sqlArrayToList, but the braces are optional and the result is a string
// list; on malformed text each comma-separated part loses a leading and a
// trailing quote.
QStringList sqlArrayToStringList(const QString &text);

// Two array texts: the keys in ascending order, then their values in the same
// order ("{7,12}", "{10,2.5}").
QStringList quantityMapToSqlArrays(const QMap<int, double> &map);

// "mm:ss.zzz"; minutes grow past two digits as needed. Meant for ms >= 0.
QString millisecondsToText(qint64 ms);

// Fixed notation with the given decimals, without trailing zeros or point.
QString numberToText(double value, int decimals);

// An ISO date-time ("2024-03-01T10:20:30Z") as PostgreSQL timestamp text
// ("2024-03-01 10:20:30").
QString timestampToSqlText(const QString &text);

// All bytes of a file or resource; empty when it cannot be opened.
QByteArray readFileContents(const QString &path);

// At most `length` code units from the start of the text, one fewer where
// the cut would fall inside a surrogate pair: a shortened text never ends in
// half a character.
QString leftWholeCharacters(const QString &text, qsizetype length);

// A caption for a button or menu entry that shows every '&' of the text
// instead of taking it as the mark of a keyboard shortcut.
QString withLiteralAmpersands(const QString &text);

// A tool tip that shows the text as given: a tool tip that looks like markup
// is otherwise read as rich text. A text longer than a line wraps, between
// words or within a long word, and one of more than a few thousand
// characters ends in an ellipsis. A short text that could start no tag or
// entity stays as it is; empty stays empty (no tool tip).
QString plainToolTip(const QString &text);
