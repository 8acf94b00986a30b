// RegExp searches for a run of units every match holds, in texts where the
// run's first unit is frequent: spaces, tags and Cyrillic words (16-bit
// subjects), each text searched with and without a match; and patterns that
// need one unit somewhere after their start (/\w*q/) over a text without it.
function text(word, count) {
  var parts = [];
  for (var i = 0; i < count; i++)
    parts.push(word + (i % 10));
  return parts.join(' ');
}
var latin = text('lorem ipsum dolor', 60);
var wide = text('\u043f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440', 60);
var tags = text('<a href="x"><b>', 60);
var cases = [
  [/ sit amet/, latin], [/ dolor9 l/, latin],
  [/<i>/, tags], [/<b>2 <a/, tags],
  [/ \u043c\u0438\u0440 /, wide], [/\u043c\u0438\u0440\d \u043f\u0440\u0438/, wide],
  [/ \u043c\u0438\u0440x/, wide],
  [/\w*q/, latin], [/(?:ab)*%/, tags],
];
var found = 0;
for (var round = 0; round < 60000; round++) {
  for (var k = 0; k < cases.length; k++) {
    var m = cases[k][0].exec(cases[k][1]);
    if (m) found += m.index;
  }
}
print(found);
