// Throughput of the engine with the trace discarded: real Java text, and a class with
// many constants and many uses of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "inliner/constant_inliner.h"

namespace {

// The real Java text named by TOVRIN_BENCH_JAVA, or the bundled example repeated.
const std::string& real_java() {
    static const std::string text = [] {
        const char* path = std::getenv("TOVRIN_BENCH_JAVA");
        std::ifstream in(path != nullptr ? path : TOVRIN_EXAMPLE, std::ios::binary);
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string repeated;
        while (repeated.size() < (size_t{8} << 20)) repeated += file;
        return path != nullptr ? file : repeated;
    }();
    return text;
}

// 20,000 constants, each used six times.
const std::string& many_constants() {
    static const std::string text = [] {
        std::string s = "public class Many {\n";
        for (int i = 0; i < 20000; ++i) {
            s += "    static final int C" + std::to_string(i) + " = " + std::to_string(i * 7) +
                 ";\n";
        }
        s += "    static int sum() {\n        int s = 0;\n";
        for (int i = 0; i < 120000; ++i) {
            s += "        s += C" + std::to_string((i * 7919) % 20000) + ";\n";
        }
        s += "        return s;\n    }\n}\n";
        return s;
    }();
    return text;
}

// A generated resource class: 200,000 constants and no use of them, as tools write
// them; with `keyword` other than "final", the same bytes declare nothing. `use`
// goes before the closing brace.
std::string resource_class(const char* keyword, const char* use = "") {
    std::string s = "public final class R {\n";
    char line[80];
    for (int i = 0; i < 200000; ++i) {
        (void)std::snprintf(line, sizeof line, "    public static %s int res_%d = 0x7f%06x;\n",
                            keyword, i, i);
        s += line;
    }
    return s + use + "}\n";
}

void rewrite(benchmark::State& state, const std::string& text) {
    std::string output;
    for (auto _ : state) {
        tovrin::ConstantInliner inliner(text.c_str(), tovrin::TraceSink::discard());
        benchmark::DoNotOptimize(inliner.run(output));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_RealJava(benchmark::State& state) {
    rewrite(state, real_java());
}
// The rewrite as the tool makes it: spans over the text, nothing copied.
void BM_RealJavaSpans(benchmark::State& state) {
    const std::string& text = real_java();
    std::vector<tovrin::TextSpan> output;
    for (auto _ : state) {
        tovrin::ConstantInliner inliner(text.c_str(), tovrin::TraceSink::discard());
        benchmark::DoNotOptimize(inliner.run(output));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// The first pass alone.
void BM_RealJavaCollect(benchmark::State& state) {
    const std::string& text = real_java();
    for (auto _ : state) {
        tovrin::ConstantInliner inliner(text.c_str(), tovrin::TraceSink::discard());
        inliner.collect_constants();
        benchmark::DoNotOptimize(inliner.defs.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
void BM_ManyConstants(benchmark::State& state) {
    rewrite(state, many_constants());
}
// The goal: the table of constants at most three times the cost of the same bytes
// without declarations.
void BM_ResourceTable(benchmark::State& state) {
    static const std::string text = resource_class("final");
    std::vector<tovrin::TextSpan> output;
    for (auto _ : state) {
        tovrin::ConstantInliner inliner(text.c_str(), text.size(), tovrin::TraceSink::discard());
        benchmark::DoNotOptimize(inliner.run(output));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// The same with one use of a constant, for which the name index is made whole.
void BM_ResourceTableUsedOnce(benchmark::State& state) {
    static const std::string text = resource_class("final", "    int last = res_199999;\n");
    std::vector<tovrin::TextSpan> output;
    for (auto _ : state) {
        tovrin::ConstantInliner inliner(text.c_str(), text.size(), tovrin::TraceSink::discard());
        benchmark::DoNotOptimize(inliner.run(output));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
void BM_ResourceTableWithoutDeclarations(benchmark::State& state) {
    static const std::string text = resource_class("FINAL");
    std::vector<tovrin::TextSpan> output;
    for (auto _ : state) {
        tovrin::ConstantInliner inliner(text.c_str(), text.size(), tovrin::TraceSink::discard());
        benchmark::DoNotOptimize(inliner.run(output));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_RealJava)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealJavaSpans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealJavaCollect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyConstants)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResourceTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResourceTableUsedOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResourceTableWithoutDeclarations)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
