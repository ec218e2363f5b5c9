/*
 * Lays out the batch timer as a column and keeps its labels in step with the model. The
 * constructor does all the building: texts are set once and then follow the model's signals, so
 * nothing is polled. Range timers, when the model has them, share a splitter with the batch time,
 * and that splitter is also what saveState() and restoreState() work on.
 */
#include "TimerDisplay.h"

#include "AuxLabel.h"
#include "RangeTimer.h"
#include "RangeTimerDisplay.h"
#include "ScalingLabel.h"
#include "SplitterState.h"
#include "TimerIndicatorModel.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The text is set by hand because the signal brings only later changes; the label would otherwise
// stay empty until the first one.
AuxLabel *followingLabel(TimerIndicatorModel *model, const QString &text,
                         void (TimerIndicatorModel::*changed)(const QString &),
                         const QString &toolTip)
{
    auto *label = new AuxLabel;
    label->setText(text);
    label->setToolTip(toolTip);
    QObject::connect(model, changed, label, &AuxLabel::setText);
    return label;
}

} // namespace

TimerDisplay::TimerDisplay(TimerIndicatorModel *model) : m_splitter(new QSplitter(this))
{
    // Being a child of the panel already, it would otherwise appear outside the layout when there
    // are no range timers.
    m_splitter->hide();
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto *caption = new AuxLabel;
    caption->setText(tr("Timer"));
    column->addWidget(caption, 0);

    auto *batchTime = new ScalingLabel;
    batchTime->setText(QStringLiteral("00:00"));
    connect(model, &TimerIndicatorModel::batchTextChanged, batchTime, &ScalingLabel::setText);

    const QList<RangeTimer *> timers = model->rangeTimers();
    if (timers.isEmpty()) {
        column->addWidget(batchTime, 1);
    } else {
        m_splitter->addWidget(batchTime);
        auto *scrollArea = new QScrollArea;
        scrollArea->setWidgetResizable(true);
        auto *lines = new QWidget;
        auto *linesLayout = new QVBoxLayout(lines);
        for (RangeTimer *timer : timers) {
            auto *line = new RangeTimerDisplay(timer);
            linesLayout->addWidget(line);
            // Scrolls a range into sight when it becomes active, with a margin of 50 pixels above
            // and below. With `this` as context, the connection ends with the panel.
            connect(timer, &RangeTimer::activeChanged, this, [timer, scrollArea, line] {
                if (timer->isActive())
                    scrollArea->ensureWidgetVisible(line, 0, 50);
            });
        }
        scrollArea->setWidget(lines);
        m_splitter->addWidget(scrollArea);
        column->addWidget(m_splitter, 1);
        // These act as weights, not fixed widths: a splitter 900 wide gives about 300 to the time
        // and 600 to the lines.
        m_splitter->setSizes({200, 400});
        m_splitter->show();
    }

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(followingLabel(model, model->translationText(),
                                  &TimerIndicatorModel::translationTextChanged,
                                  tr("Profile translation")), 0);
    row->addWidget(followingLabel(model, model->endText(), &TimerIndicatorModel::endTextChanged,
                                  tr("Expected end time")), 0);
    row->addWidget(followingLabel(model, model->remainingText(),
                                  &TimerIndicatorModel::remainingTextChanged,
                                  tr("Expected time remaining")), 0);
    row->addWidget(followingLabel(model, QStringLiteral("00:00"),
                                  &TimerIndicatorModel::coolingTextChanged, tr("Cooling timer")), 0);
    column->addLayout(row, 0);
}

QByteArray TimerDisplay::saveState() const
{
    return m_splitter->saveState();
}

bool TimerDisplay::restoreState(const QByteArray &state)
{
    return SplitterState::restore(m_splitter, state);
}
