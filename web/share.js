// Display links in the page. The program offers the link of the display
// current now ('starvello-link', an empty one when there is none): the
// Share button is there while there is one, shows the link, copies it, and
// on a phone opens the device's share sheet. A link in the address that
// cannot be opened is named on the status line ('starvello-link-refused'),
// and a link pasted into the address of an open page opens it afresh.
(function () {
  var fragment = '';
  var button = document.getElementById('share');
  var dialog = document.getElementById('share-dialog');
  var text = document.getElementById('share-link');
  var note = document.getElementById('share-note');
  var send = document.getElementById('share-send');
  // Some chat apps cut links longer than this.
  var ChatLength = 2000;

  function link() { return location.href.split('#')[0] + '#' + fragment; }
  function onPhone() { return window.matchMedia && window.matchMedia('(pointer: coarse)').matches; }

  window.addEventListener('starvello-link', function (event) {
    fragment = event.detail;
    button.hidden = !fragment;
    if (!fragment && dialog.open) dialog.close();
  });

  window.addEventListener('starvello-link-refused', function (event) {
    document.getElementById('status').textContent = 'This link cannot be opened: ' + event.detail +
      '. STARVELLO starts at its title; nothing was stored.';
  });

  window.addEventListener('hashchange', function () { location.reload(); });

  function copy(value) {
    var copied = navigator.clipboard && navigator.clipboard.writeText
      ? navigator.clipboard.writeText(value)
      : Promise.reject(new Error('no clipboard'));
    return copied.catch(function () {
      // Without the clipboard's API (an address that is not secure): the
      // selection, copied the old way.
      text.select();
      if (!document.execCommand || !document.execCommand('copy')) throw new Error('not copied');
    });
  }

  function tell(copied) {
    var length = text.value.length;
    var said = copied ? 'The link is copied: paste it into a message.' : 'Select the link and copy it.';
    if (length > ChatLength) {
      said += ' It is ' + length + ' characters long: some chat apps cut links longer than ' + ChatLength +
        ' (a skyline drawn with fewer details makes a shorter one).';
    }
    note.textContent = said;
  }

  function share() {
    if (!navigator.share) return;
    navigator.share({ title: 'A STARVELLO fireworks display', url: text.value }).catch(function () {});
  }

  button.addEventListener('click', function () {
    button.blur();
    text.value = link();
    send.hidden = !navigator.share;
    note.textContent = '';
    dialog.showModal();
    text.focus();
    text.select();
    copy(text.value).then(function () { tell(true); }, function () { tell(false); });
    if (onPhone()) share();
  });
  document.getElementById('share-copy').addEventListener('click', function () {
    copy(text.value).then(function () { tell(true); }, function () { tell(false); });
  });
  send.addEventListener('click', share);
})();
