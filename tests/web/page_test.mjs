// Drives Skylance's web page in Debian's chromium, headless, as a player
// would: the title as the desktop draws it, a key that starts a game and
// keys that steer the ship, a hidden or unfocused page that pauses, a score
// and a replay that outlive a reload, a replay file opened and watched.
//
//   node tests/web/page_test.mjs PAGE_FOLDER TITLE_PNG DESKTOP_REPLAY OUT NATIVE
//
// PAGE_FOLDER is what scripts/web/build_page.sh made; TITLE_PNG the title
// as the desktop's headless run draws it (pass 0); DESKTOP_REPLAY a short
// game recorded on the desktop, watched and verified in the page; NATIVE
// the desktop program, which draws the title with the page's score table
// for the page's to be held to. The game the page keeps as its last replay
// is written to OUT/page-last.txt, for the desktop to verify. The page runs with
// ?trace, which has the game hand the page its trace, so the checks read
// the game's state, not guesses from pixels. Prints one
// line per check and exits 1 when any fails.
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync, mkdtempSync, rmSync, existsSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { tmpdir } from 'node:os';
import puppeteer from 'puppeteer-core';
import { serveFolder } from './static_server.mjs';

const [pageDir, titlePng, desktopReplay, outDir, native] = process.argv.slice(2).map((p) => p && resolve(p));
if (!pageDir || !titlePng || !desktopReplay || !outDir || !native) {
  console.error('usage: node page_test.mjs PAGE_FOLDER TITLE_PNG DESKTOP_REPLAY OUT NATIVE');
  process.exit(2);
}
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
if (!existsSync(chromium)) {
  console.error(`page_test: no browser at ${chromium} (Debian package chromium)`);
  process.exit(2);
}

// --- a static server, as any host would serve the folder --------------------
const { server, origin } = await serveFolder(pageDir);
const url = `${origin}?trace`;

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'}  ${what}${detail ? ` (${detail})` : ''}`);
  if (!ok) failures++;
}

const profile = mkdtempSync(join(tmpdir(), 'skylance-page-'));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ['--no-sandbox', '--disable-gpu', '--mute-audio', '--window-size=900,900'],
});

// The game's last pass, as its trace tells it.
async function lastPass(page) {
  const line = await page.evaluate(() => window.skylanceLastPass || '');
  try {
    return JSON.parse(line);
  } catch (e) {
    return {};
  }
}
function shipX(pass) {
  const ship = (pass.sprites || []).find((s) => s.class === 'TJiki');
  return ship ? ship.x : undefined;
}
// Waits until `test` holds of the last pass, up to `ms`.
async function waitForPass(page, test, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const p = await lastPass(page);
    if (test(p)) return p;
    if (Date.now() > end) return null;
    await new Promise((r) => setTimeout(r, 50));
  }
}
async function hold(page, key, ms) {
  await page.keyboard.down(key);
  await new Promise((r) => setTimeout(r, ms));
  await page.keyboard.up(key);
}
async function open(page) {
  const loadStart = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  const loaded = await page.evaluate(() => performance.now());
  await page.waitForFunction(() => window.skylanceShownAt !== undefined, { timeout: 30000 });
  const shownAt = await page.evaluate(() => window.skylanceShownAt);
  return { wall: Date.now() - loadStart, afterLoad: shownAt - loaded };
}
// How many of the canvas's pixels differ from the PNG (as a data URL).
async function pixelsDiffering(page, png) {
  return page.evaluate(async (dataUrl) => {
    const canvas = document.getElementById('canvas');
    const shown = document.createElement('canvas');
    shown.width = canvas.width;
    shown.height = canvas.height;
    shown.getContext('2d').drawImage(canvas, 0, 0);
    const image = new Image();
    image.src = dataUrl;
    await image.decode();
    if (image.width !== canvas.width || image.height !== canvas.height) return -1;
    const want = document.createElement('canvas');
    want.width = image.width;
    want.height = image.height;
    want.getContext('2d').drawImage(image, 0, 0);
    const a = shown.getContext('2d').getImageData(0, 0, shown.width, shown.height).data;
    const b = want.getContext('2d').getImageData(0, 0, want.width, want.height).data;
    let n = 0;
    for (let i = 0; i < a.length; i += 4) {
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n++;
    }
    return n;
  }, `data:image/png;base64,${readFileSync(png).toString('base64')}`);
}

try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  // The game's own warnings (a failed state check, no sound, a file that
  // could not be written) all start so.
  page.on('console', (m) => {
    if (m.text().startsWith('skylance: ')) errors.push(m.text());
  });

  // The title, as the desktop draws it.
  const t = await open(page);
  console.log(`title shown ${t.afterLoad.toFixed(0)} ms after the load event (${t.wall} ms from navigation)`);
  check(await page.evaluate(() => document.getElementById('message').hidden), 'the loading message is gone');
  check(await page.evaluate(() => /first key or click/.test(document.getElementById('note').textContent)),
    'the page says sound starts with the first key or click');
  const differing = await pixelsDiffering(page, titlePng);
  check(differing === 0, 'the title is the desktop\'s, pixel for pixel', `${differing} pixels differ`);

  // A key starts a game; the arrows steer the ship.
  await hold(page, 'Space', 100);
  const started = await waitForPass(page, (p) => p.state === 'playing');
  check(started !== null, 'Space starts a game');
  check(await page.evaluate(() => document.getElementById('note').textContent === ''),
    'the sound note is gone after the first key');
  // The sounds arrived after the title, and the key started them.
  const playing = await page.waitForFunction(() => {
    const ctx = typeof AL !== 'undefined' && AL.currentCtx;
    return ctx && ctx.audioCtx.state === 'running' &&
      Object.values(ctx.sources).some((s) => s && s.state === 0x1012 /* AL_PLAYING */);
  }, { timeout: 10000 }).then(() => true, () => false);
  check(playing, 'the sound runs after the first key, music playing');
  const before = await lastPass(page);
  await hold(page, 'ArrowLeft', 600);
  const afterLeft = await lastPass(page);
  check(shipX(afterLeft) < shipX(before), 'ArrowLeft moves the ship left',
    `x ${shipX(before)} -> ${shipX(afterLeft)}`);

  // A page hidden or left pauses the game; P resumes it.
  for (const [what, hide] of [
    ['the window loses focus', () => window.dispatchEvent(new Event('blur'))],
    ['the tab is hidden', () => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    }],
  ]) {
    await page.evaluate(hide);
    const paused = await waitForPass(page, (p) => p.state === 'paused', 3000);
    check(paused !== null, `the game pauses when ${what}`);
    await page.evaluate(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
      window.dispatchEvent(new Event('focus'));
    });
    // A player comes back and looks before pressing.
    await new Promise((r) => setTimeout(r, 500));
    await hold(page, 'KeyP', 100);
    const resumed = await waitForPass(page, (p) => p.state === 'playing', 3000);
    check(resumed !== null, `P resumes after ${what}`, resumed ? '' : JSON.stringify(await lastPass(page)).slice(0, 200));
  }

  // Fire until something is hit, then quit: the score and the replay are kept.
  await page.keyboard.down('Space');
  const scored = await waitForPass(page, (p) => p.score > 0, 30000);
  await page.keyboard.up('Space');
  check(scored !== null, 'firing scores', scored ? `score ${scored.score}` : 'no score in 30 s');
  await hold(page, 'KeyP', 100);
  await waitForPass(page, (p) => p.state === 'paused', 3000);
  await hold(page, 'KeyQ', 100);
  check(await waitForPass(page, (p) => p.state === 'title', 5000) !== null, 'Q on the pause ends the game');
  const files = () => page.evaluate(() => {
    const read = (p) => {
      try {
        return new TextDecoder().decode(Module.FS.readFile(p));
      } catch (e) {
        return '';
      }
    };
    const data = '/home/web_user/.local/share/skylance/';
    return { scores: read(data + 'scores.toml'), last: read(data + 'replays/last.txt') };
  });
  const kept = await files();
  const score = scored ? scored.score : -1;
  check(kept.scores.includes(`score = ${score}`), 'the score is in the score table', kept.scores.split('\n')[0]);
  check(kept.last.length > 0, 'the game is kept as the last replay');
  // Writing to the browser's storage is asynchronous: give it a moment.
  await new Promise((r) => setTimeout(r, 1000));
  await open(page);
  const reloaded = await files();
  check(reloaded.scores === kept.scores, 'the score table outlives a reload');
  check(reloaded.last === kept.last, 'the last replay outlives a reload');
  // The title after the reload shows the table, as the desktop draws it
  // from the same file.
  const scoresFile = join(outDir, 'page-scores.toml');
  const scoresTitle = join(outDir, 'page-scores-title.png');
  writeFileSync(scoresFile, reloaded.scores);
  execFileSync(native, ['--headless', '--scores', scoresFile, '--frames', '1', '--screenshot', `0:${scoresTitle}`]);
  const withTable = await pixelsDiffering(page, scoresTitle);
  check(withTable === 0, 'after a reload the title shows the score, as the desktop draws it',
    `${withTable} pixels differ`);

  // Fullscreen shows the stage alone, and the keys still reach the game.
  await page.click('#fullscreen');
  const full = await page.waitForFunction(() => document.fullscreenElement &&
    document.fullscreenElement.id === 'stage', { timeout: 3000 }).then(() => true, () => false);
  check(full, 'the Fullscreen button makes the game fill the screen');
  check(await page.evaluate(() => document.activeElement && document.activeElement.id === 'canvas'),
    'the game keeps the keys after a button');
  await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
  await page.waitForFunction(() => !document.fullscreenElement, { timeout: 3000 }).catch(() => {});
  // The game's own fullscreen key asks the page for the same.
  await hold(page, 'F11', 100);
  const byKey = await page.waitForFunction(() => document.fullscreenElement &&
    document.fullscreenElement.id === 'stage', { timeout: 3000 }).then(() => true, () => false);
  check(byKey, 'F11 makes the game fill the screen');
  await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());

  // The player's files reach the player as downloads: a kept replay from
  // its button, a screenshot from F12.
  const downloads = join(profile, 'downloads');
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  const downloaded = async (test) => {
    for (let i = 0; i < 100; i++) {
      const found = existsSync(downloads) && readdirSync(downloads).find(test);
      if (found && !found.endsWith('.crdownload')) return join(downloads, found);
      await new Promise((r) => setTimeout(r, 100));
    }
    return null;
  };
  await page.click('#last-replay');
  const lastFile = await downloaded((f) => f === 'skylance-last.txt');
  check(lastFile !== null && readFileSync(lastFile, 'utf8') === reloaded.last,
    'Last replay saves the kept game as the desktop\'s text file');
  await hold(page, 'F12', 100);
  const shot = await downloaded((f) => f.endsWith('.png'));
  check(shot !== null && readFileSync(shot).subarray(1, 4).toString() === 'PNG', 'F12 saves a screenshot as a download',
    shot ? shot.slice(shot.lastIndexOf('/') + 1) : 'none');

  // The kept replay goes to the desktop to verify; opened again here it
  // plays over the title, and Escape leaves it.
  writeFileSync(join(outDir, 'page-last.txt'), reloaded.last);
  const input = await page.$('#open-replay');
  await input.uploadFile(join(outDir, 'page-last.txt'));
  check(await waitForPass(page, (p) => p.state === 'replay', 5000) !== null, 'an opened replay plays');
  await hold(page, 'Escape', 100);
  check(await waitForPass(page, (p) => p.state === 'title', 5000) !== null, 'Escape leaves the replay for the title');
  // A game recorded on the desktop plays to its end with every state check
  // met (a failed one is a warning, caught below).
  await input.uploadFile(desktopReplay);
  check(await waitForPass(page, (p) => p.state === 'replay', 5000) !== null, 'the desktop\'s replay plays');
  check(await waitForPass(page, (p) => p.state === 'title', 60000) !== null,
    'the desktop\'s replay plays to its end');
  // Escape on the title leaves the page's game running.
  await hold(page, 'Escape', 100);
  await new Promise((r) => setTimeout(r, 300));
  check(await page.evaluate(() => document.getElementById('message').hidden), 'Escape on the title ends nothing');

  check(errors.length === 0, 'no script errors', errors.join('; '));

  // A game controller, through the browser's Gamepad API as any pad with
  // the standard layout reports itself: A starts a game, the stick steers.
  const padPage = await browser.newPage();
  await padPage.evaluateOnNewDocument(() => {
    window.fakePad = { axes: [0, 0, 0, 0], pressed: new Set() };
    navigator.getGamepads = () => [{
      id: 'Skylance test pad', index: 0, connected: true, mapping: 'standard', timestamp: performance.now(),
      axes: window.fakePad.axes.slice(),
      buttons: Array.from({ length: 17 }, (_, i) => {
        const on = window.fakePad.pressed.has(i);
        return { pressed: on, touched: on, value: on ? 1 : 0 };
      }),
    }];
  });
  await open(padPage);
  await padPage.evaluate(() => window.fakePad.pressed.add(0));
  await new Promise((r) => setTimeout(r, 200));
  await padPage.evaluate(() => window.fakePad.pressed.delete(0));
  check(await waitForPass(padPage, (p) => p.state === 'playing') !== null, 'a controller\'s A starts a game');
  const padBefore = await lastPass(padPage);
  await padPage.evaluate(() => { window.fakePad.axes[0] = -1; });
  await new Promise((r) => setTimeout(r, 600));
  await padPage.evaluate(() => { window.fakePad.axes[0] = 0; });
  const padAfter = await lastPass(padPage);
  check(shipX(padAfter) < shipX(padBefore), 'the controller\'s stick moves the ship left',
    `x ${shipX(padBefore)} -> ${shipX(padAfter)}`);
  await padPage.close();

  // A browser that lacks what the game needs gets one clear sentence: no
  // WebAssembly, no game; no storage, a game whose files last with the page.
  for (const [what, lack, shows] of [
    ['without WebAssembly', () => { delete window.WebAssembly; }, /cannot run WebAssembly/],
    ['without storage', () => {
      Object.defineProperty(window, 'indexedDB', { get() { throw new Error('storage is off'); } });
    }, /last only while this page is open/],
  ]) {
    const bare = await browser.newPage();
    await bare.evaluateOnNewDocument(lack);
    await bare.goto(url, { waitUntil: 'load' });
    const said = await bare.waitForFunction((re) => new RegExp(re).test(document.body.innerText), { timeout: 20000 },
      shows.source).then(() => true, () => false);
    check(said, `the page says so ${what}`);
    await bare.close();
  }
} catch (e) {
  check(false, 'the page test ran to its end', String(e && e.stack ? e.stack : e));
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(failures ? `${failures} checks failed` : 'all checks passed');
process.exit(failures ? 1 : 0);
