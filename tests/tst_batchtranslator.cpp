/*
 * Tests how a live batch is aligned in time with a reference batch, by hand or when a named column
 * rises through a threshold. Times are in milliseconds, and the offset is the live time of the
 * rise minus the time at which the reference crossed the same value. Most tests build an
 * Alignment, record the reference first and then feed live readings, since automatic alignment
 * happens as those readings arrive. The rest use a bare translator to check its defaults, its
 * signals and what it does without usable batches.
 */
#include "Batch.h"
#include "BatchTranslator.h"
#include "NoteColumn.h"
#include "ValueColumn.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using Series = QList<Measurement>;

namespace {

// A live and a reference batch sharing a "Bean" column, wired to a
// translator as the roasting session does.
struct Alignment
{
    // Members are destroyed in reverse order, so the translator goes first, while both batches and
    // their columns still exist.
    Batch live;
    ValueColumn liveBean{"Bean"};
    NoteColumn liveNotes{"Note"};
    Batch reference;
    ValueColumn referenceBean{"Bean"};
    NoteColumn referenceNotes{"Note"};
    BatchTranslator translator;

    Alignment(int skip = 90000, double threshold = 300, bool autoEnabled = true)
    {
        live.addColumn(&liveBean);
        live.addColumn(&liveNotes);
        reference.addColumn(&referenceBean);
        reference.addColumn(&referenceNotes);
        // The column name has to be set before setBatches(): a live batch handed over without one
        // isn't taken, as liveBatchWithoutColumnNameIsNotTaken() shows.
        translator.setColumn("Bean");
        translator.setAutoTranslation(autoEnabled);
        translator.setSkip(skip);
        translator.setThreshold(threshold);
        translator.setBatches(&live, &reference);
    }

    // The reference reaches `peak` at 200 s, rising linearly from 200.
    void recordReference(double peak, qint64 end = 200000)
    {
        // Two points are enough, because values between them are interpolated. The signal is
        // emitted by hand, as the values go straight into the column and not through loadBatch().
        referenceBean.input({0, 200});
        referenceBean.input({end, peak});
        Q_EMIT reference.batchLoaded();
    }

    void feedLive(const Series &readings)
    {
        // Readings go in one at a time and in order, because a rise is judged against the reading
        // before it.
        for (const Measurement &m : readings)
            liveBean.input(m);
    }
};

} // namespace

class BatchTranslatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults()
    {
        BatchTranslator translator;
        QCOMPARE(translator.skip(), 0);
        QCOMPARE(translator.translation(), 0);
        QCOMPARE(translator.threshold(), 2.2250738585072014e-308);
        QVERIFY(!translator.parent());
    }

    void translationNeedsBothBatches()
    {
        BatchTranslator translator;
        QSignalSpy changed(&translator, &BatchTranslator::translationChanged);
        // Without batches a translation has nothing to act on, so it is dropped, not kept for
        // later: the value stays 0 and no signal is sent.
        translator.setTranslation(0);
        translator.setTranslation(5000);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(translator.translation(), 0);

        Batch reference;
        translator.setColumn("Bean");
        // A reference alone isn't enough either, even with the column name set.
        translator.setBatches(nullptr, &reference);
        translator.setTranslation(5000);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(reference.translation(), 0);
    }

    void signRule()
    {
        Alignment a;
        QSignalSpy changed(&a.translator, &BatchTranslator::translationChanged);
        // Zero is already the current value, so there is no signal.
        a.translator.setTranslation(0);
        QCOMPARE(changed.count(), 0);
        // A negative offset moves the live batch forward by its amount; a positive one moves the
        // reference. The other batch goes back to 0, so neither gets a negative shift: -30000
        // gives live 30000, then 20000 gives live 0 and reference 20000.
        a.translator.setTranslation(-30000);
        QCOMPARE(a.live.translation(), 30000);
        QCOMPARE(a.reference.translation(), 0);
        a.translator.setTranslation(20000);
        QCOMPARE(a.live.translation(), 0);
        QCOMPARE(a.reference.translation(), 20000);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toInt(), 20000);
        QCOMPARE(a.translator.property("translation").toInt(), 20000);
    }

    void settersSignalOnlyOnChange()
    {
        BatchTranslator translator;
        QSignalSpy skip(&translator, &BatchTranslator::skipChanged);
        QSignalSpy threshold(&translator, &BatchTranslator::thresholdChanged);
        // Both values equal the defaults, so neither setter may signal.
        translator.setSkip(0);
        translator.setThreshold(2.2250738585072014e-308);
        QCOMPARE(skip.count() + threshold.count(), 0);
        translator.setSkip(90000);
        translator.setThreshold(300);
        translator.setThreshold(300);
        translator.setThreshold(std::nan(""));
        translator.setThreshold(std::nan("")); // a NaN always counts as a change
        QCOMPARE(skip.count(), 1);
        QCOMPARE(skip.at(0).at(0).toInt(), 90000);
        // One signal for the first 300, none for its repeat, and one for each NaN, since a NaN
        // compares unequal even to itself.
        QCOMPARE(threshold.count(), 3);
        QCOMPARE(threshold.at(0).at(0).toDouble(), 300.0);
    }

    // The reference rises from 200 at 0 s to 400 at 200 s, so after a skip
    // of 90 s it rises through 300 at 100 s.
    void automaticAlignment_data()
    {
        QTest::addColumn<int>("skip");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<bool>("autoEnabled");
        QTest::addColumn<Series>("live");
        QTest::addColumn<int>("translation");
        // The rise comes at 60 s, before the skip of 90 s is over, so it is ignored.
        QTest::newRow("rise inside the skip") << 90000 << 300.0 << true
                                              << Series{{59000, 290}, {60000, 310}} << 0;
        // The live time is that of the reading above the threshold, not an interpolated one: 120 s
        // - 100 s = 20 s.
        QTest::newRow("rise after the skip") << 90000 << 300.0 << true
                                             << Series{{119000, 290}, {120000, 310}} << 20000;
        // A reading exactly at the end of the skip counts: 90 s - 100 s = -10 s, so the live batch
        // is the one moved.
        QTest::newRow("rise at the end of the skip") << 90000 << 300.0 << true
                                                     << Series{{89000, 290}, {90000, 310}}
                                                     << -10000;
        QTest::newRow("switched off") << 90000 << 300.0 << false
                                      << Series{{119000, 290}, {120000, 310}} << 0;
        QTest::newRow("the first value never counts") << 90000 << 300.0 << true
                                                      << Series{{120000, 310}} << 0;
        // A rise needs one reading below the threshold followed by one above it. Ending on 300
        // isn't enough, and neither is starting from 300 in the next row.
        QTest::newRow("reaching the threshold is not rising through it")
            << 90000 << 300.0 << true << Series{{119000, 290}, {120000, 300}} << 0;
        QTest::newRow("starting at the threshold")
            << 90000 << 300.0 << true << Series{{119000, 300}, {120000, 310}} << 0;
        // The first rise gives 20 s. After the fall to 280 the second, at 150 s, gives 150 s - 100
        // s = 50 s, which replaces the earlier offset and isn't added to it.
        QTest::newRow("aligns again after falling back")
            << 90000 << 300.0 << true
            << Series{{119000, 290}, {120000, 310}, {130000, 280}, {150000, 305}} << 50000;
        // The reference passes 250 at 50 s, and the live batch is above it at 70 s, which gives 20
        // s.
        QTest::newRow("no skip, lower threshold") << 0 << 250.0 << true
                                                  << Series{{10000, 240}, {70000, 260}} << 20000;
    }
    void automaticAlignment()
    {
        QFETCH(int, skip);
        QFETCH(double, threshold);
        QFETCH(bool, autoEnabled);
        QFETCH(Series, live);
        QFETCH(int, translation);
        Alignment a(skip, threshold, autoEnabled);
        // The reference comes first, so that its crossing is known when the live readings arrive.
        a.recordReference(400);
        a.feedLive(live);
        QCOMPARE(a.translator.translation(), translation);
        // The two maxima restate the sign rule: a translation of -10000 expects 0 for the
        // reference and 10000 for the live batch.
        QCOMPARE(a.reference.translation(), qint64(std::max(translation, 0)));
        QCOMPARE(a.live.translation(), qint64(std::max(-translation, 0)));
    }

    // A reference that never reaches the threshold has its crossing at the
    // end of its column; whatever shifts the reference batch or lies beyond
    // that column in it, it is not aligned automatically.
    void referenceThatNeverCrosses_data()
    {
        QTest::addColumn<qint64>("referenceShift");
        QTest::addColumn<qint64>("laterNote"); // 0: none
        QTest::newRow("unshifted") << qint64(0) << qint64(0);
        QTest::newRow("shifted") << qint64(15000) << qint64(0);
        QTest::newRow("notes beyond the column") << qint64(0) << qint64(230000);
    }
    void referenceThatNeverCrosses()
    {
        QFETCH(qint64, referenceShift);
        QFETCH(qint64, laterNote);
        Alignment a;
        // Set before the reference is recorded, so the shift has to survive both the loading and
        // the live rise.
        if (referenceShift > 0)
            a.translator.setTranslation(int(referenceShift));
        if (laterNote > 0)
            a.referenceNotes.input({laterNote, "End"});
        // Peaks at 290, below the threshold of 300. If the column's end at 200 s were taken for a
        // crossing, the live rise at 120 s would give -80 s.
        a.recordReference(290);
        a.feedLive({{119000, 290}, {120000, 310}});
        QCOMPARE(a.translator.translation(), int(referenceShift));
        QCOMPARE(a.reference.translation(), referenceShift);
        QCOMPARE(a.live.translation(), 0);
    }

    void clearingTheReferenceUndoesTheAlignment()
    {
        Alignment a;
        a.recordReference(400);
        a.feedLive({{119000, 290}, {120000, 310}});
        QCOMPARE(a.translator.translation(), 20000);
        QSignalSpy changed(&a.translator, &BatchTranslator::translationChanged);
        // Clearing has to bring the offset back to 0 in a single signal, without a further live
        // reading.
        a.reference.clear(); // the crossing of an empty column is 0
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 0);
        QCOMPARE(a.reference.translation(), 0);
        QCOMPARE(a.live.translation(), 0);
    }

    void alignsToAReferenceReadFromADocument()
    {
        Alignment a;
        a.referenceBean.input({0, 200});
        a.referenceBean.input({200000, 400});
        const QByteArray document = a.reference.toXml();
        a.reference.clear();
        // Leaves an offset of 5 s on the live batch, so that the reset during loading can be seen.
        a.translator.setTranslation(-5000);
        QBuffer buffer;
        // The data is set before the buffer is opened, because QBuffer ignores setData() on an
        // open buffer.
        buffer.setData(document);
        buffer.open(QIODevice::ReadOnly);
        a.reference.loadBatch(&buffer); // first back to 0, then the new crossing
        QCOMPARE(a.translator.translation(), 0);
        a.feedLive({{119000, 290}, {120000, 310}});
        QCOMPARE(a.translator.translation(), 20000);
    }

    void translateImmediately()
    {
        Alignment a;
        a.recordReference(400);
        // The last reading only reaches 300, which is no rise through it, so the offset below
        // comes from the explicit call.
        a.feedLive({{0, 200}, {150000, 300}});
        a.translator.translateImmediately(); // the reference reached 300 at 100 s
        QCOMPARE(a.translator.translation(), 50000);
        QCOMPARE(a.reference.translation(), 50000);
    }

    void translateImmediatelyNeedsBothColumns_data()
    {
        QTest::addColumn<bool>("withReference");
        QTest::addColumn<QString>("liveName");
        QTest::newRow("no reference") << false << "Bean";
        QTest::newRow("live lacks the column") << true << "Air";
    }
    void translateImmediatelyNeedsBothColumns()
    {
        QFETCH(bool, withReference);
        QFETCH(QString, liveName);
        Batch live;
        ValueColumn liveColumn(liveName);
        live.addColumn(&liveColumn);
        // These are the values that give 50 s when both columns are found, so an unchanged offset
        // is due to the missing one.
        liveColumn.input({150000, 300});
        Batch reference;
        ValueColumn referenceBean("Bean");
        reference.addColumn(&referenceBean);
        referenceBean.input({0, 200});
        referenceBean.input({200000, 400});
        BatchTranslator translator;
        translator.setColumn("Bean");
        translator.setBatches(&live, withReference ? &reference : nullptr);
        QSignalSpy changed(&translator, &BatchTranslator::translationChanged);
        translator.translateImmediately();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(live.translation(), 0);
    }

    void liveBatchWithoutColumnNameIsNotTaken()
    {
        Batch live;
        ValueColumn bean("Bean");
        live.addColumn(&bean);
        Batch reference;
        BatchTranslator translator;
        translator.setBatches(&live, &reference);
        // A negative offset would move the live batch. Without a column name that batch wasn't
        // taken, so the call has no effect.
        translator.setTranslation(-1000);
        QCOMPARE(translator.translation(), 0);
        QCOMPARE(live.translation(), 0);
    }

    void replacedBatchesNoLongerReachTheTranslator()
    {
        Alignment a;
        a.recordReference(400);
        Batch otherLive;
        ValueColumn otherBean("Bean");
        otherLive.addColumn(&otherBean);
        Batch otherReference;
        a.translator.setBatches(&otherLive, &otherReference);
        a.feedLive({{119000, 290}, {120000, 310}}); // the old live column
        QCOMPARE(a.translator.translation(), 0);
        // The old reference is extended and announced again. Its crossing stays at 100 s, so had
        // it been used, the new live batch's rise at 120 s would give 20 s and not 0.
        a.referenceBean.input({300000, 500});
        Q_EMIT a.reference.batchLoaded(); // the old reference
        otherBean.input({119000, 290});
        otherBean.input({120000, 310});
        QCOMPARE(a.translator.translation(), 0); // the crossing was never taken from it
    }
};

// Runs on a QCoreApplication, so tests added here can't create widgets.
QTEST_GUILESS_MAIN(BatchTranslatorTest)
#include "tst_batchtranslator.moc"
