// The page's side of the web platform (platform/web/page.h): the canvas,
// the keys and taps, the clock that stops while the page is hidden, and the sleeps
// through Asyncify until the next animation frame or key.
mergeInto(LibraryManager.library, {
  $KorvelPage: {
    hiddenSince: -1,
    hiddenTotal: 0,
    context: null,
    image: null,
    waker: null,
    codeBuffer: 0,
    codeSize: 0,
    listeners: [],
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
  },

  korvel_page_listen__deps: ['$KorvelPage', '$callUserCallback', 'korvel_page_full_screen'],
  korvel_page_listen: function(buffer, size) {
    KorvelPage.codeBuffer = buffer;
    KorvelPage.codeSize = size;
    // Hands a key to the program: 0 nothing for the show, 1 a key taken
    // (which wakes a wait for one), 2 the full-screen key.
    var press = function(code, modifiers) {
      stringToUTF8(code, KorvelPage.codeBuffer, KorvelPage.codeSize);
      var taken = _korvel_key_pressed(modifiers);
      var waker = KorvelPage.waker;
      if (taken === 1 && waker) {
        KorvelPage.waker = null;
        callUserCallback(waker);
      }
      return taken;
    };
    var onKey = function(event) {
      var modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                      (event.getModifierState('AltGraph') ? 8 : 0) | (event.getModifierState('CapsLock') ? 16 : 0) |
                      (event.getModifierState('NumLock') ? 32 : 0) | (event.metaKey ? 64 : 0);
      var taken = press(event.code || '', modifiers);
      if (taken === 0) {
        return;
      }
      event.preventDefault();
      if (taken === 2 && !event.repeat) {
        _korvel_page_full_screen();
      }
    };
    // A tap or a click on the page, outside its buttons, is the space bar:
    // taken once the tap is over, so that the end screen it may bring is
    // not tapped by it too.
    var onTap = function(event) {
      if (event.button === 0 && !(event.target instanceof Element && event.target.closest('button'))) {
        press('Space', 0);
      }
    };
    var onVisibility = function() {
      var now = performance.now();
      if (document.hidden) {
        if (KorvelPage.hiddenSince < 0) {
          KorvelPage.hiddenSince = now;
        }
      } else if (KorvelPage.hiddenSince >= 0) {
        KorvelPage.hiddenTotal += now - KorvelPage.hiddenSince;
        KorvelPage.hiddenSince = -1;
      }
    };
    KorvelPage.listeners = [['keydown', onKey], ['click', onTap], ['visibilitychange', onVisibility]];
    KorvelPage.listeners.forEach(function(listener) {
      document.addEventListener(listener[0], listener[1]);
    });
    onVisibility();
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
    canvas.hidden = false;
    return 1;
  },

  korvel_page_put__deps: ['$KorvelPage'],
  korvel_page_put: function(x, y, width, height) {
    KorvelPage.context.putImageData(KorvelPage.image, 0, 0, x, y, width, height);
    if (KorvelPage.firstPut) {
      KorvelPage.firstPut = false;
      performance.mark('korvel-first-frame');
    }
  },

  korvel_page_close: function() {
    Module['canvas'].hidden = true;
  },

  korvel_page_now_us__deps: ['$KorvelPage'],
  korvel_page_now_us: function() {
    return KorvelPage.nowMs() * 1000;
  },

  korvel_page_time: function(parts) {
    var now = new Date();
    HEAP32[parts >> 2] = now.getHours();
    HEAP32[(parts >> 2) + 1] = now.getMinutes();
    HEAP32[(parts >> 2) + 2] = now.getSeconds();
    HEAP32[(parts >> 2) + 3] = Math.floor(now.getMilliseconds() / 10);
  },

  korvel_page_write: function(bytes, size) {
    var text = UTF8ToString(bytes, size);
    if (Module['onOutput']) {
      Module['onOutput'](text);
    } else {
      console.log(text);
    }
  },

  korvel_page_ended__deps: ['$KorvelPage'],
  korvel_page_ended: function(exitCode) {
    KorvelPage.listeners.forEach(function(listener) {
      document.removeEventListener(listener[0], listener[1]);
    });
    KorvelPage.listeners = [];
    if (Module['onEnded']) {
      Module['onEnded'](exitCode);
    }
  },

  korvel_page_full_screen: function() {
    if (Module['onFullScreenKey']) {
      Module['onFullScreenKey']();
    }
  },

  korvel_wait_frame__deps: ['$KorvelPage', '$callUserCallback'],
  korvel_wait_frame: function(wakeUs) {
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
