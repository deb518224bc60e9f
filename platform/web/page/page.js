// The page around the show: the picture at the largest whole scale that fits
// the page in device pixels, full screen, and the end with a way to start
// again (a fresh instance of the program).
'use strict';
(function () {
  const canvas = document.getElementById('picture');
  const ended = document.getElementById('ended');
  const report = document.getElementById('report');
  const again = document.getElementById('again');
  const fullScreen = document.getElementById('full-screen');

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(innerWidth * ratio / 640, innerHeight * ratio / 480)));
    canvas.style.width = (640 * scale / ratio) + 'px';
    canvas.style.height = (480 * scale / ratio) + 'px';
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
      print: function (text) { console.log(text); },
      printErr: function (text) { console.error(text); },
    });
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }

  addEventListener('resize', fit);
  fullScreen.addEventListener('click', function () {
    toggleFullScreen();
    fullScreen.blur();
  });
  again.addEventListener('click', start);
  fit();
  watchRatio();
  start();
})();
