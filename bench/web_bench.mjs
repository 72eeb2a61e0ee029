// The web page in headless Chromium, beside a blank page with a 640 x 480
// canvas that draws one picture, in the same browser, loads alternating:
//  - page load to the first picture (goal: within 3 times the blank page's);
//  - the pace of Play at the fastest Speed (goal: 20 steps a second);
//  - the renderers' CPU over 3 s at a pause, beside the blank page idle
//    (goal: within noise of it);
//  - Restart 100 times: JS heap, wasm memory and live wasm instances after
//    a garbage collection, before and after (goal: flat);
//  - the picture's share of four windows (goal: 75 % of the height on
//    landscape ones, 95 % of the width on a phone), with a screenshot of
//    each in OUT-DIR;
//  - To the end of a long run, 100 points no line separates and 1000
//    passes: the renderer's memory at the first picture and at most on the
//    way (goal: at most 100 MB more), the page's longest time without an
//    answer, and the time it takes; and 15 s of one of 100000 passes;
//  - back to an earlier pause by the Moment slider, to the picture drawn,
//    for each pause of the ten (goal: 100 ms) and of narrow's 195
//    corrections (goal: 300 ms);
//  - the page's size (goal: 450 KB at most);
// and in headless Firefox ESR the first picture, the pace of Play and the
// way back.
// Usage: node bench/web_bench.mjs PERCEPT.HTML [RUNS] [OUT-DIR]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileUrl, launch, waitForWait } from '../tests/support/browser.mjs';

const [pageFile, runsArg, outArg] = process.argv.slice(2);
const runs = Number(runsArg || 15);
const outDir = outArg || path.join(path.dirname(pageFile), 'bench');
fs.mkdirSync(outDir, { recursive: true });

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'percept-web-bench-'));
const blankFile = path.join(tmp, 'blank.html');
// The least a page showing a 640 x 480 picture does: one putImageData.
fs.writeFileSync(blankFile, `<!doctype html><meta charset="utf-8"><title>blank</title>
<body style="margin:0;background:#000"><canvas id="screen" width="640" height="480"></canvas>
<script>
const context = document.getElementById('screen').getContext('2d');
const image = new ImageData(640, 480);
for (let i = 3; i < image.data.length; i += 4) image.data[i] = 255;
context.putImageData(image, 0, 0);
performance.mark('percept-first-picture');
</script></body>`);

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  const m = v.length >> 1;
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
};

const browser = await launch();
try {
  // CPU time of the renderer processes (every thread, from the kernel's
  // schedstat, in ms), and the page's own main-thread task time, over 3 s
  // with nothing but the page open. Measured first, while no page that came
  // and went is still being cleaned up after.
  const session = await browser.target().createCDPSession();
  async function rendererCpu() {
    const { processInfo } = await session.send('SystemInfo.getProcessInfo');
    let ns = 0;
    for (const p of processInfo.filter((p) => p.type === 'renderer')) {
      const dir = `/proc/${p.id}/task`;
      for (const task of fs.existsSync(dir) ? fs.readdirSync(dir) : []) {
        try {
          ns += Number(fs.readFileSync(`${dir}/${task}/schedstat`, 'utf8').split(' ')[0]);
        } catch {
          // the thread has ended
        }
      }
    }
    return ns / 1e6;
  }
  async function idleCpu(file, ready) {
    const page = await browser.newPage();
    await page.goto(fileUrl(file));
    await ready(page);
    await new Promise((resolve) => setTimeout(resolve, 2000));  // let start-up settle
    const cpu0 = await rendererCpu();
    const task0 = (await page.metrics()).TaskDuration;
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const cpu1 = await rendererCpu();
    const task1 = (await page.metrics()).TaskDuration;
    await page.close();
    return { cpu: cpu1 - cpu0, task: (task1 - task0) * 1000 };
  }
  // The browser spends a little on whichever page came second: take turns.
  const samples = { ours: [], blank: [] };
  const measure = {
    blank: async () => samples.blank.push(await idleCpu(blankFile, async () => {})),
    ours: async () => samples.ours.push(await idleCpu(pageFile, (page) => waitForWait(page, 1))),
  };
  for (let i = 0; i < 4; i++) {
    for (const which of i % 2 ? ['ours', 'blank'] : ['blank', 'ours']) await measure[which]();
  }
  const show = (list) =>
    `renderers ${median(list.map((s) => s.cpu)).toFixed(1).padStart(5)} ms CPU, ` +
    `page main thread ${median(list.map((s) => s.task)).toFixed(1).padStart(5)} ms busy`;
  console.log('over 3 s, median of 4:');
  console.log(`  blank page, idle          ${show(samples.blank)}`);
  console.log(`  percept.html at a pause   ${show(samples.ours)}`);

  // Milliseconds from the start of navigation to the first picture drawn.
  async function firstPicture(file, within = browser) {
    const page = await within.newPage();
    await page.goto(fileUrl(file));
    await page.waitForFunction(() => performance.getEntriesByName('percept-first-picture').length > 0, {
      polling: 10,
    });
    const ms = await page.evaluate(() => performance.getEntriesByName('percept-first-picture')[0].startTime);
    await page.close();
    return ms;
  }

  const ours = [];
  const blank = [];
  for (let i = 0; i < runs; i++) {
    blank.push(await firstPicture(blankFile));
    ours.push(await firstPicture(pageFile));
  }
  const ratio = median(ours) / median(blank);
  // The mark follows the first putImageData on both pages.
  console.log(`first picture after navigation starts, median of ${runs} loads each:`);
  console.log(`  blank page with a canvas  ${median(blank).toFixed(1).padStart(7)} ms`);
  console.log(`  percept.html              ${median(ours).toFixed(1).padStart(7)} ms  (${ratio.toFixed(2)} times; goal 3)`);

  console.log(`Play at the fastest Speed, the chart drawn: ${(await pace(browser)).toFixed(2)} steps a second (goal 20)`);
  console.log('back to an earlier pause by the Moment slider, to the picture drawn:');
  console.log(`  the ten, each of 16 pauses       ${await backTimes(browser, '')}  (goal 100 ms)`);
  console.log(`  narrow, each of 197 pauses       ${await backTimes(browser, '?preset=narrow')}  (goal 300 ms)`);

  // Restart, over and over: what an abandoned run held (its instance, its
  // memory, its pending key promise, its timers) must all be let go.
  {
    const page = await browser.newPage();
    // Each wasm instance the page makes and its memory, counted until they
    // are collected.
    await page.evaluateOnNewDocument(() => {
      const Instance = WebAssembly.Instance;
      const live = { instances: 0, memoryBytes: 0 };
      const gone = new FinalizationRegistry((bytes) => {
        if (bytes === null) live.instances--;
        else live.memoryBytes -= bytes;
      });
      WebAssembly.Instance = function (module, imports) {
        const instance = new Instance(module, imports);
        live.instances++;
        gone.register(instance, null);
        for (const value of Object.values(instance.exports)) {
          if (!(value instanceof WebAssembly.Memory)) continue;
          live.memoryBytes += value.buffer.byteLength;
          gone.register(value, value.buffer.byteLength);
        }
        return instance;
      };
      WebAssembly.Instance.prototype = Instance.prototype;
      window.liveWasm = () => live;
    });
    await page.goto(fileUrl(pageFile));
    await waitForWait(page, 1);
    const cdp = await page.createCDPSession();
    // The JS heap from a snapshot, compiled code apart: the JIT adds code
    // as functions get hot, which is no run's leftover.
    async function heap() {
      const chunks = [];
      const take = (e) => chunks.push(e.chunk);
      cdp.on('HeapProfiler.addHeapSnapshotChunk', take);
      await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
      cdp.off('HeapProfiler.addHeapSnapshotChunk', take);
      const { snapshot, nodes } = JSON.parse(chunks.join(''));
      const fields = snapshot.meta.node_fields;
      const types = snapshot.meta.node_types[0];
      const [type, size] = [fields.indexOf('type'), fields.indexOf('self_size')];
      // Native memory (array buffers' stores, the wasm memory) is counted
      // apart, from the instances themselves.
      const sums = { code: 0, native: 0, objects: 0 };
      for (let i = 0; i < nodes.length; i += fields.length) {
        const kind = types[nodes[i + type]];
        sums[kind === 'code' || kind === 'native' ? kind : 'objects'] += nodes[i + size];
      }
      return sums;
    }
    async function memory() {
      await cdp.send('HeapProfiler.collectGarbage');
      await new Promise((resolve) => setTimeout(resolve, 200));  // finalizers run after it
      await cdp.send('HeapProfiler.collectGarbage');
      const { objects, code } = await heap();
      const wasm = await page.evaluate(() => ({ ...window.liveWasm() }));
      return { objects: objects / 1e6, code: code / 1e6, ...wasm };
    }
    const show = (m) =>
      `JS objects ${m.objects.toFixed(2).padStart(5)} MB (compiled code apart, ${m.code.toFixed(2)} MB), ` +
      `wasm memory ${(m.memoryBytes / 1e6).toFixed(1).padStart(5)} MB in ${m.instances} live instance(s)`;
    const first = await memory();
    const restarts = 100;
    const started = Date.now();
    // All in the page, so that nothing of the benchmark's own piles up in
    // it: half of the runs left at their first pause, half at their second
    // while playing, a key promise and a timer pending.
    await page.evaluate(async (restarts) => {
      const pause = (n) => new Promise((resolve) => {
        const look = () => {
          if (document.body.dataset.waiting === '1' && Number(document.body.dataset.waits) >= n) resolve();
          else setTimeout(look, 1);
        };
        look();
      });
      const click = (id) => document.getElementById(id).click();
      for (let i = 0; i < restarts; i++) {
        click('restart');
        await pause(1);
        if (i % 2 === 0) continue;
        click('step');
        await pause(2);
        click('play');
      }
      if (document.getElementById('play').textContent === 'Pause') click('play');
    }, restarts);
    const spent = (Date.now() - started) / restarts;
    const last = await memory();
    console.log(`Restart ${restarts} times (${spent.toFixed(0)} ms each, to its first pause):`);
    console.log(`  before  ${show(first)}`);
    console.log(`  after   ${show(last)}`);
    await page.close();
  }

  // The picture's share of a window, with the panel shown, and how it looks.
  console.log(`the picture in four windows (screenshots in ${outDir}):`);
  for (const [width, height, phone] of [[1920, 969], [1366, 768], [1280, 720], [375, 667, true]]) {
    const page = await browser.newPage();
    await page.setViewport({ width, height, isMobile: !!phone, hasTouch: !!phone });
    await page.goto(fileUrl(pageFile));
    await waitForWait(page, 1);
    for (let n = 2; n <= 5; n++) {
      await page.click('#step');
      await waitForWait(page, n);
    }
    const box = await page.$eval('#picture', (c) => c.getBoundingClientRect().toJSON());
    console.log(`  ${`${width} x ${height}`.padEnd(11)} picture ${box.width} x ${box.height}: ` +
      `${((box.width / width) * 100).toFixed(1)} % of the width, ${((box.height / height) * 100).toFixed(1)} % of the height`);
    await page.screenshot({ path: path.join(outDir, `pause-5-${width}x${height}.png`), fullPage: !!phone });
    await page.close();
  }

  const firefox = await launch('firefox');
  try {
    const times = [];
    for (let i = 0; i < runs; i++) times.push(await firstPicture(pageFile, firefox));
    console.log('in Firefox ESR:');
    console.log(`  first picture after navigation starts, median of ${runs} loads  ${median(times).toFixed(1)} ms`);
    console.log(`  Play at the fastest Speed  ${(await pace(firefox)).toFixed(2)} steps a second (goal 20)`);
    console.log(`  back to each pause of the ten  ${await backTimes(firefox, '')}`);
    console.log(`  back to each pause of narrow   ${await backTimes(firefox, '?preset=narrow')}`);
  } finally {
    await firefox.close();
  }
} finally {
  await browser.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}

// Steps a second while playing a whole run at the slider's right end,
// timed in the page as each wait begins.
async function pace(within) {
  const page = await within.newPage();
  await page.goto(fileUrl(pageFile));
  await waitForWait(page, 1);
  const rate = await page.evaluate(async () => {
    const times = [];
    new MutationObserver(() => {
      if (document.body.dataset.waiting === '1') times.push(performance.now());
    }).observe(document.body, { attributes: true, attributeFilter: ['data-waiting'] });
    const speed = document.getElementById('speed');
    speed.value = speed.max;
    speed.dispatchEvent(new Event('input'));
    document.getElementById('play').click();
    await new Promise((resolve) => {
      const look = () => (document.body.dataset.exitStatus !== undefined ? resolve() : setTimeout(look, 5));
      look();
    });
    // From the first step's wait to the last's: the run's end is no step.
    return (times.length - 1) / ((times[times.length - 1] - times[0]) / 1000);
  });
  await page.close();
  return rate;
}

await longRun();

const bytes = fs.statSync(pageFile).size;
const gzipped = zlib.gzipSync(fs.readFileSync(pageFile), { level: 9 }).length;
console.log(`page size: ${bytes} bytes (${(bytes / 1024).toFixed(1)} KiB; goal 450 KB), ` +
  `${(gzipped / 1024).toFixed(1)} KiB gzipped`);

// Each pause of a run, gone back to by the Moment slider from the end, in
// the page's own time: from the slider's move to the program waiting there
// and the picture drawn. The median and the slowest.
async function backTimes(within, query) {
  const page = await within.newPage();
  await page.goto(fileUrl(pageFile, query));
  await waitForWait(page, 1);
  await page.$eval('#to-end', (b) => b.click());
  await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined, { polling: 50 });
  const times = await page.evaluate(async () => {
    const slider = document.getElementById('moment');
    const there = (k) => new Promise((resolve) => {
      const look = () => {
        if (document.body.dataset.waiting !== '1' || Number(document.body.dataset.waits) !== k) return;
        observer.disconnect();
        resolve();
      };
      const observer = new MutationObserver(look);
      observer.observe(document.body, { attributes: true });
      look();
    });
    const out = [];
    // Each time from the end, the pause before it first: the farthest back
    // is the most to replay.
    for (let k = Number(slider.max) - 1; k >= 1; k--) {
      slider.value = slider.max;
      slider.dispatchEvent(new Event('input'));
      await new Promise((resolve) => {
        const look = () => (document.body.dataset.exitStatus !== undefined ? resolve() : setTimeout(look, 1));
        look();
      });
      const started = performance.now();
      slider.value = String(k);
      slider.dispatchEvent(new Event('input'));
      await there(k);
      await new Promise(requestAnimationFrame);
      out.push(performance.now() - started);
    }
    return out;
  });
  await page.close();
  const slowest = Math.max(...times);
  return `median ${median(times).toFixed(1).padStart(5)} ms, slowest ${slowest.toFixed(1).padStart(5)} ms`;
}

// To the end of long runs, in a browser of its own so that its renderers
// are the page's alone: their memory (resident, from /proc) at the first
// picture and at most on the way, sampled every 100 ms; the longest the
// page went without running a timer of 10 ms; how long it took.
async function longRun() {
  // 100 points strewn and classed at random, by a fixed rule, that no line
  // separates and whose weights never come round (tests/e2e/web_test.sh
  // trains on the same).
  const points = [];
  for (let i = 0; i < 100; i++) {
    points.push(`${((i * 37) % 121) - 60},${((i * 71 + 29) % 121) - 60},${(i * i) % 11 < 5 ? 1 : -1}`);
  }
  const own = await launch();
  try {
    const session = await own.target().createCDPSession();
    const resident = async () => {
      const { processInfo } = await session.send('SystemInfo.getProcessInfo');
      let kb = 0;
      for (const p of processInfo.filter((p) => p.type === 'renderer')) {
        try {
          kb += Number(fs.readFileSync(`/proc/${p.id}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);
        } catch {
          // the process has ended
        }
      }
      return kb / 1024;
    };
    console.log('To the end of a long run: 100 points no line separates (renderer memory, resident):');
    // [what, the address, how long to let it run before Stop (0: to its end)]
    for (const [what, query, seconds] of [
      ['1000 passes', `?points=${points.join(';')}`, 0],
      ['100000 passes', `?points=${points.join(';')}&passes=100000`, 15],
    ]) {
      const page = await own.newPage();
      await page.goto(fileUrl(pageFile, query));
      await waitForWait(page, 1);
      await page.evaluate(() => {
        let last = performance.now();
        window.longestGap = 0;
        setInterval(() => {
          const now = performance.now();
          window.longestGap = Math.max(window.longestGap, now - last);
          last = now;
        }, 10);
      });
      await new Promise((resolve) => setTimeout(resolve, 500));
      const first = await resident();
      let most = first;
      const started = Date.now();
      await page.click('#to-end');
      const ended = () => page.evaluate(() => document.body.dataset.exitStatus !== undefined);
      while (!(await ended()) && (!seconds || Date.now() - started < seconds * 1000)) {
        most = Math.max(most, await resident());
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      const spent = (Date.now() - started) / 1000;
      const progress = await page.evaluate(() => document.getElementById('status').textContent);
      if (seconds) await page.click('#stop');
      const gap = await page.evaluate(() => window.longestGap);
      console.log(`  ${what.padEnd(14)} ${seconds ? `stopped after ${spent.toFixed(1)} s` : `to its end in ${spent.toFixed(1)} s`}: ` +
        `${first.toFixed(0)} MB at the first picture, at most ${most.toFixed(0)} MB, ` +
        `${(most - first).toFixed(0)} MB more (goal 100); the page answered within ${gap.toFixed(0)} ms`);
      if (seconds) console.log(`    when stopped: ${progress}`);
      await page.close();
    }
  } finally {
    await own.close();
  }
}
