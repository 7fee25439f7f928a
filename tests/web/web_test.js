#!/usr/bin/env node
// Browser tests of the web build, in Debian's chromium driven by playwright-core:
//   node tests/web/web_test.js SITE_DIR OUT_DIR
// SITE_DIR is build/web/; OUT_DIR gets the screenshots and the browser profiles. Each
// group of checks is one browser launch; the closing line reads "web: N passed, M failed".
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { STEP_MS, serve, launchPhone, open } = require('./browser');

const site = path.resolve(process.argv[2] || 'build/web');
const out = path.resolve(process.argv[3] || 'build/web-test');
fs.mkdirSync(out, { recursive: true });

// Where the panel's keys are, as fractions of the canvas (portrait layout).
const KEY = {
  sessionClose: [0.866, 0.327], power: [0.5, 0.797], mic: [0.595, 0.126], more: [0.782, 0.843],
  archive: [0.721, 0.599], exportCsv: [0.215, 0.635], sessionField: [0.5, 0.384],
  sessionSet: [0.769, 0.439], rec: [0.588, 0.728], lastRecording: [0.721, 0.643],
};

// MP3 speech of `text` made here as the test speech server makes it (espeak-ng, then lame).
function speechMp3(text) {
  const dir = fs.mkdtempSync(path.join(out, 'speech-'));
  try {
    execFileSync('espeak-ng', ['-w', path.join(dir, 'w.wav'), text]);
    execFileSync('lame', ['--quiet', path.join(dir, 'w.wav'), path.join(dir, 'w.mp3')]);
    return fs.readFileSync(path.join(dir, 'w.mp3'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// /translate_tts answers with MP3 speech of its q, as the online voice's endpoint does.
function translateTts(req, res, address) {
  const mp3 = speechMp3(address.searchParams.get('q') || 'nothing');
  res.writeHead(200, { 'Content-Type': 'audio/mpeg', 'Content-Length': mp3.length });
  res.end(mp3);
}

let passed = 0;
let failed = 0;
function check(name, ok, detail) {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ' (' + detail + ')' : ''}`);
}

// One browser launch on profile `profile`, handed to `body`; a throw fails the group.
// KELDRIM_WEB_GROUPS=REGEX runs only the groups whose names match (while working on one).
async function group(name, profile, options, body) {
  const only = process.env.KELDRIM_WEB_GROUPS;
  if (only && !new RegExp(only).test(name)) return;
  console.log(`== ${name}`);
  let context;
  try {
    context = await launchPhone(path.join(out, profile), {
      args: ['--disable-quic', ...(options.args || [])], acceptDownloads: true,
      permissions: options.permissions || [] });
    await body(context);
  } catch (e) {
    check(`${name}: ran to the end`, false, e.stack || String(e));
  } finally {
    if (context) await context.close().catch(() => {});
  }
}

// The history store's bytes as the page's file system has them (IndexedDB after a reload).
function storeBytes(page) {
  return page.evaluate(() => {
    const dir = '/data/share/keldrim-itc';
    try {
      let text = '';
      for (const name of FS.readdir(dir)) {
        if (name.startsWith('.')) continue;
        const stat = FS.stat(dir + '/' + name);
        if (FS.isFile(stat.mode)) text += new TextDecoder('latin1').decode(FS.readFile(dir + '/' + name));
      }
      return text;
    } catch (e) {
      return '';
    }
  });
}

const KNOWN = new Set(['ON', 'OFF', '...', 'Getting Words', 'Lets Get Words...', 'Started True',
  'Started OFF', 'was True off', 'Turning on', 'Turning Off...']);

async function main() {
  const server = await serve(site, { routes: { '/translate_tts': translateTts } });
  const base = `http://127.0.0.1:${server.address().port}/`;
  let word = null;
  fs.rmSync(path.join(out, 'profile-phone'), { recursive: true, force: true });

  await group('phone: load, fit, power, a word, history over a reload', 'profile-phone', {},
    async (context) => {
      const page = await open(context, base + '?seed=7&time-scale=20&verbose=1');
      await page.drawn();
      await page.panel();
      const first = await page.evaluate(() => window.keldrimFirstFrameMs);
      console.log(`first frame ${first} ms after the page opened`);
      await page.screenshot({ path: path.join(out, 'phone-start.png') });
      const size = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        const r = c.getBoundingClientRect();
        return { w: c.width, h: c.height, cw: r.width, ch: r.height, ratio: devicePixelRatio,
          vw: innerWidth, scroll: document.documentElement.scrollHeight };
      });
      check('canvas backing size is its CSS size times the pixel ratio',
        Math.abs(size.w - size.cw * size.ratio) <= 1 && Math.abs(size.h - size.ch * size.ratio) <= 1,
        JSON.stringify(size));
      check('the canvas fills the page width and the page does not scroll',
        Math.abs(size.cw - size.vw) <= 1 && size.scroll <= 851, JSON.stringify(size));
      // The panel's face at both sides of its middle row, not the background.
      const left = await page.pixel([0.05, 0.6]);
      const right = await page.pixel([0.95, 0.6]);
      const lit = (p) => p[0] + p[1] + p[2] > 60;
      check('the panel fills the width', lit(left) && lit(right), `${left} / ${right}`);
      // The dialog is a dark card over the grey shutters of the word display.
      const DIALOG = [0.1, 0.32, 0.9, 0.46];
      const before = await page.brightness(DIALOG);
      await page.tap(KEY.sessionClose);
      await page.waitForTimeout(600);
      const after = await page.brightness(DIALOG);
      check('a tap closes the session dialog', after > before + 20,
        `mean brightness ${before.toFixed(0)} -> ${after.toFixed(0)}`);
      await page.tap(KEY.power);
      const on = await page.waitLine(/^Turning on$/).catch(() => null);
      check('a tap on POWER logs "Turning on"', on !== null);
      await page.waitLine(/^Lets Get Words\.\.\.$/);
      const start = page.lines.length;
      for (let i = 0; i < 600 && !word; i++) {
        word = page.lines.slice(start).find((l) => /^[A-Za-z0-9%._~-]+$/.test(l) && !KNOWN.has(l));
        if (!word) await page.waitForTimeout(100);
      }
      await page.screenshot({ path: path.join(out, 'phone-word.png') });
      check('with time-scale a word is shown and logged', !!word, word || 'none');
      await page.tap(KEY.power);
      await page.waitLine(/^OFF$/);
      await page.waitForTimeout(1000);  // the write to IndexedDB after the commit
      const decoded = word ? decodeURIComponent(word) : '\u0000';
      await page.reload();
      await page.drawn();
      const reloaded = await page.evaluate(() => Module.keldrim.storageState());
      check('after power-off and a reload the history is still there, and saved again',
        (await storeBytes(page)).includes(decoded) && reloaded === 0,
        `${decoded}, storage state ${reloaded}`);
      check('no page error', page.errors.length === 0, page.errors.join('; '));
    });

  await group('phone: browser restart on the same profile, export, a second tab, offline', 'profile-phone', {},
    async (context) => {
      const page = await open(context, base);
      await page.drawn();
      const decoded = word ? decodeURIComponent(word) : '\u0000';
      check('after a browser restart the history is still there',
        (await storeBytes(page)).includes(decoded), decoded);
      await page.panel();
      await page.tap(KEY.sessionClose);
      await page.tap(KEY.more);
      await page.tap(KEY.archive);
      await page.waitForTimeout(500);
      await page.screenshot({ path: path.join(out, 'phone-archive.png') });
      const download = page.waitForEvent('download', { timeout: 20000 });
      download.catch(() => {});
      await page.tap(KEY.exportCsv);
      const file = await download.then((d) => d.path().then((p) => ({ name: d.suggestedFilename(), p })));
      const text = fs.readFileSync(file.p, 'utf8');
      check('an export download has the expected contents',
        /^keldrim-itc-.*\.csv$/.test(file.name) && text.includes(decoded) && text.split('\n').length > 2,
        `${file.name}: ${text.split('\n')[0]}`);
      // A second tab of the app: it reads the history, writes none, and says so.
      const second = await context.newPage();
      const secondLines = [];
      second.on('console', (m) => secondLines.push(m.text()));
      await second.goto(base);
      await second.waitForFunction(() => window.keldrimFirstFrameMs !== undefined, null,
        { timeout: STEP_MS });
      const state = await second.evaluate(() => Module.keldrim.storageState());
      check('a second tab does not write the store', state === 2 &&
        secondLines.some((l) => /open in another one/.test(l)), `state ${state}`);
      await second.close();
      await context.setOffline(true);
      await page.reload();
      await page.drawn();
      const worker = await page.evaluate(() => navigator.serviceWorker.controller !== null);
      check('offline reload through the service worker', worker, 'drawn, worker in control');
      check('no page error', page.errors.length === 0, page.errors.join('; '));
    });

  fs.rmSync(path.join(out, 'profile-voice'), { recursive: true, force: true });
  await group('online voice: an MP3 answer decoded in the page', 'profile-voice', {},
    async (context) => {
      // The app asks https://HOST/translate_tts; the browser's request is answered by this
      // test's own server (plain HTTP on 127.0.0.1), with the header a cross-origin host
      // must send.
      const host = `127.0.0.1:${server.address().port}`;
      let asked = 0;
      await context.route(`https://${host}/translate_tts**`, async (route) => {
        asked++;
        const url = route.request().url().replace(/^https:/, 'http:');
        const response = await route.fetch({ url });
        await route.fulfill({ response,
          headers: { ...response.headers(), 'access-control-allow-origin': '*' } });
      });
      const page = await open(context, base + `?seed=7&time-scale=20&verbose=1&voice=online&tts-host=${host}`);
      await page.drawn();
      await page.panel();
      await page.tap(KEY.sessionClose);
      await page.tap(KEY.power);
      const line = await page.waitLine(/^speech: MP3 of \d+ bytes /, STEP_MS).catch(() => null);
      const decoded = line && line.match(/decoded to ([\d.]+) s of sound in ([\d.]+) ms/);
      if (line) console.log(line);
      else console.log(page.lines.slice(-30).join('\n'));
      check('an MP3 answer from the online voice decodes to sound', asked > 0 && decoded &&
        Number(decoded[1]) > 0.1, line || `requests ${asked}`);
      await page.tap(KEY.power);
      check('no page error', page.errors.length === 0, page.errors.join('; '));
    });

  fs.rmSync(path.join(out, 'profile-mic'), { recursive: true, force: true });
  await group('session name typed; microphone granted (fake device)', 'profile-mic', {
    args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'],
    permissions: ['microphone'] }, async (context) => {
    const page = await open(context, base + '?verbose=1');
    await page.drawn();
    await page.panel();
    // The session name typed: keys of a hardware keyboard, then what a phone's keyboard
    // sends (key "Unidentified", the text in an input event).
    await page.tap(KEY.sessionField);
    const focused = await page.evaluate(() => document.activeElement.id);
    await page.keyboard.type('Attic');
    await page.evaluate(() => {
      const k = document.getElementById('keys');
      k.dispatchEvent(new KeyboardEvent('keydown', { key: 'Unidentified' }));
      k.value = ' 7';
      k.dispatchEvent(new InputEvent('input', { data: '7', inputType: 'insertText' }));
    });
    await page.waitForTimeout(300);
    await page.tap(KEY.sessionSet);
    await page.waitForTimeout(300);
    const after = await page.evaluate(() => document.activeElement.id);
    await page.screenshot({ path: path.join(out, 'phone-session-named.png') });
    check('the keyboard opens for the session field and closes after SET',
      focused === 'keys' && after !== 'keys', `${focused} -> ${after || 'none'}`);
    await page.tap(KEY.mic);
    await page.waitLine(/^MIC ON$/);
    // The browser answers the permission request in its own time on a busy machine.
    await page.waitForFunction(() => Module.keldrim.microphone() !== 'asking', null,
      { timeout: STEP_MS }).catch(() => {});
    await page.waitForTimeout(500);
    const state = await page.evaluate(() => Module.keldrim.microphone());
    await page.screenshot({ path: path.join(out, 'phone-mic.png') });
    check('microphone granted: the capture runs', state === 'granted' &&
      !page.lines.some((l) => /microphone: .*(refused|did not start|stopped recording)/.test(l)),
      state);
    check('no page error', page.errors.length === 0, page.errors.join('; '));
  });

  fs.rmSync(path.join(out, 'profile-nomic'), { recursive: true, force: true });
  await group('microphone refused; a malformed query', 'profile-nomic', { args: ['--use-fake-device-for-media-stream'] },
    async (context) => {
      // A malformed option and one that means nothing in a browser: notices, defaults.
      const page = await open(context, base + '?seed=many&window=9x9');
      await page.drawn();
      await page.panel();
      check('a malformed query option gives a notice and the defaults',
        page.lines.some((l) => /page's options were not understood/.test(l)) &&
        page.lines.some((l) => /'window' means nothing in a browser/.test(l)));
      await page.tap(KEY.sessionClose);
      await page.tap(KEY.mic);
      const notice = await page.waitLine(/microphone: the browser refused/, 20000).catch(() => null);
      await page.screenshot({ path: path.join(out, 'phone-mic-refused.png') });
      check('microphone refused: a notice', notice !== null);
      check('no page error', page.errors.length === 0, page.errors.join('; '));
    });

  fs.rmSync(path.join(out, 'profile-rec'), { recursive: true, force: true });
  await group('REC with the fake microphone: a WAV recording, downloaded, LAST RECORDING',
    'profile-rec', { args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'],
      permissions: ['microphone'] }, async (context) => {
      const page = await open(context, base + '?seed=7&time-scale=20&verbose=1');
      await page.drawn();
      await page.panel();
      await page.tap(KEY.sessionClose);
      await page.tap(KEY.rec);
      await page.waitForTimeout(1000);
      await page.screenshot({ path: path.join(out, 'phone-rec-armed.png') });
      await page.tap(KEY.power);
      await page.waitLine(/^Lets Get Words\.\.\.$/);
      await page.waitForTimeout(4000);
      const download = page.waitForEvent('download', { timeout: 20000 });
      download.catch(() => {});
      await page.tap(KEY.power);
      const complete = await page.waitLine(/^recording: ".*\.wav" complete/, 20000).catch(() => null);
      const file = await download.then((d) => d.path().then((p) => ({ name: d.suggestedFilename(), p })))
        .catch(() => null);
      if (!complete) console.log(page.lines.filter((l) => /record|micro|REC/i.test(l)).join('\n'));
      const bytes = file ? fs.readFileSync(file.p) : Buffer.alloc(0);
      const riff = bytes.length > 44 && bytes.toString('latin1', 0, 4) === 'RIFF' &&
        bytes.toString('latin1', 8, 12) === 'WAVE' && bytes.readUInt32LE(4) === bytes.length - 8;
      check('REC, then power on and off: a WAV recording offered as a download',
        complete !== null && file && /\.wav$/.test(file.name) && riff,
        `${complete || 'no completion line'}; ${file ? file.name + ', ' + bytes.length + ' bytes' : 'no download'}`);
      await page.waitForTimeout(1000);  // the write to IndexedDB
      const stored = await page.evaluate(() => {
        const dir = '/data/share/keldrim-itc/recordings';
        try {
          return FS.readdir(dir).filter((n) => !n.startsWith('.'));
        } catch (e) {
          return [];
        }
      });
      check('the recording and its markers are in the data folder',
        stored.some((n) => /\.wav$/.test(n)) && stored.some((n) => /\.json$/.test(n)), stored.join(', '));
      await page.tap(KEY.more);
      await page.screenshot({ path: path.join(out, 'phone-more.png') });
      await page.tap(KEY.lastRecording);
      const opened = await page.waitLine(/^recording: ".*\.wav" opened, [1-9]\d* frames at 44100 Hz/, 20000)
        .catch(() => null);
      await page.waitForTimeout(1000);
      await page.screenshot({ path: path.join(out, 'phone-last-recording.png') });
      check('LAST RECORDING opens it', opened !== null, opened || 'no line');
      check('no page error', page.errors.length === 0, page.errors.join('; '));
    });

  fs.rmSync(path.join(out, 'profile-nostore'), { recursive: true, force: true });
  await group('storage refused', 'profile-nostore', {}, async (context) => {
    // A browser without IndexedDB (as some private modes): the app runs on, and says so.
    await context.addInitScript(() => Object.defineProperty(window, 'indexedDB', { value: undefined }));
    const page = await open(context, base + '?time-scale=20');
    await page.drawn();
    await page.panel();
    await page.waitForTimeout(500);
    const banner = await page.pixel([0.5, 0.883]);
    await page.screenshot({ path: path.join(out, 'phone-no-storage.png') });
    check('storage refused: "History is not saved" on the panel',
      page.lines.some((l) => /history is not saved/.test(l)) && banner[0] > 2 * banner[1] + 20,
      `banner pixel ${banner}`);
    check('no page error', page.errors.length === 0, page.errors.join('; '));
  });

  server.close();
  console.log(`web: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.log(e.stack || String(e));
  console.log(`web: ${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
