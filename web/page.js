// The page around the program: the canvas's size, the buttons, and the
// notice when the program has ended (the stored displays' buttons are
// displays.js; the key bar, full screen and the screen's text have scripts
// of their own). The program's side is Module.starvello (hosts/web/pre.js).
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

  // The largest 4:3 picture that fits, whatever the canvas's own pixels.
  function fit() {
    var width = Math.min(stage.clientWidth, stage.clientHeight * 4 / 3);
    canvas.style.width = Math.floor(width) + 'px';
    canvas.style.height = Math.floor(width * 3 / 4) + 'px';
  }
  new ResizeObserver(fit).observe(stage);
  // At once when the page's layout changes (full screen, the key bar), so
  // the screen never shows at its old size.
  window.addEventListener('starvello-layout', fit);
  fit();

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

  onClick('restart', function () { location.reload(); });

  window.addEventListener('starvello-ended', function (event) {
    showNotice(event.detail.failure || 'STARVELLO has ended.');
  });
})();
