/*
 * Asks PostgreSQL for four values that together identify a server run, and compares two such
 * readings. A failed read leaves every part empty, which isKnown reports as not known.
 */
#include "ServerRun.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const char *const RunStatement =
    "SELECT (SELECT system_identifier FROM pg_control_system())::text, "
    "(SELECT timeline_id FROM pg_control_checkpoint())::text, "
    "pg_postmaster_start_time()::text, "
    "(SELECT stats_reset FROM pg_stat_bgwriter)::text";
}

ServerRun ServerRun::read(QSqlDatabase &db)
{
    ServerRun run;
    QSqlQuery query(db);
    // A refusal of any one part fails the whole statement.
    if (!query.exec(QString::fromLatin1(RunStatement)) || !query.next()) {
        qDebug().noquote() << "The server run could not be read:" << query.lastError().text().simplified();
        return run;
    }
    run.m_system = query.value(0).toString();
    run.m_timeline = query.value(1).toString();
    run.m_started = query.value(2).toString();
    run.m_recovered = query.value(3).toString();
    return run;
}

// The reset time is compared but not required: isKnown ignores m_recovered, so two runs without
// one still match when the other three parts do, while two unread runs never do.
bool ServerRun::isSameRunAs(const ServerRun &other) const
{
    return isKnown() && other.isKnown() && m_system == other.m_system && m_timeline == other.m_timeline
           && m_started == other.m_started && m_recovered == other.m_recovered;
}

QString ServerRun::text() const
{
    if (!isKnown())
        return QStringLiteral("not known");
    return QStringLiteral("system %1, timeline %2, started %3, statistics since %4")
        .arg(m_system, m_timeline, m_started, m_recovered.isEmpty() ? QStringLiteral("-") : m_recovered);
}
