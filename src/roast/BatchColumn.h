#pragma once

#include "Note.h"
#include "SeriesType.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// One named, coloured series of a batch. Times are milliseconds on the
// column's own time line (since the start of the batch); translating against
// another batch is the batch's business. Every change is reported by signal
// so the batch, the table, the graphs and the alignment follow a live roast.
class BatchColumn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(qlonglong maxTime READ maxTime NOTIFY maxTimeChanged)
    Q_PROPERTY(QList<Note> notes READ notes NOTIFY notesChanged)
    Q_PROPERTY(int columnIndex READ columnIndex WRITE setColumnIndex NOTIFY columnIndexChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit BatchColumn(const QString &name);

    QString name() const { return m_name; }
    int columnIndex() const { return m_columnIndex; }
    QColor color() const { return m_color; }

    virtual QVariant valueAt(qint64 time) const;
    // Time of the element appended last; 0 when there is none.
    virtual qint64 maxTime() const;
    virtual QList<Note> notes() const;
    virtual SeriesType type() const;

Q_SIGNALS:
    void nameChanged(const QString &name);
    void maxTimeChanged(qlonglong time);
    void notesChanged(const QList<Note> &notes);
    void columnIndexChanged(int index);
    void newTimeWithIndex(qlonglong time, int index);
    void colorChanged(const QColor &color);

public Q_SLOTS:
    virtual void clear();
    void setName(const QString &n);
    void setColumnIndex(int i);
    void setColor(const QColor &c);

private:
    QString m_name;
    int m_columnIndex = -1;
    QColor m_color = QColor("black");
};
