// The page around Skylance's canvas: loads the game with a progress bar,
// says clearly when it cannot run, and gives the player what the desktop
// gives through files: kept replays to save, a replay file to watch,
// fullscreen. The game itself (skylance.js) owns the loop and the canvas.
'use strict';

(function () {
  var home = '/home/web_user';
  var replays = home + '/.local/share/skylance/replays/';
  var canvas = document.getElementById('canvas');
  var message = document.getElementById('message');
  var messageText = document.getElementById('message-text');
  var progress = document.getElementById('progress');
  var note = document.getElementById('note');
  var warning = document.getElementById('warning');
  var stage = document.getElementById('stage');
  var running = false;    // the game shows its picture
  var lastError = '';     // the game's last line on standard error

  function say(text, isError) {
    messageText.textContent = text;
    message.classList.toggle('error', !!isError);
    message.hidden = false;
  }
  function fail(text) {
    progress.hidden = true;
    running = false;
    say(text, true);
  }
  function noteLine(text) {
    note.textContent = text;
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run WebAssembly, which Skylance needs. ' +
         'A current Firefox, Chromium, Chrome, Edge or Safari can.');
    return;
  }

  // The game's code is fetched here rather than by skylance.js, so that the
  // progress bar can follow the download.
  function fetchWithProgress(url) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
      var total = Number(response.headers.get('Content-Length')) || 0;
      if (!response.body || !total) return response.arrayBuffer();
      var reader = response.body.getReader();
      var chunks = [];
      var got = 0;
      function pump() {
        return reader.read().then(function (part) {
          if (part.done) {
            var all = new Uint8Array(got);
            var at = 0;
            chunks.forEach(function (c) { all.set(c, at); at += c.length; });
            return all.buffer;
          }
          chunks.push(part.value);
          got += part.value.length;
          progress.value = Math.min(got / total, 1);
          return pump();
        });
      }
      return pump();
    });
  }

  // The sounds come after the program: the title needs none, and no sound
  // plays before the player's first key or click. Each is handed to the
  // game under its name without extension once both they and the game are
  // there.
  var sounds = null;          // [name, bytes] once all are fetched
  var runtimeReady = false;
  function fetchSounds() {
    fetch('sounds/list.json')
      .then(function (r) {
        if (!r.ok) throw new Error('sounds/list.json: ' + r.status);
        return r.json();
      })
      .then(function (names) {
        return Promise.all(names.map(function (name) {
          return fetch('sounds/' + name).then(function (r) {
            if (!r.ok) throw new Error(name + ': ' + r.status);
            return r.arrayBuffer();
          }).then(function (bytes) { return [name, new Uint8Array(bytes)]; });
        }));
      })
      .then(function (all) {
        sounds = all;
        handOverSounds();
      })
      .catch(function (e) {
        noteLine('The sounds could not be loaded (' + (e && e.message ? e.message : e) + '): the game plays silent.');
      });
  }
  function handOverSounds() {
    if (!sounds || !runtimeReady) return;
    sounds.forEach(function (entry) {
      var bytes = entry[1];
      var at = Module._malloc(bytes.length);
      Module.HEAPU8.set(bytes, at);
      Module.ccall('skylance_add_asset', null, ['string', 'number', 'number'],
                   [entry[0].replace(/\.[^.]*$/, ''), at, bytes.length]);
      Module._free(at);
    });
    sounds = [];
    Module._skylance_files_arrived();
  }

  var soundHinted = false;
  function hintSound() {
    if (soundHinted) return;
    soundHinted = true;
    noteLine('Sound starts with your first key or click.');
    var started = function () {
      noteLine('');
      window.removeEventListener('keydown', started, true);
      window.removeEventListener('pointerdown', started, true);
    };
    window.addEventListener('keydown', started, true);
    window.addEventListener('pointerdown', started, true);
  }

  // The game's picture onto the canvas, once a pass: RGBA bytes in the
  // program's memory, read where they lie through a view made anew only
  // when they move (or the memory grows). The canvas is opaque, which spares
  // the browser blending it, and handed to an OffscreenCanvas where there is
  // one: its frames go to the compositor without the page's paint and commit
  // (measured: a tenth of a millisecond less a pass on the page's thread).
  var picture = { surface: null, context: null, image: null, at: -1 };
  function show(heap, at, w, h) {
    if (!picture.context) {
      picture.surface = canvas.transferControlToOffscreen ? canvas.transferControlToOffscreen() : canvas;
      picture.context = picture.surface.getContext('2d', { alpha: false });
    }
    if (!picture.context) return false;
    var surface = picture.surface;
    if (surface.width !== w) surface.width = w;
    if (surface.height !== h) surface.height = h;
    var image = picture.image;
    if (!image || image.data.buffer !== heap.buffer || picture.at !== at || image.width !== w || image.height !== h) {
      image = picture.image = new ImageData(new Uint8ClampedArray(heap.buffer, at, w * h * 4), w, h);
      picture.at = at;
    }
    picture.context.putImageData(image, 0, 0);
    return true;
  }

  // ?trace has the game write its trace (one JSON object per pass) to its
  // standard output, where the page keeps the last line as
  // window.skylanceLastPass, for tests that drive the page.
  var args = [];
  var tracing = new URLSearchParams(location.search).has('trace');
  if (tracing) args.push('--trace', '-');

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: function (text) {
      if (tracing && text.charAt(0) === '{') window.skylanceLastPass = text;
      else console.log(text);
    },
    printErr: function (text) {
      console.warn(text);
      lastError = text;
    },
    instantiateWasm: function (imports, done) {
      fetchWithProgress('skylance.wasm')
        .then(function (bytes) {
          say('Starting…');
          fetchSounds();
          return WebAssembly.instantiate(bytes, imports);
        })
        .then(function (result) { done(result.instance, result.module); })
        .catch(function (e) {
          fail('Skylance could not be loaded: ' + (e && e.message ? e.message : e) + '. Reload the page to try again.');
        });
      return {};
    },
    onRuntimeInitialized: function () {
      runtimeReady = true;
      handOverSounds();
    },
    skylanceEvent: function (event) {
      if (event === 'shown') {
        running = true;
        message.hidden = true;
        hintSound();
        canvas.focus();
        window.skylanceShownAt = performance.now();
      } else if (event === 'toggle-fullscreen') {
        toggleFullscreen();  // the game's fullscreen key (F11)
      } else if (event === 'fullscreen') {
        toggleFullscreen(true);  // the options
      } else if (event === 'window') {
        toggleFullscreen(false);
      } else if (event === 'ended') {
        fail('Skylance has stopped' + (lastError ? ': ' + lastError : '') + '. Reload the page to play again.');
      }
    },
    skylanceScale: function (crisp) { canvas.classList.toggle('crisp', crisp); },
    skylanceShow: show,
    skylanceStorage: function (state, detail) {
      if (state === 'unavailable') {
        warning.textContent = 'Scores, settings and replays last only while this page is open: ' + detail + '.';
      } else if (state === 'failed') {
        warning.textContent = 'Your scores and settings could not be saved in this browser: ' + detail + '.';
      }
    },
    onAbort: function (what) {
      fail('Skylance stopped with an error' + (what ? ': ' + what : '') + '. Reload the page to play again.');
    },
    onExit: function () {
      if (running) Module.skylanceEvent('ended');
    },
  };
  window.addEventListener('error', function (e) {
    if (!running) fail('Skylance could not start: ' + (e.message || 'an error') + '.');
  });

  // Buttons give the focus back to the game, so that Space fires rather
  // than pressing the button again.
  function after(action) {
    return function (e) {
      action(e);
      if (e.currentTarget && e.currentTarget.blur) e.currentTarget.blur();
      canvas.focus();
    };
  }

  function toggleFullscreen(on) {
    if (on === undefined) on = !document.fullscreenElement;
    if (!on && document.fullscreenElement) document.exitFullscreen();
    else if (on && !document.fullscreenElement && stage.requestFullscreen) {
      stage.requestFullscreen().catch(function () {
        noteLine('This browser did not allow fullscreen here.');
      });
    }
  }
  document.getElementById('fullscreen').addEventListener('click', after(function () { toggleFullscreen(); }));

  function download(data, name, type) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([data], { type: type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
  }
  function saveReplay(name, label) {
    var data;
    try {
      data = Module.FS.readFile(replays + name);
    } catch (e) {
      noteLine('No ' + label + ' replay yet: it is kept when a game ends.');
      return;
    }
    download(data, 'skylance-' + name, 'text/plain');
  }
  // A file the game hands to the player (a screenshot) is downloaded and
  // leaves the game's files.
  Module.skylanceOffer = function (path) {
    try {
      download(Module.FS.readFile(path), path.slice(path.lastIndexOf('/') + 1),
               /\.png$/.test(path) ? 'image/png' : 'application/octet-stream');
      Module.FS.unlink(path);
    } catch (e) {
      noteLine('The file could not be handed over: ' + path);
    }
  };
  document.getElementById('last-replay').addEventListener('click', after(function () {
    if (running) saveReplay('last.txt', 'last');
  }));
  document.getElementById('best-replay').addEventListener('click', after(function () {
    if (running) saveReplay('best.txt', 'best');
  }));

  // A replay file the player opens is handed to the game through a file of
  // its own file system; the game checks it as it would any file.
  var opened = 0;
  var openInput = document.getElementById('open-replay');
  openInput.addEventListener('change', function () {
    var file = openInput.files && openInput.files[0];
    openInput.value = '';
    canvas.focus();
    if (!file || !running) return;
    if (file.size > 64 * 1024 * 1024) {
      noteLine(file.name + ' is too large to be a replay.');
      return;
    }
    file.arrayBuffer().then(function (bytes) {
      var path = '/tmp/watch-' + (++opened) + '.txt';
      Module.FS.writeFile(path, new Uint8Array(bytes));
      Module.ccall('skylance_watch_replay', null, ['string'], [path]);
    }, function () {
      noteLine(file.name + ' could not be read.');
    });
  });

  var script = document.createElement('script');
  script.src = 'skylance.js';
  script.onerror = function () { fail('Skylance could not be loaded (skylance.js). Reload the page to try again.'); };
  document.body.appendChild(script);
})();
