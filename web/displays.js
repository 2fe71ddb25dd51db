// The page's side of the stored displays: Open keeps files from the user's
// disk, Download hands back a saved display's files, Delete removes one, and
// the page warns before it is left with a display unsaved.
// The storage itself is Module.starvello.storage (hosts/web/storage.js).
(function () {
  var status = document.getElementById('status');
  function say(text) { status.textContent = text; }
  function storage() { return Module.starvello && Module.starvello.storage; }

  // Messages from the program's side (a storage failure, no storage at all).
  window.addEventListener('starvello-status', function (event) { say(event.detail); });

  function downloadFile(file) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([file.data], { type: 'application/octet-stream' }));
    link.download = file.name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }

  function button(text, label, action) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    if (label) b.setAttribute('aria-label', label);
    b.addEventListener('click', action);
    return b;
  }

  var dialog = document.getElementById('saved');
  var list = document.getElementById('saved-list');

  // The dialog lists the displays stored now, whichever tab saved them.
  function fill() {
    return storage().list('.fir').then(function (names) {
      list.replaceChildren();
      names.forEach(function (name) {
        var display = name.slice(0, -4);
        var item = document.createElement('li');
        item.appendChild(button(display, 'Download ' + display, function () {
          storage().displayFiles(name).then(function (files) {
            files.forEach(downloadFile);
            dialog.close();
          }, function (error) { say(name + ' cannot be read: ' + storage().reason(error) + '.'); });
        }));
        item.appendChild(button('Delete', 'Delete ' + display, function () {
          if (!window.confirm('Delete the display ' + display + ' for good?')) return;
          storage().displayFiles(name).then(function (files) {
            return storage().remove(files.map(function (f) { return f.name; }));
          }).then(function () {
            say('Deleted ' + display + '.');
            return fill();
          }, function (error) { say(display + ' could not be deleted: ' + storage().reason(error) + '.'); });
        }));
        list.appendChild(item);
      });
      return names.length;
    });
  }

  document.getElementById('download').addEventListener('click', function (event) {
    event.currentTarget.blur();
    if (!storage()) return;
    fill().then(function (count) {
      if (!count) { say('No display is saved yet: save one from the menu after a show.'); return; }
      if (!dialog.open) dialog.showModal();
    }, function (error) { say('The saved displays cannot be listed: ' + storage().reason(error) + '.'); });
  });

  // Leaving or reloading the page while a display is built or changed and
  // not saved loses it: the browser asks first.
  window.addEventListener('beforeunload', function (event) {
    if (!Module.starvello || !Module.starvello.unsavedWork()) return;
    event.preventDefault();
    event.returnValue = '';
  });

  var picker = document.getElementById('open-files');
  document.getElementById('open').addEventListener('click', function (event) {
    event.currentTarget.blur();
    if (storage()) picker.click();
  });
  picker.addEventListener('change', function () {
    var chosen = Array.from(picker.files);
    picker.value = '';
    storage().storeFromDisk(chosen).then(say);
  });
})();
