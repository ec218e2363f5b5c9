/*
 * Pins down how typed arithmetic becomes a number, first in two evaluators without a widget and
 * then in the NumericEdit field. A table of texts with expected status and result goes through
 * both the fast and the step-by-step evaluator, and random texts then check that the two agree.
 * The field is tested in two stages: reading its text as a number, which evaluates nothing, and
 * ending the edit, which replaces an expression by its result. Text that cannot be evaluated must
 * stay as typed.
 */
#include "ExpressionEvaluator.h"
#include "NumericEdit.h"
#include "StepwiseEvaluator.h"
#include "TestEnvironment.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Held as int because the status column is declared int, and a value streamed into a test row must
// have exactly its column's type.
const int Ok = EvaluationResult::Success;
const int BadNumber = EvaluationResult::InvalidNumber;
const int Syntax = EvaluationResult::SyntaxError;

// A random text over the evaluator's alphabet, in pieces that make
// well-formed expressions likely enough to exercise the arithmetic.
QString randomExpression(QRandomGenerator &random)
{
    // Parentheses, plus and minus are listed twice to double their odds: an opening parenthesis
    // comes up 2 times in 21. Adjacent pieces can merge into new numbers, so "1" then "0.5" reads
    // 10.5, and "3." then "." gives two points.
    static const QStringList pieces{"1", "2", "0", "10", "0.5", ".", "3.", "(", ")", "(", ")",
                                    "*", "/", "+", "-", "+", "-", " ", ",", "x", "\u20ac"};
    QString text;
    // The bound is exclusive, so 0 to 15 pieces are joined and the empty text is tried too.
    const int length = random.bounded(16);
    for (int i = 0; i < length; ++i)
        text += pieces.at(random.bounded(int(pieces.size())));
    return text;
}

} // namespace

class NumericEntryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows expecting an error also expect an empty result text, so an evaluator may not hand back
    // a partial value.
    void evaluate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("result");

        QTest::newRow("precedence") << "2+3*4" << Ok << "14";
        QTest::newRow("group first") << "(2+3)*4" << Ok << "20";
        // Grouping from the right would give 10-(4-3) = 9 here, and 8/(4/2) = 4 in the next row.
        QTest::newRow("subtraction left to right") << "10-4-3" << Ok << "3";
        QTest::newRow("division left to right") << "8/4/2" << Ok << "1";
        QTest::newRow("twelve decimals") << "2/3" << Ok << "0.666666666667";
        QTest::newRow("trailing zeros go") << "10/4" << Ok << "2.5";
        QTest::newRow("no point") << "3*4" << Ok << "12";
        QTest::newRow("negated group") << "-(2+3)" << Ok << "-5";
        QTest::newRow("sign after times") << "2*-3" << Ok << "-6";
        QTest::newRow("plus sign after times") << "2*+3" << Ok << "6";
        QTest::newRow("negative in group") << "2-(-3)" << Ok << "5";
        QTest::newRow("leading plus") << "++3" << Ok << "3";
        QTest::newRow("nested groups") << "((1+2)*(3+4))" << Ok << "21";
        QTest::newRow("points only") << ".5+.5+1." << Ok << "2";
        // In doubles the sum is 0.30000000000000004; rounding to twelve decimals leaves 0.3.
        QTest::newRow("rounding noise gone") << "0.1+0.2" << Ok << "0.3";
        QTest::newRow("spaces and letters skipped") << "2 kg + 3" << Ok << "5";
        QTest::newRow("lone operator in group") << "2(+)3" << Ok << "5";
        // A second sign is accepted after a times sign or at the start of the text, but not after
        // a plus or minus.
        QTest::newRow("plus after plus") << "2+-3" << Syntax << "";
        QTest::newRow("minus after minus") << "2--3" << Syntax << "";
        QTest::newRow("numbers side by side") << "(2 3)" << Syntax << "";
        QTest::newRow("comma splits") << "1,5" << Syntax << "";
        QTest::newRow("two points") << "1..5" << BadNumber << "";
        QTest::newRow("lone point") << "." << BadNumber << "";
        // The syntax error stands first in the text, yet the malformed number decides the status.
        QTest::newRow("bad number wins") << "(2 3) + 1..5" << BadNumber << "";
        QTest::newRow("empty") << "" << Syntax << "";
        QTest::newRow("lone plus") << "+" << Syntax << "";
        QTest::newRow("lone open") << "(" << Syntax << "";
        QTest::newRow("lone close") << ")" << Syntax << "";
        QTest::newRow("trailing times") << "2*" << Syntax << "";
        QTest::newRow("unclosed group") << "(2+3" << Syntax << "";
        QTest::newRow("stray close") << "2+3)" << Syntax << "";
        QTest::newRow("groups side by side") << "(2)(3)" << Syntax << "";
        QTest::newRow("division by zero") << "1/0" << Syntax << "";
        QTest::newRow("negative division by zero") << "-1/0" << Syntax << "";
        QTest::newRow("zero by zero") << "0/0" << Syntax << "";
        // Both factors, 1e300 each, fit in a double; only their product, 1e600, does not.
        QTest::newRow("overflow") << QString("1" + QString(300, '0') + "*1" + QString(300, '0')) << Syntax << "";
    }

    void evaluate()
    {
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(QString, result);
        const EvaluationResult evaluated = ExpressionEvaluator().evaluate(text);
        QCOMPARE(evaluated.status, status);
        QCOMPARE(evaluated.text, result);
        // The same expectations apply to both evaluators, which catches a mistake they share and
        // the random comparison cannot see.
        const EvaluationResult stepwise = evaluateStepwise(text);
        QCOMPARE(stepwise.status, status);
        QCOMPARE(stepwise.text, result);
    }

    // The linear evaluator gives what the literal step-by-step reduction
    // gives, on texts that the table does not think of.
    void agreesWithStepwiseReduction()
    {
        // The fixed seed repeats the same texts on every run, so a failure can be reproduced.
        QRandomGenerator random(20240301);
        int successes = 0;
        for (int i = 0; i < 50000; ++i) {
            const QString text = randomExpression(random);
            const EvaluationResult fast = ExpressionEvaluator().evaluate(text);
            const EvaluationResult stepwise = evaluateStepwise(text);
            if (fast.status != stepwise.status || fast.text != stepwise.text) {
                QFAIL(qPrintable(QStringLiteral("\"%1\": %2 \"%3\", step by step %4 \"%5\"")
                                     .arg(text).arg(fast.status).arg(fast.text)
                                     .arg(stepwise.status).arg(stepwise.text)));
            }
            successes += fast.status == Ok;
        }
        // Without this floor the test could pass by comparing almost nothing but errors.
        QVERIFY2(successes > 1000, "the random texts should evaluate often enough to compare results");
    }

    void longInputsEnd()
    {
        QString sum = "1";
        QString nested;
        for (int i = 0; i < 20000; ++i) {
            sum += "+1";
            // Each round wraps the text so far in one more group: "(1)+", then "((1)+1)+". The
            // open plus at the end is why a 0 is appended before evaluating, and the result equals
            // the depth.
            nested = "(" + nested + "1)+";
        }
        QCOMPARE(ExpressionEvaluator().evaluate(sum).text, QStringLiteral("20001"));
        QCOMPARE(ExpressionEvaluator().evaluate(nested + "0").text, QStringLiteral("20000"));
    }

    void value_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");

        QTest::newRow("decimal") << "12.5" << true << 12.5;
        QTest::newRow("exponent") << "1e3" << true << 1000.0;
        QTest::newRow("spaces around") << " 7 " << true << 7.0;
        QTest::newRow("negative") << "-0.25" << true << -0.25;
        QTest::newRow("infinity") << "inf" << false << 0.0;
        QTest::newRow("negative infinity") << "-inf" << false << 0.0;
        QTest::newRow("not a number") << "nan" << false << 0.0;
        QTest::newRow("overflowing exponent") << "1e400" << false << 0.0;
        QTest::newRow("negative overflowing exponent") << "-1e400" << false << 0.0;
        QTest::newRow("just past the largest") << "1e309" << false << 0.0;
        QTest::newRow("signed overflowing exponent") << "1e+400" << false << 0.0;
        // Far below the smallest positive double, about 4.9e-324. It must be refused, not read as
        // a valid zero; the value is 0 either way, so only the flag tells them apart.
        QTest::newRow("underflowing exponent") << "1e-400" << false << 0.0;
        QTest::newRow("overflowing digits") << QString("1" + QString(310, '0')) << false << 0.0;
        QTest::newRow("largest finite") << "1.7976931348623157e308" << true << 1.7976931348623157e308;
        QTest::newRow("comma") << "1,5" << false << 0.0;
        // Reading the value does not evaluate; the sum counts as a number only once editing has
        // ended.
        QTest::newRow("expression") << "2+3" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }

    void value()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        NumericEdit edit;
        edit.setText(text);
        // Starts as the opposite of the expected answer, so a call that left the flag untouched
        // would fail.
        bool ok = !valid;
        QCOMPARE(edit.value(&ok), value);
        QCOMPARE(ok, valid);
        QCOMPARE(edit.isValid(), valid);
        QCOMPARE(edit.value(), value);
    }

    void editingFinishedEvaluates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");

        QTest::newRow("sum of bags") << "2+3" << "5";
        QTest::newRow("with unit letters") << "20 kg * 3" << "60";
        // Evaluating would drop the trailing zero, as 10/4 gives 2.5, so a text that is already a
        // number has to be left alone.
        QTest::newRow("plain number stays") << "12.50" << "12.50";
        QTest::newRow("exponent stays") << "1e3" << "1e3";
        QTest::newRow("syntax error stays") << "(2 3)" << "(2 3)";
        QTest::newRow("invalid number stays") << "1..5" << "1..5";
        QTest::newRow("division by zero stays") << "1/0" << "1/0";
        QTest::newRow("infinity stays") << "inf" << "inf";
        QTest::newRow("overflowing exponent stays") << "1e400" << "1e400";
        // The form of a number is no expression, whatever its exponent.
        QTest::newRow("signed overflowing exponent stays") << "1e+400" << "1e+400";
        QTest::newRow("negative signed overflowing exponent stays") << "-1E+400" << "-1E+400";
        // If the letter were skipped as in "20 kg * 3", this would read as 1-400 and the field
        // would show -399.
        QTest::newRow("underflowing exponent stays") << "1e-400" << "1e-400";
        QTest::newRow("just past the largest stays") << "2E+308" << "2E+308";
        QTest::newRow("overflowing digits with a point stays")
            << QString("1" + QString(310, '0') + ".5") << QString("1" + QString(310, '0') + ".5");
        QTest::newRow("exponent in a product stays") << "1e308*10" << "1e308*10";
        QTest::newRow("overflowing product stays") << QString("1" + QString(200, '0') + "*1" + QString(200, '0'))
                                                   << QString("1" + QString(200, '0') + "*1" + QString(200, '0'));
    }

    void editingFinishedEvaluates()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        NumericEdit edit;
        edit.show();
        QTest::keyClicks(&edit, typed);
        // Told before editing ends: whether the field will then hold a number.
        const bool becomesNumber = edit.isNumberOnceEvaluated();
        // Return ends the edit and may replace the text, so the prediction has to be taken before
        // it: "2+3" is not yet a number then, but is about to become 5.
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(becomesNumber, edit.isValid());
        // Whatever the field is left holding, it reads as a finite number.
        QVERIFY(std::isfinite(edit.value()));
    }

    void leavingTheFieldEvaluates()
    {
        QWidget window;
        auto *edit = new NumericEdit(&window);
        auto *other = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        // Keyboard focus moves between widgets only in an active window, so the test waits for
        // activation before typing.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QTest::keyClicks(edit, "4*2.5");
        other->setFocus();
        // Retries while events are processed, since the loss of focus may take effect later. No
        // Return is pressed, so leaving the field alone must trigger the evaluation.
        QTRY_COMPARE(edit->text(), QStringLiteral("10"));
    }

private:
    // Built with the test object, hence before the first test function runs, and shared by all of
    // them.
    TestEnvironment m_environment;
};

QTEST_MAIN(NumericEntryTest)
#include "tst_numericentry.moc"
