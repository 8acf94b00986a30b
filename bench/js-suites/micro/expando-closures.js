// Dromaeo's "element.expando = value" and "element.expando" on a plain
// object: a fresh function stored again and again through a key built as
// text + number, then read back the same way; 2 M closures made and
// dropped, 2 M keyed reads.
var holder = { id: 1 };
var num = 10240;

function store() {
    for (var i = 0; i < num; i++)
        holder["test" + num] = function () {};
}

function read() {
    var ret;
    for (var i = 0; i < num; i++)
        ret = holder["test" + num];
    return ret;
}

var functions = 0;
for (var round = 0; round < 200; round++) {
    store();
    if (typeof read() === "function")
        functions++;
}
print(functions);
