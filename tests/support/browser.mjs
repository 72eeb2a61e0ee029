// Debian's Chromium, headless, driven by puppeteer-core; and what the web
// tests and the benchmark read from the page and from frame files.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const kWidth = 640;
export const kHeight = 480;

// A browser with a profile of its own, removed again by close().
export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'percept-chromium-'));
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
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
  });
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
export async function waitForWait(page, n, timeout = 10000) {
  await page.waitForFunction(
    (n) => document.body.dataset.waiting === '1' && Number(document.body.dataset.waits) >= n,
    { timeout, polling: 'mutation' },
    n,
  );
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

// An indexed-colour PNG as its palette and one hex digit per pixel.
export function readIndexedPng(file) {
  const data = fs.readFileSync(file);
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
  if (!header || header.color !== 3 || header.interlace !== 0) throw new Error(`${file}: not a plain indexed PNG`);
  const { width, height, depth } = header;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = Math.ceil((width * depth) / 8);
  const rows = Buffer.alloc(stride * height);
  const bpp = Math.max(1, depth / 8);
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
