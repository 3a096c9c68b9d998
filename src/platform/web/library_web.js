// The browser's side of the web backends: the canvas, pointer and key events, the page's
// visibility, localStorage, the device's sensors, Web Audio, the wake lock and links.
// Everything here runs on the page's one thread; events are queued and the app takes them
// between frames (zw_input_next), as the desktop's window hands over its events.

mergeInto(LibraryManager.library, {
  $ZW__postset: 'ZW.init();',
  $ZW: {
    events: [],          // [kind, id, x, y, extra] waiting for the next frame
    maxEvents: 4096,     // a flood of moves is cut, never the presses and releases
    sensors: {
      accel: [0, 0, 0], user: [0, 0, 0], heading: -1, battery: -1, charging: -1,
      location: null, locationStatus: 0, watch: null,
    },
    audio: null, voices: null, buffers: null,        // Maps, made by init (a library's data is copied as text)
    wakeLock: null, keepAwake: false,
    prefix: 'zelto-face.',

    canvas: function() { return Module['canvas'] || document.getElementById('face'); },
    push: function(e) {
      if (ZW.events.length >= ZW.maxEvents && e[0] === 2) return;
      ZW.events.push(e);
    },
    // Pixels from the canvas's bottom-left, in device pixels, as the app draws them.
    at: function(ev) {
      const c = ZW.canvas(), r = c.getBoundingClientRect();
      const sx = c.width / Math.max(1, r.width), sy = c.height / Math.max(1, r.height);
      return [(ev.clientX - r.left) * sx, c.height - (ev.clientY - r.top) * sy];
    },
    init: function() {
      ZW.voices = new Map();
      ZW.buffers = new Map();
      if (typeof window === 'undefined') return;
      const start = () => {
        const c = ZW.canvas();
        if (!c) return;
        c.style.touchAction = 'none';
        c.addEventListener('pointerdown', (ev) => {
          ZW.unlockAudio();
          ZW.askMotion();
          try { c.setPointerCapture(ev.pointerId); } catch (e) {}
          const [x, y] = ZW.at(ev);
          ZW.push([1, ev.pointerId, x, y, ev.pointerType === 'mouse' ? ev.button : 0]);
          ev.preventDefault();
        });
        c.addEventListener('pointermove', (ev) => {
          const [x, y] = ZW.at(ev);
          ZW.push([2, ev.pointerId, x, y, 0]);
        });
        const up = (kind) => (ev) => {
          const [x, y] = ZW.at(ev);
          ZW.push([kind, ev.pointerId, x, y, ev.pointerType === 'mouse' ? ev.button : 0]);
        };
        c.addEventListener('pointerup', up(3));
        c.addEventListener('pointercancel', up(4));
        c.addEventListener('wheel', (ev) => {
          // One notch is about 100 pixels of a wheel; lines count as a notch each.
          const unit = ev.deltaMode === 1 ? 1 : ev.deltaMode === 2 ? 10 : 1 / 100;
          ZW.push([7, 0, -ev.deltaX * unit, -ev.deltaY * unit, 0]);
          ev.preventDefault();
        }, {passive: false});
        c.addEventListener('contextmenu', (ev) => ev.preventDefault());
        // A double tap or click asks for the whole screen (an installed page starts with it).
        c.addEventListener('dblclick', () => {
          if (document.fullscreenElement) { document.exitFullscreen().catch(() => {}); return; }
          const el = document.documentElement;
          if (el.requestFullscreen) el.requestFullscreen().catch(() => {});
        });
      };
      if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start); else start();
      const key = (kind) => (ev) => {
        if (ev.repeat) return;
        ZW.push([kind, 0, 0, 0, ev.key]);
        if (ev.key === 'Escape' || ev.key === 'Backspace' || ev.key === ' ') ev.preventDefault();
      };
      window.addEventListener('keydown', key(5));
      window.addEventListener('keyup', key(6));
      document.addEventListener('visibilitychange', () => {
        ZW.push([8, document.hidden ? 1 : 0, 0, 0, 0]);
        if (!document.hidden && ZW.keepAwake) ZW.requestWakeLock();
      });
      window.addEventListener('focus', () => ZW.push([9, 1, 0, 0, 0]));
      window.addEventListener('blur', () => ZW.push([9, 0, 0, 0, 0]));
      ZW.startSensors();
    },
    startSensors: function() {
      const g = 9.80665, s = ZW.sensors;
      window.addEventListener('devicemotion', (ev) => {
        const a = ev.accelerationIncludingGravity, u = ev.acceleration;
        // The browser's axes point as the app's do, but it reports the push that holds the
        // device up; the app's readings are the pull, in standard gravities.
        if (a && a.x !== null) s.accel = [-a.x / g, -a.y / g, -a.z / g];
        if (u && u.x !== null) s.user = [-u.x / g, -u.y / g, -u.z / g];
      });
      const onOrientation = (ev) => {
        if (ev.webkitCompassHeading !== undefined && ev.webkitCompassHeading !== null) {
          s.heading = ev.webkitCompassHeading;
        } else if (ev.absolute && ev.alpha !== null) {
          s.heading = (360 - ev.alpha) % 360;
        }
      };
      window.addEventListener('deviceorientationabsolute', onOrientation);
      window.addEventListener('deviceorientation', (ev) => { if (ev.absolute || ev.webkitCompassHeading !== undefined) onOrientation(ev); });
      // Generic sensors, where the browser has them, give the same readings more exactly.
      try {
        if (typeof Accelerometer !== 'undefined') {
          const acc = new Accelerometer({frequency: 30});
          acc.addEventListener('reading', () => { s.accel = [-acc.x / g, -acc.y / g, -acc.z / g]; });
          acc.addEventListener('error', () => {});
          acc.start();
        }
        if (typeof LinearAccelerationSensor !== 'undefined') {
          const lin = new LinearAccelerationSensor({frequency: 30});
          lin.addEventListener('reading', () => { s.user = [-lin.x / g, -lin.y / g, -lin.z / g]; });
          lin.addEventListener('error', () => {});
          lin.start();
        }
        if (typeof AbsoluteOrientationSensor !== 'undefined') {
          const abs = new AbsoluteOrientationSensor({frequency: 30});
          abs.addEventListener('reading', () => {
            const [x, y, z, w] = abs.quaternion;
            // The heading of the device's top edge (its y axis) round the vertical, from north.
            const yaw = Math.atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z)) * 180 / Math.PI;
            s.heading = ((360 - yaw) % 360 + 360) % 360;
          });
          abs.addEventListener('error', () => {});
          abs.start();
        }
      } catch (e) { /* not allowed or not there: the events above stand in */ }
      if (navigator.getBattery) {
        navigator.getBattery().then((b) => {
          const read = () => { s.battery = b.level; s.charging = b.charging ? (b.level >= 1 ? 4 : 1) : 2; };
          read();
          b.addEventListener('levelchange', read);
          b.addEventListener('chargingchange', read);
        }).catch(() => {});
      }
    },
    orientation: function() {
      const t = (screen.orientation && screen.orientation.type) || '';
      if (t === 'portrait-primary') return 1;
      if (t === 'portrait-secondary') return 2;
      if (t === 'landscape-primary') return 3;
      if (t === 'landscape-secondary') return 4;
      if (typeof window.orientation === 'number') {
        return {0: 1, 180: 2, 90: 3, [-90]: 4}[window.orientation] || 0;
      }
      return 0;
    },
    unlockAudio: function() {
      if (!ZW.audio) {
        const AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return;
        try { ZW.audio = new AC(); } catch (e) { return; }
      }
      if (ZW.audio.state === 'suspended') ZW.audio.resume().catch(() => {});
    },
    // Some browsers give motion and orientation only once the user allowed them, asked on a tap.
    askMotion: function() {
      if (ZW.motionAsked) return;
      ZW.motionAsked = true;
      for (const E of [window.DeviceMotionEvent, window.DeviceOrientationEvent]) {
        if (E && typeof E.requestPermission === 'function') E.requestPermission().catch(() => {});
      }
    },
    requestWakeLock: function() {
      if (!navigator.wakeLock || ZW.wakeLock) return;
      navigator.wakeLock.request('screen').then((lock) => {
        ZW.wakeLock = lock;
        lock.addEventListener('release', () => { ZW.wakeLock = null; });
      }).catch(() => {});
    },
  },

  zw_canvas_size__deps: ['$ZW'],
  zw_canvas_size: function(out) {
    const c = ZW.canvas();
    const dpr = window.devicePixelRatio || 1;
    const r = c ? c.getBoundingClientRect() : {width: 0, height: 0};
    HEAP32[out >> 2] = Math.max(1, Math.round(r.width * dpr));
    HEAP32[(out >> 2) + 1] = Math.max(1, Math.round(r.height * dpr));
  },

  // Puts the frame's changed boxes on the canvas: rects holds x, y, w, h per box.
  zw_canvas_present__deps: ['$ZW'],
  zw_canvas_present: function(pixels, width, height, rects, count) {
    const c = ZW.canvas();
    if (!c) return;
    let whole = false;
    if (c.width !== width || c.height !== height) {
      c.width = width;
      c.height = height;
      whole = true;  // a resized canvas is cleared
    }
    if (!ZW.ctx || ZW.ctx.canvas !== c) ZW.ctx = c.getContext('2d', {alpha: false});
    if (!ZW.image || ZW.image.width !== width || ZW.image.height !== height || ZW.imageBuffer !== HEAPU8.buffer || ZW.imageAt !== pixels) {
      ZW.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
      ZW.imageBuffer = HEAPU8.buffer;
      ZW.imageAt = pixels;
    }
    if (whole) {
      ZW.ctx.putImageData(ZW.image, 0, 0);
      return;
    }
    for (let i = 0; i < count; ++i) {
      const b = (rects >> 2) + i * 4;
      ZW.ctx.putImageData(ZW.image, 0, 0, HEAP32[b], HEAP32[b + 1], HEAP32[b + 2], HEAP32[b + 3]);
    }
  },

  // The next input event into out (kind, id, x, y, button) and its key name into key (cap
  // bytes); 0 when there is none.
  zw_input_next__deps: ['$ZW'],
  zw_input_next: function(out, key, cap) {
    const e = ZW.events.shift();
    if (!e) return 0;
    HEAP32[out >> 2] = e[0];
    HEAP32[(out >> 2) + 1] = e[1];
    HEAPF32[(out >> 2) + 2] = e[2];
    HEAPF32[(out >> 2) + 3] = e[3];
    HEAP32[(out >> 2) + 4] = typeof e[4] === 'number' ? e[4] : 0;
    stringToUTF8(typeof e[4] === 'string' ? e[4] : '', key, cap);
    return 1;
  },

  zw_now: function() { return performance.now() / 1000; },

  zw_open_url: function(url) {
    const u = UTF8ToString(url);
    // Only links of the web; anything else (javascript:, data:) is not opened.
    if (!/^https?:\/\//i.test(u)) return 0;
    window.open(u, '_blank', 'noopener');
    return 1;
  },
  zw_keep_awake__deps: ['$ZW'],
  zw_keep_awake: function(on) {
    ZW.keepAwake = !!on;
    if (on) { ZW.requestWakeLock(); } else if (ZW.wakeLock) { ZW.wakeLock.release().catch(() => {}); ZW.wakeLock = null; }
  },
  zw_user_agent: function(out, cap) { stringToUTF8(navigator.userAgent || 'a browser', out, cap); },

  zw_pref_get__deps: ['$ZW'],
  zw_pref_get: function(key, fallback) {
    try {
      const v = localStorage.getItem(ZW.prefix + UTF8ToString(key));
      if (v === null || !/^-?\d+$/.test(v)) return fallback;
      const n = Number(v);
      return n >= -2147483648 && n <= 2147483647 ? n : fallback;
    } catch (e) { return fallback; }
  },
  zw_pref_set__deps: ['$ZW'],
  zw_pref_set: function(key, value) {
    try { localStorage.setItem(ZW.prefix + UTF8ToString(key), String(value)); return 1; } catch (e) { return 0; }
  },
  zw_pref_clear__deps: ['$ZW'],
  zw_pref_clear: function() {
    try {
      const mine = [];
      for (let i = 0; i < localStorage.length; ++i) {
        const k = localStorage.key(i);
        if (k && k.startsWith(ZW.prefix) && !k.startsWith(ZW.prefix + 'log.')) mine.push(k);
      }
      mine.forEach((k) => localStorage.removeItem(k));
    } catch (e) {}
  },
  // The development log: one text in localStorage, kept to its last max characters.
  zw_log_append__deps: ['$ZW'],
  zw_log_append: function(name, text, truncate, max) {
    const k = ZW.prefix + 'log.' + UTF8ToString(name);
    try {
      let v = truncate ? '' : (localStorage.getItem(k) || '');
      v += UTF8ToString(text);
      if (v.length > max) v = v.slice(v.length - max);
      localStorage.setItem(k, v);
      return 1;
    } catch (e) { return 0; }
  },

  zw_sensors_read__deps: ['$ZW'],
  // out: accel xyz, user xyz, heading, battery level, then ints: battery status, orientation,
  // location status; then latitude, longitude, altitude.
  zw_sensors_read: function(out) {
    const s = ZW.sensors, f = out >> 2;
    for (let i = 0; i < 3; ++i) { HEAPF32[f + i] = s.accel[i]; HEAPF32[f + 3 + i] = s.user[i]; }
    HEAPF32[f + 6] = s.heading;
    HEAPF32[f + 7] = s.battery;
    HEAP32[f + 8] = s.charging < 0 ? 0 : s.charging;
    HEAP32[f + 9] = ZW.orientation();
    HEAP32[f + 10] = s.locationStatus;
    const l = s.location || [0, 0, 0];
    HEAPF32[f + 11] = l[0]; HEAPF32[f + 12] = l[1]; HEAPF32[f + 13] = l[2];
  },
  zw_location_start__deps: ['$ZW'],
  zw_location_start: function() {
    const s = ZW.sensors;
    if (!navigator.geolocation) { s.locationStatus = 3; return; }
    if (s.watch !== null) return;
    s.locationStatus = 1;
    s.watch = navigator.geolocation.watchPosition((p) => {
      s.location = [p.coords.latitude, p.coords.longitude, p.coords.altitude || 0];
      s.locationStatus = 2;
    }, () => { s.locationStatus = 3; }, {enableHighAccuracy: false, maximumAge: 10000});
  },
  zw_location_stop__deps: ['$ZW'],
  zw_location_stop: function() {
    const s = ZW.sensors;
    if (s.watch !== null && navigator.geolocation) navigator.geolocation.clearWatch(s.watch);
    s.watch = null;
    s.locationStatus = 0;
  },
  zw_vibrate: function(ms) { if (navigator.vibrate) navigator.vibrate(ms); },

  // Plays count mono samples at rate as the voice of source id (restarting it).
  zw_audio_play__deps: ['$ZW'],
  zw_audio_play: function(id, samples, count, rate, volume) {
    ZW.unlockAudio();
    const ac = ZW.audio;
    if (!ac || count <= 0) return;
    const old = ZW.voices.get(id);
    if (old) { try { old.stop(); } catch (e) {} ZW.voices.delete(id); }
    // A clip's samples stay where they are for the app's life: one buffer each.
    const key = samples + ':' + count;
    let buffer = ZW.buffers.get(key);
    if (!buffer) {
      buffer = ac.createBuffer(1, count, rate);
      buffer.copyToChannel(new Float32Array(HEAPF32.buffer, samples, count), 0);
      ZW.buffers.set(key, buffer);
    }
    const src = ac.createBufferSource();
    src.buffer = buffer;
    const gain = ac.createGain();
    gain.gain.value = volume;
    src.connect(gain).connect(ac.destination);
    src.onended = () => { if (ZW.voices.get(id) === src) ZW.voices.delete(id); };
    ZW.voices.set(id, src);
    src.start();
  },
  zw_audio_stop__deps: ['$ZW'],
  zw_audio_stop: function(id) {
    const v = ZW.voices.get(id);
    if (v) { try { v.stop(); } catch (e) {} ZW.voices.delete(id); }
  },
  zw_audio_playing__deps: ['$ZW'],
  zw_audio_playing: function(id) { return ZW.voices.has(id) ? 1 : 0; },
});
