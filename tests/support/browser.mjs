// Debian's Chromium or Firefox ESR, headless, driven by puppeteer-core
// (Chromium through its DevTools protocol, Firefox through WebDriver
// BiDi), or WebKitGTK's MiniBrowser through W3C WebDriver (webdriver.mjs,
// with as much of puppeteer's page as the tests use); and what the web tests and the benchmark read from the page and
// from frame and log files.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { launchWebKit } from './webdriver.mjs';

export const kWidth = 640;
export const kHeight = 480;
export const kBrowsers = ['chromium', 'firefox', 'webkit'];

// A browser of the kind named, with a profile of its own, removed again by
// close().
export async function launch(kind = 'chromium') {
  if (!kBrowsers.includes(kind)) throw new Error(`no browser "${kind}": ${kBrowsers.join(' or ')}`);
  if (kind === 'webkit') return launchWebKit();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `percept-${kind}-`));
  let browser;
  if (kind === 'firefox') {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      userDataDir: profile,
    });
  } else {
    const args = [
      '--headless',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      `--user-data-dir=${profile}`,
    ];
    // Chromium's sandbox refuses to run as root.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args,
    });
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}

export function fileUrl(file, query = '') {
  return 'file://' + path.resolve(file) + query;
}

// Resolves once the program waits for a key for the n-th time or more.
// A run that ends first, or a wait that times out, fails saying where the
// page stood.
export async function waitForWait(page, n, timeout = 10000) {
  const atPause = (n) => document.body.dataset.waiting === '1' && Number(document.body.dataset.waits) >= n;
  let failure;
  try {
    await page.waitForFunction(
      (n) => (document.body.dataset.waiting === '1' && Number(document.body.dataset.waits) >= n) ||
        document.body.dataset.exitStatus !== undefined,
      { timeout, polling: 'mutation' },
      n,
    );
    if (await page.evaluate(atPause, n)) return;
    failure = new Error(`the run ended before pause ${n}`);
  } catch (error) {
    failure = error;
  }
  const stood = await page
    .evaluate(() => JSON.stringify({
      waits: document.body.dataset.waits, waiting: document.body.dataset.waiting,
      exit: document.body.dataset.exitStatus, status: document.getElementById('status').textContent,
    }))
    .catch((e) => `unreadable: ${e}`);
  failure.message += ` (waiting for pause ${n}; the page: ${stood})`;
  throw failure;
}

export async function waits(page) {
  return Number(await page.evaluate(() => document.body.dataset.waits));
}

// The exit status once the program has ended.
export async function exitStatus(page, timeout = 10000) {
  await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined, {
    timeout,
    polling: 'mutation',
  });
  return page.evaluate(() => document.body.dataset.exitStatus);
}

export async function statusText(page) {
  return page.evaluate(() => document.getElementById('status').textContent);
}

// The canvas's drawing buffer as palette indices, one hex digit a pixel;
// 'x' for a colour that is not in the palette.
export async function canvasIndices(page, palette) {
  return page.evaluate(
    (palette, width, height) => {
      const canvas = document.getElementById('screen');
      if (canvas.width !== width || canvas.height !== height) return 'size ' + canvas.width + 'x' + canvas.height;
      const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
      const index = new Map(palette.map((c, i) => [(c[0] << 16) | (c[1] << 8) | c[2], i.toString(16)]));
      const out = new Array(width * height);
      for (let i = 0; i < out.length; i++) {
        const p = i * 4;
        out[i] = data[p + 3] === 255 ? index.get((data[p] << 16) | (data[p + 1] << 8) | data[p + 2]) || 'x' : 'x';
      }
      return out.join('');
    },
    palette,
    kWidth,
    kHeight,
  );
}

// How the visible picture shows #screen: its size, and whether it is
// crisp. A pixel is blended when its colour is not in the palette. On a
// whole factor every pixel is the nearest screen pixel's colour; on a
// fraction every pixel that is not blended is, and a row whose screen row
// and its two neighbours are alike (so nothing blends it from above or
// below) has no more blended pixels than its screen row has changes of
// colour, each beside one.
export async function pictureSharpness(page, palette) {
  return page.evaluate(async (palette, width, height) => {
    // The picture is drawn for the next frame; the first fits it, after its callbacks.
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const picture = document.getElementById('picture');
    const W = picture.width;
    const H = picture.height;
    const shown = picture.getContext('2d').getImageData(0, 0, W, H).data;
    const screen = document.getElementById('screen').getContext('2d').getImageData(0, 0, width, height).data;
    const colours = new Set(palette.map((c) => (c[0] << 16) | (c[1] << 8) | c[2]));
    const at = (data, i) => (data[i * 4] << 16) | (data[i * 4 + 1] << 8) | data[i * 4 + 2];
    const sx = (x) => Math.floor(((x + 0.5) * width) / W);
    const sy = (y) => Math.floor(((y + 0.5) * height) / H);
    const result = { width: W, height: H, unlike: 0, blendedRows: 0, worst: null, strayBlend: null };
    const sameRow = (a, b) => {
      if (b < 0 || b >= height) return true;
      for (let x = 0; x < width; x++) if (at(screen, a * width + x) !== at(screen, b * width + x)) return false;
      return true;
    };
    for (let y = 0; y < H; y++) {
      const r = sy(y);
      const still = sameRow(r, r - 1) && sameRow(r, r + 1);
      let blended = 0;
      for (let x = 0; x < W; x++) {
        const colour = at(shown, y * W + x);
        const nearest = at(screen, r * width + sx(x));
        if (!colours.has(colour)) {
          blended++;
          // A blend lies at a change of colour in the screen row.
          const c = sx(x);
          const near = [c - 1, c, c + 1].some((n) => n >= 0 && n + 1 < width &&
            at(screen, r * width + n) !== at(screen, r * width + n + 1));
          if (still && !near && !result.strayBlend) result.strayBlend = [x, y];
        } else if (colour !== nearest) {
          result.unlike++;
        }
      }
      if (!still || blended === 0) continue;
      result.blendedRows++;
      let changes = 0;
      for (let x = 0; x + 1 < width; x++) if (at(screen, r * width + x) !== at(screen, r * width + x + 1)) changes++;
      if (blended > changes && !result.worst) result.worst = { row: y, blended, changes };
    }
    return result;
  }, palette, kWidth, kHeight);
}

// The correction log: its rows as objects of numbers by the header's names.
export function readLog(file) {
  const [header, ...lines] = fs.readFileSync(file, 'utf8').trim().split('\n');
  const names = header.split(',');
  return lines.map((line) => {
    const values = line.split(',').map(Number);
    return Object.fromEntries(names.map((name, i) => [name, values[i]]));
  });
}

// A number as the page writes it (a true minus sign, a leading plus).
export function pageNumber(text) {
  return Number(text.trim().replace('\u2212', '-').replace(/^\+/, ''));
}

// The page as printed on A4: its words (pdftotext) and its first sheet
// as grey levels, one byte a pixel (pdftoppm at 40 dpi).
export async function printed(page) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'percept-print-'));
  try {
    const pdf = path.join(dir, 'page.pdf');
    fs.writeFileSync(pdf, await page.pdf({ format: 'A4', printBackground: true }));
    const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
    execFileSync('pdftoppm', ['-r', '40', '-gray', '-singlefile', pdf, path.join(dir, 'sheet')]);
    const pgm = fs.readFileSync(path.join(dir, 'sheet.pgm'));
    const header = pgm.toString('latin1', 0, 40).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
    if (!header) throw new Error('pdftoppm wrote no plain grey image');
    const [width, height] = [Number(header[1]), Number(header[2])];
    const grey = pgm.subarray(header[0].length, header[0].length + width * height);
    return { text, sheet: { width, height, grey } };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// axe-core's report on the page: the violations of impact serious or critical.
export async function seriousViolations(page) {
  const source = fs.readFileSync(new URL('../../node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');
  await page.evaluate(source);
  const violations = await page.evaluate(async () => (await window.axe.run(document)).violations);
  return violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// A PNG's header, palette and unfiltered rows (no interlace).
function pngRows(data, what) {
  let pos = 8;
  let header = null;
  let palette = [];
  const idat = [];
  while (pos < data.length) {
    const length = data.readUInt32BE(pos);
    const type = data.toString('latin1', pos + 4, pos + 8);
    const body = data.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], color: body[9], interlace: body[12] };
    } else if (type === 'PLTE') {
      palette = [];
      for (let i = 0; i + 2 < body.length; i += 3) palette.push([body[i], body[i + 1], body[i + 2]]);
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + length;
  }
  if (!header || header.interlace !== 0) throw new Error(`${what}: not a plain PNG`);
  const { width, height, depth, color } = header;
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[color];
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = Math.ceil((width * depth * channels) / 8);
  const rows = Buffer.alloc(stride * height);
  const bpp = Math.max(1, (depth * channels) / 8);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= bpp ? rows[y * stride + x - bpp] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? rows[(y - 1) * stride + x - bpp] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = v & 0xff;
    }
  }
  return { header, palette, rows, stride };
}

// An indexed-colour PNG as its palette and one hex digit per pixel.
export function readIndexedPng(file) {
  const { header, palette, rows, stride } = pngRows(fs.readFileSync(file), file);
  if (header.color !== 3) throw new Error(`${file}: not an indexed PNG`);
  const { width, height, depth } = header;
  const out = new Array(width * height);
  const perByte = 8 / depth;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const byte = rows[y * stride + Math.floor(x / perByte)];
      const shift = 8 - depth * ((x % perByte) + 1);
      out[y * width + x] = ((byte >> shift) & ((1 << depth) - 1)).toString(16);
    }
  }
  return { width, height, palette, indices: out.join('') };
}

// An 8-bit RGB or RGBA PNG (a screenshot) as its pixels' [r, g, b].
export function readColourPng(data) {
  const { header, rows, stride } = pngRows(data, 'the screenshot');
  const { width, height, depth, color } = header;
  if (depth !== 8 || (color !== 2 && color !== 6)) throw new Error('the screenshot is not 8-bit RGB');
  const channels = color === 6 ? 4 : 3;
  const at = (x, y) => {
    const i = y * stride + x * channels;
    return [rows[i], rows[i + 1], rows[i + 2]];
  };
  return { width, height, at };
}

// What an element looks like on the screen: its box's pixels, cut from a
// screenshot of the window.
export async function elementPixels(page, selector) {
  const [box, scale] = await page.$eval(selector, async (e) => {
    e.scrollIntoView({ block: 'center' });
    // Once a frame has been drawn with it there.
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    return [e.getBoundingClientRect().toJSON(), devicePixelRatio];
  });
  const shot = readColourPng(await page.screenshot());
  const left = Math.ceil(box.left * scale);
  const top = Math.ceil(box.top * scale);
  const width = Math.floor(box.right * scale) - left;
  const height = Math.floor(box.bottom * scale) - top;
  return { width, height, at: (x, y) => shot.at(left + x, top + y) };
}

// The contrast of two colours, as WCAG reckons it: 1 to 21.
export function contrast(a, b) {
  const luminance = ([r, g, b]) => {
    const linear = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

// Where two index strings first differ and in how many pixels.
export function difference(actual, expected) {
  if (actual.length !== expected.length) return `the picture is "${actual.slice(0, 40)}"`;
  let count = 0;
  let first = -1;
  for (let i = 0; i < actual.length; i++) {
    if (actual[i] !== expected[i]) {
      if (first < 0) first = i;
      count++;
    }
  }
  if (count === 0) return null;
  return `${count} pixels differ, the first at (${first % kWidth}, ${Math.floor(first / kWidth)}): ` +
    `${actual[first]} where ${expected[first]} was expected`;
}
