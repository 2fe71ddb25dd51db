// PAGE#loop: the demo again and again, for a party screen or a television's
// browser: the screen fills the window, with no controls and no cursor, and
// any key or tap leaves the loop (the show stops after the firework in
// progress, and the page is as usual). The address's loop request is read
// here alone: loopRequest() says whether the page loops and what is left of
// the address for the program (a display's link, hosts/web/shared_link.cpp).
function loopRequest() {
  var hash = location.hash.slice(1);
  if (hash == 'loop') return { loop: true, link: '' };
  // A display's link with the loop word before it (PAGE#loop,1.…, docs/LINKS.md):
  // the program reads the word too, and plays that display continuously.
  if (hash.indexOf('loop,') == 0) return { loop: true, link: hash };
  return { loop: false, link: hash };
}

(function () {
  if (!loopRequest().loop) return;
  var root = document.documentElement;
  // The keys that take the program from its title to the demo, in a
  // continuous show with its music, or from a linked display's summary to
  // its show: one each time it waits for a key.
  var keys = loopRequest().link ? [' '] : ['Enter', 'd', 'y', 'y'];

  root.classList.add('looping');
  window.dispatchEvent(new Event('starvello-layout'));
  window.addEventListener('starvello-waiting', function () {
    if (root.classList.contains('looping') && keys.length && window.Module && Module.starvello) {
      Module.starvello.press(keys.shift());
    }
  });

  // The key or tap that leaves is the loop's, not the program's (ESC aside).
  function leave(event) {
    if (!root.classList.contains('looping')) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    root.classList.remove('looping');
    keys = [];
    if (window.Module && Module.starvello) Module.starvello.press('Escape');
    history.replaceState(null, '', location.pathname + location.search);
    window.dispatchEvent(new Event('starvello-layout'));
  }
  ['keydown', 'pointerdown'].forEach(function (type) { window.addEventListener(type, leave, true); });
})();
