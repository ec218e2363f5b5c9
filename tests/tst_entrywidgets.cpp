/*
 * Works a unit quantity entry, a weight entry, a colour button and a delete-button delegate
 * through simulated keys and mouse events, and checks the values, texts, signals and stored
 * settings that come out. QtTest runs the private slots; one whose name ends in _data fills the
 * rows that its namesake fetches. The settings are shared by the tests, so init() empties them
 * before each function and data row. Inner editors are reached by their Qt type with findChild(),
 * so swapping one inside a widget breaks these tests. The delegate tests build a DeleteTable,
 * which plays the owner of the rows and removes those that get flagged.
 */
#include "Application.h"
#include "ColorButton.h"
#include "DeleteButtonDelegate.h"
#include "DefaultLocale.h"
#include "TestEnvironment.h"
#include "UnitQuantityEdit.h"
#include "WeightEdit.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProxyStyle>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

const QString UnitKey = QStringLiteral("InventoryWeightSelection");

// Gives Lb index 0 and Kg index 1, and the expected indexes in the tests count on that order. The
// tests call it before setSettingsKey(), so that a stored unit can be found among the entries.
void addWeightUnits(UnitQuantityEdit &edit)
{
    edit.addUnit(QStringLiteral("Lb"), QStringLiteral("Lb"));
    edit.addUnit(QStringLiteral("Kg"), QStringLiteral("Kg"));
}

// Answers the colour dialog that the button opens, once it is up.
void answerColorDialog(const QColor &color, bool accept)
{
    // The click that opens the dialog does not return until the dialog closes, so the answer is
    // queued before it and runs in the dialog's own event loop. The captures are copies because
    // this function has returned by then.
    QTimer::singleShot(0, [color, accept] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        // QVERIFY returns from the lambda alone, not from the test: it records the failure and
        // keeps a null dialog from being used.
        QVERIFY(dialog);
        // The colour is set before a cancel as well, so the cancelled case shows that a colour
        // picked and then dropped does not reach the button.
        dialog->setCurrentColor(color);
        accept ? dialog->accept() : dialog->reject();
    });
}

// Records the push buttons that the style is asked to draw.
class ButtonRecordingStyle : public QProxyStyle
{
public:
    // Copies of the fields needed, since the style option does not outlive the draw call.
    struct Button
    {
        QRect rect;
        QString text;
        QStyle::State state;
    };
    // Grows in drawing order over the style's whole life. A cell painted twice is in here twice,
    // so readers take the last match.
    QList<Button> buttons;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_PushButton) {
            const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            // drawControl() is const in QStyle, so recording has to cast that away. The style is
            // created as a non-const object, which keeps the write well defined.
            const_cast<ButtonRecordingStyle *>(this)->buttons.append({button->rect, button->text, button->state});
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// A table of three rows with the delete flag in column 0 and a name in
// column 1; like the models that own such a column, it removes a row once
// its flag turns true.
struct DeleteTable
{
    // Declared before the view and so destroyed after it: the view does not outlive its model.
    QStandardItemModel model{3, 2};
    QTableView view;
    QStringList flagged;

    DeleteTable()
    {
        // The names move with their rows. After a removal they tell which row went, which a row
        // number could not.
        for (int row = 0; row < 3; ++row)
            model.setData(model.index(row, 1), QStringLiteral("row %1").arg(row));
        view.setModel(&model);
        // A view does not take ownership of a column delegate, so the view is made its parent.
        view.setItemDelegateForColumn(0, new DeleteButtonDelegate(&view));
        QObject::connect(&model, &QStandardItemModel::dataChanged, [this](const QModelIndex &cell) {
            if (cell.column() != 0 || !cell.data(Qt::EditRole).toBool())
                return;
            flagged.append(cell.siblingAtColumn(1).data().toString());
            // A persistent index follows its row when another removal runs first; a plain index or
            // a saved number could by then point at a neighbour.
            const QPersistentModelIndex row(cell);
            // Queued, because dataChanged is emitted while the cell is still being set; removing
            // the row right there would pull it from under the code that sets it.
            QMetaObject::invokeMethod(&model, [this, row] { model.removeRow(row.row()); }, Qt::QueuedConnection);
        });
        view.resize(400, 300);
        view.show();
    }

    // In viewport coordinates and worked out anew at each call, as rows move up after a removal.
    QPoint centre(int row, int column) { return view.visualRect(model.index(row, column)).center(); }
    QWidget *viewport() { return view.viewport(); }

    // Mouse events as the widget receives them, one at a time from the loop.
    void send(QEvent::Type type, Qt::MouseButton button, QPoint pos)
    {
        // Qt reports the buttons still down after the event: a press includes its own button, a
        // release no longer does.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, pos, viewport()->mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &event);
        // Runs the queued removal before the next event is sent, so a following click meets the
        // table with the row already gone.
        QCoreApplication::processEvents();
    }
};

} // namespace

class EntryWidgetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TestEnvironment::clearSettings(); }

    void unitQuantitySettingsKey_data()
    {
        // An invalid variant stands for a setting that was never written. The selected column is a
        // combo box index, with -1 for no unit.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("selected");

        QTest::newRow("nothing stored: the default") << QVariant() << 0;
        QTest::newRow("stored unit") << QVariant("Kg") << 1;
        // The default serves a missing setting, not an unknown one: "Stone" leaves no unit
        // selected instead of falling back to Lb.
        QTest::newRow("unknown unit: none") << QVariant("Stone") << -1;
        QTest::newRow("case matters") << QVariant("kg") << -1;
    }

    void unitQuantitySettingsKey()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, selected);
        if (stored.isValid())
            QSettings().setValue(UnitKey, stored);
        UnitQuantityEdit edit;
        addWeightUnits(edit);
        // Made after the units were added, because a combo box selects its first entry by itself
        // and that change must not be counted.
        QSignalSpy changes(&edit, &UnitQuantityEdit::currentIndexChanged);
        edit.setSettingsKey(UnitKey, QStringLiteral("Lb"));
        QCOMPARE(edit.currentIndex(), selected);
        // The restored selection is announced but not written back.
        QCOMPARE(QSettings().value(UnitKey), stored);
        // Index 0 is current before the key is set, so restoring the default changes nothing and
        // stays silent; going to 1 or to -1 is signalled.
        QCOMPARE(changes.isEmpty(), selected == 0);
    }

    void unitQuantityRemembersChoice()
    {
        UnitQuantityEdit edit;
        addWeightUnits(edit);
        edit.setSettingsKey(UnitKey, QStringLiteral("Lb"));
        // Starts after the key is set, so that the count of 1 below belongs to the choice alone.
        QSignalSpy changes(&edit, &UnitQuantityEdit::currentIndexChanged);
        auto *units = edit.findChild<QComboBox *>();
        QVERIFY(units);
        units->setCurrentIndex(1);
        QCOMPARE(QSettings().value(UnitKey).toString(), QStringLiteral("Kg"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toInt(), 1);
        QCOMPARE(edit.currentData().toString(), QStringLiteral("Kg"));

        // A second entry on the same key comes up with Kg although its default is Lb: the stored
        // choice wins.
        UnitQuantityEdit next;
        addWeightUnits(next);
        next.setSettingsKey(UnitKey, QStringLiteral("Lb"));
        QCOMPARE(next.currentIndex(), 1);
    }

    void unitQuantityWithoutKeyWritesNothing()
    {
        UnitQuantityEdit edit;
        addWeightUnits(edit);
        edit.findChild<QComboBox *>()->setCurrentIndex(1);
        QVERIFY(QSettings().allKeys().isEmpty());
    }

    void unitQuantitySetValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("decimal") << 2.5 << "2.5";
        QTest::newRow("zero") << 0.0 << "0";
        // Rounded to six digits, 1.23456789 becomes 1.23457; the digits beyond are lost to value()
        // as well.
        QTest::newRow("six significant digits") << 1.23456789 << "1.23457";
        QTest::newRow("a million has an exponent") << 1000000.0 << "1e+06";
    }

    void unitQuantitySetValue()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        UnitQuantityEdit edit;
        edit.setValue(value);
        QCOMPARE(edit.findChild<QLineEdit *>()->text(), text);
        QVERIFY(edit.isValid());
        bool ok = false;
        // Compared with the text and not with the number passed in, because the entry reads back
        // what it shows: 1.23457 in the third row. The exponent form must parse too, "1e+06" to
        // 1000000.
        QCOMPARE(edit.value(&ok), text.toDouble());
        QVERIFY(ok);
    }

    void unitQuantityEvaluatesBeforeEditingFinished()
    {
        UnitQuantityEdit edit;
        edit.show();
        auto *entry = edit.findChild<QLineEdit *>();
        QStringList seen;
        // Takes the text at the moment of the signal. A listener must already find the result "5"
        // there and not the typed "2+3".
        connect(&edit, &UnitQuantityEdit::editingFinished, this, [&] { seen.append(entry->text()); });
        QTest::keyClicks(entry, "2+3");
        QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(seen, QStringList{"5"});
        QCOMPARE(edit.value(), 5.0);
    }

    void unitQuantityOverflowIsNoNumber()
    {
        UnitQuantityEdit edit;
        edit.setText(QStringLiteral("1e400"));
        // Starts as true so that the check below proves value() cleared it. 1e400 lies beyond the
        // largest double, about 1.8e308.
        bool ok = true;
        QCOMPARE(edit.value(&ok), 0.0);
        QVERIFY(!ok);
        QVERIFY(!edit.isValid());
    }

    // A spin box drops the group separator; typed for the other decimal
    // mark, it would turn 12.5 into 125. Such text is not taken.
    void weightEditTakesNoGroupSeparator_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("value"); // once editing ended
        const QLocale c = QLocale::c();
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("C, decimal point") << c << "12.5" << true << 12.5;
        // Once editing ends, the number in front of the refused separator stays: 12 of "12,5", and
        // 1 of "1,234.5".
        QTest::newRow("C, comma") << c << "12,5" << false << 12.0;
        QTest::newRow("C, thousands") << c << "1,234.5" << false << 1.0;
        QTest::newRow("de_DE, decimal comma") << german << "12,5" << true << 12.5;
        QTest::newRow("de_DE, point") << german << "12.5" << false << 12.0;
        QTest::newRow("de_DE, thousands") << german << "1.234,5" << false << 1.0;
    }
    void weightEditTakesNoGroupSeparator()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(double, value);
        // Stands before the widget, which is thus created and destroyed while this locale is in
        // force.
        const DefaultLocale userLocale(locale);
        WeightEdit edit;
        edit.show();
        auto *box = edit.findChild<QDoubleSpinBox *>();
        QSignalSpy values(&edit, &WeightEdit::valueChanged);
        box->setFocus();
        // The typed keys then replace the number already shown instead of being added to it.
        box->selectAll();
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), typed); // shown as typed, taken or not
        QCOMPARE(box->hasAcceptableInput(), taken);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(edit.value(), value);
        // Ending the edit rewrites the text from the value, with two decimals and the locale's own
        // mark: 12 shows as "12.00" in C and "12,00" in German.
        QCOMPARE(box->text(), locale.toString(value, 'f', 2));
        // Looks at the values announced on the way too: a separator dropped for a moment would
        // show up as 125 or 1234.5.
        for (const QList<QVariant> &emitted : std::as_const(values))
            QVERIFY(emitted.at(0).toDouble() <= 12.5);
    }

    // The numeric entry reads numbers in the C locale whatever the user's:
    // a comma is no decimal mark and no group separator there.
    void unitQuantityTakesNoGroupSeparator_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        const QLocale german(QLocale::German, QLocale::Germany);
        for (const QLocale &locale : {QLocale::c(), german}) {
            // Kept in a variable because constData() points into it while the rows are named.
            const QByteArray name = locale.name().toLatin1();
            QTest::addRow("%s, decimal point", name.constData()) << locale << "12.5" << true;
            QTest::addRow("%s, comma", name.constData()) << locale << "12,5" << false;
            QTest::addRow("%s, thousands", name.constData()) << locale << "1,234.5" << false;
            QTest::addRow("%s, thousands with points", name.constData()) << locale << "1.234,5" << false;
        }
    }
    void unitQuantityTakesNoGroupSeparator()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        const DefaultLocale userLocale(locale);
        UnitQuantityEdit edit;
        edit.show();
        auto *entry = edit.findChild<QLineEdit *>();
        QTest::keyClicks(entry, typed);
        QTest::keyClick(entry, Qt::Key_Return);
        // Unlike the weight entry, this one leaves refused text standing and then reads as 0, not
        // as the number before the separator.
        QCOMPARE(edit.text(), typed);
        QCOMPARE(edit.isValid(), valid);
        QCOMPARE(edit.value(), valid ? 12.5 : 0.0);
    }

    void weightEditDefaults()
    {
        WeightEdit edit;
        QCOMPARE(edit.unitText(), QStringLiteral("Lb"));
        QCOMPARE(edit.decimals(), 2);
        QCOMPARE(edit.value(), 0.0);
        edit.setValue(999999999999.99);
        QCOMPARE(edit.value(), 999999999999.99);
        // Above the largest value the entry takes, so the value stays at that limit.
        edit.setValue(1e13);
        QCOMPARE(edit.value(), 999999999999.99);
        QCOMPARE(edit.findChild<QComboBox *>()->itemText(2), QStringLiteral("g"));
    }

    void weightEditUnitText_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("selected");

        QTest::newRow("kilograms") << "Kg" << "Kg";
        QTest::newRow("grams") << "g" << "g";
        QTest::newRow("lower case is unknown") << "kg" << "";
        QTest::newRow("empty") << "" << "";
    }

    void weightEditUnitText()
    {
        QFETCH(QString, unit);
        QFETCH(QString, selected);
        WeightEdit edit;
        QSignalSpy unitChanges(&edit, &WeightEdit::unitTextChanged);
        edit.setUnitText(unit);
        QCOMPARE(edit.unitText(), selected);
        QCOMPARE(edit.property("unitText").toString(), selected);
        // Counts a single signal for unknown units as well, since going from Lb to no unit is a
        // change. No row uses Lb, the unit a new entry starts with.
        QCOMPARE(unitChanges.count(), 1);
        QCOMPARE(unitChanges.at(0).at(0).toString(), selected);
    }

    void weightEditSignalsAndProperties()
    {
        WeightEdit edit;
        QSignalSpy values(&edit, &WeightEdit::valueChanged);
        // The decimals come first: a spin box rounds to its decimals, and at the default of 2 the
        // value 12.345 would lose its last digit. The single valueChanged counted below also shows
        // that raising the decimals emits none.
        QVERIFY(edit.setProperty("decimals", 3));
        QVERIFY(edit.setProperty("value", 12.345));
        QCOMPARE(edit.value(), 12.345);
        QCOMPARE(values.count(), 1);
        QCOMPARE(values.at(0).at(0).toDouble(), 12.345);
        QVERIFY(edit.setProperty("unitText", "Kg"));
        QCOMPARE(edit.unitText(), QStringLiteral("Kg"));
    }

    void colorButtonSetColor()
    {
        ColorButton button;
        QVERIFY(!button.color().isValid());
        QSignalSpy changes(&button, &ColorButton::colorChanged);
        button.setColor(QColor(0x12, 0x34, 0x56, 0x80));
        QCOMPARE(changes.count(), 1);
        // The alpha of 0x80 is left out of the style sheet, which holds red, green and blue.
        QCOMPARE(button.styleSheet(), QStringLiteral("background-color:#123456"));
        button.setColor(QColor(0x12, 0x34, 0x56, 0x80));
        QCOMPARE(changes.count(), 1);
        QVERIFY(button.setProperty("color", QColor(Qt::red)));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(button.property("color").value<QColor>(), QColor(Qt::red));
    }

    void colorButtonPicksInDialog_data()
    {
        QTest::addColumn<QColor>("picked");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<int>("emitted");

        // Must equal the colour that the test gives the button before it opens the dialog; the
        // last two rows expect that colour to remain.
        const QColor start(Qt::blue);
        QTest::newRow("new colour") << QColor(10, 200, 30, 128) << true << QColor(10, 200, 30, 128) << 1;
        QTest::newRow("same colour") << start << true << start << 0;
        QTest::newRow("cancelled") << QColor(Qt::green) << false << start << 0;
    }

    void colorButtonPicksInDialog()
    {
        QFETCH(QColor, picked);
        QFETCH(bool, accept);
        QFETCH(QColor, expected);
        QFETCH(int, emitted);
        ColorButton button;
        button.setColor(Qt::blue);
        button.show();
        QSignalSpy changes(&button, &ColorButton::colorChanged);
        answerColorDialog(picked, accept);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(button.color(), expected);
        QCOMPARE(changes.count(), emitted);
    }

    void deleteDelegatePaintsButton()
    {
        auto *style = new ButtonRecordingStyle;
        QApplication::setStyle(style);
        DeleteTable table;
        // The cell's own text must not appear, as "Delete" is expected here too. A string other
        // than empty, "0" or "false" converts to true, so this also flags the row; its queued
        // removal does not run, since no event loop turns in this test, and three rows stay to be
        // painted.
        table.model.setData(table.model.index(0, 0), QStringLiteral("hidden"));
        table.view.selectionModel()->select(table.model.index(1, 0), QItemSelectionModel::Select);
        table.view.grab();

        QList<ButtonRecordingStyle::Button> cells;
        for (int row = 0; row < 3; ++row) {
            const QRect rect = table.view.visualRect(table.model.index(row, 0));
            for (const auto &button : std::as_const(style->buttons)) {
                if (button.rect == rect)
                    cells.append(button);
            }
            // The list keeps the matches of earlier rows, so being non-empty is not enough: its
            // last entry has to be this row's.
            QVERIFY2(!cells.isEmpty() && cells.last().rect == rect, "every delete cell shows a button");
            QCOMPARE(cells.last().text, QStringLiteral("Delete"));
            QCOMPARE(cells.last().state, row == 1 ? QStyle::State_Sunken : QStyle::State_None);
        }
        // The application owns its style and deletes the recording one here, so this must follow
        // the last use of its list.
        QApplication::setStyle(QStringLiteral("Fusion"));
    }

    void deleteDelegateLeftClickFlagsRow()
    {
        DeleteTable table;
        table.send(QEvent::MouseButtonPress, Qt::LeftButton, table.centre(1, 0));
        QVERIFY(table.flagged.isEmpty());
        table.send(QEvent::MouseButtonRelease, Qt::LeftButton, table.centre(1, 0));
        QCOMPARE(table.flagged, QStringList{"row 1"});
        QCOMPARE(table.model.rowCount(), 2);
    }

    void deleteDelegateIgnoresOtherClicks_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("pressRow");
        QTest::addColumn<int>("pressColumn");
        QTest::addColumn<int>("releaseRow");

        QTest::newRow("right button") << int(Qt::RightButton) << 1 << 0 << 1;
        QTest::newRow("middle button") << int(Qt::MiddleButton) << 1 << 0 << 1;
        // Press and release both hit a delete cell, but of rows 0 and 2, and neither row may be
        // flagged.
        QTest::newRow("released in another cell") << int(Qt::LeftButton) << 0 << 0 << 2;
        QTest::newRow("pressed outside the column") << int(Qt::LeftButton) << 1 << 1 << 1;
    }

    void deleteDelegateIgnoresOtherClicks()
    {
        QFETCH(int, button);
        QFETCH(int, pressRow);
        QFETCH(int, pressColumn);
        QFETCH(int, releaseRow);
        DeleteTable table;
        const auto mouseButton = Qt::MouseButton(button);
        table.send(QEvent::MouseButtonPress, mouseButton, table.centre(pressRow, pressColumn));
        table.send(QEvent::MouseButtonRelease, mouseButton, table.centre(releaseRow, 0));
        QVERIFY(table.flagged.isEmpty());
        QCOMPARE(table.model.rowCount(), 3);
    }

    // The second release of a double click lands on the row that moved up.
    void deleteDelegateDoubleClickDeletesOneRow()
    {
        DeleteTable table;
        const QPoint pos = table.centre(0, 0);
        table.send(QEvent::MouseButtonPress, Qt::LeftButton, pos);
        table.send(QEvent::MouseButtonRelease, Qt::LeftButton, pos);
        // Qt sends this in place of a second press. The release after it therefore has no press of
        // its own on the row that moved up, and must not delete it.
        table.send(QEvent::MouseButtonDblClick, Qt::LeftButton, pos);
        table.send(QEvent::MouseButtonRelease, Qt::LeftButton, pos);
        QCOMPARE(table.flagged, QStringList{"row 0"});
        QCOMPARE(table.model.rowCount(), 2);
        QCOMPARE(table.model.index(0, 1).data().toString(), QStringLiteral("row 1"));
    }

    void deleteDelegateQuickClicksOnTwoRows()
    {
        DeleteTable table;
        // The lower row goes first, so its removal does not shift the other one. Two full clicks
        // in quick succession both count, unlike a double click.
        for (int row : {2, 0}) {
            const QPoint pos = table.centre(row, 0);
            table.send(QEvent::MouseButtonPress, Qt::LeftButton, pos);
            table.send(QEvent::MouseButtonRelease, Qt::LeftButton, pos);
        }
        QCOMPARE(table.flagged, (QStringList{"row 2", "row 0"}));
        QCOMPARE(table.model.rowCount(), 1);
    }
};

QUIREL_APPLICATION_TEST_MAIN(EntryWidgetsTest)
#include "tst_entrywidgets.moc"
