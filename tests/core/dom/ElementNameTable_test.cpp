#include "core/dom/ElementNameTable.h"
#include "core/dom/QualifiedName.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

// Names that differ only in namespace or prefix, and more local names than
// the table keeps at hand, asked for in turn over several rounds (the table
// grows meanwhile): an equal name always gets the same record, a different
// one never does.
TEST(ElementNameTableTest, EqualNamesShareOneRecordAndOthersNever)
{
    VexaTest::initializeCollectorForTests();
    std::vector<QualifiedName> names;
    String* namespaces[] = { nullptr, AtomicString::createAtomicString("http://www.w3.org/1999/xhtml"),
        AtomicString::createAtomicString("http://www.w3.org/2000/svg") };
    String* prefixes[] = { nullptr, AtomicString::createAtomicString("p") };
    for (int i = 0; i < 80; ++i) {
        String* local = AtomicString::createAtomicString(("name" + std::to_string(i)).c_str());
        for (String* namespaceURI : namespaces) {
            for (String* prefix : prefixes)
                names.push_back(QualifiedName(prefix, namespaceURI, local));
        }
    }
    ElementNameTable table;
    std::vector<const QualifiedName*> first(names.size());
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < names.size(); ++i) {
            // Every round walks the names in another order.
            size_t index = round == 1 ? names.size() - 1 - i : (i * 7 + round) % names.size();
            const QualifiedName* record = table.find(names[index]);
            ASSERT_TRUE(*record == names[index]) << index;
            if (!round)
                first[index] = record;
            else
                ASSERT_EQ(record, first[index]) << "round " << round << " name " << index;
        }
    }
    EXPECT_EQ(std::set<const QualifiedName*>(first.begin(), first.end()).size(), names.size());
    EXPECT_EQ(table.size(), names.size());
}

} // namespace
