// The browser side of the backend, bundled ahead of the program: the key
// queue, the canvas, Web Audio, and the events the page listens to
// ('starvello-waiting', 'starvello-ended', 'starvello-status' on window).
// The stored displays are storage.js.

var starvello = Module['starvello'] = {
  keys: [],        // DOM key values the program has not taken yet
  wakeUp: null,    // ends the program's current wait early
  waits: 0,        // how often the program has started waiting for a key
  firstWaitAt: 0,  // when it first did, in ms from the page's navigation
  audio: null,     // { context, gain, analyser } once the first key or tap started it
  sampleRate: 0,   // the program's, which it tells when it starts
  audioWanted: false,
  anyKey: false,   // the program waits where any key will do
  muted: false,
  ended: null,     // { program, failure } once the program has left
  canvasContext: null,
};

// --- waiting -------------------------------------------------------------

// A short wait ends on a message rather than straight from the timer: the
// browser stretches timers set from timer callbacks to 4 ms, and the
// program's waits follow one another closely. A wait of 4 ms or more (a
// frame's) ends straight from its timer, one task fewer.
starvello.wake = function () {
  var wake = starvello.wakeUp;
  starvello.wakeUp = null;
  if (wake) wake();
};
starvello.channel = new MessageChannel();
starvello.channel.port1.onmessage = starvello.wake;

// Whether the page was hidden at any time during the last sleep: background
// tabs' timers are held up (to once a second, and less after a while), and
// what such a sleep overslept is made up (web_backend.cpp).
starvello.sleptHidden = false;
document.addEventListener('visibilitychange', function () { if (document.hidden) starvello.sleptHidden = true; });

starvello.sleep = function (ms) {
  starvello.sleptHidden = document.hidden;
  return new Promise(function (resolve) {
    var timer = 0;
    starvello.wakeUp = function () {
      clearTimeout(timer);
      resolve();
    };
    if (ms < 1 || starvello.keys.length) {
      starvello.channel.port2.postMessage(0);
    } else {
      timer = setTimeout(ms >= 4 ? starvello.wake : function () { starvello.channel.port2.postMessage(0); }, ms);
    }
  });
};

starvello.waiting = function () {
  if (!starvello.waits) starvello.firstWaitAt = performance.now();
  starvello.waits++;
  window.dispatchEvent(new CustomEvent('starvello-waiting', { detail: starvello.waits }));
};

// --- keys ----------------------------------------------------------------

// Keys typed on the page go to the program, except those with Ctrl, Alt or
// Meta (the browser's own shortcuts) and those typed into the page's
// controls; the browser's default actions of the program's keys (F1 help,
// F5 reload, Tab, Backspace, arrows scrolling ...) are prevented.
starvello.keydown = function (event) {
  if (starvello.ended || event.ctrlKey || event.altKey || event.metaKey || event.isComposing) return;
  var t = event.target;
  if (t && t.closest && t.closest('button, input, select, textarea, dialog, a')) return;
  event.preventDefault();
  starvello.press(event.key);
};
window.addEventListener('keydown', starvello.keydown);

// Hands the program a key (a DOM key value): typed, or from the page's key bar.
starvello.press = function (key) {
  if (starvello.ended) return;
  starvello.startAudio();
  starvello.anyKey = false;
  if (starvello.keys.length < 64) starvello.keys.push(key);
  if (starvello.wakeUp) starvello.channel.port2.postMessage(0);
};

// --- screen --------------------------------------------------------------

// Rows of the picture from `top` down, as RGBA bytes: the canvas keeps the rest.
starvello.show = function (rgba, width, height, top) {
  var canvas = Module['canvas'];
  if (!canvas) return;
  if (canvas.width != width || canvas.height != height) {
    canvas.width = width;
    canvas.height = height;
    starvello.canvasContext = null;
  }
  // Desynchronized: the canvas reaches the screen without the page's frame
  // being painted again, which costs several times the drawing.
  if (!starvello.canvasContext) starvello.canvasContext = canvas.getContext('2d', { desynchronized: true });
  starvello.canvasContext.putImageData(new ImageData(rgba, width, rgba.length / (4 * width)), 0, top);
};

// --- sound ---------------------------------------------------------------

// Browsers let a page make sound only after a gesture: the first key press
// or tap. One before the program runs starts the sound once it does.
starvello.startAudio = function () {
  starvello.audioWanted = true;
  if (!starvello.sampleRate) return;
  if (!starvello.audio) {
    var AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    var context = new AudioContext({ sampleRate: starvello.sampleRate, latencyHint: 'interactive' });
    var gain = context.createGain();
    var analyser = context.createAnalyser();
    gain.gain.value = starvello.muted ? 0 : 1;
    gain.connect(analyser);
    analyser.connect(context.destination);
    starvello.audio = { context: context, gain: gain, analyser: analyser, queue: null };
    starvello.loadQueue(starvello.audio);
  }
  if (starvello.audio.context.state == 'suspended') starvello.audio.context.resume();
};
['pointerup', 'touchend'].forEach(function (type) {
  window.addEventListener(type, function () { if (!starvello.ended) starvello.startAudio(); }, true);
});

// The pieces of sound go, one message each, to a processor on the audio
// thread that plays each from the frame it is due (the queue below): a
// buffer and a source node a piece cost the page's thread several times
// more. Until the processor is loaded, or where the browser has none (a page
// that is not https or on this computer), the nodes serve.
function starvelloQueue() {
  registerProcessor('starvello-queue', class extends AudioWorkletProcessor {
    constructor() {
      super();
      this.pieces = [];  // { at: its first frame, samples }
      this.port.onmessage = (event) => {
        var piece = event.data;
        piece.at = Math.max(piece.at, currentFrame);  // late: at once, as a source node plays it
        this.pieces.push(piece);
      };
    }

    process(inputs, outputs) {
      var out = outputs[0][0], start = currentFrame, end = start + out.length, kept = 0;
      for (var i = 0; i < this.pieces.length; i++) {
        var piece = this.pieces[i], last = piece.at + piece.samples.length;
        for (var f = Math.max(piece.at, start); f < Math.min(last, end); f++) out[f - start] += piece.samples[f - piece.at];
        if (last > end) this.pieces[kept++] = piece;
      }
      this.pieces.length = kept;
      return true;
    }
  });
}

starvello.loadQueue = function (audio) {
  if (!audio.context.audioWorklet || !window.AudioWorkletNode) return Promise.resolve();
  var url = URL.createObjectURL(new Blob(['(' + starvelloQueue + ')();'], { type: 'text/javascript' }));
  return audio.context.audioWorklet.addModule(url).then(function () {
    var queue = new AudioWorkletNode(audio.context, 'starvello-queue', { numberOfInputs: 0, outputChannelCount: [1] });
    queue.connect(audio.gain);
    audio.queue = queue;
  }, function () {
    // The source nodes serve.
  }).finally(function () { URL.revokeObjectURL(url); });
};

starvello.play = function (samples, when) { starvello.playOn(starvello.audio, samples, when); };

// Plays `samples` on `audio` (as starvello.audio holds it) from the context's time `when`.
starvello.playOn = function (audio, samples, when) {
  if (audio.queue) {
    var piece = samples.slice();  // out of the program's memory, and handed over
    audio.queue.port.postMessage({ at: Math.round(when * audio.context.sampleRate), samples: piece }, [piece.buffer]);
    return;
  }
  var buffer = audio.context.createBuffer(1, samples.length, starvello.sampleRate);
  buffer.copyToChannel(samples, 0);
  var source = audio.context.createBufferSource();
  source.buffer = buffer;
  source.connect(audio.gain);
  source.start(when);
};

starvello.setMuted = function (muted) {
  starvello.muted = muted;
  if (starvello.audio) starvello.audio.gain.gain.value = muted ? 0 : 1;
};

// Whether leaving now would lose work: a display built or changed and not
// saved (the program says, sv_web_set_unsaved), while the program runs.
starvello.unsavedWork = function () { return !!starvello.unsaved && !starvello.ended; };

// A message for the page's status line.
starvello.tell = function (text) {
  window.dispatchEvent(new CustomEvent('starvello-status', { detail: text }));
};

// --- leaving -------------------------------------------------------------

starvello.end = function (program, failure) {
  starvello.ended = { program: program, failure: failure };
  window.dispatchEvent(new CustomEvent('starvello-ended', { detail: starvello.ended }));
};
