// The show off the page's main thread: the program runs here and draws into
// the page's canvas, handed over as an OffscreenCanvas in the first message;
// the page sends the keys meant for the show and its visibility as they
// come, and hears of the canvas, the words and the end.
'use strict';
importScripts('korvel.js');

let run = null;

onmessage = function (event) {
  const message = event.data;
  if (message.canvas) {
    start(message);
  } else if (run && message.key !== undefined) {
    run.pressKey(message.key, message.modifiers);
  } else if (run && message.hidden !== undefined) {
    run.pageHidden(message.hidden, message.at);
  }
};

function start(message) {
  let loaded = false;
  const failed = function () { postMessage({failed: true, loaded: loaded}); };
  run = {
    canvas: message.canvas,
    startedAt: message.startedAt,
    onOpen: function () { postMessage({open: true}); },
    // The first frame once it is on the page's canvas.
    onFirstFrame: function () {
      requestAnimationFrame(function () { postMessage({firstFrame: true}); });
    },
    onClose: function () { postMessage({close: true}); },
    onOutput: function (text) { postMessage({output: text}); },
    // The end once the last pictures are on the page's canvas: they go
    // there with the next animation frame.
    onEnded: function (exitCode) {
      requestAnimationFrame(function () { postMessage({ended: exitCode}); });
    },
    onKeyWaits: function () { postMessage({keyWaits: true}); },
    onAbort: failed,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    // The program as the page compiled it.
    instantiateWasm: function (imports, receive) {
      WebAssembly.instantiate(message.program, imports).then(function (instance) { receive(instance); }, failed);
      return {};
    },
  };
  createKorvel(run).then(function () { loaded = true; }, failed);
  run.pageHidden(message.hidden, message.at);
}
