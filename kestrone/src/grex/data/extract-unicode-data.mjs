// Writes the Unicode data files of the regular-expression engine from the
// pinned packages of package-lock.json (run `npm ci` here first, then
// `node extract-unicode-data.mjs`). The files are committed; the build turns
// them into C++ (kestrone/scripts/gen_grex_unicode_tables.py) and
// needs neither node nor these packages.
//
//   UnicodePropertyClasses.ranges  the members of class ids 4 to 328 and 336,
//                                  Unicode 15.1 and Emoji 15.1, as ranges of
//                                  code points
//   UnicodeStringClasses.txt       the members of the classes of strings, ids
//                                  329 to 335 (Emoji 15.1): code points and
//                                  strings
//   CaseFolding.txt                the simple case folding of Unicode 15.1
//   CaseMapping-11.txt             the upper-case mappings of Unicode 11.0
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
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

// Script values that PropertyValueAliases.txt names but Scripts.txt never
// gives to a code point: their classes are empty.
const unusedScripts = new Set(['Katakana_Or_Hiragana']);

// Every class id with its long name and where its members come from, read
// from the name list: the first table that names an id decides.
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
        if (classes.has(id))
            continue;
        const folder = {
            generalCategoryValueTable: id > 6 ? 'General_Category' : 'Binary_Property',
            binaryPropertyTable: 'Binary_Property',
            scriptValueTable: 'Script',
            scriptExtensionsValueTable: 'Script_Extensions',
            stringPropertyTable: 'Sequence_Property',
        }[table];
        if (!folder)
            throw new Error(`unknown table ${table}`);
        classes.set(id, { longName, source: folder + '/' + longName, ofStrings: table === 'stringPropertyTable' });
    }
    return [...classes.entries()].sort((a, b) => a[0] - b[0]);
}

// "<first>-<last>" or "<code point>" for each run of a sorted list of code points.
function runsOf(codePoints) {
    const runs = [];
    for (let i = 0; i < codePoints.length;) {
        let j = i;
        while (j + 1 < codePoints.length && codePoints[j + 1] === codePoints[j] + 1)
            j++;
        runs.push(i === j ? hex(codePoints[i]) : hex(codePoints[i]) + '-' + hex(codePoints[j]));
        i = j + 1;
    }
    return runs;
}

async function codePointClass(longName, source) {
    if (!existsSync(join(current, source))) {
        if (source.startsWith('Script/') && unusedScripts.has(longName))
            return [];
        throw new Error(`no data for ${source}`);
    }
    const ranges = await load(join(current, source, 'ranges.mjs'));
    return ranges.map((r) => (r.end - r.begin === 1 ? hex(r.begin) : hex(r.begin) + '-' + hex(r.end - 1)));
}

// Longest first, then by code points compared as numbers.
function compareStrings(a, b) {
    if (a.length !== b.length)
        return b.length - a.length;
    for (let i = 0; i < a.length; i++) {
        if (a[i] !== b[i])
            return a[i] - b[i];
    }
    return 0;
}

async function writeClasses() {
    const out = [
        '# Members of the Unicode property classes 4 to 328 and 336 (Unicode 15.1, Emoji 15.1).',
        '# "<class id> <long name> <source>:" then the runs of members, "<first>-<last>" or "<code point>", hex.',
        '# Made by extract-unicode-data.mjs; do not edit.',
    ];
    const strings = [
        '# Members of the classes of strings 329 to 335 (Emoji 15.1). "<class id> <name> <source>:" then the runs',
        '# of its member code points, "<first>-<last>" or "<code point>", hex; then one line per string, its code',
        '# points in hex, longest string first, strings of one length by their code points compared as numbers.',
        '# Made by extract-unicode-data.mjs; do not edit.',
    ];
    for (const [id, { longName, source, ofStrings }] of propertyClasses()) {
        if (!ofStrings) {
            const runs = await codePointClass(longName, source);
            out.push(`${id} ${longName} ${source}:${runs.map((run) => ' ' + run).join('')}`);
            continue;
        }
        const members = (await load(join(current, source, 'index.mjs'))).map((s) => [...s].map((c) => c.codePointAt(0)));
        const singles = members.filter((m) => m.length === 1).map((m) => m[0]).sort((a, b) => a - b);
        const sequences = members.filter((m) => m.length > 1).sort(compareStrings);
        for (let i = 1; i < sequences.length; i++) {
            if (compareStrings(sequences[i - 1], sequences[i]) === 0)
                throw new Error(`${longName}: a string occurs twice`);
        }
        strings.push(`${id} ${longName} ${source}:${runsOf(singles).map((run) => ' ' + run).join('')}`);
        for (const sequence of sequences)
            strings.push(sequence.map(hex).join(' '));
    }
    writeFileSync(join(here, 'UnicodePropertyClasses.ranges'), out.join('\n') + '\n');
    writeFileSync(join(here, 'UnicodeStringClasses.txt'), strings.join('\n') + '\n');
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
