// Runs before the game starts: the loading progress over everything the page must fetch before it plays
// (the game's code and its packed assets), passed to the page through Module.setStatus.
(function () {
  // The unpacked sizes of the code and the packed assets, written in after the link (web/web.cmake); the
  // bytes arriving are counted unpacked, whatever encoding the server chose.
  var written = '@QUARRO_DOWNLOAD_SIZES@'.split(':').map(Number);
  var sizes = written.length === 2 && written[0] > 0 ? { wasm: written[0], data: written[1] } : null;
  var arrived = { wasm: 0, data: 0 };
  var pageStatus = Module.setStatus;
  var done = false;

  function fraction() {
    if (!sizes) return 0;
    var total = sizes.wasm + sizes.data;
    return Math.min(1, (Math.min(arrived.wasm, sizes.wasm) + Math.min(arrived.data, sizes.data)) / total);
  }
  function report() {
    var f = fraction();
    Module.quarroDownload = { fraction: f, sizes: sizes, arrived: { wasm: arrived.wasm, data: arrived.data } };
    if (pageStatus && !done) pageStatus('Loading Quarro… ' + Math.floor(f * 100) + '%');
    if (f >= 1) done = true;
  }

  if (pageStatus) {
    Module.setStatus = function (text) {
      // The packed file's own progress: "Downloading data... (loaded/total)", on the wire.
      var data = /^Downloading data\.\.\. \((\d+)\/(\d+)\)/.exec(text || '');
      if (data && sizes) {
        arrived.data = Math.round((Number(data[1]) / Math.max(1, Number(data[2]))) * sizes.data);
        report();
        return;
      }
      // Until everything is in, the runtime's own steps would hide the count.
      if (!done && sizes && /^(Downloading data|Preparing)/.test(text || '')) return;
      pageStatus(text);
    };
  }

  // The code: its bytes counted as they stream in, and handed on to the compiler unchanged.
  if (typeof fetch === 'function' && typeof ReadableStream === 'function' && typeof Response === 'function') {
    var pageFetch = fetch;
    var counted = function (resource, init) {
      var url = typeof resource === 'string' ? resource : resource && resource.url;
      if (!sizes || !url || !/\.wasm(\?|$)/.test(url)) return pageFetch.apply(this, arguments);
      window.fetch = pageFetch;
      return pageFetch(resource, init).then(function (response) {
        if (!response.ok || !response.body) return response;
        var reader = response.body.getReader();
        var body = new ReadableStream({
          pull: function (controller) {
            return reader.read().then(function (chunk) {
              if (chunk.done) {
                arrived.wasm = Math.max(arrived.wasm, sizes.wasm);
                report();
                controller.close();
                return;
              }
              arrived.wasm += chunk.value.length;
              report();
              controller.enqueue(chunk.value);
            });
          },
        });
        return new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
      });
    };
    window.fetch = counted;
  }
  if (sizes) report();
})();
