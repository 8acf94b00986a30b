// Local double arithmetic in a loop, the shape of a line-drawing routine:
// a position stepped by a fraction and wrapped at a width, 10 M rounds.
function walk(rounds) {
    var x = 0.5, y = 0.25, dx = 0.37, dy = 0.61, w = 640.5, h = 480.5, hits = 0;
    for (var i = 0; i < rounds; i++) {
        x += dx;
        if (x >= w) { x -= w; hits++; }
        y += dy;
        if (y >= h) { y -= h; hits++; }
    }
    return hits;
}
print(walk(10000000));
