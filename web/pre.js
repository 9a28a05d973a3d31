// Runs before the game starts: the data folder on the browser's persistent storage (the game's in
// one tab at a time), game log lines kept apart from the page's own errors, and command-line
// arguments from the address.
var Module = typeof Module !== 'undefined' ? Module : {};

// Set when the browser refuses its storage: the game then plays on memory alone, and nothing is
// copied out.
Module.quarroStorageOff = false;

// Calls `go` once this page may use the stored data. Each tab copies the whole data folder back to the
// browser's storage, so two tabs playing at once would undo each other's wins and settings: a page
// that sets Module.quarroOneTab waits, with a word to the player, until no other tab of the game holds
// the data, and then goes on by itself.
function quarroTakeData(go) {
  if (!Module.quarroOneTab) return go();
  var locks = typeof navigator !== 'undefined' ? navigator.locks : undefined;
  if (!locks || !locks.request) {
    console.warn('quarro: this browser cannot tell whether the game is open in another tab (it needs a secure page)');
    return go();
  }
  // The data is this tab's while the page lives: the lock's promise never settles.
  var hold = function () { go(); return new Promise(function () {}); };
  locks.request('quarro-data', { ifAvailable: true }, function (lock) {
    if (lock) return hold();
    if (Module.quarroWaitingForTab) Module.quarroWaitingForTab(true);
    locks.request('quarro-data', function () {
      if (Module.quarroWaitingForTab) Module.quarroWaitingForTab(false);
      return hold();
    });
  }).catch(function (e) {
    console.warn('quarro: the tab lock could not be taken (' + e + '); the game starts anyway');
    go();
  });
}

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('quarro-storage');
  quarroTakeData(function () {
    FS.syncfs(true, function (err) {
      if (err) {
        Module.quarroStorageOff = true;
        console.warn('quarro: the browser does not let the game keep its data (' + err + '); progress lasts only while the page is open');
        if (Module.quarroNoStorage) Module.quarroNoStorage();
      }
      removeRunDependency('quarro-storage');
    });
  });
});

// One copy to storage at a time; a write made during a copy starts one more afterwards.
(function () {
  var busy = false, again = false;
  Module.quarroFlushStorage = function () {
    if (Module.quarroStorageOff) return;
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn('quarro: could not keep the data in the browser: ' + err);
      if (again) { again = false; Module.quarroFlushStorage(); }
    });
  };
})();

// The game's log is its stderr; it is development output, not a page error.
Module.printErr = Module.printErr || function (text) { console.log('[quarro] ' + text); };
Module.print = Module.print || function (text) { console.log(text); };

// ?args=--lang%20German passes options like a command line.
if (!Module.arguments && typeof location !== 'undefined') {
  var args = new URLSearchParams(location.search).get('args');
  if (args) Module.arguments = args.split(' ').filter(function (a) { return a.length > 0; });
}
