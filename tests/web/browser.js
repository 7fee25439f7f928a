// Opening the web build in Debian's chromium, for the browser tests (tests/web/web_test.js)
// and the web benchmark (bench/web/web_bench.js): the site served on 127.0.0.1, a phone
// browser on a profile of its own, and the page with its console kept.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');

// The phone: a 393x851 CSS-pixel portrait screen at a pixel ratio of 2.75, touch.
const PHONE = { viewport: { width: 393, height: 851 }, deviceScaleFactor: 2.75, isMobile: true,
  hasTouch: true };
// How long one step of a page (a load, a line, the panel) may take on a busy machine.
const STEP_MS = 60000;

function chromiumPath() {
  if (process.env.KELDRIM_CHROMIUM) return process.env.KELDRIM_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (set KELDRIM_CHROMIUM)');
}

// A static server for the site in `site` on a free port of 127.0.0.1, with the types the
// page needs. `routes` maps a path to a handler(req, res, address) that answers it instead;
// `gzip` sends every file gzipped, as a static host would, else each is sent as it is and
// never cached.
function serve(site, { routes = {}, gzip = false } = {}) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
    '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json',
    '.png': 'image/png', '.svg': 'image/svg+xml' };
  const server = http.createServer((req, res) => {
    const address = new URL(req.url, 'http://x');
    const route = routes[address.pathname];
    if (route) {
      route(req, res, address);
      return;
    }
    let file = decodeURIComponent(address.pathname);
    if (file.endsWith('/')) file += 'index.html';
    const full = path.join(site, path.normalize(file));
    if (!full.startsWith(site) || !fs.existsSync(full) || fs.statSync(full).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const type = types[path.extname(full)] || 'application/octet-stream';
    if (gzip) {
      res.writeHead(200, { 'Content-Type': type, 'Content-Encoding': 'gzip' });
      res.end(zlib.gzipSync(fs.readFileSync(full), { level: 9 }));
      return;
    }
    res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache' });
    fs.createReadStream(full).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Headless chromium as the phone, on the profile folder `profile`; `args` are further
// command-line switches, the rest of `options` goes to playwright as it is (permissions,
// acceptDownloads).
function launchPhone(profile, { args = [], ...options } = {}) {
  const all = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
    ...args];
  if (process.getuid && process.getuid() === 0) all.push('--no-sandbox');
  return chromium.launchPersistentContext(profile, { executablePath: chromiumPath(),
    headless: true, args: all, ...options, ...PHONE });
}

// The context's page at `url`, its console kept: lines and errors, waitLine(re), and the
// panel's helpers (drawn, panel, tap, pixel, brightness), whose places are fractions of the
// canvas.
async function open(context, url) {
  const page = context.pages()[0] || await context.newPage();
  const lines = [];
  const errors = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => errors.push(e.message));
  page.lines = lines;
  page.errors = errors;
  page.waitLine = async (re, timeout = STEP_MS) => {
    const start = Date.now();
    for (;;) {
      const hit = lines.find((l) => re.test(l));
      if (hit) return hit;
      if (Date.now() - start > timeout) throw new Error(`no console line ${re} in ${timeout} ms`);
      await page.waitForTimeout(50);
    }
  };
  // The panel is up once the main scene shows (the page hears of it) and has drawn.
  page.panel = async () => {
    await page.waitForFunction(() => window.keldrimScene && window.keldrimScene !== 'Loading',
      null, { timeout: STEP_MS });
    await page.waitForTimeout(500);
  };
  // The mean brightness of a part of the canvas, given as fractions [x0, y0, x1, y1].
  page.brightness = (box) => page.evaluate(([x0, y0, x1, y1]) => {
    const c = document.getElementById('canvas');
    const x = Math.floor(c.width * x0), y = Math.floor(c.height * y0);
    const d = c.getContext('2d').getImageData(x, y, Math.floor(c.width * x1) - x,
      Math.floor(c.height * y1) - y).data;
    let sum = 0;
    for (let i = 0; i < d.length; i += 4) sum += d[i] + d[i + 1] + d[i + 2];
    return sum / (d.length / 4) / 3;
  }, box);
  page.drawn = () => page.waitForFunction(() => window.keldrimFirstFrameMs !== undefined, null,
    { timeout: STEP_MS });
  page.tap = async ([fx, fy]) => {
    const r = await page.evaluate(() => {
      const b = document.getElementById('canvas').getBoundingClientRect();
      return [b.x, b.y, b.width, b.height];
    });
    await page.touchscreen.tap(r[0] + r[2] * fx, r[1] + r[3] * fy);
    await page.waitForTimeout(400);
  };
  // The canvas pixel at a fraction of its size, as [r, g, b].
  page.pixel = ([fx, fy]) => page.evaluate(([x, y]) => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(Math.floor(c.width * x), Math.floor(c.height * y),
      1, 1).data;
    return [d[0], d[1], d[2]];
  }, [fx, fy]);
  await page.goto(url);
  return page;
}

module.exports = { PHONE, STEP_MS, chromiumPath, serve, launchPhone, open };
