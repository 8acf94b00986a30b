// A shell on Node.js for run.py: runs the files named on its command line in
// order, in one realm, as kestrone's and duk's shells do (top-level
// declarations of each file become globals the next file sees), and offers
// `print`, which writes its arguments and a newline to standard output.
//
//     node --jitless bench/js-suites/node-shell.js base.js richards.js tail.js
'use strict';
const fs = require('fs');
const vm = require('vm');

globalThis.print = function print(...values) {
  fs.writeSync(1, values.map(String).join(' ') + '\n');
};

for (const file of process.argv.slice(2))
  vm.runInThisContext(fs.readFileSync(file, 'utf8'), { filename: file });
