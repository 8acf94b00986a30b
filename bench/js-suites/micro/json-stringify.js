// JSON text of a 10 MB tree of small objects (strings, numbers, booleans,
// null, arrays): stringify alone, the tree built once.
function tree(depth, breadth) {
    var node = { name: "node" + depth, value: depth * 1.5, count: depth * 1000, flags: [true, false, null], children: [] };
    if (depth > 0) {
        for (var i = 0; i < breadth; i++)
            node.children.push(tree(depth - 1, breadth));
    }
    return node;
}
var root = tree(6, 7);
var length = 0;
for (var round = 0; round < 6; round++)
    length += JSON.stringify(root).length;
print(length / 6);
