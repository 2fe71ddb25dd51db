// The displays kept in the browser, bundled ahead of the program after
// pre.js: one IndexedDB record per file, in the database and the layout the
// page has always used (database '/displays', store 'FILE_DATA', key
// '/displays/NAME', value { timestamp, mode, contents }), so displays saved
// before are still there.
//
// Every request reads or writes only the records it names, so two tabs never
// undo each other's saves, and a listing is read from the store each time.
// Every request ends: one the browser neither finishes nor fails within
// 10 s counts as failed. Names are UTF-8 strings here; the program's side
// maps them to its own character set (stored_files.cpp).

(function () {
  var starvello = Module['starvello'];
  var Database = '/displays', Store = 'FILE_DATA', Prefix = '/displays/';
  var FileMode = 33206;  // a regular file, rw-rw-rw-
  var Patience = 10000;  // ms

  var encoder = new TextEncoder();
  var storage = starvello.storage = {
    db: null,
    opening: null,
    largest: { '.fir': 4096, '.sky': 4096 },  // both set by the program at start
    nameCharacters: new Set(),
    failure: '',  // why the last request failed, in plain words
    out: [],      // results waiting for the program to copy them
  };

  // Why a request failed, in words for a status line.
  storage.reason = function (error) {
    var name = error && error.name;
    if (name == 'QuotaExceededError') return "the browser's storage for this page is full";
    if (name == 'Unavailable') return 'this browser keeps no data for this page (a private window?)';
    if (name == 'Blocked') return 'another tab of this page holds the storage';
    if (name == 'TimeoutError') return 'the browser did not answer';
    if (name == 'AbortError') return 'the browser gave up storing it';
    if (name == 'InvalidStateError') return 'the storage was closed';
    return (error && error.message) || 'the browser refused it';
  };

  function failure(name, message) {
    var error = new Error(message || name);
    error.name = name;
    return error;
  }

  // `promise`, or a TimeoutError after Patience ms (calling `onTimeout`).
  function bounded(promise, onTimeout) {
    return new Promise(function (resolve, reject) {
      var timer = setTimeout(function () {
        if (onTimeout) onTimeout();
        reject(failure('TimeoutError'));
      }, Patience);
      promise.then(function (v) { clearTimeout(timer); resolve(v); },
        function (e) { clearTimeout(timer); reject(e); });
    });
  }

  storage.open = function () {
    if (storage.db) return Promise.resolve(storage.db);
    if (storage.opening) return storage.opening;
    var settled = false;
    storage.opening = bounded(new Promise(function (resolve, reject) {
      var factory = null;
      try { factory = window.indexedDB; } catch (e) { /* none here */ }
      if (!factory) throw failure('Unavailable');
      var request = factory.open(Database);
      request.onupgradeneeded = function () {
        var db = request.result;
        var store = db.objectStoreNames.contains(Store) ? request.transaction.objectStore(Store) : db.createObjectStore(Store);
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      request.onsuccess = function () {
        var db = request.result;
        // Came too late: the program has been told it failed.
        if (settled) { db.close(); return; }
        db.onversionchange = function () { db.close(); if (storage.db === db) storage.db = null; };
        db.onclose = function () { if (storage.db === db) storage.db = null; };
        storage.db = db;
        resolve(db);
      };
      request.onerror = function (event) {
        event.preventDefault();
        var e = request.error;
        // Some private modes refuse the open itself.
        reject(e && (e.name == 'InvalidStateError' || e.name == 'SecurityError') ? failure('Unavailable') : e);
      };
      request.onblocked = function () { reject(failure('Blocked')); };
    }).catch(function (e) {
      // A browser without storage throws when it is asked at all.
      throw e && e.name == 'SecurityError' ? failure('Unavailable') : e;
    })).finally(function () {
      settled = true;
      storage.opening = null;
    });
    return storage.opening;
  };

  // Runs `work(store)` in one transaction; resolves to what `work` returned
  // once the transaction is complete, rejects when it aborts or fails.
  function transact(mode, work) {
    return storage.open().then(function (db) {
      var transaction = null;
      return bounded(new Promise(function (resolve, reject) {
        transaction = db.transaction(Store, mode);
        var result;
        transaction.oncomplete = function () { resolve(result); };
        transaction.onabort = function () { reject(transaction.error || failure('AbortError')); };
        transaction.onerror = function (event) { event.preventDefault(); };
        result = work(transaction.objectStore(Store));
      }), function () {
        try { transaction.abort(); } catch (e) { /* already ended */ }
      });
    });
  }

  function lower(name) { return name.replace(/[A-Z]/g, function (c) { return c.toLowerCase(); }); }
  // Whether `name` ends in `extension` (lower case; '' for any name).
  function hasExtension(name, extension) {
    return name.length > extension.length && (!extension || lower(name.slice(-extension.length)) == extension);
  }

  // The stored names ending in `extension` (in any letter case; '' for
  // all), sorted.
  storage.list = function (extension) {
    return transact('readonly', function (store) {
      var names = [];
      store.getAllKeys(IDBKeyRange.bound(Prefix, Prefix + '\uffff')).onsuccess = function (event) {
        event.target.result.forEach(function (key) {
          var name = String(key).slice(Prefix.length);
          if (name.indexOf('/') < 0 && hasExtension(name, extension)) names.push(name);
        });
        names.sort();
      };
      return names;
    });
  };

  // The file of this name, else of one differing only in letter case:
  // { name, data } or null.
  storage.read = function (name) {
    return transact('readonly', function (store) {
      var found = { file: null };
      var take = function (key, record) {
        if (record && record.contents) found.file = { name: key.slice(Prefix.length), data: new Uint8Array(record.contents) };
      };
      store.get(Prefix + name).onsuccess = function (event) {
        if (event.target.result) { take(Prefix + name, event.target.result); return; }
        var wanted = lower(name);
        store.getAllKeys(IDBKeyRange.bound(Prefix, Prefix + '\uffff')).onsuccess = function (listed) {
          var key = listed.target.result.map(String).find(function (k) { return lower(k.slice(Prefix.length)) == wanted; });
          if (key) store.get(key).onsuccess = function (got) { take(key, got.target.result); };
        };
      };
      return found;
    }).then(function (found) { return found.file; });
  };

  // Writes the files ({ name, data }) in one transaction: all or none.
  storage.writeAll = function (files) {
    return transact('readwrite', function (store) {
      files.forEach(function (file) {
        store.put({ timestamp: new Date(), mode: FileMode, contents: file.data }, Prefix + file.name);
      });
    });
  };

  // Removes the files of exactly these names, in one transaction.
  storage.remove = function (names) {
    return transact('readwrite', function (store) {
      names.forEach(function (name) { store.delete(Prefix + name); });
    });
  };

  // A display's files: NAME.fir, and its skyline NAME.sky (in any letter
  // case) when there is one.
  storage.displayFiles = function (firName) {
    var base = lower(firName.slice(0, -4));
    return storage.list('.sky').then(function (skies) {
      var names = [firName].concat(skies.filter(function (n) { return lower(n.slice(0, -4)) == base; }).slice(0, 1));
      return Promise.all(names.map(storage.read));
    }).then(function (files) { return files.filter(Boolean); });
  };

  // Why a file from the user's disk cannot be kept as a display's file, or ''.
  function refusal(name, size) {
    var extension = lower(name.slice(-4));
    if (!hasExtension(name, '.fir') && !hasExtension(name, '.sky')) return 'only .fir and .sky files are displays';
    if (size > storage.largest[extension]) {
      return 'larger than any ' + (extension == '.fir' ? 'display' : 'skyline') + ' file (' + size + ' bytes)';
    }
    var typable = Array.from(name).every(function (c) { return storage.nameCharacters.has(c); });
    if (name.length > 255 || /[\/\\]/.test(name) || !typable) {
      return 'its name has characters the program cannot type';
    }
    return '';
  }

  // Why the program would not load a file opened from disk, as its load
  // screen reads it (opened_files.cpp), or '': a .fir with its skyline
  // picture (`sky`, null for none), or a .sky alone.
  function unreadable(name, data, sky) {
    if (!Module['calledRun']) return 'STARVELLO has not started yet';
    var parts = [encoder.encode(name + '\0'), data, sky || new Uint8Array(0)];
    var at = parts.map(function (part) {
      var p = Module['_malloc'](part.length + 1);
      HEAPU8.set(part, p);
      return p;
    });
    var Room = 1024, reason = Module['_malloc'](Room);
    var ok = Module['_sv_web_check_opened'](at[0], at[1], data.length, at[2], sky ? sky.length : -1, reason, Room);
    var why = ok ? '' : UTF8ToString(reason);
    at.concat([reason]).forEach(function (p) { Module['_free'](p); });
    return why;
  }

  // Open: keeps files ({ name, size, arrayBuffer() }, as the page's file
  // picker gives them) as displays' files, all in one transaction, each only
  // if the program would load it: a .fir with the .sky opened with it or
  // else the one stored. Resolves to a sentence for the status line; never
  // rejects.
  storage.storeFromDisk = function (chosen) {
    var refused = [], taken = [];
    chosen.forEach(function (file) {
      // One name however the user's system composed its accents.
      var name = file.name.normalize('NFC');
      var why = refusal(name, file.size);
      if (why) refused.push(name + ' (' + why + ')');
      else taken.push({ name: name, file: file });
    });
    function told() { return refused.length ? ' Not stored: ' + refused.join(', ') + '.' : ''; }
    function base(name) { return lower(name.slice(0, -4)); }
    return Promise.all(taken.map(function (t) {
      return t.file.arrayBuffer().then(function (data) { return { name: t.name, data: new Uint8Array(data) }; });
    })).then(function (files) {
      return Promise.all(files.map(function (file) {
        if (!hasExtension(file.name, '.fir')) return null;
        var sky = files.find(function (f) { return hasExtension(f.name, '.sky') && base(f.name) == base(file.name); });
        if (sky) return sky.data;
        return storage.read(file.name.slice(0, -4) + '.sky').then(function (f) { return f && f.data; }, function () { return null; });
      })).then(function (skies) {
        return files.filter(function (file, i) {
          var why = unreadable(file.name, file.data, skies[i]);
          if (why) refused.push(file.name + ' (' + why + ')');
          return !why;
        });
      });
    }).then(function (kept) {
      if (!kept.length) return told().slice(1);
      var names = kept.map(function (f) { return f.name; }).join(', ');
      return storage.writeAll(kept).then(function () {
        return 'Stored ' + names + ': load with r from the menu.' + told();
      }, function (error) {
        return names + ' could not be stored: ' + storage.reason(error) + '.' + told();
      });
    }, function (error) {
      return 'The files could not be read: ' + storage.reason(error) + '.' + told();
    });
  };

  // Requests from the program (stored_files.cpp): each resolves to a count
  // of results left in storage.out (or 0), or -1 with the reason in
  // storage.failure, and says on the page when the storage failed.
  function forProgram(promise, what) {
    storage.out = [];
    return promise.catch(function (error) {
      storage.failure = storage.reason(error);
      console.warn('starvello: ' + what + ': ' + storage.failure, error);
      starvello.tell(what + ': ' + storage.failure + '.');
      return -1;
    });
  }
  storage.programList = function (extension) {
    return forProgram(storage.list(extension).then(function (names) {
      storage.out = names.map(function (n) { return encoder.encode(n); });
      return names.length;
    }), 'The saved displays cannot be listed');
  };

  storage.programRead = function (name) {
    return forProgram(storage.read(name).then(function (file) {
      if (!file) return 0;
      storage.out = [file.data];
      return 1;
    }), name + ' cannot be read');
  };

  storage.programWrite = function (files) {
    return forProgram(storage.writeAll(files).then(function () { return 0; }),
      files.map(function (f) { return f.name; }).join(' and ') + ' could not be saved');
  };

  storage.programRemove = function (name) {
    return forProgram(storage.remove([name]).then(function () { return 0; }), name + ' could not be removed');
  };

  // Says at start when displays cannot be kept at all.
  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    storage.open().catch(function (error) {
      starvello.tell('Displays cannot be kept here: ' + storage.reason(error) + '.');
    });
  });
})();
