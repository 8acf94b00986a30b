// Compiled-to-JavaScript code's shape: a module function whose heap views
// and globals the inner functions read from the enclosing scope, every
// index a byte address shifted to the view's element size and every result
// truncated with `| 0`; a checksum over a 64 KB heap, 26 M element reads.
function Module(heap) {
    var HEAP8 = new Int8Array(heap), HEAPU8 = new Uint8Array(heap);
    var HEAP16 = new Int16Array(heap), HEAP32 = new Int32Array(heap);
    var rounds = 0;
    function fill(seed) {
        seed = seed | 0;
        var p = 0;
        for (p = 0; (p | 0) < 65536; p = p + 4 | 0) {
            seed = (seed * 1103515245 | 0) + 12345 | 0;
            HEAP32[p >> 2] = seed;
        }
    }
    function mix() {
        var p = 0, s = 0;
        for (p = 0; (p | 0) < 65532; p = p + 4 | 0) {
            s = s + (HEAP32[p >> 2] | 0) | 0;
            s = s ^ (HEAP16[p + 2 >> 1] | 0);
            s = s + (HEAPU8[p + 1 >> 0] | 0) - (HEAP8[p + 3 >> 0] | 0) | 0;
            HEAP32[p >> 2] = s;
        }
        rounds = rounds + 1 | 0;
        return s | 0;
    }
    return { fill: fill, mix: mix };
}
var module = Module(new ArrayBuffer(65536));
module.fill(7);
var check = 0;
for (var round = 0; round < 400; round++)
    check = check ^ module.mix();
print(check);
