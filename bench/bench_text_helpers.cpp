// Throughput of the helpers that every file reader and writer runs per line
// and per value.
#include <benchmark/benchmark.h>

#include <QBuffer>

#include "base/number_format.h"
#include "base/text_helpers.h"

namespace {

// Every line carries five fixed numbers with mixed blanks, commas, semicolons and a tab between
// them, then its own index, and ends in CR LF.
QByteArray sample_file(int lines) {
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes +=
            "  1.0000E+02  2.3456E-01, 3.14159;  -27.5\t0.00012  " + QByteArray::number(i) + "\r\n";
    return bytes;
}

void BM_read_line(benchmark::State& state) {
    const QByteArray bytes = sample_file(10000);
    for (auto _ : state) {
        // The buffer is made anew for each pass, because the loop below leaves it at its end.
        QBuffer buf;
        buf.setData(bytes);
        buf.open(QIODevice::ReadOnly);
        qsizetype chars = 0;
        while (!buf.atEnd()) chars += base::read_line(buf).size();
        benchmark::DoNotOptimize(chars);
    }
    // Counts the raw bytes, line ends included, whatever length read_line returns.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_read_line);

void BM_next_token_and_val(benchmark::State& state) {
    const QString line = "  1.0000E+02  2.3456E-01, 3.14159;  -27.5\t0.00012  42";
    for (auto _ : state) {
        // next_token takes its token off the front of rest, so each pass needs a fresh copy of the
        // line.
        QString rest = line;
        double sum = 0;
        while (!rest.isEmpty()) sum += base::val(base::next_token(rest));
        benchmark::DoNotOptimize(sum);
    }
    // Six is the number of values in the line, 1.0000E+02 to 42; change both together.
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_next_token_and_val);

void BM_format_scientific(benchmark::State& state) {
    double x = 1.2345678e-3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(base::format_number(x, QStringLiteral("0.00000E+00")));
        x *= 1.0001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_format_scientific);

}  // namespace

BENCHMARK_MAIN();
