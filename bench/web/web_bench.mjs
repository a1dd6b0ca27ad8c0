// What the web page costs a player, measured in one run and printed with
// the goal beside each number (nothing here fails a build):
//   1. its weight: what it loads before the first title, and the sounds after;
//   2. the first title: cold loads from a local server, load event to picture;
//   3. the attract demo watched in the page: passes a second (worst second
//      too), the page's CPU per pass, and where its thread spends a pass (a
//      sampling profile; a page linked with --profiling-funcs gets its
//      busiest functions named);
//   4. the same recording headless, natively and as wasm under node: CPU per
//      pass beside the page's, as ratios;
//   5. a game played in the page beside one played in the desktop's window
//      (bench/window/window_bench.sh, under Xvfb), the same keys held: CPU
//      per pass of each, as ratios.
//
//   node bench/web/web_bench.mjs NATIVE PAGE_FOLDER WASM_NODE_JS [options]
//     --loads N        cold page loads for the first title (default 7)
//     --seconds S      longest watch of the recording in the page (default 200: the
//                      whole demo at 50 passes a second)
//     --replay FILE    the recording (default assets/demo/demo.txt)
//     --play S         seconds each game is played in 5 (default 15)
//     --rounds N       rounds of 5, each a game in the page and one in the window (default 3)
//
// CPU is counted as CPU time, never wall time, since the machine is shared:
// the page's from Chromium's own counters (CDP Performance.getMetrics in its
// thread-time domain) and from /proc for every process of the browser; the
// headless runs' from /usr/bin/time (user + system, every thread). Only the
// profile's shares are wall time on the page's thread, and say so.
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { join, resolve, dirname, relative } from 'node:path';
import { tmpdir, loadavg, cpus } from 'node:os';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serveFolder } from '../../tests/web/static_server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const USAGE = 'usage: node web_bench.mjs NATIVE PAGE_FOLDER WASM_NODE_JS [--loads N] [--seconds S] [--replay FILE] [--play S] [--rounds N]';

function die(text) {
  console.error(`web_bench: ${text}`);
  process.exit(2);
}

// --- the command line ------------------------------------------------------------
const positional = [];
const opts = { loads: 7, seconds: 200, play: 15, rounds: 3, replay: join(root, 'assets/demo/demo.txt') };
{
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) die(`${a} needs a value\n${USAGE}`);
      return argv[++i];
    };
    const count = (v, min) => {
      const n = Number(v);
      if (!Number.isInteger(n) || n < min) die(`${a} wants a whole number of at least ${min}, not "${v}"`);
      return n;
    };
    if (a === '--loads') opts.loads = count(value(), 1);
    else if (a === '--seconds') opts.seconds = count(value(), 5);
    else if (a === '--replay') opts.replay = resolve(value());
    else if (a === '--play') opts.play = count(value(), 5);
    else if (a === '--rounds') opts.rounds = count(value(), 1);
    else if (a.startsWith('--')) die(`unknown option ${a}\n${USAGE}`);
    else positional.push(resolve(a));
  }
}
if (positional.length !== 3) die(USAGE);
const [nativeBin, pageDir, wasmJs] = positional;
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
for (const [path, what] of [[nativeBin, 'the native game'], [wasmJs, 'the node build (build_headless.sh)'],
  [join(dirname(wasmJs), 'skylance.wasm'), 'its skylance.wasm'], [join(pageDir, 'index.html'), 'the page (build_page.sh)'],
  [opts.replay, 'the recording'], [chromium, 'the browser (Debian package chromium, or CHROMIUM=...)'],
  ['/usr/bin/time', 'GNU time (Debian package time)']]) {
  if (!existsSync(path)) die(`${what} is not at ${path}`);
}
// Paths in the repository are shown from its top.
const shown = (path) => (path.startsWith(`${root}/`) ? relative(root, path) : path);

// --- printing ----------------------------------------------------------------------
const ms = (s) => (s * 1000).toFixed(3);
const pad = (s, n) => String(s).padStart(n);
const group = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
const mb = (n) => (n / 1e6).toFixed(2);
function verdict(value, goal, op) {
  if (!Number.isFinite(value)) return 'not measured';
  return (op === 'le' ? value <= goal : value >= goal) ? 'met' : 'NOT met';
}
function stats(values) {
  const s = [...values].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return { median: s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2, min: s[0], max: s[s.length - 1] };
}
const load = () => loadavg()[0].toFixed(2);
const sleep = (t) => new Promise((r) => setTimeout(r, t));

// What a page said went wrong, kept to explain a wait that ran out.
const pageTrouble = [];
function watchPage(page) {
  page.on('pageerror', (e) => pageTrouble.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn') pageTrouble.push(m.text());
  });
  return page;
}
async function waitFor(page, test, what, seconds) {
  try {
    await page.waitForFunction(test, { timeout: seconds * 1000 });
  } catch (e) {
    const said = pageTrouble.length ? `; the page said: ${pageTrouble.slice(-3).join(' / ')}` : '';
    throw new Error(`the page did not ${what} within ${seconds} s${said}`);
  }
}

console.log('Skylance web page benchmark');
console.log(`  page ${shown(pageDir)}, ${execFileSync(chromium, ['--version'], { stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim()},` +
  ` node ${process.version}, ${cpus().length} cores, load average ${load()} at the start`);
console.log('  CPU is CPU time (not wall time); {load} is the 1-minute load average as a measurement began');

// --- 1. page weight ------------------------------------------------------------------
// What the page needs before its first picture: index.html fetches page.js
// and the icon, page.js fetches skylance.js and skylance.wasm. The sounds
// come after, beside the game's start. The server's log below checks that a
// load asks for nothing else.
const titleFiles = ['index.html', 'page.js', 'skylance.js', 'skylance.wasm', 'skylance.png'];
const soundFiles = existsSync(join(pageDir, 'sounds'))
  ? ['sounds/list.json', ...readdirSync(join(pageDir, 'sounds')).filter((f) => f !== 'list.json').sort().map((f) => `sounds/${f}`)]
  : [];
function weigh(files) {
  return files.map((f) => {
    const body = readFileSync(join(pageDir, f));
    return { file: f, raw: body.length, gzip: gzipSync(body, { level: 9 }).length };
  });
}
const sum = (rows, key) => rows.reduce((a, r) => a + r[key], 0);
const titleWeight = weigh(titleFiles);
const soundWeight = weigh(soundFiles);
console.log('\n1. Page weight (bytes; gzip -9 as a server would send it compressed)');
const row = (name, raw, gz, tail = '') => console.log(`  ${name.padEnd(34)} ${pad(group(raw), 11)} ${pad(group(gz), 11)}${tail}`);
row('file', 'raw', 'gzip');
for (const r of titleWeight) row(r.file, r.raw, r.gzip);
const titleGzip = sum(titleWeight, 'gzip');
row('before the first title, total', sum(titleWeight, 'raw'), titleGzip,
  `  = ${mb(titleGzip)} MB gzip (goal <= 4 MB: ${verdict(titleGzip, 4e6, 'le')})`);
if (soundFiles.length) {
  row(`sounds, after it (${soundFiles.length - 1} files + list)`, sum(soundWeight, 'raw'), sum(soundWeight, 'gzip'));
  const big = [...soundWeight].sort((a, b) => b.raw - a.raw).slice(0, 3);
  console.log(`    largest: ${big.map((r) => `${r.file.slice(7)} ${group(r.raw)} (${group(r.gzip)} gzip)`).join(', ')}`);
}
const allWeight = sum(titleWeight, 'gzip') + sum(soundWeight, 'gzip');
console.log(`  everything a player downloads: ${mb(allWeight)} MB gzip`);

// --- the server -------------------------------------------------------------------------
// A static server as any host would be; every request is logged so that the
// loads show what the page really asks for.
const requested = new Set();
const { server, origin } = await serveFolder(pageDir, (path) => requested.add(path));

const scratch = mkdtempSync(join(tmpdir(), 'skylance-web-bench-'));
let browser = null;
async function cleanup() {
  if (browser) await browser.close().catch(() => {});
  browser = null;
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
process.on('SIGINT', () => cleanup().then(() => process.exit(130)));
process.on('SIGTERM', () => cleanup().then(() => process.exit(143)));

// A sampling profile of the page's thread for `seconds`, its samples'
// time summed by where they fell, and the replay passes run meanwhile.
async function profileFor(cdp, page, seconds) {
  const before = await page.evaluate(() => window.skylanceBench.times.length);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 250 });
  await cdp.send('Profiler.start');
  await sleep(seconds * 1000);
  const { profile } = await cdp.send('Profiler.stop');
  await cdp.send('Profiler.disable');
  const after = await page.evaluate(() => window.skylanceBench.times.length);
  const nodes = new Map(profile.nodes.map((n) => [n.id, n.callFrame]));
  const spent = new Map();
  const own = new Map();  // by function, named or not
  let named = false;
  profile.samples.forEach((id, i) => {
    const frame = nodes.get(id);
    const t = (profile.timeDeltas[i] || 0) / 1e6;
    const where = placeOf(frame);
    spent.set(where, (spent.get(where) || 0) + t);
    if (where === 'idle') return;
    const name = frame.functionName || '(anonymous)';
    own.set(name, (own.get(name) || 0) + t);
    if (where === WASM && !/^(wasm-function\[|js-to-wasm|wasm-to-js)/.test(name)) named = true;
  });
  return { spent, own: named ? own : null, passes: after - before, seconds: (profile.endTime - profile.startTime) / 1e6 };
}
const WASM = 'the game\'s wasm code';
// Emscripten names the JavaScript a wasm function runs through EM_ASM by its
// address (the calls into the page: its picture, its events, ...).
function placeOf(frame) {
  const name = frame.functionName;
  const file = frame.url.split('/').pop();
  if (name === '(idle)') return 'idle';
  if (name === '(program)') return 'the browser\'s own work on the thread';
  if (name === '(garbage collector)') return 'garbage collection';
  if (name.startsWith('wasm-function') || name.startsWith('js-to-wasm') || name.startsWith('wasm-to-js') ||
      file.endsWith('.wasm') || (!file.endsWith('.js') && /^[0-9a-f]{8}$/.test(file))) return WASM;
  if (name === '_emscripten_memcpy_big') return 'large memory copies (emscripten_memcpy_big)';
  if (name === 'putImageData') return 'putImageData';
  if (file === 'skylance.js' && /^\d+$/.test(name)) return 'JavaScript the wasm runs through EM_ASM';
  if (file === 'skylance.js') return 'Emscripten\'s JavaScript (main loop, OpenAL, trace lines, ...)';
  if (file === '' && name) return `browser calls (${name})`;
  return 'other JavaScript (the page\'s, this benchmark\'s time stamps)';
}
function printProfile({ spent, own, passes, seconds }) {
  if (passes < 1) return;
  const busy = [...spent].filter(([where]) => where !== 'idle');
  const total = busy.reduce((a, [, t]) => a + t, 0);
  // Browser calls of each name are few; they are one line.
  const merged = new Map();
  for (const [where, t] of busy) {
    const key = where.startsWith('browser calls') ? 'other browser calls (requestAnimationFrame, audio, ...)' : where;
    merged.set(key, (merged.get(key) || 0) + t);
  }
  console.log(`  where the page's thread spends a pass: a sampling profile of ${seconds.toFixed(1)} s more (${passes} passes),`);
  console.log(`  wall time on the thread, busy ${(100 * total / seconds).toFixed(0)} % of it; ms a pass:`);
  for (const [where, t] of [...merged].sort((a, b) => b[1] - a[1])) {
    if (t / total < 0.01) continue;
    console.log(`    ${where.padEnd(62)} ${pad(ms(t / passes), 7)}  ${pad((100 * t / total).toFixed(0), 3)} %`);
  }
  if (!own) {
    console.log('  (a page whose wasm is linked with --profiling-funcs gets its busiest functions named here)');
    return;
  }
  console.log('  the busiest functions by their own time, ms a pass:');
  for (const [name, t] of [...own].sort((a, b) => b[1] - a[1]).slice(0, 10)) {
    const shortName = name.length > 70 ? `${name.slice(0, 67)}...` : name;
    console.log(`    ${shortName.padEnd(72)} ${pad(ms(t / passes), 7)}`);
  }
}

function launchBrowser() {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: scratch,
    args: ['--no-sandbox', '--disable-gpu', '--mute-audio', '--window-size=900,900'],
  });
}

// CPU of every process of the browser, from /proc, in clock ticks; a
// process that ends on the way loses its share, one that starts counts whole.
const hz = Number(execFileSync('getconf', ['CLK_TCK']).toString()) || 100;
function browserTicks() {
  const browserPid = browser.process().pid;
  const parent = new Map();
  const ticks = new Map();
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      const s = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = s.slice(s.lastIndexOf(') ') + 2).split(' ');
      parent.set(Number(pid), Number(f[1]));
      ticks.set(Number(pid), Number(f[11]) + Number(f[12]));
    } catch {
      // gone between the listing and the read
    }
  }
  const ours = new Map();
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p) || 0) {
      if (p === browserPid) {
        ours.set(pid, t);
        break;
      }
    }
  }
  return ours;
}
const ticksSince = (before, after) => [...after].reduce((a, [pid, t]) => a + t - (before.get(pid) || 0), 0);

// Counts in window.skylanceBench.puts (made before) the pictures a page puts
// on its canvas, of either kind: the page draws on an OffscreenCanvas where
// there is one.
function countPictures(page) {
  return page.evaluateOnNewDocument(() => {
    for (const kind of [window.CanvasRenderingContext2D, window.OffscreenCanvasRenderingContext2D]) {
      if (!kind) continue;
      const put = kind.prototype.putImageData;
      kind.prototype.putImageData = function (...args) {
        ++window.skylanceBench.puts;
        return put.apply(this, args);
      };
    }
  });
}

// A game played in the page for `seconds`, fire held and steering left and
// right every half second, on a page of its own: CPU per pass of its main
// thread, its renderer and the whole browser. No trace (the desktop's window
// writes its own to a file, which costs it little; the page's would go
// through JavaScript): each pass puts one picture on the canvas, which
// counts the passes.
async function playInPage(seconds) {
  const page = watchPage(await browser.newPage());
  await page.setViewport({ width: 900, height: 900 });
  await page.evaluateOnNewDocument(() => {
    window.skylanceBench = { puts: 0 };
  });
  await countPictures(page);
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  await page.goto(origin, { waitUntil: 'load' });
  await waitFor(page, () => window.skylanceShownAt !== undefined, 'show its title', 30);
  await page.waitForNetworkIdle({ idleTime: 500, timeout: 30000 });
  await sleep(1000);
  const began = load();
  await page.keyboard.down('Space');  // starts a game, then fires
  await sleep(1000);
  const puts0 = await page.evaluate(() => window.skylanceBench.puts);
  const m0 = await metrics();
  const p0 = browserTicks();
  const start = Date.now();
  for (let key = 'ArrowLeft'; Date.now() - start < seconds * 1000; key = key === 'ArrowLeft' ? 'ArrowRight' : 'ArrowLeft') {
    await page.keyboard.down(key);
    await sleep(500);
    await page.keyboard.up(key);
  }
  const m1 = await metrics();
  const p1 = browserTicks();
  const puts1 = await page.evaluate(() => window.skylanceBench.puts);
  const wall = (Date.now() - start) / 1000;
  await page.keyboard.up('Space');
  await page.close();
  const passes = puts1 - puts0;
  if (passes < 100) throw new Error(`the page ran only ${passes} passes of its game`);
  const cpu = (name) => m1[name] - m0[name];
  return {
    load: began,
    passes,
    rate: passes / wall,
    task: (cpu('TaskDuration') - cpu('DevToolsCommandDuration')) / passes,
    script: cpu('ScriptDuration') / passes,
    renderer: cpu('ProcessTime') / passes,
    browser: ticksSince(p0, p1) / hz / passes,
  };
}

// The same in the desktop's window: window_bench.sh's own measurement of a
// played game (its 800 x 640 window under a private Xvfb, the same keys),
// which prints the game's CPU and the X server's as % of a core and the
// passes a second.
function playInWindow(seconds) {
  return new Promise((done, fail) => {
    const child = spawn('bash', [join(root, 'bench/window/window_bench.sh'), nativeBin, '-', '-', '-', String(seconds)],
      { stdio: ['ignore', 'pipe', 'pipe'], cwd: root, env: { ...process.env, WINDOW_BENCH_PARTS: 'play' } });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    child.on('error', fail);
    child.on('close', (status) => {
      const m = /game, playing[^\n]*?([\d.]+) %\s+\[Xvfb ([\d.]+) %\]\s+([\d.]+) frames\/s, ([\d.]+) passes\/s[^\n]*\{([\d.]+)\}/.exec(out);
      if (status !== 0 || !m) {
        fail(new Error(`window_bench.sh (play) gave no measurement (status ${status}): ${(err || out).trim().split('\n').slice(-3).join(' / ')}`));
        return;
      }
      const pps = Number(m[4]);
      done({ game: Number(m[1]) / 100 / pps, x: Number(m[2]) / 100 / pps, pps, load: m[5] });
    });
  });
}

try {
  browser = await launchBrowser();
  // The browser's own start is no part of a page load.
  await (await browser.newPage()).goto('about:blank');

  // --- 2. the first title ------------------------------------------------------------
  // Each load gets a fresh browser context (its own empty cache, no compiled
  // wasm kept from before) with the cache off too: a player's first visit.
  console.log(`\n2. First title: ${opts.loads} cold loads (a fresh browser context each, cache off), {${load()}}`);
  const loads = [];
  for (let i = 0; i < opts.loads; ++i) {
    const context = await browser.createBrowserContext();
    const page = watchPage(await context.newPage());
    await page.setCacheEnabled(false);
    await page.goto(origin, { waitUntil: 'load' });
    await waitFor(page, () => window.skylanceShownAt !== undefined, 'show its title', 30);
    loads.push(await page.evaluate(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      const wasm = performance.getEntriesByType('resource').find((e) => e.name.endsWith('/skylance.wasm'));
      return { shown: window.skylanceShownAt, load: nav.loadEventStart, wasm: wasm ? wasm.responseEnd : NaN };
    }));
    await context.close();
  }
  const timeRow = (what, values, goal) => {
    const s = stats(values);
    console.log(`  ${what.padEnd(34)} median ${pad(s.median.toFixed(0), 5)} ms  min ${pad(s.min.toFixed(0), 5)}` +
      `  max ${pad(s.max.toFixed(0), 5)}${goal ? `   (goal <= ${goal} ms: ${verdict(s.median, goal, 'le')})` : ''}`);
  };
  timeRow('load event -> title on the canvas', loads.map((l) => l.shown - l.load), 1000);
  timeRow('navigation -> title on the canvas', loads.map((l) => l.shown));
  timeRow('navigation -> load event', loads.map((l) => l.load));
  timeRow('navigation -> skylance.wasm fetched', loads.map((l) => l.wasm));
  const extra = [...requested].filter((f) => !titleFiles.includes(f) && !soundFiles.includes(f));
  const missing = titleFiles.filter((f) => !requested.has(f));
  console.log(`  the loads asked for ${requested.size} files: ${extra.length ? `also ${extra.join(', ')} (not weighed in 1)` : 'those of 1 and no others'}` +
    `${missing.length ? `; never asked for ${missing.join(', ')}` : ''}`);

  // --- 3. the recording watched in the page ----------------------------------------------
  // The page keeps the trace's last line in window.skylanceLastPass; a setter
  // in its place notes when each replay pass came, which costs the page a
  // time stamp and a look at the line's first bytes. Animation frames asked
  // for and pictures put on the canvas are counted too.
  const page = watchPage(await browser.newPage());
  await page.evaluateOnNewDocument(() => {
    const b = { last: '', times: [], started: false, ended: false, frames: 0, puts: 0 };
    window.skylanceBench = b;
    const askFrame = window.requestAnimationFrame;
    window.requestAnimationFrame = function (callback) {
      ++b.frames;
      return askFrame.call(window, callback);
    };
    Object.defineProperty(window, 'skylanceLastPass', {
      configurable: true,
      get() { return b.last; },
      set(line) {
        b.last = line;
        if (line.lastIndexOf('"state":"replay"', 40) !== -1) {
          b.times.push(performance.now());
          b.started = true;
        } else if (b.started) {
          b.ended = true;
        }
      },
    });
  });
  await countPictures(page);
  const cdp = await page.createCDPSession();
  // Durations in the thread-time domain are CPU time of the page's thread.
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  await page.goto(`${origin}?trace`, { waitUntil: 'load' });
  await waitFor(page, () => window.skylanceShownAt !== undefined, 'show its title', 30);
  // The sounds arrive and are handed over; then the title idles.
  await page.waitForNetworkIdle({ idleTime: 500, timeout: 30000 });
  await sleep(1000);
  const frameRate = await page.evaluate(() => new Promise((done) => {
    let n = 0;
    let first = 0;
    const tick = (t) => {
      if (n++ === 0) first = t;
      if (t - first < 2000) requestAnimationFrame(tick);
      else done((n - 1) / ((t - first) / 1000));
    };
    requestAnimationFrame(tick);
  }));


  console.log(`\n3. ${shown(opts.replay)} watched in the page (#open-replay, ?trace; Tab not held), {${load()}}`);
  console.log(`  animation frames/s before it: ${frameRate.toFixed(1)} (the page's loop runs on them)`);
  const count = () => page.evaluate(() => ({ frames: window.skylanceBench.frames, puts: window.skylanceBench.puts }));
  const c0 = await count();
  const m0 = await metrics();
  const p0 = browserTicks();
  const input = await page.$('#open-replay');
  await input.uploadFile(opts.replay);
  await waitFor(page, () => window.skylanceBench.started, `play ${shown(opts.replay)} (is it a recording?)`, 10);
  // Once a second: the page's counters and how many passes it has run.
  const samples = [];
  const sample = async () => {
    const m = await metrics();
    const n = await page.evaluate(() => window.skylanceBench.times.length);
    samples.push({ m, n });
  };
  await sample();
  const deadline = Date.now() + opts.seconds * 1000;
  let ended = false;
  while (!ended && Date.now() < deadline) {
    await sleep(1000);
    await sample();
    ended = await page.evaluate(() => window.skylanceBench.ended);
  }
  const m1 = await metrics();
  const p1 = browserTicks();
  const times = await page.evaluate(() => window.skylanceBench.times);
  const c1 = await count();
  const passes = times.length;
  if (passes < 100) throw new Error(`the page ran only ${passes} passes of the recording`);

  // Where the page's thread spends its time: a sampling profile of a few
  // seconds more of the recording (or of its start again, when it is over),
  // taken after the measurement since the profiler slows the page.
  if (ended) {
    await page.evaluate(() => {
      Object.assign(window.skylanceBench, { times: [], started: false, ended: false });
    });
    await input.uploadFile(opts.replay);
    await waitFor(page, () => window.skylanceBench.started, 'play the recording again', 10);
  }
  const profiled = await profileFor(cdp, page, 5);
  await page.close();

  await browser.close();
  browser = null;
  const wall = (times[passes - 1] - times[0]) / 1000;
  const cpu = (name) => m1[name] - m0[name];
  // The benchmark's own CDP calls run on the page's thread too: left out.
  const taskCpu = cpu('TaskDuration') - cpu('DevToolsCommandDuration');
  const page3 = {
    passes,
    task: taskCpu / passes,
    script: cpu('ScriptDuration') / passes,
    thread: cpu('ThreadTime') / passes,
    renderer: cpu('ProcessTime') / passes,
    browser: ticksSince(p0, p1) / hz / passes,
  };
  console.log(`  ${passes} passes in ${wall.toFixed(1)} s, ${ended ? 'the whole recording' : `the first ${opts.seconds} s of it (--seconds)`}`);
  console.log(`  passes/s over the run: ${((passes - 1) / wall).toFixed(1)}`);
  // Whole seconds from the first pass; the last, partial one is left out.
  const windows = [];
  for (let i = 0, k = 0; k < Math.floor(wall); ++k) {
    const end = times[0] + (k + 1) * 1000;
    const from = i;
    while (i < passes && times[i] < end) ++i;
    windows.push({ k, from, count: i - from });
  }
  if (windows.length) {
    const worst = windows.reduce((a, w) => (w.count < a.count ? w : a));
    const below = windows.filter((w) => w.count < 50).length;
    console.log(`  worst second: ${worst.count} passes/s (passes ${worst.from + 1}-${worst.from + worst.count}, ` +
      `${(worst.from / 50).toFixed(0)} s into the recording)   (goal >= 50: ${verdict(worst.count, 50, 'ge')})`);
    console.log(`  seconds below 50 passes: ${below} of ${windows.length}; median second ${stats(windows.map((w) => w.count)).median} passes`);
  }
  let gap = 0;
  for (let i = 1; i < passes; ++i) gap = Math.max(gap, times[i] - times[i - 1]);
  console.log(`  longest wait between two passes: ${gap.toFixed(1)} ms (a pass is due every 20 ms)`);
  console.log(`  per pass: ${((c1.frames - c0.frames) / passes).toFixed(2)} animation frames, ` +
    `${((c1.puts - c0.puts) / passes).toFixed(2)} pictures put on the canvas`);
  console.log('  CPU per pass, ms:');
  console.log(`    page's main thread, its tasks (CDP TaskDuration)     ${pad(ms(page3.task), 7)}`);
  console.log(`      of which script, the game's wasm included (ScriptDuration) ${ms(page3.script)}`);
  console.log(`    page's main thread, all of it (CDP ThreadTime)       ${pad(ms(page3.thread), 7)}`);
  console.log(`    page's renderer process, every thread (ProcessTime)  ${pad(ms(page3.renderer), 7)}`);
  console.log(`    the whole browser, every process (/proc)             ${pad(ms(page3.browser), 7)}`);
  // The busiest stretch by the page's CPU, from the once-a-second samples.
  let busiest = null;
  for (let i = 1; i < samples.length; ++i) {
    const n = samples[i].n - samples[i - 1].n;
    if (n < 10) continue;
    const task = (samples[i].m.TaskDuration - samples[i - 1].m.TaskDuration) -
      (samples[i].m.DevToolsCommandDuration - samples[i - 1].m.DevToolsCommandDuration);
    const perPass = task / n;
    if (!busiest || perPass > busiest.perPass) busiest = { perPass, from: samples[i - 1].n + 1, to: samples[i].n };
  }
  if (busiest) {
    console.log(`  busiest second by the main thread's CPU: ${ms(busiest.perPass)} ms a pass (passes ${busiest.from}-${busiest.to}, ` +
      `${(busiest.from / 50).toFixed(0)} s into the recording)`);
  }
  printProfile(profiled);

  // --- 4. the same passes headless: native and wasm under node ------------------------------
  // cpuOf(command, args) runs it under GNU time and gives its user + system
  // seconds and how many lines it wrote (the trace's passes, when traced).
  const timeFile = join(scratch, 'time.txt');
  function cpuOf(command, args) {
    return new Promise((done, fail) => {
      const child = spawn('/usr/bin/time', ['-f', '%U %S', '-o', timeFile, command, ...args],
        { stdio: ['ignore', 'pipe', 'pipe'], cwd: root });
      let lines = 0;
      let err = '';
      child.stdout.on('data', (d) => { for (const c of d) if (c === 10) ++lines; });
      child.stderr.on('data', (d) => { err += d; });
      child.on('error', fail);
      child.on('close', (status) => {
        if (status !== 0) {
          fail(new Error(`${command} ${args.join(' ')} exited with status ${status}: ${err.trim().split('\n').slice(-3).join(' / ')}`));
          return;
        }
        const [user, sys] = readFileSync(timeFile, 'utf8').trim().split(/\s+/).slice(-2).map(Number);
        done({ cpu: user + sys, lines });
      });
    });
  }
  // The page ran passes 1..N of the recording; the headless runs run the same.
  const frames = ended ? [] : ['--frames', String(passes)];
  const base = ['--headless', '--input', opts.replay, '--draw-every-frame'];
  const node = (args) => [process.execPath, ['--no-experimental-fetch', wasmJs, ...args]];
  const runs = [
    ['native', [nativeBin, [...base, ...frames]]],
    ['native, trace written', [nativeBin, [...base, ...frames, '--trace', '-']]],
    ['node wasm', node([...base, ...frames])],
    ['node wasm, trace written', node([...base, ...frames, '--trace', '-'])],
  ];
  console.log(`\n4. CPU per pass: the same ${passes} passes headless (${base.slice(0, 1).join(' ')} --input ${shown(opts.replay)}` +
    ` --draw-every-frame${frames.length ? ` ${frames.join(' ')}` : ''}), {${load()}}`);
  console.log('  each less its start-up (the same command with --frames 0)');
  const startNative = await cpuOf(nativeBin, [...base, '--frames', '0']);
  const startNode = await cpuOf(...node([...base, '--frames', '0']));
  const perPass = {};
  for (const [name, [command, args]] of runs) {
    const r = await cpuOf(command, args);
    const start = name.startsWith('native') ? startNative.cpu : startNode.cpu;
    perPass[name] = (r.cpu - start) / passes;
    const traced = name.endsWith('written') ? ` (${r.lines} trace lines)` : '';
    console.log(`    ${name.padEnd(26)} ${pad(ms(perPass[name]), 7)} ms   (${r.cpu.toFixed(2)} s, start-up ${start.toFixed(2)} s)${traced}`);
  }
  const ratio = (a, b) => (a / b).toFixed(2);
  console.log('  ratios:');
  console.log(`    page main thread (TaskDuration) / native      ${pad(ratio(page3.task, perPass.native), 6)}`);
  console.log(`    page renderer process / native                ${pad(ratio(page3.renderer, perPass.native), 6)}`);
  console.log(`    whole browser / native                        ${pad(ratio(page3.browser, perPass.native), 6)}`);
  console.log(`    page main thread / native with its trace      ${pad(ratio(page3.task, perPass['native, trace written']), 6)}` +
    '   (the page writes the trace too)');
  console.log(`    node wasm / native                            ${pad(ratio(perPass['node wasm'], perPass.native), 6)}` +
    '   (the wasm code alone, no browser)');
  console.log(`    node wasm / native, both writing the trace    ${pad(ratio(perPass['node wasm, trace written'], perPass['native, trace written']), 6)}`);
  console.log(`    page main thread / node wasm with its trace   ${pad(ratio(page3.task, perPass['node wasm, trace written']), 6)}` +
    '   (what the browser adds)');
  console.log('  The page does more each pass than the headless runs: it puts the 640 x 640 picture on the');
  console.log('  canvas (putImageData) and the browser composites it, it draws "Replay" over the picture,');
  console.log('  and its trace lines go through JavaScript; headless composes the same picture and presents');
  console.log('  nothing. Its rate also waits on animation frames, which no headless run has.');

  // --- 5. a game played: the page beside the desktop's window -----------------------------
  // In rounds, each the page then the window, so that both halves of a
  // round see much the same machine; the ratios are the rounds' medians.
  console.log(`\n5. A game played, fire held, steering left and right every half second: ${opts.rounds} rounds of` +
    ` ${opts.play} s,\n  each in the page (900 x 900 viewport, no trace) then in the desktop's window (800 x 640 under` +
    ' Xvfb, its trace written)');
  // Columns: the page's main thread (its script), renderer and browser; the
  // window's game and X server; the ratio.
  const columns = [['page: main thread (script)', 28], ['renderer', 10], ['browser', 9], ['| window: game', 15],
    ['X server', 10], ['| main / game', 15]];
  const line = (first, cells) => console.log(`  ${first.padEnd(18)}${cells.map((c, k) => pad(c, columns[k][1])).join('')}`);
  line('CPU a pass, ms', columns.map((c) => c[0]));
  browser = await launchBrowser();
  await (await browser.newPage()).goto('about:blank');
  const rounds = [];
  for (let r = 1; r <= opts.rounds; ++r) {
    const inPage = await playInPage(opts.play);
    const inWindow = await playInWindow(opts.play);
    rounds.push({ inPage, inWindow });
    line(`  round ${r}`, [`${ms(inPage.task)} (${ms(inPage.script)})`, ms(inPage.renderer), ms(inPage.browser),
      ms(inWindow.game), ms(inWindow.x), ratio(inPage.task, inWindow.game)]);
    console.log(`${' '.repeat(20)}{${inPage.load} as the page's began, ${inWindow.load} as the window's}`);
    if (inPage.rate < 49 || inWindow.pps < 49) {
      console.log(`      (passes a second: page ${inPage.rate.toFixed(1)}, window ${inWindow.pps.toFixed(1)})`);
    }
  }
  await browser.close();
  browser = null;
  const median = (f) => stats(rounds.map(f)).median;
  const mainRatio = median((r) => r.inPage.task / r.inWindow.game);
  console.log('  ratios, the median round:');
  console.log(`    page main thread / desktop game               ${pad(mainRatio.toFixed(2), 6)}   (goal <= 2: ${verdict(mainRatio, 2, 'le')})`);
  console.log(`    page renderer process / desktop game          ${pad(median((r) => r.inPage.renderer / r.inWindow.game).toFixed(2), 6)}`);
  console.log(`    whole browser / desktop game and X server     ${pad(median((r) => r.inPage.browser / (r.inWindow.game + r.inWindow.x)).toFixed(2), 6)}`);
  console.log('  The page\'s main thread runs what the desktop\'s game process runs on its main thread (the');
  console.log('  game, its picture handed over); its renderer process adds the page\'s compositing and the');
  console.log('  Web Audio thread, as the desktop process has its OpenAL mixer. Without a GPU the browser');
  console.log('  composites in software: the whole browser\'s figure carries that, as the X server\'s does.');
} catch (e) {
  // What this file throws says enough; anything else shows where it came from.
  console.error(`web_bench: ${e instanceof Error && e.constructor === Error ? e.message : (e && e.stack) || e}`);
  process.exitCode = 1;
} finally {
  await cleanup();
}
