// The web page in headless Chromium, against the headless run's frames:
// every pause by keys, Esc, extended and modifier keys, taps and buttons,
// the page's words at the end, and the arithmetic faults of the web build.
// Usage: node web_test.mjs BUILD-WEB-DIR FRAMES-DIR
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, afterEach, before, describe, it } from 'node:test';
import {
  canvasIndices,
  difference,
  exitStatus,
  fileUrl,
  launch,
  readIndexedPng,
  statusText,
  waitForWait,
  waits,
} from './support/browser.mjs';

const [webDir, framesDir] = process.argv.slice(2);
const programPage = path.join(webDir, 'percept.html');
const probePage = path.join(webDir, 'web_probe.html');

const frames = [];
for (let n = 1; n <= 17; n++) {
  frames[n] = readIndexedPng(path.join(framesDir, `frame-${String(n).padStart(4, '0')}.png`));
}
const palette = frames[1].palette;

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});
const pages = [];
afterEach(async () => {
  for (const page of pages.splice(0)) await page.close();
});

// A page on the program, with its errors collected.
async function open(file, query = '', setup = async () => {}) {
  const page = await browser.newPage();
  pages.push(page);
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await setup(page);
  await page.goto(fileUrl(file, query));
  return page;
}

async function expectPicture(page, n, when) {
  const problem = difference(await canvasIndices(page, palette), frames[n].indices);
  assert.equal(problem, null, `${when}: the canvas is not frame ${n}: ${problem}`);
}

// Waits for pause n and checks that the canvas shows its frame.
async function atPause(page, n) {
  await waitForWait(page, n);
  await expectPicture(page, n, `pause ${n}`);
}

// Continues from pause `from` to pause `to` with spaces.
async function advance(page, from, to) {
  for (let n = from; n < to; n++) {
    await atPause(page, n);
    const seen = await waits(page);
    await page.keyboard.press('Space');
    await waitForWait(page, seen + 1);
  }
  await atPause(page, to);
}

describe('the web page', () => {
  it('shows every pause as the headless run does, by all kinds of keys, offline from file://', async () => {
    const requests = [];
    const page = await open(programPage, '', async (page) => {
      await page.setOfflineMode(true);
      page.on('request', (request) => requests.push(request.url()));
      await page.setViewport({ width: 1400, height: 1100 });
    });
    // Each continues one pause; the extended ones are 0 and a scan code.
    const keys = ['Space', 'a', 'Enter', 'Tab', 'Backspace', 'F1', 'ArrowDown', 'PageUp',
      'Home', 'Delete', 'Z', '7', 'F12', 'Insert', 'End', 'F10'];
    for (let n = 1; n <= 16; n++) {
      await atPause(page, n);
      const seen = await waits(page);
      await page.keyboard.press(keys[n - 1]);
      if (n < 16) await waitForWait(page, seen + 1);
    }
    assert.equal(await exitStatus(page), '0');
    await expectPicture(page, 17, 'the end');
    assert.equal(await statusText(page), 'Run complete (exit status 0)');
    assert.equal(await page.title(), 'Neural Net Simulation');
    assert.ok(await page.$eval('#again', (b) => !b.hidden), 'Run again is offered');
    for (const url of requests) assert.match(url, /^(file|data):/, 'nothing comes from the network');
    // The largest whole scale that fits 1400 x 1100 with the bar: 2.
    const box = await page.$eval('#screen', (c) => [c.clientWidth, c.clientHeight, getComputedStyle(c).imageRendering]);
    assert.deepEqual(box, [1280, 960, 'pixelated']);
    assert.deepEqual(page.errors, []);
  });

  for (const n of [1, 8, 16]) {
    it(`ends with status 1 on Esc at pause ${n}, the picture as it stood`, async () => {
      const page = await open(programPage);
      await advance(page, 1, n);
      await page.keyboard.press('Escape');
      assert.equal(await exitStatus(page), '1');
      await expectPicture(page, n, 'after Esc');
      assert.equal(await statusText(page), 'Ended by Esc (exit status 1)');
      assert.deepEqual(page.errors, []);
    });
  }

  it('continues once on an extended key or on each repeat of a held key, never on a modifier', async () => {
    const page = await open(programPage);
    await atPause(page, 1);
    for (const modifier of ['Shift', 'Control', 'Alt', 'Meta', 'CapsLock']) {
      const seen = await waits(page);
      await page.keyboard.press(modifier);
      await waitForWait(page, seen + 1);  // the program woke, looked and waits again
      await expectPicture(page, 1, `after ${modifier} alone`);
    }
    let seen = await waits(page);
    await page.keyboard.press('ArrowRight');
    await waitForWait(page, seen + 1);
    await expectPicture(page, 2, 'after one arrow');
    // Held down: the first press and two repeats.
    for (let n = 3; n <= 5; n++) {
      seen = await waits(page);
      await page.keyboard.down('q');
      await waitForWait(page, seen + 1);
      await expectPicture(page, n, `after ${n - 2} presses of a held key`);
    }
    await page.keyboard.up('q');
    await page.keyboard.press('Escape');
    assert.equal(await exitStatus(page), '1');
  });

  it('advances by itself with ?auto and holds the last picture until a key', async () => {
    const page = await open(programPage, '?auto=0.05');
    // Sixteen pauses that end by themselves, then the hold on the last picture.
    await waitForWait(page, 17);
    await expectPicture(page, 17, 'the hold');
    assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), undefined);
    await page.keyboard.press('Space');
    assert.equal(await exitStatus(page), '0');
    await expectPicture(page, 17, 'the end');
    assert.deepEqual(page.errors, []);
  });

  it('names the bad setting and its valid values, with status 2', async () => {
    for (const [query, words] of [['?auto=soon', /auto.*soon.*0\.05 to 3600/], ['?video=window', /video.*window.*web and auto/]]) {
      const page = await open(programPage, query);
      assert.equal(await exitStatus(page), '2', query);
      const text = await statusText(page);
      assert.match(text, words, query);
      assert.doesNotMatch(text, /PERCEPT_|Usage/, query);
    }
  });

  it('runs with ?video=web', async () => {
    const page = await open(programPage, '?video=web');
    await atPause(page, 1);
    await page.keyboard.press('Escape');
    assert.equal(await exitStatus(page), '1');
  });

  it('is driven by taps and the buttons on a phone, and runs again', async () => {
    const page = await open(programPage, '', async (page) => {
      await page.setViewport({ width: 390, height: 844, hasTouch: true, isMobile: true });
      // A browser of before Uint8Array.fromBase64 decodes the wasm too.
      await page.evaluateOnNewDocument(() => delete Uint8Array.fromBase64);
    });
    for (let n = 1; n <= 16; n++) {
      await atPause(page, n);
      const seen = await waits(page);
      if (n % 2) await page.tap('#screen');
      else await page.tap('#next');
      if (n < 16) await waitForWait(page, seen + 1);
    }
    assert.equal(await exitStatus(page), '0');
    await expectPicture(page, 17, 'the end');
    // The whole screen fits the phone's width, smoothly scaled.
    const box = await page.$eval('#screen', (c) => [c.clientWidth, c.clientHeight, getComputedStyle(c).imageRendering]);
    assert.equal(box[0], 390);
    assert.ok(Math.abs(box[1] - 292.5) <= 1, `height ${box[1]}`);
    assert.equal(box[2], 'auto');

    await page.tap('#again');
    await atPause(page, 1);
    assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), undefined);
    await page.tap('#esc');
    assert.equal(await exitStatus(page), '1');
    assert.equal(await statusText(page), 'Ended by Esc (exit status 1)');
    assert.deepEqual(page.errors, []);
  });

  // The probe page trains with weights that break the arithmetic at one
  // place each; its case comes from the query, as an option.
  // [case, message, pauses before the fault]
  const faults = [
    ['divide', 'Divide by 0', 0],
    ['domain', 'Domain', 0],
    ['overflow', 'Overflow', 0],
    ['sum', 'Overflow', 0],
    ['adjust', 'Overflow', 1],
  ];
  for (const [name, what, pauses] of faults) {
    it(`reports a floating-point fault (${name}) on the page with status 3`, async () => {
      const page = await open(probePage, `?case=${name}`);
      for (let n = 1; n <= pauses; n++) {
        await waitForWait(page, n);
        await page.keyboard.press('Space');
      }
      assert.equal(await exitStatus(page), '3');
      assert.equal(await waits(page), pauses);
      assert.equal(await statusText(page),
        `Floating point error: ${what}.\nAbnormal program termination (exit status 3)`);
      assert.deepEqual(page.errors, []);
    });
  }

  it('shows a graphics error on the page with status 1', async () => {
    const page = await open(probePage, '?case=font');
    assert.equal(await exitStatus(page), '1');
    assert.equal(await statusText(page),
      'Graphics System Error: Font file not found (rowmant.jhf; searched: /nowhere) (exit status 1)');
  });

  it('passes the query to the program as options', async () => {
    const page = await open(probePage, '?case=echo&auto=0.5&flag&text=a+b%20%C3%A9&=skipped&bad=%E0%A4%A');
    assert.equal(await exitStatus(page), '0');
    assert.equal(await statusText(page),
      '[--case=echo] [--auto=0.5] [--flag] [--text=a b é] [--bad=%E0%A4%A] (exit status 0)');
  });

  it('ends a key read with a time limit when the time is up, not on a modifier', async () => {
    const page = await open(probePage, '?case=timeout');
    await waitForWait(page, 2);  // the first read timed out; the second waits
    await page.keyboard.press('Shift');
    await waitForWait(page, 4);  // past the modifier, then the third read
    await page.keyboard.press('x');
    await waitForWait(page, 5);
    await page.keyboard.press('ArrowUp');
    assert.equal(await exitStatus(page), '0');
    const reads = (await statusText(page)).replace(/ \(exit status 0\)$/, '').split('\n');
    assert.deepEqual(reads.map((line) => line.replace(/ after \d+ ms$/, '')), ['-1', '-1', '120', '0', '72']);
    const spent = reads.map((line) => Number(line.match(/(\d+) ms$/)[1]));
    assert.ok(spent[0] >= 200 && spent[1] >= 900, `the limits were kept: ${spent}`);
    assert.ok(spent[2] < 5000, `a key ends the wait: ${spent}`);
    assert.equal(spent[4], 0, 'the second half of an extended key is at hand');
  });

  it('tells Shift+Tab from Tab, as the terminal does', async () => {
    const page = await open(probePage, '?case=keys');
    await waitForWait(page, 1);
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Escape');  // ends the reads, should Shift+Tab be one code
    assert.equal(await exitStatus(page), '0');
    assert.equal(await statusText(page), '0 15 9 (exit status 0)');
  });
});
