// Number text in a radix and the Math kernels, each against a baseline in
// the same run: radix texts against the shortest decimal text, the kernels
// against the C library's double functions they replace or wrap.
#include "runtime/FloatMath.h"
#include "runtime/NumberText.h"
#include "runtime/String.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Kestrone::NumberText;

// Numbers with fractions across twenty decades, the same set for every case.
const std::vector<double>& sampleNumbers()
{
    static const std::vector<double> numbers = [] {
        std::mt19937_64 random(11);
        std::uniform_real_distribution<double> unit(0, 1);
        // The size is a power of two because the benchmarks wrap their index with & 1023. A
        // different size would need a different mask in each of them.
        std::vector<double> result(1024);
        // The cast to int comes before the subtraction, so the power runs from 10^-10 to 10^9.
        // Subtracting 10 from the unsigned remainder would wrap for values below 10.
        for (double& number : result)
            number = unit(random) * std::pow(10.0, static_cast<int>(random() % 20) - 10);
        return result;
    }();
    return numbers;
}

void BM_ShortestDecimalText(benchmark::State& state)
{
    const std::vector<double>& numbers = sampleNumbers();
    size_t index = 0;
    for (auto _ : state) {
        std::string text = Kestrone::doubleToECMAScriptString(numbers[index++ & 1023]);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ShortestDecimalText);

void BM_RadixText(benchmark::State& state)
{
    const std::vector<double>& numbers = sampleNumbers();
    unsigned radix = static_cast<unsigned>(state.range(0));
    // One buffer serves the whole run, so the loop times the digit work and no allocation. The
    // decimal baseline above returns a std::string instead.
    char buffer[NumberText::radixBufferSize];
    size_t index = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(NumberText::toRadixText(buffer, radix, numbers[index++ & 1023]));
}
BENCHMARK(BM_RadixText)->Arg(2)->Arg(16)->Arg(36);

void BM_RadixTextOfIntegers(benchmark::State& state)
{
    char buffer[NumberText::radixBufferSize];
    double value = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NumberText::toRadixText(buffer, 16, value));
        // The values go 1, 4, 13, 40 and so on, then start again at 1 once one reaches 1e18. They
        // stay whole even above 2^53, where a double has no fraction bits left.
        value = value < 1e18 ? value * 3 + 1 : 1;
    }
}
BENCHMARK(BM_RadixTextOfIntegers);

// The function is a template argument, so each instance calls one known function and the compiler
// may inline it. The factor of 10 in the loop stretches the arguments to just under 10^10.
template <double (*function)(double)>
void BM_Kernel(benchmark::State& state)
{
    const std::vector<double>& numbers = sampleNumbers();
    size_t index = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(function(numbers[index++ & 1023] * 10));
}

// std::sin and its kin are overloaded, so these wrappers give each one a single double(double)
// signature to name as a template argument.
double librarySin(double x) { return std::sin(x); }
double librarySinh(double x) { return std::sinh(x); }
double libraryCbrt(double x) { return std::cbrt(x); }
double libraryLog1p(double x) { return std::log1p(x); }

BENCHMARK_TEMPLATE(BM_Kernel, librarySin)->Name("BM_LibrarySin");
BENCHMARK_TEMPLATE(BM_Kernel, Kestrone::FloatMath::sin)->Name("BM_KernelSin");
BENCHMARK_TEMPLATE(BM_Kernel, librarySinh)->Name("BM_LibrarySinh");
BENCHMARK_TEMPLATE(BM_Kernel, Kestrone::FloatMath::sinh)->Name("BM_KernelSinh");
BENCHMARK_TEMPLATE(BM_Kernel, libraryCbrt)->Name("BM_LibraryCbrt");
BENCHMARK_TEMPLATE(BM_Kernel, Kestrone::FloatMath::cbrt)->Name("BM_KernelCbrt");
BENCHMARK_TEMPLATE(BM_Kernel, libraryLog1p)->Name("BM_LibraryLog1p");
BENCHMARK_TEMPLATE(BM_Kernel, Kestrone::FloatMath::log1p)->Name("BM_KernelLog1p");
BENCHMARK_TEMPLATE(BM_Kernel, Kestrone::FloatMath::round)->Name("BM_KernelRound");

} // namespace
