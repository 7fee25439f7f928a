#!/usr/bin/env node
// Measures the web build in headless chromium (phone context, cold cache each round):
//   NODE_PATH=build/web-test/node_modules node bench/web/web_bench.js [SITE_DIR] [ROUNDS]
// Prints the gzip transfer size of the page's files, page open to first frame and to the
// drawn panel, the longest main-thread task and the largest timer lateness while the
// receiver runs (time-scale 20: word cycles, saves, speech), and the wasm heap with a
// 5 MB history in the store.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const { serve, launchPhone, open: openPage } = require('../../tests/web/browser');

const site = path.resolve(process.argv[2] || 'build/web');
const rounds = Number(process.argv[3] || 3);

// An empty page of the same origin, to reach its IndexedDB before the app runs.
function blank(req, res) {
  res.writeHead(200, { 'Content-Type': 'text/html' });
  res.end('<!DOCTYPE html><title>blank</title>');
}

async function panelUp(page) {
  await page.waitForFunction(() => window.keldrimPanelMs !== undefined, null,
    { timeout: 60000 });
  return page.evaluate(() => window.keldrimPanelMs);
}

function history(bytes) {
  const words = ['gather', 'north', 'cold', 'listen', 'stone', 'river', 'seven', 'door'];
  let text = '';
  let s = 12345;
  const next = (n) => { s = (s * 1103515245 + 12345) >>> 0; return (s >>> 8) % n; };
  for (let session = 1; text.length < bytes; session++) {
    text += `Session: Attic ${session}\nLocation: North wing\nDate: 3/4/2024\nTime: 9:12:07 PM\n***SYSTEM ON***\n`;
    for (let i = 20 + next(400); i > 0; i--) text += `3/4/2024 9:12:${10 + next(50)} PM: ${words[next(8)]}\n`;
    text += `${next(90)} Minutes ${next(60)} Seconds\n***SYSTEM OFF***\n`;
  }
  return text;
}

async function main() {
  let total = 0;
  for (const f of ['index.html', 'page.js', 'keldrim-itc.js', 'keldrim-itc.wasm', 'keldrim-itc.data',
    'manifest.webmanifest', 'sw.js', 'icons/icon-192.png']) {
    const g = zlib.gzipSync(fs.readFileSync(path.join(site, f)), { level: 9 }).length;
    total += g;
    console.log(`  ${f}: ${fs.statSync(path.join(site, f)).size} bytes, ${g} gzip`);
  }
  console.log(`transfer, gzip (no voice data: the browser's voice needs none): ${(total / 1e6).toFixed(2)} MB`);

  const server = await serve(site, { routes: { '/blank': blank }, gzip: true });
  const base = `http://127.0.0.1:${server.address().port}/`;
  const firsts = [];
  const panels = [];
  for (let r = 0; r < rounds; r++) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'keldrim-web-bench-'));
    const context = await launchPhone(profile);
    const page = await openPage(context, base + '?seed=7');
    const panel = await panelUp(page);
    firsts.push(await page.evaluate(() => window.keldrimFirstFrameMs));
    panels.push(Math.round(panel));
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
  console.log(`page open to first frame (cold cache, median of ${rounds}): ${median(firsts)} ms ${JSON.stringify(firsts)}`);
  console.log(`page open to drawn panel (cold cache, median of ${rounds}): ${median(panels)} ms ${JSON.stringify(panels)}`);

  // Receiver on, 20 s, with a 5 MB history in the store.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'keldrim-web-bench-'));
  const context = await launchPhone(profile);
  const page = await openPage(context, base + 'blank');
  const warnings = [];
  page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
  const text = history(5 * 1024 * 1024);
  const db = path.join(profile, 'store.sqlite3');
  execFileSync('python3', ['-c', `import sqlite3,sys
c = sqlite3.connect(sys.argv[1])
c.execute("CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)")
c.execute("INSERT INTO kv VALUES('All_History', ?)", (open(sys.argv[2]).read(),))
c.commit()`, db, (fs.writeFileSync(db + '.txt', text), db + '.txt')]);
  // The store file goes straight into IndexedDB, in IDBFS's layout, before the app ever
  // runs in this profile (the page is still the blank one): no open connection of the app
  // can write over it.
  const bytes = Array.from(fs.readFileSync(db));
  await page.evaluate((b) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data', 21);
    open.onupgradeneeded = () => {
      const store = open.result.createObjectStore('FILE_DATA');
      store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const t = open.result.transaction(['FILE_DATA'], 'readwrite');
      const files = t.objectStore('FILE_DATA');
      const now = new Date();
      files.put({ timestamp: now, mode: 16877 }, '/data/share');
      files.put({ timestamp: now, mode: 16877 }, '/data/share/keldrim-itc');
      files.put({ timestamp: now, mode: 33206, contents: new Uint8Array(b) },
        '/data/share/keldrim-itc/store.sqlite3');
      t.oncomplete = () => { open.result.close(); resolve(); };
      t.onerror = () => reject(t.error);
    };
  }), bytes);
  const put = await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/data');
    open.onsuccess = () => {
      const get = open.result.transaction(['FILE_DATA']).objectStore('FILE_DATA')
        .get('/data/share/keldrim-itc/store.sqlite3');
      get.onsuccess = () => resolve(get.result ? get.result.contents.length : -1);
    };
  }));
  console.log(`store file put into IndexedDB: ${put} bytes`);
  await page.goto(base + '?seed=7&time-scale=20');
  await panelUp(page);
  const stored = await page.evaluate(() => FS.stat('/data/share/keldrim-itc/store.sqlite3').size);
  console.log(`store file in the page: ${stored} bytes`);
  await page.evaluate(() => {
    window.longest = 0;
    window.late = 0;
    new PerformanceObserver((l) => l.getEntries().forEach((e) => {
      window.longest = Math.max(window.longest, e.duration);
    })).observe({ entryTypes: ['longtask'] });
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      window.late = Math.max(window.late, now - last - 10);
      last = now;
    }, 10);
  });
  const heapIdle = await page.evaluate(() => HEAP8.length);
  await page.tap([0.866, 0.327]);
  await page.tap([0.5, 0.797]);
  await page.waitForTimeout(20000);
  const result = await page.evaluate(() => ({ longest: window.longest, late: window.late, heap: HEAP8.length }));
  await page.tap([0.5, 0.797]);
  await page.waitForTimeout(2000);
  console.log(`receiver on 20 s (time-scale 20, 5 MB history): longest main-thread task ${result.longest ? result.longest.toFixed(0) + ' ms' : 'none over 50 ms'}, largest 10 ms timer lateness ${result.late.toFixed(0)} ms`);
  console.log(`wasm heap with a 5 MB history: ${(heapIdle / 1048576).toFixed(0)} MB at the panel, ${(result.heap / 1048576).toFixed(0)} MB after 20 s on`);
  console.log(`warnings: ${JSON.stringify(warnings.filter((w) => !/ScriptProcessorNode|willReadFrequently/.test(w)))}`);
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
  server.close();
}

main().catch((e) => { console.log(e.stack || String(e)); process.exit(1); });
