// The merge sort of runs behind every sort of script values: on inputs of
// every shape (in order, reversed, sawtooth runs, few distinct keys, random)
// and around the run length, its order must be the stable one.
#include "runtime/ArraySort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Kestrone::mergeSort;

// A key and the element's place in the input: equal keys must keep the
// order of their places.
struct Item {
    int key;
    int place;
};

std::vector<Item> items(const std::vector<int>& keys)
{
    std::vector<Item> result;
    for (size_t i = 0; i < keys.size(); i++)
        result.push_back({ keys[i], static_cast<int>(i) });
    return result;
}

std::string describe(const std::vector<Item>& values)
{
    std::string text;
    for (const Item& item : values)
        text += std::to_string(item.key) + ":" + std::to_string(item.place) + " ";
    return text;
}

std::vector<int> shaped(const std::string& shape, size_t count, std::mt19937& random)
{
    std::vector<int> keys(count);
    for (size_t i = 0; i < count; i++) {
        int index = static_cast<int>(i);
        if (shape == "ascending")
            keys[i] = index;
        else if (shape == "descending")
            keys[i] = -index;
        else if (shape == "equal")
            keys[i] = 7;
        else if (shape == "few keys")
            keys[i] = static_cast<int>(random() % 3);
        else if (shape == "sawtooth")
            keys[i] = index % 5;
        else if (shape == "descending pairs")
            keys[i] = -(index / 2);
        else if (shape == "runs of 40")
            keys[i] = (index / 40) % 2 ? 1000 - index : index;
        else if (shape == "sorted with one outlier")
            keys[i] = i == count / 2 ? -1 : index;
        else
            keys[i] = static_cast<int>(random() % 1000);
    }
    return keys;
}

TEST(ArraySortTest, RunsMergeIntoTheStableOrderForEveryShapeAndLength)
{
    const char* shapes[] = { "ascending", "descending", "equal", "few keys", "sawtooth", "descending pairs",
        "runs of 40", "sorted with one outlier", "random" };
    const size_t counts[] = { 0, 1, 2, 3, 31, 32, 33, 63, 64, 65, 100, 257, 1000 };
    std::mt19937 random(12345);
    for (const char* shape : shapes) {
        for (size_t count : counts) {
            SCOPED_TRACE(std::string(shape) + " " + std::to_string(count));
            std::vector<Item> values = items(shaped(shape, count, random));
            std::vector<Item> expected = values;
            std::stable_sort(expected.begin(), expected.end(), [](const Item& x, const Item& y) { return x.key < y.key; });
            std::vector<Item> auxiliary(count);
            mergeSort(values.data(), count, auxiliary.data(), [](const Item& x, const Item& y) { return x.key < y.key; });
            EXPECT_EQ(describe(values), describe(expected));
        }
    }
}

} // namespace
