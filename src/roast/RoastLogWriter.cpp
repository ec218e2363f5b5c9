#include "RoastLogWriter.h"

#include "Batch.h"
#include "TextHelpers.h"

#include <QXmlStreamWriter>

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
    TupleWriter(const Batch &batch, QXmlStreamWriter &xml) : m_batch(batch), m_xml(xml) {}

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
        const QString text = m_batch.untranslatedValueAt(time, column).toString();
        switch (type) {
        case SeriesType::Temperature:
        case SeriesType::RelativeTemperature:
            m_xml.writeStartElement(QStringLiteral("temperature"));
            m_xml.writeAttribute(QStringLiteral("series"), m_batch.columnName(column));
            if (type == SeriesType::RelativeTemperature)
                m_xml.writeAttribute(QStringLiteral("relative"), QStringLiteral("true"));
            break;
        case SeriesType::Control:
            m_xml.writeStartElement(QStringLiteral("control"));
            m_xml.writeAttribute(QStringLiteral("series"), m_batch.columnName(column));
            break;
        case SeriesType::Annotation:
            if (text.isEmpty())
                return;
            m_xml.writeStartElement(QStringLiteral("annotation"));
            m_xml.writeAttribute(QStringLiteral("series"), m_batch.columnName(column));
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

QByteArray RoastLogWriter::write(const Batch &batch)
{
    QByteArray document;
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
        xml.writeAttribute(QStringLiteral("name"), batch.columnName(i));
    }
    xml.writeStartElement(QStringLiteral("roast"));

    TupleWriter tuples(batch, xml);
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
    if (xml.hasError())
        qWarning("Roast log written without characters that XML cannot hold.");
    return document;
}
