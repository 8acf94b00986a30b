// A formatter that builds a small function per format character with direct
// eval: the same few texts are evaluated again and again from the same code.
function format(value, pattern) {
  var out = "";
  for (var i = 0; i < pattern.length; i++) {
    var c = pattern.charAt(i);
    out += eval("(function (v) { return '" + c + "' + (v % 7); })")(value);
  }
  return out;
}
var total = 0;
for (var j = 0; j < 40000; j++)
  total += format(j, "Y-m-d H:i").length;
print(total);
