// End-to-end test support: a real Quorvel process on a fresh demo database, and headless
// Chromium driven by Playwright at a phone's screen size.
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, existsSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

function binary() {
  if (process.env.QUORVEL_BIN) return process.env.QUORVEL_BIN;
  for (const b of ['build/asan/quorvel', 'build/quorvel']) if (existsSync(join(root, b))) return join(root, b);
  throw new Error('build Quorvel first (scripts/build asan)');
}

// Starts Quorvel on a new copy of the demo database (with the SQL files of `seed` on top); printers
// write to files in `dir`. `extraEnv` is added to the server's environment.
export async function startQuorvel(extraToml = '', seed = [], extraEnv = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-e2e-'));
  const db = join(dir, 'demo.fdb');
  execFileSync(join(root, 'scripts/make-demo-db'), [db, ...seed], { stdio: 'ignore' });
  const printers = {
    CONTA: join(dir, 'conta.prn'), PRODUCAO: join(dir, 'producao.prn'), COZINHA: join(dir, 'cozinha.prn'),
    BAR: join(dir, 'bar.prn'), PIZZARIA: join(dir, 'pizzaria.prn'),
  };
  const map = Object.entries(printers).map(([k, v]) => `'\\\\CAIXA\\${k}' = "${v}"`).join('\n');
  const config = join(dir, 'quorvel.toml');
  writeFileSync(config, `[server]
listen = "127.0.0.1"
port = 0
web_root = "${join(root, 'web')}"
[database]
host = ""
path = "${db}"
user = "SYSDBA"
password = "masterkey"
[security]
signin_cipher_key = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
password_scramble = 200
[printers]
timeout_seconds = 2
retry_minutes = 1
[log]
level = "warn"
${extraToml}
[printers.map]
${map}
`);
  const env = { ...process.env, LSAN_OPTIONS: `suppressions=${join(root, 'tests/lsan.supp')}:use_tls=0`, ...extraEnv };
  let proc, url;
  let log = '';
  const run = async () => {
    proc = spawn(binary(), ['--config', config], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    proc.stderr.on('data', (d) => { log += d; });
    url = await new Promise((ok, fail) => {
      let out = '';
      const timer = setTimeout(() => fail(new Error('Quorvel did not start:\n' + log)), 20000);
      proc.stdout.on('data', (d) => {
        out += d;
        const m = out.match(/serving at (http:\/\/\S+)/);
        if (m) { clearTimeout(timer); ok(m[1]); }
      });
      proc.on('exit', (code) => { clearTimeout(timer); fail(new Error(`Quorvel exited (${code}):\n${log}`)); });
    });
  };
  const halt = async () => {
    // Stopped already (halted and not resumed): nothing to wait for.
    if (proc.exitCode !== null || proc.signalCode !== null) return { code: proc.exitCode, signal: proc.signalCode };
    const exited = new Promise((ok) => proc.once('exit', (code, signal) => ok({ code, signal })));
    proc.kill('SIGTERM');
    return exited;
  };
  await run();
  return {
    get url() { return url; }, dir, db, printers,
    log: () => log,
    printed: (name) => (existsSync(printers[name]) ? readFileSync(printers[name]) : Buffer.alloc(0)),
    // The readable rendering of a printer file, as the owners' tool prints it.
    decoded: (name) => {
      // The tool built beside the program under test first, so both come from the same tree.
      const beside = join(dirname(binary()), 'quorvel-escpos');
      const tool = [beside, join(root, 'build/quorvel-escpos'), join(root, 'build/asan/quorvel-escpos')].find(existsSync);
      if (!existsSync(printers[name])) return '';
      return execFileSync(tool, [printers[name]], { env }).toString();
    },
    // Stops Quorvel, keeping its database and state; `resume` starts it again on the same port.
    halt,
    async resume() {
      const port = new URL(url).port;
      writeFileSync(config, readFileSync(config, 'utf8').replace(/^port = \d+$/m, `port = ${port}`));
      await run();
    },
    // Stops Quorvel and starts it again on the same port, database and state (an upgrade or a
    // `systemctl restart` in the middle of service).
    async restart() {
      const r = await halt();
      await this.resume();
      return r;
    },
    async stop() {
      const r = await halt();
      rmSync(dir, { recursive: true, force: true });
      return r;
    },
  };
}

export async function launch() {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  return browser;
}

// Errors of the page and of its frames' pages, for tests to find empty: uncaught exceptions, and
// whatever the Content-Security-Policy refused (an inline script or handler, an eval).
function recordErrors(page) {
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('console', (m) => { if (/Content Security Policy/i.test(m.text())) page.errors.push(m.text()); });
}

export async function phone(browser) {
  const context = await browser.newContext({ viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  recordErrors(page);
  return page;
}

// The form on top of the screen.
export async function topForm(page) {
  return page.evaluate(() => window.quorvel.topForm());
}

export function form(page, name) {
  return page.locator(`.q-form[data-form="${name}"]`);
}

export function control(page, formName, controlName) {
  return form(page, formName).locator(`[data-name="${controlName}"]`);
}

export async function waitTop(page, name) {
  await page.waitForFunction((n) => window.quorvel && window.quorvel.topForm() === n, name, { timeout: 10000 });
}

export async function dismissMessage(page, expected) {
  const dialog = page.locator('.q-dialog');
  await dialog.waitFor();
  const text = await dialog.locator('.q-dialog-text').innerText();
  if (expected !== undefined && !text.includes(expected)) throw new Error(`message "${text}" lacks "${expected}"`);
  await dialog.locator('button', { hasText: 'OK' }).click();
  return text;
}

// The whole sign-in road: path dialog, operator and password, waiter code.
export async function signIn(page, server, { user = 'demo', password = 'demo', waiter = '1234' } = {}) {
  await page.goto(server.url);
  const f = page.frameLocator('.q-form[data-form="facesso"] iframe');
  await f.locator('text=Configurar banco').click();
  await f.locator('#emailc').fill(server.db);
  await f.locator('button', { hasText: 'Testar Conexão' }).click();
  await dismissMessage(page, 'Conectado com sucesso');
  await f.locator('#emaillogin').fill(user);
  await f.locator('#senhalogin').fill(password);
  await f.locator('button', { hasText: 'Entrar' }).click();
  await f.locator('#senhaatendente').waitFor({ state: 'visible' });
  await f.locator('#senhaatendente').fill(waiter);
  await f.locator('#myModalVendedor button', { hasText: 'Confirmar' }).click();
  await waitTop(page, 'fmain');
}

// The kitchen display at `page` (/cozinha?estacao=...): path dialog, operator and password.
export async function signInKitchen(display, server, page = '/cozinha', { user = 'demo', password = 'demo' } = {}) {
  await display.goto(server.url + page);
  const f = display.frameLocator('.q-form[data-form="facesso"] iframe');
  await f.locator('text=Configurar banco').click();
  await f.locator('#emailc').fill(server.db);
  await f.locator('button', { hasText: 'Testar Conexão' }).click();
  await dismissMessage(display, 'Conectado com sucesso');
  await f.locator('#emaillogin').fill(user);
  await f.locator('#senhalogin').fill(password);
  await f.locator('button', { hasText: 'Entrar' }).click();
  await waitTop(display, 'fcozinha');
}

// A screen the size of a tablet or TV at the pass.
export async function tablet(browser, width = 1280, height = 800) {
  const context = await browser.newContext({ viewport: { width, height }, hasTouch: true });
  const page = await context.newPage();
  recordErrors(page);
  // An operation the client could not apply is only written to the console.
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  return page;
}

// Waits until the screen on top has been painted (a raw mouse tap does not wait for it).
export async function settled(page) {
  await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
}

// A new phone's first visit (the benchmark bench/first-visit.mjs and a test use these in the page).
// The moment the sign-in form became usable, in the top page's clock (milliseconds since the
// navigation started): the frame's page has run its scripts and painted; undefined before.
export const usableAt = () => {
  const frame = document.querySelector('.q-form[data-form="facesso"] iframe');
  const w = frame && frame.contentWindow;
  if (!w || !window.quorvel || !window.quorvel.state.sid || typeof w.login !== 'function') return undefined;
  const nav = w.performance.getEntriesByType('navigation')[0];
  const paint = w.performance.getEntriesByName('first-contentful-paint')[0];
  if (!nav || !nav.domContentLoadedEventEnd || !paint) return undefined;
  return Math.max(nav.domContentLoadedEventEnd, paint.startTime) + w.performance.timeOrigin - performance.timeOrigin;
};

// What the top page and the sign-in frame loaded, each entry as [end, bytes, address, deferred]
// in the top page's clock: the navigations and every resource (headers and compressed bodies), as
// the browser counted them. `deferred`: asked for once its page had loaded (what the page leaves
// for after the form), which a slow first paint may see end before it.
export const loaded = () => {
  const frame = document.querySelector('.q-form[data-form="facesso"] iframe');
  const out = [];
  for (const w of [window, frame && frame.contentWindow]) {
    if (!w) continue;
    const shift = w.performance.timeOrigin - performance.timeOrigin;
    const nav = w.performance.getEntriesByType('navigation')[0];
    const loadedAt = nav && nav.loadEventStart > 0 ? nav.loadEventStart : Infinity;
    for (const e of w.performance.getEntries())
      if ((e.entryType === 'navigation' || e.entryType === 'resource') && /^https?:/.test(e.name))
        out.push([e.responseEnd + shift, e.transferSize, e.name, e.entryType === 'resource' && e.startTime >= loadedAt]);
  }
  return out;
};

// The map compares times of day only (a table is idle when its last line's time plus the limit lies
// before the time now), so no table can be idle in the first half hour after midnight. A test that
// needs an idle table run then gets a server twelve hours east of here, on the same date.
export function awayFromMidnight() {
  const now = new Date();
  if (now.getHours() >= 1) return {};
  const east = -now.getTimezoneOffset() + 12 * 60;  // minutes east of UTC
  const hhmm = `${Math.floor(Math.abs(east) / 60)}:${String(Math.abs(east) % 60).padStart(2, '0')}`;
  return { TZ: `QRV${east >= 0 ? '-' : '+'}${hhmm}` };  // POSIX counts west as positive
}
