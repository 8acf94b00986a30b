// Prints a syntax tree as one S-expression: "(TypeName flags... children...)",
// with identifiers as (Identifier name), literals as (Literal value) and an
// absent child as "null". Used by the tree-dump tool and the golden tests.
#pragma once

#include <string>

namespace Kestrone {

class Node;

std::string printSExpression(Node* node);

} // namespace Kestrone
