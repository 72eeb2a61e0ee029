// The web page in headless Chromium, Firefox or WebKit, against the headless run's
// frames and correction log: every pause by Step and by all kinds of keys,
// Play, Pause, Speed, Restart and Stop, the panel's numbers, the picture's
// size and sharpness, what is seen on a phone and a projector, the lesson
// switch, accessibility, the end, the printed page, the page's words for a
// bad setting, and the arithmetic faults of the web build.
// Usage: node web_test.mjs BUILD-WEB-DIR FRAMES-DIR TRACE.CSV [chromium|firefox|webkit [PART/PARTS]]
// PART/PARTS runs every PARTS-th test from the PART-th on, so that a slow
// browser's tests can be shared by several processes.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, describe, it as nodeIt } from 'node:test';
import {
  canvasIndices,
  contrast,
  difference,
  elementPixels,
  exitStatus,
  fileUrl,
  launch,
  pageNumber,
  pictureSharpness,
  printed,
  readColourPng,
  readIndexedPng,
  readLog,
  seriousViolations,
  statusText,
  waitForWait,
  waits,
} from '../support/browser.mjs';
import { Unsupported } from '../support/webdriver.mjs';

const [webDir, framesDir, traceFile, kind = 'chromium', share = '1/1'] = process.argv.slice(2);
const [part, parts] = share.split('/').map(Number);
let tests = 0;
// WebKitGTK's WebAssembly now and then faults on the page's unchanged
// program (an out-of-bounds access, a font file misread, a run that stops
// short: about one page load in 300, and never in Chromium or Firefox,
// which run the same tests), so a WebKit test that fails is run once more,
// saying so. A fault of the page's own fails there again, and in the
// others.
const kTries = kind === 'webkit' ? 2 : 1;
// What a browser's driver cannot do makes the test skipped, saying why.
const it = (name, body) => (tests++ % parts === part - 1 ? nodeIt(name, async (t) => {
  for (let attempt = 1; ; attempt++) {
    try {
      await body(t);
      return;
    } catch (error) {
      if (error instanceof Unsupported) return t.skip(error.message);
      if (attempt >= kTries) throw error;
      t.diagnostic(`failed once in ${kind}, run again: ${String(error.message).slice(0, 300)}`);
      for (const page of pages.splice(0)) await page.close().catch(() => {});
    }
  }
}) : undefined);
const programPage = path.join(webDir, 'percept.html');
const probePage = path.join(webDir, 'web_probe.html');

const frames = [];
for (let n = 1; n <= 17; n++) {
  frames[n] = readIndexedPng(path.join(framesDir, `frame-${String(n).padStart(4, '0')}.png`));
}
const palette = frames[1].palette;
const log = readLog(traceFile);
// The program's own frames of two experiments, run from their files:
// examples/xor.csv with --passes=2 and examples/narrow.csv.
const experimentsDir = process.env.PERCEPT_EXPERIMENT_FRAMES;
const experimentFrames = (name) => {
  const dir = path.join(experimentsDir, name);
  return fs.readdirSync(dir).filter((f) => f.endsWith('.png')).sort()
    .map((f) => readIndexedPng(path.join(dir, f)));
};
const finished = 'Finished: the unit gets all ten points right';
// A long run: 100 points no line separates, 300 passes, and its log.
const longDir = process.env.PERCEPT_LONG_RUN;
const longRun = {
  points: fs.readFileSync(path.join(longDir, 'points.csv'), 'utf8').trim().split('\n').join(';'),
  log: readLog(path.join(longDir, 'trace.csv')),
};

let browser;
before(async () => {
  browser = await launch(kind);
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
    await page.keyboard.press(' ');
    await waitForWait(page, seen + 1);
  }
  await atPause(page, to);
}

// Resolves once the page has drawn a frame and fitted the picture to it
// (the layout is seen then: WebKit's first frame may come after a pause).
const drawn = (page) => page.evaluate(() => new Promise((resolve) =>
  requestAnimationFrame(() => requestAnimationFrame(resolve))));

// In one trip to the page each: Firefox's $$ makes a handle of each row.
const historyRows = (page) => page.evaluate(() => document.querySelectorAll('#history tbody tr').length);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const buttonName = (page, id) => page.$eval(id, (b) => b.textContent);
const disabled = (page, ids) => page.evaluate((ids) => ids.map((id) => document.querySelector(id).disabled), ids);

// Where data (x, y) is on the window, mapped onto the program's panel as the
// program maps it.
async function dataPlace(page, x, y) {
  const [left, top, right, bottom] = (await page.evaluate(() => document.body.dataset.panel)).split(',').map(Number);
  const box = await page.$eval('#picture', (p) => {
    const r = p.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });
  const w = right - left, h = bottom - top;
  const sx = left + Math.trunc((Math.trunc((w - 20) / 2) * x) / 60 + Math.trunc(w / 2)) + 0.5;
  const sy = top + Math.trunc(-(Math.trunc((h - 20) / 2) * y) / 60 + Math.trunc(h / 2)) + 0.5;
  return [box.x + (sx * box.w) / 640, box.y + (sy * box.h) / 480];
}

const clickData = async (page, x, y) => page.mouse.click(...(await dataPlace(page, x, y)));

// The numbers the panel shows of a correction, by their log column, and
// its point (numbered from 1, the log's row from 0).
async function panelNumbers(page, selector) {
  return page.$eval(selector, (box) => {
    const numbers = {};
    for (const e of box.querySelectorAll('[data-log]')) numbers[e.dataset.log] = e.textContent;
    return { numbers, point: box.querySelector('[data-point]')?.textContent };
  });
}

// The chart's bars and its table's rows, each [first pass, last pass,
// corrections], and the words under it.
const chart = (page) => page.evaluate(() => ({
  bars: [...document.querySelectorAll('#chart-bars rect')].map((r) =>
    [r.dataset.first, r.dataset.last, r.dataset.corrections].map(Number)),
  rows: [...document.querySelectorAll('#chart-table tbody tr')].map((r) => {
    const [first, last = first] = r.cells[0].textContent.split('–').map(Number);
    return [first, last, Number(r.cells[1].textContent)];
  }),
  words: document.getElementById('chart-words').textContent,
}));

// The chart holds the corrections the log has in each pass up to `passes`,
// of its first `count` corrections, added up as many passes a bar as the
// chart says.
async function expectChart(page, rows, count, passes, when) {
  const shown = await chart(page);
  const every = shown.words.match(/^Each bar is (\d+) passes, their corrections added up\.$/);
  const per = every ? Number(every[1]) : 1;
  if (!every) assert.equal(shown.words, passes ? 'One bar a pass.' : 'No correction yet.', when);
  const perPass = new Array(passes).fill(0);
  for (const row of rows.slice(0, count)) perPass[row.pass - 1]++;
  const bars = [];
  for (let first = 1; first <= passes; first += per) {
    const last = Math.min(passes, first + per - 1);
    bars.push([first, last, perPass.slice(first - 1, last).reduce((a, b) => a + b, 0)]);
  }
  assert.deepEqual(shown.bars, bars, `${when}: the chart's bars`);
  assert.deepEqual(shown.rows, bars, `${when}: the chart's table`);
  return per;
}

function expectLogRow(shown, row, when) {
  assert.equal(Number(shown.point), row.row + 1, `${when}: the point`);
  for (const [column, text] of Object.entries(shown.numbers)) {
    assert.ok(column in row, `${when}: ${column} is a log column`);
    // Two decimals: within half a hundredth of the log's number.
    assert.ok(Math.abs(pageNumber(text) - row[column]) <= 0.005 + 1e-9,
      `${when}: ${column} is ${text}, the log has ${row[column]}`);
  }
}

// The unit's answers that the log tells while it held the weights made by
// correction k (0: the starting ones), by point: its class for each point
// it went past without a correction, and for the next correction's point
// the wrong answer it gave. After the last correction it went past all of
// them.
function answersKnown(k, points) {
  const known = new Map();
  const to = k < log.length ? log[k] : { pass: Infinity, row: 0 };
  const from = k > 0 ? log[k - 1] : { pass: 1, row: -1 };
  for (let pass = from.pass; pass <= to.pass && known.size < points; pass++) {
    const first = pass === from.pass ? from.row + 1 : 0;
    const last = pass === to.pass ? to.row - 1 : points - 1;
    for (let row = first; row <= last; row++) known.set(row, 'class');
  }
  if (k < log.length) known.set(to.row, to.output);
  return known;
}

describe(`the web page in ${kind}${parts > 1 ? ` (${share})` : ''}`, () => {
  it('steps through every pause as the headless run does, the panel telling the log\'s numbers', async () => {
    const page = await open(programPage);
    await atPause(page, 1);
    assert.equal(await historyRows(page), 0);
    for (let n = 1; n <= 16; n++) {
      await atPause(page, n);
      // Pauses 3 to 16 follow corrections 1 to 14.
      const corrections = Math.max(0, n - 2);
      if (corrections > 0) {
        const row = log[corrections - 1];
        const shown = await panelNumbers(page, '#current');
        assert.deepEqual(Object.keys(shown.numbers).sort(), Object.keys(row).filter((c) => c !== 'row').sort(),
          `pause ${n}: the correction shows every number of its log line`);
        expectLogRow(shown, row, `pause ${n}`);
      }
      // Each point's answer by the weights now, where the log tells it.
      const marks = await page.evaluate(() =>
        [...document.querySelectorAll('#points tbody tr')].map((r) => [...r.cells].map((c) => c.textContent)));
      assert.equal(marks.length, 10);
      const known = answersKnown(corrections, marks.length);
      assert.ok(known.size > 0);
      for (const [row, answer] of known) {
        const [, x, y, cls, says, now] = marks[row];
        const expected = answer === 'class' ? pageNumber(cls) : answer;
        assert.equal(pageNumber(says), expected, `pause ${n}: the unit's answer for point ${row + 1} (${x}, ${y})`);
        assert.match(now, expected === pageNumber(cls) ? /right/ : /wrong/, `pause ${n}: point ${row + 1}`);
      }
      for (const row of log) {
        assert.deepEqual(marks[row.row].slice(1, 4).map(pageNumber), [row.x, row.y, row.class], `point ${row.row + 1}`);
      }
      await expectChart(page, log, corrections, corrections ? log[corrections - 1].pass : 0, `pause ${n}`);
      const seen = await waits(page);
      await page.click('#step');
      if (n < 16) await waitForWait(page, seen + 1);
    }
    assert.equal(await exitStatus(page), '0');
    await expectPicture(page, 17, 'the end');
    assert.equal(await statusText(page), finished);
    assert.equal(await historyRows(page), log.length);
    for (let i = 0; i < log.length; i++) {
      expectLogRow(await panelNumbers(page, `#history tbody tr:nth-child(${i + 1})`), log[i], `history row ${i + 1}`);
    }
    // The last pass went through every point without a correction.
    await expectChart(page, log, log.length, log[log.length - 1].pass + 1, 'the end');
    assert.deepEqual(page.errors, []);
  });

  it('shows every pause by all kinds of keys, offline from file://, and ends in words', async () => {
    const requests = [];
    // WebKit's driver sees no requests: there the keys alone.
    const page = await open(programPage, '', async (page) => {
      if (kind === 'webkit') return;
      await page.setOfflineMode(true);
      page.on('request', (request) => requests.push(request.url()));
    });
    // Each continues one pause; the extended ones are 0 and a scan code.
    const keys = [' ', 'a', 'Enter', 'b', 'Backspace', 'F1', 'ArrowDown', 'PageUp',
      'Home', 'Delete', 'Z', '7', 'F12', 'Insert', 'End', 'F10'];
    for (let n = 1; n <= 16; n++) {
      await atPause(page, n);
      const seen = await waits(page);
      await page.keyboard.press(keys[n - 1]);
      if (n < 16) await waitForWait(page, seen + 1);
    }
    assert.equal(await exitStatus(page), '0');
    await expectPicture(page, 17, 'the end');
    assert.equal(await statusText(page), finished);
    assert.equal(await page.title(), 'Perceptron learning — percept');
    assert.deepEqual(await disabled(page, ['#play', '#step', '#stop', '#restart']), [true, true, true, false]);
    for (const url of requests) assert.match(url, /^(file|data):/, 'nothing comes from the network');
    assert.deepEqual(page.errors, []);
  });

  // [pause, how it is stopped]
  for (const [n, how] of [[1, 'Escape'], [8, '#stop'], [16, 'Escape']]) {
    it(`stops with status 1 by ${how} at pause ${n}, the picture as it stood`, async () => {
      const page = await open(programPage);
      await advance(page, 1, n);
      if (how.startsWith('#')) await page.click(how);
      else await page.keyboard.press(how);
      assert.equal(await exitStatus(page), '1');
      await expectPicture(page, n, 'after Esc');
      assert.equal(await statusText(page), 'Stopped');
      assert.deepEqual(page.errors, []);
    });
  }

  it('continues once on an extended key or on each repeat of a held key, never on a modifier', async () => {
    const page = await open(programPage);
    await atPause(page, 1);
    // WebDriver BiDi has no CapsLock to press.
    const modifiers = ['Shift', 'Control', 'Alt', 'Meta'].concat(kind === 'chromium' ? ['CapsLock'] : []);
    for (const modifier of modifiers) {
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

  it('plays by itself on Play, one pause at a time, and holds on Pause', async () => {
    const page = await open(programPage);
    await atPause(page, 1);
    assert.equal(await buttonName(page, '#play'), 'Play');
    await page.click('#play');
    assert.equal(await buttonName(page, '#play'), 'Pause');
    // A second a step: every pause is shown, none skipped.
    for (let n = 2; n <= 4; n++) await atPause(page, n);
    await page.click('#play');
    assert.equal(await buttonName(page, '#play'), 'Play');
    const held = await waits(page);
    await expectPicture(page, held, 'on Pause');
    await sleep(2000);
    assert.equal(await waits(page), held, 'no pause passes while paused');
    await expectPicture(page, held, 'two seconds after Pause');
    assert.deepEqual(page.errors, []);
  });

  // The speed's words, shown and spoken, and the seconds a step they say.
  const speedWords = (page) => page.$eval('#speed-value', (o) =>
    [o.textContent, document.getElementById('speed').getAttribute('aria-valuetext')]);
  function stepSeconds(words) {
    if (words === '1 step a second') return 1;
    const every = words.match(/^1 step every ([\d.]+) s$/);
    if (every) return Number(every[1]);
    const rate = words.match(/^([\d.]+) steps a second$/);
    assert.ok(rate, `the speed in words: "${words}"`);
    return 1 / Number(rate[1]);
  }

  it('has a Speed slider that is faster to the right, in words, 1 step every 5 s to 20 a second', async () => {
    const page = await open(programPage);
    await atPause(page, 1);
    assert.deepEqual(await speedWords(page), ['1 step a second', '1 step a second']);
    await page.focus('#speed');
    await page.keyboard.press('Home');
    let [words] = await speedWords(page);
    assert.equal(words, '1 step every 5 s');
    // Each press to the right is faster, and few reach the other end.
    let presses = 0;
    for (;;) {
      await page.keyboard.press('ArrowRight');
      const [next, spoken] = await speedWords(page);
      assert.equal(spoken, next, 'the slider speaks its words');
      if (next === words) break;
      assert.ok(stepSeconds(next) < stepSeconds(words), `${next} after ${words}`);
      words = next;
      assert.ok(++presses <= 20, `${presses} presses and not at the end: ${words}`);
    }
    assert.equal(words, '20 steps a second');
    await page.keyboard.press('Home');
    assert.equal((await speedWords(page))[0], '1 step every 5 s');
    await page.keyboard.press('End');
    assert.equal((await speedWords(page))[0], '20 steps a second');
    assert.equal(await waits(page), 1, 'the slider\'s keys are no step');
    // Played at 20 a second: every pause waited at, none sooner.
    const started = Date.now();
    await page.click('#play');
    assert.equal(await exitStatus(page, 20000), '0');
    const spent = Date.now() - started;
    assert.ok(spent >= 15 * 50 - 20 && spent < 15 * 1000, `15 steps at 20 a second took ${spent} ms`);
    assert.equal(await waits(page), 16);
    await expectPicture(page, 17, 'the end');
    assert.deepEqual(page.errors, []);
  });

  it('takes Speed from ?auto, plays at once, and follows the slider mid-step', async () => {
    // The times of the waits, taken in the page as they begin.
    const page = await open(programPage, '?auto=0.25', (page) => page.evaluateOnNewDocument(() => {
      window.waitTimes = [];
      // A time for every wait begun, even one that a queued key ended
      // before this observer ran.
      new MutationObserver((records) => {
        for (const r of records) if (r.target === document.body) window.waitTimes.push(performance.now());
      }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-waits'] });
    }));
    assert.equal((await speedWords(page))[0], '4 steps a second');
    assert.equal(await buttonName(page, '#play'), 'Pause');
    // Four steps a second can outrun a look at the picture on a busy
    // machine: the pictures of Play are held at one step a second above.
    await waitForWait(page, 6);
    const times = await page.evaluate(() => window.waitTimes);
    const spent = times[5] - times[1];
    // Loose bounds: a late step is made up by the next, and a busy machine
    // is late; 1 s a step, the default, would take 4 s.
    assert.ok(spent >= 3 * 250 && spent < 4000, `four steps of 0.25 s took ${spent} ms: ${times}`);
    // The slider's own keys set the speed and are no step.
    await page.focus('#speed');
    const seen = await waits(page);
    await page.keyboard.press('Home');
    assert.equal((await speedWords(page))[0], '1 step every 5 s');
    await sleep(2000);
    assert.equal(await waits(page), seen, 'a step of 5 s has not passed');
    await page.keyboard.press('End');
    await waitForWait(page, seen + 1, 3000);  // 0.05 s from that step's start: past already
    // To the end by itself.
    assert.equal(await exitStatus(page, 20000), '0');
    await expectPicture(page, 17, 'the end');
    assert.equal(await statusText(page), finished);
    assert.equal(await buttonName(page, '#play'), 'Play');
    assert.deepEqual(page.errors, []);
  });

  // [?auto=, the speed it sets]: the slider's two ends and plain decimals
  // of either form.
  const autoSpeeds = [['5', '1 step every 5 s'], ['0.05', '20 steps a second'], ['5.', '1 step every 5 s'],
    ['.5', '2 steps a second']];
  it('takes ?auto= from the slowest step to the fastest, playing from the start', async () => {
    const page = await open(programPage);
    for (const [seconds, words] of autoSpeeds) {
      await page.goto(fileUrl(programPage, `?auto=${seconds}`));
      await waitForWait(page, 1);
      assert.equal((await speedWords(page))[0], words, `?auto=${seconds}`);
      assert.equal(await buttonName(page, '#play'), 'Pause', `?auto=${seconds} plays`);
    }
    assert.deepEqual(page.errors, []);
  });

  it('starts again from the first pause on Restart, mid-run, while playing and after the end', async () => {
    const page = await open(programPage);
    await advance(page, 1, 5);
    await page.click('#restart');
    await atPause(page, 1);  // the counters blank again
    assert.equal(await waits(page), 1);
    assert.equal(await historyRows(page), 0);
    await page.click('#step');
    await atPause(page, 2);
    await page.click('#play');
    await atPause(page, 3);
    await page.click('#restart');
    await atPause(page, 1);
    await atPause(page, 2);  // still playing
    await page.click('#play');
    await page.click('#stop');
    assert.equal(await exitStatus(page), '1');
    await page.click('#restart');
    await atPause(page, 1);
    assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), undefined);
    assert.equal(await statusText(page), '');
    await advance(page, 1, 3);
    await expectPicture(page, 3, 'a whole new run');
    assert.deepEqual(page.errors, []);
  });

  it('leaves Tab and a focused control\'s own keys to the page, every other key to the program', async () => {
    const page = await open(programPage);
    await atPause(page, 1);
    // Tab reaches every control, and steps nothing. (Not round to the
    // browser's own controls: Firefox's buttons then ignore Space.)
    const ids = ['play', 'step', 'restart', 'stop', 'speed', 'lesson', 'preset', 'rate', 'to-end', 'edit',
      'history-box'];
    const reached = [];
    while (reached.length < 20 && !ids.every((id) => reached.includes(id))) {
      await page.keyboard.press('Tab');
      reached.push(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
    }
    for (const id of ids) assert.ok(reached.includes(id), `Tab reaches ${id}: ${reached}`);
    assert.equal(await waits(page), 1);
    await page.focus('#step');
    await page.keyboard.press(' ');
    await atPause(page, 2);
    await page.keyboard.press('Enter');
    await atPause(page, 3);
    assert.equal(await waits(page), 3, 'Space and Enter on Step were one step each');
    await page.focus('#speed');
    await page.keyboard.press('ArrowRight');
    assert.equal((await speedWords(page))[0], '2 steps a second');
    await page.keyboard.press('x');  // no key of the slider's: the program's
    await atPause(page, 4);
    await page.focus('#history-box');
    await page.keyboard.press('ArrowDown');  // scrolls the table
    await page.focus('#lesson');
    await page.keyboard.press(' ');
    assert.equal(await page.$eval('#panel', (p) => p.hidden), true);
    await page.keyboard.press(' ');
    assert.equal(await page.$eval('#panel', (p) => p.hidden), false);
    assert.equal(await waits(page), 4);
    await page.keyboard.press('Escape');  // on a focused control still the program's Esc
    assert.equal(await exitStatus(page), '1');
    assert.deepEqual(page.errors, []);
  });

  // [width, height, the picture's share of the window it must have]
  const windows = [
    [1920, 969, 'height', 0.75],
    [1366, 768, 'height', 0.75],
    [1280, 720, 'height', 0.75],
    [375, 667, 'width', 0.95],
  ];
  for (const [width, height, side, share] of windows) {
    it(`fills ${width} x ${height} with the picture beside or under the panel, crisp`, async () => {
      const phone = width < height;
      const page = await open(programPage, '', (page) =>
        page.setViewport({ width, height, isMobile: phone, hasTouch: phone }));
      await atPause(page, 1);
      await page.click('#step');
      await atPause(page, 2);
      await drawn(page);
      const [picture, panel] = await page.evaluate(() =>
        ['#picture', '#panel'].map((s) => document.querySelector(s).getBoundingClientRect().toJSON()));
      const got = picture[side] / (side === 'width' ? width : height);
      assert.ok(got >= share, `the picture's ${side} is ${picture[side]}: ${(got * 100).toFixed(1)} %`);
      assert.ok(Math.abs(picture.width * 3 - picture.height * 4) <= 4, `4:3: ${picture.width} x ${picture.height}`);
      assert.ok(picture.right <= width && picture.bottom <= (phone ? Infinity : height), 'the picture is whole');
      if (phone) assert.ok(panel.top >= picture.bottom, 'the panel is under the picture');
      else assert.ok(panel.left >= picture.right && panel.top < height, 'the panel is beside the picture');
      assert.deepEqual(page.errors, []);
      // Held against #screen, the plain screen: the lesson's marks hidden.
      // Shrunk below the screen's size it is smooth, as it must be.
      await page.click('#lesson');
      const sharp = await pictureSharpness(page, palette);
      if (sharp.width < 640) return;
      assert.equal(sharp.worst, null, `at most one blended pixel a change of colour: ${JSON.stringify(sharp.worst)}`);
      assert.equal(sharp.strayBlend, null, `blends only at a change of colour: ${sharp.strayBlend}`);
      assert.ok(sharp.blendedRows > 0, 'a fraction was drawn smoothly');
    });
  }

  // What must be seen at once, without scrolling, beside the whole picture.
  const weights = ['w0_before', 'w1_before', 'threshold_before', 'w0', 'w1', 'threshold'];
  const controls = ['#play', '#step', '#restart', '#stop', '#speed', '#speed-value', '#lesson'];
  // [what, window, the correction's numbers seen, the controls seen, the explanation after the picture]
  const views = [
    ['a phone', { width: 375, height: 667, isMobile: true, hasTouch: true }, ['point', ...weights], [], true],
    ['a phone on its side', { width: 667, height: 375, isMobile: true, hasTouch: true }, [], controls, false],
    ['a projector', { width: 1366, height: 768 }, weights, controls, false],
    ['a projector at 150 % zoom', { width: 911, height: 512, deviceScaleFactor: 1.5 }, [], [], false],
  ];
  for (const [what, view, numbers, seenControls, pictureFirst] of views) {
    it(`shows ${what} (${view.width} x ${view.height}) the whole picture and what goes with it`, async () => {
      const page = await open(programPage, '', (page) => page.setViewport(view));
      await advance(page, 1, 3);  // correction 1 made
      await drawn(page);
      const seen = await page.evaluate((controls) => {
        const inView = (e) => {
          const r = e.getBoundingClientRect();
          const within = (box) => r.top >= box.top - 0.5 && r.left >= box.left - 0.5 &&
            r.bottom <= box.bottom + 0.5 && r.right <= box.right + 0.5;
          // Whole in the window and in the box that scrolls it, if any.
          let box = e.parentElement;
          while (box && box !== document.body && getComputedStyle(box).overflowY === 'visible') box = box.parentElement;
          const window = { top: 0, left: 0, bottom: innerHeight, right: innerWidth };
          return r.height > 0 && within(window) && (box === document.body || !box || within(box.getBoundingClientRect()));
        };
        const numbers = {};
        for (const e of document.querySelectorAll('#current [data-log], #current [data-point]')) {
          numbers[e.dataset.log || 'point'] = inView(e);
        }
        const about = document.getElementById('about');
        const picture = document.getElementById('picture');
        return {
          scrolled: scrollY,
          picture: inView(picture),
          numbers,
          controls: Object.fromEntries(controls.map((s) => [s, inView(document.querySelector(s))])),
          folded: !about.open,
          sideways: document.getElementById('side').scrollWidth - document.getElementById('side').clientWidth,
          aboutAfter: about.getBoundingClientRect().top >= picture.getBoundingClientRect().bottom,
        };
      }, controls);
      assert.equal(seen.scrolled, 0);
      assert.ok(seen.picture, 'the picture is whole in view');
      if (numbers.length) assert.ok(seen.sideways <= 0, `the panel's tables fit its width: ${seen.sideways} px over`);
      for (const name of numbers) assert.equal(seen.numbers[name], true, `${name} of the correction is in view`);
      for (const control of seenControls) assert.equal(seen.controls[control], true, `${control} is in view`);
      if (pictureFirst) {
        assert.ok(seen.aboutAfter, 'the explanation comes after the picture');
        assert.ok(seen.folded, 'the explanation is folded');
      }
      assert.deepEqual(page.errors, []);
    });
  }

  it('says Finished or Stopped over the picture\'s call for a key once the run has ended', async () => {
    // The inside of the screen's bottom line, rows 469 to 477, on the picture:
    // its white pixels (the program's words) and yellow ones (the page's).
    const askLine = (page) => page.evaluate(async () => {
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const picture = document.getElementById('picture');
      const f = picture.width / 640;
      const [x, y] = [Math.ceil(2 * f), Math.ceil(469 * f)];
      const data = picture.getContext('2d').getImageData(x, y, Math.floor(637 * f) - x, Math.floor(478 * f) - y).data;
      let white = 0;
      let yellow = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] > 240 && data[i + 1] > 240 && data[i + 2] > 240) white++;
        else if (data[i] > 200 && data[i + 1] > 200 && data[i + 2] < 120) yellow++;
      }
      return { white, yellow, label: picture.getAttribute('aria-label') };
    });
    // [how the run ends, the word, its last picture]
    for (const [how, word, last] of [['play', 'Finished', 17], ['Escape', 'Stopped', 2]]) {
      const page = await open(programPage);
      await advance(page, 1, 2);
      const asking = await askLine(page);
      assert.ok(asking.white > 0 && asking.yellow === 0, `mid-run the line asks for a key: ${JSON.stringify(asking)}`);
      if (how === 'play') {
        await page.$eval('#speed', (s) => {
          s.value = s.max;
          s.dispatchEvent(new Event('input'));
        });
        await page.click('#play');
      } else {
        await page.keyboard.press(how);
      }
      assert.equal(await exitStatus(page), how === 'play' ? '0' : '1');
      const ended = await askLine(page);
      assert.equal(ended.white, 0, `${word}: no word of the program's is left on the line`);
      assert.ok(ended.yellow > 10, `${word}: the page's word is on the line`);
      assert.match(ended.label, new RegExp(`\\b${word}\\b`));
      await expectPicture(page, last, `${word}: #screen`);
      await page.click('#restart');
      await atPause(page, 1);
      const again = await askLine(page);
      assert.ok(again.white > 0 && again.yellow === 0, `a new run asks for a key again: ${JSON.stringify(again)}`);
      assert.doesNotMatch(again.label, new RegExp(word));
      assert.deepEqual(page.errors, []);
    }
  });

  it('prints the picture and the tables on A4, dark on white, without the controls', async () => {
    const page = await open(programPage);
    await advance(page, 1, 5);  // three corrections made
    const { text, sheet } = await printed(page);
    for (const words of ['Perceptron learning', 'A perceptron is the simplest unit', 'The ten points',
      'Corrections so far', 'Correction 3', 'Corrections in each pass', 'One bar a pass.']) {
      assert.ok(text.includes(words), `"${words}" is printed`);
    }
    for (const row of log.slice(0, 3)) {
      const w1 = (row.w1 < 0 ? '\u2212' : '') + Math.abs(row.w1).toFixed(2);
      assert.ok(text.includes(w1), `the history's w1 ${w1} is printed`);
    }
    for (const control of ['Play', 'Step', 'Restart', 'Stop', 'Speed', 'Show the lesson', 'Back', 'Moment']) {
      assert.doesNotMatch(text, new RegExp(`\\b${control}\\b`), `${control} is not printed`);
    }
    // The picture: the rows mostly black, 4:3, whole on the sheet; the
    // rest white with dark words.
    const { width, height, grey } = sheet;
    const dark = (x, y) => grey[y * width + x] < 60;
    const rows = [];
    for (let y = 0; y < height; y++) {
      let n = 0;
      for (let x = 0; x < width; x++) n += dark(x, y);
      if (n > width / 2) rows.push(y);
    }
    assert.ok(rows.length > 0, 'a picture is printed');
    const [top, bottom] = [rows[0], rows[rows.length - 1]];
    assert.ok(rows.length > 0.9 * (bottom - top + 1), 'the picture is one block');
    const middle = Math.round((top + bottom) / 2);
    let left = 0;
    while (left < width && !dark(left, middle)) left++;
    let right = width - 1;
    while (right > left && !dark(right, middle)) right--;
    const [w, h] = [right - left + 1, bottom - top + 1];
    assert.ok(Math.abs(w / h - 4 / 3) < 0.05 && w > width / 2, `the picture is ${w} x ${h} on a sheet ${width} wide`);
    let white = 0;
    let words = 0;
    for (let y = 0; y < height; y++) {
      if (y >= top && y <= bottom) continue;
      for (let x = 0; x < width; x++) {
        const v = grey[y * width + x];
        if (v > 235) white++;
        else if (v < 120) words++;
      }
    }
    const rest = width * (height - h);
    assert.ok(white > 0.9 * rest, `white around the picture: ${((white / rest) * 100).toFixed(1)} %`);
    assert.ok(words > 0, 'dark words around the picture');
    assert.deepEqual(page.errors, []);
  });

  it('draws a whole factor nearest-neighbour, every pixel its screen pixel', async () => {
    // 960 high leaves 1280 x 960 beside the panel: twice the screen.
    const page = await open(programPage, '', (page) => page.setViewport({ width: 1700, height: 960 }));
    await advance(page, 1, 3);
    await page.click('#lesson');  // the plain screen, as #screen holds it
    const sharp = await pictureSharpness(page, palette);
    assert.deepEqual([sharp.width, sharp.height], [1280, 960]);
    assert.equal(sharp.unlike, 0);
    assert.equal(sharp.blendedRows, 0);
  });

  it('hides and shows the lesson\'s layer and panel by its switch, the plain screen underneath', async () => {
    const page = await open(probePage, '?case=layer', (page) => page.setViewport({ width: 1700, height: 960 }));
    await waitForWait(page, 1);
    // The probe's screen: a white frame (160, 120)-(479, 359); its layer: a
    // red bar (80, 60)-(559, 419), seen only where the screen is black.
    const [black, red, white] = [[0, 0, 0], [0xaa, 0, 0], [0xff, 0xff, 0xff]];
    const seen = () => page.evaluate(async () => {
      // The picture is drawn for the next frame; the first fits it, after its callbacks.
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const c = document.getElementById('picture').getContext('2d');
      const f = document.getElementById('picture').width / 640;
      return [[100, 80], [320, 240], [160, 240], [600, 450]].map(([x, y]) =>
        [...c.getImageData(Math.floor((x + 0.5) * f), Math.floor((y + 0.5) * f), 1, 1).data.slice(0, 3)]);
    });
    const plain = await canvasIndices(page, palette);
    assert.deepEqual(await seen(), [red, red, white, black], 'the layer under the frame');
    await page.click('#lesson');
    assert.equal(await page.$eval('#panel', (p) => p.hidden), true);
    assert.deepEqual(await seen(), [black, black, white, black], 'the screen alone');
    assert.equal(await canvasIndices(page, palette), plain);
    await page.click('#lesson');
    assert.deepEqual(await seen(), [red, red, white, black], 'the layer again');
    assert.equal(await canvasIndices(page, palette), plain);
    assert.equal(plain[240 * 640 + 320], '0', '#screen is the plain screen');
    assert.deepEqual(page.errors, []);
  });

  it('reports no serious accessibility fault at the first pause or at the end', async () => {
    const page = await open(programPage);
    await atPause(page, 1);
    assert.deepEqual(await seriousViolations(page), [], 'at the first pause');
    await page.click('#play');
    await page.$eval('#speed', (s) => {
      s.value = s.max;
      s.dispatchEvent(new Event('input'));
    });
    assert.equal(await exitStatus(page, 20000), '0');
    assert.deepEqual(await seriousViolations(page), [], 'at the end');
    assert.equal(await page.$eval('#current', (e) => e.getAttribute('aria-live')), 'polite');
  });

  // [address, what the one sentence says]
  const badSettings = [
    ['?auto=soon', /^The address sets auto to "soon": .*seconds a step from 0\.05 to 5\.$/],
    ['?auto=9', /auto to "9".*0\.05 to 5/],
    ['?auto=0.04', /auto to "0\.04".*0\.05 to 5/],
    ['?video=window', /^The address sets video to "window": video can be web or auto\.$/],
    ['?video', /^The address names video without a value: video can be web or auto\.$/],
    ['?lesson=2', /^The address sets lesson to "2": lesson can be 0 or 1\.$/],
    // What the program would read otherwise than the address says.
    ['?lesson=', /^The address names lesson without a value: lesson can be 0 or 1\.$/],
    ['?lesson=%00', /^The address sets lesson to a value holding %00, a character no setting can take\.$/],
    ['?video=web%00window', /^The address sets video to a value holding %00/],
    ['?lesson%00=1', /^The address has a setting whose name holds %00/],
    // What the sentence echoes cannot turn it around or pass for an escape.
    ['?auto=%E2%80%AEevil', /^The address sets auto to "\\xe2\\x80\\xaeevil": /],
    ['?auto=a%E2%80%8Bb%E2%80%A8', /^The address sets auto to "a\\xe2\\x80\\x8bb\\xe2\\x80\\xa8": /],
    ['?auto=a%5Cx1b', /^The address sets auto to "a\\\\x1b": /],
    ['?colour%E2%81%A6=red', /does not know, "colour\\xe2\\x81\\xa6"/],
    ['?colour=red', /^The address has a setting this page does not know, "colour"; its settings are video, auto, lesson, points, preset, rate, start, passes and at\.$/],
    ['?vidoe=web', /"vidoe" \(did you mean video\?\)/],
    ['?help', /does not know, "help"/],
    ['?points=1,1,1;1,1,3', /^The address's points cannot be used: point 2: the class is "3", not 1, \+1, -1 or 0\.$/],
    ['?points=1,1', /^The address's points cannot be used: point 1: 2 fields, not 3 \(x,y,class\)\.$/],
    ['?preset=nand', /^The address sets preset to "nand": preset can be ten, and, or, xor or narrow\.$/],
    ['?passes=0', /^The address sets passes to "0": passes can be a whole number from 1 to 100000\.$/],
    ['?at=0', /^The address sets at to "0": at can be a moment of the run, a whole number from 1\.$/],
    ['?at=7.5', /^The address sets at to "7\.5": at can be /],
    ['?at', /^The address sets at to "": at can be /],
    ['?points=', /^The address names points without a value: points can be points as x,y,class joined by ;\.$/],
    ['?points=1,1,1&preset=xor', /^The address's points and preset both name the points to train on; give one\.$/],
  ];
  it('names a bad setting and its valid values in one sentence, with status 2', async () => {
    const page = await open(programPage);
    for (const [query, words] of badSettings) {
      await page.goto(fileUrl(programPage, query));  // one page: a new one each is slow in Firefox
      assert.equal(await exitStatus(page), '2', query);
      const text = await statusText(page);
      assert.match(text, words, query);
      assert.doesNotMatch(text, /PERCEPT_|Usage|--|\n/, query);
      assert.deepEqual(await disabled(page, ['#play', '#step', '#stop', '#restart']), [true, true, true, true], query);
      assert.equal(await waits(page), 0, `${query}: no run`);
    }
  });

  it('runs with ?video=web and with ?lesson=0, the panel folded away then', async () => {
    for (const [query, panel] of [['?video=web', true], ['?lesson=0', false]]) {
      const page = await open(programPage, query);
      await atPause(page, 1);
      assert.equal(await page.$eval('#panel', (p) => !p.hidden), panel, query);
      await page.keyboard.press('Escape');
      assert.equal(await exitStatus(page), '1');
    }
  });

  it('is driven by taps and the buttons on a phone, and starts again', async () => {
    const page = await open(programPage, '', async (page) => {
      await page.setViewport({ width: 390, height: 844, hasTouch: true, isMobile: true });
      // A browser of before Uint8Array.fromBase64 decodes the wasm too.
      await page.evaluateOnNewDocument(() => delete Uint8Array.fromBase64);
    });
    for (let n = 1; n <= 16; n++) {
      await atPause(page, n);
      const seen = await waits(page);
      if (n % 2) await page.tap('#picture');
      else await page.tap('#step');
      if (n < 16) await waitForWait(page, seen + 1);
    }
    assert.equal(await exitStatus(page), '0');
    await expectPicture(page, 17, 'the end');
    assert.equal(await statusText(page), finished);

    await page.tap('#restart');
    await atPause(page, 1);
    assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), undefined);
    await page.tap('#stop');
    assert.equal(await exitStatus(page), '1');
    assert.equal(await statusText(page), 'Stopped');
    assert.deepEqual(page.errors, []);
  });

  // The probe page trains with weights that break the arithmetic at one
  // place each; its case comes from the query, as an option.
  // [case, message, pauses before the fault]
  const faults = [
    ['sum', 'Overflow', 0],
    ['adjust', 'Overflow', 1],
  ];
  for (const [name, what, pauses] of faults) {
    it(`reports a floating-point fault (${name}) on the page with status 3`, async () => {
      const page = await open(probePage, `?case=${name}`);
      for (let n = 1; n <= pauses; n++) {
        await waitForWait(page, n);
        await page.keyboard.press(' ');
      }
      assert.equal(await exitStatus(page), '3');
      assert.equal(await waits(page), pauses);
      assert.equal(await statusText(page), `Floating point error: ${what}.\nAbnormal program termination`);
      assert.deepEqual(page.errors, []);
    });
  }

  // --- Experiments. ---
  const xorPoints = '-30,-30,-1;30,30,-1;-30,30,1;30,-30,1';
  const noLine = /^Not learned in 2 passes: 2 of 4 points still wrong; .* No line separates these points\.$/;

  it('draws ?points= as the program draws the same points from a file, pause by pause to its verdict', async () => {
    const xor = experimentFrames('xor');
    for (const query of [`?points=${xorPoints}&passes=2`, '?preset=xor&passes=2']) {
      const page = await open(programPage, query);
      for (let n = 1; n < xor.length; n++) {
        await waitForWait(page, n);
        const problem = difference(await canvasIndices(page, palette), xor[n - 1].indices);
        assert.equal(problem, null, `${query}: pause ${n} is not the program's frame ${n}: ${problem}`);
        await page.click('#step');
      }
      assert.equal(await exitStatus(page), '0', query);
      assert.equal(difference(await canvasIndices(page, palette), xor[xor.length - 1].indices), null);
      assert.match(await statusText(page), noLine, query);
      assert.match(await page.$eval('#current', (e) => e.textContent), /No line separates these points\./);
      assert.equal(await page.evaluate(() => document.querySelectorAll('#points tbody tr').length), 4);
    }
  });

  it('goes to the end at once, drawing the last picture', async () => {
    const narrow = experimentFrames('narrow');
    const page = await open(programPage, '?preset=narrow');
    await waitForWait(page, 1);
    await page.click('#to-end');
    assert.equal(await exitStatus(page), '0');
    assert.equal(await statusText(page), 'Finished: the unit gets all 8 points right');
    assert.equal(difference(await canvasIndices(page, palette), narrow[narrow.length - 1].indices), null);
    // A pause before training, one for the starting line, one a correction.
    assert.equal(await historyRows(page), narrow.length - 3, 'every correction is in the table');
  });

  // --- The run's history. ---
  const momentWords = (page) => page.$eval('#moment-value', (o) => o.textContent);
  const addressMoment = (page) => page.evaluate(() => new URLSearchParams(location.search).get('at'));

  // At pause n of the ten with `reached` pauses reached: the picture is
  // frame n, and the panel, the table and the chart are as they were there.
  async function expectMoment(page, n, reached, when) {
    await atPause(page, n);
    assert.equal(await momentWords(page), `${n} of ${reached}`, when);
    const corrections = Math.max(0, n - 2);
    if (corrections) expectLogRow(await panelNumbers(page, '#current'), log[corrections - 1], when);
    else assert.match(await page.$eval('#current', (e) => e.textContent), /^No correction yet\./, when);
    assert.equal(await historyRows(page), corrections, `${when}: the table's rows`);
    await expectChart(page, log, corrections, corrections ? log[corrections - 1].pass : 0, when);
    assert.equal(await page.$eval('#back', (b) => b.disabled), n === 1, `${when}: Back`);
  }

  it('goes to any pause reached by Back and the Moment slider, on from there by a key, the address with it', async () => {
    const page = await open(programPage, '', (page) => page.setViewport({ width: 1366, height: 768 }));
    await advance(page, 1, 10);
    assert.equal(await addressMoment(page), null, 'no moment in the address before the timeline moves');
    // [Back, or a key on the focused slider; the pause it goes to]
    for (const [how, n] of [['#back', 9], ['Home', 1], ['End', 10], ['ArrowLeft', 9], ['PageDown', 8], ['#back', 7]]) {
      if (how.startsWith('#')) {
        await page.click(how);
      } else {
        await page.focus('#moment');
        await page.keyboard.press(how);
      }
      await expectMoment(page, n, 10, `${how} to pause ${n}`);
      // The address follows, at most twice a second.
      await page.waitForFunction((n) => new URLSearchParams(location.search).get('at') === String(n), {}, n);
    }
    // A key continues from there, as at any pause; past the pauses reached
    // the timeline grows.
    await page.keyboard.press('x');
    await expectMoment(page, 8, 10, 'a key at pause 7');
    await page.click('#step');
    await page.focus('#moment');
    await page.keyboard.press('End');
    await expectMoment(page, 10, 10, 'End');
    await page.keyboard.press(' ');
    await expectMoment(page, 11, 11, 'Space on the slider');
    // The end is a moment too.
    await page.click('#to-end');
    assert.equal(await exitStatus(page), '0');
    assert.equal(await momentWords(page), '17 of 17, the end');
    await page.focus('#moment');
    await page.keyboard.press('Home');
    await expectMoment(page, 1, 17, 'back from the end');
    assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), undefined, 'the run goes on again');
    await page.keyboard.press('Escape');
    assert.equal(await exitStatus(page), '1');
    assert.deepEqual(page.errors, []);
  });

  it('keeps the chart whole and legible on a phone', async () => {
    const page = await open(programPage, '', (page) =>
      page.setViewport({ width: 375, height: 667, isMobile: true, hasTouch: true }));
    await advance(page, 1, 6);
    const seen = await page.evaluate(() => {
      const box = document.getElementById('chart').getBoundingClientRect();
      const sizes = [...document.querySelectorAll('#chart-heading, .chart-scale span, .chart-passes span, #chart-words')]
        .map((e) => parseFloat(getComputedStyle(e).fontSize));
      return { left: box.left, right: box.right, smallest: Math.min(...sizes) };
    });
    assert.ok(seen.left >= 0 && seen.right <= 375 && seen.right - seen.left > 300, `the chart is whole: ${JSON.stringify(seen)}`);
    assert.ok(seen.smallest >= 12, `its words are ${seen.smallest} px`);
  });

  // [address, the run's frames (null: the ten's), the moment, its words]
  const moments = [
    ['?at=7', null, 7, '7 of 7'],
    ['?at=17', null, 17, '17 of 17, the end'],
    ['?lesson=0&preset=xor&passes=2&at=5', 'xor', 5, '5 of 5'],
  ];
  for (const [query, set, n, words] of moments) {
    it(`opens ${query} at that moment of the run the address names`, async () => {
      const page = await open(programPage, query);
      const expected = set ? experimentFrames(set)[n - 1] : frames[n];
      if (n === 17) assert.equal(await exitStatus(page), '0');
      else await waitForWait(page, n);
      const problem = difference(await canvasIndices(page, palette), expected.indices);
      assert.equal(problem, null, `${query}: the picture is not frame ${n}: ${problem}`);
      assert.equal(await momentWords(page), words);
      assert.equal(await addressMoment(page), String(n));
      if (n === 17) {
        assert.equal(await statusText(page), finished);
      } else if (!set) {
        await expectMoment(page, n, n, query);
        await page.keyboard.press('Enter');
        await expectMoment(page, n + 1, n + 1, `${query}, then a key`);
      }
      assert.deepEqual(page.errors, []);
    });
  }

  it('refuses a moment past the run\'s end in its words', async () => {
    const page = await open(programPage, '?at=18');
    assert.equal(await exitStatus(page), '2');
    assert.equal(await statusText(page), 'The address sets at to "18": this run ends at moment 17.');
    assert.deepEqual(await disabled(page, ['#play', '#step', '#stop', '#restart', '#moment']), [true, true, true, false, true]);
    // Restart starts the run from its first pause, the moment dropped.
    await page.click('#restart');
    await atPause(page, 1);
    assert.equal(await addressMoment(page), null);
  });

  it('goes to the end of a long run answering Pause and Stop, telling its progress, its chart binned and its table cut short', async () => {
    const query = `?points=${longRun.points}&passes=300`;
    const { log: rows } = longRun;
    const page = await open(programPage, query);
    await waitForWait(page, 1);
    const progress = /^To the end: pass \d+, [\d,]+ corrections so far\.$/;
    const told = () => page.waitForFunction((progress) => new RegExp(progress).test(document.getElementById('status').textContent),
      { polling: 20, timeout: 30000 }, progress.source);
    await page.click('#to-end');
    await told();
    assert.equal(await buttonName(page, '#play'), 'Pause');
    // Pause holds it at the next pause, the picture and the panel as there.
    await page.click('#play');
    await page.waitForFunction(() => document.body.dataset.waiting === '1', { polling: 20 });
    const held = await waits(page);
    assert.ok(held > 3 && held < rows.length, `held at pause ${held}`);
    assert.equal(await buttonName(page, '#play'), 'Play');
    assert.equal(await statusText(page), '');
    assert.equal(await momentWords(page), `${held.toLocaleString('en')} of ${held.toLocaleString('en')}`);
    expectLogRow(await panelNumbers(page, '#current'), rows[held - 3], `held at pause ${held}`);
    await expectChart(page, rows, held - 2, rows[held - 3].pass, `held at pause ${held}`);
    const picture = await canvasIndices(page, palette);
    // The same pause from its address, replayed from the start.
    const again = await open(programPage, `${query}&at=${held}`);
    await waitForWait(again, held, 60000);
    assert.equal(difference(await canvasIndices(again, palette), picture), null, `pause ${held} from its address`);
    await page.bringToFront();  // a click waits for a frame, which a tab out of sight never draws

    await page.click('#to-end');
    assert.equal(await exitStatus(page, 60000), '0');
    assert.match(await statusText(page), /^Not learned in 300 passes: \d+ of 100 points still wrong; .* No line separates these points\.$/);
    assert.equal(await expectChart(page, rows, rows.length, 300, 'the end'), 10, 'ten passes a bar');
    // The table: the first corrections and the latest, and how many between.
    const table = await page.evaluate(() => [...document.querySelectorAll('#history tbody tr')].map((r) => r.textContent));
    assert.equal(table.length, 50 + 1 + 150);
    assert.equal(table[50], `${(rows.length - 200).toLocaleString('en')} corrections, 51 to ${rows.length - 150}, ` +
      'left out here: the Moment slider goes to each of them.');
    for (const [i, number] of [[0, 1], [49, 50], [51, rows.length - 149], [200, rows.length]]) {
      const shown = await panelNumbers(page, `#history tbody tr:nth-child(${i + 1})`);
      expectLogRow(shown, rows[number - 1], `the table's row for correction ${number}`);
      assert.equal(await page.$eval(`#history tbody tr:nth-child(${i + 1}) th`, (th) => th.textContent), String(number));
    }

    // Stop ends it on the way.
    await page.click('#restart');
    await waitForWait(page, 1);
    await page.click('#to-end');
    await told();
    await page.click('#stop');
    assert.equal(await exitStatus(page), '1');
    assert.equal(await statusText(page), 'Stopped');
    assert.deepEqual(page.errors, []);
  });

  // [control, what must be seen of it on the screen]
  const legible = [
    ['#preset', 'its words'],
    ['#rate', 'its words'],
    ['#speed', 'its track, end to end'],
    ['#moment', 'its track, end to end'],
  ];
  it('draws the choosers\' words and the slider\'s track so that they stand out, as the system would not', async () => {
    const page = await open(programPage, '', (page) => page.setViewport({ width: 1366, height: 768 }));
    await waitForWait(page, 1);
    for (const [selector, what] of legible) {
      const { width, height, at } = await elementPixels(page, selector);
      if (what === 'its words') {
        // Inside the border, left of a chooser's arrow: the ground is its
        // commonest colour, the words what stands out most from it.
        const counts = new Map();
        const pixels = [];
        for (let y = 4; y < height - 4; y++) {
          for (let x = 4; x < width - 32; x++) {
            const colour = at(x, y);
            pixels.push(colour);
            counts.set(String(colour), (counts.get(String(colour)) || 0) + 1);
          }
        }
        const ground = [...counts].sort((a, b) => b[1] - a[1])[0][0].split(',').map(Number);
        const most = Math.max(...pixels.map((colour) => contrast(colour, ground)));
        assert.ok(most >= 4.5, `${selector}: ${what} stand out ${most.toFixed(2)}:1 from ${ground}`);
      } else {
        // Every column of the box shows something apart from the page's black.
        for (let x = 2; x < width - 2; x++) {
          let most = 1;
          for (let y = 0; y < height; y++) most = Math.max(most, contrast(at(x, y), [0, 0, 0]));
          assert.ok(most >= 3, `${selector}: ${what}: column ${x} of ${width} is ${most.toFixed(2)}:1 to black`);
        }
      }
    }
  });

  // [setting, box, typed, what the address then says (null: refused, the run goes on)]
  const typedNumbers = [
    ['rate', '#rate', '0.0000001', '0.0000001'],
    ['rate', '#rate', '10', '10'],
    ['rate', '#rate', ' 0.5 ', '0.5'],
    ['rate', '#rate', '0', null],
    ['rate', '#rate', '11', null],
    ['rate', '#rate', '10.0000001', null],
    ['rate', '#rate', 'abc', null],
    ['rate', '#rate', '1e-7', null],
    ['rate', '#rate', '-0.5', null],
    ['passes', '#passes', '1', '1'],
    ['passes', '#passes', '100000', '100000'],
    ['passes', '#passes', '0', null],
    ['passes', '#passes', '100001', null],
    ['passes', '#passes', '2.5', null],
    // From the ten's drawn start, 0.46, 0.3 and 0.82, a box at a time.
    ['start', '#start-w0', '-100', '-100,0.3,0.82'],
    ['start', '#start-threshold', '+100', '-100,0.3,+100'],
    ['start', '#start-w1', '.25', '-100,.25,+100'],
    ['start', '#start-w1', '0', '-100,0,+100'],
    ['start', '#start-w1', '100.5', null],
    ['start', '#start-w0', '1e2', null],
    ['start', '#start-threshold', '-', null],
  ];
  const addressOf = (page, name) => page.evaluate((name) => new URLSearchParams(location.search).get(name), name);
  // What a person does in a box: types, then leaves it or presses Enter.
  const enter = (page, selector, text) => page.$eval(selector, (box, text) => {
    box.value = text;
    box.dispatchEvent(new Event('input', { bubbles: true }));
    box.dispatchEvent(new Event('change', { bubbles: true }));
  }, text);
  // A box's mark and the reason it is described by.
  const boxMark = (page, selector) => page.$eval(selector, (box) =>
    [box.getAttribute('aria-invalid'), document.getElementById(box.getAttribute('aria-describedby')).textContent]);
  const kCan = {
    rate: /^Rate can be a number above 0, at most 10: the run goes on with (.+)\.$/,
    passes: /^Passes can be a whole number from 1 to 100000: the run goes on with (.+)\.$/,
    start: /^(w0|w1|threshold) can be a number from \u2212100 to 100: the run goes on with (.+)\.$/,
  };
  for (const setting of ['rate', 'passes', 'start']) {
    it(`reads ${setting} from its boxes as the program reads it, marking what it refuses while the run goes on`, async () => {
      const rows = typedNumbers.filter(([name]) => name === setting);
      const page = await open(programPage, '', (page) => page.setViewport({ width: 1920, height: 1080 }));
      await advance(page, 1, 2);
      for (const [, box, typed, written] of rows) {
        const before = await addressOf(page, setting);
        const seen = await waits(page);
        await enter(page, box, typed);
        if (written !== null) {
          await page.waitForFunction((name, value) => new URLSearchParams(location.search).get(name) === value &&
            document.body.dataset.waits === '1', {}, setting, written);
          assert.deepEqual(await boxMark(page, box), ['false', ''], `${typed}: taken`);
          await page.click('#step');
          await waitForWait(page, 2);
          continue;
        }
        const [invalid, why] = await boxMark(page, box);
        assert.equal(invalid, 'true', `${typed}: marked`);
        const said = why.match(kCan[setting]);
        assert.ok(said, `${typed}: "${why}"`);
        const keeps = setting === 'start' ? (before || '0.46,0.3,0.82').split(',')[['w0', 'w1', 'threshold'].indexOf(said[1])] :
          before || { rate: '0.2', passes: '1000' }[setting];
        assert.equal(said[said.length - 1], keeps, `${typed}: the value the run goes on with`);
        assert.equal(await addressOf(page, setting), before, `${typed}: the address keeps its value`);
        assert.equal(await waits(page), seen, `${typed}: the run goes on`);
        assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), undefined);
        // Put right, the mark goes as it is typed.
        await page.$eval(box, (b) => {
          b.value = '5';
          b.dispatchEvent(new Event('input', { bubbles: true }));
        });
        assert.deepEqual(await boxMark(page, box), ['false', ''], `${typed}: put right`);
        await enter(page, box, typed);
      }
      // The address takes what the boxes take, as the program reads it.
      const probe = await open(programPage);
      for (const [, box, typed, written] of rows) {
        const start = ['0.46', '0.3', '0.82'];
        start[['#start-w0', '#start-w1', '#start-threshold'].indexOf(box)] = typed.trim();
        const value = written || (setting === 'start' ? start.join(',') : typed.trim());
        await probe.goto(fileUrl(programPage, `?${setting}=${encodeURIComponent(value).replace(/%2C/g, ',')}`));
        if (written !== null) {
          await waitForWait(probe, 1);
        } else {
          assert.equal(await exitStatus(probe), '2', `?${setting}=${value}`);
          assert.match(await statusText(probe), new RegExp(`^The address sets ${setting} to `), value);
        }
      }
      assert.deepEqual(page.errors, []);
    });
  }

  it('shows the start the program drew in the Start boxes, and puts a random start in the address', async () => {
    const page = await open(programPage, '?preset=and', (page) => page.setViewport({ width: 1920, height: 1080 }));
    await waitForWait(page, 1);
    const boxes = () => page.evaluate(() => ['w0', 'w1', 'threshold'].map((n) => document.getElementById('start-' + n).value));
    const drawn = await boxes();
    const starting = await page.$eval('#current', (e) => e.textContent);
    drawn.forEach((value, i) => assert.ok(starting.includes(`${['w0', 'w1', 'threshold'][i]} ${Number(value).toFixed(2)}`),
      `${value} is the program's starting weight: ${starting}`));
    for (let round = 0; round < 2; round++) {
      await page.click('#random-start');
      await page.waitForFunction(() => new URLSearchParams(location.search).has('start') && document.body.dataset.waits === '1');
      const start = await addressOf(page, 'start');
      assert.match(start, /^(-?(0|0\.\d\d?|1|0\.\d)),(-?(0|0\.\d\d?|1|0\.\d)),(-?(0|0\.\d\d?|1|0\.\d))$/);
      assert.deepEqual(await boxes(), start.split(','), 'the boxes show the start');
      const words = await page.$eval('#current', (e) => e.textContent);
      const [w0, w1, threshold] = start.split(',').map((v) => Number(v).toFixed(2).replace('-', '\u2212'));
      assert.ok(words.includes(`w0 ${w0}, w1 ${w1}, threshold ${threshold}`), `the run starts there: ${words}`);
      assert.match(page.url(), /\?preset=and&start=/);
    }
  });

  it('ends Edit points on Esc and goes on with the run; a second Esc ends the run', async () => {
    const page = await open(programPage);
    await advance(page, 1, 2);
    await page.click('#edit');
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#edit', (b) => b.getAttribute('aria-pressed')), 'false');
    assert.equal(await page.$eval('#new-class', (s) => s.hidden), true);
    assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), undefined, 'the run goes on');
    await page.keyboard.press(' ');
    await atPause(page, 3);
    await page.keyboard.press('Escape');
    assert.equal(await exitStatus(page), '1');
    assert.deepEqual(page.errors, []);
  });

  // [address, what "What this shows" says of the set]
  const setWords = [
    ['', /^Here it learns on the ten points, 5 O \(class \+1\) and 5 X \(class \u22121\):.* until it gets all ten right or ends unlearned\.$/],
    ['?preset=and', /^Here it learns on the “and” set’s 4 points, 1 O \(class \+1\) and 3 X \(class \u22121\):.* all 4 right /],
    ['?preset=narrow', /the “narrow” set’s 8 points, 4 O \(class \+1\) and 4 X /],
    ['?points=1,1,1', /^Here it learns on your own 1 point, 1 O \(class \+1\) and 0 X \(class \u22121\):.* until it gets the 1 point right /],
    ['?points=1,1,-1;2,2,-1', /your own 2 points, 0 O \(class \+1\) and 2 X \(class \u22121\):.* all 2 right /],
  ];
  it('names in "What this shows" the set it trains on: its count and its classes', async () => {
    const page = await open(programPage);
    for (const [query, words] of setWords) {
      await page.goto(fileUrl(programPage, query));
      await waitForWait(page, 1);
      assert.match((await page.$eval('#set-words', (p) => p.textContent)).replace(/\s+/g, ' '), words, query);
    }
  });

  it('tells a correction whose line has no slope as such, not as slope 0', async () => {
    // The one correction makes w1 exactly 0: the line stands upright.
    const page = await open(programPage, '?points=0,1,1&start=1,-0.4,0');
    for (const n of [1, 2]) {
      await waitForWait(page, n);
      await page.click('#step');
    }
    await waitForWait(page, 3);
    const told = (await page.$eval('#current', (e) => e.textContent)).replace(/\s+/g, ' ');
    assert.match(told, /The new line has no slope: w1 is 0/);
    assert.doesNotMatch(told, /slope 0\.00/);
  });

  it('says where the editing is why a click takes no point away or adds none', async () => {
    // 100 points on a grid that leaves (30, 45) free.
    const hundred = [];
    for (let i = 0; i < 100; i++) hundred.push(`${-55 + (i % 10) * 10},${-50 + Math.floor(i / 10) * 10},${i % 2 ? 1 : -1}`);
    // [address, the data point clicked, what is said]
    for (const [query, [x, y], said] of [
      ['?points=10,10,1', [10, 10], /^The last point stays: a set has at least 1 point\./],
      [`?points=${hundred.join(';')}`, [30, 45], /^No point added: a set has at most 100 points\./],
    ]) {
      const page = await open(programPage, query, (page) => page.setViewport({ width: 1366, height: 768 }));
      await waitForWait(page, 1);
      await page.click('#edit');
      const before = page.url();
      await clickData(page, x, y);
      await page.waitForFunction(() => document.getElementById('edit-why').textContent !== '');
      assert.match(await page.$eval('#edit-why', (p) => p.textContent), said);
      assert.equal(await page.$eval('#edit-why', (p) => p.getAttribute('role')), 'status');
      assert.equal(page.url(), before, 'the set is as it was');
      assert.equal(await waits(page), 1);
      // The words go with the editing.
      await page.click('#edit');
      assert.equal(await page.$eval('#edit-why', (p) => p.textContent), '');
    }
  });

  // What the page downloads: a link it clicks is taken, not followed.
  const catchDownloads = (page) => page.evaluate(() => {
    window.downloads = [];
    HTMLAnchorElement.prototype.click = function () {
      window.downloads.push({ name: this.download, url: this.href });
    };
  });
  // The n-th download: its name and bytes.
  async function downloaded(page, n) {
    await page.waitForFunction((n) => window.downloads.length >= n, { polling: 50, timeout: 30000 }, n);
    const { name, base64 } = await page.evaluate(async (n) => {
      const { name, url } = window.downloads[n - 1];
      const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return { name, base64: btoa(text) };
    }, n);
    return { name, bytes: Buffer.from(base64, 'base64') };
  }
  // A GIF's frames: where each begins (its graphics control block) and
  // its delay; and where the trailer is.
  function gifFrames(bytes) {
    const table = (packed) => (packed & 0x80 ? 3 << ((packed & 7) + 1) : 0);
    let at = 13 + table(bytes[10]);
    const frames = [];
    const skipBlocks = () => {
      while (bytes[at] !== 0) at += bytes[at] + 1;
      at++;
    };
    while (bytes[at] !== 0x3b) {
      if (bytes[at] === 0x21) {
        if (bytes[at + 1] === 0xf9) frames.push({ start: at, delay: bytes.readUInt16LE(at + 4) });
        at += 2;
        skipBlocks();
      } else {
        assert.equal(bytes[at], 0x2c, `a GIF block at ${at}`);
        at += 11 + table(bytes[at + 9]);
        skipBlocks();
      }
    }
    return { frames, trailer: at };
  }

  it('saves the run to the moment shown as the GIF that --record writes, by the program\'s own encoder', async () => {
    // percept --preset=and --lesson --auto=0.05 --record, as the page at
    // its fastest speed.
    const whole = fs.readFileSync(process.env.PERCEPT_AND_GIF);
    const { frames: wholeFrames, trailer } = gifFrames(whole);
    const page = await open(programPage, '?preset=and');
    await waitForWait(page, 1);
    await catchDownloads(page);
    await page.focus('#speed');
    await page.keyboard.press('End');
    for (let n = 1; n < 3; n++) {
      await page.click('#step');
      await waitForWait(page, n + 1);
    }
    await page.click('#save-gif');
    const early = await downloaded(page, 1);
    assert.equal(early.name, 'percept-moments-1-to-3.gif');
    // The whole run's GIF cut after its third picture, held as the last.
    const [, , third, fourth] = wholeFrames;
    const held = Buffer.from(whole.subarray(0, fourth.start));
    held.writeUInt16LE(400, third.start + 4);
    assert.ok(early.bytes.equals(Buffer.concat([held, Buffer.from([0x3b])])),
      `the GIF to moment 3 (${early.bytes.length} bytes) is the whole run's cut there (${held.length + 1})`);
    await waitForWait(page, 3);  // the run shown goes on as it was
    await page.click('#to-end');
    assert.equal(await exitStatus(page), '0');
    await page.click('#save-gif');
    const all = await downloaded(page, 2);
    assert.equal(all.name, `percept-moments-1-to-${wholeFrames.length}.gif`);
    assert.equal(trailer, whole.length - 1);
    assert.ok(all.bytes.equals(whole), `the page's GIF (${all.bytes.length} bytes) is --record's (${whole.length})`);
    assert.deepEqual(page.errors, []);
  });

  it('saves the picture shown as a PNG at the screen\'s size or twice it', async () => {
    const page = await open(programPage, '?lesson=0&at=5');
    await waitForWait(page, 5);
    await catchDownloads(page);
    // [size chosen, the PNG's factor]
    for (const [n, factor] of [[1, 1], [2, 2]]) {
      await page.select('#save-size', String(factor));
      await page.click('#save-picture');
      const { name, bytes } = await downloaded(page, n);
      assert.equal(name, 'percept-moment-5.png');
      const png = readColourPng(bytes);
      assert.deepEqual([png.width, png.height], [640 * factor, 480 * factor]);
      const index = new Map(palette.map((c, i) => [String(c), i.toString(16)]));
      let saved = '';
      for (let y = 0; y < png.height; y++) {
        for (let x = 0; x < png.width; x++) saved += index.get(String(png.at(x, y))) || 'x';
      }
      // Frame 5, each pixel a square of factor x factor.
      let expected = '';
      for (let y = 0; y < 480; y++) {
        const row = [...frames[5].indices.slice(y * 640, (y + 1) * 640)].map((p) => p.repeat(factor)).join('');
        expected += row.repeat(factor);
      }
      assert.ok(saved === expected, `the PNG at ${factor} times is not frame 5: ${difference(saved, expected)}`);
    }
    assert.deepEqual(page.errors, []);
  });

  it('tells the pointer\'s x and y over the panel and, in Edit points, what a click there would do', async () => {
    const page = await open(programPage, '', (page) => page.setViewport({ width: 1366, height: 768 }));
    await waitForWait(page, 1);
    const said = () => page.$eval('#pointer', (p) => p.innerText.trim());
    const hint = await said();
    assert.match(hint, /x and y/);
    const over = async (x, y) => page.mouse.move(...(await dataPlace(page, x, y)));
    // [data place, what is said there; then in Edit points with class -1 chosen]
    const places = [
      [[30, 45], 'x 30, y 45', 'A click places an X (class \u22121) at (30, 45).'],
      [[-25, -15], 'x \u221225, y \u221215', 'A click takes away point 4, X at (\u221225, \u221215).'],
      [[60, -60], 'x 60, y \u221260', 'A click places an X (class \u22121) at (60, \u221260).'],
      [[10, -10], 'x 10, y \u221210', 'A click takes away point 1, O at (10, \u221210).'],
    ];
    for (const [[x, y], words] of places) {
      await over(x, y);
      assert.equal(await said(), words);
    }
    // Off the panel: on the screen's text, left of it.
    const [left, top] = await dataPlace(page, -60, 0);
    await page.mouse.move(left - 120, top);
    assert.equal(await said(), hint);
    await page.click('#edit');
    await page.select('#new-class', '-1');
    for (const [[x, y], words, editing] of places) {
      await over(x, y);
      assert.equal(await said(), `${words}\n${editing}`);
    }
    assert.equal(await waits(page), 1, 'pointing is no step');
    assert.deepEqual(page.errors, []);
  });

  it('takes a preset and a rate from its controls into the address, and starts on them', async () => {
    const page = await open(programPage, '?lesson=1');
    await waitForWait(page, 1);
    await page.select('#preset', 'and');
    await waitForWait(page, 1);
    assert.match(page.url(), /\?lesson=1&preset=and$/);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#points tbody tr').length), 4);
    await page.select('#preset', 'ten');
    await page.$eval('#rate', (input) => {
      input.value = '0.1';
      input.dispatchEvent(new Event('change'));
    });
    await waitForWait(page, 1);
    assert.match(page.url(), /\?lesson=1&rate=0\.1$/);
    // The first correction moves w0 by 2 * 0.1 * 10.
    for (let n = 1; n <= 2; n++) {
      await waitForWait(page, n);
      await page.click('#step');
    }
    await waitForWait(page, 3);
    assert.equal((await panelNumbers(page, '#current')).numbers.w0, '2.46');
  });

  it('keeps a setting it does not change in the address, even one named like a script object\'s own', async () => {
    const page = await open(programPage, '?toString');
    assert.equal(await exitStatus(page), '2');
    await page.$eval('#rate', (input) => {
      input.value = '0.1';
      input.dispatchEvent(new Event('change'));
    });
    await page.waitForFunction(() => location.search.includes('rate='));
    assert.match(page.url(), /\?toString&rate=0\.1$/);
  });

  it('adds a point where Edit points is clicked and takes it away again, the set in the address', async () => {
    const page = await open(programPage, '', (page) => page.setViewport({ width: 1366, height: 768 }));
    await waitForWait(page, 1);
    const entries = await page.evaluate(() => history.length);
    await page.click('#edit');
    assert.equal(await page.$eval('#edit', (b) => b.getAttribute('aria-pressed')), 'true');
    await page.select('#new-class', '-1');
    const at = (x, y) => clickData(page, x, y);
    await at(30, 45);
    await page.waitForFunction(() => location.search.includes('points='));
    const eleven = decodeURIComponent(new URL(page.url()).searchParams.get('points'));
    assert.equal(eleven, '10,-10,1;-18,10,-1;15,6,1;-25,-15,-1;40,30,1;-10,20,-1;50,10,1;-10,50,-1;10,60,1;3,-40,-1;30,45,-1');
    assert.equal(await page.evaluate(() => history.length), entries, 'the entry is replaced, not added');
    await waitForWait(page, 1);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#points tbody tr').length), 11);
    assert.equal(await page.$eval('#preset', (s) => s.value), 'own');
    // A click on a point takes it away: the ten again.
    await at(30, 45);
    await page.waitForFunction(() => (new URLSearchParams(location.search).get('points') || '').split(';').length === 10);
    await waitForWait(page, 1);
    await expectPicture(page, 1, 'the ten again');
  });

  it('shows a graphics error on the page with status 1', async () => {
    const page = await open(probePage, '?case=font');
    assert.equal(await exitStatus(page), '1');
    assert.equal(await statusText(page),
      'Graphics System Error: Font file not found (rowmant.jhf; searched: /nowhere)');
  });

  it('passes the query to the program as options, the lesson on unless it says otherwise', async () => {
    for (const [query, options] of [
      ['?case=echo&auto=0.5&flag&text=a+b%20%C3%A9&=skipped&bad=%E0%A4%A', '[--lesson] [--case=echo] [--flag] [--text=a b é] [--bad=%E0%A4%A]'],
      ['?case=echo&lesson=0', '[--case=echo] [--lesson=0]'],
    ]) {
      const page = await open(probePage, query);
      assert.equal(await exitStatus(page), '0');
      assert.equal(await statusText(page), options);
    }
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
    const reads = (await statusText(page)).split('\n');
    assert.deepEqual(reads.map((line) => line.replace(/ after \d+ ms$/, '')), ['-1', '-1', '120', '0', '72']);
    const spent = reads.map((line) => Number(line.match(/(\d+) ms$/)[1]));
    assert.ok(spent[0] >= 200 && spent[1] >= 900, `the limits were kept: ${spent}`);
    assert.ok(spent[2] < 5000, `a key ends the wait: ${spent}`);
    assert.equal(spent[4], 0, 'the second half of an extended key is at hand');
  });

  it('gives the program no code for Tab or for Space on a focused control', async () => {
    const page = await open(probePage, '?case=keys');
    await waitForWait(page, 1);
    await page.keyboard.press('Tab');  // to the first control: What this shows
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'SUMMARY');
    const unfolded = await page.$eval('#about', (d) => d.open);
    await page.keyboard.press(' ');  // folds or unfolds it
    assert.equal(await page.$eval('#about', (d) => d.open), !unfolded);
    await page.keyboard.press('a');
    await page.keyboard.press('ArrowUp');
    assert.equal(await exitStatus(page), '0');
    assert.equal(await statusText(page), '97 0 72');
  });
});
