#pragma once

#include "Batch.h"
#include "NoteColumn.h"
#include "ValueColumn.h"

#include <QtMath>

#include <memory>
#include <vector>

// A recorded roast for the benchmarks: value series of mixed types, one
// reading per `step` ms over `minutes`, and a note column with a handful
// of notes between whole seconds.
struct SampleRoast
{
    Batch batch;
    std::vector<std::unique_ptr<ValueColumn>> series;
    NoteColumn notes{"Note"};

    SampleRoast(int seriesCount, int minutes, qint64 step)
    {
        for (int i = 0; i < seriesCount; ++i) {
            auto column = std::make_unique<ValueColumn>(QStringLiteral("Series %1").arg(i));
            if (i % 5 == 3)
                column->setType(SeriesType::RelativeTemperature);
            else if (i % 5 == 4)
                column->setType(SeriesType::Control);
            batch.addColumn(column.get());
            series.push_back(std::move(column));
        }
        batch.addColumn(&notes);
        const qint64 end = minutes * 60000LL;
        for (qint64 t = 0; t <= end; t += step)
            record(t);
        for (int n = 1; n <= 12; ++n)
            notes.input({n * end / 13 + 125, QStringLiteral("Note %1").arg(n)});
        notes.input({end, QStringLiteral("End")});
    }

    void record(qint64 t)
    {
        for (std::size_t i = 0; i < series.size(); ++i) {
            const double rising = 150.0 + 300.0 * double(t) / 3.6e6;
            series[i]->input({t, rising + 10.0 * qSin(double(t) / 40000.0 + double(i))});
        }
    }
};
