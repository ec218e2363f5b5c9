/*
 * Tests the indicator models and the widgets they create. A model's createDisplay() hands out a
 * new panel that the caller owns, and from then on the model's title, readings, rate and precision
 * reach the panels made from it. The tests feed measurements into a model and read the label texts
 * back from the panel's layout. They also cover the button made for an action and the base model's
 * fallback widget.
 */
#include "ActionControlModel.h"
#include "AuxLabel.h"
#include "ComponentModel.h"
#include "ScalingLabel.h"
#include "TemperatureDisplay.h"
#include "TemperatureIndicatorModel.h"
#include "TestEnvironment.h"
#include "ValueDisplay.h"
#include "ValueIndicatorModel.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The three rows of an indicator panel.
struct PanelRows
{
    // Finds the labels by their position in the layout, so it depends on the order title, value,
    // rate. A row of another class gives a null pointer from qobject_cast. The labels belong to
    // the display and must not be used after it is deleted.
    explicit PanelRows(QWidget *display)
    {
        QLayout *layout = display->layout();
        title = qobject_cast<AuxLabel *>(layout->itemAt(0)->widget());
        value = qobject_cast<ScalingLabel *>(layout->itemAt(1)->widget());
        rate = qobject_cast<AuxLabel *>(layout->itemAt(2)->widget());
    }
    AuxLabel *title = nullptr;
    ScalingLabel *value = nullptr;
    AuxLabel *rate = nullptr;
};

} // namespace

class IndicatorsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");

        QTest::newRow("rounds to one decimal") << 203.46 << 1 << "203.5";
        QTest::newRow("precision 0") << 203.46 << 0 << "203";
        QTest::newRow("negative rate") << -2.0 << 1 << "-2.0";
        // The sign survives rounding: -0.04 becomes "-0.0", not "0.0".
        QTest::newRow("small negative") << -0.04 << 1 << "-0.0";
        QTest::newRow("zero") << 0.0 << 1 << "0.0";
        // 451.005 has no exact binary form; the nearest double lies slightly below it, so two
        // decimals give 451.00 and not 451.01.
        QTest::newRow("two decimals") << 451.005 << 2 << "451.00";
    }

    void numberText()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(IndicatorDisplay::numberText(value, decimals), expected);
    }

    void temperatureDisplayShowsTheModelsPrecision_data()
    {
        QTest::addColumn<int>("precision");
        QTest::addColumn<double>("temperature");
        QTest::addColumn<QString>("expected");

        QTest::newRow("default precision") << 1 << 203.46 << "203.5";
        QTest::newRow("precision 0") << 0 << 203.46 << "203";
        // Here the nearest double lies slightly beyond -12.345, so it rounds away from zero to
        // -12.35.
        QTest::newRow("precision 2") << 2 << -12.345 << "-12.35";
    }

    void temperatureDisplayShowsTheModelsPrecision()
    {
        QFETCH(int, precision);
        QFETCH(double, temperature);
        QFETCH(QString, expected);

        TemperatureIndicatorModel model;
        // Set before the display exists, so a new display has to pick up the precision the model
        // already has. The next test takes the opposite order.
        model.setDisplayPrecision(precision);
        std::unique_ptr<QWidget> display(model.createDisplay());
        model.newTemperatureMeasurement(Measurement(1000, temperature));
        QCOMPARE(PanelRows(display.get()).value->text(), expected);
    }

    void precisionChangesReachExistingDisplays()
    {
        TemperatureIndicatorModel model;
        std::unique_ptr<QWidget> display(model.createDisplay());
        // Set after the display was made; the default of one decimal would show 203.5 instead of
        // 203.
        model.setDisplayPrecision(0);
        model.newTemperatureMeasurement(Measurement(0, 203.46));
        QCOMPARE(PanelRows(display.get()).value->text(), QStringLiteral("203"));
    }

    void newDisplayShowsDashesAndTheTitle()
    {
        TemperatureIndicatorModel model;
        // Both readings arrive before a display exists. A new display doesn't catch up on them: it
        // shows dashes until the next measurement.
        model.newTemperatureMeasurement(Measurement(0, 400.0));
        model.newRateMeasurement(Measurement(0, 12.0));

        std::unique_ptr<QWidget> untitled(model.createDisplay());
        PanelRows rows(untitled.get());
        QCOMPARE(rows.title->text(), QStringLiteral("-"));
        QCOMPARE(rows.value->text(), QStringLiteral("-"));
        QCOMPARE(rows.rate->text(), QStringLiteral("-"));
        QCOMPARE(rows.rate->toolTip(), QStringLiteral("Rate of change"));

        model.setTitle("Bean");
        std::unique_ptr<QWidget> titled(model.createDisplay());
        QCOMPARE(PanelRows(titled.get()).title->text(), QStringLiteral("Bean"));
        // The title, unlike the readings, is handed to new displays at once, and the panel made
        // earlier follows the change too.
        QCOMPARE(rows.title->text(), QStringLiteral("Bean"));
    }

    void everyDisplayOfAModelFollowsIt()
    {
        ValueIndicatorModel model;
        model.setTitle("Gas");
        std::unique_ptr<QWidget> first(model.createDisplay());
        std::unique_ptr<QWidget> second(model.createDisplay());

        model.newMeasurement(Measurement(250, 42.26));
        model.newRateMeasurement(Measurement(250, -2.0));
        for (QWidget *display : {first.get(), second.get()}) {
            PanelRows rows(display);
            QCOMPARE(rows.title->text(), QStringLiteral("Gas"));
            QCOMPARE(rows.value->text(), QStringLiteral("42.3"));
            QCOMPARE(rows.rate->text(), QStringLiteral("-2.0"));
        }
        // The model keeps the reading as it came; rounding to 42.3 happens for the label alone.
        QCOMPARE(model.value(), 42.26);
        QCOMPARE(model.rate(), -2.0);
    }

    void aDestroyedDisplayLeavesTheModelWorking()
    {
        TemperatureIndicatorModel model;
        std::unique_ptr<QWidget> kept(model.createDisplay());
        // Deleting a display directly is allowed at any time. The measurement and title that
        // follow must reach the remaining display without touching the deleted one.
        delete model.createDisplay();
        model.newTemperatureMeasurement(Measurement(0, 300.0));
        model.setTitle("Environment");
        PanelRows rows(kept.get());
        QCOMPARE(rows.value->text(), QStringLiteral("300.0"));
        QCOMPARE(rows.title->text(), QStringLiteral("Environment"));
    }

    void repeatedReadingsReEmitButChangeNoLabel()
    {
        TemperatureIndicatorModel model;
        std::unique_ptr<QWidget> display(model.createDisplay());
        PanelRows rows(display.get());
        QSignalSpy temperatures(&model, &TemperatureIndicatorModel::temperatureChanged);
        QSignalSpy rates(&model, &TemperatureIndicatorModel::rateChanged);
        // Connected after the display was built, so the initial dashes aren't counted.
        QSignalSpy valueTexts(rows.value, &ScalingLabel::textChanged);
        QSignalSpy rateTexts(rows.rate, &AuxLabel::textChanged);

        for (int i = 0; i < 3; ++i) {
            model.newTemperatureMeasurement(Measurement(i * 250, 350.04));
            model.newRateMeasurement(Measurement(i * 250, 20.0));
        }
        // Differs from the last reading but shows the same text.
        model.newTemperatureMeasurement(Measurement(750, 350.01));
        // Three equal readings and one different one give four signals, so the model doesn't
        // filter repeats. Both 350.04 and 350.01 read "350.0", which is why the value label
        // changes once, from the dash to that text.
        QCOMPARE(temperatures.count(), 4);
        QCOMPARE(rates.count(), 3);
        QCOMPARE(valueTexts.count(), 1);
        QCOMPARE(rateTexts.count(), 1);
    }

    void titleSignalsOnlyOnChange()
    {
        ValueIndicatorModel model;
        QSignalSpy titles(&model, &ValueIndicatorModel::titleChanged);
        model.setTitle("Air");
        model.setTitle("Air");
        QCOMPARE(titles.count(), 1);

        TemperatureIndicatorModel temperature;
        QSignalSpy precisions(&temperature, &TemperatureIndicatorModel::displayPrecisionChanged);
        // 1 is the precision a new model starts with, so this call is no change and the single
        // signal counted comes from the call with 2.
        temperature.setDisplayPrecision(1);
        temperature.setDisplayPrecision(2);
        QCOMPARE(precisions.count(), 1);

        ValueDisplay display;
        QSignalSpy displayTitles(&display, &ValueDisplay::titleChanged);
        // A new display has no title yet, so setting an empty one is no change either.
        display.setTitle(QString());
        display.setTitle("Air");
        display.setTitle("Air");
        QCOMPARE(displayTitles.count(), 1);
    }

    void actionButtonFollowsItsAction()
    {
        QAction action("Start Batch");
        // Disabled before the model and the button exist, to show that the button takes over the
        // current state and not just later changes.
        action.setEnabled(false);
        QSignalSpy triggers(&action, &QAction::triggered);
        ActionControlModel model(&action);
        std::unique_ptr<QWidget> display(model.createDisplay());
        auto *button = qobject_cast<QPushButton *>(display.get());
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Start Batch"));
        QVERIFY(!button->isEnabled());

        action.setEnabled(true);
        QVERIFY(button->isEnabled());
        button->show();
        // Must come after the action was enabled, because a disabled button takes no clicks.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(triggers.count(), 1);

        action.setText("Renamed");
        // Enabling and disabling are followed, the text isn't: the button keeps the label it was
        // created with.
        QCOMPARE(button->text(), QStringLiteral("Start Batch"));
        action.setEnabled(false);
        QVERIFY(!button->isEnabled());
    }

    void baseModelLogsAndReturnsAnEmptyWidget()
    {
        ComponentModel model;
        // Has to be announced before the call that logs it. It works as a check too, since Qt Test
        // fails the test if the message doesn't come.
        QTest::ignoreMessage(QtDebugMsg, "This should never be called");
        std::unique_ptr<QWidget> display(model.createDisplay());
        QVERIFY(display);
        // Without a parent nobody else deletes the widget, so the caller must.
        QVERIFY(!display->parent());
        QCOMPARE(display->children().count(), 0);
    }
};

int main(int argc, char **argv)
{
    TestEnvironment environment;
    // QApplication removes the options it knows from argc and argv, so that qExec() below gets
    // what is left for the test itself.
    QApplication app(argc, argv);
    IndicatorsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_indicators.moc"
