// The page around the show: the picture at the largest scale that fits the
// page in device pixels, full screen, and the end with a way to start
// again (a fresh instance of the program); or, when the program cannot run,
// a sentence that says why.
'use strict';
(function () {
  let canvas = document.getElementById('picture');
  const waiting = document.getElementById('waiting');
  const ended = document.getElementById('ended');
  const report = document.getElementById('report');
  const again = document.getElementById('again');
  const fullScreen = document.getElementById('full-screen');
  const cannotStart = document.getElementById('cannot-start');

  // A worker takes longer to start than the page takes to draw: on the
  // first run this thread's copy of the program draws the show's first
  // frame into a canvas of its own over the worker's, which goes once the
  // worker has shown the same frame.
  let firstCanvas = null;
  function dropFirstCanvas() {
    if (firstCanvas) {
      firstCanvas.remove();
      firstCanvas = null;
    }
  }

  // Says why there is no show, in place of everything else.
  function fail(sentence) {
    dropFirstCanvas();
    canvas.hidden = true;
    ended.hidden = true;
    waiting.hidden = true;
    fullScreen.hidden = true;
    cannotStart.textContent = sentence;
    cannotStart.hidden = false;
  }

  // The largest whole scale in device pixels, each picture pixel a square
  // block; but where that leaves most of the page black (under half its
  // width, or under three fifths of the largest size that fits, as on a
  // phone held upright) or does not fit at all, the largest size that fits,
  // each pixel the nearest block of one size or the next.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = innerWidth * ratio;
    const largest = Math.min(width / 640, innerHeight * ratio / 480);
    const whole = Math.floor(largest);
    const scale = whole < 1 || whole * 640 < width / 2 || whole < 0.6 * largest ? largest : whole;
    // Sizes and place in whole device pixels, so that no block is split.
    const pictureWidth = Math.floor(640 * scale);
    const pictureHeight = Math.floor(480 * scale);
    for (const each of firstCanvas ? [canvas, firstCanvas] : [canvas]) {
      each.style.width = (pictureWidth / ratio) + 'px';
      each.style.height = (pictureHeight / ratio) + 'px';
      each.style.left = (Math.floor((width - pictureWidth) / 2) / ratio) + 'px';
      each.style.top = (Math.floor((innerHeight * ratio - pictureHeight) / 2) / ratio) + 'px';
    }
    canvas.dataset.scale = String(scale);
    // The line under the picture; on the page's last line where the
    // picture leaves no room below it.
    const below = (Math.floor((innerHeight * ratio - pictureHeight) / 2) + pictureHeight) / ratio;
    waiting.style.top = Math.min(below, innerHeight - 32) + 'px';
  }

  // A change of the device pixel ratio (zoom, another screen) fires no resize
  // everywhere: watch the ratio in force.
  let ratioQuery = null;
  function watchRatio() {
    if (ratioQuery) {
      ratioQuery.removeEventListener('change', onRatio);
    }
    ratioQuery = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    ratioQuery.addEventListener('change', onRatio);
  }
  function onRatio() {
    fit();
    watchRatio();
  }

  // The page's clock for the show's, in milliseconds since the epoch: the
  // same reading on this thread and in a worker.
  function now() {
    return performance.timeOrigin + performance.now();
  }

  // The show runs in a worker drawing into the canvas where the browser
  // can hand a canvas to one; else on this thread, as a plain page.
  const drawsInWorker = typeof Worker === 'function' && typeof OffscreenCanvas === 'function' &&
                        typeof OffscreenCanvasRenderingContext2D === 'function' &&
                        typeof HTMLCanvasElement.prototype.transferControlToOffscreen === 'function';
  // With the show in a worker, a copy of the program on this thread, never
  // started, tells the keys apart as they come: the browser's own are left
  // to it, the show's kept from it.
  let keyKinds = null;
  let program = null;
  // The running show: press(code, modifiers) gives what the key is (0 left
  // to the browser, 1 the show's, 2 full screen) and hands the show its
  // keys; hidden(hidden, at) its visibility.
  let run = null;
  let runs = 0;
  let lastRun = null;

  function start() {
    ended.hidden = true;
    waiting.hidden = true;
    report.textContent = '';
    if (lastRun && lastRun.stop) {
      lastRun.stop();
    }
    if (runs++ > 0) {
      // A canvas handed to a worker is the worker's for good.
      const fresh = canvas.cloneNode(false);
      canvas.replaceWith(fresh);
      canvas = fresh;
    }
    canvas.hidden = true;
    const show = {
      onOpen: function () { canvas.hidden = false; },
      onFirstFrame: function () { performance.mark('korvel-first-frame'); },
      onClose: function () { canvas.hidden = true; },
      onOutput: function (text) { report.textContent += text; },
      onEnded: function (exitCode) {
        run = null;
        ended.dataset.exitCode = String(exitCode);
        canvas.hidden = true;
        waiting.hidden = true;
        ended.hidden = false;
        again.focus();
      },
      onKeyWaits: function () { waiting.hidden = false; },
      failed: function (loaded) {
        run = null;
        fail(loaded ? 'The show stopped on an error: reload the page to start it again.'
                    : 'korvel\'s program (korvel.wasm) did not load: reload the page to try again.');
      },
    };
    run = drawsInWorker ? startInWorker(show) : startInPage(show);
    lastRun = run;
  }

  function startInPage(show, startedAt) {
    canvas.dataset.drawing = 'page';
    let loaded = false;
    const module = {
      canvas: canvas,
      startedAt: startedAt,
      onOpen: show.onOpen,
      onFirstFrame: show.onFirstFrame,
      onClose: show.onClose,
      onOutput: show.onOutput,
      onEnded: show.onEnded,
      onKeyWaits: show.onKeyWaits,
      onAbort: function () { show.failed(loaded); },
      print: function (text) { console.log(text); },
      printErr: function (text) { console.error(text); },
    };
    createKorvel(module).then(function () { loaded = true; }, function () { show.failed(loaded); });
    module.pageHidden(document.hidden, now());
    return {press: module.pressKey, hidden: module.pageHidden};
  }

  // The program's instance made from a module compiled beforehand.
  function instantiateFrom(compiled) {
    return function (imports, receive) {
      compiled.then(function (module) { return WebAssembly.instantiate(module, imports); })
        .then(function (instance) { receive(instance); });
      return {};
    };
  }

  function startInWorker(show) {
    canvas.dataset.drawing = 'worker';
    const startedAt = Date.now();
    if (!program) {
      // Compiled once, here, for the worker's run and the copy that tells
      // the keys apart (from its bytes: a server may not know its type).
      program = fetch('korvel.wasm').then(function (response) {
        if (!response.ok) {
          throw new Error('korvel.wasm: ' + response.status);
        }
        return response.arrayBuffer();
      }).then(function (bytes) { return WebAssembly.compile(bytes); });
      // The copy draws the first frame of the worker's show (the same clock
      // reading) and sleeps from then on.
      firstCanvas = canvas.cloneNode(false);
      firstCanvas.id = 'first-picture';
      canvas.after(firstCanvas);
      fit();
      const drawn = firstCanvas;
      const nothing = function () {};
      keyKinds = createKorvel({
        canvas: firstCanvas, startedAt: startedAt, holdAfterFirstFrame: true,
        onOpen: function () { drawn.hidden = false; }, onFirstFrame: show.onFirstFrame,
        onClose: nothing, onOutput: nothing, onEnded: nothing, onKeyWaits: nothing, onAbort: nothing,
        print: nothing, printErr: nothing, instantiateWasm: instantiateFrom(program),
      });
    }
    let firstFrameShown = firstCanvas !== null;
    let kinds = null;
    keyKinds.then(function (module) { kinds = module; }, function () {
      if (run) {
        run.stop();
        show.failed(false);
      }
    });
    const offscreen = canvas.transferControlToOffscreen();
    const worker = new Worker('page_worker.js');
    let opened = false;
    worker.onmessage = function (event) {
      const message = event.data;
      // Whatever the worker's run says after its start, its own canvas or
      // the page's words take the place of the copy's first frame.
      if (!message.open) {
        dropFirstCanvas();
      }
      if (message.open) {
        opened = true;
        show.onOpen();
      } else if (message.firstFrame) {
        if (!firstFrameShown) {
          firstFrameShown = true;
          show.onFirstFrame();
        }
      } else if (message.close) {
        show.onClose();
      } else if (message.output !== undefined) {
        show.onOutput(message.output);
      } else if (message.keyWaits) {
        show.onKeyWaits();
      } else if (message.ended !== undefined) {
        show.onEnded(message.ended);
      } else if (message.failed) {
        worker.terminate();
        show.failed(message.loaded);
      }
    };
    // A worker that cannot start at all leaves the show to this thread.
    worker.onerror = function (event) {
      event.preventDefault();
      worker.terminate();
      if (opened) {
        show.failed(true);
      } else {
        dropFirstCanvas();
        const fresh = canvas.cloneNode(false);
        canvas.replaceWith(fresh);
        canvas = fresh;
        run = startInPage(show, startedAt);
        lastRun = run;
      }
    };
    program.then(function (compiled) {
      worker.postMessage({canvas: offscreen, program: compiled, startedAt: startedAt, hidden: document.hidden,
                          at: now()}, [offscreen]);
    }, function () {
      worker.terminate();
      if (run) {
        show.failed(false);
      }
    });
    return {
      press: function (code, modifiers) {
        const kind = kinds ? kinds.keyKind(code, modifiers) : 0;
        if (kind === 1) {
          worker.postMessage({key: code, modifiers: modifiers});
        }
        return kind;
      },
      hidden: function (hidden, at) { worker.postMessage({hidden: hidden, at: at}); },
      // The canvas keeps showing the last pictures while their worker
      // lives: it goes when the next run starts.
      stop: function () { worker.terminate(); },
    };
  }

  // The page's keys and taps go to the running show as they come.
  function onKey(event) {
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                      (event.getModifierState('AltGraph') ? 8 : 0) | (event.getModifierState('CapsLock') ? 16 : 0) |
                      (event.getModifierState('NumLock') ? 32 : 0) | (event.metaKey ? 64 : 0);
    const taken = run ? run.press(event.code || '', modifiers) : 0;
    if (taken === 0) {
      return;
    }
    event.preventDefault();
    if (taken === 2 && !event.repeat) {
      toggleFullScreen();
    }
  }
  // A tap or a click on the page, outside its buttons, is the space bar:
  // taken once the tap is over, so that the end screen it may bring is not
  // tapped by it too.
  function onTap(event) {
    if (run && event.button === 0 && !(event.target instanceof Element && event.target.closest('button'))) {
      run.press('Space', 0);
    }
  }
  function onVisibility() {
    if (run) {
      run.hidden(document.hidden, now());
    }
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }

  if (typeof WebAssembly !== 'object') {
    fail('This browser does not run WebAssembly, which korvel needs: open the page in a browser that does.');
    return;
  }
  if (typeof createKorvel !== 'function') {
    fail('korvel\'s program (korvel.js) did not load: reload the page to try again.');
    return;
  }
  addEventListener('resize', fit);
  document.addEventListener('keydown', onKey);
  document.addEventListener('click', onTap);
  document.addEventListener('visibilitychange', onVisibility);
  // Where the browser cannot show a page full screen (a phone's), no button.
  fullScreen.hidden = !document.fullscreenEnabled;
  fullScreen.addEventListener('click', function () {
    toggleFullScreen();
    fullScreen.blur();
  });
  again.addEventListener('click', start);
  fit();
  watchRatio();
  start();
})();
