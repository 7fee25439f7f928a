// The page around the web build: storage, the query, the canvas size, the keyboard,
// downloads, tabs, battery, speech and the service worker. The app calls into
// Module.keldrim (platform/web/web_page.cpp); everything here runs on the main thread.
'use strict';
(function () {
  var opened = performance.now();
  var DATA = '/data';                 // IndexedDB (IDBFS) mount: the store and settings
  var SAVED = 0, REFUSED = 1, OTHER_TAB = 2;
  var storage = REFUSED;
  var syncing = false, again = false;
  var canvas = document.getElementById('canvas');
  var stage = document.getElementById('stage');
  var keys = document.getElementById('keys');
  var statusLine = document.getElementById('status');
  var lastKey = '';
  var voices = [];
  var mic = 'unasked';

  function log(text) { console.log(text); }

  function sync() {
    if (storage !== SAVED) return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) {
        // Quota full or the database gone: the app runs on, the panel says so.
        storage = REFUSED;
        console.warn('warning: browser storage refused the history (' + err + ')');
        return;
      }
      if (again) { again = false; sync(); }
    });
  }

  // The store is one tab's: a second tab of the app reads it but writes nothing. A page
  // being reloaded may still hold the lock for a moment: it is asked for a few times.
  function takeLock(done, tries) {
    if (!navigator.locks || !navigator.locks.request) { done(true); return; }
    tries = tries === undefined ? 5 : tries;
    navigator.locks.request('keldrim-itc-store', {ifAvailable: true}, function (lock) {
      if (!lock) {
        if (tries > 0) setTimeout(function () { takeLock(done, tries - 1); }, 300);
        else done(false);
        return undefined;
      }
      done(true);
      return new Promise(function () {});  // held while the page lives
    }).catch(function () { done(true); });
  }

  function mountStorage() {
    Module.addRunDependency('keldrim-storage');
    FS.mkdir(DATA);
    var finish = function (state) {
      storage = state;
      if (state !== SAVED) console.warn('warning: history is not saved in this browser' +
        (state === OTHER_TAB ? ' tab (the app is open in another one)' : ''));
      Module.removeRunDependency('keldrim-storage');
    };
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
      FS.mount(IDBFS, {}, DATA);
    } catch (e) {
      finish(REFUSED);
      return;
    }
    takeLock(function (mine) {
      FS.syncfs(true, function (err) {
        if (err) {
          console.warn('warning: cannot read browser storage (' + err + ')');
          finish(REFUSED);
        } else {
          finish(mine ? SAVED : OTHER_TAB);
        }
      });
    });
  }

  function drawableSize() {
    var ratio = window.devicePixelRatio || 1;
    var r = stage.getBoundingClientRect();
    return [Math.max(1, Math.round(r.width * ratio)), Math.max(1, Math.round(r.height * ratio))];
  }

  function fitCanvas(w, h) {
    var ratio = window.devicePixelRatio || 1;
    canvas.style.width = (w / ratio) + 'px';
    canvas.style.height = (h / ratio) + 'px';
  }

  function download(name, bytes, mime) {
    var url = URL.createObjectURL(new Blob([bytes], {type: mime || 'application/octet-stream'}));
    var a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
  }

  // The app's own files (the help page) are served beside the page.
  function openTab(url) {
    var local = 'file:///app/data/';
    if (url.indexOf(local) === 0) url = new URL('data/' + url.slice(local.length), location.href).href;
    var w = window.open(url, '_blank', 'noopener');
    return w !== null || true;  // with noopener the browser gives no handle back
  }

  var battery = {level: -1, charging: -1};
  if (navigator.getBattery) {
    navigator.getBattery().then(function (b) {
      var read = function () { battery.level = b.level; battery.charging = b.charging ? 1 : 0; };
      read();
      b.addEventListener('levelchange', read);
      b.addEventListener('chargingchange', read);
    }).catch(function () {});
  }

  function prepareSpeech() {
    if (!window.speechSynthesis) return;
    voices = speechSynthesis.getVoices();
    speechSynthesis.onvoiceschanged = function () { voices = speechSynthesis.getVoices(); };
  }
  function speak(text, lang) {
    if (!window.speechSynthesis) return 0;
    if (!voices.length) voices = speechSynthesis.getVoices();
    if (!voices.length) return 0;
    var tag = (lang || navigator.language || '').replace('_', '-');
    var u = new SpeechSynthesisUtterance(text);
    var base = tag.split('-')[0];
    var voice = voices.filter(function (v) { return v.lang === tag; })[0] ||
      voices.filter(function (v) { return v.lang.split('-')[0] === base; })[0];
    if (voice) u.voice = voice;
    if (tag) u.lang = tag;
    speechSynthesis.speak(u);
    return 1;
  }

  // What became of the microphone permission, for the app's notice.
  if (navigator.mediaDevices && navigator.mediaDevices.getUserMedia) {
    var ask = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
    navigator.mediaDevices.getUserMedia = function (c) {
      mic = 'asking';
      return ask(c).then(function (s) { mic = 'granted'; return s; },
        function (e) { mic = 'refused'; console.warn('warning: microphone refused (' + e.name + ')'); throw e; });
    };
  } else {
    mic = 'absent';
  }

  // The phone's keyboard: a hidden field takes the focus while a text field of the panel
  // has it. Physical keys reach SDL directly; what a virtual keyboard types (key 229,
  // "Unidentified") arrives through the field's input events.
  keys.addEventListener('keydown', function (e) { lastKey = e.key; });
  keys.addEventListener('input', function (e) {
    var virtual = lastKey === 'Unidentified' || lastKey === 'Process' || lastKey === '';
    if (virtual) {
      if (e.inputType === 'deleteContentBackward') Module.ccall('keldrim_web_key', null, ['number'], [1]);
      else if (e.data) Module.ccall('keldrim_web_text', null, ['string'], [e.data]);
    }
    lastKey = '';
    keys.value = ' ';
  });
  keys.addEventListener('change', function () {
    if (lastKey === '' ) Module.ccall('keldrim_web_key', null, ['number'], [2]);
  });
  function keyboard(shown) {
    if (shown) { keys.value = ' '; keys.focus({preventScroll: true}); } else keys.blur();
  }

  // The app's HTTPS requests (platform/web/web_fetch.cpp): started here, polled each frame.
  var fetches = {};
  var nextFetch = 1;
  function fetchStart(url) {
    var id = nextFetch++;
    var f = {done: false, status: 0, body: null, error: '', abort: null};
    fetches[id] = f;
    var control = typeof AbortController !== 'undefined' ? new AbortController() : null;
    f.abort = control;
    fetch(url, {mode: 'cors', credentials: 'omit', signal: control ? control.signal : undefined})
      .then(function (r) {
        f.status = r.status;
        return r.arrayBuffer();
      }).then(function (b) {
        f.body = new Uint8Array(b);
        f.done = true;
      }).catch(function (e) {
        // A refused cross-origin request arrives here as a plain TypeError.
        f.error = 'the browser refused or could not make the request (' + (e && e.message || e) +
          '; a host without cross-origin headers is refused)';
        f.done = true;
      });
    return id;
  }
  function fetchCancel(id) {
    var f = fetches[id];
    if (f && f.abort && !f.done) f.abort.abort();
    delete fetches[id];
  }

  var wakeLock = null;
  function keepScreenOn() {
    if (!navigator.wakeLock || wakeLock) return;
    navigator.wakeLock.request('screen').then(function (l) { wakeLock = l; }).catch(function () {});
  }

  function queryWords() {
    var words = [];
    new URLSearchParams(location.search).forEach(function (value, name) {
      words.push(value === '' ? name : name + '=' + value);
    });
    return words;
  }

  // The scene the app shows; the time the panel (the main scene) first showed.
  function scene(name) {
    window.keldrimScene = name;
    if (name !== 'Loading' && window.keldrimPanelMs === undefined)
      window.keldrimPanelMs = Math.round(performance.now() - opened);
  }

  function firstFrame() {
    var ms = Math.round(performance.now() - opened);
    window.keldrimFirstFrameMs = ms;
    document.getElementById('loading').classList.add('gone');
    log('first frame ' + ms + ' ms after the page opened');
  }

  // The history is written when the page goes away or into the background.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') sync();
  });
  window.addEventListener('pagehide', sync);
  // No page zoom on double tap or pinch.
  document.addEventListener('touchmove', function (e) { if (e.touches.length > 1) e.preventDefault(); }, {passive: false});
  document.addEventListener('dblclick', function (e) { e.preventDefault(); });
  document.addEventListener('gesturestart', function (e) { e.preventDefault(); });

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('warning: no offline start (' + e + ')');
    });
  }

  window.Module = {
    canvas: canvas,
    arguments: [],
    keldrim: {
      storageState: function () { return storage; },
      sync: sync,
      queryWords: queryWords,
      drawableSize: drawableSize,
      fitCanvas: fitCanvas,
      keyboard: keyboard,
      download: download,
      openTab: function (url) { return openTab(url) ? 1 : 0; },
      keepScreenOn: keepScreenOn,
      battery: battery,
      speak: speak,
      prepareSpeech: prepareSpeech,
      microphone: function () { return mic; },
      fetches: fetches,
      fetchStart: fetchStart,
      fetchCancel: fetchCancel,
      scene: scene,
      firstFrame: firstFrame
    },
    preRun: [function () {
      ENV.XDG_DATA_HOME = DATA + '/share';
      ENV.XDG_CONFIG_HOME = DATA + '/config';
      ENV.SDL_AUDIODRIVER = 'emscripten';
      mountStorage();
    }],
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    setStatus: function (text) { if (text) statusLine.textContent = text; },
    onAbort: function (what) {
      statusLine.textContent = 'The receiver stopped: ' + what;
      document.getElementById('loading').classList.remove('gone');
    }
  };
})();
