// Loads the program: its files are fetched here, with their progress on the
// status line, so that a file that cannot be had is said in plain words (a
// missing file, a dropped connection, a page opened from disk) instead of
// leaving the page black. Then the program starts from what was fetched, and
// the service worker that keeps the page for offline use is registered.
(function () {
  var status = document.getElementById('status');
  var failed = false;

  function fail(text) {
    if (failed) return;
    failed = true;
    status.textContent = '';
    showNotice(text);
  }

  if (location.protocol == 'file:') {
    fail('STARVELLO cannot start from a file on disk: the browser lets such a page load nothing more. ' +
      'Serve its folder with a web server (make serve-web does) and open the http:// address.');
    return;
  }

  var loaded = {};
  function showProgress() {
    var bytes = 0;
    for (var name in loaded) bytes += loaded[name];
    status.textContent = 'Loading STARVELLO… ' + Math.round(bytes / 1024) + ' KB';
  }

  // The whole file as an ArrayBuffer; rejects with a sentence for the user.
  // With `compile` (the wasm), a WebAssembly.Module instead, compiled while
  // it downloads where the browser can.
  function fetchFile(name, compile) {
    loaded[name] = 0;
    return fetch(name).catch(function () {
      throw new Error('STARVELLO could not be loaded: ' + name + ' could not be fetched (the connection failed). ' +
        'Check the network.');
    }).then(function (response) {
      if (response.status == 404) throw new Error('STARVELLO could not be loaded: ' + name + ' is missing from the server.');
      if (!response.ok) {
        throw new Error('STARVELLO could not be loaded: the server refused ' + name + ' (' + response.status + ' ' +
          response.statusText + ').');
      }
      if (!response.body || !response.body.getReader) return response.arrayBuffer();
      var body = response.body, compiled = null;
      if (compile && WebAssembly.compileStreaming && body.tee) {
        var branches = body.tee();
        body = branches[0];
        compiled = WebAssembly.compileStreaming(new Response(branches[1], { headers: { 'Content-Type': 'application/wasm' } }));
        compiled.catch(function () {});  // a lost connection is said by the reading below
      }
      var reader = body.getReader(), parts = [];
      function next() {
        return reader.read().then(function (chunk) {
          if (chunk.done) return compiled ? null : new Blob(parts).arrayBuffer();
          if (!compiled) parts.push(chunk.value);
          loaded[name] += chunk.value.length;
          showProgress();
          return next();
        });
      }
      return next().catch(function (error) {
        if (error && /STARVELLO/.test(error.message)) throw error;
        throw new Error('STARVELLO could not be loaded: the connection was lost while ' + name + ' was loading. ' +
          'Check the network.');
      }).then(function (whole) {
        if (!compiled) return whole;
        return compiled.catch(function (error) {
          throw new Error('STARVELLO could not be started: ' + name + ' is damaged (' + error.message + ').');
        });
      });
    });
  }

  // Kept for offline use after this visit, where the browser allows it; the
  // worker copies every file of the page, so it starts only once the
  // program's own are in, rather than sharing the network with them.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('service-worker.js').catch(function (error) {
      console.warn('starvello: the page is not kept for offline use', error);
    });
  }

  showProgress();
  function failedLoading(error) { fail(error.message + ' Start again to retry.'); }
  var wasm = fetchFile('starvello.wasm', true);
  wasm.catch(failedLoading);
  // The program's script starts as soon as the bank is in, while the wasm
  // still loads: it is ready to run the moment the wasm is.
  fetchFile('starvello.data').then(function (data) {
    Module.getPreloadedPackage = function () { return data; };
    Module.instantiateWasm = function (imports, receive) {
      wasm.then(function (module) {
        // Everything is in: the loading line goes before the program can
        // say anything there itself.
        if (!failed) status.textContent = '';
        keepOffline();
        // A compiled module gives the instance itself; the bytes, both.
        WebAssembly.instantiate(module, imports).then(function (result) { receive(result.instance || result); },
          function (error) { fail('STARVELLO could not be started: starvello.wasm is damaged (' + error.message + ').'); });
      }, function () {});  // said above
      return {};
    };
    var script = document.createElement('script');
    script.src = 'starvello.js';
    script.onerror = function () { fail('STARVELLO could not be loaded: starvello.js could not be fetched.'); };
    document.body.appendChild(script);
  }, failedLoading);
})();
