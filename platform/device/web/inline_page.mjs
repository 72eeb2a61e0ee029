// node inline_page.mjs TEMPLATE PROGRAM.js PROGRAM.wasm PAGE.html
// Writes the page: the template with the program's script in place of
// /*@PROGRAM@*/ and its wasm, in base64, in place of @WASM@.
import fs from 'node:fs';

const [template, script, wasm, page] = process.argv.slice(2);
const fail = (why) => {
  console.error(`inline_page: ${why}`);
  process.exit(1);
};

const code = fs.readFileSync(script, 'utf8');
// Inside a <script> element, only its end tag can end it early.
if (/<\/script/i.test(code)) fail(`${script} contains </script and cannot be inlined`);
let html = fs.readFileSync(template, 'utf8');
for (const marker of ['/*@PROGRAM@*/', '@WASM@']) {
  if (html.split(marker).length !== 2) fail(`${template} must have one ${marker}`);
}
// Functions as replacements: nothing in the inserted text is a pattern.
html = html.replace('/*@PROGRAM@*/', () => code);
html = html.replace('@WASM@', () => fs.readFileSync(wasm).toString('base64'));
fs.writeFileSync(page + '.tmp', html);
fs.renameSync(page + '.tmp', page);
