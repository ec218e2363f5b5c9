// Fuzzes the expression evaluator over its token alphabet: each input byte
// picks one character, so every input is a text the evaluator has to face.
// Each text must end with a well-formed result that matches the literal
// step-by-step reduction.
#include "ExpressionEvaluator.h"
#include "StepwiseEvaluator.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const char16_t Alphabet[] = u"0123456789.()*/+-, x\u20ac";
constexpr size_t AlphabetSize = sizeof(Alphabet) / sizeof(Alphabet[0]) - 1;

[[noreturn]] void fail(const QString &text, const char *why)
{
    std::fprintf(stderr, "\"%s\": %s\n", qUtf8Printable(text), why);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString text;
    text.reserve(qsizetype(size));
    for (size_t i = 0; i < size; ++i)
        text += QChar(Alphabet[data[i] % AlphabetSize]);

    const EvaluationResult result = ExpressionEvaluator().evaluate(text);
    if (result.status < EvaluationResult::Success || result.status > EvaluationResult::SyntaxError)
        fail(text, "status out of range");
    if ((result.status == EvaluationResult::Success) == result.text.isEmpty())
        fail(text, "result text does not fit the status");
    if (result.status == EvaluationResult::Success) {
        bool ok = false;
        const double value = result.text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            fail(text, "result is not a finite number");
    }
    const EvaluationResult stepwise = evaluateStepwise(text);
    if (stepwise.status != result.status || stepwise.text != result.text)
        fail(text, "differs from the step-by-step reduction");
    return 0;
}

#ifndef QUIREL_WITH_LIBFUZZER
// Without libFuzzer: feed a bounded number of random inputs.
#include <QRandomGenerator>
#include <QtGlobal>

int main()
{
    QRandomGenerator random(1);
    uint8_t buffer[128];
    for (int run = 0; run < 200000; ++run) {
        const size_t size = random.bounded(int(sizeof buffer) + 1);
        for (size_t i = 0; i < size; ++i)
            buffer[i] = uint8_t(random.bounded(256));
        LLVMFuzzerTestOneInput(buffer, size);
    }
    std::printf("200000 random inputs evaluated\n");
    return 0;
}
#endif
