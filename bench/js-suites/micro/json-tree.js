// JSON text of a large tree of small objects, and back.
function tree(depth, breadth) {
    var node = { name: "node" + depth, value: depth * 1.5, flags: [true, false, null], children: [] };
    if (depth > 0) {
        for (var i = 0; i < breadth; i++)
            node.children.push(tree(depth - 1, breadth));
    }
    return node;
}
var root = tree(6, 6);
var length = 0;
for (var round = 0; round < 4; round++) {
    var text = JSON.stringify(root);
    length += text.length;
    length += JSON.parse(text).children.length;
}
print(length);
