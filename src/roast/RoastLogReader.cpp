#include "RoastLogReader.h"

#include "Batch.h"
#include "NoteColumn.h"
#include "TextHelpers.h"
#include "ValueColumn.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <charconv>

namespace {

// Attribute values by local name, whatever namespace prefix they carry.
QStringView attributeValue(const QXmlStreamAttributes &attributes, QLatin1String name,
                           bool *present = nullptr)
{
    // An absent attribute and an empty one both give an empty view; `present` tells them apart.
    // The view must not outlive `attributes`.
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name() == name) {
            if (present)
                *present = true;
            return attribute.value();
        }
    }
    if (present)
        *present = false;
    return {};
}

// QChar::isDigit would also take digits of other scripts, for which subtracting u'0' in readNumber
// gives no digit value.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads `digits` as a decimal number; numbers larger than `ceiling` read as
// `ceiling`, so no count of digits can overflow.
bool readNumber(QStringView digits, qint64 ceiling, qint64 *number)
{
    if (digits.isEmpty())
        return false;
    qint64 value = 0;
    for (QChar c : digits) {
        if (!isAsciiDigit(c))
            return false;
        // With ceiling 1441, "99999" runs through 9, 99, 999, 1441 and 1441. As value is capped at
        // every step, the product never grows past ten times the ceiling plus 9.
        value = std::min(value * 10 + (c.unicode() - u'0'), ceiling);
    }
    *number = value;
    return true;
}

// "minutes:ss.zzz", minutes one or more digits; the result saturates just
// beyond the longest time a document may hold.
bool parseTime(QStringView text, qint64 *milliseconds)
{
    const qsizetype colon = text.indexOf(u':');
    // The colon's place fixes the length: "12:34.567" has it at 2 and is 9 long. `colon < 1`
    // refuses a missing colon as well as missing minutes, and the size is tested before at() so
    // that its index lies inside the text.
    if (colon < 1 || text.size() != colon + 7 || text.at(colon + 3) != u'.')
        return false;
    // 1441, one minute more than LongestTime, so a saturated time still lies beyond the limit and
    // readTime refuses it.
    const qint64 minuteCeiling = RoastLogReader::LongestTime / 60000 + 1;
    qint64 minutes = 0;
    qint64 seconds = 0;
    qint64 millis = 0;
    if (!readNumber(text.left(colon), minuteCeiling, &minutes)
        || !readNumber(text.mid(colon + 1, 2), 99, &seconds)
        || !readNumber(text.mid(colon + 4, 3), 999, &millis))
        return false;
    *milliseconds = minutes * 60000 + seconds * 1000 + millis;
    return true;
}

// A number in the C locale. The standard conversion is tried first, as it is
// many times faster than the locale-aware one; texts it does not take whole
// (a leading "+", say) go to the latter, so the same texts are accepted.
bool parseAnyNumber(QStringView text, double *value)
{
    char ascii[64];
    if (text.size() < qsizetype(sizeof ascii)) {
        bool isAscii = true;
        for (qsizetype i = 0; i < text.size() && isAscii; ++i) {
            isAscii = text.at(i).unicode() < 0x80;
            ascii[i] = char(text.at(i).unicode());
        }
        if (isAscii) {
            const char *end = ascii + text.size();
            const auto [stop, error] = std::from_chars(ascii, end, *value);
            // from_chars succeeds on "12abc" and stops behind the 12; only a stop at the end means
            // the whole text was a number.
            if (error == std::errc() && stop == end)
                return true;
        }
    }
    bool isNumber = false;
    *value = text.toDouble(&isNumber);
    return isNumber;
}

// Both conversions take "nan" and "inf" as numbers; no reading is either.
bool parseNumber(QStringView text, double *value)
{
    return parseAnyNumber(text, value) && std::isfinite(*value);
}

QString excerpt(const QString &text)
{
    return text.size() <= 40 ? text : leftWholeCharacters(text, 40) + QStringLiteral("...");
}

} // namespace

// The device is neither opened nor owned here; it must be open for reading when readInto runs and
// outlive that call.
RoastLogReader::RoastLogReader(QIODevice *device) : m_device(device) {}

bool RoastLogReader::readPrologue()
{
    if (!m_device->isReadable()) {
        m_stopReason = QStringLiteral("the file is not open for reading");
        qWarning("Roast log not read: the device is not open for reading.");
        return false;
    }
    m_xml.setDevice(m_device);
    return readDocumentType();
}

bool RoastLogReader::readInto(Batch &batch)
{
    m_batch = &batch;
    if (m_xml.dtdName() == u"roastlog") {
        // The older form: one temperature series, its values without a series name.
        addSeries(QStringLiteral("Bean"), QString(), SeriesType::Temperature);
    } else if (!readSeriesDeclarations()) {
        return false;
    }
    m_noteColumn = new NoteColumn(QStringLiteral("Note"));
    m_noteColumn->setParent(m_batch);
    m_batch->addColumn(m_noteColumn);
    const bool complete = readRoast();
    if (m_skippedValues > 0)
        qDebug("Roast log: values of undeclared series passed over: %lld", m_skippedValues);
    return complete;
}

bool RoastLogReader::readDocumentType()
{
    while (!m_xml.atEnd()) {
        m_xml.readNext();
        if (m_xml.isDTD())
            return refuseEntityDeclarations();
        if (m_xml.isStartElement())
            break; // a document type can only come before the first element
    }
    return fail(QStringLiteral("no document type declaration"));
}

// A roast log declares no entities. Qt bounds how far one reference expands,
// not how often a document refers to it: a small file of many references
// would read as texts of hundreds of megabytes, from a file as from the
// database alike.
bool RoastLogReader::refuseEntityDeclarations()
{
    const QXmlStreamEntityDeclarations entities = m_xml.entityDeclarations();
    if (entities.isEmpty())
        return true;
    return fail(QStringLiteral("the document type declares entities, which a roast log never holds "
                               "(%1 of them, the first \"%2\")")
                    .arg(QString::number(entities.size()), excerpt(entities.first().name().toString())));
}

bool RoastLogReader::readSeriesDeclarations()
{
    // Returns with the parser on the start tag of the roast element, so readRoast goes on with its
    // contents. Other elements are passed over, among them the note series the writer declares.
    while (!m_xml.atEnd()) {
        if (m_xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView element = m_xml.name();
        if (element == u"roast")
            return true;
        const bool temperature = element == u"tempseries";
        if (temperature || element == u"controlseries") {
            // The attribute list is a temporary, so toString copies the name before the statement
            // ends.
            const QString name = attributeValue(m_xml.attributes(), QLatin1String("name")).toString();
            addSeries(name, name, temperature ? SeriesType::Temperature : SeriesType::Control);
        }
    }
    return fail(QStringLiteral("the document ends before its roast element"));
}

bool RoastLogReader::readRoast()
{
    for (;;) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::EndDocument:
            addEndNote();
            return true;
        case QXmlStreamReader::Invalid:
            return fail({});
        case QXmlStreamReader::StartElement:
            break;
        default:
            continue;
        }
        const QStringView element = m_xml.name();
        bool read = true;
        if (element == u"time")
            read = readTime();
        else if (element == u"temperature" || element == u"control")
            read = readValue();
        else if (element == u"annotation")
            read = readAnnotation();
        if (!read)
            return fail({});
    }
}

void RoastLogReader::addEndNote()
{
    // An "End" that stands at the last time, as in a log of an ended batch,
    // is the end; a note of the operator's there stays beside it.
    const QString end = QStringLiteral("End");
    if (m_noteColumn->findNoteTime(m_time, end) != m_time)
        m_noteColumn->addAfterLast({m_time, end});
}

bool RoastLogReader::readTime()
{
    const QString text = m_xml.readElementText();
    if (m_xml.hasError())
        return false;
    qint64 time = 0;
    if (!parseTime(QStringView(text).trimmed(), &time)) {
        m_xml.raiseError(QStringLiteral("\"%1\" is not a time of the form minutes:ss.zzz")
                             .arg(excerpt(text)));
        return false;
    }
    if (time > LongestTime) {
        m_xml.raiseError(QStringLiteral("the time %1 lies beyond 24 hours").arg(excerpt(text)));
        return false;
    }
    if (time < m_time) {
        m_xml.raiseError(QStringLiteral("the time %1 lies before the time read last").arg(excerpt(text)));
        return false;
    }
    m_time = time;
    return true;
}

bool RoastLogReader::readValue()
{
    const QXmlStreamAttributes attributes = m_xml.attributes();
    ValueColumn *series =
        m_series.value(attributeValue(attributes, QLatin1String("series")).toString());
    if (!series) {
        ++m_skippedValues;
        m_xml.skipCurrentElement();
        return !m_xml.hasError();
    }
    bool relative = false;
    attributeValue(attributes, QLatin1String("relative"), &relative);
    if (relative)
        series->setType(SeriesType::RelativeTemperature);
    const QString text = m_xml.readElementText();
    if (m_xml.hasError())
        return false;
    const QStringView number = QStringView(text).trimmed();
    if (number.isEmpty()) {
        // The writer's mark for "no value at this time": between two
        // readings, the series had a gap there.
        series->markGap();
        return true;
    }
    double value = 0.0;
    if (!parseNumber(number, &value)) {
        m_xml.raiseError(QStringLiteral("the value \"%1\" is not a number").arg(excerpt(text)));
        return false;
    }
    series->input({m_time, value});
    return true;
}

bool RoastLogReader::readAnnotation()
{
    const QString text = m_xml.readElementText();
    if (m_xml.hasError())
        return false;
    m_noteColumn->input({m_time, text});
    return true;
}

ValueColumn *RoastLogReader::addSeries(const QString &name, const QString &registeredName,
                                       SeriesType type)
{
    auto *column = new ValueColumn(name);
    column->setType(type);
    column->setParent(m_batch);
    m_series.insert(registeredName, column); // a later declaration takes the name over
    // When a name is declared twice, both columns stay in the batch, but the hash leads only to
    // the later one, which gets the values.
    m_batch->addColumn(column);
    return column;
}

bool RoastLogReader::fail(const QString &what)
{
    // An error raised earlier is more exact and keeps its text; `what` counts only when there is
    // none.
    if (!m_xml.hasError())
        m_xml.raiseError(what);
    m_stopReason = QStringLiteral("line %1, column %2: %3")
                       .arg(m_xml.lineNumber())
                       .arg(m_xml.columnNumber())
                       .arg(m_xml.errorString());
    qWarning().noquote() << QStringLiteral("Roast log read stopped at ") + m_stopReason;
    return false;
}
