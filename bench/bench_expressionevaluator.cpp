// Evaluation time against the length of the text: flat sums, products under
// sums, and deeply nested groups. The time per term should stay flat.
#include "ExpressionEvaluator.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

QString flatSum(int terms)
{
    QString text = QStringLiteral("1");
    for (int i = 1; i < terms; ++i)
        text += QStringLiteral("+1");
    return text;
}

QString mixed(int terms)
{
    QString text = QStringLiteral("2.5");
    for (int i = 1; i < terms; ++i)
        text += (i % 3 == 0) ? QStringLiteral("*-1.5") : QStringLiteral("-0.25");
    return text;
}

QString nested(int terms)
{
    return QString(terms, u'(') + QStringLiteral("1") + QString(terms, u')');
}

template <QString (*Make)(int)>
void evaluate(benchmark::State &state)
{
    const QString text = Make(int(state.range(0)));
    for (auto _ : state) {
        const EvaluationResult result = ExpressionEvaluator().evaluate(text);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(evaluate<flatSum>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(evaluate<mixed>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(evaluate<nested>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();

BENCHMARK_MAIN();
