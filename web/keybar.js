// Keys for touch screens: a bar of the keys the program uses (below the
// screen in portrait, beside it in landscape), a field that opens the
// device's keyboard for typing names, and taps on the screen where any key
// will do. Shown on touch devices and, with the Keys button, anywhere.
(function () {
  var bar = document.getElementById('keybar');
  var toggle = document.getElementById('keys');
  var canvas = document.getElementById('screen');

  function program() { return window.Module && Module.starvello; }
  function press(key) { if (program()) program().press(key); }

  // [label, DOM key value, spoken name]; held arrows and Backspace repeat.
  var Keys = [
    ['1'], ['2'], ['3'], ['4'], ['5'], ['6'], ['7'], ['8'], ['9'], ['0'],
    ['y'], ['n'], ['a'], ['b'], ['c'], ['d'], ['q'], ['r'], ['s'], ['w'], ['x'],
    ['Esc', 'Escape', 'Escape'], ['\u232B', 'Backspace', 'Backspace'], ['Enter', 'Enter'],
  ];
  // The skyline editor's keys stand together, as on a keyboard: F7 and F10
  // either side of the up arrow.
  var Block = [
    ['F7', 'F7'], ['\u2191', 'ArrowUp', 'Up'], ['F10', 'F10'],
    ['\u2190', 'ArrowLeft', 'Left'], ['\u2193', 'ArrowDown', 'Down'], ['\u2192', 'ArrowRight', 'Right'],
  ];
  // The boss key ends the program at once: it stands apart, in a corner.
  var Boss = ['F1', 'F1', 'F1, leave at once'];
  var Repeating = { ArrowLeft: true, ArrowUp: true, ArrowDown: true, ArrowRight: true, Backspace: true };

  // Whether F1 from the bar may go to the program: with a display built or
  // changed and not saved, only once the user says so (the page's leaving
  // warning asks at the same moments).
  function bossKeyWanted() {
    var p = program();
    return !(p && p.unsavedWork()) ||
      window.confirm('F1 ends STARVELLO at once, and the display you built is not saved. End it anyway?');
  }

  function addKey(entry) {
    var key = entry[1] || entry[0];
    var button = document.createElement('button');
    button.type = 'button';
    button.textContent = entry[0];
    button.dataset.key = key;
    if (entry[0].length > 2) button.classList.add('word');
    if (entry[2]) button.setAttribute('aria-label', entry[2]);
    var repeat = 0, fromPointer = false;
    function send() { if (key != 'F1' || bossKeyWanted()) press(key); }
    function stop() {
      clearTimeout(repeat);
      clearInterval(repeat);
      repeat = 0;
      button.classList.remove('pressed');
    }
    // Pressed on touch or mouse down, without taking the focus from the
    // page (typed keys go on reaching the program). Lit while held: touch
    // screens keep :hover and :active after the finger has gone.
    button.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      fromPointer = true;
      stop();
      button.classList.add('pressed');
      send();
      if (Repeating[key]) repeat = setTimeout(function () { repeat = setInterval(function () { press(key); }, 80); }, 400);
    });
    ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) { button.addEventListener(type, stop); });
    // A click that no pointer made: a screen reader's, or the keyboard's.
    button.addEventListener('click', function () {
      if (!fromPointer) send();
      fromPointer = false;
    });
    bar.appendChild(button);
    return button;
  }

  // The device's keyboard opens when its field is touched; what is typed
  // there goes to the program as keys, and the field stays empty.
  function addTyping() {
    var typing = document.createElement('label');
    typing.className = 'type';
    typing.innerHTML = '<span aria-hidden="true">\u2328</span>';
    var field = document.createElement('input');
    field.id = 'keybar-text';
    field.type = 'text';
    field.setAttribute('aria-label', 'Type with the device\'s keyboard');
    ['autocomplete', 'autocorrect', 'autocapitalize'].forEach(function (name) { field.setAttribute(name, 'off'); });
    field.spellcheck = false;
    field.enterKeyHint = 'enter';
    typing.appendChild(field);
    bar.appendChild(typing);

    function sendTyped() {
      var text = field.value;
      field.value = '';
      Array.from(text).forEach(press);
    }
    field.addEventListener('input', function (event) { if (!event.isComposing) sendTyped(); });
    field.addEventListener('compositionend', sendTyped);
    field.addEventListener('keydown', function (event) {
      if (event.key.length == 1 || event.key == 'Unidentified' || event.key == 'Process') return;
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      event.preventDefault();
      sendTyped();
      press(event.key);
    });
    return typing;
  }

  var main = Keys.map(addKey).concat([addTyping()]);
  var block = Block.map(addKey);
  var boss = addKey(Boss);
  boss.classList.add('boss');

  // --- layout --------------------------------------------------------------

  var Key = 44, Gap = 2;  // px: a fingertip, and the bar's gaps (keybar.css)
  var Widening = ['Enter', 'type', 'Escape', 'Backspace'];
  function name(k) { return k.dataset.key || k.className; }
  var landscape = window.matchMedia('(orientation: landscape)');

  function place(element, row, column, span) {
    element.style.gridRow = String(row + 1);
    element.style.gridColumn = (column + 1) + ' / span ' + span;
  }

  // The fewest rows (beside the screen: the fewest columns) that the room
  // allows, as a grid with no empty cell: F1 in the top right corner, the
  // editor's block in the bottom right one, and the other keys in the rows'
  // free cells in order, the last key of a row widened where it has a cell
  // to spare.
  function layout() {
    if (bar.hidden) return;
    var keys = main.length + block.length + 1;
    var columns, rows;
    if (landscape.matches) {
      var room = Math.floor((document.documentElement.clientHeight + Gap) / (Key + Gap));
      columns = Math.max(4, Math.ceil(keys / Math.max(1, room)));
      rows = Math.ceil(keys / columns);
    } else {
      var across = Math.floor((document.documentElement.clientWidth + Gap) / (Key + Gap));
      rows = Math.max(2, Math.ceil(keys / Math.max(4, across)));
      columns = Math.max(4, Math.ceil(keys / rows));
    }
    var free = [];
    for (var r = 0; r < rows; r++) free.push(columns - (r >= rows - 2 ? 3 : 0) - (r == 0 ? 1 : 0));
    // The cells to spare widen Enter, the typing key, ESC and Backspace, in
    // that order.
    var spare = free.reduce(function (a, b) { return a + b; }, 0) - main.length;
    var wide = main.filter(function (k) { return /^(Enter|Escape|Backspace)$/.test(k.dataset.key) || k.className == 'type'; });
    wide.sort(function (a, b) { return Widening.indexOf(name(a)) - Widening.indexOf(name(b)); });
    wide = wide.slice(0, Math.max(0, spare));
    function span(k) { return wide.indexOf(k) >= 0 ? 2 : 1; }
    var queue = main.slice();
    for (r = 0; r < rows; r++) {
      var left = free[r], placed = [];
      while (left > 0 && queue.length) {
        // A wide key that does not fit gives way to the next narrow one.
        var i = 0;
        while (i < queue.length && span(queue[i]) > left) i++;
        var k = queue.splice(i < queue.length ? i : 0, 1)[0];
        placed.push([k, Math.min(span(k), left)]);
        left -= placed[placed.length - 1][1];
      }
      if (placed.length) placed[placed.length - 1][1] += left;  // the row's last key takes what is left
      for (var column = 0, j = 0; j < placed.length; column += placed[j][1], j++) place(placed[j][0], r, column, placed[j][1]);
    }
    block.forEach(function (button, i) { place(button, rows - 2 + Math.floor(i / 3), columns - 3 + i % 3, 1); });
    place(boss, 0, columns - 1, 1);
    bar.style.setProperty('--columns', columns);
    bar.style.setProperty('--rows', rows);
    bar.dataset.layout = columns + 'x' + rows + ' in ' + document.documentElement.clientWidth + 'x' +
      document.documentElement.clientHeight;
  }
  new ResizeObserver(layout).observe(document.documentElement);
  if (landscape.addEventListener) landscape.addEventListener('change', layout);
  // Before the screen is fitted (page.js) into the room the bar leaves.
  window.addEventListener('starvello-layout', layout, { capture: true });

  // A tap (or click) on the screen is a key where any key will do.
  canvas.addEventListener('click', function () {
    var p = program();
    if (p && p.anyKey) p.press('Enter');
  });

  // Shown on touch screens unless put away; the choice is remembered.
  var coarse = window.matchMedia('(pointer: coarse)');
  function chosen() {
    try { return localStorage.getItem('starvello-keybar'); } catch (e) { return null; }
  }
  function show(shown) {
    bar.hidden = !shown;
    document.body.classList.toggle('keybar-shown', shown);
    toggle.setAttribute('aria-pressed', String(shown));
    window.dispatchEvent(new Event('starvello-layout'));
  }
  function update() { show(chosen() ? chosen() == 'shown' : coarse.matches); }
  toggle.addEventListener('click', function () {
    var shown = bar.hidden;
    try { localStorage.setItem('starvello-keybar', shown ? 'shown' : 'hidden'); } catch (e) { /* not kept */ }
    show(shown);
    toggle.blur();
  });
  if (coarse.addEventListener) coarse.addEventListener('change', update);
  update();
})();
