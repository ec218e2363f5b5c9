/*
 * Supplies the defaults of a column without readings (an invalid value, time 0, no notes, an
 * untyped series) and setters that store a value, then signal it, only when it differs from the
 * one held.
 */
#include "BatchColumn.h"

BatchColumn::BatchColumn(const QString &name) : m_name(name) {}

QVariant BatchColumn::valueAt(qint64) const
{
    return {};
}

qint64 BatchColumn::maxTime() const
{
    return 0;
}

QList<Note> BatchColumn::notes() const
{
    return {};
}

SeriesType BatchColumn::type() const
{
    return SeriesType::Untyped;
}

void BatchColumn::clear() {}

void BatchColumn::setName(const QString &n)
{
    if (n == m_name)
        return;
    m_name = n;
    Q_EMIT nameChanged(m_name);
}

void BatchColumn::setColumnIndex(int i)
{
    if (i == m_columnIndex)
        return;
    m_columnIndex = i;
    Q_EMIT columnIndexChanged(m_columnIndex);
}

void BatchColumn::setColor(const QColor &c)
{
    if (c == m_color)
        return;
    m_color = c;
    Q_EMIT colorChanged(m_color);
}
