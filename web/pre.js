// Runs before the game starts: the data folder on the browser's persistent storage, game log
// lines kept apart from the page's own errors, and command-line arguments from the address.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('quarro-storage');
  FS.syncfs(true, function (err) {
    if (err) console.warn('quarro: stored data could not be read back: ' + err);
    removeRunDependency('quarro-storage');
  });
});

// One copy to storage at a time; a write made during a copy starts one more afterwards.
(function () {
  var busy = false, again = false;
  Module.quarroFlushStorage = function () {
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
