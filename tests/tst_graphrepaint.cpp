// What a graph shows after a run of partial repaints (each drawn only in the
// area the widget asked to repaint, over what was there) against the same
// graph painted whole from scratch, pixel for pixel.
#include "Batch.h"
#include "GraphLayout.h"
#include "GraphModel.h"
#include "GraphWidget.h"
#include "MultiBatchModel.h"
#include "NoteColumn.h"
#include "TestEnvironment.h"
#include "ValueColumn.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// A graph painted whole on every paint, as the widget did before it kept
// anything: the reference for every comparison.
class WholeGraph : public GraphWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintWhole(painter);
    }
};

// An image of a widget's size in the device pixels of its screen.
QImage imageFor(const QWidget &widget)
{
    const qreal ratio = widget.devicePixelRatioF();
    QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    return image;
}

// The screen at a device pixel ratio, when the platform has one.
QScreen *screenAt(qreal ratio)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (qFuzzyCompare(screen->devicePixelRatio(), ratio))
            return screen;
    }
    return nullptr;
}

// Keeps what a shown widget has on screen: its first paint, then every later
// paint drawn only within the region that paint was given.
class ScreenCopy : public QObject
{
public:
    explicit ScreenCopy(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }

    // Brings the copy up to date with the paints delivered so far.
    QImage image()
    {
        const QList<QRegion> regions = std::exchange(m_regions, {});
        m_replaying = true;
        for (const QRegion &region : regions) {
            if (QImage fresh = imageFor(*m_widget); m_screen.size() != fresh.size()
                || m_screen.devicePixelRatio() != fresh.devicePixelRatio()) {
                m_screen = std::move(fresh);
                m_screen.fill(Qt::magenta); // anything not painted shows
            }
            // The region is drawn with its top-left corner at the offset.
            m_widget->render(&m_screen, region.boundingRect().topLeft(), region, {});
        }
        m_replaying = false;
        return m_screen;
    }

    int paints() const { return m_paints; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_replaying) {
            m_regions.append(static_cast<QPaintEvent *>(event)->region());
            ++m_paints;
        }
        return false;
    }

private:
    QWidget *m_widget;
    QList<QRegion> m_regions;
    QImage m_screen;
    bool m_replaying = false;
    int m_paints = 0;
};

// Pixels that differ, with the first one found.
struct Difference
{
    int count = 0;
    QPoint first;
    QRgb expected = 0;
    QRgb actual = 0;
};

Difference compare(const QImage &actual, const QImage &expected)
{
    Difference difference;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb e = expected.pixel(x, y);
            const QRgb a = actual.pixel(x, y);
            if (e == a)
                continue;
            if (difference.count++ == 0) {
                difference.first = {x, y};
                difference.expected = e;
                difference.actual = a;
            }
        }
    }
    return difference;
}

// A live batch (two temperatures and notes) and a reference batch (the
// same), as a session has them.
struct Session
{
    ValueColumn liveBean{QStringLiteral("Bean")};
    ValueColumn liveAir{QStringLiteral("Air")};
    NoteColumn liveNotes{QStringLiteral("Note")};
    ValueColumn referenceBean{QStringLiteral("Bean")};
    ValueColumn referenceAir{QStringLiteral("Air")};
    NoteColumn referenceNotes{QStringLiteral("Note")};
    Batch live;
    Batch reference;
    MultiBatchModel model;
    qint64 liveEnd = 0;

    Session()
    {
        liveBean.setColor(Qt::red);
        liveAir.setColor(QColor(200, 120, 0));
        referenceBean.setColor(Qt::blue);
        referenceAir.setColor(Qt::darkCyan);
        live.addColumn(&liveBean);
        live.addColumn(&liveAir);
        live.addColumn(&liveNotes);
        reference.addColumn(&referenceBean);
        reference.addColumn(&referenceAir);
        reference.addColumn(&referenceNotes);
        model.addBatch(&live);
        model.addBatch(&reference);
        growLive(90000);
    }

    static double bean(qint64 t) { return 150.0 + 250.0 * double(t) / 720000.0 + 8.0 * std::sin(t / 9000.0); }
    static double air(qint64 t) { return 300.0 + 60.0 * std::cos(t / 40000.0); }

    void growLive(qint64 by)
    {
        for (qint64 end = liveEnd + by; liveEnd < end;) {
            liveEnd += 250;
            liveBean.input(Measurement(liveEnd, bean(liveEnd)));
            liveAir.input(Measurement(liveEnd, air(liveEnd)));
        }
    }

    // The next batch in the same live batch, made before the graph hears of
    // it: cleared, and grown past where the last one ended on other values.
    void startNextBatch()
    {
        const qint64 lastEnd = liveEnd;
        live.clear();
        liveEnd = 0;
        while (liveEnd < lastEnd + 1000) {
            liveEnd += 250;
            liveBean.input(Measurement(liveEnd, bean(liveEnd) + 40.0));
            liveAir.input(Measurement(liveEnd, air(liveEnd) - 40.0));
        }
    }

    void loadReference()
    {
        for (qint64 t = 0; t <= 720000; t += 1000) {
            referenceBean.input(Measurement(t, bean(t) - 20.0));
            referenceAir.input(Measurement(t, air(t) + 15.0));
        }
    }
};

enum class Step {
    Tick,               // a second of readings, and the recording time
    LoadReference,
    TranslateReference,
    TranslateLive,      // the recording marker's offset
    Resize,
    ChangeScale,
    ChangePen,
    ReferenceNotes,     // clustered, so their boxes stack
    LiveNotes,          // clustered among the reference's
    LiveNote,           // one, at the newest readings
    HugeReading,        // a finite reading whose point lies at infinity
    Silence,            // no readings for a while, the series given a gap
    RecolourLive,       // a live column's colour, while no reading comes
    RecolourReference,
    ReplaceLiveNote,    // another text at the time of the last live note
    ClearReference,
    StopRecording,
    NextBatch,
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class GraphRepaintTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void partialRepaintsShowWhatAWholePaintShows_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<qreal>("ratio");
        using S = Step;
        const QList<std::pair<const char *, QList<Step>>> runs = {
            {"live batch growing", {S::Tick, S::Tick, S::Tick, S::Tick, S::Tick, S::Tick,
                                    S::Tick, S::Tick}},
            {"reference loaded", {S::Tick, S::LoadReference, S::Tick, S::Tick, S::Tick}},
            {"translation changed", {S::LoadReference, S::Tick, S::TranslateReference, S::Tick,
                                     S::TranslateLive, S::Tick, S::Tick}},
            {"resize", {S::LoadReference, S::Tick, S::Resize, S::Tick, S::Tick}},
            {"settings changed", {S::LoadReference, S::Tick, S::ChangeScale, S::Tick,
                                  S::ChangePen, S::Tick}},
            {"notes clustered", {S::LoadReference, S::ReferenceNotes, S::Tick, S::LiveNotes,
                                 S::Tick, S::Tick, S::LiveNotes, S::Tick}},
            {"note replaced at its time", {S::LoadReference, S::Tick, S::LiveNote, S::Tick,
                                           S::ReplaceLiveNote, S::Tick}},
            // The marker away from the live end, so that its strip does
            // not cover the spike.
            {"a reading far off the scale", {S::LoadReference, S::Tick, S::TranslateLive, S::Tick,
                                             S::HugeReading, S::Tick}},
            {"a gap in the readings", {S::LoadReference, S::Tick, S::Silence, S::Tick, S::Tick,
                                       S::Silence, S::Tick}},
            {"colours changed", {S::LoadReference, S::Tick, S::RecolourLive, S::RecolourReference,
                                 S::Tick}},
            {"next batch made at once", {S::LoadReference, S::Tick, S::Tick, S::NextBatch,
                                         S::Tick}},
            {"reference cleared and recording stopped",
             {S::LoadReference, S::Tick, S::ClearReference, S::Tick, S::StopRecording, S::Tick}},
        };
        // Fractional ratios put the edges of the plot and the note boxes
        // between device pixels.
        for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
            for (const auto &[name, steps] : runs)
                QTest::addRow("%s, ratio %g", name, ratio) << steps << ratio;
        }
    }

    void partialRepaintsShowWhatAWholePaintShows()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(qreal, ratio);
        QScreen *display = screenAt(ratio);
        if (!display)
            QSKIP("The platform has no screen at this device pixel ratio.");
        Session session;
        GraphModel graph;
        graph.setDuration(720);
        graph.setDurationTickInterval(120);
        graph.setUnitIndex(graph.addUnitRange(100, 500, 100));
        graph.setModel(&session.model);
        graph.setPenWidth(1.0);
        graph.setNoteRadius(3);
        graph.setRecording(true);
        Q_EMIT graph.recordingTimeChanged(session.liveEnd);
        std::unique_ptr<GraphWidget> shown(qobject_cast<GraphWidget *>(graph.createDisplay()));
        shown->setScreen(display);
        shown->move(display->geometry().topLeft());
        WholeGraph whole;
        whole.setScreen(display);
        // The whole graph follows the same model signals.
        connect(&graph, &GraphModel::durationChanged, &whole, &GraphWidget::setDuration);
        connect(&graph, &GraphModel::penWidthChanged, &whole, &GraphWidget::setPenWidth);
        connect(&graph, &GraphModel::recordingChanged, &whole, &GraphWidget::setRecording);
        connect(&graph, &GraphModel::recordingTimeChanged, &whole, &GraphWidget::setRecordingTime);
        connect(&graph, &GraphModel::liveTranslationChanged, &whole, &GraphWidget::setLiveTranslation);
        connect(&graph, &GraphModel::valueMaxChanged, &whole, &GraphWidget::setValueMax);
        whole.setDuration(720);
        whole.setDurationInterval(120);
        whole.setValueMin(100);
        whole.setValueMax(500);
        whole.setValueInterval(100);
        whole.setModel(&session.model);
        whole.setPenWidth(1.0);
        whole.setRecording(true);
        whole.setRecordingTime(session.liveEnd);

        // Odd sizes: at ratio 1.5 the last device pixel is half inside.
        QSize size(641, 301);
        shown->resize(size);
        ScreenCopy screen(shown.get());
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QCOMPARE(shown->devicePixelRatioF(), ratio);
        const auto settle = [] {
            for (int pass = 0; pass < 3; ++pass)
                QCoreApplication::processEvents();
        };
        settle();

        int stepIndex = 0;
        int partialPaints = 0;
        for (const Step step : std::as_const(steps)) {
            switch (step) {
            case Step::Tick:
                session.growLive(1000);
                Q_EMIT graph.recordingTimeChanged(session.liveEnd);
                break;
            case Step::LoadReference:
                session.loadReference();
                break;
            case Step::TranslateReference:
                session.reference.translate(-23000);
                break;
            case Step::TranslateLive:
                Q_EMIT graph.liveTranslationChanged(23000);
                break;
            case Step::Resize:
                size = QSize(701, 261);
                shown->resize(size);
                break;
            case Step::ChangeScale:
                graph.setDuration(900);
                break;
            case Step::ChangePen:
                graph.setPenWidth(3.0);
                break;
            case Step::ReferenceNotes:
                for (int i = 0; i < 4; ++i)
                    session.referenceNotes.input(
                        Note(60000 + i * 1500, QStringLiteral("Reference %1").arg(i)));
                break;
            case Step::LiveNotes:
                session.liveNotes.input(
                    Note(session.liveEnd - 500, QStringLiteral("Live %1").arg(session.liveEnd)));
                session.liveNotes.input(Note(61000, QStringLiteral("Early")));
                break;
            case Step::Silence:
                session.liveBean.markGap();
                session.liveAir.markGap();
                session.liveEnd += 16000;
                Q_EMIT graph.recordingTimeChanged(session.liveEnd);
                break;
            case Step::RecolourLive:
                session.liveBean.setColor(Qt::darkGreen);
                break;
            case Step::RecolourReference:
                session.reference.setColumnColor(Qt::magenta, 1);
                break;
            case Step::HugeReading:
                session.growLive(500);
                for (int i = 0; i < 12; ++i) {
                    session.liveEnd += 250;
                    session.liveBean.input(Measurement(session.liveEnd, 1e308));
                    session.liveAir.input(Measurement(session.liveEnd, Session::air(session.liveEnd)));
                }
                session.growLive(500);
                Q_EMIT graph.recordingTimeChanged(session.liveEnd);
                break;
            case Step::LiveNote:
                session.liveNotes.input(Note(session.liveEnd - 500, QStringLiteral("Charge")));
                break;
            case Step::ReplaceLiveNote:
                session.liveNotes.input(
                    Note(session.liveNotes.notes().constLast().time, QStringLiteral("Replaced")));
                break;
            case Step::ClearReference:
                session.reference.clear();
                break;
            case Step::StopRecording:
                graph.setRecording(false);
                break;
            case Step::NextBatch:
                session.startNextBatch();
                Q_EMIT graph.recordingTimeChanged(session.liveEnd);
                break;
            }
            const int paintsBefore = screen.paints();
            settle();
            if (step == Step::Tick && screen.paints() > paintsBefore)
                ++partialPaints;
            whole.resize(size);
            QCOMPARE(whole.devicePixelRatioF(), ratio);
            QImage expected = imageFor(whole);
            whole.render(&expected);
            const QImage actual = screen.image();
            QCOMPARE(actual.size(), expected.size());
            const Difference difference = compare(actual, expected);
            if (difference.count != 0) {
                qWarning("step %d: %d pixels differ, first at (%d, %d): expected #%08x, shown #%08x",
                         stepIndex, difference.count, difference.first.x(), difference.first.y(),
                         difference.expected, difference.actual);
            }
            QCOMPARE(difference.count, 0);
            ++stepIndex;
        }
        QVERIFY(partialPaints > 0);
    }

    // A reading far off the scale (1e20 from a serial token or a reference
    // log) draws a spike out of the plot; the rest of its curve comes out as
    // it does without it, at every device pixel ratio.
    void aReadingFarOffTheScaleLeavesTheRestOfItsCurve_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<double>("reading");
        for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
            for (const double reading : {1e20, -1e20, 1e308})
                QTest::addRow("%g at ratio %g", reading, ratio) << ratio << reading;
        }
    }
    void aReadingFarOffTheScaleLeavesTheRestOfItsCurve()
    {
        QFETCH(qreal, ratio);
        QFETCH(double, reading);
        QScreen *display = screenAt(ratio);
        if (!display)
            QSKIP("The platform has no screen at this device pixel ratio.");
        const GraphScale scale{720, 120, 100, 500, 100};
        const QSize size(641, 301);
        const qint64 spikeFrom = 100000;
        const qint64 spikeUntil = 103000;
        const auto painted = [&](bool spike) {
            Session session;
            session.growLive(spikeFrom - session.liveEnd - 250);
            while (session.liveEnd < spikeUntil) {
                session.liveEnd += 250;
                const qint64 t = session.liveEnd;
                session.liveBean.input(Measurement(t, spike ? reading : Session::bean(t)));
                session.liveAir.input(Measurement(t, Session::air(t)));
            }
            session.growLive(20000);
            QCoreApplication::processEvents();
            WholeGraph whole;
            whole.setScreen(display);
            whole.setDuration(scale.duration);
            whole.setDurationInterval(scale.durationInterval);
            whole.setValueMin(scale.valueMin);
            whole.setValueMax(scale.valueMax);
            whole.setValueInterval(scale.valueInterval);
            whole.setPenWidth(1.0);
            whole.setModel(&session.model);
            whole.resize(size);
            QImage image = imageFor(whole);
            whole.render(&image);
            return image;
        };
        const QImage plain = painted(false);
        const QImage spiked = painted(true);
        QCOMPARE(spiked.devicePixelRatio(), ratio);

        // Where the spike may differ: the samples around it, with the pen.
        WholeGraph probe;
        const GraphLayout layout(scale, QFontMetrics(probe.font()), size);
        const qreal step = qreal(layout.samplingStep());
        const qreal from = (layout.pointAt(spikeFrom - 250 - qint64(step), 0).x() - 3) * ratio;
        const qreal until = (layout.pointAt(spikeUntil + 250 + qint64(step), 0).x() + 3) * ratio;
        int outside = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if ((x < from || x > until) && plain.pixel(x, y) != spiked.pixel(x, y))
                    ++outside;
            }
        }
        QCOMPARE(outside, 0);
    }

    // A tick repaints the new stretch of the live curve and the marker's
    // strips, not the whole graph.
    void aTickRepaintsASmallArea()
    {
        Session session;
        session.loadReference();
        GraphModel graph;
        graph.setDuration(720);
        graph.setDurationTickInterval(120);
        graph.setUnitIndex(graph.addUnitRange(100, 500, 100));
        graph.setModel(&session.model);
        graph.setRecording(true);
        std::unique_ptr<GraphWidget> shown(qobject_cast<GraphWidget *>(graph.createDisplay()));
        shown->resize(640, 300);
        ScreenCopy screen(shown.get());
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QCoreApplication::processEvents();
        screen.image();

        QRegion painted;
        struct Recorder : QObject
        {
            QRegion *painted;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    *painted += static_cast<QPaintEvent *>(event)->region();
                return false;
            }
        } recorder;
        recorder.painted = &painted;
        shown->installEventFilter(&recorder);
        session.growLive(1000);
        Q_EMIT graph.recordingTimeChanged(session.liveEnd);
        QTRY_VERIFY(!painted.isEmpty());
        qsizetype area = 0;
        for (const QRect &rect : painted)
            area += qsizetype(rect.width()) * rect.height();
        QVERIFY2(area < 640 * 300 / 10, qPrintable(QString::number(area)));
    }
};

// Without a display of its own the test gets screens at the device pixel
// ratios it runs at.
void addScreensOfEachRatio(const QTemporaryDir &folder)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    const QString path = folder.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the screen configuration %s", qPrintable(path));
    file.write(R"({"screens": [
        {"name": "ratio 1", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "ratio 1.5", "x": 1920, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "ratio 2", "x": 3840, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "ratio 1.25", "x": 5760, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    // Scaled by Qt itself, which the platform's windows follow.
    qputenv("QT_SCREEN_SCALE_FACTORS", "ratio 1=1;ratio 1.5=1.5;ratio 2=2;ratio 1.25=1.25");
}

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QTemporaryDir screens;
    addScreensOfEachRatio(screens);
    QApplication app(argc, argv);
    GraphRepaintTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_graphrepaint.moc"
