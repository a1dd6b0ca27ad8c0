// The player's files in a web page: settings, score tables and kept replays
// live under the home folder, which the browser keeps in its storage
// (IndexedDB, through Emscripten's IDBFS). They are read in before the game
// starts, and written out each time the game has written one of them
// (platform/page/browser.cpp calls skylanceKeepFiles), so a reload or a closed
// tab loses nothing the game had written.
//
// Linked into skylance.js with --pre-js: FS, IDBFS and the run dependencies
// are in scope here. The page (web/page.js) hears of trouble through
// Module.skylanceStorage(state, detail): "kept" once the files are in,
// "unavailable" when the browser gives the page no storage (the game then
// plays with files that last as long as the page), "failed" when a write
// did not reach the storage.
(function () {
  var home = '/home/web_user';

  function tell(state, detail) {
    if (Module['skylanceStorage']) Module['skylanceStorage'](state, detail || '');
  }

  Module['preRun'] = Module['preRun'] || [];
  if (typeof Module['preRun'] === 'function') Module['preRun'] = [Module['preRun']];
  Module['preRun'].push(function () {
    // Screenshots are handed to the player as downloads (page.js); they
    // need not outlive the page.
    ENV['XDG_PICTURES_DIR'] = '/tmp/pictures';
    var db = null;
    try {
      db = typeof indexedDB !== 'undefined' ? indexedDB : null;
    } catch (e) {
      // Some browsers throw on the mere look when storage is off.
    }
    if (!db) {
      tell('unavailable', 'this browser gives the page no storage');
      return;
    }
    FS.mount(IDBFS, {}, home);
    addRunDependency('skylance-files');
    FS.syncfs(true, function (err) {
      if (err) tell('unavailable', String(err.message || err));
      else tell('kept');
      removeRunDependency('skylance-files');
    });
  });

  // One write at a time; writes asked for meanwhile are made together once
  // it is over.
  var busy = false;
  var again = false;
  Module['skylanceKeepFiles'] = function () {
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) tell('failed', String(err.message || err));
      if (again) {
        again = false;
        Module['skylanceKeepFiles']();
      }
    });
  };
})();
