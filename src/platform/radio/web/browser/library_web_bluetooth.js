// The browser's side of the Web Bluetooth radio. The app calls in to search, connect, subscribe,
// write and disconnect; every answer of the browser (its promises and events) becomes an entry
// of one queue that the radio takes between frames (zw_bt_next), so the app sees Web Bluetooth
// as it sees any other radio: handler calls on its thread, one at a time, in order.
//
// Devices are known by the browser's opaque device id, which stands for the address. The
// browser shows its own chooser, and only after a user gesture: while a search runs and nothing
// was picked in it yet, a tap on one of the areas the app names (zw_bt_chooser_areas: the
// refresh button, the empty list) opens it.

mergeInto(LibraryManager.library, {
  $ZWB__postset: 'ZWB.init();',
  $ZWB: {
    queue: [],
    maxQueue: 4096,
    maxWritesQueued: 4096,        // writes waiting behind the one in flight; more are dropped
    devices: null,                // id -> {device, chars: Map(uuid -> characteristic), writes: [], writing, state}
    scanning: false, wantChooser: false, chooserOpen: false, picked: false,
    areas: [],
    service: '0000fa00-0000-1000-8000-00805f9b34fb',
    namePrefix: 'Zelto',
    dropped: 0,

    push: function(e) {
      // Notifications beyond the bound are dropped (a flood); connection events never are.
      if (ZWB.queue.length >= ZWB.maxQueue && e[0] === 6) { ++ZWB.dropped; return; }
      ZWB.queue.push(e);
    },
    why: function(err) { return (err && (err.message || err.name)) ? String(err.message || err.name) : 'unknown error'; },
    init: function() {
      ZWB.devices = new Map();
      if (typeof window === 'undefined') return;
      const start = () => {
        const c = Module['canvas'] || document.getElementById('face');
        if (!c) return;
        c.addEventListener('pointerup', (ev) => {
          if (!ZWB.scanning || !ZWB.wantChooser || ZWB.chooserOpen || ZWB.picked) return;
          const r = c.getBoundingClientRect();
          const x = (ev.clientX - r.left) * c.width / Math.max(1, r.width);
          const y = (ev.clientY - r.top) * c.height / Math.max(1, r.height);
          if (ZWB.areas.some((a) => x >= a[0] && y >= a[1] && x < a[0] + a[2] && y < a[1] + a[3])) ZWB.choose();
        });
      };
      if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start); else start();
      if (navigator.bluetooth && navigator.bluetooth.addEventListener) {
        navigator.bluetooth.addEventListener('availabilitychanged', (ev) => ZWB.push([9, '', ev.value ? 'on' : 'off']));
      }
    },
    entry: function(device) {
      let d = ZWB.devices.get(device.id);
      if (!d) {
        d = {device, chars: new Map(), writes: [], writing: false, state: 'idle'};
        ZWB.devices.set(device.id, d);
        device.addEventListener('gattserverdisconnected', () => ZWB.lost(d, 'the dongle went away'));
        device.addEventListener('advertisementreceived', (ev) => {
          if (ZWB.scanning) ZWB.push([1, device.id, device.name || ev.name || '', '', ev.rssi === undefined ? 0 : ev.rssi]);
        });
      }
      return d;
    },
    report: function(device) {
      ZWB.entry(device);
      ZWB.push([1, device.id, device.name || '', '', 0]);
    },
    choose: function() {
      ZWB.chooserOpen = true;
      navigator.bluetooth.requestDevice({filters: [{namePrefix: ZWB.namePrefix}], optionalServices: [ZWB.service]})
        .then((device) => {
          ZWB.chooserOpen = false;
          ZWB.picked = true;
          if (ZWB.scanning) ZWB.report(device);
        })
        .catch((err) => {
          ZWB.chooserOpen = false;
          // Closed without a pick: the next tap may open it again.
          ZWB.push([11, '', 'the browser chooser: ' + ZWB.why(err)]);
        });
    },
    lost: function(d, why) {
      const was = d.state;
      d.state = 'idle';
      d.chars.clear();
      d.writes = [];
      if (was === 'connected') ZWB.push([7, d.device.id, why]);
      else if (was === 'connecting') ZWB.push([8, d.device.id, why]);
    },
    pump: function(d) {
      if (d.writing || d.state !== 'connected') return;
      const w = d.writes[0];
      if (!w) return;
      const ch = d.chars.get(w.uuid);
      if (!ch) return;  // not discovered yet: it waits
      d.writes.shift();
      d.writing = true;
      const done = () => { d.writing = false; ZWB.pump(d); };
      const write = ch.writeValueWithoutResponse ? ch.writeValueWithoutResponse(w.bytes) : ch.writeValue(w.bytes);
      write.then(done, (err) => { ZWB.push([11, d.device.id, 'a write failed: ' + ZWB.why(err)]); done(); });
    },
  },

  zw_bt_available: function() { return (typeof navigator !== 'undefined' && navigator.bluetooth) ? 1 : 0; },

  zw_bt_scan__deps: ['$ZWB'],
  zw_bt_scan: function(on) {
    ZWB.scanning = !!on;
    if (!on) return;
    ZWB.wantChooser = true;
    ZWB.picked = false;
    if (!navigator.bluetooth) return;
    // Dongles this site may already use are listed at once, without the chooser.
    if (navigator.bluetooth.getDevices) {
      navigator.bluetooth.getDevices().then((list) => {
        if (!ZWB.scanning) return;
        list.forEach((device) => {
          ZWB.report(device);
          if (device.watchAdvertisements && !device.watchingAdvertisements) device.watchAdvertisements().catch(() => {});
        });
      }).catch(() => {});
    }
    for (const d of ZWB.devices.values()) {
      if (d.device.name) ZWB.push([1, d.device.id, d.device.name, '', 0]);
    }
  },

  zw_bt_chooser_areas__deps: ['$ZWB'],
  zw_bt_chooser_areas: function(rects, count) {
    ZWB.areas = [];
    for (let i = 0; i < count; ++i) {
      const b = (rects >> 2) + i * 4;
      ZWB.areas.push([HEAP32[b], HEAP32[b + 1], HEAP32[b + 2], HEAP32[b + 3]]);
    }
  },

  zw_bt_connect__deps: ['$ZWB'],
  zw_bt_connect: function(idPtr) {
    const id = UTF8ToString(idPtr);
    const d = ZWB.devices.get(id);
    if (!d || !d.device.gatt) { ZWB.push([8, id, 'not a dongle the browser knows']); return; }
    d.state = 'connecting';
    d.device.gatt.connect().then((server) => {
      if (d.state !== 'connecting') return;
      d.state = 'connected';
      ZWB.push([2, id]);
      return server.getPrimaryService(ZWB.service).then((service) => {
        if (d.state !== 'connected') return;
        ZWB.push([3, id, service.uuid]);
        return service.getCharacteristics().then((chars) => {
          if (d.state !== 'connected') return;
          chars.forEach((ch) => {
            d.chars.set(ch.uuid, ch);
            ZWB.push([4, id, service.uuid, ch.uuid]);
          });
          ZWB.pump(d);
        });
      });
    }).catch((err) => {
      const reason = ZWB.why(err);
      if (d.state === 'connected') { try { d.device.gatt.disconnect(); } catch (e) {} }
      ZWB.lost(d, reason);
    });
  },

  zw_bt_subscribe__deps: ['$ZWB'],
  zw_bt_subscribe: function(idPtr, uuidPtr) {
    const id = UTF8ToString(idPtr), uuid = UTF8ToString(uuidPtr).toLowerCase();
    const d = ZWB.devices.get(id);
    const ch = d && d.chars.get(uuid);
    if (!ch) { ZWB.push([11, id, 'cannot subscribe to ' + uuid + ': not discovered']); return; }
    if (!ch.zeltoListening) {
      ch.zeltoListening = true;
      ch.addEventListener('characteristicvaluechanged', (ev) => {
        const v = ev.target.value;
        if (!v || d.state !== 'connected') return;
        ZWB.push([6, id, uuid, '', 0, new Uint8Array(v.buffer, v.byteOffset, v.byteLength).slice()]);
      });
    }
    ch.startNotifications()
      .then(() => ZWB.push([5, id, uuid, 'notifying']))
      .catch((err) => ZWB.push([11, id, 'cannot subscribe to ' + uuid + ': ' + ZWB.why(err)]));
  },

  zw_bt_write__deps: ['$ZWB'],
  zw_bt_write: function(idPtr, uuidPtr, data, length) {
    const id = UTF8ToString(idPtr), uuid = UTF8ToString(uuidPtr).toLowerCase();
    const d = ZWB.devices.get(id);
    if (!d || d.state !== 'connected') return 0;
    if (d.writes.length >= ZWB.maxWritesQueued) return 0;
    d.writes.push({uuid, bytes: HEAPU8.slice(data, data + length)});
    ZWB.pump(d);
    return 1;
  },

  zw_bt_disconnect__deps: ['$ZWB'],
  zw_bt_disconnect: function(idPtr) {
    const d = ZWB.devices.get(UTF8ToString(idPtr));
    if (!d) return;
    const writes = d.writes;
    d.state = 'idle';  // the app asked: no disconnection of its own is reported
    d.chars.clear();
    d.writes = [];
    void writes;
    try { if (d.device.gatt && d.device.gatt.connected) d.device.gatt.disconnect(); } catch (e) {}
  },

  // The next event: kind, its texts into a, b and c (cap bytes each), a number, its bytes into
  // data (dataCap); returns the byte count (0 for none), -1 when no event waits, -2 when the
  // event's bytes did not fit (they are dropped; the event's kind still comes).
  zw_bt_next__deps: ['$ZWB'],
  zw_bt_next: function(kind, a, b, c, cap, number, data, dataCap) {
    const e = ZWB.queue.shift();
    if (!e) return -1;
    HEAP32[kind >> 2] = e[0];
    stringToUTF8(String(e[1] === undefined ? '' : e[1]), a, cap);
    stringToUTF8(String(e[2] === undefined ? '' : e[2]), b, cap);
    stringToUTF8(String(e[3] === undefined ? '' : e[3]), c, cap);
    HEAP32[number >> 2] = typeof e[4] === 'number' ? e[4] : 0;
    const bytes = e[5];
    if (!bytes) return 0;
    if (bytes.length > dataCap) return -2;
    HEAPU8.set(bytes, data);
    return bytes.length;
  },

  zw_bt_dropped__deps: ['$ZWB'],
  zw_bt_dropped: function() { const n = ZWB.dropped; ZWB.dropped = 0; return n; },
});
