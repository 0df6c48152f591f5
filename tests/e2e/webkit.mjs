// WebKit, the engine of Safari on the iPhones and iPads that many restaurants hand their waiters,
// for the end-to-end tests: Debian's WebKitGTK MiniBrowser driven over W3C WebDriver by
// WebKitWebDriver (package webkit2gtk-driver), on a virtual X screen (Xvfb). A small client of
// the WebDriver protocol, with waits on the page's state as the Chromium tests have them.
import { spawn } from 'node:child_process';
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

function miniBrowser() {
  if (process.env.WEBKIT_BROWSER) return process.env.WEBKIT_BROWSER;
  for (const dir of readdirSync('/usr/lib', { withFileTypes: true })) {
    const b = `/usr/lib/${dir.name}/webkit2gtk-4.1/MiniBrowser`;
    if (dir.isDirectory() && existsSync(b)) return b;
  }
  throw new Error('WebKitGTK MiniBrowser not found: run scripts/setup (webkit2gtk-driver)');
}

function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.once('error', fail);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => ok(port)); });
  });
}

// Polls `probe` until it answers something other than undefined or false; bounded, never a
// guessed pause.
async function until(probe, what, timeout = 30000) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last !== undefined && last !== false && last !== null) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last instanceof Error ? ': ' + last.message : ''}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The X screen: Xvfb picks a free display and tells it on file descriptor 3.
function startXvfb() {
  const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let err = '';
  proc.stderr.on('data', (d) => { err += d; });
  const display = new Promise((ok, fail) => {
    let out = '';
    proc.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) ok(':' + out.trim());
    });
    proc.once('exit', (code) => fail(new Error(`Xvfb exited (${code}): ${err}`)));
  });
  return { proc, display };
}

// The driver of one window: WebKitWebDriver holds one session at a time.
async function startDriver(display, log) {
  const port = await freePort();
  const proc = spawn('WebKitWebDriver', [`--port=${port}`], { env: { ...process.env, DISPLAY: display },
    stdio: ['ignore', 'pipe', 'pipe'] });
  // The browser writes its pages' console here, one line each.
  proc.stdout.on('data', (d) => log(d));
  proc.stderr.on('data', (d) => log(d));
  const base = `http://127.0.0.1:${port}`;
  async function call(method, path, body) {
    const r = await fetch(base + path, {
      method, headers: { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const j = await r.json();
    if (!r.ok) throw new Error(`${method} ${path}: ${j.value?.error}: ${j.value?.message}`);
    return j.value;
  }
  await until(() => call('GET', '/status').then((v) => v.ready), 'WebKitWebDriver');
  return { proc, call };
}

const exited = (p) => new Promise((ok) => (p.exitCode !== null || p.signalCode !== null ? ok() : p.once('exit', ok)));

// Starts the screen; `window()` opens a browser window (a browser of its own, with its own
// cookies) whose page is `width` × `height`.
export async function startWebKit() {
  const x = startXvfb();
  const display = await x.display;
  let console_ = '';
  const windows = [];

  async function window(width, height) {
    const driver = await startDriver(display, (d) => { console_ += d; });
    const s = await driver.call('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': {
            binary: miniBrowser(),
            // Full screen: no tool bar, so that the page is as large as the window.
            args: ['--automation', '--full-screen', '--enable-write-console-messages-to-stdout=true'],
          },
        },
      },
    });
    const path = `/session/${s.sessionId}`;
    const c = (method, p, body) => driver.call(method, path + p, body);
    await c('POST', '/window/rect', { width, height });
    const w = {
      // The page's own size, as its scripts see it.
      size: () => c('POST', '/execute/sync', { script: 'return [innerWidth, innerHeight]', args: [] }),
      goto: (url) => c('POST', '/url', { url }),
      back: () => c('POST', '/back', {}),
      url: () => c('GET', '/url'),
      // Runs `fn` (a function, as text) in the page with `args`, and returns what it returns.
      eval: (fn, ...args) => c('POST', '/execute/sync', { script: `return (${fn}).apply(null, arguments)`, args }),
      // Waits until `fn` answers something true in the page, and returns it.
      waitFor: (fn, what, timeout, ...args) => until(() => w.eval(fn, ...args), what || String(fn), timeout),
      find: async (css) => (await until(() => c('POST', '/element', { using: 'css selector', value: css }), css))[ELEMENT],
      // A click as a mouse makes it: the browser's own input events, a user's gesture.
      click: async (css) => c('POST', `/element/${await w.find(css)}/click`, {}),
      type: async (css, text) => {
        const e = await w.find(css);
        await c('POST', `/element/${e}/clear`, {});
        await c('POST', `/element/${e}/value`, { text });
      },
      // Into the frame `css` of the page (null: back to the page itself).
      frame: async (css) => c('POST', '/frame', { id: css === null ? null : { [ELEMENT]: await w.find(css) } }),
      screenshot: async (file) => writeFileSync(file, Buffer.from(await c('GET', '/screenshot'), 'base64')),
      close: async () => {
        await c('DELETE', '').catch(() => {});
        driver.proc.kill();
        await exited(driver.proc);
      },
    };
    windows.push(w);
    await until(async () => {
      const [iw, ih] = await w.size();
      return iw === width && ih === height;
    }, `a ${width} × ${height} page`);
    return w;
  }

  return {
    window,
    // What the pages wrote to their consoles.
    console: () => console_,
    async stop() {
      for (const w of windows) await w.close();
      x.proc.kill();
      await exited(x.proc);
    },
  };
}

// ---- Quorvel's pages in a WebKit window

const FRAME = '.q-form[data-form="facesso"] iframe';

export const waitTop = (w, name) =>
  w.waitFor('function (n) { return window.quorvel && window.quorvel.topForm() === n; }', `the screen ${name}`, 30000, name);

export const ctl = (formName, name) => `.q-form[data-form="${formName}"] [data-name="${name}"]`;

// The message box on top: its text, after OK.
export async function dismissMessage(w, expected) {
  const text = await w.waitFor(
    'function () { var d = document.querySelector(".q-dialog-text"); return d && d.textContent; }', 'a message');
  if (expected !== undefined && !text.includes(expected)) throw new Error(`message "${text}" lacks "${expected}"`);
  await w.click('.q-dialog-buttons button');
  return text;
}

// The sign-in page of `path` as a new browser meets it: the database path confirmed through
// "Configurar banco" (its field holds the installation's default), then operator and password,
// then (for the waiters' page) the waiter's code.
export async function signIn(w, server, { path = '/', waiter = '1234', top = 'fmain' } = {}) {
  await w.goto(server.url + path);
  await w.waitFor(`function () { var f = document.querySelector('${FRAME}');
    return f && f.contentWindow && typeof f.contentWindow.CadastrarF === 'function' && window.quorvel.state.sid; }`,
  'the sign-in page');
  await w.frame(FRAME);
  const shown = (id) => w.waitFor(`function () { var e = document.getElementById('${id}');
    return e && e.offsetParent !== null && getComputedStyle(document.querySelector('.modal.in') || e).opacity === '1'; }`, id);
  await w.click('a[href="#myModalC"]');
  await shown('emailc');
  await w.click('#myModalC .btn-theme');
  await w.frame(null);
  await dismissMessage(w, 'Conectado com sucesso');
  await w.frame(FRAME);
  await w.type('#emaillogin', 'demo');
  await w.type('#senhalogin', 'demo');
  await w.click('#login-page .btn-theme');
  if (top === 'fmain') {
    await shown('senhaatendente');
    await w.type('#senhaatendente', waiter);
    await w.click('#myModalVendedor .btn-theme');
  }
  await w.frame(null);
  await waitTop(w, top);
}
