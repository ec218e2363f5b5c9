/*
 * Checks how two kinds of label and a placeholder display size, paint and announce themselves, by
 * driving real widgets through the event loop. The scaling label is judged by measuring its text
 * again here: the font it chose must fit the space inside the padding, and one point more must
 * not. The underlying size search is also run alone against invented metrics, where the number of
 * measurements can be counted. Checks on repaints first let pending events run, so that only the
 * calls under test are counted.
 */
#include "AuxLabel.h"
#include "EmptyDisplay.h"
#include "ScalingLabel.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLayout>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // Counting starts here, so a caller lets pending events run first, or an earlier repaint would
    // be counted too.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false passes the event on, so the widget still paints while it is being
        // counted.
        return false;
    }
};

// The font is taken by value, so trying another point size leaves the caller's font as it was.
QSize textSize(QFont font, int pointSize, const QString &text)
{
    font.setPointSize(pointSize);
    return QFontMetrics(font).boundingRect(text).size();
}

// An exact match counts as fitting; one pixel too many in either direction does not.
bool fitsWithin(const QSize &needed, const QSize &available)
{
    return needed.width() <= available.width() && needed.height() <= available.height();
}

void showAt(QWidget &widget, const QSize &size)
{
    // The size is set before showing, and events are processed after exposure, so resize and paint
    // events have been handled when the caller looks at the widget.
    widget.resize(size);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs each private slot as a test and calls it once per row of the slot with the same
// name plus _data. Since the class has Q_OBJECT in a .cpp file, the moc output must be included at
// the end.
class DisplayWidgetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scalingLabelFitsAndOnePointMoreWouldNot_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("startSize");

        // The starting sizes lie on both sides of the answer, so the search has to work upwards
        // and downwards. With padding 40, a widget of 300 x 200 leaves only 220 x 120 for the
        // text.
        QTest::newRow("value in a panel") << "203.5" << QSize(200, 120) << 2 << 9;
        QTest::newRow("grows from small") << "12:34" << QSize(600, 300) << 2 << 4;
        QTest::newRow("shrinks from large") << "-" << QSize(150, 40) << 2 << 90;
        QTest::newRow("wide text limited by width") << "00:00 | 12.5/13.1" << QSize(220, 400)
                                                    << 2 << 12;
        QTest::newRow("wide padding") << "88.8" << QSize(300, 200) << 40 << 12;
        QTest::newRow("maximised") << "451.2" << QSize(1920, 1000) << 2 << 9;
        QTest::newRow("narrow") << "451.2" << QSize(60, 300) << 2 << 40;
    }

    void scalingLabelFitsAndOnePointMoreWouldNot()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        QFETCH(int, padding);
        QFETCH(int, startSize);

        // The drawing font is taken from the application font at construction.
        const QFont applicationFont = QApplication::font();
        QFont start = applicationFont;
        start.setPointSize(startSize);
        QApplication::setFont(start);
        ScalingLabel label;
        // Restored at once, so that widgets built later do not inherit the start size. The label
        // must keep the size it took when it was built.
        QApplication::setFont(applicationFont);
        QCOMPARE(label.drawingFont().pointSize(), startSize);

        label.setPadding(padding);
        label.setText(text);
        showAt(label, size);

        // Padding counts on both sides: 200 x 120 with padding 2 leaves 196 x 116. The label's
        // actual size is used, as the window system may not grant the requested one.
        const QSize available(label.width() - 2 * padding, label.height() - 2 * padding);
        const QFont font = label.drawingFont();
        QVERIFY(fitsWithin(textSize(font, font.pointSize(), text), available));
        // Without this check a font that is far too small would pass; together the two checks pin
        // the largest whole point size.
        QVERIFY(!fitsWithin(textSize(font, font.pointSize() + 1, text), available));
    }

    void scalingLabelKeepsItsFontWhenNothingCanFit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("padding");

        // Padding 150 takes all 300 px of width, and padding 40 all 80 px of height. In the last
        // row 400 letters share 116 px, about 0.29 px each, which even 1 point exceeds.
        QTest::newRow("empty text") << QString() << QSize(400, 300) << 2;
        QTest::newRow("no wider than padding") << "1.0" << QSize(300, 300) << 150;
        QTest::newRow("no taller than padding") << "1.0" << QSize(600, 80) << 40;
        QTest::newRow("too long even at 1 point")
            << QString(400, QLatin1Char('W')) << QSize(120, 60) << 2;
    }

    void scalingLabelKeepsItsFontWhenNothingCanFit()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        QFETCH(int, padding);

        ScalingLabel label;
        showAt(label, size);
        const QFont before = label.drawingFont();
        label.setPadding(padding);
        label.setText(text);
        QCOMPARE(label.drawingFont(), before);
        // Goes through the resize path as well as the setters. One pixel less also turns the empty
        // space negative: 299 - 2 * 150 is -1.
        label.resize(size - QSize(1, 1));
        QCoreApplication::processEvents();
        QCOMPARE(label.drawingFont(), before);
    }

    void scalingLabelFollowsTheWidgetSize()
    {
        ScalingLabel label;
        label.setText("250.0");
        showAt(label, QSize(200, 60));
        const int small = label.drawingFont().pointSize();
        label.resize(800, 300);
        QCoreApplication::processEvents();
        const int large = label.drawingFont().pointSize();
        QVERIFY(large > small);
        label.resize(200, 60);
        QCoreApplication::processEvents();
        // Back at the first size the font must be the first one again: the result may depend on
        // the space, not on the larger font the search now starts from.
        QCOMPARE(label.drawingFont().pointSize(), small);

        // A longer text in the same widget is bounded by the width, so it
        // ends up lower than the space allows.
        label.resize(300, 200);
        QCoreApplication::processEvents();
        label.setText("250.0 and a long tail of words");
        const QFont font = label.drawingFont();
        const QSize needed = textSize(font, font.pointSize(), label.text());
        // No padding is set here, and 4 px in each direction are counted as taken. The strict
        // comparison of the heights shows that room is left over, so the width was the limit.
        QVERIFY(needed.width() <= label.width() - 4);
        QVERIFY(needed.height() < label.height() - 4);
    }

    void scalingLabelAlreadyFittingKeepsItsSize()
    {
        ScalingLabel label;
        label.setText("42.0");
        showAt(label, QSize(400, 150));
        const QFont fitted = label.drawingFont();
        // The new text is fitted again from the current font, which must not drift by a point when
        // it is already right.
        label.setText("42.1"); // same digits' height, width well within
        QCOMPARE(label.drawingFont(), fitted);
        label.resize(label.size());
        QCoreApplication::processEvents();
        QCOMPARE(label.drawingFont(), fitted);
    }

    void fittedPointSizeEndsOnAnyMetrics_data()
    {
        // The test offers 10000 x 100 px, so height decides in these rows. A saturation of 0 means
        // that the height has no cap, and an expected 0 means that not even 1 point fits, as with
        // 200 px per point.
        QTest::addColumn<int>("heightPerPoint");
        QTest::addColumn<int>("saturation");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");

        // A linear font: 100 px of height fit 10 points of 10 px.
        QTest::newRow("linear from below") << 10 << 0 << 1 << 10;
        QTest::newRow("linear from above") << 10 << 0 << 5000 << 10;
        QTest::newRow("linear at the answer") << 10 << 0 << 10 << 10;
        QTest::newRow("nothing fits") << 200 << 0 << 12 << 0;
        // A font whose height stops growing would grow forever without a
        // bound; the bound is four points per pixel of height.
        QTest::newRow("height saturates") << 10 << 50 << 8 << 400;
        QTest::newRow("start below one") << 10 << 0 << -1 << 10;
    }

    void fittedPointSizeEndsOnAnyMetrics()
    {
        QFETCH(int, heightPerPoint);
        QFETCH(int, saturation);
        QFETCH(int, start);
        QFETCH(int, expected);

        int measurements = 0;
        // Stands in for a font: the width is one pixel per point, the height grows linearly up to
        // the cap. With 10 px per point and a cap of 50, size 8 gives 8 x 50 and so does every
        // larger size up to its width.
        const auto measure = [&](int size) {
            ++measurements;
            int height = size * heightPerPoint;
            if (saturation > 0)
                height = qMin(height, saturation);
            return QSize(size, height);
        };
        QCOMPARE(ScalingLabel::fittedPointSize(measure, QSize(10000, 100), start), expected);
        // Rules out a search by single points, which would need thousands of measurements to come
        // down from 5000 to 10.
        QVERIFY(measurements < 64);
    }

    void fittedPointSizeOfASmallChangeCostsFewMeasurements()
    {
        int measurements = 0;
        const auto measure = [&](int size) {
            ++measurements;
            return QSize(size * 6, size * 2);
        };
        // At 100 points the text takes 600 x 200 and just fits; at 101 the height is 202 and it
        // does not. Those two measurements are the least that can prove the answer, so a start at
        // the right size must cost no more.
        QCOMPARE(ScalingLabel::fittedPointSize(measure, QSize(1000, 200), 100), 100);
        QCOMPARE(measurements, 2);
    }

    void scalingLabelSettersEmitOnlyOnChange()
    {
        ScalingLabel label;
        showAt(label, QSize(200, 80));
        QSignalSpy texts(&label, &ScalingLabel::textChanged);
        QSignalSpy paddings(&label, &ScalingLabel::paddingChanged);
        label.setText("1.0");
        label.setPadding(3);
        QCOMPARE(texts.count(), 1);
        QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("1.0"));
        QCOMPARE(paddings.count(), 1);
        QCOMPARE(paddings.at(0).at(0).toInt(), 3);

        // Lets the repaint of the first changes happen now, so the counter sees only what the
        // repeated values cause.
        QCoreApplication::processEvents();
        PaintCounter paints(&label);
        label.setText("1.0");
        label.setPadding(3);
        QCoreApplication::processEvents();
        QCOMPARE(texts.count(), 1);
        QCOMPARE(paddings.count(), 1);
        QCOMPARE(paints.count, 0);
    }

    void scalingLabelKeepsItsDrawingFontWhenTheWidgetFontChanges()
    {
        ScalingLabel label;
        // The drawing font is separate from the widget's own font. The minimum height must follow
        // the drawing font too, even though the widget font is now 7 points larger.
        const QFont before = label.drawingFont();
        QFont other = label.font();
        other.setPointSize(before.pointSize() + 7);
        label.setFont(other);
        QCOMPARE(label.drawingFont(), before);
        QCOMPARE(label.minimumHeight(), QFontMetrics(before).height() + 4);
    }

    void auxLabelSettersEmitOnlyOnChange()
    {
        AuxLabel label;
        QCOMPARE(label.backgroundColor(), QColor("black"));
        QCOMPARE(label.color(), QColor("white"));
        QCOMPARE(label.minimumHeight(), label.fontMetrics().height() + 4);
        showAt(label, QSize(120, 30));

        // The spies come after the defaults are checked, and each value set below differs from its
        // default, so every setter has one change to report.
        QSignalSpy texts(&label, &AuxLabel::textChanged);
        QSignalSpy backgrounds(&label, &AuxLabel::backgroundColorChanged);
        QSignalSpy colors(&label, &AuxLabel::colorChanged);
        label.setText("Timer");
        label.setBackgroundColor(Qt::blue);
        label.setColor(Qt::yellow);
        QCOMPARE(texts.count(), 1);
        QCOMPARE(backgrounds.count(), 1);
        QCOMPARE(colors.count(), 1);

        QCoreApplication::processEvents();
        PaintCounter paints(&label);
        label.setText("Timer");
        label.setBackgroundColor(Qt::blue);
        label.setColor(Qt::yellow);
        QCoreApplication::processEvents();
        QCOMPARE(texts.count(), 1);
        QCOMPARE(backgrounds.count(), 1);
        QCOMPARE(colors.count(), 1);
        QCOMPARE(paints.count, 0);
    }

    void auxLabelSizeHintFollowsItsText()
    {
        AuxLabel label;
        label.setText("Expected end time");
        const QFontMetrics metrics = label.fontMetrics();
        // The width comes from the text's bounding box but the height from the font alone, so the
        // height hint does not vary with the characters.
        QCOMPARE(label.sizeHint(),
                 QSize(metrics.boundingRect(label.text()).width() + 4, metrics.height() + 4));
    }

    void auxLabelPaintsWhiteTextCentredOnBlack()
    {
        AuxLabel label;
        label.setText("8888");
        label.resize(200, 40);
        // Grabbing renders the label without showing it, so no window is needed here.
        const QImage image = label.grab().toImage();

        int white = 0;
        // Both limits start outside the image, so the first bright pixel sets both of them. The
        // threshold of 200 leaves out the dim, smoothed edges of the glyphs.
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) > 200) {
                    ++white;
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        QVERIFY(white > 0);
        // Centred: the ink leaves about the same room on either side.
        QVERIFY(qAbs(left - (image.width() - 1 - right)) <= 3);
        // Five pixels from the left edge lies in the margin beside the centred text, so this pixel
        // shows the background.
        QCOMPARE(QColor(image.pixel(5, image.height() / 2)), QColor(Qt::black));
    }

    void emptyDisplayHasTwoBandsAroundAStretchingBody()
    {
        EmptyDisplay display;
        auto *layout = qobject_cast<QVBoxLayout *>(display.layout());
        // The casts give null for another type, so each result is checked before it is used.
        QVERIFY(layout);
        QCOMPARE(layout->count(), 3);
        QCOMPARE(layout->spacing(), 0);
        QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
        auto *top = qobject_cast<AuxLabel *>(layout->itemAt(0)->widget());
        auto *bottom = qobject_cast<AuxLabel *>(layout->itemAt(2)->widget());
        QVERIFY(top && bottom);
        QVERIFY(top->text().isEmpty() && bottom->text().isEmpty());
        QVERIFY(layout->itemAt(1)->widget());
        // Only the middle item has a stretch factor, so extra height goes to the body and the
        // bands keep their own height.
        QCOMPARE(layout->stretch(0), 0);
        QCOMPARE(layout->stretch(1), 1);
        QCOMPARE(layout->stretch(2), 0);
    }
};

int main(int argc, char **argv)
{
    // Built before the application and, as locals are destroyed in reverse order, still there
    // while the application shuts down.
    TestEnvironment environment;
    QApplication app(argc, argv);
    DisplayWidgetsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_displaywidgets.moc"
