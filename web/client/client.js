// Quorvel browser client. It draws the forms the server describes, sends taps, changes and timer
// ticks back, and applies the operations of each answer. No business rule lives here.
//
// The wire protocol (described in src/platform/ui/protocol.h, whose names these are):
//   POST /api/session {width, height, page[, sid]}      -> {sid, n, ops[, ended]}
//   POST /api/event {seq, form, control, event, params, values}, header X-Quorvel-Session
//                                                       -> {n, ops}
//   POST /api/poll {have}, same header (held until the screens change) -> {n, ops} | {changed: false}
//   operations: form, formset, add, set, remove, close, stack, message, ask, prompt, notice,
//               console, call, end, fatal (and "gone", the client's own for a 410)
//   events:     click, dblclick, change, exit, ajax, timer, close, answer, resize, ack
// One event is in flight at a time. A lost answer makes the client send the same event with the
// same seq again; the server never runs it twice and answers it with what the first one got.
// The page runs no code the server sends (its Content-Security-Policy forbids eval and inline
// script): a notice, a console line and a call of a frame's page function are operations with
// plain data.
// The push channel's answer carries the difference itself. Answers are numbered (n) and applied in
// that order: one that comes early (an event's answer that overtook the channel's) waits for
// those before it; a repeat is dropped.
(function () {
  'use strict';

  // How long the client waits, in milliseconds.
  var timing = {
    changeDebounce: 400,  // typing pauses this long before a change event goes
    doubleTap: 450,       // two taps on one list item within this are a double tap ...
    resizeDebounce: 300,  // the screen settles this long before its size goes
    retry: 2000,          // a failed request goes again after this ...
    retryJitter: 500,     // ... plus up to this, so that phones cut off together come back spread
    reloadDelay: 50,      // a session that ended reloads the page after this
    focusDelay: 50,       // a prompt's input takes the focus once it is drawn
    noticeShown: 3000,    // a passing notice shows this long ...
    noticeFade: 700,      // ... then fades out for this long
    doubleTapSlop: 30,    // ... and within this many pixels, for a touch screen's double tap
    ignoredShown: 1400    // a tap dropped as a ghost is shown this long
  };

  function retryDelay() {
    return timing.retry + Math.floor(Math.random() * timing.retryJitter);
  }

  var root = document.getElementById('q-root');
  // The session id lives as long as the browser tab: a reload finds its session again, another
  // tab has a storage (and so a session) of its own.
  var SID_KEY = 'quorvel.sid';
  var state = {
    sid: null,
    seq: 0,
    forms: {},          // name -> {el, body, props, controls: {name -> ctl}}
    stack: [],          // form names, bottom to top
    inFlight: null,     // the event whose answer is awaited
    answered: 0,        // the number of the last answer applied
    early: {},          // answers that came before the one they follow, by number
    listenLater: false, // the channel is asked again once the early answers are applied
    listening: false,   // the push channel's request is out
    queue: [],          // events waiting for the one in flight
    dialogs: [],        // message boxes and questions, shown one at a time
    dialogOpen: false,
    pendingLoads: 0,    // frames whose page is loading
    deferredCalls: [],  // calls into frames' pages, waiting for them to load
    timers: {},         // "form/name" -> interval id
    offline: null,
    ended: false
  };

  // ---------------------------------------------------------------- transport

  // An answer the server does not give in this time counts as a lost connection: the event goes
  // again (the server answers a repeat with what the first one got).
  var REQUEST_TIMEOUT_MS = 30000;
  // What a prompt accepts, and any input unless its screen says less; the server cuts the texts
  // it gets to the same lengths, and an event stays well under its body limit.
  var PROMPT_MAX_CHARS = 1000;
  var VALUE_MAX_CHARS = 10000;

  function post(path, body, timeoutMs) {
    var headers = { 'Content-Type': 'application/json' };
    if (state.sid) headers['X-Quorvel-Session'] = state.sid;
    var abort = typeof AbortController === 'function' ? new AbortController() : null;
    var timer = abort ? setTimeout(function () { abort.abort(); }, timeoutMs || REQUEST_TIMEOUT_MS) : null;
    return fetch(path, { method: 'POST', headers: headers, body: JSON.stringify(body), credentials: 'same-origin',
                         signal: abort ? abort.signal : undefined })
      .then(function (r) {
        // The session is gone: the page starts again and learns why.
        if (r.status === 410) return { ops: [{ op: 'gone' }] };
        // Error answers need not be JSON (a body too large is refused before it is read).
        return r.text().then(function (t) {
          var j = null;
          try { j = JSON.parse(t); } catch (e) { j = null; }
          if (j && (r.ok || j.ops)) return j;
          throw { server: true, status: r.status, body: j };
        });
      })
      .then(function (j) { if (timer) clearTimeout(timer); return j; },
            function (e) { if (timer) clearTimeout(timer); throw e; });
  }

  function screenSize() {
    return { width: Math.round(window.innerWidth), height: Math.round(window.innerHeight) };
  }

  function savedSid() {
    try { return window.sessionStorage.getItem(SID_KEY); } catch (e) { return null; }
  }

  function saveSid(sid) {
    try {
      if (sid) window.sessionStorage.setItem(SID_KEY, sid); else window.sessionStorage.removeItem(SID_KEY);
    } catch (e) { /* private mode: a reload starts at the sign-in */ }
  }

  // A reload within the time-out takes the tab's session back with its screens; an id the server
  // no longer knows gets a new session, and the reason when it ran out of time.
  function startSession() {
    var body = screenSize();
    body.page = window.location.pathname + window.location.search;
    var previous = savedSid();
    if (previous) body.sid = previous;
    post('/api/session', body).then(function (r) {
      hideOffline();
      state.sid = r.sid;
      saveSid(r.sid);
      root.innerHTML = '';
      state.answered = 0;
      state.early = {};
      receive(r);
      if (r.ended === 'inactivity') queueDialog({ kind: 'message', html: 'Sessão encerrada por inatividade' });
      sendEvent('', '', 'ack', {});
      listen();
    }, function (err) {
      showOffline();
      // A session too busy to be taken back now keeps it under the id it was given.
      if (err && err.body && typeof err.body.sid === 'string') saveSid(err.body.sid);
      // A busy server asks for a longer pause.
      setTimeout(startSession, err && err.status === 503 ? 10000 : retryDelay());
    });
  }

  // Applies an answer in its turn: numbered ones in the order of their numbers, the others (a
  // repeat of an older event, the client's own "gone") at once.
  function receive(r) {
    if (typeof r.n !== 'number') { apply(r.ops || []); return; }
    if (r.n <= state.answered) return;
    state.early[r.n] = r.ops || [];
    while (state.early[state.answered + 1]) {
      var ops = state.early[state.answered + 1];
      delete state.early[state.answered + 1];
      state.answered++;
      apply(ops);
    }
    if (state.listenLater && !Object.keys(state.early).length) {
      state.listenLater = false;
      listen();
    }
  }

  // The push channel: the server holds it until the session's screens changed (a table another
  // waiter opened) and answers with the difference. It says which answer the page applied last,
  // so that one lost on the way comes again. A channel's answer that came before the event answer
  // it follows is held, and the channel asked again only once both are applied (asked before, it
  // would get the same answer again). A dropped channel is asked again after a pause; the screens'
  // timers keep them fresh meanwhile.
  var POLL_TIMEOUT_MS = 40000;
  function listen() {
    if (state.ended || state.listening || !state.sid) return;
    state.listening = true;
    post('/api/poll', { have: state.answered }, POLL_TIMEOUT_MS).then(function (r) {
      state.listening = false;
      if (r.ops && typeof r.n !== 'number') { apply(r.ops); return; }  // the session is gone
      if (r.ops) receive(r);
      if (Object.keys(state.early).length) state.listenLater = true;
      else listen();
    }, function () {
      state.listening = false;
      setTimeout(listen, retryDelay());
    });
  }

  // Events go one at a time; an answer carries what changed while the session handled it.
  function sendEvent(form, control, name, params) {
    if (state.ended) return;
    var ev = { form: form, control: control, event: name, params: params || {} };
    if (name === 'timer') {
      // A tick that is already waiting or on its way is enough.
      var key = form + '/' + control + '/' + name;
      if (state.inFlight && state.inFlight.key === key) return;
      for (var i = 0; i < state.queue.length; i++)
        if (state.queue[i].key === key) return;
      ev.key = key;
    }
    state.queue.push(ev);
    pump();
  }

  function pump() {
    if (state.inFlight || !state.queue.length || !state.sid) return;
    var ev = state.queue.shift();
    ev.values = collectValues(ev.form);
    ev.seq = ++state.seq;
    state.inFlight = ev;
    var mask = showMask(ev);
    deliver(ev, mask);
  }

  function deliver(ev, mask) {
    var body = { seq: ev.seq, form: ev.form, control: ev.control, event: ev.event, params: ev.params, values: ev.values };
    post('/api/event', body).then(function (r) {
      hideOffline();
      if (mask) mask.remove();
      state.inFlight = null;
      receive(r);
      pump();
    }, function (err) {
      if (err && err.server && err.status >= 400 && err.status < 500) {
        // The server refused this event (too large, malformed, flooded): sending it again would
        // be refused again. Drop it, say so, and go on.
        if (mask) mask.remove();
        state.inFlight = null;
        queueDialog({ kind: 'message', html: err.status === 413
          ? 'O texto enviado é grande demais e não foi aceito.'
          : 'O servidor não aceitou esta ação.' });
        pump();
        return;
      }
      // The network failed, or the server is busy: the same event goes again (the server
      // never runs a repeat it has seen).
      showOffline();
      setTimeout(function () { deliver(ev, mask); }, retryDelay());
    });
  }

  function collectValues(formName) {
    var f = state.forms[formName];
    var values = {};
    if (!f) return values;
    Object.keys(f.controls).forEach(function (n) {
      var c = f.controls[n];
      if (c.dirty) {
        values[n] = c.input.value;
        c.dirty = false;
      }
    });
    return values;
  }

  function showOffline() {
    if (state.offline) {
      state.offline.querySelector('span').textContent = 'Reconectando ...';
      return;
    }
    var d = document.createElement('div');
    d.className = 'q-offline';
    d.innerHTML = '<div><b>Erro de conexão</b><span>Reconectando ...</span></div>';
    document.body.appendChild(d);
    state.offline = d;
  }

  function hideOffline() {
    if (state.offline) { state.offline.remove(); state.offline = null; }
  }

  // ---------------------------------------------------------------- operations

  function apply(ops) {
    ops.forEach(function (op) {
      try {
        applyOne(op);
      } catch (e) {
        if (window.console) console.error('Quorvel: operation failed', op, e);
      }
    });
    layoutStack();
    markTop();
    syncTimers();
  }

  function applyOne(op) {
    switch (op.op) {
      case 'form': createForm(op); break;
      case 'formset': updateForm(op.form, op.props); break;
      case 'add': addControl(state.forms[op.form], op); break;
      case 'set': updateControl(state.forms[op.form], op.name, op.props); break;
      case 'remove': removeControl(state.forms[op.form], op.name); break;
      case 'close': closeForm(op.form); break;
      case 'stack': state.stack = op.forms.slice(); break;
      case 'message': queueDialog({ kind: 'message', html: op.html }); break;
      case 'ask': queueDialog({ kind: 'ask', html: op.html, id: op.id }); break;
      case 'prompt': queueDialog({ kind: 'prompt', html: op.html, id: op.id, value: op.value, numeric: !!op.numeric }); break;
      case 'notice': window.Ext.example.msg(op.title, op.message); break;
      case 'console': if (window.console) console.log(String(op.line)); break;
      case 'call': state.deferredCalls.push(op); runDeferred(); break;
      case 'end': saveSid(null); endSession(); break;
      case 'gone': endSession(); break;
      case 'fatal': fatal(op.html || op.message); break;
    }
  }

  function endSession() {
    state.ended = true;
    state.leaving = true;
    Object.keys(state.timers).forEach(stopTimer);
    // A fresh page is a fresh session at the sign-in.
    setTimeout(reloadWhenUp, timing.reloadDelay);
  }

  // Reloads once the server answers: a session ended by a restart of the server must not leave
  // the phone on the browser's own error page, which no longer tries again by itself.
  function reloadWhenUp() {
    fetch(window.location.pathname, { method: 'HEAD', cache: 'no-store', credentials: 'same-origin' })
      .then(function (r) {
        if (!r.ok) throw r;
        window.location.reload();
      })
      .catch(function () {
        showOffline();
        setTimeout(reloadWhenUp, retryDelay());
      });
  }

  function fatal(content) {
    state.ended = true;
    document.open();
    document.write(String(content).indexOf('<') >= 0 ? content : '<p>' + String(content).replace(/</g, '&lt;') + '</p>');
    document.close();
  }

  // ---------------------------------------------------------------- forms

  function createForm(op) {
    closeForm(op.form);
    var el = document.createElement('div');
    el.className = 'q-form';
    el.dataset.form = op.form;
    var title = document.createElement('div');
    title.className = 'q-title';
    title.innerHTML = '<span class="q-caption"></span>';
    var body = document.createElement('div');
    body.className = 'q-body';
    el.appendChild(title);
    el.appendChild(body);
    var f = { name: op.form, el: el, title: title, body: body, props: {}, controls: {}, backdrop: null };
    state.forms[op.form] = f;
    window[op.form] = window[op.form] || {};
    updateForm(op.form, op.props);
    (op.controls || []).forEach(function (c) { addControl(f, c, true); });
    root.appendChild(el);
  }

  function updateForm(name, props) {
    var f = state.forms[name];
    if (!f) return;
    merge(f.props, props);
    var p = f.props;
    f.title.querySelector('.q-caption').textContent = p.caption || '';
    f.title.classList.toggle('q-hidden', p.titleBar === false || p.titleBar === undefined);
    var close = f.title.querySelector('.q-close');
    if (p.closeButton) {
      if (!close) {
        close = document.createElement('button');
        close.className = 'q-close';
        close.addEventListener('click', function () { sendEvent(name, '', 'close', {}); });
        f.title.appendChild(close);
      }
      close.textContent = p.closeButton;
    } else if (close) {
      close.remove();
    }
    f.el.style.background = p.color || '';
    var sized = p.width > 0 || p.height > 0;
    f.el.classList.toggle('q-sized', sized);
    f.el.style.width = p.width > 0 ? p.width + 'px' : '';
    f.el.style.height = p.height > 0 ? p.height + 'px' : '';
  }

  function closeForm(name) {
    var f = state.forms[name];
    if (!f) return;
    Object.keys(state.timers).forEach(function (k) { if (k.indexOf(name + '/') === 0) stopTimer(k); });
    if (f.backdrop) f.backdrop.remove();
    f.el.remove();
    delete state.forms[name];
    try { delete window[name]; } catch (e) { window[name] = undefined; }
  }

  // Full-screen forms cover what lies beneath; sized forms float over a dimmed screen.
  function layoutStack() {
    var names = state.stack.filter(function (n) { return state.forms[n]; });
    var coveredBelow = -1;
    for (var i = names.length - 1; i >= 0; i--) {
      if (!state.forms[names[i]].el.classList.contains('q-sized')) { coveredBelow = i; break; }
    }
    Object.keys(state.forms).forEach(function (n) {
      var f = state.forms[n];
      var idx = names.indexOf(n);
      var shown = idx >= 0 && idx >= coveredBelow;
      f.el.style.display = shown ? '' : 'none';
      f.el.style.zIndex = String(10 + idx * 2);
      var needBackdrop = shown && idx > 0 && f.el.classList.contains('q-sized');
      if (needBackdrop && !f.backdrop) {
        f.backdrop = document.createElement('div');
        f.backdrop.className = 'q-backdrop';
        root.appendChild(f.backdrop);
      }
      if (f.backdrop) {
        f.backdrop.style.display = needBackdrop ? '' : 'none';
        f.backdrop.style.zIndex = String(9 + idx * 2);
      }
    });
  }

  // A form that comes on top (a new one, or one uncovered) takes no tap begun before it came.
  function markTop() {
    var top = topForm();
    if (top !== state.lastTop && top) settle();
    state.lastTop = top;
  }

  function topForm() {
    for (var i = state.stack.length - 1; i >= 0; i--) if (state.forms[state.stack[i]]) return state.stack[i];
    return null;
  }

  // ---------------------------------------------------------------- controls

  function has(ctl, ev) { return (ctl.props.events || []).indexOf(ev) >= 0; }

  function addControl(f, c, initial) {
    if (!f) return;
    removeControl(f, c.name);
    var ctl = { name: c.name, kind: c.kind, parent: c.parent || '', props: {}, el: null, input: null, dirty: false };
    var el;
    switch (c.kind) {
      case 'button':
        el = document.createElement('button');
        el.type = 'button';
        el.className = 'q-button';
        el.addEventListener('click', function () {
          if (has(ctl, 'click') && !el.disabled) sendEvent(f.name, ctl.name, 'click', {});
        });
        break;
      case 'label':
        el = document.createElement('div');
        el.className = 'q-label';
        break;
      case 'edit':
      case 'number':
        el = document.createElement('input');
        el.className = c.kind === 'number' ? 'q-number' : 'q-edit';
        if (c.kind === 'number') {
          el.type = 'number';
          el.inputMode = 'numeric';
          el.pattern = '[0-9]*';
        } else {
          el.type = 'text';
        }
        el.autocomplete = 'off';
        el.maxLength = VALUE_MAX_CHARS;
        ctl.input = el;
        wireInput(f, ctl, el);
        break;
      case 'memo':
        el = document.createElement('textarea');
        el.className = 'q-memo';
        el.maxLength = VALUE_MAX_CHARS;
        ctl.input = el;
        wireInput(f, ctl, el);
        break;
      case 'list':
        el = document.createElement('ul');
        el.className = 'q-list';
        wireList(f, ctl, el);
        break;
      case 'urlframe':
        el = document.createElement('iframe');
        el.className = 'q-urlframe';
        el.addEventListener('load', function () {
          try { guardTaps(el.contentDocument, el); } catch (e) { /* not a page of ours */ }
          if (ctl.loading) { ctl.loading = false; state.pendingLoads--; runDeferred(); }
        });
        window[f.name] = window[f.name] || {};
        window[f.name][c.name] = { form: f.name, name: c.name, iframe: el };
        break;
      case 'timer':
        el = document.createElement('span');
        el.style.display = 'none';
        break;
      default:  // panel, container, scrollbox
        el = document.createElement('div');
        el.className = 'q-' + c.kind + (c.kind === 'container' ? ' q-panel' : '');
    }
    el.classList.add('q-ctl');
    el.dataset.name = c.name;
    ctl.el = el;
    f.controls[c.name] = ctl;
    var parentEl = ctl.parent && f.controls[ctl.parent] ? f.controls[ctl.parent].el : f.body;
    if (initial || c.after === undefined) {
      parentEl.appendChild(el);
    } else if (c.after && f.controls[c.after] && f.controls[c.after].el.parentNode === parentEl) {
      parentEl.insertBefore(el, f.controls[c.after].el.nextSibling);
    } else if (c.after) {
      parentEl.appendChild(el);
    } else {
      parentEl.insertBefore(el, parentEl.firstChild);
    }
    updateControl(f, c.name, c.props || {});
  }

  function wireInput(f, ctl, el) {
    var timer = null;
    el.addEventListener('input', function () {
      ctl.dirty = true;
      if (has(ctl, 'change')) {
        clearTimeout(timer);
        timer = setTimeout(function () { sendEvent(f.name, ctl.name, 'change', {}); }, timing.changeDebounce);
      }
    });
    el.addEventListener('blur', function () {
      if (has(ctl, 'exit')) sendEvent(f.name, ctl.name, 'exit', {});
    });
    el.addEventListener('keydown', function (e) {
      if (e.key === 'Enter' && el.tagName === 'INPUT') el.blur();
    });
  }

  function wireList(f, ctl, el) {
    var last = { index: -1, time: 0 };
    el.addEventListener('click', function (e) {
      var li = e.target.closest('li');
      if (!li || li.parentNode !== el) return;
      var index = Array.prototype.indexOf.call(el.children, li);
      Array.prototype.forEach.call(el.children, function (x) { x.classList.toggle('q-sel', x === li); });
      var now = Date.now();
      var second = last.index === index && now - last.time < timing.doubleTap;
      last = second ? { index: -1, time: 0 } : { index: index, time: now };
      // The list's version names the items this index was counted in: the server drops a tap
      // on a list it has rebuilt meanwhile (a search still on its way).
      var params = { index: index, version: ctl.props.version };
      // A button drawn in the item names its action; the server reads it as a word or not at all.
      var acao = e.target.closest('[data-acao]');
      if (acao && li.contains(acao)) params.acao = acao.getAttribute('data-acao');
      if (second && has(ctl, 'dblclick')) sendEvent(f.name, ctl.name, 'dblclick', params);
      else if (!second && has(ctl, 'click')) sendEvent(f.name, ctl.name, 'click', params);
    });
  }

  function removeControl(f, name) {
    if (!f || !f.controls[name]) return;
    var ctl = f.controls[name];
    Object.keys(f.controls).forEach(function (n) {
      if (f.controls[n].parent === name) removeControl(f, n);
    });
    if (ctl.kind === 'timer') stopTimer(f.name + '/' + name);
    if (ctl.kind === 'urlframe' && window[f.name]) delete window[f.name][name];
    if (ctl.loading) { ctl.loading = false; state.pendingLoads--; }
    ctl.el.remove();
    delete f.controls[name];
  }

  function updateControl(f, name, props) {
    if (!f || !f.controls[name]) return;
    var ctl = f.controls[name];
    var el = ctl.el;
    merge(ctl.props, props);
    var p = ctl.props;
    if ('visible' in props) el.classList.toggle('q-hidden', p.visible === false);
    if ('enabled' in props) {
      if ('disabled' in el) el.disabled = p.enabled === false;
      el.classList.toggle('q-disabled', p.enabled === false);
    }
    if ('align' in props) {
      ['q-top', 'q-bottom', 'q-client', 'q-none'].forEach(function (c) { el.classList.remove(c); });
      el.classList.add('q-' + (p.align || 'none'));
    } else if (!/q-(top|bottom|client|none)/.test(el.className)) {
      el.classList.add('q-none');
    }
    if ('left' in props || 'top' in props) {
      var abs = typeof p.left === 'number' && typeof p.top === 'number';
      el.classList.toggle('q-abs', abs);
      el.style.left = abs ? p.left + 'px' : '';
      el.style.top = abs ? p.top + 'px' : '';
    }
    if ('width' in props) {
      el.style.width = p.width > 0 ? p.width + 'px' : '';
      el.classList.toggle('q-sizedw', p.width > 0);
    }
    if ('height' in props || 'align' in props) {
      // A bottom bar's height is a minimum: it grows to its buttons rather than cut them off.
      var h = p.height > 0 ? p.height + 'px' : '';
      el.style.height = p.align === 'bottom' ? '' : h;
      el.style.minHeight = p.align === 'bottom' ? h : '';
    }
    if ('styleClass' in props) {
      if (ctl.styleClass) el.classList.remove(ctl.styleClass);
      ctl.styleClass = p.styleClass || '';
      if (ctl.styleClass) el.classList.add(ctl.styleClass);
    }
    if ('color' in props) el.style.backgroundColor = p.color || '';
    if ('border' in props) el.classList.toggle('q-border', !!p.border);
    if ('layout' in props) {
      el.classList.remove('q-layout-center', 'q-layout-float', 'q-layout-grid', 'q-layout-tiles');
      if (p.layout) el.classList.add('q-layout-' + p.layout);
    }
    if ('columns' in props) el.style.setProperty('--q-cols', p.columns);
    if ('gridRow' in props) el.style.gridRow = p.gridRow ? String(p.gridRow) : '';
    if ('gridColumn' in props) el.style.gridColumn = p.gridColumn ? String(p.gridColumn) : '';
    switch (ctl.kind) {
      case 'button':
        if ('caption' in props || 'badge' in props) {
          el.innerHTML = p.caption || '';
          if (p.badge !== undefined && p.badge !== null && p.badge !== '') {
            var b = document.createElement('span');
            b.className = 'q-badge';
            b.textContent = p.badge;
            el.appendChild(b);
          }
        }
        if ('ui' in props) {
          el.classList.toggle('q-action', p.ui === 'action');
          el.classList.toggle('q-round', p.ui === 'round');
        }
        break;
      case 'label':
        if ('text' in props) el.textContent = p.text || '';
        if ('textAlign' in props) el.style.textAlign = p.textAlign || '';
        if ('fontColor' in props) el.style.color = p.fontColor || '';
        break;
      case 'edit':
      case 'number':
      case 'memo':
        if ('text' in props && el.value !== (p.text || '')) { el.value = p.text || ''; ctl.dirty = false; }
        if ('maxLength' in props && p.maxLength > 0) el.maxLength = p.maxLength;
        if ('placeholder' in props) el.placeholder = p.placeholder || '';
        if ('readOnly' in props) el.readOnly = !!p.readOnly;
        if ('fontSize' in props) el.style.fontSize = p.fontSize ? p.fontSize + 'px' : '';
        if ('min' in props) el.min = p.min;
        if ('max' in props) el.max = p.max;
        if ('inputMode' in props) el.inputMode = p.inputMode || '';
        break;
      case 'list':
        if ('items' in props) {
          el.innerHTML = '';
          (p.items || []).forEach(function (h) {
            var li = document.createElement('li');
            li.innerHTML = h;
            el.appendChild(li);
          });
        }
        break;
      case 'urlframe':
        if ('html' in props) {
          if (!ctl.loading) { ctl.loading = true; state.pendingLoads++; }
          el.srcdoc = p.html || '';
        }
        break;
    }
  }

  function merge(target, props) {
    Object.keys(props || {}).forEach(function (k) {
      if (props[k] === null) delete target[k];
      else target[k] = props[k];
    });
  }

  // ---------------------------------------------------------------- timers

  function stopTimer(key) {
    if (state.timers[key]) { clearInterval(state.timers[key].id); delete state.timers[key]; }
  }

  // Timers of every form on the screen tick, also beneath other forms.
  function syncTimers() {
    var wanted = {};
    state.stack.forEach(function (fn) {
      var f = state.forms[fn];
      if (!f) return;
      Object.keys(f.controls).forEach(function (n) {
        var c = f.controls[n];
        if (c.kind === 'timer' && c.props.enabled !== false && c.props.interval > 0 && has(c, 'timer'))
          wanted[fn + '/' + n] = { form: fn, name: n, interval: c.props.interval };
      });
    });
    Object.keys(state.timers).forEach(function (k) {
      if (!wanted[k] || state.timers[k].interval !== wanted[k].interval) stopTimer(k);
    });
    Object.keys(wanted).forEach(function (k) {
      if (state.timers[k]) return;
      var w = wanted[k];
      var id = setInterval(function () { sendEvent(w.form, w.name, 'timer', {}); }, w.interval);
      state.timers[k] = { id: id, interval: w.interval };
    });
  }

  // ---------------------------------------------------------------- masks

  function showMask(ev) {
    var f = state.forms[ev.form];
    if (!f || !ev.control || ev.event === 'timer') return null;
    var ctl = f.controls[ev.control];
    // A tap on a control without a mask of its own shows its container's (the table map's
    // buttons show the scroll box's "Aguarde ...").
    if (ev.event === 'click' || ev.event === 'dblclick') {
      while (ctl && !ctl.props.mask && ctl.parent) ctl = f.controls[ctl.parent];
    }
    if (!ctl || !ctl.props.mask) return null;
    var r = ctl.el.getBoundingClientRect();
    if (!r.width || !r.height) return null;
    var m = document.createElement('div');
    m.className = 'q-mask';
    m.style.left = r.left + 'px';
    m.style.top = r.top + 'px';
    m.style.width = r.width + 'px';
    m.style.height = r.height + 'px';
    m.innerHTML = '<span class="q-spin"></span><span></span>';
    m.lastChild.textContent = ctl.props.mask;
    document.body.appendChild(m);
    return m;
  }

  // ---------------------------------------------------------------- dialogs

  function queueDialog(d) {
    state.dialogs.push(d);
    nextDialog();
  }

  function nextDialog() {
    if (state.dialogOpen || !state.dialogs.length) return;
    var d = state.dialogs.shift();
    state.dialogOpen = true;
    var layer = document.createElement('div');
    layer.className = 'q-dialog-layer';
    settle();
    var box = document.createElement('div');
    box.className = 'q-dialog';
    box.setAttribute('role', 'dialog');
    var text = document.createElement('div');
    text.className = 'q-dialog-text';
    text.innerHTML = d.html || '';
    var input = null;
    if (d.kind === 'prompt') {
      input = document.createElement('input');
      input.type = 'text';
      input.maxLength = PROMPT_MAX_CHARS;
      if (d.numeric) {
        input.inputMode = 'numeric';
        input.pattern = '[0-9]*';
      }
      input.value = d.value || '';
      text.appendChild(input);
    }
    var buttons = document.createElement('div');
    buttons.className = 'q-dialog-buttons';
    function done(answer, text) {
      state.closeDialog = null;
      layer.remove();
      state.dialogOpen = false;
      if (d.kind === 'ask' || d.kind === 'prompt') sendEvent('', '', 'answer', { dialog: d.id, yes: answer, text: text || '' });
      nextDialog();
    }
    function button(label, fn) {
      var b = document.createElement('button');
      b.type = 'button';
      b.textContent = label;
      b.addEventListener('click', fn);
      buttons.appendChild(b);
      return b;
    }
    if (d.kind === 'message') {
      button('OK', function () { done(true); }).focus();
      state.closeDialog = function () { done(true); };
    } else if (d.kind === 'leave') {
      button('Sim', function () { done(true); d.yes(); });
      button('Não', function () { done(false); });
      state.closeDialog = function () { done(false); };
    } else if (d.kind === 'ask') {
      button('Sim', function () { done(true); });
      button('Não', function () { done(false); });
    } else {
      button('OK', function () { done(true, input.value); });
      button('Cancelar', function () { done(false, input.value); });
    }
    box.appendChild(text);
    box.appendChild(buttons);
    layer.appendChild(box);
    document.body.appendChild(layer);
    if (input) setTimeout(function () { input.focus(); }, timing.focusDelay);
  }

  // ---------------------------------------------------------------- calls into frames' pages

  // A call waits until the frames' pages have loaded (a page set in the same answer must be there
  // to be called). It calls a function of the page by name with JSON arguments: nothing the server
  // sends is run as code. A page without the function (another page loaded meanwhile) is left
  // alone.
  function runDeferred() {
    if (state.pendingLoads > 0) return;
    var calls = state.deferredCalls;
    state.deferredCalls = [];
    calls.forEach(function (op) {
      var f = state.forms[op.form];
      var ctl = f && f.controls[op.frame];
      var page = ctl && ctl.kind === 'urlframe' ? ctl.el.contentWindow : null;
      var fn = page && typeof op['function'] === 'string' ? page[op['function']] : null;
      if (typeof fn !== 'function') {
        if (window.console) console.warn('Quorvel: the page has no function ' + op['function']);
        return;
      }
      try {
        fn.apply(page, Array.isArray(op.args) ? op.args : []);
      } catch (e) {
        if (window.console) console.error('Quorvel: ' + op['function'] + ' failed', e);
      }
    });
  }

  // ---------------------------------------------------------------- ghost taps

  // A tap acts only on what the waiter saw when his finger went down. A click whose finger (or
  // mouse button) went down before the screen or dialog on top appeared is dropped: it was meant
  // for the screen before, and lands on the new one only because that appeared under the finger.
  // So is the second tap of a double tap whose first tap was on the screen before. A tap begun on
  // the new screen counts at once, however soon after it appeared. A dropped tap is shown where it
  // fell, so that nothing is lost without a word.
  var taps = { shownAt: -1, last: null, before: null };

  function now() { return window.performance.now(); }

  // A screen or dialog appeared: taps begun before now are not for it.
  function settle() { taps.shownAt = now(); }

  // `offset` places a frame's coordinates on the page.
  function pointerDown(e, offset) {
    taps.before = taps.last;
    taps.last = { at: now(), x: e.clientX + offset.x, y: e.clientY + offset.y };
  }

  // The browser counts the taps of a double tap (detail 2) by its own time and distance.
  function secondOfDoubleTap(e) {
    return e.detail > 1 && taps.before !== null && taps.before.at < taps.shownAt;
  }

  function guardClick(e) {
    var down = taps.last;
    // Keys (Enter on a button) and clicks made by script have no finger behind them.
    if (!e.isTrusted || e.detail === 0 || !down) return;
    if (down.at >= taps.shownAt && !secondOfDoubleTap(e)) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    showIgnored(down);
  }

  function showIgnored(down) {
    var m = document.createElement('div');
    m.className = 'q-ignored';
    m.textContent = 'Toque ignorado: a tela mudou';
    m.style.left = Math.max(4, Math.min(window.innerWidth - 190, down.x - 95)) + 'px';
    m.style.top = Math.max(4, down.y - 46) + 'px';
    document.body.appendChild(m);
    setTimeout(function () { m.remove(); }, timing.ignoredShown);
  }

  // Listens on a document (the page's, or a frame's page) before any of its controls do.
  function guardTaps(doc, frame) {
    var offset = function () {
      if (!frame) return { x: 0, y: 0 };
      var r = frame.getBoundingClientRect();
      return { x: r.left, y: r.top };
    };
    doc.addEventListener('pointerdown', function (e) { pointerDown(e, offset()); }, true);
    doc.addEventListener('click', guardClick, true);
  }
  guardTaps(document, null);

  // ---------------------------------------------------------------- globals the pages use

  // top.ajaxRequest(top.facesso.UnimURLFrame1, 'Entrar', ['email=...', 'senha=...'])
  window.ajaxRequest = function (target, name, params) {
    if (!target || !target.form) return;
    var args = (params || []).map(function (x) { return String(x); });
    sendEvent(target.form, target.name, 'ajax', { name: String(name), args: args });
  };

  // The passing notice.
  window.Ext = window.Ext || {};
  window.Ext.example = {
    msg: function (title, message) {
      var area = document.querySelector('.q-notice-area');
      if (!area) {
        area = document.createElement('div');
        area.className = 'q-notice-area';
        document.body.appendChild(area);
      }
      var n = document.createElement('div');
      n.className = 'q-notice';
      var h = document.createElement('h3');
      h.textContent = String(title);
      var p = document.createElement('div');
      p.textContent = String(message);
      n.appendChild(h);
      n.appendChild(p);
      area.appendChild(n);
      setTimeout(function () { n.style.opacity = '0'; }, timing.noticeShown);
      setTimeout(function () { n.remove(); }, timing.noticeShown + timing.noticeFade);
    }
  };

  // ---------------------------------------------------------------- Back and leaving

  // Back never leaves Quorvel by surprise. The page keeps history entries of its own above the
  // one it was opened at (depth 0): each Back lands one entry lower, and the client closes the
  // top screen instead, the way its own button would. Entries are added only at a tap: browsers
  // skip on Back an entry a page added without a recent gesture of the user (WebKit, about ten
  // seconds after the last tap), so none is added while Back is handled, and a tap tops them up.
  // Enough for a waiter to walk back from the deepest screen to the main menu's question without
  // a tap between.
  var BACK_ENTRIES = 8;

  function backDepth() {
    var s = history.state;
    return s && s.quorvel === 'app' && typeof s.depth === 'number' ? s.depth : 0;
  }

  function armBack() {
    try {
      for (var d = backDepth() + 1; d <= BACK_ENTRIES; d++) history.pushState({ quorvel: 'app', depth: d }, '');
    } catch (e) { /* the browser limits how often a page may add entries: the next tap tries again */ }
  }

  function signedIn() {
    return state.stack.filter(function (n) { return state.forms[n]; }).length > 1;
  }

  // Back to the page before the app, from whichever of its entries the page is on.
  function leave() {
    state.leaving = true;
    history.go(-(backDepth() + 1));
  }

  function goBack() {
    if (state.dialogOpen) {
      // A message goes as with OK; a question waits for its answer.
      if (state.closeDialog) state.closeDialog();
      return;
    }
    var name = topForm();
    var f = name && state.forms[name];
    if (f && f.props.closeButton) {
      sendEvent(name, '', 'close', {});
      return;
    }
    var b = f && f.props.back && f.controls[f.props.back];
    if (b && b.props.visible !== false && b.props.enabled !== false && has(b, 'click')) {
      sendEvent(name, b.name, 'click', {});
      return;
    }
    queueDialog({ kind: 'leave', html: 'Deseja sair do Quorvel?', yes: leave });
  }

  window.addEventListener('popstate', function () {
    if (state.leaving || state.ended) return;
    // Nothing to lose at the sign-in: Back leaves.
    if (!signedIn()) leave();
    else goBack();
  });

  // Closing the tab or going elsewhere loses the session: the browser asks first.
  window.addEventListener('beforeunload', function (e) {
    if (state.leaving || state.ended || !signedIn()) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // At a click, which every browser counts as the user's gesture (Safari does not count a touch's
  // pointerdown), before any control handles it.
  document.addEventListener('click', function () {
    if (!state.leaving && signedIn()) armBack();
  }, true);

  var resizeTimer = null;
  window.addEventListener('resize', function () {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(function () { if (state.sid) sendEvent('', '', 'resize', screenSize()); }, timing.resizeDebounce);
  });

  // For tests and the curious: the forms on the screen, top last; when the top screen or dialog
  // appeared and how long after it the latest tap began (both in ms of performance.now()).
  window.quorvel = {
    state: state,
    topForm: topForm,
    shownAt: function () { return taps.shownAt; },
    lastTapAfterShown: function () { return taps.last ? taps.last.at - taps.shownAt : null; }
  };

  startSession();
})();
