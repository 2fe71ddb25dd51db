// The page around the program: the canvas's size, the buttons, and the
// notice when the program has ended. The program's side is Module.starvello
// (platform/web/pre.js).
var Module = {
  canvas: document.getElementById('screen'),
  onAbort: function (what) {
    showNotice('STARVELLO stopped with an error (' + what + ').');
  },
};

function showNotice(text) {
  document.getElementById('notice-text').textContent = text;
  document.getElementById('notice').hidden = false;
  document.getElementById('restart').focus();
}

(function () {
  var stage = document.getElementById('stage');
  var canvas = Module.canvas;
  var status = document.getElementById('status');

  // The largest 4:3 picture that fits, whatever the canvas's own pixels.
  function fit() {
    var width = Math.min(stage.clientWidth, stage.clientHeight * 4 / 3);
    canvas.style.width = Math.floor(width) + 'px';
    canvas.style.height = Math.floor(width * 3 / 4) + 'px';
  }
  new ResizeObserver(fit).observe(stage);
  fit();

  function say(text) { status.textContent = text; }
  function program() { return Module.starvello; }

  // A button hands the keyboard back to the program once clicked.
  function onClick(id, action) {
    document.getElementById(id).addEventListener('click', function (event) {
      event.currentTarget.blur();
      action(event);
    });
  }

  onClick('mute', function (event) {
    var muted = event.currentTarget.getAttribute('aria-pressed') != 'true';
    event.currentTarget.setAttribute('aria-pressed', String(muted));
    if (program()) program().setMuted(muted);
  });

  onClick('fullscreen', function () {
    if (document.fullscreenElement) { document.exitFullscreen(); return; }
    stage.requestFullscreen().then(function () {
      // ESC belongs to the program (it stops a show): hold it to leave full screen.
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(function () {});
    }).catch(function () { say('Full screen is not available here.'); });
  });

  function downloadFile(file) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([file.data], { type: 'application/octet-stream' }));
    link.download = file.name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }

  var dialog = document.getElementById('saved');
  onClick('download', function () {
    if (!program()) return;
    var list = document.getElementById('saved-list');
    list.replaceChildren();
    var names = program().listDisplays();
    if (!names.length) { say('No display is saved yet: save one from the menu after a show.'); return; }
    names.forEach(function (name) {
      var item = document.createElement('li');
      var button = document.createElement('button');
      button.type = 'button';
      button.textContent = name.slice(0, -4);
      button.addEventListener('click', function () {
        program().displayFiles(name).forEach(downloadFile);
        dialog.close();
      });
      item.appendChild(button);
      list.appendChild(item);
    });
    dialog.showModal();
  });

  var picker = document.getElementById('open-files');
  onClick('open', function () { if (program()) picker.click(); });
  picker.addEventListener('change', function () {
    var chosen = Array.from(picker.files);
    picker.value = '';
    Promise.all(chosen.map(function (file) {
      return file.arrayBuffer().then(function (data) { return { name: file.name, data: new Uint8Array(data) }; });
    })).then(function (files) {
      return program().storeFiles(files);
    }).then(function (result) {
      var text = [];
      if (result.stored.length) text.push('Stored ' + result.stored.join(', ') + ': load with r from the menu.');
      if (result.refused.length) text.push('Not stored: ' + result.refused.join(', ') + ' (only .fir and .sky files).');
      say(text.join(' '));
    }).catch(function (error) { say('The files could not be stored (' + error + ').'); });
  });

  onClick('restart', function () { location.reload(); });

  window.addEventListener('starvello-ended', function (event) {
    if (document.fullscreenElement) document.exitFullscreen();
    showNotice(event.detail.failure || 'STARVELLO has ended.');
  });
})();
