// The web app in headless Chromium, against the desktop app as the reference:
// - in a phone's and a laptop's viewport the canvas holds exactly the pixels the desktop
//   renderer writes for the same scene (the main screen with its help tour; preview mode after a
//   tap that changes the mood);
// - a simulated dongle is picked in the browser's chooser, connected and subscribed through
//   Chromium's emulated Bluetooth, and the face's writes are the native face's, byte for byte:
//   the greeting, then the answers to pings, identification, a reset and SYNC writes and reads,
//   whose readings come from overridden sensors;
// - a dropped link returns to the main screen with the banner the native face shows.
//
// Run by run.sh, which sets up Chromium and the packages; it needs the desktop build (the
// reference) and the web build's site.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {access, mkdir, mkdtemp, readdir, readFile, writeFile} from 'node:fs/promises';
import {accessSync, constants} from 'node:fs';
import {tmpdir} from 'node:os';
import {delimiter, dirname, join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';
import {decodePng} from './png.mjs';
import {serve} from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const SITE = resolve(process.env.ZELTO_WEB_SITE || join(root, 'build-web/site'));
const FACE = resolve(process.env.ZELTO_FACE || join(root, 'build/src/app/zelto-face'));
const SIM = resolve(process.env.ZELTO_DONGLE_SIM || join(root, 'build/tools/dongle-sim/zelto-dongle-sim'));

// The desktop's headless runs step exactly 1/30 s as a float; the page is given the same step.
const FPS = 30;
const STEP = Math.fround(1 / FPS);
const SEED = 1;

const PHONE = {name: 'phone', width: 360, height: 780, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const LAPTOP = {name: 'laptop', width: 1280, height: 720, deviceScaleFactor: 1, isMobile: false, hasTouch: false};
const size = (v) => `${v.width * v.deviceScaleFactor}x${v.height * v.deviceScaleFactor}`;

const SERVICE = '0000fa00-0000-1000-8000-00805f9b34fb';
const NOTIFY = '0000fa01-0000-1000-8000-00805f9b34fb';
const WRITE = '0000fa02-0000-1000-8000-00805f9b34fb';
const CCCD = '00002902-0000-1000-8000-00805f9b34fb';
const DONGLE = {address: '5A:E1:70:00:00:01', name: 'ZeltoDongleWeb'};

// The device as the browser's sensors report it (m/s², the push that holds it up) and as the
// native face is told it (standard gravities, the pull): tilted, moving, its top edge turned 90
// degrees anticlockwise from north (a heading of 270), at a place whose coordinates floats hold
// exactly. Values are multiples of 0.5, which the browser's rounding of readings keeps. The
// battery has no override: headless Chromium reports it full and charging.
const G = 9.80665;
const ACCELERATION = {x: 1.5, y: -2.5, z: 9.5};
const LINEAR = {x: 0.5, y: -1, z: 2};
const YAW = {x: 0, y: 0, z: Math.SQRT1_2, w: Math.SQRT1_2};
const PLACE = {latitude: 52.375, longitude: 4.875, altitude: 12.5};
const pull = (v) => ['x', 'y', 'z'].map((k) => Math.fround(-v[k] / G).toPrecision(9)).join(' ');
const NATIVE_SENSORS = [
  'at 0 sensor battery 1',
  'at 0 sensor battery-status full',
  'at 0 sensor orientation portrait',
  'at 0 sensor heading 270',
  `at 0 sensor acceleration ${pull(ACCELERATION)}`,
  `at 0 sensor user-acceleration ${pull(LINEAR)}`,
  `at 0 sensor location ${PLACE.latitude} ${PLACE.longitude} ${PLACE.altitude}`,
];

// Users' browsers are not always Debian's: $CHROMIUM names another.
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

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(what, check, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`waited ${ms / 1000} s for ${typeof what === 'function' ? what() : what}`);
    await sleep(50);
  }
}

function run(program, args, options = {}) {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(program, args, {...options, stdio: ['ignore', 'pipe', 'pipe']});
    let out = '', err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    child.on('error', reject);
    child.on('close', (status) => {
      if (status === 0) resolvePromise(out);
      else reject(new Error(`${program} ${args.join(' ')} ended with ${status}:\n${err.split('\n').slice(-15).join('\n')}`));
    });
  });
}

const hex = (bytes) => Buffer.from(bytes).toString('hex').toUpperCase().replace(/(..)(?=.)/g, '$1 ');
const bytesOf = (text) => Buffer.from(text.trim().split(/\s+/).map((b) => parseInt(b, 16)));

// ---- The desktop app, the reference.

let work;
let emptyDongles;

async function desktop(args, env = {}) {
  return run(FACE, args, {env: {...process.env, ZELTO_DONGLE_DIR: emptyDongles, ...env}});
}

// Where the desktop's own tour taps at this size: the title (five times into preview mode), the
// face's left half, the first entry of the dongle list and Connect.
const tours = new Map();
function tourOf(viewport) {
  if (!tours.has(viewport.name)) tours.set(viewport.name, readTour(viewport));
  return tours.get(viewport.name);
}

async function readTour(viewport) {
  const out = join(work, `tour-${viewport.name}`);
  await desktop(['--headless', '--realtime', '--radio', 'loopback', '--size', size(viewport), '--frames', '1', '--out', out]);
  const text = await readFile(join(out, 'tour.txt'), 'utf8');
  const taps = [], steps = {};
  let connecting = false;
  for (const line of text.split('\n')) {
    if (line.startsWith('# Connecting')) connecting = true;
    const tap = /^at ([\d.]+) tap (\d+) (\d+)/.exec(line);
    if (tap) taps.push({connecting, time: Number(tap[1]), x: Number(tap[2]), y: Number(tap[3])});
    const step = /^# step ([\d.]+) (\S+)/.exec(line);
    if (step) steps[step[2]] = Number(step[1]);
  }
  const shell = taps.filter((t) => !t.connecting), connect = taps.filter((t) => t.connecting);
  return {title: shell.slice(0, 5), mood: shell[5], entry: connect[0], connectButton: connect[1], steps};
}

async function desktopFrame(viewport, name, frames, input) {
  const out = join(work, `desktop-${viewport.name}-${name}`);
  const script = join(work, `input-${viewport.name}-${name}.txt`);
  await writeFile(script, input || '# nothing happens\n');
  // The loopback radio finds no dongle in its empty folder, as the page's radio finds none.
  await desktop(['--headless', '--radio', 'loopback', '--size', size(viewport), '--seed', String(SEED),
    '--frames', String(frames), '--input-script', script, '--out', out]);
  return decodePng(await readFile(join(out, `frame_${String(frames).padStart(6, '0')}.png`)));
}

// ---- The page.

let browser, site;

function watch(page, log) {
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push(`page error: ${e.message}`));
}

// Frames the page has stepped; 0 until its program runs.
const framesOf = (page) => page.evaluate(() => {
  try {
    return Module._zelto_web_frames();
  } catch {
    return 0;
  }
});

// Waits for the page to step frames; a page that logs an error (one that cannot start) fails
// at once.
async function steppedTo(page, log, frames) {
  await until(() => `frame ${frames} of the page (its log:\n${log.join('\n')})`, async () => {
    if (log.some((line) => line.startsWith('Error:') || line.startsWith('page error:'))) {
      throw new Error(`the page failed; its log:\n${log.join('\n')}`);
    }
    return (await framesOf(page)) >= frames;
  }, 60000);
}

async function canvasPixels(page) {
  const {width, height, data} = await page.evaluate(() => {
    const canvas = document.getElementById('face');
    const d = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < d.length; i += 0x8000) text += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return {width: canvas.width, height: canvas.height, data: btoa(text)};
  });
  return {width, height, rgba: Buffer.from(data, 'base64')};
}

// Pixels that differ within rows [y0, y1) and columns [x0, x1), and where.
function differences(a, b, area = {}) {
  const {x0 = 0, y0 = 0, x1 = a.width, y1 = a.height} = area;
  const d = {count: 0, x0: Infinity, y0: Infinity, x1: -1, y1: -1, most: 0};
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = (y * a.width + x) * 4;
      const delta = Math.max(Math.abs(a.rgba[i] - b.rgba[i]), Math.abs(a.rgba[i + 1] - b.rgba[i + 1]),
        Math.abs(a.rgba[i + 2] - b.rgba[i + 2]));
      if (!delta) continue;
      ++d.count;
      d.x0 = Math.min(d.x0, x); d.y0 = Math.min(d.y0, y); d.x1 = Math.max(d.x1, x + 1); d.y1 = Math.max(d.y1, y + 1);
      d.most = Math.max(d.most, delta);
    }
  }
  return d;
}

function assertSamePixels(got, want, what, area) {
  assert.equal(`${got.width}x${got.height}`, `${want.width}x${want.height}`, `${what}: the canvas's size`);
  const d = differences(got, want, area);
  assert.equal(d.count, 0, `${what}: ${d.count} pixels differ, within x ${d.x0}..${d.x1} y ${d.y0}..${d.y1}, ` +
    `by up to ${d.most} in a channel`);
}

async function pageFrame(viewport, name, frames, input) {
  // A context of its own: nothing kept from another page (the help tour's "seen").
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const log = [];
    watch(page, log);
    await page.setViewport(viewport);
    const query = new URLSearchParams({step: String(STEP), seed: String(SEED), frames: String(frames)});
    if (input) query.set('input', input);
    await page.goto(`${site.url}?${query}`);
    await steppedTo(page, log, frames);
    await page.screenshot({path: join(work, `page-${viewport.name}-${name}.png`)});
    return await canvasPixels(page);
  } finally {
    await context.close();
  }
}

before(async () => {
  work = process.env.ZELTO_WEB_TEST_OUT ? resolve(process.env.ZELTO_WEB_TEST_OUT) : await mkdtemp(join(tmpdir(), 'zelto-web-test-'));
  emptyDongles = join(work, 'no-dongles');
  await mkdir(emptyDongles, {recursive: true, mode: 0o700});
  for (const [what, path] of [['the web build', join(SITE, 'index.html')], ['the desktop app', FACE], ['the dongle simulator', SIM]]) {
    await access(path, constants.R_OK).catch(() => { throw new Error(`${what} is not there: ${path} (build it first)`); });
  }
  site = await serve(SITE);
  // Web Bluetooth is behind the experimental features; nothing reaches for the network.
  const args = ['--headless=new', '--enable-experimental-web-platform-features', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic'];
  // Chromium's sandbox cannot start as root; nobody else runs without it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({executablePath: findChromium(), headless: true, args});
});

after(async () => {
  await browser?.close();
  await site?.close();
  console.log(`browser test: its frames, screenshots and the native session are in ${work}`);
});

for (const viewport of [PHONE, LAPTOP]) {
  describe(`the ${viewport.name}'s viewport, ${size(viewport)} device pixels`, () => {
    let tour;
    before(async () => { tour = await tourOf(viewport); });

    test('the main screen with its help tour is the desktop renderer\'s frame', async () => {
      const frames = FPS;
      const [want, got] = await Promise.all([desktopFrame(viewport, 'main', frames), pageFrame(viewport, 'main', frames)]);
      assertSamePixels(got, want, `the main screen at frame ${frames}`);
    });

    test('preview mode, after a tap that changes the mood, is the desktop renderer\'s frame', async () => {
      const taps = [...tour.title, tour.mood];
      const input = taps.map((t) => `at ${t.time} tap ${t.x} ${t.y}\n`).join('');
      const frames = Math.round(tour.steps.emotion1 * FPS);
      const [want, got] = await Promise.all([desktopFrame(viewport, 'face', frames, input), pageFrame(viewport, 'face', frames, input)]);
      assertSamePixels(got, want, `the face at frame ${frames}`);
    });
  });
}

// ---- The link.

// The native face's session with zelto-dongle-sim playing dongle.txt: it connects through its
// main screen as the page does, its readings are the page's sensors', every answer is recorded
// exactly, and the sim drops the link after the last step so the banner shows.
async function nativeSession(tour) {
  const dongles = join(work, 'sim-dongles');
  await mkdir(dongles, {recursive: true, mode: 0o700});
  const recording = join(work, 'native-session.txt');
  const out = join(work, 'desktop-phone-session');
  const script = join(work, 'input-phone-session.txt');
  // Face time keeps to the wall clock here: the list has the dongle by 3 s, the face subscribes
  // soon after Connect, the last step comes 4.5 s later and the drop 1 s after that; the banner
  // holds for 2.5 s.
  await writeFile(script, [...NATIVE_SENSORS,
    `at 3 tap ${tour.entry.x} ${tour.entry.y}`,
    `at 3.5 tap ${tour.connectButton.x} ${tour.connectButton.y}`,
    '# step 10.5 banner back on the main screen, the banner up',
    '# step 13.5 gone the banner gone again', ''].join('\n'));
  const sim = run(SIM, ['--scenario', join(here, 'dongle.txt'), '--name', DONGLE.name, '--misbehave', 'drop@5.5',
    '--sessions', '1', '--timeout', '40', '--dir', dongles, '--quiet']);
  await until('the simulated dongle\'s socket', async () => (await readdir(dongles)).length > 0, 10000);
  await desktop(['--headless', '--realtime', '--radio', 'loopback', '--size', size(PHONE), '--seed', String(SEED),
    '--seconds', '14', '--input-script', script, '--record', recording, '--record-exact', '--out', out],
  {ZELTO_DONGLE_DIR: dongles});
  await sim;

  const session = {connect: [], steps: [], frames: {}};
  for (const line of (await readFile(recording, 'utf8')).split('\n')) {
    const notify = /^at [\d.]+ notify (.+)$/.exec(line);
    if (notify) session.steps.push({notify: bytesOf(notify[1]), writes: []});
    const expect = /^expect (.+)$/.exec(line);
    if (expect && expect[1].trim() !== 'nothing') {
      (session.steps.length ? session.steps.at(-1).writes : session.connect).push(bytesOf(expect[1]));
    }
  }
  for (const line of (await readFile(join(out, 'steps.txt'), 'utf8')).split('\n')) {
    const [name, file] = line.split(' ');
    if (file) session.frames[name] = decodePng(await readFile(join(out, file)));
  }
  assert.ok(session.frames.banner && session.frames.gone, 'the native session wrote its banner frames');
  return session;
}

// Page script for what the emulated adapter cannot do (tests only): the device reaches the page
// without its name, though the chooser matched it; a peripheral cannot notify, so the test hands
// the subscribed characteristic a value and fires its event. It also counts the positions the
// page's geolocation watch is given, so the test knows when a fix is in.
function pageHooks(name) {
  const test = (window.zeltoTest = {subscribed: null, watching: false, fixes: 0});
  if (typeof BluetoothDevice === 'undefined') return;
  const named = Object.getOwnPropertyDescriptor(BluetoothDevice.prototype, 'name');
  Object.defineProperty(BluetoothDevice.prototype, 'name', {
    configurable: true,
    get() { return named.get.call(this) ?? name; },
  });
  const start = BluetoothRemoteGATTCharacteristic.prototype.startNotifications;
  BluetoothRemoteGATTCharacteristic.prototype.startNotifications = function (...args) {
    test.subscribed = this;
    return start.apply(this, args);
  };
  test.notify = (bytes) => {
    if (!test.subscribed) throw new Error('the page subscribed to no characteristic');
    const value = new DataView(new Uint8Array(bytes).buffer);
    Object.defineProperty(test.subscribed, 'value', {configurable: true, get: () => value});
    test.subscribed.dispatchEvent(new Event('characteristicvaluechanged'));
  };
  const watchPosition = navigator.geolocation.watchPosition.bind(navigator.geolocation);
  navigator.geolocation.watchPosition = (onFix, ...rest) => {
    test.watching = true;
    return watchPosition((p) => { ++test.fixes; onFix(p); }, ...rest);
  };
}

describe('Web Bluetooth through the emulated adapter, in the phone\'s viewport', () => {
  let tour, native, page, bt;
  const log = [], writes = [], gatt = [], subscribed = [];
  const ids = {};
  const chooser = {prompts: 0, selected: false};
  // What the checks after them need; without it they are skipped, not failed again.
  let listed = false, connected = false;

  before(async () => {
    tour = await tourOf(PHONE);
    native = nativeSession(tour);
    native.catch(() => {});  // awaited by the tests that need it

    // The adapter answers on the browser's own session, the chooser on the page's.
    bt = await browser.target().createCDPSession();
    await bt.send('BluetoothEmulation.enable', {state: 'powered-on', leSupported: true});
    await bt.send('BluetoothEmulation.simulatePreconnectedPeripheral',
      {address: DONGLE.address, name: DONGLE.name, manufacturerData: [], knownServiceUuids: [SERVICE]});
    bt.on('BluetoothEmulation.gattOperationReceived', async (e) => {
      gatt.push(e.type);
      if (e.type === 'discovery' && !ids.service) {
        ids.service = (await bt.send('BluetoothEmulation.addService', {address: DONGLE.address, serviceUuid: SERVICE})).serviceId;
        ids.notify = (await bt.send('BluetoothEmulation.addCharacteristic',
          {serviceId: ids.service, characteristicUuid: NOTIFY, properties: {notify: true, read: true}})).characteristicId;
        // Without its client configuration descriptor startNotifications fails.
        await bt.send('BluetoothEmulation.addDescriptor', {characteristicId: ids.notify, descriptorUuid: CCCD});
        ids.write = (await bt.send('BluetoothEmulation.addCharacteristic',
          {serviceId: ids.service, characteristicUuid: WRITE, properties: {write: true, writeWithoutResponse: true}})).characteristicId;
      }
      await bt.send('BluetoothEmulation.simulateGATTOperationResponse', {address: DONGLE.address, type: e.type, code: 0});
    });
    bt.on('BluetoothEmulation.characteristicOperationReceived', async (e) => {
      if (e.type === 'write') {
        writes.push({characteristic: e.characteristicId, type: e.writeType, data: Buffer.from(e.data || '', 'base64')});
        if (e.writeType === 'write-without-response') return;
      }
      if (e.type === 'subscribe-to-notifications') subscribed.push(e.characteristicId);
      await bt.send('BluetoothEmulation.simulateCharacteristicOperationResponse',
        {characteristicId: e.characteristicId, type: e.type, code: 0});
    });
    await bt.send('Browser.grantPermissions', {origin: new URL(site.url).origin, permissions: ['geolocation', 'sensors']});

    page = await browser.newPage();
    watch(page, log);
    const session = await page.createCDPSession();
    await session.send('DeviceAccess.enable');
    // The chooser first lists what the adapter knows; the dongle advertises, then is picked.
    session.on('DeviceAccess.deviceRequestPrompted', async (e) => {
      if (chooser.prompts++ === 0) {
        await bt.send('BluetoothEmulation.simulateAdvertisement', {entry: {deviceAddress: DONGLE.address, rssi: -50,
          scanRecord: {name: DONGLE.name, uuids: [SERVICE], appearance: 0, txPower: 0, manufacturerData: []}}});
      }
      const device = e.devices.find((d) => d.id === DONGLE.address);
      if (device && !chooser.selected) {
        chooser.selected = true;
        await session.send('DeviceAccess.selectPrompt', {id: e.id, deviceId: device.id});
      }
    });
    // Sensors are overridden before the page starts its own.
    const gravity = {x: ACCELERATION.x - LINEAR.x, y: ACCELERATION.y - LINEAR.y, z: ACCELERATION.z - LINEAR.z};
    for (const [type, reading] of [['accelerometer', {xyz: ACCELERATION}], ['linear-acceleration', {xyz: LINEAR}],
      ['gravity', {xyz: gravity}], ['absolute-orientation', {quaternion: YAW}], ['relative-orientation', {quaternion: YAW}]]) {
      await session.send('Emulation.setSensorOverrideEnabled', {enabled: true, type});
      await session.send('Emulation.setSensorOverrideReadings', {type, reading});
    }
    await session.send('Emulation.setGeolocationOverride', {...PLACE, accuracy: 5});
    await page.evaluateOnNewDocument(pageHooks, DONGLE.name);
    await page.setViewport(PHONE);
    await page.goto(site.url);
    await steppedTo(page, log, FPS);
    await sleep(1000);  // the search the main screen starts
  });

  const tap = (p) => page.touchscreen.tap(p.x / PHONE.deviceScaleFactor, p.y / PHONE.deviceScaleFactor);

  test('a tap on the empty dongle list opens the chooser, and the dongle picked there is listed', async () => {
    await tap(tour.entry);
    await until('the browser\'s chooser', () => chooser.prompts > 0, 5000);
    await until('the dongle picked in the chooser', () => chooser.selected, 5000);
    await until(() => `the page to list ${DONGLE.name} (its log:\n${log.join('\n')})`,
      () => log.some((l) => l.includes(`Name: ${DONGLE.name}`)), 5000);
    listed = true;
  });

  test('tapping it, then Connect, connects, discovers the service and subscribes', async (t) => {
    if (!listed) return t.skip('the dongle was not listed');
    await tap(tour.entry);
    await sleep(500);
    await tap(tour.connectButton);
    await until(() => `the connection and discovery (seen: ${gatt.join(', ') || 'nothing'})`,
      () => gatt.includes('connection') && gatt.includes('discovery'), 10000);
    await until('the subscription to the notify characteristic', () => subscribed.includes(ids.notify), 10000);
    connected = true;
  });

  test('the face\'s greeting arrives byte for byte', async (t) => {
    if (!connected) return t.skip('no connection');
    const {connect} = await native;
    await until('the greeting', () => writes.length >= connect.length, 5000);
    for (const w of writes) assert.deepEqual([w.characteristic, w.type], [ids.write, 'write-without-response']);
    assert.deepEqual(writes.map((w) => hex(w.data)), connect.map(hex));
  });

  test('notifications are answered as the native face answers them', async (t) => {
    if (!connected) return t.skip('no connection');
    const {steps} = await native;
    assert.ok(steps.length >= 9, `the native session recorded ${steps.length} steps`);
    for (const step of steps) {
      // The compass read starts the location service; the fix comes a moment later.
      if (await page.evaluate(() => zeltoTest.watching)) {
        await until('a position from the emulated geolocation', () => page.evaluate(() => zeltoTest.fixes > 0), 5000);
      }
      const from = writes.length;
      await page.evaluate((bytes) => zeltoTest.notify(bytes), [...step.notify]);
      await until(`an answer to ${hex(step.notify)}`, () => writes.length >= from + step.writes.length, 5000);
      await sleep(step.writes.length ? 150 : 500);  // time for a write too many
      assert.deepEqual(writes.slice(from).map((w) => hex(w.data)), step.writes.map(hex), `the answer to ${hex(step.notify)}`);
    }
  });

  test('a dropped link returns to the main screen with its banner "Device disconnected."', async (t) => {
    if (!connected) return t.skip('no connection');
    const {frames} = await native;
    // The banner is where the native frames with and without it differ, below the panels.
    const box = differences(frames.banner, frames.gone, {y0: frames.banner.height >> 1});
    assert.ok(box.count > 0, 'the native banner frame shows a banner');
    const area = {x0: box.x0, y0: box.y0, x1: box.x1, y1: box.y1};
    await bt.send('BluetoothEmulation.simulateGATTDisconnection', {address: DONGLE.address});
    await sleep(1200);
    const shown = await canvasPixels(page);
    await page.screenshot({path: join(work, 'page-phone-banner.png')});
    await sleep(3000);
    const gone = await canvasPixels(page);
    assertSamePixels(shown, frames.banner, 'the banner', area);
    assertSamePixels(gone, frames.gone, 'where the banner was, once it has gone', area);
    // The header of the main screen: the title, its line and the buttons beside them.
    const header = {y1: 2 * tour.title[0].y};
    assertSamePixels(gone, frames.gone, 'the main screen\'s header', header);
  });
});
