// A phone's first visit to the sign-in page: how many bytes it takes and how long until the form
// is usable, in headless Chromium on loopback, with the CPU as it is and slowed down 4×.
//
//   node bench/first-visit.mjs [--runs N] [--rates 1,4]
//
// "Usable": the sign-in frame's page has painted and run its scripts (DOMContentLoaded: `login()`
// exists and the inputs take text), and the client holds its session, so a tap on "Entrar" goes to
// the server.
// Every run is a fresh browser context (empty cache, no cookies), as a new phone. Bytes are what
// travelled (headers and compressed bodies, as the browser counts them) up to that moment, and in
// all 1.5 s after it (the push channel, held open by the server, is not counted).
// The server is the optimised build (build/quorvel) unless QUORVEL_BIN names another.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { root, startQuorvel, launch, usableAt, loaded } from '../tests/e2e/lib.mjs';

const args = process.argv.slice(2);
const option = (name, dflt) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : dflt;
};
const runs = Number(option('--runs', '15'));
const rates = option('--rates', '1,4').split(',').map(Number);

if (!process.env.QUORVEL_BIN) {
  const release = join(root, 'build/quorvel');
  if (!existsSync(release)) throw new Error('build the optimised program first (scripts/build release)');
  process.env.QUORVEL_BIN = release;
}

function quantile(values, q) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

async function visit(browser, url, rate) {
  const context = await browser.newContext({ viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(usableAt, null, { timeout: 30000, polling: 50 });
  // What loads after the form is usable (the push channel stays open: no "network idle").
  await page.waitForTimeout(1500);
  const usable = await page.evaluate(usableAt);
  const entries = await page.evaluate(loaded);
  const before = entries.filter(([t, , , deferred]) => t <= usable && !deferred).reduce((n, [, b]) => n + b, 0);
  const total = entries.reduce((n, [, b]) => n + b, 0);
  await context.close();
  return { usable, before, total, requests: entries.length };
}

const server = await startQuorvel();
const browser = await launch();
try {
  console.log('| CPU | runs | usable p50 | usable p90 | max | bytes until usable | bytes in all | requests |');
  console.log('|---:|---:|---:|---:|---:|---:|---:|---:|');
  await visit(browser, server.url, 1);  // the server's and the browser's first time
  for (const rate of rates) {
    const r = [];
    for (let i = 0; i < runs; i++) r.push(await visit(browser, server.url, rate));
    const ms = r.map((x) => x.usable);
    const kb = (b) => (b / 1024).toFixed(1) + ' KB';
    console.log(`| ${rate}× | ${runs} | ${quantile(ms, 0.5).toFixed(0)} ms | ${quantile(ms, 0.9).toFixed(0)} ms | ` +
      `${Math.max(...ms).toFixed(0)} ms | ${kb(quantile(r.map((x) => x.before), 0.5))} | ` +
      `${kb(quantile(r.map((x) => x.total), 0.5))} | ${quantile(r.map((x) => x.requests), 0.5)} |`);
  }
} finally {
  await browser.close();
  await server.stop();
}
