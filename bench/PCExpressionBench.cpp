// A 20-token formula evaluated with a resolver, against the same arithmetic written in C++.
// Compare the two times: the formula is compiled once and the tree walked for each evaluation.
#include "core/formula/PCExpression.h"
#include "core/tools/PCTools.h"

#include <benchmark/benchmark.h>

namespace {

// 20 tokens: ( A + B ) * C - D / 2 + ROUND ( E * 1.5 , 2 )
const QString kFormula = QStringLiteral("(A + B) * C - D / 2 + ROUND(E * 1.5, 2)");

struct Fields : PCExpTkParser {
    PCVariant GetValueOfToken(const QString& token, PCVariantArray&, bool& handled) override {
        if (token.size() != 1)
            return PCVariant();
        handled = true;
        switch (token.at(0).unicode()) {
        case 'A':
            return PCVariant(12);
        case 'B':
            return PCVariant(30.5);
        case 'C':
            return PCVariant(3);
        case 'D':
            return PCVariant(7.25);
        case 'E':
            return PCVariant(19.99);
        default:
            handled = false;
            return PCVariant();
        }
    }
};

void BM_Formula(benchmark::State& state) {
    Fields fields;
    PCExpTkParserList list{&fields};
    PCExpression e;
    double sum = 0;
    for (auto _ : state) {
        PCVariant v = e.GetValueOfExp(kFormula, &list);
        sum += v.rawDouble();
    }
    benchmark::DoNotOptimize(sum);
    if (sum == 0)
        state.SkipWithError("wrong result");
}
BENCHMARK(BM_Formula)->Iterations(1000000);

void BM_NativeCpp(benchmark::State& state) {
    double a = 12, b = 30.5, c = 3, d = 7.25, e = 19.99;
    double sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(e);
        sum += (a + b) * c - d / 2 + PCTools::roundA(e * 1.5, 2);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_NativeCpp)->Iterations(1000000);

} // namespace
