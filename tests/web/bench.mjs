// The face's damaged frame in headless Chromium against the same frames natively, in one table:
// zelto-damaged-frame (bench/web/) natively and its page from the web build, each kept up and
// warm, in turns (a native round, then a browser round, and so on), so that both see the same
// load; the ratio of each pair of turns is the figure to read. The pages are served cross-origin isolated, which gives
// the page's clock microseconds. Each side's rounds must end on the same frame (its digest), or
// the run fails; the two sides' digests are shown.
//
//   node bench.mjs [--rounds N] [--warmup N] [--frames N] [--size WxH] [--seed N] [--profile FILE]
//   ZELTO_NATIVE_FRAME  the native program (default build-release/bench/web/zelto-damaged-frame)
//   ZELTO_WEB_FRAME     the page's folder (default build-web/bench-page)
//   CHROMIUM            another Chromium
//   CHROMIUM_FLAGS      more flags for it (--js-flags=--liftoff-only: the code a page runs first)
// --profile FILE writes a CPU profile of one more browser round (Chromium's .cpuprofile).
import {spawn} from 'node:child_process';
import {accessSync, constants} from 'node:fs';
import {writeFile} from 'node:fs/promises';
import {delimiter, dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {parseArgs} from 'node:util';
import puppeteer from 'puppeteer-core';
import {serve} from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const NATIVE = resolve(process.env.ZELTO_NATIVE_FRAME || join(root, 'build-release/bench/web/zelto-damaged-frame'));
const PAGE = resolve(process.env.ZELTO_WEB_FRAME || join(root, 'build-web/bench-page'));

const {values: opts} = parseArgs({options: {
  rounds: {type: 'string', default: '5'},
  warmup: {type: 'string', default: '3'},
  frames: {type: 'string', default: '900'},
  size: {type: 'string', default: '1080x2340'},
  seed: {type: 'string', default: '1'},
  profile: {type: 'string'},
}});
const programArgs = ['--frames', opts.frames, '--size', opts.size, '--seed', opts.seed];

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    try {
      accessSync(join(dir, 'chromium'), constants.X_OK);
      return join(dir, 'chromium');
    } catch {}
  }
  throw new Error('no chromium on PATH, and $CHROMIUM is not set');
}

// The native program stays up as the page does, and runs a round for each line it is sent.
function startNative() {
  const child = spawn(NATIVE, [...programArgs, '--rounds', '0', '--warmup', '1'], {stdio: ['pipe', 'pipe', 'inherit']});
  const waiting = [];
  let out = '';
  child.stdout.on('data', (d) => {
    out += d;
    for (let end; (end = out.indexOf('\n')) >= 0; out = out.slice(end + 1)) waiting.shift()?.resolve(out.slice(0, end));
  });
  child.on('close', (status) => {
    for (const w of waiting.splice(0)) w.reject(new Error(`${NATIVE} ended with ${status}`));
  });
  const next = () => new Promise((resolvePromise, reject) => waiting.push({resolve: resolvePromise, reject}));
  const ready = next();
  return {
    ready,
    round: async () => {
      const line = next();
      child.stdin.write('\n');
      return JSON.parse(await line);
    },
    stop: () => child.stdin.end(),
  };
}

async function browserRound(page) {
  const line = await page.evaluate(() => {
    Module._zelto_bench_round();
    return window.benchLines.at(-1);
  });
  return JSON.parse(line);
}

const mean = (v) => v.reduce((a, b) => a + b, 0) / v.length;
const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const cells = (v, digits) => [mean(v), median(v), Math.min(...v), Math.max(...v)].map((x) => x.toFixed(digits).padStart(8));

const site = await serve(PAGE, {'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp'});
const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', ...(process.env.CHROMIUM_FLAGS || '').split(' ').filter(Boolean)];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({executablePath: findChromium(), headless: true, args});
let failed = false;
const nativeProgram = startNative();
try {
  await nativeProgram.ready;
  const page = await browser.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push(`page error: ${e.message}`));
  await page.goto(`${site.url}index.html?${new URLSearchParams({args: programArgs.join(' ')})}`);
  await page.waitForFunction(() => window.benchReady === true, {timeout: 60000}).catch(() => {
    throw new Error(`the page did not start; its log:\n${log.join('\n')}`);
  });
  if (!(await page.evaluate(() => self.crossOriginIsolated))) console.warn('bench: the page is not cross-origin isolated: its clock is coarse');
  // Turns left out: the engine compiles its optimised code, and the browser's own processes
  // finish starting (pinned to one core, they slow both sides' first turns by half).
  for (let i = 0; i < Number(opts.warmup); ++i) {
    await nativeProgram.round();
    await browserRound(page);
  }

  const native = [], web = [];
  for (let i = 0; i < Number(opts.rounds); ++i) {
    native.push(await nativeProgram.round());
    web.push(await browserRound(page));
  }
  if (opts.profile) {
    const cdp = await page.createCDPSession();
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', {interval: 100});
    await cdp.send('Profiler.start');
    await browserRound(page);
    const {profile} = await cdp.send('Profiler.stop');
    await writeFile(opts.profile, JSON.stringify(profile));
  }

  const first = native[0];
  console.log(`the demo face ${opts.size}, seed ${opts.seed}, ${first.frames} frames a round, ` +
    `${first.damaged} of them damaged (${first.damage_pct.toFixed(1)} % of the frame on average); ` +
    `${native.length} rounds in turns`);
  console.log(`${'per damaged frame'.padEnd(24)}${['mean', 'median', 'min', 'max'].map((h) => h.padStart(8)).join('')}`);
  const row = (name, v, digits = 3) => console.log(`${name.padEnd(24)}${cells(v, digits).join('')}`);
  row('native render ms', native.map((r) => r.render_ms));
  row('browser render ms', web.map((r) => r.render_ms));
  row('browser upload ms', web.map((r) => r.upload_ms));
  row('render ratio', web.map((r, i) => r.render_ms / native[i].render_ms), 2);
  row('render+upload ratio', web.map((r, i) => (r.render_ms + r.upload_ms) / native[i].render_ms), 2);
  // Each side must draw the same frames every round; the two sides are told apart where the
  // maths library's sines and arc tangents round differently (the browser test holds the frames
  // it checks to the native ones).
  for (const [name, rounds] of [['native', native], ['browser', web]]) {
    const seen = new Set(rounds.map((r) => `${r.digest} ${r.damaged}`));
    if (seen.size !== 1) {
      failed = true;
      console.error(`bench: the ${name} rounds drew different frames (${[...seen].join(', ')})`);
    }
  }
  const same = first.digest === web[0].digest && first.damaged === web[0].damaged;
  console.log(`last frame: native ${first.digest}, browser ${web[0].digest}` +
    (same ? ' (the same)' : ` (they differ; ${web[0].damaged} browser frames damaged)`));
} finally {
  nativeProgram.stop();
  await browser.close();
  await site.close();
}
process.exitCode = failed ? 1 : 0;
