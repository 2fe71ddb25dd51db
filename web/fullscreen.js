// Full screen: the page (the screen, and its keys when they are shown) in the
// browser's full screen; where the browser has none for a page's elements
// (iPhone browsers) or refuses it, the screen fills the window instead, with
// a button to leave, and the key bar folds away behind a button of its own.
(function () {
  var root = document.documentElement;
  var button = document.getElementById('fullscreen');
  var stage = document.getElementById('stage');

  function cornerButton(id, text, label) {
    var b = document.createElement('button');
    b.type = 'button';
    b.id = id;
    b.textContent = text;
    b.setAttribute('aria-label', label);
    b.hidden = true;
    stage.appendChild(b);
    return b;
  }
  var leave = cornerButton('leave-fill', '\u2715', 'Leave full screen');
  var unfold = cornerButton('unfold-keys', '\u2328', 'Keys');
  unfold.setAttribute('aria-expanded', 'false');

  function element() { return document.fullscreenElement || document.webkitFullscreenElement; }
  function exit() { (document.exitFullscreen || document.webkitExitFullscreen).call(document); }
  function folded(on) {
    root.classList.toggle('keys-unfolded', !on);
    unfold.setAttribute('aria-expanded', String(!on));
  }
  function fill(on) {
    root.classList.toggle('filled', on);
    leave.hidden = unfold.hidden = !on;
    folded(true);
    if (on) window.scrollTo(0, 0);
    window.dispatchEvent(new Event('starvello-layout'));
  }

  button.addEventListener('click', function () {
    button.blur();
    if (element()) { exit(); return; }
    if (root.classList.contains('filled')) { fill(false); return; }
    var request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!request) { fill(true); return; }
    Promise.resolve(request.call(root)).then(function () {
      // ESC belongs to the program (it stops a show): hold it to leave full screen.
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(function () {});
    }).catch(function () { fill(true); });
  });
  leave.addEventListener('click', function () { fill(false); });
  unfold.addEventListener('click', function () {
    unfold.blur();
    folded(root.classList.contains('keys-unfolded'));
    window.dispatchEvent(new Event('starvello-layout'));
  });

  window.addEventListener('starvello-ended', function () {
    if (element()) exit();
    fill(false);
  });
})();
