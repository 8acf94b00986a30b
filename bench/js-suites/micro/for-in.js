// for-in over many objects of a few shapes: instances of a constructor
// whose prototype has enumerable methods (assigned, as older code does), and
// small object literals used as records; 3 M keys in all.
function Point(x, y) { this.x = x; this.y = y; this.z = 0; this.label = "p"; }
Point.prototype.norm = function () { return Math.sqrt(this.x * this.x + this.y * this.y); };
Point.prototype.scale = function (k) { this.x *= k; this.y *= k; };

var points = [], records = [];
for (var i = 0; i < 1000; i++) {
    points.push(new Point(i, i + 1));
    records.push({ id: i, name: "n" + i, size: i % 7 });
}

function countKeys(list) {
    var total = 0;
    for (var i = 0; i < list.length; i++) {
        for (var key in list[i])
            total += key.length;
    }
    return total;
}

var sum = 0;
for (var round = 0; round < 250; round++)
    sum += countKeys(points) + countKeys(records);
print(sum);
