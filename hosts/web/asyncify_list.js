// Lists the functions that can be on the stack while the program waits, for
// Asyncify to instrument only those (its only-list): read from the program
// linked alike but with function names and only main instrumented, as
// wasm-dis prints it (hosts/web/web.cmake).
//
// A function is listed when it can call, by any path, an import that hands
// the browser its turn: the program's EM_ASYNC_JS functions (named in the
// program's JavaScript) and Emscripten's own waits. Calls are followed
//  - directly;
//  - through invoke_* (how a call that may throw reaches the JavaScript and
//    back): to the function its constant first argument names, or else to
//    every function in the table of the type its name spells;
//  - indirectly (virtual calls, std::function, function pointers): to every
//    function in the table of the call's type, which is all a wasm indirect
//    call can reach.
// The list holds more than it must (a call of a type reaches only some of
// that type's functions), never less.
//
//   node asyncify_list.js PROGRAM.wat PROGRAM.js OUT.txt
//   node asyncify_list.js --same PAGE.wasm PROGRAM.wasm
// The second form checks that the page's program holds as many functions
// as the one the list was read from: where the two were optimized apart, a
// function that can wait could be missing from the list, and the page would
// stop at its first wait.
'use strict';

const fs = require('fs');

// The number of functions a wasm file defines (its function section's count).
function functionCount(file) {
  const bytes = fs.readFileSync(file);
  const leb = (at) => {
    let value = 0, shift = 0, byte;
    do {
      byte = bytes[at.i++];
      value += (byte & 0x7f) * 2 ** shift;
      shift += 7;
    } while (byte & 0x80);
    return value;
  };
  for (const at = { i: 8 }; at.i < bytes.length;) {
    const id = bytes[at.i++], size = leb(at), end = at.i + size;
    if (id === 3) return leb(at);
    at.i = end;
  }
  return 0;
}

if (process.argv[2] === '--same') {
  const [page, program] = process.argv.slice(3).map(functionCount);
  if (page !== program) {
    console.error(`asyncify_list: the page's program holds ${page} functions, the one its list was read from ${program}`);
    process.exit(1);
  }
  process.exit(0);
}

const [watFile, jsFile, outFile] = process.argv.slice(2);
const lines = fs.readFileSync(watFile, 'utf8').split('\n');
const script = fs.readFileSync(jsFile, 'utf8');

// Emscripten's own imports that may wait, by their names in the wasm.
const emscriptenWaits = ['emscripten_sleep', 'emscripten_wget', 'emscripten_wget_data', 'emscripten_idb_load',
  'emscripten_idb_store', 'emscripten_idb_delete', 'emscripten_idb_exists', 'emscripten_idb_load_blob',
  'emscripten_idb_store_blob', 'SDL_Delay', 'emscripten_scan_registers', 'emscripten_lazy_load_code',
  'emscripten_fiber_swap', '__wasi_fd_sync', 'fd_sync', '_emval_await', '_dlopen_js'];
const asyncJs = new Set([...script.matchAll(/__asyncjs__(\w+)/g)].map((m) => m[1]));

// "(param $0 i32) (param $1 f64) (result i32)" as "i32 f64->i32".
function signature(text) {
  const params = [...text.matchAll(/\(param (?:\$\S+ )?([^()]*)\)/g)].flatMap((m) => m[1].trim().split(/\s+/));
  const results = [...text.matchAll(/\(result ([^()]*)\)/g)].flatMap((m) => m[1].trim().split(/\s+/));
  return params.join(' ') + '->' + results.join(' ');
}

// invoke_vid calls a function "(i32, f64) -> void", with its table index first.
function invokeTarget(letters) {
  const type = { v: '', i: 'i32', j: 'i64', f: 'f32', d: 'f64' };
  return [...letters.slice(1)].map((c) => type[c]).join(' ') + '->' + type[letters[0]];
}

const types = new Map();      // type name -> signature
const signatures = new Map(); // function -> signature
const bodies = new Map();     // function -> its lines
const imports = new Set();
const table = new Map();      // index -> function
let current = null;
for (const line of lines) {
  let m;
  if ((m = /^ \(type \$(\S+) \(func(.*)\)\)$/.exec(line))) {
    types.set(m[1], signature(m[2]));
  } else if ((m = /^ \(import "[^"]*" "[^"]*" \(func \$(\S+)/.exec(line))) {
    imports.add(m[1]);
  } else if ((m = /^ \(func \$(\S+)(.*)$/.exec(line))) {
    current = m[1];
    signatures.set(current, signature(m[2]));
    bodies.set(current, []);
    continue;
  } else if ((m = /^ \(elem (?:\$\S+ )?\(i32\.const (\d+)\)(.*)\)$/.exec(line))) {
    [...m[2].matchAll(/\$(\S+)/g)].forEach((f, i) => table.set(Number(m[1]) + i, f[1]));
  }
  if (/^ \S/.test(line) || line.startsWith(')')) current = null;
  if (current) bodies.get(current).push(line);
}

const ofType = new Map();     // signature -> the table's functions of it
for (const f of table.values()) {
  const s = signatures.get(f);
  if (!ofType.has(s)) ofType.set(s, new Set());
  ofType.get(s).add(f);
}

const callers = new Map();    // function -> the functions that may call it
function calls(from, to) {
  if (!callers.has(to)) callers.set(to, new Set());
  callers.get(to).add(from);
}
for (const [f, body] of bodies) {
  body.forEach((line, i) => {
    let m;
    if ((m = /\(call \$(\S+)/.exec(line))) {
      const invoke = /^(?:legalimport\$)?invoke_(\w+)$/.exec(m[1]);
      if (!invoke) return calls(f, m[1]);
      const rest = line.slice(m.index + m[0].length) + ' ' + (body[i + 1] || '');
      const index = /^\s*\(i32\.const (\d+)\)/.exec(rest);
      if (index && table.has(Number(index[1]))) return calls(f, table.get(Number(index[1])));
      for (const g of ofType.get(invokeTarget(invoke[1])) || []) calls(f, g);
    } else if ((m = /\(call_indirect (?:\$\S+ )?\(type \$(\S+)\)/.exec(line))) {
      for (const g of ofType.get(types.get(m[1])) || []) calls(f, g);
    }
  });
}

const waits = [...imports].filter((name) => asyncJs.has(name) || emscriptenWaits.includes(name));
if (!waits.length) {
  console.error(`asyncify_list: no import of ${watFile} waits: are the names in the wasm?`);
  process.exit(1);
}
const listed = new Set();
const todo = [...waits];
while (todo.length) {
  for (const f of callers.get(todo.pop()) || []) {
    if (!listed.has(f)) {
      listed.add(f);
      todo.push(f);
    }
  }
}

// Names as Emscripten reads its lists: wasm-dis escapes characters as \hh,
// and Emscripten reads '.' as a space, so a '.' becomes the wildcard '*'.
const names = [...listed].map((f) => f.replace(/\\([0-9a-f]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16))))
  .map((f) => f.replace(/\./g, '*')).sort();
fs.writeFileSync(outFile, names.join('\n') + '\n');
console.log(`asyncify_list: ${listed.size} of ${bodies.size} functions can wait (${waits.join(', ')})`);
