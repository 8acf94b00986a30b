// Writes the Unicode data files of the regular-expression engine from the
// pinned packages of package-lock.json (run `npm ci` here first, then
// `node extract-unicode-data.mjs`). The files are committed; the build turns
// them into C++ (kestrone/scripts/gen_grex_unicode_tables.py) and
// needs neither node nor these packages.
//
//   UnicodePropertyClasses.ranges  the members of class ids 4 to 95, Unicode 15.1
//                                  and Emoji 15.1, as ranges of code points
//   CaseFolding.txt                the simple case folding of Unicode 15.1
//   CaseMapping-11.txt             the upper-case mappings of Unicode 11.0
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const packages = join(here, 'node_modules', '@unicode');
const current = join(packages, 'unicode-15.1.0');
const legacy = join(packages, 'unicode-11.0.0');

const hex = (codePoint) => codePoint.toString(16).toUpperCase().padStart(4, '0');

async function load(path) {
    return (await import(join(path))).default;
}

// Class ids 4 to 95 and where their members come from, read from the name list.
function propertyClasses() {
    const classes = new Map();
    let table = null;
    for (const line of readFileSync(join(here, 'UnicodePropertyNames.txt'), 'utf8').split('\n')) {
        if (!line || line.startsWith('#'))
            continue;
        const section = /^\[(\w+) \d+\]$/.exec(line);
        if (section) {
            table = section[1];
            continue;
        }
        const [idText, longName] = line.split(' ');
        const id = Number(idText);
        if (id > 95 || classes.has(id))
            continue;
        let source;
        if (id === 95)
            source = 'Script/Unknown';
        else if (table === 'generalCategoryValueTable' && id > 6)
            source = 'General_Category/' + longName;
        else
            source = 'Binary_Property/' + longName;
        classes.set(id, { longName, source });
    }
    return [...classes.entries()].sort((a, b) => a[0] - b[0]);
}

async function writeClasses() {
    const out = [
        '# Members of the Unicode property classes 4 to 95 (Unicode 15.1, Emoji 15.1).',
        '# "<class id> <long name> <source>:" then the runs of members, "<first>-<last>" or "<code point>", hex.',
        '# Made by extract-unicode-data.mjs; do not edit.',
    ];
    for (const [id, { longName, source }] of propertyClasses()) {
        const ranges = await load(join(current, source, 'ranges.mjs'));
        const runs = ranges.map((r) => (r.end - r.begin === 1 ? hex(r.begin) : hex(r.begin) + '-' + hex(r.end - 1)));
        out.push(`${id} ${longName} ${source}: ${runs.join(' ')}`);
    }
    writeFileSync(join(here, 'UnicodePropertyClasses.ranges'), out.join('\n') + '\n');
}

function mappingLines(tag, map) {
    return [...map.entries()]
        .sort((a, b) => a[0] - b[0])
        .map(([from, to]) => `${tag} ${hex(from)} ${(Array.isArray(to) ? to : [to]).map(hex).join(' ')}`);
}

async function writeCaseData() {
    const common = await load(join(current, 'Case_Folding/C/code-points.mjs'));
    const simple = await load(join(current, 'Case_Folding/S/code-points.mjs'));
    writeFileSync(join(here, 'CaseFolding.txt'), [
        '# Simple case folding of Unicode 15.1: "C" (common) and "S" (simple) mappings, "<tag> <from> <to>", hex.',
        '# Made by extract-unicode-data.mjs; do not edit.',
        ...mappingLines('C', common),
        ...mappingLines('S', simple),
    ].join('\n') + '\n');

    const upper = await load(join(legacy, 'Simple_Case_Mapping/Uppercase/code-points.mjs'));
    const special = await load(join(legacy, 'Special_Casing/Uppercase/code-points.mjs'));
    writeFileSync(join(here, 'CaseMapping-11.txt'), [
        '# Upper-case mappings of Unicode 11.0: "U <from> <to>" the simple mapping,',
        '# "F <from> <to>..." the unconditional full mapping where the special casing data has one; hex.',
        '# Made by extract-unicode-data.mjs; do not edit.',
        ...mappingLines('U', upper),
        ...mappingLines('F', special),
    ].join('\n') + '\n');
}

for (const [path, version] of [[current, '15.1.0'], [legacy, '11.0.0']]) {
    const name = JSON.parse(readFileSync(join(path, 'package.json'), 'utf8')).name;
    if (name !== `@unicode/unicode-${version}`)
        throw new Error(`unexpected package ${name} in ${path}`);
}
await writeClasses();
await writeCaseData();
