// The page vexa-snapshot renders when it is given no URL, file or HTML text:
// one 800x600 picture of what the engine draws (two fonts, a gradient, a flex
// bar, a table, a transform, inline SVG, a canvas drawing and a line written
// by a script).
#pragma once

namespace VexaSnapshot {

// Used as the view size in device pixels, but just when the command line names no page, gives no
// --html and sets no size. Setting one dimension is enough to turn both defaults off: --width 400
// alone renders this page at 400x240, because the height then stays at the default in Options.
constexpr unsigned kSamplePageWidth = 800;
// The page's footer spells out 800 by 600 as plain text, so a change to either constant needs the
// same change there. Both become the dimensions of the platform image, so they must stay above
// zero.
constexpr unsigned kSamplePageHeight = 600;

// The SAMPLE delimiter is needed because the SVG fill contains a parenthesis followed by a quote,
// which would end a plain raw string early. The script comes after the canvas and the script-line
// paragraph because it looks both up as it runs. Each bar stands on y 120 and is 34 wide in steps
// of 44, and the line passes 4 above each bar's centre. The value 110 at index 5 gives a bar from
// x 230 with its top at y 10, and a line point at 247, 6. Larger or additional values must still
// fit the 320x130 canvas.
constexpr const char* kSamplePage = R"SAMPLE(<!DOCTYPE html>
<html><head><title>Vexa sample</title>
<style>
body { margin: 0; font: 15px "DejaVu Sans", sans-serif; color: #1d2733; background: #fff; }
header { padding: 18px 28px; background: linear-gradient(90deg, #17324d, #2f6f9f 60%, #48a3a0); color: #fff; }
h1 { margin: 0; font: bold 34px "DejaVu Serif", serif; }
header p { margin: 4px 0 0; font-style: italic; }
nav { display: flex; gap: 8px; padding: 10px 28px; background: #e8eef4; }
nav span { flex: 1; padding: 6px 0; text-align: center; border-radius: 6px; background: #fff; border: 1px solid #b8c6d4; }
nav span:first-child { flex: 2; background: #2f6f9f; color: #fff; }
main { display: flex; gap: 24px; padding: 16px 28px; }
section { flex: 1; }
h2 { margin: 0 0 8px; font: bold 17px "DejaVu Serif", serif; color: #17324d; }
table { border-collapse: separate; border-spacing: 0; width: 100%; font-size: 13px; }
th, td { padding: 4px 8px; text-align: left; border-bottom: 1px solid #cfd8e2; }
th { background: #17324d; color: #fff; }
tr:nth-child(odd) td { background: #f2f6fa; }
.tilted { margin: 22px 0 0 40px; width: 150px; padding: 10px; text-align: center; color: #fff;
  background: #c8553d; border-radius: 8px; transform: rotate(-6deg); }
#script-line { margin-top: 18px; font-family: "DejaVu Sans Mono", monospace; font-size: 13px; color: #2f6f9f; }
</style></head>
<body>
<header><h1>Vexa</h1><p>A compact web engine: HTML, CSS, SVG, canvas and JavaScript, painted by Cairo.</p></header>
<nav><span>Flexible boxes</span><span>Tables</span><span>SVG</span><span>Canvas</span></nav>
<main>
<section>
<h2>A table</h2>
<table>
<tr><th>Part</th><th>What it does</th></tr>
<tr><td>Parser</td><td>HTML into a tree</td></tr>
<tr><td>Style</td><td>Cascade and values</td></tr>
<tr><td>Layout</td><td>Blocks, lines, flex, grid</td></tr>
<tr><td>Paint</td><td>Layers through Cairo</td></tr>
</table>
<div class="tilted">A transformed box</div>
<p id="script-line">This line is replaced by a script.</p>
</section>
<section>
<h2>Inline SVG</h2>
<svg width="320" height="120" viewBox="0 0 320 120">
<defs><linearGradient id="g" x1="0" x2="1"><stop offset="0" stop-color="#48a3a0"/><stop offset="1" stop-color="#17324d"/></linearGradient></defs>
<rect x="4" y="10" width="140" height="100" rx="14" fill="url(#g)"/>
<circle cx="210" cy="60" r="46" fill="#f2b134" stroke="#c8553d" stroke-width="6"/>
<path d="M170 105 L250 105 L210 20 Z" fill="none" stroke="#17324d" stroke-width="3"/>
<text x="20" y="68" fill="#fff" font-size="22" font-family="DejaVu Serif">SVG</text>
</svg>
<h2>A canvas</h2>
<canvas id="chart" width="320" height="130"></canvas>
</section>
</main>
<footer style="margin: 8px 28px; padding-top: 8px; border-top: 1px solid #cfd8e2; font-size: 12px; color: #5a6878">Rendered by vexa-snapshot, the engine's page-to-PNG host, at 800&#215;600.</footer>
<script>
var ctx = document.getElementById('chart').getContext('2d');
var values = [38, 72, 55, 96, 64, 110, 84];
for (var i = 0; i < values.length; i++) {
  ctx.fillStyle = 'hsl(' + (200 + i * 12) + ', 55%, ' + (35 + i * 4) + '%)';
  ctx.fillRect(10 + i * 44, 120 - values[i], 34, values[i]);
}
ctx.strokeStyle = '#c8553d';
ctx.lineWidth = 3;
ctx.beginPath();
for (var j = 0; j < values.length; j++)
  ctx[j ? 'lineTo' : 'moveTo'](27 + j * 44, 116 - values[j]);
ctx.stroke();
document.getElementById('script-line').textContent =
  'Written by a script: ' + values.length + ' bars, largest ' + Math.max.apply(null, values) + '.';
</script>
</body></html>
)SAMPLE";

} // namespace VexaSnapshot
