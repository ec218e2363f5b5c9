#include "RoastLogWriter.h"

#include "Batch.h"
#include "TextHelpers.h"

#include <QCoreApplication>
#include <QDebug>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

QString declarationElement(SeriesType type)
{
    switch (type) {
    case SeriesType::Temperature:
    case SeriesType::RelativeTemperature:
        return QStringLiteral("tempseries");
    case SeriesType::Control:
        return QStringLiteral("controlseries");
    case SeriesType::Annotation:
        return QStringLiteral("noteseries");
    case SeriesType::Untyped:
        break;
    }
    return {};
}

// A character of the Basic Multilingual Plane that XML can hold; the
// planes above come as surrogate pairs.
bool isXmlCharacter(char16_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD);
}

// What the document holds of every text, name and attribute: a text XML can
// hold. An unpaired surrogate would end the encoder, and every text after it
// would be lost from the document; it becomes the replacement character.
// Characters XML has no place for (most control characters) are dropped.
class XmlSafeText
{
public:
    QString operator()(const QString &text)
    {
        // Most texts are numbers and plain notes: they go as they are.
        if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return isXmlCharacter(c.unicode()); }))
            return text;
        QString safe;
        safe.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                safe.append(c);
                safe.append(text.at(++i));
            } else if (c.isSurrogate()) {
                safe.append(QChar::ReplacementCharacter);
                m_changed = true;
            } else if (isXmlCharacter(c.unicode())) {
                safe.append(c);
            } else {
                m_changed = true;
            }
        }
        return safe;
    }
    bool changedAny() const { return m_changed; }

private:
    bool m_changed = false;
};

// A reader turns a carriage return in text into a line feed, as XML wants;
// written as a character reference it comes back as it was.
void writeText(QXmlStreamWriter &xml, const QString &text)
{
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(u'\r'); at >= 0; at = text.indexOf(u'\r', from)) {
        xml.writeCharacters(text.mid(from, at - from));
        xml.writeEntityReference(QStringLiteral("#13"));
        from = at + 1;
    }
    xml.writeCharacters(text.mid(from));
}

class TupleWriter
{
public:
    TupleWriter(const Batch &batch, QXmlStreamWriter &xml, XmlSafeText &safe)
        : m_batch(batch), m_xml(xml), m_safe(safe)
    {
    }

    void write(qint64 time)
    {
        m_xml.writeStartElement(QStringLiteral("tuple"));
        m_xml.writeTextElement(QStringLiteral("time"), millisecondsToText(time));
        for (int i = 0; i < m_batch.columns(); ++i)
            writeEntry(time, i);
        m_xml.writeEndElement();
    }

private:
    void writeEntry(qint64 time, int column)
    {
        const SeriesType type = m_batch.columnType(column);
        const QString text = m_safe(m_batch.untranslatedValueAt(time, column).toString());
        switch (type) {
        case SeriesType::Temperature:
        case SeriesType::RelativeTemperature:
            m_xml.writeStartElement(QStringLiteral("temperature"));
            m_xml.writeAttribute(QStringLiteral("series"), m_safe(m_batch.columnName(column)));
            if (type == SeriesType::RelativeTemperature)
                m_xml.writeAttribute(QStringLiteral("relative"), QStringLiteral("true"));
            break;
        case SeriesType::Control:
            m_xml.writeStartElement(QStringLiteral("control"));
            m_xml.writeAttribute(QStringLiteral("series"), m_safe(m_batch.columnName(column)));
            break;
        case SeriesType::Annotation:
            if (text.isEmpty())
                return;
            m_xml.writeStartElement(QStringLiteral("annotation"));
            m_xml.writeAttribute(QStringLiteral("series"), m_safe(m_batch.columnName(column)));
            break;
        case SeriesType::Untyped:
            return;
        }
        // Written also when empty, so a missing value keeps a start and an end tag.
        writeText(m_xml, text);
        m_xml.writeEndElement();
    }

    const Batch &m_batch;
    QXmlStreamWriter &m_xml;
    XmlSafeText &m_safe;
};

// Note times that fall between whole seconds get tuples of their own. The
// format has no times before 0, so such notes are left out like the values
// before 0 are.
QList<qint64> fractionalNoteTimes(const Batch &batch)
{
    QList<qint64> times = batch.untranslatedNoteTimes();
    times.removeIf([](qint64 t) { return t < 0 || t % 1000 == 0; });
    return times;
}

} // namespace

QByteArray RoastLogWriter::write(const Batch &batch, QString *problem)
{
    QByteArray document;
    XmlSafeText safe;
    QXmlStreamWriter xml(&document);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE roastlog3.0>"));
    xml.writeStartElement(QStringLiteral("roastlog"));
    for (int i = 0; i < batch.columns(); ++i) {
        const QString element = declarationElement(batch.columnType(i));
        if (element.isEmpty())
            continue;
        xml.writeEmptyElement(element);
        xml.writeAttribute(QStringLiteral("name"), safe(batch.columnName(i)));
    }
    xml.writeStartElement(QStringLiteral("roast"));

    TupleWriter tuples(batch, xml, safe);
    const QList<qint64> fractional = fractionalNoteTimes(batch);
    auto nextFractional = fractional.cbegin();
    const qint64 end = batch.untranslatedMaxTime();
    for (qint64 second = 0; second <= end; second += 1000) {
        for (; nextFractional != fractional.cend() && *nextFractional < second; ++nextFractional)
            tuples.write(*nextFractional);
        tuples.write(second);
    }
    for (; nextFractional != fractional.cend(); ++nextFractional)
        tuples.write(*nextFractional);

    xml.writeEndElement(); // roast
    xml.writeEndElement(); // roastlog
    xml.writeEndDocument();
    if (safe.changedAny())
        qWarning("Roast log written without characters that XML cannot hold.");
    if (xml.hasError()) {
        const QString reason =
            QCoreApplication::translate("RoastLogWriter", "The roast log could not be written whole.");
        qWarning().noquote() << reason;
        if (problem)
            *problem = reason;
        return {};
    }
    return document;
}
