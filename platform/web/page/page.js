// The page around the show: the picture at the largest scale that fits the
// page in device pixels, full screen, and the end with a way to start
// again (a fresh instance of the program); or, when the program cannot run,
// a sentence that says why.
'use strict';
(function () {
  const canvas = document.getElementById('picture');
  const ended = document.getElementById('ended');
  const report = document.getElementById('report');
  const again = document.getElementById('again');
  const fullScreen = document.getElementById('full-screen');
  const cannotStart = document.getElementById('cannot-start');

  // Says why there is no show, in place of everything else.
  function fail(sentence) {
    canvas.hidden = true;
    ended.hidden = true;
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
    canvas.style.width = (pictureWidth / ratio) + 'px';
    canvas.style.height = (pictureHeight / ratio) + 'px';
    canvas.style.left = (Math.floor((width - pictureWidth) / 2) / ratio) + 'px';
    canvas.style.top = (Math.floor((innerHeight * ratio - pictureHeight) / 2) / ratio) + 'px';
    canvas.dataset.scale = String(scale);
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

  function start() {
    ended.hidden = true;
    report.textContent = '';
    canvas.hidden = true;
    let loaded = false;
    const failed = function () {
      fail(loaded ? 'The show stopped on an error: reload the page to start it again.'
                  : 'korvel\'s program (korvel.wasm) did not load: reload the page to try again.');
    };
    createKorvel({
      canvas: canvas,
      onOutput: function (text) { report.textContent += text; },
      onEnded: function (exitCode) {
        ended.dataset.exitCode = String(exitCode);
        canvas.hidden = true;
        ended.hidden = false;
        again.focus();
      },
      onFullScreenKey: toggleFullScreen,
      onAbort: failed,
      print: function (text) { console.log(text); },
      printErr: function (text) { console.error(text); },
    }).then(function () { loaded = true; }, failed);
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
