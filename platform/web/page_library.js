// The page's side of the web platform (platform/web/page.h): the canvas, the
// clock that stops while the page is hidden, and the sleeps through Asyncify
// until the next animation frame or key. It runs where the show runs, in the
// page or in a worker drawing into the page's canvas, and reaches the page
// through the Module's callbacks alone; the page hands it keys and its
// visibility through the three functions it adds to the Module.
mergeInto(LibraryManager.library, {
  $KorvelPage: {
    listening: false,
    hiddenSince: -1,
    hiddenTotal: 0,
    context: null,
    image: null,
    waker: null,
    firstPut: true,
    // Half a frame: an animation frame this close to a frame's boundary is
    // taken as reaching it.
    slackUs: 8333,
    // The page's clock in milliseconds: stands still while the page is hidden.
    nowMs: function() {
      var now = performance.now();
      var hidden = KorvelPage.hiddenTotal + (KorvelPage.hiddenSince >= 0 ? now - KorvelPage.hiddenSince : 0);
      return now - hidden;
    },
    // Writes a KeyboardEvent.code where the program reads it.
    putCode: function(code) {
      stringToUTF8(code, _korvel_key_code(), 32);
    },
  },
  // keyKind(code, modifiers): 0 nothing for the show, 1 a key for the show,
  // 2 the full-screen key. pressKey(code, modifiers): the same for a key
  // pressed on the page, a key for the show joining the type-ahead (and
  // waking a wait for one) once the show listens. pageHidden(hidden, at):
  // the page was hidden or shown at `at`, in milliseconds since the epoch.
  $KorvelPage__postset: "Module['keyKind'] = function(code, modifiers) {" +
    "  KorvelPage.putCode(code);" +
    "  return _korvel_key_kind(modifiers);" +
    "};" +
    "Module['pressKey'] = function(code, modifiers) {" +
    "  if (!KorvelPage.listening) { return 0; }" +
    "  KorvelPage.putCode(code);" +
    "  var taken = _korvel_key_pressed(modifiers);" +
    "  var waker = KorvelPage.waker;" +
    "  if (taken === 1 && waker) { KorvelPage.waker = null; callUserCallback(waker); }" +
    "  return taken;" +
    "};" +
    "Module['pageHidden'] = function(hidden, at) {" +
    "  var now = at - performance.timeOrigin;" +
    "  if (hidden) {" +
    "    if (KorvelPage.hiddenSince < 0) { KorvelPage.hiddenSince = now; }" +
    "  } else if (KorvelPage.hiddenSince >= 0) {" +
    "    KorvelPage.hiddenTotal += now - KorvelPage.hiddenSince;" +
    "    KorvelPage.hiddenSince = -1;" +
    "  }" +
    "};",
  $KorvelPage__deps: ['$callUserCallback'],

  korvel_page_listen__deps: ['$KorvelPage'],
  korvel_page_listen: function() {
    KorvelPage.listening = true;
  },

  korvel_page_open__deps: ['$KorvelPage'],
  korvel_page_open: function(rgba) {
    var canvas = Module['canvas'];
    var context = canvas ? canvas.getContext('2d', {alpha: false}) : null;
    if (!context) {
      return 0;
    }
    KorvelPage.context = context;
    KorvelPage.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 480 * 4), 640, 480);
    Module['onOpen']();
    return 1;
  },

  korvel_page_put__deps: ['$KorvelPage'],
  korvel_page_put: function(x, y, width, height) {
    KorvelPage.context.putImageData(KorvelPage.image, 0, 0, x, y, width, height);
    if (KorvelPage.firstPut) {
      KorvelPage.firstPut = false;
      Module['onFirstFrame']();
    }
  },

  korvel_page_close: function() {
    Module['onClose']();
  },

  korvel_page_now_us__deps: ['$KorvelPage'],
  korvel_page_now_us: function() {
    return KorvelPage.nowMs() * 1000;
  },

  // The first reading is the page's when it gives one (startedAt, in
  // milliseconds since the epoch): a second copy of the program then runs
  // the same show as the first.
  korvel_page_time: function(parts) {
    var given = Module['startedAt'];
    Module['startedAt'] = undefined;
    var now = given === undefined ? new Date() : new Date(given);
    HEAP32[parts >> 2] = now.getHours();
    HEAP32[(parts >> 2) + 1] = now.getMinutes();
    HEAP32[(parts >> 2) + 2] = now.getSeconds();
    HEAP32[(parts >> 2) + 3] = Math.floor(now.getMilliseconds() / 10);
  },

  korvel_page_write: function(bytes, size) {
    Module['onOutput'](UTF8ToString(bytes, size));
  },

  korvel_page_ended__deps: ['$KorvelPage'],
  korvel_page_ended: function(exitCode) {
    KorvelPage.listening = false;
    Module['onEnded'](exitCode);
  },

  korvel_page_key_waits: function() {
    Module['onKeyWaits']();
  },

  // A copy asked to draw the first frame alone (holdAfterFirstFrame)
  // sleeps for good once that frame is put.
  korvel_wait_frame__deps: ['$KorvelPage', '$callUserCallback'],
  korvel_wait_frame: function(wakeUs) {
    if (Module['holdAfterFirstFrame'] && !KorvelPage.firstPut) {
      return Asyncify.handleSleep(function() {});
    }
    return Asyncify.handleSleep(function(wakeUp) {
      var tick = function() {
        if (KorvelPage.nowMs() * 1000 >= wakeUs - KorvelPage.slackUs) {
          callUserCallback(wakeUp);
        } else {
          requestAnimationFrame(tick);
        }
      };
      requestAnimationFrame(tick);
    });
  },

  korvel_wait_key__deps: ['$KorvelPage'],
  korvel_wait_key: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      KorvelPage.waker = wakeUp;
    });
  },
});
